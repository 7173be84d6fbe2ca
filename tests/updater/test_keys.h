#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex::testing {

std::string base64(std::string_view bytes);

// The text with its line `index` (from 0) replaced by `line`.
std::string with_line(std::string_view text, std::size_t index, std::string_view line);

// A throw-away minisign key pair made with libsodium, in minisign's file formats.
struct TestKey {
    std::array<std::uint8_t, 8> id;
    std::array<std::uint8_t, 32> public_key;
    std::array<std::uint8_t, 64> secret_key;

    static TestKey generate();

    // The text of the public-key file, and the base64 of it that the configuration holds.
    std::string public_key_file() const;
    std::string public_key_base64() const;

    // The text of a signature file for `message`. `algorithm` "Ed" makes the legacy
    // signature over the message itself rather than over its BLAKE2b-512 hash.
    std::string sign(std::string_view message,
                     std::string_view trusted_comment = "timestamp:1700000000\tfile:tarvex",
                     std::string_view algorithm = "ED") const;
};

}  // namespace tarvex::testing
