// Interim form of the guild fortress gate (replaced when the fortress is
// built): its health in the region's gate value, lowered by attackers who
// are not of the defending guild while the gate stands; it breaks at zero.
#include <cmath>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {
constexpr Vec3 kGateCentre{0.0f, 2.5f, 9.5f};
constexpr uint8_t kGateBrokenEvent = 33;
}  // namespace

bool ArenaSim::damage_fortress_gate(uint64_t player_id, float damage) {
    if (arena != ArenaId::GuildFortress || fortress.gate_fallen != 0) return false;
    if (!(fortress_gate_hp_value > 0.0f) || !std::isfinite(damage) || !(damage > 0.0f)) return false;
    const int slot = slot_of_player(player_id);
    if (fortress.guild_id != 0 && slot >= 0 && slot < kCombatantSlotCount &&
        slots[static_cast<size_t>(slot)].state.guild_id == fortress.guild_id)
        return false;
    fortress_gate_hp_value = fortress_gate_hp_value > damage ? fortress_gate_hp_value - damage : 0.0f;
    if (fortress_gate_hp_value <= 0.0f) {
        fortress.gate_fallen = 1;
        emit(CombatEventKind(kGateBrokenEvent), 0, 0, kGateCentre, 0, 0.0f, "");
    }
    return true;
}

}  // namespace tw
