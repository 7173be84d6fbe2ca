// @vitest-environment jsdom
import "../../ui/testing";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { AnimInput } from "../../model/animation";
import { newLayer, type CrosshairLayer } from "../../model/crosshair";
import { libraryStore } from "../../app/library";
import { EditorPage } from "./EditorPage";
import { testCrosshair } from "./editorFixtures";

/** Every animation player the page makes, with the layers it plays and the triggers it was given. */
const players = vi.hoisted(() => [] as { layers: readonly unknown[]; inputs: [string, boolean][] }[]);
vi.mock("../../model/animation", async (actual) => {
  const module = await actual<typeof import("../../model/animation")>();
  class RecordedPlayer extends module.AnimationPlayer {
    private readonly record: { layers: readonly unknown[]; inputs: [string, boolean][] };
    constructor(layers: readonly CrosshairLayer[]) {
      super(layers);
      this.record = { layers, inputs: [] };
      players.push(this.record);
    }
    override input(trigger: AnimInput, down: boolean): void {
      this.record.inputs.push([trigger, down]);
      super.input(trigger, down);
    }
  }
  return { ...module, AnimationPlayer: RecordedPlayer };
});

const outline = { enabled: false, color: "#000000", opacity: 1, thickness: 1, blur: 0 };
const FIRE = {
  trigger: "fire",
  activation: "hold",
  onRelease: "reverse",
  loop: false,
  duration: 200,
  tracks: [{ param: "gap", keys: [{ t: 200, v: 20, ease: "linear" }] }],
} as const;

/** A rainbow dot (the stage's clock keeps ticking), a wide ring beyond the in-game limit, and a small cross that fires. */
const LAYERS = [
  newLayer("dot", { id: "dot", name: "Dot", thickness: 4, rainbow: 2, outline }),
  newLayer("circle", { id: "ring", name: "Ring", gap: 240, thickness: 2, outline }),
  newLayer("cross", { id: "cross", name: "Cross", gap: 2, length: 4, thickness: 2, outline, anim: FIRE }),
];

function mount(view: "design" | "split" | "game" = "design") {
  localStorage.setItem("tarvex.editor.view", view);
  const crosshair = testCrosshair(LAYERS, { adjust: { ...testCrosshair([]).adjust, scale: 1.5 } });
  libraryStore.set({ loaded: true, crosshairs: [crosshair], activeId: crosshair.id, categories: [], seenBuiltins: [] });
  render(<EditorPage crosshairId={crosshair.id} onBack={() => {}} onOpen={() => {}} />);
}

const row = (name: string) => screen.getByRole("listitem", { name });
const showAlone = (name: string) => userEvent.click(within(row(name)).getByRole("button", { name: "Show only this layer" }));
const stored = (id: string) => libraryStore.get().crosshairs[0]!.layers.find((layer) => layer.id === id)!;
/** Lets the rainbow clock tick a few times. */
const ticks = () => act(() => new Promise((resolve) => setTimeout(resolve, 250)));

beforeEach(() => {
  players.length = 0;
});

describe("a layer shown alone", () => {
  it.each(["design", "split", "game"] as const)(
    "keeps the %s view's actual-size players while the stage redraws",
    async (view) => {
      mount(view);
      await showAlone("Cross");
      const made = players.length;
      const shown = players[made - 1]!;
      expect(shown.layers.map((layer) => (layer as CrosshairLayer).id)).toEqual(["cross"]);
      await ticks();
      expect(players.length).toBe(made);
    },
  );

  it("measures the crosshair's visible layers with its scale, not only the one shown", async () => {
    mount();
    const size = () => screen.getByText("Crosshair size").nextElementSibling!.textContent;
    const warning = () => screen.queryByText(/^Parts further than 250 px/);
    const whole = size();
    expect(Number.parseInt(whole!, 10)).toBeGreaterThan(2 * 240 * 1.5);
    expect(warning()).not.toBeNull();
    await showAlone("Dot");
    expect(size()).toBe(whole);
    expect(warning()).not.toBeNull();
  });

  it("leaves the selected layer alone on the canvas while another one is shown", async () => {
    mount();
    await userEvent.click(row("Ring"));
    await showAlone("Dot");
    fireEvent.keyDown(screen.getByLabelText("Crosshair canvas"), { key: "ArrowRight" });
    expect(stored("ring").x).toBe(0);
    await showAlone("Ring");
    fireEvent.keyDown(screen.getByLabelText("Crosshair canvas"), { key: "ArrowRight" });
    expect(stored("ring").x).toBe(1);
  });

  it("Test holds the trigger in the 1:1 mini-map too", async () => {
    mount();
    await userEvent.click(row("Cross"));
    await userEvent.click(screen.getByRole("tab", { name: "Animation" }));
    const minimap = players.find((player) => player.layers === libraryStore.get().crosshairs[0]!.layers)!;
    fireEvent.pointerDown(screen.getByRole("button", { name: "Test" }), { button: 0 });
    expect(minimap.inputs).toContainEqual(["fire", true]);
    fireEvent.pointerUp(screen.getByRole("button", { name: "Test" }));
  });
});
