import { describe, expect, it } from "vitest";
import {
  EMPTY_HISTORY,
  HISTORY_LIMIT,
  recordStep,
  redoStep,
  undoStep,
  type EditHistory,
} from "./editHistory";
import { testCrosshair } from "./editorFixtures";
import type { Crosshair } from "../../model/crosshair";

const version = (n: number): Crosshair => testCrosshair([], { name: `v${n}`, modified: n });

/** Records one step per change, `gap` ms apart, starting at 10 s; returns the history and the shown crosshair. */
function edit(changes: number, gap = 1000, from: EditHistory = EMPTY_HISTORY, shown = version(0)) {
  let history = from;
  let current = shown;
  for (let n = 1; n <= changes; n++) {
    history = recordStep(history, current, 10_000 + n * gap);
    current = version(n);
  }
  return { history, current };
}

function undoAll(history: EditHistory, shown: Crosshair) {
  let moves = 0;
  for (let move = undoStep(history, shown); move; move = undoStep(history, shown)) {
    history = move.history;
    shown = move.crosshair;
    moves++;
  }
  return { history, shown, moves };
}

describe("edit history", () => {
  it("merges gestures closer than 600 ms to the previous one into its step", () => {
    const cases: [string, number[], number][] = [
      ["far apart", [1000, 2000, 3000], 3],
      ["two quick slider drags", [1000, 1300], 1],
      ["599 ms apart", [1000, 1599], 1],
      ["exactly 600 ms apart", [1000, 1600], 2],
      // Key repeat: each press refreshes the time, so a long hold stays one step.
      ["a held arrow key", [1000, 1400, 1800, 2200, 2600, 3000], 1],
      ["a hold, then a pause", [1000, 1400, 1800, 2500], 2],
    ];
    for (const [name, times, steps] of cases) {
      let history = EMPTY_HISTORY;
      times.forEach((time, n) => (history = recordStep(history, version(n), time)));
      expect(history.past.length, name).toBe(steps);
    }
  });

  it("keeps the snapshot records themselves, not copies", () => {
    const shown = version(0);
    const history = recordStep(EMPTY_HISTORY, shown, 5000);
    expect(history.past[0]).toBe(shown);
    const undone = undoStep(history, version(1));
    expect(undone?.crosshair).toBe(shown);
  });

  it("keeps the last hundred steps: 100 undos bring back the state after the first change", () => {
    const { history, current } = edit(HISTORY_LIMIT + 1);
    expect(history.past).toHaveLength(HISTORY_LIMIT);
    const back = undoAll(history, current);
    expect(back.moves).toBe(HISTORY_LIMIT);
    expect(back.shown.name).toBe("v1");
  });

  it("undoes and redoes in order, and puts back the earlier modified times", () => {
    const { history, current } = edit(3);
    const first = undoStep(history, current)!;
    expect(first.crosshair).toMatchObject({ name: "v2", modified: 2 });
    const second = undoStep(first.history, first.crosshair)!;
    expect(second.crosshair.name).toBe("v1");
    const again = redoStep(second.history, second.crosshair)!;
    expect(again.crosshair.name).toBe("v2");
    const last = redoStep(again.history, again.crosshair)!;
    expect(last.crosshair).toBe(current);
    expect(redoStep(last.history, last.crosshair)).toBeUndefined();
    expect(undoStep(EMPTY_HISTORY, current)).toBeUndefined();
  });

  it("records a new step right after an undo or redo, and a new step clears the redo list", () => {
    const { history, current } = edit(2);
    const undone = undoStep(history, current)!;
    expect(undone.history.lastPush).toBe(0);
    // A change within 600 ms of the last recorded step still counts: the undo reset the clock.
    const changed = recordStep(undone.history, undone.crosshair, 12_000 + 10);
    expect(changed.past).toHaveLength(2);
    expect(changed.future).toHaveLength(0);
    const redone = redoStep(undoStep(history, current)!.history, version(1))!;
    expect(recordStep(redone.history, current, 12_001).past).toHaveLength(3);
  });
});
