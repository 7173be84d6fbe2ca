// @vitest-environment jsdom
import { act, configure, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { leaveMainWindow, mountMainWindow, shownPage } from "../../app/mainWindowTesting";
import { dataUrl, gifBytes } from "../../model/pictureFixture";
import { pictureRefusals } from "../../model/pictures";
import { TOOLTIP_ATTRIBUTE } from "../../ui/Tooltip";
import { getByTooltip } from "../../ui/tooltipTesting";
import { UNMEASURED_CARDS } from "./cardWindow";
import { expiryText } from "./ShareDialog";

afterEach(leaveMainWindow);
// The page holds every built-in as a card: role queries skip the per-element visibility
// check, which would read the computed style of every ancestor of all of them.
configure({ defaultHidden: true });

async function openLibrary(options: Parameters<typeof mountMainWindow>[0] = {}) {
  const mounted = await mountMainWindow(options);
  await screen.findByRole("heading", { name: "Crosshair Library" });
  return { ...mounted, user: userEvent.setup() };
}

type Mounted = Awaited<ReturnType<typeof openLibrary>>;
const names = (m: Mounted) => m.library.libraryStore.get().crosshairs.map((c) => c.name);
const active = (m: Mounted) => m.library.activeCrosshair()?.name;
const toasts = (m: Mounted) => m.toasts.toastStore.get().map((toast) => toast.text);
const grid = () => document.querySelector<HTMLElement>("[data-tour=grid]")!;
const chips = () => within(document.querySelector<HTMLElement>(".chips-row")!);
const head = () => within(document.querySelector<HTMLElement>(".library-head")!);
const card = (name: string) => grid().querySelector<HTMLElement>(`.card[aria-label="${name}"]`)!;
const cardNames = () => Array.from(grid().querySelectorAll(".card"), (el) => el.getAttribute("aria-label"));

const FILE = JSON.stringify({
  format: "tarvex.crosshair",
  version: 1,
  crosshair: { name: "From a friend", category: "Custom", layers: [{ kind: "dot" }] },
});

describe("the library page", () => {
  it("filters by chip and search, activates a card by click and opens the editor by double-click", async () => {
    const m = await openLibrary();
    const total = names(m).length;
    expect(chips().getByRole("button", { name: `All crosshairs${total}` }).getAttribute("aria-pressed")).toBe("true");
    await m.user.click(chips().getByRole("button", { name: "Favorites0" }));
    expect(grid().textContent).toBe("No favorites yet. Star a crosshair to find it here.");
    await m.user.click(chips().getByRole("button", { name: /^All crosshairs/ }));
    await m.user.click(head().getByRole("searchbox", { name: "Search crosshairs" }));
    await m.user.paste("  RECOIL ");
    await vi.waitFor(() => expect(cardNames().length).toBeLessThan(m.library.libraryStore.get().crosshairs.length));
    expect(cardNames().length).toBeGreaterThan(0);
    expect(cardNames().every((name) => name!.toLowerCase().includes("recoil"))).toBe(true);
    const recoil = card("Recoil | Cross");
    await m.user.click(within(recoil).getByRole("button", { name: "Add to favorites" }));
    expect(active(m)).not.toBe("Recoil | Cross");
    await m.user.click(recoil);
    expect(active(m)).toBe("Recoil | Cross");
    expect(screen.getByRole("complementary", { name: "Crosshair details" }).textContent).toContain("Animation0.16 s · fire");
    await m.user.dblClick(recoil);
    expect(shownPage()).toBe("editor");
  });

  it("asks before deleting; the panel follows the crosshair that becomes active", async () => {
    const m = await openLibrary();
    const [first, second] = names(m);
    card(first!).focus();
    await m.user.keyboard("{Delete}");
    const confirm = screen.getByRole("dialog", { name: `Delete "${first}"?` });
    expect(confirm.textContent).toContain("It is removed from your library. Built-in crosshairs can be restored from Settings.");
    await m.user.click(within(confirm).getByRole("button", { name: "Delete" }));
    expect(names(m)[0]).toBe(second);
    expect(active(m)).toBe(second);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe(second);
  });

  it("drops the filter back to all when its custom category is renamed or deleted", async () => {
    const m = await openLibrary();
    await m.user.click(chips().getByRole("button", { name: "New category" }));
    const dialog = screen.getByRole("dialog", { name: "New category" });
    const create = within(dialog).getByRole("button", { name: "Create" });
    await m.user.type(within(dialog).getByRole("textbox", { name: "Category name" }), "   ");
    expect((create as HTMLButtonElement).disabled).toBe(true);
    await m.user.type(within(dialog).getByRole("textbox", { name: "Category name" }), "Mine  {Enter}");
    expect(m.library.libraryStore.get().categories).toEqual(["Mine"]);

    const chip = chips().getByRole("button", { name: "Mine0" });
    await m.user.click(chip);
    expect(grid().textContent).toBe("Nothing in this category yet.");
    fireEvent.contextMenu(chip);
    await m.user.click(screen.getByRole("menuitem", { name: "Rename…" }));
    const rename = screen.getByRole("dialog", { name: "Rename category" });
    await m.user.clear(within(rename).getByRole("textbox"));
    await m.user.type(within(rename).getByRole("textbox"), "Ours{Enter}");
    expect(chips().getByRole("button", { name: /^All crosshairs/ }).getAttribute("aria-pressed")).toBe("true");

    await m.user.click(chips().getByRole("button", { name: "Ours0" }));
    fireEvent.contextMenu(chips().getByRole("button", { name: "Ours0" }));
    await m.user.click(screen.getByRole("menuitem", { name: /Delete category/ }));
    expect(m.library.libraryStore.get().categories).toEqual([]);
    expect(chips().getByRole("button", { name: /^All crosshairs/ }).getAttribute("aria-pressed")).toBe("true");
  });

  it("assigns the crosshair to a game, replacing the game's other crosshair, and stops it", async () => {
    const m = await openLibrary({ answers: { list_running_apps: [] } });
    const id = m.library.libraryStore.get().activeId!;
    act(() => m.settings.updateSettings({ appCrosshairs: [{ exe: "game.exe", crosshairId: "other" }] }));
    await m.user.click(screen.getByRole("button", { name: "Use for a game…" }));
    await m.user.type(screen.getByPlaceholderText("game.exe"), " C:\\Games\\GAME.EXE{Enter}");
    expect(m.settings.settingsStore.get().appCrosshairs).toEqual([{ exe: "game.exe", crosshairId: id }]);
    expect(toasts(m)).toContain(`${active(m)} now shows whenever game.exe is in front.`);
    const panel = screen.getByRole("complementary", { name: "Crosshair details" });
    expect(panel.textContent).toContain("Switches in by itself while game.exe is in front.");
    await m.user.click(within(panel).getByRole("button", { name: "Stop" }));
    expect(m.settings.settingsStore.get().appCrosshairs).toEqual([]);
  });

  it("shows Reset quick settings only while a quick setting differs", async () => {
    const m = await openLibrary();
    const panel = screen.getByRole("complementary", { name: "Crosshair details" });
    expect(within(panel).queryByRole("button", { name: "Reset quick settings" })).toBeNull();
    await m.user.click(within(panel).getByRole("switch", { name: "Half-pixel offset" }));
    expect(m.library.activeCrosshair()?.adjust.halfPixel).toBe(true);
    await m.user.click(within(panel).getByRole("button", { name: "Reset quick settings" }));
    expect(m.library.activeCrosshair()?.adjust.halfPixel).toBe(false);
    expect(within(panel).queryByRole("button", { name: "Reset quick settings" })).toBeNull();
  });
});

describe("the library page with a hundred thousand crosshairs", () => {
  it("puts only a window of cards in the page, and selects, favours, searches and deletes among them", async () => {
    const m = await openLibrary();
    const before = m.library.libraryStore.get();
    const model = before.crosshairs[0]!;
    const crosshairs = Array.from({ length: 100_000 }, (_, n) => ({ ...model, id: `many-${n}`, name: `Many ${n}` }));
    act(() => m.library.libraryStore.set((state) => ({ ...state, crosshairs, activeId: "many-0" })));
    // Whatever the page does after the first frame has had its time.
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(chips().getByRole("button", { name: "All crosshairs100000" })).toBeTruthy();
    const shown = cardNames();
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.length).toBeLessThanOrEqual(UNMEASURED_CARDS);
    expect(shown.slice(0, 2)).toEqual(["Many 0", "Many 1"]);

    await m.user.click(card("Many 7"));
    expect(active(m)).toBe("Many 7");
    await m.user.click(within(card("Many 9")).getByRole("button", { name: "Add to favorites" }));
    expect(m.library.libraryStore.get().crosshairs[9]!.favorite).toBe(true);
    expect(chips().getByRole("button", { name: "Favorites1" })).toBeTruthy();

    await m.user.click(head().getByRole("searchbox", { name: "Search crosshairs" }));
    await m.user.paste("many 9999");
    await vi.waitFor(() => expect(cardNames()).toEqual(["Many 9999", ...Array.from({ length: 10 }, (_, n) => `Many 9999${n}`)]));

    card("Many 99990").focus();
    await m.user.keyboard("{Delete}");
    await m.user.click(within(screen.getByRole("dialog", { name: 'Delete "Many 99990"?' })).getByRole("button", { name: "Delete" }));
    expect(m.library.libraryStore.get().crosshairs).toHaveLength(99_999);
    expect(cardNames()).not.toContain("Many 99990");
    // The saves of the huge library end here, within this test's time.
    act(() => m.library.libraryStore.set(before));
    await m.library.flushLibrarySave();
  }, 120_000);
});

