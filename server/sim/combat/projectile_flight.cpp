// The projectile pass: barriers first, then one walk over the region's
// projectiles in launch order, each aged, moved by its family's rules and
// tested in a fixed order; ended records leave the list without disturbing
// the order of the rest, and chain bolts join the list after the walk.
#include <algorithm>
#include <cmath>

#include "server/sim/combat/blade_ray.h"
#include "server/sim/naval/grapple_beams.h"
#include "shared/items/armor_slots.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/melee_contacts.h"
#include "server/sim/combat/projectile_pass.h"
#include "shared/base/float_math.h"
#include "shared/collision/static_tri_colliders.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/ship_decks.h"
#include "shared/scene/support_floor.h"
#include "shared/scene/water_column.h"

namespace tw {

namespace pp = projectile_pass;

namespace {

// Ages, moves and tests the region's projectiles, with step_projectiles_and_barriers at the end as
// the way in. It calls step_one for each record, which handles expiry and the kraken and whale
// tests and then passes the record to the flight function of its family. Throughout the flight
// functions, true means that the record is finished and must be dropped. Velocity is changed
// first, then the position, and the straight step between old and new position is what the hit
// tests read. The projectile_pass helpers near the end supply the world ray, floor and biome
// lookups.
constexpr uint64_t kOceanSeed = 0x7E5EA1420001ull;
constexpr float kSkipSlope = 0.37460658f;     // |vy| / speed below which a shallow flight skips
// Multiplied in on each tick spent in water; 60 ticks of it leave about 2 percent of the speed,
// gravity aside.
constexpr float kMartialWaterDrag = 0.9386305f;
// Metres per second lost each tick, which at 60 ticks a second comes to 9.81 m/s each second. The
// bolt's 0.075 below comes to 4.5.
constexpr float kHookGravityPerTick = 0.1635f;
constexpr float kHookReach_m = 16.0f;
constexpr float kHookRopeMin_m = 2.6f;
constexpr float kHookRopeMax_m = 16.0f;
// Added to the owner's slot number to give a rope key by which latch_hook finds that owner's
// earlier rope.
constexpr uint16_t kHookRopeKeyBase = 1000;
constexpr uint8_t kHookRopeKind = 4;
constexpr float kBoltFallPerTick = 0.075f;
constexpr float kLimbReturnSpeed_mps = 32.0f;
constexpr float kLimbReach_m = 0.8833333f;
constexpr float kElementLandingMargin_m = 0.45f;

void ev_projectile_flight(ArenaSim& sim, CombatEventKind kind, uint64_t a, uint64_t b, const Vec3& p, uint8_t code, float value) {
    sim.emit(kind, a, b, p, code, value, "");
}

struct Water {
    bool in = false;
    float surface = 0.0f;
};

// Tells whether a point is under water and where the surface lies. A film of 0.12 m or less above
// the bed counts as dry, and cannon shot counts as in the water from 5 cm above the surface.
Water water_at(const ArenaSim& sim, const Vec3& p, bool cannon) {
    const IslandBiome biome = pp::ray_biome(sim);
    const uint64_t seed = sim.world_seed();
    const IslandWaterColumn col = sample_island_water_column(sim.arena, biome, seed, p, sim.colosseum.flood_level);
    if (!col.in_water) return {};
    const bool below = cannon ? p.y <= col.surface_y + 0.05f : p.y < col.surface_y;
    if (!below) return {};
    const float bed = ocean_bathymetry_height(sim.arena, biome, seed, p.x, p.z, p.y, nullptr, nullptr);
    if (!(col.surface_y - bed > 0.12f)) return {};
    return Water{true, col.surface_y};
}

// Bends the flight sideways without changing its horizontal speed. With velocity (0, 0, -30) and
// curve 6, the push is 0.1 m/s toward +x, after which x and z are scaled back to a length of 30.
// Flights slower than 0.5 m/s across the ground are left alone, as their heading is too weak to
// turn.
void apply_curve(Vec3& v, float curve) {
    if (!(std::fabs(curve) > 0.0001f)) return;
    const float h = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(h > 0.5f)) return;
    const float k = curve / 60.0f;
    // Both components are copied first, because the z line needs the x from before the push.
    const float vx = v.x;
    const float vz = v.z;
    v.x = vx + -vz / h * k;
    v.z = vz + vx / h * k;
    const float h2 = std::sqrt(v.x * v.x + v.z * v.z);
    if (h2 > 0.5f) {
        v.x *= h / h2;
        v.z *= h / h2;
    }
}

// Compares the fall with the whole speed, so the limit is an angle of about 22 degrees below
// level. Velocity (20, -5, 0) gives 0.24 and skips; (10, -10, 0) gives 0.71 and does not.
bool shallow_descent(const Vec3& v) {
    const float sp2 = length_sq(v);
    return v.y < 0.0f && sp2 > 0.0001f && std::fabs(v.y) / std::sqrt(sp2) < kSkipSlope;
}

// The skip off water or ground: up by 0.24, horizontal x0.86, bounce 1.6-3.4 m/s.
void skip_off_surface(ArenaSim::ProjectileSlot& p, float surface_y) {
    p.net.pos.y = surface_y + 0.24f;
    p.net.vel.x *= 0.86f;
    p.net.vel.z *= 0.86f;
    // The bounce returns 0.55 of the fall within limits: falling at 4 m/s gives 2.2 up, at 1 m/s
    // the floor of 1.6, at 10 m/s the cap of 3.4.
    p.net.vel.y = std::clamp(-0.55f * p.net.vel.y, 1.6f, 3.4f);
    // May_skip refuses a projectile that carries this flag, so each one skips once at most.
    p.net.flags |= kProjSkipped;
}

bool may_skip(const ArenaSim::ProjectileSlot& p) {
    return (p.net.flags & kProjMaySkip) != 0 && (p.net.flags & kProjSkipped) == 0;
}

// The last test of a general or martial flight: true when it was handed off.
bool hand_off_at_border(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const pp::Step& s) {
    // Without a quadtree or a pod id of its own, the region has no neighbour to hand to, and the
    // shot simply flies on.
    if (sim.mesh_quadtree == nullptr || sim.mesh_pod_id == 0) return false;
    const uint16_t own = sim.mesh_pod_id;
    uint16_t target = 0;
    Vec3 crossing{};
    if (!sim.mesh_quadtree->check_projectile_border_crossing(s.start, s.end, own, target, crossing)) return false;
    ProjectileHandoffMsg h;
    h.source_pod = own;
    h.target_pod = target;
    h.crossing_pos = WorldPosMm10::from_vec3(crossing);
    h.crossing_point = crossing;
    projectile_to_handoff(p, h);
    h.timer_s = p.life + 1.0f / 120.0f;
    h.owner_state = projectile_owner_state(sim, p);
    sim.outbound_projectile_handoffs.push_back(h);
    // The caller drops the local record on true; if it stayed, both pods would fly the same shot.
    return true;
}

// The beams hooks can catch on, gathered once per pass when the first hook
// asks (kept between passes so a warm region does not allocate).
struct HookBeams {
    const ArenaSim* sim = nullptr;   // the region whose pass filled it; reset at every pass
    std::vector<ShipState> ships;
    std::vector<GrappleBeamSeg> beams;
};
thread_local HookBeams t_hook_beams;
constexpr uint8_t kBeamSinkFadeLimit = 32;
// Fills the cache on the first call of a pass and returns it unchanged afterwards. The pass resets
// the stored region pointer; without that, a region that runs twice in a row on one thread would
// test hooks against last tick's ship positions.
const std::vector<GrappleBeamSeg>& hook_beams(const ArenaSim& sim) {
    HookBeams& cache = t_hook_beams;
    if (cache.sim != &sim) {
        cache.sim = &sim;
        cache.ships.clear();
        // A ship fading under offers no beams.
        for (const ArenaSim::ShipSlot& sh : sim.ships)
            if (shipf::sink_fade(sh.net) <= kBeamSinkFadeLimit) cache.ships.push_back(sh.net);
        collect_grapple_beams(sim.arena, cache.ships, cache.beams);
    }
    return cache.beams;
}

// A hook that catches a beam hangs its owner's rope from it, replacing the
// rope the owner had out before.
void latch_hook(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, int owner, const Vec3& anchor,
                const GrappleBeamHit& b) {
    const float len = std::clamp(length(anchor - b.contact), kHookRopeMin_m, kHookRopeMax_m);
    const float heading = atan2_f(anchor.x - b.contact.x, anchor.z - b.contact.z);
    const uint16_t key = static_cast<uint16_t>(kHookRopeKeyBase + owner);
    auto& ropes = sim.action_ropes;
    for (const ActionRopeNet& r : ropes)
        if (r.load_counter == key) sim.action_rope_runtime.erase(r.id);
    ropes.erase(std::remove_if(ropes.begin(), ropes.end(), [&](const ActionRopeNet& r) { return r.load_counter == key; }),
                ropes.end());
    const uint16_t id = sim.spawn_action_rope(kHookRopeKind, b.attach, len, b.ship_id, key, heading);
    // Id 0 means that no rope was made, so nobody is attached and no grab is announced.
    if (id == 0) return;
    sim.slots[static_cast<size_t>(owner)].state.attached_rope_id = id;
    sim.slots[static_cast<size_t>(owner)].grapple_beam_floor_y = b.floor_y;
    // The event code is a single byte, so it carries the low part of the id: rope 300 is sent as
    // 44.
    ev_projectile_flight(sim, CombatEventKind::RopeSwingGrab, p.net.owner_id, 0, b.contact, static_cast<uint8_t>(id % 256), 1.0f);
}

// Each family's tick; true ends the projectile.
bool fly_hook(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    const Vec3 start = p.net.pos;
    p.net.vel.y -= kHookGravityPerTick;
    p.net.pos = start + p.net.vel * pp::kTick_s;
    const int owner = live_owner_slot(sim, p);
    // A hook without a living owner has nobody to hang a rope on.
    if (owner < 0) return true;
    const Vec3 anchor = sim.combatant_world_pos(sim.slots[static_cast<size_t>(owner)].state) + Vec3{0, 1.25f, 0};
    if (length(p.net.pos - anchor) > kHookReach_m) {
        ev_projectile_flight(sim, CombatEventKind::ShieldBlocked, p.net.owner_id, 0, p.net.pos, 0, 0.0f);
        return true;
    }
    if (p.hook_spent == 0) {
        const GrappleBeamHit b =
            evaluate_grapple_beam_hit(start, p.net.pos, p.net.vel, hook_beams(sim));
        if (b.kind == BeamHitKind::Latch) {
            latch_hook(sim, p, owner, anchor, b);
            return true;
        }
        if (b.kind == BeamHitKind::Glance) {
            p.hook_spent = 1;
            p.net.tier = 1;
            // The minus with the absolute value always turns the hook downward, even if it was
            // rising when it glanced.
            p.net.vel = Vec3{0.4f * p.net.vel.x, -0.45f * std::fabs(p.net.vel.y), 0.4f * p.net.vel.z};
            ev_projectile_flight(sim, CombatEventKind::ShieldBlocked, p.net.owner_id, 0, b.contact, 0, 0.0f);
        }
    }
    // The wall test follows the way the hook moved this tick, not the way a
    // glance has just turned it.
    const pp::WorldRay r = pp::world_ray(sim, start, p.net.pos - start, false);
    if (r.hit) {
        ev_projectile_flight(sim, CombatEventKind::WorldImpact, p.net.owner_id, 0, r.point, 0, 0.0f);
        // This also ends a hook that glanced off a beam earlier in this same tick, because the
        // glance has already marked it spent.
        if (p.hook_spent != 0) return true;
        p.hook_spent = 1;
        p.net.tier = 1;
        // Set 8 cm off the wall so that the next tick's ray does not start on the surface.
        p.net.pos = r.point + r.normal * 0.08f;
        p.net.vel = r.normal * 2.4f + Vec3{0, -1.8f, 0};
        return false;
    }
    const float f = pp::floor_height(sim, p.net.pos.x, p.net.pos.y, p.net.pos.z);
    // Over deep water the hook ends at -0.35 instead of sinking to the bed; a floor below -0.1
    // makes the ending a splash.
    if (p.net.pos.y <= std::max(f, -0.35f)) {
        ev_projectile_flight(sim, f < -0.1f ? CombatEventKind::WaterSplash : CombatEventKind::WorldImpact, p.net.owner_id, 0, p.net.pos,
           0, 0.0f);
        return true;
    }
    return false;
}

// Flies straight, with neither gravity nor a wall test, so walls do not stop it. Whether it ends
// is left to mend_allies.
bool fly_mending(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    const pp::Step s{p.net.pos, p.net.pos + p.net.vel * pp::kTick_s};
    p.net.pos = s.end;
    return pp::mend_allies(sim, p, s);
}

// Homes on the combatant whose limb it is, looking it up afresh each tick by entity id, since that
// combatant may have moved or gone. The record ends if no active match outside phase 11 is left.
bool fly_returning_limb(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    int target = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& c = sim.slots[static_cast<size_t>(i)];
        if (c.active == 1 && c.state.entity_id == p.home_target_id && static_cast<uint8_t>(c.state.phase) != 11) {
            target = i;
            break;
        }
    }
    if (target < 0) return true;
    const Vec3 aim = sim.combatant_world_pos(sim.slots[static_cast<size_t>(target)].state) + Vec3{0, 1.15f, 0};
    const Vec3 to = aim - p.net.pos;
    if (length(to) <= kLimbReach_m) {
        pp::reattach_returning_limb(sim, p, target, aim);
        return true;
    }
    // Aimed anew every tick. At 60 ticks a second the step is about 0.53 m, shorter than the 0.88
    // m reach tested above, so the limb cannot jump past its owner. That same test keeps the
    // vector being normalised well away from zero.
    p.net.vel = to.normalized() * kLimbReturnSpeed_mps;
    p.net.pos = p.net.pos + p.net.vel * pp::kTick_s;
    return false;
}

