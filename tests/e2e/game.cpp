#include "game.h"

#include <cstdlib>
#include <stdexcept>

namespace tarvex::e2e {

Game::Game(Area area) {
    const std::string command =
        std::string("exec '") + GAME_WINDOW_PATH + "' --title 'stand-in game' --size " +
        std::to_string(area.width) + "x" + std::to_string(area.height) + " --at " +
        std::to_string(area.x) + "," + std::to_string(area.y) + " >/dev/null";
    // Close-on-exec: the program started later must not keep the game open.
    pipe_ = ::popen(command.c_str(), "we");
    if (!pipe_)
        throw std::runtime_error("cannot start the stand-in game");
}

Game::~Game() {
    ::pclose(pipe_);
}

std::optional<std::uint32_t> game_in_front(XProbe& x) {
    std::optional<std::uint32_t> window;
    if (!eventually([&] { return (window = x.find("stand-in game")).has_value(); }))
        return std::nullopt;
    const bool in_front = eventually([&] {
        if (x.active_window() == *window)
            return true;
        // Returns false after asking so the next try checks whether the activation took effect.
        std::system(("xdotool windowactivate " + std::to_string(*window)).c_str());
        return false;
    });
    return in_front ? window : std::nullopt;
}

bool tap(const std::string& key) {
    // True only when xdotool exits with status 0.
    return std::system(("xdotool keydown " + key + " sleep 0.1 keyup " + key).c_str()) == 0;
}

}  // namespace tarvex::e2e
