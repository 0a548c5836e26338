#pragma once
// Helpers of the region tests: a region on the heap (the record is large and
// never moves) and a player placed in a slot.
#include <cstdlib>
#include <memory>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::region_test {

// TW_TEST_ISLAND_WORKERS=n gives every test region a pool of n threads (the
// ThreadSanitizer run uses 4).
inline std::unique_ptr<ArenaSim> make_region() {
    auto sim = std::make_unique<ArenaSim>();
    if (const char* n = std::getenv("TW_TEST_ISLAND_WORKERS")) sim->island_pool.set_worker_count(std::strtoul(n, nullptr, 10));
    sim->events.clear();  // the hub's set-up spreads its tar slick (an event no tick has drained)
    return sim;
}

// A player with ids derived from the slot, standing idle at pos.
inline ArenaSim::CombatantSlot& place_player(ArenaSim& sim, int slot, const Vec3& pos) {
    ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(slot)];
    s.active = 1;
    s.state.entity_id = 1000u + static_cast<uint64_t>(slot);
    s.state.player_id = 5000u + static_cast<uint64_t>(slot);
    s.state.pos = pos;
    cf::status_flags(s.state) = cf::kStatusGrounded;
    return s;
}

// Applies a player's equip action and runs a started channel to its end.
inline bool run_equip_action(ArenaSim& sim, int slot, const EquipActionMsg& m) {
    const bool ok = sim.apply_equip_action(sim.slots[static_cast<size_t>(slot)].state.player_id, m);
    CombatantState& st = sim.slots[static_cast<size_t>(slot)].state;
    if (sf::phase(st) == sf::kPhaseEquipChannel) {
        sim.finish_equip_channel(slot);
        cf::clear_to_ready(st);
    }
    return ok;
}

// An admin message of one action with its variant byte.
inline AdminTuningMsg admin_msg(uint8_t command, uint8_t variant = 1) {
    AdminTuningMsg m;
    m.command = command;
    m.param = variant;
    return m;
}

// How many events of one kind the region raised.
inline int count_events(const ArenaSim& sim, uint8_t kind) {
    int n = 0;
    for (const CombatEventMsg& e : sim.events) n += static_cast<uint8_t>(e.kind) == kind ? 1 : 0;
    return n;
}

// The region's buildings go, their bodies with them, with no rebuild yet
// (the revision and the shape records stay).
inline void clear_test_buildings(ArenaSim& sim) {
    for (ArenaSim::DestructibleBuildingSlot& slot : sim.buildings)
        for (const phys::BodyId body : slot.bodies)
            if (body && phys::body_is_valid(body)) phys::destroy_body(body);
    sim.buildings.clear();
    sim.refresh_building_nets();
}

// A building slot holding the record, its bodies not made yet.
inline DestructibleBuildingNet& add_test_building(ArenaSim& sim, const DestructibleBuildingNet& b) {
    sim.buildings.emplace_back().net = b;
    sim.refresh_building_nets();
    return sim.buildings.back().net;
}

// No building burns or has burnt.
inline void clear_test_building_fires(ArenaSim& sim) {
    for (ArenaSim::DestructibleBuildingSlot& slot : sim.buildings) {
        slot.fire = BuildingFireState{};
        slot.net.burning_parts = 0;
    }
    sim.refresh_building_nets();
}

// The solid parts of every building of the region.
inline size_t building_body_count(const ArenaSim& sim) {
    size_t n = 0;
    for (const ArenaSim::DestructibleBuildingSlot& slot : sim.buildings) n += slot.bodies.size();
    return n;
}

// A place in the hub away from every station, seat, node and water.
inline constexpr Vec3 kQuietHubSpot{-20.0f, 60.0f, -70.0f};

// A ship hung in the air at pos (ships are spawned on the water), its crew
// marked outlaws so safe water does not shield it; its body follows it.
inline uint64_t hang_test_ship(ArenaSim& sim, const Vec3& pos, float yaw, ShipHullClass hull) {
    const uint64_t id = sim.spawn_ship_of_class(0, pos, yaw, hull, "Argo");
    ArenaSim::ShipSlot* s = sim.find_ship(id);
    if (s == nullptr) return 0;
    s->net.pos = pos;
    s->net.flags = static_cast<uint8_t>(s->net.flags & ~shipf::kFlagProtected);
    shipf::outlaw_crew(s->net) = 1;
    if (phys::body_is_valid(s->body)) phys::body_set_transform(s->body, pos, Quat::from_yaw_pitch_roll(yaw, 0.0f, 0.0f));
    s->last_sync_pos = pos;
    s->last_sync_yaw = yaw;
    return id;
}

// A galley hung 30 m over the quiet hub ground, turned by yaw, so that a
// place on its deck lies far from the same numbers in the world.
struct HighDeck {
    Vec3 ground{};       // the hub floor under it
    Vec3 hull{};         // the ship's place in the world
    uint64_t ship = 0;
    float deck_y = 0.0f; // the deck's floor in the world
};

inline HighDeck hang_high_deck(ArenaSim& sim, float yaw = 0.0f) {
    HighDeck d;
    d.ground = kQuietHubSpot;
    d.ground.y = sim.eval_support_floor_y(d.ground.x, d.ground.y + 40.0f, d.ground.z);
    d.hull = d.ground + Vec3{0.0f, 30.0f, 0.0f};
    d.ship = hang_test_ship(sim, d.hull, yaw, ShipHullClass::ArgonautGalley);
    d.deck_y = sim.eval_support_floor_y(d.hull.x, d.hull.y + 10.0f, d.hull.z);
    return d;
}

// A player standing on the deck of a hung galley turned by kDeckTestShipYaw,
// facing kDeckTestYaw in the deck's frame; null when no ship could be made.
inline constexpr float kDeckTestShipYaw = 0.9f;
inline constexpr float kDeckTestYaw = 0.3f;
inline ArenaSim::CombatantSlot* place_player_on_turned_deck(ArenaSim& sim, int slot) {
    const uint64_t ship = hang_test_ship(sim, kQuietHubSpot, kDeckTestShipYaw, ShipHullClass::ArgonautGalley);
    if (ship == 0) return nullptr;
    ArenaSim::CombatantSlot& s = place_player(sim, slot, Vec3{0.5f, 1.0f, 1.5f});
    s.state.parent_ship_id = ship;
    s.state.yaw = kDeckTestYaw;
    return &s;
}

}  // namespace tw::region_test