bool fly_cannon(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    const Vec3 start = p.net.pos;
    p.net.vel.y -= p.gravity / 60.0f;
    p.net.pos = start + p.net.vel * pp::kTick_s;
    const uint8_t kind = p.net.kind;
    const Water w = water_at(sim, p.net.pos, true);
    if (w.in) {
        const Vec3 splash{p.net.pos.x, w.surface, p.net.pos.z};
        // Kinds 19 and 20 may skip off the surface; any other kind ends at the water, as does a
        // shot that has skipped before or falls too steeply.
        if ((kind == 19 || kind == 20) && may_skip(p) && shallow_descent(p.net.vel)) {
            skip_off_surface(p, w.surface);
            const float speed = length(p.net.vel);
            ev_projectile_flight(sim, CombatEventKind::WaterSplash, p.net.owner_id, 0, splash, 0, speed);
            ev_projectile_flight(sim, CombatEventKind::Sparks, p.net.owner_id, 0, splash, 0, speed);
        } else {
            if (kind == 21) ev_projectile_flight(sim, CombatEventKind::FireDoused, p.net.owner_id, 0, splash, 0, 1.0f);
            ev_projectile_flight(sim, CombatEventKind::WaterSplash, p.net.owner_id, 0, splash, 0, 0.0f);
            return true;
        }
    }
    // Built after the water test, so a skipped shot is tested along the path to its raised
    // position, not to the point under the surface.
    const pp::Step s{start, p.net.pos};
    if (kind == 19 || kind == 20) {
        // Round shot stops on the rope; chain shot tears on through it and every line.
        if (pp::cuts_action_rope(sim, p, s, pp::RopeCutter::Cannon) && kind == 19) return true;
        pp::cuts_grapple_lines(sim, p, s, true);
    }
    if (pp::cannon_hits_combatants(sim, p, s)) return true;
    if (pp::is_sea_ship_arena_for_shot(sim.arena) && pp::cannon_hits_ships(sim, p)) return true;
    const pp::WorldRay r = pp::world_ray(sim, start, p.net.pos - start, true);
    if (r.hit) {
        pp::cannon_world_hit(sim, p, r.point);
        return true;
    }
    return false;
}

