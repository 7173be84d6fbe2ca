import { useRef, useState } from "react";
import { invokeQuiet } from "../../model/bridge";
import { useStore } from "../../model/store";
import { programsEndInExe, runtimePlatformStore } from "../../app/runtimePlatform";
import { normaliseExeName } from "./appLists";

/**
 * The two ways of adding a program, as the lists' heads offer them: the running-apps
 * popover (open while `popoverOpen`, hung under `anchor`) and the program file dialog.
 * `onAdd` gets the stored form of the name, never an empty one.
 */
export function useAddApp(onAdd: (exe: string) => void) {
  const platform = useStore(runtimePlatformStore, (value) => value);
  const anchor = useRef<HTMLButtonElement>(null);
  const [popoverOpen, setPopoverOpen] = useState(false);
  const add = (name: string) => {
    const exe = normaliseExeName(name, programsEndInExe(platform));
    if (exe !== "") onAdd(exe);
  };
  const pickFile = async () => {
    const chosen = await invokeQuiet("pick_exe");
    if (typeof chosen === "string") add(chosen);
  };
  return { anchor, popoverOpen, setPopoverOpen, add, pickFile };
}
