// What a frame costs the page thread in a bare WebKit window of the main window's size,
// drawn in software as the main window is: a frame that repaints the whole view, one that
// repaints a small box, and one with nothing to paint; and the frames after a focused text
// field's text is set from a script, after text is typed into it, and as it is emptied and
// typed into again. Run on a desktop:
//   scripts/with-desktop --compositor -- build/app/bench/host/paint_floor_bench
//
// Each frame's update is drawn into a new shared bitmap the size of the bounds of what
// changed, so the whole view's repaint costs the same whatever the page shows: the floor
// under any change in the main window that reaches from one side of it to the other.
#include "bare_page.h"

namespace {

// The page times its own frames (from a change to the first task after the frame that
// paints it) and reports the medians in its title, then "done".
constexpr const char* kPage = R"HTML(<!doctype html>
<body style="margin:0;background:#202227;font:14px sans-serif">
<div id=box style="width:40px;height:20px;background:#3a3d45"></div>
<input id=field style="margin:20px;width:300px" value="search">
<script>
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
const median = async (change) => {
  const times = [];
  for (let i = 0; i < 21; i++) {
    await wait(40);
    const start = performance.now();
    change(i);
    await painted();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[10].toFixed(1);
};
(async () => {
  await wait(1500);
  const lines = [];
  lines.push(`whole view repainted: median ${await median((i) => document.body.style.background = i % 2 ? "#202227" : "#212328")} ms`);
  lines.push(`a 40 x 20 box repainted: median ${await median((i) => box.style.background = i % 2 ? "#3a3d45" : "#3b3e46")} ms`);
  lines.push(`nothing to paint: median ${await median(() => {})} ms`);
  field.focus();
  lines.push(`a focused field's text set from a script: median ${await median((i) => field.value = i % 2 ? "search" : "searcj")} ms`);
  lines.push(`a letter typed into a focused field: median ${await median((i) => document.execCommand(i % 2 ? "delete" : "insertText", false, "x"))} ms`);
  // Between empty and not, WebKitGTK repaints the whole view, as a search key that empties
  // the search field does.
  lines.push(`a focused field emptied, or typed into when empty: median ${await median((i) => {
    if (i % 2) return document.execCommand("insertText", false, "search");
    field.select();
    document.execCommand("delete");
  })} ms`);
  for (const line of lines) {
    document.title = line;
    await wait(10);
  }
  document.title = "done";
})();
</script>)HTML";

}  // namespace

int main(int argc, char** argv) {
    tarvex::bench::run_bare_page(argc, argv, kPage, "");
}
