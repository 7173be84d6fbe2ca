#pragma once

#include <cstdio>
#include <string>

namespace tarvex::e2e {

// The screen of the private desktop; the overlay is centred on it.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// A stand-in game: a plain white window over the whole screen, open until destroyed.
class Game {
  public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

  private:
    FILE* pipe_ = nullptr;
};

// A key held for a moment: the hotkey poller samples the keyboard every few
// milliseconds, and a press it never sees would be lost.
bool tap(const std::string& key);

}  // namespace tarvex::e2e
