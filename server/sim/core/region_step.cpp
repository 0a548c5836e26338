// The region tick: one fixed step of 1/60 s, every sub-step in its order.
// Later sub-steps read what earlier ones wrote in the same tick: movement
// before poses, poses before hits, hits before the physics step, the physics
// step before the interactions that read resting positions.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/pose_state_fields.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/martial/sling_shot.h"
#include "shared/scene/water_column.h"

namespace tw {

namespace {

// Far above the largest contact distance the separation can ask for, (2.8 + 2.8) * 0.36 = 2.016 m.
// Separation compares only members of the same island, so two combatants who can touch must share
// one.
constexpr float kIslandRadius_m = 32.0f;
// Pose jobs per lane: a few runs each, so a lane that starts late still finds work.
constexpr size_t kPoseJobsPerLane = 3;

// Severed kelp.
constexpr float kKelpRisePerTick_m = 0.024166668f;
constexpr float kKelpMaxAge_s = 90.0f;

// Loose-prop floors.
constexpr float kPropMinRadius_m = 0.08f;
constexpr float kPropWallSkin_m = 0.05f;
constexpr int kPropWallPasses = 2;
constexpr float kPropWallNormalLimit = 0.52f;
// Smaller corrections are not written back, so a prop that rests undisturbed does not have its
// body transform set every tick.
constexpr float kPropMoveEpsilon_m = 1e-4f;

// Loose props in water.
constexpr float kWaterSteerHorizontal = 0.06333333f;
constexpr float kWaterSteerVertical = 0.041666668f;
// Gained per tick, 12.5 m/s for each second; a prop at rest under water reaches kBuoyancyMaxRise
// on its 16th tick.
constexpr float kBuoyancyRisePerTick = 0.20833334f;
constexpr float kBuoyancyMaxRise = 3.2f;
constexpr float kWaterCarryAbove_m = 0.22f;
constexpr float kWaterRiseDepth_m = 0.06f;
constexpr float kBrandQuenchAbove_m = 0.08f;
constexpr float kBrandIgniteAbove_m = 0.65f;
constexpr float kBrandIgniteYoungAge_s = 0.12f;

// Flotsam drift.
constexpr float kFlotsamFallTurnPerTick = 0.019166667f;
constexpr float kFlotsamDriftTurnPerTick = 0.0058333334f;
constexpr float kFlotsamCurrentShare = 0.88f;
constexpr float kFlotsamFloatBand_m = 0.65f;

// 0.08 per second, so an alarm level of 1.0 takes 750 ticks, or 12.5 s, to fade out.
constexpr float kAlarmFallPerTick = 0.0013333333f;

// Arenas whose ship steps run only while the ships list is not empty; OpenOcean is tested apart
// and runs them regardless.
bool is_sea_ship_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::BiomeIsland || a == ArenaId::GuildFortress ||
           a == ArenaId::PersonalIsland;
}

// The burning case comes first, so a pinned brand that burns gets the burning lifetime. When
// burn_s reaches 0 the limit changes at once while age_s runs on from the spawn, so the prop may
// be removed that same tick.
float lifetime_of(const ArenaSim::LooseProp& p) {
    if (p.net.kind == kPropBurningBrand && p.burn_s > 0.0f) return kPropLifetimeBurning_s;
    if (p.pinned != 0) return kPropLifetimePinned_s;
    return kPropLifetime_s;
}

}  // namespace

