import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../../tests/service/standin.mjs";
import { useServedBundle } from "./browser";
import { installFakeHost, type FakeHostOptions } from "./fakeHost";
import { largeLibraryFile } from "./libraryFixture";
import { apngBytes, dataUrl, gifBytes } from "../model/pictureFixture";

const artifacts = fileURLToPath(
  new URL(`../../build/${process.env.TARVEX_FLAVOUR ?? "app"}/artifacts/ui/`, import.meta.url),
);

const FRIEND_FILE = JSON.stringify({
  format: "tarvex.crosshair",
  version: 1,
  crosshair: {
    name: "From a friend",
    category: "Custom",
    layers: [
      { kind: "dot", thickness: 3, fill: { color: "#ff5fd2", opacity: 1, blur: 0 } },
      { kind: "circle", gap: 10, thickness: 1.5, fill: { color: "#ff5fd2", opacity: 1, blur: 0 } },
    ],
  },
});

/** A green picture of 4096 x 4096, as an engine encodes it. */
async function greenPicture(): Promise<string> {
  const { deflateSync } = await import("node:zlib");
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(4096)]);
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) {
      c ^= byte;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (kind: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(kind), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(4096, 0);
  header.writeUInt32BE(4096, 4);
  header.set([8, 3, 0, 0, 0], 8);
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("PLTE", Buffer.from([0x38, 0xf2, 0x8b])),
    chunk("IDAT", deflateSync(Buffer.concat(Array(4096).fill(row)))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
  return `data:image/png;base64,${png.toString("base64")}`;
}

interface Extras {
  /** The stored library file's text. */
  readonly library?: string;
  /** The service the host's HTTP goes to. */
  readonly service?: StandIn;
}

/**
 * Beyond the fake host: a stored library, and the host's HTTP sent on by the test process
 * to the service stand-in (the page itself may not reach another origin).
 */
async function installExtras(page: Page, extras: Extras): Promise<void> {
  if (extras.service) {
    await page.exposeFunction("standInFetch", async (url: string, method: string, headers: [string, string][], body: string | null) => {
      const answer = await fetch(url, { method, headers, body: body ?? undefined });
      return { status: answer.status, headers: [...answer.headers.entries()], body: await answer.text() };
    });
  }
  await page.addInitScript(
    ({ library, origin }) => {
      const host = (window as unknown as { __TARVEX__: { invoke: (c: string, a: Record<string, unknown>, t?: string) => Promise<unknown> } }).__TARVEX__;
      const invoke = host.invoke;
      let seeded = library === undefined;
      const answers = new Map<number, { status: number; headers: [string, string][]; body: string }>();
      let nextRid = 1;
      host.invoke = async (command, args, text) => {
        if (!seeded && command.startsWith("plugin:fs|")) {
          seeded = true;
          await invoke("plugin:fs|write_text_file", { path: "library.json", contents: library });
        }
        if (origin !== undefined && command === "host.http.origins") return { service: origin, attribution: origin };
        if (origin !== undefined && command === "host.http.fetch") {
          const rid = nextRid++;
          const send = (window as unknown as { standInFetch: (...a: unknown[]) => Promise<never> }).standInFetch;
          answers.set(rid, await send(args.url, args.method, args.headers, args.body));
          return rid;
        }
        if (command === "host.http.fetch_send") return answers.get(Number(args.rid));
        if (command === "host.http.fetch_read_body") return answers.get(Number(args.rid))?.body;
        return invoke(command, args, text);
      };
    },
    { library: extras.library, origin: extras.service?.origin },
  );
}

describe("library page in Chromium", () => {
  const served = useServedBundle();
  let service: StandIn;
  beforeAll(async () => {
    mkdirSync(artifacts, { recursive: true });
    service = await startStandIn();
  });
  afterAll(() => service?.stop());

  async function open(options: FakeHostOptions, extras: Extras = {}, width = 1240): Promise<Page> {
    const page = await served.newPage({ viewport: { width, height: 860 } });
    page.setDefaultTimeout(15_000);
    await installFakeHost(page, options);
    await installExtras(page, extras);
    await page.goto(`${served.url}/index.html`);
    // CSS locators: with a thousand cards a lookup by role walks every one of them.
    await page.locator(".library-head .page-title").waitFor();
    return page;
  }

  const activeName = (page: Page) => page.locator(".details-title h2").textContent();

  it("imports a file, shares it by code and loads the code back from the service", async () => {
    const page = await open({ answers: { import_text_file: FRIEND_FILE, export_text_file: true } }, { service });
    await page.getByRole("button", { name: "Import", exact: true }).click();
    await page.getByRole("button", { name: "Choose file…" }).click();
    await page.getByText('"From a friend" added to your library.').waitFor();
    expect(await activeName(page)).toBe("From a friend");
    expect(await page.locator(".card").first().getAttribute("aria-label")).toBe("From a friend");

    await page.locator(".details-actions").getByRole("button", { name: "Share" }).click();
    const share = page.getByRole("dialog", { name: "From a friend" });
    await share.getByText("The code works for 24 hours").waitFor();
    await page.screenshot({ path: `${artifacts}library-share-dialog.png`, animations: "disabled" });
    await share.getByRole("button", { name: "Create code" }).click();
    const code = (await share.getByTestId("share-code").textContent())!;
    expect(code).toMatch(/^[A-Z0-9]{4,12}$/);
    await share.getByText(/^Anyone can add it in Tarvex/).waitFor();
    await page.screenshot({ path: `${artifacts}library-share-code.png`, animations: "disabled" });
    // The file tab and back keeps the code.
    await share.getByRole("button", { name: /^Export to file/ }).click();
    await share.getByRole("button", { name: /^Share by code/ }).click();
    expect(await share.getByTestId("share-code").textContent()).toBe(code);
    await share.getByRole("button", { name: "Done" }).click();
    const posted = (await service.log()).filter((entry) => entry.method === "POST" && entry.path === "/api/v1/shares");
    expect(JSON.parse(posted[0]!.body).crosshair.crosshair.name).toBe("From a friend");

    await page.getByRole("button", { name: "Import", exact: true }).click();
    const importer = page.getByRole("dialog", { name: "Import a crosshair" });
    await importer.getByRole("textbox", { name: "Share code" }).fill(`${code.slice(0, 3).toLowerCase()}-${code.slice(3)}`);
    await page.screenshot({ path: `${artifacts}library-import-dialog.png`, animations: "disabled" });
    await importer.getByRole("textbox", { name: "Share code" }).press("Enter");
    await importer.waitFor({ state: "detached" });
    expect(await page.locator(".card").evaluateAll((cards) => cards.slice(0, 2).map((c) => c.getAttribute("aria-label")))).toEqual([
      "From a friend",
      "From a friend",
    ]);
    expect(await page.locator(".details-info").textContent()).toContain("Share code");

    // An unknown code: the dialog says so and the library stays as it is.
    const before = await page.locator(".card").count();
    await page.getByRole("button", { name: "Import", exact: true }).click();
    await importer.getByRole("textbox", { name: "Share code" }).fill("ZZZZ9999");
    await importer.getByRole("button", { name: "Import" }).click();
    await importer.getByText("No crosshair with this code. Codes work for 24 hours.").waitFor();
    await importer.getByRole("button", { name: "Close" }).click();
    expect(await page.locator(".card").count()).toBe(before);

    // Export through the file command.
    await page.locator(".details-foot").getByRole("button", { name: "Export" }).click();
    await page.getByText("Crosshair saved to a file.").waitFor();
    await page.close();
  });

  it("starts with pictures over the limits stored: the crosshair's other layers show, its picture and the preview background are marked", async () => {
    // 80 frames of 8192 x 8192, described in a few hundred bytes.
    const hostile = dataUrl("image/gif", gifBytes(8192, 8192, Array(80).fill({ width: 8192, height: 8192 })));
    // 120 frames of 4096 x 4096: an animated PNG the engine would decode whole.
    const animated = dataUrl("image/png", apngBytes(4096, 4096, Array(120).fill({ width: 4096, height: 4096 })));
    const library = JSON.stringify({
      version: 1,
      activeId: "huge",
      categories: [],
      seenBuiltins: [],
      crosshairs: [
        {
          id: "huge",
          name: "Huge picture",
          layers: [
            { kind: "image", image: hostile },
            { kind: "dot", thickness: 6, fill: { color: "#ff5fd2", opacity: 1, blur: 0 } },
          ],
        },
        { id: "picture", name: "Green picture", layers: [{ kind: "image", image: await greenPicture(), scale: 0.05 }] },
      ],
    });
    const notice =
      "Your own preview background isn't shown: Animated pictures can be at most 256 megapixels over all their frames. Previews show the Studio background instead.";
    // Each start tells of the preview background once, in a toast that goes after a while.
    for (const [width, height] of [
      [1240, 860],
      [1000, 680],
    ] as const) {
      for (const theme of ["dark", "light"]) {
        const page = await open({ settings: { theme, backdrop: "custom", customBackdrop: animated } }, { library }, width);
        await page.setViewportSize({ width, height });
        const badge = page.locator('.card[aria-label="Huge picture"] .card-badge.refused');
        await badge.waitFor();
        expect(await badge.getAttribute("data-tooltip")).toBe("Picture not shown. Pictures can be at most 4096 × 4096 pixels.");
        expect(await page.locator(".details-info").textContent()).toContain("Not shown. Pictures can be at most 4096 × 4096 pixels.");
        await page.getByText(notice).waitFor();
        // The dot is drawn on the card; the picture within the limits is decoded at the card's size and drawn.
        const inked = (name: string, green: boolean) =>
          page.waitForFunction(
            ({ name, green }) => {
              const canvas = document.querySelector<HTMLCanvasElement>(`.card[aria-label="${name}"] canvas`);
              const data = canvas?.getContext("2d")?.getImageData(0, 0, canvas.width, canvas.height).data;
              return data !== undefined && data.some((value, i) => i % 4 === 3 && value > 0 && (!green || data[i - 2]! > 200));
            },
            { name, green },
          );
        await inked("Huge picture", false);
        await inked("Green picture", true);
        await page.screenshot({ path: `${artifacts}library-pictures-not-shown-${theme}-${width}x${height}.png`, animations: "disabled" });
        await page.locator(".details-backdrop").click();
        const yours = page.getByRole("button", { name: "Your picture isn't shown. Animated pictures can be at most 256 megapixels over all their frames." });
        expect(await yours.getAttribute("aria-pressed")).toBe("true");
        await page.screenshot({ path: `${artifacts}library-backdrop-not-shown-${theme}-${width}x${height}.png`, animations: "disabled" });
        await page.close();
      }
    }
  }, 120_000);

  it("labels the secondary header buttons unless the page is narrower than 860 px", async () => {
    const page = await open({ settings: { theme: "dark" } }, { library: largeLibraryFile(40) });
    const pageWidth = () => page.locator(".library-page").evaluate((element) => element.getBoundingClientRect().width);
    const labelled = () =>
      page.locator(".head-secondary .head-label").evaluateAll((labels) => labels.map((label) => label.getClientRects().length > 0));
    // A header button cut by the header or pushed past it.
    const cutButtons = () =>
      page.locator(".library-head").evaluate((head) => {
        const box = head.getBoundingClientRect();
        return [...head.querySelectorAll("button, input")].filter((control) => {
          const own = control.getBoundingClientRect();
          return own.left < box.left - 0.5 || own.right > box.right + 0.5 || control.scrollWidth > control.clientWidth + 1;
        }).length;
      });
    for (const [width, height] of [
      [1240, 860],
      [1000, 680],
    ] as const) {
      await page.setViewportSize({ width, height });
      expect(await pageWidth()).toBeGreaterThanOrEqual(860);
      expect(await labelled()).toEqual([true, true]);
      for (const theme of ["dark", "light"]) {
        await page.evaluate((value) => document.documentElement.setAttribute("data-theme", value), theme);
        expect(await cutButtons()).toBe(0);
        await page.screenshot({ path: `${artifacts}library-head-${theme}-${width}x${height}.png`, animations: "disabled" });
      }
    }
    // The window around the page, then the page one pixel either side of 860.
    const frame = 1000 - (await pageWidth());
    await page.setViewportSize({ width: Math.round(860 + frame), height: 680 });
    expect(await pageWidth()).toBe(860);
    expect(await labelled()).toEqual([true, true]);
    await page.setViewportSize({ width: Math.round(859 + frame), height: 680 });
    expect(await labelled()).toEqual([false, false]);
    expect(await cutButtons()).toBe(0);
    await page.close();
  });

  it("draws 1000 crosshairs in both themes, normal and compact, with the dialogs", async () => {
    const page = await open({ settings: { theme: "dark" } }, { library: largeLibraryFile(1000) });
    expect(await page.locator(".chip").first().textContent()).toBe("All crosshairs1000");
    const waitThumbs = () => page.waitForFunction(() => document.querySelectorAll(".card canvas").length > 0);
    for (const theme of ["dark", "light"]) {
      await page.evaluate((value) => document.documentElement.setAttribute("data-theme", value), theme);
      for (const compact of [false, true]) {
        if ((await page.getByRole("button", { name: "Larger cards" }).count()) !== (compact ? 1 : 0)) {
          await page.getByRole("button", { name: compact ? "Smaller cards" : "Larger cards" }).click();
        }
        await waitThumbs();
        await page.screenshot({
          path: `${artifacts}library-${theme}-${compact ? "compact" : "normal"}.png`,
          animations: "disabled",
        });
      }
    }
    await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
    await page.locator(".library-head .button.primary").click();
    await page.locator(".template-modal").waitFor();
    await page.screenshot({ path: `${artifacts}library-new-crosshair.png`, animations: "disabled" });
    await page.locator(".template-modal .picture-template").first().click();
    await page.locator(".ai-ideas .pill").nth(3).click();
    await page.screenshot({ path: `${artifacts}library-ai-step1.png`, animations: "disabled" });
    await page.locator(".ai-actions .text-button").click();
    await page.locator(".ai-text.mono").fill("```json\n" + FRIEND_FILE + "\n```");
    await page.locator(".ai-found").getByText("2 layers", { exact: true }).waitFor();
    await page.screenshot({ path: `${artifacts}library-ai-step2.png`, animations: "disabled" });
    await page.keyboard.press("Escape");
    await page.locator(".ai-modal").waitFor({ state: "detached" });
    await page.locator(".template-modal").waitFor();
    await page.keyboard.press("Escape");
    await page.locator(".card").nth(3).click({ button: "right" });
    await page.locator("[data-menu-item]").nth(1).waitFor();
    await page.screenshot({ path: `${artifacts}library-card-menu.png`, animations: "disabled" });
    await page.keyboard.press("Escape");
    await page.setViewportSize({ width: 900, height: 700 });
    await page.screenshot({ path: `${artifacts}library-dark-900x700.png`, animations: "disabled" });
    await page.close();
  }, 120_000);
});
