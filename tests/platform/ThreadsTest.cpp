/*
 * Tests the thread primitives: a reentrant critical section shared with worker threads, auto-reset
 * and manual-reset events, and thread ids and priority. Each Thread runs its function after Start,
 * and the test joins it or waits on an event before reading what it wrote.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <vector>

#include "platform/Threads.h"

using namespace platform;

TEST(Threads, CriticalSectionIsReentrantAndExcludesOtherThreads) {
  CriticalSection cs;
  cs.Enter();
  cs.Enter();  // the owner may take it again
  std::atomic<bool> other_got_in{false};
  Thread t;
  // The owner holds two entries, so TryEnter from another thread fails; both Leave calls are
  // needed before anyone else gets in.
  ASSERT_TRUE(t.Start([&] { other_got_in = cs.TryEnter(); if (other_got_in) cs.Leave(); }));
  t.Join();
  EXPECT_FALSE(other_got_in);
  cs.Leave();
  cs.Leave();
  int counter = 0;
  std::vector<std::unique_ptr<Thread>> workers;
  for (int i = 0; i < 4; ++i) {
    workers.push_back(std::make_unique<Thread>());
    // Four workers each add 1000 under the lock; a total of 4000 shows no increment was lost.
    workers.back()->Start([&] {
      for (int k = 0; k < 1000; ++k) {
        CriticalSectionLock lock(cs);
        ++counter;
      }
    });
  }
  for (auto& w : workers) w->Join();
  EXPECT_EQ(counter, 4000);
}

TEST(Threads, AutoResetEventLetsOneWaiterThroughPerSet) {
  Event e(false, false);
  EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
  e.Set();
  EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);  // consumed
  Event manual(true, true);
  EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
  manual.Reset();
  EXPECT_EQ(manual.Wait(5), WAIT_TIMEOUT);
  Thread t;
  // A Set from another thread ends the infinite wait.
  t.Start([&] { manual.Set(); });
  EXPECT_EQ(manual.Wait(INFINITE), WAIT_OBJECT_0);
}

TEST(Threads, ThreadIdsAreDistinctAndStable) {
  const std::uint32_t mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  std::set<std::uint32_t> ids{mine};
  for (int i = 0; i < 3; ++i) {
    Thread t;
    std::atomic<std::uint32_t> seen{0};
    t.Start([&] { seen = GetCurrentThreadId(); });
    t.Join();
    // After the join, Id() matches the id the thread saw for itself.
    EXPECT_EQ(t.Id(), seen.load());
    ids.insert(seen);
  }
  // Three thread ids plus the main one give four distinct values.
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_TRUE(SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
  SetThreadPriority(THREAD_PRIORITY_NORMAL);
}
