// @vitest-environment jsdom
import { act, configure, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { crosshairFileDocument } from "../model/crosshairFile";
import { newLayer, type Crosshair } from "../model/crosshair";
import { apngBytes, dataUrl, gifBytes, webpBytes } from "../model/pictureFixture";
import { pictureRefusals } from "../model/pictures";
import { BACKDROPS } from "../ui/backdrops";
import { TOOLTIP_ATTRIBUTE } from "../ui/Tooltip";
import { leaveMainWindow, mountMainWindow, type MainWindowOptions } from "./mainWindowTesting";

/*
 * Every way a picture reaches the main window, with pictures that describe far more
 * pixels than they weigh: each is refused where the user picks it, or kept as it came
 * and not drawn where it arrives inside something else, and the user is told each time.
 */

configure({ defaultHidden: true });
afterEach(leaveMainWindow);

const frames = (count: number, side: number) => Array(count).fill({ width: side, height: side });
const HOSTILE: [string, string, string][] = [
  ["a GIF of 4 frames of 8192 x 8192", dataUrl("image/gif", gifBytes(8192, 8192, frames(4, 8192))), pictureRefusals.tooLarge],
  ["an animated PNG of 120 frames of 4096 x 4096", dataUrl("image/png", apngBytes(4096, 4096, frames(120, 4096))), pictureRefusals.tooManyPixels],
  ["an animated PNG whose control chunk claims 1001 frames", dataUrl("image/png", apngBytes(8, 8, frames(2, 8), { announced: 1001 })), pictureRefusals.tooManyFrames],
  ["an animated WebP of 80 frames of 2048 x 2048", dataUrl("image/webp", webpBytes(2048, 2048, { frames: 80 })), pictureRefusals.tooManyPixels],
];

type Mounted = Awaited<ReturnType<typeof mountMainWindow>> & { user: ReturnType<typeof userEvent.setup> };

async function open(options: MainWindowOptions = {}): Promise<Mounted> {
  const mounted = await mountMainWindow(options);
  await screen.findByRole("heading", { name: "Crosshair Library" });
  return { ...mounted, user: userEvent.setup() };
}

const withPicture = (picture: string): Crosshair => ({
  ...({} as Crosshair),
  id: "pictured",
  name: "Pictured",
  category: "Custom",
  author: "Someone",
  source: "imported",
  favorite: false,
  layers: [newLayer("image", { image: picture }), newLayer("dot")],
});

const fileText = (picture: string) => JSON.stringify(crosshairFileDocument(withPicture(picture)));

const libraryFile = (picture: string) =>
  JSON.stringify({ version: 1, activeId: "pictured", categories: [], seenBuiltins: [], crosshairs: [withPicture(picture)] });

/** The host's HTTP answering a share code with the crosshair, and nothing else. */
function shareAnswers(picture: string): Record<string, unknown> {
  const urls = new Map<number, string>();
  return {
    "host.http.origins": { service: "https://service.example/", attribution: "https://attribution.example" },
    "host.http.fetch": ({ url }: { url: string }) => {
      urls.set(urls.size + 1, url);
      return urls.size;
    },
    "host.http.fetch_send": ({ rid }: { rid: number }) => ({
      status: urls.get(rid)!.includes("/api/v1/shares/") ? 200 : 404,
      url: urls.get(rid),
      headers: [["Content-Type", "application/json"]],
    }),
    "host.http.fetch_read_body": () => JSON.stringify({ crosshair: crosshairFileDocument(withPicture(picture)) }),
  };
}

const toasts = (m: Mounted) => m.toasts.toastStore.get().map((toast) => `${toast.tone}: ${toast.text}`);
const head = () => within(document.querySelector<HTMLElement>(".library-head")!);
const card = (name: string) => document.querySelector<HTMLElement>(`[data-tour=grid] .card[aria-label="${name}"]`);

/** The picture was never given to the engine: nothing of it is decoded or waiting. */
async function neverDecoded(picture: string): Promise<void> {
  const { pictureCache } = await import("../model/pictures");
  expect(pictureCache.get(picture)?.renditions.size ?? 0).toBe(0);
}

/** It arrived inside a crosshair: kept as it came, its card marked, and nothing of it drawn. */
async function keptNotDrawn(m: Mounted, picture: string, refusal: string): Promise<void> {
  const kept = m.library.libraryStore.get().crosshairs.find((c) => c.name === "Pictured");
  expect(kept?.layers[0]?.image).toBe(picture);
  const marked = within(card("Pictured")!).getByRole("img", { name: "Picture not shown" });
  expect(marked.getAttribute(TOOLTIP_ATTRIBUTE)).toBe(`Picture not shown. ${refusal}`);
  await neverDecoded(picture);
}

describe.each(HOSTILE)("%s", (_, picture, refusal) => {
  it("in the library at start is kept, marked and not drawn", async () => {
    const m = await open({ files: { "library.json": libraryFile(picture) } });
    await keptNotDrawn(m, picture, refusal);
    expect(screen.getByRole("complementary", { name: "Crosshair details" }).textContent).toContain(`Not shown. ${refusal}`);
  });

  it("by share code is kept, marked and not drawn, and the user is told", async () => {
    const m = await open({ answers: shareAnswers(picture) });
    await m.user.click(head().getByRole("button", { name: "Import" }));
    await m.user.type(screen.getByRole("textbox", { name: "Share code" }), "AB12CD{Enter}");
    await screen.findByRole("img", { name: "Picture not shown" });
    expect(toasts(m)).toContain(`error: The picture in "Pictured" isn't shown. ${refusal}`);
    await keptNotDrawn(m, picture, refusal);
  });

  it("in a crosshair file is kept, marked and not drawn, and the user is told", async () => {
    const m = await open({ answers: { import_text_file: fileText(picture) } });
    await m.user.click(head().getByRole("button", { name: "Import" }));
    await m.user.click(screen.getByRole("button", { name: "Choose file…" }));
    expect(toasts(m)).toContain(`error: The picture in "Pictured" isn't shown. ${refusal}`);
    await keptNotDrawn(m, picture, refusal);
  });

  it("in an AI reply is said not to be shown, and not drawn", async () => {
    const m = await open();
    await m.user.click(head().getByRole("button", { name: /Create with AI/ }));
    const dialog = screen.getByRole("dialog", { name: "Create a crosshair with AI" });
    await m.user.click(within(dialog).getByRole("button", { name: "I already have an answer" }));
    const reply = within(dialog).getByRole("textbox", { name: "The AI's reply" });
    fireEvent.change(reply, { target: { value: fileText(picture) } });
    expect(within(dialog).getByText(`Picture not shown. ${refusal}`)).toBeTruthy();
    await neverDecoded(picture);
  });

  it("picked for a new crosshair is refused with the reason", async () => {
    const m = await open({ answers: { pick_image: picture } });
    const before = m.library.libraryStore.get().crosshairs.length;
    await m.user.click(head().getByRole("button", { name: "New crosshair" }));
    const dialog = screen.getByRole("dialog", { name: "New crosshair" });
    await m.user.click(within(dialog).getByRole("button", { name: /^Picture or meme/ }));
    expect(within(dialog).getByRole("alert").textContent).toBe(refusal);
    expect(m.library.libraryStore.get().crosshairs).toHaveLength(before);
  });

  it("dropped on the library is refused with the reason", async () => {
    const m = await open();
    const before = m.library.libraryStore.get().crosshairs.length;
    const [type, payload] = picture.slice(5).split(";base64,") as [string, string];
    const file = new File([Buffer.from(payload, "base64")], "dropped", { type });
    fireEvent.drop(document.querySelector(".library-main")!, { dataTransfer: { files: [file], types: ["Files"] } });
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(toasts(m)).toEqual([`error: ${refusal}`]);
    expect(m.library.libraryStore.get().crosshairs).toHaveLength(before);
  });

  it("picked as the preview background is refused with the reason, and the background stays", async () => {
    const m = await open({ answers: { pick_image: picture }, settings: { backdrop: "snow" } });
    await m.user.click(screen.getAllByRole("button", { name: "Preview background" })[0]!);
    await m.user.click(screen.getByRole("button", { name: "Use your own picture…" }));
    expect(toasts(m)).toEqual([`error: ${refusal}`]);
    expect(m.settings.settingsStore.get()).toMatchObject({ backdrop: "snow", customBackdrop: null });
  });

  it("stored as the preview background is kept, the previews show the studio, and the user is told", async () => {
    const m = await open({ settings: { backdrop: "custom", customBackdrop: picture } });
    expect(toasts(m)).toEqual([
      `error: Your own preview background isn't shown: ${refusal} Previews show the Studio background instead.`,
    ]);
    expect(m.settings.settingsStore.get()).toMatchObject({ backdrop: "custom", customBackdrop: picture });
    const preview = document.querySelector<HTMLElement>(".details-preview, [style*=background]")!;
    expect(preview.style.background).not.toContain("url(");
    expect(document.body.innerHTML).not.toContain(picture.slice(0, 64));
    await m.user.click(screen.getAllByRole("button", { name: "Preview background" })[0]!);
    const yours = screen.getByRole("button", { name: `Your picture isn't shown. ${refusal}` });
    expect(yours.getAttribute("aria-pressed")).toBe("true");
    expect(yours.getAttribute("style")).toContain(BACKDROPS[0]!.css.slice(0, 20));
  });
});
