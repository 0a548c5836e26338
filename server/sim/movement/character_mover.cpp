// The character mover's world path: velocity from the shared rules, a capsule
// swept through the region's static world and slid along its contact planes,
// landmark walls and ship hulls, floors, lifts, the land mantle, ladders,
// swimming or the ground branch with landing and graded fall damage, the home
// leash and the kill plane. Also the region's support-floor query.
#include <algorithm>
#include <bit>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/martial/melee_contacts.h"
#include "server/sim/movement/character_mover.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/landing.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/locomotion.h"
#include "shared/character/pose_state_fields.h"
#include "shared/scene/ship_decks.h"
#include "shared/scene/support_floor.h"
#include "shared/character/swimming.h"
#include "shared/character/walker_world.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/ship_structural.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ground_queries.h"
#include "shared/scene/kelp_forest.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/water_column.h"

namespace tw {

namespace {


// Ship hulls always use the unscaled body.
constexpr float kWallRadius_m = 0.34f;
constexpr float kWallHeight_m = 1.75f;
constexpr float kHullSkin_m = 0.38f;

// Floors at or below this are "nothing there" and never snapped to.
constexpr float kNoSnapFloor_y = kWalkerNoSnapFloor_y;


// Credit for a fall or the kill plane lasts this long after a blow, seconds.
constexpr float kAttackerCredit_s = 3.5f;

// A tracked hand hauls on a ladder only gripping at least this hard, and the
// left hand only when it moves faster than the dead band (m/s).
constexpr float kLadderHaulGrip = 0.75f;
constexpr float kLadderHaulDeadBand_mps = 0.18f;


bool is_grounded(const CombatantState& s) { return (cf::status_flags(s) & cf::kStatusGrounded) != 0; }
uint8_t phase_of_character_mover(const CombatantState& s) { return cf::phase_u8(s); }

// The same float bits in every component (a sample at one is a sample at the other).
bool same_bits(const Vec3& a, const Vec3& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

// Stick values from the wire: finite and within -1..1, else 0.
float stick(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

// Near something to climb out of the water on: a ship's anchor chain or ladder, or a kelp
// stalk (whose query reuses the water column sampled at the start position).
bool near_climbable(ArenaId arena, IslandBiome biome, uint64_t seed, uint8_t flood, const CombatantState& st,
                    const std::vector<ShipState>* ship_list, const IslandWaterColumn& water) {
    bool climbable = false;
    if (ship_list != nullptr) climbable = is_near_ship_anchor_or_ladder_climb(st.pos, *ship_list, 0.25f);
    if (!climbable) {
        const IslandBiome kb = procgen::kelp_water_biome(arena);
        climbable = water_column_arguments_agree(arena, biome, seed, flood, kb, 0, 0)
                        ? procgen::is_near_climbable_kelp_stalk(arena, biome, seed, st.pos, nullptr, nullptr, water)
                        : procgen::is_near_climbable_kelp_stalk(arena, biome, seed, st.pos, nullptr, nullptr);
    }
    return climbable;
}

// A headset's hand-over-hand pull on a ladder (m/s up), from the tracked
// hands' vertical velocities (the second vector of each hand in the input):
// a gripping left hand moving faster than the dead band hauls, and a gripping
// right hand takes over whenever it moves faster than that. A hand drawn
// down climbs up. 0 without tracked hands.
float ladder_hand_pull(const ClientInputMsg& in) {
    if (in.hands_present == 0) return 0.0f;
    float pull = 0.0f;
    const float left = std::isfinite(in.hand1_dir.y) ? in.hand1_dir.y : 0.0f;
    const float right = std::isfinite(in.hand2_dir.y) ? in.hand2_dir.y : 0.0f;
    if (in.hand1_grip >= kLadderHaulGrip && std::fabs(left) > kLadderHaulDeadBand_mps) pull = -left;
    if (in.hand2_grip >= kLadderHaulGrip && std::fabs(right) > std::fabs(pull)) pull = -right;
    return pull;
}

// Step 8: a free body facing a ladder climbs it; true when it did, with the ship whose
// deck it stepped onto in ship_out (0 none).
bool climb_ladders(ArenaSim::CombatantSlot& S, float mz, uint16_t buttons, uint16_t stance_before,
                   const std::vector<LadderDef>& ladders, uint64_t& ship_out) {
    CombatantState& st = S.state;
    if (ladders.empty()) return false;
    const float pull = ladder_hand_pull(S.last_input);
    Vec3 np{};
    Vec3 nv{};
    if (!step_ladder_climb(st, st.pos, st.yaw, mz, static_cast<uint8_t>(buttons & 0xFF), ladders, kRegionDt, np, nv,
                           &ship_out, pull, (stance_before & cf::kStanceClimbing) != 0))
        return false;
    st.pos = np;
    st.vel = nv;
    S.fall_peak_y = st.pos.y;
    S.was_grounded = is_grounded(st) ? 1 : 0;
    return true;
}

// Step 18, swimming: the water's surface and floor bound the body; a long fall into the
// water splashes.
void keep_swimmer_in_water(ArenaSim& sim, ArenaSim::CombatantSlot& S, AquaticEnvSample& env2, float platform,
                           uint16_t buttons) {
    CombatantState& st = S.state;
    if (platform > env2.floor_y && st.pos.y >= platform - 0.55f) env2.floor_y = platform;
    resolve_aquatic_vertical_bounds(st, env2, buttons);
    const float drop = S.fall_peak_y - st.pos.y;
    if (S.was_grounded == 0 && drop > 2.5f)
        sim.emit(CombatEventKind::WaterSplash, 0, st.entity_id, Vec3{st.pos.x, env2.surface_y, st.pos.z}, 0, drop, "");
    S.fall_peak_y = st.pos.y;
    S.was_grounded = is_grounded(st) ? 1 : 0;
}

// Step 9: the island's water current carries a body that is not on a ship.
Vec3 mover_translation(ArenaId arena, IslandBiome biome, uint64_t seed, uint8_t flood, const CombatantState& st,
                       const Vec3& water_pos, const IslandWaterColumn& water) {
    Vec3 d = st.vel * kRegionDt;
    if ((arena == ArenaId::BiomeIsland || arena == ArenaId::GraveyardHub) && st.parent_ship_id == 0) {
        const uint64_t cseed = water_current_seed(arena, seed);
        const bool same_column = same_bits(st.pos, water_pos) &&
                                 water_column_arguments_agree(arena, biome, seed, flood, biome, cseed, flood);
        const Vec3 c = same_column ? sample_unified_island_water_current(arena, biome, cseed, st.pos, water)
                                   : sample_unified_island_water_current(arena, biome, cseed, st.pos, flood);
        d = st.vel * kRegionDt + c * kRegionDt;
    }
    return d;
}

// Step 14: the highest top of a flat barrier under the body, or kNoBarrierTop_y when none.
float barrier_platform_y(const std::vector<ArenaSim::TempBarrierSlot>& barriers, const Vec3& pos) {
    float platform = kNoBarrierTop_y;
    for (const ArenaSim::TempBarrierSlot& b : barriers) platform = barrier_top_under(b.net, pos, platform);
    return platform;
}

// Step 15: a body in a lift shaft stands on (and rides) the lift's floor.
void ride_lifts(const ArenaSim& sim, ArenaSim::CombatantSlot& S, float& floor) {
    if (ride_walker_lift(sim.arena, sim.colosseum.lift_level, sim.colosseum.lift_level_prev, S.state, floor))
        S.fall_peak_y = S.state.pos.y;
}

// The region's physics world as the walker's sweep sees it: its static
// shapes through the mover's filter and plane callback.
class RegionWalkerShapes final : public WalkerShapes {
public:
    RegionWalkerShapes(phys::WorldId world, MoverPlaneContext& planes) : world_(world), planes_(planes) {}
    float cast(const phys::Capsule& cap, Vec3 origin, Vec3 translation, float foot_y, bool skip_low) override {
        MoverCastContext cc{foot_y, static_cast<uint8_t>(skip_low ? 1 : 0)};
        return phys::world_cast_mover(world_, cap, mover_query_filter(), mover_cast_filter, &cc, origin,
                                      translation);
    }
    const WalkerContacts& collide(const phys::Capsule& cap, Vec3 origin, float foot_y, bool skip_low) override;

private:
    phys::WorldId world_;
    MoverPlaneContext& planes_;
};

}  // namespace

// ---------------------------------------------------------------- capsule

phys::Capsule mover_capsule(const CombatantState& state) { return walker_capsule(state); }

phys::QueryFilter mover_query_filter() {
    phys::QueryFilter f = phys::default_query_filter();
    f.category = kCategoryQuery;
    f.mask = kMaskQuery;
    return f;
}

// ---------------------------------------------------------------- callbacks

bool mover_passes_low_shape(const void* meta_ptr, float foot_y) {
    if (meta_ptr == nullptr) return false;
    return walker_passes_low_shape(*static_cast<const ArenaSim::StaticShapeMeta*>(meta_ptr), foot_y);
}

bool mover_cast_filter(phys::ShapeId shape, void* context) {
    if ((phys::shape_get_filter(shape).category & kCategoryStatic) == 0) return false;
    const auto* ctx = static_cast<const MoverCastContext*>(context);
    if (ctx != nullptr && ctx->skip_low == 1 && mover_passes_low_shape(phys::shape_get_user_data(shape), ctx->foot_y))
        return false;
    return true;
}

bool mover_plane_cb(phys::ShapeId shape, const phys::PlaneResult* planes, int count, void* context) {
    auto* ctx = static_cast<MoverPlaneContext*>(context);
    if (ctx == nullptr) return true;
    if (ctx->skip_low == 1 && mover_passes_low_shape(phys::shape_get_user_data(shape), ctx->foot_y)) return true;
    for (int i = 0; i < count && ctx->count < kMoverMaxPlanes; ++i) {
        phys::CollisionPlane& p = ctx->planes[ctx->count];
        p.plane = planes[i].plane;
        p.push_limit = 1000000.0f;
        p.push = 0.0f;
        p.clip_velocity = true;
        ctx->point_y[ctx->count] = planes[i].point.y;
        ++ctx->count;
    }
    return true;
}


// ---------------------------------------------------------------- support floor

float ArenaSim::eval_support_floor_y(float x, float y, float z, float* ceiling) const {
    const std::vector<DestructibleBuildingNet>* buildings = building_nets.empty() ? nullptr : &building_nets;
    if (layout_active == 1) return layout.support_floor_y(x, y, z, buildings);
    // The shared floor starts its ceiling at 1000; ours only ever lowers the caller's.
    float c = 1000.0f;
    float floor = arena_support_floor_y_raw_ext(arena, active_island_biome(), procgen_desc.seed, x, z, y,
                                                ceiling != nullptr ? &c : nullptr, colosseum.lift_level, buildings,
                                                colosseum.hypogeum_door, colosseum.flood_level);
    if (!ships.empty()) {
        thread_local std::vector<ShipState> list;
        list.clear();
        for (const ShipSlot& s : ships) list.push_back(s.net);
        float deck = -100000.0f;
        if (sample_ships_world_floor_and_ceiling(list, x, z, y, 0.72f, deck, ceiling != nullptr ? &c : nullptr,
                                                 nullptr) &&
            deck > floor)
            floor = deck;
    }
    if (ceiling != nullptr && c < *ceiling) *ceiling = c;
    return floor;
}

// ---------------------------------------------------------------- helpers of the path

void ArenaSim::fill_mover_ships() {
    mover_ships_.clear();
    for (const ShipSlot& s : ships) mover_ships_.push_back(s.net);
}

uint64_t ArenaSim::credited_attacker(int slot) const {
    const CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const int a = s.last_attacker_slot;
    if (a < 0 || a >= kRegionSlotCount || a == slot) return 0;
    if (!(s.last_attacker_age_s <= kAttackerCredit_s)) return 0;
    const CombatantSlot& o = slots[static_cast<size_t>(a)];
    return o.active != 0 ? o.state.entity_id : 0;
}

void ArenaSim::apply_slowing_barriers(CombatantState& st, const Vec3& world_pos, bool open_ocean) {
    if (is_in_ossuary_ward_sigil(st)) return;
    for (const ArenaSim::TempBarrierSlot& b : barriers) {
        const float k = slowing_barrier_factor(b.net, world_pos, open_ocean);
        if (k != 1.0f) {
            st.vel.x = st.vel.x * k;
            st.vel.z = st.vel.z * k;
            return;
        }
    }
}

void ArenaSim::apply_chase_slipstream(int slot, uint16_t buttons, float move_z) {
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const Vec3 own = combatant_world_pos(st);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (i == slot) continue;
        const CombatantSlot& o = slots[static_cast<size_t>(i)];
        if (o.active == 0) continue;
        if (!can_combatants_engage(st, o.state) || is_allied_combatant(st, o.state)) continue;
        const float k = martial::compute_chase_slipstream_scale(st, own, buttons, move_z, o.state,
                                                                combatant_world_pos(o.state));
        if (k > 1.01f) {
            const float m = (k - 1.0f) * 0.3f + 1.0f;
            st.vel.x = st.vel.x * m;
            st.vel.z = st.vel.z * m;
            return;
        }
    }
}

void ArenaSim::drop_cargo_in_water(CombatantSlot& s, const AquaticEnvSample& env) {
    if (env.mode < 2 || cf::carried_cargo(s.state) == 0) return;
    const uint16_t crates = cf::carried_cargo(s.state);
    cf::carried_cargo(s.state) = 0;
    if (flotsam.size() >= kMaxFlotsam) return;  // the cargo is lost
    FlotsamSlot f;
    f.net.id = next_id++;
    f.net.pos = Vec3{s.state.pos.x, env.surface_y, s.state.pos.z};
    f.net.yaw = s.state.yaw;
    f.net.crates = crates;
    f.net.variant = 4;
    f.net.flags = 0;
    flotsam.push_back(f);
}

namespace {
int collide_region_mover(phys::WorldId world, MoverPlaneContext& planes, const phys::Capsule& cap,
                         const Vec3& origin, float foot_y, uint8_t skip_low) {
    planes = MoverPlaneContext{};
    planes.foot_y = foot_y;
    planes.skip_low = skip_low;
    phys::world_collide_mover(world, cap, mover_query_filter(), mover_plane_cb, &planes, origin);
    sort_walker_contacts(planes);
    return planes.count;
}
}  // namespace

const WalkerContacts& RegionWalkerShapes::collide(const phys::Capsule& cap, Vec3 origin, float foot_y,
                                                  bool skip_low) {
    collide_region_mover(world_, planes_, cap, origin, foot_y, static_cast<uint8_t>(skip_low ? 1 : 0));
    return planes_;
}

int ArenaSim::mover_collide(const phys::Capsule& cap, const Vec3& origin, float foot_y, uint8_t skip_low) {
    return collide_region_mover(world, mover_planes_, cap, origin, foot_y, skip_low);
}

// ---------------------------------------------------------------- land mantle

bool ArenaSim::try_land_mantle(int slot, const phys::Capsule& cap, const AquaticEnvSample& env, float move_x,
                               float move_z) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const IslandBiome biome = active_island_biome();
    const ProcgenLayout* lay = layout_active == 1 ? &layout : nullptr;
    const auto floor = [&](float px, float pz, float& ceil) {
        return eval_support_floor_y(px, env.surface_y + kMantleAskAbove_m, pz, &ceil);
    };
    const auto accept = [&](float px, float L, float pz, float& pushx, float& pushz) {
        CombatantState probe;
        probe.pos = Vec3{px, L + kMantleProbeLift_m, pz};
        const AquaticEnvSample at =
            evaluate_aquatic_environment(arena, biome, procgen_desc.seed, probe, lay, colosseum.flood_level);
        if (at.submerged != 0 && at.immersion >= 0.15f) return false;
        if (mover_collide(cap, probe.pos, probe.pos.y, 1) > 0) {
            const phys::PlaneSolverResult r = phys::solve_planes(Vec3{}, mover_planes_.planes, mover_planes_.count);
            pushx = r.translation.x;
            pushz = r.translation.z;
            if (std::hypot(pushx, pushz) > kMantleMaxPush_m) return false;
        }
        return true;
    };
    const WalkerMantleSpot m = find_walker_mantle(st.pos, st.yaw, move_x, move_z, env.surface_y, floor, accept);
    if (!m.found) return false;
    st.pos = Vec3{m.x + m.push_x, m.floor_y + 0.02f, m.z + m.push_z};
    st.vel = Vec3{m.dir_x * 2.95f, 1.2f, m.dir_z * 2.95f};
    cf::stance_flags(st) = static_cast<uint16_t>(cf::stance_flags(st) & ~uint16_t{0xF0});
    S.fall_peak_y = m.floor_y + 0.1f;
    S.was_grounded = 0;
    return true;
}

// ---------------------------------------------------------------- the world path

void ArenaSim::step_world_mover(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const float mx = stick(S.last_input.move_right);
    const float mz = stick(S.last_input.move_forward);
    const uint16_t buttons = S.last_input.buttons;
    const IslandBiome biome = active_island_biome();
    const uint64_t seed = procgen_desc.seed;
    const ProcgenLayout* lay = layout_active == 1 ? &layout : nullptr;
    const uint8_t flood = colosseum.flood_level;

    // 1. Ship list.
    fill_mover_ships();
    const std::vector<ShipState>* ship_list = mover_ships_.empty() ? nullptr : &mover_ships_;

    // 2. Environment and velocity.
    // The water column at the start position is sampled once and handed to
    // every later query there whose arguments give the same column.
    const uint16_t stance_before = cf::stance_flags(st);
    const Vec3 water_pos = st.pos;
    const IslandWaterColumn water = sample_island_water_column(arena, biome, seed, water_pos, flood);
    const AquaticEnvSample env = evaluate_aquatic_environment(arena, biome, seed, st, lay, flood, water);
    const bool climbable = near_climbable(arena, biome, seed, flood, st, ship_list, water);
    const uint8_t slide_before = cf::slide_level(st);
    const bool swam = integrate_aquatic_velocity(st, env, mx, mz, buttons, climbable, kRegionDt, tuning, &S.backpack,
                                                 pure_tourney_law);
    if (!swam) {
        integrate_character_velocity(st, mx, mz, buttons, kRegionDt, tuning, &S.backpack, pure_tourney_law);
        if (slide_before == 0 && cf::slide_level(st) != 0)
            emit(CombatEventKind::MoverCueC, st.entity_id, 0, st.pos, 0, std::hypot(st.vel.x, st.vel.z), "");
    }
    const bool grounded_after_velocity = is_grounded(st);

    // 3. Cargo in water.
    drop_cargo_in_water(S, env);

    // 4. Chase slipstream.
    if ((buttons & kButtonSprint) != 0 && !swam && mz > 0.4f && st.stamina > 5.0f)
        apply_chase_slipstream(slot, buttons, mz);

    // 5. Slowing barriers.
    apply_slowing_barriers(st, st.pos);

    // 6. Capsule.
    const phys::Capsule cap = mover_capsule(st);

    // 7. Land mantle.
    bool mantled = false;
    const bool free_body = st.parent_ship_id == 0 && st.mount_id == 0 && st.attached_rope_id == 0 &&
                           cf::riding_object_id(st) == 0;
    if ((buttons & kButtonJump) != 0 && env.submerged != 0 && env.immersion >= 0.25f && env.immersion <= 1.85f &&
        free_body && (cf::status_flags(st) & cf::kStatusCrawling) == 0 && phase_of_character_mover(st) != combat_phase::kShattered &&
        phase_of_character_mover(st) != combat_phase::kRisingFromGrave)
        mantled = try_land_mantle(slot, cap, env, mx, mz);

    // 8. Ladders.
    if (free_body) {
        collect_arena_ladders(arena, biome, ship_list, mover_ladders_);
        uint64_t ship_out = 0;
        if (climb_ladders(S, mz, buttons, stance_before, mover_ladders_, ship_out)) {
            if (ship_out != 0) {
                if (ShipSlot* ship = find_ship(ship_out)) step_onto_deck_from_ladder(slot, *ship);
            }
            return;
        }
    }

    // 9. Water current.
    const Vec3 d = mover_translation(arena, biome, seed, flood, st, water_pos, water);

    // 10-11. Sweep (with the step-up) unless mantled, then collide and slide.
    RegionWalkerShapes shapes{world, mover_planes_};
    walker_sweep_and_slide(shapes, st, cap, d, grounded_after_velocity, mantled);

    // 12. Landmark walls (always the unscaled body).
    resolve_walker_landmark_walls(arena, biome, st);

    // 13. Ship hulls.
    if (is_walker_sea_arena(arena) && st.parent_ship_id == 0) {
        for (const ShipState& sh : mover_ships_)
            resolve_capsule_vs_ship_hull(st.pos, sh, kWallRadius_m, kWallHeight_m, kHullSkin_m);
    }

    // 14. Floor and barrier platforms.
    float ceiling = 1000.0f;
    float floor = eval_support_floor_y(st.pos.x, st.pos.y, st.pos.z, &ceiling);
    const float platform = barrier_platform_y(barriers, st.pos);
    floor = std::max(floor, platform);

    // 15. Lifts.
    ride_lifts(*this, S, floor);

    // 16. Water again.
    AquaticEnvSample env2 = evaluate_aquatic_environment(arena, biome, seed, st, lay, flood);
    collide_walker_with_whales(arena, biome, seed, static_cast<float>(tick) / 60.0f, env2, ship_list, mover_whales_, st);
    const bool deep = env2.submerged != 0 && env2.immersion >= 0.3f;
    if (!swam && deep && st.pos.y <= env2.surface_y - 0.3f) {
        st.vel.x = st.vel.x * 0.95f;
        st.vel.z = st.vel.z * 0.95f;
    }

    // 17. Boarding from below, then physical boarding.
    if (try_board_from_below(slot)) return;
    if (try_physical_board(slot, mx, mz, buttons)) return;

    // 18. Swimming or ground.
    const bool standing_out = mantled || (st.pos.y >= floor - 0.85f && floor > env2.surface_y + 0.12f);
    const bool swimming = !standing_out && (swam || (env2.submerged != 0 && env2.depth >= 1.18f));
    if (swimming) {
        keep_swimmer_in_water(*this, S, env2, platform, buttons);
        if (apply_marrow_pressure(slot, env2.surface_y - st.pos.y, false)) return;
    } else {
        if (!ground_branch(slot, floor, ceiling, deep, grounded_after_velocity, mx, mz, buttons)) return;
    }

    // 19. Breath.
    if (apply_breath(slot, env2, false)) return;

    // 20. Home leash.
    apply_home_leash(slot);

    // 21. Kill plane.
    float kill_y = layout_active == 1 ? layout.void_floor_y : -9.0f;
    if (env2.submerged != 0) kill_y = std::min(env2.floor_y - 8.0f, -65.0f);
    if (st.pos.y < kill_y) {
        emit(CombatEventKind::VoidFall, credited_attacker(slot), st.entity_id, st.pos, 0, 0.0f, "");
        S.fell_out_of_world = 1;
        shatter_skeleton(slot, st.pos, Vec3{0.0f, -1.0f, 0.0f}, 2.0f);
    }
}

// The ground branch; false when the tick ended (a shatter).
bool ArenaSim::ground_branch(int slot, float floor, float ceiling, bool deep, bool grounded_after_velocity, float mx,
                             float mz, uint16_t buttons) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const IslandBiome biome = active_island_biome();

