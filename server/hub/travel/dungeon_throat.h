#pragma once
// The dog-legged throat that leads down from a dungeon's mouth: where it
// opens, how wide it is and which way its second leg bends.
#include <algorithm>

#include "shared/base/math.h"

namespace tw {

inline constexpr float kThroatWidth = 0.45f;
inline constexpr Vec3 kDungeonThroatMouth{-4.648281f, 0.0f, 17.111029f};
inline constexpr float kLegBx = 0.58103514f, kLegBz = -0.8138785f;
// A cave or tunnel takes the player in from this depth along its throat on.
inline constexpr float kThroatEntryDepth = 8.5f;
// Where the mine tunnels of a guild fortress and of a homestead open.
inline constexpr Vec3 kFortressTunnelMouth{11.5f, 4.2f, -11.0f};
inline constexpr Vec3 kHomesteadTunnelMouth{-11.0f, 3.5f, -7.5f};

// The centre line of a throat d metres in: straight for 6 m, then the second leg.
inline Vec3 throat_centre_offset(float d) {
    const float l = std::clamp(d, 0.0f, 14.0f);
    if (l <= 6.0f) return Vec3{0.0f, 0.0f, -l};
    return Vec3{(l - 6.0f) * kLegBx, 0.0f, -6.0f + (l - 6.0f) * kLegBz};
}

// Where a player who entered a throat at depth d with that offset stands in
// the throat that opens at mouth.
inline Vec3 throat_spawn_at(const Vec3& mouth, float d, const Vec3& offset) {
    const Vec3 c = throat_centre_offset(d);
    return Vec3{mouth.x + c.x + offset.x, mouth.y, mouth.z + c.z + offset.z};
}

// Whether a player at `pos` has gone down the Pirate's Cove cave of the hub:
// 8.5 m or more along its throat and at most 2.5 m from its centre line. On
// true, `along` and `offset` are the depth and offset for the spawn point in
// the dungeon's throat.
bool pirates_cove_cave_entered(const Vec3& pos, float& along, Vec3& offset);

// The same in the dungeon's own throat.
inline Vec3 throat_spawn(float d, const Vec3& offset) { return throat_spawn_at(kDungeonThroatMouth, d, offset); }

}  // namespace tw
