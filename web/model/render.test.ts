import { afterEach, describe, expect, it, vi } from "vitest";
import { poseLayer } from "./animation";
import { DEFAULT_ADJUST, newLayer, type CrosshairAdjust, type CrosshairLayer } from "./crosshair";
import { pictureFrameAt, pictureNaturalSize } from "./pictures";
import { recordingCanvasContext, recordingContext, type Painted } from "./recordingContext";
import { joinMiterLimit, MITER_ROOM } from "./layerPaint";
import { drawCrosshair, drawCrosshairStatic, drawLayer, prepareCanvas, previewZoom, type DrawOptions } from "./render";

vi.mock("./pictures", () => ({
  pictureFrameAt: vi.fn(() => undefined),
  pictureNaturalSize: vi.fn(() => undefined),
  isAnimatedPicture: vi.fn(() => false),
}));

const AT: DrawOptions = { zoom: 1, cx: 50, cy: 50 };
const NO_OUTLINE = { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 };
const RED = { color: "#ff0000", opacity: 1, blur: 0 };

function draw(layers: CrosshairLayer[], options: DrawOptions = AT, filter = true) {
  const ctx = recordingContext({ filter });
  drawCrosshairStatic(ctx, layers, options);
  return ctx;
}

/** One horizontal bar to the right: a cross with a single ray. */
function bar(overrides: Partial<CrosshairLayer> = {}): CrosshairLayer {
  return newLayer("cross", { rays: 1, gap: 0, length: 10, thickness: 1, outline: NO_OUTLINE, fill: RED, ...overrides });
}

const rects = (painted: Painted[]) =>
  painted.flatMap((p) => (p.op === "fillRect" ? [{ rect: p.rect, color: p.state.fillStyle }] : []));

describe("pixel snapping", () => {
  it.each<[string, Partial<CrosshairLayer>, Partial<CrosshairAdjust>, [number, number, number, number]]>([
    ["thickness 1 fills the row from cy to cy + 1", {}, {}, [50, 50, 10, 1]],
    ["with halfPixel from cy - 1 to cy", {}, { halfPixel: true }, [50, 49, 10, 1]],
    ["thickness 2 fills cy - 1 to cy + 1", { thickness: 2 }, {}, [50, 49, 10, 2]],
    ["thickness 2 with halfPixel the same", { thickness: 2 }, { halfPixel: true }, [50, 49, 10, 2]],
    ["layer scale, position and crosshair scale", { scale: 2, x: 1.5 }, { scale: 2 }, [53, 48, 40, 4]],
  ])("%s", (_, layer, adjust, rect) => {
    const ctx = draw([bar(layer)], { ...AT, adjust: { ...DEFAULT_ADJUST, ...adjust } });
    expect(rects(ctx.painted).map((r) => r.rect)).toEqual([rect]);
  });

  it("scales snapped units by the zoom", () => {
    const ctx = draw([bar({ thickness: 1 })], { zoom: 3, cx: 10, cy: 10 });
    expect(rects(ctx.painted)[0]!.rect).toEqual([10, 10, 30, 3]);
  });

  it.each([0, 90, 180, 270, -90, 360])(
    "puts the up and down rays of odd thickness on the same columns (rotation %d)",
    (rotation) => {
      const ctx = draw([newLayer("cross", { thickness: 3, rotation, outline: NO_OUTLINE })]);
      const boxes = rects(ctx.painted).map((r) => r.rect);
      const vertical = boxes.filter(([, , w, h]) => h > w);
      const horizontal = boxes.filter(([, , w, h]) => w > h);
      expect(vertical).toHaveLength(2);
      expect(vertical[0]![0]).toBe(vertical[1]![0]);
      expect(horizontal[0]![1]).toBe(horizontal[1]![1]);
    },
  );

  it("puts square dots on vertical rays on the same columns", () => {
    const ctx = draw([newLayer("dots", { thickness: 1, outline: NO_OUTLINE })]);
    const boxes = rects(ctx.painted).map((r) => r.rect);
    expect(boxes).toHaveLength(4);
    expect(boxes.filter(([x]) => x === 50)).toHaveLength(2);
  });

  it("draws a bar at 45 degrees as a path, not snapped", () => {
    const ctx = draw([bar({ rotation: 45 })]);
    expect(ctx.painted.map((p) => p.op)).toEqual(["fill"]);
    const fill = ctx.painted[0] as Extract<Painted, { op: "fill" | "stroke" }>;
    expect(fill.path).toHaveLength(5);
    expect(fill.path[2]).toMatchObject({ op: "lineTo", x: expect.closeTo(50 + 10 * Math.SQRT1_2 - 0.5 * Math.SQRT1_2, 9) });
  });
});

