export const STAGE_VIEW_KEY = "tarvex.editor.view";
export const STAGE_VIEWS = ["design", "split", "game"] as const;
export type StageView = (typeof STAGE_VIEWS)[number];

/** The stored view; anything else is the design view. */
export function readStageView(storage: Storage | undefined): StageView {
  let stored: string | null | undefined;
  try {
    stored = storage?.getItem(STAGE_VIEW_KEY);
  } catch {
    stored = null;
  }
  return STAGE_VIEWS.find((view) => view === stored) ?? "design";
}

export function writeStageView(storage: Storage | undefined, view: StageView): void {
  try {
    storage?.setItem(STAGE_VIEW_KEY, view);
  } catch {
    // Only the view is lost; the editor keeps working.
  }
}
