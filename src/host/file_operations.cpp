#include "host/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "common/private_folder.h"
#include "common/system_error_text.h"
#include "files/beneath.h"
#include "files/bounded_read.h"
#include "files/file_write.h"
#include "files/path_scope.h"
#include "files/unicode_text.h"
#include "host/ordered_tasks.h"

namespace tarvex {
namespace {

// An entry of the folder a page names: the folder that holds it, opened without
// following any link on the way, and its name there. A link as the entry itself is
// left to each operation: refused by a read, replaced by a write.
struct PageEntry {
    std::string requested;
    std::string relative;               // the same entry however the page spelled it
    std::optional<EntryBeneath> entry;  // nothing when the way there does not exist
    int error = 0;                      // why not, then
};

// Throws the refusal as an argument or command error when the path lies outside the
// folder or leads through a symbolic link.
PageEntry locate(const Invocation& call, std::string_view key,
                 const std::filesystem::path& folder) {
    PageEntry located{arg_string(call, key), {}, std::nullopt, 0};
    if (located.requested.empty())
        throw InvalidArgument{std::string(key), "a path"};
    const auto relative = path_below_folder(located.requested, folder);
    if (!relative) {
        throw CommandError{"forbidden path: " + located.requested +
                           " is outside the application-data folder"};
    }
    located.relative = relative->string();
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

constexpr std::string_view kTooLarge = "the file would be larger than can be read back";

// The files the page is writing: which file each write made, so the pieces appended
// after it go to that file alone, never to one renamed, finished or put in its place.
// Touched only by the ordered tasks, one at a time.
using WriteSessions = std::map<std::string, FileIdentity, std::less<>>;

CommandResult write_text_file(const std::filesystem::path& folder, WriteSessions& sessions,
                              const Invocation& call) {
    std::string from_arguments;
    const std::string_view contents =
        call.text ? std::string_view(*call.text)
                  : std::string_view(from_arguments = arg_string(call, "contents"));
    const bool append = optional_flag(call, "append");
    ensure_private_folder(folder);
    const PageEntry located = locate(call, "path", folder);
    const std::string failed = "failed to write " + located.requested + ": ";
    if (!located.entry)
        return CommandError{failed + system_error_text(located.error)};
    const int at = located.entry->folder.get();
    const std::string& name = located.entry->name;
    if (append) {
        const auto began = sessions.find(located.relative);
        if (began == sessions.end())
            return CommandError{failed + "it is not the file its write began"};
        if (auto error =
                append_file_contents_at(at, name, contents, began->second, kPageTextFileLimit)) {
            return CommandError{failed + *error};
        }
        return Json(nullptr);
    }
    sessions.erase(located.relative);
    if (contents.size() > kPageTextFileLimit)
        return CommandError{failed + std::string(kTooLarge)};
    auto written = write_new_file_at(at, name, contents, FileAccess::owner_only);
    if (auto* error = std::get_if<std::string>(&written))
        return CommandError{failed + *error};
    sessions.emplace(located.relative, std::get<FileIdentity>(written));
    return Json(nullptr);
}

CommandResult rename_file(const std::filesystem::path& folder, WriteSessions& sessions,
                          const Invocation& call) {
    const PageEntry from = locate(call, "from", folder);
    const PageEntry to = locate(call, "to", folder);
    const std::string failed = "failed to rename " + from.requested + ": ";
    if (!from.entry || !to.entry)
        return CommandError{failed + system_error_text(from.entry ? to.error : from.error)};
    // A file written in pieces is synced only here, once, before it replaces another.
    if (auto error = sync_file_at(from.entry->folder.get(), from.entry->name))
        return CommandError{failed + *error};
    if (::renameat(from.entry->folder.get(), from.entry->name.c_str(), to.entry->folder.get(),
                   to.entry->name.c_str()) != 0) {
        return CommandError{failed + system_error_text(errno)};
    }
    // Moved, the file is finished: nothing more is appended to it under either name.
    sessions.erase(from.relative);
    sessions.erase(to.relative);
    return Json(nullptr);
}

// Registers an operation whose calls run one after another, in the order they came.
void add_ordered(HostOperations& operations, std::string name, OrderedTasks lane,
                 CommandBody body) {
    auto command =
        std::make_shared<const Command>(Command{name, Route::task, refusing(std::move(body))});
    operations.add(std::move(name), OperationGroup::files,
                   [lane, command](const Invocation& call, Respond respond) mutable {
                       lane.run([command, call, respond = std::move(respond)] {
                           respond(run_command(*command, call));
                       });
                   });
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
                switch (failure->failure) {
                    case ReadFailure::too_large:
                        return CommandError{"the file " + located.requested + " is too large"};
                    case ReadFailure::link:
                        return CommandError{"the file " + located.requested +
                                            " is a symbolic link"};
                    case ReadFailure::hard_link:
                        return CommandError{"the file " + located.requested + " is a hard link"};
                    case ReadFailure::metadata:
                    case ReadFailure::unreadable:
                        break;
                }
                return CommandError{failed + failure->description};
            }
            std::string& text = std::get<std::string>(read);
            // Text that is not UTF-8 would reach the page with its bad bytes replaced.
            if (!is_valid_utf8(text))
                return CommandError{failed + "the file is not valid UTF-8 text"};
            return Json(std::move(text));
        }));

    // Writes, appends and renames keep the order the page gave them: an append goes to
    // the file its write made, and a rename moves it only once every piece is in.
    const OrderedTasks lane(host);
    const auto sessions = std::make_shared<WriteSessions>();
    add_ordered(operations, "plugin:fs|write_text_file", lane,
                [folder, sessions](const Invocation& call) {
                    return write_text_file(folder, *sessions, call);
                });
    add_ordered(operations, "plugin:fs|rename", lane, [folder, sessions](const Invocation& call) {
        return rename_file(folder, *sessions, call);
    });
}

void remove_interrupted_saves(const std::filesystem::path& folder) {
    const UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        return;
    const int listed = ::fcntl(root.get(), F_DUPFD_CLOEXEC, 0);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    std::vector<std::string> interrupted;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name == kPageTemporaryLibrary || is_temporary_file_name(name))
            interrupted.emplace_back(name);
    }
    ::closedir(entries);
    // A folder of that name is left alone: unlinkat removes files and links only.
    for (const std::string& name : interrupted)
        ::unlinkat(root.get(), name.c_str(), 0);
}

}  // namespace tarvex
