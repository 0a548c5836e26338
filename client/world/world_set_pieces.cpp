// The per-frame world geometry (see world_set_pieces.h).
#include "client/world/world_set_pieces.h"

#include "shared/world/terrain_noise.h"

#include "client/mesh/land/biome_island_mesh.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/sea/dolphin_mesh.h"
#include "client/mesh/sea/flotsam_crate.h"
#include "client/mesh/sea/great_whale_mesh.h"
#include "client/mesh/sea/manta_ray_mesh.h"
#include "client/mesh/land/open_ocean.h"
#include "client/mesh/underground/procgen_dungeon_mesh.h"
#include "client/mesh/sea/reef_fauna_mesh.h"
#include "client/mesh/sea/reef_fish_mesh.h"
#include "client/mesh/sea/sea_giants.h"
#include "client/mesh/sea/sunken_wreck_mesh.h"
#include "client/mesh/sea/ship_assembly.h"
#include "shared/protocol/resource_node_net.h"

#include "client/world/instance_streaming.h"
#include "client/world/world_buildings.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/collision/procgen_layout.h"

#include <algorithm>
#include <cmath>

namespace tw {

// Ages the cut pieces, lets them rise and drops the expired ones in a single pass. Survivors are
// packed to the front in their old order; `kept` never passes `i`, so no unread record is
// overwritten.
void age_cut_kelp(procgen::CuttableKelpField& field, float d) {
    // A non-finite step becomes 0, a negative one is clamped to 0, and a long frame counts as
    // kMaxWorldStep_s at most.
    const float step = std::isfinite(d) ? std::clamp(d, 0.0f, kMaxWorldStep_s) : 0.0f;
    if (!(step > 0.0f)) return;
    const size_t n = field.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        procgen::KelpCutRecord r = field.records[i];
        // The most the piece may rise: from the middle of the severed part up to kKelpFloatDepth_m
        // below y = 0, or 0 if it is already higher. Were the float depth 1 and the mid share 0.5,
        // a base at y -10 cut at 2 with 4 severed would have its middle at -6 and could rise 5.
        const float top = std::max(-kKelpFloatDepth_m - (r.base.y + r.cut_height + kKelpSeveredMidShare * r.severed_length),
                                   0.0f);
        // The inner max stops a piece that has already drifted past `top` from being pulled back
        // down; it just stays where it is.
        r.drift = std::min(r.drift + kKelpRiseRate_mps * step, std::max(top, r.drift));
        r.age += step;
        if (r.age > kKelpRegrow_s) continue;
        field.records[kept++] = r;
    }
    field.count = static_cast<uint32_t>(kept);
}

void step_quintain_spin(QuintainSpin& q, float d) {
    const float step = std::isfinite(d) ? std::clamp(d, 0.0f, kMaxWorldStep_s) : 0.0f;
    // The drag is linear in the step, so without the floor at 0 a large step could turn the spin
    // backwards.
    const float keep = std::max(1.0f - kQuintainSpinDrag * step, 0.0f);
    for (int i = 0; i < kQuintainCount; ++i) {
        float& rate = q.rate[static_cast<size_t>(i)];
        float& angle = q.angle[static_cast<size_t>(i)];
        // Written as a negated comparison so that a NaN rate also lands here and is reset to 0.
        // The quintain keeps the angle it stopped at.
        if (!(std::fabs(rate) > kQuintainRestRate)) {
            rate = 0.0f;
            continue;
        }
        angle = wrap_angle(angle + rate * step);  // a non-finite angle becomes 0
        // Slowed after the turn, so this step's angle uses the rate from before the drag.
        rate *= keep;
    }
}

// Up here the frame leaves out ships, flotsam, the kraken, wrecks and megafauna. Both limits are
// strict and both must hold, so a high point on the other side in z does not count.
bool on_hub_high_ground(ArenaId arena, const Vec3& p) {
    return arena == ArenaId::GraveyardHub && p.y > kHubHighGroundY_m && p.z < kHubHighGroundZ_m;
}

bool island_biome_arena(ArenaId arena) { return arena_has_ships(arena) && arena != ArenaId::GraveyardHub; }

bool ladder_drawn(const LadderDef& l, const Vec3& reference) {
    // The negated form also rejects a ladder whose height is NaN.
    if (!(l.top_y - l.base.y >= kLadderMinHeight_m)) return false;
    // Measured to the foot of the ladder, not its nearest point, and compared as squares to spare
    // the root.
    return length_sq(l.base - reference) <= kLadderDrawRange_m * kLadderDrawRange_m;
}