describe("passes and colours", () => {
  it("paints the grown shape in the outline colour first, then the fill over it", () => {
    const layer = bar({
      thickness: 2,
      fill: { color: "#ffffff", opacity: 0.5, blur: 0 },
      outline: { enabled: true, color: "#0000ff", opacity: 1, thickness: 1, blur: 0 },
    });
    expect(rects(draw([layer]).painted)).toEqual([
      { rect: [49, 48, 12, 4], color: "rgba(0,0,255,1)" },
      { rect: [50, 49, 10, 2], color: "rgba(255,255,255,0.5)" },
    ]);
  });

  it.each<[string, Partial<CrosshairLayer>]>([
    ["outline disabled", { outline: { ...NO_OUTLINE } }],
    ["outline thickness 0", { outline: { ...NO_OUTLINE, enabled: true, thickness: 0 } }],
    ["outline opacity 0", { outline: { ...NO_OUTLINE, enabled: true, opacity: 0 } }],
  ])("skips the outline pass with %s", (_, layer) => {
    expect(rects(draw([bar(layer)]).painted)).toHaveLength(1);
  });

  it("skips the fill pass at fill opacity 0 but keeps the outline", () => {
    const layer = bar({ fill: { ...RED, opacity: 0 }, outline: { ...NO_OUTLINE, enabled: true } });
    expect(rects(draw([layer]).painted).map((r) => r.color)).toEqual(["rgba(0,0,0,1)"]);
  });

  it.each<[string, CrosshairLayer, Partial<CrosshairAdjust>]>([
    ["layer opacity 0", bar({ opacity: 0, outline: { ...NO_OUTLINE, enabled: true } }), {}],
    ["crosshair opacity 0", bar({ outline: { ...NO_OUTLINE, enabled: true } }), { opacity: 0 }],
    ["a hidden layer", bar({ visible: false }), {}],
  ])("draws nothing, outline included, for %s", (_, layer, adjust) => {
    expect(draw([layer], { ...AT, adjust: { ...DEFAULT_ADJUST, ...adjust } }).painted).toEqual([]);
  });

  it("draws nothing when the pose alpha is 0", () => {
    const ctx = recordingContext();
    drawCrosshair(ctx, [{ ...poseLayer(bar(), undefined), alpha: 0 }], AT);
    expect(ctx.painted).toEqual([]);
  });

  it("multiplies pose alpha, layer, paint and crosshair opacity, and tints", () => {
    const ctx = recordingContext();
    const pose = { ...poseLayer(bar({ opacity: 0.5, fill: { ...RED, opacity: 0.5 } }), undefined), alpha: 0.5 };
    drawCrosshair(ctx, [pose], { ...AT, adjust: { ...DEFAULT_ADJUST, opacity: 0.5, tint: "#808080" } });
    expect(rects(ctx.painted)[0]!.color).toBe("rgba(128,0,0,0.0625)");
  });

  it("turns the fill's hue with the rainbow, never the outline's", () => {
    const layer = bar({
      rainbow: 1,
      fill: { color: "#ffffff", opacity: 1, blur: 0 },
      outline: { enabled: true, color: "#ffffff", opacity: 1, thickness: 1, blur: 0 },
    });
    const ctx = recordingContext();
    drawCrosshair(ctx, [poseLayer(layer, undefined, 1000 / 3)], AT);
    expect(rects(ctx.painted).map((r) => r.color)).toEqual(["rgba(255,255,255,1)", "rgba(40,255,40,1)"]);
  });

  it("uses a ray's own colour in the fill pass only, tinted and faded like the rest", () => {
    const layer = newLayer("cross", {
      rays: 2,
      fill: { color: "#ffffff", opacity: 0.5, blur: 0 },
      outline: { ...NO_OUTLINE, enabled: true },
      rayOverrides: { "1": { color: "#00ff00" } },
    });
    const ctx = draw([layer], { ...AT, adjust: { ...DEFAULT_ADJUST, tint: "#ff80ff" } });
    expect(rects(ctx.painted).map((r) => r.color)).toEqual([
      "rgba(0,0,0,1)",
      "rgba(0,0,0,1)",
      "rgba(255,128,255,0.5)",
      "rgba(0,128,0,0.5)",
    ]);
  });

  it("draws the first layer last, on top, and resets filter and alpha afterwards", () => {
    const top = bar({ fill: { ...RED, color: "#0000ff" } });
    const bottom = bar();
    const ctx = recordingContext();
    ctx.filter = "blur(3px)";
    ctx.globalAlpha = 0.3;
    drawCrosshairStatic(ctx, [top, bottom], AT);
    expect(rects(ctx.painted).map((r) => r.color)).toEqual(["rgba(255,0,0,1)", "rgba(0,0,255,1)"]);
    expect(ctx.state.filter).toBe("none");
    expect(ctx.state.globalAlpha).toBe(1);
  });
});

