#include "server/interim/hub/interim_region_ops.h"

#include <cstring>

#include "shared/collision/crypt_dungeon.h"
#include "shared/world/island_content.h"

namespace tw {

const QuestPackage& weavers_crag_quest_package() {
    // Interim placement, until the quest content defines the package.
    static const QuestPackage package = [] {
        QuestPackage p{};
        p.island = QuestIslandSpec{6, -9, 0x7E5EA1420C2Aull, 2};
        QuestInstanceSpec& q = p.instance;
        q.captive = 1;
        q.captive_name = "Scout Pelleas";
        q.thanks_text = "Thank the bones! Crack her front legs and burn her webs!";
        q.mob_archetype = MobArchetype::BroodSpiderling;
        q.mob_count = 3;
        q.guardian_archetype = MobArchetype::Broodmother;
        q.guardian_loadout = 0;
        q.guardian_scale = 2.15f;
        q.guardian_health = 340.0f;
        q.guardian_name = "Skitter-Maw, Broodmother";
        p.instance_procgen_kind = 0;
        p.instance_fresh_seed = 1;
        p.instance_seed = 0x00511CB00D055A41ull;
        p.rewards[0] = QuestRewardItem{61530, 1, 0, "Weaver's Fang-Sabre"};
        p.rewards[1] = QuestRewardItem{61531, 3, 1, "Venom-Silk Hood"};
        p.hood_slot = 1;
        p.reward_gold = 120;
        p.reward_bone_dust = 6;
        return p;
    }();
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