// Gives 0 when there is no warrior, when he is aboard no ship, when his ship is not in the list,
// or when he is not at its helm. The test for a non-zero helmsman keeps an empty helm from
// matching an entity id of 0.
uint64_t own_helm_ship(const std::vector<ShipState>& ships, const CombatantState* own) {
    if (own == nullptr || own->parent_ship_id == 0) return 0;
    for (const ShipState& s : ships)
        if (s.ship_id == own->parent_ship_id)
            return s.helmsman_id != 0 && s.helmsman_id == own->entity_id ? s.ship_id : 0;
    return 0;
}

// Pairs each cache pass with the pieces it should emit, so that what one pass stores is not
// emitted again by the frame that uses it. For example, BuildBuildings takes only destructible
// pieces and BuildingsCached leaves exactly those out. A value outside the cases filters nothing.
MeshFilterMode filter_for_cache_pass(CachePassMode mode) {
    switch (mode) {
        case CachePassMode::EmitAll: return MeshFilterMode::All;
        case CachePassMode::BuildStaticScene: return MeshFilterMode::StaticOnly;
        case CachePassMode::StaticAndBuildingsCached: return MeshFilterMode::DynamicOnly;
        case CachePassMode::BuildBuildings: return MeshFilterMode::DestructibleOnly;
        case CachePassMode::BuildingsCached: return MeshFilterMode::NoDestructible;
    }
    return MeshFilterMode::All;
}

void add_island_ground_for_pass(MeshBatch& b, const std::vector<ResourceNodeNet>& nodes, float time_s) {
    // Biome and seed come from the batch, not from the frame's inputs, so they have to be set on
    // the batch before this runs.
    ProcgenDesc desc;
    desc.palette = static_cast<uint8_t>(b.island_biome);
    desc.seed = b.island_seed;
    b.filter_mode = static_cast<uint8_t>(filter_for_cache_pass(b.cache_pass_mode));
    b.add_biome_island(desc, nodes, time_s);
    // Put back to All so that pieces added later in the frame are not filtered by this pass.
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::All);
}

// The generated level under the pass's filter: the building rebuild keeps
// only building pieces, the frame the rest (the builder raises no scope).
// Beside a static scene that holds the level's still geometry the frame
// keeps the flames and adds the pieces that move without a scope.
void add_dungeon_for_pass(MeshBatch& b, const SetPieceInputs& in) {
    b.filter_mode = static_cast<uint8_t>(filter_for_cache_pass(b.cache_pass_mode));
    const bool island = in.drawn != nullptr && in.drawn->has_personal_island != 0;
    // The snapshot's blocks are lent to the batch for the builder call only. They are set to null
    // afterwards so that the batch keeps no pointer into a snapshot that may be gone by the next
    // frame.
    b.personal_island = island ? &in.drawn->personal_island : nullptr;
    const bool belly = in.drawn != nullptr && (in.drawn->optional_blocks & kOptWhaleBelly) != 0;
    b.whale_belly_state = belly ? &in.drawn->whale_belly : nullptr;
    // `in.layout` is dereferenced unchecked; add_frame_world_mesh calls here only when it is
    // non-null.
    b.add_procgen_dungeon(*in.layout, in.arena, in.time_s, in.portal_unsealed, in.gates_open);
    b.personal_island = nullptr;
    b.whale_belly_state = nullptr;
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::All);
    if (b.cache_pass_mode == CachePassMode::StaticAndBuildingsCached)
        add_procgen_dungeon_moving(b, *in.layout, in.arena, in.time_s, in.portal_unsealed);
}