void ArenaSim::step() {
    const float dt = kRegionDt;
    // Advanced before everything else: ghost expiry, the brand ignition rhythm and the other
    // sub-steps all see the new number.
    tick += 1;
    expire_ghosts();
    age_cut_kelp();
    if (arena == ArenaId::GraveyardHub) step_hub_colosseum_and_forest_trap(dt);
    step_quest_contraption_and_interactions(dt);
    const bool ships_step = arena == ArenaId::OpenOcean || (is_sea_ship_arena(arena) && !ships.empty());
    if (ships_step) step_ocean_ships();
    if (kraken.state != 0 || elder_whale.state != 0) step_ocean_megafauna();
    if (arena == ArenaId::WhaleBelly && whale_belly.state != 0) step_whale_belly_hazards();
    step_monster_alife_and_flow_fields();

    // Built from the positions before movement and used twice, by the bot pass and, after
    // movement, by the separation. Members may have moved or left by then, so both passes test the
    // active flag again.
    partition_combat_islands();
    step_ai_bots_pass();
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (slots[static_cast<size_t>(i)].active == 1) step_mover_and_combat(i);
    }
    step_riderless_mounts();
    separate_and_pose_pass();
    // The bone bodies take the poses just computed, so this has to stay after the pose pass and
    // before the physics step.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (slots[static_cast<size_t>(i)].active == 1) sync_bone_bodies(i, poses[static_cast<size_t>(i)]);
    }

    step_blade_clashes();
    step_spear_brace_impales();
    step_jousting_lance_impacts();
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        // A combatant outside Release forgets which kraken hits its swing has made, so the next
        // swing starts with an empty record. This happens before the blade check below reads it.
        if (s.state.phase != CombatPhase::Release) kraken_swing_hits.erase(s.state.entity_id);
        const SkeletonPose& pose = poses[static_cast<size_t>(i)];
        step_blade_tracers(i, pose);
        check_blade_against_kraken_and_whale(i, pose);
        step_kick_check(i, pose);
    }
    step_projectiles_and_barriers();

    step_physics();
    floor_loose_props();
    // The condition is tested afresh instead of reusing ships_step, because the ships list may
    // have changed since the start of the tick.
    if (arena == ArenaId::OpenOcean || (is_sea_ship_arena(arena) && !ships.empty())) sync_ocean_ships_post_step();

    press_mount_and_doors();
    if (!hinged_doors.empty()) step_hinged_doors();
    step_pet_menagerie(false);
    press_tourney_rack_and_banner();
    press_colosseum_controls();
    press_war_room_and_seats();
    count_down_tracer_cooldowns();
    press_resource_turn_in();
    press_resource_nodes();
    press_sealed_tomb();
    press_guild_fortress();
    handle_bucket_requests();
    press_help_and_pets();
    press_graft_and_bone_club();
    press_hub_teleports_and_ropes();
    press_ship_and_vault();
    press_salvage_and_ranged();
    press_ground_loot();
    press_fallback();

    step_fire_and_regrowth();
    step_wildlife();
    step_personal_island(dt);
    step_rts_workers(dt);
    step_traps(dt);
    step_action_physics(dt);
    // Workers' repairs, fires and deliveries change buildings too: their
    // solid parts follow before the next tick moves anyone against them.
    sync_dirty_destructible_buildings(true);
    step_first_rise_onboarding(dt);
    step_summon_plates(dt);
    settle_alarm();
    step_loose_props();
    drift_flotsam();
    step_swing_hit_timers();
}

void ArenaSim::expire_ghosts() {
    // Ticks passed since the last refresh, in the counter's own wrapping
    // arithmetic, so a ghost last seen just before the counter wraps still
    // goes 19 ticks later instead of never.
    const uint32_t now = tick;
    // The lambda works on the unsigned difference: last seen at 4294967294 with tick now 5 gives
    // 7, not a huge or negative number. A ghost whose age equals the lifetime exactly is still
    // kept.
    std::erase_if(ghost_combatants, [now](const auto& kv) {
        return static_cast<uint32_t>(now - kv.second.last_seen_tick) > kGhostLifetimeTicks;
    });
    std::erase_if(ghost_ships, [now](const auto& kv) {
        return static_cast<uint32_t>(now - kv.second.last_seen_tick) > kGhostLifetimeTicks;
    });
}

