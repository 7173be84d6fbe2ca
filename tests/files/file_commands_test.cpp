/*
 * Tests the file commands that file_commands builds over a dialog service, using a FakeFileDialogs
 * that records each dialog shown and answers it with a queued path or a cancel. Each test finds a
 * command by name, queues the dialog's answer, runs it, then checks the answered JSON or the
 * CommandError text, and often what the fake recorded. A ScratchFolder gives each test its own
 * files. value and error turn a result into something comparable, so a result of the wrong kind
 * prints its contents instead of throwing.
 */
#include "files/file_commands.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/fake_file_dialogs.h"
#include "files/scratch_folder.h"

namespace tarvex {
namespace {

class FileCommandsTest : public testing::Test {
  protected:
    // Finds the named command in a fresh list from file_commands and checks that it runs as a
    // task. It then calls the command's body with the arguments wrapped in a shared JsonDocument
    // and "main" as the calling window, which the dialog test expects every dialog to report.
    CommandResult run(std::string_view name, Json args = Json::object()) {
        const auto commands = file_commands(dialogs_);
        const auto found = std::find_if(commands.begin(), commands.end(),
                                        [&](const Command& c) { return c.name == name; });
        EXPECT_NE(found, commands.end()) << name;
        EXPECT_EQ(found->route, Route::task) << name;
        Invocation call{std::string(name),
                        std::make_shared<JsonDocument>(JsonDocument{std::move(args), {}}), "main"};
        return found->body(call);
    }

    // Answers the next dialog with `choice` and runs the command.
    CommandResult pick(std::string_view name, std::optional<std::filesystem::path> choice,
                       Json args = Json::object()) {
        dialogs_.answer(std::move(choice));
        return run(name, std::move(args));
    }

