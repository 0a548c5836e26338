#pragma once
// Fire in the parts of destructible buildings: the two timers that spread
// the fire to a neighbouring part every 2.8 s and cost a burning part one
// health level every 3.6 s, and who is answerable for it. Each building slot
// keeps one. Which parts burn is the building record's own burning-part
// mask, and the scorch the fire leaves its own scorch (its layout_fraction):
// the snapshots send both, the repairs lower the scorch and the look reads it.
#include <cstdint>

#include "shared/world/ocean_waves.h"

namespace tw {

struct BuildingFireState {
    float spread_s = 0.0f;         // seconds toward the next part catching
    float damage_s = 0.0f;         // seconds toward the next level lost
    uint64_t player_id = 0;        // player held responsible
    uint64_t igniter_id = 0;       // entity that lit it
};

// The part slots a burning slot spreads to (bit n = slot n); the chimney (15) spreads to nothing.
inline constexpr uint16_t kBuildingFireNeighbours[16] = {0x143C, 0x2A4C, 0x1683, 0x2B03, 0x002D, 0x0781,
                                                         0x0B82, 0x0664, 0x0A68, 0x0DE2, 0x4AA1, 0x4742,
                                                         0x6005, 0x500A, 0x3C00, 0x0000};
inline constexpr float kBuildingFireSpread_s = 2.8f;
inline constexpr float kBuildingFireDamage_s = 3.6f;
// The wetness lines that refuse and put out building fires
// (kBuildingFireRefuseWetness, kBuildingFireRainOut) live with the weather.

}  // namespace tw
