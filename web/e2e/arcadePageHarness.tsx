// The main window's arcade page on its own, themed by the settings, for browser tests.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { updateSettings } from "../app/settings";
import { SettingsTheme } from "../app/theme";
import { ArcadePage } from "../pages/arcade/ArcadePage";
import { ToastHost } from "../ui";

Object.assign(window, { arcadePage: { updateSettings } });

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <SettingsTheme />
    <main style={{ height: "100%" }}>
      <ArcadePage />
    </main>
    <ToastHost />
  </StrictMode>,
);
