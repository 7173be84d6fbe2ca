// What scrolling a grid of cards costs in a bare WebKit window of the main window's size,
// drawn in software as the main window is, by how the grid scrolls: in a box of its own
// (as the library page scrolls it), the same with plain cards, as the document with the
// window's frame fixed around it, and as the document with nothing fixed; beside them, a
// frame that paints nothing and one that repaints the whole view. The layouts take turns,
// three rounds each. Run on a desktop:
//   scripts/with-desktop --compositor -- build/app/bench/host/scroll_paint_bench
//
// Without compositing, WebKitGTK 2.50 repaints all that a scroll moves: a box's scroll
// costs about what repainting the whole box costs, the cards' own drawing the smaller part
// of it, and scrolling the document copies no pixels either: it is no cheaper, and with
// a frame fixed around it, it repaints the whole view.
#include "bare_page.h"

namespace {

// The page lays out a title bar, rail, side panel, header and 400 cards as the library
// page does, scrolls each layout from top to bottom at 2400 px/s, and reports the figures
// in its title, then "done".
constexpr const char* kPage = R"HTML(<!doctype html>
<style>
:root { --bg:#0e0f12; --bg-2:#121317; --panel:#16171b; --line:#24252b; --text:#e8e9ec;
  --card-art: radial-gradient(120% 90% at 50% 40%, #23252c 0%, #18191e 60%, #141519 100%); }
html, body { margin:0; background:var(--bg-2); color:var(--text); font:13px sans-serif }
.title { display:flex; gap:10px; align-items:center; height:36px; padding-left:14px;
  border-bottom:1px solid var(--line); background:var(--bg) }
.rail { box-sizing:border-box; width:64px; border-right:1px solid var(--line); background:var(--bg) }
.rail b { display:block; height:44px; margin:10px 8px; border-radius:8px; background:var(--panel) }
.side { box-sizing:border-box; width:340px; padding:16px 18px; border-left:1px solid var(--line);
  background:var(--panel) }
.side canvas { display:block; width:100%; height:220px; border:1px solid var(--line); border-radius:10px }
.side p { margin:10px 0 }
.head { padding:24px 24px 0 28px; background:var(--bg-2) }
.head h1 { margin:0; font-size:22px }
.chips { display:flex; gap:6px; margin:18px 0 14px }
.chips span { height:30px; padding:0 12px; border-radius:15px; background:var(--panel); line-height:30px }
.grid { display:grid; grid-template-columns:repeat(auto-fill, minmax(150px, 1fr));
  grid-auto-rows:max-content; gap:12px; padding:2px 12px 28px 2px }
.card { overflow:hidden; border:1px solid var(--line); border-radius:10px; background:var(--panel) }
.art { position:relative; aspect-ratio:1.3 / 1; background:var(--card-art) }
.art canvas { position:absolute; inset:0; width:100%; height:100% }
.name { padding:8px 10px; overflow:hidden; font-size:12.5px; font-weight:600; text-align:center;
  text-overflow:ellipsis; white-space:nowrap }

/* The grid scrolls in a box of its own, the frame laid out around it. */
body.box .frame { position:fixed; inset:0; display:flex; flex-direction:column }
body.box .row { display:flex; flex:1; min-height:0 }
body.box .main { display:flex; flex:1; flex-direction:column; min-width:0 }
body.box .grid { flex:1; min-height:0; margin:0 12px 0 28px; overflow-y:auto }
body.box .side { flex:none }
/* Cards without the gradient, thumbnail, name and rounded corners. */
body.plain .art { background:#18191e }
body.plain .art canvas { display:none }
body.plain .name { visibility:hidden }
body.plain .card { border-radius:0 }

/* The document scrolls, the frame fixed around the grid. */
body.fixed .title { position:fixed; top:0; right:0; left:0; z-index:2 }
body.fixed .rail { position:fixed; top:37px; bottom:0; left:0; z-index:2 }
body.fixed .side { position:fixed; top:37px; right:0; bottom:0; z-index:2 }
body.fixed .head { position:fixed; top:37px; right:340px; left:64px; z-index:1 }
body.fixed .grid { margin:190px 352px 0 92px }

/* The document scrolls, nothing fixed. */
body.document .title, body.document .rail, body.document .side, body.document .head { display:none }
body.document .grid { margin:0 352px 0 92px }
</style>
<body class=box>
<div class=frame>
  <div class=title><b>Tarvex</b><span>Crosshair on · Auto · Screen #1 · All apps</span></div>
  <div class=row>
    <div class=rail><b></b><b></b><b></b><b></b><b></b></div>
    <div class=main>
      <div class=head><h1>Crosshair Library</h1>
        <div class=chips><span>All crosshairs 400</span><span>Favorites 0</span><span>Cross 120</span><span>Dot 80</span></div></div>
      <div class=grid id=grid></div>
    </div>
    <div class=side><canvas id=preview width=300 height=220></canvas>
      <p><b>Crosshair 1</b></p><p>Active crosshair</p><p>Scale 100 % · Opacity 100 %</p>
      <p>Author: you</p><p>Category: Cross</p><p>Size: 24 × 24 px · 2 layers</p></div>
  </div>
</div>
<script>
const drawCross = (canvas, i) => {
  const ctx = canvas.getContext("2d");
  const x = canvas.width / 2, y = canvas.height / 2;
  ctx.strokeStyle = `hsl(${(i * 37) % 360} 90% 60%)`;
  ctx.lineWidth = 2;
  ctx.beginPath();
  for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
    ctx.moveTo(x + dx * 4, y + dy * 4);
    ctx.lineTo(x + dx * 14, y + dy * 14);
  }
  ctx.stroke();
};
for (let i = 0; i < 400; i++) {
  const card = document.createElement("div");
  card.className = "card";
  card.innerHTML = `<div class=art><canvas width=200 height=154></canvas></div><div class=name>Crosshair ${i + 1}</div>`;
  grid.append(card);
  drawCross(card.querySelector("canvas"), i);
}
drawCross(preview, 3);

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))].toFixed(1);
};
// Each frame's interval, and its rendering and painting: they run in the task that runs
// the frame's callbacks, so they end at the first task after it. `step` changes the page
// for the next frame and says whether to go on.
const frames = async (step) => {
  const intervals = [], work = [];
  let last = await frame();
  const start = last;
  for (;;) {
    const now = await frame();
    const turn = performance.now();
    setTimeout(() => work.push(performance.now() - turn), 0);
    intervals.push(now - last);
    last = now;
    if (!step(now - start, intervals.length)) break;
  }
  await wait(50);
  return { intervals, work };
};
const show = async (layout) => {
  document.body.className = layout;
  grid.scrollTop = 0;
  document.scrollingElement.scrollTop = 0;
  await wait(500);
};
// Paced by the clock, as the main window benchmark scrolls the library.
const scroll = async (layout) => {
  await show(layout);
  const scroller = layout.startsWith("box") ? grid : document.scrollingElement;
  return frames((elapsed) => {
    const end = scroller.scrollHeight - scroller.clientHeight;
    scroller.scrollTop = Math.min(end, (elapsed * 2400) / 1000);
    return scroller.scrollTop < end;
  });
};
const still = async (repaint) => {
  await show("document");
  return frames((elapsed, count) => {
    if (repaint) document.body.style.background = count % 2 ? "#121317" : "#131418";
    return count < 120;
  });
};
const runs = [
  ["the grid scrolled in a box of its own (as the library page scrolls it)", () => scroll("box")],
  ["the same with plain cards (no gradient, thumbnail, name or rounded corners)", () => scroll("box plain")],
  ["the grid scrolled as the document, the frame fixed around it", () => scroll("fixed")],
  ["the grid scrolled as the document, nothing fixed", () => scroll("document")],
  ["no scroll, nothing painted", () => still(false)],
  ["no scroll, the whole view repainted", () => still(true)],
];
(async () => {
  await wait(1500);
  const results = runs.map(() => ({ intervals: [], work: [] }));
  for (let round = 0; round < 3; round++) {
    for (const [i, [, run]] of runs.entries()) {
      const { intervals, work } = await run();
      results[i].intervals.push(...intervals);
      results[i].work.push(...work);
    }
  }
  document.body.style.background = "";
  for (const [i, [name]] of runs.entries()) {
    const { intervals, work } = results[i];
    document.title = `${name}: frame interval median ${percentile(intervals, 0.5)} ms, p95 ${percentile(intervals, 0.95)} ms; ` +
      `rendering and painting median ${percentile(work, 0.5)} ms, p95 ${percentile(work, 0.95)} ms (${intervals.length} frames)`;
    await wait(10);
  }
  document.title = "done";
})();
</script>)HTML";

}  // namespace

int main(int argc, char** argv) {
    tarvex::bench::run_bare_page(argc, argv, kPage, ", 400 cards at 2400 px/s");
}
