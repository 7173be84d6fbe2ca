// Frame cost of the arcade in Chromium: each game held at its busiest (longest snake,
// most pillars, full wall, most rocks, shots and particles), 600 frames of four fixed
// steps, a full redraw and the copy onto a 688 x 688 canvas, after a warm-up. Then the
// garbage one such frame leaves on each screen as it opens (the menu, each game just
// started), and the page's frame requests while the arcade runs and after it is closed.
// Run: node bench/arcade/bench.mjs   (after `npm ci` in web/)
import { summary, withServedPages } from "../web-page.mjs";

const FRAMES = 600;
const WARM_UP = 120;
const GARBAGE_FRAMES = 2000;

/** Runs in the page: one screen (the menu or a game), returns per-frame times in ms. */
function runFrames({ screen, frames, warmUp }) {
  const { ArcadeMachine, ARCADE_GAME_DEFS, SCREEN_SIZE, STEP_SECONDS, seededRandom, spawnParticles } =
    window.tarvexArcade;
  const random = seededRandom(42);
  const machine = new ArcadeMachine({
    games: ARCADE_GAME_DEFS,
    records: { recordsOf: () => [], best: () => 0, submit: () => -1 },
    sound: { enabled: () => false, setEnabled() {}, sfx() {} },
    random,
    onClose() {},
  });
  const key = (name) => ({ key: name, code: name, repeat: false });
  const held = { left: false, right: false, up: false, down: false, fire: false };
  if (screen !== "menu") {
    for (let i = 0; i < screen; i++) machine.keyDown(key("ArrowRight"));
    machine.keyDown(key("Enter"));
  }
  const game = machine.game;
  const palette = ["#f7fbfa", "#ffcb5c", "#ff8f4a", "#ff4f6d"];
  // Puts the game back at its busiest before every frame.
  const busiest = {
    0() {
      if (game.body.length > 600) return;
      game.body = [];
      for (let y = 0; y < 35 && game.body.length < 700; y++) {
        for (let i = 0; i < 41; i++) game.body.push({ x: y % 2 === 0 ? 40 - i : i, y: 34 - y });
      }
      game.body = game.body.slice(0, 700);
      game.started = false;
    },
    1() {
      Object.assign(game, { started: true, y: 60, vy: 0 });
      if (game.pillars.length < 3) {
        game.pillars = [20, 88, 156].map((x) => ({ x, gapY: 40, gap: 50, passed: x < 34 }));
      }
    },
    2() {
      if (game.bricks.some((count) => count === 0)) game.bricks = game.bricks.map((_, i) => (i < 20 ? 2 : 1));
      if (game.particles.length < 200) game.particles = spawnParticles(game.particles, 82, 60, 200, palette, 45, random);
      Object.assign(game, { resting: false, x: 80, y: 100, vx: 10, vy: 60, lives: 3 });
    },
    3() {
      {
        game.rocks = Array.from({ length: 24 }, (_, i) => ({
          x: 10 + (i % 8) * 20,
          y: 10 + Math.floor(i / 8) * 30,
          vx: 0,
          vy: 10,
          size: 3 - (i % 3),
          look: i % 4,
        }));
      }
      if (game.particles.length < 200) game.particles = spawnParticles(game.particles, 82, 60, 200, palette, 60, random);
      Object.assign(game, { lives: 3, invulnerable: 1 });
      held.fire = true;
    },
  }[screen] ?? (() => {});

  const screenSurface = new OffscreenCanvas(SCREEN_SIZE, SCREEN_SIZE).getContext("2d");
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = SCREEN_SIZE * 4;
  document.body.append(canvas);
  const ctx = canvas.getContext("2d");
  const times = [];
  for (let frame = 0; frame < warmUp + frames; frame++) {
    busiest();
    for (const [action, down] of Object.entries(held)) {
      if (down) machine.keyDown(key(action === "fire" ? " " : action));
    }
    const start = performance.now();
    for (let step = 0; step < 4; step++) machine.update(STEP_SECONDS);
    machine.draw(screenSurface);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(screenSurface.canvas, 0, 0, canvas.width, canvas.height);
    // Reading one pixel makes the canvas raster what was recorded.
    ctx.getImageData(0, 0, 1, 1);
    if (frame >= warmUp) times.push(performance.now() - start);
  }
  canvas.remove();
  return { times, state: game?.state ?? "menu" };
}

/**
 * Runs in the page: puts one screen as it opens (the menu, or a game just started) on
 * `window.arcadeFrames(frames)`, which runs that many frames as `runFrames` does.
 */
