/*
 * Keeps one process-wide generator state under a mutex. Draws that tests have queued take priority
 * and are consumed first, without advancing that state.
 */
#include "platform/Rand.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
// Starting at 1 makes rand() without srand() behave as srand(1). That first draw is (2745024 >>
// 16) & 0x7FFF = 41.
std::uint32_t g_state = 1;
std::deque<int> g_scripted;

}  // namespace

void srand(unsigned int seed) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state = seed;
}

int rand() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_scripted.empty()) {
    // Queued values are returned unchanged; they are not limited to RAND_MAX_VALUE.
    int value = g_scripted.front();
    g_scripted.pop_front();
    return value;
  }
  g_state = g_state * 214013u + 2531011u;
  // Takes bits 16 to 30 of the state, giving 0..32767.
  return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

namespace scripted {

void queue_rand(const std::vector<int>& draws) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_scripted.insert(g_scripted.end(), draws.begin(), draws.end());
}

void clear_rand_queue() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_scripted.clear();
}

}  // namespace scripted
}  // namespace platform
