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

bool tap(const std::string& key) {
    return std::system(("xdotool keydown " + key + " sleep 0.1 keyup " + key).c_str()) == 0;
}

}  // namespace tarvex::e2e
