/*
 * Tests path_below_folder, which answers the part of a path below a given folder, or nullopt when
 * the path is neither that folder nor inside it.
 */
#include "files/path_scope.h"

#include <gtest/gtest.h>

#include "files/scratch_folder.h"

namespace tarvex {
namespace {

TEST(PathBelowFolder, AllowsOnlyTheFolderAndWhatLiesBelowIt) {
    ScratchFolder root;
    const auto app = root / "io.tarvex.desktop";
    struct Case {
        std::filesystem::path path;
        std::optional<std::filesystem::path> relative;
    };
    // Relative paths count as already below. An absolute path must start with the folder's whole
    // name, so desktop2 and desk do not match. Any . or .. segment, an empty path or an embedded
    // NUL is refused, while trailing or doubled slashes are accepted.
    const Case cases[] = {
        {"library.json", "library.json"},
        {"a/b/deep.json", "a/b/deep.json"},
        {app / "library.json", "library.json"},
        {app / "a" / "b" / "deep.json", "a/b/deep.json"},
        {app, ""},
        {app.string() + "/", ""},
        {app.string() + "//library.json", "library.json"},
        {root.path(), std::nullopt},
        {root / "io.tarvex.desktop2" / "library.json", std::nullopt},
        {root / "io.tarvex.desktop2", std::nullopt},
        {root / "io.tarvex.desk", std::nullopt},
        {"../secret.json", std::nullopt},
        {app / ".." / "outside" / "secret.json", std::nullopt},
        {app / "a" / ".." / "library.json", std::nullopt},  // no dot segments at all
        {app / "." / "library.json", std::nullopt},
        {"./library.json", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"", std::nullopt},
        {app.string() + std::string("/x\0y", 4), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_below_folder(c.path, app), c.relative) << c.path;
    }
}

TEST(PathBelowFolder, TakesTheFolderAsGivenOrInItsCanonicalForm) {
    ScratchFolder root;
    root.write("real/app/library.json", "{}");
    std::filesystem::create_symlink(root / "real", root / "via");
    const auto linked_app = root / "via" / "app";
    // A folder reached through a symbolic link matches paths under both its real form and its
    // linked form, but a relative folder matches no absolute path.
    EXPECT_EQ(path_below_folder(root / "real" / "app" / "library.json", linked_app),
              "library.json");
    EXPECT_EQ(path_below_folder(linked_app / "library.json", linked_app), "library.json");
    EXPECT_EQ(path_below_folder(root / "real" / "other", linked_app), std::nullopt);
    EXPECT_EQ(path_below_folder(root / "real" / "app" / "x", "relative/app"), std::nullopt);
}

}  // namespace
}  // namespace tarvex
