import type { FeedbackMessage } from "../../services";

/*
 * A long conversation is shown a part at a time: the newest messages first, older ones
 * as the user scrolls up, and newer ones again as they scroll back down. The page never
 * holds more than a few hundred messages, whatever the thread's length.
 */

/** Messages added at a time, at either end. */
export const THREAD_STEP = 50;
/** The most messages in the page at once. */
export const THREAD_WINDOW = 200;
/** A message body is shown up to this many characters; the rest is left out, with a note. */
export const SHOWN_BODY_LIMIT = 10_000;

/** The messages in the page: indexes start (included) to end (excluded), oldest first. */
export interface ThreadWindow {
  readonly start: number;
  readonly end: number;
}

/** The newest messages of a thread of `count`. */
export function newestWindow(count: number): ThreadWindow {
  return { start: Math.max(0, count - THREAD_STEP), end: count };
}

/** One step further back, letting the newest go past the window's size. */
export function olderWindow({ start, end }: ThreadWindow): ThreadWindow {
  const older = Math.max(0, start - THREAD_STEP);
  return { start: older, end: Math.min(end, older + THREAD_WINDOW) };
}

/** One step forward again, letting the oldest go past the window's size. */
export function newerWindow({ start, end }: ThreadWindow, count: number): ThreadWindow {
  const newer = Math.min(count, end + THREAD_STEP);
  return { start: Math.max(start, newer - THREAD_WINDOW), end: newer };
}

export interface ShownBody {
  readonly text: string;
  /** How many characters were left out; 0 when the body is shown whole. */
  readonly left: number;
}

/** The part of a message body that is shown. */
export function shownBody(body: FeedbackMessage["body"]): ShownBody {
  if (body.length <= SHOWN_BODY_LIMIT) return { text: body, left: 0 };
  return { text: body.slice(0, SHOWN_BODY_LIMIT), left: body.length - SHOWN_BODY_LIMIT };
}

/** The note under a cut message. */
export function cutNote(left: number): string {
  return `This message is too long to show whole: ${left.toLocaleString("en-US")} more characters are left out.`;
}
