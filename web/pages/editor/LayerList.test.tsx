// @vitest-environment jsdom
import "../../ui/testing";
import { fireEvent, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { newLayer, type CrosshairLayer } from "../../model/crosshair";
import { getByTooltip } from "../../ui/tooltipTesting";
import { LayerList, type LayerListProps } from "./LayerList";

const stack = (): CrosshairLayer[] => [
  newLayer("cross", { name: "Top" }),
  newLayer("dot", { name: "Middle" }),
  newLayer("circle", { name: "Bottom" }),
];

/** The props an editor render hands over: every callback made afresh, as a page's render makes them. */
function propsFor(layers: readonly CrosshairLayer[], drawn: string[], onSelect = vi.fn()): LayerListProps {
  return {
    layers,
    selectedId: layers[0]!.id,
    soloId: null,
    renamingId: null,
    canAdd: true,
    picturesAllowed: false,
    thumbnail: (layer) => {
      drawn.push(layer.name);
      return null;
    },
    onSelect: (id) => onSelect(id),
    onAdd: () => {},
    onStartRename: () => {},
    onRename: () => {},
    onDuplicate: () => {},
    onDelete: () => {},
    onMove: () => {},
    onToggleLock: () => {},
    onToggleVisible: () => {},
    onSolo: () => {},
  };
}

describe("LayerList", () => {
  it("renders again only the rows whose layer or marks changed", () => {
    const drawn: string[] = [];
    const layers = stack();
    const view = render(<LayerList {...propsFor(layers, drawn)} />);
    expect(drawn).toEqual(["Top", "Middle", "Bottom"]);

    // One layer edited, as a drag step does: a new record for it, the others kept.
    drawn.length = 0;
    const edited = layers.map((layer) => (layer.name === "Middle" ? { ...layer, thickness: 5 } : layer));
    view.rerender(<LayerList {...propsFor(edited, drawn)} />);
    expect(drawn).toEqual(["Middle"]);

    // The selection moves: the rows losing and gaining it change, the third does not.
    drawn.length = 0;
    view.rerender(<LayerList {...propsFor(edited, drawn)} selectedId={edited[2]!.id} />);
    expect(drawn.sort()).toEqual(["Bottom", "Top"]);
  });

  it("calls the callbacks of the latest render from rows that did not render again", () => {
    const layers = stack();
    const first = vi.fn();
    const latest = vi.fn();
    const view = render(<LayerList {...propsFor(layers, [], first)} />);
    view.rerender(<LayerList {...propsFor(layers, [], latest)} />);
    fireEvent.click(getByTooltip(document.body, "Bottom"));
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledWith(layers[2]!.id);
  });
});
