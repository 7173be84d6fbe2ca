import type { UiDriver } from "./uiDriver";

/*
 * Finds what a user sees as broken layout in what the window shows now:
 * - an element whose content is wider than it, where it is not a sideways scroller;
 * - a text that runs outside its box, or sits on a border of it with no room to breathe;
 * - a control (button, field, switch, slider, tab) cut by a container that clips it;
 * - a popover, menu or dialog that runs past the window's edge;
 * - a list that scrolls inside a popover that scrolls as well (the popover is as wide as its
 *   content was measured, and a second scroll bar takes that width from the list's entries);
 * - a one-line text in a pill or button that is not in the middle between the borders
 *   around it, also where a parent draws them (a pill holding a button and its remove button);
 * - a crosshair thumbnail or preview that does not sit on the card-art background, where
 *   it does not show the user's chosen backdrop.
 * Each fault names the element by a short path of tags and classes with its text or label.
 */

export interface LayoutRules {
  /** Elements made to scroll sideways (a row of chips with arrows, a timeline). */
  readonly sidewaysScrollers: readonly string[];
  /** Panels that float over the page (popovers, menus, dialogs): each must lie inside the window. */
  readonly floatingPanels: string;
  /** Only what lies inside these (a dialog or popover over a page checked before). */
  readonly within?: string;
  /** Panels as wide as their content (popovers): one scroller in them at most. */
  readonly oneScrollerPanels?: string;
  /** Crosshair thumbnails and previews, and the boxes that show the user's backdrop behind the ones in them. */
  readonly crosshairPictures?: { readonly pictures: string; readonly backdrops: string };
}

export interface LayoutFault {
  readonly element: string;
  readonly problem: string;
}

/** The faults in the page as it is drawn now, each element once. */
export function findLayoutFaults(page: UiDriver, rules: LayoutRules): Promise<LayoutFault[]> {
  return page.evaluate(inspectLayout, rules);
}

