/*
 * Tests opening paths confined beneath a folder, under both resolver modes (automatic and the
 * walk). The fixture builds an "app" folder beside an "outside" folder that holds files with the
 * same relative names but the text "outside". Any read that escapes the folder therefore shows up
 * as that text, or is refused with an errno. One test races reads against a FolderSwapper working
 * on the "a" folder; another checks that open_entry_beneath names the entry and the folder that
 * holds it.
 */
#include "files/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "files/bounded_read.h"
#include "files/folder_swapper.h"
#include "files/scratch_folder.h"

namespace tarvex {
namespace {

struct Beneath : ::testing::TestWithParam<BeneathResolver> {
    ScratchFolder root;
    std::filesystem::path folder = root / "app";
    UniqueFd folder_fd;

    Beneath() {
        root.write("app/library.json", "inside");
        root.write("app/a/b/deep.json", "deep");
        root.write("outside/library.json", "outside");
        root.write("outside/a/b/deep.json", "outside");
        // An O_PATH directory descriptor for the confined folder, the anchor every open_beneath
        // call resolves against.
        folder_fd = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }

    // The file's text, or the errno of the failed open.
    std::variant<std::string, int> read(const std::filesystem::path& relative) {
        const UniqueFd fd = open_beneath(folder_fd.get(), relative, O_RDONLY, 0, GetParam());
        if (!fd)
            return errno;
        // Reads the opened file through its /proc/self/fd path rather than the relative name, so
        // the text comes from the very file open_beneath chose.
        return read_whole("/proc/self/fd/" + std::to_string(fd.get()));
    }
};

TEST_P(Beneath, OpensBelowTheFolderAndNeverThroughALink) {
    std::filesystem::create_directory_symlink(root / "outside" / "a", folder / "out");
    std::filesystem::create_directory_symlink(folder / "a", folder / "in");
    std::filesystem::create_symlink(root / "outside" / "library.json", folder / "file-link");
    // "out" and "file-link" point outside, "in" points inside, and ".." or an absolute path tries
    // to leave the folder. Links fail with ELOOP, and attempts to leave fail with EXDEV.
    const std::pair<std::filesystem::path, std::variant<std::string, int>> cases[] = {
        {"library.json", "inside"},
        {"a/b/deep.json", "deep"},
        {"out/b/deep.json", ELOOP},
        {"in/b/deep.json", ELOOP},  // even a link that stays inside
        {"file-link", ELOOP},
        {"missing.json", ENOENT},
        {"a/missing/deep.json", ENOENT},
        {"../outside/library.json", EXDEV},
        {"/etc/passwd", EXDEV},
    };
    for (const auto& [relative, expected] : cases) {
        EXPECT_EQ(read(relative), expected) << relative;
    }
}

TEST_P(Beneath, AFolderSwappedForALinkNeverLeadsOutside) {
    {
        // The swapper lives for this scope only. During its lifetime, 2000 reads through both
        // open_beneath and open_entry_beneath must never return the outside file's text; failed
        // opens and reads are allowed.
        FolderSwapper swapper(folder / "a", root / "outside" / "a");
        for (int attempt = 0; attempt < 2000; ++attempt) {
            const auto result = read("a/b/deep.json");
            ASSERT_NE(result, (std::variant<std::string, int>("outside")));
            // The folder holding an entry, opened for the *at calls, is confined too.
            const auto entry = open_entry_beneath(folder_fd.get(), "a/b/deep.json", GetParam());
            if (entry) {
                const auto text =
                    read_regular_file_at(entry->folder.get(), entry->name.c_str(), 100);
                if (const auto* read = std::get_if<std::string>(&text)) {
                    ASSERT_NE(*read, "outside");
                }
            }
        }
    }
    // Once the swapper has been destroyed, the same path reads the inside file again.
    EXPECT_EQ(read("a/b/deep.json"), (std::variant<std::string, int>("deep")));
}

INSTANTIATE_TEST_SUITE_P(Resolvers, Beneath,
                         ::testing::Values(BeneathResolver::automatic, BeneathResolver::walk),
                         [](const auto& info) {
                             // Readable suffixes for the parameterised test names.
                             return info.param == BeneathResolver::walk ? "Walk" : "Openat2";
                         });

TEST(EntryBeneath, NamesTheEntryInTheFolderThatHoldsIt) {
    ScratchFolder root;
    root.write("a/b/c.json", "c");
    const UniqueFd fd(::open(root.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto entry = open_entry_beneath(fd.get(), "a/b/c.json");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "c.json");
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(entry->folder.get())),
              root / "a" / "b");
    // An empty relative path gives the starting folder itself, named ".".
    const auto itself = open_entry_beneath(fd.get(), "");
    ASSERT_TRUE(itself);
    EXPECT_EQ(itself->name, ".");
}

}  // namespace
}  // namespace tarvex
