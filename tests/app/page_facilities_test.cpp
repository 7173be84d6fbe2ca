// The main window's file, HTTP and start-with-the-session operations, called the way
// pages call them: through the permission check, on the fake host's workers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app_fixture.h"
#include "common/system_error_text.h"
#include "fakes/tiny_http_server.h"
#include "files/folder_swapper.h"
#include "files/link_kinds.h"
#include "files/scratch_folder.h"
#include "host/autostart.h"
#include "host/file_operations.h"
#include "host/http_operations.h"
#include "host/http_redirect.h"

namespace tarvex::testing {
namespace {

// Shared base for the file, HTTP and autostart tests: a scratch folder holding the app's config
// folder, and a fresh operation table each fixture fills.
struct PageFacilities : AppFixture {
    ScratchFolder scratch;
    std::filesystem::path folder = scratch / "config" / "io.tarvex.desktop";
    HostOperations operations;

    // Routes one call from the given window, main by default, and drains the host queue. text,
    // when given, travels beside the JSON arguments as a shared string, byte for byte;
    // write_text_file takes it as the contents.
    CommandResult page_call(const std::string& name, const Json& args, std::string window = "main",
                            std::optional<std::string> text = std::nullopt) {
        std::optional<CommandResult> answer;
        Invocation invocation = call(name, args.dump(), std::move(window));
        if (text)
            invocation.text = std::make_shared<const std::string>(std::move(*text));
        route_page_call(operations, table, host, std::move(invocation),
                        [&](CommandResult r) { answer = std::move(r); });
        host.run_pending();
        EXPECT_TRUE(answer.has_value()) << name;
        return answer.value_or(CommandError{"<no answer>"});
    }
};

struct FileAccess : PageFacilities {
    // The file operations are rooted at folder, which need not exist yet.
    FileAccess() { register_file_operations(operations, host, folder); }
};

// Counts a folder's entries, used to show that nothing new appeared outside the config folder.
int entries_in(const std::filesystem::path& folder) {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder),
                                          std::filesystem::directory_iterator()));
}

// Relative paths resolve against the folder, and an absolute path inside it is accepted too. The
// save pattern is write to .tmp and then rename over the real name; files come out 0600 and the
// folder 0700.
TEST_F(FileAccess, WritesReadsAndRenamesInsideTheFolderWithPrivatePermissions) {
    EXPECT_EQ(value_of(page_call("plugin:fs|exists", {{"path", "library.json"}})), false);
    EXPECT_EQ(value_of(page_call("plugin:fs|write_text_file",
                                 {{"path", "library.json.tmp"}, {"contents", "{\"v\":1}"}})),
              Json(nullptr));
    EXPECT_EQ(value_of(page_call("plugin:fs|rename",
                                 {{"from", "library.json.tmp"}, {"to", "library.json"}})),
              Json(nullptr));
    EXPECT_EQ(value_of(page_call("plugin:fs|exists", {{"path", "library.json"}})), true);
    EXPECT_EQ(value_of(page_call("plugin:fs|exists", {{"path", "library.json.tmp"}})), false);
    EXPECT_EQ(value_of(page_call("plugin:fs|read_text_file",
                                 {{"path", (folder / "library.json").string()}})),
              Json("{\"v\":1}"));
    EXPECT_EQ(permissions_of(folder / "library.json"), 0600u);
    EXPECT_EQ(permissions_of(folder), 0700u);

    // Two folders below is still inside.
    scratch.write("config/io.tarvex.desktop/a/b/deep.txt", "deep");
    EXPECT_EQ(value_of(page_call("plugin:fs|read_text_file", {{"path", "a/b/deep.txt"}})),
              Json("deep"));
}

TEST_F(FileAccess, RefusesEverythingOutsideTheFolderAndTouchesNothing) {
    const auto secret = scratch.write("config/secret.txt", "secret");
    scratch.write("config/io.tarvex.desktop2/x.txt", "sibling");
    std::filesystem::create_directories(folder);
    // up links back to the config folder's parent and self links to the folder itself. Both are
    // refused, because no link may lie on the way at all.
    std::filesystem::create_directory_symlink(scratch / "config", folder / "up");
    std::filesystem::create_directory_symlink(folder, folder / "self");
    // A sibling folder whose name starts with the folder's own name must be refused as well, so a
    // prefix comparison of paths would not be enough.
    const std::string outside[] = {
        "../secret.txt",
        secret.string(),
        (scratch / "config" / "io.tarvex.desktop2" / "x.txt").string(),
        "../io.tarvex.desktop2/x.txt",
        "up/secret.txt",
        "self/inside.txt",  // no link on the way, even one that stays inside
        "./../secret.txt",
        "/etc/passwd",
    };
    // Every operation must refuse every path, and each refusal mentions "outside".
    for (const std::string& path : outside) {
        for (const char* op : {"plugin:fs|exists", "plugin:fs|read_text_file"}) {
            EXPECT_NE(error_of(page_call(op, {{"path", path}})).find("outside"), std::string::npos)
                << op << " " << path;
        }
        EXPECT_NE(error_of(page_call("plugin:fs|write_text_file",
                                     {{"path", path}, {"contents", "overwritten"}}))
                      .find("outside"),
                  std::string::npos)
            << path;
    }
    scratch.write("config/io.tarvex.desktop/inside.txt", "inside");
    // A rename is refused when either of its ends lies outside.
    EXPECT_NE(error_of(page_call("plugin:fs|rename", {{"from", "inside.txt"}, {"to", "../moved"}}))
                  .find("outside"),
              std::string::npos);
    EXPECT_NE(error_of(page_call("plugin:fs|rename", {{"from", "../secret.txt"}, {"to", "s.txt"}}))
                  .find("outside"),
              std::string::npos);
    // After all the refusals, the files outside are unchanged, the refused rename's source is
    // still in place, and no moved entry appeared.
    EXPECT_EQ(read_whole(secret), "secret");
    EXPECT_EQ(read_whole(scratch / "config" / "io.tarvex.desktop2" / "x.txt"), "sibling");
    EXPECT_TRUE(std::filesystem::exists(folder / "inside.txt"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "config" / "moved"));
}

