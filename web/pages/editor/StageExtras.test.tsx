// @vitest-environment jsdom
import "../../ui/testing";
import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { getByTooltip } from "../../ui/tooltipTesting";
import { DropFrame, MiniMap, useFileDrop } from "./StageExtras";

function Stage({ dropped }: { readonly dropped: File[][] }) {
  const { dragging, handlers } = useFileDrop((files) => dropped.push([...files]));
  return (
    <div data-testid="stage" {...handlers}>
      <canvas data-testid="inner" />
      {dragging && <DropFrame />}
    </div>
  );
}

const files = (list: File[] = []) => ({ dataTransfer: { types: ["Files"], files: list, dropEffect: "none" } });
const HINT = "Drop to add the picture as a layer";

describe("useFileDrop", () => {
  it("shows the frame while files are over the stage, through its children, until they leave or drop", () => {
    const dropped: File[][] = [];
    render(<Stage dropped={dropped} />);
    const stage = screen.getByTestId("stage");
    const inner = screen.getByTestId("inner");
    fireEvent.dragEnter(stage, files());
    expect(screen.getByText(HINT)).toBeTruthy();
    fireEvent.dragEnter(inner, files()); // crossing into a child…
    fireEvent.dragLeave(stage, files()); // …leaves the parent but not the stage
    expect(screen.getByText(HINT)).toBeTruthy();
    fireEvent.dragLeave(inner, files());
    expect(screen.queryByText(HINT)).toBeNull();

    const picture = new File(["x"], "a.png", { type: "image/png" });
    fireEvent.dragEnter(stage, files());
    expect(fireEvent.dragOver(stage, files())).toBe(false); // accepts the drop
    fireEvent.drop(stage, files([picture]));
    expect(screen.queryByText(HINT)).toBeNull();
    expect(dropped).toEqual([[picture]]);
  });

  it("ignores drags that carry no files", () => {
    const dropped: File[][] = [];
    render(<Stage dropped={dropped} />);
    const text = { dataTransfer: { types: ["text/plain"], files: [] } };
    fireEvent.dragEnter(screen.getByTestId("stage"), text);
    expect(fireEvent.dragOver(screen.getByTestId("stage"), text)).toBe(true);
    expect(screen.queryByText(HINT)).toBeNull();
  });
});

describe("MiniMap", () => {
  it("is an actual-size preview captioned 1:1", () => {
    render(<MiniMap layers={[]} />);
    const map = getByTooltip(document.body, "Actual size, as in game");
    expect(map.textContent).toBe("1:1");
    expect(map.querySelector("canvas.live-preview")).toBeTruthy();
  });
});
