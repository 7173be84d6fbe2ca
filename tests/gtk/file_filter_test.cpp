/*
 * Checks the GtkFileFilter that new_file_filter builds from a FileFilter: its name, and which
 * files it lets the chooser list. check() writes each listed file into a scratch folder with the
 * given permissions and asks the filter about it through shows(), so matching is tried on real
 * files. The cases show that extensions match whatever their letter case and must be the last
 * suffix. They also show that the Programs filter admits executables without an extension, but not
 * executables with some other extension.
 */
#include "platform/gtk/file_filter.h"

#include <gtest/gtest.h>

#include "files/scratch_folder.h"

namespace tarvex::gtk {
namespace {

// One row of a case: the file's name, whether it gets the owner's execute permission, and whether
// the filter should show it.
struct Listed {
    std::string name;
    bool executable;
    bool shown;
};

// What the dialog lists of a file, asked the way the file chooser asks.
bool shows(GtkFileFilter* filter, const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const std::string path = file.string();
    // Zero-initialised so that fields outside the contains flags stay null; only the full path and
    // the display name are offered.
    GtkFileFilterInfo info{};
    info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
    info.filename = path.c_str();
    info.display_name = name.c_str();
    return gtk_file_filter_filter(filter, &info) != FALSE;
}

void check(const FileFilter& filter, const std::vector<Listed>& files) {
    ScratchFolder folder;
    // g_object_ref_sink takes the new filter's floating reference, so the g_object_unref at the
    // end frees it.
    GtkFileFilter* gtk_filter = g_object_ref_sink(new_file_filter(filter));
    EXPECT_EQ(gtk_file_filter_get_name(gtk_filter), std::string(filter.name));
    for (const Listed& file : files) {
        const auto path = folder.write(file.name, "x");
        // An executable file gets owner read, write and execute; any other file gets only read and
        // write, which is what the no-extension rule is tested against.
        std::filesystem::permissions(
            path, file.executable
                      ? std::filesystem::perms::owner_all
                      : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(shows(gtk_filter, path), file.shown) << file.name;
    }
    g_object_unref(gtk_filter);
}

TEST(GtkFileFilter, ProgramsAreListedWhateverTheirLetterCaseAndNativeOnesWithoutExtension) {
    check({"Programs", {"exe"}, true}, {
                                           {"ShooterGame.EXE", false, true},
                                           {"game.exe", false, true},
                                           {"Game.Exe", true, true},
                                           {"shootergame", true, true},
                                           {"notes", false, false},
                                           {"run.sh", true, false},
                                           {"game.exe.txt", false, false},
                                           {"readme.txt", false, false},
                                       });
}

TEST(GtkFileFilter, PicturesAreListedWhateverTheirLetterCase) {
    check({"Pictures", {"png", "jpg", "jpeg", "gif", "webp"}}, {
                                                                   {"logo.PNG", false, true},
                                                                   {"logo.Jpeg", false, true},
                                                                   {"logo.jpg", false, true},
                                                                   {"anim.GiF", false, true},
                                                                   {"photo.WEBP", false, true},
                                                                   {"logo.bmp", false, false},
                                                                   {"logo", true, false},
                                                                   {"logo.png.txt", false, false},
                                                               });
}

}  // namespace
}  // namespace tarvex::gtk