// Runs its tests from fixed obstacles to living targets: a shot that meets a training target,
// wall, rope or gate in this step returns before combatants are looked at. The border comes last,
// so a hit in this region is settled here and not by the neighbour.
bool fly_general(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    const Vec3 start = p.net.pos;
    const uint8_t kind = p.net.kind;
    if (kind == 0) {
        p.net.vel.y -= kBoltFallPerTick;
    } else if (p.gravity > 0.0f) {
        p.net.vel.y -= p.gravity / 60.0f;
    }
    apply_curve(p.net.vel, p.curve);
    p.net.pos = start + p.net.vel * pp::kTick_s;
    const pp::Step s{start, p.net.pos};
    const bool fire = p.net.element == 2;
    // Kinds 2 and 6 are put out by water whatever their element, kinds 5 and 9 when their element
    // is 2. Other shots of this family pass into water without effect.
    if (kind == 2 || kind == 6 || ((kind == 5 || kind == 9) && fire)) {
        const Water w = water_at(sim, p.net.pos, false);
        if (w.in) {
            const Vec3 splash{p.net.pos.x, w.surface, p.net.pos.z};
            ev_projectile_flight(sim, CombatEventKind::FireDoused, p.net.owner_id, 0, splash, 0, 1.0f);
            ev_projectile_flight(sim, CombatEventKind::WaterSplash, p.net.owner_id, 0, splash, 0, 0.0f);
            return true;
        }
    }
    if (pp::hits_training_target(sim, p, s)) return true;
    const pp::WorldRay r = pp::world_ray(sim, start, s.end - start, true);
    if (r.hit) {
        pp::general_world_hit(sim, p, r.point);
        return true;
    }
    if (pp::cuts_action_rope(sim, p, s, pp::RopeCutter::General)) return true;
    if (pp::hits_fortress_gate(sim, p)) return true;
    pp::wake_tier2_monster(sim, p, s);
    const pp::HitOutcome h = pp::general_hits_combatants(sim, p, s);
    if (h == pp::HitOutcome::Ended) return true;
    const uint8_t el = p.net.element;
    if ((el == 1 || el == 2) && pp::is_sea_ship_arena_for_shot(sim.arena) && pp::element_hits_ships(sim, p))
        return true;
    if (el == 1 || el == 2) {
        const float f = sim.eval_support_floor_y(p.net.pos.x, p.net.pos.y, p.net.pos.z);
        // Elements 1 and 2 go off within 0.45 m above the floor, which catches a shot that would
        // pass just over it between ticks.
        if (p.net.pos.y <= f + kElementLandingMargin_m) {
            pp::elemental_landing(sim, p, f);
            return true;
        }
    }
    return hand_off_at_border(sim, p, s);
}

