#include "platform/gtk/web_tuning.h"

#include <memory>

namespace tarvex::gtk {
namespace {

// WebKit weighs a web process by its resident set, shared library pages (some 150 MiB)
// included: a window's process usually holds 230 to 250 MiB. Past a third of the limit
// it lets go of caches at each check, every 30 s, and past half of it of its compiled
// scripts too, and collects garbage. Those clean-ups are kept for real growth: under a
// lower limit every process, the overlay's included, cleaned up at every check: that
// about doubled the web processes' time at rest and left memory no lower.
constexpr guint kMemoryLimitMiB = 1024;

using PressureSettings =
    std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)>;

bool listed(std::string_view names, std::string_view name) {
    while (!names.empty()) {
        const std::size_t comma = names.find(',');
        if (names.substr(0, comma) == name)
            return true;
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
    }
    return false;
}

}  // namespace

void composite_damage_only(WebKitSettings* settings) {
    // A WebKit that lacks the feature is left as it is.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) ==
            "UseDamagingInformationForCompositing")
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
}

WebTuning WebTuning::without(std::string_view names) {
    WebTuning tuning;
    tuning.small_caches = !listed(names, "small-caches");
    tuning.unused_features_off = !listed(names, "unused-features-off");
    tuning.memory_limit = !listed(names, "memory-limit");
    tuning.no_memory_monitor = !listed(names, "no-memory-monitor");
    tuning.no_painting_thread = !listed(names, "no-painting-thread");
    tuning.composite_damage_only = !listed(names, "composite-damage-only");
    return tuning;
}

WebKitWebContext* new_tuned_web_context(WebKitWebsiteDataManager* storage,
                                        const WebTuning& tuning) {
    // WebKit reads this once, when the first web context starts its processes; a value
    // the user set is kept.
    if (tuning.no_memory_monitor)
        g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
    // Each web process reads this from the environment it inherits as it starts.
    if (tuning.no_painting_thread)
        g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", FALSE);
    WebKitWebContext* context = nullptr;
    if (tuning.memory_limit) {
        const PressureSettings pressure(webkit_memory_pressure_settings_new(),
                                        &webkit_memory_pressure_settings_free);
        webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kMemoryLimitMiB);
        webkit_website_data_manager_set_memory_pressure_settings(pressure.get());
        context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                  storage, "memory-pressure-settings",
                                                  pressure.get(), nullptr));
    } else {
        context = webkit_web_context_new_with_website_data_manager(storage);
    }
    if (tuning.small_caches)
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

void tune_page_settings(WebKitSettings* settings, const WebTuning& tuning) {
    if (tuning.unused_features_off) {
        // Web Audio stays: the arcade's sounds are synthesised with it.
        webkit_settings_set_enable_webgl(settings, FALSE);
        webkit_settings_set_enable_media(settings, FALSE);
        webkit_settings_set_enable_mediasource(settings, FALSE);
        webkit_settings_set_enable_media_stream(settings, FALSE);
        webkit_settings_set_enable_media_capabilities(settings, FALSE);
        webkit_settings_set_enable_encrypted_media(settings, FALSE);
        webkit_settings_set_enable_webrtc(settings, FALSE);
        webkit_settings_set_enable_html5_database(settings, FALSE);
        webkit_settings_set_enable_page_cache(settings, FALSE);
    }
    if (tuning.composite_damage_only)
        composite_damage_only(settings);
}

}  // namespace tarvex::gtk
