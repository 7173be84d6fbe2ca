#pragma once

#include <cstddef>

namespace tarvex::gtk {

// The most of a picture another program offers that is read when a page pastes one: four
// times what a picture layer takes, so that a page still sees, and says, that a picture
// a little too large is too large.
inline constexpr std::size_t kPastedPictureBound = 16 * 1024 * 1024;

// Keeps what GTK, and WebKit through it, reads of another program's selection (a paste,
// a middle click) within bounds: a text no larger than the clipboard's own bound, a
// picture no larger than kPastedPictureBound. Whatever is over is refused before it is
// read, whether its owner hands it over at once or piece by piece, and the paste finds
// nothing. Watches the default display from now on; event-loop thread.
void bound_selection_reads();

}  // namespace tarvex::gtk
