#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace tarvex::e2e {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// How a test failure names a colour: #rrggbb.
void PrintTo(const Rgb& colour, std::ostream* out);

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;  // inclusive
    int bottom = 0;
    bool operator==(const Box&) const = default;
    // Twice the centre, so that an even-sized box keeps its half pixel.
    std::pair<int, int> doubled_centre() const { return {left + right, top + bottom}; }
};

// The whole screen as the compositor shows it.
class Screenshot {
  public:
    // Captures the screen of the private desktop (scripts/with-desktop or with-wayland); the
    // picture is kept at `png` as an artifact.
    static std::optional<Screenshot> capture(const std::filesystem::path& png);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;
    // The bounding box of the pixels within `area` that are close to `colour`.
    std::optional<Box> find(Rgb colour, const Box& area, int tolerance = 40) const;
    // The pixels of `area`, for comparing two screenshots.
    std::vector<Rgb> pixels(const Box& area) const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

// A few points of the screen read every few milliseconds, straight from the private
// desktop's screen file, on a thread of its own: for what shows only for a moment, such as
// a window's first frames. Each change is kept with the time it was seen.
class ScreenSampler {
  public:
    struct Sample {
        std::chrono::system_clock::time_point at;
        std::vector<Rgb> colours;  // one per point
    };

    explicit ScreenSampler(std::vector<std::pair<int, int>> points);
    ~ScreenSampler();
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;

    // Ends the sampling; the first sample is the screen as it was when it began. Empty
    // when the screen file cannot be read.
    std::vector<Sample> stop();

  private:
    std::vector<std::pair<int, int>> points_;
    std::vector<Sample> samples_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tarvex::e2e
