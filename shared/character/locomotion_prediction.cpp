/*
 * Steps one combatant by one predicted tick of 1/60 s, changing its position, velocity and flags
 * in place. Riding, the tavern seat and ladders are tried in that order, and the first that takes
 * the tick ends it. Otherwise a velocity step runs first and a mover then applies it: the walker
 * sweep in most worlds, or predict_collide_arena aboard ships, in the studio preview and on the
 * open ocean. Water is sampled before the velocity step and again after the move, since the move
 * can carry the body in or out of it. The caller's ClientLocomotionState must live from tick to
 * tick, because it holds the fall peak, the sprint latch and the cached collision boxes.
 */
#include "shared/character/locomotion_prediction.h"

#include <algorithm>
#include <cmath>

#include "shared/character/arena_collision.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/ship_frames.h"
#include "shared/character/mount_rig.h"
#include "shared/character/mount_reins.h"
#include "shared/scene/kelp_forest.h"
#include "shared/scene/marine_fauna.h"
#include "shared/character/locomotion_world.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/landing.h"
#include "shared/character/locomotion.h"
#include "shared/character/pose_state_fields.h"
#include "shared/scene/ship_decks.h"
#include "shared/scene/support_floor.h"
#include "shared/character/swimming.h"
#include "shared/collision/procgen_layout.h"
#include "shared/character/procgen_collision.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/ecology/living_flora.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ground_queries.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/water_column.h"

