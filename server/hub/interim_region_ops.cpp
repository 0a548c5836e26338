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

// Interim form of the spawners of Part 5.122 (the AI combatant's own set-up:
// archetype, leash, disposition, name tables); the slot, its bone bodies and
// its fresh life are the region's real ones (alloc_slot, create_bone_bodies,
// reset_combatant). `pos` null: the region's alternate spawn point.
uint64_t place(ArenaSim& sim, RegionExtras& x, uint8_t kind, uint8_t archetype, LoadoutId loadout, const Vec3* pos,
               const char* name) {
    const int i = sim.alloc_slot();
    if (i < 0) return 0;
    ArenaSim::CombatantSlot& slot = sim.slots[static_cast<size_t>(i)];
    slot = ArenaSim::CombatantSlot{};
    slot.active = 1;
    slot.state.entity_id = sim.next_id++;
    apply_preset_to_state(slot.state, loadout, true);
    slot.state.body_kind = archetype;  // mob_archetype
    slot.state.flags = kAiControlledGrounded;
    slot.disposition = kind == 3 ? 0 : 2;
    if (name != nullptr && name[0] != '\0') write_name(slot.state, name);
    sim.save_slot_base_build(i);
    sim.create_bone_bodies(i);
    const Vec3 at = pos != nullptr ? *pos : sim.pick_spawn_point(i, true);
    sim.reset_combatant(i, at);
    x.spawns.push_back({slot.state.entity_id, kind, archetype, loadout, name != nullptr ? name : "", at});
    return slot.state.entity_id;
}

}  // namespace

uint64_t spawn_bot(ArenaSim& sim, RegionExtras& x, LoadoutId loadout) {
    return place(sim, x, 0, 0, loadout, nullptr, nullptr);
}

uint64_t spawn_dungeon_mob(ArenaSim& sim, RegionExtras& x, uint8_t archetype, LoadoutId loadout, const Vec3& pos,
                           const char* name) {
    return place(sim, x, 1, archetype, loadout, &pos, name);
}

uint64_t spawn_raid_boss(ArenaSim& sim, RegionExtras& x, uint8_t kind, const Vec3& pos) {
    return place(sim, x, 2, kind, 0, &pos, nullptr);
}

void spawn_hub_town_npcs(ArenaSim& sim, RegionExtras& x) {
    static const char* const kQuestNpcs[] = {"Rizezir Bones", "Cartographer Morrow", "Dockmaster Briggs",
                                             "Harbor Master Vance", "Risen Ferryman"};
    for (const char* name : kQuestNpcs) {
        const Vec3 at{};
        place(sim, x, 3, 0, 0, &at, name);
    }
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
