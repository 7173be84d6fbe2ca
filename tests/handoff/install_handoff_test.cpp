/*
 * Tests take_install_handoff and clear_install_handoff against a scratch tree that holds both the
 * executable's folder and the app's config folder. On a first run the token is read from the last
 * mebibyte of the installer named by "installer.path" beside the executable. It is then kept in
 * "handoff.token" under the app folder, and "installer.path" is deleted; later calls answer from
 * "handoff.token" until it is cleared. places() points both locations into the scratch tree, and
 * install() writes an installer together with the file naming it.
 */
#include "handoff/install_handoff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/link_kinds.h"
#include "files/scratch_folder.h"
#include "handoff/tag_fixture.h"

namespace tarvex {
namespace {

// One mebibyte, the size of the window at the installer's end that is searched for the tag.
constexpr std::size_t kMiB = 1048576;

class InstallHandoffTest : public testing::Test {
  protected:
    // Both lambdas capture this, so the places are valid only while the fixture lives. Tests
    // replace one of them with a lambda answering nullopt to stand for a missing location.
    HandoffPlaces places() const {
        return {
            .executable = [this]() -> std::optional<std::filesystem::path> {
                return root_ / "bin" / "tarvex";
            },
            .app_folder = [this]() -> std::optional<std::filesystem::path> { return app_folder(); },
        };
    }
    std::filesystem::path app_folder() const { return root_ / "config" / "io.tarvex.desktop"; }
    std::filesystem::path installer_path_file() const { return root_ / "bin" / "installer.path"; }
    std::filesystem::path token_file() const { return app_folder() / "handoff.token"; }

    // Writes the installer and an "installer.path" naming it (UTF-8, padded to an odd length).
    std::filesystem::path install(std::string_view installer_bytes) {
        const auto installer = root_.write("downloads/setup.bin", installer_bytes);
        std::string text = installer.string();
        // An even-length UTF-8 file names no installer (see the encodings test), so a newline is
        // added to make the length odd. The first test finding its installer shows that this
        // newline does not end up in the path.
        if (text.size() % 2 == 0)
            text += "\n";
        root_.write("bin/installer.path", text);
        return installer;
    }

    // A sparse installer of `size` bytes with `tag` placed `from_end` bytes before its end.
    std::filesystem::path install_large(std::size_t size, std::string_view tag,
                                        std::size_t from_end) {
        // install("") creates an empty installer and its path file. ftruncate then grows the
        // installer, leaving a hole, so a 10 MiB case costs almost no disk.
        const auto installer = install("");
        const int fd = ::open(installer.c_str(), O_WRONLY);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        // The tag starts at size - from_end, so a from_end equal to the tag's size puts the tag's
        // last byte at the end of the file.
        EXPECT_EQ(::pwrite(fd, tag.data(), tag.size(), static_cast<off_t>(size - from_end)),
                  static_cast<ssize_t>(tag.size()));
        ::close(fd);
        return installer;
    }

    std::optional<std::string> take(bool first_run) {
        return take_install_handoff(places(), first_run);
    }

