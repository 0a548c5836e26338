// Shortcuts into a region for its tests: the flora clock moved on or sped
// up, and a loose prop dropped where a test wants it.
#pragma once

#include "server/sim/core/arena_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace tw {

// Seconds added to the flora clock's offset; rebuilds the trunks.
inline void advance_flora_clock_for_test(ArenaSim& sim, uint32_t seconds) {
    sim.flora_clock_offset = static_cast<int32_t>(static_cast<uint32_t>(sim.flora_clock_offset) + seconds);
    sim.sync_flora_trunk_bodies();
}

// The flora's time scale, held within 0.01-100000 (a scale that is not a
// number is refused); rebuilds the trunks, whose solidity follows the growth.
inline void set_flora_time_scale(ArenaSim& sim, float scale) {
    if (std::isnan(scale)) return;
    sim.flora.time_scale = std::clamp(scale, kFloraMinTimeScale, kFloraMaxTimeScale);
    sim.sync_flora_trunk_bodies();
}

// A loose prop of `kind` at rest at `position`, sized as its kind drops.
inline uint64_t spawn_loose_prop_for_test(ArenaSim& sim, PropKind kind, const Vec3& position, WeaponKind weapon,
                                          uint8_t offhand, uint8_t bone) {
    static constexpr uint8_t kWeaponPropKinds[] = {4,  5,  6,  10, 11, 12, 13, 21, 22, 23, 24, 25, 26,
                                                   28, 29, 30, 32, 33, 34, 35, 36, 38, 39};
    Vec3 half{0.08f, 0.18f, 0.08f};
    if (std::find(std::begin(kWeaponPropKinds), std::end(kWeaponPropKinds), kind) != std::end(kWeaponPropKinds)) {
        half = Vec3{0.06f, 0.42f, 0.06f};
    } else if (kind == 1 || kind == 19) {
        half = Vec3{0.12f, 0.13f, 0.13f};
    } else if (kind == 2) {
        half = Vec3{0.08f, 0.05f, 0.09f};
    }
    constexpr uint8_t kLooseArmorKind = 2;
    return sim.spawn_prop(kind, Transform{position, Quat{}}, half, Vec3{0.0f, 0.2f, 0.0f}, Vec3{}, 0, weapon, offhand,
                          bone, kLooseArmorKind, 0, 0);
}

}  // namespace tw
