#include "files/path_scope.h"

#include <gtest/gtest.h>

#include "files/scratch_folder.h"

namespace tarvex {
namespace {

TEST(PathInFolderScope, AllowsOnlyTheFolderAndWhatLiesBelowIt) {
    ScratchFolder root;
    const auto app = root / "io.tarvex.desktop";
    root.write("io.tarvex.desktop/library.json", "{}");
    root.write("io.tarvex.desktop/a/b/deep.json", "{}");
    root.write("io.tarvex.desktop2/library.json", "{}");
    root.write("outside/secret.json", "{}");
    std::filesystem::create_symlink(root / "outside", app / "out-link");
    std::filesystem::create_symlink(root / "outside" / "secret.json", app / "file-link");
    std::filesystem::create_symlink(app / "a", app / "in-link");
    std::filesystem::create_symlink(app / "library.json", root / "outside" / "to-library");

    struct Case {
        std::filesystem::path path;
        bool allowed;
    };
    const Case cases[] = {
        {app / "library.json", true},
        {app / "a" / "b" / "deep.json", true},
        {app / "not-yet" / "there.json", true},  // write creates it
        {app, true},
        {app.string() + "/", true},
        {app.string() + "//library.json", true},
        {app / "in-link" / "b" / "deep.json", true},
        {root / "outside" / "to-library", true},  // lands inside
        {root.path(), false},
        {root / "io.tarvex.desktop2" / "library.json", false},
        {root / "io.tarvex.desktop2", false},
        {root / "io.tarvex.desk", false},
        {app / ".." / "outside" / "secret.json", false},
        {app / "a" / ".." / "library.json", false},  // no dot segments at all
        {app / "." / "library.json", false},
        {app / "out-link" / "secret.json", false},
        {app / "out-link" / "new.json", false},
        {app / "file-link", false},
        {"io.tarvex.desktop/library.json", false},  // relative
        {"", false},
        {app.string() + std::string("/x\0y", 4), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_in_folder_scope(c.path, app), c.allowed) << c.path;
    }
}

TEST(PathInFolderScope, ComparesAgainstTheFoldersCanonicalForm) {
    ScratchFolder root;
    root.write("real/app/library.json", "{}");
    std::filesystem::create_symlink(root / "real", root / "via");
    const auto linked_app = root / "via" / "app";
    EXPECT_TRUE(path_in_folder_scope(root / "real" / "app" / "library.json", linked_app));
    EXPECT_TRUE(path_in_folder_scope(linked_app / "library.json", root / "real" / "app"));
    EXPECT_FALSE(path_in_folder_scope(root / "real" / "other", linked_app));
    EXPECT_FALSE(path_in_folder_scope(root / "real" / "app" / "x", "relative/app"));
}

}  // namespace
}  // namespace tarvex
