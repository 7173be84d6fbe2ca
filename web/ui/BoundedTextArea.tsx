import { useLayoutEffect, useRef, type TextareaHTMLAttributes } from "react";
import type { PasteRefusal } from "../model/systemClipboard";
import { onPasteRefused } from "./pasteRefusal";
import { boundTextValue, cutText } from "./textBound";

export interface BoundedTextAreaProps
  extends Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, "value" | "onChange" | "maxLength" | "onPaste"> {
  readonly value: string;
  /** The most characters the box holds, however its text arrives. */
  readonly limit: number;
  /** The box's new text, never over the limit. */
  readonly onText: (text: string) => void;
  /**
   * When given, a text over the limit is refused whole (the box keeps its text) and this
   * is called; otherwise it is cut to the limit, as the box cuts a paste.
   */
  readonly onTooLong?: () => void;
  /**
   * When given, a paste that brought nothing (too long, its owner did not hand it over in
   * time, unreadable) is told here; it returns true when the box says why in its own place.
   */
  readonly onPasteRefused?: (reason: PasteRefusal) => boolean;
}

/**
 * A text box whose limit holds for every way a text comes in: typed, pasted, dropped,
 * through an input method, or set by a script with or without an input event.
 */
export function BoundedTextArea({ value, limit, onText, onTooLong, onPasteRefused: refused, ...rest }: BoundedTextAreaProps) {
  const box = useRef<HTMLTextAreaElement>(null);
  const tooLong = useRef(onTooLong);
  tooLong.current = onTooLong;
  const refusal = useRef(refused);
  refusal.current = refused;
  const hearsRefusals = refused !== undefined;

  useLayoutEffect(() => {
    const element = box.current;
    if (!element || !hearsRefusals) return undefined;
    return onPasteRefused(element, (reason) => refusal.current?.(reason) ?? false);
  }, [hearsRefusals]);

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return undefined;
    return boundTextValue(element, limit, (text) => {
      if (!tooLong.current) return text;
      tooLong.current();
      return undefined;
    });
  }, [limit]);

  const offer = (text: string) => {
    if (text.length <= limit) onText(text);
    else if (onTooLong) onTooLong();
    else onText(cutText(text, limit));
  };

  return (
    <textarea
      {...rest}
      ref={box}
      value={value}
      maxLength={limit}
      onPaste={(event) => {
        if (!onTooLong) return;
        // The box would cut the paste to fit; a text refused whole is not cut either.
        const field = event.currentTarget;
        const kept = field.value.length - (field.selectionEnd - field.selectionStart);
        if (kept + event.clipboardData.getData("text").length > limit) {
          event.preventDefault();
          onTooLong();
        }
      }}
      onChange={(event) => offer(event.target.value)}
    />
  );
}
