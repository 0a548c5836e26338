/*
 * Places hub player berths in rows of four by slot number.
 */
#include "server/hub/travel/ocean_docks.h"

namespace tw {

Vec3 harbor_player_berth(int slot) {
    return Vec3{-0.72f - 8.4f * static_cast<float>(slot % 4), 0.0f, 78.4f + 14.0f * static_cast<float>(slot / 4)};
}

}  // namespace tw