// A link as the file itself is never followed: reading through it would hand the page
// a file outside the folder, and writing through it would let the page replace one.
// The link is there, its read is refused, and a rename or a write moves or replaces the
// link alone, whatever it names.
TEST_F(FileAccess, NeverFollowsALinkAsTheFileItself) {
    // The cases cover a link to a file outside, to one inside, to nothing, and to itself.
    const auto outside = scratch.write("elsewhere/library.json", R"({"v":1})");
    const auto inside = scratch.write("config/io.tarvex.desktop/mine.json", R"({"v":1})");
    struct Case {
        const char* what;
        std::filesystem::path target;
    };
    const Case cases[] = {
        {"a file outside", outside},
        {"a file inside", inside},
        {"nothing", scratch / "elsewhere" / "missing.json"},
        {"itself", folder / "library.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_symlink(c.target, folder / "library.json");
        // exists reports the link itself, even when its target is missing or it loops.
        EXPECT_EQ(value_of(page_call("plugin:fs|exists", {{"path", "library.json"}})), true);
        EXPECT_EQ(error_of(page_call("plugin:fs|read_text_file", {{"path", "library.json"}})),
                  "the file library.json is a symbolic link");
        // An append through a link fails, whatever the link names.
        EXPECT_NE(
            error_of(page_call("plugin:fs|write_text_file",
                               {{"path", "library.json"}, {"contents", "x"}, {"append", true}}))
                .find("failed to write library.json"),
            std::string::npos);

        // The library's own way with a file it cannot read: moved aside, then saved anew.
        EXPECT_EQ(value_of(page_call("plugin:fs|rename", {{"from", "library.json"},
                                                          {"to", "library-unreadable.json"}})),
                  Json(nullptr));
        // The rename moved the link as it was: it still names the same target.
        EXPECT_EQ(std::filesystem::read_symlink(folder / "library-unreadable.json"), c.target);
        EXPECT_EQ(value_of(page_call("plugin:fs|write_text_file",
                                     {{"path", "library.json.tmp"}, {"contents", R"({"v":2})"}})),
                  Json(nullptr));
        EXPECT_EQ(value_of(page_call("plugin:fs|rename",
                                     {{"from", "library.json.tmp"}, {"to", "library.json"}})),
                  Json(nullptr));
        EXPECT_EQ(read_whole(folder / "library.json"), R"({"v":2})");

        // A write straight to a link replaces the link.
        std::filesystem::remove(folder / "library.json");
        std::filesystem::create_symlink(c.target, folder / "library.json");
        EXPECT_EQ(value_of(page_call("plugin:fs|write_text_file",
                                     {{"path", "library.json"}, {"contents", R"({"v":3})"}})),
                  Json(nullptr));
        // A plain write leaves a regular file in place of the link, and the target keeps its old
        // contents.
        EXPECT_FALSE(std::filesystem::is_symlink(folder / "library.json"));
        EXPECT_EQ(read_whole(folder / "library.json"), R"({"v":3})");

        std::filesystem::remove(folder / "library.json");
        std::filesystem::remove(folder / "library-unreadable.json");
    }
    // Both targets are untouched, and elsewhere still holds only library.json: the dangling link's
    // target was never created.
    EXPECT_EQ(read_whole(outside), R"({"v":1})");
    EXPECT_EQ(read_whole(inside), R"({"v":1})");
    EXPECT_EQ(entries_in(scratch / "elsewhere"), 1);
}

// A text too long for one call goes in pieces: the first written, the rest appended,
// each handed over beside the arguments as it is (a NUL and UTF-8 kept).
TEST_F(FileAccess, AppendsToAFileThatAWriteBegan) {
    // The first piece goes without a contents key; the text travels beside the arguments.
    EXPECT_EQ(value_of(page_call("plugin:fs|write_text_file", {{"path", "library.json.tmp"}},
                                 "main", "{\"name\":\"")),
              Json(nullptr));
    // Built with an explicit length of 7, so the embedded NUL is kept and not taken as the end of
    // the string.
    const std::string rest("a\0b\xC3\xA9\"}", 7);
    EXPECT_EQ(value_of(page_call("plugin:fs|write_text_file",
                                 {{"path", "library.json.tmp"}, {"append", true}}, "main", rest)),
              Json(nullptr));
    EXPECT_EQ(read_whole(folder / "library.json.tmp"), "{\"name\":\"" + rest);
    // Appending keeps the 0600 the first write gave the file.
    EXPECT_EQ(permissions_of(folder / "library.json.tmp"), 0600u);
    // A write without `append` (or with it false or null) replaces.
    for (const Json& append : {Json(false), Json(nullptr)}) {
        // append false and append null both mean a full replacement.
        EXPECT_EQ(value_of(page_call(
                      "plugin:fs|write_text_file",
                      {{"path", "library.json.tmp"}, {"contents", "new"}, {"append", append}})),
                  Json(nullptr));
        EXPECT_EQ(read_whole(folder / "library.json.tmp"), "new");
    }

    // Appending continues a file a write made; it never makes one, nor appends to a folder.
    EXPECT_EQ(error_of(page_call("plugin:fs|write_text_file",
                                 {{"path", "missing.json"}, {"contents", "x"}, {"append", true}})),
              "failed to write missing.json: it is not the file its write began");
    // The refused append created no file.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.json"));
    std::filesystem::create_directory(folder / "sub");
    EXPECT_NE(error_of(page_call("plugin:fs|write_text_file",
                                 {{"path", "sub"}, {"contents", "x"}, {"append", true}}))
                  .find("failed to write sub"),
              std::string::npos);
    // A non-boolean append is an argument error naming append, and the file keeps "new".
    EXPECT_NE(
        error_of(page_call("plugin:fs|write_text_file",
                           {{"path", "library.json.tmp"}, {"contents", "x"}, {"append", "yes"}}))
            .find("append"),
        std::string::npos);
    EXPECT_EQ(read_whole(folder / "library.json.tmp"), "new");
}

// The pieces of a save go to the file its write made, in order, until it is renamed:
// never to the finished file, nor to one put in the temporary file's place meanwhile.
TEST_F(FileAccess, AppendsOnlyToTheFileTheirWriteMadeUntilItIsRenamed) {
    // Writes one piece sent beside the arguments, with append added only when asked.
    const auto write = [&](const std::string& path, const std::string& text, bool append) {
        Json args = {{"path", path}};
        if (append)
            args["append"] = true;
        return page_call("plugin:fs|write_text_file", args, "main", text);
    };
    const std::string began =
        "failed to write library.json.tmp: it is not the file its write began";
    EXPECT_EQ(value_of(write("library.json.tmp", "[1", false)), Json(nullptr));
    // Sent together, before the host has run any: they still go in as sent.
    std::vector<std::optional<CommandResult>> answers(20);
    // Twenty appends are routed before the host runs any of them. Each answer goes into its own
    // slot, and expected is built in the order they were sent.
    std::string expected = "[1";
    for (int piece = 0; piece < 20; ++piece) {
        auto invocation =
            call("plugin:fs|write_text_file", R"({"path": "library.json.tmp", "append": true})");
        invocation.text = std::make_shared<const std::string>("," + std::to_string(piece));
        expected += "," + std::to_string(piece);
        route_page_call(operations, table, host, std::move(invocation),
                        [&answers, piece](CommandResult r) { answers[piece] = std::move(r); });
    }
    host.run_pending();
    for (const auto& answer : answers)
        EXPECT_EQ(value_of(answer.value()), Json(nullptr));
    // The file reads "[1,0,1,...,19": every piece, in the order routed.
    EXPECT_EQ(read_whole(folder / "library.json.tmp"), expected);

    EXPECT_EQ(value_of(page_call("plugin:fs|rename",
                                 {{"from", "library.json.tmp"}, {"to", "library.json"}})),
              Json(nullptr));
    // After the rename, neither name accepts an append. library.json never began a write, and
    // library.json.tmp no longer names the file that write made.
    EXPECT_EQ(error_of(write("library.json", "]", true)),
              "failed to write library.json: it is not the file its write began");
    EXPECT_EQ(error_of(write("library.json.tmp", "]", true)), began);

    // Another file in the temporary file's place, put there by someone else.
    EXPECT_EQ(value_of(write("library.json.tmp", "[2", false)), Json(nullptr));
    // A different file is renamed into the temporary name, replacing the one the write began.
    scratch.write("config/io.tarvex.desktop/other", "[9");
    std::filesystem::rename(folder / "other", folder / "library.json.tmp");
    // The append is refused because the file in that place is not the one its write made. Neither
    // the newcomer nor the finished file changes.
    EXPECT_EQ(error_of(write("library.json.tmp", "]", true)), began);
    EXPECT_EQ(read_whole(folder / "library.json.tmp"), "[9");
    EXPECT_EQ(read_whole(folder / "library.json"), expected);
}

// Whatever links lie in the folder, a page reaches no file elsewhere through them: a
// read and an append are refused, a write replaces the link alone.
TEST_F(FileAccess, ReachesNoFileElsewhereThroughALinkOfEitherKind) {
    // One case per kind of link, each with the refusals it must get. The symbolic link's append
    // fails with the system's text for ELOOP, and the hard link gets a message of its own.
    struct Case {
        const LinkKind& link;
        std::string read_refusal;
        std::string append_refusal;
    };
    const Case cases[] = {
        {kLinkKinds[0], "the file library.json.tmp is a symbolic link",
         "failed to write library.json.tmp: " + system_error_text(ELOOP)},
        {kLinkKinds[1], "the file library.json.tmp is a hard link",
         "failed to write library.json.tmp: it is a hard link"},
    };
    const auto secret = scratch.write("outside/secret", "secret");
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.name);
        const Json entry = {{"path", "library.json.tmp"}};
        // A save has begun the file; then it is swapped for a link.
        EXPECT_EQ(value_of(page_call("plugin:fs|write_text_file", entry, "main", "[")),
                  Json(nullptr));
        // The begun file is removed and the same name made a link to secret.
        std::filesystem::remove(folder / "library.json.tmp");
        c.link.make(secret, folder / "library.json.tmp");
        EXPECT_EQ(error_of(page_call("plugin:fs|read_text_file", entry)), c.read_refusal);
        EXPECT_EQ(error_of(page_call("plugin:fs|write_text_file",
                                     {{"path", "library.json.tmp"}, {"append", true}}, "main",
                                     "appended")),
                  c.append_refusal);
        EXPECT_EQ(value_of(page_call("plugin:fs|write_text_file", entry, "main", "written")),
                  Json(nullptr));
        EXPECT_FALSE(std::filesystem::is_symlink(folder / "library.json.tmp"));
        EXPECT_EQ(read_whole(folder / "library.json.tmp"), "written");
        EXPECT_EQ(read_whole(secret), "secret");
        // After the replacing write, secret has a single name again: the write unlinked the
        // folder's entry rather than writing through it.
        EXPECT_EQ(std::filesystem::hard_link_count(secret), 1u);
        std::filesystem::remove(folder / "library.json.tmp");
    }
}

