import { EmptyPage } from "../../app/EmptyPage";
import type { Page } from "../../app/navigation";

export interface SettingsPageProps {
  readonly onNavigate: (page: Page) => void;
  readonly onShowTour: () => void;
}

export function SettingsPage(_props: SettingsPageProps) {
  return <EmptyPage label="Settings" />;
}
