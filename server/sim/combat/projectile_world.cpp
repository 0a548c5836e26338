// What a projectile does to training targets, ships, buildings and the
// ground it comes down on.
#include <algorithm>
#include <cmath>

#include "server/sim/world/fire_lighting.h"
#include "shared/items/armor_slots.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/melee_contacts.h"
#include "server/sim/combat/projectile_pass.h"
#include "shared/base/float_math.h"
#include "shared/collision/ship_structural.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"

namespace tw::projectile_pass {

namespace {

void ev_projectile_world(ArenaSim& sim, CombatEventKind kind, uint64_t a, uint64_t b, const Vec3& p, uint8_t code, float value) {
    sim.emit(kind, a, b, p, code, value, "");
}

struct TrainingTarget {
    ArenaId arena;
    Vec3 centre;
    float radius_m;
    int spin;  // 0 first spinning target, 1 the second, -1 none
};
constexpr TrainingTarget kTrainingTargets[] = {
    {ArenaId::PersonalCrypt, {1.85f, 1.1f, -1.65f}, 0.56f, -1},
    {ArenaId::GraveyardHub, {56.0f, 7.5f, 49.5f}, 0.56f, -1},
    {ArenaId::GraveyardHub, {61.0f, 7.5f, 49.5f}, 0.56f, -1},
    {ArenaId::GraveyardHub, {75.0f, 7.5f, 49.5f}, 0.56f, -1},
    {ArenaId::GraveyardHub, {80.0f, 7.5f, 49.5f}, 0.56f, -1},
    {ArenaId::GraveyardHub, {48.5f, 8.4f, 57.7f}, 0.68f, 0},
    {ArenaId::GraveyardHub, {87.5f, 8.4f, 53.3f}, 0.68f, 1},
};
constexpr float kTargetSpin_radps = 7.5f;
// A carried limb is nailed to a door panel when it passes this close to its foot.
constexpr float kDoorPinReach_m = 0.35f;
constexpr float kDoorPinHeightFrac = 0.6f;
// A round shot at or below deck + this opens a leak (at most this many); every
// round shot the hull takes kicks it round.
constexpr float kLeakBand_m = 0.65f;
constexpr uint8_t kMaxLeaks = 8;
constexpr float kRoundShotYawKick_rad = 0.35f;
// Chain shot above deck + this tears the rigging.
constexpr float kRiggingBand_m = 0.45f;
// A burning arrow lights tar this far beyond the slick's rim.
constexpr float kArrowTarReach_m = 1.4f;
// The fortress gate's span, whatever the height.
constexpr float kGateZ_m = 9.5f;
constexpr float kNoDeck_y = -20.0f;
constexpr float kGateHalfDepth_m = 2.5f;
constexpr float kGateHalfWidth_m = 3.5f;

// Hull box of a class in its own frame (x across, z along, y up from the
// waterline), from the class's hull figures: keel to masthead, the rail over
// the deck.
struct HullBox {
    float half_x, half_z, keel, deck, rail, top;
};
HullBox hull_box(uint8_t hull_class) {
    const ShipHullSpec& h = ship_hull_spec(hull_class);
    return HullBox{h.half_width, h.half_length, h.keel_depth, h.deck_height, h.deck_height + h.rail_height,
                   h.mast_height};
}

// A fire bomb bursts where it lands: every foe within this reach catches
// fire and takes the blast, the full damage at the point and 55 % at the rim.
constexpr float kFireBombReach_m = 2.8f;
constexpr float kFireBombRimLoss = 0.45f;
constexpr int kFireBombBurn = 28;
constexpr int kFireBombBurnBelow = 72;
constexpr float kFireBombShatterForce = 6.0f;

void fire_bomb_splash(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& q) {
    const CombatantState owner = projectile_owner_state(sim, p);
    const int caster = live_owner_slot(sim, p);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        ArenaSim::CombatantSlot& t = sim.slots[static_cast<size_t>(i)];
        const uint8_t ph = static_cast<uint8_t>(t.state.phase);
        if (t.active != 1 || t.state.entity_id == p.net.owner_id || ph == combat_phase::kShattered ||
            ph == combat_phase::kRisingFromGrave)
            continue;
        if (!sim.can_combatants_engage(owner, t.state)) continue;
        const Vec3 at = sim.combatant_world_pos(t.state);
        const float d = length(at - q);
        if (!(d <= kFireBombReach_m)) continue;
        t.burn = t.burn < kFireBombBurnBelow ? static_cast<uint8_t>(t.burn + kFireBombBurn) : uint8_t{100};
        const float share = 1.0f - kFireBombRimLoss * d / kFireBombReach_m;
        sim.apply_spell_splash_damage(caster, p.net.owner_id, i, share * p.damage, at + Vec3{0, 1, 0}, Vec3{0, 1, 0},
                                      kFireBombShatterForce);
    }
}

bool sinking(const ArenaSim::ShipSlot& s) { return (s.net.flags & kShipFlagSinking) != 0 || shipf::sink_fade(s.net) != 0; }

uint64_t owner_player(const ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    return projectile_owner_state(sim, p).player_id;
}

}  // namespace

