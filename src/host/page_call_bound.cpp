#include "host/page_call_bound.h"

#include <string>

namespace tarvex {

std::size_t page_call_bound(std::string_view window_label) {
    return window_label == "main" ? kMainWindowCallBound : kOtherWindowCallBound;
}

std::string page_call_too_large_message(std::string_view window_label) {
    return "the call is larger than a page of the window `" + std::string(window_label) +
           "` may send (" + std::to_string(page_call_bound(window_label) / (1024 * 1024)) + " MiB)";
}

}  // namespace tarvex