/** Runs in the page; self-contained, as Playwright sends it over as text. */
function inspectLayout(rules: LayoutRules): LayoutFault[] {
  // A pixel where fonts draw their ascent a touch beyond the line, or a box ends on a fraction.
  const SLACK = 1;
  const ROUNDING = 0.25;
  // A text on a bordered side keeps at least this much of its box's padding between it and the border.
  const BREATHING_ROOM = 2;
  // How far a line's middle may lie from its pill's or button's: fonts round their ascent and descent.
  const CENTRING = 1;
  // Pills and buttons hold one line; a taller bordered box is a tile, a row or a card.
  const TALLEST_PILL = 40;
  const BUTTONS = "button, [role=button]";
  const CONTROLS = "button, input, select, textarea, [role=switch], [role=slider], [role=tab], [role=spinbutton], a[href]";

  const faults: LayoutFault[] = [];
  const seen = new Set<string>();
  const report = (element: Element, problem: string) => {
    const name = describe(element);
    const key = `${name}|${problem}`;
    if (seen.has(key)) return;
    seen.add(key);
    faults.push({ element: name, problem });
  };

  function tagOf(node: Element): string {
    return `${node.tagName.toLowerCase()}${[...node.classList].slice(0, 3).map((name) => `.${name}`).join("")}`;
  }

  function describe(element: Element): string {
    const parts: string[] = [];
    for (let node: Element | null = element, depth = 0; node && node !== document.body && depth < 3; node = node.parentElement, depth++) {
      parts.unshift(tagOf(node));
    }
    const label =
      element.getAttribute("aria-label") ??
      element.getAttribute("title") ??
      (element as HTMLInputElement).placeholder ??
      element.textContent?.trim().replace(/\s+/g, " ").slice(0, 40) ??
      "";
    return `${parts.join(" > ")}${label ? ` "${label}"` : ""}`;
  }

  const styles = new Map<Element, CSSStyleDeclaration>();
  const style = (element: Element) => {
    let found = styles.get(element);
    if (!found) styles.set(element, (found = getComputedStyle(element)));
    return found;
  };

  const shown = (element: Element): boolean => {
    if (!element.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return false;
    // Text kept for screen readers only is clipped to nothing on purpose.
    const clip = style(element).clipPath;
    return !element.closest(".visually-hidden") && clip !== "inset(50%)";
  };

  const clips = (value: string) => value !== "visible";
  const seeThrough = (colour: string) => /rgba\(.*, 0\)$|transparent/.test(colour);
  const visibleBorder = (s: CSSStyleDeclaration, side: "Top" | "Bottom" | "Left" | "Right") =>
    px(s[`border${side}Width`]) > 0 && !seeThrough(s[`border${side}Color`]);
  const paints = (s: CSSStyleDeclaration) => s.backgroundImage !== "none" || !seeThrough(s.backgroundColor);
  const sideways = (element: Element) => rules.sidewaysScrollers.some((selector) => element.matches(selector));
  const scrolls = (value: string) => value === "auto" || value === "scroll";
  const px = (value: string) => Number.parseFloat(value) || 0;

  interface Box {
    left: number;
    right: number;
    top: number;
    bottom: number;
  }

  /** The padding box in window coordinates: inside the borders. */
  const paddingBox = (element: Element): Box => {
    const rect = element.getBoundingClientRect();
    const s = style(element);
    return {
      left: rect.left + px(s.borderLeftWidth),
      right: rect.right - px(s.borderRightWidth),
      top: rect.top + px(s.borderTopWidth),
      bottom: rect.bottom - px(s.borderBottomWidth),
    };
  };

  /** Where the element's content is visible through its own clip and its ancestors', and whether one of them scrolls it vertically. */
  const viewOf = (element: Element): { box: Box; scrolledY: boolean } => {
    const box: Box = { left: -Infinity, right: Infinity, top: -Infinity, bottom: Infinity };
    let scrolledY = false;
    for (let node: Element | null = element; node && node !== document.body; node = node.parentElement) {
      const s = style(node);
      const clipX = clips(s.overflowX);
      const clipY = clips(s.overflowY);
      if (!clipX && !clipY) continue;
      const inner = paddingBox(node);
      if (clipX) {
        box.left = Math.max(box.left, inner.left);
        box.right = Math.min(box.right, inner.right);
      }
      if (clipY) {
        box.top = Math.max(box.top, inner.top);
        box.bottom = Math.min(box.bottom, inner.bottom);
        if (scrolls(s.overflowY) && node.scrollHeight > node.clientHeight + SLACK) scrolledY = true;
      }
    }
    box.left = Math.max(box.left, 0);
    box.right = Math.min(box.right, window.innerWidth);
    return { box, scrolledY };
  };

  const roots = rules.within ? [...document.querySelectorAll(rules.within)] : [document.body];
  const elements = roots.flatMap((root) => [root, ...root.querySelectorAll("*")]).filter(
    (element): element is HTMLElement => element instanceof HTMLElement && shown(element),
  );

  // Content wider than its element.
  for (const element of elements) {
    const s = style(element);
    if (s.display === "inline" || s.display === "contents" || element.clientWidth === 0) continue;
    // Content that spills out of an element that does not clip shows as a text outside
    // its box or a control cut further up; here only what is hidden or scrolls sideways.
    if (!clips(s.overflowX) || sideways(element)) continue;
    if (element.scrollWidth <= element.clientWidth + SLACK) continue;
    // A single line that ends in an ellipsis is cut on purpose.
    if (s.textOverflow === "ellipsis") continue;
    // Form fields scroll their own text.
    if (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement) continue;
    report(element, `content is ${element.scrollWidth - element.clientWidth}px wider than the element`);
  }

  // Texts outside their box or on its border.
  for (const node of roots.flatMap(textsOf)) {
    if (!node.textContent?.trim()) continue;
    const parent = node.parentElement;
    if (!parent || !shown(parent) || parent.closest("svg, script, style, option")) continue;
    // The box the text is laid out in: the nearest ancestor that is not inline.
    let box: Element = parent;
    while (box.parentElement && ["inline", "contents"].includes(style(box).display)) box = box.parentElement;
    const s = style(box);
    const range = document.createRange();
    range.selectNodeContents(node);
    const inner = paddingBox(box);
    const view = viewOf(parent);
    const ellipsis = [...ancestorsUpTo(parent, box)].some((el) => style(el).textOverflow === "ellipsis" && clips(style(el).overflowX));
    for (const rect of range.getClientRects()) {
      if (rect.width === 0 || rect.height === 0) continue;
      // Scrolled out of sight is not a fault.
      if (rect.bottom <= view.box.top || rect.top >= view.box.bottom) continue;
      if (!ellipsis && (rect.left < inner.left - SLACK || rect.right > inner.right + SLACK)) {
        report(box, "text runs outside the box sideways");
        break;
      }
      if (rect.top < inner.top - SLACK || rect.bottom > inner.bottom + SLACK) {
        if (!(view.scrolledY && (rect.top < view.box.top || rect.bottom > view.box.bottom))) {
          report(box, "text runs outside the box above or below");
          break;
        }
      }
      const room = (side: "Top" | "Bottom" | "Left" | "Right") => visibleBorder(s, side);
      const tight =
        (room("Top") && rect.top - inner.top < BREATHING_ROOM - ROUNDING) ||
        (room("Bottom") && inner.bottom - rect.bottom < BREATHING_ROOM - ROUNDING) ||
        (!ellipsis && room("Left") && rect.left - inner.left < BREATHING_ROOM - ROUNDING) ||
        (!ellipsis && room("Right") && inner.right - rect.right < BREATHING_ROOM - ROUNDING);
      if (tight) {
        report(box, "text sits on the border");
        break;
      }
    }
  }

  // Scrollers inside scrollers of a panel sized to its content.
  if (rules.oneScrollerPanels) {
    const scrollsDown = (element: Element) =>
      scrolls(style(element).overflowY) && element.scrollHeight > element.clientHeight + SLACK;
    for (const element of elements) {
      const panel = element.parentElement?.closest(rules.oneScrollerPanels);
      if (!panel || !scrollsDown(element)) continue;
      for (let node = element.parentElement; node && panel.contains(node); node = node.parentElement) {
        if (!scrollsDown(node)) continue;
        report(element, `scrolls inside ${tagOf(node)}, which scrolls as well`);
        break;
      }
    }
  }

  // One-line texts in a pill or button, in the middle between the borders around them;
  // each pill once, by its first text off the middle.
  const offMiddle = new Set<Element>();
  for (const node of roots.flatMap(textsOf)) {
    const text = node.textContent?.trim();
    const parent = node.parentElement;
    if (!text || !parent || !shown(parent) || parent.closest("svg, script, style, option")) continue;
    const frame = pillAround(parent);
    if (!frame || offMiddle.has(frame)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const lines = [...range.getClientRects()].filter((rect) => rect.width > 0 && rect.height > 0);
    if (lines.length !== 1) continue;
    const inner = paddingBox(frame);
    const off = (lines[0]!.top + lines[0]!.bottom - inner.top - inner.bottom) / 2;
    if (Math.abs(off) > CENTRING + ROUNDING) {
      offMiddle.add(frame);
      report(frame, `"${text.slice(0, 30)}" sits ${Math.abs(off).toFixed(1)}px ${off < 0 ? "above" : "below"} the middle`);
    }
  }

  // Crosshair pictures on the card-art background, or on the user's backdrop.
  if (rules.crosshairPictures) {
    const { pictures, backdrops } = rules.crosshairPictures;
    const probe = document.createElement("div");
    probe.style.background = "var(--card-art)";
    document.body.append(probe);
    const cardArt = getComputedStyle(probe).backgroundImage;
    probe.remove();
    for (const picture of elements) {
      if (!picture.matches(pictures)) continue;
      let painted: Element | null = picture;
      while (painted && painted !== document.documentElement && !paints(style(painted))) painted = painted.parentElement;
      if (painted && painted.matches(backdrops)) continue;
      if (!painted || style(painted).backgroundImage !== cardArt) {
        report(picture, `sits on ${painted ? tagOf(painted) : "the page"}, not on the card-art background`);
      }
    }
  }

  // Controls cut by a container that clips them. Past a scroller, in the direction it
  // scrolls, a control may be out of sight: that is scrolling, not a cut.
  for (const element of elements) {
    if (!element.matches(CONTROLS)) continue;
    const rect = element.getBoundingClientRect();
    if (rect.width === 0 || rect.height === 0) continue;
    let pastX = false;
    let pastY = false;
    let cut: Element | null = null;
    for (let node = element.parentElement; node && node !== document.body && !cut; node = node.parentElement) {
      const s = style(node);
      const scrollerY = scrolls(s.overflowY);
      const clipX = !pastX && clips(s.overflowX) && !sideways(node);
      const clipY = !pastY && clips(s.overflowY) && !scrollerY;
      if (clipX || clipY) {
        const inner = paddingBox(node);
        const cutX = clipX && (rect.left < inner.left - SLACK || rect.right > inner.right + SLACK);
        const cutY = clipY && (rect.top < inner.top - SLACK || rect.bottom > inner.bottom + SLACK);
        if (cutX || cutY) cut = node;
      }
      if (sideways(node)) pastX = true;
      if (scrollerY) pastY = true;
    }
    if (cut) report(element, `cut by ${tagOf(cut)}`);
    else if (!pastX && (rect.right > window.innerWidth + SLACK || rect.left < -SLACK)) report(element, "cut by the window's edge");
  }
  for (const panel of elements) {
    if (!panel.matches(rules.floatingPanels)) continue;
    const rect = panel.getBoundingClientRect();
    const outside =
      rect.left < -SLACK || rect.top < -SLACK || rect.right > window.innerWidth + SLACK || rect.bottom > window.innerHeight + SLACK;
    if (outside) report(panel, "runs past the window's edge");
  }
  return faults;

  /**
   * The pill or button whose borders frame a text laid out in `element`: the nearest box
   * a few levels up with borders above and below, no taller than a pill, that is a button,
   * holds the text in a button, or is rounded whole.
   */
  function pillAround(element: Element): Element | undefined {
    let frame: Element | null = element;
    for (let depth = 0; frame && frame !== document.body && depth < 4; frame = frame.parentElement, depth++) {
      const s = style(frame);
      if (!visibleBorder(s, "Top") || !visibleBorder(s, "Bottom")) continue;
      const height = frame.getBoundingClientRect().height;
      if (height > TALLEST_PILL) return undefined;
      const inButton = element.closest(BUTTONS);
      const rounded = px(s.borderTopLeftRadius) >= height / 2 - 1;
      return frame.matches(BUTTONS) || (inButton !== null && frame.contains(inButton)) || rounded ? frame : undefined;
    }
    return undefined;
  }

  function textsOf(root: Element): Node[] {
    const texts: Node[] = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node);
    return texts;
  }

  function* ancestorsUpTo(from: Element, to: Element): Generator<Element> {
    for (let node: Element | null = from; node; node = node.parentElement) {
      yield node;
      if (node === to) return;
    }
  }
}
