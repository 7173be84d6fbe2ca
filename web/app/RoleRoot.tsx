import { lazy, Suspense, useEffect } from "react";
import { invokeQuiet } from "../model/bridge";
import { ToastHost } from "../ui/ToastHost";
import "../ui/tokens.css";
import { ErrorBoundary } from "./ErrorBoundary";
import { MainPlaceholder } from "./MainPlaceholder";
import { listenMainEvents, startMainWindow, startMainWindowServices } from "./mainWindowStart";
import type { WindowRole } from "./role";
import { SettingsTheme } from "./theme";

// The overlay and arcade load on demand, so each window fetches only its own page.
const OverlayPage = lazy(() =>
  import("../overlay/OverlayPage").then((module) => ({ default: module.OverlayPage })),
);
const ArcadePage = lazy(() =>
  import("../arcade/ArcadeWindowPage").then((module) => ({ default: module.ArcadeWindowPage })),
);

const closeArcade = () => void invokeQuiet("arcade_close");

function MainRoot() {
  useEffect(() => {
    void startMainWindow();
    return listenMainEvents();
  }, []);
  // The frame will show the answer as the feedback button's badge.
  useEffect(() => startMainWindowServices(() => {}), []);
  return (
    <>
      <SettingsTheme />
      <MainPlaceholder />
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
