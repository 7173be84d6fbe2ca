#include "platform/gtk/transparent_pipeline.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace tarvex::gtk {

std::optional<std::string> gl_renderer(Display* x_display) {
    EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x_display));
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return std::nullopt;
    // The display stays initialised: WebKit opens the same one and terminating it would
    // pull it from under WebKit too.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return std::nullopt;
    const std::array<EGLint, 7> config_attributes{
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, config_attributes.data(), &config, 1, &configs) || configs < 1)
        return std::nullopt;
    const std::array<EGLint, 3> context_attributes{EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes.data());
    if (context == EGL_NO_CONTEXT)
        return std::nullopt;
    const std::array<EGLint, 5> surface_attributes{EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes.data());
    std::optional<std::string> renderer;
    if (surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
        if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
            renderer = text;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
    return renderer;
}

bool is_software_renderer(std::string_view renderer) {
    std::string lower(renderer);
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view software : {"llvmpipe", "softpipe", "software rasterizer", "swrast"}) {
        if (lower.find(software) != std::string::npos)
            return true;
    }
    return false;
}

PipelineChoice choose_transparent_pipeline(const std::optional<std::string>& renderer) {
    // Without compositing, WebKitGTK's Skia build lays each update of the page over its
    // copy of the view (source-over) instead of replacing that part of it, so no pixel of
    // a transparent view ever turns more transparent, on a quiet machine as on a busy one:
    // a crosshair that moves leaves a trail and a translucent edge redrawn turns opaque.
    // That costs more than CPU time, so it is chosen on no machine, the cheaper one where
    // the GL renderer is software included.
    if (!renderer)
        return {TransparentPipeline::kComposited,
                "the display offers no OpenGL and drawing without compositing leaves stale "
                "pixels"};
    if (is_software_renderer(*renderer))
        return {TransparentPipeline::kComposited,
                "the OpenGL renderer \"" + *renderer +
                    "\" draws with the CPU, but drawing without compositing leaves stale pixels"};
    return {TransparentPipeline::kComposited, "the OpenGL renderer \"" + *renderer + "\" is a GPU"};
}

std::string_view pipeline_name(TransparentPipeline pipeline) {
    return pipeline == TransparentPipeline::kComposited ? "composited" : "direct";
}

std::optional<TransparentPipeline> pipeline_named(std::string_view name) {
    if (name == "composited")
        return TransparentPipeline::kComposited;
    if (name == "direct")
        return TransparentPipeline::kDirect;
    return std::nullopt;
}

}  // namespace tarvex::gtk
