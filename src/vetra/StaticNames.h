#pragma once
// Names shared by several units of the shell and the game, the read-only
// configuration switches they declare before main, and the once-only
// installation of the unhandled-exception filter.
#include <cstddef>

#include "vetra/Math.h"

namespace vetra {

namespace names {

// Ids of the two property managers in the shell's manager registry.
extern const char* const common_property_manager_id;
extern const char* const lang_property_manager_id;

// Folder prefixes and skin paths.
extern const char* const sounds_folder;            // "data/sounds"
extern const char* const find_pairs_boards_folder;  // "data/find_pairs/boards/"
extern const char* const buyer_tooltip_skin_path;   // "root/tooltips/buyer_baloon"
extern const char* const buyer_skin_path_prefix;    // "root/buyers/buyer_"

// Tutorial ids by which a level picks its tutorial screen.
extern const char* const tutorial_first_screen;
extern const char* const tutorial_bouquets_buers_order;
extern const char* const tutorial_bouquets_buers_comb;
extern const char* const tutorial_bouquets_first_comb;
extern const char* const tutorial_bouquets_gold;
extern const char* const tutorial_ill_flower;
extern const char* const tutorial_butterfly;
extern const char* const tutorial_dead_flower;

// Ids of the one-time hints recorded in a user's profile.
extern const char* const hint_cut_bonus;
extern const char* const hint_heal_all_bonus;
extern const char* const hint_whirl_bonus;
extern const char* const hint_snow;
extern const char* const hint_born_ice;

}  // namespace names

namespace values {
// Drift of the sparkles that highlight a location on the adventure map.
extern const math::Vector2<float> location_sparkle_drift;  // (0, 25)
// Drift of the cursor's star trail and of a gathered flower's flight.
extern const math::Vector2<float> star_trail_drift;  // (0, 50)
}  // namespace values

// A read-only boolean configuration value: its key ("element/@attribute") and
// the default written when the application configuration lacks it.
struct StaticConfigFlag {
    const char* key;
    bool default_value;
};

namespace config {
extern const StaticConfigFlag survival_always_enabled;     // "debug/@survival_always_enabled", false
extern const StaticConfigFlag cheats_enable;               // "debug/@cheats_enable", false
extern const StaticConfigFlag show_load_progress;          // "debug/@show_load_progress", true
extern const StaticConfigFlag use_visual_property_holders; // "app/@use_visual_property_holders", false
extern const StaticConfigFlag debug_keys;                  // "debug/@debug_keys", false

// All of the above, for the configuration to register before it loads.
const StaticConfigFlag* const* static_flags(std::size_t* count);
}  // namespace config

// The unhandled-exception filter is installed once however many units hold
// an installer object. The crash handler registers the function that
// installs it; a request made before that registration is carried out when
// the function arrives.
using CrashFilterInstaller = void (*)();
void set_crash_filter_installer(CrashFilterInstaller installer);

class CrashFilterInit {
public:
    CrashFilterInit();
    ~CrashFilterInit() = default;
    CrashFilterInit(const CrashFilterInit&) = delete;
    CrashFilterInit& operator=(const CrashFilterInit&) = delete;

    static int installation_count();
    static bool installed();
};

}  // namespace vetra