// A file no read could take back is never written, whole or in pieces.
TEST_F(FileAccess, WritesNoMoreThanAReadTakes) {
    // largest is exactly kPageTextFileLimit bytes. One byte more is refused and makes no file, the
    // limit itself is accepted, and a one-byte append onto it is refused. A read then returns all
    // of it.
    const std::string largest(kPageTextFileLimit, 'a');
    EXPECT_EQ(error_of(page_call("plugin:fs|write_text_file", {{"path", "big.json"}}, "main",
                                 largest + "a")),
              "failed to write big.json: the file would be larger than can be read back");
    EXPECT_FALSE(std::filesystem::exists(folder / "big.json"));
    EXPECT_EQ(
        value_of(page_call("plugin:fs|write_text_file", {{"path", "big.json"}}, "main", largest)),
        Json(nullptr));
    EXPECT_EQ(error_of(page_call("plugin:fs|write_text_file",
                                 {{"path", "big.json"}, {"append", true}}, "main", "a")),
              "failed to write big.json: the file would be larger than can be read back");
    EXPECT_EQ(std::filesystem::file_size(folder / "big.json"), kPageTextFileLimit);
    EXPECT_EQ(std::get<Json>(page_call("plugin:fs|read_text_file", {{"path", "big.json"}}))
                  .get_ref<const std::string&>()
                  .size(),
              kPageTextFileLimit);
}

// The name a replacing write gives its temporary file once whole: the file's inode number.
std::string inode_name(const std::string& target, const std::filesystem::path& file) {
    // lstat gives the entry's own inode even when it is a link. The number is printed as 16
    // zero-padded hex digits, and 17 bytes leave room for the NUL. Inode 0x1a2b with target
    // library.json.tmp gives ".library.json.tmp.0000000000001a2b.tmp".
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(info.st_ino));
    return "." + target + "." + digits + ".tmp";
}

