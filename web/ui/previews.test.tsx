// @vitest-environment jsdom
import "./testing";
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_ADJUST, newLayer, type Crosshair, type CrosshairLayer } from "../model/crosshair";
import { dataUrl, pngBytes } from "../model/pictureFixture";
import { recordingContext, type RecordingContext } from "../model/recordingContext";

// Picture-load notices are sent by hand here.
const pictureListeners = new Set<() => void>();
vi.mock("../model/pictures", async (actual) => ({
  ...(await actual<typeof import("../model/pictures")>()),
  onPictureCacheChange(listener: () => void) {
    pictureListeners.add(listener);
    return () => pictureListeners.delete(listener);
  },
}));

const { CrosshairThumbnail } = await import("./CrosshairThumbnail");
const { decodedPictures } = await import("../model/pictures");
const { LivePreview } = await import("./LivePreview");
const { cachedThumbnails, THUMBNAIL_CACHE_ENTRIES } = await import("./thumbnailCanvases");

/** Intersection and resize reports are given by the test, as the page would give them. */
class FakeIntersections {
  static instance: FakeIntersections | undefined;
  readonly watched = new Set<Element>();
  constructor(private readonly report: IntersectionObserverCallback) {
    FakeIntersections.instance = this;
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {}
  show(element: Element, isIntersecting: boolean) {
    if (!this.watched.has(element)) return;
    const boundingClientRect = { width: widths.get(element as HTMLCanvasElement) ?? 0, height: 40 };
    act(() =>
      this.report([{ target: element, isIntersecting, boundingClientRect } as IntersectionObserverEntry], this as never),
    );
  }
}

class FakeResizes {
  static instances: FakeResizes[] = [];
  readonly watched = new Set<Element>();
  constructor(private readonly report: ResizeObserverCallback) {
    FakeResizes.instances.push(this);
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {}
  static resize(element: Element) {
    for (const observer of FakeResizes.instances) {
      if (observer.watched.has(element)) {
        const contentRect = { width: widths.get(element as HTMLCanvasElement) ?? 0, height: 40 };
        act(() => observer.report([{ target: element, contentRect } as ResizeObserverEntry], observer as never));
      }
    }
  }
}

vi.stubGlobal("IntersectionObserver", FakeIntersections);
vi.stubGlobal("ResizeObserver", FakeResizes);

const contexts = new Map<HTMLCanvasElement, RecordingContext>();
const widths = new Map<HTMLCanvasElement, number>();

beforeEach(() => {
  contexts.clear();
  widths.clear();
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    let ctx = contexts.get(this);
    if (!ctx) contexts.set(this, (ctx = Object.assign(recordingContext(), { canvas: this })));
    return ctx;
  } as never);
  for (const side of ["clientWidth", "clientHeight"] as const) {
    vi.spyOn(HTMLElement.prototype, side, "get").mockImplementation(function (this: HTMLElement) {
      return widths.get(this as HTMLCanvasElement) ?? 0;
    });
  }
});
afterEach(() => vi.restoreAllMocks());

/** Canvases drawn onto, as counts of painted operations (the setup's clears paint nothing). */
function paints(canvas: HTMLCanvasElement): number {
  return contexts.get(canvas)?.painted.length ?? 0;
}

function canvasOf(container: HTMLElement): HTMLCanvasElement {
  return container.querySelector("canvas")!;
}

const cross = [newLayer("cross")];
const dot = [newLayer("dot", { thickness: 6 })];

/** The box a thumbnail draws in, and the canvas it shows there, if any. */
const boxOf = (container: HTMLElement) => container.querySelector<HTMLElement>(".thumb")!;
const shownIn = (box: HTMLElement) => box.querySelector("canvas") ?? undefined;

/** Painted operations on the canvas a box shows; 0 when it shows none. */
function painted(box: HTMLElement): number {
  const canvas = shownIn(box);
  return canvas ? paints(canvas) : 0;
}

