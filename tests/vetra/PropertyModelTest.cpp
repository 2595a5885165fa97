/*
 * Tests the property model. A PropertyManager owns named Properties sets, and sets include other
 * sets for look-ups. PropertyHolders bind to a set and register updaters that run when a
 * property's text changes. A change travels from the set that owns the property out through every
 * set that includes it, calling updaters and notifying listeners. Removing or replacing a set
 * unlinks its includers and detaches its holders. The last tests cover parse_int_list and the
 * updater factories that turn property text into ints, floats, pairs and setter calls.
 */
#include "vetra/Property.h"
#include "vetra/PropertyHolder.h"
#include "vetra/PropertyUpdater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vetra::properties;

// Records what listeners hear.
struct RecordingListener : PropertyManagerEvents {
    void properties_added(Properties* set) override { events.push_back("added " + set->name()); }
    void property_changed(Property* p) override { events.push_back("changed " + p->name() + "=" + p->value()); }
    void holder_added(PropertyHolder*) override { events.push_back("holder+"); }
    void holder_removed(PropertyHolder*) override { events.push_back("holder-"); }
    // Events are kept as text so whole sequences can be compared at once.
    std::vector<std::string> events;
};

// An updater that appends "tag:value" to a shared log.
UpdaterPtr Logging(std::vector<std::string>* log, const std::string& tag) {
    return make_property_updater(
        boost::function<void(const std::string&)>([log, tag](const std::string& v) { log->push_back(tag + ":" + v); }));
}

Property* Add(Properties* set, const std::string& name, const std::string& value) {
    PropertyPtr p(new Property(name, value));
    set->add(p);
    // The set keeps the PropertyPtr, so the raw pointer stays usable while the property remains in
    // the set.
    return p.get();
}

class PropertyModelTest : public ::testing::Test {
protected:
    PropertyManager manager;
};

TEST_F(PropertyModelTest, OwnPropertyWinsOverIncludedOnes) {
    Properties* a = manager.create_set("a");
    Properties* b = manager.create_set("b");
    Properties* c = manager.create_set("c");
    Add(a, "x", "own");
    Add(b, "x", "from b");
    Add(c, "deep", "from c");
    ASSERT_EQ(b->include("c"), c);
    ASSERT_EQ(a->include("b"), b);
    // find checks the set's own properties first and then its includes, recursively. So a reaches
    // deep through b and then c.
    EXPECT_EQ(a->find("x")->value(), "own");
    EXPECT_EQ(a->find("deep")->value(), "from c");
    EXPECT_EQ(a->find("none"), nullptr);
    // include returns the included set, or nullptr when no set has that name.
    EXPECT_EQ(a->include("missing"), nullptr);
    // A cycle is refused: look-ups would never end.
    EXPECT_EQ(c->include("a"), nullptr);
    EXPECT_EQ(a->include("a"), nullptr);
    EXPECT_TRUE(c->included_sets().empty());
}

TEST_F(PropertyModelTest, ChangeInAnIncludeChainReachesEveryLevelInOrder) {
    Properties* a = manager.create_set("A");
    Properties* b = manager.create_set("B");
    Properties* c = manager.create_set("C");
    b->include("C");
    a->include("B");
    Property* p = Add(c, "x", "1");

    std::vector<std::string> log;
    PropertyHolder ha(&manager, "A"), hb(&manager, "B"), hc(&manager, "C");
    hc.register_property("x", "0", Logging(&log, "C"));
    hb.register_property("x", "0", Logging(&log, "B"));
    ha.register_property("x", "0", Logging(&log, "A"));
    // Registering runs each updater once with the current value, so the log is cleared before the
    // change under test.
    log.clear();

    RecordingListener listener;
    manager.add_listener(&listener);
    manager.set_modified(false);
    p->set_value("2");
    // Updaters run from the owning set outward, C then B then A. Listeners hear one change per
    // level, three in all.
    EXPECT_EQ(log, (std::vector<std::string>{"C:2", "B:2", "A:2"}));
    EXPECT_EQ(listener.events, (std::vector<std::string>(3, "changed x=2")));
    EXPECT_TRUE(manager.modified());

    // The same text again: nobody hears anything, the flag stays.
    log.clear();
    listener.events.clear();
    manager.set_modified(false);
    p->set_value("2");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(listener.events.empty());
    EXPECT_FALSE(manager.modified());
    manager.remove_listener(&listener);
}

