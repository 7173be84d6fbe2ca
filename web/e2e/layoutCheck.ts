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
 *   it does not show the user's chosen backdrop;
 * - a control whose middle something else covers, or where a click there would go to
 *   something else (a notice, a tooltip, a tour card), but for a panel opened over the page;
 * - a control whose focus ring, when it has the keyboard focus, a box around it would cut:
 *   one that clips (the window's frame too), or one that scrolls where it cannot scroll further;
 * - a menu narrower than the design's narrowest, or than its longest item where it may still grow;
 * - a select whose label is cut without an ellipsis, or whose chevron is out of sight;
 * - a control family drawn in another type than the design's (size, weight, family);
 * - a surface drawn in other colours than the design's tokens;
 * - a cursor other than the default, but where the design gives a drag its own;
 * - a row of a list at another height than the design's;
 * - the tour's card closer to its spotlight than the design keeps it, or over a control of
 *   the element its step points at, or its arrow off the card's edge facing the spotlight;
 * - a text over the lines of a crosshair drawn on nothing (a label in a thumbnail's corner);
 * - a `title` attribute anywhere in the window: the webview shows it in a tooltip window of
 *   its own, which outlives the control and stands over whatever lies under it.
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
  /** Panels opened over the page on purpose (popovers, dialogs, the tour, toasts): they may cover what lies outside them. */
  readonly overPanels?: string;
  /** What must stay clear even of those panels (the element a tour step points at). */
  readonly uncovered?: string;
  /** Lines drawn across the controls they pass, as the design has them (a play head over the keys at its time). */
  readonly crossingLines?: string;
  /** What the engine draws over the page apart from it (a tooltip window), in page coordinates. */
  readonly overlays?: readonly Overlay[];
  /** The type of each control family as the design gives it; a control takes the first entry it matches. */
  readonly typeScale?: readonly TypeRule[];
  /** Controls that open a menu and show the choice: its label whole or ending in an ellipsis, the chevron in sight. */
  readonly selects?: string;
  /** Menus, at least the narrowest a menu may be, and as wide as their longest item up to the widest. */
  readonly menus?: { readonly selector: string; readonly narrowest: number; readonly widest: number };
  /** Canvases that draw a crosshair on nothing: no text may lie over its lines. */
  readonly crosshairInk?: string;
  /** The colours of surfaces as the design gives them, by the names of their tokens. */
  readonly colours?: readonly ColourRule[];
  /**
   * The cursors the design gives elements of its own, beside the default everywhere (a drag
   * handle's): an element takes every entry it matches. Without it the cursor is not checked.
   */
  readonly cursors?: readonly { readonly elements: string; readonly cursors: readonly string[] }[];
  /** The heights of the rows of lists, as the design gives them. */
  readonly rows?: readonly RowRule[];
  /**
   * The guided tour: its card keeps `gap` px from its spotlight, and off the controls in `step`;
   * its arrow sits in the middle of the card's edge that faces the spotlight.
   */
  readonly tour?: { readonly card: string; readonly spotlight: string; readonly gap: number; readonly arrow?: string; readonly step?: string };
}

/** Something drawn over the page apart from it, which takes the clicks on it. */
export interface Overlay {
  readonly label: string;
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

export interface TypeRule {
  readonly controls: string;
  /** A computed size ("12.5px"), weight ("600") and the name of the font family's token ("--font-mono"). */
  readonly size?: string;
  readonly weight?: string;
  readonly family?: string;
}

export interface ColourRule {
  readonly elements: string;
  /** The names of the tokens ("--panel") the background, the text and the borders are drawn in. */
  readonly background?: string;
  readonly text?: string;
  readonly border?: string;
}

export interface RowRule {
  readonly rows: string;
  /** The height in px each row has, or at least has. */
  readonly height?: number;
  readonly least?: number;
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
  // What takes a click or the keyboard focus.
  const INTERACTIVE = `${CONTROLS}, [role=button], [tabindex]:not([tabindex="-1"])`;
  // Where a crosshair's lines show under a text: well above the faint edge of a blur.
  const INK_ALPHA = 64;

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
    const past = [
      [-rect.top, "top"],
      [rect.right - window.innerWidth, "right"],
      [rect.bottom - window.innerHeight, "bottom"],
      [-rect.left, "left"],
    ] as const;
    const edges = past.filter(([by]) => by > SLACK).map(([by, edge]) => `${Math.round(by)}px past its ${edge}`);
    // Where it stands tells apart panels that look alike (the tour's spotlight on each step).
    const at = [rect.left, rect.top, rect.right, rect.bottom].map(Math.round).join(", ");
    if (edges.length) report(panel, `runs past the window's edge: ${edges.join(", ")}, at ${at}`);
  }

  // Menus narrower than the narrowest, or than their longest item while they may still grow.
  if (rules.menus) {
    const { selector, narrowest, widest } = rules.menus;
    for (const menu of elements) {
      if (!menu.matches(selector)) continue;
      const width = menu.getBoundingClientRect().width;
      if (width < narrowest - SLACK) {
        report(menu, `is ${Math.round(width)}px wide, narrower than a menu's ${narrowest}px`);
        continue;
      }
      if (width >= widest - SLACK) continue;
      const cut = [menu, ...menu.querySelectorAll("*")].find(
        (node) => node instanceof HTMLElement && shown(node) && clips(style(node).overflowX) && node.scrollWidth > node.clientWidth + SLACK,
      );
      if (cut) report(menu, `is ${Math.round(width)}px wide, narrower than its item "${squeeze(cut.textContent ?? "").slice(0, 40)}"`);
    }
  }

  // Selects: the choice's label whole or ending in an ellipsis, the chevron in sight.
  if (rules.selects) {
    for (const select of elements) {
      if (!select.matches(rules.selects)) continue;
      const label = squeeze(select.textContent ?? "");
      if (!label) continue;
      const view = viewOf(select).box;
      const end = Math.min(view.right, paddingBox(select).right);
      for (const node of textsOf(select)) {
        const parent = node.parentElement;
        if (!parent || !node.textContent?.trim()) continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        const right = Math.max(...[...range.getClientRects()].map((rect) => rect.right));
        if (right <= end + SLACK) continue;
        const ellipsis = [...ancestorsUpTo(parent, select)].some((element) => {
          const s = style(element);
          return s.textOverflow === "ellipsis" && clips(s.overflowX) && element.getBoundingClientRect().right <= end + SLACK;
        });
        if (!ellipsis) report(select, `its label "${label.slice(0, 40)}" is cut without an ellipsis`);
        break;
      }
      const chevron = [...select.querySelectorAll("svg")].pop();
      if (chevron && chevron.getBoundingClientRect().right > view.right + SLACK) report(select, "its chevron is out of sight");
    }
  }

  // Control families in the design's type, each family once.
  if (rules.typeScale) {
    const root = getComputedStyle(document.documentElement);
    const family = (value: string) =>
      value
        .replace(/["']/g, "")
        .split(",")
        .map((name) => name.trim().toLowerCase())
        .join(", ");
    const wrongByFamily = new Map<TypeRule, Set<string>>();
    for (const element of elements) {
      const entry = rules.typeScale.find((rule) => element.matches(rule.controls));
      if (!entry || !(element instanceof HTMLInputElement || element.textContent?.trim())) continue;
      const s = style(element);
      const wrong = wrongByFamily.get(entry) ?? new Set<string>();
      wrongByFamily.set(entry, wrong);
      if (entry.size && s.fontSize !== entry.size) wrong.add(`size ${s.fontSize} instead of ${entry.size}`);
      if (entry.weight && s.fontWeight !== entry.weight) wrong.add(`weight ${s.fontWeight} instead of ${entry.weight}`);
      if (entry.family && family(s.fontFamily) !== family(root.getPropertyValue(entry.family))) {
        wrong.add(`family ${family(s.fontFamily)} instead of ${entry.family}`);
      }
    }
    for (const [entry, wrong] of wrongByFamily) {
      for (const problem of wrong) {
        const key = `${entry.controls}|${problem}`;
        if (seen.has(key)) continue;
        seen.add(key);
        faults.push({ element: entry.controls, problem: `drawn in the ${problem}` });
      }
    }
  }

  // Surfaces in the design's colours, each rule's elements once.
  if (rules.colours) {
    const probe = document.createElement("div");
    document.body.append(probe);
    // What a token's colour computes to where the page draws it.
    const token = (name: string) => {
      probe.style.color = `var(${name})`;
      return getComputedStyle(probe).color;
    };
    try {
      for (const entry of rules.colours) {
        const drawn = [
          ["background", entry.background, (s: CSSStyleDeclaration) => s.backgroundColor],
          ["text", entry.text, (s: CSSStyleDeclaration) => s.color],
          ["border", entry.border, (s: CSSStyleDeclaration) => s.borderTopColor],
        ] as const;
        for (const element of elements) {
          if (!element.matches(entry.elements)) continue;
          for (const [part, name, read] of drawn) {
            const colour = name && read(style(element));
            if (name && colour !== token(name)) report(element, `its ${part} is ${colour}, not ${name} (${token(name)})`);
          }
        }
      }
    } finally {
      probe.remove();
    }
  }

  // Cursors other than the default, where the design gives none: each kind of element once,
  // where it sets the cursor (what lies in it takes it along).
  if (rules.cursors) {
    const odd = new Map<string, { first: Element; cursor: string; count: number }>();
    for (const element of elements) {
      const cursor = style(element).cursor;
      if (cursor === "auto" || cursor === "default") continue;
      const parent = element.parentElement;
      if (parent && style(parent).cursor === cursor) continue;
      if (rules.cursors.some((entry) => element.matches(entry.elements) && entry.cursors.includes(cursor))) continue;
      const key = `${tagOf(element)}|${cursor}`;
      const found = odd.get(key) ?? { first: element, cursor, count: 0 };
      found.count += 1;
      odd.set(key, found);
    }
    for (const { first, cursor, count } of odd.values()) {
      report(first, `shows the ${cursor} cursor, not the default${count > 1 ? `, as ${count - 1} more like it do` : ""}`);
    }
  }

  // Rows of lists at the design's heights: each rule once, by its first row off it.
  for (const entry of rules.rows ?? []) {
    const off = elements.filter((row) => {
      if (!row.matches(entry.rows)) return false;
      const height = row.getBoundingClientRect().height;
      return (entry.height !== undefined && Math.abs(height - entry.height) > ROUNDING) || (entry.least !== undefined && height < entry.least - ROUNDING);
    });
    const first = off[0];
    if (!first) continue;
    const height = +first.getBoundingClientRect().height.toFixed(1);
    const design = entry.height !== undefined ? `${entry.height}px` : `at least ${entry.least}px`;
    report(first, `is a row ${height}px high, not ${design}${off.length > 1 ? `, as ${off.length - 1} more rows are` : ""}`);
  }

  // The tour's card clear of its spotlight, or wholly inside it where nothing beside has room
  // for it; and off the controls of what its step points at, wherever it stands.
  if (rules.tour) {
    const { gap, step } = rules.tour;
    const spotlight = [...document.querySelectorAll(rules.tour.spotlight)].find(shown)?.getBoundingClientRect();
    const controls = step
      ? [...document.querySelectorAll(step)].flatMap((root) => [root, ...root.querySelectorAll("*")]).filter((element) => element.matches(INTERACTIVE) && shown(element))
      : [];
    for (const card of document.querySelectorAll(rules.tour.card)) {
      if (!shown(card)) continue;
      const box = card.getBoundingClientRect();
      if (spotlight) {
        const inside = box.left >= spotlight.left - ROUNDING && box.right <= spotlight.right + ROUNDING && box.top >= spotlight.top - ROUNDING && box.bottom <= spotlight.bottom + ROUNDING;
        const across = Math.min(box.right, spotlight.right) - Math.max(box.left, spotlight.left);
        const down = Math.min(box.bottom, spotlight.bottom) - Math.max(box.top, spotlight.top);
        const apart = Math.max(-across, -down);
        if (inside) {
          // The last resort: room is sought nowhere else.
        } else if (across > 0 && down > 0) {
          report(card, `covers ${Math.round(across)} x ${Math.round(down)}px of its spotlight`);
        } else if (apart < gap - ROUNDING) {
          report(card, `stands ${+apart.toFixed(1)}px from its spotlight, closer than ${gap}px`);
        }
        const arrow = rules.tour.arrow ? card.querySelector(rules.tour.arrow) : null;
        if (arrow && shown(arrow) && !inside) {
          // A turned square: its box's middle is the square's.
          const mark = arrow.getBoundingClientRect();
          const x = (mark.left + mark.right) / 2;
          const y = (mark.top + mark.bottom) / 2;
          // The edge facing it is the one across the widest gap between them.
          const edges = [
            [spotlight.left - box.right, Math.abs(x - box.right) <= SLACK && y > box.top && y < box.bottom],
            [box.left - spotlight.right, Math.abs(x - box.left) <= SLACK && y > box.top && y < box.bottom],
            [spotlight.top - box.bottom, Math.abs(y - box.bottom) <= SLACK && x > box.left && x < box.right],
            [box.top - spotlight.bottom, Math.abs(y - box.top) <= SLACK && x > box.left && x < box.right],
          ] as const;
          const facing = edges.reduce((widest, edge) => (edge[0] > widest[0] ? edge : widest))[1];
          if (!facing) report(arrow, `stands at ${Math.round(x - box.left)}, ${Math.round(y - box.top)} in its card, off its edge facing the spotlight`);
        }
      }
      for (const control of controls) {
        const rect = control.getBoundingClientRect();
        const sight = viewOf(control).box;
        const across = Math.min(box.right, rect.right, sight.right) - Math.max(box.left, rect.left, sight.left);
        const down = Math.min(box.bottom, rect.bottom, sight.bottom) - Math.max(box.top, rect.top, sight.top);
        if (across > SLACK && down > SLACK) report(card, `lies over ${describe(control)}, which its step points at`);
      }
    }
  }

  // The webview's own tooltips, anywhere in the window.
  for (const element of document.body.querySelectorAll("[title]")) {
    report(element, `carries the title "${element.getAttribute("title")}", which the webview shows in a tooltip window of its own`);
  }

  // Texts over the lines of a crosshair drawn on nothing.
  if (rules.crosshairInk) {
    const canvases = elements
      .filter((element): element is HTMLCanvasElement => element instanceof HTMLCanvasElement && element.matches(rules.crosshairInk!) && element.width > 0)
      .map((canvas) => {
        // Only where the canvas is in sight: scrolled away under a bar it draws nothing there.
        const rect = canvas.getBoundingClientRect();
        const sight = viewOf(canvas).box;
        const box = {
          left: Math.max(rect.left, sight.left),
          right: Math.min(rect.right, sight.right),
          top: Math.max(rect.top, sight.top),
          bottom: Math.min(rect.bottom, sight.bottom),
        };
        return { canvas, rect, box };
      })
      .filter(({ box }) => box.right > box.left && box.bottom > box.top);
    for (const node of canvases.length ? roots.flatMap(textsOf) : []) {
      const text = node.textContent?.trim();
      const parent = node.parentElement;
      if (!text || !parent) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const lines = [...range.getClientRects()];
      const over = canvases.find((picture) => lines.some((line) => inkUnder(picture, line)));
      if (over && shown(parent)) report(parent, `"${text.slice(0, 30)}" lies over the crosshair drawn in ${tagOf(over.canvas.parentElement ?? over.canvas)}`);
    }
  }

  // What follows restyles the page for a moment: a menu WebKit laid out too narrow may be
  // laid out anew, so the checks before look at the page as it was drawn.

  // Controls covered at their middle. A click there must reach the control, and nothing may
  // be drawn over it there, but a panel opened over the page on purpose (a dialog over the
  // page, a popover over a dialog); what must stay clear stays clear even of those.
  if (rules.overPanels) {
    const overPanels = rules.overPanels;
    const clearOf = rules.uncovered ? [...document.querySelectorAll(rules.uncovered)] : [];
    const cleared = clearOf.flatMap((root) => [root, ...root.querySelectorAll("*")]);
    const controls = new Set(
      [...elements, ...cleared].filter((element): element is HTMLElement => element instanceof HTMLElement && element.matches(INTERACTIVE) && shown(element)),
    );
    const crossing = rules.crossingLines;
    const onPurpose = (cover: Element, control: Element) => {
      if (crossing && cover.closest(crossing)) return true;
      if (clearOf.some((root) => root.contains(control))) return false;
      const panel = cover.closest(overPanels);
      return panel !== null && !panel.contains(control);
    };
    const related = (other: Element, control: Element) => control.contains(other) || other.contains(control);
    const middles = new Map<HTMLElement, { x: number; y: number }>();
    for (const control of controls) {
      const rect = control.getBoundingClientRect();
      if (rect.width === 0 || rect.height === 0) continue;
      const x = rect.left + rect.width / 2;
      const y = rect.top + rect.height / 2;
      const { box } = viewOf(control);
      // Scrolled out of sight is not covered.
      if (x < box.left || x >= box.right || y < box.top || y >= box.bottom || y >= window.innerHeight) continue;
      middles.set(control, { x, y });
    }
    const covered = new Set<Element>();
    for (const [control, { x, y }] of middles) {
      const overlay = rules.overlays?.find((o) => x >= o.left && x < o.right && y >= o.top && y < o.bottom);
      const hit = document.elementFromPoint(x, y);
      if (overlay) report(control, `covered at its middle by ${overlay.label}`);
      else if (hit && !related(hit, control) && !onPurpose(hit, control)) report(control, `a click at its middle goes to ${describe(hit)}`);
      else continue;
      covered.add(control);
    }
    // What is drawn there, whether it takes clicks or lets them through.
    const everything = document.createElement("style");
    everything.textContent = "*, *::before, *::after { pointer-events: auto !important; }";
    document.head.append(everything);
    try {
      for (const [control, { x, y }] of middles) {
        if (covered.has(control)) continue;
        for (const above of document.elementsFromPoint(x, y)) {
          if (related(above, control)) break;
          if (!drawsAt(above, x, y)) continue;
          if (!onPurpose(above, control)) report(control, `covered at its middle by ${describe(above)}`);
          break;
        }
      }
    } finally {
      everything.remove();
    }
  }

  // Focus rings cut by a box that clips them, or scrolls but cannot scroll on to show them
  // whole; each box once, with the edges it cuts rings at and the first control it cuts one of.
  {
    const PROBE = "data-layout-focus-probe";
    const cutting = new Map<Element, { sides: Set<string>; first: Element; count: number }>();
    const mirrored = mirrorFocusRules(PROBE);
    try {
      for (const control of elements) {
        if (!control.matches(INTERACTIVE) || (control as HTMLButtonElement).disabled) continue;
        const rect = control.getBoundingClientRect();
        if (rect.width === 0 || rect.height === 0) continue;
        const clippers = clippersOf(control, rect);
        if (clippers.length === 0) continue;
        control.setAttribute(PROBE, "");
        const ring = getComputedStyle(control);
        const reach = ring.outlineStyle === "none" ? 0 : px(ring.outlineWidth) + px(ring.outlineOffset);
        control.removeAttribute(PROBE);
        if (reach <= ROUNDING) continue;
        // A box that can scroll the control away from an edge shows its ring there, whatever
        // boxes further out clip at that edge.
        const revealed = new Set<string>();
        for (const { node, inner } of clippers) {
          const s = style(node);
          const canScroll = (axis: "x" | "y") =>
            scrolls(axis === "x" ? s.overflowX : s.overflowY) &&
            (axis === "x" ? node.scrollWidth > node.clientWidth + SLACK : node.scrollHeight > node.clientHeight + SLACK);
          const atStart = (axis: "x" | "y") => !canScroll(axis) || (axis === "x" ? node.scrollLeft : node.scrollTop) <= ROUNDING;
          const atEnd = (axis: "x" | "y") =>
            !canScroll(axis) ||
            (axis === "x" ? node.scrollLeft + node.clientWidth : node.scrollTop + node.clientHeight) >=
              (axis === "x" ? node.scrollWidth : node.scrollHeight) - SLACK;
          const cut = (side: string, overflow: string, beyond: boolean, still: boolean) => {
            if (!still) revealed.add(side);
            return clips(overflow) && beyond && still && !revealed.has(side);
          };
          const sides = [
            cut("top", s.overflowY, rect.top - reach < inner.top - ROUNDING, atStart("y")) && "top",
            cut("bottom", s.overflowY, rect.bottom + reach > inner.bottom + ROUNDING, atEnd("y")) && "bottom",
            cut("left", s.overflowX, rect.left - reach < inner.left - ROUNDING, atStart("x")) && "left",
            cut("right", s.overflowX, rect.right + reach > inner.right + ROUNDING, atEnd("x")) && "right",
          ].filter((side): side is string => typeof side === "string");
          if (sides.length === 0) continue;
          const cuts = cutting.get(node) ?? { sides: new Set<string>(), first: control, count: 0 };
          for (const side of sides) cuts.sides.add(side);
          cuts.count += 1;
          cutting.set(node, cuts);
          break;
        }
      }
    } finally {
      for (const { list, rule } of mirrored) {
        const index = [...list.cssRules].indexOf(rule);
        if (index >= 0) list.deleteRule(index);
      }
    }
    const ORDER = ["top", "bottom", "left", "right"];
    for (const [box, { sides, first, count }] of cutting) {
      const edges = ORDER.filter((side) => sides.has(side)).join(", ");
      const more = count > 1 ? ` and ${count - 1} more` : "";
      report(box, `cuts the focus rings of its controls at its ${edges} edge: ${describe(first)}${more}`);
    }
  }

  return faults;

  function squeeze(text: string): string {
    return text.replace(/\s+/g, " ").trim();
  }

  /** Whether the element itself draws at a point of its box: a picture, a background, a border or a text. */
  function drawsAt(element: Element, x: number, y: number): boolean {
    if (!element.checkVisibility({ opacityProperty: true, visibilityProperty: true })) return false;
    if (element instanceof SVGElement || element.matches("canvas, img, video, input, textarea, select, iframe")) return true;
    const s = style(element);
    if (paints(s)) return true;
    const rect = element.getBoundingClientRect();
    const onBorder =
      (visibleBorder(s, "Top") && y < rect.top + px(s.borderTopWidth)) ||
      (visibleBorder(s, "Bottom") && y >= rect.bottom - px(s.borderBottomWidth)) ||
      (visibleBorder(s, "Left") && x < rect.left + px(s.borderLeftWidth)) ||
      (visibleBorder(s, "Right") && x >= rect.right - px(s.borderRightWidth));
    if (onBorder) return true;
    for (const child of element.childNodes) {
      if (child.nodeType !== Node.TEXT_NODE || !child.textContent?.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(child);
      if ([...range.getClientRects()].some((r) => x >= r.left && x < r.right && y >= r.top && y < r.bottom)) return true;
    }
    return false;
  }

  /**
   * The boxes that clip a control, where they come within a ring's reach of it: those around
   * it that hold it, up to the one its placement leaves (a fixed box leaves them all, one
   * placed absolutely those between it and the placed box it stands in).
   */
  function clippersOf(control: Element, rect: DOMRect): { node: Element; inner: Box }[] {
    // Wider than any focus ring: a box farther away than this cannot cut one.
    const NEAR = 8;
    const found: { node: Element; inner: Box }[] = [];
    const holdsFixed = (s: CSSStyleDeclaration) =>
      s.transform !== "none" || s.filter !== "none" || /paint|layout|strict|content/.test(s.contain) || (s.containerType ?? "normal") !== "normal";
    let placed = style(control).position;
    for (let node = control.parentElement; node && node !== document.body; node = node.parentElement) {
      const s = style(node);
      const holds = placed === "fixed" ? holdsFixed(s) : placed === "absolute" ? s.position !== "static" || holdsFixed(s) : true;
      if (!holds) continue;
      placed = s.position;
      if (!clips(s.overflowX) && !clips(s.overflowY)) continue;
      const inner = paddingBox(node);
      // A control cut or scrolled out of its box shows no whole ring to cut.
      const inside = rect.left >= inner.left - SLACK && rect.right <= inner.right + SLACK && rect.top >= inner.top - SLACK && rect.bottom <= inner.bottom + SLACK;
      if (!inside) return [];
      const near = rect.left - NEAR < inner.left || rect.right + NEAR > inner.right || rect.top - NEAR < inner.top || rect.bottom + NEAR > inner.bottom;
      if (near) found.push({ node, inner });
    }
    return found;
  }

  /**
   * Copies every rule that styles a focused element so that it styles an element with the
   * attribute `probe` too, right after the original, so the copy wins where the original
   * would: a control's focus ring reads without moving the focus. Returns the copies.
   */
  function mirrorFocusRules(probe: string): { list: CSSStyleSheet | CSSGroupingRule; rule: CSSRule }[] {
    const focused = /:focus(-visible)?(?![\w-])/g;
    const copies: { list: CSSStyleSheet | CSSGroupingRule; rule: CSSRule }[] = [];
    const mirror = (list: CSSStyleSheet | CSSGroupingRule) => {
      for (let index = list.cssRules.length - 1; index >= 0; index--) {
        const rule = list.cssRules[index]!;
        if (rule instanceof CSSStyleRule && focused.test(rule.selectorText)) {
          focused.lastIndex = 0;
          const at = list.insertRule(`${rule.selectorText.replace(focused, `[${probe}]`)} { ${rule.style.cssText} }`, index + 1);
          copies.push({ list, rule: list.cssRules[at]! });
        } else if (rule instanceof CSSGroupingRule) {
          mirror(rule);
        }
        focused.lastIndex = 0;
      }
    };
    for (const sheet of document.styleSheets) {
      try {
        mirror(sheet);
      } catch {
        // A sheet from elsewhere keeps its rules to itself.
      }
    }
    return copies;
  }

  /** Whether the canvas draws lines under a text's box, where the text lies over the canvas in sight. */
  function inkUnder(picture: { canvas: HTMLCanvasElement; rect: DOMRect; box: Box }, line: DOMRect): boolean {
    const { canvas, rect, box } = picture;
    const left = Math.max(line.left, box.left);
    const right = Math.min(line.right, box.right);
    const top = Math.max(line.top, box.top);
    const bottom = Math.min(line.bottom, box.bottom);
    if (right - left < 1 || bottom - top < 1) return false;
    const scaleX = canvas.width / rect.width;
    const scaleY = canvas.height / rect.height;
    let pixels: Uint8ClampedArray;
    try {
      const context = canvas.getContext("2d");
      if (!context) return false;
      pixels = context.getImageData(
        Math.floor((left - rect.left) * scaleX),
        Math.floor((top - rect.top) * scaleY),
        Math.max(1, Math.round((right - left) * scaleX)),
        Math.max(1, Math.round((bottom - top) * scaleY)),
      ).data;
    } catch {
      return false;
    }
    for (let alpha = 3; alpha < pixels.length; alpha += 4) if (pixels[alpha]! >= INK_ALPHA) return true;
    return false;
  }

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
