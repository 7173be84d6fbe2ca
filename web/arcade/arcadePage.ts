import { ARCADE_GAME_DEFS } from "./games";
import { startFixedStepLoop } from "./frameLoop";
import { ArcadeMachine, SCREEN_SIZE, STEP_SECONDS, type MachineKey, type MachineRecords } from "./machine";
import { applyArcadeAccent } from "./primitives";
import { arcadeRecordsOf, bestScore, submitScore } from "./records";
import { fitScreen } from "./screenFit";
import { createArcadeSound } from "./sound";

const STORED_RECORDS: MachineRecords = {
  recordsOf: (game) => arcadeRecordsOf(game),
  best: (game) => bestScore(game),
  submit: (game, score) => submitScore(game, score),
};

// The page keeps these from scrolling or activating anything even when the machine ignores them.
const ALWAYS_PREVENTED = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", " ", "Enter", "Escape"]);

type KeyLike = MachineKey & { readonly ctrlKey: boolean; readonly altKey: boolean; readonly metaKey: boolean };

/** Hands a key-down to the machine; returns whether the page should stop its default action. */
export function forwardKeyDown(machine: Pick<ArcadeMachine, "keyDown">, event: KeyLike): boolean {
  // Window and system shortcuts (Alt+F4, Ctrl+R) are never game keys.
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  const handled = machine.keyDown({ key: event.key, code: event.code, repeat: event.repeat });
  return handled || ALWAYS_PREVENTED.has(event.key) || event.code === "Space";
}

/**
 * What the drawing surface makes of a CSS colour, or undefined when it refuses it: a
 * refused colour leaves fillStyle as it was, whatever that was.
 */
function colorParser(ctx: { fillStyle: unknown }) {
  return (color: string): string | undefined => {
    ctx.fillStyle = "#000000";
    ctx.fillStyle = color;
    const onBlack = String(ctx.fillStyle);
    ctx.fillStyle = "#ffffff";
    ctx.fillStyle = color;
    return String(ctx.fillStyle) === onBlack ? onBlack : undefined;
  };
}

function offscreenScreen(): OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(SCREEN_SIZE, SCREEN_SIZE).getContext("2d");
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = SCREEN_SIZE;
  return canvas.getContext("2d");
}

/** Runs the arcade in `container`, drawing on `canvas`; returns the teardown. */
export function startArcadePage(container: HTMLElement, canvas: HTMLCanvasElement, onClose: () => void): () => void {
  const screen = offscreenScreen();
  const ctx = canvas.getContext("2d");
  if (!screen || !ctx) return () => {};
  applyArcadeAccent(getComputedStyle(container).getPropertyValue("--arcade-accent"), colorParser(screen));
  const sound = createArcadeSound();
  const machine = new ArcadeMachine({
    games: ARCADE_GAME_DEFS,
    records: STORED_RECORDS,
    sound,
    random: Math.random,
    onClose,
  });

  let shown = 0;
  const fit = () => {
    const placed = fitScreen(SCREEN_SIZE, container.clientWidth, container.clientHeight, window.devicePixelRatio);
    if (placed.canvasPixels !== shown) {
      canvas.width = canvas.height = shown = placed.canvasPixels;
    }
    Object.assign(canvas.style, {
      width: `${placed.cssSize}px`,
      height: `${placed.cssSize}px`,
      left: `${placed.left}px`,
      top: `${placed.top}px`,
    });
  };
  fit();
  const resizes = new ResizeObserver(fit);
  resizes.observe(container);

  const stopLoop = startFixedStepLoop(
    {
      request: (callback) => window.requestAnimationFrame(callback),
      cancel: (handle) => window.cancelAnimationFrame(handle),
    },
    STEP_SECONDS,
    {
      step: (seconds) => machine.update(seconds),
      draw() {
        machine.draw(screen);
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        ctx.imageSmoothingEnabled = false;
        ctx.drawImage(screen.canvas, 0, 0, canvas.width, canvas.height);
      },
    },
  );

  const keyDown = (event: KeyboardEvent) => {
    if (forwardKeyDown(machine, event)) event.preventDefault();
  };
  const keyUp = (event: KeyboardEvent) => machine.keyUp(event);
  const blur = () => machine.blur();
  const visibility = () => {
    if (document.visibilityState === "hidden") machine.blur();
  };
  window.addEventListener("keydown", keyDown);
  window.addEventListener("keyup", keyUp);
  window.addEventListener("blur", blur);
  window.addEventListener("resize", fit);
  document.addEventListener("visibilitychange", visibility);

  return () => {
    stopLoop();
    resizes.disconnect();
    window.removeEventListener("keydown", keyDown);
    window.removeEventListener("keyup", keyUp);
    window.removeEventListener("blur", blur);
    window.removeEventListener("resize", fit);
    document.removeEventListener("visibilitychange", visibility);
    sound.close();
  };
}
