// The ranged and caster drivers inside the per-slot tick, and what their
// discharges become in the region: arrows, sling shots and rod bolts through
// the projectile launch, pillars and decoys through the barrier spawn, gale
// pushes, the rod's backfire into the wand-arm and the lighting of a pitch
// arrow at a fire. The drivers themselves are shared with the client.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/character/walker_world.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/skeleton_pose.h"
#include "shared/character/weapons.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/martial/blazing_skull.h"
#include "shared/martial/ranged_step.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/sky_exposure.h"

namespace tw {

namespace {

constexpr float kMaxSlingPitch = 1.3613569f;  // 78 degrees
constexpr float kLaunchBoneReach_m = 6.5f;
// Where the flame of a level's light post and of a fire cell stands above its foot.
constexpr float kLevelLightRise_m = 1.05f;
constexpr float kFireCellFlameRise_m = 0.45f;

// A vector too short to have a direction gives zero instead of a division by almost nothing, so
// callers get no NaN from a zero input.
Vec3 unit_or_zero(const Vec3& v) {
    const float l = length(v);
    return l > 1e-6f ? v / l : Vec3{};
}

float clamped_body_scale(const CombatantState& st) {
    const float s = pose_fields::body_scale(st);
    // A scale of 0.1 or less, or a NaN, is taken as unset and becomes 1. Others are clamped, so
    // 0.2 gives 0.5 and 5 gives 3.
    return std::clamp(s > 0.1f ? s : 1.0f, 0.5f, 3.0f);
}

martial::TrackedHands tracked_hands(const ClientInputMsg& m) {
    martial::TrackedHands h;
    // Without tracked hands the result keeps its defaults, and the hand fields of the message are
    // not read.
    if (m.hands_present == 0) return h;
    h.present = 1;
    h.bow_hand = m.hand1_pos;
    h.draw_hand = m.hand2_pos;
    h.draw_hand_vel = m.hand2_dir;  // the input's second vector is the hand's velocity
    h.draw_hand_grip = m.hand2_grip;
    return h;
}

// How a released projectile flies and strikes.
struct Flight {
    float damage = 0.0f;
    float life_s = 0.0f;
    float gravity = 0.0f;    // m/s^2 down
    float drag = 0.0f;       // per second toward the air's velocity
    float curve = 0.0f;      // m/s^2 sideways
};

// Fills a projectile from its parts without launching it. The caller draws the id and passes
// position and velocity in world terms.
ArenaSim::ProjectileSlot projectile(uint64_t id, int slot, const CombatantState& owner, uint8_t element, uint8_t kind,
                                    uint8_t flags, const Vec3& pos, const Vec3& vel, float radius, uint8_t tier,
                                    const Flight& f) {
    ArenaSim::ProjectileSlot p;
    p.damage = f.damage;
    p.life = f.life_s;
    p.gravity = f.gravity;
    p.wind_factor = f.drag;
    p.curve = f.curve;
    p.owner_slot = slot;
    p.owner_state = owner;
    p.net.id = id;
    p.net.owner_id = owner.entity_id;
    p.net.element = element;
    p.net.kind = kind;
    p.net.flags = flags;
    p.net.pos = pos;
    p.net.vel = vel;
    p.net.size = radius;
    p.net.tier = tier;
    return p;
}

// Height is ignored here, so callers have to test it separately.
bool horizontal_near(const Vec3& a, const Vec3& b, float r) { return std::hypot(a.x - b.x, a.z - b.z) <= r; }

}  // namespace

// A deck point and direction carried into the world, with the deck's velocity
// at that point; false (nothing changed) when the ship is not in the region.
bool ArenaSim::carry_from_deck(uint64_t ship_id, Vec3& point, Vec3* dir, Vec3& deck_vel) const {
    // An id of 0 means no ship. On false the outputs stay untouched, so callers set the deck
    // velocity to zero beforehand and can use it without checking the result.
    const ShipSlot* ship = ship_id != 0 ? find_ship(ship_id) : nullptr;
    if (ship == nullptr) return false;
    const Transform t = ship_world_transform(ship->net);
    point = t.transform_point(point);
    // The direction is turned but not shifted, which makes the same call fit for a velocity.
    if (dir != nullptr) *dir = t.transform_vector(*dir);
    float w = shipf::yaw_rate(ship->net);
    if (!std::isfinite(w)) w = 0.0f;
    // The turning of the ship adds speed in proportion to the distance from its center. At a yaw
    // rate of 0.5, a point 4 m along z moves 2 m/s in x on top of the ship's own velocity. The
    // point must already be in world terms here.
    deck_vel = ship->net.vel + Vec3{w * (point.z - ship->net.pos.z), 0.0f, -w * (point.x - ship->net.pos.x)};
    return true;
}

// Copies the slot's requests and input into one record, lets the shared driver step on it, and
// then turns the reported results into projectiles, barriers and events.
void ArenaSim::step_ranged_drivers(int slot, uint8_t driver) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const ClientInputMsg& in = s.last_input;
    martial::RangedTickRequests req;
    req.pending_attack = s.pending_attack;
    req.queued_attack = s.queued_attack;
    req.feint_request = s.feint_request;
    req.parry = s.parry_request != 0;
    // Buttons the slot is told to ignore are masked out before the driver sees them.
    req.buttons = static_cast<uint16_t>(in.buttons & ~s.ignored_buttons);
    req.input_seq = in.seq;
    req.hands = tracked_hands(in);
    const martial::RangedStepResult r = martial::step_ranged_and_caster_drivers(
        st, s.conduit_runtime, s.bow_runtime, s.sling_runtime, driver, req, kRegionDt);
    // The driver may have used up or changed these requests. Without the copy back, the same
    // request would be presented again on the next tick.
    s.pending_attack = req.pending_attack;
    s.queued_attack = req.queued_attack;
    s.feint_request = req.feint_request;

