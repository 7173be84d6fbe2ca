#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "desktop.h"
#include "screenshot.h"

namespace tarvex::e2e {

// The screen of the private desktop; the overlay is centred on it.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// Where a window is on the screen.
struct Area {
    int x = 0;
    int y = 0;
    int width = kScreenWidth;
    int height = kScreenHeight;
};

// The program name the watcher sees for the stand-in game (its binary, X11TestWindow,
// lower-cased).
inline const std::string kGameName = "x11testwindow";

// The stand-in game's colour, which a see-through window shows.
constexpr Rgb kGameWhite{0xff, 0xff, 0xff};

// A stand-in game: a plain white window, over the whole screen unless told otherwise,
// open until destroyed.
class Game {
  public:
    explicit Game(Area area = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

  private:
    FILE* pipe_ = nullptr;
};

// Waits for the stand-in game's window and makes it the active window, as a player would
// by clicking it; nullopt when it never shows or never comes in front.
std::optional<std::uint32_t> game_in_front(XProbe& x);

// A key held for a moment: the hotkey poller samples the keyboard every few
// milliseconds, and a press it never sees would be lost.
bool tap(const std::string& key);

}  // namespace tarvex::e2e
