/*
 * Recovers the installer's hand-off token and keeps it in the application-data folder until the
 * page clears it. On a first run, take_install_handoff follows "installer.path" beside the program
 * to the installer, scans the installer's tail for the tag, deletes the path file and stores the
 * token as "handoff.token". Later runs, and first runs that find no token, read that stored file
 * instead. handoff_commands turns taking and clearing into two page commands that each hold a copy
 * of the same HandoffPlaces.
 */
#include "handoff/install_handoff.h"

#include <unistd.h>

#include <utility>
#include <variant>

#include "common/private_folder.h"
#include "common/running_executable.h"
#include "config/app_config.h"
#include "files/bounded_read.h"
#include "files/file_write.h"
#include "files/unicode_text.h"
#include "handoff/handoff_tag.h"
#include "handoff/installer_path.h"

namespace tarvex {
namespace {

constexpr const char* kInstallerPathFile = "installer.path";
constexpr const char* kTokenFile = "handoff.token";
// Generous bounds for a path and for a token padded with white space.
constexpr std::size_t kInstallerPathLimit = 65536;
constexpr std::size_t kTokenFileLimit = 65536;

std::optional<std::filesystem::path> executable_folder(const HandoffPlaces& places) {
    const auto executable = places.executable();
    if (!executable || !executable->has_parent_path())
        return std::nullopt;
    return executable->parent_path();
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit,
                                           FinalLink link) {
    // Any read failure, including a file over the limit or a refused link, becomes nullopt, and
    // its kind is dropped.
    auto read = read_regular_file(path, limit, link);
    if (auto* bytes = std::get_if<std::string>(&read))
        return std::move(*bytes);
    return std::nullopt;
}

std::optional<std::string> token_from_installer(const std::filesystem::path& installer) {
    // Only the last kHandoffSearchWindow bytes are scanned, so a tag that lies before them is not
    // seen.
    const auto window = read_regular_file_tail(installer, kHandoffSearchWindow);
    if (!window)
        return std::nullopt;
    return find_handoff_token(*window);
}

std::optional<std::string> token_from_file(const std::filesystem::path& app_folder) {
    // The program's own file: a link in its place could hand another file's text onwards.
    const auto text = read_small_file(app_folder / kTokenFile, kTokenFileLimit, FinalLink::refuse);
    // Bytes that are not UTF-8 are refused before trimming, so the token check only ever sees
    // text.
    if (!text || !is_valid_utf8(*text))
        return std::nullopt;
    const auto token = trim_white_space(*text);
    if (!is_valid_handoff_token(token))
        return std::nullopt;
    return std::string(token);
}

// Reads "installer.path" and the installer it names. nullopt leaves "installer.path"
// in place; otherwise it has been deleted and the result holds the token, if any.
std::optional<std::optional<std::string>> take_from_installer(const HandoffPlaces& places) {
    const auto folder = executable_folder(places);
    if (!folder)
        return std::nullopt;
    // The installer's, beside the program: read as it put it there.
    const auto bytes =
        read_small_file(*folder / kInstallerPathFile, kInstallerPathLimit, FinalLink::follow);
    if (!bytes)
        return std::nullopt;
    const auto installer = decode_installer_path(*bytes);
    if (!installer)
        return std::nullopt;
    auto token = token_from_installer(std::filesystem::path(*installer));
    // Deleted once the installer has been read, whether or not it held a token, so a later first
    // run does not read it again; the nullopt returns above leave the file in place.
    remove_file_quietly(*folder / kInstallerPathFile);
    return token;
}

}  // namespace

HandoffPlaces default_handoff_places() {
    return {
        .executable = []() -> std::optional<std::filesystem::path> {
            std::error_code error;
            auto path = running_executable(error);
            if (error)
                return std::nullopt;
            return path;
        },
        .app_folder = []() -> std::optional<std::filesystem::path> { return app_data_folder(); },
    };
}

std::optional<std::string> take_install_handoff(const HandoffPlaces& places, bool first_run) {
    const auto app_folder = places.app_folder();
    if (!app_folder)
        return std::nullopt;
    // The folder is prepared before handoff.token is written or read below.
    ensure_private_folder(*app_folder);
    if (first_run) {
        // Only a token that was found gets stored; when the installer held none, or its path could
        // not be read, the token stored by an earlier run is used.
        if (auto found = take_from_installer(places); found && *found) {
            // The write's result is ignored: the token is returned even when storing it fails.
            replace_file_contents(*app_folder / kTokenFile, **found, FileAccess::owner_only);
            return *found;
        }
    }
    return token_from_file(*app_folder);
}

void clear_install_handoff(const HandoffPlaces& places) {
    if (const auto app_folder = places.app_folder())
        remove_file_quietly(*app_folder / kTokenFile);
}

std::vector<Command> handoff_commands(HandoffPlaces places) {
    return {
        Command{"take_install_handoff", Route::at_once,
                [places](const Invocation& call) -> CommandResult {
                    // firstRun comes from the page; when there is no token, the answer is JSON
                    // null.
                    const auto token = take_install_handoff(places, arg_bool(call, "firstRun"));
                    return token ? Json(*token) : Json(nullptr);
                }},
        Command{"clear_install_handoff", Route::at_once,
                [places](const Invocation&) -> CommandResult {
                    clear_install_handoff(places);
                    return Json(nullptr);
                }},
    };
}

}  // namespace tarvex
