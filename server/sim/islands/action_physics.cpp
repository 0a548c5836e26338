// Action ropes, surface slicks and weak struts: spawning within their caps,
// the per-tick step (falling payloads, swing ropes, rebuilt struts, sliding
// and burning slicks), clearing, and each arena's layout of them.
#include "server/sim/islands/action_physics.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/static_box_body.h"
#include "server/sim/islands/traps.h"
#include "server/sim/movement/ropes_seats.h"
#include "server/sim/world/fire_lighting.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"

namespace tw {

namespace {

// A swing rope tagged this high is tied for one use: it goes 3 s after a cut.
constexpr uint16_t kApOneUseRopeTag = 1000;
constexpr float kApOneUseLinger_s = 3.0f;
constexpr float kApLinger_s = 25.0f;

// Hub fighting grounds (metres).
constexpr float kApWallTopX = 16.0f, kApWallTopZ = 4.0f, kApWallTopY = 9.5f, kApWallTopReach = 8.5f;
// The reach is a plan radius, and kApGroundHeightReach bounds the height on both sides: the torch
// ring covers y from -2.4 to 4.0, the wall top 6.3 to 12.7.
constexpr float kApTorchRingX = -59.0f, kApTorchRingZ = 31.5f, kApTorchRingY = 0.8f, kApTorchRingReach = 7.5f;
constexpr float kApGroundHeightReach = 3.2f;
// The bowl is an ellipse in plan: x from 44.4 to 91.6 and z from 10.4 to 37.6 at its widest.
constexpr float kApBowlX = 68.0f, kApBowlZ = 24.0f, kApBowlRx = 23.6f, kApBowlRz = 13.6f;
constexpr float kApBowlMinY = -2.0f, kApBowlMaxY = 8.2f;

constexpr float kApDungeonRopeDrop_m = 6.5f;   // dungeon set pieces stand this far before the spawn point
// Origin of the dungeon pieces when no generated layout is active.
constexpr Vec3 kApDungeonFallback{0.0f, 0.0f, -3.5f};

// Combatants in these two phases are passed over by falling payloads and by slicks alike.
bool ap_in_phase_11_or_12(const CombatantState& st) {
    const uint8_t ph = cf::phase_u8(st);
    return ph == combat_phase::kShattered || ph == combat_phase::kRisingFromGrave;
}

bool ap_has(const std::vector<uint64_t>& ids, uint64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// A kind byte other than Heavy or Flat, even one outside the enum, gets the common box.
Vec3 rope_payload_half_extents(uint8_t kind) {
    if (kind == static_cast<uint8_t>(RopePayloadKind::Heavy)) return kRopePayloadHalfHeavy;
    if (kind == static_cast<uint8_t>(RopePayloadKind::Flat)) return kRopePayloadHalfFlat;
    return kRopePayloadHalfOther;
}

bool is_in_hub_fighting_area(const Vec3& p) {
    if (std::hypot(p.x - kApWallTopX, p.z - kApWallTopZ) <= kApWallTopReach &&
        std::fabs(p.y - kApWallTopY) <= kApGroundHeightReach)
        return true;
    if (std::hypot(p.x - kApTorchRingX, p.z - kApTorchRingZ) <= kApTorchRingReach &&
        std::fabs(p.y - kApTorchRingY) <= kApGroundHeightReach)
        return true;
    // Offsets are divided by the radii, so the ellipse test becomes a unit circle test: x 79.8 at
    // the centre line gives 0.5, and 0.25 is inside.
    const float ex = (p.x - kApBowlX) / kApBowlRx;
    const float ez = (p.z - kApBowlZ) / kApBowlRz;
    return ex * ex + ez * ez <= 1.0f && p.y >= kApBowlMinY && p.y <= kApBowlMaxY;
}

// ---- spawning ----

uint16_t ArenaSim::spawn_action_rope(uint8_t kind, const Vec3& anchor, float length, uint64_t carrier, uint16_t tag,
                                     float yaw) {
    // Refuses an unknown kind or a non-finite anchor with id 0, since the payload's place is
    // derived from the anchor. A bad length or yaw is replaced below instead.
    if (kind >= kActionRopeKindCount || !std::isfinite(anchor.x) || !std::isfinite(anchor.y) ||
        !std::isfinite(anchor.z))
        return 0;
    // A full list refuses the new rope and keeps the old ones, unlike the slicks, which drop their
    // oldest.
    if (action_ropes.size() >= kMaxActionRopes) {
        std::fprintf(stderr, "[action] action rope cap (%zu) reached\n", kMaxActionRopes);
        return 0;
    }
    ActionRopeNet r;
    r.id = next_action_rope_id++;
    if (next_action_rope_id == 0) next_action_rope_id = 1;   // 0 is never an id
    r.kind = kind;
    r.carrier_id = carrier;
    r.anchor = anchor;
    // std::max alone would not deal with an infinite length, hence the finite test; anything
    // shorter than 1.4 m is raised to that.
    r.length = std::isfinite(length) ? std::max(length, kActionRopeMinLength_m) : kActionRopeMinLength_m;
    // The payload hangs straight down at rest: an anchor at y 14.7 with length 3.2 puts its centre
    // at y 11.5.
    r.payload = anchor - Vec3{0.0f, r.length, 0.0f};
    r.payload_half_extents = rope_payload_half_extents(kind);
    r.swing_yaw = std::isfinite(yaw) ? yaw : 0.0f;
    // The tag lives in load_counter, and step_action_ropes reads it there to tell a one-use swing
    // rope, tagged 1000 or more, from one that hangs again.
    r.load_counter = tag;
    action_ropes.push_back(r);
    return r.id;
}

uint16_t ArenaSim::spawn_surface_slick(uint8_t kind, const Vec3& position, float radius, const Vec3& drift,
                                       float strength, uint64_t ship) {
    if (kind == static_cast<uint8_t>(SlickKind::None) || kind >= kSlickKindCount) return 0;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return 0;
    // At the cap the front entry goes, which is the oldest because new slicks are appended and
    // erasing keeps the order.
    if (surface_slicks.size() >= kMaxSurfaceSlicks) surface_slicks.erase(surface_slicks.begin());
    SurfaceSlickNet s;
    s.id = next_surface_slick_id++;
    // Zero means that nothing was spawned, so the counter steps over it when it wraps.
    if (next_surface_slick_id == 0) next_surface_slick_id = 1;
    s.kind = kind;
    s.carrier_id = ship;
    s.center = position;
    // Radius is held to 1 to 6 m and strength to 0 to 1; a non-finite value falls to the low end
    // of its range.
    s.radius = std::isfinite(radius) ? std::clamp(radius, kSlickMinRadius_m, kSlickMaxRadius_m) : kSlickMinRadius_m;
    s.strength = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
    // Only the direction of the drift in plan is kept: a drift of (3, 0, 4) becomes (0.6, 0.8). A
    // vanishing or non-finite drift would divide badly and falls back to +z.
    const float h = std::sqrt(drift.x * drift.x + drift.z * drift.z);
    if (std::isfinite(h) && h > 0.0001f) {
        s.spread_dir[0] = drift.x / h;
        s.spread_dir[1] = drift.z / h;
    } else {
        s.spread_dir[0] = 0.0f;
        s.spread_dir[1] = 1.0f;
    }
    s.lifetime_s = kSlickLife_s;
    surface_slicks.push_back(s);
    emit(CombatEventKind::SlickSpawned, 0, 0, position, kind, s.radius, {});
    return s.id;
}

// Without a valid physics world the strut gets an empty body id, so its record can exist without a
// solid platform.
phys::BodyId ArenaSim::make_weak_strut_platform(const WeakStrutNet& strut) {
    if (!phys::world_is_valid(world)) return phys::BodyId{};
    return make_static_box(world, strut.body_position, Quat{}, strut.deck_half_extents, kWeakStrutFriction, nullptr);
}

uint16_t ArenaSim::spawn_weak_strut(const Vec3& post, const Vec3& platform) {
    if (weak_struts.size() >= kMaxWeakStruts) return 0;
    WeakStrutNet s;
    s.id = next_weak_strut_id++;
    if (next_weak_strut_id == 0) next_weak_strut_id = 1;
    s.position = post;
    s.post_half_extents = kWeakStrutPostHalf;
    s.body_position = platform;
    s.deck_half_extents = kWeakStrutPlatformHalf;
    // weak_strut_bodies runs parallel to weak_struts by index. Resizing to the old count first
    // makes the pushed body land on the same index as the strut pushed after it.
    weak_strut_bodies.resize(weak_struts.size());
    weak_strut_bodies.push_back(make_weak_strut_platform(s));
    weak_struts.push_back(s);
    return s.id;
}

size_t ArenaSim::pinned_prop_count() const {
    return static_cast<size_t>(
        std::count_if(loose_props.begin(), loose_props.end(), [](const LooseProp& p) { return p.pinned != 0; }));
}

// Bodies are destroyed before their handles are dropped, or they would stay in the physics world
// with nothing left to name them. Ids start at 1 again, so ids held from before the clear may name
// new pieces afterwards.
void ArenaSim::clear_action_physics() {
    for (phys::BodyId& b : weak_strut_bodies) destroy_body(b);
    weak_strut_bodies.clear();
    for (auto& [id, body] : rope_payload_bodies) destroy_body(body);
    rope_payload_bodies.clear();
    action_ropes.clear();
    action_rope_runtime.clear();
    surface_slicks.clear();
    weak_struts.clear();
    next_action_rope_id = 1;
    next_surface_slick_id = 1;
    next_weak_strut_id = 1;
}

// ---- the step ----

int ArenaSim::find_rope_cutter_slot(const ActionRopeRuntime& rt) const {
    // The entity id is the exact match and is tried first. Failing that, the player id finds the
    // same player under another entity id; slots flagged as bots are not accepted that way.
    if (rt.cutter_entity_id != 0) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (s.active == 1 && s.state.entity_id == rt.cutter_entity_id) return i;
        }
    }
    if (rt.cutter_player_id != 0) {
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const CombatantSlot& s = slots[static_cast<size_t>(i)];
            if (s.active == 1 && s.state.player_id == rt.cutter_player_id &&
                (cf::status_flags(s.state) & cf::kStatusBot) == 0)
                return i;
        }
    }
    return -1;
}

