#pragma once
// The rules by which the window procedure queues input and state messages.
#include <cstdint>
#include <deque>

#include "kavo/app/KavoAppBase.h"

namespace Kavo {

// Whether the procedure puts this message into the input queue at all.
bool IsQueuedMessageKind(std::uint32_t message);

// Whether a queued kind is added to the queue as it stands now: nothing after
// a waiting WM_CLOSE, one WM_TIMER at the tail at most, and one display or
// system-colour change in the whole queue.
bool ShouldQueueMessage(const std::deque<QueuedMessage>& queue, std::uint32_t message);

}  // namespace Kavo
