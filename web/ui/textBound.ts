/**
 * Keeping a text box within its limit however its value is set. `maxLength` stops only
 * what the user types, pastes or drops; a script's `value`, `setRangeText` or
 * `defaultValue` goes past it without an input event. The engine lays such a value out
 * at once (WebKitGTK takes half a minute for 10 MB), so a value over the limit must
 * never reach the box: it is turned back before the engine sees it.
 */

type TextBox = HTMLTextAreaElement | HTMLInputElement;

/**
 * What the box takes instead of a text over its limit: a shorter text, or undefined to
 * keep the value it has.
 */
export type OverLimit = (text: string) => string | undefined;

/** The first `limit` UTF-16 units of the text, never ending inside a surrogate pair. */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit);
}

function valueProperty(box: TextBox): PropertyDescriptor {
  for (let holder: object | null = box; holder; holder = Object.getPrototypeOf(holder)) {
    const found = Object.getOwnPropertyDescriptor(holder, "value");
    if (found) return found;
  }
  throw new Error("This text box has no value.");
}

/**
 * Bounds the box's value to `limit` characters, asking `over` what to do with a longer
 * one; returns the function that takes the bound away. Whatever held the box's `value`
 * before (the page's own framework tracks it the same way) still sees every value the
 * box takes.
 */
export function boundTextValue(box: TextBox, limit: number, over: OverLimit): () => void {
  const own = Object.getOwnPropertyDescriptor(box, "value");
  const inner = valueProperty(box);
  const read = (): string => inner.get!.call(box) as string;
  const write = (text: string) => inner.set!.call(box, text);
  // A box whose value was never set follows its default value, which a script can change
  // without any event: a value set once, even to itself, no longer does.
  write(read());
  const offer = (text: string, given: unknown = text) => {
    if (text.length <= limit) {
      // As given: whatever wraps the property may tell its own values apart.
      inner.set!.call(box, given);
      return;
    }
    const instead = over(text);
    if (instead !== undefined) write(cutText(instead, limit));
  };
  Object.defineProperty(box, "value", {
    configurable: true,
    enumerable: inner.enumerable ?? true,
    get: read,
    set: (given: unknown) => offer(given === null ? "" : String(given), given),
  });
  const setRangeText = box.setRangeText;
  box.setRangeText = (...args: [string] | [string, number, number, SelectionMode?]) => {
    const value = read();
    const [replacement, start, end] = args;
    const from = Math.min(start ?? box.selectionStart ?? value.length, value.length);
    const to = Math.min(end ?? box.selectionEnd ?? value.length, value.length);
    const inserted = String(replacement);
    // Within the limit, or refused by the box itself: the box's own rules for the selection.
    if (from > to || value.length - (to - from) + inserted.length <= limit) {
      Reflect.apply(setRangeText, box, args);
      return;
    }
    offer(value.slice(0, from) + inserted + value.slice(to));
  };
  return () => {
    delete (box as { setRangeText?: unknown }).setRangeText;
    if (own) Object.defineProperty(box, "value", own);
    else delete (box as { value?: unknown }).value;
  };
}
