#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sodium/crypto_generichash.h>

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

// A minisign signature read from its file, its trusted comment already proved by the
// global signature. What it signs is the BLAKE2b-512 hash of the message ("ED").
struct MinisignSignature {
    std::array<std::uint8_t, 64> signature;
    std::string trusted_comment;
};

// Reads the text of a minisign signature file made with `key`: the prehashed algorithm
// ("ED"), the key id of `key`, and the global signature over the signature and the
// trusted comment. Returns the reason when any of it fails.
Outcome<MinisignSignature> read_minisign_signature(const MinisignPublicKey& key,
                                                   std::string_view signature_file);

// The BLAKE2b-512 hash of a message given piece by piece, as the prehashed algorithm
// signs it; so a large message never has to be held whole.
class MinisignHasher {
  public:
    MinisignHasher();
    void update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 64> finish();

  private:
    crypto_generichash_state state_;
};

// Whether `signature` signs the message whose hash `hasher` finished with.
std::optional<UpdaterError> verify_minisign_hash(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 const std::array<std::uint8_t, 64>& hash);

// Verifies `message` against the text of a signature file (all of the above in one);
// the trusted comment when it does, the reason when it doesn't.
Outcome<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_file,
                                     std::span<const std::uint8_t> message);

}  // namespace tarvex