Vec3 ship_local(const ArenaSim::ShipSlot& ship, const Vec3& world) {
    return ship_world_transform(ship.net).inverse().transform_point(world);
}

float ship_deck_under(const ArenaSim::ShipSlot& ship, const Vec3& world) {
    const Transform xf = ship_world_transform(ship.net);
    const Vec3 local = xf.inverse().transform_point(world);
    float floor = kNoDeck_y;
    const procgen::TriColliderGrid& grid = procgen::ship_structural_asset(0).grid;
    if (!grid.sample_floor_and_ceiling(local.x, local.z, 0.0f, 0.76f, floor, nullptr, 0.52f)) return kNoDeck_y;
    if (!(floor > -5.0f) || std::fabs(floor - local.y) > 0.65f) return kNoDeck_y;
    return xf.transform_point(Vec3{local.x, floor, local.z}).y;
}

bool hits_training_target(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Step& s) {
    for (const TrainingTarget& t : kTrainingTargets) {
        if (t.arena != sim.arena) continue;
        const float r = p.net.size + t.radius_m;
        if (point_segment_dist_sq(t.centre, s.start, s.end) > r * r) continue;
        if (t.spin == 0) sim.quintain_spins[0] = kTargetSpin_radps;
        if (t.spin == 1) sim.quintain_spins[1] = -kTargetSpin_radps;
        ev_projectile_world(sim, CombatEventKind::Hit, p.net.owner_id, 0, t.centre, 1, p.damage);
        ev_projectile_world(sim, CombatEventKind::WorldImpact, p.net.owner_id, 0, t.centre, 0, 1.2f);
        return true;
    }
    return false;
}

void general_world_hit(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& point) {
    const uint64_t player = owner_player(sim, p);
    if (p.net.kind == 6) {
        sim.damage_building_at_point(point, 2.2f * p.damage, true, false, true, true, p.net.owner_id, player);
    } else if (p.net.kind == 0 || p.crushing != 0) {
        sim.damage_building_at_point(point, p.damage, true, false, false, false, p.net.owner_id, player);
    }
    if (p.net.element == 2) sim.ignite_fire_at(point, p.net.owner_id, player);
    ev_projectile_world(sim, CombatEventKind::WorldImpact, p.net.owner_id, 0, point, 0, 0.0f);
}

bool pins_limb_to_door(ArenaSim& sim, ArenaSim::ProjectileSlot& p) {
    const Vec3 q = p.net.pos;
    for (const HingedDoorRuntime& door : sim.hinged_doors) {
        const HingedDoorDef& d = door.def;
        if (!(std::fabs(q.y - (d.hinge.y + 0.5f * d.height)) <= kDoorPinHeightFrac * d.height)) continue;
        // The panel turns with the door's heading as well as its swing, as the door box does.
        float s, c;
        sincos_f(d.yaw - door.door_angle, s, c);
        const Vec3 edge_a{d.hinge.x, 0.0f, d.hinge.z};
        const Vec3 edge_b{d.hinge.x + c * d.width, 0.0f, d.hinge.z - s * d.width};
        if (point_segment_dist_sq(Vec3{q.x, 0.0f, q.z}, edge_a, edge_b) > kDoorPinReach_m * kDoorPinReach_m) continue;
        sim.pin_severed_limb_at(p, q, Vec3{s, 0.0f, c});
        p.carries_limb = 0;
        return true;
    }
    return false;
}