    // 1. Leaving the water.
    cf::stance_flags(st) = static_cast<uint16_t>(cf::stance_flags(st) & ~cf::kStanceMarrowCrush);
    S.marrow_pulse_s = 0.0f;

    // 2-4. Terrain and floor snap, ceiling, grounded probe (every shape counts, low ones too).
    const bool terrain = layout_active == 0 && is_continuous_heightmap_terrain(arena, biome, st.pos.x, st.pos.z, st.pos.y);
    RegionWalkerShapes shapes{world, mover_planes_};
    const bool grounded =
        walker_ground_snap(shapes, st, floor, ceiling, terrain, layout_active == 0, grounded_after_velocity);
    // 5. Attacker age; the striker is forgotten on the ground.
    age_last_blow(S, kRegionDt, kAttackerCredit_s, S.was_grounded == 1);
    if (grounded) {
        const float drop = S.fall_peak_y - st.pos.y;
        if (S.was_grounded == 0 && deep && drop > 2.5f)
            emit(CombatEventKind::WaterSplash, 0, st.entity_id, st.pos, 0, drop, "");
        if (S.was_grounded == 0 && !deep && phase_of_character_mover(st) != 11 && phase_of_character_mover(st) != 12) {
            if (!land(slot, drop, mx, mz, buttons)) return false;
        }
        S.fall_peak_y = st.pos.y;
    } else {
        S.fall_peak_y = std::max(S.fall_peak_y, st.pos.y);
    }
    S.was_grounded = grounded ? 1 : 0;
    return true;
}

