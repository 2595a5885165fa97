/*
 * Checks the library's start-up globals: an installer handed to set_crash_filter_installer runs
 * once however many CrashFilterInit objects exist, the static config flag table holds five keys
 * with fixed defaults in a fixed order, and the drift vectors and property manager id names keep
 * fixed values.
 */
#include "vetra/StaticNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts calls of CountingInstaller so the test can see how often an installer ran.
int gInstalls = 0;
void CountingInstaller() { ++gInstalls; }

TEST(CrashFilterInit, InstallsOnceWhateverTheNumberOfStartUpObjects) {
    // The library's own start-up object has already asked for the filter.
    EXPECT_GE(vetra::CrashFilterInit::installation_count(), 1);
    vetra::CrashFilterInit more;
    // The installer runs when handed over after a start-up object has asked; a further
    // CrashFilterInit and a second hand-over leave the count at 1.
    vetra::set_crash_filter_installer(&CountingInstaller);
    EXPECT_EQ(gInstalls, 1);
    vetra::CrashFilterInit evenMore;
    vetra::set_crash_filter_installer(&CountingInstaller);
    EXPECT_EQ(gInstalls, 1);
    EXPECT_TRUE(vetra::CrashFilterInit::installed());
}

TEST(StaticConfigFlags, KeysAndDefaults) {
    std::size_t count = 0;
    const vetra::StaticConfigFlag* const* flags = vetra::config::static_flags(&count);
    ASSERT_EQ(count, 5u);
    std::string joined;
    // Each entry becomes key=0 or key=1 joined in table order, so the check covers both defaults
    // and order.
    for (std::size_t i = 0; i < count; ++i)
        joined += std::string(flags[i]->key) + "=" + (flags[i]->default_value ? "1" : "0") + " ";
    EXPECT_EQ(joined,
              "debug/@survival_always_enabled=0 debug/@cheats_enable=0 debug/@show_load_progress=1 "
              "app/@use_visual_property_holders=0 debug/@debug_keys=0 ");
}

TEST(StaticValues, DriftVectors) {
    EXPECT_EQ(vetra::values::location_sparkle_drift.x, 0.0f);
    EXPECT_EQ(vetra::values::location_sparkle_drift.y, 25.0f);
    EXPECT_EQ(vetra::values::star_trail_drift.x, 0.0f);
    EXPECT_EQ(vetra::values::star_trail_drift.y, 50.0f);
    EXPECT_STREQ(vetra::names::common_property_manager_id, "common_property_manager_id");
    EXPECT_STREQ(vetra::names::lang_property_manager_id, "lang_property_manager_id");
}

}  // namespace