// Only what the program's own saves left goes; a file of the user's named like one of
// them stays, and so does a link, whatever its name.
TEST_F(FileAccess, TheStartRemovesWhatSavesEndedByAKillLeftAndNothingOfTheUsers) {
    // Each case builds one entry in a fresh folder, runs remove_interrupted_saves, and checks
    // whether it is gone.
    const auto outside = scratch.write("outside.json", "outside");
    // Writes the file with its own name as contents and sets its mode, 0600 unless given.
    const auto make_file = [&](const std::string& name, unsigned mode = 0600) {
        scratch.write("config/io.tarvex.desktop/" + name, name);
        std::filesystem::permissions(folder / name, static_cast<std::filesystem::perms>(mode));
        return name;
    };
    // Renamed as a write names its temporary file for the file it is.
    const auto named_for_itself = [&](const std::string& made) {
        const std::string name = inode_name("library.json.tmp", folder / made);
        std::filesystem::rename(folder / made, folder / name);
        return name;
    };
    struct Case {
        const char* what;
        std::function<std::string()> make;  // the entry's name
        bool removed;
    };
    // Removed: a file named for its own inode, at 0600 or 0644; library.json.tmp; and an older
    // random name at 0600. Kept: 0644 under an older name, other targets' names, a name carrying
    // another file's inode, links, a file with two names, a folder, the library and other .tmp
    // files.
    const Case cases[] = {
        {"the temporary file of a page's write", [&] { return named_for_itself(make_file("a")); },
         true},
        {"the temporary file of an export into the folder",
         [&] { return named_for_itself(make_file("a", 0644)); }, true},
        {"the page's temporary library", [&] { return make_file("library.json.tmp"); }, true},
        {"the temporary file of a page's write, named at random by an older version",
         [&] { return make_file(".library.json.tmp.0123456789abcdef.tmp"); }, true},
        {"a user's file named as a temporary one",
         [&] { return make_file(".notes.0123456789abcdef.tmp"); }, false},
        {"a user's file named as an older version's temporary one, readable by others",
         [&] { return make_file(".library.json.tmp.0123456789abcdef.tmp", 0644); }, false},
        {"a file named as an older version's temporary one of another file",
         [&] { return make_file(".ads-attribution.json.fedcba9876543210.tmp"); }, false},
        {"a user's file named for another file's inode",
         [&] {
             // The name carries a's inode but the entry holding it is b, so the name does not
             // match the file.
             const std::string name = inode_name("notes", folder / make_file("a"));
             std::filesystem::rename(folder / make_file("b"), folder / name);
             return name;
         },
         false},
        {"a symbolic link named for itself",
         [&] {
             std::filesystem::create_symlink(outside, folder / "a");
             return named_for_itself("a");
         },
         false},
        {"a file of two names, one named for itself",
         [&] {
             std::filesystem::create_hard_link(folder / make_file("a"), folder / "b");
             return named_for_itself("a");
         },
         false},
        {"a folder named for itself",
         [&] {
             std::filesystem::create_directory(folder / "a");
             return named_for_itself("a");
         },
         false},
        {"the library", [&] { return make_file("library.json"); }, false},
        {"a user's file ending in .tmp", [&] { return make_file("notes.tmp"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so no earlier entry affects it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string name = c.make();
        remove_interrupted_saves(folder);
        // symlink_status makes a dangling link count as present. The entry must be present exactly
        // when the case says it is not removed.
        EXPECT_NE(std::filesystem::exists(std::filesystem::symlink_status(folder / name)),
                  c.removed)
            << name;
    }
    // Links named as the page's temporary library lead elsewhere: they stay, and so does
    // what they lead to.
    for (const LinkKind& kind : kLinkKinds) {
        SCOPED_TRACE(kind.name);
        // A link of either kind under the temporary library's name stays, and its target is
        // unchanged.
        kind.make(outside, folder / "library.json.tmp");
        remove_interrupted_saves(folder);
        EXPECT_TRUE(
            std::filesystem::exists(std::filesystem::symlink_status(folder / "library.json.tmp")));
        EXPECT_EQ(read_whole(outside), "outside");
        std::filesystem::remove(folder / "library.json.tmp");
    }
    // A folder that does not exist is passed too; the call must return without throwing.
    remove_interrupted_saves(scratch / "missing");
}

// Text that is not UTF-8 is damage the page must see, not text with its bytes replaced.
TEST_F(FileAccess, RefusesToReadAFileThatIsNotUtf8) {
    // The lone byte 0xE9 has no continuation byte, so the file is not valid UTF-8. The read must
    // be refused, not answered with replacement characters.
    scratch.write("config/io.tarvex.desktop/library.json", "{\"name\": \"caf\xE9\"}");
    EXPECT_EQ(error_of(page_call("plugin:fs|read_text_file", {{"path", "library.json"}})),
              "failed to read library.json: the file is not valid UTF-8 text");
}

// A same-user process swapping a folder for a link to elsewhere between the check and
// the use: no read returns an outside file, no write or temporary file lands outside.
TEST_F(FileAccess, AFolderSwappedForALinkNeverLeadsOutside) {
    scratch.write("config/io.tarvex.desktop/sub/file.json", "inside");
    scratch.write("outside/file.json", "outside");
    {
        // While the swapper lives, sub keeps being swapped for a link to outside; the scope ends
        // it before the checks.
        FolderSwapper swapper(folder / "sub", scratch / "outside");
        // 500 rounds give the swap many chances to fall between a check and a use. Reads may fail,
        // but none may return the outside text.
        for (int attempt = 0; attempt < 500; ++attempt) {
            const CommandResult read =
                page_call("plugin:fs|read_text_file", {{"path", "sub/file.json"}});
            if (const Json* text = std::get_if<Json>(&read)) {
                ASSERT_NE(*text, "outside") << attempt;
            }
            page_call("plugin:fs|write_text_file",
                      {{"path", "sub/written.json"}, {"contents", "written"}});
        }
    }
    // outside still holds only file.json: no write and no temporary file landed there.
    EXPECT_EQ(entries_in(scratch / "outside"), 1);
    EXPECT_EQ(read_whole(scratch / "outside" / "file.json"), "outside");
}

TEST_F(FileAccess, IsRefusedToTheOtherPagesBeforeAnythingRuns) {
    for (const char* window : {"overlay", "arcade"}) {
        EXPECT_EQ(error_of(page_call("plugin:fs|write_text_file",
                                     {{"path", "library.json"}, {"contents", "x"}}, window)),
                  "`plugin:fs|write_text_file` is not allowed in the window `" +
                      std::string(window) + "`");
    }
    // Nothing was queued: the permission check refuses before any task is made.
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "library.json"));
}

// Text of characters of every length (one to four bytes), so that a piece of any
// length ends inside one somewhere.
std::string mixed_text(std::size_t characters) {
    // One character each of one, two, three and four bytes, plus a brace. The index (i*7 + i/5) %
    // 5 varies the order: i=0 picks "a", i=1 the three-byte one, i=2 "{", and i=5 the two-byte
    // one.
    const std::string_view kinds[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "{"};
    std::string text;
    for (std::size_t i = 0; i < characters; ++i)
        text += kinds[(i * 7 + i / 5) % std::size(kinds)];
    return text;
}

struct PieceRead : FileAccess {
    // Asks for one piece of library.json, passing the version of the pieces before it once there
    // is one.
    CommandResult piece(std::size_t offset, std::size_t length,
                        std::optional<std::string> version = std::nullopt) {
        Json args = {{"path", "library.json"}, {"offset", offset}, {"length", length}};
        if (version)
            args["version"] = *version;
        return page_call("plugin:fs|read_text_file", args);
    }
};

// Read in pieces, the file comes back whole and unchanged, each piece ending on a
// whole character however the characters fall, and all read from one version.
TEST_F(PieceRead, ReadsTheFileInPiecesEndingOnWholeCharacters) {
    const std::string text = mixed_text(400);
    scratch.write("config/io.tarvex.desktop/library.json", text);
    // Lengths 4 to 7 sit around the longest character, 64 is mid-sized, and 100000 reads the whole
    // file in one piece.
    for (const std::size_t length : {4u, 5u, 6u, 7u, 64u, 100000u}) {
        SCOPED_TRACE(length);
        std::string read;
        std::size_t offset = 0;
        std::optional<std::string> version;
        do {
            const Json answer = value_of(piece(offset, length, version));
            ASSERT_TRUE(answer.is_object()) << answer;
            const auto& bytes = answer["text"].get_ref<const std::string&>();
            // A piece never exceeds the asked length. Only the last one may be shorter by more
            // than 3 bytes, the most a split four-byte character can cut off.
            EXPECT_LE(bytes.size(), length);
            // Never more than the rest of a character short.
            const std::size_t end = answer["end"].get<std::size_t>();
            if (end < text.size()) {
                EXPECT_GE(bytes.size() + 3, length);
            }
            EXPECT_EQ(end, offset + bytes.size());
            EXPECT_EQ(answer["size"], text.size());
            // The first piece sets the version, and every later piece must come back with the same
            // one.
            EXPECT_EQ(answer["version"], version.value_or(answer["version"]));
            version = answer["version"].get<std::string>();
            read += bytes;
            offset = end;
        } while (offset < text.size());
        EXPECT_EQ(read, text);
    }

    scratch.write("config/io.tarvex.desktop/library.json", "");
    // An empty file answers a piece ending at 0.
    EXPECT_EQ(value_of(piece(0, 4)).value("end", -1), 0);
}

// A piece asked for after the file changed is refused, however it changed, so no text
// is put together from two versions; read again from the start, the file is whole.
TEST_F(PieceRead, RefusesAPieceOfAFileChangedSinceThePiecesBefore) {
    // Each case reads a first 100-byte piece, changes the file, then asks for the next piece with
    // the old version.
    const std::string text = mixed_text(300);
    const auto file = folder / "library.json";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string refusal;
        bool readable_again;
    };
    const std::string changed = "the file library.json changed while it was read";
    // Even a file of the same bytes, or one rewritten at the same size with its modification time
    // put back, must be refused.
    const Case cases[] = {
        {"replaced by a file of the same bytes",
         [&] {
             std::filesystem::rename(scratch.write("config/io.tarvex.desktop/new", text), file);
         },
         changed, true},
        {"written to in place",
         [&] {
             std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).write("b", 1);
             // Two writes within a clock tick of the file system keep one time.
             std::filesystem::last_write_time(
                 file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
         },
         changed, true},
        {"rewritten in place at its size, its modification time put back",
         [&] {
             const auto modified = std::filesystem::last_write_time(file);
             // Past the tick of the file system's clock the file was written in.
             std::this_thread::sleep_for(std::chrono::milliseconds(30));
             std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).write("b", 1);
             std::filesystem::last_write_time(file, modified);
         },
         changed, true},
        {"grown", [&] { std::ofstream(file, std::ios::app) << "more"; }, changed, true},
        {"emptied", [&] { std::filesystem::resize_file(file, 0); }, changed, true},
        {"grown past the limit",
         [&] { std::filesystem::resize_file(file, kPageTextFileLimit + 1); },
         "the file library.json is too large", false},
        {"given another name",
         [&] { std::filesystem::create_hard_link(file, scratch / "outside"); },
         "the file library.json is a hard link", false},
        {"swapped for a link",
         [&] {
             std::filesystem::rename(file, scratch / "outside");
             std::filesystem::create_symlink(scratch / "outside", file);
         },
         "the file library.json is a symbolic link", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(scratch / "outside");
        std::filesystem::remove(file);
        scratch.write("config/io.tarvex.desktop/library.json", text);
        const Json first = value_of(piece(0, 100));
        ASSERT_TRUE(first.is_object()) << first;
        c.change();
        // The next piece, asked for with the first piece's version, gets the case's refusal.
        EXPECT_EQ(error_of(piece(first["end"], 100, first["version"].get<std::string>())),
                  c.refusal);
        // When the file is still a plain file under the limit, a fresh read from 0 with no version
        // succeeds.
        if (c.readable_again) {
            EXPECT_TRUE(value_of(piece(0, 100)).is_object());
        }
    }
}

