#include "server/interim/hub/interim_region_ops.h"

namespace tw {

namespace interim {

void configure_personal_island(ArenaSim& sim, RegionExtras& x, uint64_t owner, const std::string& name) {
    sim.configure_personal_island(owner, name, 0, 0);
    x.island_name = name;
}

void configure_guild_fortress(ArenaSim& sim, RegionExtras& x, uint32_t guild_hash, bool window_open,
                              uint16_t gate_hp, uint16_t gate_max_hp) {
    sim.configure_guild_fortress(guild_hash, window_open, gate_hp, gate_max_hp);
    x.gate_max_hp = gate_max_hp < 1 ? 1 : gate_max_hp;
    x.gate_hp = gate_hp;
}

void set_starter_mine_iron_remaining(ArenaSim* sim, RegionExtras& x, uint16_t iron) {
    x.starter_mine_iron = iron;
    if (sim != nullptr) sim->set_starter_mine_iron_remaining(iron);
}

}  // namespace interim
}  // namespace tw
