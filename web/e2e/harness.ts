// Puts the drawing modules on the page for browser tests and the render benchmark.
import * as presets from "../app/presets";
import * as animation from "../model/animation";
import * as crosshair from "../model/crosshair";
import * as hud from "../model/hud";
import * as layerPaint from "../model/layerPaint";
import * as normalise from "../model/normalise";
import * as pictures from "../model/pictures";
import * as render from "../model/render";
import * as spriteCache from "../model/spriteCache";
import * as overlay from "../overlay/drawOverlay";
import * as canvasView from "../pages/editor/canvasView";
import * as editorDrawing from "../pages/editor/editorDrawing";
import * as newCrosshair from "../pages/library/newCrosshair";

const harness = {
  animation,
  canvasView,
  crosshair,
  editorDrawing,
  hud,
  layerPaint,
  newCrosshair,
  normalise,
  overlay,
  pictures,
  presets,
  render,
  spriteCache,
};
export type Harness = typeof harness;

declare global {
  interface Window {
    tarvex: Harness;
  }
}

window.tarvex = harness;