void copy_hub_inputs(MeshBatch& b, const WorldSnapshotMsg* previous, const WorldSnapshotMsg* drawn, float alpha) {
    // Everything is reset first, so a frame without a snapshot shows the resting state and not
    // values left from an earlier one. That includes the quintain angles, which the caller has to
    // set after this call.
    b.mausoleum_lift_pos = 0;
    b.colosseum_flood_level = 0;
    b.colosseum_gate_flag = 0;
    b.colosseum_sluice_open = 0;
    b.colosseum_wave_mode = 0;
    b.tourney_station_flag = 0;
    b.quintain_yaw = {};
    if (drawn == nullptr) return;
    const ColosseumSnapshotView now = unpack_colosseum_view(drawn->structure_values);
    // Without an earlier snapshot both ends of the blend are the same, so the lift stands at its
    // current level.
    const ColosseumSnapshotView before =
        previous != nullptr ? unpack_colosseum_view(previous->structure_values) : now;
    // A non-finite alpha counts as 1, which is the drawn snapshot itself.
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    // Only the lift is blended; flood, gate, sluice and waves are taken from the drawn snapshot as
    // they are. A lift going from 100 to 200 at alpha 0.25 gives 125.
    const float lift = static_cast<float>(before.lift_level) +
                       (static_cast<float>(now.lift_level) - static_cast<float>(before.lift_level)) * a;
    b.mausoleum_lift_pos = static_cast<uint8_t>(std::clamp(std::lround(lift), 0l, 255l));
    b.colosseum_flood_level = now.water_level;
    b.colosseum_gate_flag = now.match_state == kColosseumMatchRunning ? 1 : 0;
    // The scale is turned round: floor doors at 0 give a sluice of 255, and doors at 255 give 0.
    b.colosseum_sluice_open = static_cast<uint8_t>(255 - now.floor_doors);
    b.colosseum_wave_mode = now.wave_pattern;
    b.tourney_station_flag = (drawn->region_flags & kRegionTourneyStation) != 0 ? 1 : 0;
}

std::array<float, kSnapshotDoorCount> blend_door_swings(const WorldSnapshotMsg* previous, const WorldSnapshotMsg* drawn,
                                                        float alpha) {
    std::array<float, kSnapshotDoorCount> out{};
    if (drawn == nullptr) return out;
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    for (int i = 0; i < kSnapshotDoorCount; ++i) {
        const float now = drawn->door_angles[i];
        const float before = previous != nullptr ? previous->door_angles[i] : now;
        // A plain linear blend that takes no short way round a full turn: 0.2 to 0.6 at alpha 0.5
        // gives 0.4.
        out[static_cast<size_t>(i)] = before + (now - before) * a;
    }
    return out;
}

void copy_door_inputs(MeshBatch& b, const WorldSnapshotMsg* previous, const WorldSnapshotMsg* drawn, float alpha) {
    static_assert(kBatchDoorAngleCount == kSnapshotDoorCount, "the batch keeps one angle a snapshot door");
    // Cleared before the null check, so without a snapshot every door has angle 0 and no barred
    // flag.
    b.door_angles = {};
    b.door_barred_mask = 0;
    if (drawn == nullptr) return;
    const std::array<float, kSnapshotDoorCount> swings = blend_door_swings(previous, drawn, alpha);
    for (int i = 0; i < kBatchDoorAngleCount; ++i) b.door_angles[static_cast<size_t>(i)] = swings[static_cast<size_t>(i)];
    // Flags cannot be blended, so they switch with the drawn snapshot while the angles still move
    // towards it.
    b.door_barred_mask = drawn->door_flags;
}

// The two arenas left out are drawn by builders of their own, add_open_ocean and add_biome_island.
bool courtyard_arena(ArenaId arena) { return arena != ArenaId::OpenOcean && arena != ArenaId::BiomeIsland; }

bool hub_scene_arena(ArenaId arena) {
    switch (arena) {
        case ArenaId::TempleCourtyard:
        case ArenaId::ForestVoid:
        case ArenaId::EmptyCryptCell:
        case ArenaId::PersonalCrypt:
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether:
        case ArenaId::OpenOcean:
        case ArenaId::BiomeIsland: return false;
        // An arena not listed above counts as a hub scene, so a new one without it has to be added
        // to the list.
        default: return true;
    }
}

bool pairing_tablet_drawn(ArenaId arena, bool in_generated_level, bool studio_preview, bool vr) {
    return vr && arena == ArenaId::GraveyardHub && !in_generated_level && !studio_preview;
}

// Returns false with the batch untouched for an arena that has its own builder, otherwise the
// dispatcher's answer. The filter applies to this one call and is back at All on return.
bool add_arena_courtyard_for_pass(MeshBatch& b, ArenaId arena, float time_s, bool level_flag,
                                  const std::vector<ResourceNodeNet>& nodes) {
    if (!courtyard_arena(arena)) return false;
    b.filter_mode = static_cast<uint8_t>(filter_for_cache_pass(b.cache_pass_mode));
    const bool drawn = b.add_arena_courtyard(arena, time_s, level_flag, nodes);
    b.filter_mode = static_cast<uint8_t>(MeshFilterMode::All);
    return drawn;
}

