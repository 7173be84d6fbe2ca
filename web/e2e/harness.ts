// Puts the drawing modules on the page for browser tests and the render benchmark.
import * as animation from "../model/animation";
import * as crosshair from "../model/crosshair";
import * as pictures from "../model/pictures";
import * as render from "../model/render";

const harness = { animation, crosshair, pictures, render };
export type Harness = typeof harness;

declare global {
  interface Window {
    tarvex: Harness;
  }
}

window.tarvex = harness;
