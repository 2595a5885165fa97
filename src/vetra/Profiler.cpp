/*
 * Keeps one process-wide profiler state: the innermost running scope, the root nodes and a
 * one-time calibration of the profiler's own cost. A ProfileScope links itself in front of the
 * current scope on enter and restores the previous one on leave, so scopes must end in reverse
 * order of entry. Nodes are std::map values, whose addresses stay fixed as entries are added,
 * which lets scopes keep raw node pointers.
 */
#include "vetra/Profiler.h"

namespace vetra {

const char* const profile_calibration_name = "one_profile_time_measure";

namespace {

struct ProfilerState {
    ProfileScope* current = nullptr;
    std::map<const char*, ProfileNode> roots;
    bool calibrated = false;
    std::uint64_t per_scope_overhead = 0;
};

ProfilerState& state() {
    static ProfilerState s;
    return s;
}

}  // namespace

ProfileScope::ProfileScope(const char* name, bool show, bool at_root) : name_(name) {
    timer_.start();
    enter(show, at_root);
}

ProfileScope::~ProfileScope() {
    // A block left by an exception is stopped here as well.
    if (running_) leave();
}

void ProfileScope::enter(bool show, bool at_root) {
    if (running_) return;
    ProfileTimer entering;
    entering.start();
    ProfilerState& s = state();

    previous_ = s.current;
    s.current = this;

    // at_root picks the root map, but previous_ is still kept, so leaving restores the enclosing
    // scope.
    auto& map = (previous_ == nullptr || at_root) ? s.roots : previous_->node_->children;
    node_ = &map[name_];
    node_->active_scope = this;

    if (!s.calibrated) {
        // The flag is set before the loop so the 100 nested scopes do not calibrate again. They
        // nest under this node, so their ticks land in its calibration child. Example: spent 5000
        // and measured 1000 give 40 per scope.
        s.calibrated = true;
        s.per_scope_overhead = 0;
        ProfileTimer calibration;
        calibration.start();
        for (int i = 0; i < 100; ++i) {
            ProfileScope measure(profile_calibration_name);
            measure.stop();
        }
        const std::uint64_t spent = calibration.elapsed();
        const std::uint64_t measured = node_->children[profile_calibration_name].total;
        s.per_scope_overhead = spent > measured ? (spent - measured) / 100 : 0;
    }

    if (show && !node_->shown) {
        node_->shown = true;
        // Marking climbs the enclosing scopes and stops at the first one already marked.
        for (ProfileScope* outer = previous_; outer != nullptr; outer = outer->previous_) {
            if (outer->node_->subtree_shown) break;
            outer->node_->subtree_shown = true;
        }
    }

    ++node_->count;
    running_ = true;
    node_->overhead += entering.elapsed() + s.per_scope_overhead;
    // Restarted last so the block's total excludes the bookkeeping and calibration, which are
    // charged to overhead.
    timer_.restart(0);
}

void ProfileScope::leave() {
    ProfileTimer leaving;
    leaving.start();
    if (running_) {
        node_->total += timer_.elapsed();
        node_->active_scope = nullptr;
        state().current = previous_;
        running_ = false;
    }
    // A second stop still adds its own cost to the node's overhead.
    if (node_ != nullptr) node_->overhead += leaving.elapsed();
}

const std::map<const char*, ProfileNode>& profile_roots() { return state().roots; }
ProfileScope* current_profile_scope() { return state().current; }
std::uint64_t profile_scope_overhead() { return state().per_scope_overhead; }
bool profiler_calibrated() { return state().calibrated; }

void reset_profiler_for_tests() {
    ProfilerState& s = state();
    s.current = nullptr;
    s.roots.clear();
    s.calibrated = false;
    s.per_scope_overhead = 0;
}

}  // namespace vetra
