/*
 * A control's hint is the webview's own tooltip (the `title` of the control or of the
 * nearest element around it that has one). The tooltip stands at the pointer, which is
 * still on the control right after it opened a menu or popover, so it would cover the
 * first thing in it: while a control's menu or popover is open, its hint is withheld.
 */

interface Withheld {
  readonly title: string;
  holders: number;
}

const withheld = new Map<Element, Withheld>();

/** The element whose title is the control's hint: the control or the nearest one around it. */
function hintOwner(control: Element): Element | undefined {
  for (let element: Element | null = control; element; element = element.parentElement) {
    if (withheld.has(element) || element.hasAttribute("title")) return element;
  }
  return undefined;
}

/**
 * Takes the control's hint away until the returned function is called. Several openers
 * under one hint share it: it comes back when the last lets go, unless the page has given
 * the element another title meanwhile.
 */
export function withholdHint(control: Element | null | undefined): () => void {
  const owner = control ? hintOwner(control) : undefined;
  if (!owner) return () => {};
  let entry = withheld.get(owner);
  if (!entry) {
    entry = { title: owner.getAttribute("title") ?? "", holders: 0 };
    withheld.set(owner, entry);
    owner.removeAttribute("title");
  }
  const held = entry;
  held.holders += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    held.holders -= 1;
    if (held.holders > 0) return;
    withheld.delete(owner);
    if (!owner.hasAttribute("title")) owner.setAttribute("title", held.title);
  };
}
