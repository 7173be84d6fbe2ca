import { StrictMode, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import { isDesktop } from "../model/bridge";
import { installBrowserGuard } from "./browserGuard";
import { BODY_CLASS, windowRole } from "./role";

installBrowserGuard();
// The main window's look waits for its stored theme (below): until then the page is
// transparent over the window's background, which the host already shows in that theme.
if (windowRole !== "main") document.body.classList.add(BODY_CLASS[windowRole]);

// The overlay and the arcade never load the main window's code: each window parses and
// keeps only its own page's.
async function rootView(): Promise<ReactElement> {
  const role = windowRole;
  if (role !== "main") {
    const { SideRoot } = await import("./SideRoot");
    return <SideRoot role={role} />;
  }
  const [{ RoleRoot, showStoredTheme }, { installPasteRoute }] = await Promise.all([
    import("./RoleRoot"),
    import("./pasteRoute"),
  ]);
  if (isDesktop) installPasteRoute();
  showStoredTheme(document.documentElement);
  document.body.classList.add(BODY_CLASS.main);
  return <RoleRoot role={role} />;
}

const root = document.getElementById("root");
if (root) {
  void rootView().then((view) => createRoot(root).render(<StrictMode>{view}</StrictMode>));
}
