#include "platform/gtk/dialog_theme.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/web_window.h"

namespace tarvex::gtk {
namespace {

TEST(DialogTheme, APageIsDarkWhenItsBackgroundIsLessThanHalfAsLuminousAsWhite) {
    const struct {
        std::string colour;
        bool dark;
    } cases[] = {
        {"#0e0f12", true},   // the dark theme's window
        {"#f3f4f7", false},  // the light theme's
        {"#000000", true},
        {"#ffffff", false},
        // Half of white's luminance lies at about #bcbcbc, not at #808080.
        {"#808080", true},
        {"#bababa", true},
        {"#bebebe", false},
        // Green weighs most, blue least.
        {"#00ff00", false},
        {"#0000ff", true},
    };
    for (const auto& c : cases) {
        const auto colour = rgb_colour(c.colour);
        ASSERT_TRUE(colour) << c.colour;
        EXPECT_EQ(is_dark_colour(*colour), c.dark) << c.colour;
    }
}

}  // namespace
}  // namespace tarvex::gtk
