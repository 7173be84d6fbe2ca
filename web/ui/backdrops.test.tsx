// @vitest-environment jsdom
import "./testing";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeDesktop, FakeStorage } from "../app/fakeDesktop";
import { dataUrl, gifBytes, pngBytes } from "../model/pictureFixture";
import { base64Bytes, readPictureInfo } from "../model/pictureHeader";
import { BACKDROPS, backdropStyle } from "./backdrops";
import { TOOLTIP_ATTRIBUTE } from "./Tooltip";

const PICTURE = dataUrl("image/png", pngBytes(1920, 1080));
const STUDIO = BACKDROPS[0]!.css;

describe("backdropStyle", () => {
  it.each([
    ["snow", null, BACKDROPS.find((b) => b.id === "snow")!.css],
    ["custom", PICTURE, `#000 url("${PICTURE}") center / cover no-repeat`],
    ["custom", null, STUDIO],
    ["lava", PICTURE, STUDIO],
    ["custom", 'data:image/png;base64,AAAA") , url("https://example.invalid/x.png', STUDIO],
    ["custom", "https://example.invalid/x.png", STUDIO],
    ["custom", "data:image/svg+xml;base64,PHN2Zz4=", STUDIO],
    ["custom", dataUrl("image/gif", gifBytes(8192, 8192, [{ width: 8192, height: 8192 }])), STUDIO],
  ])("%s with picture %j", (id, picture, css) => {
    expect(backdropStyle(id, picture)).toBe(css);
  });

  it("shows the first frame alone of an animated picture: a style would play it for as long as it shows", () => {
    const animated = dataUrl("image/gif", gifBytes(1920, 1080, Array(80).fill({ width: 1920, height: 1080 })));
    const url = /url\("data:image\/gif;base64,([^"]+)"\)/.exec(backdropStyle("custom", animated))![1]!;
    expect(readPictureInfo(base64Bytes(url)!)).toEqual({ width: 1920, height: 1080, frames: 1 });
  });
});

interface Page {
  readonly desktop: FakeDesktop | null;
  readonly storage: FakeStorage;
  readonly settings: typeof import("../app/settings");
  readonly choice: typeof import("./backdropChoice");
  readonly toasts: typeof import("./toasts");
  readonly ui: typeof import("./BackdropButton");
  readonly style: typeof import("./useBackdropStyle");
}

/** Fresh page modules over stored settings, inside the desktop host or in a plain browser. */
async function page(stored: Record<string, unknown> = {}, desktop: FakeDesktop | null = new FakeDesktop()): Promise<Page> {
  const storage = new FakeStorage();
  storage.items.set("tarvex.settings.v1", JSON.stringify(stored));
  vi.stubGlobal("localStorage", storage);
  if (desktop) window.__TARVEX__ = desktop.host;
  vi.resetModules();
  return {
    desktop,
    storage,
    settings: await import("../app/settings"),
    choice: await import("./backdropChoice"),
    toasts: await import("./toasts"),
    ui: await import("./BackdropButton"),
    style: await import("./useBackdropStyle"),
  };
}

