/*
 * Carries out the pages' four file commands, each opening a dialog through FileDialogs: a
 * program's file name, a picture as a base64 data URL, a crosshair file's text, and text saved to
 * a chosen file. file_commands binds each function to the dialogs by reference inside a
 * task-routed Command, so the FileDialogs must outlive the commands. Chosen files are read through
 * read_chosen, bounded by kMaxOpenedFileBytes, with read failures turned into the command's own
 * texts. A dismissed dialog answers null, or false for an export, not an error.
 */
#include "files/file_commands.h"

#include <sodium/utils.h>

#include <array>
#include <utility>
#include <variant>

#include "files/bounded_read.h"
#include "files/file_write.h"
#include "files/unicode_text.h"
#include "overlay/unicode_text.h"

namespace tarvex {
namespace {

const FileFilter kProgramsFilter{"Programs", {"exe"}, true};
const FileFilter kPicturesFilter{"Pictures", {"png", "jpg", "jpeg", "gif", "webp"}};
const FileFilter kCrosshairFilter{"Tarvex crosshair", {"json"}};

// The dialogs' titles, in the words of the page that opens each.
constexpr std::string_view kProgramTitle = "Add a program file";
constexpr std::string_view kPictureTitle = "Choose a picture";
constexpr std::string_view kImportTitle = "Import a crosshair";
constexpr std::string_view kExportTitle = "Export to a file";

struct OpenedFileTexts {
    std::string_view too_large;
    std::string_view read_failed;
};

// The chosen file's bytes, or the command's error text.
std::variant<std::string, CommandError> read_chosen(const std::filesystem::path& path,
                                                    const OpenedFileTexts& texts) {
    // Read with links followed, since the user picked this path in a dialog.
    auto read = read_regular_file(path, kMaxOpenedFileBytes);
    if (auto* bytes = std::get_if<std::string>(&read))
        return std::move(*bytes);
    const auto& error = std::get<ReadError>(read);
    // A missing entry gives only the system's words, a file over the limit the command's text, and
    // every other failure read_failed followed by the system's words.
    switch (error.failure) {
        case ReadFailure::metadata:
            return CommandError{error.description};
        case ReadFailure::too_large:
            return CommandError{std::string(texts.too_large)};
        case ReadFailure::unreadable:
        case ReadFailure::link:  // never: a chosen file is read through its links
        case ReadFailure::hard_link:
        case ReadFailure::changed:  // never: read whole
            break;
    }
    return CommandError{std::string(texts.read_failed) + error.description};
}

std::string base64(std::string_view bytes) {
    constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
    // sodium_base64_ENCODED_LEN counts the NUL that sodium_bin2base64 writes: 3 bytes need 5
    // characters, trimmed here to 4.
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

CommandResult pick_exe(FileDialogs& dialogs, const Invocation& call) {
    const auto chosen = dialogs.open_file(call.window_label, kProgramTitle, kProgramsFilter);
    if (!chosen)
        return Json(nullptr);
    const auto name = chosen->filename();
    // Only the file name goes back, not its folder; a path without a usable name counts as no
    // choice.
    if (name.empty() || name == "." || name == "..")
        return Json(nullptr);
    return Json(lower_case_full(name.native()));
}

// The refusal of a picture over the size limit. A preview background is no picture for a
// crosshair: its refusal says what the picture was picked as, and names the file.
std::string picture_too_large(const Invocation& call, const std::filesystem::path& chosen) {
    const Json* purpose = arg_value(call, "purpose");
    // Only the purpose "backdrop" gets the message naming the file, its name passed through
    // repaired_utf8 first.
    if (purpose && *purpose == "backdrop") {
        return "\"" + repaired_utf8(chosen.filename().native()) +
               "\" is too large: a preview background can be at most 4 MB.";
    }
    return "Pictures for a crosshair can be at most 4 MB.";
}

CommandResult pick_image(FileDialogs& dialogs, const Invocation& call) {
    const auto chosen = dialogs.open_file(call.window_label, kPictureTitle, kPicturesFilter);
    if (!chosen)
        return Json(nullptr);
    // Built before the read because OpenedFileTexts holds string_views, which must not point into
    // a temporary.
    const std::string too_large = picture_too_large(call, *chosen);
    auto read = read_chosen(*chosen, {too_large, "Could not read the picture: "});
    if (auto* error = std::get_if<CommandError>(&read))
        return std::move(*error);
    // The type comes from the extension alone, so a file that was read successfully can still be
    // refused here.
    const auto mime = picture_mime_type(*chosen);
    if (!mime)
        return CommandError{"Unsupported picture type."};
    return Json("data:" + std::string(*mime) + ";base64," + base64(std::get<std::string>(read)));
}

CommandResult import_text_file(FileDialogs& dialogs, const Invocation& call) {
    const auto chosen = dialogs.open_file(call.window_label, kImportTitle, kCrosshairFilter);
    if (!chosen)
        return Json(nullptr);
    constexpr std::string_view read_failed = "Could not read the file: ";
    auto read = read_chosen(*chosen, {"That file is too large to be a crosshair.", read_failed});
    if (auto* error = std::get_if<CommandError>(&read))
        return std::move(*error);
    auto& text = std::get<std::string>(read);
    // Returned as a JSON string, which nlohmann's serializer accepts only as valid UTF-8.
    if (!is_valid_utf8(text))
        return CommandError{std::string(read_failed) + "not valid UTF-8 text"};
    return Json(std::move(text));
}

CommandResult export_text_file(FileDialogs& dialogs, const Invocation& call) {
    const std::string name = arg_string(call, "name");
    const std::string contents = arg_string(call, "contents");
    // The page's name goes through export_file_name to become the suggested file name.
    const auto chosen = dialogs.save_file(call.window_label, kExportTitle, kCrosshairFilter,
                                          export_file_name(name));
    if (!chosen)
        return Json(false);
    if (auto error = replace_file_contents(*chosen, contents, FileAccess::usual)) {
        return CommandError{"Could not save the file: " + *error};
    }
    return Json(true);
}

}  // namespace

std::optional<std::string_view> picture_mime_type(const std::filesystem::path& name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTypes{{
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
    }};
    std::string extension = name.extension().native();
    if (extension.empty())
        return std::nullopt;
    // Drops the dot and lowers ASCII letters: "Shot.JPG" looks up "jpg" and gives "image/jpeg". A
    // file named just ".png" has no extension and gets nullopt.
    extension.erase(0, 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [known, mime] : kTypes) {
        if (extension == known)
            return mime;
    }
    return std::nullopt;
}

std::vector<Command> file_commands(FileDialogs& dialogs) {
    auto command = [&dialogs](std::string name,
                              CommandResult (*body)(FileDialogs&, const Invocation&)) {
        // Each command holds the dialogs by reference and the function pointer by value.
        return Command{std::move(name), Route::task,
                       [&dialogs, body](const Invocation& call) { return body(dialogs, call); }};
    };
    return {
        command("pick_exe", pick_exe),
        command("pick_image", pick_image),
        command("import_text_file", import_text_file),
        command("export_text_file", export_text_file),
    };
}

}  // namespace tarvex
