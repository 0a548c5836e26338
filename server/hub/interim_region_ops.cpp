#include "server/hub/interim_region_ops.h"

#include <cstring>

#include "shared/collision/crypt_dungeon.h"
#include "shared/world/island_content.h"

namespace tw {

const QuestPackage& weavers_crag_quest_package() {
    // Interim placement, until the quest content defines the package.
    static const QuestPackage package{QuestIslandSpec{6, -9, 0x7E5EA1420C2Aull, 2}};
    return package;
}

namespace interim {

namespace {

constexpr uint8_t kAiControlledGrounded = 0x81;

void write_name(CombatantState& s, const char* name) {
    std::memset(s.name, 0, sizeof s.name);
    if (name != nullptr) std::strncpy(s.name, name, sizeof s.name - 1);
}

// Takes the first free combatant slot 0..95 for a non-player combatant.
uint64_t place(ArenaSim& sim, RegionExtras& x, uint8_t kind, uint8_t archetype, LoadoutId loadout, const Vec3& pos,
               const char* name) {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        ArenaSim::CombatantSlot& slot = sim.slots[i];
        if (slot.active != 0) continue;
        slot.active = 1;
        slot.state = CombatantState{};
        slot.state.entity_id = sim.next_id++;
        slot.state.loadout = loadout;
        slot.state.pos = pos;
        slot.state.flags = kAiControlledGrounded;
        if (name != nullptr && name[0] != '\0') write_name(slot.state, name);
        x.spawns.push_back({slot.state.entity_id, kind, archetype, loadout, name != nullptr ? name : "", pos});
        return slot.state.entity_id;
    }
    return 0;
}

}  // namespace

uint64_t spawn_bot(ArenaSim& sim, RegionExtras& x, LoadoutId loadout) {
    return place(sim, x, 0, 0, loadout, Vec3{}, nullptr);
}

uint64_t spawn_dungeon_mob(ArenaSim& sim, RegionExtras& x, uint8_t archetype, LoadoutId loadout, const Vec3& pos,
                           const char* name) {
    return place(sim, x, 1, archetype, loadout, pos, name);
}

uint64_t spawn_raid_boss(ArenaSim& sim, RegionExtras& x, uint8_t kind, const Vec3& pos) {
    return place(sim, x, 2, kind, 0, pos, nullptr);
}

void spawn_hub_town_npcs(ArenaSim& sim, RegionExtras& x) {
    static const char* const kQuestNpcs[] = {"Rizezir Bones", "Cartographer Morrow", "Dockmaster Briggs",
                                             "Harbor Master Vance", "Risen Ferryman"};
    for (const char* name : kQuestNpcs) place(sim, x, 3, 0, 0, Vec3{}, name);
}

void configure_personal_island(ArenaSim& sim, RegionExtras& x, uint64_t owner, const std::string& name) {
    sim.personal_island.active = 1;
    sim.personal_island.owner_id = owner;
    x.island_name = name;
}

void configure_guild_fortress(ArenaSim& sim, RegionExtras& x, uint32_t guild_hash, bool window_open,
                              uint16_t gate_hp, uint16_t gate_max_hp) {
    sim.fortress.guild_id = guild_hash;
    sim.fortress.siege_active = window_open ? 1 : 0;
    x.gate_max_hp = gate_max_hp < 1 ? 1 : gate_max_hp;
    x.gate_hp = gate_hp;
}

void seed_wild_island_ecology(RegionExtras& x) { x.wild_ecology_seeded = 1; }

void set_personal_island_identity(RegionExtras& x, const std::string& island_id, const std::string& owner_key) {
    x.island_id = island_id;
    x.owner_warrior_key = owner_key;
}

void set_starter_mine_iron_remaining(RegionExtras& x, uint16_t iron) { x.starter_mine_iron = iron; }

void configure_quest_island(RegionExtras& x, const QuestIslandSpec&) { x.quest_island_configured = 1; }

}  // namespace interim
}  // namespace tw
