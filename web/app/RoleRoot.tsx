import { lazy, Suspense, useEffect } from "react";
import { invokeQuiet } from "../model/bridge";
import { ErrorBoundary } from "./ErrorBoundary";
import { MainPlaceholder } from "./MainPlaceholder";
import { listenMainEvents, startMainWindow } from "./mainWindowStart";
import type { WindowRole } from "./role";
import { useTheme } from "./theme";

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
  // The stored theme and accent take over here once the settings store exists.
  useTheme("dark", "laser");
  return <MainPlaceholder />;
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