// Lets severed pieces float up, ages them and compacts the record array in place. Survivors keep
// their order.
void ArenaSim::age_cut_kelp() {
    const size_t n = cut_kelp.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        procgen::KelpCutRecord r = cut_kelp.records[i];
        // The most a piece may drift so that a point 35 % along its severed length stops 0.15 m
        // below height zero. With base.y -6, cut_height 1 and length 2 that point starts at -4.3,
        // so the cap is 4.15 m, reached after 172 ticks. A point already higher gives 0 and the
        // piece stays put.
        const float cap = std::max(-0.15f - (r.base.y + r.cut_height + 0.35f * r.severed_length), 0.0f);
        if (r.drift < cap) r.drift = std::min(r.drift + kKelpRisePerTick_m, cap);
        r.age += kRegionDt;
        if (r.age > kKelpMaxAge_s) continue;
        // kept never exceeds i, so this write cannot overrun a record that is still to be read. An
        // expired record is dropped by not being copied.
        cut_kelp.records[kept++] = r;
    }
    cut_kelp.count = static_cast<uint32_t>(kept);
}

// Gathers the active slots in ascending order with their world positions, not state.pos, which can
// be relative to something the combatant stands on.
void ArenaSim::partition_combat_islands() {
    island_inputs_.clear();
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1) island_inputs_.emplace_back(i, combatant_world_pos(s.state));
    }
    // Into the reused list (no allocation once warm); entries past the count are spares.
    island_count_ = SpatialIslandPartitioner::partition_into(island_inputs_, kIslandRadius_m, islands_);
    last_island_count = island_count_;
}

// Route closures are refreshed on this thread before the lanes start. Bots then think in parallel,
// one job per island, and must leave writes to shared state in island_deferred_writes; applying
// those in slot order keeps the result independent of which lane finished first.
void ArenaSim::step_ai_bots_pass() {
    refresh_rts_route_closures();
    island_pool.parallel_for_islands(island_count_, [this](size_t k) {
        for (int32_t i : islands_[k].slots) {
            const CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (s.active == 1 && (cf::status_flags(s.state) & cf::kStatusBot) != 0) step_ai_bot(i);
        }
    });
    // Writes the jobs left for shared state, in slot order on this thread.
    island_deferred_writes.apply_in_slot_order();
}

