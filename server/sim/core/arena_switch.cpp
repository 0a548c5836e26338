// Switching a region to another arena: everything of the old arena goes (its
// level, bodies, traps, nodes and sub-simulation state), the new level and
// static world are built and every remaining combatant is put on a spawn
// point. Also the arena's exit portal and the region-wide resets.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/collision/crypt_dungeon.h"
#include "shared/world/island_content.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

bool is_sea_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

bool is_dungeon_arena(ArenaId a) {
    const auto v = static_cast<uint8_t>(a);
    return v >= 5 && v <= 8;
}

constexpr Vec3 kDungeonExitPortalPos{0.0f, 0.0f, -8.35f};

// What the hub's strategy stockpile holds once the region is switched to the
// hub with nothing in it (a fortress starts from its own, smaller stock).
constexpr rts::RtsResourceStockpile kHubStartStockpile{120, 80, 40};

// The trail end of a biome island (the hub's own fjord has none: -40.5).
float biome_trail_end(IslandBiome b) {
    return b == IslandBiome::HomeFjord ? -40.5f : island_biome_config(b).trail_end_z;
}

}  // namespace

void ArenaSim::free_reclaimable_slots() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.reclaim_any == 0) continue;
        destroy_bone_bodies(i);
        s.active = 0;
        s.reclaim_any = 0;
    }
}

// The raid and fortress marks, the colosseum match, the severed kelp and
// the blade tracers' cooldowns.
void ArenaSim::reset_arena_bound_state() {
    raid_rivalry = 0;
    fortress.guild_id = 0;
    fortress.gate_fallen = 0;
    fortress.vault_open = 0;
    fortress.vault_plundered = 0;
    fortress_plunders.clear();
    // The brig ids stay: the rebuild erases the brigs they name.
    const uint64_t red = colosseum.red_brig_id;
    const uint64_t blue = colosseum.blue_brig_id;
    colosseum = ColosseumState{};
    mausoleum_lift = MausoleumLiftState{};
    colosseum.red_brig_id = red;
    colosseum.blue_brig_id = blue;
    cut_kelp = procgen::CuttableKelpField{};
    tracer_cooldowns.clear();
}

// The kraken, the elder whale and the whale belly as a new region has them.
// The swing record names arms of the kraken that is being replaced, so it goes too.
void ArenaSim::reset_sea_monsters() {
    kraken = RoamingKrakenSim{};
    elder_whale = ElderWhaleOceanSim{};
    whale_belly = WhaleBellyDelveSim{};
    kraken_swing_hits.clear();
}

void ArenaSim::clear_rts_workers() {
    rts_workers.clear();
    rts_worker_runtime.clear();
    rts_flow_fields.clear();
    rts_authorised.clear();
}

void ArenaSim::set_arena(ArenaId new_arena) {
    if (arena == new_arena) return;
    arena = new_arena;
    procgen_flag = 0;
    reset_arena_bound_state();

    ProcgenLayout level;
    if (new_arena == ArenaId::GraveyardHub) {
        procgen_desc = ProcgenDesc{};
        layout_active = 0;
    } else {
        free_reclaimable_slots();
        if (!is_sea_arena(new_arena)) {
            while (!ships.empty()) erase_ship(ships.back().net.ship_id);
            flotsam.clear();
        }
        procgen_desc = default_procgen_for_arena(new_arena, 0, ProcgenKind::CryptDungeon);
        layout_active = procgen_desc.kind != 0 ? 1 : 0;
        if (layout_active == 1) level = generate_procgen_layout(procgen_desc);
    }
    layout = std::move(level);
    reset_sea_monsters();

    if (new_arena == ArenaId::GraveyardHub) {
        island_nodes = generate_island_nodes(kHubWorldSeed, IslandBiome::HomeFjord);
        if (rts_stockpile == rts::RtsResourceStockpile{}) rts_stockpile = kHubStartStockpile;
    } else if (new_arena == ArenaId::OpenOcean) {
        kraken.reset_for_ocean(kKrakenHome);
        elder_whale.state = 1;
        elder_whale.path_phase = kElderWhaleOceanPhase;
        island_nodes.clear();
        clear_traps();
    } else if (new_arena == ArenaId::GuildFortress || new_arena == ArenaId::PersonalIsland) {
        island_nodes = generate_rts_arena_resource_nodes(new_arena, layout_active == 1 ? &layout : nullptr);
    } else {
        island_nodes.clear();
        clear_traps();
    }
    clear_rts_workers();

    rebuild_static_world();
    reset_fire_and_wildlife();
    respawn_all();
    if (new_arena == ArenaId::WhaleBelly) init_whale_belly_encounter();
}