// Each piece is bounded and checked as the whole file is.
TEST_F(PieceRead, RefusesPiecesOutOfBounds) {
    // 13 bytes: "caf", the two-byte é at offsets 3 and 4, then " au lait".
    const std::string text = "caf\xC3\xA9 au lait";
    scratch.write("config/io.tarvex.desktop/library.json", text);
    const std::string version = value_of(piece(0, 4))["version"];
    const std::string invalid = "invalid args `";
    const std::string command = "` for command `plugin:fs|read_text_file`: ";
    struct Case {
        Json args;
        std::string refusal;
    };
    // Length 3 is below the minimum of 4 and offset -1 below 0. Offset 15 lies past the 13 bytes,
    // and offset 4 is the é's second byte. The version string matches no version of this file.
    const Case cases[] = {
        {{{"offset", 0}, {"length", 3}},
         invalid + "length" + command + "invalid value: 3, expected a length of at least 4 bytes"},
        {{{"offset", -1}, {"length", 4}},
         invalid + "offset" + command + "invalid value: -1, expected a byte offset of at least 0"},
        {{{"offset", 0}}, invalid + "length" + command + "missing required key length"},
        {{{"offset", "0"}, {"length", 4}},
         invalid + "offset" + command + "invalid type: string \"0\", expected i32"},
        {{{"offset", 15}, {"length", 4}, {"version", version}},
         invalid + "offset" + command + "invalid value: 15, past the end of the file's 13 bytes"},
        // Inside the é: no page begins there, and no text does.
        {{{"offset", 4}, {"length", 4}, {"version", version}},
         "failed to read library.json: the file is not valid UTF-8 text"},
        {{{"offset", 0}, {"length", 4}, {"version", "0:0:13:0"}},
         "the file library.json changed while it was read"},
    };
    for (const Case& c : cases) {
        Json args = c.args;
        args["path"] = "library.json";
        EXPECT_EQ(error_of(page_call("plugin:fs|read_text_file", args)), c.refusal) << c.args;
    }

    scratch.write("config/io.tarvex.desktop/library.json", "{\"name\": \"caf\xE9\"}");
    // The UTF-8 check applies in piece mode too, whatever piece is asked for.
    EXPECT_EQ(error_of(piece(0, 4096)),
              "failed to read library.json: the file is not valid UTF-8 text");
    // In piece mode a path that leaves the folder gets an error beginning "forbidden path".
    EXPECT_EQ(error_of(page_call("plugin:fs|read_text_file",
                                 {{"path", "../library.json"}, {"offset", 0}, {"length", 4}}))
                  .find("forbidden path"),
              0u);
}

