import { EmptyPage } from "../../app/EmptyPage";

export function ArcadePage() {
  return <EmptyPage label="Arcade" />;
}
