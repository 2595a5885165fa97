/*
 * Tests that text-driven updaters parse colour strings and resolve font and image ids through a
 * skin lookup. An updater from make_property_updater hands the parsed value to a setter, while one
 * from make_value_updater writes into a target and can call a notifier. A PropertyHolder runs a
 * property's updater on its default text when the property is registered, and runs it again when
 * set_value changes the text. The skin lookup is global state installed with set_skin_lookup, so
 * the resource test clears it before it starts and again before it returns.
 */
#include "vetra/ostrel/FrameworkUpdaters.h"

#include "vetra/Property.h"
#include "vetra/PropertyHolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace vetra::properties;

// The setter form accepts three or more fields and uses the first four, while the target form
// accepts exactly three or four. So "1; 2; 3; 4; 5" reaches the setter as (1, 2, 3, 4) but leaves
// the target untouched and the notifier uncalled. With three fields, alpha comes out as 255.
TEST(ColorUpdaters, SetterTakesThreeOrMoreTargetExactlyThreeOrFour) {
    struct Case {
        const char* text;
        bool setterCalled;
        Kavo::Color setterColor;
        bool targetSet;
        Kavo::Color targetColor;
    };
    // A sentinel no case parses to, so equality with it proves that nothing was written.
    const Kavo::Color untouched(9, 9, 9, 9);
    const Case cases[] = {
        {"255; 0; 0", true, Kavo::Color(255, 0, 0, 255), true, Kavo::Color(255, 0, 0, 255)},
        {"1; 2; 3; 4", true, Kavo::Color(1, 2, 3, 4), true, Kavo::Color(1, 2, 3, 4)},
        {"1; 2; 3; 4; 5", true, Kavo::Color(1, 2, 3, 4), false, untouched},
        {"1; 2", false, untouched, false, untouched},
        {"red", false, untouched, false, untouched},
    };
    for (const Case& c : cases) {
        Kavo::Color fromSetter = untouched;
        bool called = false;
        make_property_updater(boost::function<void(const Kavo::Color&)>([&](const Kavo::Color& color) {
            called = true;
            fromSetter = color;
        }))->update(c.text);
        EXPECT_EQ(called, c.setterCalled) << c.text;
        EXPECT_EQ(fromSetter, c.setterColor) << c.text;

        Kavo::Color target = untouched;
        int notified = 0;
        // The counter checks that the notifier fires once on a parsed text and never on a rejected
        // one.
        make_value_updater(&target, [&notified] { ++notified; })->update(c.text);
        EXPECT_EQ(notified, c.targetSet ? 1 : 0) << c.text;
        EXPECT_EQ(target, c.targetColor) << c.text;
    }
}

// Gives a concrete Clone, so the test can own a font whose address the skin hands back.
class TestFont : public Kavo::Font {
public:
    Kavo::Font* Clone() override { return new TestFont(*this); }
};

// Answers each id from maps the test fills directly, and returns null for any id not in them.
class FakeSkin : public vetra::ostrel::SkinLookup {
public:
    Kavo::Font* find_font(const std::string& id) override {
        auto found = fonts.find(id);
        return found == fonts.end() ? nullptr : found->second;
    }
    Kavo::Image* find_image(const std::string& id) override {
        auto found = images.find(id);
        return found == images.end() ? nullptr : found->second;
    }
    std::map<std::string, Kavo::Font*> fonts;
    std::map<std::string, Kavo::Image*> images;
};

TEST(ResourceUpdaters, FontsAndImagesComeFromTheSkin) {
    TestFont title;
    Kavo::Image logo;
    FakeSkin skin;
    skin.fonts["FONT_TITLE"] = &title;
    skin.images["IMAGE_LOGO"] = &logo;

    Kavo::Font* font = &title;
    Kavo::Image* image = nullptr;
    // With no lookup installed the updater still writes: font becomes null rather than keeping
    // &title.
    vetra::ostrel::set_skin_lookup(nullptr);
    make_value_updater(&font)->update("FONT_TITLE");
    EXPECT_EQ(font, nullptr);  // no skin yet

    vetra::ostrel::set_skin_lookup(&skin);
    PropertyManager manager;
    PropertyHolder holder(&manager, "menu");
    holder.register_property("font", "FONT_TITLE", make_value_updater(&font));
    holder.register_property("logo", "IMAGE_LOGO", make_value_updater(&image));
    EXPECT_EQ(font, &title);
    EXPECT_EQ(image, &logo);

    Kavo::Font* viaSetter = &title;
    // An id the skin lacks reaches the setter as null as well.
    holder.register_property("small", "FONT_NONE",
                             make_property_updater(boost::function<void(Kavo::Font*)>(
                                 [&viaSetter](Kavo::Font* f) { viaSetter = f; })));
    EXPECT_EQ(viaSetter, nullptr);

    holder.properties()->find("logo")->set_value("IMAGE_MISSING");
    EXPECT_EQ(image, nullptr);
    // Cleared so no later test sees a pointer to this test's local skin.
    vetra::ostrel::set_skin_lookup(nullptr);
}

// The colour text always carries four fields, so a colour built from three components gets its
// alpha written as 255. The round trip shows that the text parses back to an equal colour.
TEST(PropertyTexts, ColoursAndPairs) {
    EXPECT_EQ(vetra::ostrel::color_to_property_text(Kavo::Color(255, 128, 0)), "255; 128; 0; 255");
    EXPECT_EQ(vetra::ostrel::pair_to_property_text(-4, 20), "-4; 20");
    Kavo::Color back;
    make_value_updater(&back)->update(vetra::ostrel::color_to_property_text(Kavo::Color(1, 2, 3, 100)));
    EXPECT_EQ(back, Kavo::Color(1, 2, 3, 100));
}

}  // namespace