namespace tw {
namespace {

// Stands for "no floor" and, in the riding step, for "no water surface". It is low enough to lose
// each maximum or comparison against a real height, so no separate flag is needed.
constexpr float kNoFloorY = -100000.0f;
// Stances dropped together when a steed carries the body or the water-edge mantle lifts it out.
// The climbing bit is among them, so the next tick's ladder test does not take the warrior for
// someone already climbing.
constexpr uint16_t kWaterStanceBits =
    cf::kStanceSwimming | cf::kStanceSeaFloor | cf::kStanceClimbing | cf::kStanceMarrowCrush;

// Arenas in which the collision path without the walker sweep pushes the body out of ship hulls;
// the same list gates its whale test for swimmers. The walker step asks is_walker_sea_arena
// instead.
bool is_sea_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

// A missing studio and an inactive one count the same. While it is active, live buildings are
// hidden, ladders are refused and the tick goes through the deck branch, whatever arena was
// welcomed.
bool studio_active(const ClientLocomotionContext& ctx) { return ctx.studio != nullptr && ctx.studio->active; }

// The snapshot's three hub bytes; zeros before the first snapshot.
struct HubBytes {
    uint8_t lift = 0, lift_prev = 0, pit = 0, flood = 0;
};
HubBytes hub_bytes(const ClientLocomotionContext& ctx) {
    if (!ctx.have_snapshot) return {};
    return {ctx.mausoleum_lift, ctx.mausoleum_lift_prev, ctx.colosseum_pit, ctx.colosseum_flood};
}

// Live buildings, or none when the list is empty or the studio preview runs.
const std::vector<DestructibleBuildingNet>* live_buildings(const ClientLocomotionContext& ctx) {
    // An empty list is folded into null so that callers have one case to test. walker_boxes relies
    // on this: null there means that no building parts may remain in its cache.
    if (ctx.buildings == nullptr || ctx.buildings->empty() || studio_active(ctx)) return nullptr;
    return ctx.buildings;
}

// Samples the water at p through a throwaway state that carries just the position and the race, so
// the warrior's stance, ship and velocity play no part. It uses the world seed; the walker step
// samples with the region's seed instead.
AquaticEnvSample aquatic_sample_at(const ClientLocomotionContext& ctx, const PredictionArena& pa,
                                   const CombatantState& warrior, const Vec3& p) {
    CombatantState probe;
    probe.pos = p;
    probe.skull_variant = pose_fields::race(warrior);
    return evaluate_aquatic_environment(pa.arena, pa.biome, ctx.world_seed, probe, ctx.layout, hub_bytes(ctx).flood);
}

// Each hull sees the position the one before it left, so list order can matter where hulls
// overlap. Only the position is handed over; velocity toward the hull stays as it was.
void hull_push(CombatantState& s, const std::vector<ShipState>* ships) {
    if (ships == nullptr) return;
    for (const ShipState& ship : *ships) resolve_capsule_vs_ship_hull(s.pos, ship, 0.34f, 1.75f, 0.38f);
}

// Turns a world direction into t's own axes. The conjugate equals the inverse for a unit rotation
// only, and no translation is applied, so a point must have the origin subtracted first, as
// step_ladders does with op - ship->pos.
Vec3 inverse_rotate(const Transform& t, const Vec3& v) { return t.rot.conjugate().rotate(v); }

// Acts on the one tick where the body goes from air to ground: air was read before the velocity
// step, while the grounded flag is read here, after the collision. v must be the vertical speed
// from before the collision, which may zero it on contact.
void landing_check(const ClientLocomotionContext& ctx, const PredictionArena& pa, CombatantState& s, float strafe,
                   float forward, uint16_t buttons, uint8_t ring_law, bool air, float v) {
    if (!air || (cf::status_flags(s) & cf::kStatusGrounded) == 0) return;
    (void)ctx;
    // Drop height recovered from impact speed as v squared over 2g, with g at 18.5: landing at
    // 18.5 m/s gives 9.25 m. A body that is not moving down gets 0, so being lifted onto a floor
    // does not count as a fall.
    const float h = v < 0.0f ? v * v / 37.0f : 0.0f;
    // The ring test reads s.pos as world coordinates, so a warrior with a ship id, whose position
    // is in the deck frame, must be ruled out first.
    const bool ring = ring_law != 0 && pa.arena == ArenaId::GraveyardHub && cf::ship_id(s) == 0 &&
                      default_locomotion_world().is_in_midhill_dueling_ring(s.pos);
    resolve_landing_parkour_kinematics(s, strafe, forward, buttons, predicted_landing_impact(pa.arena, ring, h), ring);
}

// 1. Riding: the steed steps and the rider follows its seat.
bool step_riding(const ClientLocomotionContext& ctx, ClientLocomotionState& memory, const PredictionArena& pa,
                 CombatantState& s, float strafe, float forward, uint16_t buttons, SkeletalMountNet* mount) {
    // The steed passed in must be the one the rider names. With a missing or different steed the
    // tick falls through; mount_id is still set, so the seat rule makes the warrior stand and the
    // ladder rule refuses.
    if (mount == nullptr || s.mount_id == 0 || s.mount_id != mount->mount_id) return false;
    const HubBytes hb = hub_bytes(ctx);
    const uint64_t seed = ctx.world_seed;
    // A steed's water is sampled with biome 1 on the biome island (0 elsewhere)
    // and seed 0, not the island's own biome and seed: the server does the same.
    const IslandBiome water_biome = pa.biome_island ? IslandBiome::Earth : IslandBiome::HomeFjord;
    const IslandWaterColumn col = sample_island_water_column(pa.arena, water_biome, 0, mount->position, hb.flood);
    const bool in_water = col.in_water;
    const float surface = in_water ? col.surface_y : kNoFloorY;

    const Vec3 mp = mount->position;
    float g;
    // The first matching source wins: the bed below the water the steed is in, the open ocean's
    // floor, the generated level, then the arena with its buildings. Those that take a height are
    // asked from 0.8 m above the steed.
    if (in_water) g = ocean_bathymetry_height(pa.arena, pa.biome, seed, mp.x, mp.z, mp.y + 0.8f, ctx.layout, nullptr);
    else if (pa.arena == ArenaId::OpenOcean) g = ocean_floor_height(mp.x, mp.z, kDefaultOceanSeed);
    else if (ctx.layout != nullptr) g = ctx.layout->support_floor_y(mp.x, mp.y + 0.8f, mp.z, live_buildings(ctx));
    else g = arena_support_floor_y_raw_ext(pa.arena, pa.biome, seed, mp.x, mp.z, mp.y + 0.8f, nullptr, 0,
                                           live_buildings(ctx), 0, 0);

    // Reins from the sticks, as the region reads them: the side stick steers,
    // the back stick pulls, a fresh gallop press with the stick forward kicks.
    const bool sprint_now = (buttons & kBtnSprint) != 0;
    // The finite test comes before the clamp because std::clamp lets a NaN through, which would
    // then reach the steed's heading and position.
    const float side = std::isfinite(strafe) ? std::clamp(strafe, -1.0f, 1.0f) : 0.0f;
    const float fwd = std::isfinite(forward) ? forward : 0.0f;
    float turn = side;
    float throttle = fwd;
    uint16_t steed_buttons = buttons;
    // The forward stick is negated to make the pull, so a stick at -1 pulls with 1. turn, throttle
    // and steed_buttons go in as the plain inputs, and what they hold after this call is what the
    // steed is stepped with.
    apply_mount_rein_controls(*mount, side, std::clamp(-fwd, -1.0f, 1.0f),
                              sprint_now && !memory.mount_sprint_latch && fwd > 0.15f, turn, throttle,
                              steed_buttons);
    // Stored after the press test above has read it. Stored earlier, sprint_now would equal the
    // latch and no press would count as fresh; this way a held button kicks once.
    memory.mount_sprint_latch = sprint_now;

    step_skeletal_mount_kinematics(*mount, true, s.yaw, turn, throttle, steed_buttons, kPredictDt, pa.arena, pa.biome,
                                   g, in_water, surface, seed);

    // The rig is evaluated after the steed has stepped, so the rider sits at the new saddle
    // position and does not trail one tick behind.
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(*mount, pa.arena, pa.biome, seed);
    s.pos = rig.saddle_position - Vec3{0.0f, kRiderBelowSaddle_m, 0.0f};
    s.vel = mount->velocity;
    // The rider's grounded flag mirrors the steed's. Crouch and the water stances are cleared
    // because the steed, not the rider's own body, is now in contact with ground or water.
    uint8_t& st = cf::status_flags(s);
    if ((mount->mount_flags & mount_fields::kGrounded) != 0) st |= cf::kStatusGrounded;
    else st &= static_cast<uint8_t>(~cf::kStatusGrounded);
    st &= static_cast<uint8_t>(~cf::kStatusCrouched);
    cf::stance_flags(s) &= static_cast<uint16_t>(~kWaterStanceBits);
    return true;
}

// 2. Tavern seat. True when the warrior stays seated (the tick is done).
bool step_seat(const PredictionArena& pa, CombatantState& s, float strafe, float forward, uint16_t buttons) {
    const uint8_t seat = pose_fields::seat(s);
    if (seat == 0) return false;
    // Seats count from 1, with 0 for none, so seat 6 reads table row 5. A larger number, or a seat
    // carried into another arena, is cleared before the table is indexed and the tick goes on as
    // normal movement.
    if (seat > 6 || pa.arena != ArenaId::GraveyardHub) {
        pose_fields::set_seat(s, 0);
        return false;
    }
    const WorldTavernSeatDef& row = kWorldTavernSeats[seat - 1];
    const float psi = row.yaw;
    // Staying needs all of these at once. The stick test uses the length of both axes: 0.15 on
    // each gives 0.21 and stays, 0.2 on each gives 0.28 and stands up.
    const bool stays = (buttons & kBtnJump) == 0 && cf::ship_id(s) == 0 && s.mount_id == 0 &&
                       cf::swing_rope(s) == 0 && cf::phase_u8(s) == combat_phase::kReady &&
                       std::sqrt(forward * forward + strafe * strafe) <= 0.22f;
    if (stays) {
        s.pos = row.position;
        s.vel = Vec3{};
        // The warrior may look up to 1.15 rad to either side of the seat. The difference is
        // wrapped before the clamp: for a seat at 3.0 and a yaw of -3.0 it is 0.28, not -6.0, so
        // the look is kept instead of being thrown to the limit.
        s.yaw = wrap_angle(psi + std::clamp(wrap_angle(s.yaw - psi), -1.15f, 1.15f));
        cf::status_flags(s) |= cf::kStatusGrounded;
        return true;
    }
    // Stands up 0.34 m in front of the seat and moves on this tick.
    s.pos = row.position - Vec3{sin_f(psi), 0.0f, cos_f(psi)} * 0.34f;
    pose_fields::set_seat(s, 0);
    return false;
}

// 3. Ladders. True when the ladder rule took the tick.
bool step_ladders(const ClientLocomotionContext& ctx, ClientLocomotionState& memory, const PredictionArena& pa,
                  CombatantState& s, float forward, uint16_t buttons, const std::vector<ShipState>* ships) {
    // Anything else that already carries the body rules ladders out, and so does the studio
    // preview. A plain ship id does not: ladders can be climbed from a deck.
    if (s.mount_id != 0 || cf::swing_rope(s) != 0 || cf::riding_object_id(s) != 0 || studio_active(ctx)) return false;
    std::vector<LadderDef>& ladders = memory.ladders;
    collect_arena_ladders(pa.arena, pa.biome, ships, ladders);
    if (ladders.empty()) return false;

    // The ladder test runs in the world when the warrior's ship is known.
    const ShipState* frame = find_ship(ctx.snapshot_ships, cf::ship_id(s));
    // World-frame copies for the ladder test. s keeps its deck-frame values until a result is
    // written back below, so a refused climb leaves position and yaw as they were for the rest of
    // the tick.
    Vec3 p = s.pos;
    float w = s.yaw;
    Transform t{};
    if (frame != nullptr) {
        t = ship_world_transform(*frame);
        p = t.transform_point(s.pos);
        w = wrap_angle(s.yaw + frame->yaw);
    }
    Vec3 op{}, ov{};
    uint64_t out_ship = 0;
    const bool was_climbing = (cf::stance_flags(s) & cf::kStanceClimbing) != 0;
    if (!step_ladder_climb(s, p, w, forward, static_cast<uint8_t>(buttons & 0xFF), ladders, kPredictDt, op, ov,
                           &out_ship, 0.0f, was_climbing)) {
        // A refused step also ends a climb in progress. Without clearing the bit, was_climbing
        // would still be true on the next tick after the warrior let go.
        cf::stance_flags(s) &= static_cast<uint16_t>(~cf::kStanceClimbing);
        return false;
    }
    if (out_ship != 0) {
        // Stepped off the top onto a ship: into its deck frame. A ship that
        // the list does not hold leaves the warrior where it was.
        const ShipState* ship = find_ship(ships, out_ship);
        if (ship != nullptr) {
            const Transform st = ship_world_transform(*ship);
            // The yaw is rebased only when the ship changes. A warrior climbing a ladder of its
            // own ship already has a deck-relative yaw.
            if (cf::ship_id(s) != out_ship) {
                cf::ship_id(s) = out_ship;
                s.yaw = wrap_angle(w - ship->yaw);
            }
            s.pos = inverse_rotate(st, op - ship->pos);
            // The ship's velocity is taken off before rotating, so the stored velocity is relative
            // to the deck. A warrior who moves exactly with the ship ends with zero.
            s.vel = inverse_rotate(st, ov - ship->vel);
            stabilize_ship_deck_support(s, ship->hull_class, true);
        }
        return true;
    }
    if (frame != nullptr) {
        s.pos = t.inverse().transform_point(op);
        s.vel = inverse_rotate(t, ov);  // the ship's own motion is not taken off
    } else {
        s.pos = op;
        s.vel = ov;
    }
    return true;
}

// 5.1 Water-edge mantle. True when the warrior pulled itself out.
bool try_water_edge_mantle(const ClientLocomotionContext& ctx, ClientLocomotionState& memory,
                           const PredictionArena& pa, CombatantState& s, const AquaticEnvSample& S, float strafe,
                           float forward, uint16_t buttons, const std::vector<ShipState>* ships) {
    const uint8_t phase = cf::phase_u8(s);
    // The immersion range is written as a negated "inside", so a NaN immersion is refused along
    // with values below 0.25 or above 1.85.
    if ((buttons & kBtnJump) == 0 || S.mode < 1 || !(S.immersion >= 0.25f && S.immersion <= 1.85f) ||
        s.mount_id != 0 || cf::swing_rope(s) != 0 || cf::riding_object_id(s) != 0 ||
        (cf::status_flags(s) & cf::kStatusCrawling) != 0 || is_out_of_fight_phase(phase))
        return false;

    const auto* L = live_buildings(ctx);
    // Asked from a fixed 1.8 m above the water surface, so the answer does not depend on how deep
    // the swimmer hangs. The ceiling argument c is handed on only in the fixed-arena case.
    const auto floor = [&](float px, float pz, float& c) {
        if (pa.arena == ArenaId::OpenOcean) return ocean_floor_height(px, pz, kDefaultOceanSeed);
        if (ctx.layout != nullptr) return ctx.layout->support_floor_y(px, S.surface_y + 1.8f, pz, L);
        return arena_support_floor_y_raw_ext(pa.arena, pa.biome, ctx.world_seed, px, pz, S.surface_y + 1.8f, &c, 0,
                                             L, 0, 0);
    };
    // Off the walker's world (the open ocean) the landing spot is only asked to be dry.
    const auto dry = [&](float px, float F, float pz, float&, float&) {
        // Sampled 0.04 m above the candidate floor. A thin film of water still counts as dry: an
        // immersion of 0.10 passes, 0.15 is refused.
        const AquaticEnvSample a = aquatic_sample_at(ctx, pa, s, Vec3{px, F + 0.04f, pz});
        return a.mode == 0 || a.immersion < 0.15f;
    };
    const WalkerMantleSpot m = find_walker_mantle(s.pos, s.yaw, strafe, forward, S.surface_y, floor, dry);
    if (!m.found) return false;
    s.pos = Vec3{m.x, m.floor_y + 0.02f, m.z};
    // Restarts the fall measurement at the ledge. With the old peak kept, a warrior who had
    // dropped into the water from a height could have that drop counted on the next landing.
    memory.fall_peak_y = m.floor_y + 0.1f;
    s.vel = Vec3{2.95f * m.dir_x, 1.2f, 2.95f * m.dir_z};
    cf::stance_flags(s) &= static_cast<uint16_t>(~kWaterStanceBits);
    // The collision runs here because the caller ends the tick once this returns true. The new
    // velocity of 2.95 m/s inward and 1.2 m/s up is therefore already applied in this tick.
    predict_collide_arena(ctx, memory, s, kPredictDt);
    if (is_sea_arena(pa.arena)) hull_push(s, ships);
    return true;
}

// The region's seed and biome as its mover reads them.
uint64_t walker_seed(const ClientLocomotionContext& ctx) { return ctx.region_seed; }

// The static boxes of the world the region builds (its arena's or its
// generated level's, and the live buildings' parts), rebuilt when that world
// changes; then, as the tail of every tick, the flora's tree trunks at the
// region's flora clock and the standing pillar barriers.
StaticBoxShapes& walker_boxes(const ClientLocomotionContext& ctx, ClientLocomotionState& memory,
                              const PredictionArena& pa) {
    StaticBoxShapes& boxes = memory.walker_boxes;
    ClientLocomotionState::WalkerWorldKey key;
    key.arena = pa.arena;
    key.biome = pa.biome;
    key.seed = walker_seed(ctx);
    // The key holds whether there is a level and its description, not its address, so a new level
    // object with an equal description reuses the boxes. gates_open is part of it because
    // region_static_boxes takes the gates' state.
    key.layout = ctx.layout != nullptr;
    if (ctx.layout != nullptr) {
        key.layout_desc = ctx.layout->desc;
        key.gates_open = ctx.layout_gates_open;
    }
    const std::vector<DestructibleBuildingNet>* L = live_buildings(ctx);
    const bool world_changed = !memory.walker_boxes_ready || !(key == memory.walker_key);
    // With no live buildings, the cache is out of date exactly when it still remembers some. This
    // is what removes the parts when the list empties or the studio preview starts.
    const bool buildings_changed =
        L != nullptr ? !(*L == memory.walker_buildings) : !memory.walker_buildings.empty();
    // The arena's boxes are generated again only when the world changes. A change in the buildings
    // alone refills the combined set from this stored list, which spares the costlier generation.
    if (world_changed) {
        memory.walker_arena_boxes = region_static_boxes(pa.arena, pa.biome, key.seed, ctx.layout, key.gates_open);
        memory.walker_key = key;
    }
    if (world_changed || buildings_changed) {
        boxes.clear();
        for (const ArenaBox& box : memory.walker_arena_boxes)
            boxes.add_box(phys::make_oriented_box(box.center, box.rotation, box.half_extents), walker_shape_mark(box));
        memory.walker_buildings.clear();
        if (L != nullptr) {
            memory.walker_buildings = *L;
            for (const DestructibleBuildingNet& b : *L) {
                for (const procgen::BuildingColliderBox& part :
                     building_walker_parts(memory.walker_building_layouts, b, pa.arena, pa.biome, key.seed))
                    boxes.add_box(phys::make_oriented_box(part.center, part.rotation, part.half),
                                  building_part_mark(part));
            }
        }
        // Marks the end of the lasting part. Boxes added after this point form the tail, which
        // clear_tail removes on the next call without touching the arena and the buildings.
        boxes.seal();
        memory.walker_boxes_ready = true;
    }
    // Runs on each call, even when nothing was rebuilt. Barriers come and go and trunks grow, so
    // last tick's tail would otherwise pile up under the new one.
    boxes.clear_tail();
    if (ctx.barriers != nullptr) {
        for (const TempBarrierNet& b : *ctx.barriers) {
            // Records with non-finite numbers are skipped before they can become a box, since one
            // NaN box could spoil the sweep's result. The struts and the portcullis below are held
            // to the same test.
            if (b.variant != kBarrierStandable || !finite3(b.pos) || !finite3(b.half_extents)) continue;
            boxes.add_box(phys::make_oriented_box(b.pos, Quat{}, b.half_extents), WalkerShapeMark{});
        }
    }
    if (ctx.weak_struts != nullptr) {
        for (const WeakStrutNet& w : *ctx.weak_struts) {
            if (w.shattered != 0 || !finite3(w.body_position) || !finite3(w.deck_half_extents)) continue;
            boxes.add_box(phys::make_oriented_box(w.body_position, Quat{}, w.deck_half_extents), WalkerShapeMark{});
        }
    }
    if (ctx.portcullis_standing && finite3(ctx.portcullis_point))
        boxes.add_box(phys::make_oriented_box(ctx.portcullis_point, Quat{}, kQuestPortcullisHalf_m), WalkerShapeMark{});
    if (ctx.flora == nullptr || !has_flora_trunks(pa.arena, ctx.layout != nullptr)) return boxes;
    // The flora clock counts whole seconds: snapshot tick 7259 gives 120 + 100000 = 100120.
    // predict_collide_arena computes the same value, and the two must stay equal or trunks would
    // differ in size between the two movers.
    const uint32_t clock = ctx.have_snapshot ? ctx.snapshot_tick / 60u + 100000u : 100000u;
    for (const std::vector<FloraPlantSlot>* list : {&ctx.flora->plants, &ctx.flora->daughters}) {
        for (const FloraPlantSlot& slot : *list) {
            if (slot.alive != 1) continue;
            const FloraPlantState st =
                evaluate_flora_plant_state(slot, clock, ctx.flora->fast_growth != 0, ctx.flora->time_scale);
            const float r = st.trunk_radius;
            const float h = st.trunk_height;
            // Written as a negated "both positive" so that NaN sizes are dropped as well as zero
            // or negative ones.
            if (!(r > 0.0f && h > 0.0f)) continue;
            // The slot's position is the foot of the trunk, so the centre is raised by half the
            // height: a 4 m trunk at y 10 gets its centre at 12. The box is square in plan with
            // half-width r, so its corners reach past a round trunk.
            const Vec3 c{slot.position.x, slot.position.y + h / 2.0f, slot.position.z};
            boxes.add_box(phys::make_oriented_box(c, Quat{}, Vec3{r, h / 2.0f, r}), WalkerShapeMark{});
        }
    }
    return boxes;
}

// The slowing fields, unless the warrior stands in a ward sigil, as the
// region applies them after the velocity step.
void walker_slowing_fields(const ClientLocomotionContext& ctx, CombatantState& s) {
    if (ctx.barriers == nullptr) return;
    // A separate first pass, so that one ward anywhere in the list cancels the slowing. In a
    // single loop the outcome would depend on whether the ward or the field came first.
    for (const TempBarrierNet& b : *ctx.barriers) {
        if (is_in_ward_barrier(b, s.pos)) return;
    }
    for (const TempBarrierNet& b : *ctx.barriers) {
        const float k = slowing_barrier_factor(b, s.pos, false);
        // The first field with an effect is applied and the search ends, so overlapping fields do
        // not multiply. Vertical speed is left alone, which keeps jumps and falls unchanged.
        if (k != 1.0f) {
            s.vel.x = s.vel.x * k;
            s.vel.z = s.vel.z * k;
            return;
        }
    }
}

// The floor under the warrior as the region's support-floor query gives it:
// the generated level's alone, else the arena's with a ship's deck where one
// is higher; then the barrier tops it stands on or over.
struct WalkerFloor {
    // floor ends up as the higher of the support floor and the barrier tops. platform is kept
    // apart because the water branch must know whether a barrier top, rather than the sea bed, is
    // what the body rests on.
    float floor = kNoFloorY;
    float ceiling = 1000.0f;
    float platform = kNoBarrierTop_y;
};
float walker_support_floor(const ClientLocomotionContext& ctx, const PredictionArena& pa, float x, float y, float z,
                           float& ceiling, const std::vector<ShipState>* ships) {
    const HubBytes hb = hub_bytes(ctx);
    const auto* L = live_buildings(ctx);
    // In a generated level the ceiling is left at the caller's value, and neither ships nor the
    // hub's lift, pit and flood are consulted.
    if (ctx.layout != nullptr) return ctx.layout->support_floor_y(x, y, z, L);
    float floor =
        arena_support_floor_y_raw_ext(pa.arena, pa.biome, walker_seed(ctx), x, z, y, &ceiling, hb.lift, L, hb.pit,
                                      hb.flood);
    if (ships != nullptr && !ships->empty()) {
        float deck = kNoFloorY;
        if (sample_ships_world_floor_and_ceiling(*ships, x, z, y, 0.72f, deck, &ceiling, nullptr) && deck > floor)
            floor = deck;
    }
    return floor;
}

WalkerFloor walker_floor(const ClientLocomotionContext& ctx, const PredictionArena& pa, const CombatantState& s,
                         const std::vector<ShipState>* ships) {
    WalkerFloor f;
    f.floor = walker_support_floor(ctx, pa, s.pos.x, s.pos.y, s.pos.z, f.ceiling, ships);
    if (ctx.barriers != nullptr) {
        for (const TempBarrierNet& b : *ctx.barriers) f.platform = barrier_top_under(b, s.pos, f.platform);
    }
    f.floor = std::max(f.floor, f.platform);
    return f;
}

// One tick after the velocity step (the water's, when swam), as the region's
// mover runs it: the slowing fields, the move with the water current, the
// capsule sweep and slide, the landmark walls and ship hulls, the floor with
// barrier tops and lifts, the whales, then the water or the ground. True when
// the tick ended on the ground branch.
struct WalkerInput {
    float strafe = 0.0f, forward = 0.0f;
    uint16_t buttons = 0;
    uint8_t ring_law = 0;
    bool was_grounded = false;  // grounded as the previous tick left it
};

// A landing on the walker's ground: the drop from the fall peak graded as
// the region grades it (no attacker credited: a blow is the server's to show),
// handed to the landing rule.
void walker_landing(const PredictionArena& pa, ClientLocomotionState& memory, CombatantState& s, const WalkerInput& in,
                    bool deep) {
    // No landing is graded when the body already stood on the ground before this tick, when deep
    // water took the fall, or in the shattered and rising phases.
    const uint8_t phase = cf::phase_u8(s);
    if (in.was_grounded || deep || phase == combat_phase::kShattered || phase == combat_phase::kRisingFromGrave)
        return;
    // Measured from the highest point since the last ground or water contact, not from impact
    // speed as landing_check does. A peak at 12 with feet now at 4 is a drop of 8 m, even if
    // something slowed the fall on the way.
    const float drop = memory.fall_peak_y - s.pos.y;
    const bool in_ring = pa.arena == ArenaId::GraveyardHub && cf::ship_id(s) == 0 &&
                         default_locomotion_world().is_in_midhill_dueling_ring(s.pos);
    const bool ring = in.ring_law == 1 && in_ring;
    const bool graded = !ring && pa.arena != ArenaId::ForestVoid;
    resolve_landing_parkour_kinematics(s, in.strafe, in.forward, in.buttons, grade_fall(drop, graded).severity, ring);
}

// The land mantle as the region's mover runs it after the velocity step: a
// swimmer holding jump in water of 0.25 to 1.85 m pulls itself onto a ledge
// whose landing spot is dry and not walled in. True when it did.
bool walker_mantle(const ClientLocomotionContext& ctx, ClientLocomotionState& memory, const PredictionArena& pa,
                   CombatantState& s, const WalkerInput& in, const AquaticEnvSample& env, const phys::Capsule& cap,
                   StaticBoxShapes& boxes, const std::vector<ShipState>* ships) {
    const uint8_t phase = cf::phase_u8(s);
    const bool free_body = cf::ship_id(s) == 0 && s.mount_id == 0 && cf::swing_rope(s) == 0 &&
                           cf::riding_object_id(s) == 0;
    if ((in.buttons & kBtnJump) == 0 || env.submerged == 0 || !(env.immersion >= 0.25f && env.immersion <= 1.85f) ||
        !free_body || (cf::status_flags(s) & cf::kStatusCrawling) != 0 || phase == combat_phase::kShattered ||
        phase == combat_phase::kRisingFromGrave)
        return false;
    const uint64_t seed = walker_seed(ctx);
    const auto floor = [&](float px, float pz, float& ceil) {
        return walker_support_floor(ctx, pa, px, env.surface_y + kMantleAskAbove_m, pz, ceil, ships);
    };
    const auto accept = [&](float px, float L, float pz, float& push_x, float& push_z) {
        // A landing spot must pass two tests in turn: nearly dry, then room for the warrior's
        // capsule. The probe is lifted slightly so that the ledge itself is less likely to count
        // as an obstacle.
        CombatantState probe;
        probe.pos = Vec3{px, L + kMantleProbeLift_m, pz};
        const AquaticEnvSample at =
            evaluate_aquatic_environment(pa.arena, pa.biome, seed, probe, ctx.layout, hub_bytes(ctx).flood);
        if (at.submerged != 0 && at.immersion >= 0.15f) return false;
        WalkerContacts c = boxes.collide(cap, probe.pos, probe.pos.y, true);  // the solver writes its pushes
        if (c.count > 0) {
            // Solved with no wished movement, so the resulting translation is purely the push
            // needed to get clear of the walls. It goes back through push_x and push_z and is
            // added to the landing spot; a push beyond the limit means the spot is walled in.
            const phys::PlaneSolverResult r = phys::solve_planes(Vec3{}, c.planes, c.count);
            push_x = r.translation.x;
            push_z = r.translation.z;
            if (std::hypot(push_x, push_z) > kMantleMaxPush_m) return false;
        }
        return true;
    };
    const WalkerMantleSpot m = find_walker_mantle(s.pos, s.yaw, in.strafe, in.forward, env.surface_y, floor, accept);
    if (!m.found) return false;
    s.pos = Vec3{m.x + m.push_x, m.floor_y + 0.02f, m.z + m.push_z};
    s.vel = Vec3{m.dir_x * 2.95f, 1.2f, m.dir_z * 2.95f};
    cf::stance_flags(s) = static_cast<uint16_t>(cf::stance_flags(s) & ~uint16_t{0xF0});
    memory.fall_peak_y = m.floor_y + 0.1f;
    return true;
}

bool walker_world_step(const ClientLocomotionContext& ctx, ClientLocomotionState& memory, const PredictionArena& pa,
                       CombatantState& s, WalkerInput in, const std::vector<ShipState>* ships, bool swam,
                       const AquaticEnvSample& env_before, float fauna_time) {
    const uint16_t buttons = in.buttons;
    const HubBytes hb = hub_bytes(ctx);
    const uint64_t seed = walker_seed(ctx);
    // The flag as the velocity step left it, so the sweep and the ground snap can tell a jump that
    // began this tick. in.was_grounded is the older value from before that step and serves the
    // landing test.
    const bool grounded_after_velocity = (cf::status_flags(s) & cf::kStatusGrounded) != 0;
    StaticBoxShapes& boxes = walker_boxes(ctx, memory, pa);

    // 1. Slowing fields and the mantle, then the move: velocity and the water
    // current at the start position.
    walker_slowing_fields(ctx, s);
    const phys::Capsule cap = walker_capsule(s);
    const bool mantled = walker_mantle(ctx, memory, pa, s, in, env_before, cap, boxes, ships);
    // in is this function's own copy, so the caller's input is untouched. Clearing the flag lets
    // the ground branch treat the arrival on the ledge as a landing.
    if (mantled) in.was_grounded = false;
    Vec3 d = s.vel * kPredictDt;
    if (pa.arena == ArenaId::BiomeIsland || pa.arena == ArenaId::GraveyardHub) {
        const Vec3 current =
            sample_unified_island_water_current(pa.arena, pa.biome, water_current_seed(pa.arena, seed), s.pos, hb.flood);
        // The current is added to the displacement and not to s.vel, so it carries the body
        // without building up speed from tick to tick. A current of 0.6 m/s shifts it 0.01 m.
        d = s.vel * kPredictDt + current * kPredictDt;
    }

    // 2. Sweep and slide, landmark walls, ship hulls.
    walker_sweep_and_slide(boxes, s, cap, d, grounded_after_velocity, mantled);
    // Wall and hull pushes come before the floor query because they can change x and z. Queried
    // earlier, the floor would belong to a spot the body has just been pushed away from.
    resolve_walker_landmark_walls(pa.arena, pa.biome, s);
    if (is_walker_sea_arena(pa.arena)) hull_push(s, ships);

    // 3. Floor, barrier tops and lifts.
    WalkerFloor f = walker_floor(ctx, pa, s, ships);
    // The peak follows the body while a lift carries it, so the height lost on a descending lift
    // is not later graded as a fall.
    if (ride_walker_lift(pa.arena, hb.lift, hb.lift_prev, s, f.floor)) memory.fall_peak_y = s.pos.y;

    // 4. Water: whales, a deep wader is slowed; a body that does not stand out of it swims.
    const AquaticEnvSample env = evaluate_aquatic_environment(pa.arena, pa.biome, seed, s, ctx.layout, hb.flood);
    collide_walker_with_whales(pa.arena, pa.biome, seed, std::max(fauna_time, 0.0f), env, ships,
                               memory.whales, s);
    // For waders only, as swimmers got their velocity from the water step. The factor applies on
    // each tick and compounds: with no new push, about 5 percent of the speed is left after 60
    // ticks.
    if (!swam && env.submerged != 0 && env.immersion >= 0.3f && s.pos.y <= env.surface_y - 0.3f) {
        s.vel.x = s.vel.x * 0.95f;
        s.vel.z = s.vel.z * 0.95f;
    }
    // Keeps a body on a pier or bank out of the swimming branch. With the surface at 0 and a floor
    // at 0.5, feet at -0.3 count as standing on it, while feet at -0.4 are taken to be underneath.
    const bool standing_out = mantled || (s.pos.y >= f.floor - 0.85f && f.floor > env.surface_y + 0.12f);
    if (!standing_out && (swam || (env.submerged != 0 && env.depth >= 1.18f))) {
        AquaticEnvSample bounds = env;
        // A barrier top under water acts as the bed, but only for a body above it or at most 0.55
        // m below. One further down keeps the real bed and is not lifted through the barrier.
        if (f.platform > bounds.floor_y && s.pos.y >= f.platform - 0.55f) bounds.floor_y = f.platform;
        resolve_aquatic_vertical_bounds(s, bounds, buttons);
        // Water ends a fall. The peak restarts at the swimmer's height, so climbing out later is
        // not graded with the plunge.
        memory.fall_peak_y = s.pos.y;
        return false;
    }

    // 5. Ground.
    cf::stance_flags(s) = static_cast<uint16_t>(cf::stance_flags(s) & ~cf::kStanceMarrowCrush);
    const bool level = ctx.layout != nullptr;
    const bool terrain = !level && is_continuous_heightmap_terrain(pa.arena, pa.biome, s.pos.x, s.pos.z, s.pos.y);
    const bool deep = env.submerged != 0 && env.immersion >= 0.3f;
    if (walker_ground_snap(boxes, s, f.floor, f.ceiling, terrain, !level, grounded_after_velocity)) {
        // The landing must be graded before the next line resets the peak, since the drop is read
        // from it.
        walker_landing(pa, memory, s, in, deep);
        memory.fall_peak_y = s.pos.y;
    } else {
        // In the air the peak can only rise. A jump from 2 that tops out at 3.5 and lands at 1 is
        // graded as a drop of 2.5.
        memory.fall_peak_y = std::max(memory.fall_peak_y, s.pos.y);
    }
    return true;
}

}  // namespace

// Chooses between the two movers, and with them the seed the water is sampled with. The open
// ocean, the studio preview and ship decks go through predict_collide_arena.
bool predicts_with_walker_sweep(const ClientLocomotionContext& ctx, const CombatantState& s) {
    return prediction_arena(ctx).arena != ArenaId::OpenOcean && !studio_active(ctx) && cf::ship_id(s) == 0;
}

// In these two phases predict_step_self_locomotion returns at once and leaves the state exactly as
// it was given.
bool predicts_locomotion(const CombatantState& s) {
    const uint8_t phase = cf::phase_u8(s);
    return phase != combat_phase::kShattered && phase != combat_phase::kDowned;
}

PredictionArena prediction_arena(const ClientLocomotionContext& ctx) {
    PredictionArena pa;
    if (ctx.pocket_crypt) {
        pa.arena = ArenaId::PersonalCrypt;
    } else if (ctx.welcomed) {
        pa.arena = ctx.welcome_arena;
        pa.biome_island = pa.arena == ArenaId::BiomeIsland;
        // The remainder keeps the wire byte within five biomes: 7 becomes 2. In the other arenas
        // the biome keeps its default value.
        if (pa.biome_island) pa.biome = static_cast<IslandBiome>(ctx.welcome_biome % 5);
    } else {
        // Without a welcome the arena comes from a local setting capped at 2, so a stored 9 also
        // gives arena 2.
        pa.arena = static_cast<ArenaId>(std::min<uint8_t>(ctx.offline_arena, 2));
    }
    return pa;
}

float predicted_landing_impact(ArenaId arena, bool ring_play, float h) {
    if (arena == ArenaId::ForestVoid || ring_play) return h;
    if (h <= 5.5f) return h;
    if (h <= 14.0f) return 5.5f;
    if (h < 33.0f) return 2.55f + 5.15f * (h - 14.0f) / 19.0f;
    return h;
}

void predict_step_self_locomotion(const ClientLocomotionContext& ctx, ClientLocomotionState& memory,
                                  const ReraTuning& tuning, CombatantState& s, float strafe, float forward,
                                  uint16_t buttons, float fauna_time, const std::vector<ShipState>* ships,
                                  const CombatantBag* bag, uint8_t ring_law, SkeletalMountNet* mount) {
    if (!predicts_locomotion(s)) return;
    const PredictionArena pa = prediction_arena(ctx);

    // 1-3. Riding, seated, climbing.
    if (step_riding(ctx, memory, pa, s, strafe, forward, buttons, mount)) return;
    if (step_seat(pa, s, strafe, forward, buttons)) return;
    if (step_ladders(ctx, memory, pa, s, forward, buttons, ships)) {
        // A climber is not falling. Letting go high on a ladder is therefore measured from that
        // height and not from an older peak.
        memory.fall_peak_y = s.pos.y;
        return;
    }

    // 4. On a deck or on the studio's preview island.
    if (studio_active(ctx) || cf::ship_id(s) != 0) {
        const bool air = (cf::status_flags(s) & cf::kStatusGrounded) == 0;
        integrate_character_velocity(s, strafe, forward, buttons, kPredictDt, tuning, bag, ring_law);
        // Read between the velocity step and the collision: the first has already added this
        // tick's gravity, and the second may zero the speed on contact. landing_check needs the
        // value in between.
        const float v = s.vel.y;
        predict_collide_arena(ctx, memory, s, kPredictDt);
        landing_check(ctx, pa, s, strafe, forward, buttons, ring_law, air, v);
        return;
    }

    // 5. In the world. The walker step reads the water with the region's own seed.
    const bool walker = predicts_with_walker_sweep(ctx, s);
    const uint64_t water_seed = walker ? walker_seed(ctx) : ctx.world_seed;
    const AquaticEnvSample S =
        walker ? evaluate_aquatic_environment(pa.arena, pa.biome, water_seed, s, ctx.layout, hub_bytes(ctx).flood)
               : aquatic_sample_at(ctx, pa, s, s.pos);
    if (!walker && try_water_edge_mantle(ctx, memory, pa, s, S, strafe, forward, buttons, ships)) return;

    const bool climb_aid = (ships != nullptr && is_near_ship_anchor_or_ladder_climb(s, *ships, 0.25f)) ||
                           procgen::is_near_climbable_kelp_stalk(pa.arena, pa.biome, water_seed, s.pos, nullptr, nullptr);

    // Built before either velocity step runs, because a jump there may clear the grounded flag and
    // the landing test needs to know how the last tick ended.
    const WalkerInput walker_in{strafe, forward, buttons, ring_law, (cf::status_flags(s) & cf::kStatusGrounded) != 0};
    if (integrate_aquatic_velocity(s, S, strafe, forward, buttons, climb_aid, kPredictDt, tuning, bag, ring_law)) {
        if (walker) {
            walker_world_step(ctx, memory, pa, s, walker_in, ships, true, S, fauna_time);
            return;
        }
        // Swimming: the collision's horizontal push-out stays, its height changes do not.
        if (pa.arena == ArenaId::OpenOcean) {
            s.pos = s.pos + s.vel / 60.0f;
            s.pos.x = std::clamp(s.pos.x, -kOceanSwimBoundM, kOceanSwimBoundM);
            s.pos.z = std::clamp(s.pos.z, -kOceanSwimBoundM, kOceanSwimBoundM);
            hull_push(s, ships);
        } else {
            // Height and vertical speed are saved because the collision may set the body on a
            // floor. The swimmer's y is then put back to its own motion: from -2 at -0.6 m/s it
            // becomes -2.01.
            const float y0 = s.pos.y;
            const float v = s.vel.y;
            predict_collide_arena(ctx, memory, s, kPredictDt);
            hull_push(s, ships);
            s.pos.y = y0 + v / 60.0f;
        }
        const AquaticEnvSample S2 = aquatic_sample_at(ctx, pa, s, s.pos);
        if (S2.mode >= 1 && is_sea_arena(pa.arena)) {
            if (is_outside_harbour(s.pos)) {
                std::vector<procgen::GreatWhaleInstance>& whales = memory.whales;
                // Whales are placed from a seed, so the choice must match the world: the biome
                // island has its own, and the other sea arenas share the hub's.
                const uint64_t whale_seed = pa.biome_island ? ctx.world_seed : kHubSeed;
                procgen::evaluate_great_whales(pa.arena, pa.biome, whale_seed, fauna_time, s.pos,
                                               static_cast<GraphicsTier>(ctx.graphics_tier), ctx.vr_active, whales,
                                               nullptr, ships, false);
                if (!whales.empty()) procgen::collide_sphere_against_great_whales(s.pos, 0.45f, whales, &s.vel);
            }
        }
        resolve_aquatic_vertical_bounds(s, S2, buttons);
        return;
    }

    // Land.
    const bool air = (cf::status_flags(s) & cf::kStatusGrounded) == 0;
    integrate_character_velocity(s, strafe, forward, buttons, kPredictDt, tuning, bag, ring_law);
    if (walker) {
        walker_world_step(ctx, memory, pa, s, walker_in, ships, false, S, fauna_time);
        return;
    }
    const float y0 = s.pos.y;
    const float v = s.vel.y;
    // With y0 and v, this is the vertical state from before the collision. If the tick turns out
    // to be a water entry, all three are restored, so a sea bed touched by the land collision
    // leaves no trace.
    const bool k = (cf::status_flags(s) & cf::kStatusGrounded) != 0;
    predict_collide_arena(ctx, memory, s, kPredictDt);
    if (is_sea_arena(pa.arena)) hull_push(s, ships);

    const float yi = y0 + v / 60.0f;  // where its own motion would have put it
    const AquaticEnvSample S2 = aquatic_sample_at(ctx, pa, s, Vec3{s.pos.x, yi, s.pos.z});
    const HubBytes hb = hub_bytes(ctx);
    float F;
    // With no floor here, the first alternative in the test below holds for any real water
    // surface, so on the open ocean depth alone decides the water entry.
    if (pa.arena == ArenaId::OpenOcean) F = kNoFloorY;
    else if (ctx.layout != nullptr) F = ctx.layout->support_floor_y(s.pos.x, y0, s.pos.z, live_buildings(ctx));
    else F = arena_support_floor_y_ext(pa.arena, pa.biome, ctx.world_seed, s.pos.x, s.pos.z, y0, nullptr, hb.lift,
                                       live_buildings(ctx), hb.pit, hb.flood, ships);

    // Deep water takes the body unless a floor above the surface holds it. With the surface at 0
    // and a pier at 0.5, a start height of 0.4 stays on land, while -1.0 is below the pier by more
    // than 0.85 and goes into the water.
    if (S2.mode >= 1 && S2.depth >= 1.18f && (F <= S2.surface_y + 0.12f || y0 < F - 0.85f)) {
        // Water entry: never stood on a submerged floor by the land collision.
        s.pos.y = yi;
        s.vel.y = v;
        uint8_t& st = cf::status_flags(s);
        if (k) st |= cf::kStatusGrounded;
        else st &= static_cast<uint8_t>(~cf::kStatusGrounded);
        if (pa.arena != ArenaId::OpenOcean && S2.immersion >= 0.3f && yi <= S2.surface_y - 0.3f) {
            s.vel.x = s.vel.x * 0.95f;
            s.vel.z = s.vel.z * 0.95f;
        }
        resolve_aquatic_vertical_bounds(s, S2, buttons);
        return;
    }
    // Comes last, once water entry has been ruled out, so a plunge into deep water is not graded
    // as a landing.
    landing_check(ctx, pa, s, strafe, forward, buttons, ring_law, air, v);
}

// Moves the body by its velocity and settles it on whatever lies below. Decks, generated levels
// and fixed arenas hand this to their own solver and return; only the studio island and the open
// ocean set b and margin and reach the grounding test at the end.
void predict_collide_arena(const ClientLocomotionContext& ctx, ClientLocomotionState& memory, CombatantState& s,
                           float /*dt: always 1/60*/) {
    const bool grounded_on_entry = (cf::status_flags(s) & cf::kStatusGrounded) != 0;
    const HubBytes hb = hub_bytes(ctx);
    const auto* L = live_buildings(ctx);
    float b;
    float margin;
    if (studio_active(ctx)) {
        // 1. The studio's preview island.
        s.pos = s.pos + s.vel / 60.0f;
        // The preview's edge lies 4 m beyond the island's radius but at least 12 m out: a radius
        // of 5 gives 12, one of 20 gives 24.
        const float lim = std::max(ctx.studio_island_radius_m + 4.0f, 12.0f);
        s.pos.x = std::clamp(s.pos.x, -lim, lim);
        s.pos.z = std::clamp(s.pos.z, -lim, lim);
        b = std::max(ctx.studio->sample_height(s.pos.x, s.pos.z), -0.35f);
        margin = 0.85f;
    } else if (cf::ship_id(s) != 0) {
        // 2. Aboard a ship.
        const ShipState* ship = ctx.have_snapshot ? find_ship(ctx.snapshot_ships, cf::ship_id(s)) : nullptr;
        // A ship missing from the snapshot still has to carry its passenger. Hull class 0 stands
        // in, and -1000 says that no world floor reaches the deck, so the warrior does not drop
        // out of its frame.
        if (ship == nullptr) {
            predict_ship_deck_collision(s, kPredictDt, 0, -1000.0f);
            stabilize_ship_deck_support(s, 0, grounded_on_entry);
            return;
        }
        const Transform t = ship_world_transform(*ship);
        // Where this tick's motion would put the warrior, in world coordinates, because the ground
        // under a ship can only be queried there.
        const Vec3 wp = t.transform_point(s.pos + s.vel / 60.0f);
        float Q;
        if (ctx.layout != nullptr) {
            Q = ctx.layout->support_floor_y(wp.x, wp.y, wp.z, L);
        } else {
            ArenaId a;
            IslandBiome bio = IslandBiome::HomeFjord;
            if (ctx.pocket_crypt) a = ArenaId::PersonalCrypt;
            else if (ctx.welcomed) {
                a = ctx.welcome_arena;
                if (a == ArenaId::BiomeIsland) bio = static_cast<IslandBiome>(ctx.welcome_biome % 5);
            } else {
                a = static_cast<ArenaId>(std::min<uint8_t>(ctx.offline_arena, 2));
            }
            if (!ctx.pocket_crypt && ctx.welcomed && a == ArenaId::OpenOcean)
                Q = ocean_floor_height(wp.x, wp.z, ctx.ocean_seed);
            else
                Q = arena_support_floor_y_raw_ext(a, bio, ctx.world_seed, wp.x, wp.z, wp.y, nullptr, hb.lift, L,
                                                  hb.pit, hb.flood);
        }
        // World ground is brought into the deck frame only when it lies above -0.2, as at a beach
        // or a quay; lower ground becomes -1000 and plays no part. The whole point is transformed,
        // since height alone would be wrong on a tilted deck.
        const float R = Q > -0.2f ? t.inverse().transform_point(Vec3{wp.x, Q, wp.z}).y : -1000.0f;
        predict_ship_deck_collision(s, kPredictDt, ship->hull_class, R);
        stabilize_ship_deck_support(s, ship->hull_class, grounded_on_entry);
        // Tested after the deck has had its chance to hold the body. Passing ship 0 moves the
        // state back into the world frame, so the next tick takes the world branch.
        if (is_overboard_from_ship(s.pos, ship->hull_class))
            convert_combatant_ship_frame(s, cf::ship_id(s), 0, ctx.snapshot_ships, ctx.snapshot_ships);
        return;
    } else if (ctx.layout != nullptr) {
        // 3. A generated level; its gate bars stand unless the region's passage flag is set.
        predict_procgen_collision(*ctx.layout, s, kPredictDt, ctx.layout_gates_open, L, memory.collision.layouts);
        return;
    } else if (!(ctx.welcomed && !ctx.pocket_crypt && ctx.welcome_arena == ArenaId::OpenOcean)) {
        // 4. A fixed arena.
        const PredictionArena pa = prediction_arena(ctx);
        const bool island = ctx.welcomed && !ctx.pocket_crypt && pa.arena == ArenaId::BiomeIsland;
        const LivingFloraSim* flora =
            (ctx.flora != nullptr && (!ctx.flora->plants.empty() || !ctx.flora->daughters.empty())) ? ctx.flora
                                                                                                    : nullptr;
        const uint32_t flora_clock = ctx.have_snapshot ? ctx.snapshot_tick / 60u + 100000u : 100000u;
        const std::vector<ShipState>* ships = ctx.have_snapshot ? ctx.snapshot_ships : nullptr;
        // The biome island has its own seed and biome, and its lift, pit and flood bytes are
        // passed as zero. The other fixed arenas use the hub seed and the snapshot's bytes.
        if (island) {
            predict_arena_collision_ext(memory.collision, pa.arena, pa.biome, ctx.world_seed, s, kPredictDt, flora,
                                        flora_clock, 0, 0, L, 0, 0, ships);
        } else {
            predict_arena_collision_ext(memory.collision, pa.arena, IslandBiome::HomeFjord, kHubSeed, s, kPredictDt,
                                        flora, flora_clock, hb.lift, hb.lift_prev, L, hb.pit, hb.flood, ships);
        }
        return;
    } else {
        // 5. The open ocean: its floor, or a ship's deck where one is higher.
        s.pos = s.pos + s.vel / 60.0f;
        b = ocean_floor_height(s.pos.x, s.pos.z, ctx.ocean_seed);
        if (ctx.have_snapshot && ctx.snapshot_ships != nullptr && !ctx.snapshot_ships->empty()) {
            float deck = kNoFloorY;
            if (sample_ships_world_floor_and_ceiling(*ctx.snapshot_ships, s.pos.x, s.pos.z, s.pos.y, 0.72f, deck,
                                                     nullptr, nullptr))
                b = std::max(b, deck);
        }
        margin = 0.55f;
    }
    // 6. Grounding on the studio island and the open ocean.
    if (s.pos.y > b - margin && s.pos.y <= b && s.vel.y <= 0.0f) {
        s.pos.y = b;
        s.vel.y = 0.0f;
        cf::status_flags(s) |= cf::kStatusGrounded;
    } else if (s.pos.y > b + 0.05f) {
        // From the floor up to 0.05 m above it, a body that was not caught keeps the flag it had.
        // This stops the flag from flickering when the ground dips slightly underfoot.
        cf::status_flags(s) &= static_cast<uint8_t>(~cf::kStatusGrounded);
    }
}

}  // namespace tw