TEST_F(FileAccess, ReportsAMissingFileAsAnError) {
    EXPECT_NE(error_of(page_call("plugin:fs|read_text_file", {{"path", "missing.json"}}))
                  .find("failed to read"),
              std::string::npos);
}

// Two local servers stand for the service and attribution scopes. The limits are a 2 s connect
// timeout, a 1 s stall limit and answers of at most 1024 bytes.
struct Http : PageFacilities {
    TinyHttpServer service;
    TinyHttpServer attribution;
    std::string service_url = "http://localhost:" + std::to_string(service.port());
    std::string attribution_url = "http://localhost:" + std::to_string(attribution.port());

    Http() {
        register_http_operations(operations, host, page_http_scopes(service_url, attribution_url),
                                 {.connect_timeout = std::chrono::seconds(2),
                                  .stall_limit = std::chrono::seconds(1),
                                  .max_body = 1024});
    }

    // Sends a request; returns the answer head with the body added, or the error.
    CommandResult fetch(const Json& args, std::string window = "main") {
        const CommandResult started = page_call("host.http.fetch", args, window);
        if (!std::holds_alternative<Json>(started))
            return started;
        const Json rid = std::get<Json>(started);
        CommandResult head = page_call("host.http.fetch_send", {{"rid", rid}});
        if (!std::holds_alternative<Json>(head))
            return head;
        Json answer = std::get<Json>(head);
        answer["body"] = value_of(page_call("host.http.fetch_read_body", {{"rid", rid}}));
        return answer;
    }
};

TEST_F(Http, SendsRequestsInsideTheScopes) {
    const Json answer = value_of(
        fetch({{"url", service_url + "/api/ping?x=1"},
               {"method", "POST"},
               {"headers", Json::array({Json::array({"Content-Type", "application/json"})})},
               {"body", "{}"}}));
    ASSERT_TRUE(answer.is_object()) << answer.dump();
    EXPECT_EQ(answer["status"], 200);
    // The server answers with the request line it received, so the body shows the method and
    // target that actually arrived.
    EXPECT_EQ(answer["body"], "POST /api/ping?x=1 HTTP/1.1");
    EXPECT_EQ(value_of(fetch({{"url", attribution_url + "/v1/installations"}}))["body"],
              "GET /v1/installations HTTP/1.1");
    // Dot segments are resolved before the scope test and the request goes out resolved.
    EXPECT_EQ(value_of(fetch({{"url", service_url + "/api/a/../b"}}))["body"],
              "GET /api/b HTTP/1.1");
}

TEST_F(Http, RefusesEverythingOutsideTheScopesWithoutSending) {
    // The next port number, wrapping 65535 to 1 so it stays a valid port.
    const int other_port = service.port() == 65535 ? 1 : service.port() + 1;
    // Refused: the service root, a look-alike prefix, /api with nothing after it, dot segments
    // climbing out, a percent-encoded segment, another port, a numeric host for localhost,
    // credentials, https, file and text that is no URL.
    const std::string refused[] = {
        service_url + "/",
        service_url + "/apix",
        service_url + "/api",
        service_url + "/api/../admin",
        service_url + "/%61pi/../admin",
        "http://localhost:" + std::to_string(other_port) + "/api/ping",
        "http://127.0.0.1:" + std::to_string(service.port()) + "/api/ping",
        "http://user:pw@localhost:" + std::to_string(service.port()) + "/api/ping",
        "https://localhost:" + std::to_string(service.port()) + "/api/ping",
        "file:///etc/passwd",
        "not a url",
    };
    for (const std::string& url : refused) {
        EXPECT_EQ(error_of(fetch({{"url", url}})), "url not allowed: " + url);
    }
    EXPECT_EQ(error_of(fetch({{"url", service_url + "/api/ping"}}, "overlay")),
              "`host.http.fetch` is not allowed in the window `overlay`");
    // No refused request reached either server.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(attribution.requests().empty());
}

