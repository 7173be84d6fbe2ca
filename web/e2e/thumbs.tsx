// A library-sized grid of crosshair thumbnails, for the thumbnails benchmark. Served only
// by the test source server; `window.thumbs.show(n)` mounts n cards.
import { createRoot } from "react-dom/client";
import { buildBuiltinPresets } from "../app/presets";
import type { Crosshair } from "../model/crosshair";
import { CrosshairThumbnail } from "../ui";

const presets = buildBuiltinPresets();

/** Milliseconds spent in intersection callbacks, where the thumbnails draw. */
const timing = { observerMs: 0 };
const NativeObserver = window.IntersectionObserver;
window.IntersectionObserver = class extends NativeObserver {
  constructor(callback: IntersectionObserverCallback, options?: IntersectionObserverInit) {
    super((entries, observer) => {
      const start = performance.now();
      callback(entries, observer);
      timing.observerMs += performance.now() - start;
    }, options);
  }
};

function Grid({ crosshairs }: { readonly crosshairs: readonly Crosshair[] }) {
  return (
    <div
      id="scroller"
      style={{
        height: "100vh",
        overflow: "auto",
        display: "grid",
        gridTemplateColumns: "repeat(auto-fill, minmax(150px, 1fr))",
        gap: 12,
        padding: 12,
        background: "#101114",
      }}
    >
      {crosshairs.map((crosshair, i) => (
        <div key={i} style={{ aspectRatio: "1.3", background: "#2b2d34", borderRadius: 10 }}>
          <CrosshairThumbnail
            layers={crosshair.layers}
            adjust={crosshair.adjust}
            cacheKey={`${crosshair.id}#${i}@${crosshair.modified}`}
          />
        </div>
      ))}
    </div>
  );
}

const root = createRoot(document.getElementById("root")!);

declare global {
  interface Window {
    thumbs: { show(count: number): void; presets: number; timing: typeof timing };
  }
}

window.thumbs = {
  presets: presets.length,
  timing,
  show(count) {
    root.render(<Grid crosshairs={Array.from({ length: count }, (_, i) => presets[i % presets.length]!)} />);
  },
};

