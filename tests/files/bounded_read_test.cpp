/*
 * Tests the size-limited whole-file, piece and tail reads. They check that the limit applies to
 * the bytes actually read and not only to the size in metadata, that anything other than a regular
 * file is refused without blocking, that links are refused or followed as asked, and that each
 * failure comes with its kind and a description. The piece tests also check that every piece
 * carries the version of the file it came from.
 */
#include "files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "files/scratch_folder.h"

namespace tarvex {
namespace {

// Turns a result into its failure kind; a success maps to -1, which matches no ReadFailure, so an
// unexpected success fails the comparison.
template <typename Read>
ReadFailure failure_of(const std::variant<Read, ReadError>& result) {
    const auto* error = std::get_if<ReadError>(&result);
    return error ? error->failure : static_cast<ReadFailure>(-1);
}

TEST(ReadRegularFile, ReadsUpToTheLimitAndRefusesOneByteMore) {
    ScratchFolder folder;
    // 100 bytes sits exactly at the limit of 100 and passes; 101 bytes goes one over and is
    // refused.
    const auto at_limit = folder.write("at", std::string(100, 'a'));
    const auto over = folder.write("over", std::string(101, 'a'));
    const auto empty = folder.write("empty", "");

    EXPECT_EQ(std::get<std::string>(read_regular_file(at_limit, 100)), std::string(100, 'a'));
    EXPECT_EQ(std::get<std::string>(read_regular_file(empty, 100)), "");
    EXPECT_EQ(failure_of(read_regular_file(over, 100)), ReadFailure::too_large);
}

TEST(ReadRegularFile, SizeIsJudgedOnWhatIsReadNotOnlyOnMetadata) {
    // /proc files claim a size of 0 and still have contents.
    EXPECT_EQ(failure_of(read_regular_file("/proc/self/status", 10)), ReadFailure::too_large);
    // Read whole under a large limit, though the buffer starts from the claimed size.
    const auto status = read_regular_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(std::holds_alternative<std::string>(status));
    EXPECT_GT(std::get<std::string>(status).size(), 500u);
    EXPECT_NE(std::get<std::string>(status).find("VmRSS:"), std::string::npos);
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    ScratchFolder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "dir");