afterEach(() => {
  delete window.__TARVEX__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const chosen = (p: Page) => {
  const { backdrop, customBackdrop } = p.settings.settingsStore.get();
  return { backdrop, customBackdrop };
};
const toastTexts = (p: Page) => p.toasts.toastStore.get().map((t) => `${t.tone}: ${t.text}`);

describe("the user's own picture", () => {
  it.each([
    ["a cancel", { answer: null }, []],
    [
      "a native refusal",
      { failure: '"holiday.png" is too large: a preview background can be at most 4 MB.' },
      ['error: "holiday.png" is too large: a preview background can be at most 4 MB.'],
    ],
    ["something that is not a picture", { answer: "data:image/svg+xml;base64,PHN2Zz4=" }, ["error: Use a PNG, JPG, GIF or WebP picture."]],
  ])("%s keeps the previous choice", async (_, pick: { answer?: unknown; failure?: string }, toasts) => {
    const p = await page({ backdrop: "snow" });
    if (pick.failure === undefined) p.desktop!.answers.set("pick_image", pick.answer);
    else vi.spyOn(p.desktop!.host, "invoke").mockRejectedValue(pick.failure);
    await p.choice.chooseCustomBackdrop();
    expect(chosen(p)).toEqual({ backdrop: "snow", customBackdrop: null });
    expect(toastTexts(p)).toEqual(toasts);
  });

  it("a picture becomes the backdrop and is stored at once", async () => {
    const p = await page({ backdrop: "snow" });
    p.desktop!.answers.set("pick_image", PICTURE);
    await p.choice.chooseCustomBackdrop();
    // Asked as a preview background, whose refusals say so.
    expect(p.desktop!.take("pick_image").map((sent) => sent.payload)).toEqual([{ purpose: "backdrop" }]);
    expect(chosen(p)).toEqual({ backdrop: "custom", customBackdrop: PICTURE });
    expect(JSON.parse(p.storage.items.get("tarvex.settings.v1")!)).toMatchObject({ backdrop: "custom", customBackdrop: PICTURE });
    expect(toastTexts(p)).toEqual([]);
  });

  it("a picture that does not fit into storage is refused, and nothing else is lost", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const p = await page({ backdrop: "night", compact: true });
    p.settings.updateSettings({ sort: "name" });
    p.desktop!.answers.set("pick_image", PICTURE);
    p.storage.failWrites = true;
    await p.choice.chooseCustomBackdrop();
    expect(toastTexts(p)).toEqual([`error: ${p.choice.PICTURE_NOT_SAVED}`]);
    expect(chosen(p)).toEqual({ backdrop: "night", customBackdrop: null });
    expect(p.settings.settingsStore.get()).toMatchObject({ compact: true, sort: "name" });
    p.storage.failWrites = false;
    p.settings.saveSettings();
    expect(JSON.parse(p.storage.items.get("tarvex.settings.v1")!)).toMatchObject({ backdrop: "night", sort: "name", customBackdrop: null });
  });

  it.each([
    ["custom", "studio"],
    ["sunset", "sunset"],
  ])("removing it while %s is chosen leaves %s", async (backdrop, after) => {
    const p = await page({ backdrop, customBackdrop: PICTURE });
    p.choice.removeCustomBackdrop();
    expect(chosen(p)).toEqual({ backdrop: after, customBackdrop: null });
  });
});

describe("BackdropButton", () => {
  it("outside the desktop host offers the built-in backdrops only; 'custom' without a picture marks no tile", async () => {
    const p = await page({ backdrop: "custom" }, null);
    render(<p.ui.BackdropButton />);
    await userEvent.click(screen.getByRole("button", { name: "Preview background" }));
    expect(screen.getByRole("button", { name: "Use your own picture…" })).toHaveProperty("disabled", true);
    expect(screen.queryAllByRole("button", { pressed: true })).toEqual([]);
    expect(screen.queryByRole("button", { name: "Your picture" })).toBeNull();
    expect(screen.getAllByRole("button", { pressed: false }).map((tile) => tile.getAttribute(TOOLTIP_ATTRIBUTE))).toEqual(BACKDROPS.map((b) => b.name));
    await userEvent.click(screen.getByRole("button", { name: "Night" }));
    expect(chosen(p).backdrop).toBe("night");
    expect(screen.getByRole("button", { name: "Night", pressed: true })).toBeTruthy();
  });

  it("with a stored picture marks 'Yours', offers to change and remove it, and every preview follows", async () => {
    const p = await page({ backdrop: "custom", customBackdrop: PICTURE });
    function Preview() {
      return <div data-testid="preview" style={p.style.useBackdropStyle()} />;
    }
    render(
      <>
        <Preview />
        <p.ui.BackdropButton />
      </>,
    );
    expect(screen.getByTestId("preview").style.background).toContain(PICTURE);
    await userEvent.click(screen.getByRole("button", { name: "Preview background" }));
    expect(screen.getByRole("button", { name: "Your picture", pressed: true }).textContent).toBe("Yours");
    expect(screen.getByRole("button", { name: "Change picture…" })).toHaveProperty("disabled", false);
    await userEvent.click(screen.getByRole("button", { name: "Remove your picture" }));
    expect(chosen(p)).toEqual({ backdrop: "studio", customBackdrop: null });
    expect(screen.getByRole("button", { name: "Use your own picture…" })).toBeTruthy();
    expect(screen.getByTestId("preview").style.background).toContain("rgb(35, 37, 44)");
    act(() => p.settings.updateSettings({ backdrop: "white" }));
    expect(screen.getByTestId("preview").style.background).toContain("rgb(244, 244, 244)");
  });
});
