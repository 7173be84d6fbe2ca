#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace tarvex::gtk {

// How the web views are set up so that three small pages cost little memory and no CPU
// at rest. Every part is on in the program; test builds can leave parts at WebKit's
// defaults, so that the host benchmark can print what each one buys.
struct WebTuning {
    // WebKit keeps as little as it can in its caches.
    bool small_caches = true;
    // Off: what no page uses (WebGL, media elements and streams, WebRTC, databases,
    // the back-forward cache).
    bool unused_features_off = true;
    // Each web process gives memory back once it grows well past its usual size: with
    // the monitor below off, nothing else tells it to.
    bool memory_limit = true;
    // No thread reads the system's free memory every second to warn the web processes.
    bool no_memory_monitor = true;
    // A page drawn with the GPU is painted on its web process's main thread: a painting
    // thread holds a GL context of its own, which costs more memory than the overlay's
    // small canvas costs to paint.
    bool no_painting_thread = true;
    // A composited page recomposites only the part of the window that changed: the
    // overlay's small crosshair then costs a fraction of a full-window frame, which a
    // software GL renderer pays in CPU time.
    bool composite_damage_only = true;

    // All parts on, but those named in a comma-separated list ("small-caches",
    // "unused-features-off", "memory-limit", "no-memory-monitor", "no-painting-thread",
    // "composite-damage-only").
    static WebTuning without(std::string_view names);
};

// The web context for all windows. Call once, before any web view exists.
WebKitWebContext* new_tuned_web_context(WebKitWebsiteDataManager* storage, const WebTuning& tuning);

// Makes composited frames of pages with these settings recomposite only what changed.
void composite_damage_only(WebKitSettings* settings);

// Applies the tuning to one set of page settings.
void tune_page_settings(WebKitSettings* settings, const WebTuning& tuning);

}  // namespace tarvex::gtk
