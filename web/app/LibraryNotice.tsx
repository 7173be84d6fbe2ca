import { AlertTriangle, X } from "lucide-react";
import { useStore } from "../model/store";
import { IconButton } from "../ui";
import { unreadableLibraryStore, unreadableLibraryText, type UnreadableLibrary } from "./library";

const selectUnreadable = (value: UnreadableLibrary | null) => value;

/**
 * Says, until the user closes it, that the stored library could not be used and where its
 * file went: without it the built-ins alone would look as if the user's crosshairs were gone.
 */
export function LibraryNotice() {
  const unreadable = useStore(unreadableLibraryStore, selectUnreadable);
  if (!unreadable) return null;
  return (
    <div className="library-notice" role="alert">
      <AlertTriangle aria-hidden size={16} />
      <p>{unreadableLibraryText(unreadable)}</p>
      <IconButton icon={X} tiny title="Close this message" onClick={() => unreadableLibraryStore.set(null)} />
    </div>
  );
}
