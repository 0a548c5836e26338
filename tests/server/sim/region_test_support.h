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

// A place in the hub away from every station, seat, node and water.
inline constexpr Vec3 kQuietHubSpot{-20.0f, 60.0f, -70.0f};

}  // namespace tw::region_test