bool ArenaSim::in_contested_ring(int slot) const {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    for (int i = 0; i < kRegionSlotCount; ++i) {
        if (i == slot) continue;
        const CombatantSlot& o = slots[static_cast<size_t>(i)];
        if (o.active == 0) continue;
        const uint8_t p = phase_of_character_mover(o.state);
        if (p == 11 || p == 12 || p == 20 || p == 21) continue;
        if (is_allied_combatant(st, o.state)) continue;
        if (is_in_midhill_dueling_ring(combatant_world_pos(o.state))) return true;
    }
    return false;
}

// A landing from drop metres; false when the fall shattered the skeleton.
bool ArenaSim::land(int slot, float drop, float mx, float mz, uint16_t buttons) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    CombatantState& st = S.state;
    const bool hub_world = arena == ArenaId::GraveyardHub && st.parent_ship_id == 0;
    const bool in_ring = hub_world && is_in_midhill_dueling_ring(st.pos);
    const bool ring = pure_tourney_law == 1 && in_ring;
    const uint64_t attacker = credited_attacker(slot);
    bool graded = attacker == 0 && !ring && arena != ArenaId::ForestVoid;
    if (in_ring && in_contested_ring(slot)) graded = false;
    const float M = S.max_hp > 0.0f ? S.max_hp : anatomy.anatomy_scalar_a;
    const FallGrade g = grade_fall(drop, graded);

    const float hp_before = st.hp;
    const LandingParkourOutcome r = resolve_landing_parkour_kinematics(st, mx, mz, buttons, g.severity, ring);
    emit_landing_cue(st, r, drop, st.pos);
    const uint8_t crawl_before = cf::status_flags(st) & cf::kStatusCrawling;
    FallImpactResult o = evaluate_fall_impact(g.impact, st, anatomy, M, tick, r);

    // Medium falls never kill or cripple a healthy combatant. One whose
    // health the fall took to 0 is still dead: nobody lives on at 0 health.
    // Legs the mercy keeps on are whole, so the crawl their breaking set
    // goes with them.
    if (graded && drop > 14.0f && drop < 33.0f && o.impacted != 0) {
        if (o.legs_broken != 0)
            cf::status_flags(st) = static_cast<uint8_t>((cf::status_flags(st) & ~cf::kStatusCrawling) | crawl_before);
        o.legs_broken = 0;
        o.sever_mask = 0;
        if (hp_before >= 0.65f * M && st.hp < 18.0f) st.hp = 18.0f;
        if (st.hp > 0.0f) o.lethal = 0;
    }
    if (o.impacted == 0) return true;
    const uint8_t b = o.bone < kBoneCount ? o.bone : 0;
    if (o.armor_knocked_off != 0) {
        const SkeletonPose pose = combatant_world_pose(st);
        spawn_prop(9, pose.bones[b], Vec3{0.12f, 0.08f, 0.1f}, Vec3{0.0f, 3.2f, 0.0f}, Vec3{5.0f, -6.0f, 4.0f}, 0, 0,
                   0, kNoBone, 2, 0, 0);
        emit(CombatEventKind::ArmorKnockedOff, attacker, st.entity_id, st.pos, b, o.damage, "");
    }
    if (o.legs_broken != 0 && o.sever_mask != 0) {
        const SkeletonPose pose = combatant_world_pose(st);
        sever_bones(slot, o.sever_mask, Vec3{0.0f, 1.0f, 0.0f}, 4.5f, pose);
    }
    if (o.flinch != 0 && o.lethal == 0) {
        interrupt_active_channels(slot, attacker, st.pos);
        cf::enter_phase(st, combat_phase::kFlinched, o.stun_seconds);
        cf::set_attack(st, 0);
    }
    emit(CombatEventKind::HardLanding, attacker, st.entity_id, st.pos, b, drop, "");
    if (o.lethal != 0) {
        shatter_skeleton(slot, st.pos, Vec3{0.0f, -1.0f, 0.0f}, 6.5f);
        return false;
    }
    return true;
}