// Runs on each tick of the fall, after the payload has moved and before it is set on the floor, so
// the tick that lands it can still strike. A rope with no recorded cutter strikes without any
// check of sides and credits entity 0.
void ArenaSim::strike_under_rope_payload(ActionRopeNet& rope, ActionRopeRuntime& rt) {
    const int cutter = find_rope_cutter_slot(rt);
    const bool has_cutter = rt.cutter_entity_id != 0 || rt.cutter_player_id != 0;
    if (has_cutter && cutter < 0) return;   // the cutter left the region: the payload hurts nobody
    const Vec3 q = action_rope_payload_world(rope);
    const Vec3& h = rope.payload_half_extents;
    // Both payload and victim must be on hub fighting ground for the looser rule, which spares
    // only the cutter and its allies. Otherwise can_combatants_engage decides.
    const bool hub_ground = arena == ArenaId::GraveyardHub && is_in_hub_fighting_area(q);
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || ap_in_phase_11_or_12(s.state) || ap_has(rt.hit_ids, s.state.entity_id)) continue;
        const Vec3 p = combatant_world_pos(s.state);
        if (cutter >= 0) {
            const CombatantState& c = slots[static_cast<size_t>(cutter)].state;
            if (hub_ground && is_in_hub_fighting_area(p)) {
                if (i == cutter || is_allied_combatant(c, s.state)) continue;
            } else if (!can_combatants_engage(c, s.state)) {
                continue;
            }
        }
        // A box test around the victim's chest, 0.8 m above its position. A Heavy payload reaches
        // 0.72 + 0.55 = 1.27 m to each side and 0.58 + 0.95 = 1.53 m up or down; a fire pot
        // reaches 1.10 m and 1.40 m.
        if (std::fabs(p.x - q.x) > h.x + kRopePayloadReachSide_m || std::fabs(p.z - q.z) > h.z + kRopePayloadReachSide_m ||
            std::fabs(p.y + kRopePayloadChest_m - q.y) > h.y + kRopePayloadReachHeight_m)
            continue;
        // Recorded before the blow, since the payload overlaps the same victim for several ticks
        // and would otherwise hurt it on each one.
        rt.hit_ids.push_back(s.state.entity_id);
        const uint64_t cutter_entity = cutter >= 0 ? slots[static_cast<size_t>(cutter)].state.entity_id : 0;
        interrupt_active_channels(i, cutter_entity, q);
        const float damage =
            rope.kind == static_cast<uint8_t>(RopePayloadKind::Heavy) ? kRopePayloadDamageHeavy : kRopePayloadDamage;
        s.state.hp -= damage;
        cf::enter_phase(s.state, combat_phase::kFlinched, kRopePayloadFlinch_s);
        // Credits the cutter as last attacker and restarts its combat timer; this comes before the
        // shatter call below, so a kill already has its attacker set.
        if (cutter >= 0) {
            s.last_attacker_slot = cutter;
            s.last_attacker_age_s = 0.0f;
            slots[static_cast<size_t>(cutter)].since_combat_s = 0.0f;
        }
        emit(CombatEventKind::BrazierCrushed, cutter_entity, s.state.entity_id, q, rope.kind, damage, {});
        // The flinch is entered first and the shatter follows, so a lethal blow passes through
        // both.
        if (s.state.hp <= 0.0f) shatter_skeleton(i, q, Vec3{0.0f, -1.0f, 0.0f}, kRopePayloadShatterForce);
    }
}