// Two parallel phases that must not overlap: poses are taken from positions the separation has
// finished moving. Both hand locals or member lists to the jobs by reference, so the method
// depends on parallel_for_islands returning only when all its jobs are done.
void ArenaSim::separate_and_pose_pass() {
    // 1. Separation, one job per island. Each member's plan position, contact
    // scale and eligibility are read once; a push re-reads the two it moved,
    // so every pair sees the same values as a fresh read would give.
    island_pool.parallel_for_islands(island_count_, [this](size_t k) {
        const std::vector<int32_t>& isl = islands_[k].slots;
        const size_t n = std::min(isl.size(), static_cast<size_t>(kCombatantSlotCount));
        std::array<Vec3, kCombatantSlotCount> at;
        std::array<float, kCombatantSlotCount> size;
        std::array<uint8_t, kCombatantSlotCount> separable;
        // A scale of 0.1 or less counts as not set and becomes 1; the rest is clamped. So 0 gives
        // 1.0, 0.5 gives 0.8 and 4 gives 2.8.
        auto scale = [](float s) { return s <= 0.1f ? 1.0f : std::clamp(s, 0.8f, 2.8f); };
        for (size_t m = 0; m < n; ++m) {
            const CombatantSlot& s = slots[static_cast<size_t>(isl[m])];
            // Where this is 0, at and size stay uninitialised, so the pair loops must test it
            // before reading either.
            separable[m] = s.active == 1 && !is_out_of_fight_phase(cf::phase_u8(s.state)) ? 1 : 0;
            if (separable[m] == 0) continue;
            at[m] = combatant_world_pos(s.state);
            size[m] = scale(pose_fields::body_scale(s.state));
        }
        for (size_t ai = 0; ai < n; ++ai) {
            if (separable[ai] == 0) continue;
            for (size_t bi = ai + 1; bi < n; ++bi) {
                if (separable[bi] == 0) continue;
                const Vec3 pa = at[ai];
                const Vec3 pb = at[bi];
                // Combatants more than 1.5 m apart in height, such as on different floors, do not
                // push each other.
                if (std::fabs(pa.y - pb.y) > 1.5f) continue;
                // Two combatants of scale 1 keep 0.72 m between their centres in plan.
                const float contact = (size[ai] + size[bi]) * 0.36f;
                const float dx = pb.x - pa.x;
                const float dz = pb.z - pa.z;
                const float d = std::sqrt(dx * dx + dz * dz);
                // Written as a negation so that a NaN distance is skipped as well.
                if (!(d < contact)) continue;
                CombatantState& a = slots[static_cast<size_t>(isl[ai])].state;
                CombatantState& b = slots[static_cast<size_t>(isl[bi])].state;
                // Two combatants on the same spot have no direction between them; a fixed x axis
                // avoids dividing by zero and still parts them.
                const Vec3 dir = d <= 1e-4f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{dx / d, 0.0f, dz / d};
                // Each takes half the overlap: at d 0.5 and contact 0.72 both move 0.11 m and end
                // exactly in contact. There is one pass per tick, so a later push can bring back
                // an overlap with an earlier partner, which is left to the next tick.
                const Vec3 push = dir * ((contact - d) * 0.5f);
                // The push is a world direction, while pos is kept in the combatant's own frame,
                // so it is converted for each of the two separately.
                a.pos -= world_to_combatant_dir(a, push);
                b.pos += world_to_combatant_dir(b, push);
                at[ai] = combatant_world_pos(a);
                at[bi] = combatant_world_pos(b);
            }
        }
    });
    // 2. Poses of every island member, spread over the lanes in runs of
    // members: a pose reads only its own combatant (and, read-only, the ship
    // it stands on or the steed it rides), so the split does not change any
    // pose, and one crowded island still uses every lane. Each is put where
    // it stands in the world, as the client draws it.
    std::array<int32_t, kCombatantSlotCount> members;
    size_t count = 0;
    for (size_t k = 0; k < island_count_; ++k) {
        for (int32_t i : islands_[k].slots) {
            if (count < members.size() && slots[static_cast<size_t>(i)].active == 1) members[count++] = i;
        }
    }
    // One reference captured, so the job fits the function object's own
    // storage and a tick allocates nothing for it.
    struct PoseRuns {
        ArenaSim* sim;
        const int32_t* members;
        // No more jobs than members, so no job is empty, and with no members there are no jobs and
        // the division by jobs below never runs.
        size_t count, jobs;
    } runs{this, members.data(), count, std::min(count, island_pool.lane_count() * kPoseJobsPerLane)};
    island_pool.parallel_for_islands(runs.jobs, [&runs](size_t j) {
        // Integer bounds cover every member once, since each run ends where the next begins. Ten
        // members in six jobs split at 0, 1, 3, 5, 6, 8 and 10.
        for (size_t m = j * runs.count / runs.jobs; m < (j + 1) * runs.count / runs.jobs; ++m) {
            const size_t i = static_cast<size_t>(runs.members[m]);
            // Each job writes only the poses of its own members, which needs no lock as long as a
            // slot belongs to a single island.
            runs.sim->poses[i] = runs.sim->combatant_world_pose(runs.sim->slots[i].state);
        }
    });
}