    struct Case {
        std::filesystem::path path;
        ReadFailure failure;
        std::string description;
    };
    // The fifo has no writer and /dev/zero never ends, so opening or reading either as a regular
    // file would block or run forever.
    const Case cases[] = {
        {fifo, ReadFailure::unreadable, "not a regular file"},         // no writer: would block
        {"/dev/zero", ReadFailure::unreadable, "not a regular file"},  // endless
        {folder / "dir", ReadFailure::unreadable, "Is a directory"},
        {folder / "missing", ReadFailure::metadata, "No such file or directory"},
        {std::string("a\0b", 3), ReadFailure::metadata, "Invalid argument"},
    };
    for (const auto& c : cases) {
        const auto result = read_regular_file(c.path, 1000);
        ASSERT_TRUE(std::holds_alternative<ReadError>(result)) << c.path;
        EXPECT_EQ(std::get<ReadError>(result).failure, c.failure) << c.path;
        EXPECT_EQ(std::get<ReadError>(result).description, c.description) << c.path;
    }
}

// Refused, a link of either kind is not read: only a file with this one name.
TEST(ReadRegularFile, ReadsThroughLinksOnlyWhenAskedTo) {
    ScratchFolder folder;
    const auto outside = folder.write("outside", "secret");
    std::filesystem::create_symlink(outside, folder / "symbolic");
    std::filesystem::create_symlink(folder / "missing", folder / "dangling");
    std::filesystem::create_hard_link(outside, folder / "hard");
    const auto own = folder.write("own", "mine");
    struct Case {
        const char* name;
        std::optional<std::string> followed;  // nothing: refused then too
        ReadFailure refused;
    };
    const Case cases[] = {
        {"symbolic", "secret", ReadFailure::link},
        {"dangling", std::nullopt, ReadFailure::link},
        {"hard", "secret", ReadFailure::hard_link},
    };
    for (const Case& c : cases) {
        // Following, the symbolic and hard links read the target's text, while the dangling link
        // still fails because its target is missing.
        const auto followed = read_regular_file(folder / c.name, 100, FinalLink::follow);
        if (c.followed)
            EXPECT_EQ(std::get<std::string>(followed), *c.followed) << c.name;
        else
            EXPECT_TRUE(std::holds_alternative<ReadError>(followed)) << c.name;
        // Refusing, a symbolic link fails as a link and the hard-linked file as a hard link, since
        // "outside" then has a second name.
        EXPECT_EQ(failure_of(read_regular_file(folder / c.name, 100, FinalLink::refuse)), c.refused)
            << c.name;
    }
    // A file with a single name and no link passes even under refuse.
    EXPECT_EQ(std::get<std::string>(read_regular_file(own, 100, FinalLink::refuse)), "mine");
}

TEST(ReadRegularFile, UnreadableFileIsAReadFailure) {
    // Permissions do not stop root from reading, so the test cannot fail as intended there.
    if (running_as_root())
        GTEST_SKIP() << "root reads any file";
    ScratchFolder folder;
    const auto locked = folder.write("locked", "x");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const auto result = read_regular_file(locked, 10);
    EXPECT_EQ(failure_of(result), ReadFailure::unreadable);
    EXPECT_EQ(std::get<ReadError>(result).description, "Permission denied");
}

TEST(ReadRegularFilePiece, ReadsFromTheOffsetWithTheVersionItWasReadFrom) {
    ScratchFolder folder;
    const auto file = folder.write("f", "0123456789");
    // AT_FDCWD with an absolute path; every piece is read under a whole-file limit of 100 with
    // links refused.
    const auto piece = [&](std::size_t offset, std::size_t length) {
        return read_regular_file_piece_at(AT_FDCWD, file.c_str(), offset, length, 100,
                                          FinalLink::refuse);
    };
    struct Case {
        std::size_t offset;
        std::size_t length;
        std::string bytes;
    };
    // On the 10-byte file, offset 8 with length 4 gives only "89", and offsets 10 and 12, at or
    // past the end, give empty pieces rather than errors.
    const Case cases[] = {{0, 4, "0123"}, {4, 4, "4567"}, {8, 4, "89"}, {10, 4, ""}, {12, 4, ""}};
    std::optional<FileVersion> first;
    for (const Case& c : cases) {
        const auto read = piece(c.offset, c.length);
        ASSERT_TRUE(std::holds_alternative<FilePiece>(read)) << c.offset;
        EXPECT_EQ(std::get<FilePiece>(read).bytes, c.bytes) << c.offset;
        const FileVersion& version = std::get<FilePiece>(read).version;
        EXPECT_EQ(version.size, 10u);
        // On the first pass value_or compares the version with itself; after that, every piece
        // must carry the first piece's version.
        EXPECT_EQ(version, first.value_or(version));
        first = version;
    }

    // Another file in its place is another version, even with the same bytes.
    std::filesystem::rename(folder.write("g", "0123456789"), file);
    EXPECT_NE(std::get<FilePiece>(piece(0, 4)).version, first);

    // Judged as a whole read: links refused, the size against the limit.
    std::filesystem::create_hard_link(file, folder / "other name");
    EXPECT_EQ(failure_of(piece(0, 4)), ReadFailure::hard_link);
    std::filesystem::remove(folder / "other name");
    // 101 bytes is over the limit of 100, so even a 4-byte piece is refused.
    std::filesystem::resize_file(file, 101);
    EXPECT_EQ(failure_of(piece(0, 4)), ReadFailure::too_large);
}

TEST(ReadRegularFileTail, ReadsTheLastBytesOrTheWholeSmallerFile) {
    ScratchFolder folder;
    const auto file = folder.write("f", "0123456789");
    // With limit 4 the tail is the last 4 bytes, and a limit of the file's size or more gives the
    // whole file. Missing files and non-regular files give nullopt, not an error value.
    EXPECT_EQ(read_regular_file_tail(file, 4), "6789");
    EXPECT_EQ(read_regular_file_tail(file, 10), "0123456789");
    EXPECT_EQ(read_regular_file_tail(file, 64), "0123456789");
    EXPECT_EQ(read_regular_file_tail(folder.write("e", ""), 64), "");
    EXPECT_EQ(read_regular_file_tail(folder / "missing", 4), std::nullopt);
    EXPECT_EQ(read_regular_file_tail("/dev/zero", 4), std::nullopt);
}

}  // namespace
}  // namespace tarvex
