#include "platform/gtk/clipboard_operations.h"

#include <gdk/gdk.h>

#include <chrono>
#include <memory>
#include <string>

#include "files/unicode_text.h"
#include "host/shared_reads.h"
#include "platform/x11/clipboard_text.h"

namespace tarvex::gtk {
namespace {

constexpr std::string_view kReadText = "host.clipboard.read_text";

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

CommandResult selection_text(const std::string& display, x11::Selection selection,
                             std::chrono::steady_clock::time_point deadline) {
    auto read = x11::read_selection_text(display, selection, kClipboardTextByteBound, deadline);
    if (const auto* miss = std::get_if<x11::ClipboardMiss>(&read)) {
        switch (*miss) {
            case x11::ClipboardMiss::too_long:
                return Json{{"tooLong", true}};
            case x11::ClipboardMiss::no_text:
                return Json(nullptr);
            case x11::ClipboardMiss::no_answer:
                return Json{{"noAnswer", true}};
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

// The selection a call names: the clipboard unless it asks for the primary selection.
std::string selection_named(const Invocation& call) {
    const Json* value = arg_value(call, "selection");
    if (!value || value->is_null())
        return "clipboard";
    std::string name = arg_string(call, "selection");
    if (name != "clipboard" && name != "primary") {
        throw InvalidArgument{
            "selection", "unknown selection `" + name + "`, expected `clipboard` or `primary`"};
    }
    return name;
}

}  // namespace

void register_clipboard_operations(HostOperations& operations, AppHost& host) {
    // A web page may read the clipboard only when the page itself wrote it; text another
    // program copied is asked of that program here, on a connection of our own, since
    // GTK's own reading takes in the whole text, however long, on the event-loop thread.
    GdkDisplay* gdk_display = gdk_display_get_default();
    const char* name = gdk_display ? gdk_display_get_name(gdk_display) : nullptr;
    auto reads = std::make_shared<SharedReads>(
        host, kClipboardPatience,
        [display = std::string(name ? name : "")](const std::string& selection,
                                                  SharedReads::Clock::time_point deadline) {
            return selection_text(
                display,
                selection == "primary" ? x11::Selection::primary : x11::Selection::clipboard,
                deadline);
        });
    operations.add(std::string(kReadText), OperationGroup::clipboard,
                   [reads](const Invocation& call, Respond respond) {
                       std::string selection;
                       try {
                           selection = selection_named(call);
                       } catch (const InvalidArgument& error) {
                           respond(CommandError{invalid_args_message(kReadText, error)});
                           return;
                       }
                       reads->request(std::move(selection), std::move(respond));
                   });
}

}  // namespace tarvex::gtk
