import { EmptyPage } from "../../app/EmptyPage";

export function HotkeysPage() {
  return <EmptyPage label="Hotkeys" />;
}