// The ground under a martial projectile: floor or a ship's deck, at least -0.35.
float martial_ground(const ArenaSim& sim, const Vec3& pos, float& unclamped) {
    float g = pp::floor_height(sim, pos.x, pos.y, pos.z);
    for (const ArenaSim::ShipSlot& ship : sim.ships) {
        if ((ship.net.flags & kShipFlagSinking) != 0 || shipf::sink_fade(ship.net) != 0) continue;
        const float deck = pp::ship_deck_under(ship, pos);
        if (deck > g) g = deck;
    }
    unclamped = g;
    return std::max(g, -0.35f);
}

bool martial_wall_landing(ArenaSim& sim, ArenaSim::ProjectileSlot& p, const pp::WorldRay& r) {
    Vec3 n = r.normal;
    // A normal too short to trust is replaced by straight up, since pinning and reflection both
    // need a unit direction.
    n = length(n) < 0.01f ? Vec3{0, 1, 0} : n.normalized();
    if (p.carries_limb != 0) {
        sim.pin_severed_limb_at(p, r.point, n);
        return true;
    }
    const uint8_t kind = p.net.kind;
    if (kind == 13 || kind == 15 || kind == 16) sim.try_trigger_trap_at_point(r.point, p.net.owner_id);
    const Vec3 v = p.net.vel;
    const float sp2 = length_sq(v);
    // Ricochets when the shot is faster than 2 m/s and comes in within about 22 degrees of the
    // surface. Velocity (20, 0, -4) against normal (0, 0, 1) gives 0.196, is mirrored to (20, 0,
    // 4) and slowed to (16.8, 0, 3.36). A trap at the point has been tried before this, so a
    // skipping shot can set one off.
    if (may_skip(p) && sp2 > 4.0f && std::fabs(dot(v * (1.0f / std::sqrt(sp2)), n)) < kSkipSlope) {
        p.net.vel = (v - n * (2.0f * dot(v, n))) * 0.84f;
        p.net.pos = r.point + n * 0.12f;
        p.net.flags |= kProjSkipped;
        ev_projectile_flight(sim, CombatEventKind::Sparks, p.net.owner_id, 0, r.point, 1, length(p.net.vel));
        return false;
    }
    pp::martial_impact_effects(sim, p, r.point, n);
    ev_projectile_flight(sim, CombatEventKind::WorldImpact, p.net.owner_id, 0, r.point, 0, 0.0f);
    return true;
}

