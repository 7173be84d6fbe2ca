#pragma once

namespace tarvex::gtk {

// The allocator WebKit and its script engine share (libpas) gives freed memory back to
// the system from a thread of every process that wakes ten times a second for ten seconds
// after the last allocation, and hands back pages idle for 300 ms. A page that draws once
// a second (a heads-up timer) thus keeps that thread waking in its web process and in
// the program, and has it return the pages each frame touches only for the next frame to
// fault them in again: at rest, more CPU time than the frame itself. Waking once a second
// and keeping pages two seconds lets that work settle; memory still goes back within
// seconds. Call before the process allocates much. False where this WebKit has no such
// knobs: the allocator then keeps its defaults.
bool quiet_scavenger();

}  // namespace tarvex::gtk