    if (r.emit_mage != 0) emit_mage_discharge(slot, r.mage);
    if (r.backfired != 0) {
        const Vec3 right = unit_or_zero(combatant_world_dir(st, Vec3{std::cos(st.yaw), 0.0f, -std::sin(st.yaw)}));
        if (r.forearm_broke != 0) {
            // The pose is built only when the forearm really breaks, as nothing else here needs
            // it.
            const SkeletonPose pose = combatant_world_pose(st);
            sever_bones(slot, 1u << martial::kForearmBone, right, 4.0f, pose);
        }
        emit(CombatEventKind::ConduitBackfire, st.entity_id, st.entity_id,
             combatant_world_pos(st) + right * 0.35f + Vec3{0.0f, 1.25f, 0.0f}, martial::kForearmBone,
             martial::kBackfireDamage, {});
    }
    if (r.bow_ran != 0) {
        if (r.bow.sweet_spot_entered != 0) {
            emit(CombatEventKind::WeaponCue, st.entity_id, 0, combatant_world_pos(st) + Vec3{0.0f, 1.48f, 0.0f},
                 effective_weapon(st), s.bow_runtime.draw_time, {});
        }
        // Bit 1 marks the arrow as lit, so the search for a fire runs only while an unlit arrow of
        // ammo kind 2 is being drawn, and stops after the first success.
        if (s.bow_runtime.drawing != 0 && st.ranged_ammo_kind == 2 && (st.ranged_state_flags & 2u) == 0) {
            const bool warbow = driver == martial::kDriverWarbow;
            const martial::BowSightFrame f = martial::compute_bow_sight_frame(
                st.pos, st.yaw, st.pitch, pose_fields::body_scale(st), warbow, s.bow_runtime.draw_time,
                (st.ranged_state_flags & 4u) != 0, cf::gait_phase(st));
            Vec3 tip = f.tip;
            Vec3 unused{};
            // The sight frame is built from the shooter's own position, which is relative to the
            // deck when aboard, while fires are compared in the world. Off a ship the call changes
            // nothing and the tip is right already.
            carry_from_deck(st.parent_ship_id, tip, nullptr, unused);
            if (is_near_diegetic_fire_source(st, tip)) {
                st.ranged_state_flags |= 2u;
                emit(CombatEventKind::FireArrowLit, st.entity_id, 0, tip, 0, 1.0f, {});
            }
        }
        if (r.bow.fired != 0) emit_bow_arrow(slot, r.bow);
    }
    if (r.sling_ran != 0 && r.sling.fired != 0) emit_sling_projectile(slot, r.sling);
}