TEST_F(PropertyModelTest, GetIntCreatesTheDefaultAndCallsTheUpdaterOnce) {
    PropertyHolder holder(&manager, "screen");
    int calls = 0;
    int seen = 0;
    UpdaterPtr updater = make_value_updater(&seen, [&calls] { ++calls; });
    // The missing property is created with the default as its text. The updater runs once with it,
    // writing 5 into seen and calling the callback.
    EXPECT_EQ(holder.get_int("speed", 5, updater), 5);
    ASSERT_NE(holder.properties()->find("speed"), nullptr);
    EXPECT_EQ(holder.properties()->find("speed")->value(), "5");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 5);

    // Changing the text reruns the same updater, so seen becomes 7 and calls becomes 2.
    holder.properties()->find("speed")->set_value("7");
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(calls, 2);

    EXPECT_FLOAT_EQ(holder.get_float("dt", 0.032f), 0.032f);
    EXPECT_EQ(holder.properties()->find("dt")->value(), "0.032");
    EXPECT_EQ(holder.get_string("label", "hi"), "hi");
}

TEST_F(PropertyModelTest, IntegerTextsReadLikeAtoi) {
    PropertyHolder holder(&manager, "s");
    Add(holder.properties(), "a", "12abc");
    Add(holder.properties(), "b", "abc");
    Add(holder.properties(), "c", "  -3");
    Add(holder.properties(), "d", "99999999999");
    // An existing property wins over the default and is read like atoi. Only leading digits count,
    // and non-numeric text gives 0 even with a default of 9. Leading spaces and a sign are
    // allowed, and overflow is clamped to 2147483647.
    EXPECT_EQ(holder.get_int("a", 0), 12);
    EXPECT_EQ(holder.get_int("b", 9), 0);
    EXPECT_EQ(holder.get_int("c", 0), -3);
    EXPECT_EQ(holder.get_int("d", 0), 2147483647);
}

TEST_F(PropertyModelTest, RemovingABoundSetDetachesItsHolders) {
    PropertyHolder holder(&manager, "gone");
    holder.get_int("x", 1);
    holder.properties()->find("x")->set_value("4");
    EXPECT_EQ(holder.get_int("x", 1), 4);
    // Removing the set detaches its holder. The holder then has no set and no name, returns
    // defaults, and can no longer include anything.
    manager.remove_set("gone");
    EXPECT_EQ(holder.properties(), nullptr);
    EXPECT_EQ(holder.properties_name(), "");
    EXPECT_EQ(holder.get_int("x", 1), 1);
    EXPECT_EQ(holder.include_properties("inc", "other"), nullptr);
    EXPECT_EQ(manager.find_set("gone"), nullptr);
}

TEST_F(PropertyModelTest, RemovingAnIncludedSetUnlinksItsIncluders) {
    PropertyHolder holder(&manager, "screen");
    Properties* shared = manager.create_set("shared");
    Add(shared, "colour", "1; 2; 3; 4");
    ASSERT_EQ(holder.include_properties("include", "shared"), shared);
    EXPECT_EQ(holder.properties()->find("colour")->value(), "1; 2; 3; 4");
    // The include property keeps its text after the included set goes. Only the link, and what it
    // brought in, are lost.
    manager.remove_set("shared");
    EXPECT_EQ(holder.properties()->find("colour"), nullptr);
    EXPECT_EQ(holder.properties()->find("include")->value(), "shared");
    EXPECT_TRUE(holder.properties()->included_sets().empty());
}

TEST_F(PropertyModelTest, ChangingAnIncludePropertySwitchesTheInclude) {
    Properties* light = manager.create_set("light");
    Properties* dark = manager.create_set("dark");
    Add(light, "bg", "white");
    Add(dark, "bg", "black");
    PropertyHolder holder(&manager, "screen");
    std::vector<std::string> log;
    ASSERT_EQ(holder.include_properties("theme", "light"), light);
    // bg is found through the include, so the updater first hears white rather than the default
    // none.
    holder.register_property("bg", "none", Logging(&log, "bg"));
    EXPECT_EQ(log, std::vector<std::string>{"bg:white"});

    Property* theme = holder.properties()->find("theme");
    ASSERT_TRUE(theme->is_include());
    // Changing an include property switches the included set and reruns updaters with the value
    // now found, black.
    theme->set_value("dark");
    EXPECT_EQ(log, (std::vector<std::string>{"bg:white", "bg:black"}));
    EXPECT_EQ(holder.properties()->find("bg")->value(), "black");

    // A name no set has: the old include goes, nothing comes in its place.
    theme->set_value("missing");
    EXPECT_TRUE(holder.properties()->included_sets().empty());
    EXPECT_TRUE(light->includers().empty());
    EXPECT_TRUE(dark->includers().empty());
    EXPECT_EQ(holder.properties()->find("bg"), nullptr);
}

