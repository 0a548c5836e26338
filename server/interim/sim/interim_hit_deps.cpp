// Interim forms of the neighbouring rules the blade hits call.
#include "server/interim/sim/interim_hit_deps.h"

#include <algorithm>
#include <cmath>

namespace tw {

uint8_t armor_slot_for_bone(uint8_t bone) {
    static constexpr uint8_t kSlot[12] = {4, 1, 0, 0, 2, 3, 2, 3, 4, 5, 4, 5};
    return bone < 12 ? kSlot[bone] : 1;
}

}  // namespace tw
