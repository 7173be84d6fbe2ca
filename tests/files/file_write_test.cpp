/*
 * Tests the low-level file writes. replace_file_contents swaps a file's contents in through a
 * temporary file. write_new_file_at and append_file_contents_at work on a name relative to a
 * directory descriptor, and an append needs the FileIdentity that a write_new_file_at answered,
 * plus a size limit. The writes answer std::nullopt on success or a text describing the failure,
 * and the tests check both that text and what is left on disk, often with entries_in to show that
 * no temporary file stayed.
 */
#include "files/file_write.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/system_error_text.h"
#include "files/link_kinds.h"
#include "files/scratch_folder.h"
#include "files/unique_fd.h"

namespace tarvex {
namespace {

// Counts a folder's entries without recursing, so a leftover temporary file shows up as one more.
std::size_t entries_in(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(ReplaceFileContents, CreatesOrReplacesAndLeavesNoTemporaryFile) {
    ScratchFolder folder;
    const auto target = folder / "a.json";
    EXPECT_EQ(replace_file_contents(target, "first", FileAccess::usual), std::nullopt);
    EXPECT_EQ(read_whole(target), "first");
    // Empty contents are a valid write and leave an empty file, not a missing one.
    EXPECT_EQ(replace_file_contents(target, "", FileAccess::usual), std::nullopt);
    EXPECT_EQ(read_whole(target), "");
    EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(ReplaceFileContents, AFailedWriteKeepsWhatWasThere) {
    ScratchFolder folder;
    const auto dir = folder / "taken";
    std::filesystem::create_directory(dir);
    folder.write("taken/keep", "old");

    struct Case {
        std::filesystem::path target;
        std::string description;
    };
    // Each failure answers the system's own description of its error.
    const Case cases[] = {
        {dir, "Is a directory"},  // rename cannot put a file over a folder
        {folder / "missing" / "x.json", "No such file or directory"},
        {folder / "taken" / "keep" / "x", "Not a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replace_file_contents(c.target, "new", FileAccess::usual), c.description)
            << c.target;
    }
    EXPECT_EQ(read_whole(dir / "keep"), "old");
    EXPECT_EQ(entries_in(dir), 1u);
    // The root holds only taken, so none of the failed writes left a temporary file behind.
    EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(ReplaceFileContents, PermissionsFollowTheKindOfFile) {
    ScratchFolder folder;
    // The mask is process-wide, so it is set to 022 to make a new file's mode predictable, then
    // put back after the writes.
    const auto old_mask = ::umask(022);
    const auto fresh = folder / "fresh";
    const auto kept = folder.write("kept", "x");
    std::filesystem::permissions(kept, static_cast<std::filesystem::perms>(0640));
    const auto secret = folder.write("secret", "x");
    std::filesystem::permissions(secret, static_cast<std::filesystem::perms>(0644));

    EXPECT_EQ(replace_file_contents(fresh, "y", FileAccess::usual), std::nullopt);
    EXPECT_EQ(replace_file_contents(kept, "y", FileAccess::usual), std::nullopt);
    EXPECT_EQ(replace_file_contents(secret, "y", FileAccess::owner_only), std::nullopt);
    ::umask(old_mask);

    // A new file gets 0644 under that mask, and a replaced file keeps its 0640. owner_only gives
    // 0600 even over a file that was 0644.
    EXPECT_EQ(permissions_of(fresh), 0644u);
    EXPECT_EQ(permissions_of(kept), 0640u);
    EXPECT_EQ(permissions_of(secret), 0600u);
}

// The entry named is what a write replaces: never the file a link there leads to, nor
// the file's other names.
TEST(ReplaceFileContents, NeverWritesThroughALink) {
    for (const LinkKind& link : kLinkKinds) {
        SCOPED_TRACE(link.name);
        ScratchFolder folder;
        const auto notes = folder.write("elsewhere/notes.txt", "the user's notes");
        std::filesystem::permissions(notes, static_cast<std::filesystem::perms>(0644));
        std::filesystem::create_directory(folder / "own");
        const auto entry = folder / "own" / "main-window-background";
        // The entry becomes a link to the notes file, of the kind this turn of the loop tests.
        link.make(notes, entry);
        EXPECT_EQ(replace_file_contents(entry, "#0e0f12\n", FileAccess::owner_only), std::nullopt);
        EXPECT_FALSE(std::filesystem::is_symlink(entry));
        EXPECT_EQ(read_whole(entry), "#0e0f12\n");
        EXPECT_EQ(read_whole(notes), "the user's notes");
        EXPECT_EQ(permissions_of(notes), 0644u);
        // A link count of one and an unchanged mode show that the entry was replaced by a new
        // file, not written through.
        EXPECT_EQ(std::filesystem::hard_link_count(notes), 1u);
        EXPECT_EQ(entries_in(folder / "own"), 1u);
    }
}

// Appends continue the file a write made, and no other.
TEST(AppendFileContents, GoesOnlyToTheFileItsWriteMadeAndNoFurtherThanTheLimit) {
    ScratchFolder folder;
    // A descriptor of the folder itself, opened with O_PATH, is the base against which the _at
    // calls resolve their bare names.
    const UniqueFd at(::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto write = [&](std::string_view bytes) {
        auto made = write_new_file_at(at.get(), "f", bytes, FileAccess::owner_only);
        EXPECT_TRUE(std::holds_alternative<FileIdentity>(made));
        return std::get<FileIdentity>(made);
    };
    const FileIdentity began = write("abc");
    // The limit is the whole file's size. "abc" plus "de" is exactly 5 and is allowed, while one
    // more byte would make 6, so it is refused and none of it is written.
    EXPECT_EQ(append_file_contents_at(at.get(), "f", "de", began, 5), std::nullopt);
    EXPECT_EQ(append_file_contents_at(at.get(), "f", "f", began, 5),
              "the file would be larger than can be read back");
    EXPECT_EQ(read_whole(folder / "f"), "abcde");

    const auto outside = folder.write("outside", "secret");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string refusal;
    };
    // The cases run in order on the same name, each changing what "f" is. Each is refused with its
    // own text even though the limit leaves room for the byte.
    const Case cases[] = {
        {"another file put in its place",
         [&] { std::filesystem::rename(folder.write("other", "x"), folder / "f"); },
         "it is not the file its write began"},
        {"a hard link to a file elsewhere",
         [&] {
             std::filesystem::remove(folder / "f");
             std::filesystem::create_hard_link(outside, folder / "f");
         },
         "it is a hard link"},
        {"its write's file, linked from elsewhere too",
         [&] {
             std::filesystem::remove(folder / "f");
             write("abc");
             std::filesystem::create_hard_link(folder / "f", folder / "elsewhere");
         },
         "it is a hard link"},
        {"a symbolic link to it",
         [&] {
             // A symbolic link is refused with ELOOP's system text, not with a sentence of its
             // own.
             std::filesystem::remove(folder / "f");
             std::filesystem::create_symlink(outside, folder / "f");
         },
         system_error_text(ELOOP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(append_file_contents_at(at.get(), "f", "!", began, 100), c.refusal);
    }
    // Nothing reached the outside file through any of the links.
    EXPECT_EQ(read_whole(outside), "secret");
}

TEST(TemporaryFileName, IsTheNameAReplacingWriteGivesItsTemporaryFile) {
    // The accepted form is a dot, the target's name, a dot, exactly sixteen lowercase hex digits
    // and ".tmp". An empty target name, uppercase or fifteen digits, another separator or another
    // ending are all rejected.
    const std::pair<const char*, bool> cases[] = {
        {".library.json.tmp.0123456789abcdef.tmp", true},
        {".a.ffffffffffffffff.tmp", true},
        {"library.json.tmp", false},
        {"..0123456789abcdef.tmp", false},
        {".library.json.0123456789ABCDEF.tmp", false},
        {".library.json.0123456789abcde.tmp", false},
        {".library.json-0123456789abcdef.tmp", false},
        {".library.json.0123456789abcdef.json", false},
        {"library.json", false},
    };
    for (const auto& [name, temporary] : cases)
        EXPECT_EQ(is_temporary_file_name(name), temporary) << name;
}

// A write's temporary file gets its name only once whole, and that name is the file's
// own: its inode number, which tells a file a kill left from a user's that looks alike.
TEST(ReplaceFileContents, NamesItsTemporaryFileForTheFileItIs) {
    ScratchFolder folder;
    const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    // The watch records only creations. A rename into place raises a move event, not IN_CREATE, so
    // the one name expected is the temporary file's.
    ASSERT_GE(::inotify_add_watch(watch.get(), folder.path().c_str(), IN_CREATE), 0);
    const UniqueFd at(::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(replace_file_contents_at(at.get(), "a.json", "text", FileAccess::owner_only),
              std::nullopt);

    std::vector<std::string> created;
    // Aligned so that each event can be read through an inotify_event pointer.
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch.get(), events, sizeof events);
    // Events vary in length: a fixed header followed by len bytes of padded name.
    for (ssize_t offset = 0; offset < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
        created.emplace_back(event->len ? event->name : "");
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder / "a.json").c_str(), &info), 0);
    char digits[17];
    // Sixteen zero-padded lowercase hex digits of the final file's inode number, which the rename
    // keeps; this is the form is_temporary_file_name accepts.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(info.st_ino));
    EXPECT_EQ(created, std::vector<std::string>{std::string(".a.json.") + digits + ".tmp"});
}

TEST(RemoveFileQuietly, IgnoresAMissingFile) {
    ScratchFolder folder;
    const auto file = folder.write("f", "x");
    remove_file_quietly(file);
    // The second call finds nothing to remove and must not fail.
    remove_file_quietly(file);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace tarvex
