/*
 * Binds arcade_open and arcade_close to the arcade window; each body blocks on the window's future
 * with get(), answering null, or for open an error built from the host's reason.
 */
#include "app/arcade_commands.h"

#include "overlay/foreground.h"

namespace tarvex {

void register_arcade_commands(CommandTable& table, App& app, ArcadeWindow& arcade) {
    table.define("arcade_open", [&app, &arcade](const Invocation&) -> CommandResult {
        // Probed before opening, so the arcade opens over whatever window was in front.
        const WindowHandle in_front = probe_foreground_window(app.system).hwnd;
        if (HostStatus error = arcade.open(in_front).get())
            return CommandError{std::string(kArcadeOpenFailed) + *error};
        return Json(nullptr);
    });
    table.define("arcade_close", [&arcade](const Invocation&) -> CommandResult {
        arcade.close().get();
        return Json(nullptr);
    });
}

}  // namespace tarvex
