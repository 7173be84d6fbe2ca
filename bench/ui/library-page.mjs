// The library page with 1000 crosshairs in Chromium: from the rail's Library button to the
// first screenful of cards painted, and typing in the search box (key press to the
// filtered grid painted), dark theme, 1240 × 860.
// Run: node bench/ui/library-page.mjs   (after `npm ci` in web/)
import { summary, withServedPages } from "../web-page.mjs";

const SWITCHES = 20;
const WARM_UP = 3;
const QUERY = "cross 1";

/** Resolves after the next frame has been painted. */
function afterPaint() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

await withServedPages({ entries: ["index.html"] }, async (browser, origin) => {
  const context = await browser.newContext({ viewport: { width: 1240, height: 860 } });
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  // A library of 1000 of the user's own, stored as the page keeps it outside the program.
  await page.evaluate(async () => {
    const { largeLibraryFile } = await import("/e2e/libraryFixture.ts");
    localStorage.setItem("tarvex.library.v1", largeLibraryFile(1000));
    localStorage.setItem("tarvex.settings.v1", JSON.stringify({ theme: "dark", tutorialDone: true }));
  });
  await page.reload();
  await page.getByRole("heading", { name: "Crosshair Library" }).waitFor();
  await page.evaluate(`window.afterPaint = ${afterPaint.toString()}`);

  const switches = [];
  for (let i = 0; i < WARM_UP + SWITCHES; i += 1) {
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await page.locator('.app-content[data-page="settings"]').waitFor();
    const took = await page.evaluate(async () => {
      const start = performance.now();
      document.querySelector('.nav-rail button[aria-label="Library"]').click();
      await window.afterPaint();
      if (!document.querySelector(".card canvas")) throw new Error("no cards painted");
      return performance.now() - start;
    });
    if (i >= WARM_UP) switches.push(took);
  }

  const keys = [];
  const search = page.getByRole("searchbox", { name: "Search crosshairs" });
  for (let round = 0; round < 6; round += 1) {
    await search.fill("");
    await page.evaluate(() => window.afterPaint());
    await search.focus();
    for (const key of QUERY) {
      const took = await page.evaluate(async (key) => {
        const input = document.querySelector(".library-search input");
        const start = performance.now();
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        setter.call(input, input.value + key);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        await window.afterPaint();
        return performance.now() - start;
      }, key);
      if (round > 0) keys.push(took);
    }
  }
  const shown = await page.locator(".card").count();
  // The filtering itself, without React or the page: one search over the 1000.
  const filtering = await page.evaluate(async (query) => {
    const { visibleCrosshairs } = await import("/pages/library/libraryView.ts");
    const { libraryStore } = await import("/app/library.ts");
    const { crosshairs } = libraryStore.get();
    const times = [];
    for (let i = 0; i < 200; i += 1) {
      const start = performance.now();
      visibleCrosshairs(crosshairs, "__all", query.slice(0, 1 + (i % query.length)), "name");
      times.push(performance.now() - start);
    }
    return times;
  }, QUERY);
  console.log(`library page, 1000 crosshairs, dark (Chromium ${browser.version()}, sources in development mode)`);
  console.log(`  rail switch to the library page painted: ${summary(switches, 1)}`);
  console.log(`  filtering and sorting by name alone, per key: ${summary(filtering, 3)}`);
  console.log(`  search key to the filtered grid painted (typing "${QUERY}", ${shown} cards at the end): ${summary(keys, 1)}`);
});
