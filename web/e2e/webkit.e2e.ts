import { fileURLToPath } from "node:url";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DesktopProgram } from "./desktopProgram";
import crosshairs from "../../bench/render/crosshairs.json";
import { savePng } from "./artifacts";
import { compareEditorRepaint, type EditorRepaintResult } from "./editorRepaint";
import { compareHudRepaint } from "./hudRepaint";
import { compareMiterLimits, type MiterComparison } from "./miterLimits";
import { comparePictureParts, type PicturePartCase } from "./pictureParts";
import { SHEET, SPRITE_CASES, animationSheet, compareWithSprites, type AnimationSheet, type SpriteComparison } from "./spriteTable";

/**
 * The renderer in WebKitGTK, the engine the program's windows run on: the drawing
 * modules go into the overlay page of the real program, started on a private desktop.
 */

/** The drawing modules as one script that sets `window.tarvex`. */
async function harnessScript(): Promise<string> {
  const output = await build({
    root: fileURLToPath(new URL("..", import.meta.url)),
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: { entry: fileURLToPath(new URL("harness.ts", import.meta.url)), formats: ["iife"], name: "tarvexHarness" },
    },
  });
  const [result] = Array.isArray(output) ? output : [output];
  if (!result || !("output" in result)) throw new Error("the harness did not build");
  return result.output[0].code;
}

describe("sprites in WebKitGTK", () => {
  let program: DesktopProgram;
  let harness: string;
  beforeAll(async () => {
    [program, harness] = await Promise.all([DesktopProgram.start(), harnessScript()]);
    await program.pageReady("overlay");
  }, 120_000);
  afterAll(() => program?.stop(), 30_000);

  it("draw the poses of the table as drawing in place does, within a few levels where blurs overlap", async () => {
    const script = `${harness}\nreturn (${compareWithSprites.toString()})(${JSON.stringify({ cases: SPRITE_CASES, size: 96 })});`;
    const results = (await program.eval("overlay", script)) as SpriteComparison[];
    expect(results).toHaveLength(SPRITE_CASES.length);
    // WebKit lays a blurred shadow into what lies below with its own rounding; a sprite
    // is laid in whole. Where blurred edges overlap the two differ by a few levels.
    const faults = results.filter(
      (result, i) =>
        result.worstAdded > 8 || result.ink === 0 || (result.sprites === 0) !== (SPRITE_CASES[i]!.inPlace === true),
    );
    expect(faults).toEqual([]);
  }, 60_000);

  it("repaint the editor canvas over the frame before with the pixels of a full draw", async () => {
    const script = `${harness}\nreturn (${compareEditorRepaint.toString()})();`;
    const { faults, dragCleared } = (await program.eval("overlay", script)) as EditorRepaintResult;
    expect(faults).toEqual([]);
    expect(dragCleared.length).toBeGreaterThan(0);
  }, 60_000);

  it("repaint only the heads-up text when only it changes, with the pixels of a full draw", async () => {
    const script = `${harness}\nreturn (${compareHudRepaint.toString()})();`;
    expect(await program.eval("overlay", script)).toEqual([]);
  }, 60_000);

  it("draw strokes with their tight miter limits as the limits they stand for, within a few levels at blurred edges", async () => {
    const args = { crosshair: crosshairs.animated, size: 256, frames: 40 };
    const script = `${harness}\nreturn (${compareMiterLimits.toString()})(${JSON.stringify(args)});`;
    const result = (await program.eval("overlay", script)) as MiterComparison;
    expect(result.tightened).toBeGreaterThan(0);
    // WebKit's blur of a deviation below 2 rounds by where the blurred box ends: the
    // smaller box of a tight limit moves a few blurred pixels by a level or three.
    expect(result.worstAdded).toBeLessThanOrEqual(8);
  }, 120_000);

  it("keep an animation's frames as drawing in place draws them; the sheet shows them side by side", async () => {
    const args = { crosshair: crosshairs.partlyAnimated, ...SHEET };
    const script = `${harness}\nreturn (${animationSheet.toString()})(${JSON.stringify(args)});`;
    const sheet = (await program.eval("overlay", script)) as AnimationSheet;
    savePng("render", "animation-webkitgtk", sheet.png);
    expect(sheet.copies).toBeGreaterThan(0);
    expect(sheet.worstAdded).toBeLessThanOrEqual(8);
  }, 120_000);

  it("draw a picture larger than the canvas from the part of it that shows, with the pixels of the whole picture", async () => {
    const script = `${harness}\nreturn await (${comparePictureParts.toString()})();`;
    const cases = (await program.eval("overlay", script)) as PicturePartCase[];
    expect(cases).toHaveLength(4);
    expect(cases.filter((drawn) => drawn.worst > 0 || drawn.decoded.startsWith("256x256") || drawn.decoded === "nothing")).toEqual([]);
  }, 60_000);
});