// Does nothing until the payload's underside reaches the floor, then stops it and sets rearming,
// which moves the rope to the lying stage of step_action_ropes. The landing effects therefore run
// once a fall.
void ArenaSim::land_rope_payload(ActionRopeNet& rope, ActionRopeRuntime& rt) {
    float floor = 0.0f;
    if (rope.carrier_id == 0)
        floor = struck_floor_y(rope.payload.x, rope.payload.y, rope.payload.z, arena != ArenaId::BiomeIsland);
    // A floor query that finds nothing finite is taken as height 0, so the payload still comes to
    // rest. A rope with a carrier skips the query and uses 0 in its own coordinates.
    if (!std::isfinite(floor)) floor = 0.0f;
    // payload is the centre of the box, so it rests half its height above the floor: a fire pot on
    // a floor at 0 stops at y 0.45.
    floor += rope.payload_half_extents.y;
    // The negated form also leaves a NaN height alone instead of landing it.
    if (!(rope.payload.y <= floor)) return;
    rope.payload.y = floor;
    rt.payload_vel = Vec3{};
    rope.rearming = 1;
    const Vec3 q = action_rope_payload_world(rope);
    // A fire pot does two things on landing: its kind is passed on with the building damage, and
    // it starts a fire at the spot.
    const bool fire_pot = rope.kind == static_cast<uint8_t>(RopePayloadKind::FirePot);
    if (!building_nets.empty())
        damage_building_at_point(q, kRopePayloadBuildingDamage, true, false, fire_pot, fire_pot, rt.cutter_entity_id,
                                 rt.cutter_player_id);
    if (fire_pot) ignite_fire_at(q, rt.cutter_entity_id, rt.cutter_player_id);
}