describe("a library holding a picture over the limits", () => {
  // 80 frames of 8192 x 8192 described in a few hundred bytes.
  const hostile = dataUrl("image/gif", gifBytes(8192, 8192, Array(80).fill({ width: 8192, height: 8192 })));
  const layer = (kind: string, extra: Record<string, unknown> = {}) => ({ name: kind, kind, visible: true, ...extra });
  const library = JSON.stringify({
    version: 1,
    activeId: "hostile",
    categories: [],
    seenBuiltins: [],
    crosshairs: [
      {
        id: "hostile",
        name: "Huge picture",
        category: "Custom",
        author: "Someone",
        source: "imported",
        favorite: false,
        layers: [layer("image", { image: hostile }), layer("dot")],
      },
    ],
  });

  it("starts with the crosshair's other layers, marks the picture and keeps it as stored", async () => {
    const m = await openLibrary({ files: { "library.json": library } });
    const hostileCard = card("Huge picture");
    expect(within(hostileCard).getByRole("img", { name: "Picture not shown" }).getAttribute(TOOLTIP_ATTRIBUTE)).toBe(
      `Picture not shown. ${pictureRefusals.tooLarge}`,
    );
    expect(screen.getByRole("complementary", { name: "Crosshair details" }).textContent).toContain(
      `PictureNot shown. ${pictureRefusals.tooLarge}`,
    );
    expect(m.library.activeCrosshair()!.layers.map((l) => [l.kind, l.image === hostile])).toEqual([
      ["image", true],
      ["dot", false],
    ]);
    // A save for another reason writes the picture back as it was read.
    await m.user.click(within(hostileCard).getByRole("button", { name: "Add to favorites" }));
    await vi.waitFor(() => expect(m.desktop.files.get("library.json")).toContain('"favorite":true'));
    const saved = JSON.parse(m.desktop.files.get("library.json")!) as { crosshairs: { id: string; layers: { image?: string }[] }[] };
    expect(saved.crosshairs.find((c) => c.id === "hostile")!.layers[0]!.image).toBe(hostile);
  });
});

