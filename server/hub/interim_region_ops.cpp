/*
 * Switches a region's simulation to another arena and stores the settings of special islands and
 * fortresses. A switch first replaces the level data, either a generated layout or island nodes,
 * and then rebuilds the static world and resets fire and wildlife. The configure and set functions
 * only write fields of the simulation or of RegionExtras. Personal island settings must follow
 * set_arena_procgen, which resets that state.
 */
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

// Arenas between which ships and flotsam are kept; set_arena removes both when the target is not
// listed here.
bool is_sea_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

// Kind 0 means no generated level; the layout is then emptied, so nothing of the previous arena
// remains.
void load_level(ArenaSim& sim, const ProcgenDesc& desc) {
    sim.layout_active = desc.kind != 0 ? 1 : 0;
    sim.layout = sim.layout_active != 0 ? generate_procgen_layout(desc) : ProcgenLayout{};
}

}  // namespace

void set_arena(ArenaSim& sim, ArenaId arena) {
    // Asking for the current arena changes nothing, so ships, fires and wildlife survive a
    // repeated call. set_arena_procgen has no such check and always reloads.
    if (sim.arena == arena) return;
    sim.arena = arena;
    sim.raid_rivalry = 0;
    sim.procgen_flag = 0;
    if (arena == ArenaId::GraveyardHub) {
        sim.procgen_desc = ProcgenDesc{};
        load_level(sim, sim.procgen_desc);
        sim.island_nodes = generate_island_nodes(kHubWorldSeed, IslandBiome::HomeFjord);
    } else {
        if (!is_sea_arena(arena)) {
            while (!sim.ships.empty()) sim.erase_ship(sim.ships.back().net.ship_id);
            sim.flotsam.clear();
        }
        sim.procgen_desc = default_procgen_for_arena(arena, 0, ProcgenKind::CryptDungeon);
        load_level(sim, sim.procgen_desc);
        sim.island_nodes.clear();
    }
    // Comes after the layout and nodes are replaced, so the rebuild works from the new arena's
    // data.
    sim.rebuild_static_world();
    sim.reset_fire_and_wildlife();
}

void set_arena_procgen(ArenaSim& sim, RegionExtras& x, ArenaId arena, const ProcgenDesc& desc) {
    sim.arena = arena;
    sim.raid_rivalry = 0;
    sim.procgen_desc = desc;
    sim.procgen_flag = arena == ArenaId::PersonalIsland ? 1 : 0;
    // Clears owner and active flag, so configure_personal_island has to be called after this
    // function, not before.
    sim.personal_island = PersonalIslandState{};
    if (arena == ArenaId::BiomeIsland || desc.kind == 3) {
        sim.layout_active = 0;
        sim.layout = ProcgenLayout{};
        // These islands are described by nodes, not a layout. The remainder keeps the biome within
        // 0 to 4: palette 7 gives biome 2.
        sim.island_nodes = generate_island_nodes(desc.seed, static_cast<IslandBiome>(desc.palette % 5));
    } else {
        load_level(sim, desc);
        sim.island_nodes.clear();
    }
    sim.rebuild_static_world();
    sim.reset_fire_and_wildlife();
    ++x.procgen_loads;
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
    // A maximum of 0 is stored as 1, so gate_max_hp never reads zero after this call.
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