describe("blur", () => {
  it.each([true, false])("blurs shapes through a shadow of twice the blur (filter present: %s)", (filter) => {
    const layer = bar({ fill: { ...RED, blur: 1.5 } });
    const ctx = draw([layer], { ...AT, zoom: 2 }, filter);
    expect(ctx.painted).toHaveLength(1);
    const [painted] = ctx.painted as [Extract<Painted, { op: "fillRect" }>];
    const shift = painted.state.transform[4];
    expect(shift).toBeGreaterThan(1000);
    expect(painted.state).toMatchObject({
      shadowBlur: 6,
      shadowColor: "rgba(255,0,0,1)",
      shadowOffsetX: -shift,
      shadowOffsetY: 0,
      fillStyle: "#000000",
    });
    if (filter) expect(painted.state.filter).toBe("none");
    else expect("filter" in ctx).toBe(false);
    // The shape stays where it belongs; only the transform moves it away.
    expect(painted.rect).toEqual([50, 50, 20, 2]);
    expect(ctx.state.shadowBlur).toBe(0);
    expect(ctx.state.transform).toEqual([1, 0, 0, 1, 0, 0]);
  });

  it("blurs each pass by its own paint", () => {
    const layer = bar({
      fill: { ...RED, blur: 0 },
      outline: { enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 0.5 },
    });
    const ctx = draw([layer]);
    expect(ctx.painted.map((p) => [p.state.shadowBlur, p.state.fillStyle])).toEqual([
      [1, "#000000"],
      [0, "rgba(255,0,0,1)"],
    ]);
  });

  it("keeps the caller's transform under the shadow shift", () => {
    const ctx = recordingContext({ filter: false });
    ctx.setTransform(2, 0, 0, 2, 5, 7);
    drawCrosshairStatic(ctx, [bar({ fill: { ...RED, blur: 1 } })], AT);
    const [a, b, c, d, e, f] = ctx.painted[0]!.state.transform;
    expect([a, b, c, d, f]).toEqual([2, 0, 0, 2, 7]);
    expect(e - 5).toBe(-ctx.painted[0]!.state.shadowOffsetX);
  });
});