void add_graveyard_hub_for_pass(MeshBatch& b, const std::vector<ResourceNodeNet>& nodes, float time_s) {
    add_arena_courtyard_for_pass(b, ArenaId::GraveyardHub, time_s, false, nodes);
}

namespace {

// The drawn snapshot's kraken record while it is carried and drawn, else none.
const RoamingKrakenNet* frame_kraken(const SetPieceInputs& in) {
    if (!in.kraken || in.drawn == nullptr || (in.drawn->optional_blocks & kOptKraken) == 0) return nullptr;
    return &in.drawn->kraken;
}

// The result points into the drawn snapshot and is valid only as long as that is. Unlike the
// kraken, the whale has no switch in the inputs to leave it out.
const ElderWhaleOceanNet* frame_elder_whale(const SetPieceInputs& in) {
    if (in.drawn == nullptr || (in.drawn->optional_blocks & kOptElderWhale) == 0) return nullptr;
    return &in.drawn->elder_whale;
}

}  // namespace

void add_coastal_ships(MeshBatch& b, const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                       const SetPieceInputs& in) {
    add_snapshot_ships(b, ships, in.time_s, in.wind.dir, in.own_ship, in.ship_parts);
    add_snapshot_flotsam(b, crates, in.time_s, in.wind.dir, in.wind.strength);
    add_snapshot_kraken(b, frame_kraken(in), ships, in.time_s, in.kraken_span);
}

// The result keeps pointers to both lists and into the snapshot, so it must not outlive them;
// add_frame_world_mesh uses it within a single call.
OpenOceanInputs open_ocean_inputs(const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                                  const SetPieceInputs& in) {
    OpenOceanInputs o;
    o.ships = &ships;
    o.crates = &crates;
    o.time = in.time_s;
    o.camera = in.camera;
    o.wind_dir = in.wind.dir;
    o.wind_strength = in.wind.strength;
    o.own_ship_id = in.own_ship;
    o.ship_parts = in.ship_parts;
    o.islands_in_buffer = in.ocean_islands_in_buffer;
    o.kraken = frame_kraken(in);
    o.kraken_span = in.kraken_span;
    o.elder_whale = frame_elder_whale(in);
    // Without a snapshot the isle and beacon fields keep their defaults.
    if (in.drawn != nullptr) {
        const WorldSnapshotMsg& s = *in.drawn;
        o.isle_on = s.chart_pin_active != 0;
        o.isle_cx = s.chart_pin_x, o.isle_cz = s.chart_pin_z;
        o.beacon_on = s.sky_beacon_active != 0;
        o.beacon_kind = s.sky_beacon_kind;
        o.beacon_cx = s.sky_beacon_cell_x, o.beacon_cz = s.sky_beacon_cell_z;
    }
    return o;
}

