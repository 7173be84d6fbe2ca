// The main window's start in Chromium: from the page load to the library page painted,
// with the 129 built-ins in the dark theme, and the part of it after the library was read.
// Run: node bench/ui/main-window-load.mjs   (after `npm ci` in web/)
import { summary, withServedPages } from "../web-page.mjs";

const LOADS = 20;
const WARM_UP = 3;

/** Runs before the page: notes when the library page is first in the document and painted. */
function watchLibraryPage() {
  localStorage.setItem("tarvex.settings.v1", JSON.stringify({ theme: "dark", tutorialDone: true }));
  localStorage.removeItem("tarvex.library.v1");
  const observer = new MutationObserver(() => {
    if (!document.querySelector('.app-content[data-page="library"]')) return;
    observer.disconnect();
    requestAnimationFrame(() =>
      setTimeout(() => {
        window.libraryPainted = performance.now();
      }, 0),
    );
  });
  observer.observe(document, { childList: true, subtree: true });
}

await withServedPages({ entries: ["index.html"] }, async (browser, origin) => {
  const context = await browser.newContext({ viewport: { width: 1240, height: 860 } });
  await context.addInitScript(watchLibraryPage);
  const page = await context.newPage();
  const fromLoad = [];
  const fromRead = [];
  for (let i = 0; i < WARM_UP + LOADS; i += 1) {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.libraryPainted !== undefined);
    const [painted, read] = await page.evaluate(() => [
      window.libraryPainted,
      performance.getEntriesByName("tarvex:library-read")[0]?.startTime,
    ]);
    if (i < WARM_UP) continue;
    fromLoad.push(painted);
    fromRead.push(painted - read);
  }
  console.log(`main window start, 129 built-ins, dark (Chromium ${browser.version()}, sources in development mode)`);
  console.log(`  page load to the library page painted: ${summary(fromLoad, 1)}`);
  console.log(`  library read to the library page painted: ${summary(fromRead, 1)}`);
});
