#pragma once

#include <optional>
#include <string>
#include <string_view>

// Xlib's display, without its macros.
typedef struct _XDisplay Display;

namespace tarvex::gtk {

// How WebKit draws a transparent window (the overlay) onto the screen.
enum class TransparentPipeline {
    // WebKit composites the page's layers with OpenGL, a full frame each time.
    kComposited,
    // The web process paints only what changed, with the CPU, and the window shows it.
    kDirect,
};

struct PipelineChoice {
    TransparentPipeline pipeline;
    std::string reason;
};

// The renderer string of the display's OpenGL (GL_RENDERER through EGL), nullopt when
// the display offers none.
std::optional<std::string> gl_renderer(Display* display);

// Whether a GL renderer draws with the CPU (llvmpipe, softpipe, the software rasterizer).
bool is_software_renderer(std::string_view renderer);

// Compositing a window's every frame is what a GPU does for free and what costs a
// software renderer a CPU core; drawing only what changed costs the CPU little either way,
// but only a pipeline that leaves no stale pixel is chosen.
PipelineChoice choose_transparent_pipeline(const std::optional<std::string>& renderer);

// "composited" or "direct", as the log and the benchmarks name them.
std::string_view pipeline_name(TransparentPipeline pipeline);
std::optional<TransparentPipeline> pipeline_named(std::string_view name);

}  // namespace tarvex::gtk
