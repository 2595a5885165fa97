#pragma once
// Threads, a re-entrant critical section and events.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A lock that its owning thread may take again; each Enter needs its Leave.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a critical section for a scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionLock() { section_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& section_;
};

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
constexpr std::uint32_t WAIT_OBJECT_0 = 0x00000000u;
constexpr std::uint32_t WAIT_TIMEOUT = 0x00000102u;

// A manual-reset event stays signalled until Reset; an auto-reset event lets
// one waiter through per Set. Timeouts are real time (waiting is between
// threads, whatever clock the program reads).
class Event {
 public:
  Event(bool manual_reset, bool initially_set);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT otherwise.
  std::uint32_t Wait(std::uint32_t timeout_ms = INFINITE);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
};

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;

// A joinable thread. The destructor joins when the thread was not joined or
// detached, so an owner never leaves a running thread behind by accident.
class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when a thread is already running in this object or creation fails.
  bool Start(std::function<void()> body);
  void Join();
  void Detach();
  bool Joinable() const { return thread_.joinable(); }
  std::uint32_t Id() const { return id_; }

 private:
  std::thread thread_;
  std::uint32_t id_ = 0;
};

// A small positive number per thread, stable for its life; never 0.
std::uint32_t GetCurrentThreadId();

// The program's main thread (the one that may touch SDL) is the first thread
// that called MarkMainThread, or, if none did, the first that created a window.
void MarkMainThread();
bool IsMainThread();

// Priorities are left to the system scheduler; the calls succeed and remember
// the value so GetThreadPriority reads it back.
bool SetThreadPriority(int priority);
int GetThreadPriority();

}  // namespace platform
