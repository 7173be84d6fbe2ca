// The main window with a huge library in Chromium, as it runs in the program (a stand-in
// host answers the file reads): for 10 000, 50 000 and 100 000 crosshairs, the time from
// each library operation (select, favourite, rename, delete, search key, page switch) to
// the next painted frame, the longest task within the save that follows, and the memory
// the page holds (JavaScript heap and DOM nodes after a collection).
// Run: node bench/ui/huge-library.mjs [count...]   (after `npm ci` in web/)
import { summary, withServedPages } from "../web-page.mjs";

const COUNTS = process.argv.slice(2).map(Number).filter((n) => n > 0);
const SIZES = COUNTS.length > 0 ? COUNTS : [10_000, 50_000, 100_000];
const ROUNDS = 5;

/** The host the page talks to: library.json is a generated library of `count`, the rest answers null. */
function fakeHost(count) {
  const files = new Map();
  let generated;
  const library = async () => {
    generated ??= (await import("/e2e/libraryFixture.ts")).largeLibraryFile(count);
    return generated;
  };
  window.__TARVEX__ = {
    invoke: async (command, args, text) => {
      if (command === "plugin:fs|exists") return args.path === "library.json" || files.has(args.path);
      if (command === "plugin:fs|read_text_file") return files.get(args.path) ?? (args.path === "library.json" ? library() : null);
      if (command === "plugin:fs|write_text_file") files.set(args.path, (args.append ? files.get(args.path) : "") + text);
      if (command === "plugin:fs|rename") files.set(args.to, files.get(args.from));
      if (command === "runtime_info") return { platform: "linux" };
      return null;
    },
    listen: async () => () => {},
    emitTo: async () => {},
    version: async () => "1.0.0",
  };
  localStorage.setItem("tarvex.settings.v1", JSON.stringify({ theme: "dark", tutorialDone: true }));
  // Long tasks, for the saves that follow an operation.
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
}

function helpers() {
  window.afterPaint = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  window.timed = async (action) => {
    const start = performance.now();
    await action();
    await window.afterPaint();
    return performance.now() - start;
  };
  /** The longest task from `since` until the save has had its time. */
  window.longestTaskSince = async (since) => {
    await new Promise((resolve) => setTimeout(resolve, 700));
    return Math.max(0, ...window.longTasks.filter((task) => task.start >= since).map((task) => task.duration));
  };
}

async function memory(client) {
  await client.send("HeapProfiler.collectGarbage");
  await client.send("HeapProfiler.collectGarbage");
  const { metrics } = await client.send("Performance.getMetrics");
  const value = (name) => metrics.find((metric) => metric.name === name)?.value ?? 0;
  return { heap: value("JSHeapUsedSize") / 1024 / 1024, nodes: value("Nodes") };
}

await withServedPages({ entries: ["index.html"] }, async (browser, origin) => {
  console.log(`huge library (Chromium ${browser.version()}, sources in development mode), per operation: time to the next paint; in brackets the longest task of the save after it`);
  const base = [];
  for (const count of SIZES) {
    const context = await browser.newContext({ viewport: { width: 1240, height: 860 } });
    const page = await context.newPage();
    page.setDefaultTimeout(600_000);
    const client = await context.newCDPSession(page);
    await client.send("Performance.enable");
    await page.addInitScript(fakeHost, count);
    const loadStart = Date.now();
    await page.goto(`${origin}/index.html`);
    await page.locator(".library-head .page-title").waitFor();
    await page.locator(".card canvas").first().waitFor();
    const loaded = Date.now() - loadStart;
    await page.evaluate(helpers);
    await page.evaluate(() => window.afterPaint());
    const before = await memory(client);

    const figures = {};
    const record = (name, took, save) => {
      (figures[name] ??= { took: [], save: [] }).took.push(took);
      figures[name].save.push(save);
    };
    for (let round = 0; round < ROUNDS; round += 1) {
      const op = async (name, body) => {
        const since = await page.evaluate(() => performance.now());
        const took = await page.evaluate(body, round);
        const save = await page.evaluate((at) => window.longestTaskSince(at), since);
        record(name, took, save);
      };
      await op("select a card", (n) => window.timed(() => document.querySelectorAll(".card")[3 + n].click()));
      await op("favourite a card", (n) => window.timed(() => document.querySelectorAll(".card .card-star")[5 + n].click()));
      await op("rename", async (n) => {
        const { libraryActions, libraryStore } = await import("/app/library.ts");
        const id = libraryStore.get().activeId;
        return window.timed(() => libraryActions.update(id, (c) => ({ ...c, name: `Renamed ${n}` })));
      });
      await op("delete", async () => {
        const { libraryActions, libraryStore } = await import("/app/library.ts");
        const id = libraryStore.get().crosshairs[1].id;
        return window.timed(() => libraryActions.remove(id));
      });
      await op("search key", (n) =>
        window.timed(() => {
          const input = document.querySelector(".library-search input");
          const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
          setter.call(input, n % 2 === 0 ? "cross 1" : "");
          input.dispatchEvent(new Event("input", { bubbles: true }));
        }),
      );
      await page.locator('.nav-rail button[aria-label="Settings"]').click();
      await page.locator('.app-content[data-page="settings"]').waitFor();
      await op("page switch to the library", () =>
        window.timed(() => document.querySelector('.nav-rail button[aria-label="Library"]').click()),
      );
    }
    const after = await memory(client);
    console.log(`${count} crosshairs: loaded and painted in ${loaded} ms; JS heap ${before.heap.toFixed(1)} MiB, ${before.nodes} DOM nodes (after the operations ${after.heap.toFixed(1)} MiB, ${after.nodes} nodes)`);
    for (const [name, { took, save }] of Object.entries(figures)) {
      console.log(`  ${name}: ${summary(took, 1)} [save ${summary(save, 0)}]`);
    }
    base.push({ count, heap: before.heap });
    await context.close();
  }
  if (base.length > 1) {
    const first = base[0];
    const last = base.at(-1);
    const perTenThousand = ((last.heap - first.heap) / (last.count - first.count)) * 10_000;
    console.log(`JS heap growth: ${perTenThousand.toFixed(1)} MiB per 10 000 crosshairs`);
  }
});
