/*
 * Holds the single process-wide skin look-up pointer, and formats colours and integer pairs as
 * semicolon-separated property texts.
 */
#include "vetra/ostrel/FrameworkUpdaters.h"

#include <sstream>

namespace vetra::ostrel {

namespace {
SkinLookup* gSkinLookup = nullptr;
}

SkinLookup* skin_lookup() { return gSkinLookup; }
void set_skin_lookup(SkinLookup* lookup) { gSkinLookup = lookup; }

std::string color_to_property_text(const Kavo::Color& color) {
    std::ostringstream text;
    text << color.red << "; " << color.green << "; " << color.blue << "; " << color.alpha;
    return text.str();
}

std::string pair_to_property_text(int first, int second) {
    std::ostringstream text;
    // For example, 3 and -4 give "3; -4".
    text << first << "; " << second;
    return text.str();
}

}  // namespace vetra::ostrel
