#include "platform/gtk/clipboard_operations.h"

#include <gdk/gdk.h>

#include <chrono>
#include <string>

#include "files/unicode_text.h"
#include "platform/x11/clipboard_text.h"

namespace tarvex::gtk {
namespace {

// How long the clipboard's owner may stay silent before it counts as not answering.
constexpr std::chrono::milliseconds kOwnerPatience{5000};

std::string latin1_as_utf8(const std::string& latin1) {
    std::string text;
    text.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xc0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return text;
}

// The length of valid UTF-8 text as a page counts it: one unit a character, two for
// one beyond the Basic Multilingual Plane (its lead byte is 0xf0 or more).
std::size_t utf16_length(const std::string& utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xc0) != 0x80)
            units += byte >= 0xf0 ? 2 : 1;
    }
    return units;
}

CommandResult clipboard_text(const std::string& display) {
    auto read = x11::read_clipboard_text(display, kClipboardTextByteBound, kOwnerPatience);
    if (const auto* miss = std::get_if<x11::ClipboardMiss>(&read)) {
        switch (*miss) {
            case x11::ClipboardMiss::too_long:
                return Json{{"tooLong", true}};
            case x11::ClipboardMiss::no_text:
                return CommandError{"the clipboard holds no text"};
            case x11::ClipboardMiss::no_answer:
                return CommandError{"the program that holds the clipboard did not answer"};
            case x11::ClipboardMiss::no_display:
                break;
        }
        return CommandError{"the clipboard cannot be reached"};
    }
    auto& bytes = std::get<x11::ClipboardBytes>(read);
    std::string text = bytes.encoding == x11::ClipboardEncoding::latin1
                           ? latin1_as_utf8(bytes.bytes)
                           : std::move(bytes.bytes);
    if (!is_valid_utf8(text))
        return CommandError{"the clipboard's text is not valid UTF-8"};
    if (utf16_length(text) > kClipboardTextLimit)
        return Json{{"tooLong", true}};
    return Json(std::move(text));
}

}  // namespace

void register_clipboard_operations(HostOperations& operations, AppHost& host) {
    // A web page may read the clipboard only when the page itself wrote it; text another
    // program copied is asked of that program here, on a connection of our own, since
    // GTK's own reading takes in the whole text, however long, on the event-loop thread.
    GdkDisplay* gdk_display = gdk_display_get_default();
    const char* name = gdk_display ? gdk_display_get_name(gdk_display) : nullptr;
    operations.add_task("host.clipboard.read_text", OperationGroup::clipboard, host,
                        [display = std::string(name ? name : "")](const Invocation&) {
                            return clipboard_text(display);
                        });
}

}  // namespace tarvex::gtk
