/*
 * Tests decoding of an installer path handed over as raw bytes. decode_utf16le_units pairs bytes
 * low-first into code units, and decode_installer_path is checked against a table of byte strings.
 * In that table, a leading FF FE mark is dropped and the remaining length picks the encoding: even
 * lengths are read as UTF-16LE and odd lengths as UTF-8. The cases also show that NULs and white
 * space at both ends are trimmed, an inner NUL stays, and invalid text or an empty result gives no
 * path.
 */
#include "handoff/installer_path.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

// UTF-16LE bytes of a text made of code units.
std::string utf16le(std::u16string_view units) {
    // Builds the little-endian byte form of each 16-bit unit, so surrogates given as single units
    // stay unpaired and can feed the invalid cases.
    std::string bytes;
    for (const char16_t unit : units) {
        // Low byte first, then the high byte; each unit always adds exactly two bytes, so the
        // output length is always even.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(DecodeUtf16leUnits, PairsBytesLowFirstAndDropsAnOddLastByte) {
    // Five bytes make two units: 41 00 gives 'A', 3D D8 gives 0xD83D, and the fifth byte, having
    // no partner, is dropped; a lone surrogate unit is still returned here.
    EXPECT_EQ(decode_utf16le_units(std::string("\x41\x00\x3D\xD8\x7F", 5)),
              (std::vector<char16_t>{u'A', 0xD83D}));
    EXPECT_TRUE(decode_utf16le_units("").empty());
}

TEST(DecodeInstallerPath, EncodingFollowsTheLengthAfterAnOptionalMark) {
    const std::string bom = "\xFF\xFE";
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::string> path;
    };
    // Length decides the encoding: "/tmp/setup1.bin" is 15 bytes, so it is read as UTF-8 with or
    // without the two-byte mark, while the 10-byte "/tmp/x.bin" is read as UTF-16LE.
    const Case cases[] = {
        {"UTF-16LE with mark and CR LF", bom + utf16le(u"/opt/Setup Tarvex.bin\r\n"),
         "/opt/Setup Tarvex.bin"},
        {"UTF-16LE without mark", utf16le(u"/tmp/é😀.bin"), "/tmp/é😀.bin"},
        {"UTF-8, odd length", "/tmp/setup1.bin", "/tmp/setup1.bin"},
        {"UTF-8 after a mark, odd length", bom + "/tmp/setup1.bin", "/tmp/setup1.bin"},
        {"UTF-8 trimmed of NULs and spaces", std::string("\0 /tmp/a.bin\n\0\0", 15), "/tmp/a.bin"},
        {"UTF-8, even length: read as UTF-16LE", "/tmp/x.bin",
         "\xE7\x90\xAF\xE7\x81\xAD\xE7\xA0\xAF\xE6\x88\xAE\xE6\xB9\xA9"},
        {"UTF-8 mark kept", "\xEF\xBB\xBF/tmp/a.bin", "\xEF\xBB\xBF/tmp/a.bin"},
        {"invalid UTF-8",
         "/tmp/\xFF"
         "a.bin",
         std::nullopt},
        {"unpaired high surrogate", utf16le(u"/tmp/\xD83D.bin"), std::nullopt},
        {"unpaired low surrogate at the end", bom + utf16le(u"/a\xDE00"), std::nullopt},
        {"only white space and NULs", bom + utf16le(u" \t\0\r\n\x3000"), std::nullopt},
        {"empty", "", std::nullopt},
        {"only the mark", bom, std::nullopt},
        {"inner NUL kept", std::string("/a\0b.bin", 8) + " ", std::string("/a\0b.bin", 8)},
    };
    for (const auto& c : cases) {
        // The case name goes into the failure message so a failing row can be told apart.
        EXPECT_EQ(decode_installer_path(c.bytes), c.path) << c.name;
    }
}

}  // namespace
}  // namespace tarvex