// 0 no landing (flies on), 1 ended, 2 skipped (flies on).
int martial_ground_landing(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    float unclamped = 0.0f;
    const float g = martial_ground(sim, p.net.pos, unclamped);
    if (p.net.pos.y > g + 0.06f) return 0;
    const Vec3 q{p.net.pos.x, g, p.net.pos.z};
    // Checks the height before clamping, because the clamped one never falls below -0.35. Water
    // comes before the limb test, so a limb carried over the sea is dropped, not pinned.
    if (unclamped < -0.15f) {
        sim.drop_carried_limb_from_projectile(p);
        ev_projectile_flight(sim, CombatEventKind::WaterSplash, p.net.owner_id, 0, q, 0, 0.0f);
        return 1;
    }
    if (p.carries_limb != 0) {
        sim.pin_severed_limb_at(p, q, Vec3{0, 1, 0});
        return 1;
    }
    const uint8_t kind = p.net.kind;
    if (kind == 13 || kind == 15 || kind == 16) sim.try_trigger_trap_at_point(q, p.net.owner_id);
    if (may_skip(p) && shallow_descent(p.net.vel)) {
        skip_off_surface(p, g);
        ev_projectile_flight(sim, CombatEventKind::Sparks, p.net.owner_id, 0, q, 0, length(p.net.vel));
        return 2;
    }
    pp::martial_ground_impact_effects(sim, p, q);
    ev_projectile_flight(sim, CombatEventKind::WorldImpact, p.net.owner_id, 0, q, 0, 0.0f);
    return 1;
}

