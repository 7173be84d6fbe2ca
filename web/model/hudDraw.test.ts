import { describe, expect, it } from "vitest";
import { newHudItem, type HudItem } from "./hud";
import { drawHud, type HudContext } from "./hudDraw";

interface DrawnText {
  op: "fill" | "stroke";
  text: string;
  x: number;
  y: number;
  font: string;
  align: CanvasTextAlign;
  baseline: CanvasTextBaseline;
  alpha: number;
  lineWidth: number;
  style: string;
}

/** Records text drawing; every character is half the font size wide. */
function fakeContext(width = 512) {
  const drawn: DrawnText[] = [];
  const calls: string[] = [];
  const ctx = {
    canvas: { width },
    font: "10px sans-serif",
    textAlign: "start" as CanvasTextAlign,
    textBaseline: "alphabetic" as CanvasTextBaseline,
    globalAlpha: 1,
    lineJoin: "miter" as CanvasLineJoin,
    lineWidth: 1,
    strokeStyle: "#000" as CanvasRenderingContext2D["strokeStyle"],
    fillStyle: "#000" as CanvasRenderingContext2D["fillStyle"],
    save: () => calls.push("save"),
    restore: () => calls.push("restore"),
    measureText(text: string) {
      return { width: text.length * fontSize(this.font) * 0.5 } as TextMetrics;
    },
    fillText(text: string, x: number, y: number) {
      drawn.push(record(this, "fill", text, x, y));
    },
    strokeText(text: string, x: number, y: number) {
      drawn.push(record(this, "stroke", text, x, y));
    },
  };
  function record(c: typeof ctx, op: DrawnText["op"], text: string, x: number, y: number): DrawnText {
    return {
      op,
      text,
      x,
      y,
      font: c.font,
      align: c.textAlign,
      baseline: c.textBaseline,
      alpha: c.globalAlpha,
      lineWidth: c.lineWidth,
      style: String(op === "fill" ? c.fillStyle : c.strokeStyle),
    };
  }
  return { ctx: ctx as HudContext, drawn, calls, fills: () => drawn.filter((d) => d.op === "fill") };
}

function fontSize(font: string): number {
  return Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1]);
}

const text = (label: string, fields: Partial<HudItem> = {}): HudItem => ({
  ...newHudItem("text"),
  label,
  ...fields,
});

describe("drawHud", () => {
  it("stacks items of one side outward from their distance", () => {
    const { ctx, fills } = fakeContext();
    const size = { size: 15 };
    const items = [text("one", size), text("two", size), text("three", size), text("up", { ...size, side: "above" })];
    drawHud(ctx, items, 256, 256);
    const [one, two, three, up] = fills();
    expect(one).toMatchObject({ text: "one", x: 256, y: 256 + 26, align: "center", baseline: "top" });
    expect(two).toMatchObject({ text: "two", y: 256 + 44.75 });
    expect(three).toMatchObject({ text: "three", y: 256 + 63.5 });
    expect(up).toMatchObject({ x: 256, y: 256 - 26, align: "center", baseline: "bottom" });
  });

  it("places a later item at its own distance when that lies beyond the stack", () => {
    const { ctx, fills } = fakeContext();
    drawHud(ctx, [text("a", { size: 16 }), text("b", { distance: 100 }), text("c", { size: 16 })], 0, 0);
    expect(fills().map((d) => d.y)).toEqual([26, 100, 100 + 14 * 1.25]);
    const above = fakeContext();
    drawHud(above.ctx, [text("a", { side: "above", size: 16 }), text("b", { side: "above", distance: 30 })], 0, 0);
    expect(above.fills().map((d) => d.y)).toEqual([-26, -46]);
  });

  it("centres the first item of a side on the crosshair line and stacks the rest downward", () => {
    const { ctx, fills } = fakeContext();
    const side = (s: HudItem["side"], label: string) => text(label, { side: s, size: 16, distance: 20 });
    drawHud(ctx, [side("left", "l1"), side("right", "r1"), side("left", "l2")], 200, 100);
    expect(fills()).toMatchObject([
      { text: "l1", x: 180, y: 100, align: "right", baseline: "middle" },
      { text: "r1", x: 220, y: 100, align: "left", baseline: "middle" },
      { text: "l2", x: 180, y: 120 },
    ]);
  });

  it("skips disabled items and empty texts without taking room", () => {
    const { ctx, fills } = fakeContext();
    drawHud(ctx, [text("   "), text("off", { enabled: false }), text("shown")], 0, 0);
    expect(fills()).toMatchObject([{ text: "shown", y: 26 }]);
  });

  it("sets the font, outline and alpha per item", () => {
    const { ctx, drawn, calls } = fakeContext();
    const counter = { ...newHudItem("counter"), value: 3, opacity: 0.5 };
    drawHud(ctx, [counter, text("plain", { outline: false, size: 20 })], 0, 0);
    expect(drawn).toEqual([
      expect.objectContaining({
        op: "stroke",
        text: "Kills 3",
        font: '700 15px "Segoe UI Variable Text", "Segoe UI", system-ui, sans-serif',
        lineWidth: 3,
        style: "rgba(0,0,0,0.9)",
        alpha: 0.5,
      }),
      expect.objectContaining({ op: "fill", text: "Kills 3", style: "#38f28b", alpha: 0.5 }),
      expect.objectContaining({ op: "fill", text: "plain", font: expect.stringMatching(/^500 20px /) }),
    ]);
    // Outlines never get thinner than 2 pixels.
    const small = fakeContext();
    drawHud(small.ctx, [text("x", { size: 8 })], 0, 0);
    expect(small.drawn[0]!.lineWidth).toBe(2);
    // Laying out and painting each leave the context as they found it.
    expect(calls).toEqual(["save", "restore", "save", "restore"]);
  });

  it("scales sizes, distances and the room", () => {
    const { ctx, fills } = fakeContext();
    drawHud(ctx, [text("a", { size: 10 }), text("b", { size: 10 })], 0, 0, 2);
    expect(fills()).toMatchObject([
      { y: 52, font: expect.stringMatching(/ 20px /) },
      { y: 52 + 25 },
    ]);
  });

  it("shrinks a text wider than its room in proportion, never below 6 pixels", () => {
    // 20 characters at 16 px measure 160 px; the room below is 128 - 8 = 120 px.
    const { ctx, drawn } = fakeContext(128);
    drawHud(ctx, [text("x".repeat(20), { size: 16 }), text("y")], 0, 0);
    expect(fontSize(drawn[0]!.font)).toBe(12);
    expect(drawn[0]!.lineWidth).toBeCloseTo(2.4);
    expect(drawn[2]!.y).toBe(26 + 12 * 1.25);

    const tiny = fakeContext(48);
    drawHud(tiny.ctx, [text("x".repeat(40), { size: 16 })], 0, 0, 0.5);
    expect(fontSize(tiny.drawn[0]!.font)).toBe(3);
  });

  it("measures the room beside the crosshair for the left and right sides", () => {
    // Room = cx - distance - 4 = 100 - 26 - 4 = 70; 10 characters at 16 px measure 80.
    const { ctx, fills } = fakeContext();
    drawHud(ctx, [text("x".repeat(10), { side: "right", size: 16 })], 100, 100);
    expect(fontSize(fills()[0]!.font)).toBe(14);
    // Without room at all the text keeps its size.
    const none = fakeContext();
    drawHud(none.ctx, [text("x".repeat(10), { side: "left", size: 16 })], 20, 100);
    expect(fontSize(none.fills()[0]!.font)).toBe(16);
  });
});
