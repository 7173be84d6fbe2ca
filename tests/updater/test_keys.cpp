/*
 * Builds minisign-format public keys and signature files with libsodium, so tests can publish
 * signed releases and deliberately broken ones. generate() makes a random 8-byte key id and an
 * Ed25519 key pair. The public-key and signature texts are each a comment line followed by base64
 * of an algorithm tag, the key id and key or signature bytes. with_line lets a test swap one line
 * of such a text.
 */
#include "updater/test_keys.h"

#include <sodium.h>

#include <vector>

namespace tarvex::testing {
namespace {

// Views any byte container as characters without copying; the view is valid only while `bytes`
// lives.
std::string_view as_text(const auto& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Makes a 64-byte Ed25519 detached signature; the signature-length output is not wanted, hence
// nullptr.
std::array<std::uint8_t, 64> detached(const std::array<std::uint8_t, 64>& secret,
                                      std::string_view message) {
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                         secret.data());
    return signature;
}

}  // namespace

std::string base64(std::string_view bytes) {
    // ENCODED_LEN counts the terminating NUL, so the buffer is one byte longer than the text until
    // the resize below.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

// Splits on '\n' without adding an empty last line for a trailing newline, then ends every line,
// the last included, with '\n'. For example, "a\nb" with index 1 and "c" gives "a\nc\n". An index
// past the last line throws std::out_of_range from at().
std::string with_line(std::string_view text, std::size_t index, std::string_view line) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end - start));
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    lines.at(index) = line;
    std::string result;
    for (const auto& each : lines)
        result += each + "\n";
    return result;
}

TestKey TestKey::generate() {
    // sodium_init must succeed before randombytes_buf and crypto_sign_keypair; calling it again on
    // later keys is allowed by libsodium.
    if (sodium_init() < 0)
        std::abort();
    TestKey key{};
    randombytes_buf(key.id.data(), key.id.size());
    crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
    return key;
}

std::string TestKey::public_key_file() const {
    // The key line is "Ed", the 8 id bytes and the 32 public-key bytes: 42 bytes before base64.
    std::string line = "Ed";
    line += as_text(id);
    line += as_text(public_key);
    return "untrusted comment: minisign public key\n" + base64(line) + "\n";
}

std::string TestKey::public_key_base64() const {
    return base64(public_key_file());
}

std::string TestKey::sign(std::string_view message, std::string_view trusted_comment,
                          std::string_view algorithm) const {
    std::string signed_bytes(message);
    // With "ED", the signature covers the 64-byte BLAKE2b hash (crypto_generichash_BYTES_MAX) of
    // the message; any other algorithm text signs the message bytes themselves.
    if (algorithm == "ED") {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(),
                           reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                           nullptr, 0);
        signed_bytes = as_text(hash);
    }
    const auto signature = detached(secret_key, signed_bytes);
    std::string line(algorithm);
    line += as_text(id);
    line += as_text(signature);
    // The global signature covers the 64 signature bytes followed by the trusted comment. Changing
    // the comment line breaks it while the first signature still verifies.
    std::string global_input(as_text(signature));
    global_input += trusted_comment;
    const auto global = detached(secret_key, global_input);
    // Four lines, each ending in '\n': untrusted comment, base64 of algorithm, id and signature,
    // the trusted comment, and base64 of the global signature.
    return "untrusted comment: signature from a test key\n" + base64(line) +
           "\ntrusted comment: " + std::string(trusted_comment) + "\n" + base64(as_text(global)) +
           "\n";
}

}  // namespace tarvex::testing
