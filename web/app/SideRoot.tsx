import { lazy, Suspense } from "react";
import { invokeQuiet } from "../model/bridge";
import { ErrorBoundary } from "./ErrorBoundary";
import type { WindowRole } from "./role";

// Each loads on demand, so a window fetches and keeps only its own page.
const OverlayPage = lazy(() =>
  import("../overlay/OverlayPage").then((module) => ({ default: module.OverlayPage })),
);
const ArcadePage = lazy(() =>
  import("../arcade/ArcadeWindowPage").then((module) => ({ default: module.ArcadeWindowPage })),
);

const closeArcade = () => void invokeQuiet("arcade_close");

/** The root view of the overlay or the arcade window: its page alone, in its error boundary. */
export function SideRoot({ role }: { readonly role: Exclude<WindowRole, "main"> }) {
  return (
    <ErrorBoundary role={role}>
      <Suspense fallback={null}>
        {role === "overlay" ? <OverlayPage /> : <ArcadePage onClose={closeArcade} />}
      </Suspense>
    </ErrorBoundary>
  );
}
