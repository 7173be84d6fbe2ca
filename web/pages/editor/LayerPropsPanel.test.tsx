// @vitest-environment jsdom
import "../../ui/testing";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { newLayer, type CrosshairLayer, type LayerKind } from "../../model/crosshair";
import { dataUrl, gifBytes, pngBytes } from "../../model/pictureFixture";
import { pictureRefusals } from "../../model/pictures";
import { TOOLTIP_ATTRIBUTE } from "../../ui/Tooltip";

// The picture's natural size is whatever the test says has loaded.
const loaded = { size: undefined as { w: number; h: number } | undefined, listeners: new Set<() => void>() };
vi.mock("../../model/pictures", async (actual) => ({
  ...(await actual<typeof import("../../model/pictures")>()),
  pictureNaturalSize: () => loaded.size,
  isAnimatedPicture: () => false,
  onPictureCacheChange(listener: () => void) {
    loaded.listeners.add(listener);
    return () => loaded.listeners.delete(listener);
  },
}));

const { LayerPropsPanel } = await import("./LayerPropsPanel");

function deepFreeze<T>(value: T): T {
  if (value && typeof value === "object") {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

/** The panel on a page that merges its patches into a replaced layer, recording the calls. */
function mount(kind: LayerKind, overrides: Partial<CrosshairLayer> = {}) {
  const calls: unknown[] = [];
  const shapes: LayerKind[] = [];
  const layers: CrosshairLayer[] = [];
  function Page() {
    const [layer, setLayer] = useState(() => deepFreeze(newLayer(kind, overrides)));
    layers.push(layer);
    return (
      <LayerPropsPanel
        layer={layer}
        begin={() => calls.push("begin")}
        patch={(patch) => {
          calls.push(patch);
          setLayer((current) => deepFreeze({ ...current, ...patch }));
        }}
        onPicture={() => calls.push("picture")}
        onShape={(next) => shapes.push(next)}
      />
    );
  }
  render(<Page />);
  return { calls, shapes, layer: () => layers.at(-1)!, first: layers[0]!, firstJson: JSON.stringify(layers[0]) };
}

const sectionTitles = () =>
  Array.from(document.querySelectorAll(".panel-section-toggle"), (toggle) => toggle.textContent);

describe("LayerPropsPanel sections", () => {
  it.each<[LayerKind, Partial<CrosshairLayer>, string[]]>([
    ["cross", {}, ["Shape", "Geometry", "Fill", "Outline", "Position", "Each ray"]],
    ["cross", { rays: 13 }, ["Shape", "Geometry", "Fill", "Outline", "Position"]],
    ["circle", {}, ["Shape", "Geometry", "Fill", "Outline", "Position"]],
    ["image", {}, ["Shape", "Geometry", "Fill", "Position"]],
  ])("%s %j: %j", (kind, overrides, titles) => {
    mount(kind, overrides);
    expect(sectionTitles().sort()).toEqual([...titles].sort());
  });

  it("a picture layer offers Rotation only, no Rainbow, and the picture's choose button", () => {
    const { calls } = mount("image");
    expect(screen.getAllByRole("spinbutton").map((s) => s.getAttribute("aria-label"))).toEqual([
      "Rotation",
      "Opacity",
      "Glow",
      "X",
      "Y",
      "Scale",
      "Layer",
    ]);
    expect(screen.queryByRole("button", { name: "Rainbow" })).toBeNull();
    const choose = screen.getByRole("button", { name: "Choose picture…" });
    // Outside the desktop host there is no file dialog.
    expect(choose).toHaveProperty("disabled", true);
    expect(calls).toEqual([]);
  });

  it("shows the circle's segment gap even with one segment, and stored values outside a range unchanged", () => {
    mount("circle", { rays: 1, x: 200 });
    expect(screen.getByRole("spinbutton", { name: "Segment gap" })).toBeTruthy();
    expect(screen.getByRole("spinbutton", { name: "X" }).getAttribute("aria-valuenow")).toBe("200");
  });
});

describe("LayerPropsPanel changes", () => {
  it.each<[LayerKind, string, string, Partial<CrosshairLayer>]>([
    ["cross", "Length", "{ArrowUp}", { length: 7 }],
    ["arrows", "Width", "{ArrowDown}", { thickness: 5 }],
    ["circle", "Radius", "{ArrowUp}", { gap: 11 }],
    ["polygon", "Sides", "{ArrowUp}", { sides: 5 }],
    ["cross", "Y", "{ArrowDown}", { y: -1 }],
    ["cross", "Scale", "{ArrowUp}", { scale: 1.05 }],
  ])("%s: %s %s patches %j after one begin", async (kind, label, keys, patch) => {
    const { calls, first, firstJson } = mount(kind);
    screen.getAllByRole("spinbutton", { name: label })[0]!.focus();
    await userEvent.keyboard(keys);
    expect(calls).toEqual(["begin", patch]);
    expect(JSON.stringify(first)).toBe(firstJson); // the record handed in is never changed
  });

  it("writes fill and outline fields as replaced records", async () => {
    const { calls, layer } = mount("cross");
    screen.getByRole("spinbutton", { name: "Glow" }).focus();
    await userEvent.keyboard("{ArrowUp}");
    expect(calls).toEqual(["begin", { fill: { ...newLayer("cross").fill, blur: 0.5 } }]);
    expect(layer().fill.blur).toBe(0.5);
  });

  it("switches Rainbow on at a 3 s cycle and off at 0", async () => {
    const { calls, layer } = mount("cross", { rainbow: 0 });
    await userEvent.click(screen.getByRole("button", { name: "Rainbow" }));
    expect(calls).toEqual(["begin", { rainbow: 3 }]);
    screen.getByRole("spinbutton", { name: "Cycle" }).focus();
    await userEvent.keyboard("{ArrowUp}");
    expect(layer().rainbow).toBe(3.5);
    await userEvent.click(screen.getByRole("button", { name: "Rainbow" }));
    await userEvent.click(screen.getByRole("button", { name: "Rainbow" }));
    expect(layer().rainbow).toBe(3);
  });

  it("switches the outline and picks the colour that stands out against the fill", async () => {
    const { calls, layer } = mount("cross", {
      outline: { enabled: false, color: "#ffffff", opacity: 1, thickness: 1, blur: 0 },
    });
    expect(screen.getByText("A dark edge keeps the crosshair readable on bright and busy scenes.")).toBeTruthy();
    await userEvent.click(screen.getByRole("switch", { name: "Outline" }));
    expect(layer().outline.enabled).toBe(true);
    await userEvent.click(screen.getByRole("button", { name: "Black or white, whichever stands out more against the fill" }));
    expect(layer().outline).toEqual({ enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 0 });
    expect(calls.filter((c) => c === "begin")).toHaveLength(2);
    expect(screen.getByRole("spinbutton", { name: "Width" })).toBeTruthy();
  });

  it("offers the direction of arrows as one-step changes", async () => {
    const arrows = mount("arrows");
    await userEvent.click(screen.getByRole("button", { name: "Point outward" }));
    expect(arrows.calls).toEqual(["begin", { direction: "out" }]);
    arrows.calls.length = 0;
    await userEvent.click(screen.getByRole("button", { name: "Point inward" }));
    expect(arrows.calls).toEqual(["begin", { direction: "in" }]);
  });

  it("offers the T-shape of a cross", async () => {
    const cross = mount("cross");
    const tShape = screen.getByRole("button", { name: "T-shape" });
    expect(tShape.getAttribute(TOOLTIP_ATTRIBUTE)).toBe("Leave out the top ray");
    await userEvent.click(tShape);
    expect(cross.calls).toEqual(["begin", { tStyle: true }]);
  });

  it("asks the page to change the kind", async () => {
    const { shapes } = mount("cross");
    await userEvent.click(screen.getByRole("button", { name: "Shape: Cross" }));
    // Outside the desktop host there is no picture dialog to finish a change to a picture.
    expect(await screen.findByRole("menuitemradio", { name: "Picture" })).toHaveProperty("disabled", true);
    await userEvent.click(screen.getByRole("menuitemradio", { name: "Dots" }));
    expect(shapes).toEqual(["dots"]);
  });
});

describe("LayerPropsPanel rays", () => {
  async function openRays() {
    await userEvent.click(screen.getByRole("button", { name: "Each ray" }));
  }

  it("keeps an override only while it carries something", async () => {
    const { layer } = mount("cross", { rays: 4, rotation: 0 });
    await openRays();
    const rows = () => screen.getAllByRole("spinbutton", { name: "Extra" });
    expect(rows()).toHaveLength(4);
    expect(screen.getByText("Right")).toBeTruthy();
    expect(screen.getByText("Up")).toBeTruthy();
    rows()[1]!.focus();
    await userEvent.keyboard("{ArrowUp}");
    expect(layer().rayOverrides).toEqual({ "1": { extra: 1 } });
    await userEvent.keyboard("{ArrowDown}");
    expect("rayOverrides" in layer() && layer().rayOverrides).toBe(undefined);

    await userEvent.click(screen.getAllByRole("button", { name: "Hide this ray" })[2]!);
    expect(layer().rayOverrides).toEqual({ "2": { hidden: true } });
    await userEvent.click(screen.getByRole("button", { name: "Make even" }));
    expect(layer().rayOverrides).toBeUndefined();
    expect(screen.queryByRole("button", { name: "Make even" })).toBeNull();
  });

  it("limits Extra to minus the layer's length", async () => {
    mount("cross", { length: 5 });
    await openRays();
    const extra = screen.getAllByRole("spinbutton", { name: "Extra" })[0]!;
    expect([extra.getAttribute("aria-valuemin"), extra.getAttribute("aria-valuemax")]).toEqual(["-5", "60"]);
  });

  it("gives a ray its own colour back to the layer's", async () => {
    const { layer } = mount("dots", { rays: 3, rayOverrides: { "0": { color: "#ff0000" } } });
    await openRays();
    await userEvent.click(screen.getByRole("button", { name: "Back to the layer color" }));
    expect(layer().rayOverrides).toBeUndefined();
  });
});

describe("PicturePanel", () => {
  it("shows the size and the size pills once the picture has loaded", async () => {
    loaded.size = undefined;
    const { layer } = mount("image", { image: dataUrl("image/png", pngBytes(200, 100)), scale: 0.48 });
    expect(screen.getByRole("button", { name: "Replace picture…" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "96 px" })).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
    loaded.size = { w: 200, h: 100 };
    act(() => loaded.listeners.forEach((listener) => listener()));
    expect(screen.getByText(/200 × 100 px · shown at 96 px\. Tip: drop or paste/)).toBeTruthy();
    const pills = within(screen.getByText(/shown at/).parentElement!).getAllByRole("button", { name: /px$/ });
    expect(pills.map((p) => [p.textContent, p.classList.contains("on")])).toEqual([
      ["24 px", false],
      ["48 px", false],
      ["96 px", true],
      ["160 px", false],
    ]);
    fireEvent.click(pills[0]!);
    expect(layer().scale).toBe(0.12);
  });

  it("says why a picture over the limits is not shown, and still offers to replace it", () => {
    loaded.size = undefined;
    mount("image", { image: dataUrl("image/gif", gifBytes(1, 1, Array(1001).fill({ width: 1, height: 1 }))) });
    expect(screen.getByRole("alert").textContent).toBe(`This picture isn't shown. ${pictureRefusals.tooManyFrames}`);
    expect(screen.getByRole("button", { name: "Replace picture…" })).toBeTruthy();
  });
});