bool hits_fortress_gate(ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    if (sim.arena != ArenaId::GuildFortress || sim.fortress.gate_fallen != 0) return false;
    if (!(std::fabs(p.net.pos.z - kGateZ_m) <= kGateHalfDepth_m && std::fabs(p.net.pos.x) <= kGateHalfWidth_m))
        return false;
    return sim.damage_fortress_gate(owner_player(sim, p), p.damage);
}

void cannon_world_hit(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& point) {
    const uint64_t player = owner_player(sim, p);
    const bool incendiary = p.net.kind == 21;
    sim.damage_building_at_point(point, 1.8f * p.damage, true, false, incendiary, incendiary, p.net.owner_id, player);
    if (incendiary) sim.ignite_fire_at(point, p.net.owner_id, player);
    ev_projectile_world(sim, CombatEventKind::WorldImpact, p.net.owner_id, 0, point, 0, p.damage);
}

bool cannon_hits_ships(ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    const CombatantState& owner = projectile_owner_state(sim, p);
    for (ArenaSim::ShipSlot& ship : sim.ships) {
        if (sinking(ship)) continue;
        // The shot leaves its own hull for the first 0.3 s of its 4.5 s life.
        if (p.launch_ship_id != 0 && ship.net.ship_id == p.launch_ship_id && p.life > 4.2f) continue;
        // A crew's guns spare the ship that crew sails.
        if (owner.crew_id != 0 && ship.crew_id == owner.crew_id) continue;
        const HullBox h = hull_box(ship.net.hull_class);
        const Vec3 l = ship_local(ship, p.net.pos);
        if (!(std::fabs(l.x) <= h.half_x + 0.75f && std::fabs(l.z) <= h.half_z + 0.75f && l.y >= h.keel - 0.35f &&
              l.y <= h.top + 0.65f))
            continue;
        const uint64_t attacker_ship = p.launch_ship_id != 0 ? p.launch_ship_id : owner.parent_ship_id;
        const uint64_t id = ship.net.ship_id;
        const uint8_t kind = p.net.kind;
        if (kind == 20) {
            if (l.y > h.deck + kRiggingBand_m) {
                if (sim.damage_ship_hull(id, 0.45f * p.damage, attacker_ship)) {
                    ship.rigging = 1;
                    ev_projectile_world(sim, CombatEventKind::RopeCut, p.net.owner_id, id, p.net.pos, 0, 1.0f);
                }
            } else {
                sim.damage_ship_hull(id, 0.65f * p.damage, attacker_ship);
            }
        } else if (kind == 19) {
            if (sim.damage_ship_hull(id, p.damage, attacker_ship)) {
                if (l.y <= h.deck + kLeakBand_m && shipf::leak_rate(ship.net) < kMaxLeaks)
                    ++shipf::leak_rate(ship.net);
                // A hit to starboard swings the bow to port, and the reverse.
                ship.yaw_kick += l.x >= 0.0f ? -kRoundShotYawKick_rad : kRoundShotYawKick_rad;
            }
        } else if (sim.damage_ship_hull(id, 0.35f * p.damage, attacker_ship)) {
            sim.ignite_ship_fire(id, l, p.net.owner_id, owner.player_id);
        }
        ev_projectile_world(sim, CombatEventKind::WorldImpact, p.net.owner_id, id, p.net.pos, 0, p.damage);
        return true;
    }
    return false;
}

namespace {

// The box a bolt or burning arrow meets a ship in: up to the rail on the
// owner's own ship (so a shot over its own bulwark passes), to the masthead
// on any other.
bool in_ship_fire_box(const ArenaSim::ShipSlot& ship, const CombatantState& owner, const Vec3& l) {
    const HullBox h = hull_box(ship.net.hull_class);
    if (!(std::fabs(l.x) <= h.half_x + 0.65f && std::fabs(l.z) <= h.half_z + 0.65f)) return false;
    const bool own = owner.parent_ship_id != 0 && ship.net.ship_id == owner.parent_ship_id;
    const float upper = own ? h.rail + 0.65f : h.top + 0.65f;
    return l.y >= h.deck - 0.4f && l.y <= upper;
}

}  // namespace