/** Which joins of a path a miter limit mitres (the rest are bevelled), in path order. */
function mitred(points: readonly (readonly [number, number])[], closed: boolean, limit: number): boolean[] {
  const n = points.length;
  const joins = closed ? [...Array(n).keys()] : [...Array(n).keys()].slice(1, -1);
  return joins.map((i) => {
    const [a, b, c] = [points[(i + n - 1) % n]!, points[i]!, points[(i + 1) % n]!];
    const [ux, uy, vx, vy] = [b[0] - a[0], b[1] - a[1], c[0] - b[0], c[1] - b[1]];
    const turn = (ux * vx + uy * vy) / (Math.hypot(ux, uy) * Math.hypot(vx, vy));
    return 1 / Math.sqrt((1 + turn) / 2) <= limit;
  });
}

describe("miter limits", () => {
  type Points = readonly (readonly [number, number])[];
  const square: Points = [[0, 0], [10, 0], [10, 10], [0, 10]];
  const thin: Points = [[0, 0], [40, 2], [0, 4]];
  const turned: Points = square.map(([x, y]) => [300.3 + x * 0.8 - y * 0.6, 200.7 + x * 0.6 + y * 0.8]);
  it.each([
    ["a closed square", square, true, 6],
    ["an open square: its end points are no joins", square, false, 6],
    ["a sharp triangle: its tip stays bevelled", thin, true, 6],
    ["a sharp open wedge under a limit above its tip", thin, false, 40],
    ["a square under a limit that bevels its corners", square, true, 1.2],
    ["a square turned and far from the origin", turned, true, 10],
  ] as const)("mitres and bevels the joins of %s as the limit it replaces does, and no more", (_, points, closed, limit) => {
    const tight = joinMiterLimit(points, closed, limit);
    expect(tight).toBeLessThanOrEqual(limit);
    expect(mitred(points, closed, tight)).toEqual(mitred(points, closed, limit));
  });

  it("is just above the sharpest mitred join, or the limit itself when a point repeats", () => {
    expect(joinMiterLimit([[0, 0], [10, 0], [10, 10], [0, 10]], true, 6)).toBeCloseTo(Math.SQRT2 + MITER_ROOM, 9);
    expect(joinMiterLimit([[0, 0], [10, 0], [20, 0]], false, 6)).toBe(1 + MITER_ROOM);
    expect(joinMiterLimit([[0, 0], [10, 0], [10, 0], [10, 10]], false, 6)).toBe(6);
  });
});

