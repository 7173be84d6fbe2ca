import { useEffect, type RefObject } from "react";
import { releaseCanvas } from "../model/canvasRelease";

/** Lets the canvas's pixels go as soon as the component unmounts (see `releaseCanvas`). */
export function useReleaseOnUnmount(canvas: RefObject<HTMLCanvasElement | null>): void {
  useEffect(() => {
    const element = canvas.current;
    return () => {
      if (element) releaseCanvas(element);
    };
  }, [canvas]);
}
