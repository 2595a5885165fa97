/*
 * Tests vetra's allocator stack: constructing an Allocator subclass makes it current, destroying
 * it makes the previous one current again, and the static allocate and free go through whichever
 * allocator is current. Refusing returns null so that the test can watch allocate turn this into
 * an Exception. Counting counts calls and passes them on to the default heap behaviour, which lets
 * tests see which allocator served a request.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "StreamTestSupport.h"
#include "vetra/Allocator.h"
#include "vetra/Exception.h"

namespace {

class Refusing : public vetra::Allocator {
protected:
    void* do_allocate(std::size_t) override { return nullptr; }
};

class Counting : public vetra::Allocator {
public:
    int allocations = 0;
    int frees = 0;

protected:
    // Counts the call and then uses the base heap allocation, so the base do_free can release the
    // block.
    void* do_allocate(std::size_t size) override {
        ++allocations;
        return Allocator::do_allocate(size);
    }
    void do_free(void* memory) override {
        ++frees;
        Allocator::do_free(memory);
    }
};

}  // namespace

TEST(Allocator, DefaultUsesTheHeap) {
    void* memory = vetra::Allocator::allocate(4);
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0xAB, 4);
    vetra::Allocator::free(memory);
}

TEST(Allocator, NullFromTheCurrentAllocatorThrows) {
    // Constructing refusing makes it current until the end of the scope. FAIL is reached only if
    // allocate returns instead of throwing.
    Refusing refusing;
    try {
        vetra::Allocator::allocate(4);
        FAIL();
    } catch (const vetra::Exception& e) {
        EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
    }
}

TEST(Allocator, DestroyingMakesThePreviousCurrent) {
    vetra::Allocator& original = vetra::Allocator::current();
    // a and then b are pushed; b is destroyed first, to show the current allocator steps back to a
    // before a itself goes.
    auto a = std::make_unique<Counting>();
    auto b = std::make_unique<Counting>();
    EXPECT_EQ(&vetra::Allocator::current(), b.get());
    b.reset();
    EXPECT_EQ(&vetra::Allocator::current(), a.get());
    vetra::Allocator::free(vetra::Allocator::allocate(8));
    EXPECT_EQ(a->allocations, 1);
    EXPECT_EQ(a->frees, 1);
    a.reset();
    EXPECT_EQ(&vetra::Allocator::current(), &original);
}

TEST(Allocator, SharedValuesWithoutAFactoryComeFromTheCurrentAllocator) {
    using namespace streamtest;
    const std::uint32_t value = 0x11223344u;
    MemOut m;
    m.out.write_shared_value(&value, 4, "long");
    m.out.write_shared_value(&value, 4, "long");
    // counting becomes current only after the data is written. The two reads of the same shared
    // value then return one block, allocated once by counting and freed once through the static
    // free.
    Counting counting;
    MemIn r(m.str());
    void* first = r.in.read_shared_value();
    void* second = r.in.read_shared_value();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    std::uint32_t read = 0;
    std::memcpy(&read, first, 4);
    EXPECT_EQ(read, value);
    EXPECT_EQ(counting.allocations, 1);
    vetra::Allocator::free(first);
    EXPECT_EQ(counting.frees, 1);
}