describe("shapes on the canvas", () => {
  type Stroke = Extract<Painted, { op: "stroke" | "fill" }>;
  const outline = { enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 0 };

  it("strokes open shapes wider in the outline pass, with the layer's joins and ends", () => {
    const square = draw([newLayer("chevrons", { rays: 1, outline, scale: 2 })], { ...AT, zoom: 2 }).painted as Stroke[];
    // The chevron's one join turns by 80 degrees: a miter 1 / sin 50° long.
    const limit = expect.closeTo(1 / Math.sin((50 * Math.PI) / 180) + MITER_ROOM, 9);
    expect(square.map((p) => [p.op, p.state.lineWidth, p.state.lineJoin, p.state.lineCap, p.state.miterLimit])).toEqual([
      ["stroke", 16, "miter", "square", limit],
      ["stroke", 8, "miter", "square", limit],
    ]);
    const round = draw([newLayer("brackets", { rays: 1, round: true, outline: NO_OUTLINE })]).painted as Stroke[];
    expect([round[0]!.state.lineJoin, round[0]!.state.lineCap]).toEqual(["round", "round"]);
    expect(round[0]!.path.some((step) => step.op === "closePath")).toBe(false);
  });

  it("fills and strokes polygons in the outline pass", () => {
    const painted = draw([newLayer("arrows", { rays: 1, outline })]).painted as Stroke[];
    expect(painted.map((p) => [p.op, p.state.fillStyle])).toEqual([
      ["fill", "rgba(0,0,0,1)"],
      ["stroke", "rgba(0,0,0,1)"],
      ["fill", "rgba(56,242,139,1)"],
    ]);
    expect(painted[1]!.state).toMatchObject({ lineWidth: 2, lineJoin: "miter" });
    // Its joins are mitred as a limit of 6 mitres them.
    const points = painted[1]!.path.flatMap((step) => (step.op === "lineTo" || step.op === "moveTo" ? [[step.x, step.y] as const] : []));
    expect(painted[1]!.state.miterLimit).toBeLessThan(6);
    expect(mitred(points, true, painted[1]!.state.miterLimit)).toEqual(mitred(points, true, 6));
  });

  it("draws rings clockwise around the layer origin; flat segment outlines cover their ends", () => {
    const layer = newLayer("circle", { rays: 2, segmentGap: 90, gap: 10, thickness: 2, x: 3, outline });
    const painted = draw([layer]).painted as Stroke[];
    const arcs = painted.map((p) => ({ step: p.path[0], width: p.state.lineWidth, cap: p.state.lineCap }));
    const deg = Math.PI / 180;
    expect(arcs[0]).toEqual({
      step: { op: "arc", x: 53, y: 50, r: 10, a0: -45 * deg - 0.1, a1: 45 * deg + 0.1 },
      width: 4,
      cap: "butt",
    });
    expect(arcs[2]).toEqual({ step: { op: "arc", x: 53, y: 50, r: 10, a0: -45 * deg, a1: 45 * deg }, width: 2, cap: "butt" });
  });

  it("does not extend round or full rings", () => {
    const round = draw([newLayer("circle", { rays: 2, round: true, outline })]).painted as Stroke[];
    expect(round[0]!.path[0]).toMatchObject({ a0: -Math.PI / 2, a1: Math.PI / 2 });
    expect(round[0]!.state.lineCap).toBe("round");
    const full = draw([newLayer("circle", { round: true, outline })]).painted as Stroke[];
    expect(full[0]!.path[0]).toMatchObject({ a0: 0, a1: 2 * Math.PI });
    expect(full[0]!.state.lineCap).toBe("butt");
  });

  it("sets all the stroke state a stroke depends on, whatever was drawn before", () => {
    // The round chevrons leave round joins and a miter limit of 6 behind them.
    const ctx = recordingContext();
    const chevrons = newLayer("chevrons", { rays: 1, round: true, outline: NO_OUTLINE });
    const ring = newLayer("circle", { rays: 2, segmentGap: 10, outline: NO_OUTLINE });
    const bar = newLayer("cross", { rays: 1, rotation: 30, outline });
    for (let frame = 0; frame < 2; frame++) drawCrosshairStatic(ctx, [bar, ring, chevrons], AT);
    const strokes = (ctx.painted as Stroke[]).filter((p) => p.op === "stroke");
    const state = (p: Stroke) => [p.state.lineJoin, p.state.miterLimit];
    const arcs = strokes.filter((p) => p.path[0]?.op === "arc");
    const edges = strokes.filter((p) => p.path.length === 5);
    expect(arcs.map(state)).toEqual(Array(4).fill(["miter", 1 + MITER_ROOM]));
    expect(edges.map(state)).toEqual(Array(2).fill(["miter", expect.closeTo(Math.SQRT2 + MITER_ROOM, 9)]));
  });

  it("grows discs by the outline thickness", () => {
    const painted = draw([newLayer("dot", { round: true, thickness: 4, outline: { ...outline, thickness: 2 } })], { ...AT, zoom: 2 }).painted as Stroke[];
    expect(painted.map((p) => (p.path[0] as { r: number }).r)).toEqual([8, 4]);
  });
});

