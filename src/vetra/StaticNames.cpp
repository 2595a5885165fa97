/*
 * Holds the shared name strings, the two drift vectors, the five configuration flags and the
 * once-only crash filter installation. The installation logic keeps one lazily built state record.
 * Each CrashFilterInit construction counts itself, and only the first one sets the request.
 * set_crash_filter_installer stores the function. Whichever of the two arrives second triggers the
 * single installer call.
 */
#include "vetra/StaticNames.h"

namespace vetra {

namespace names {
const char* const common_property_manager_id = "common_property_manager_id";
const char* const lang_property_manager_id = "lang_property_manager_id";
const char* const sounds_folder = "data/sounds";
const char* const find_pairs_boards_folder = "data/find_pairs/boards/";
const char* const buyer_tooltip_skin_path = "root/tooltips/buyer_baloon";
const char* const buyer_skin_path_prefix = "root/buyers/buyer_";
const char* const tutorial_first_screen = "first_screen";
const char* const tutorial_bouquets_buers_order = "bouquets_buers_order";
const char* const tutorial_bouquets_buers_comb = "bouquets_buers_comb";
const char* const tutorial_bouquets_first_comb = "bouquets_first_comb";
const char* const tutorial_bouquets_gold = "bouquets_gold";
const char* const tutorial_ill_flower = "ill_flower";
const char* const tutorial_butterfly = "butterfly";
const char* const tutorial_dead_flower = "dead_flower";
const char* const hint_cut_bonus = "cut_bonus";
const char* const hint_heal_all_bonus = "heal_all_bonus";
const char* const hint_whirl_bonus = "whirl_bonus";
const char* const hint_snow = "snow";
const char* const hint_born_ice = "born_ice";
}  // namespace names

namespace values {
const math::Vector2<float> location_sparkle_drift(0.0f, 25.0f);
const math::Vector2<float> star_trail_drift(0.0f, 50.0f);
}  // namespace values

namespace config {
const StaticConfigFlag survival_always_enabled = {"debug/@survival_always_enabled", false};
const StaticConfigFlag cheats_enable = {"debug/@cheats_enable", false};
const StaticConfigFlag show_load_progress = {"debug/@show_load_progress", true};
const StaticConfigFlag use_visual_property_holders = {"app/@use_visual_property_holders", false};
const StaticConfigFlag debug_keys = {"debug/@debug_keys", false};

// The array is static, so the returned pointer stays valid for the whole program. count must point
// to writable storage and receives 5 here.
const StaticConfigFlag* const* static_flags(std::size_t* count) {
    static const StaticConfigFlag* const flags[] = {
        &survival_always_enabled, &cheats_enable, &show_load_progress, &use_visual_property_holders, &debug_keys,
    };
    *count = sizeof flags / sizeof flags[0];
    return flags;
}
}  // namespace config

namespace {

// count tallies CrashFilterInit constructions and is never decremented. installed stops a second
// call, and installer stays null until the crash handler registers one.
struct CrashFilterState {
    int count = 0;
    bool requested = false;
    bool installed = false;
    CrashFilterInstaller installer = nullptr;
};

// Built on first use, so it exists whichever start-up object runs first.
CrashFilterState& crash_filter_state() {
    static CrashFilterState state;
    return state;
}

void install_if_ready(CrashFilterState& s) {
    if (s.requested && !s.installed && s.installer != nullptr) {
        // The flag is set before calling the installer, so an installer that re-enters this code
        // cannot run twice.
        s.installed = true;
        s.installer();
    }
}

}  // namespace

// Registering a new installer after installation does not run it again. Passing null leaves a
// pending request waiting.
void set_crash_filter_installer(CrashFilterInstaller installer) {
    CrashFilterState& s = crash_filter_state();
    s.installer = installer;
    install_if_ready(s);
}

CrashFilterInit::CrashFilterInit() {
    CrashFilterState& s = crash_filter_state();
    // With three start-up objects, count ends at 3 but only the first construction makes the
    // request.
    if (s.count++ == 0) {
        s.requested = true;
        install_if_ready(s);
    }
}

// This count includes the file's own start-up object.
int CrashFilterInit::installation_count() { return crash_filter_state().count; }
bool CrashFilterInit::installed() { return crash_filter_state().installed; }

// The foundation's own start-up object.
static CrashFilterInit crash_filter_init;

}  // namespace vetra