void add_frame_world_mesh(MeshBatch& b, const SetPieceInputs& in) {
    // Static, so the references and the pointers built from them stay valid when the frame has no
    // ships or no snapshot.
    static const std::vector<ShipState> kNoShips;
    static const std::vector<FlotsamCrateNet> kNoCrates;
    const std::vector<ShipState>& ships = in.ships != nullptr ? *in.ships : kNoShips;
    const std::vector<FlotsamCrateNet>& crates = in.drawn != nullptr ? in.drawn->flotsam : kNoCrates;
    // The high ground hides the traffic only once the warrior's position is known; until then it
    // is drawn.
    const bool ships_here = arena_has_ships(in.arena) && !(in.player_known && on_hub_high_ground(in.arena, in.player));
    // The warriors of the drawn snapshot: a vault chest lifts its lid for
    // one bursting from it (no snapshot: every chest stays shut).
    b.snapshot_combatants = in.drawn != nullptr ? &in.drawn->combatants : nullptr;
    if (in.arena == ArenaId::OpenOcean) {
        // The sea, its islands and its traffic: the ocean has no fixed
        // colliders of its own (the region collides with none there).
        add_open_ocean(b, open_ocean_inputs(ships, crates, in));
        // Ships, crates and kraken already went in with the ocean's inputs. Going on would run the
        // arena builders as well and could add the traffic a second time.
        return;
    }
    if (in.in_generated_level && in.layout != nullptr) {
        add_dungeon_for_pass(b, in);
    } else {
        static const std::vector<ResourceNodeNet> kNoNodes;
        const std::vector<ResourceNodeNet>& nodes = in.drawn != nullptr ? in.drawn->resource_nodes : kNoNodes;
        // Door and hub state reaches the arena builder through fields of the batch, not arguments,
        // so it is copied before the builder runs.
        copy_door_inputs(b, in.previous, in.drawn, in.alpha);
        // The personal crypt's lift is the mausoleum lift's lower end.
        if (in.arena == ArenaId::PersonalCrypt || in.arena == ArenaId::GraveyardHub)
            copy_hub_inputs(b, in.previous, in.drawn, in.alpha);
        // Must follow copy_hub_inputs, which zeroes these angles.
        if (in.arena == ArenaId::GraveyardHub) b.quintain_yaw = in.quintain_yaw;
        if (in.arena == ArenaId::BiomeIsland) {
            // The island's own builder draws all of it, buildings and nodes too.
            add_island_ground_for_pass(b, nodes, in.time_s);
        } else {
            // Every fixed arena through the dispatcher, a dungeon room's
            // portal by the level flag. A generated level's arena whose
            // layout is not there yet, and an arena value no builder
            // knows, collide with the hub's boxes, so they draw the hub's
            // scene over that list rather than an empty world.
            add_arena_courtyard_for_pass(b, in.arena, in.time_s, in.portal_unsealed, nodes);
        }
    }
    // The traffic is added under EmitAll whatever pass the frame is in, and the pass is then
    // restored for what the caller adds next.
    const CachePassMode keep = b.cache_pass_mode;
    b.cache_pass_mode = CachePassMode::EmitAll;
    const RoamingKrakenNet* kraken = frame_kraken(in);
    // A kraken record that is carried but not visible is no reason by itself to add the traffic.
    if (ships_here && (!ships.empty() || !crates.empty() || (kraken != nullptr && kraken->visible != 0)))
        add_coastal_ships(b, ships, crates, in);
    b.cache_pass_mode = keep;
}

// Writes `biome` and `seed` only when it returns true. The hub uses its own fixed pair and ignores
// the region's.
bool sunken_wreck_params(ArenaId arena, IslandBiome region_biome, uint64_t region_seed, IslandBiome& biome,
                         uint64_t& seed) {
    if (arena == ArenaId::GraveyardHub) {
        biome = IslandBiome::HomeFjord;
        seed = kHomeFjordSeed;
        return true;
    }
    if (arena != ArenaId::OpenOcean && arena != ArenaId::BiomeIsland && arena != ArenaId::GuildFortress &&
        arena != ArenaId::PersonalIsland)
        return false;
    // The remainder brings any byte into the range of known biomes: were there 5, a value of 7
    // would become 2. The seed is derived from the wrapped biome, so this comes first.
    biome = static_cast<IslandBiome>(static_cast<uint8_t>(region_biome) % kRegionBiomeCount);
    seed = island_effective_seed(region_seed, biome);
    return true;
}

// The reuse flag is cleared ahead of both early returns, so they leave it false too. The result is
// 0 for those returns, otherwise what the wreck builder reports.
int add_sunken_wrecks(MeshBatch& b, const SetPieceInputs& in) {
    // A frame that draws no sea floor is not the kept one: the held sea
    // floor must not stand in for it.
    if (in.sea_floor != nullptr) in.sea_floor->same = false;
    IslandBiome biome{};
    uint64_t seed = 0;
    if (!sunken_wreck_params(in.arena, in.biome, in.seed, biome, seed)) return 0;
    // The viewpoint is the warrior once known, else the camera; the hub's
    // high ground leaves the wrecks out for either.
    const Vec3 view = in.player_known ? in.player : in.camera;
    if (on_hub_high_ground(in.arena, view)) return 0;
    return append_sunken_wrecks_to_mesh(b, in.arena, biome, seed, view, in.sea_floor);
}