describe("pictures", () => {
  const SRC = "data:image/png;base64,AAAA";
  const frame = { kind: "frame" } as unknown as CanvasImageSource;
  const WHOLE = { x: 0, y: 0, w: 20, h: 10 };
  afterEach(() => {
    vi.mocked(pictureFrameAt).mockReset();
    vi.mocked(pictureNaturalSize).mockReset();
  });

  function drawPicture(layer: Partial<CrosshairLayer>, clock = 0, ctx = recordingContext(), area = WHOLE) {
    vi.mocked(pictureFrameAt).mockReturnValue({ image: frame, area });
    vi.mocked(pictureNaturalSize).mockReturnValue({ w: 20, h: 10 });
    drawCrosshair(ctx, [poseLayer(newLayer("image", { image: SRC, ...layer }), undefined, clock)], AT);
    return ctx;
  }

  it("draws the frame at the pose's clock, centred, sharp when enlarged", () => {
    const ctx = drawPicture({ scale: 2, x: 5, opacity: 0.5, outline: { ...NO_OUTLINE, enabled: true } }, 750);
    // Asked for at the size it is drawn: two device pixels per picture pixel.
    expect(pictureFrameAt).toHaveBeenCalledWith(SRC, 750, 2, undefined, WHOLE);
    expect(ctx.painted).toHaveLength(1);
    const [painted] = ctx.painted as [Extract<Painted, { op: "drawImage" }>];
    expect(painted.image).toBe(frame);
    expect(painted.rect).toEqual([-20, -10, 40, 20]);
    expect(painted.state).toMatchObject({ globalAlpha: 0.5, imageSmoothingEnabled: false, transform: [1, 0, 0, 1, 55, 50] });
    expect(ctx.state.imageSmoothingEnabled).toBe(true);
  });

  it("smooths a picture drawn smaller and turns it with the layer", () => {
    const ctx = drawPicture({ scale: 0.5, rotation: 90 });
    const [painted] = ctx.painted as [Extract<Painted, { op: "drawImage" }>];
    expect(painted.state.imageSmoothingEnabled).toBe(true);
    expect(painted.state.transform.map((v) => Math.round(v * 1e9) / 1e9 + 0)).toEqual([0, 1, -1, 0, 50, 50]);
  });

  it("blurs a picture with the filter where there is one, and only inside its own state", () => {
    const blurred = { fill: { color: "#38f28b", opacity: 1, blur: 1.5 } };
    const ctx = drawPicture(blurred);
    expect(ctx.painted[0]!.state.filter).toBe("blur(1.50px)");
    expect(ctx.filters).toEqual(["blur(1.50px)", "none"]);
    expect(ctx.state.filter).toBe("none");
    const sharp = recordingContext({ filter: false });
    drawCrosshair(sharp, [poseLayer(newLayer("image", { image: SRC, ...blurred }), undefined)], AT);
    expect(sharp.painted[0]!.state.shadowBlur).toBe(0);
    expect("filter" in sharp).toBe(false);
  });

  it.each([
    // 200 x 100 drawn around the middle of a 100 x 100 canvas: its middle 10 x 10 pixels show.
    ["larger than the canvas", { scale: 10 }, { x: 5, y: 0, w: 10, h: 10 }],
    ["turned a quarter", { scale: 10, rotation: 90 }, { x: 5, y: 0, w: 10, h: 10 }],
    ["moved off to one side", { scale: 10, x: 40 }, { x: 1, y: 0, w: 10, h: 10 }],
    ["within the canvas", { scale: 4 }, WHOLE],
  ])("asks for the part of a picture %s that shows on the canvas", (_, layer, shown) => {
    drawPicture(layer, 0, recordingCanvasContext(100, 100));
    expect(vi.mocked(pictureFrameAt).mock.calls[0]![4]).toEqual(shown);
  });

  it("tells the store that nothing of a picture wholly off the canvas shows", () => {
    drawPicture({ scale: 1, x: 200 }, 0, recordingCanvasContext(100, 100));
    expect(vi.mocked(pictureFrameAt).mock.calls[0]![4]).toEqual({ x: 0, y: 0, w: 0, h: 0 });
  });

  it("draws a part of the picture where that part lies in the whole", () => {
    const ctx = drawPicture({ scale: 10 }, 0, recordingCanvasContext(100, 100), { x: 4, y: 0, w: 12, h: 10 });
    const [painted] = ctx.painted as [Extract<Painted, { op: "drawImage" }>];
    expect(painted.rect).toEqual([-60, -50, 120, 100]);
    expect(painted.state.transform).toEqual([1, 0, 0, 1, 50, 50]);
  });

  it("asks for a picture whose scale is animated at the largest scale its animation reaches", () => {
    const anim = {
      trigger: "fire",
      activation: "press",
      onRelease: "reset",
      loop: false,
      duration: 100,
      tracks: [{ param: "scale", keys: [{ t: 0, v: 0.5 }, { t: 100, v: 3 }] }],
    } as unknown as CrosshairLayer["anim"];
    drawPicture({ scale: 1, anim }, 0, recordingContext());
    expect(vi.mocked(pictureFrameAt).mock.calls[0]![2]).toBe(3);
  });

  it("draws nothing before the picture has loaded", () => {
    const ctx = recordingContext();
    drawCrosshairStatic(ctx, [newLayer("image", { image: SRC })], AT);
    expect(ctx.painted).toEqual([]);
  });
});

