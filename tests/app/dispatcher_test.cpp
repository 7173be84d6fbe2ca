/*
 * Exercises the command dispatcher through the shared fixture: the catalog and definition rules of
 * the command table, exact name matching in handle_invoke, at_once commands answered inside the
 * call versus task commands queued on the fake host, and argument errors. Failed calls are
 * expected to name the key and the command and to change no state, and a body that throws must
 * still produce exactly one answer. Each test feeds handle_invoke, or the fixture's invoke, a name
 * and JSON argument text, then reads the answer through value_of or error_of.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app_fixture.h"

namespace tarvex::testing {
namespace {

using Dispatcher = AppFixture;

// Walks the whole catalog, so a command dropped from the table or given the wrong route fails with
// its name. The count check fails whenever entries are added or removed without this test being
// revisited.
TEST_F(Dispatcher, TheTableHoldsEveryCommandWithItsRoute) {
    for (const CommandEntry& entry : kCommandCatalog) {
        const Command* command = table.find(entry.name);
        ASSERT_NE(command, nullptr) << entry.name;
        EXPECT_EQ(command->route, entry.route) << entry.name;
    }
    EXPECT_EQ(kCommandCatalog.size(), 21u);
    // In the fixture's filled table both definitions are expected to throw logic_error, so a name
    // cannot be defined a second time over its first definition.
    EXPECT_THROW(table.define("quit_app", [](const Invocation&) { return CommandResult{}; }),
                 std::logic_error);
    EXPECT_THROW(table.define("quit", [](const Invocation&) { return CommandResult{}; }),
                 std::logic_error);
    CommandTable other;
    // In an empty table, pick_exe given the at_once route and no body is refused. Given the task
    // route and a body it is accepted, and any further definition of the same name is refused,
    // with or without a body.
    EXPECT_THROW(other.define(Command{"pick_exe", Route::at_once, nullptr}), std::logic_error);
    other.define(Command{"pick_exe", Route::task,
                         [](const Invocation&) -> CommandResult { return Json("/bin/game.exe"); }});
    EXPECT_THROW(other.define(Command{"pick_exe", Route::task, nullptr}), std::logic_error);
}

// Each name differs from a real command only by case, padding, a dropped underscore or a cut-off
// end. handle_invoke must return false without calling the responder, and the empty call log shows
// nothing was queued either.
TEST_F(Dispatcher, NamesAreExactAndCaseSensitive) {
    for (std::string_view name :
         {"Quit_app", "QUIT_APP", "runtime_info ", " runtime_info", "runtimeinfo", "", "runtime"}) {
        bool answered = false;
        EXPECT_FALSE(handle_invoke(table, host, call(std::string(name), "{}"), [&](CommandResult) {
            answered = true;
        })) << name;
        EXPECT_FALSE(answered) << name;
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Dispatcher, AtOnceCommandsAnswerInsideTheCallTasksOnAWorker) {
    std::vector<std::string> answers;
    // Turns either kind of result into one string, so answers of both kinds can be counted and
    // compared in a single vector.
    auto collect = [&](CommandResult result) {
        answers.push_back(std::holds_alternative<Json>(result) ? std::get<Json>(result).dump()
                                                               : error_of(result));
    };
    // runtime_info is at_once: its answer is in before handle_invoke returns and the queue stays
    // empty.
    ASSERT_TRUE(handle_invoke(table, host, call("runtime_info", "{}"), collect));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(host.pending(), 0u);

    // A task command whose body another concern provides: not answered until the
    // worker runs it, then with a clear message rather than "not found".
    ASSERT_TRUE(handle_invoke(table, host, call("pick_exe", "{}"), collect));
    // pick_exe is a task, so after the call there is still one answer and one queued piece of
    // work.
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(host.pending(), 1u);
    // Running the queue answers the task with the unavailable message, not a not-found error.
    host.run_pending();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], unavailable_message("pick_exe"));
}

// Arguments are read inside the body, on the task: the missing key surfaces only after
// run_pending. The body runs once; reading name succeeds and reading contents fails, and that
// failure becomes the answer.
TEST_F(Dispatcher, TaskCommandsReadTheirArgumentsInsideTheTask) {
    CommandTable files;
    int bodies_run = 0;
    files.define("export_text_file", [&](const Invocation& c) -> CommandResult {
        ++bodies_run;
        return Json(arg_string(c, "name") + ":" + arg_string(c, "contents"));
    });
    std::optional<CommandResult> answer;
    ASSERT_TRUE(handle_invoke(files, host, call("export_text_file", R"({"name": "a.json"})"),
                              [&](CommandResult r) { answer = std::move(r); }));
    EXPECT_FALSE(answer.has_value());
    host.run_pending();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(error_of(*answer),
              "invalid args `contents` for command `export_text_file`: missing required key "
              "contents");
    EXPECT_EQ(bodies_run, 1);
}

TEST_F(Dispatcher, ArgumentErrorsNameTheKeyAndTheCommandAndChangeNothing) {
    // A nudge of 7, 8 is stored first, so the check at the end can tell whether any refused call
    // wrote one.
    store_nudge(overlay, 7, 8);
    struct Case {
        std::string_view command;
        std::string_view args;
        std::string_view message;
    };
    // 2147483648 is one past the largest i32, 2147483647. An array in place of an object reports a
    // missing key, and a repeated key inside config is refused as a duplicate.
    const Case cases[] = {
        {"overlay_set_nudge", R"({"x": 1.5, "y": 0})",
         "invalid args `x` for command `overlay_set_nudge`: invalid type: floating point `1.5`, "
         "expected i32"},
        {"overlay_set_nudge", R"({"x": "1", "y": 0})",
         "invalid args `x` for command `overlay_set_nudge`: invalid type: string \"1\", expected "
         "i32"},
        {"overlay_set_nudge", R"({"x": 0, "y": 2147483648})",
         "invalid args `y` for command `overlay_set_nudge`: invalid value: integer `2147483648`, "
         "expected i32"},
        {"overlay_set_nudge", R"({"x": 0})",
         "invalid args `y` for command `overlay_set_nudge`: missing required key y"},
        {"set_close_to_tray", R"({"enabled": "false"})",
         "invalid args `enabled` for command `set_close_to_tray`: invalid type: string \"false\", "
         "expected a boolean"},
        {"hotkeys_pause", R"({"paused": null})",
         "invalid args `paused` for command `hotkeys_pause`: invalid type: null, expected a "
         "boolean"},
        {"hotkeys_pause", R"([true])",
         "invalid args `paused` for command `hotkeys_pause`: missing required key paused"},
        {"overlay_configure", R"({})",
         "invalid args `config` for command `overlay_configure`: missing required key config"},
        {"overlay_configure", R"({"config": {"monitor": 1.5}})",
         "invalid args `config` for command `overlay_configure`: invalid type: floating point "
         "`1.5`, expected i32"},
        {"overlay_configure", R"({"config": {"enabled": true, "enabled": false}})",
         "invalid args `config` for command `overlay_configure`: duplicate field `enabled`"},
        {"overlay_configure", R"({"config": null})",
         "invalid args `config` for command `overlay_configure`: invalid type: null, expected "
         "struct OverlayConfig"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(invoke(std::string(c.command), c.args)), c.message) << c.args;
    }
    // Every case above failed, so the nudge, close_to_tray, the hotkey pause and the config
    // generation must all still hold their starting values.
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{7, 8}));
    EXPECT_TRUE(app.close_to_tray.load());
    EXPECT_FALSE(overlay.hotkeys_paused.load());
    EXPECT_EQ(overlay.config_generation.load(), 0u);
}

TEST_F(Dispatcher, ExtraKeysAreIgnored) {
    // The unknown key x is skipped; paused is read and applied, and the answer is null.
    EXPECT_EQ(value_of(invoke("hotkeys_pause", R"({"paused": true, "x": [1, 2]})")), Json(nullptr));
    EXPECT_TRUE(overlay.hotkeys_paused.load());
}

TEST_F(Dispatcher, AFailingBodyStillAnswersOnce) {
    CommandTable broken;
    broken.define("runtime_info", [](const Invocation&) -> CommandResult {
        throw std::runtime_error("out of range");
    });
    int answers = 0;
    std::string message;
    // The body throws; the dispatcher must turn that into a single error answer naming the command
    // and the exception's message.
    handle_invoke(broken, host, call("runtime_info", "{}"), [&](CommandResult r) {
        ++answers;
        message = error_of(r);
    });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(message, "`runtime_info` failed: out of range");
}

}  // namespace
}  // namespace tarvex::testing
