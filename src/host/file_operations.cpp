#include "host/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "common/private_folder.h"
#include "common/system_error_text.h"
#include "files/beneath.h"
#include "files/bounded_read.h"
#include "files/file_write.h"
#include "files/path_scope.h"
#include "files/unicode_text.h"

namespace tarvex {
namespace {

// An entry of the folder a page names: the folder that holds it, opened without
// following any link on the way, and its name there. A link as the entry itself is
// left to each operation: read through, replaced by a write.
struct PageEntry {
    std::string requested;
    std::optional<EntryBeneath> entry;  // nothing when the way there does not exist
    int error = 0;                      // why not, then
};

// Throws the refusal as an argument or command error when the path lies outside the
// folder or leads through a symbolic link.
PageEntry locate(const Invocation& call, std::string_view key,
                 const std::filesystem::path& folder) {
    PageEntry located{arg_string(call, key), std::nullopt, 0};
    if (located.requested.empty())
        throw InvalidArgument{std::string(key), "a path"};
    const auto relative = path_below_folder(located.requested, folder);
    if (!relative) {
        throw CommandError{"forbidden path: " + located.requested +
                           " is outside the application-data folder"};
    }
    const UniqueFd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root)
        located.entry = open_entry_beneath(root.get(), *relative);
    if (!located.entry) {
        located.error = errno;
        if (located.error == ELOOP || located.error == EXDEV) {
            throw CommandError{"forbidden path: " + located.requested +
                               " passes through a symbolic link, which could lead outside the "
                               "application-data folder"};
        }
    }
    return located;
}

// An optional boolean argument: absent or null is false.
bool optional_flag(const Invocation& call, std::string_view key) {
    const Json* value = arg_value(call, key);
    return value && !value->is_null() && arg_bool(call, key);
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
    operations.add_task(
        "plugin:fs|exists", OperationGroup::files, host,
        refusing([folder](const Invocation& call) -> CommandResult {
            const PageEntry located = locate(call, "path", folder);
            // The entry itself: a link, dangling or not, is there (and refused when read).
            struct stat info {};
            return Json(located.entry &&
                        ::fstatat(located.entry->folder.get(), located.entry->name.c_str(), &info,
                                  AT_SYMLINK_NOFOLLOW) == 0);
        }));
    operations.add_task(
        "plugin:fs|read_text_file", OperationGroup::files, host,
        refusing([folder](const Invocation& call) -> CommandResult {
            const PageEntry located = locate(call, "path", folder);
            const std::string failed = "failed to read " + located.requested + ": ";
            if (!located.entry)
                return CommandError{failed + system_error_text(located.error)};
            auto read =
                read_regular_file_at(located.entry->folder.get(), located.entry->name.c_str(),
                                     kPageTextFileLimit, FinalLink::refuse);
            if (auto* failure = std::get_if<ReadError>(&read)) {
                if (failure->failure == ReadFailure::too_large)
                    return CommandError{"the file " + located.requested + " is too large"};
                if (failure->failure == ReadFailure::link)
                    return CommandError{"the file " + located.requested + " is a symbolic link"};
                return CommandError{failed + failure->description};
            }
            std::string& text = std::get<std::string>(read);
            // Text that is not UTF-8 would reach the page with its bad bytes replaced.
            if (!is_valid_utf8(text))
                return CommandError{failed + "the file is not valid UTF-8 text"};
            return Json(std::move(text));
        }));
    operations.add_task(
        "plugin:fs|write_text_file", OperationGroup::files, host,
        refusing([folder](const Invocation& call) -> CommandResult {
            const std::string contents = call.text ? *call.text : arg_string(call, "contents");
            const bool append = optional_flag(call, "append");
            ensure_private_folder(folder);
            const PageEntry located = locate(call, "path", folder);
            const std::string failed = "failed to write " + located.requested + ": ";
            if (!located.entry)
                return CommandError{failed + system_error_text(located.error)};
            const int at = located.entry->folder.get();
            const std::string& name = located.entry->name;
            if (auto error =
                    append ? append_file_contents_at(at, name, contents)
                           : replace_file_contents_at(at, name, contents, FileAccess::owner_only)) {
                return CommandError{failed + *error};
            }
            return Json(nullptr);
        }));
    operations.add_task(
        "plugin:fs|rename", OperationGroup::files, host,
        refusing([folder](const Invocation& call) -> CommandResult {
            const PageEntry from = locate(call, "from", folder);
            const PageEntry to = locate(call, "to", folder);
            const std::string failed = "failed to rename " + from.requested + ": ";
            if (!from.entry || !to.entry)
                return CommandError{failed + system_error_text(from.entry ? to.error : from.error)};
            // A file written in pieces is synced only here, once, before it replaces another.
            if (auto error = sync_file_at(from.entry->folder.get(), from.entry->name))
                return CommandError{failed + *error};
            if (::renameat(from.entry->folder.get(), from.entry->name.c_str(),
                           to.entry->folder.get(), to.entry->name.c_str()) != 0) {
                return CommandError{failed + system_error_text(errno)};
            }
            return Json(nullptr);
        }));
}

}  // namespace tarvex
