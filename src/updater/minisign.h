#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "updater/outcome.h"

namespace tarvex {

// An Ed25519 minisign public key with its 8-byte key id.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id;
    std::array<std::uint8_t, 32> key;
};

// The key id as minisign shows it: the id read as a little-endian number, in hex.
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

// Reads the text of a minisign public-key file: an "untrusted comment:" line, then the
// base64 key line.
Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// Reads a public key given, as the configuration holds it, as base64 of the file text.
Outcome<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_file);

// Verifies `message` against the text of a minisign signature file: the prehashed
// algorithm ("ED": Ed25519 over the BLAKE2b-512 hash of the message), the key id of
// `key`, the signature, and the global signature over the signature and the trusted
// comment. Returns the reason when any of it fails.
std::optional<UpdaterError> verify_minisign(const MinisignPublicKey& key,
                                            std::string_view signature_file,
                                            std::span<const std::uint8_t> message);

}  // namespace tarvex
