// Factory registration, shadowing, look-up with short namespace forms.
#include <gtest/gtest.h>

#include <cstring>

#include "StreamTestSupport.h"
#include "vetra/AbstractFactory.h"
#include "vetra/SharedObject.h"

using vetra::AbstractFactory;
using vetra::Factory;
using vetra::find_factory;

namespace {
struct Plain : vetra::io::Object {
    // Defaults to 4, so a copy showing 9 shows that the copy took the source's state.
    int value = 4;
    void write(vetra::io::OStream&) const override {}
    void read(vetra::io::IStream&) override {}
};
struct Derived : Plain {};
}  // namespace

TEST(Factory, GameClassNamesAreByteExact) {
    namespace n = vetra::factory_names;
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {n::GameHolder, "class vetra::lumaris::GameHolder"},
        {n::SmallComb, "class vetra::lumaris::SmallComb"},
        {n::QuadroComb, "class vetra::lumaris::QuadroComb"},
        {n::PentaComb, "class vetra::lumaris::PentaComb"},
        {n::LargeComb, "class vetra::lumaris::LargeComb"},
        {n::CutBonus, "class vetra::lumaris::CutBonus"},
        {n::HealAllIllBonus, "class vetra::lumaris::HealAllIllBonus"},
        {n::HealAllBonus, "class vetra::lumaris::HealAllBonus"},
        {n::WhirlBonus, "class vetra::lumaris::WhirlBonus"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.name, c.expected);
    // The names must match byte for byte; for example, GameHolder is 32 characters long.
    EXPECT_EQ(std::strlen(n::GameHolder), 32u);
}

// Factories register by name on construction and unregister on destruction; the newest one found
// wins, and predecessor() links back to the one it shadows.
TEST(Factory, LaterRegistrationShadowsUntilItGoes) {
    const char* name = "class vetra::test::Shadowed";
    auto a = std::make_unique<Factory<Plain, 3>>(name);
    EXPECT_EQ(find_factory(name), a.get());
    {
        Factory<Plain, 3> b(name);
        EXPECT_EQ(find_factory(name), &b);
        EXPECT_EQ(b.predecessor(), a.get());
    }
    EXPECT_EQ(find_factory(name), a.get());
    a.reset();
    EXPECT_EQ(find_factory(name), nullptr);
}

// A request under a long namespace form finds a factory registered under the short form; the
// reverse look-up fails, as the last check shows.
TEST(Factory, LookUpRetriesWithShortNamespaceForms) {
    const struct {
        const char* registered;
        const char* asked;
    } cases[] = {
        {"class g::Thing", "class graphics::Thing"},
        {"class win::a::win::B", "class windows::a::windows::B"},
        {"class math::V", "class mathematics::V"},
        {"class sg::N", "class scene_graph::N"},
        {"class d3d::T", "class direct3d::T"},
    };
    for (const auto& c : cases) {
        Factory<Plain, 3> f(c.registered);
        EXPECT_EQ(find_factory(c.asked), &f) << c.asked;
    }
    EXPECT_EQ(find_factory("class nowhere::Thing"), nullptr);
    // Registered under the long form: only the exact name finds it.
    Factory<Plain, 3> longform("class graphics::Only");
    EXPECT_EQ(find_factory("class g::Only"), nullptr);
}

// create_obj returns a void* to an io::Object. uninitialized_copy builds into raw memory from
// allocate, so the test runs the destructor itself and releases the memory with operator delete.
// delete_obj also accepts null.
TEST(Factory, MakesCopiesAndDestroysItsClass) {
    Factory<Plain, 3> f("class vetra::test::Plain");
    void* made = f.create_obj();
    auto* plain = dynamic_cast<Plain*>(static_cast<vetra::io::Object*>(made));
    ASSERT_NE(plain, nullptr);
    plain->value = 9;
    void* memory = f.allocate();
    auto* copy = dynamic_cast<Plain*>(static_cast<vetra::io::Object*>(f.uninitialized_copy(memory, made)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->value, 9);
    copy->~Plain();
    ::operator delete(memory);
    f.delete_obj(made);
    f.delete_obj(nullptr);
}

TEST(Factory, DynamicClassNameComesFromItsFactory) {
    Factory<Plain, 3> base("class vetra::test::Plain");
    Factory<Derived, 3> derived("class vetra::test::Derived");
    Derived d;
    const Plain& as_base = d;
    // The name comes from the object's dynamic type, even when it is reached through a Plain
    // reference.
    EXPECT_STREQ(vetra::factory_name_of(as_base), "class vetra::test::Derived");
}

TEST(Factory, ExceptionMessageAndCopyRefusal) {
    // This factory refuses uninitialized_copy by throwing FactoryExc, whose message wraps the
    // refusal text and whose value() is 0.
    vetra::RefsIoFactory<streamtest::Holder> refs(nullptr);
    try {
        refs.uninitialized_copy(nullptr, nullptr);
        FAIL();
    } catch (const vetra::FactoryExc& e) {
        EXPECT_STREQ(e.what(),
                     "Factory<vx::Factory::uninitialized_copy(): The factory does not support this "
                     "method.> not found");
        EXPECT_EQ(e.value(), 0);
    }
}
