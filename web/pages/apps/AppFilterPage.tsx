import { EmptyPage } from "../../app/EmptyPage";

export interface AppFilterPageProps {
  /** Back to the settings page. */
  readonly onBack: () => void;
}

export function AppFilterPage(_props: AppFilterPageProps) {
  return <EmptyPage label="Apps and games" />;
}
