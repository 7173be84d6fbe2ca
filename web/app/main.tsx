import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { MainPlaceholder } from "./MainPlaceholder";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <MainPlaceholder />
    </StrictMode>,
  );
}
