import type { Crosshair } from "../../model/crosshair";

/** Snapshots kept for undo. */
export const HISTORY_LIMIT = 100;
/** A change gesture starting sooner than this after the previous one joins its step. */
export const STEP_MERGE_MS = 600;

/**
 * The editor's undo history of whole crosshairs. Crosshair records are never changed in
 * place, so a snapshot is the record itself: steps share every layer they did not change,
 * and a long session costs a few small objects per step instead of a copy of the crosshair.
 */
export interface EditHistory {
  readonly past: readonly Crosshair[];
  readonly future: readonly Crosshair[];
  /** When the last step was recorded (ms); 0 after an undo or redo. */
  readonly lastPush: number;
}

export const EMPTY_HISTORY: EditHistory = Object.freeze({
  past: Object.freeze([]),
  future: Object.freeze([]),
  lastPush: 0,
});

/**
 * Called before a change gesture changes `current`. Gestures closer than the merge time
 * to the previous one (however many in a row) belong to the step recorded before them.
 */
export function recordStep(history: EditHistory, current: Crosshair, now: number): EditHistory {
  if (now - history.lastPush < STEP_MERGE_MS) return { ...history, lastPush: now };
  return {
    past: [...history.past, current].slice(-HISTORY_LIMIT),
    future: [],
    lastPush: now,
  };
}

export interface HistoryMove {
  readonly history: EditHistory;
  /** The crosshair to put back in place of the one shown. */
  readonly crosshair: Crosshair;
}

/** Steps back from `shown`; undefined when there is nothing to undo. */
export function undoStep(history: EditHistory, shown: Crosshair): HistoryMove | undefined {
  const crosshair = history.past.at(-1);
  if (crosshair === undefined) return undefined;
  return {
    history: { past: history.past.slice(0, -1), future: [...history.future, shown], lastPush: 0 },
    crosshair,
  };
}

/** Steps forward from `shown`; undefined when there is nothing to redo. */
export function redoStep(history: EditHistory, shown: Crosshair): HistoryMove | undefined {
  const crosshair = history.future.at(-1);
  if (crosshair === undefined) return undefined;
  return {
    history: { past: [...history.past, shown], future: history.future.slice(0, -1), lastPush: 0 },
    crosshair,
  };
}
