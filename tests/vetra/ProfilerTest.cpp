/*
 * Tests the scope profiler. Each ProfileScope adds a timed visit to a node keyed by name, under
 * the scope that was active when it started. Nested scopes therefore build a tree whose tops are
 * profile_roots(). The fixture resets the profiler's global state before and after every test.
 * This matters because the first scope after a reset also records the calibration measurements, so
 * each test starts uncalibrated.
 */
#include "vetra/Profiler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const char* const kOuter = "outer";
const char* const kInner = "inner";

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { vetra::reset_profiler_for_tests(); }
    void TearDown() override { vetra::reset_profiler_for_tests(); }
};

TEST_F(ProfilerTest, FirstScopeCalibratesWithAHundredNestedMeasurements) {
    {
        vetra::ProfileScope scope(kOuter);
        scope.stop();
    }
    // The first scope runs 100 measurements under itself to calibrate. They appear as one child
    // visited 100 times.
    EXPECT_TRUE(vetra::profiler_calibrated());
    const auto& roots = vetra::profile_roots();
    ASSERT_EQ(roots.size(), 1u);
    const vetra::ProfileNode& outer = roots.at(kOuter);
    EXPECT_EQ(outer.count, 1u);
    ASSERT_EQ(outer.children.size(), 1u);
    const vetra::ProfileNode& calibration = outer.children.begin()->second;
    EXPECT_STREQ(outer.children.begin()->first, "one_profile_time_measure");
    EXPECT_EQ(calibration.count, 100u);
    EXPECT_EQ(vetra::current_profile_scope(), nullptr);

    // Later scopes do not calibrate again.
    {
        vetra::ProfileScope again(kOuter);
    }
    EXPECT_EQ(roots.at(kOuter).count, 2u);
    EXPECT_EQ(roots.at(kOuter).children.size(), 1u);
}

const vetra::ProfileNode* NodeFromHere() {
    static const char* const shared = "shared";
    vetra::ProfileScope scope(shared);
    return scope.node();
}

TEST_F(ProfilerTest, ScopesNestIntoATree) {
    // Starting and stopping a scope first uses up the calibration, so outer below ends with two
    // children instead of three.
    vetra::ProfileScope warm("warm-up");
    warm.stop();
    {
        vetra::ProfileScope outer(kOuter);
        {
            vetra::ProfileScope inner(kInner);
            EXPECT_EQ(vetra::current_profile_scope(), &inner);
            // With true as its third argument, a scope starts at the roots even while inner is
            // active. It does not count under outer, as the count of 1 below shows.
            vetra::ProfileScope root(kInner, false, true);
            EXPECT_EQ(root.node(), &vetra::profile_roots().at(kInner));
        }
        EXPECT_EQ(vetra::current_profile_scope(), &outer);
        // One name from two call sites meets one node under the same parent.
        const vetra::ProfileNode* first = NodeFromHere();
        const vetra::ProfileNode* second = NodeFromHere();
        EXPECT_EQ(first, second);
        EXPECT_EQ(first->count, 2u);
        EXPECT_EQ(outer.node()->children.count(kInner), 1u);
        EXPECT_EQ(outer.node()->children.size(), 2u);
    }
    EXPECT_EQ(vetra::current_profile_scope(), nullptr);
    const vetra::ProfileNode& outer = vetra::profile_roots().at(kOuter);
    EXPECT_EQ(outer.children.at(kInner).count, 1u);
    EXPECT_EQ(outer.active_scope, nullptr);
}

TEST_F(ProfilerTest, SecondStopAddsOnlyOverhead) {
    vetra::ProfileScope scope(kOuter);
    scope.stop();
    const std::uint64_t total = scope.node()->total;
    const std::uint64_t overhead = scope.node()->overhead;
    // A second stop adds no time and no visit; only the overhead may grow.
    scope.stop();
    EXPECT_EQ(scope.node()->total, total);
    EXPECT_GE(scope.node()->overhead, overhead);
    EXPECT_EQ(scope.node()->count, 1u);
}

TEST_F(ProfilerTest, ExceptionLeavingABlockStopsTheScope) {
    try {
        vetra::ProfileScope scope(kOuter);
        // Unwinding runs the scope's destructor, which stops the scope and clears the active
        // scope.
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(vetra::current_profile_scope(), nullptr);
    EXPECT_EQ(vetra::profile_roots().at(kOuter).active_scope, nullptr);
}

TEST_F(ProfilerTest, ShowMarksTheEnclosingNodes) {
    vetra::ProfileScope outer(kOuter);
    vetra::ProfileScope inner(kInner);
    vetra::ProfileScope shown("shown", true);
    // Marking a scope shown sets subtree_shown on every enclosing node, but not on the shown node
    // itself.
    EXPECT_TRUE(shown.node()->shown);
    EXPECT_TRUE(inner.node()->subtree_shown);
    EXPECT_TRUE(outer.node()->subtree_shown);
    EXPECT_FALSE(shown.node()->subtree_shown);
}

}  // namespace
