// Interim forms of region operations of later subsystems (see the header).
#include "server/interim/hub/interim_region_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "server/sim/core/slot_fields.h"

namespace tw::interim {

ArenaSim::CombatantSlot* player_slot(ArenaSim& sim, uint64_t player_id) {
    // The static_cast selects the const overload, without which this would call itself forever.
    // Dropping const again is legal because the caller passed a non-const sim.
    return const_cast<ArenaSim::CombatantSlot*>(player_slot(static_cast<const ArenaSim&>(sim), player_id));
}

const ArenaSim::CombatantSlot* player_slot(const ArenaSim& sim, uint64_t player_id) {
    // Id 0 means no player, so a slot whose player_id is 0 must not match it.
    if (player_id == 0) return nullptr;
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) return &s;
    }
    return nullptr;
}

void set_player_chart_pin(ArenaSim& sim, uint64_t player_id, bool active, uint8_t tier, int32_t q, int32_t r) {
    sim.set_player_chart_pin(player_id, active, tier, q, r);
}

bool is_player_in_recent_combat(const ArenaSim& sim, uint64_t player_id, float seconds) {
    const ArenaSim::CombatantSlot* s = player_slot(sim, player_id);
    // The bound is inclusive: with seconds at 5, a slot at 5.0 counts and one at 5.1 does not. A
    // player without a live slot is out of combat.
    return s != nullptr && s->since_combat_s <= seconds;
}

bool has_sealed_tomb(const ArenaSim& sim) { return !sim.sealed_tomb_a.empty(); }

void reset_fortress_siege_capture(ArenaSim& sim) {
    sim.reset_fortress_siege_capture();
    sim.fortress.vault_open = 0;
    // The vault flag is cleared in whatever arena this is, but the gate is restored only in a
    // guild fortress.
    if (sim.arena == ArenaId::GuildFortress) sim.restore_fortress_gate_whole();
}

void set_fortress_already_plundered(ArenaSim& sim) { sim.fortress.vault_plundered = 1; }

void set_fortress_siege_window_open(ArenaSim& sim, bool open) { sim.fortress.siege_active = open ? 1 : 0; }

}  // namespace tw::interim