describe("drawLayer", () => {
  it("uses the adjustments it is given rather than the options'", () => {
    const ctx = recordingContext();
    drawLayer(ctx, poseLayer(bar(), undefined), { ...AT, adjust: { ...DEFAULT_ADJUST, opacity: 0 } }, DEFAULT_ADJUST);
    expect(ctx.painted).toHaveLength(1);
  });
});

describe("prepareCanvas", () => {
  afterEach(() => vi.unstubAllGlobals());

  function fakeCanvas(width: number, height: number) {
    const ctx = recordingContext();
    const clears: number[][] = [];
    ctx.clearRect = (...args: number[]) => void clears.push(args);
    const sets: string[] = [];
    const canvas = {
      get width() {
        return width;
      },
      set width(v: number) {
        sets.push(`width=${v}`);
        width = v;
      },
      get height() {
        return height;
      },
      set height(v: number) {
        sets.push(`height=${v}`);
        height = v;
      },
      getContext: () => ctx,
    };
    return { canvas: canvas as unknown as HTMLCanvasElement, ctx, clears, sets };
  }

  it("sizes for the device pixel ratio, assigning only changed sizes, and clears", () => {
    vi.stubGlobal("window", { devicePixelRatio: 1.5 });
    const { canvas, ctx, clears, sets } = fakeCanvas(150, 10);
    ctx.setTransform(3, 0, 0, 3, 1, 1);
    const result = prepareCanvas(canvas, 100, 0.2);
    expect(result).toMatchObject({ w: 150, h: 1, dpr: 1.5 });
    expect(result.ctx).toBe(ctx);
    expect(sets).toEqual(["height=1"]);
    expect(ctx.state.transform).toEqual([1, 0, 0, 1, 0, 0]);
    expect(clears).toEqual([[0, 0, 150, 1]]);
  });

  it("takes a ratio of 1 without a window", () => {
    const { canvas } = fakeCanvas(1, 1);
    expect(prepareCanvas(canvas, 20.4, 20.6)).toMatchObject({ w: 20, h: 21, dpr: 1 });
  });
});

describe("previewZoom", () => {
  it.each([
    [10, 100, undefined, 4],
    [100, 100, undefined, 0.42],
    [0, 100, undefined, 4],
    [0, 10, undefined, 4],
    [10, 50, undefined, 2],
    [1, 100, 8, 8],
  ])("extent %d in a %d box (max %s) is %d", (extent, box, max, zoom) => {
    expect(previewZoom(extent, box, max)).toBeCloseTo(zoom, 12);
  });
});
