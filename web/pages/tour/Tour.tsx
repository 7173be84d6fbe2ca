import type { Page } from "../../app/navigation";

export interface TourProps {
  /** Goes to a page by the rail's rule. */
  readonly onNavigate: (page: Page) => void;
  /** Ends the tour (finished, skipped or Escape). */
  readonly onClose: () => void;
}

/** The guided tour over the main window; draws nothing until it is built. */
export function Tour(_props: TourProps) {
  return null;
}
