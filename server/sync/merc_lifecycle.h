#pragma once
// What becomes of a warrior's mercenary contracts, as the hub queues it and
// the worker journals it: one kind for both.
#include <cstdint>

namespace tw {

enum class MercLifecycleKind : uint8_t { Dismiss = 0, Refund = 1, Outcome = 2, Delivered = 3 };

}  // namespace tw