// `scratch` belongs to the caller, so its storage can be reused from frame to frame. The result
// counts only the ladders drawn, not those skipped as too short or too far.
int add_world_ladders(MeshBatch& b, const SetPieceInputs& in, std::vector<LadderDef>& scratch) {
    const IslandBiome biome = in.arena == ArenaId::BiomeIsland ? in.biome : IslandBiome::HomeFjord;
    collect_arena_ladders(in.arena, biome, in.ships, scratch);
    const Vec3 reference = in.player_known ? in.player : in.camera;
    int drawn = 0;
    for (const LadderDef& l : scratch) {
        if (!ladder_drawn(l, reference)) continue;
        // Takes x and z from the foot, so every ladder is drawn upright.
        const Vec3 top{l.base.x, l.top_y, l.base.z};
        // Widened from the half width but never below the minimum, so a very narrow ladder can
        // still be seen.
        const float width = std::max(kLadderWidthScale * l.half_width, kLadderMinWidth_m);
        b.add_climbable_ladder(l.base, top, l.normal, width, ladder_is_metal(in.arena, l));
        ++drawn;
    }
    return drawn;
}

bool ladder_is_metal(ArenaId arena, const LadderDef& ladder) {
    return arena == ArenaId::GraveyardHub && ladder.base.y > kHubMetalLadderFoot_m;
}

// Judged by the camera alone, while the ships and wrecks go by the warrior when he is known.
bool megafauna_drawn(ArenaId arena, const Vec3& camera) {
    return arena_has_ships(arena) && !on_hub_high_ground(arena, camera);
}

namespace {

// The frame's cached swimmers, and the camera itself when it is under water.
void copy_frame_swimmers(const MegafaunaInputs& in, MegafaunaScratch& s) {
    // Assigning replaces the list only when there are cached swimmers. Without this clear, a null
    // `swimmers` would let the camera's entry pile up, as two callers fill the list in one frame.
    s.fish_swimmers.clear();
    if (in.swimmers != nullptr) s.fish_swimmers.assign(in.swimmers->begin(), in.swimmers->end());
    if (in.camera.y < kReefFishCameraSwimmer_m) s.fish_swimmers.push_back(in.camera);
}

// Each instance meshed into the scratch list and appended as its own range.
template <class Instance, class Build>
int append_each(MeshBatch& b, const std::vector<Instance>& list, MegafaunaScratch& s, float bound_share,
                Build build) {
    for (const Instance& a : list) {
        // Emptied for each instance, so that every appended range holds exactly one mesh.
        s.verts.clear();
        build(a, s.verts);
        // The bound grows with the instance: a share of 1.5 and a size of 2 give 3. A mesh that
        // reaches further out needs a larger share.
        b.append_cached_range(s.verts, a.position, bound_share * a.size, false, true);
    }
    return static_cast<int>(list.size());
}

}  // namespace

int add_reef_life(MeshBatch& b, const MegafaunaInputs& in, IslandBiome biome, uint64_t seed, MegafaunaScratch& s) {
    // Cleared ahead of the height test, so a camera above the ceiling leaves empty lists and not
    // the last call's creatures.
    s.bivalves.clear(), s.octopuses.clear(), s.jellies.clear(), s.crustaceans.clear(), s.seahorses.clear();
    if (!(in.camera.y < procgen::kReefLifeCameraCeiling_m)) return 0;
    // Has to come before the evaluators, which are handed `s.fish_swimmers`.
    copy_frame_swimmers(in, s);
    procgen::evaluate_reef_bivalves(in.arena, biome, seed, in.time_s, in.camera, s.fish_swimmers, in.tier, in.vr,
                                    s.bivalves);
    procgen::evaluate_reef_octopuses(in.arena, biome, seed, in.time_s, in.camera, s.fish_swimmers, in.tier, in.vr,
                                     s.octopuses);
    procgen::evaluate_medusa_jellyfish(in.arena, biome, seed, in.time_s, in.camera, in.tier, in.vr, s.jellies);
    int drawn = append_each(b, s.bivalves, s, kBivalveBoundShare, build_reef_bivalve_mesh);
    drawn += append_each(b, s.octopuses, s, kOctopusBoundShare, build_octopus_mesh);
    drawn += append_each(b, s.jellies, s, kJellyBoundShare, build_medusa_jelly_mesh);
    // Low tier and the headset stop after bivalves, octopuses and jellyfish. That is why the two
    // evaluators below can pass false for the headset.
    if (in.tier == GraphicsTier::Low || in.vr) return drawn;
    procgen::evaluate_benthic_crustaceans(in.arena, biome, seed, in.time_s, in.camera, s.fish_swimmers, in.tier,
                                          false, s.crustaceans);
    procgen::evaluate_reef_seahorses(in.arena, biome, seed, in.time_s, in.camera, in.tier, false, s.seahorses);
    drawn += append_each(b, s.crustaceans, s, kCrustaceanBoundShare, build_crustacean_mesh);
    drawn += append_each(b, s.seahorses, s, kSeahorseBoundShare, build_seahorse_mesh);
    return drawn;
}

