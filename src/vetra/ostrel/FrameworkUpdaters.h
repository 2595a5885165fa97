#pragma once
// Property updaters for framework types: colours, fonts and images. The
// foundation's updater templates cannot see these types, so their
// conversions are given here, where both layers are visible.
//
// Fonts and images are looked up by resource id in the primary skin. The skin
// reaches the updaters through the SkinLookup interface: the skin registers
// itself with set_skin_lookup when it is created and clears it when it goes.
#include <string>

#include "kavo/graphics/Color.h"
#include "kavo/graphics/Font.h"
#include "kavo/graphics/Image.h"
#include "vetra/PropertyUpdater.h"

namespace vetra::ostrel {

class SkinLookup {
public:
    virtual ~SkinLookup() = default;
    // The resource of that id, or null when there is none.
    virtual Kavo::Font* find_font(const std::string& id) = 0;
    virtual Kavo::Image* find_image(const std::string& id) = 0;
};

// The primary skin's look-up, or null while no skin exists.
SkinLookup* skin_lookup();
void set_skin_lookup(SkinLookup* lookup);

// Value texts the shell's holders write for defaults.
std::string color_to_property_text(const Kavo::Color& color);  // "r; g; b; a"
std::string pair_to_property_text(int first, int second);      // "x; y"

}  // namespace vetra::ostrel

namespace vetra::properties {

template <>
struct UpdaterTraits<Kavo::Color> {
    // Three or more numbers; a fourth is the alpha, later ones are ignored.
    static bool for_setter(const std::string& text, Kavo::Color& out) {
        std::vector<int> list;
        parse_int_list(list, text);
        if (list.size() < 3) return false;
        out = Kavo::Color(list[0], list[1], list[2], list.size() >= 4 ? list[3] : 255);
        return true;
    }
    // Exactly three or four numbers.
    static bool for_target(const std::string& text, Kavo::Color& out) {
        std::vector<int> list;
        parse_int_list(list, text);
        if (list.size() != 3 && list.size() != 4) return false;
        out = Kavo::Color(list[0], list[1], list[2], list.size() == 4 ? list[3] : 255);
        return true;
    }
};

template <>
struct UpdaterTraits<Kavo::Font*> {
    static bool for_setter(const std::string& text, Kavo::Font*& out) {
        ostrel::SkinLookup* skin = ostrel::skin_lookup();
        out = skin != nullptr ? skin->find_font(text) : nullptr;
        return true;
    }
    static bool for_target(const std::string& text, Kavo::Font*& out) { return for_setter(text, out); }
};

template <>
struct UpdaterTraits<Kavo::Image*> {
    static bool for_setter(const std::string& text, Kavo::Image*& out) {
        ostrel::SkinLookup* skin = ostrel::skin_lookup();
        out = skin != nullptr ? skin->find_image(text) : nullptr;
        return true;
    }
    static bool for_target(const std::string& text, Kavo::Image*& out) { return for_setter(text, out); }
};

}  // namespace vetra::properties
