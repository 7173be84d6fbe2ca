/*
 * Picks a window's call bound by its label and words the refusals that quote it in whole
 * mebibytes.
 */
#include "host/page_call_bound.h"

#include <string>

namespace tarvex {

std::size_t page_call_bound(std::string_view window_label) {
    // Only the exact label "main" gets the larger bound; any other label, including one no window
    // uses, gets kOtherWindowCallBound.
    return window_label == "main" ? kMainWindowCallBound : kOtherWindowCallBound;
}

std::string page_call_too_large_message(std::string_view window_label) {
    return "the call is larger than a page of the window `" + std::string(window_label) +
           "` may send (" + std::to_string(page_call_bound(window_label) / (1024 * 1024)) + " MiB)";
}

std::string page_calls_busy_message(std::string_view window_label) {
    return "the window `" + std::string(window_label) +
           "` has more calls under way than it may have at once (at most " +
           std::to_string(kCallsAtOnce) + " calls, " +
           std::to_string(page_call_bound(window_label) / (1024 * 1024)) + " MiB together)";
}

}  // namespace tarvex
