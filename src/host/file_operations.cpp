#include "host/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The answer to a read the file's reader refused.
CommandError read_refusal(const PageEntry& located, const ReadError& failure) {
    const std::string file = "the file " + located.requested;
    switch (failure.failure) {
        case ReadFailure::too_large:
            return {file + " is too large"};
        case ReadFailure::link:
            return {file + " is a symbolic link"};
        case ReadFailure::hard_link:
            return {file + " is a hard link"};
        case ReadFailure::changed:
            return {file + " changed while it was read"};
        case ReadFailure::metadata:
        case ReadFailure::unreadable:
            break;
    }
    return {"failed to read " + located.requested + ": " + failure.description};
}

CommandError not_text(const PageEntry& located) {
    return {"failed to read " + located.requested + ": the file is not valid UTF-8 text"};
}

// A version as the page hands it back with the next piece it asks for.
std::string version_text(const FileVersion& version) {
    return std::to_string(version.file.device) + ":" + std::to_string(version.file.inode) + ":" +
           std::to_string(version.size) + ":" + std::to_string(version.changed_ns);
}

// The least a piece may ask for: room for any one character, so every piece moves on.
constexpr std::int32_t kLeastPiece = 4;

struct PieceRequest {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::optional<std::string> version;  // the version the pieces before were read from
};

// The piece a read asks for, or nothing for the whole file.
std::optional<PieceRequest> piece_request(const Invocation& call) {
    if (!arg_value(call, "offset"))
        return std::nullopt;
    const std::int32_t offset = arg_i32(call, "offset");
    if (offset < 0)
        throw InvalidArgument{"offset", "invalid value: " + std::to_string(offset) +
                                            ", expected a byte offset of at least 0"};
    const std::int32_t length = arg_i32(call, "length");
    if (length < kLeastPiece) {
        throw InvalidArgument{"length", "invalid value: " + std::to_string(length) +
                                            ", expected a length of at least " +
                                            std::to_string(kLeastPiece) + " bytes"};
    }
    const Json* version = arg_value(call, "version");
    return PieceRequest{static_cast<std::size_t>(offset), static_cast<std::size_t>(length),
                        version && !version->is_null()
                            ? std::optional<std::string>(arg_string(call, "version"))
                            : std::nullopt};
}

CommandResult read_piece(const PageEntry& located, const PieceRequest& request) {
    auto read = read_regular_file_piece_at(located.entry->folder.get(), located.entry->name.c_str(),
                                           request.offset, request.length, kPageTextFileLimit,
                                           FinalLink::refuse);
    if (auto* failure = std::get_if<ReadError>(&read))
        return read_refusal(located, *failure);
    FilePiece& piece = std::get<FilePiece>(read);
    const std::string version = version_text(piece.version);
    if (request.version && *request.version != version)
        return read_refusal(located, {ReadFailure::changed, {}});
    if (request.offset > piece.version.size) {
        throw InvalidArgument{"offset", "invalid value: " + std::to_string(request.offset) +
                                            ", past the end of the file's " +
                                            std::to_string(piece.version.size) + " bytes"};
    }
    // The next piece begins with the character this one would cut.
    if (request.offset + piece.bytes.size() < piece.version.size)
        piece.bytes.resize(whole_characters_length(piece.bytes));
    if (!is_valid_utf8(piece.bytes))
        return not_text(located);
    const std::size_t end = request.offset + piece.bytes.size();
    return Json{{"text", std::move(piece.bytes)},
                {"end", end},
                {"size", piece.version.size},
                {"version", version}};
}

CommandResult read_text_file(const std::filesystem::path& folder, const Invocation& call) {
    const std::optional<PieceRequest> request = piece_request(call);
    const PageEntry located = locate(call, "path", folder);
    if (!located.entry)
        return CommandError{"failed to read " + located.requested + ": " +
                            system_error_text(located.error)};
    if (request)
        return read_piece(located, *request);
    auto read = read_regular_file_at(located.entry->folder.get(), located.entry->name.c_str(),
                                     kPageTextFileLimit, FinalLink::refuse);
    if (auto* failure = std::get_if<ReadError>(&read))
        return read_refusal(located, *failure);
    std::string& text = std::get<std::string>(read);
    // Text that is not UTF-8 would reach the page with its bad bytes replaced.
    if (!is_valid_utf8(text))
        return not_text(located);
    return Json(std::move(text));
}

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
    operations.add_task("plugin:fs|read_text_file", OperationGroup::files, host,
                        refusing([folder](const Invocation& call) -> CommandResult {
                            return read_text_file(folder, call);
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

namespace {

// Whether an entry of the data folder is what a save of the page left: its temporary
// library file, which the next save would replace anyway, or the temporary file a
// version that named them at random left while writing it. Only a regular file of this
// user's with no other name, and that older kind only as the page's write made it, for
// the user alone: a file that merely looks like one is the user's, and stays.
bool is_left_page_save(int folder, std::string_view name) {
    const std::string staged_prefix = "." + std::string(kPageTemporaryLibrary) + ".";
    const bool staged = name == kPageTemporaryLibrary;
    const bool older = name.starts_with(staged_prefix) && is_temporary_file_name(name);
    struct stat info {};
    return (staged || older) &&
           ::fstatat(folder, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid() &&
           (staged || (info.st_mode & 07777) == 0600);
}

}  // namespace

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
        if (is_left_temporary_file(root.get(), name) || is_left_page_save(root.get(), name))
            interrupted.emplace_back(name);
    }
    ::closedir(entries);
    for (const std::string& name : interrupted)
        ::unlinkat(root.get(), name.c_str(), 0);
}

}  // namespace tarvex