describe("the import dialog", () => {
  it("normalises the code as it is typed and imports nothing under four characters", async () => {
    const m = await openLibrary();
    await m.user.click(head().getByRole("button", { name: "Import" }));
    const dialog = screen.getByRole("dialog", { name: "Import a crosshair" });
    const field = within(dialog).getByRole("textbox", { name: "Share code" }) as HTMLInputElement;
    await m.user.type(field, "ab-1{Enter}");
    expect(field.value).toBe("AB1");
    expect((within(dialog).getByRole("button", { name: "Import" }) as HTMLButtonElement).disabled).toBe(true);
    await m.user.type(field, "2 cd");
    expect(field.value).toBe("AB12CD");
    // A pasted code with dashes is cut to twelve only after its dashes are gone.
    await m.user.clear(field);
    await m.user.click(field);
    await m.user.paste("ab12-cd34-ef56-gh");
    expect(field.value).toBe("AB12CD34EF56");
  });

  it.each([
    ["a crosshair file", FILE, ['"From a friend" added to your library.'], ""],
    ["a cancelled file dialog", null, [], ""],
    ["a file that is not JSON", "{ nope", [], "This file isn't a crosshair (it isn't valid JSON)."],
    ["another kind of file", '{"format":"other"}', [], "This file isn't a Tarvex crosshair."],
  ])("from %s", async (_, answer, toastTexts, error) => {
    const m = await openLibrary({ answers: { import_text_file: answer } });
    const before = names(m);
    await m.user.click(head().getByRole("button", { name: "Import" }));
    await m.user.click(screen.getByRole("button", { name: "Choose file…" }));
    expect(toasts(m)).toEqual(toastTexts);
    if (toastTexts.length > 0) {
      expect(names(m)).toEqual(["From a friend", ...before]);
      expect(active(m)).toBe("From a friend");
      expect(m.library.activeCrosshair()?.source).toBe("imported");
      expect(screen.queryByRole("dialog")).toBeNull();
    } else {
      expect(names(m)).toEqual(before);
      const dialog = screen.getByRole("dialog", { name: "Import a crosshair" });
      expect(within(dialog).queryByRole("alert")?.textContent ?? "").toBe(error);
    }
  });

  it("shows the file command's own failure under the tile that names the file it takes", async () => {
    const m = await openLibrary({
      answers: {
        import_text_file: () => {
          throw "That file is too large to be a crosshair.";
        },
      },
    });
    await m.user.click(head().getByRole("button", { name: "Import" }));
    expect(screen.getByRole("heading", { name: "From a file" }).nextElementSibling?.textContent).toBe("A Tarvex .json crosshair");
    await m.user.click(screen.getByRole("button", { name: "Choose file…" }));
    expect(screen.getByRole("alert").textContent).toBe("That file is too large to be a crosshair.");
  });
});