void ArenaSim::apply_home_leash(int slot) {
    CombatantSlot& S = slots[static_cast<size_t>(slot)];
    if (S.fixed_respawn != 1) return;
    CombatantState& st = S.state;
    bool moved = false;
    const float dx = st.pos.x - S.fixed_respawn_pos.x;
    const float dz = st.pos.z - S.fixed_respawn_pos.z;
    const float dist = std::hypot(dx, dz);
    if (dist > 1e-5f && dist > S.leash_radius) {
        st.pos.x = S.fixed_respawn_pos.x + S.leash_radius * dx / dist;
        st.pos.z = S.fixed_respawn_pos.z + S.leash_radius * dz / dist;
        moved = true;
    }
    if (arena == ArenaId::GraveyardHub && (cf::status_flags(st) & cf::kStatusBot) != 0 && st.owner_id == 0 &&
        S.fixed_respawn_pos.z < -22.0f && st.pos.z > -20.5f) {
        st.pos.z = -20.5f;
        if (st.vel.z > 0.0f) st.vel.z = 0.0f;
        moved = true;
    }
    if (moved && layout_active == 0 &&
        is_continuous_heightmap_terrain(arena, active_island_biome(), st.pos.x, st.pos.z, st.pos.y)) {
        const float g = arena_support_floor_y_raw_ext(arena, active_island_biome(), procgen_desc.seed, st.pos.x,
                                                      st.pos.z, st.pos.y, nullptr, 0, nullptr, 0, 0);
        if (g > kNoSnapFloor_y) {
            const float low = g >= -8.0f ? -7.8f : g - 2.5f;
            if (low < st.pos.y && st.pos.y < g) {
                st.pos.y = g;
                st.vel.y = std::max(st.vel.y, 0.0f);
            }
        }
    }
}

}  // namespace tw