    ScratchFolder root_;
};

TEST_F(InstallHandoffTest, FirstRunTakesTheTokenKeepsItAndDeletesInstallerPath) {
    const auto installer = install(std::string(4000, 'x') + handoff_tag("Claim_me-1") + "tail");
    EXPECT_EQ(take(true), "Claim_me-1");
    EXPECT_FALSE(std::filesystem::exists(installer_path_file()));
    EXPECT_TRUE(std::filesystem::exists(installer));
    EXPECT_EQ(read_whole(token_file()), "Claim_me-1");
    // The token file is readable only by its owner, inside a folder only its owner can enter.
    EXPECT_EQ(permissions_of(token_file()), 0600u);
    EXPECT_EQ(permissions_of(app_folder()), 0700u);

    // Until it is cleared, every later call answers it again from "handoff.token".
    EXPECT_EQ(take(false), "Claim_me-1");
    EXPECT_EQ(take(true), "Claim_me-1");
    clear_install_handoff(places());
    EXPECT_FALSE(std::filesystem::exists(token_file()));
    EXPECT_EQ(take(true), std::nullopt);
}

TEST_F(InstallHandoffTest, OnlyTheLastMebibyteOfTheInstallerIsSearched) {
    struct Case {
        std::string name;
        std::size_t size;
        std::size_t from_end;
        bool found;
    };
    const auto tag = handoff_tag("windowed");
    // With a 3 MiB file, a from_end of exactly kMiB puts the tag's first byte on the window's
    // first byte, and the tag is found. With kMiB + 100 the tag begins 100 bytes before the window
    // and is missed. A 1000-byte file is smaller than the window, so it is searched whole.
    const Case cases[] = {
        {"10 MiB, tag 2 MiB before the end", 10 * kMiB, 2 * kMiB, false},
        {"10 MiB, tag inside the last MiB", 10 * kMiB, kMiB / 2, true},
        {"tag starting exactly at the window's start", 3 * kMiB, kMiB, true},
        {"tag straddling the window's start", 3 * kMiB, kMiB + 100, false},
        {"tag ending exactly at the end", 3 * kMiB, tag.size(), true},
        {"smaller than the window, tag at offset 0", 1000, 1000, true},
    };
    for (const auto& c : cases) {
        install_large(c.size, tag, c.from_end);
        EXPECT_EQ(take(true), c.found ? std::optional<std::string>("windowed") : std::nullopt)
            << c.name;
        // installer.path is deleted whether or not a token was found.
        EXPECT_FALSE(std::filesystem::exists(installer_path_file())) << c.name;
        clear_install_handoff(places());
    }
}

TEST_F(InstallHandoffTest, InstallerPathEncodingsAndTheirFate) {
    const auto installer = root_.write("downloads/setup.bin", handoff_tag("enc"));
    // UTF-16LE: the byte-order mark FF FE, then each ASCII byte of the path followed by a zero
    // byte, ending in CR LF.
    std::string utf16 = "\xFF\xFE";
    for (const char c : installer.string() + "\r\n")
        utf16 += {c, '\0'};
    std::string even_utf8 = installer.string();
    if (even_utf8.size() % 2 == 1)
        even_utf8 += " ";

    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::string> token;
        bool installer_path_left;
    };
    // Files that decode but name no installer are deleted, while the undecodable and blank ones
    // are left in place.
    const Case cases[] = {
        {"UTF-16LE with mark and CR LF", utf16, "enc", false},
        {"UTF-8 of even length names no file", even_utf8, std::nullopt, false},
        {"UTF-8 mark names no file",
         "\xEF\xBB\xBF" + installer.string() + (installer.string().size() % 2 ? "" : " "),
         std::nullopt, false},
        {"undecodable", "\xFF\xFE\x00\xD8", std::nullopt, true},
        {"blank", std::string(" \n\0", 3), std::nullopt, true},
    };
    for (const auto& c : cases) {
        root_.write("bin/installer.path", c.bytes);
        EXPECT_EQ(take(true), c.token) << c.name;
        EXPECT_EQ(std::filesystem::exists(installer_path_file()), c.installer_path_left) << c.name;
        clear_install_handoff(places());
    }
}

TEST_F(InstallHandoffTest, FirstRunFalseNeverTouchesInstallerPath) {
    install(handoff_tag("unseen"));
    const auto before = read_whole(installer_path_file());
    // With firstRun false the installer is not read, and installer.path stays byte for byte as it
    // was.
    EXPECT_EQ(take(false), std::nullopt);
    EXPECT_EQ(read_whole(installer_path_file()), before);
}

TEST_F(InstallHandoffTest, AnInstallerWithoutTokenFallsBackToHandoffToken) {
    root_.write("config/io.tarvex.desktop/handoff.token", "fromEarlierRun");
    // The installer holds only filler, so the token saved by an earlier run is answered, and
    // installer.path is still removed.
    install(std::string(1000, 'x'));
    EXPECT_EQ(take(true), "fromEarlierRun");
    EXPECT_FALSE(std::filesystem::exists(installer_path_file()));
}

TEST_F(InstallHandoffTest, UnusableInstallersYieldNoTokenWithoutWaiting) {
    const auto fifo = root_ / "downloads" / "fifo.bin";
    std::filesystem::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a folder, a missing file and a device that never ends. Each path is padded to an odd
    // length so that it decodes as UTF-8. None may make the call block, and each path file is
    // deleted afterwards.
    const std::string paths[] = {fifo.string() + " ", (root_ / "downloads").string() + " ",
                                 (root_ / "missing.bin").string() + " ", "/dev/zero"};
    for (const auto& path : paths) {
        root_.write("bin/installer.path", path.size() % 2 ? path : path + "\n");
        EXPECT_EQ(take(true), std::nullopt) << path;
        EXPECT_FALSE(std::filesystem::exists(installer_path_file())) << path;
    }
}

TEST_F(InstallHandoffTest, AnOversizedOrSpecialInstallerPathIsLeftInPlace) {
    // More than 64 KiB of path file is not taken, and the file is left as it is.
    root_.write("bin/installer.path", std::string(65537, '/'));
    EXPECT_EQ(take(true), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(installer_path_file()));

    std::filesystem::remove(installer_path_file());
    // A FIFO in the place of installer.path must be neither read, which could block, nor removed.
    ASSERT_EQ(::mkfifo(installer_path_file().c_str(), 0600), 0);
    EXPECT_EQ(take(true), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(installer_path_file()));
}

TEST_F(InstallHandoffTest, HandoffTokenFileIsTrimmedAndMustPassTheTokenRule) {
    struct Case {
        std::string contents;
        std::optional<std::string> token;
    };
    // Leading and trailing white space, including a UTF-8 no-break space, is trimmed before the
    // token rule applies. Invalid UTF-8 or an inner space rejects the file, and in every case the
    // file's contents are left unchanged.
    const Case cases[] = {
        {"abc\n", "abc"},
        {"\r\n\t abc \xC2\xA0", "abc"},
        {"", std::nullopt},
        {" \n", std::nullopt},
        {std::string(256, 'a'), std::string(256, 'a')},
        {std::string(257, 'a'), std::nullopt},
        {"two words", std::nullopt},
        {"ab\xFF", std::nullopt},
    };
    for (const auto& c : cases) {
        root_.write("config/io.tarvex.desktop/handoff.token", c.contents);
        EXPECT_EQ(take(false), c.token) << c.contents;
        EXPECT_EQ(read_whole(token_file()), c.contents) << "left in place";
    }
}

// "handoff.token" is the program's own file: a link in its place, to a file that reads
// as a token or not, is neither read nor written through.
TEST_F(InstallHandoffTest, TheTokenFileIsNeverReachedThroughALink) {
    const auto elsewhere = root_.write("elsewhere/notes", "lookslikeatoken");
    // For each kind of link in kLinkKinds, one is made in place of handoff.token, pointing at a
    // file that would pass as a token.
    for (const LinkKind& link : kLinkKinds) {
        SCOPED_TRACE(link.name);
        std::filesystem::create_directories(app_folder());
        link.make(elsewhere, token_file());
        EXPECT_EQ(take(false), std::nullopt);
        install(handoff_tag("Fresh-1"));
        // On a first run the link is replaced by a regular file rather than written through, so
        // the link's target keeps its text.
        EXPECT_EQ(take(true), "Fresh-1");
        EXPECT_FALSE(std::filesystem::is_symlink(token_file()));
        EXPECT_EQ(read_whole(token_file()), "Fresh-1");
        EXPECT_EQ(read_whole(elsewhere), "lookslikeatoken");
        // Clearing removes the token file so that the next kind of link can be made at the same
        // path.
        clear_install_handoff(places());
    }
}

TEST_F(InstallHandoffTest, MissingPlacesAnswerNull) {
    EXPECT_EQ(take(true), std::nullopt);
    clear_install_handoff(places());  // no "handoff.token": nothing happens

    install(handoff_tag("t"));
    HandoffPlaces no_app = places();
    // Without an app folder nothing is taken, and installer.path is kept rather than deleted.
    no_app.app_folder = [] { return std::optional<std::filesystem::path>(); };
    EXPECT_EQ(take_install_handoff(no_app, true), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(installer_path_file()));

    HandoffPlaces no_executable = places();
    no_executable.executable = [] { return std::optional<std::filesystem::path>(); };
    EXPECT_EQ(take_install_handoff(no_executable, true), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(installer_path_file()));
}

TEST_F(InstallHandoffTest, AFailedTokenWriteStillAnswersTheToken) {
    install(handoff_tag("unsaved"));
    // A file inside a folder named handoff.token turns that path into a folder, so writing the
    // token fails. The token is still answered, and installer.path is still removed.
    root_.write("config/io.tarvex.desktop/handoff.token/blocker", "");  // a folder in the way
    EXPECT_EQ(take(true), "unsaved");
    EXPECT_FALSE(std::filesystem::exists(installer_path_file()));
}

TEST_F(InstallHandoffTest, CommandsAnswerAtOnceAndReadFirstRun) {
    install(handoff_tag("viaCommand"));
    // handoff_commands exposes both calls as commands, in this order, each routed at_once.
    const auto commands = handoff_commands(places());
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].name, "take_install_handoff");
    EXPECT_EQ(commands[1].name, "clear_install_handoff");
    for (const auto& command : commands)
        EXPECT_EQ(command.route, Route::at_once);

    // Wraps the arguments in a shared JsonDocument inside the Invocation a command body receives.
    auto call = [](Json args) {
        return Invocation{"", std::make_shared<JsonDocument>(JsonDocument{std::move(args), {}}),
                          "main"};
    };
    // A missing firstRun and the string "true" are both rejected with InvalidArgument before
    // anything is taken, since installer.path still exists after both calls.
    EXPECT_THROW(commands[0].body(call(Json::object())), InvalidArgument);
    EXPECT_THROW(commands[0].body(call({{"firstRun", "true"}})), InvalidArgument);
    EXPECT_TRUE(std::filesystem::exists(installer_path_file()));
    EXPECT_EQ(std::get<Json>(commands[0].body(call({{"firstRun", true}}))), Json("viaCommand"));
    // Clear answers null and removes handoff.token, so the following take with firstRun false has
    // nothing to answer and gives null.
    EXPECT_EQ(std::get<Json>(commands[1].body(call(Json::object()))), Json(nullptr));
    EXPECT_EQ(std::get<Json>(commands[0].body(call({{"firstRun", false}}))), Json(nullptr));
}

}  // namespace
}  // namespace tarvex
