import { EmptyPage } from "../../app/EmptyPage";

export function HudPage() {
  return <EmptyPage label="On-screen extras" />;
}
