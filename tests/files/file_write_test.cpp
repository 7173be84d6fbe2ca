#include "files/file_write.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "files/scratch_folder.h"

namespace tarvex {
namespace {

std::size_t entries_in(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(ReplaceFileContents, CreatesOrReplacesAndLeavesNoTemporaryFile) {
    ScratchFolder folder;
    const auto target = folder / "a.json";
    EXPECT_EQ(replace_file_contents(target, "first", FileAccess::usual), std::nullopt);
    EXPECT_EQ(read_whole(target), "first");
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
    EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(ReplaceFileContents, PermissionsFollowTheKindOfFile) {
    ScratchFolder folder;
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

    EXPECT_EQ(permissions_of(fresh), 0644u);
    EXPECT_EQ(permissions_of(kept), 0640u);
    EXPECT_EQ(permissions_of(secret), 0600u);
}

TEST(ReplaceFileContents, WritesThroughASymbolicLink) {
    ScratchFolder folder;
    const auto real = folder.write("real", "old");
    std::filesystem::create_symlink(real, folder / "link");
    EXPECT_EQ(replace_file_contents(folder / "link", "new", FileAccess::usual), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(read_whole(real), "new");
}

TEST(RemoveFileQuietly, IgnoresAMissingFile) {
    ScratchFolder folder;
    const auto file = folder.write("f", "x");
    remove_file_quietly(file);
    remove_file_quietly(file);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace tarvex
