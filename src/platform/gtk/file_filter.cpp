/*
 * Builds a GTK file filter from a FileFilter: each extension becomes a glob that ignores letter
 * case, and when asked, a custom check also admits regular files with no extension and at least
 * one execute bit.
 */
#include "platform/gtk/file_filter.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace tarvex::gtk {
namespace {

// Only letters are bracketed, so "mp3" gives "*.[mM][pP]3".
std::string any_case_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(byte));
            pattern += static_cast<char>(std::toupper(byte));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

gboolean is_extensionless_program(const GtkFileFilterInfo* info, gpointer) {
    // A file without a local filename is never admitted.
    if (!info->filename)
        return FALSE;
    const std::filesystem::path path(info->filename);
    if (!path.extension().empty())
        return FALSE;
    struct stat status {};
    // stat follows symbolic links, so a link to an executable regular file passes too.
    return ::stat(info->filename, &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace

GtkFileFilter* new_file_filter(const FileFilter& filter) {
    GtkFileFilter* result = gtk_file_filter_new();
    gtk_file_filter_set_name(result, std::string(filter.name).c_str());
    for (std::string_view extension : filter.extensions) {
        gtk_file_filter_add_pattern(result, any_case_pattern(extension).c_str());
    }
    if (filter.extensionless_programs) {
        // Only the filename is requested from GTK, which is all the check reads.
        gtk_file_filter_add_custom(result, GTK_FILE_FILTER_FILENAME, is_extensionless_program,
                                   nullptr, nullptr);
    }
    return result;
}

}  // namespace tarvex::gtk
