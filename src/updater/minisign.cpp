/*
 * Reads minisign public keys and signature files and checks a message against them with libsodium.
 * A key file's second line decodes to a two-byte algorithm tag, an eight-byte key id and the
 * 32-byte Ed25519 key. A signature file's second line decodes to a tag, a key id and a 64-byte
 * signature, and its fourth line to a signature over that signature followed by the trusted
 * comment. read_minisign_signature must succeed first; its signature then checks the BLAKE2b-512
 * hash that MinisignHasher builds from the message, and verify_minisign does both in one call for
 * a message held whole.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarvex {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureBytes = 64;

// Starts libsodium on the first call and keeps the answer in a static; later calls return that
// answer, so a failed start is not retried. sodium_init returns 1 when the library is already
// running, which counts as ready.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Decodes base64 in the original alphabet into bytes, with no characters skipped; nothing when the
// text is not valid base64.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // Empty text is an empty byte string, not a failure; callers then refuse it by its size.
    if (text.empty())
        return std::vector<std::uint8_t>{};
    // Base64 never decodes to more bytes than it has characters, so a buffer of the text's length
    // is always large enough; it is cut to the decoded length below.
    std::vector<std::uint8_t> bytes(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

// The file's lines without their line ends; a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A CR before the LF is dropped as well, so "a\r\nb" gives the lines "a" and "b", as
        // "a\nb" does.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // The last line needs no LF; text that ends in an LF adds no empty final line, because the
        // loop stops once the text is empty.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

UpdaterError fail(std::string text) {
    return UpdaterError{std::move(text)};
}

}  // namespace

// Writes the bytes from last to first, two upper-case hex digits each. For example, the bytes 01
// 02 03 04 05 06 07 08 give "0807060504030201".
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
    std::string text;
    for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", *byte);
        text += hex;
    }
    return text;
}

Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
    const auto lines = lines_of(file_text);
    // Only the first line's prefix is checked; the comment after the prefix and any lines after
    // the second are ignored.
    if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) {
        return fail("the public key is not a minisign public-key file");
    }
    const auto bytes = decode_base64(lines[1]);
    // 42 bytes are the tag "Ed" (2 bytes), the key id at offset 2 (8 bytes) and the key at offset
    // 10 (32 bytes).
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return fail("the public key is not a minisign Ed25519 key");
    }
    MinisignPublicKey key{};
    std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes->begin() + 10, 32, key.key.begin());
    return key;
}

// The configuration holds base64 of the whole key file, so decoding happens twice: once here to
// get the file text, and again for the key line inside it.
Outcome<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_file) {
    const auto file = decode_base64(base64_file);
    if (!file)
        return fail("the public key is not base64");
    return parse_minisign_public_key(
        std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Outcome<MinisignSignature> read_minisign_signature(const MinisignPublicKey& key,
                                                   std::string_view signature_file) {
    if (!sodium_ready())
        return fail("the signature library could not start");
    const auto lines = lines_of(signature_file);
    // The first four lines must be the untrusted comment, the signature, the trusted comment and
    // the global signature; any further lines are ignored.
    if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
        !lines[2].starts_with(kTrustedPrefix)) {
        return fail("the signature is not a minisign signature");
    }
    const auto signature = decode_base64(lines[1]);
    // 74 bytes are the tag, the key id and the 64-byte signature.
    if (!signature || signature->size() != 2 + 8 + kSignatureBytes) {
        return fail("the signature is malformed");
    }
    // Any tag other than "ED" is refused, so only signatures over a BLAKE2b-512 hash are accepted.
    if ((*signature)[0] != 'E' || (*signature)[1] != 'D') {
        return fail("the signature does not use the prehashed algorithm ED");
    }
    std::array<std::uint8_t, 8> key_id{};
    std::copy_n(signature->begin() + 2, 8, key_id.begin());
    // A file signed with another key is refused by its id, before any signature is checked. Both
    // ids are shown in minisign's form so the user can tell which key was used.
    if (key_id != key.key_id) {
        return fail("the signature was made with key " + key_id_text(key_id) +
                    ", not with the update key " + key_id_text(key.key_id));
    }
    MinisignSignature read{};
    std::copy_n(signature->begin() + 10, kSignatureBytes, read.signature.begin());

    const std::string_view trusted_comment = lines[2].substr(kTrustedPrefix.size());
    const auto global_signature = decode_base64(lines[3]);
    if (!global_signature || global_signature->size() != kSignatureBytes) {
        return fail("the trusted comment's signature is malformed");
    }
    // The global signature covers the 64 signature bytes followed by the comment's bytes, so
    // neither can be replaced without the other.
    std::vector<std::uint8_t> signed_comment(read.signature.begin(), read.signature.end());
    signed_comment.insert(signed_comment.end(), trusted_comment.begin(), trusted_comment.end());
    if (crypto_sign_verify_detached(global_signature->data(), signed_comment.data(),
                                    signed_comment.size(), key.key.data()) != 0) {
        return fail("the trusted comment's signature does not verify");
    }
    // The comment is set only after the global signature verifies, so every returned signature
    // carries a proved comment.
    read.trusted_comment = trusted_comment;
    return read;
}

// Starts libsodium if needed, then an unkeyed BLAKE2b state whose output is 64 bytes, the size
// that finish returns.
MinisignHasher::MinisignHasher() {
    sodium_ready();
    crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void MinisignHasher::update(std::span<const std::uint8_t> bytes) {
    crypto_generichash_update(&state_, bytes.data(), bytes.size());
}

std::array<std::uint8_t, 64> MinisignHasher::finish() {
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash_final(&state_, hash.data(), hash.size());
    return hash;
}

std::optional<UpdaterError> verify_minisign_hash(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 const std::array<std::uint8_t, 64>& hash) {
    // Checks the Ed25519 signature over the 64 hash bytes themselves, which is what the prehashed
    // algorithm signs.
    if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                    key.key.data()) != 0) {
        return fail("the signature does not match the package");
    }
    return std::nullopt;
}

Outcome<std::string> verify_minisign(const MinisignPublicKey& key, std::string_view signature_file,
                                     std::span<const std::uint8_t> message) {
    // The signature's form, key id and trusted comment are all checked before any of the message
    // is hashed.
    auto signature = read_minisign_signature(key, signature_file);
    if (auto* error = failure_of(signature))
        return *error;
    MinisignHasher hasher;
    hasher.update(message);
    if (auto error =
            verify_minisign_hash(key, std::get<MinisignSignature>(signature), hasher.finish())) {
        return *error;
    }
    return std::move(std::get<MinisignSignature>(signature).trusted_comment);
}

}  // namespace tarvex
