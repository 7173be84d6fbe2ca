import { ToastHost } from "../ui/ToastHost";
import { TooltipProvider } from "../ui/Tooltip";
import "../ui/tokens.css";
import { ErrorBoundary } from "./ErrorBoundary";
import "./frame.css";
import { MainApp } from "./MainApp";
import { SideRoot } from "./SideRoot";
import { StatusSummary } from "./StatusSummary";
import type { WindowRole } from "./role";
import { SettingsTheme } from "./theme";
export { showStoredTheme } from "./theme";
import { TitleBar } from "./TitleBar";
import { useOverlayStatus } from "./useOverlayStatus";

function MainTitleBar() {
  const status = useOverlayStatus();
  return <TitleBar status={<StatusSummary status={status} />} />;
}

/** The main window's frame: its own title bar over the rail and the pages, and the toasts. */
function MainRoot() {
  return (
    <TooltipProvider>
      <SettingsTheme />
      <div className="app-frame">
        <MainTitleBar />
        <MainApp />
      </div>
      <ToastHost />
    </TooltipProvider>
  );
}

/** The root view of a window role inside its error boundary. */
export function RoleRoot({ role }: { readonly role: WindowRole }) {
  if (role !== "main") return <SideRoot role={role} />;
  return (
    <ErrorBoundary role={role}>
      <MainRoot />
    </ErrorBoundary>
  );
}