TEST_F(PropertyModelTest, IncludeOrCreateMakesTheNamedSet) {
    PropertyHolder holder(&manager, "screen");
    Properties* created = holder.include_or_create_properties("style", "screen_style");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created, manager.find_set("screen_style"));
    // A second call for the same property returns the set already included, not one named by the
    // new argument.
    EXPECT_EQ(holder.include_or_create_properties("style", "ignored"), created);
}

TEST_F(PropertyModelTest, HolderLifetimeAndUpdaterRegistrations) {
    RecordingListener listener;
    manager.add_listener(&listener);
    std::vector<std::string> log;
    auto first = std::make_unique<PropertyHolder>(&manager, "s");
    PropertyHolder second(&manager, "s");
    first->register_property("x", "0", Logging(&log, "first1"));
    first->register_property("x", "0", Logging(&log, "first2"));
    second.register_property("x", "0", Logging(&log, "second"));
    first->register_property("y", "0", Logging(&log, "y"));
    Properties* set = second.properties();
    // Two holders naming s share one set, and every registration counts: two from first and one
    // from second for x.
    EXPECT_EQ(set->updater_count("x"), 3u);

    log.clear();
    set->find("x")->set_value("1");
    ASSERT_EQ(log.size(), 3u);
    // One holder's updaters run in registration order.
    const auto pos1 = std::find(log.begin(), log.end(), "first1:1");
    const auto pos2 = std::find(log.begin(), log.end(), "first2:1");
    EXPECT_LT(pos1, pos2);

    // Destroying a holder takes all of its updaters with it, for x and y alike. The listener heard
    // two holders added and one removed.
    first.reset();
    EXPECT_EQ(set->updater_count("x"), 1u);
    EXPECT_EQ(set->updater_count("y"), 0u);
    log.clear();
    set->find("x")->set_value("2");
    EXPECT_EQ(log, std::vector<std::string>{"second:2"});
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "holder+"), 2);
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "holder-"), 1);
    manager.remove_listener(&listener);
}

TEST_F(PropertyModelTest, ChildHolderRegistersInItsParentsSet) {
    std::vector<std::string> log;
    auto parent = std::make_unique<PropertyHolder>(&manager, "parent");
    Properties* childSet = manager.create_set("child");
    parent->include_properties("include", "child");
    {
        PropertyHolder child(&manager, parent.get(), childSet);
        // The child's property is created in its own set, and its updater is also recorded on the
        // parent's set.
        EXPECT_EQ(child.register_property("w", "10", Logging(&log, "w")), "10");
    }
    EXPECT_EQ(childSet->find("w")->value(), "10");
    // The parent finds it through its include, so nothing is added there.
    EXPECT_EQ(parent->properties()->property_list().size(), 1u);
    EXPECT_EQ(parent->properties()->updater_count("w"), 1u);
    // The child is gone; its updater stays with the parent.
    parent->properties()->find("w")->set_value("11");
    EXPECT_EQ(log, (std::vector<std::string>{"w:10", "w:11"}));
    // A child whose set the parent does not include: the parent's set gets
    // the property too.
    Properties* loose = manager.create_set("loose");
    PropertyHolder other(&manager, parent.get(), loose);
    other.register_property("h", "5");
    // h is added to the parent's set as well, raising its list to two, while the child's own set
    // also holds it.
    EXPECT_EQ(parent->properties()->property_list().size(), 2u);
    EXPECT_EQ(loose->find("h")->value(), "5");

    Properties* parentSet = parent->properties();
    // Destroying the parent removes the registration it took over from the child.
    parent.reset();
    EXPECT_EQ(parentSet->updater_count("w"), 0u);
}

TEST_F(PropertyModelTest, AddingAPropertyOfAnExistingNameReplacesIt) {
    Properties* set = manager.create_set("s");
    Add(set, "x", "1");
    Add(set, "y", "2");
    // A second x replaces the first, so the list stays at two entries and x reads 3.
    Add(set, "x", "3");
    ASSERT_EQ(set->property_list().size(), 2u);
    EXPECT_EQ(set->find("x")->value(), "3");
    set->remove("x");
    EXPECT_EQ(set->property_list().size(), 1u);
    EXPECT_EQ(set->find("x"), nullptr);
}

