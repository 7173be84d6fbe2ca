#include "platform/gtk/selection_bound.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/unicode_text.h"
#include "platform/gtk/clipboard_operations.h"

namespace tarvex::gtk {
namespace {

// What may be read of one kind of selection data. A text over its bound reaches GTK cut
// just past it, so that every field takes it as the too long text it is (the AI reply box
// says so, a shorter field keeps what fits); anything else over its bound reaches GTK as
// nothing at all, or cut where it is no use.
struct Bound {
    std::size_t bytes = 0;
    bool text = false;
};

// A selection handed over piece by piece (INCR): how much has come so far.
struct PieceByPiece {
    Window window;
    Atom property;
    Bound bound;
    std::size_t received = 0;
    bool past_bound = false;
};

// A property's type and length, read without its value.
struct Look {
    Atom type = None;
    unsigned long bytes = 0;
    unsigned long first = 0;  // the first 32-bit item, for INCR's announced size
};

struct SelectionWatch {
    Display* display = nullptr;
    Atom incr = None;
    Atom utf8 = None;
    Atom utf8_plain = None;
    std::map<Atom, Bound> bounds;  // by target, learnt as targets are asked for
    std::vector<PieceByPiece> transfers;

    Bound bound_for(Atom target) {
        if (const auto known = bounds.find(target); known != bounds.end())
            return known->second;
        char* name = XGetAtomName(display, target);
        const std::string_view kind = name ? name : "";
        const bool picture = kind.starts_with("image/");
        const bool text = kind.starts_with("text/") || kind == "UTF8_STRING" || kind == "STRING" ||
                          kind == "TEXT" || kind == "COMPOUND_TEXT";
        const Bound bound{picture ? kPastedPictureBound : kClipboardTextByteBound, text};
        if (name)
            XFree(name);
        return bounds[target] = bound;
    }

    std::optional<Look> look(Window window, Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type,
                               &format, &items, &after, &value) != Success) {
            return std::nullopt;
        }
        Look seen{type, after + items * static_cast<unsigned long>(format / 8), 0};
        if (format == 32 && items == 1)
            seen.first = *reinterpret_cast<unsigned long*>(value);
        if (value)
            XFree(value);
        return seen;
    }

    // Leaves the property holding its first bytes only, just past `room`, ending on a
    // whole character when it is UTF-8.
    void cut_past(Window window, Atom property, Atom type, std::size_t room) {
        const std::size_t keep = room + 4;
        Atom read_type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, window, property, 0, static_cast<long>((keep + 3) / 4),
                               False, type, &read_type, &format, &items, &after,
                               &value) != Success ||
            format != 8) {
            if (value)
                XFree(value);
            XDeleteProperty(display, window, property);
            return;
        }
        std::string_view bytes(reinterpret_cast<const char*>(value), std::min(items, keep));
        if (type == utf8 || type == utf8_plain)
            bytes = bytes.substr(0, whole_characters_length(bytes));
        XChangeProperty(display, window, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
        XFree(value);
    }

    void on_selection_notify(XSelectionEvent& notify) {
        if (notify.property == None)
            return;
        const Bound bound = bound_for(notify.target);
        const auto seen = look(notify.requestor, notify.property);
        if (!seen)
            return;
        if (seen->type == incr) {
            // The announced size is only the least that will come: the pieces are counted.
            if (!bound.text && seen->first > bound.bytes) {
                notify.property = None;
                return;
            }
            std::erase_if(transfers, [&](const PieceByPiece& t) {
                return t.window == notify.requestor && t.property == notify.property;
            });
            transfers.push_back({notify.requestor, notify.property, bound});
            return;
        }
        if (seen->bytes <= bound.bytes)
            return;
        if (bound.text) {
            cut_past(notify.requestor, notify.property, seen->type, bound.bytes);
        } else {
            // GTK is told the owner gave nothing; the server lets go of the data now.
            XDeleteProperty(display, notify.requestor, notify.property);
            notify.property = None;
        }
    }

    void on_property_notify(const XPropertyEvent& change) {
        if (change.state != PropertyNewValue)
            return;
        const auto transfer = std::find_if(transfers.begin(), transfers.end(), [&](const auto& t) {
            return t.window == change.window && t.property == change.atom;
        });
        if (transfer == transfers.end())
            return;
        const auto seen = look(change.window, change.atom);
        if (!seen || seen->bytes == 0) {
            transfers.erase(transfer);  // the last, empty piece
            return;
        }
        if (transfer->past_bound) {
            // Read as the last, empty piece, it ends the transfer with what GTK has; the
            // owner waits in vain for more to be asked of it.
            XChangeProperty(display, change.window, change.atom, seen->type, 8, PropModeReplace,
                            nullptr, 0);
            transfers.erase(transfer);
            return;
        }
        if (seen->bytes <= transfer->bound.bytes - transfer->received) {
            transfer->received += seen->bytes;
            return;
        }
        cut_past(change.window, change.atom, seen->type,
                 transfer->bound.text ? transfer->bound.bytes - transfer->received : 0);
        transfer->past_bound = true;
    }
};

GdkFilterReturn watch_selection_event(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* watch = static_cast<SelectionWatch*>(data);
    auto* event = static_cast<XEvent*>(native);
    if (event->type == SelectionNotify)
        watch->on_selection_notify(event->xselection);
    else if (event->type == PropertyNotify)
        watch->on_property_notify(event->xproperty);
    return GDK_FILTER_CONTINUE;
}

}  // namespace

void bound_selection_reads() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return;
    // Lives as long as the process: the filter stays for good.
    static SelectionWatch watch;
    watch.display = gdk_x11_display_get_xdisplay(display);
    watch.incr = XInternAtom(watch.display, "INCR", False);
    watch.utf8 = XInternAtom(watch.display, "UTF8_STRING", False);
    watch.utf8_plain = XInternAtom(watch.display, "text/plain;charset=utf-8", False);
    gdk_window_add_filter(nullptr, watch_selection_event, &watch);
}

}  // namespace tarvex::gtk