bool element_hits_ships(ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    const CombatantState& owner = projectile_owner_state(sim, p);
    for (ArenaSim::ShipSlot& ship : sim.ships) {
        if (sinking(ship)) continue;
        const Vec3 l = ship_local(ship, p.net.pos);
        if (!in_ship_fire_box(ship, owner, l)) continue;
        if (p.net.element == 2) {
            if (!sim.try_ignite_ship_cannon_touchhole(ship, p.net.pos, p.net.owner_id))
                sim.ignite_ship_fire(ship.net.ship_id, l, p.net.owner_id, owner.player_id);
            return true;
        }
        // Water beats a burning deck down and the bolt flies on to the next ship.
        quench_ship_fire(sim, ship, p.net.owner_id, p.net.pos);
    }
    return false;
}

bool burning_arrow_hits_ships(ArenaSim& sim, const ArenaSim::ProjectileSlot& p) {
    const CombatantState& owner = projectile_owner_state(sim, p);
    for (ArenaSim::ShipSlot& ship : sim.ships) {
        if (sinking(ship)) continue;
        if (sim.try_ignite_ship_cannon_touchhole(ship, p.net.pos, p.net.owner_id)) return true;
        const Vec3 l = ship_local(ship, p.net.pos);
        if (!in_ship_fire_box(ship, owner, l)) continue;
        sim.ignite_ship_fire(ship.net.ship_id, l, p.net.owner_id, owner.player_id);
        return true;
    }
    return false;
}

void elemental_landing(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, float floor_y) {
    const Vec3 q{p.net.pos.x, floor_y, p.net.pos.z};
    const uint64_t player = owner_player(sim, p);
    if (p.net.element == 2) {
        sim.ignite_fire_at(q, p.net.owner_id, player);
        if (p.net.kind == static_cast<uint8_t>(ProjectileKind::FireBomb)) {
            sim.damage_building_at_point(q + Vec3{0, 0.8f, 0}, 2.2f * p.damage, true, false, true, true,
                                         p.net.owner_id, player);
            fire_bomb_splash(sim, p, q);
        }
        return;
    }
    const uint8_t a = static_cast<uint8_t>(sim.arena);
    if (sim.fire.weather >= 0.25f || (a >= 5 && a <= 8)) {
        const Vec3 dir{p.net.vel.x, 0.0f, p.net.vel.z};
        sim.spawn_surface_slick(1, q, 2.4f, dir.normalized(), 0.55f);
    }
}

namespace {

// Fire, a stone or tar where the shot struck; on_wall says whether it struck
// a wall (n its normal) or came down on the ground.
void leave_martial_impact(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& q, const Vec3& n, bool on_wall) {
    const uint8_t kind = p.net.kind;
    if (kind == static_cast<uint8_t>(ProjectileKind::FireArrow) && (p.net.flags & kProjBurning) != 0) {
        const uint64_t player = owner_player(sim, p);
        sim.ignite_fire_at(q, p.net.owner_id, player);
        for (SurfaceSlickNet& slick : sim.surface_slicks) {
            if (slick.kind != 2 || slick.ignited != 0) continue;
            if (std::hypot(slick.center.x - q.x, slick.center.z - q.z) > slick.radius + kArrowTarReach_m) continue;
            light_tar_slick(sim, slick, p.net.owner_id, player);
        }
        return;
    }
    if (kind == static_cast<uint8_t>(ProjectileKind::HeavyStone)) {
        Transform xf;
        xf.pos = on_wall ? q + n * 0.18f : q + Vec3{0, 0.16f, 0};
        const Vec3 v = on_wall ? n * 3.2f + Vec3{0, 2.2f, 0} : Vec3{0.22f * p.net.vel.x, 2.4f, 0.22f * p.net.vel.z};
        const Vec3 spin = on_wall ? Vec3{5, 6, -4} : Vec3{5, 7, -4};
        sim.spawn_prop(1, xf, Vec3{0.12f, 0.13f, 0.13f}, v, spin, 0, 0, 0, kNoBone, 0, 0, 0);
        return;
    }
    if (kind == static_cast<uint8_t>(ProjectileKind::TarStone)) sim.spawn_surface_slick(2, q, 2.2f, Vec3{0, 0, 1}, 0.55f);
}

}  // namespace

void martial_impact_effects(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& q, const Vec3& n) {
    leave_martial_impact(sim, p, q, n, true);
}

void martial_ground_impact_effects(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& q) {
    leave_martial_impact(sim, p, q, Vec3{0, 1, 0}, false);
}

}  // namespace tw::projectile_pass