describe("CrosshairThumbnail", () => {
  function mount(layers: readonly CrosshairLayer[], width = 60, cacheKey?: string) {
    const view = render(<CrosshairThumbnail layers={layers} cacheKey={cacheKey} />);
    const box = boxOf(view.container);
    widths.set(box as HTMLCanvasElement, width);
    return { ...view, box };
  }

  /** Mounts and shows a thumbnail; tells whether it drew the layers rather than showing or copying a kept drawing. */
  function drawsAnew(layers: readonly CrosshairLayer[], width = 60, cacheKey?: string) {
    for (const ctx of contexts.values()) ctx.painted.length = 0;
    const view = mount(layers, width, cacheKey);
    FakeIntersections.instance!.show(view.box, true);
    const canvas = shownIn(view.box)!;
    const drew = (contexts.get(canvas)?.painted ?? []).some((p) => p.op !== "drawImage");
    return { ...view, drew, canvas };
  }

  it("draws only once it is on screen, and only once for the same inputs", () => {
    const layers = [newLayer("cross")];
    const { box, rerender } = mount(layers);
    expect(painted(box)).toBe(0);
    FakeIntersections.instance!.show(box, false);
    expect(painted(box)).toBe(0);
    FakeIntersections.instance!.show(box, true);
    const drawn = painted(box);
    expect(drawn).toBeGreaterThan(0);
    expect(box.className).toBe("thumb");
    FakeIntersections.instance!.show(box, false);
    FakeIntersections.instance!.show(box, true);
    rerender(<CrosshairThumbnail layers={layers} />);
    expect(painted(box)).toBe(drawn);
  });

  it("in a box of no width draws nothing, then draws when the box gets its size", () => {
    const { box } = mount([newLayer("cross")], 0);
    FakeIntersections.instance!.show(box, true);
    expect(painted(box)).toBe(0);
    widths.set(box as HTMLCanvasElement, 60);
    FakeResizes.resize(box);
    expect(painted(box)).toBeGreaterThan(0);
  });

  it("drawn at once is drawn as soon as it is laid out, in view or not, and again only for new inputs", () => {
    const layers = [newLayer("cross")];
    const view = render(<CrosshairThumbnail layers={layers} drawAtOnce />);
    const box = boxOf(view.container);
    expect(FakeIntersections.instance?.watched.has(box) ?? false).toBe(false);
    expect(painted(box)).toBe(0);
    widths.set(box as HTMLCanvasElement, 60);
    FakeResizes.resize(box);
    const drawn = painted(box);
    expect(drawn).toBeGreaterThan(0);
    FakeResizes.resize(box);
    view.rerender(<CrosshairThumbnail layers={layers} drawAtOnce />);
    expect(painted(box)).toBe(drawn);
    view.rerender(<CrosshairThumbnail layers={[newLayer("dot")]} drawAtOnce />);
    FakeResizes.resize(box);
    expect(painted(box)).toBeGreaterThan(drawn);
  });

  it("draws inputs changed off screen when it comes into view, on the canvas it already shows", () => {
    const { box, rerender } = mount([newLayer("cross")]);
    FakeIntersections.instance!.show(box, true);
    const canvas = shownIn(box)!;
    const ctx = contexts.get(canvas)!;
    ctx.painted.length = 0;
    rerender(<CrosshairThumbnail layers={[newLayer("dot", { thickness: 6 })]} />);
    FakeIntersections.instance!.show(box, false);
    expect(ctx.painted).toHaveLength(0);
    FakeIntersections.instance!.show(box, true);
    expect(shownIn(box)).toBe(canvas);
    // A dot is one filled shape (with its outline): no four rays.
    expect(ctx.painted.length).toBeGreaterThan(0);
    expect(ctx.painted.length).toBeLessThan(4);
  });

  it("redraws on a change notice only where it drew a picture that has been decoded since", async () => {
    const notice = () => act(() => pictureListeners.forEach((listener) => listener()));
    const plain = mount([newLayer("cross")]);
    const picture = mount([newLayer("cross"), newLayer("image", { image: dataUrl("image/png", pngBytes(40, 30)) })]);
    notice();
    expect(painted(plain.box)).toBe(0);
    FakeIntersections.instance!.show(plain.box, true);
    FakeIntersections.instance!.show(picture.box, true);
    const drawn = painted(plain.box);
    expect(painted(picture.box)).toBe(drawn);
    notice();
    expect(painted(plain.box)).toBe(drawn);
    // This page cannot decode pictures: once the decode has failed, the thumbnail with the
    // picture draws again, and is done.
    await vi.waitFor(() => expect(decodedPictures().some((r) => r.state === "failed")).toBe(true));
    notice();
    expect(painted(picture.box)).toBe(2 * drawn);
    notice();
    expect(painted(picture.box)).toBe(2 * drawn);
  });

  it.each([
    ["by its key", "c1@5"],
    ["by the layers record", undefined],
  ])("shows the canvas it drew again where the same record comes back at the same size (%s)", (_, key) => {
    const layers = [newLayer("cross"), newLayer("circle"), newLayer("dots")];
    const first = drawsAnew(layers, 60, key);
    expect(first.drew).toBe(true);
    first.unmount();
    // Out of the page that went, with its pixels.
    expect(first.canvas.parentNode).toBeNull();
    expect(first.canvas.width).toBe(60);

    const again = drawsAnew(layers, 60, key);
    expect(again.drew).toBe(false);
    expect(again.canvas).toBe(first.canvas);

    // At the same time elsewhere: a copy of its pixels, the first keeps its canvas.
    const beside = drawsAnew(layers, 60, key);
    expect(beside.canvas).not.toBe(first.canvas);
    expect(contexts.get(beside.canvas)!.painted.map((p) => p.op)).toEqual(["drawImage"]);
    expect(shownIn(again.box)).toBe(first.canvas);

    // Equal layers in a new record, or another size, are drawn afresh.
    expect(drawsAnew(layers.map((layer) => ({ ...layer })), 60, key === undefined ? undefined : "c1@6").drew).toBe(true);
    expect(drawsAnew(layers, 90, key).drew).toBe(true);
  });

  it("draws a record again after its canvas moved on to a newer record, as after an undo", () => {
    const before = [newLayer("cross")];
    const view = drawsAnew(before);
    view.rerender(<CrosshairThumbnail layers={[newLayer("dot")]} />);
    FakeIntersections.instance!.show(view.box, true);
    expect(shownIn(view.box)).toBe(view.canvas);
    expect(drawsAnew(before).drew).toBe(true);
  });

  it("keeps one drawing per crosshair and size: a changed crosshair's drawing takes the place of the old one", () => {
    const before = [newLayer("cross")];
    const after = [newLayer("cross", { gap: 9 })];
    const shows = (layers: readonly CrosshairLayer[]) => {
      const view = drawsAnew(layers, 60, "c2");
      view.unmount();
      return view;
    };
    const old = shows(before);
    expect([shows(before).drew, shows(after).drew, shows(after).drew, shows(before).drew]).toEqual([
      false,
      true,
      false,
      true,
    ]);
    // The old version's drawing went with its pixels.
    expect(old.canvas.width).toBe(0);
  });

  it("holds a bounded number of drawings and lets the pixels of those it drops go", () => {
    const first = drawsAnew([newLayer("cross")]);
    first.unmount();
    const shown = drawsAnew([newLayer("cross")]);
    for (let i = 0; i < THUMBNAIL_CACHE_ENTRIES; i++) drawsAnew([newLayer("dot")]).unmount();
    expect(cachedThumbnails()).toBe(THUMBNAIL_CACHE_ENTRIES);
    expect(first.canvas.width).toBe(0);
    // One dropped while shown keeps its pixels until it is no longer shown.
    expect(shown.canvas.width).toBe(60);
    shown.unmount();
    expect(shown.canvas.width).toBe(0);
  });
});

