#pragma once
// The naval meaning of the ship record's general-purpose members. The wire
// form (snapshot_props_ships.h) keeps its own member names; the ship code of
// both programs reads and writes them through these accessors, so each value
// has one home.
#include <cmath>
#include <cstdint>

#include "shared/protocol/snapshot_props_ships.h"

namespace tw::shipf {

#define TW_SHIP_FIELD(name, member)                                     \
    inline auto& name(ShipState& s) { return s.member; }                \
    inline const auto& name(const ShipState& s) { return s.member; }

TW_SHIP_FIELD(yaw_rate, heave)           // rad/s, written by the motion step
TW_SHIP_FIELD(sail_level, drive_mode)    // 0 furled, 1 half, 2 full: what the sail state returns to
TW_SHIP_FIELD(fire_level, deck_load)     // deck fire 0..100
TW_SHIP_FIELD(burning_cells, aux_byte)   // burning fire-grid cells of this ship
TW_SHIP_FIELD(outlaw_crew, extra_load)   // 1 while the crew are outlaws
TW_SHIP_FIELD(sink_fade, rig_angle)      // 0..255, toward 255 while sinking
TW_SHIP_FIELD(ordnance, slot_states)     // per broadside cannon: 0 empty, 1 iron, 2 chain, 3 fire-pot
TW_SHIP_FIELD(fuse, slot_values)         // per cannon: ticks until it fires, 0 none burning
TW_SHIP_FIELD(leak_rate, crates_shown)   // hull points lost per second = leak rate x 1.4
TW_SHIP_FIELD(side, hull_mode)           // team byte copied onto the ship's cannon shots

#undef TW_SHIP_FIELD

// Flag bits of ShipState::flags.
constexpr uint8_t kFlagProtected = 0x01;     // safe water
constexpr uint8_t kFlagHeavyLoad = 0x02;     // wind warp locked
constexpr uint8_t kFlagSinking = 0x04;
constexpr uint8_t kFlagAnchored = 0x08;
constexpr uint8_t kFlagOarsOut = 0x10;
constexpr uint8_t kFlagCarriedCargo = 0x20;  // cargo brought aboard by a warrior's carried crates

// Sail states.
constexpr uint8_t kSailFurled = 1;
constexpr uint8_t kSailHalf = 2;
constexpr uint8_t kSailFull = 3;
constexpr uint8_t kSailWindWarp = 4;

// Sail levels.
constexpr uint8_t kLevelFurled = 0;
constexpr uint8_t kLevelHalf = 1;
constexpr uint8_t kLevelFull = 2;

// The yaw rate as a rate to turn by: a non-finite one counts as 0.
inline float turn_rate(const ShipState& s) {
    const float w = yaw_rate(s);
    return std::isfinite(w) ? w : 0.0f;
}

// The velocity of the deck at world point p: the ship's own velocity plus its
// turn about +Y, (w r.z, 0, -w r.x) with r = p - the ship's position.
inline Vec3 deck_velocity_at(const ShipState& s, const Vec3& p) {
    const float w = turn_rate(s);
    return Vec3{s.vel.x + w * (p.z - s.pos.z), s.vel.y, s.vel.z - w * (p.x - s.pos.x)};
}

}  // namespace tw::shipf