TEST_F(Http, RefusesHeadersThatCouldSmuggleAnotherHeader) {
    // A CR LF inside a value, a space in a name, and headers sent as one string instead of
    // name-value pairs are all refused as invalid arguments.
    for (const Json& headers : {Json::array({Json::array({"X-A", "1\r\nX-B: 2"})}),
                                Json::array({Json::array({"X A", "1"})}), Json("X-A: 1")}) {
        EXPECT_NE(error_of(fetch({{"url", service_url + "/api/ping"}, {"headers", headers}}))
                      .find("invalid args"),
                  std::string::npos)
            << headers.dump();
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(Http, GivesUpOnASilentServerAndAnOversizedAnswer) {
    // /api/silent never answers, so the stall limit ends the request.
    EXPECT_NE(error_of(fetch({{"url", service_url + "/api/silent"}})).find("request failed"),
              std::string::npos);
    // The echoed request line is over 2000 bytes, past max_body's 1024.
    const std::string long_path = "/api/" + std::string(2000, 'a');
    EXPECT_EQ(error_of(fetch({{"url", service_url + long_path}})), "the answer is too large");
}

// Looks for the name right after a CR LF, so it matches only at the start of a header line, never
// inside a value.
bool has_header(const std::string& head, const std::string& name) {
    return head.find("\r\n" + name + ":") != std::string::npos;
}

TEST_F(Http, FollowsRedirectsInsideTheScopesAsBrowsersDo) {
    service.redirect("/api/moved", 302, "/api/target");
    service.redirect("/api/kept", 307, service_url + "/api/target");
    service.redirect("/api/see-other", 303, "target");
    service.redirect("/api/to-attribution", 301, attribution_url + "/v1/events?x=1");
    struct Case {
        std::string path;
        std::string method;
        TinyHttpServer* final_server;
        std::string final_line;
        bool keeps_body;
        bool keeps_authorization;
    };
    // 302 turns the POST into a GET and drops the body, while 307 keeps both. 303 resolves
    // "target" against /api/see-other to /api/target and turns the PUT into a GET. The 301 to the
    // attribution origin drops Authorization.
    const Case cases[] = {
        {"/api/moved", "GET", &service, "GET /api/target HTTP/1.1", false, true},
        {"/api/moved", "POST", &service, "GET /api/target HTTP/1.1", false, true},
        {"/api/kept", "POST", &service, "POST /api/target HTTP/1.1", true, true},
        {"/api/see-other", "PUT", &service, "GET /api/target HTTP/1.1", false, true},
        {"/api/to-attribution", "GET", &attribution, "GET /v1/events?x=1 HTTP/1.1", false, false},
    };
    for (const Case& c : cases) {
        Json request = {{"url", service_url + c.path},
                        {"method", c.method},
                        {"headers", Json::array({Json::array({"Authorization", "Bearer t"})})}};
        if (c.method != "GET") {
            request["headers"].push_back(Json::array({"Content-Type", "text/plain"}));
            request["body"] = "body";
        }
        const Json answer = value_of(fetch(request));
        ASSERT_TRUE(answer.is_object()) << c.path << " " << c.method;
        EXPECT_EQ(answer["status"], 200) << c.path;
        EXPECT_EQ(answer["body"], c.final_line) << c.path << " " << c.method;
        const std::string final_origin = c.final_server == &service ? service_url : attribution_url;
        // Takes the target between the request line's two spaces, e.g. "/api/target", to build the
        // URL the answer must report.
        const std::string final_target = c.final_line.substr(
            c.final_line.find(' ') + 1, c.final_line.rfind(' ') - c.final_line.find(' ') - 1);
        EXPECT_EQ(answer["url"], final_origin + final_target) << c.path;
        // The head of the last request that server received.
        const std::string head = c.final_server->heads().back();
        EXPECT_EQ(has_header(head, "Content-Type"), c.keeps_body) << c.path << " " << c.method;
        EXPECT_EQ(has_header(head, "Content-Length"), c.keeps_body) << c.path << " " << c.method;
        EXPECT_EQ(has_header(head, "Authorization"), c.keeps_authorization) << c.path;
    }
}

TEST_F(Http, ARedirectOutOfTheScopesOrOneTooManyFailsWithoutReachingItsTarget) {
    // An out-of-scope path, a numeric host and a file URL each make a redirect that is refused
    // before its target is asked for.
    const std::string outside[] = {
        service_url + "/admin",
        "http://127.0.0.1:" + std::to_string(attribution.port()) + "/v1/events",
        "file:///etc/passwd",
    };
    for (const std::string& location : outside) {
        service.redirect("/api/out", 302, location);
        EXPECT_EQ(error_of(fetch({{"url", service_url + "/api/out"}})),
                  "redirect not allowed: " + location);
    }
    service.redirect("/api/loop", 302, "/api/loop");
    EXPECT_EQ(error_of(fetch({{"url", service_url + "/api/loop"}})),
              "the request failed: too many redirects");
    std::vector<std::string> expected(std::size(outside), "GET /api/out HTTP/1.1");
    // The loop's first request plus kMaxRedirects followed ones reach the server before the fetch
    // gives up.
    expected.insert(expected.end(), kMaxRedirects + 1, "GET /api/loop HTTP/1.1");
    EXPECT_EQ(service.requests(), expected);
    EXPECT_TRUE(attribution.requests().empty());
}

TEST_F(Http, NamesTheConfiguredOriginsToTheMainPageOnly) {
    // Answers the two configured origins by name, and only to main.
    register_service_origins_operation(operations, service_url, attribution_url);
    EXPECT_EQ(value_of(page_call("host.http.origins", Json::object())),
              (Json{{"service", service_url}, {"attribution", attribution_url}}));
    EXPECT_EQ(error_of(page_call("host.http.origins", Json::object(), "overlay")),
              "`host.http.origins` is not allowed in the window `overlay`");
}

TEST_F(Http, ACancelledRequestIsNeverSent) {
    // host.http.fetch only creates the request; nothing is sent before fetch_send. Cancelling
    // first forgets the id, and the server sees nothing.
    const Json rid = value_of(page_call("host.http.fetch", {{"url", service_url + "/api/ping"}}));
    EXPECT_EQ(value_of(page_call("host.http.fetch_cancel", {{"rid", rid}})), Json(nullptr));
    EXPECT_EQ(error_of(page_call("host.http.fetch_send", {{"rid", rid}})), "no such request");
    EXPECT_TRUE(service.requests().empty());
}

TEST(AutostartEntry, QuotesTheProgramPathAndCarriesOnlyTheMinimizedFlag) {
    // Quote, dollar, backtick and backslash each get a backslash, and every backslash is then
    // doubled in the line. A quote therefore shows as \\" and a backslash as \\\\.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/tarvex/tarvex", R"("/opt/tarvex/tarvex" --minimized)"},
        {"/home/a b/Tarvex", R"("/home/a b/Tarvex" --minimized)"},
        {R"(/x/q"uote)", R"("/x/q\\"uote" --minimized)"},
        {"/x/$HOME`id`", R"("/x/\\$HOME\\`id\\`" --minimized)"},
        {R"(/x/back\slash)", R"("/x/back\\\\slash" --minimized)"},
    };
    for (const auto& [path, exec] : cases) {
        EXPECT_EQ(autostart_exec_line(path), std::optional<std::string>(exec)) << path;
    }
    // What no entry can start.
    for (const char* path : {"/x/line\nbreak", "/x/100%u", "/x/caf\xE9"})
        EXPECT_EQ(autostart_exec_line(path), std::nullopt) << path;
    // TryExec carries the path unquoted, with its backslash still doubled.
    EXPECT_NE(autostart_entry(R"(/x/back\slash)", "Tarvex")->find("\nTryExec=/x/back\\\\slash\n"),
              std::string::npos);
}

TEST(AutostartEntry, CountsAsOffWhenHiddenOrDisabledInItsEntryGroup) {
    // Only Hidden=true or the autostart-enabled key set to false in the Desktop Entry group turn
    // the entry off. Spaces around = and CR LF endings are allowed, and an empty text counts as
    // on.
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nExec=tarvex --minimized\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\r\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        // Keys of another group, comments and look-alike keys do not count.
        {"[Desktop Entry]\nName=x\n[Desktop Action off]\nHidden=true\n", true},
        {"[Desktop Entry]\n# Hidden=true\nHiddenX=true\n", true},
        {"", true},
    };
    for (const auto& [text, enabled] : cases) {
        EXPECT_EQ(autostart_entry_enabled(text), enabled) << text;
    }
}