void ArenaSim::emit_bow_arrow(int slot, const martial::BowShotDischarge& d) {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const bool warbow = st.custom_class != 0 && st.main_weapon == kWeaponHeavyYewWarbow;
    Vec3 dir{};
    Vec3 origin{};
    if (d.hand_aimed != 0) {
        // With tracked hands the arrow leaves along the hands' own line, 0.28 m ahead of their
        // origin, and no sway is added.
        dir = unit_or_zero(d.hand_dir);
        origin = d.hand_origin + dir * 0.28f;
    } else {
        // The frame is taken at full draw whatever the real draw time, with the sway added to yaw
        // and pitch. How far the bow was drawn therefore does not shift the starting point.
        const martial::BowSightFrame f = martial::compute_bow_sight_frame(
            st.pos, st.yaw + d.sway_yaw, st.pitch + d.sway_pitch, pose_fields::body_scale(st), warbow,
            warbow ? martial::kWarbowFullDrawS : martial::kShortbowFullDrawS, false, 0.0f);
        dir = unit_or_zero(f.tip - f.nock);
        origin = f.nock + dir * (0.65f * f.arrow_length);
    }
    Vec3 inherited{};
    // Carried into the world before the launch, since the projectile flies there. The deck's
    // velocity comes back separately and is added to the arrow's own.
    carry_from_deck(st.parent_ship_id, origin, &dir, inherited);
    const uint64_t id = next_id++;
    // The lit bit serves as the element as well: flags with bit 1 set give element 2, others 0.
    launch_projectile(*this, projectile(id, slot, st, static_cast<uint8_t>(d.arrow_flags & 2u), d.projectile_kind,
                                        d.arrow_flags, origin, inherited + dir * d.speed, d.radius, 0,
                                        Flight{d.damage, d.lifetime_s, d.gravity, d.drag, 0.0f}));
    emit(CombatEventKind::ArrowLoosed, st.entity_id, 0, origin, d.projectile_kind, d.speed, {});
}

void ArenaSim::emit_sling_projectile(int slot, const martial::SlingThrowDischarge& d) {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    float yaw = wrap_angle(st.yaw + d.yaw_offset);
    if (!std::isfinite(yaw)) yaw = 0.0f;
    float pitch = std::clamp(st.pitch + d.pitch_offset, -kMaxSlingPitch, kMaxSlingPitch);
    // Checked after the clamp because clamping passes a NaN through unchanged.
    if (!std::isfinite(pitch)) pitch = 0.0f;
    const Vec3 fwd = yaw_pitch_forward(yaw, pitch);
    const float s = clamped_body_scale(st);
    // The release point grows with the body. At scale 1 it is 0.62 m ahead, at a height of 1.15 m
    // for sling plane 2 and 1.35 m otherwise.
    Vec3 origin = st.pos + Vec3{0.0f, (st.sling_plane == 2 ? 1.15f : 1.35f) * s, 0.0f} + fwd * (0.62f * s);
    Vec3 vel = fwd * d.speed;
    // A throw by a tracked hand replaces both origin and velocity, so yaw, pitch and their offsets
    // no longer matter for it.
    if (d.hand_thrown != 0) {
        origin = d.hand_origin;
        vel = d.hand_velocity;
    }
    Vec3 deck_vel{};
    if (carry_from_deck(st.parent_ship_id, origin, &vel, deck_vel)) {
        // An aimed shot is set back to its exact speed after the turn, while a hand throw keeps
        // the speed of the hand. The deck's motion is added afterward, since normalizing would
        // otherwise swallow it.
        if (d.hand_thrown == 0) vel = unit_or_zero(vel) * d.speed;
        vel = vel + deck_vel;
    }
    const uint64_t id = next_id++;
    launch_projectile(*this, projectile(id, slot, st, d.projectile_kind == 17 ? 2 : 0, d.projectile_kind, d.shot_flags,
                                        origin, vel, d.radius, 0,
                                        Flight{d.damage, d.lifetime_s, d.gravity, d.drag, d.curve_accel}));
    emit(d.on_beat != 0 ? CombatEventKind::SonicCrack : CombatEventKind::BoneDust, st.entity_id, 0, origin,
         d.projectile_kind, d.speed,
         {});
}

