// A bare WebKit window of the main window's size, drawn in software as the main window
// is, for benchmarks whose page times itself.
#pragma once

namespace tarvex::bench {

inline constexpr int kBarePageWidth = 1240;
inline constexpr int kBarePageHeight = 860;

// Loads `html` and prints each title the page sets, after "bare WebKit page, <size>,
// software drawn" and `what`, until the page sets the title "done".
void run_bare_page(int& argc, char**& argv, const char* html, const char* what);

}  // namespace tarvex::bench
