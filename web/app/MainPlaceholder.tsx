import { useEffect, useState } from "react";
import { Crosshair } from "lucide-react";
import { appVersion } from "../model/bridge";

/** Stands in for the main window until its editor and library exist. */
export function MainPlaceholder() {
  const [version, setVersion] = useState<string>("…");
  useEffect(() => {
    appVersion().then(setVersion, () => setVersion("unknown"));
  }, []);
  return (
    <main style={{ fontFamily: "system-ui, sans-serif", padding: 24 }}>
      <h1 style={{ display: "flex", alignItems: "center", gap: 8 }}>
        <Crosshair aria-hidden size={28} /> Tarvex
      </h1>
      <p data-testid="version">Version {version}</p>
    </main>
  );
}
