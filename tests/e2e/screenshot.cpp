#include "screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvex::e2e {

std::optional<Screenshot> Screenshot::capture(const std::filesystem::path& png) {
    std::filesystem::create_directories(png.parent_path());
    const std::filesystem::path ppm = std::filesystem::path(png).replace_extension(".ppm");
    // The screen as the private desktop keeps it in a file (see scripts/with-desktop); the
    // server's own GetImage would show transparent windows opaque.
    const char* screen = std::getenv("TARVEX_SCREEN_XWD");
    if (!screen)
        return std::nullopt;
    // Steps poll screenshots: one grab writes both the artifact and the pixels we read.
    const std::string command = "convert 'xwd:" + std::string(screen) + "' +set comment -write '" +
                                png.string() + "' -depth 8 'ppm:" + ppm.string() + "'";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    Screenshot shot;
    in >> magic >> shot.width_ >> shot.height_ >> max;
    in.get();
    if (!in || magic != "P6" || max != 255)
        return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(shot.width_) * shot.height_ * 3);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return std::nullopt;
    shot.pixels_.reserve(bytes.size() / 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        shot.pixels_.push_back({static_cast<std::uint8_t>(bytes[i]),
                                static_cast<std::uint8_t>(bytes[i + 1]),
                                static_cast<std::uint8_t>(bytes[i + 2])});
    }
    std::filesystem::remove(ppm);
    return shot;
}

void PrintTo(const Rgb& colour, std::ostream* out) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    *out << text;
}

Rgb Screenshot::at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

std::optional<Box> Screenshot::find(Rgb colour, const Box& area, int tolerance) const {
    std::optional<Box> box;
    for (int y = std::max(area.top, 0); y <= std::min(area.bottom, height_ - 1); ++y) {
        for (int x = std::max(area.left, 0); x <= std::min(area.right, width_ - 1); ++x) {
            const Rgb p = at(x, y);
            if (std::abs(p.r - colour.r) > tolerance || std::abs(p.g - colour.g) > tolerance ||
                std::abs(p.b - colour.b) > tolerance)
                continue;
            if (!box) {
                box = Box{x, y, x, y};
            } else {
                box->left = std::min(box->left, x);
                box->right = std::max(box->right, x);
                box->top = std::min(box->top, y);
                box->bottom = std::max(box->bottom, y);
            }
        }
    }
    return box;
}

std::vector<Rgb> Screenshot::pixels(const Box& area) const {
    std::vector<Rgb> out;
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x)
            out.push_back(at(x, y));
    }
    return out;
}

namespace {

// Where the pixels of an XWD file start and how they lie: its header is 25 big-endian
// 32-bit fields, then the colour map.
struct XwdLayout {
    std::size_t pixels = 0;
    std::size_t bytes_per_line = 0;
    std::size_t bytes_per_pixel = 0;
};

std::optional<XwdLayout> read_xwd_layout(std::ifstream& in) {
    unsigned char header[100];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return std::nullopt;
    const auto field = [&](int index) {
        const unsigned char* p = header + index * 4;
        return std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
    };
    // A 32-bit picture, least significant byte first: blue, green, red, unused.
    if (field(11) != 32 || field(7) != 0)
        return std::nullopt;
    return XwdLayout{field(0) + field(19) * 12, field(12), 4};
}

}  // namespace

ScreenSampler::ScreenSampler(std::vector<std::pair<int, int>> points) : points_(std::move(points)) {
    const char* screen = std::getenv("TARVEX_SCREEN_XWD");
    if (!screen)
        return;
    thread_ = std::thread([this, path = std::string(screen)] {
        std::ifstream in(path, std::ios::binary);
        const auto layout = read_xwd_layout(in);
        if (!layout)
            return;
        while (!stopping_) {
            Sample sample{std::chrono::system_clock::now(), {}};
            for (const auto& [x, y] : points_) {
                unsigned char bgrx[4] = {};
                in.seekg(static_cast<std::streamoff>(layout->pixels + y * layout->bytes_per_line +
                                                     x * layout->bytes_per_pixel));
                in.read(reinterpret_cast<char*>(bgrx), sizeof bgrx);
                sample.colours.push_back({bgrx[2], bgrx[1], bgrx[0]});
            }
            in.clear();
            if (samples_.empty() || samples_.back().colours != sample.colours)
                samples_.push_back(std::move(sample));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

ScreenSampler::~ScreenSampler() {
    stop();
}

std::vector<ScreenSampler::Sample> ScreenSampler::stop() {
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    return std::move(samples_);
}

}  // namespace tarvex::e2e
