import { useEffect, useRef } from "react";
import { startArcadePage } from "./arcadePage";
import "./arcade.css";

/** The arcade window: a pixel screen of mini-games, played with the keyboard. */
export function ArcadeWindowPage({ onClose }: { readonly onClose: () => void }) {
  const container = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!container.current || !canvas.current) return undefined;
    return startArcadePage(container.current, canvas.current, () => close.current());
  }, []);
  return (
    <div ref={container} className="tarvex-arcade" role="application" aria-label="Arcade">
      <canvas ref={canvas} className="tarvex-arcade__screen" />
    </div>
  );
}
