/*
 * Registers the overlay's commands, each a lambda capturing app by reference, so app must outlive
 * the table. config_argument reports a missing or unreadable config by throwing InvalidArgument,
 * which run_command turns into the invalid-arguments answer naming the key. Commands with nothing
 * to report answer JSON null.
 */
#include "app/overlay_commands.h"

#include "overlay/monitors.h"
#include "overlay/running_apps.h"

namespace tarvex {
namespace {

// Presence is checked before parsing so a missing config gets its own message; any error text from
// read_overlay_config is rethrown under the key config.
OverlayConfig config_argument(const Invocation& call) {
    constexpr std::string_view key = "config";
    if (!arg_value(call, key)) {
        throw InvalidArgument{std::string(key), "missing required key config"};
    }
    auto read = read_overlay_config(*call.args, json_pointer_child("", key));
    if (auto* error = std::get_if<std::string>(&read)) {
        throw InvalidArgument{std::string(key), std::move(*error)};
    }
    return std::get<OverlayConfig>(std::move(read));
}

}  // namespace

void register_overlay_commands(CommandTable& table, App& app) {
    table.define("hotkeys_pause", [&app](const Invocation& call) -> CommandResult {
        app.overlay.hotkeys_paused.exchange(arg_bool(call, "paused"));
        return Json(nullptr);
    });
    table.define("list_monitors", [&app](const Invocation&) -> CommandResult {
        return monitors_json(enumerate_monitors(app.system));
    });
    table.define("overlay_status", [&app](const Invocation&) -> CommandResult {
        // elevated is overwritten here with the process's current rights, queried again on every
        // call.
        OverlayStatus status = read_overlay_status(app.overlay);
        status.elevated = app.system.process_elevated();
        return to_json(status);
    });
    table.define("overlay_configure", [&app](const Invocation& call) -> CommandResult {
        replace_overlay_config(app.overlay, config_argument(call));
        return Json(nullptr);
    });
    table.define("list_running_apps", [&app](const Invocation&) -> CommandResult {
        return list_running_apps(app.system);
    });
    table.define("overlay_set_nudge", [&app](const Invocation& call) -> CommandResult {
        const std::int32_t x = arg_i32(call, "x");
        const std::int32_t y = arg_i32(call, "y");
        store_nudge(app.overlay, x, y);
        return Json(nullptr);
    });
}

}  // namespace tarvex
