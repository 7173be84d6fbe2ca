import { pictureRefusal, stillPictureUrl } from "../model/pictures";
import { readPicture } from "../model/valueRules";

/** A preview background that imitates a game scene. */
export interface Backdrop {
  readonly id: string;
  /** Shown on its tile and as its tooltip. */
  readonly name: string;
  /** A CSS background value. */
  readonly css: string;
}

/** The built-in backdrops, in the chooser's order; the first is the fallback. */
export const BACKDROPS: readonly Backdrop[] = [
  {
    id: "studio",
    name: "Studio",
    css: "radial-gradient(120% 90% at 50% 40%, #23252c 0%, #18191e 60%, #141519 100%)",
  },
  {
    id: "sky",
    name: "Open sky",
    css: "linear-gradient(180deg, #3f7fc4 0%, #8fbde4 46%, #cfe2ee 52%, #8a9a62 53%, #5f6e3d 75%, #47532c 100%)",
  },
  {
    id: "grass",
    name: "Field",
    css: "radial-gradient(60% 40% at 30% 60%, #6f8f3a 0%, transparent 70%), radial-gradient(50% 35% at 75% 70%, #4e6a2a 0%, transparent 70%), linear-gradient(180deg, #a7c4d8 0%, #d6e3e8 30%, #7f9a48 31%, #56702d 100%)",
  },
  {
    id: "desert",
    name: "Desert",
    css: "linear-gradient(180deg, #e9c98f 0%, #f3dfb6 38%, #d9a764 40%, #c58c4a 70%, #a8713a 100%)",
  },
  {
    id: "snow",
    name: "Snow",
    css: "linear-gradient(180deg, #c9d7e4 0%, #eef3f7 40%, #f8fbfd 42%, #dde6ee 80%, #c8d3de 100%)",
  },
  {
    id: "night",
    name: "Night",
    css: "radial-gradient(40% 30% at 70% 25%, #24305a 0%, transparent 70%), linear-gradient(180deg, #070912 0%, #10162b 55%, #141a12 56%, #0b0f08 100%)",
  },
  {
    id: "urban",
    name: "Concrete",
    css: "linear-gradient(90deg, #6d6f73 0%, #8a8c90 22%, #5b5d61 23%, #7c7e82 60%, #67696d 61%, #85878b 100%)",
  },
  {
    id: "foliage",
    name: "Jungle",
    css: "radial-gradient(30% 30% at 20% 30%, #2f5a26 0%, transparent 70%), radial-gradient(35% 35% at 80% 60%, #3c6e2c 0%, transparent 70%), radial-gradient(25% 25% at 50% 80%, #24451c 0%, transparent 70%), #1c3317",
  },
  {
    id: "sunset",
    name: "Sunset",
    css: "linear-gradient(180deg, #2b1d48 0%, #c2466a 42%, #f29a5a 58%, #3a2a2a 60%, #1e1616 100%)",
  },
  { id: "white", name: "White", css: "#f4f4f4" },
  { id: "black", name: "Black", css: "#050505" },
  {
    id: "checker",
    name: "Checker",
    css: "repeating-conic-gradient(#3a3b40 0% 25%, #2a2b30 0% 50%) 0 0 / 24px 24px",
  },
];

/** The id of the user's own picture. */
export const CUSTOM_BACKDROP = "custom";

/** The CSS background of a picture that covers the box, centred, on black. */
export function pictureBackground(picture: string): string {
  return `#000 url("${picture}") center / cover no-repeat`;
}

/** The user's picture as it may go into a style, or undefined when it may not. */
function shownPicture(picture: string | null | undefined): string | undefined {
  const checked = readPicture(picture);
  return checked === undefined || pictureRefusal(checked) !== undefined ? undefined : checked;
}

/**
 * The background of a preview: the user's picture for "custom" when there is one, else
 * the backdrop with that id, else the studio. Only a picture that passes the picture rule
 * ever reaches the `url()`, so a stored value can never inject other CSS; and only one
 * within the picture limits, as its first frame: in a style the engine decodes a picture
 * whole and plays an animated one for as long as it shows.
 */
export function backdropStyle(id: string, picture: string | null | undefined): string {
  if (id === CUSTOM_BACKDROP) {
    const shown = shownPicture(picture);
    if (shown !== undefined) return pictureBackground(stillPictureUrl(shown));
  }
  return (BACKDROPS.find((backdrop) => backdrop.id === id) ?? BACKDROPS[0]!).css;
}

/** Why the user's stored picture is not shown behind the previews, or undefined when it is (or there is none). */
export function refusedBackdropText(picture: string | null | undefined): string | undefined {
  const checked = readPicture(picture);
  return checked === undefined ? undefined : pictureRefusal(checked);
}
