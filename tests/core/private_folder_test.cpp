/*
 * ensure_private_folder creates a missing folder and its missing parents with mode 0700, and
 * narrows an existing folder such as 0755 to 0700. It returns false when a parent is a regular
 * file.
 */
#include "common/private_folder.h"

#include <gtest/gtest.h>

#include "files/scratch_folder.h"

namespace tarvex {
namespace {

TEST(EnsurePrivateFolder, CreatesMissingFoldersAndNarrowsAnExistingOne) {
    ScratchFolder folder;
    const auto deep = folder / "a" / "b" / "c";
    EXPECT_TRUE(ensure_private_folder(deep));
    EXPECT_EQ(permissions_of(deep), 0700u);
    EXPECT_EQ(permissions_of(folder / "a"), 0700u);

    const auto open = folder / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, static_cast<std::filesystem::perms>(0755));
    EXPECT_TRUE(ensure_private_folder(open));
    EXPECT_EQ(permissions_of(open), 0700u);

    // folder.write returns the written file's path, so "below" would have to sit under a file.
    EXPECT_FALSE(ensure_private_folder(folder.write("file", "x") / "below"));
}

}  // namespace
}  // namespace tarvex