function openScreen({ screen }) {
  const { ArcadeMachine, ARCADE_GAME_DEFS, SCREEN_SIZE, STEP_SECONDS, seededRandom } = window.tarvexArcade;
  const machine = new ArcadeMachine({
    games: ARCADE_GAME_DEFS,
    records: { recordsOf: () => [], best: () => 0, submit: () => -1 },
    sound: { enabled: () => false, setEnabled() {}, sfx() {} },
    random: seededRandom(42),
    onClose() {},
  });
  const key = (name) => ({ key: name, code: name, repeat: false });
  if (screen !== "menu") {
    for (let i = 0; i < screen; i++) machine.keyDown(key("ArrowRight"));
    machine.keyDown(key("Enter"));
  }
  const screenSurface = new OffscreenCanvas(SCREEN_SIZE, SCREEN_SIZE).getContext("2d");
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = SCREEN_SIZE * 4;
  const ctx = canvas.getContext("2d");
  window.arcadeFrames = (frames) => {
    for (let frame = 0; frame < frames; frame++) {
      for (let step = 0; step < 4; step++) machine.update(STEP_SECONDS);
      machine.draw(screenSurface);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(screenSurface.canvas, 0, 0, canvas.width, canvas.height);
    }
  };
}

/**
 * Bytes the script engine allocates per frame on a screen as it opens, garbage included:
 * the sampling heap profiler, every 32 bytes, over `frames` frames after a warm-up.
 */
async function garbagePerFrame(page, cdp, screen, frames) {
  await page.evaluate(openScreen, { screen });
  await page.evaluate((n) => window.arcadeFrames(n), WARM_UP);
  await cdp.send("HeapProfiler.startSampling", {
    samplingInterval: 32,
    includeObjectsCollectedByMajorGC: true,
    includeObjectsCollectedByMinorGC: true,
  });
  await page.evaluate((n) => window.arcadeFrames(n), frames);
  const { profile } = await cdp.send("HeapProfiler.stopSampling");
  const total = (node) => node.selfSize + node.children.reduce((sum, child) => sum + total(child), 0);
  return total(profile.head) / frames;
}

/** Runs in the page: frame requests over 20 display frames with the arcade open, then closed. */
async function countFrameRequests() {
  let requests = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    requests += 1;
    return request(callback);
  };
  const frames = (n) =>
    new Promise((resolve) => {
      let left = n;
      const tick = () => (--left <= 0 ? resolve() : setTimeout(tick, 16));
      tick();
    });
  const container = document.createElement("div");
  container.className = "tarvex-arcade";
  const canvas = document.createElement("canvas");
  canvas.className = "tarvex-arcade__screen";
  container.append(canvas);
  document.body.append(container);
  const stop = window.tarvexArcade.startArcadePage(container, canvas, () => {});
  await frames(20);
  const open = requests;
  stop();
  container.remove();
  requests = 0;
  await frames(20);
  return { open, closed: requests };
}

await withServedPages({ entries: ["e2e/arcade.html"] }, async (browser, origin) => {
  const page = await browser.newPage({ viewport: { width: 720, height: 720 } });
  await page.goto(`${origin}/e2e/arcade.html`);
  await page.waitForFunction(() => "tarvexArcade" in window);
  console.log(`arcade: ${FRAMES} frames per screen, 4 steps + draw + copy to 688 x 688 (Chromium ${browser.version()})`);
  const names = [
    "menu",
    "Snake (700 cells)",
    "Glide (3 pillars)",
    "Bricks (60 bricks, 200 particles)",
    "Meteor Rain (24 rocks, 200 particles)",
  ];
  for (const [i, screen] of ["menu", 0, 1, 2, 3].entries()) {
    const { times, state } = await page.evaluate(runFrames, { screen, frames: FRAMES, warmUp: WARM_UP });
    console.log(`  ${names[i].padEnd(38)} ${summary(times)}${state === "over" ? "  (game ended!)" : ""}`);
  }
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.enable");
  const garbage = [];
  for (const [screen, name] of [["menu", "menu"], [0, "Snake"], [1, "Glide"], [2, "Bricks"], [3, "Meteor Rain"]]) {
    garbage.push(`${name} ${Math.round(await garbagePerFrame(page, cdp, screen, GARBAGE_FRAMES))} B`);
  }
  console.log(`  garbage per frame, each screen as it opens (${GARBAGE_FRAMES} frames): ${garbage.join(", ")}`);
  const { open, closed } = await page.evaluate(countFrameRequests);
  console.log(`  frame requests over 20 frames: ${open} while open, ${closed} after closing`);
});
