/*
 * Turns the private desktop's screen file into a PNG artifact and a binary PPM with ImageMagick's
 * convert, then reads the PPM into a row-major vector of Rgb. The other methods read that vector
 * through at. find and pixels take a Box whose edges are both inclusive; find clamps it to the
 * screen, while pixels does not.
 */
#include "screenshot.h"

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
    // When the screen variable is unset or convert exits nonzero, the result is nullopt, not an
    // empty shot.
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    Screenshot shot;
    in >> magic >> shot.width_ >> shot.height_ >> max;
    // Skips the single whitespace byte that ends the P6 header; without it, every pixel would be
    // read one byte off.
    in.get();
    // Only 8-bit binary PPM is accepted, which the -depth 8 in the command asks for.
    if (!in || magic != "P6" || max != 255)
        return std::nullopt;
    // Three bytes per pixel: 1920 x 1080 gives 6,220,800 bytes.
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
    // The PPM is removed only on success; each early return leaves it behind.
    std::filesystem::remove(ppm);
    return shot;
}

Rgb Screenshot::at(int x, int y) const {
    // Pixel (x, y) sits at y * width + x. There is no bounds check, so callers keep x and y inside
    // the screen.
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

std::optional<Box> Screenshot::find(Rgb colour, const Box& area, int tolerance) const {
    std::optional<Box> box;
    for (int y = std::max(area.top, 0); y <= std::min(area.bottom, height_ - 1); ++y) {
        for (int x = std::max(area.left, 0); x <= std::min(area.right, width_ - 1); ++x) {
            const Rgb p = at(x, y);
            // The tolerance applies to each channel alone. With 40, (0x50, 0xff, 0x70) matches
            // (0x38, 0xf2, 0x8b), since the channels differ by 24, 13 and 27.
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
    // nullopt when no pixel in the area matches.
    return box;
}

std::vector<Rgb> Screenshot::pixels(const Box& area) const {
    std::vector<Rgb> out;
    // Rows run top to bottom and each row left to right, so a 121 x 121 box yields 14,641 pixels.
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x)
            out.push_back(at(x, y));
    }
    return out;
}

}  // namespace tarvex::e2e