TEST_F(PropertyModelTest, ReplacingASetDetachesHoldersOfTheOldOne) {
    PropertyHolder holder(&manager, "s");
    holder.get_int("x", 3);
    // Creating a set under a taken name replaces it and detaches the holders bound to the old one,
    // so get_int falls back to its default.
    manager.create_set("s");
    EXPECT_EQ(holder.properties(), nullptr);
    EXPECT_EQ(holder.get_int("x", 8), 8);
}

TEST_F(PropertyModelTest, UpdaterMayRemoveTheSetItIsCalledFrom) {
    auto holder = std::make_unique<PropertyHolder>(&manager, "doomed");
    Properties* includer = manager.create_set("includer");
    includer->include("doomed");
    int calls = 0;
    // The updater runs at registration (calls 1) and again on the change (calls 2), when it
    // removes its own set. The change still completes, the includer loses its include, and the
    // holder is detached.
    holder->register_property("x", "0", make_simple_updater([&] {
        if (++calls == 2) manager.remove_set("doomed");
    }));
    manager.find_set("doomed")->find("x")->set_value("1");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(manager.find_set("doomed"), nullptr);
    EXPECT_TRUE(includer->included_sets().empty());
    EXPECT_EQ(holder->properties(), nullptr);
}

TEST(ParseIntList, Table) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"10; 20", {10, 20}},   {"1,2,3", {1, 2, 3}},     {"10 20", {10, 0}}, {"1.5; 2", {1, 5, 2}},
        {"", {}},               {"abc", {}},              {" -4 ;  7", {-4, 7}}, {"1; x; 3", {1}},
        {"255; 0; 0", {255, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> list = {99};
        // The list is replaced, never appended to: the starting 99 is gone in every case. Both ";"
        // and "," separate, and a "." splits 1.5 into 1 and 5. Parsing stops at the first
        // non-number, as in "1; x; 3", and "10 20" yields 10 and 0.
        parse_int_list(list, c.text);
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

}  // namespace

namespace {

TEST(Updaters, PairUpdatersNeedExactlyTwoNumbers) {
    vetra::math::Point2<int> target(-1, -1);
    int notified = 0;
    UpdaterPtr value = make_value_updater(&target, [&notified] { ++notified; });
    // "1.5; 2" parses to three numbers, 1, 5 and 2. So a two-number target is left as it is and
    // the callback does not run.
    value->update("1.5; 2");
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(target.x, -1);
    value->update("3; 4");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(target.x, 3);
    EXPECT_EQ(target.y, 4);

    int setterCalls = 0;
    vetra::math::Dimensions2<int> size;
    UpdaterPtr setter = make_property_updater(boost::function<void(const vetra::math::Dimensions2<int>&)>(
        [&](const vetra::math::Dimensions2<int>& d) {
            ++setterCalls;
            size = d;
        }));
    // The setter is likewise skipped for three numbers and called once for exactly two.
    setter->update("1; 2; 3");
    EXPECT_EQ(setterCalls, 0);
    setter->update("800; 600");
    EXPECT_EQ(setterCalls, 1);
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, 600);

    vetra::math::Vector2<int> drift;
    make_value_updater(&drift)->update("-3, 5");
    EXPECT_EQ(drift.x, -3);
    EXPECT_EQ(drift.y, 5);
}

struct Widget {
    void set_width(int w) { width = w; }
    int width = 0;
};

TEST(Updaters, MemberSettersSimpleUpdatersAndTexts) {
    Widget widget;
    // The member setter gets the atoi-like reading of the text, 42 from "42px".
    make_property_updater(&Widget::set_width, &widget)->update("42px");
    EXPECT_EQ(widget.width, 42);
    make_property_updater<int>(boost::bind(&Widget::set_width, &widget, boost::placeholders::_1))->update("-7");
    EXPECT_EQ(widget.width, -7);

    float f = 0;
    make_value_updater(&f)->update("2.5");
    EXPECT_FLOAT_EQ(f, 2.5f);
    // A value beyond the float range is clamped to the largest float.
    make_value_updater(&f)->update("1e300");
    EXPECT_FLOAT_EQ(f, 3.4028235e38f);

    int pings = 0;
    // A simple updater ignores the text and only calls its function.
    make_simple_updater([&pings] { ++pings; })->update("anything");
    EXPECT_EQ(pings, 1);

    EXPECT_EQ(vetra::to_string(-12), "-12");
    // to_wide_string decodes UTF-8, so the two bytes become one wide character.
    EXPECT_EQ(vetra::to_wide_string("Caf\xC3\xA9"), std::wstring(L"Caf\x00E9"));
}

}  // namespace
