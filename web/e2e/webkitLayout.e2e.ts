import { describe, it } from "vitest";
import { artifactPath } from "./artifacts";
import { DesktopProgram } from "./desktopProgram";
import { fakeHostScript } from "./fakeHost";
import { SIZES, THEMES, sweepLayout, type LayoutEngine } from "./layoutSweep";
import { WebKitPage } from "./webkitPage";

/*
 * The layout check over every surface of the main window (layoutSweep.ts), in the program's
 * own window and engine (WebKitGTK) on a private desktop: the page runs on the stand-in
 * host, clicked and typed into as a user does, with the tooltips GTK draws over it.
 */

// The four looks run side by side, each in a program of its own; the time limit leaves
// room for a machine busy with builds.
describe.concurrent("the main window's layout in WebKitGTK", () => {
  for (const [width, height] of SIZES) {
    for (const theme of THEMES) {
      const look = `${theme}-${width}x${height}`;
      it(`fits every page, dialog, popover and menu at ${width} x ${height} in the ${theme} theme`, async ({ expect }) => {
        const program = await DesktopProgram.start();
        const screenshots: Promise<void>[] = [];
        try {
          await program.pageReady("main");
          const page = new WebKitPage(program);
          await page.resize(width, height);
          const engine = await webkitgtk(page, screenshots);
          // Every fault in the message: the comparison alone shows a few.
          const faults = await sweepLayout(engine, look, theme);
          expect(faults, faults.join("\n")).toEqual([]);
        } finally {
          await Promise.allSettled(screenshots);
          await program.stop();
        }
      }, 900_000);
    }
  }
});

/** The program's window as the sweep drives it; screenshots are written while it goes on. */
async function webkitgtk(page: WebKitPage, screenshots: Promise<void>[]): Promise<LayoutEngine> {
  const frame = await page.evaluate(() => ({ left: screenX, top: screenY, width: innerWidth, height: innerHeight }));
  return {
    page,
    async load(host) {
      // The page loads anew: what is marked here is gone once it has.
      await page.evaluate(() => void Object.assign(window, { layoutSweepLeft: true }));
      await page.program.preload(page.window, fakeHostScript(host));
      await page.until("the page on the stand-in host", () =>
        page.evaluate(() => !("layoutSweepLeft" in window) && "fakeHost" in window && document.querySelector("nav") !== null),
      );
      await page.getByRole("navigation", { name: "Pages" }).waitFor();
      // The crosshair's window stands in the middle of the screen, over the main window:
      // off from the tray, as a user turns it off, now that no page of the host's turns it on.
      const state = (await page.program.request({ op: "state" })).value as { enabled: boolean };
      if (state.enabled) await page.program.request({ op: "tray-menu", id: "toggle" });
    },
    async screenshot(name) {
      screenshots.push(page.screenshot(artifactPath("ui", `webkitgtk-${name}`), frame));
    },
    async overlays() {
      const tooltip = await page.tooltip();
      return tooltip ? [{ ...tooltip, label: `the tooltip "${tooltip.text}"` }] : [];
    },
  };
}
