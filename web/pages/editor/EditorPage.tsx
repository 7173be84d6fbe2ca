import { EmptyPage } from "../../app/EmptyPage";

export interface EditorPageProps {
  /** The crosshair to edit; null when the library has none. */
  readonly crosshairId: string | null;
  /** Back to the library. */
  readonly onBack: () => void;
  /** Opens another crosshair in the editor. */
  readonly onOpen: (id: string) => void;
}

export function EditorPage(_props: EditorPageProps) {
  return <EmptyPage label="Editor" />;
}
