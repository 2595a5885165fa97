#pragma once
// Notices between instances of the program (a second instance asking the
// first to come forward).
#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace platform {
namespace detail {

struct InstanceNotice {
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Notices received by this process's instance socket since the last call.
void poll_instance_notices(std::vector<InstanceNotice>& out);
// Sends a notice to the instance that owns the lock this process asked for.
void send_instance_notice(std::uint32_t message, WParam wParam, LParam lParam);

}  // namespace detail
}  // namespace platform