// Applies gravity, wind and curve, moves the shot, then tests water, ropes, lines, walls, bodies,
// ships, ground and border in that order. Water by itself does not end the flight; it slows the
// shot and puts out a burning one.
bool fly_martial(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    const Vec3 start = p.net.pos;
    p.net.vel.y -= p.gravity / 60.0f;
    const ArenaId a = sim.arena;
    const bool sheltered = a == ArenaId(3) || a == ArenaId(4) || a == ArenaId(5) || a == ArenaId(7) || a == ArenaId(8);
    if (p.wind_factor > 0.0f && !sheltered) {
        const float t = static_cast<float>(sim.tick) / 60.0f;
        const float yaw = sin_f(0.011f * t) * 0.24f - 0.68f;
        const float speed = sin_f(0.019f * t + 1.1f) * 2.5f + 11.5f;
        // Draws the horizontal velocity toward the wind by a share of the difference, so a shot
        // already moving with the wind feels nothing. Wind speed swings between 9 and 14 m/s and
        // depends on the tick alone, which gives all shots of one tick the same wind.
        p.net.vel.x += p.wind_factor * (speed * cos_f(yaw) - p.net.vel.x) / 60.0f;
        p.net.vel.z += p.wind_factor * (speed * sin_f(yaw) - p.net.vel.z) / 60.0f;
    }
    apply_curve(p.net.vel, p.curve);
    p.net.pos = start + p.net.vel * pp::kTick_s;
    const pp::Step s{start, p.net.pos};

    const Water w = water_at(sim, p.net.pos, false);
    if (w.in) {
        const Vec3 splash{p.net.pos.x, w.surface, p.net.pos.z};
        if (p.net.kind == 14 && (p.net.flags & kProjBurning) != 0) {
            // Cleared before the ship test further down, which asks for this flag, so an arrow
            // that dips into the sea no longer counts as burning when it reaches a hull.
            p.net.flags &= static_cast<uint8_t>(~kProjBurning);
            ev_projectile_flight(sim, CombatEventKind::FireDoused, p.net.owner_id, 0, splash, 0, 1.0f);
            ev_projectile_flight(sim, CombatEventKind::WaterSplash, p.net.owner_id, 0, splash, 0, 0.0f);
        } else if (!(start.y < w.surface)) {
            ev_projectile_flight(sim, CombatEventKind::WaterSplash, p.net.owner_id, 0, splash, 0, 0.0f);
        }
        p.net.vel = p.net.vel * kMartialWaterDrag;
    }
    if (p.net.kind == 15) pp::martial_whistle(sim, p, s);
    // A shot that carries a severed limb cuts and flies on with it.
    const bool keeps_on = p.carries_limb != 0;
    if ((p.net.kind == 12 || p.net.kind == 14) && pp::cuts_action_rope(sim, p, s, pp::RopeCutter::Martial) &&
        !keeps_on)
        return true;
    if (pp::cuts_grapple_lines(sim, p, s, false) > 0 && !keeps_on) return true;
    if (p.carries_limb != 0 && pp::pins_limb_to_door(sim, p)) return true;
    const pp::WorldRay r = pp::world_ray(sim, start, s.end - start, true);
    if (r.hit) return martial_wall_landing(sim, p, r);
    // A shot that carries a limb passes by combatants and the monster, so it does not strike a
    // second body on its way.
    if (p.carries_limb == 0) {
        pp::wake_tier2_monster(sim, p, s);
        const pp::HitOutcome h = pp::martial_hits_combatants(sim, p, s);
        if (h == pp::HitOutcome::Ended) return true;
    }
    if (p.net.kind == 14 && (p.net.flags & kProjBurning) != 0 && pp::is_sea_ship_arena_for_shot(sim.arena) &&
        pp::burning_arrow_hits_ships(sim, p))
        return true;
    const int land = martial_ground_landing(sim, p);
    if (land == 1) return true;
    // A shot that has just skipped was lifted off its tested path, so it is not checked against
    // the border this tick.
    if (land == 2) return false;
    return hand_off_at_border(sim, p, s);
}

