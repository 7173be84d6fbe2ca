import { FolderOpen, Plus } from "lucide-react";
import { isDesktop } from "../../model/bridge";
import { IconButton } from "../../ui";
import { usePlatformText } from "../../app/platformTexts";
import { RunningAppsPopover } from "./RunningAppsPopover";
import { useAddApp } from "./useAddApp";

/** A list head's two add buttons: a running app (or a typed name), and a program file. */
export function AddAppButtons({ onAdd }: { readonly onAdd: (exe: string) => void }) {
  const { anchor, popoverOpen, setPopoverOpen, add, pickFile } = useAddApp(onAdd);
  const addProgramFile = usePlatformText("addProgramFile");
  return (
    <>
      <IconButton
        ref={anchor}
        icon={Plus}
        title="Add a running app"
        on={popoverOpen}
        onClick={() => setPopoverOpen(!popoverOpen)}
      />
      <IconButton icon={FolderOpen} title={addProgramFile} disabled={!isDesktop} onClick={() => void pickFile()} />
      {popoverOpen && (
        <RunningAppsPopover anchor={anchor.current} onAdd={add} onClose={() => setPopoverOpen(false)} />
      )}
    </>
  );
}
