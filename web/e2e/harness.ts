// Puts the drawing modules on the page for browser tests and the render benchmark.
import * as animation from "../model/animation";
import * as crosshair from "../model/crosshair";
import * as normalise from "../model/normalise";
import * as pictures from "../model/pictures";
import * as render from "../model/render";
import * as spriteCache from "../model/spriteCache";
import * as overlay from "../overlay/drawOverlay";

const harness = { animation, crosshair, normalise, overlay, pictures, render, spriteCache };
export type Harness = typeof harness;

declare global {
  interface Window {
    tarvex: Harness;
  }
}

window.tarvex = harness;