// Puts the rope back to its uncut state. Erasing the runtime entry forgets the cutter, the struck
// ids and the cut mark, so the rope can be cut and can strike anew; references into that entry are
// dead after this call.
void ArenaSim::rehang_action_rope(ActionRopeNet& rope) {
    rope.released = 0;
    rope.rearming = 0;
    rope.swing_angle = 0.0f;
    rope.swing_rate = 0.0f;
    rope.payload = rope.anchor - Vec3{0.0f, rope.length, 0.0f};
    action_rope_runtime.erase(rope.id);
    const auto body = rope_payload_bodies.find(rope.id);
    if (body != rope_payload_bodies.end()) {
        destroy_body(body->second);
        rope_payload_bodies.erase(body);
    }
}

// A rope is in one of three states: hanging (no runtime entry, or cut still 0), falling (cut set,
// rearming 0) or lying (cut and rearming set). One-use swing ropes skip the fall and are removed
// only after the loop, so no erase shifts the list while it is walked.
void ArenaSim::step_action_ropes(float dt) {
    const uint8_t swing = static_cast<uint8_t>(RopePayloadKind::Swing);
    for (size_t k = 0; k < action_ropes.size(); ++k) {
        ActionRopeNet& rope = action_ropes[k];
        const auto it = action_rope_runtime.find(rope.id);
        const bool cut = it != action_rope_runtime.end() && it->second.cut != 0;
        if (cut) {
            ActionRopeRuntime& rt = it->second;
            // 1. A one-use swing rope lies where it fell until it goes.
            if (rope.kind == swing && rope.load_counter >= kApOneUseRopeTag) {
                rope.rearming = 1;
                rt.linger_s -= dt;
                continue;
            }
            // 2. A landed payload lies, then hangs again.
            if (rope.rearming != 0) {
                rt.linger_s -= dt;
                // rehang_action_rope erases the entry that rt refers to, so rt must not be touched
                // after it.
                if (rt.linger_s <= 0.0f) rehang_action_rope(rope);
                continue;
            }
            // 3. Falling: strike whoever is under it, then land.
            rt.payload_vel.y -= kRopePayloadGravity * dt;
            // Speed is updated before position: from rest with a dt of 0.1 s, the speed becomes
            // -1.8 m/s and the payload drops 0.18 m in that step.
            rope.payload = rope.payload + rt.payload_vel * dt;
            strike_under_rope_payload(rope, rt);
            land_rope_payload(rope, rt);
            continue;
        }
        // 4. A swing rope nobody hangs on swings on its own.
        if (rope.kind != swing) continue;
        // A rope with a rider is left out here, so the free swing is not stepped on top of the
        // rider's.
        bool ridden = false;
        for (const CombatantSlot& s : slots)
            if (s.active == 1 && s.state.attached_rope_id == rope.id) {
                ridden = true;
                break;
            }
        if (!ridden) step_pendulum_swing(rope, 0.0f, dt);
    }
    // 5. One-use swing ropes whose time is up go.
    std::erase_if(action_ropes, [&](const ActionRopeNet& r) {
        // An ordinary rope, or a one-use rope that is uncut or still has time left, stays. The
        // runtime entry is erased with the rope, as nothing would look it up again.
        if (r.kind != swing || r.load_counter < kApOneUseRopeTag) return false;
        const auto it = action_rope_runtime.find(r.id);
        if (it == action_rope_runtime.end() || it->second.cut == 0 || it->second.linger_s > 0.0f) return false;
        action_rope_runtime.erase(it);
        return true;
    });
}

