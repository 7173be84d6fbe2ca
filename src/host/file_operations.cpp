#include "host/file_operations.h"

#include <system_error>

#include "common/private_folder.h"
#include "files/bounded_read.h"
#include "files/file_write.h"
#include "files/path_scope.h"

namespace tarvex {
namespace {

std::string outside_message(const std::string& path) {
    return "forbidden path: " + path + " is outside the application-data folder";
}

// The path a page names, resolved against the folder; throws the refusal as an
// argument error when it lies outside.
std::filesystem::path scoped_path(const Invocation& call, std::string_view key,
                                  const std::filesystem::path& folder) {
    const std::string requested = arg_string(call, key);
    if (requested.empty())
        throw InvalidArgument{std::string(key), "a path"};
    std::filesystem::path path(requested);
    if (path.is_relative())
        path = folder / path;
    if (!path_in_folder_scope(path, folder))
        throw CommandError{outside_message(requested)};
    return path;
}

// Runs body, turning a refused path into the operation's error answer.
CommandBody refusing(std::function<CommandResult(const Invocation&)> body) {
    return [body = std::move(body)](const Invocation& call) -> CommandResult {
        try {
            return body(call);
        } catch (CommandError& refused) {
            return refused;
        }
    };
}

}  // namespace

void register_file_operations(HostOperations& operations, AppHost& host,
                              std::filesystem::path folder) {
    operations.add_task("plugin:fs|exists", OperationGroup::files, host,
                        refusing([folder](const Invocation& call) -> CommandResult {
                            std::error_code error;
                            const bool found =
                                std::filesystem::exists(scoped_path(call, "path", folder), error);
                            return Json(found && !error);
                        }));
    operations.add_task(
        "plugin:fs|read_text_file", OperationGroup::files, host,
        refusing([folder](const Invocation& call) -> CommandResult {
            const auto path = scoped_path(call, "path", folder);
            auto read = read_regular_file(path, kPageTextFileLimit);
            if (auto* failure = std::get_if<ReadError>(&read)) {
                if (failure->failure == ReadFailure::too_large)
                    return CommandError{"the file " + path.string() + " is too large"};
                return CommandError{"failed to read " + path.string() + ": " +
                                    failure->description};
            }
            return Json(std::get<std::string>(std::move(read)));
        }));
    operations.add_task(
        "plugin:fs|write_text_file", OperationGroup::files, host,
        refusing([folder](const Invocation& call) -> CommandResult {
            const auto path = scoped_path(call, "path", folder);
            const std::string contents = arg_string(call, "contents");
            ensure_private_folder(folder);
            if (auto error = replace_file_contents(path, contents, FileAccess::owner_only)) {
                return CommandError{"failed to write " + path.string() + ": " + *error};
            }
            return Json(nullptr);
        }));
    operations.add_task(
        "plugin:fs|rename", OperationGroup::files, host,
        refusing([folder](const Invocation& call) -> CommandResult {
            const auto from = scoped_path(call, "from", folder);
            const auto to = scoped_path(call, "to", folder);
            std::error_code error;
            std::filesystem::rename(from, to, error);
            if (error) {
                return CommandError{"failed to rename " + from.string() + ": " + error.message()};
            }
            return Json(nullptr);
        }));
}

}  // namespace tarvex