void ArenaSim::step_physics() {
    const auto t0 = std::chrono::steady_clock::now();
    phys::world_step(world, kRegionDt, kRegionPhysicsSubSteps);
    const auto t1 = std::chrono::steady_clock::now();
    last_physics_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Corrects the bodies after the physics step: first out of the landmark walls, then up onto the
// support floor. Position and velocity are written back only where they changed.
void ArenaSim::floor_loose_props() {
    if (arena != ArenaId::GraveyardHub && arena != ArenaId::BiomeIsland && arena != ArenaId::WhaleBelly) return;
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? active_island_biome() : IslandBiome::HomeFjord;
    // Floors at or below this height are ignored, so props over deep ground are not lifted onto it
    // here.
    const float floor_min = arena == ArenaId::WhaleBelly ? -12.0f : -0.55f;
    for (LooseProp& p : loose_props) {
        if (!p.body || !phys::body_is_valid(p.body)) continue;
        const Vec3 start = phys::body_get_position(p.body);
        Vec3 pos = start;
        const Vec3 he = p.net.half_extents;
        const float half_size = std::max(he.x, he.z);
        // The narrower of the box's half width and the prop's radius, but never under 0.08 m, so
        // very thin props still have a capsule to push.
        const float r = std::max(std::min(half_size, p.radius), kPropMinRadius_m);
        const float height = he.y * 2.0f;
        auto push = [&](const procgen::TriColliderGrid& g) {
            g.resolve_capsule_walls(pos, r, height, kPropWallSkin_m, kPropWallPasses, kPropWallNormalLimit);
        };
        if (arena == ArenaId::WhaleBelly) {
            if (const procgen::TriColliderGrid* g = whale_belly_tri_collider()) push(*g);
        } else if (arena == ArenaId::BiomeIsland) {
            push(procgen::biome_island_dock_landmarks(biome).grid);
        } else {
            push(procgen::hub_surface_landmarks().grid);
            if (pos.y < 23.0f && pos.x < -38.0f && pos.z > 15.0f) push(procgen::hub_cove_landmarks().grid);
            // An ellipse around (68, 24) with half axes 39 and 27.2 decides whether the colosseum
            // grid is tried. At x 90, z 24, ex is about 0.56 and the square 0.32, so the prop is
            // inside.
            const float ex = (pos.x - 68.0f) / 39.0f;
            const float ez = (pos.z - 24.0f) / 27.2f;
            if (pos.y >= -3.1f && ex * ex + ez * ez <= 1.0f) push(procgen::colosseum_tri_collider());
        }
        // Sampled after the wall pushes, because they may have moved the prop over different
        // ground.
        const float floor = eval_support_floor_y(pos.x, pos.y, pos.z);
        // pos is the centre of the prop, so it rests half a height above the floor: floor 1.0 with
        // he.y 0.25 puts it at 1.25.
        if (pos.y < floor + he.y && floor > floor_min) {
            pos.y = floor + he.y;
            const Vec3 v = phys::body_get_linear_velocity(p.body);
            // A fall turns into a weak bounce, -5 becoming 1.2, and sideways speed loses a fifth.
            // A prop already moving up keeps its vertical speed.
            phys::body_set_linear_velocity(p.body, Vec3{0.8f * v.x, v.y < 0.0f ? -0.24f * v.y : v.y, 0.8f * v.z});
        }
        if (length(pos - start) > kPropMoveEpsilon_m) {
            phys::body_set_transform(p.body, pos, phys::body_get_rotation(p.body));
        }
    }
}

// Ore vein entries stay in their list at 0, whereas a tracer cooldown that runs out is erased, so
// a missing key means no cooldown. The loop goes on from the iterator erase returns, as the old
// one is invalid.
void ArenaSim::count_down_tracer_cooldowns() {
    for (float& c : ore_vein_cooldowns_s) c = std::max(c - kRegionDt, 0.0f);
    for (auto it = tracer_cooldowns.begin(); it != tracer_cooldowns.end();) {
        it->second = std::max(it->second - kRegionDt, 0.0f);
        if (it->second <= 0.0f) {
            it = tracer_cooldowns.erase(it);
        } else {
            ++it;
        }
    }
}

void ArenaSim::settle_alarm() { alarm_level = std::max(alarm_level - kAlarmFallPerTick, 0.0f); }

// Ages each prop, copies its body position to the network record, steers it in water, burns brands
// and removes what is too old or too low.
void ArenaSim::step_loose_props() {
    const bool water_arena = arena == ArenaId::BiomeIsland || arena == ArenaId::GraveyardHub;
    const IslandBiome biome = active_island_biome();
    const uint64_t seed = world_seed();
    const float kill_y = layout_active == 1 ? layout.void_floor_y - 3.0f : -12.0f;
    const bool sea_arena = arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland ||
                           arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;

    size_t i = 0;
    // The index advances only when the prop stays, since a removal changes which prop sits at i.
    while (i < loose_props.size()) {
        LooseProp& p = loose_props[i];
        p.age_s += kRegionDt;
        const bool live = p.body && phys::body_is_valid(p.body);
        // A prop without a valid body keeps its last network position, and still ages, burns and
        // expires.
        Vec3 pos = live ? phys::body_get_position(p.body) : p.net.pos;
        if (live) p.net.pos = pos;

        if (live && water_arena && p.pinned == 0) {
            Vec3 push{};
            const bool fall = sample_waterfall_nappe_impulse(arena, biome, seed, pos, push);
            const IslandWaterColumn wc = sample_island_water_column(arena, biome, seed, pos, colosseum.flood_level);
            const bool in_water = wc.in_water && pos.y <= wc.surface_y + kWaterCarryAbove_m;
            if (fall || in_water) {
                // A waterfall takes precedence over the current, and it counts even where the
                // column reports no water.
                const Vec3 target =
                    fall ? push : sample_unified_island_water_current(arena, biome, seed, pos, colosseum.flood_level);
                Vec3 v = phys::body_get_linear_velocity(p.body);
                // Closes a fixed share of the gap each tick, so the speed eases toward the
                // water's: from 0 with a target of 3 the first tick gives 0.19.
                v.x += (target.x - v.x) * kWaterSteerHorizontal;
                v.z += (target.z - v.z) * kWaterSteerHorizontal;
                if (fall) {
                    v.y += (push.y - v.y) * kWaterSteerVertical;
                } else if (pos.y < wc.surface_y - kWaterRiseDepth_m && v.y < kBuoyancyMaxRise) {
                    // Only a prop more than 0.06 m under the surface is lifted, and the clamp
                    // keeps the last step from passing the limit: 3.1 becomes 3.2. Anything
                    // already rising faster is left alone.
                    v.y = std::min(v.y + kBuoyancyRisePerTick, kBuoyancyMaxRise);
                }
                phys::body_set_linear_velocity(p.body, v);
            }
        }

        if (p.net.kind == kPropBurningBrand && p.burn_s > 0.0f) {
            p.burn_s = std::max(p.burn_s - kRegionDt, 0.0f);
            bool quenched = false;
            if (water_arena) {
                const IslandWaterColumn wc = sample_island_water_column(arena, biome, seed, pos, colosseum.flood_level);
                quenched = (wc.in_water && pos.y <= wc.surface_y + kBrandQuenchAbove_m) ||
                           martial::is_point_under_waterfall_curtain(arena, biome, pos);
            }
            if (!quenched) {
                // Fixed water heights, used when neither the column nor the curtain put the brand
                // out.
                if (sea_arena) {
                    quenched = pos.y <= 0.08f;
                } else if (arena == ArenaId::GraveyardHub) {
                    const float dx = pos.x + 78.0f;
                    const float dz = pos.z - 16.0f;
                    // The raised pool, within 11.5 m of (-78, 16), has its own level: there a
                    // brand at height 34 goes out at 35.08 or lower, while the same height outside
                    // the circle leaves it burning.
                    const bool pool = pos.y >= 32.0f && dx * dx + dz * dz <= 11.5f * 11.5f;
                    quenched = pool ? pos.y <= 35.08f : pos.y <= -0.27f;
                }
            }
            if (quenched) {
                // With burn_s at 0 the brand branch is not entered next tick, so the two events go
                // out once for a quenching.
                p.burn_s = 0.0f;
                emit(CombatEventKind::BlazingSkullQuenched, p.owner_id, 0, pos, 1, 0.0f, {});
                emit(CombatEventKind::FireDoused, p.owner_id, 0, pos, 0, 0.0f, {});
            } else if (tick % 6u == 0 || p.age_s <= kBrandIgniteYoungAge_s) {
                // Fire is tried ten times a second, and on every tick for the first 0.12 s, so a
                // freshly thrown brand can light ground it passes quickly.
                float floor = 0.0f;
                if (layout_active == 1) {
                    floor = layout.support_floor_y(pos.x, pos.y, pos.z, nullptr);
                } else {
                    const uint64_t fseed = (arena == ArenaId::BiomeIsland && procgen_desc.seed != 0)
                                               ? procgen_desc.seed
                                               : kHubWorldSeed;
                    floor = arena_support_floor_y_raw_ext(arena, biome, fseed, pos.x, pos.z, pos.y, nullptr, 0, nullptr,
                                                          0, colosseum.flood_level);
                }
                const float above = pos.y - floor;
                // The brand must be at or above the floor and within 0.65 m of it; the fire is set
                // at floor height, not at the brand.
                if (above >= 0.0f && above <= kBrandIgniteAbove_m) {
                    ignite_fire_at(Vec3{pos.x, floor, pos.z}, p.owner_id, p.source_id);
                }
            }
        }

        if (pos.y < kill_y || p.age_s > lifetime_of(p)) {
            // After this p may refer to another prop or to none, so nothing may use it before the
            // next pass fetches it anew.
            remove_prop_at(i);
            continue;
        }
        ++i;
    }
}

// Flotsam is moved by writing its network position directly, with no physics velocity involved.
// Only x, z and yaw change; the height stays as it was.
void ArenaSim::drift_flotsam() {
    if (arena != ArenaId::BiomeIsland && arena != ArenaId::GraveyardHub) return;
    const IslandBiome biome = active_island_biome();
    const uint64_t seed = world_seed();
    for (FlotsamSlot& f : flotsam) {
        Vec3& pos = f.net.pos;
        Vec3 push{};
        if (sample_waterfall_nappe_impulse(arena, biome, seed, pos, push)) {
            pos.x += push.x * kRegionDt;
            pos.z += push.z * kRegionDt;
            f.net.yaw = wrap_angle(f.net.yaw + kFlotsamFallTurnPerTick);
            continue;
        }
        const IslandWaterColumn wc = sample_island_water_column(arena, biome, seed, pos, colosseum.flood_level);
        // The band reaches both ways, so pieces too far above the surface and pieces too deep
        // below it stay still.
        if (wc.in_water && std::fabs(pos.y - wc.surface_y) <= kFlotsamFloatBand_m) {
            const Vec3 cur = sample_unified_island_water_current(arena, biome, seed, pos, colosseum.flood_level);
            // A current of 2 m/s carries a piece at 1.76 m/s, about 0.029 m per tick.
            pos.x += cur.x * kFlotsamCurrentShare * kRegionDt;
            pos.z += cur.z * kFlotsamCurrentShare * kRegionDt;
            f.net.yaw = wrap_angle(f.net.yaw + kFlotsamDriftTurnPerTick);
        }
    }
}

void ArenaSim::step_swing_hit_timers() {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        if (s.swing_hit_timer > 0.0f) {
            s.swing_hit_timer = std::max(s.swing_hit_timer - kRegionDt, 0.0f);
            // The list of those already hit is emptied when the timer runs out or the combatant is
            // Shattered, and the timer is zeroed with it, so no stale list outlives its swing.
            if (s.swing_hit_timer <= 0.0f || s.state.phase == CombatPhase::Shattered) {
                s.swing_hit_timer = 0.0f;
                s.swing_hits.clear();
            }
        }
        // Runs for every active slot, with or without a timer, and as the last work of the tick,
        // so it sees the final state.
        sync_slot_hud_state(i);
    }
}

}  // namespace tw
