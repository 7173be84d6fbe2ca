#include "host/autostart.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "common/trimmed.h"
#include "common/xdg_folder.h"
#include "config/app_config.h"
#include "files/bounded_read.h"
#include "files/file_write.h"
#include "files/unicode_text.h"

namespace tarvex {

std::filesystem::path autostart_entry_path() {
    return xdg_folder("XDG_CONFIG_HOME", ".config") / "autostart" /
           (std::string(kAppIdentifier) + ".desktop");
}

std::optional<std::string> autostart_refusal(const std::filesystem::path& program) {
    const std::string& path = program.native();
    const auto refused = [](std::string_view why, std::string_view where) {
        return "the path of the Tarvex program " + std::string(why) +
               ", from which the session cannot start it. Move Tarvex to a folder " +
               std::string(where) + " to start it at sign-in.";
    };
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        return refused("has a line break or another control character in it", "without one");
    }
    if (!is_valid_utf8(path))
        return refused("is not UTF-8 text", "whose name is plain text");
    if (path.find('%') != std::string::npos)
        return refused("has a \"%\" in it", "without one");
    return std::nullopt;
}

std::optional<std::string> autostart_exec_line(const std::filesystem::path& program) {
    if (autostart_refusal(program))
        return std::nullopt;
    // Quoting rules first (inside double quotes, " ` $ \ take a backslash), then the
    // string rules of the file itself (a backslash is written twice).
    std::string quoted = "\"";
    for (const char c : program.native()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string line;
    for (const char c : quoted) {
        if (c == '\\')
            line += "\\\\";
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

// Calls visit(key, value) for each entry of the [Desktop Entry] group, both trimmed.
template <class Visit>
void visit_entry_group(std::string_view text, Visit visit) {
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
        visit(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
}

// A string value as the file writes it: \s, \n, \t, \r and \\ stand for their characters.
std::string unescaped_value(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                out += next;
                break;
        }
    }
    return out;
}

// The first word of an Exec command: up to a space, or a double-quoted word in which a
// backslash takes the next character as it is.
std::string first_exec_word(std::string_view command) {
    const auto start = command.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return {};
    command.remove_prefix(start);
    std::string word;
    if (command.front() == '"') {
        for (std::size_t i = 1; i < command.size() && command[i] != '"'; ++i) {
            if (command[i] == '\\' && i + 1 < command.size())
                ++i;
            word += command[i];
        }
    } else {
        word = command.substr(0, command.find(' '));
    }
    std::string program;
    for (std::size_t i = 0; i < word.size(); ++i) {
        program += word[i];
        if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%')
            ++i;
    }
    return program;
}

bool same_program(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.lexically_normal() == b.lexically_normal())
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

bool autostart_entry_enabled(std::string_view text) {
    bool enabled = true;
    visit_entry_group(text, [&](std::string_view key, std::string_view value) {
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            enabled = false;
    });
    return enabled;
}

std::optional<std::filesystem::path> autostart_entry_program(std::string_view text) {
    std::optional<std::filesystem::path> program;
    visit_entry_group(text, [&](std::string_view key, std::string_view value) {
        if (key == "Exec" && !program)
            program = first_exec_word(unescaped_value(value));
    });
    return program;
}

namespace {

// An autostart entry is a few lines; anything larger is not one this program reads.
constexpr std::size_t kEntryLimit = 64 * 1024;

// What the entry file says of one program: whether it starts that program, and whether
// the session runs it.
struct EntryFor {
    bool starts = false;
    bool enabled = false;
};

EntryFor read_entry_for(const std::filesystem::path& entry, const std::filesystem::path& program) {
    // Like every file of its own, read only as a file of its own: never through a link.
    const auto text = read_regular_file(entry, kEntryLimit, FinalLink::refuse);
    const auto* read = std::get_if<std::string>(&text);
    if (!read)
        return {};
    const auto started = autostart_entry_program(*read);
    return {.starts = started && same_program(*started, program),
            .enabled = autostart_entry_enabled(*read)};
}

// An operation about the running program: `body` gets its path, and a path the host
// cannot tell is the answer's error.
CommandBody about_running_program(AppHost& host,
                                  std::function<CommandResult(const std::filesystem::path&)> body) {
    return [&host, body = std::move(body)](const Invocation&) -> CommandResult {
        const auto program = host.program_path();
        if (const auto* error = std::get_if<HostError>(&program))
            return CommandError{*error};
        return body(std::get<std::filesystem::path>(program));
    };
}

}  // namespace

void register_autostart_operations(HostOperations& operations, AppHost& host,
                                   std::filesystem::path entry, std::string name) {
    operations.add_task(
        "host.autostart.is_enabled", OperationGroup::autostart, host,
        about_running_program(host, [entry](const std::filesystem::path& running) {
            const EntryFor found = read_entry_for(entry, running);
            // An entry written for this path before such paths were refused starts nothing.
            return Json(found.starts && found.enabled && !autostart_refusal(running));
        }));
    operations.add_task(
        "host.autostart.enable", OperationGroup::autostart, host,
        about_running_program(
            host, [entry, name](const std::filesystem::path& running) -> CommandResult {
                if (auto refusal = autostart_refusal(running))
                    return CommandError{std::move(*refusal)};
                const auto text = autostart_entry(running, name);
                std::error_code ignored;
                std::filesystem::create_directories(entry.parent_path(), ignored);
                // Replaced, never written through: a link in its place may name any file.
                if (auto error = replace_file_contents(entry, *text, FileAccess::usual))
                    return CommandError{"failed to write " + entry.string() + ": " + *error};
                return Json(nullptr);
            }));
    operations.add_task(
        "host.autostart.disable", OperationGroup::autostart, host,
        about_running_program(host, [entry](const std::filesystem::path& running) -> CommandResult {
            if (!read_entry_for(entry, running).starts)
                return Json(nullptr);
            std::error_code error;
            std::filesystem::remove(entry, error);
            if (error)
                return CommandError{"failed to remove " + entry.string() + ": " + error.message()};
            return Json(nullptr);
        }));
}

}  // namespace tarvex
