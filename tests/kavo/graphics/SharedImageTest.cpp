/*
 * Checks reference counting of image handles on a shared record: copies add a reference, releases
 * and destruction remove one, and the last release raises the host's purge flag. A handle's
 * unshared override wins in GetImage. Copy construction passes the override on without ownership,
 * while assignment from another handle drops it. An owned override is deleted on release.
 */
#include <gtest/gtest.h>

#include "support/FakeImageHost.h"
#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/SharedImage.h"

namespace {

using Kavo::MemoryImage;
using Kavo::SharedImage;
using Kavo::SharedImageHandle;

struct SharedImageFixture : ::testing::Test {
    kavo_test::FakeImageHost host;
    MemoryImage image{&host};
    MemoryImage overrideImage{&host};
    SharedImage record;

    void SetUp() override { record.mImage = &image; }
};

// The count goes 2, then 1, and a second Release on the emptied handle changes nothing; the purge
// flag turns true only when b's destruction at the end of the block takes the count to 0.
TEST_F(SharedImageFixture, CountsAndPurgeFlag) {
    {
        SharedImageHandle a(&record);
        SharedImageHandle b(a);
        EXPECT_EQ(record.mRefCount, 2);
        a.Release();
        EXPECT_EQ(record.mRefCount, 1);
        EXPECT_FALSE(host.purgeSharedImages);
        a.Release();  // already empty: nothing changes
        EXPECT_EQ(record.mRefCount, 1);
    }
    EXPECT_EQ(record.mRefCount, 0);
    EXPECT_TRUE(host.purgeSharedImages);
}

// The count of 3 comes from withOverride, copy and assigned. Assigning a bare image pointer gives
// an override with no record, and a record with no image yields null.
TEST_F(SharedImageFixture, OverrideIsCopiedButNotAssigned) {
    SharedImageHandle withOverride(&record);
    withOverride.mUnsharedImage = &overrideImage;
    EXPECT_EQ(withOverride.GetImage(), &overrideImage);
    EXPECT_EQ(withOverride.GetSharedImage(), &image);

    SharedImageHandle copy(withOverride);
    EXPECT_EQ(copy.GetImage(), &overrideImage);
    EXPECT_FALSE(copy.mOwnsUnshared);

    SharedImageHandle assigned;
    assigned = withOverride;
    EXPECT_EQ(assigned.mUnsharedImage, nullptr);
    EXPECT_EQ(assigned.GetImage(), &image);
    EXPECT_EQ(record.mRefCount, 3);

    SharedImageHandle onlyOverride;
    onlyOverride = &overrideImage;
    EXPECT_EQ(onlyOverride.GetImage(), &overrideImage);
    EXPECT_EQ(onlyOverride.GetSharedImage(), nullptr);
    EXPECT_EQ(static_cast<MemoryImage*>(onlyOverride), &overrideImage);

    SharedImage unloaded;
    SharedImageHandle pending(&unloaded);
    EXPECT_EQ(pending.GetImage(), nullptr);
}

// Self-assignment keeps the count at 1; assigning another record moves the reference, 1 to 0 on
// the old record and 0 to 1 on the new one.
TEST_F(SharedImageFixture, SelfAssignmentKeepsTheCount) {
    SharedImageHandle h(&record);
    SharedImageHandle& alias = h;
    h = alias;
    EXPECT_EQ(record.mRefCount, 1);
    EXPECT_EQ(h.GetImage(), &image);

    SharedImage other;
    h = &other;  // moves to another record
    EXPECT_EQ(record.mRefCount, 0);
    EXPECT_EQ(other.mRefCount, 1);
}

// Releasing an owned override shows as one more unregister call on the host. Reassigning the
// pointer a handle already holds keeps the image alive and clears ownership, so the test deletes
// kept itself.
TEST_F(SharedImageFixture, OwnedOverrideIsDeletedOnRelease) {
    const int before = host.unregisterCalls;
    SharedImageHandle h;
    h = new MemoryImage(&host);
    h.mOwnsUnshared = true;
    h.Release();
    EXPECT_EQ(host.unregisterCalls, before + 1);
    EXPECT_EQ(h.GetImage(), nullptr);

    // Re-assigning the owned image keeps it alive, now unowned.
    MemoryImage* kept = new MemoryImage(&host);
    h = kept;
    h.mOwnsUnshared = true;
    h = kept;
    EXPECT_EQ(h.GetImage(), kept);
    EXPECT_FALSE(h.mOwnsUnshared);
    delete kept;
}

}  // namespace
