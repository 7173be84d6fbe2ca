#pragma once

#include <glib-object.h>

#include <memory>

namespace tarvex::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};

// Owns one reference of a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};

// Owns memory GLib allocated (strings returned as "transfer full").
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace tarvex::gtk