describe("the new crosshair dialog", () => {
  it("adds a template first, active, and opens it in the editor", async () => {
    const m = await openLibrary();
    await m.user.click(head().getByRole("button", { name: "New crosshair" }));
    await m.user.click(screen.getByRole("button", { name: /^Ring/ }));
    expect(names(m)[0]).toBe("My ring");
    expect(active(m)).toBe("My ring");
    expect(shownPage()).toBe("editor");
  });

  it("leaves the dialog open without an error when the picture dialog is cancelled, and shows a failure", async () => {
    let answer: () => unknown = () => null;
    const m = await openLibrary({ answers: { pick_image: () => answer() } });
    await m.user.click(head().getByRole("button", { name: "New crosshair" }));
    const dialog = screen.getByRole("dialog", { name: "New crosshair" });
    await m.user.click(within(dialog).getByRole("button", { name: /^Picture or meme/ }));
    expect(within(dialog).queryByRole("alert")).toBeNull();
    answer = () => {
      throw "Pictures for a crosshair can be at most 4 MB.";
    };
    await m.user.click(within(dialog).getByRole("button", { name: /^Picture or meme/ }));
    expect(within(dialog).getByRole("alert").textContent).toBe("Pictures for a crosshair can be at most 4 MB.");
  });

  it("copies a library crosshair found by search", async () => {
    const m = await openLibrary();
    await m.user.click(head().getByRole("button", { name: "New crosshair" }));
    const dialog = screen.getByRole("dialog", { name: "New crosshair" });
    await m.user.type(within(dialog).getByRole("textbox", { name: "Search the library" }), " recoil | cross ");
    await m.user.click(getByTooltip(dialog, "Recoil | Cross"));
    expect(active(m)).toBe("Recoil | Cross (copy)");
    expect(m.library.activeCrosshair()).toMatchObject({ category: "Animated", author: "You", source: "local" });
  });
});