// Gives the barrier a static box before handing it over. If the spawn is refused the body has no
// owner, so it is destroyed here; otherwise it would stay in the world as an invisible obstacle.
void ArenaSim::raise_pillar_barrier(TempBarrierSlot& b) {
    phys::BodyDef bd = phys::default_body_def();
    bd.type = phys::BodyType::Static;
    bd.position = b.net.pos;
    b.body = phys::create_body(world, bd);
    // Without a body there is nothing to attach a shape to, and the barrier is still offered to
    // the spawn.
    if (b.body) {
        const Vec3 h = b.net.half_extents;
        phys::ShapeDef sd = phys::default_shape_def();
        sd.filter.category = kCategoryStatic;
        sd.filter.mask = kMaskStatic;
        phys::create_hull_shape(b.body, sd, phys::make_box_hull(h.x, h.y, h.z));
    }
    if (!spawn_temp_barrier(*this, b) && phys::body_is_valid(b.body)) phys::destroy_body(b.body);
}

bool ArenaSim::inside_ward_barrier(const Vec3& p) const {
    for (const TempBarrierSlot& b : barriers) {
        if (is_in_ward_barrier(b.net, p)) return true;
    }
    return false;
}

bool ArenaSim::is_in_ossuary_ward_sigil(const CombatantState& state) const {
    // Barriers are placed in world coordinates, so a combatant on a deck has to be tested by its
    // world position.
    return inside_ward_barrier(combatant_world_pos(state));
}

