import { TOOLTIP_ATTRIBUTE } from "./Tooltip";

/** The one control within `container` that shows `text` as its tooltip. */
export function getByTooltip(container: ParentNode, text: string): HTMLElement {
  const found = [...container.querySelectorAll<HTMLElement>(`[${TOOLTIP_ATTRIBUTE}]`)].filter(
    (element) => element.getAttribute(TOOLTIP_ATTRIBUTE) === text,
  );
  if (found.length !== 1) throw new Error(`${found.length} controls show the tooltip ${JSON.stringify(text)}`);
  return found[0]!;
}
