import { EmptyPage } from "../../app/EmptyPage";

export interface LibraryPageProps {
  /** Opens the editor on a crosshair. */
  readonly onEdit: (id: string) => void;
}

export function LibraryPage(_props: LibraryPageProps) {
  return <EmptyPage label="Library" />;
}