// Gale, barrier and projectile are independent of one another, and one discharge may ask for
// several. They run in that order and share the caster's world position; the gale and an ordinary
// shot also share the cast point.
void ArenaSim::emit_mage_discharge(int slot, const martial::MageCastDischarge& d) {
    CombatantSlot& caster = slots[static_cast<size_t>(slot)];
    const CombatantState& st = caster.state;
    const Vec3 F = unit_or_zero(combatant_world_dir(st, yaw_pitch_forward(st.yaw, st.pitch)));
    const Vec3 R = unit_or_zero(combatant_world_dir(st, Vec3{std::cos(st.yaw), 0.0f, -std::sin(st.yaw)}));
    const Vec3 me = combatant_world_pos(st);
    const Vec3 cast = me + Vec3{0.0f, 1.38f, 0.0f} + F * d.reach + R * d.side_offset;

    if (d.gale_push != 0) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            CombatantSlot& t = slots[static_cast<size_t>(i)];
            if (i == slot || t.active != 1) continue;
            const uint8_t ph = sf::phase(t.state);
            if (is_out_of_fight_phase(ph)) continue;
            if (!can_combatants_engage(st, t.state)) continue;
            const Vec3 tp = combatant_world_pos(t.state);
            const Vec3 to = tp + Vec3{0.0f, 1.0f, 0.0f} - cast;
            const float dist = length(to);
            // A target almost at the cast point gives no usable direction and is left out, as is
            // one with a NaN distance.
            if (!(dist > 0.05f) || dist > d.gale_range) continue;
            const Vec3 u = to / dist;
            // Keeps targets within about 65 degrees of the aim, as the cosine of that angle is
            // 0.42.
            if (dot(u, F) < 0.42f) continue;
            // Parrying, guarding, crouching or standing in a ward cuts the push to 35 percent. At
            // a gale speed of 10 that is 3.5 outward and 1 up, instead of 10 and 3.2.
            const bool soft = ph == combat_phase::kParryActive || ph == combat_phase::kShieldGuard ||
                              (cf::status_flags(t.state) & cf::kStatusCrouched) != 0 ||
                              inside_ward_barrier(tp);
            const Vec3 push = soft ? u * (0.35f * d.gale_speed) + Vec3{0.0f, 1.0f, 0.0f}
                                   : u * d.gale_speed + Vec3{0.0f, 3.2f, 0.0f};
            // The push is worked out in the world, while a combatant on a deck keeps its velocity
            // in the ship's frame, hence the conversion.
            t.state.vel = t.state.vel + world_to_combatant_dir(t.state, push);
            // Credits the caster with the push, and marks the caster as in combat only when
            // somebody was really moved.
            t.last_attacker_slot = slot;
            t.last_attacker_age_s = 0.0f;
            caster.since_combat_s = 0.0f;
        }
    }

    // The sanctuary test holds back just the barrier; a projectile in the same discharge still
    // goes out.
    if (d.raise_barrier != 0 && can_cast_sanctuary_safe(st)) {
        const Vec3 facing = combatant_world_dir(st, Vec3{-std::sin(st.yaw), 0.0f, -std::cos(st.yaw)});
        const Vec3 spot = me + facing * d.barrier_distance;
        const float floor = eval_support_floor_y(spot.x, spot.y + 1.0f, spot.z);
        TempBarrierSlot b;
        b.net.id = next_id++;
        b.net.kind = d.element;
        b.net.variant = d.barrier_variant;
        b.net.half_extents = d.barrier_half_extent;
        b.ttl_s = d.barrier_lifetime_s;
        b.owner_id = st.entity_id;
        const Vec3 h = d.barrier_half_extent;
        if (d.barrier_variant == 0) {
            // The position is the box's center, so half the height is added to make the pillar
            // stand on the floor. Its top is then a full height above the floor.
            b.net.pos = Vec3{spot.x, floor + h.y, spot.z};
            const float top = floor + 2.0f * h.y;
            const Vec3 floor_point{spot.x, floor, spot.z};
            for (int i = 0; i < kCombatantSlotCount; ++i) {
                CombatantSlot& t = slots[static_cast<size_t>(i)];
                if (t.active != 1) continue;
                const uint8_t ph = sf::phase(t.state);
                if (ph == combat_phase::kShattered || ph == combat_phase::kRisingFromGrave) continue;
                const Vec3 tp = combatant_world_pos(t.state);
                // Whoever stands over the footprint, widened by 0.55 m, and within 1.5 m of the
                // floor is moved on top, since the solid box would otherwise appear around them.
                if (std::fabs(tp.x - floor_point.x) > h.x + 0.55f || std::fabs(tp.z - floor_point.z) > h.z + 0.55f ||
                    std::fabs(tp.y - floor) > 1.5f) {
                    continue;
                }
                const bool enemy = i != slot && can_combatants_engage(st, t.state) &&
                                   !is_allied_combatant(st, t.state);
                if (enemy) {
                    // The larger of the two speeds is kept, so the lift does not slow someone who
                    // is already rising faster.
                    t.state.vel.y = std::max(t.state.vel.y, d.barrier_lift);
                    // A difference is added because the stored height may be relative to a deck
                    // while top is a world height. With the floor at 0, a half height of 1.2 and
                    // feet at 0.1, the enemy rises 2.38 m.
                    t.state.pos.y += top + 0.08f - tp.y;
                    cf::status_flags(t.state) &= static_cast<uint8_t>(~cf::kStatusGrounded);
                    apply_spell_splash_damage(slot, st.entity_id, i, d.damage, tp + Vec3{0.0f, 1.0f, 0.0f},
                                              Vec3{0.0f, 1.0f, 0.0f}, 6.5f);
                } else {
                    t.state.pos.y += top - tp.y;
                    t.state.vel.y = std::max(t.state.vel.y, 0.0f);
                    // Friends, and the caster as well, are set down on the top as if they had been
                    // standing there, with the fall peak at that height so that the lift does not
                    // count as a fall.
                    t.was_grounded = 1;
                    t.fall_peak_y = top;
                }
            }
        } else {
            b.net.pos = Vec3{spot.x, floor + 0.08f, spot.z};
        }
        // Kept for the event before the barrier is handed on to be spawned.
        const Vec3 at = b.net.pos;
        // Variant 0 is the one that needs a solid body. The others are spawned without one.
        if (d.barrier_variant == 0) raise_pillar_barrier(b);
        else spawn_temp_barrier(*this, b);
        emit(CombatEventKind::SpellDischarge, st.entity_id, 0, at, d.element, d.damage, {});
    }

    if (d.fired != 0) {
        Vec3 start = cast;
        Vec3 vel = F * d.speed + Vec3{0.0f, d.lift, 0.0f};
        uint8_t kind = d.projectile_kind;
        float damage = d.damage;
        // Looks for the nearest limb, skull or jaw within 6.5 m of the caster to throw. If there
        // is none, the ordinary shot set up above goes out unchanged.
        if (d.launch_bone != 0) {
            int best = -1;
            float best_d = kLaunchBoneReach_m;
            for (size_t i = 0; i < loose_props.size(); ++i) {
                const LooseProp& p = loose_props[i];
                if (p.net.kind > 2 || !phys::body_is_valid(p.body)) continue;
                const float dd = length(p.net.pos - me);
                if (dd <= best_d) {
                    best_d = dd;
                    best = static_cast<int>(i);
                }
            }
            if (best >= 0) {
                LooseProp& p = loose_props[static_cast<size_t>(best)];
                // The start is read and the body destroyed before the erase, because afterward the
                // reference no longer stands for this prop.
                start = p.net.pos + Vec3{0.0f, 0.35f, 0.0f};
                destroy_body(p.body);
                loose_props.erase(loose_props.begin() + best);
                // The bone starts off to the side, so it is aimed at a point 10 m ahead of the
                // caster and crosses the line of aim there. Its speed is 2 above the spell's, and
                // the spell's lift is not applied.
                const Vec3 aim = me + Vec3{0.0f, 1.35f, 0.0f} + F * 10.0f;
                vel = unit_or_zero(aim - start) * (d.speed + 2.0f);
                kind = 8;
                damage = d.damage + 6.0f;
            }
        }
        const uint64_t id = next_id++;
        launch_projectile(*this, projectile(id, slot, st, d.element, kind, static_cast<uint8_t>(d.earthen != 0 ? 1u : 0u),
                                            start, vel, d.radius, d.empowered,
                                            Flight{damage, d.lifetime_s, d.gravity, 0.0f, d.curve_accel}));
        emit(CombatEventKind::SpellDischarge, st.entity_id, 0, start, d.element, damage, {});
    }
}