// True when the record ends this tick.
bool step_one(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    p.life -= pp::kTick_s;
    // The last tick of life is not flown: the record ends before any movement, and a limb it
    // carried is let go first so that it does not vanish with the shot.
    if (!(p.life > 0.0f)) {
        sim.drop_carried_limb_from_projectile(p);
        return true;
    }
    const ProjectileFamily fam = projectile_family(p.net.kind);
    if (fam != ProjectileFamily::Hook && fam != ProjectileFamily::Mending && fam != ProjectileFamily::ReturningLimb) {
        // Uses the velocity from before gravity, wind and curve are applied, so this path can
        // differ slightly from the one the family then flies.
        const Vec3 to = p.net.pos + p.net.vel * pp::kTick_s;
        if (pp::hits_kraken(sim, p, p.net.pos, to) || pp::hits_whale_throat(sim, p, p.net.pos, to)) return true;
    }
    switch (fam) {
        case ProjectileFamily::Hook: return fly_hook(sim, p);
        case ProjectileFamily::Mending: return fly_mending(sim, p);
        case ProjectileFamily::ReturningLimb: return fly_returning_limb(sim, p);
        case ProjectileFamily::Cannon: return fly_cannon(sim, p);
        case ProjectileFamily::Martial: return fly_martial(sim, p);
        case ProjectileFamily::General: return fly_general(sim, p);
    }
    return true;
}

}  // namespace

