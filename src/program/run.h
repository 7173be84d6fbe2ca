#pragma once

namespace tarvex {

// The program: reads the flags, builds the shared state, the configuration and the
// host, and runs the event loop until the application exits. Never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace tarvex