// Goes through the possible fires one group at a time and returns at the first match. The
// shooter's world position and the arrow tip must both be in world terms.
bool ArenaSim::is_near_diegetic_fire_source(const CombatantState& shooter, const Vec3& tip) const {
    const Vec3 me = combatant_world_pos(shooter);
    const float chest = me.y + 1.15f;
    auto near = [&](const Vec3& src, float r, float hs, float ht, float chest_y) {
        // Either the shooter or the arrow tip may be close to the flame. Both use the same
        // horizontal radius but have height limits of their own: 2.25 m for the chest and 1.85 m
        // for the tip in most calls.
        return (horizontal_near(me, src, r) && std::fabs(chest_y - src.y) <= hs) ||
               (horizontal_near(tip, src, r) && std::fabs(tip.y - src.y) <= ht);
    };
    // Braziers among the arena's boxes (not the hub's unlit one).
    for (const ArenaBox& b : build_arena_static_boxes(arena, true)) {
        if (static_cast<uint8_t>(b.kind) != 2) continue;
        if (arena == ArenaId::GraveyardHub && std::hypot(b.center.x - 24.6f, b.center.z - 5.8f) <= 0.45f) continue;
        // The flame is taken to stand at the top face of the box, hence the half height added to
        // its center.
        if (near(Vec3{b.center.x, b.center.y + b.half_extents.y, b.center.z}, 1.5f, 2.25f, 1.85f, chest)) return true;
    }
    for (const DungeonTorchLight& l : collect_dungeon_torch_lights(arena, layout_active != 0 ? &layout : nullptr, &me)) {
        if (near(l.pos, 1.5f, 2.25f, 1.85f, chest)) return true;
    }
    if (arena == ArenaId::PersonalCrypt) {
        const Vec3 braziers[5] = {{4.9f, 1.65f, 3.2f}, {-4.9f, 1.65f, 3.2f}, {4.9f, 1.65f, -3.2f},
                                  {-4.9f, 1.65f, -3.2f}, {0.0f, 1.65f, -5.8f}};
        for (const Vec3& b : braziers) {
            if (near(b, 1.5f, 2.25f, 1.85f, chest)) return true;
        }
    }
    // Every light post of a generated level (the torch list above keeps eight).
    if (layout_active != 0) {
        for (const Vec3& q : layout.torch_points) {
            // Torch points mark the foot of a post, so they are raised to the flame before
            // comparing.
            if (near(q + Vec3{0.0f, kLevelLightRise_m, 0.0f}, 1.5f, 2.25f, 1.85f, chest)) return true;
        }
    }
    // Heating and burning cells of the fire grid; a deck's cells ride their
    // ship, and a cell on the ground is taken at the shooter's own height.
    for (const FireCell& c : fire.cells) {
        if (c.state != kFireCellHeating && c.state != kFireCellBurning) continue;
        Vec3 p{fire_cell_centre(c.x), 0.0f, fire_cell_centre(c.z)};
        Vec3 unused{};
        if (c.ship_id != 0 && !carry_from_deck(c.ship_id, p, nullptr, unused)) continue;  // its ship has gone
        // With a ground cell taken at the shooter's feet, the chest is 1.15 - 0.45 = 0.70 m above
        // the flame, so height does not rule it out for the shooter and the horizontal distance
        // decides.
        p.y = (c.ship_id != 0 ? p.y : me.y) + kFireCellFlameRise_m;
        if (near(p, 1.5f, 2.25f, 1.85f, chest)) return true;
    }
    // A burning slick lights an arrow drawn anywhere over or beside it.
    for (const SurfaceSlickNet& sl : surface_slicks) {
        if (sl.ignited == 0) continue;
        Vec3 c = sl.center;
        Vec3 unused{};
        if (sl.carrier_id != 0 && !carry_from_deck(sl.carrier_id, c, nullptr, unused)) continue;
        // The shooter's feet are tested here and not the arrow tip, with 1.5 m of margin beyond
        // the edge of the slick.
        if (horizontal_near(me, c, sl.radius + 1.5f) && std::fabs(me.y - c.y) <= 2.2f) return true;
    }
    // A friend's blazing skull: an ally, or one of the same allegiance even
    // where the colosseum crews part them.
    auto lends_skull = [&](const CombatantState& o) {
        // The test for zero matters: two combatants without a crew both carry 0 and would
        // otherwise count as friends.
        return is_allied_combatant(shooter, o) || (shooter.crew_id != 0 && shooter.crew_id == o.crew_id);
    };
    // Lanterns in hand, and blazing skulls of the shooter and its friends.
    for (const CombatantSlot& c : slots) {
        if (c.active != 1) continue;
        const CombatantState& o = c.state;
        const uint8_t ph = sf::phase(o);
        if (ph == combat_phase::kShattered || ph == combat_phase::kRisingFromGrave) continue;
        const Vec3 p = combatant_world_pos(o);
        // A lantern lights the arrow whoever holds it, the shooter or an enemy included. Bones 4
        // and 5 must both be present and the hands not marked empty.
        const bool lantern = effective_offhand(o) == 4 && (o.missing_bones & 0x30u) == 0 &&
                             (cf::status_flags(o) & cf::kStatusEmptyHanded) == 0;
        if (lantern && near(p + Vec3{0.0f, 1.22f, 0.0f}, 1.5f, 2.25f, 1.85f, chest)) return true;
        if (martial::is_blazing_skull_active(o)) {
            // The shooter's own skull needs no distance test; a friend's must be near, at a height
            // that follows that friend's body scale.
            if (o.entity_id == shooter.entity_id) return true;
            if (lends_skull(o) && near(p + Vec3{0.0f, 1.56f * clamped_body_scale(o), 0.0f}, 2.2f, 2.2f, 2.0f,
                                 me.y + 1.35f)) {
                return true;
            }
        }
    }
    // The same for the combatants of neighbouring pods that stand here.
    for (const auto& [gid, g] : ghost_combatants) {
        const CombatantState& o = g.state;
        // For these only a burning skull counts, under the same friendship and distance rules as
        // above.
        if (sf::phase(o) == combat_phase::kRisingFromGrave || !martial::is_blazing_skull_active(o)) continue;
        if (lends_skull(o) && near(o.pos + Vec3{0.0f, 1.56f * clamped_body_scale(o), 0.0f}, 2.2f, 2.2f, 2.0f,
                             me.y + 1.35f)) {
            return true;
        }
    }
    for (const LooseProp& p : loose_props) {
        // Of the loose props only a skull that still has burning time left and a valid body can
        // light an arrow.
        if (p.net.kind != 1 || !(p.burn_s > 0.0f) || !phys::body_is_valid(p.body)) continue;
        if (near(p.net.pos + Vec3{0.0f, 0.14f, 0.0f}, 1.5f, 2.25f, 1.85f, chest)) return true;
    }
    return false;
}

}  // namespace tw
