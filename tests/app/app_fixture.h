#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/dispatcher.h"
#include "app/overlay_commands.h"
#include "app/shell_commands.h"
#include "fake_app_host.h"
#include "fakes/fake_system.h"

namespace tarvex::testing {

// An application on the fake host and system, with the shell's commands registered.
struct AppFixture : ::testing::Test {
    AppConfig config = build_app_config();
    Overlay overlay;
    FakeAppHost host;
    FakeSystem system;
    App app{config, overlay, host, system};
    CommandTable table;

    AppFixture() {
        register_shell_commands(table, app);
        register_overlay_commands(table, app);
    }

    static Invocation call(std::string command, std::string_view args_json,
                           std::string window_label = "main") {
        auto parsed = parse_json_document(args_json);
        auto* document = std::get_if<JsonDocument>(&parsed);
        EXPECT_NE(document, nullptr) << "bad test JSON: " << args_json;
        return Invocation{
            std::move(command),
            std::make_shared<const JsonDocument>(document ? std::move(*document) : JsonDocument{}),
            std::move(window_label)};
    }

    // The answer of a command that runs at once; fails the test for any other outcome.
    CommandResult invoke(std::string command, std::string_view args_json = "{}") {
        std::optional<CommandResult> answer;
        const bool handled =
            handle_invoke(table, host, call(std::move(command), args_json),
                          [&](CommandResult result) { answer = std::move(result); });
        EXPECT_TRUE(handled);
        EXPECT_TRUE(answer.has_value()) << "not answered at once";
        return answer.value_or(CommandError{"<no answer>"});
    }
};

inline std::string error_of(const CommandResult& result) {
    const auto* error = std::get_if<CommandError>(&result);
    return error ? error->message : "<not an error: " + std::get<Json>(result).dump() + ">";
}

inline Json value_of(const CommandResult& result) {
    const auto* value = std::get_if<Json>(&result);
    return value ? *value : Json("<error: " + std::get<CommandError>(result).message + ">");
}

// Breaks a guarded value the way a failing writer does: by throwing while holding it.
template <class T>
void break_lock(Guarded<T>& guarded) {
    try {
        guarded.with([](T&) { throw std::runtime_error("failed mid-update"); });
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(guarded.broken());
}

}  // namespace tarvex::testing