describe("the AI dialog", () => {
  const reply = (layers: string) =>
    "Here you go:\n```json\n" +
    `{"format":"tarvex.crosshair","version":1,"crosshair":{"name":"Pink ring","layers":[${layers}]}}` +
    "\n```";
  const anim = '{"kind":"cross","anim":{"trigger":"fire","duration":300,"tracks":[{"param":"gap","keys":[{"t":0,"v":0},{"t":300,"v":4}]}]}}';

  it("copies the prompt, reads a pasted reply and adds it with its toast", async () => {
    // The page writes the clipboard itself; another program's copy comes back through the host.
    const m = await openLibrary({ answers: { "host.clipboard.read_text": reply(`{"kind":"circle"},${anim}`) } });
    let copied = "";
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async (text: string) => void (copied = text) },
    });
    await m.user.click(head().getByRole("button", { name: /Create with AI/ }));
    const dialog = screen.getByRole("dialog", { name: "Create a crosshair with AI" });
    const copy = within(dialog).getByRole("button", { name: "Copy prompt for my AI" }) as HTMLButtonElement;
    const box = within(dialog).getByRole("textbox", { name: "Describe your crosshair" }) as HTMLTextAreaElement;
    expect(document.activeElement).toBe(box);
    expect(box.maxLength).toBe(600);
    await m.user.type(box, "   ");
    expect(copy.disabled).toBe(true);
    expect(within(dialog).getByText(/DESIGN THIS CROSSHAIR/).textContent!.endsWith("(describe it here)")).toBe(true);
    await m.user.click(within(dialog).getByRole("button", { name: /pink ring with four short ticks/ }));
    await m.user.click(copy);
    expect(copied.endsWith("A pink ring with four short ticks and a tiny white dot in the middle")).toBe(true);
    expect(toasts(m)).toContain("Prompt copied. Paste it into your AI chat.");
    await screen.findByText("Paste the prompt into your AI chat and send it. Then copy the AI's whole reply and paste it here.", undefined, { timeout: 2000 });
    expect(within(dialog).getByText("Your crosshair will appear here")).toBeTruthy();
    await m.user.type(within(dialog).getByRole("textbox", { name: "The AI's reply" }), "no json here");
    expect(within(dialog).getByRole("alert").textContent).toBe("No JSON found. Paste the AI's whole answer, including the { … } part.");
    await m.user.click(within(dialog).getByRole("button", { name: "Paste from clipboard" }));
    expect(within(dialog).getByText("2 layers · animated")).toBeTruthy();
    const before = names(m).length;
    await m.user.click(within(dialog).getByRole("button", { name: "Add to my library" }));
    expect(names(m)).toHaveLength(before + 1);
    expect(active(m)).toBe("Pink ring");
    expect(toasts(m)).toContain('"Pink ring" added. Tweak it in the editor if you like.');
    expect(shownPage()).toBe("editor");
  });

  it("from the new crosshair dialog, Escape closes only the AI dialog", async () => {
    const m = await openLibrary();
    await m.user.click(head().getByRole("button", { name: "New crosshair" }));
    await m.user.click(screen.getByRole("button", { name: /^Ask your AI/ }));
    await m.user.type(screen.getByRole("textbox", { name: "Describe your crosshair" }), "kept?");
    await m.user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog", { name: "Create a crosshair with AI" })).toBeNull();
    expect(screen.getByRole("dialog", { name: "New crosshair" })).toBeTruthy();
    await act(async () => {});
  });
});

describe("the share dialog's expiry", () => {
  it.each([
    ["", "It works for 24 hours."],
    ["not a date", "It works for 24 hours."],
    ["2030-05-01T12:00:00Z", `It works until ${new Date("2030-05-01T12:00:00Z").toLocaleString("en-US", { dateStyle: "medium", timeStyle: "short" })}.`],
  ])("%j reads %s", (expiresAt, text) => {
    expect(expiryText(expiresAt, "en-US")).toBe(text);
  });
});
