/*
 * Tests the minisign decoding and verification used by the updater. Keys and signatures come from
 * freshly generated TestKey values, and the signatures are altered line by line to check that each
 * error text is reported. verify() folds success and failure into one string, so each case is a
 * single EXPECT_EQ. The last test runs the minisign program in both directions to check that the
 * formats agree.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "updater/child_process.h"
#include "updater/release_fixture.h"
#include "updater/test_keys.h"

namespace tarvex {
namespace {

using testing::TestKey;

// Views the text's bytes without copying, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Records a test failure with the decoder's own description when the key does not decode.
MinisignPublicKey public_key(const TestKey& key) {
    auto decoded = decode_minisign_public_key(key.public_key_base64());
    EXPECT_FALSE(failure_of(decoded)) << std::get<UpdaterError>(decoded).description;
    return std::get<MinisignPublicKey>(decoded);
}

// Success becomes "verified: " followed by the trusted comment, so success and error texts compare
// the same way.
std::string verify(const TestKey& key, std::string_view signature, std::string_view message) {
    auto verified = verify_minisign(public_key(key), signature, bytes_of(message));
    if (auto* error = failure_of(verified))
        return error->description;
    return "verified: " + std::get<std::string>(verified);
}

constexpr std::string_view kPackage = "the new program\n";

TEST(Minisign, ReadsTheCompiledInKeyForm) {
    const auto key = TestKey::generate();
    const auto decoded = public_key(key);
    EXPECT_EQ(decoded.key_id, key.id);
    EXPECT_EQ(decoded.key, key.public_key);
}

TEST(Minisign, ShowsTheKeyIdAsMinisignDoes) {
    // The key ID is printed as upper-case hex with its bytes in reverse order: the last byte,
    // 0xC0, comes first.
    EXPECT_EQ(key_id_text({0x56, 0x39, 0x9E, 0x4B, 0x2B, 0x4F, 0x1C, 0xC0}), "C01C4F2B4B9E3956");
}

TEST(Minisign, RefusesPublicKeysThatAreNotMinisignEd25519Keys) {
    const std::string line = "Xd" + std::string(40, 'a');
    // The inputs are an empty string, text that is not base64, a single line, a key line with the
    // "Xd" algorithm, and an "Ed" line that is too short.
    for (const std::string& base64_file :
         {std::string(), std::string("not base64!"), testing::base64("just one line"),
          testing::base64("untrusted comment: x\n" + testing::base64(line) + "\n"),
          testing::base64("untrusted comment: x\n" +
                          testing::base64("Ed" + std::string(8, 'a')))}) {
        EXPECT_TRUE(failure_of(decode_minisign_public_key(base64_file))) << base64_file;
    }
}

TEST(Minisign, VerifiesAPrehashedSignature) {
    const auto key = TestKey::generate();
    // sign() without a comment gives the default trusted comment checked here. The second call
    // signs an empty message with its own comment.
    EXPECT_EQ(verify(key, key.sign(kPackage), kPackage),
              "verified: timestamp:1700000000\tfile:tarvex");
    EXPECT_EQ(verify(key, key.sign("", "version:0.2.0"), ""), "verified: version:0.2.0");
}

TEST(Minisign, RejectsEverythingThatDoesNotProveThePackage) {
    const auto key = TestKey::generate();
    const auto other = TestKey::generate();
    auto impostor = TestKey::generate();  // another key claiming our key id
    // The impostor passes the key-ID comparison, so its failure must come from the trusted
    // comment's signature.
    impostor.id = key.id;
    const std::string good = key.sign(kPackage);

    const std::string comment_changed =
        testing::with_line(good, 2, "trusted comment: version 9.9.9");
    const std::string global_changed =
        testing::with_line(good, 3, testing::base64(std::string(64, '\x01')));
    // Searching back from size() - 2 skips the final line end. The cut then keeps the first three
    // lines, each with its line end.
    const std::string first_three_lines = good.substr(0, good.rfind('\n', good.size() - 2) + 1);

    const struct {
        const char* what;
        std::string signature;
        std::string_view message;
        std::string expected;
    } cases[] = {
        {"tampered package", good, "the new program!\n",
         "the signature does not match the package"},
        {"another key", other.sign(kPackage), kPackage,
         "the signature was made with key " + key_id_text(other.id) + ", not with the update key " +
             key_id_text(key.id)},
        {"another key with our key id", impostor.sign(kPackage), kPackage,
         "the trusted comment's signature does not verify"},
        {"tampered trusted comment", comment_changed, kPackage,
         "the trusted comment's signature does not verify"},
        {"wrong global signature", global_changed, kPackage,
         "the trusted comment's signature does not verify"},
        {"legacy algorithm", key.sign(kPackage, "c", "Ed"), kPackage,
         "the signature does not use the prehashed algorithm ED"},
        {"empty", "", kPackage, "the signature is not a minisign signature"},
        {"three lines", first_three_lines, kPackage, "the signature is not a minisign signature"},
        {"no untrusted comment", testing::with_line(good, 0, "comment: x"), kPackage,
         "the signature is not a minisign signature"},
        {"signature line not base64", testing::with_line(good, 1, "@@@"), kPackage,
         "the signature is malformed"},
        {"signature line too short", testing::with_line(good, 1, testing::base64("ED1234")),
         kPackage, "the signature is malformed"},
        {"global signature not base64", testing::with_line(good, 3, "@@@"), kPackage,
         "the trusted comment's signature is malformed"},
    };
    // Each case names itself in the failure output, so a mismatch shows which alteration broke.
    for (const auto& each : cases) {
        EXPECT_EQ(verify(key, each.signature, each.message), each.expected) << each.what;
    }
}

// The formats agree with Debian's minisign: it verifies what the tests sign, and we
// verify what it signs.
TEST(Minisign, AgreesWithTheMinisignProgram) {
    // Needs a minisign program on PATH.
    testing::ScratchFolder folder;
    const auto dir = folder.path();
    testing::write_file(dir / "package", kPackage);

    const auto key = TestKey::generate();
    testing::write_file(dir / "ours.pub", key.public_key_file());
    testing::write_file(dir / "ours.minisig", key.sign(kPackage));
    // -V verifies, -q keeps it quiet, -p gives the public key, -m the message and -x the signature
    // file.
    const auto verified = testing::run_to_end({"minisign", "-V", "-q", "-p", dir / "ours.pub", "-m",
                                               dir / "package", "-x", dir / "ours.minisig"});
    EXPECT_EQ(verified.exit_code, 0) << verified.output;

    // -G generates a key pair, -W without a password, and -f overwrites existing files.
    const auto generated = testing::run_to_end(
        {"minisign", "-G", "-W", "-f", "-p", dir / "theirs.pub", "-s", dir / "theirs.key"});
    ASSERT_EQ(generated.exit_code, 0) << generated.output;
    const auto signed_ = testing::run_to_end(
        {"minisign", "-S", "-s", dir / "theirs.key", "-m", dir / "package", "-t", "version:0.2.0"});
    ASSERT_EQ(signed_.exit_code, 0) << signed_.output;
    auto their_key = parse_minisign_public_key(testing::read_whole(dir / "theirs.pub"));
    ASSERT_FALSE(failure_of(their_key));
    // Without -x, minisign writes the signature beside the message as package.minisig.
    const std::string signature = testing::read_whole(dir / "package.minisig");
    const auto theirs =
        verify_minisign(std::get<MinisignPublicKey>(their_key), signature, bytes_of(kPackage));
    ASSERT_FALSE(failure_of(theirs)) << std::get<UpdaterError>(theirs).description;
    EXPECT_EQ(std::get<std::string>(theirs), "version:0.2.0");
    // The same signature over other bytes must fail.
    EXPECT_TRUE(failure_of(verify_minisign(std::get<MinisignPublicKey>(their_key), signature,
                                           bytes_of("other bytes"))));
}

}  // namespace
}  // namespace tarvex
