import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { installBrowserGuard } from "./browserGuard";
import { BODY_CLASS, windowRole } from "./role";
import { RoleRoot } from "./RoleRoot";

installBrowserGuard();
document.body.classList.add(BODY_CLASS[windowRole]);

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <RoleRoot role={windowRole} />
    </StrictMode>,
  );
}