namespace projectile_pass {

IslandBiome ray_biome(const ArenaSim& sim) {
    // Other arenas get the default biome. The remainder by 5 keeps the island's value within 0..4.
    if (sim.arena != ArenaId::BiomeIsland) return IslandBiome{};
    return static_cast<IslandBiome>(static_cast<uint8_t>(sim.active_island_biome()) % 5);
}

void cast_world(ArenaSim& sim, const Vec3& start, const Vec3& step, BladeRayCtx& ctx) {
    phys::QueryFilter filter = phys::default_query_filter();
    filter.category = kCategoryQuery;
    filter.mask = kMaskQuery;
    phys::world_cast_ray(sim.world, start, step, filter, blade_ray_cb, &ctx);
}

// Returns the nearest static hit along the step, or no hit for a step of almost no length.
WorldRay world_ray(ArenaSim& sim, const Vec3& start, const Vec3& step, bool with_buildings) {
    BladeRayCtx ctx = region_blade_ray_ctx(sim, with_buildings);
    WorldRay out;
    if (length_sq(step) <= 1e-12f) return out;
    cast_world(sim, start, step, ctx);
    if (ctx.layout == nullptr || sim.arena == ArenaId::WhaleBelly) {
        float t = 1.0f;
        Vec3 n{0, 1, 0};
        if (raycast_static_tri_colliders(sim.arena, start, start + step, t, &n, false, ctx.biome, ctx.gate_open) &&
            t < ctx.fraction) {
            ctx.hit = true;
            ctx.hit_static = true;
            ctx.fraction = t;
            ctx.point = start + step * t;
            ctx.normal = n;
        }
    }
    // Passes on hits marked static; anything else the ray met is reported as no hit.
    if (ctx.hit && ctx.hit_static) {
        out.hit = true;
        out.point = ctx.point;
        out.normal = ctx.normal;
    }
    return out;
}

// The open ocean uses its own bed and an active layout its own floors; the arena's floor is asked
// last, when neither applies.
float floor_height(const ArenaSim& sim, float x, float y, float z) {
    if (sim.arena == ArenaId::OpenOcean) return ocean_floor_height(x, z, kOceanSeed);
    if (sim.layout_active == 1) return sim.layout.support_floor_y(x, y, z, nullptr);
    return arena_support_floor_y_raw_ext(sim.arena, ray_biome(sim), sim.world_seed(), x, z, y, nullptr, 0, nullptr,
                                         0, 0);
}

bool is_sea_ship_arena_for_shot(ArenaId arena) {
    const uint8_t a = static_cast<uint8_t>(arena);
    return a == 2 || a == 9 || a == 11 || a == 13 || a == 14;
}

}  // namespace projectile_pass

void ArenaSim::step_projectiles_and_barriers() {
    step_temp_barriers();
    // Forces the first hook of this pass to gather the beams again from where the ships are now.
    t_hook_beams.sim = nullptr;
    if (chain_bolt_queue.capacity() < kMaxOwnerProjectiles) chain_bolt_queue.reserve(kMaxOwnerProjectiles);
    chain_bolt_queue.clear();
    // One walk; survivors are packed toward the front in their order.
    size_t keep = 0;
    for (size_t i = 0; i < projectiles.size(); ++i) {
        // Step_one works on a reference into the list, so the list must not grow during the walk.
        // Chain bolts therefore wait in chain_bolt_queue until the walk is over.
        if (step_one(*this, projectiles[i])) continue;
        // If the second and fourth of five records end, records 0, 2 and 4 move to places 0, 1 and
        // 2 and keep ends at 3. The test avoids moving a record onto itself.
        if (keep != i) projectiles[keep] = std::move(projectiles[i]);
        ++keep;
    }
    projectiles.resize(keep);
    // Launched after the resize, so the bolts land behind the survivors and take their first step
    // on the next tick.
    for (const ProjectileSlot& c : chain_bolt_queue) launch_projectile(*this, c);
    chain_bolt_queue.clear();
}

}  // namespace tw
