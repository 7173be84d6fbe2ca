import { createStore } from "../model/store";

export type ToastTone = "ok" | "error";

export interface Toast {
  /** Rising from 1 for the life of the page. */
  readonly id: number;
  readonly text: string;
  /** "ok": an ok-coloured border; "error": error-coloured border and text; none: plain. */
  readonly tone?: ToastTone;
}

/** The toasts showing now, oldest first: at most three. */
export const toastStore = createStore<readonly Toast[]>([]);

const MAX_TOASTS = 3;
const ERROR_MS = 6000;
const OTHER_MS = 3200;

let lastId = 0;

/**
 * Shows a transient message at the bottom of the main window: 6 s for errors, 3.2 s
 * otherwise. A fourth toast pushes out the oldest. Returns the toast's id.
 */
export function showToast(text: string, tone?: ToastTone): number {
  lastId += 1;
  const toast: Toast = tone ? { id: lastId, text, tone } : { id: lastId, text };
  toastStore.set((list) => [...list, toast].slice(-MAX_TOASTS));
  setTimeout(() => dismissToast(toast.id), tone === "error" ? ERROR_MS : OTHER_MS);
  return toast.id;
}

/** The user-facing text of a failure: an error's message, a native error string as it is. */
export function failureMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Shows a failure's text unchanged in an error toast. */
export function showErrorToast(error: unknown): number {
  return showToast(failureMessage(error), "error");
}

export function dismissToast(id: number): void {
  toastStore.set((list) => (list.some((toast) => toast.id === id) ? list.filter((toast) => toast.id !== id) : list));
}