int add_distinct_reef_fish(MeshBatch& b, const MegafaunaInputs& in, IslandBiome biome, uint64_t seed,
                           MegafaunaScratch& s) {
    if (!(in.camera.y < kReefFishCameraCeiling_m)) return 0;
    copy_frame_swimmers(in, s);
    // The headset's fewer balls, as the instance batch draws the fish round
    // these.
    procgen::evaluate_reef_fish_baitballs(in.arena, biome, seed, in.time_s, in.camera, s.fish_swimmers, in.tier, in.vr,
                                          s.fish);
    int drawn = 0;
    for (const procgen::ReefFishInstance& f : s.fish) {
        // The limit counts fish drawn, not fish looked at, so common and distant ones use up none
        // of it. Fish are taken in list order, not nearest first.
        if (drawn >= kMaxDistinctReefFish) break;
        if (f.species == procgen::kReefFishCommon) continue;
        if (length_sq(f.position - in.camera) > kDistinctReefFishRange_m * kDistinctReefFishRange_m) continue;
        s.verts.clear();
        build_distinct_reef_fish_mesh(f, s.verts);
        b.append_cached_range(s.verts, f.position, kDistinctReefFishBoundShare * f.size, false, true);
        ++drawn;
    }
    return drawn;
}

// Adds dolphins, rays, whales, reef life and distinct fish in that order and returns how many were
// appended. The four lists cleared at the top are empty after an early return; otherwise they
// still hold this frame's instances for the caller.
int add_marine_megafauna(MeshBatch& b, const MegafaunaInputs& in, MegafaunaScratch& s) {
    s.whales.clear();
    s.rays.clear();
    s.fish.clear();
    s.dolphins.clear();
    if (!megafauna_drawn(in.arena, in.camera)) return 0;
    IslandBiome biome{};
    uint64_t seed = 0;
    // Supplies the biome and seed for everything below; the region's own values are not used past
    // this point.
    if (!underwater_site(in.arena, in.biome, in.seed, biome, seed)) return 0;
    procgen::evaluate_great_whales(in.arena, biome, seed, in.time_s, in.camera, in.tier, in.vr, s.whales, nullptr,
                                   in.ships, false);
    procgen::evaluate_giant_manta_rays(in.arena, biome, seed, in.time_s, in.camera, in.tier, in.vr, s.rays);
    int drawn = 0;
    // One buffer serves every mesh in turn. Clearing a vector keeps its capacity, so after this it
    // grows only for a mesh larger than the reserve.
    s.verts.reserve(kSeaGiantScratchVertices);
    // Dolphins ride the ships' bows or idle; the frame has no memory of players.
    static const std::vector<ShipState> kNoDolphinShips;
    procgen::evaluate_bow_riding_dolphins(in.arena, biome, seed, in.time_s, in.camera,
                                          in.ships != nullptr ? *in.ships : kNoDolphinShips, in.tier, in.vr, s.dolphins,
                                          nullptr, nullptr, false);
    for (const procgen::DolphinInstance& d : s.dolphins) {
        s.verts.clear();
        build_dolphin_mesh(d, s.verts);
        b.append_cached_range(s.verts, d.position, kDolphinBoundShare * d.size, false, true);
        ++drawn;
    }
    // Rays and whales are written out because append_each reads `position` and `size`, while these
    // carry `pos` with `span` or `length`.
    for (const procgen::MantaRayInstance& r : s.rays) {
        s.verts.clear();
        build_manta_ray_mesh(r, s.verts);
        b.append_cached_range(s.verts, r.pos, kMantaRayBoundShare * r.span, false, true);
        ++drawn;
    }
    for (const procgen::GreatWhaleInstance& w : s.whales) {
        s.verts.clear();
        build_great_whale_mesh(w, s.verts);
        b.append_cached_range(s.verts, w.pos, kGreatWhaleBoundShare * w.length, false, true);
        ++drawn;
    }
    // This and the fish below have camera height limits of their own and add 0 above them, even
    // when whales or dolphins were drawn.
    drawn += add_reef_life(b, in, biome, seed, s);
    drawn += add_distinct_reef_fish(b, in, biome, seed, s);
    return drawn;
}

}  // namespace tw
