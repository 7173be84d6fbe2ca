#include "host/autostart.h"

#include <system_error>

#include "common/trimmed.h"
#include "common/xdg_folder.h"
#include "config/app_config.h"
#include "files/bounded_read.h"
#include "files/file_write.h"

namespace tarvex {

std::filesystem::path autostart_entry_path() {
    return xdg_folder("XDG_CONFIG_HOME", ".config") / "autostart" /
           (std::string(kAppIdentifier) + ".desktop");
}

std::optional<std::string> autostart_exec_line(const std::filesystem::path& program) {
    // Quoting rules first (inside double quotes, " ` $ \ take a backslash), then the
    // string rules of the file itself (a backslash is written twice), and "%" is
    // doubled so it is never read as a field code.
    std::string quoted = "\"";
    for (const char c : program.native()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string line;
    for (const char c : quoted) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '%')
            line += "%%";
        else
            line += c;
    }
    return line + " --minimized";
}

std::optional<std::string> autostart_entry(const std::filesystem::path& program,
                                           std::string_view name) {
    const auto exec = autostart_exec_line(program);
    if (!exec)
        return std::nullopt;
    // TryExec lets the session skip the entry once the program is removed or moved,
    // rather than fail to start it at every login. Its value is a plain string: only
    // the backslash takes an escape.
    std::string try_exec;
    for (const char c : program.native()) {
        try_exec += c;
        if (c == '\\')
            try_exec += '\\';
    }
    return "[Desktop Entry]\nType=Application\nName=" + std::string(name) +
           "\nTryExec=" + try_exec + "\nExec=" + *exec + "\nIcon=" + std::string(kAppIdentifier) +
           "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

namespace {

// An autostart entry is a few lines; anything larger is not one this program reads.
constexpr std::size_t kEntryLimit = 64 * 1024;

}  // namespace

bool autostart_entry_enabled(std::string_view text) {
    bool in_entry_group = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.starts_with('[')) {
            in_entry_group = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_entry_group || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

void register_autostart_operations(HostOperations& operations, AppHost& host,
                                   std::filesystem::path entry, std::string name) {
    operations.add_task("host.autostart.is_enabled", OperationGroup::autostart, host,
                        [entry](const Invocation&) -> CommandResult {
                            const auto text = read_regular_file(entry, kEntryLimit);
                            const auto* read = std::get_if<std::string>(&text);
                            return Json(read != nullptr && autostart_entry_enabled(*read));
                        });
    operations.add_task(
        "host.autostart.enable", OperationGroup::autostart, host,
        [&host, entry, name](const Invocation&) -> CommandResult {
            const auto program = host.program_path();
            if (const auto* error = std::get_if<HostError>(&program))
                return CommandError{*error};
            const auto text = autostart_entry(std::get<std::filesystem::path>(program), name);
            if (!text)
                return CommandError{"the program's path cannot be written in an autostart entry"};
            std::error_code ignored;
            std::filesystem::create_directories(entry.parent_path(), ignored);
            if (auto error = replace_file_contents(entry, *text, FileAccess::usual))
                return CommandError{"failed to write " + entry.string() + ": " + *error};
            return Json(nullptr);
        });
    operations.add_task(
        "host.autostart.disable", OperationGroup::autostart, host,
        [entry](const Invocation&) -> CommandResult {
            std::error_code error;
            std::filesystem::remove(entry, error);
            if (error) {
                return CommandError{"failed to remove " + entry.string() + ": " + error.message()};
            }
            return Json(nullptr);
        });
}

}  // namespace tarvex