describe("an unmounted live preview", () => {
  beforeEach(() => vi.stubGlobal("requestAnimationFrame", () => 0));
  afterEach(() => vi.stubGlobal("requestAnimationFrame", undefined));

  it("lets its canvas's pixels go", () => {
    const view = render(<LivePreview layers={cross} />);
    const canvas = canvasOf(view.container);
    canvas.width = 60;
    canvas.height = 40;
    view.unmount();
    expect([canvas.width, canvas.height]).toEqual([0, 0]);
  });
});

describe("LivePreview", () => {
  let frames: FrameRequestCallback[];
  let now: number;

  beforeEach(() => {
    frames = [];
    now = 1000;
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
  });
  afterEach(() => {
    vi.stubGlobal("requestAnimationFrame", undefined);
  });

  /** Runs the pending frames, `ms` later; returns how many there were. */
  function runFrames(ms = 16): number {
    const due = frames;
    frames = [];
    now += ms;
    act(() => due.forEach((frame) => frame(now)));
    return due.length;
  }

  function crosshairOf(layers: CrosshairLayer[]): Crosshair {
    return { id: "c", name: "C", layers, adjust: { ...DEFAULT_ADJUST, offsetX: 40 } } as unknown as Crosshair;
  }

  function mount(crosshair: Crosshair, props: { pixelPerfect?: boolean } = {}) {
    const view = render(<LivePreview crosshair={crosshair} {...props} />);
    const canvas = canvasOf(view.container);
    widths.set(canvas, 100);
    return { ...view, canvas };
  }

  it("draws a still crosshair once per change and then stops asking for frames", () => {
    const crosshair = crosshairOf(cross);
    const { canvas, rerender } = mount(crosshair);
    expect(runFrames()).toBe(1);
    expect(paints(canvas)).toBeGreaterThan(0);
    expect(frames).toHaveLength(0);

    // A new layer list replaces the player and asks for one frame.
    rerender(<LivePreview crosshair={crosshairOf(dot)} />);
    expect(runFrames()).toBe(1);
    expect(frames).toHaveLength(0);
  });

  it("keeps asking for frames while a rainbow moves", () => {
    const { canvas } = mount(crosshairOf([newLayer("cross", { rainbow: 3 })]));
    for (let i = 0; i < 5; i++) expect(runFrames()).toBe(1);
    expect(paints(canvas)).toBeGreaterThan(0);
  });

  /** How far the drawn shapes reach to each side of the canvas's middle column, at x = 50. */
  function reach(canvas: HTMLCanvasElement): { left: number; right: number } {
    const xs = contexts.get(canvas)!.painted.flatMap((p) =>
      p.op === "fillRect"
        ? [p.rect[0], p.rect[0] + p.rect[2]]
        : "path" in p
        ? p.path.flatMap((step) =>
            step.op === "arc"
              ? [step.x - step.r + p.state.transform[4], step.x + step.r + p.state.transform[4]]
              : "x" in step
                ? [step.x + p.state.transform[4]]
                : [],
          )
        : [],
    );
    return { left: 50 - Math.min(...xs), right: Math.max(...xs) - 50 };
  }

  it("centres the crosshair without its offsets, at actual size when asked", () => {
    const { canvas } = mount(crosshairOf(cross), { pixelPerfect: true });
    runFrames();
    // The default cross reaches gap + length = 10 units, and its outline a little more.
    const { left, right } = reach(canvas);
    expect(left).toBeGreaterThanOrEqual(10);
    expect(left).toBeLessThan(12);
    expect(right).toBeCloseTo(left, 5);
  });

  it("holds the player at the simulated triggers and releases them when the input goes", () => {
    const grow = newLayer("dot", {
      outline: { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 },
      anim: {
        trigger: "fire",
        activation: "hold",
        onRelease: "reset",
        loop: false,
        duration: 50,
        tracks: [{ param: "thickness", keys: [{ t: 0, v: 2 }, { t: 50, v: 20 }] }],
      },
    });
    const crosshair = crosshairOf([grow]);
    const view = render(<LivePreview crosshair={crosshair} input={{ fire: true, aim: false }} pixelPerfect />);
    const canvas = canvasOf(view.container);
    widths.set(canvas, 100);
    for (let i = 0; i < 10 && frames.length > 0; i++) runFrames(20);
    expect(reach(canvas).right).toBeCloseTo(10, 0);
    contexts.get(canvas)!.painted.length = 0;
    view.rerender(<LivePreview crosshair={crosshair} pixelPerfect />);
    runFrames();
    expect(reach(canvas).right).toBeCloseTo(1, 0);
  });
});
