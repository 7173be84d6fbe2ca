#pragma once

#include <gtk/gtk.h>

#include "files/file_dialogs.h"

namespace tarvex::gtk {

// The dialog filter for `filter`, floating like any new GtkFileFilter. GTK's name
// patterns are case-sensitive, so each extension becomes a pattern that matches its
// letters in either case ("*.[eE][xX][eE]").
GtkFileFilter* new_file_filter(const FileFilter& filter);

}  // namespace tarvex::gtk