TEST(AutostartEntry, NamesTheProgramItStarts) {
    // Every path an entry of ours can carry reads back as it was written.
    for (const char* path : {"/opt/tarvex/tarvex", "/home/a b/Tarvex", R"(/x/q"uote)",
                             "/x/$HOME`id`", R"(/x/back\slash)", "/x/Grün"}) {
        // Every path written by autostart_entry reads back unchanged through
        // autostart_entry_program.
        EXPECT_EQ(autostart_entry_program(autostart_entry(path, "Tarvex").value()),
                  std::filesystem::path(path))
            << path;
    }
    // Reading undoes the \s escape to a space and %% to %. It takes Exec only from the Desktop
    // Entry group and ignores commented lines.
    const std::pair<const char*, std::optional<std::filesystem::path>> cases[] = {
        {"[Desktop Entry]\nExec=tarvex --minimized\n", "tarvex"},
        {"[Desktop Entry]\nExec = /usr/bin/tarvex\r\n", "/usr/bin/tarvex"},
        {"[Desktop Entry]\nExec=\"/opt/my\\sfolder/tarvex\" --minimized\n",
         "/opt/my folder/tarvex"},
        // As earlier versions wrote a path with a "%".
        {"[Desktop Entry]\nExec=\"/x/100%%u\" --minimized\n", "/x/100%u"},
        // Only the entry group's Exec line counts.
        {"[Desktop Action other]\nExec=/other\n[Desktop Entry]\nExec=/opt/t\n", "/opt/t"},
        {"[Desktop Entry]\nName=Tarvex\n# Exec=/opt/t\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, program] : cases) {
        EXPECT_EQ(autostart_entry_program(text), program) << text;
    }
}

struct Autostart : PageFacilities {
    // The entry lives under scratch; the program it names is host.path, /opt/tarvex/tarvex unless
    // a test changes it.
    std::filesystem::path entry = scratch / "autostart" / "io.tarvex.desktop.desktop";
    Autostart() { register_autostart_operations(operations, host, entry, "Tarvex"); }
};

TEST_F(Autostart, EnableWritesTheEntryAndDisableRemovesIt) {
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), false);
    EXPECT_EQ(value_of(page_call("host.autostart.enable", Json::object())), Json(nullptr));
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), true);
    EXPECT_EQ(read_whole(entry),
              "[Desktop Entry]\nType=Application\nName=Tarvex\nTryExec=/opt/tarvex/tarvex\n"
              "Exec=\"/opt/tarvex/tarvex\" --minimized\nIcon=io.tarvex.desktop\nTerminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // Turned off by the desktop's own startup settings: off here too, and on again when enabled.
    scratch.write("autostart/io.tarvex.desktop.desktop", read_whole(entry) + "Hidden=true\n");
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), false);
    EXPECT_EQ(value_of(page_call("host.autostart.enable", Json::object())), Json(nullptr));
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), true);
    EXPECT_EQ(value_of(page_call("host.autostart.disable", Json::object())), Json(nullptr));
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), false);
    // Disabling what is already off is no error.
    EXPECT_EQ(value_of(page_call("host.autostart.disable", Json::object())), Json(nullptr));
    EXPECT_EQ(error_of(page_call("host.autostart.enable", Json::object(), "overlay")),
              "`host.autostart.enable` is not allowed in the window `overlay`");
    // Overlay's enable was refused, so the earlier disable's removal stands.
    EXPECT_FALSE(std::filesystem::exists(entry));
}

// A program no entry can start is refused, with why, and never shows as starting at
// sign-in, not even through an entry an earlier version wrote for it.
TEST_F(Autostart, IsRefusedForAProgramNoEntryCanStart) {
    // A path with % or a byte that is not UTF-8 is refused with autostart_refusal's text, and no
    // entry appears.
    for (const char* path : {"/opt/100%/tarvex", "/opt/caf\xE9/tarvex"}) {
        SCOPED_TRACE(path);
        host.path = std::filesystem::path(path);
        EXPECT_EQ(error_of(page_call("host.autostart.enable", Json::object())),
                  autostart_refusal(path).value());
        EXPECT_FALSE(std::filesystem::exists(entry));
        EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), false);
    }
    EXPECT_NE(autostart_refusal("/opt/100%/tarvex")->find("\"%\""), std::string::npos);
    // An old-style entry whose Exec holds %% for the path does not count as enabled for this
    // program. Disabling removes it.
    scratch.write("autostart/io.tarvex.desktop.desktop",
                  "[Desktop Entry]\nType=Application\nExec=\"/opt/100%%/tarvex\" --minimized\n");
    host.path = std::filesystem::path("/opt/100%/tarvex");
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), false);
    // Turned off, the dead entry goes.
    EXPECT_EQ(value_of(page_call("host.autostart.disable", Json::object())), Json(nullptr));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

// The entry is the program's own file: a link in its place, of either kind, is neither
// read as the entry nor written through.
TEST_F(Autostart, TakesTheEntryOnlyAsAFileOfItsOwn) {
    // The link's target names this program, yet the link is not taken as the entry. enable writes
    // a file of its own in the link's place and leaves the target's text as it was.
    const std::string elsewhere = "[Desktop Entry]\nExec=/opt/tarvex/tarvex\n# the user's own\n";
    const auto file = scratch.write("dotfiles/tarvex.desktop", elsewhere);
    std::filesystem::create_directories(entry.parent_path());
    for (const LinkKind& link : kLinkKinds) {
        SCOPED_TRACE(link.name);
        link.make(file, entry);
        EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), false);
        EXPECT_EQ(value_of(page_call("host.autostart.enable", Json::object())), Json(nullptr));
        EXPECT_FALSE(std::filesystem::is_symlink(entry));
        EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), true);
        EXPECT_EQ(read_whole(file), elsewhere);
        std::filesystem::remove(entry);
    }
}

// One entry per user, written by whichever copy of the program turned it on last.
TEST_F(Autostart, TheSwitchIsAboutTheRunningCopyAlone) {
    // An entry naming another copy reads as off here, disable leaves it alone, and enable rewrites
    // it to name this program.
    const std::string other_copy =
        autostart_entry("/home/me/tarvex/build/release/src/program/tarvex", "Tarvex").value();
    scratch.write("autostart/io.tarvex.desktop.desktop", other_copy);
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), false);
    // Turning it off here leaves the other copy's entry alone.
    EXPECT_EQ(value_of(page_call("host.autostart.disable", Json::object())), Json(nullptr));
    EXPECT_EQ(read_whole(entry), other_copy);
    // Turning it on here makes the entry start this copy instead.
    EXPECT_EQ(value_of(page_call("host.autostart.enable", Json::object())), Json(nullptr));
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), true);
    EXPECT_EQ(autostart_entry_program(read_whole(entry)),
              std::filesystem::path("/opt/tarvex/tarvex"));

    // A link to the running program starts it too.
    const auto program = scratch.write("bin/tarvex-1.0", "program");
    std::filesystem::create_symlink(program, scratch / "bin" / "tarvex");
    host.path = program;
    scratch.write("autostart/io.tarvex.desktop.desktop",
                  autostart_entry(scratch / "bin" / "tarvex", "Tarvex").value());
    EXPECT_EQ(value_of(page_call("host.autostart.is_enabled", Json::object())), true);
    EXPECT_EQ(value_of(page_call("host.autostart.disable", Json::object())), Json(nullptr));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

}  // namespace
}  // namespace tarvex::testing