    FakeFileDialogs dialogs_;
    ScratchFolder folder_;
};

// Gives the answered JSON, or the string "<error: message>" for a failure, so a failed comparison
// shows the failure's text.
Json value(const CommandResult& result) {
    const auto* json = std::get_if<Json>(&result);
    return json ? *json : Json("<error: " + std::get<CommandError>(result).message + ">");
}

// The mirror of value: the failure's message, or "<answered ...>" with the JSON dumped when the
// command succeeded.
std::string error(const CommandResult& result) {
    const auto* failed = std::get_if<CommandError>(&result);
    return failed ? failed->message : "<answered " + std::get<Json>(result).dump() + ">";
}

// Every dialog is cancelled here. The three pickers then answer null and the export answers false,
// and the fake keeps the four dialogs in the order they were shown.
TEST_F(FileCommandsTest, EveryDialogShowsItsTitleAndFilterInTheCallingWindow) {
    for (const char* name : {"pick_exe", "pick_image", "import_text_file"}) {
        EXPECT_EQ(value(pick(name, std::nullopt)), Json(nullptr)) << name;
    }
    EXPECT_EQ(
        value(pick("export_text_file", std::nullopt, {{"name", "Red Dot"}, {"contents", "{}"}})),
        Json(false));
    const auto shown = dialogs_.shown();
    ASSERT_EQ(shown.size(), 4u);
    using Names = std::vector<std::string>;
    EXPECT_EQ(shown[0].title, "Add a program file");
    EXPECT_EQ(shown[1].title, "Choose a picture");
    EXPECT_EQ(shown[2].title, "Import a crosshair");
    EXPECT_EQ(shown[3].title, "Export to a file");
    EXPECT_EQ(shown[0].filter_name, "Programs");
    EXPECT_EQ(shown[0].extensions, Names{"exe"});
    // Only the program picker lets files without an extension through; the loop below checks the
    // other three.
    EXPECT_TRUE(shown[0].extensionless_programs);
    for (std::size_t other = 1; other < shown.size(); ++other)
        EXPECT_FALSE(shown[other].extensionless_programs);
    EXPECT_EQ(shown[1].filter_name, "Pictures");
    EXPECT_EQ(shown[1].extensions, (Names{"png", "jpg", "jpeg", "gif", "webp"}));
    EXPECT_EQ(shown[2].filter_name, "Tarvex crosshair");
    EXPECT_EQ(shown[2].extensions, Names{"json"});
    // Import suggests no file name, while export builds one from its name argument, "Red Dot"
    // becoming "Red Dot.json".
    EXPECT_EQ(shown[2].suggested_name, std::nullopt);
    EXPECT_EQ(shown[3].filter_name, "Tarvex crosshair");
    EXPECT_EQ(shown[3].suggested_name, "Red Dot.json");
    for (const auto& s : shown)
        EXPECT_EQ(s.window_label, "main");
}

TEST_F(FileCommandsTest, PickExeAnswersTheLowerCasedFileNameOnly) {
    struct Case {
        std::filesystem::path chosen;
        Json answer;
    };
    // Only the final name comes back, lower-cased beyond ASCII too, and a byte that is not UTF-8
    // becomes the replacement character. A path with no file name, "/" or one ending in "..",
    // answers null as a cancel does.
    const Case cases[] = {
        {"/games/Shooter/ShooterGame.EXE", "shootergame.exe"},
        {"/games/ÉCOLE.EXE", "école.exe"},
        {"/games/bad\xFFname.exe", "bad\xEF\xBF\xBDname.exe"},
        {"/", nullptr},
        {"/games/..", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value(pick("pick_exe", c.chosen)), c.answer) << c.chosen;
    }
}

TEST_F(FileCommandsTest, PickImageAnswersADataUrlByExtension) {
    struct Case {
        std::string name;
        std::string answer;
    };
    // The type comes from the last extension, matched without regard to case, and jpg and jpeg
    // both give image/jpeg. No extension, an unlisted one, a name that is only ".png", or a
    // picture extension followed by another all get the same refusal.
    const Case cases[] = {
        {"logo.PNG", "data:image/png;base64,AAH/YQ=="},
        {"logo.Jpeg", "data:image/jpeg;base64,AAH/YQ=="},
        {"logo.jpg", "data:image/jpeg;base64,AAH/YQ=="},
        {"logo.gif", "data:image/gif;base64,AAH/YQ=="},
        {"logo.webp", "data:image/webp;base64,AAH/YQ=="},
        {"logo.bmp", "<error: Unsupported picture type.>"},
        {"logo", "<error: Unsupported picture type.>"},
        {".png", "<error: Unsupported picture type.>"},
        {"logo.png.txt", "<error: Unsupported picture type.>"},
    };
    for (const auto& c : cases) {
        // Four bytes including a NUL, given with an explicit length so the NUL does not end the
        // string; every case writes the same bytes, so only the type differs.
        const auto file = folder_.write(c.name, std::string("\x00\x01\xFF"
                                                            "a",
                                                            4));
        EXPECT_EQ(value(pick("pick_image", file)), c.answer) << c.name;
    }
    EXPECT_EQ(value(pick("pick_image", folder_.write("empty.png", ""))), "data:image/png;base64,");
}

TEST_F(FileCommandsTest, OpenedFilesAreLimitedToFourMebibytes) {
    // The limit is inclusive: a file of exactly kMaxOpenedFileBytes is read, and one byte more is
    // refused, for pictures and imported text alike.
    const auto at_limit = folder_.write("at.png", std::string(kMaxOpenedFileBytes, 'x'));
    const auto over = folder_.write("over.png", std::string(kMaxOpenedFileBytes + 1, 'x'));
    const auto over_json = folder_.write("over.json", std::string(kMaxOpenedFileBytes + 1, ' '));
    const auto at_json = folder_.write("at.json", std::string(kMaxOpenedFileBytes, ' '));

    const auto picture = value(pick("pick_image", at_limit)).get<std::string>();
    // Base64 turns each three bytes into four characters, so 4194304 bytes make ceil(4194304 / 3)
    // = 1398102 groups, or 5592408 characters after the prefix.
    EXPECT_EQ(picture.size(), std::string("data:image/png;base64,").size() + 5592408);
    EXPECT_EQ(error(pick("pick_image", over)), "Pictures for a crosshair can be at most 4 MB.");
    // A preview background's refusal names what was picked, as the user knows it.
    const struct {
        std::string name;
        std::string refused;
    } backdrops[] = {
        {"holiday shot.png",
         "\"holiday shot.png\" is too large: a preview background can be "
         "at most 4 MB."},
        {"caf\xE9.jpg",
         "\"caf\uFFFD.jpg\" is too large: a preview background can be at most "
         "4 MB."},
    };
    for (const auto& each : backdrops) {
        const auto picked = folder_.write(each.name, std::string(kMaxOpenedFileBytes + 1, 'x'));
        // With purpose backdrop, the refusal quotes the picked file's name, and the lone byte 0xE9
        // in it, not UTF-8, shows as U+FFFD.
        EXPECT_EQ(error(pick("pick_image", picked, {{"purpose", "backdrop"}})), each.refused);
    }
    EXPECT_EQ(value(pick("pick_image", at_limit, {{"purpose", "backdrop"}})), picture);
    EXPECT_EQ(value(pick("import_text_file", at_json)).get<std::string>().size(),
              kMaxOpenedFileBytes);
    EXPECT_EQ(error(pick("import_text_file", over_json)),
              "That file is too large to be a crosshair.");
}

TEST_F(FileCommandsTest, ReadFailuresCarryTheirTexts) {
    const auto fifo = folder_ / "pipe.json";
    // A named pipe gives a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder_ / "dir.png");
    // A lead byte with no continuation byte after it, so the file is not valid UTF-8.
    const auto bad_utf8 = folder_.write("bad.json", "{\"name\": \"\xC3\"}");

    struct Case {
        const char* command;
        std::filesystem::path chosen;
        std::string message;
    };
    // A missing file gives the bare system text, while every other failure is prefixed by a
    // sentence naming what was being read.
    const Case cases[] = {
        {"import_text_file", folder_ / "missing.json", "No such file or directory"},
        {"pick_image", folder_ / "missing.png", "No such file or directory"},
        {"import_text_file", fifo, "Could not read the file: not a regular file"},
        {"pick_image", folder_ / "dir.png", "Could not read the picture: Is a directory"},
        {"import_text_file", bad_utf8, "Could not read the file: not valid UTF-8 text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error(pick(c.command, c.chosen)), c.message) << c.chosen;
    }
}

TEST_F(FileCommandsTest, ImportAnswersTheTextExactlyAsRead) {
    // A byte order mark and a CRLF ending are kept, with no stripping or line-ending change.
    const std::string text = "\xEF\xBB\xBF{\"name\": \"Ünï\"}\r\n";
    EXPECT_EQ(value(pick("import_text_file", folder_.write("c.json", text))), Json(text));
}

TEST_F(FileCommandsTest, ExportWritesTheContentsToTheChosenPath) {
    // The old contents are longer than the new, so a leftover tail would show if the file were
    // written over in place instead of replaced.
    const auto target = folder_.write("Red Dot.json", "old contents that are longer");
    EXPECT_EQ(
        value(pick("export_text_file", target, {{"name", "Red Dot"}, {"contents", "{\"é\":1}"}})),
        Json(true));
    EXPECT_EQ(read_whole(target), "{\"é\":1}");
    EXPECT_EQ(dialogs_.shown().back().suggested_name, "Red Dot.json");
}

TEST_F(FileCommandsTest, CancelledOrFailedExportLeavesFilesAlone) {
    const auto target = folder_.write("keep.json", "old");
    EXPECT_EQ(
        value(pick("export_text_file", std::nullopt, {{"name", "keep"}, {"contents", "new"}})),
        Json(false));
    // A folder where the file should go and a path under a missing folder each fail with the save
    // sentence followed by the system text.
    std::filesystem::create_directory(folder_ / "folder.json");
    EXPECT_EQ(error(pick("export_text_file", folder_ / "folder.json",
                         {{"name", "x"}, {"contents", "new"}})),
              "Could not save the file: Is a directory");
    EXPECT_EQ(error(pick("export_text_file", folder_ / "no" / "x.json",
                         {{"name", "x"}, {"contents", "new"}})),
              "Could not save the file: No such file or directory");
    EXPECT_EQ(read_whole(target), "old");
    // Only keep.json and folder.json remain, so no failed save left a file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(FileCommandsTest, ExportArgumentsAreReadBeforeAnyDialog) {
    struct Case {
        Json args;
        std::string key;
    };
    // A missing key and a key of the wrong type, a number or null, both throw InvalidArgument
    // naming the key, and no dialog opens for any of them.
    const Case cases[] = {
        {{{"contents", "x"}}, "name"},
        {{{"name", "x"}}, "contents"},
        {{{"name", 5}, {"contents", "x"}}, "name"},
        {{{"name", "x"}, {"contents", nullptr}}, "contents"},
    };
    for (const auto& c : cases) {
        try {
            run("export_text_file", c.args);
            ADD_FAILURE() << "accepted " << c.args.dump();
        } catch (const InvalidArgument& invalid) {
            EXPECT_EQ(invalid.key, c.key);
        }
    }
    EXPECT_TRUE(dialogs_.shown().empty());
}

}  // namespace
}  // namespace tarvex
