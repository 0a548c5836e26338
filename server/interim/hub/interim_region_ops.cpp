#include "server/interim/hub/interim_region_ops.h"

#include <cstring>

#include "shared/collision/crypt_dungeon.h"
#include "shared/world/island_content.h"

namespace tw {

const QuestPackage& weavers_crag_quest_package() {
    // Interim placement, until the quest content defines the package.
    static const QuestPackage package{QuestIslandSpec{6, -9, 0x7E5EA1420C2Aull, 2},
                                      {{61530, 1, 0, "Weaver's Fang-Sabre"}, {61531, 3, 1, "Venom-Silk Hood"}},
                                      1,
                                      120,
                                      6};
    return package;
}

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

void seed_wild_island_ecology(RegionExtras& x) { x.wild_ecology_seeded = 1; }

void set_personal_island_identity(RegionExtras& x, const std::string& island_id, const std::string& owner_key) {
    x.island_id = island_id;
    x.owner_warrior_key = owner_key;
}

void set_starter_mine_iron_remaining(ArenaSim* sim, RegionExtras& x, uint16_t iron) {
    x.starter_mine_iron = iron;
    if (sim != nullptr) sim->set_starter_mine_iron_remaining(iron);
}

void configure_quest_island(RegionExtras& x, const QuestIslandSpec&) { x.quest_island_configured = 1; }

}  // namespace interim
}  // namespace tw
