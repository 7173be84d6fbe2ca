// Picture files made on the spot: a few kilobytes each that describe pictures costing
// hundreds of megabytes or gigabytes once decoded, for the tests and benchmarks of what
// pictures may cost the program. Nothing this large is kept in the repository.
#pragma once

#include <string>

#include "screenshot.h"

namespace tarvex::e2e {

// A PNG of one colour: a palette picture whose pixel data compresses a thousandfold.
std::string still_png(int width, int height, Rgb colour);

// An animated PNG of `frames` frames, each covering the whole picture, in turn red, green
// and blue, shown 100 ms each.
std::string animated_png(int width, int height, int frames);

// An animated GIF of `frames` frames, each covering the whole picture, red and green in
// turn, shown 100 ms each.
std::string animated_gif(int width, int height, int frames);

// A data URL of the bytes, base64 encoded.
std::string data_url(const std::string& media_type, const std::string& bytes);

}  // namespace tarvex::e2e
