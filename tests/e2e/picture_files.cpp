/*
 * Builds small picture files in memory for the tests: a one-colour PNG, an animated PNG that
 * cycles three colours, an animated GIF that alternates two, and a base64 data URL to carry any of
 * them. The PNG paths share png_start for the signature, header and palette, put_chunk for each
 * chunk's length and CRC, and palette_rows for the zlib-compressed pixel rows. GIF frames come
 * from LzwWriter through gif_frame_data. Both row builders keep their results in function-local
 * static maps keyed by size and index, so a repeated request reuses the bytes already made.
 */
#include "picture_files.h"

#include <zlib.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvex::e2e {
namespace {

// Writes the most significant byte first, the order PNG uses for lengths, sizes, sequence numbers
// and CRCs.
void put_be32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Writes the low byte first, the order GIF uses for screen and frame dimensions.
void put_le16(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

// The CRC covers the four-letter type and the data but not the length, and `kind` must point to at
// least four characters.
void put_chunk(std::string& out, const char* kind, const std::string& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(kind, 4) + data;
    out += body;
    put_be32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The compressed rows of a palette picture whose every pixel is `index`; the same rows
// serve every picture of that size, so they are compressed once.
const std::string& palette_rows(int width, int height, std::uint8_t index) {
    // An empty entry means the rows are not built yet, because compress2 never returns an empty
    // stream.
    static std::map<std::tuple<int, int, int>, std::string> made;
    auto& rows = made[{width, height, index}];
    if (!rows.empty())
        return rows;
    std::string raw;
    // Each row is one filter byte plus `width` index bytes, so a 3x2 picture has 8 raw bytes.
    raw.reserve(static_cast<std::size_t>(width + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.append(static_cast<std::size_t>(width), static_cast<char>(index));
    }
    // compressBound gives the worst case; compress2 then sets `size` to the real length, and the
    // string is cut to it below.
    uLongf size = compressBound(raw.size());
    rows.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(rows.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK)
        throw std::runtime_error("cannot compress picture rows");
    rows.resize(size);
    return rows;
}

std::string png_start(int width, int height, const std::vector<Rgb>& palette) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8-bit palette, no interlace
    put_chunk(out, "IHDR", header);
    std::string colours;
    for (const Rgb& colour : palette)
        colours +=
            {static_cast<char>(colour.r), static_cast<char>(colour.g), static_cast<char>(colour.b)};
    put_chunk(out, "PLTE", colours);
    return out;
}

// GIF's variable-length LZW, written as giflib writes it.
class LzwWriter {
  public:
    // With a minimum of 2, the clear code is 4, the end code is 5, the first free code is 6, and
    // codes start 3 bits wide.
    explicit LzwWriter(int minimum) : minimum_(minimum) { reset(); }

    // `pixels` must not be empty, and each value must be below clear(), because a single pixel's
    // code is its own value. The table maps a prefix code and the next pixel to the code for their
    // join. A writer can encode only once, since its bytes are moved out and its bit state is
    // never reset.
    std::string encode(const std::string& pixels) {
        output(clear());
        int prefix = static_cast<unsigned char>(pixels[0]);
        for (std::size_t i = 1; i < pixels.size(); ++i) {
            const int pixel = static_cast<unsigned char>(pixels[i]);
            const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | pixel;
            if (const auto found = table_.find(key); found != table_.end()) {
                prefix = found->second;
                continue;
            }
            output(prefix);
            prefix = pixel;
            // Once code 4095, the largest 12-bit code, is taken, a clear code is sent and the
            // table starts over instead of growing.
            if (next_ >= 4095) {
                output(clear());
                reset();
            } else {
                table_.emplace(key, next_++);
            }
        }
        output(prefix);
        output(clear() + 1);
        // Any leftover bits are flushed as a final, partly filled byte.
        if (shift_ > 0)
            bytes_.push_back(static_cast<char>(bits_ & 0xff));
        return std::move(bytes_);
    }

  private:
    int clear() const { return 1 << minimum_; }

    void reset() {
        table_.clear();
        next_ = clear() + 2;
        size_ = minimum_ + 1;
    }

    void output(int code) {
        bits_ |= static_cast<std::uint32_t>(code) << shift_;
        shift_ += size_;
        while (shift_ >= 8) {
            bytes_.push_back(static_cast<char>(bits_ & 0xff));
            bits_ >>= 8;
            shift_ -= 8;
        }
        // The width grows after a code once the next free code no longer fits in `size_` bits, and
        // it stops at 12.
        if (next_ >= (1 << size_) && code <= 4095 && size_ < 12)
            ++size_;
    }

    int minimum_;
    int next_ = 0;
    int size_ = 0;
    std::uint32_t bits_ = 0;
    int shift_ = 0;
    std::unordered_map<std::uint32_t, int> table_;
    std::string bytes_;
};

// The image data of a GIF frame of one palette index, in sub-blocks.
const std::string& gif_frame_data(int width, int height, std::uint8_t index) {
    static std::map<std::tuple<int, int, int>, std::string> made;
    auto& data = made[{width, height, index}];
    if (!data.empty())
        return data;
    // Minimum code size 2 matches the four-colour global table that animated_gif writes.
    const std::string lzw = LzwWriter(2).encode(
        std::string(static_cast<std::size_t>(width) * height, static_cast<char>(index)));
    data.push_back(2);  // the code size
    // GIF sub-blocks hold at most 255 bytes, each after its length, so 600 bytes split into 255,
    // 255 and 90. The zero byte after them ends the frame.
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t size = std::min<std::size_t>(255, lzw.size() - at);
        data.push_back(static_cast<char>(size));
        data.append(lzw, at, size);
    }
    data.push_back(0);
    return data;
}

}  // namespace

std::string still_png(int width, int height, Rgb colour) {
    std::string out = png_start(width, height, {colour});
    put_chunk(out, "IDAT", palette_rows(width, height, 0));
    put_chunk(out, "IEND", "");
    return out;
}

std::string animated_png(int width, int height, int frames) {
    std::string out = png_start(width, height, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    std::string control;
    put_be32(control, static_cast<std::uint32_t>(frames));
    put_be32(control, 0);  // plays for ever
    put_chunk(out, "acTL", control);
    // fcTL and fdAT chunks draw on one shared sequence. Frame 0 uses IDAT, so two frames give fcTL
    // 0, then fcTL 1 and fdAT 2.
    std::uint32_t sequence = 0;
    for (int frame = 0; frame < frames; ++frame) {
        std::string header;
        put_be32(header, sequence++);
        put_be32(header, static_cast<std::uint32_t>(width));
        put_be32(header, static_cast<std::uint32_t>(height));
        put_be32(header, 0);
        put_be32(header, 0);
        header += std::string("\x00\x64\x03\xe8\x00\x00", 6);  // 100/1000 s, no disposal
        put_chunk(out, "fcTL", header);
        // Frame k shows palette entry k % 3, so the colours go red, green, blue and repeat.
        const std::string& rows = palette_rows(width, height, static_cast<std::uint8_t>(frame % 3));
        if (frame == 0) {
            put_chunk(out, "IDAT", rows);
        } else {
            std::string data;
            put_be32(data, sequence++);
            put_chunk(out, "fdAT", data + rows);
        }
    }
    put_chunk(out, "IEND", "");
    return out;
}

std::string animated_gif(int width, int height, int frames) {
    std::string out = "GIF89a";
    put_le16(out, width);
    put_le16(out, height);
    out += std::string("\xf1\x00\x00", 3);  // a global table of four colours
    out += std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00", 12);
    out += std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loops for ever
    for (int frame = 0; frame < frames; ++frame) {
        out += std::string("\x21\xf9\x04\x04\x0a\x00\x00\x00", 8);  // 100 ms, kept
        out.push_back(0x2c);
        put_le16(out, 0);
        put_le16(out, 0);
        put_le16(out, width);
        put_le16(out, height);
        // A zero flags byte means no local table, so the frame uses the global colours. Index
        // frame % 2 alternates between the first two.
        out.push_back(0);
        out += gif_frame_data(width, height, static_cast<std::uint8_t>(frame % 2));
    }
    // The trailer byte ends the GIF.
    out.push_back(0x3b);
    return out;
}

std::string data_url(const std::string& media_type, const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:" + media_type + ";base64,";
    // Every started group of three bytes becomes four characters, so 4 bytes give (4+2)/3*4 = 8.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Up to three bytes are packed into 24 bits. Missing bytes stay zero, and their output
        // characters become '=', so a single trailing byte gives two digits and "==".
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kDigits[(group >> 18) & 63]);
        out.push_back(kDigits[(group >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kDigits[group & 63] : '=');
    }
    return out;
}

}  // namespace tarvex::e2e