void ArenaSim::set_arena_procgen(ArenaId new_arena, const ProcgenDesc& desc) {
    arena = new_arena;
    procgen_desc = desc;
    procgen_flag = new_arena == ArenaId::PersonalIsland ? 1 : 0;
    reset_arena_bound_state();
    if (new_arena != ArenaId::GraveyardHub) free_reclaimable_slots();
    personal_island = PersonalIslandNet{};
    // The island's crime marks, mined ore and bunker bell live beside its record and go with it.
    island_mined_ore = 0;
    island_crime_timers.clear();
    bunker_seal_countdown = -1.0f;
    reset_sea_monsters();
    clear_traps();

    if (new_arena == ArenaId::BiomeIsland || desc.kind == 3) {
        layout_active = 0;
        layout = ProcgenLayout{};
        island_nodes = generate_island_nodes(desc.seed, static_cast<IslandBiome>(desc.palette % 5));
    } else {
        layout_active = desc.kind != 0 ? 1 : 0;
        layout = layout_active == 1 ? generate_procgen_layout(desc) : ProcgenLayout{};
        if (new_arena == ArenaId::GraveyardHub) island_nodes = generate_island_nodes(kHubWorldSeed, IslandBiome::HomeFjord);
        else island_nodes = generate_rts_arena_resource_nodes(new_arena, layout_active == 1 ? &layout : nullptr);
    }
    clear_rts_workers();

    rebuild_static_world();
    reset_fire_and_wildlife();
    respawn_all();
    if (new_arena == ArenaId::WhaleBelly) init_whale_belly_encounter();
}

void ArenaSim::set_shortcut_unlocked(bool unlocked) {
    const uint8_t v = unlocked ? 1 : 0;
    if (v == procgen_flag) return;
    procgen_flag = v;
    if (layout_active == 1) rebuild_static_world();
}

Vec3 ArenaSim::exit_portal_pos() const {
    if (arena == ArenaId::BiomeIsland) {
        const IslandBiome b = active_island_biome();
        if (b == IslandBiome::HomeFjord) return Vec3{0.0f, 0.05f, -37.0f};
        return Vec3{0.0f, 0.65f, biome_trail_end(b) + 3.5f};
    }
    return layout_active == 1 ? layout.exit_portal_pos : kDungeonExitPortalPos;
}

bool ArenaSim::is_at_exit_portal(const Vec3& p) const {
    if (arena == ArenaId::BiomeIsland) {
        const IslandBiome b = active_island_biome();
        if (b == IslandBiome::HomeFjord) return false;
        const float t = biome_trail_end(b);
        return std::fabs(p.x) <= 2.6f && p.z >= t + 3.2f && std::fabs(p.y - 0.65f) <= 2.4f;
    }
    if (layout_active == 1) return layout.is_in_exit_portal(p);
    if (is_dungeon_arena(arena)) {
        return std::hypot(p.x - kDungeonExitPortalPos.x, p.z - kDungeonExitPortalPos.z) <= 1.55f &&
               std::fabs(p.y) < 1.4f;
    }
    return false;
}

void ArenaSim::respawn_all() {
    for (LooseProp& p : loose_props) destroy_body(p.body);
    loose_props.clear();
    projectiles.clear();
    for (TempBarrierSlot& b : barriers) destroy_body(b.body);
    barriers.clear();
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        const bool ai = (cf::status_flags(s.state) & cf::kStatusBot) != 0;
        const Vec3 p = s.fixed_respawn == 1 ? s.fixed_respawn_pos : pick_spawn_point(i, ai);
        reset_combatant(i, p);
    }
}

void ArenaSim::remove_all_bots() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || (cf::status_flags(s.state) & cf::kStatusBot) == 0) continue;
        destroy_bone_bodies(i);
        s.reclaim_any = 0;
        s.active = 0;
    }
}

void ArenaSim::clear_traps() {
    for (TrapSlot& t : traps)
        if (t.barrier_body) destroy_body(t.barrier_body);
    traps.clear();
    trap_nets.clear();
}

}  // namespace tw
