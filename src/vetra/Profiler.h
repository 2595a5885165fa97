#pragma once
// Hierarchical profiler: a named scope adds the ticks spent in its block to a
// node of a tree, one node per name (by the address of the name text) and
// enclosing node. The profiler's own cost is measured once and charged to each
// node's overhead instead of its total. Main thread only.
#include <cstdint>
#include <map>

#include "vetra/ProcessorInfo.h"

namespace vetra {

class ProfileScope;

struct ProfileNode {
    std::map<const char*, ProfileNode> children;
    std::uint64_t total = 0;
    std::uint64_t overhead = 0;
    std::uint32_t count = 0;
    bool shown = false;
    bool subtree_shown = false;
    ProfileScope* active_scope = nullptr;
};

class ProfileScope {
public:
    // name: a text that outlives the profiler (a literal); its address is the key.
    explicit ProfileScope(const char* name, bool show = false, bool at_root = false);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

    void enter(bool show, bool at_root);
    void leave();
    void stop() { leave(); }

    bool running() const { return running_; }
    ProfileNode* node() const { return node_; }
    const char* name() const { return name_; }

private:
    ProfileNode* node_ = nullptr;
    ProfileScope* previous_ = nullptr;
    ProfileTimer timer_;
    const char* name_;
    bool running_ = false;
};

// The calibration scope's name.
extern const char* const profile_calibration_name;

const std::map<const char*, ProfileNode>& profile_roots();
ProfileScope* current_profile_scope();
std::uint64_t profile_scope_overhead();
bool profiler_calibrated();
// Forgets the tree and the calibration; no scope may be running (tests only).
void reset_profiler_for_tests();

}  // namespace vetra
