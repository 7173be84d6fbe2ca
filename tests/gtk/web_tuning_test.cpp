#include "platform/gtk/web_tuning.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/gtk/scavenger_tuning.h"

namespace tarvex::gtk {
namespace {

TEST(WebTuning, LeavesOnlyTheNamedPartsAtWebKitsDefaults) {
    const WebTuning all = WebTuning::without("");
    EXPECT_TRUE(all.quiet_scavenger && all.composite_damage_only && all.small_caches);

    const WebTuning some = WebTuning::without("quiet-scavenger,small-caches");
    EXPECT_FALSE(some.quiet_scavenger);
    EXPECT_FALSE(some.small_caches);
    EXPECT_TRUE(some.composite_damage_only);
    EXPECT_TRUE(some.memory_limit);

    // Names are whole entries of the list.
    EXPECT_TRUE(WebTuning::without("quiet").quiet_scavenger);
}

TEST(WebTuning, FindsTheWebExtensionBesideTheProgramsFolder) {
    // Installed, and where the build puts both.
    EXPECT_EQ(web_extension_folder("/usr/bin/tarvex"), "/usr/lib/tarvex");
    EXPECT_EQ(web_extension_folder("/home/me/.local/bin/tarvex"), "/home/me/.local/lib/tarvex");
    EXPECT_EQ(web_extension_folder("/src/build/app/src/program/tarvex"),
              "/src/build/app/src/lib/tarvex");
}

TEST(WebTuning, QuietsTheAllocatorOfThisWebKit) {
    // The knobs are looked up by name: a WebKit that renamed them would leave the
    // allocator at its defaults without a word, so this one is checked to have them.
    ASSERT_TRUE(quiet_scavenger());
    const auto* period_ms =
        static_cast<const double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds"));
    ASSERT_NE(period_ms, nullptr);
    EXPECT_EQ(*period_ms, 1000.);
}

}  // namespace
}  // namespace tarvex::gtk
