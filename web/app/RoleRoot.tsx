import { lazy, Suspense } from "react";
import { invokeQuiet } from "../model/bridge";
import { ToastHost } from "../ui/ToastHost";
import "../ui/tokens.css";
import { ErrorBoundary } from "./ErrorBoundary";
import "./frame.css";
import { MainApp } from "./MainApp";
import { StatusSummary } from "./StatusSummary";
import type { WindowRole } from "./role";
import { SettingsTheme } from "./theme";
import { TitleBar } from "./TitleBar";
import { useOverlayStatus } from "./useOverlayStatus";

// The overlay and arcade load on demand, so each window fetches only its own page.
const OverlayPage = lazy(() =>
  import("../overlay/OverlayPage").then((module) => ({ default: module.OverlayPage })),
);
const ArcadePage = lazy(() =>
  import("../arcade/ArcadeWindowPage").then((module) => ({ default: module.ArcadeWindowPage })),
);

const closeArcade = () => void invokeQuiet("arcade_close");

function MainTitleBar() {
  const status = useOverlayStatus();
  return <TitleBar status={<StatusSummary status={status} />} />;
}

/** The main window's frame: its own title bar over the rail and the pages, and the toasts. */
function MainRoot() {
  return (
    <>
      <SettingsTheme />
      <div className="app-frame">
        <MainTitleBar />
        <MainApp />
      </div>
      <ToastHost />
    </>
  );
}

/** The root view of a window role inside its error boundary. */
export function RoleRoot({ role }: { readonly role: WindowRole }) {
  return (
    <ErrorBoundary role={role}>
      {role === "main" ? (
        <MainRoot />
      ) : (
        <Suspense fallback={null}>
          {role === "overlay" ? <OverlayPage /> : <ArcadePage onClose={closeArcade} />}
        </Suspense>
      )}
    </ErrorBoundary>
  );
}
