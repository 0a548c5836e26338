#pragma once
// Snapshot records of the region's loose props, ships and flotsam crates.
// The resource node record lives with island generation (world area).
#include <cstdint>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/resource_node_net.h"

namespace tw {

constexpr uint8_t kPropKindCount = 41;
constexpr uint8_t kShipHullClassCount = 4;
constexpr int kShipNameCapacity = 20;  // bytes, NUL included: at most 19 characters
constexpr int kShipSlotCount = 6;

// A prop lying loose in the region: dropped weapon, armour, bone, skull, loot.
struct LoosePropNet {
    uint64_t id = 0;                        // entity id
    uint8_t kind = 0;                       // prop kind 0-40
    Vec3 pos{};                             // metres
    Quat rot{0.0f, 0.0f, 0.0f, 1.0f};       // orientation x, y, z, w
    Vec3 half_extents{0.1f, 0.1f, 0.1f};    // metres, along the prop's own axes
    uint8_t flags = 0;                      // 0-7; bit 0 ablaze (flames and a light)
    bool operator==(const LoosePropNet&) const = default;
};

struct ShipState {
    uint64_t ship_id = 0;        // entity id
    uint64_t owner_id = 0;       // owner's player id
    uint64_t helmsman_id = 0;    // entity id of the combatant at the helm, 0 none (cleared on sinking)
    Vec3 pos{};                  // metres
    Vec3 vel{};                  // metres per second
    float yaw = 0.0f;            // heading, radians
    float heave = 0.0f;          // vertical offset of the deck frame, metres
    float pitch = 0.0f;          // rotation about the ship's x axis, radians
    float roll = 0.0f;           // rotation about the ship's z axis, radians
    float rudder = 0.0f;         // radians, at most 0.61086524 either way
    float oar_phase = 0.0f;      // oar stroke phase while rowing
    float hull_hp = 200.0f;      // hull points
    float hull_max_hp = 200.0f;  // full hull points
    uint8_t sail_state = 1;      // 0-4; 4 furls the sail
    uint8_t drive_mode = 0;      // 0-2; 0 lets a rowing hull row
    uint16_t cargo_crates = 0;   // trade crates in the hold
    uint16_t special_crates = 0; // special crates aboard, 0..2
    uint8_t flags = 0;           // bit 1 heavy load, 2 sunk, 3 anchored, 4 rowing
    uint8_t deck_load = 0;       // above 24 locks the wind warp
    uint8_t aux_byte = 0;
    uint8_t extra_load = 0;      // not 0 locks the wind warp
    uint8_t hull_class = 0;      // hull class 0-3; the decoder refuses any other
    uint8_t rig_angle = 0;       // 0-255 of 1.5009831 radians (brig rig hinge)
    uint8_t slot_states[kShipSlotCount] = {};  // two-bit states
    uint8_t slot_values[kShipSlotCount] = {};
    uint8_t crates_shown = 0;    // crates drawn on deck, 0-8
    uint8_t hull_mode = 0;       // hull drawing mode 0-2
    char name[kShipNameCapacity] = "Argo";
    bool operator==(const ShipState&) const = default;
};

// The ship with this id in a list, or null: for a null list, for id 0 (the
// world frame, never a ship) and when no ship has the id. The first match wins.
inline const ShipState* find_ship(const std::vector<ShipState>* ships, uint64_t id) {
    if (ships == nullptr || id == 0) return nullptr;
    for (const ShipState& s : *ships) {
        if (s.ship_id == id) return &s;
    }
    return nullptr;
}

// A floating crate of spilled cargo.
struct FlotsamCrateNet {
    uint64_t id = 0;        // entity id
    Vec3 pos{};             // metres; only x and z are used (the server sends y 0)
    float yaw = 0.0f;       // drift heading, radians
    uint16_t crates = 1;    // cargo crates it holds
    uint8_t variant = 0;    // crate look 0-3
    uint8_t flags = 0;
    bool operator==(const FlotsamCrateNet&) const = default;
};

}  // namespace tw
