/*
 * Thread, event and thread-id services. Events are a flag guarded by a mutex and condition
 * variable. Thread::Start blocks on a stack Event until the new thread has taken its id, so Id()
 * is valid as soon as Start returns. Ids are handed out lazily from a counter, one per thread, and
 * the main-thread mark is the first id recorded.
 */
#include "platform/Threads.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

// Starts at 1 so a stored id is never 0; 0 in t_id means no id has been assigned yet.
std::atomic<std::uint32_t> g_next_id{1};
// 0 means no thread was marked, and IsMainThread is then true on every thread.
std::atomic<std::uint32_t> g_main_id{0};
thread_local std::uint32_t t_id = 0;
thread_local int t_priority = THREAD_PRIORITY_NORMAL;

}  // namespace

Event::Event(bool manual_reset, bool initially_set) : manual_(manual_reset), set_(initially_set) {}

void Event::Set() {
  // Notified under the lock: a waiter that returns may destroy the event at
  // once (Thread::Start does), so nothing here may touch it after unlocking.
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  if (manual_) cv_.notify_all();
  else cv_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

std::uint32_t Event::Wait(std::uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return set_; };
  if (timeout_ms == INFINITE) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
    return WAIT_TIMEOUT;
  }
  // An auto-reset event is consumed under the lock, so only one waiter passes per Set.
  if (!manual_) set_ = false;
  return WAIT_OBJECT_0;
}

Thread::~Thread() {
  if (thread_.joinable()) thread_.join();
}

bool Thread::Start(std::function<void()> body) {
  if (thread_.joinable() || !body) return false;
  // These live on Start's stack; this is sound only because Start waits on ready before returning.
  std::atomic<std::uint32_t> started_id{0};
  Event ready(true, false);
  try {
    thread_ = std::thread([body = std::move(body), &started_id, &ready]() {
      started_id = GetCurrentThreadId();
      ready.Set();
      body();
    });
  } catch (...) {
    // std::thread reports a creation failure by throwing.
    return false;
  }
  ready.Wait();
  id_ = started_id;
  return true;
}

void Thread::Join() {
  if (thread_.joinable()) thread_.join();
}

void Thread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

std::uint32_t GetCurrentThreadId() {
  if (t_id == 0) t_id = g_next_id.fetch_add(1);
  return t_id;
}

void MarkMainThread() {
  std::uint32_t expected = 0;
  // Only the first call changes the value; later calls leave the recorded thread unchanged.
  g_main_id.compare_exchange_strong(expected, GetCurrentThreadId());
}

bool IsMainThread() {
  const std::uint32_t main = g_main_id.load();
  return main == 0 || main == GetCurrentThreadId();
}

bool SetThreadPriority(int priority) {
  t_priority = priority;
  return true;
}

int GetThreadPriority() { return t_priority; }

}  // namespace platform
