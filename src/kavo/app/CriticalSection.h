#pragma once
// A re-entrant lock owned by one object (the application, a display, the
// bitmap-font drawing). Callers enter and leave it directly or hold it through
// a scoped lock; it satisfies the standard Lockable requirements, so
// std::lock_guard and std::unique_lock work on it too.
#include <mutex>

namespace Kavo {

class CriticalSection {
public:
    CriticalSection() = default;
    ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mCriticalSection.lock(); }
    void Leave() { mCriticalSection.unlock(); }
    bool TryEnter() { return mCriticalSection.try_lock(); }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

    std::recursive_mutex mCriticalSection;
};

// Holds a critical section for the lifetime of the scope.
class AutoCrit {
public:
    explicit AutoCrit(CriticalSection& section) : mSection(section) { mSection.Enter(); }
    ~AutoCrit() { mSection.Leave(); }
    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    CriticalSection& mSection;
};

}  // namespace Kavo
