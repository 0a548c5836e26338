#pragma once
// Snapshot records of projectiles, temporary barriers and the region's fire.
#include <cstdint>

#include "shared/protocol/combat_kinds.h"
#include "shared/base/math.h"

namespace tw {

constexpr uint8_t kProjectileKindCount = 22;  // a kind above 21 is refused

struct ProjectileNet {
    uint64_t id = 0;
    uint64_t owner_id = 0;        // shooter's entity id; a grappling hook draws its rope back to it
    ElementKind element = 0;      // 0-3; 0-2 select the light colour
    uint8_t kind = 0;             // projectile kind 0-21; 4 is a grappling hook
    Vec3 pos{};                   // metres
    Vec3 vel{};                   // metres per second
    float size = 0.0f;            // drawing size
    uint8_t tier = 0;             // power tier
    uint8_t flags = 0;
    bool operator==(const ProjectileNet&) const = default;
};

// A ward or spell wall.
struct TempBarrierNet {
    uint64_t id = 0;
    uint8_t variant = 0;          // 0-3
    Vec3 pos{};                   // centre, metres
    Vec3 half_extents{};          // metres
    uint32_t extra = 0;           // the server's seconds left, as float bits; carried bit for bit
    uint8_t kind = 0;             // 0-3, selects light and effect
    bool operator==(const TempBarrierNet&) const = default;
};

// A burning cell of the region's fire grid.
struct FireCellNet {
    int16_t cell_x = 0;           // grid column
    int16_t cell_z = 0;           // grid row
    uint8_t fire_bits = 0;        // bits 0-1 burn state, 2-5 intensity 0-15, 6 on a ship, 7 special
    uint8_t ship_slot = 0;        // 1 + ship index in this snapshot when bit 6 is set, else 0
    uint32_t cell_value = 0;      // carried bit for bit
    bool operator==(const FireCellNet&) const = default;
};

struct FelledGroveNet {
    uint16_t cell = 0;
    uint32_t cell_state = 0;      // carried bit for bit
    bool operator==(const FelledGroveNet&) const = default;
};

struct StructureFireNet {
    uint16_t structure_id = 0;
    uint8_t kind = 0;             // 0-2
    uint8_t fire_flags = 0;       // bits 0 and 1
    uint8_t share_pct = 0;        // 0-100
    uint8_t level_pct = 0;        // 10-100 when exported
    bool operator==(const StructureFireNet&) const = default;
};

// Fire-grid export quantisations (server side).
// Cell fire bits: burn state (2 bits) | round(15 x clamp(intensity, 0, 1)) << 2
// | 64 on a ship | 128 special.
uint8_t fire_cell_bits(uint8_t burn_state, float intensity, bool on_ship, bool special);
// ship_slot of a cell on ship index i of the message: i + 1 for i < 254, else 0.
uint8_t fire_cell_ship_slot(bool on_ship, size_t ship_index);
// round(100 x v) clamped to 0-100; NaN gives 0.
uint8_t structure_fire_share_pct(float v);
// round(100 x v), at most 100, any result below 11 sent as 10.
uint8_t structure_fire_level_pct(float v);

}  // namespace tw