// While a strut is shattered, shatter_value is the number of seconds until it stands again. At
// zero the strut is whole and its platform gets a body.
void ArenaSim::step_weak_struts(float dt) {
    weak_strut_bodies.resize(weak_struts.size());
    for (size_t k = 0; k < weak_struts.size(); ++k) {
        WeakStrutNet& s = weak_struts[k];
        if (s.shattered == 0) continue;
        s.shatter_value -= dt;
        if (s.shatter_value > 0.0f) continue;
        s.shattered = 0;
        s.shatter_value = 0.0f;
        // A body that is still valid is kept; making a second one would leave two platforms in the
        // same place.
        if (!(weak_strut_bodies[k] && phys::body_is_valid(weak_strut_bodies[k])))
            weak_strut_bodies[k] = make_weak_strut_platform(s);
    }
}

void ArenaSim::step_surface_slicks(float dt) {
    // The mark is rebuilt on each tick, so whoever has left a slick loses it. On overlapping
    // slicks the later one in the list sets the kind, while the pushes add up.
    for (CombatantSlot& s : slots) cf::slick_kind(s.state) = 0;
    for (size_t k = 0; k < surface_slicks.size();) {
        SurfaceSlickNet& sl = surface_slicks[k];
        // 1. Its time runs out.
        sl.lifetime_s -= dt;
        if (sl.lifetime_s <= 0.0f) {
            // The next slick slides into index k, so k is not advanced; sl refers to the wrong
            // entry from here on.
            surface_slicks.erase(surface_slicks.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        // 2. Tar by a burning cell of its own deck catches.
        if (sl.kind == static_cast<uint8_t>(SlickKind::Dark) && sl.ignited == 0) {
            for (const FireCell& c : fire.cells) {
                // Cell and slick positions are comparable only on the same carrier, so the ids
                // must match; 0 on both sides is the ground.
                if (c.state != kFireCellBurning || c.ship_id != sl.carrier_id) continue;
                const float cx = static_cast<float>(c.x) * kFireCell_m;
                const float cz = static_cast<float>(c.z) * kFireCell_m;
                // The reach is measured from the cell's point to the rim: a slick of radius 2.2 m
                // catches from a burning cell up to 3.7 m from its centre.
                if (std::hypot(cx - sl.center.x, cz - sl.center.z) > sl.radius + kSlickTarCatchReach_m) continue;
                light_tar_slick(*this, sl, c.igniter_id, c.player_id);
                // The first cell in reach is enough, and its igniter is the one credited.
                break;
            }
        }
        // 3. Walkers on it slide along its drift.
        float drift_x = sl.spread_dir[0];
        float drift_z = sl.spread_dir[1];
        if (sl.carrier_id != 0)
            if (const ShipSlot* ship = find_ship(sl.carrier_id)) {
                // On a ship the tilt of the deck is added to the drift: a roll of 0.1 rad adds
                // about 0.14 to x. The sum is not normalised, so a tilted deck can also push
                // harder.
                drift_x += kSlickDeckTilt * std::sin(ship->net.roll);
                drift_z -= kSlickDeckTilt * std::sin(ship->net.pitch);
            }
        for (CombatantSlot& s : slots) {
            CombatantState& st = s.state;
            if (s.active != 1 || ap_in_phase_11_or_12(st)) continue;
            // Only grounded walkers on the same carrier count, which also keeps pos and center in
            // the same frame.
            if ((cf::status_flags(st) & cf::kStatusGrounded) == 0 || st.parent_ship_id != sl.carrier_id) continue;
            if (std::hypot(st.pos.x - sl.center.x, st.pos.z - sl.center.z) > sl.radius ||
                std::fabs(st.pos.y - sl.center.y) > kSlickStandHeight_m)
                continue;
            // Set before the stance test, so a crouching or guarding combatant is still marked as
            // standing on the slick but is not pushed.
            cf::slick_kind(st) = sl.kind;
            const uint8_t ph = cf::phase_u8(st);
            if ((cf::status_flags(st) & cf::kStatusCrouched) != 0 || ph == combat_phase::kParryActive ||
                ph == combat_phase::kShieldGuard)
                continue;
            const bool sprint = (s.last_input.buttons & kButtonSprint) != 0;
            // An acceleration: at strength 0.55 a walker gets 0.55 * 6.0 + 4.5 = 7.8 and a
            // sprinter 0.55 * 10.5 + 4.5 = 10.275. At strength 0 the base of 4.5 still applies.
            const float push = sl.strength * (sprint ? kSlickPushSprint : kSlickPushWalk) + kSlickPushBase;
            st.vel.x += push * drift_x * dt;
            st.vel.z += push * drift_z * dt;
            // The cooldown belongs to the combatant and not to the slick, so crossing two slicks
            // at once sends one slip event.
            if (sprint && s.slip_cooldown_s <= 0.0f) {
                s.slip_cooldown_s = kSlickSlipEvent_s;
                emit(CombatEventKind::Slipping, 0, st.entity_id, combatant_world_pos(st), sl.kind, 1.0f, {});
            }
        }
        ++k;
    }
}

void ArenaSim::step_action_physics(float dt) {
    step_action_ropes(dt);
    step_weak_struts(dt);
    step_surface_slicks(dt);
}

// ---- the arena's layout ----

void ArenaSim::init_action_physics_for_arena() {
    // The old set must go first, or a second call would stack another set on top and run into the
    // caps. An arena with no branch below ends up with no pieces.
    clear_action_physics();
    const uint8_t fire_pot = static_cast<uint8_t>(RopePayloadKind::FirePot);
    const uint8_t flat = static_cast<uint8_t>(RopePayloadKind::Flat);
    const uint8_t swing = static_cast<uint8_t>(RopePayloadKind::Swing);
    const uint8_t dark = static_cast<uint8_t>(SlickKind::Dark);
    const Vec3 drift{0.0f, 0.0f, 1.0f};
    const uint8_t a = static_cast<uint8_t>(arena);
    if (arena == ArenaId::GraveyardHub) {
        // The payload hangs at y 11.5, inside the wall top's fighting ground, so the looser rule
        // of strike_under_rope_payload can apply under it.
        spawn_action_rope(fire_pot, Vec3{18.8f, 14.7f, 4.0f}, 3.2f, 0, 0, 0.0f);
        spawn_action_rope(swing, Vec3{-78.0f, 7.6f, 34.0f}, 5.6f, 0, 0, 0.0f);
        spawn_weak_strut(Vec3{-50.5f, 2.25f, 26.5f}, Vec3{-50.5f, 3.92f, 26.5f});
        spawn_surface_slick(dark, Vec3{-56.8f, 0.8f, 29.5f}, 2.2f, drift, 0.55f, 0);
    } else if (a >= static_cast<uint8_t>(ArenaId::DungeonEarth) && a <= static_cast<uint8_t>(ArenaId::DungeonAether)) {
        Vec3 o = kApDungeonFallback;
        // An active layout moves the origin to its spawn point less 6.5 m in z: a spawn at z 20
        // puts the pieces around z 13.5.
        if (layout_active == 1) o = Vec3{layout.spawn_pos.x, layout.spawn_pos.y, layout.spawn_pos.z - kApDungeonRopeDrop_m};
        spawn_action_rope(fire_pot, Vec3{o.x, o.y + 4.8f, o.z}, 3.4f, 0, 0, 0.0f);
        spawn_action_rope(swing, Vec3{o.x + 2.5f, o.y + 4.9f, o.z - 2.0f}, 3.5f, 0, 0, 0.0f);
        spawn_weak_strut(Vec3{o.x - 3.2f, o.y, o.z + 1.0f}, Vec3{o.x - 3.2f, o.y + 2.6f, o.z + 1.0f});
        const uint8_t kind = arena == ArenaId::DungeonWind ? static_cast<uint8_t>(SlickKind::Pale) : dark;
        spawn_surface_slick(kind, Vec3{o.x, o.y, o.z + 2.5f}, 2.5f, drift, 0.6f, 0);
    } else if (arena == ArenaId::BiomeIsland) {
        spawn_action_rope(fire_pot, Vec3{0.0f, 5.2f, -8.0f}, 3.6f, 0, 0, 0.0f);
        spawn_action_rope(flat, Vec3{4.5f, 4.4f, 6.0f}, 3.0f, 0, 0, 0.0f);
        spawn_action_rope(swing, Vec3{-4.0f, 5.0f, 2.0f}, 3.8f, 0, 0, 0.0f);
        spawn_weak_strut(Vec3{5.5f, 0.0f, -6.0f}, Vec3{5.5f, 2.6f, -6.0f});
        spawn_surface_slick(dark, Vec3{-2.0f, 0.0f, -4.0f}, 2.5f, drift, 0.65f, 0);
    } else if (arena == ArenaId::RaidSanctum) {
        spawn_action_rope(fire_pot, Vec3{-4.5f, 5.8f, -4.0f}, 3.8f, 0, 0, 0.0f);
        spawn_action_rope(fire_pot, Vec3{4.5f, 5.8f, -4.0f}, 3.8f, 0, 0, 0.0f);
    }
    if (arena == ArenaId::GraveyardHub) arm_spiral_tunnel_boulder();
    // trap_nets mirrors traps index for index, so it is resized and refilled after the hub's
    // boulder has been armed.
    trap_nets.resize(traps.size());
    for (size_t k = 0; k < traps.size(); ++k) trap_nets[k] = traps[k].net;
}

}  // namespace tw
