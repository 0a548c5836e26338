// Struck set pieces: action ropes cut, the quest cocoon slit open and weak
// struts snapped, with the world points of a rope's anchor, payload and tie-off.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/quests/quest_site.h"
#include "shared/base/float_math.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/support_floor.h"

namespace tw {

namespace {

// Turns a blow on a set piece into simulation state. The three entry points for ropes, the cocoon
// and struts first look for an uncut or unbroken target, then mark it and emit an event before
// applying the consequences, so a second blow on the same piece does nothing. A cut rope may
// settle its payload as a static box or spring a boulder trap; an opened cocoon spawns a peaceful
// bot; a broken strut drops whoever stands on it. The rope point helpers go through the carrying
// ship's pose when there is one, and the cut uses them to place its event and payload.
constexpr float kRopeLingerGrappleS = 3.0f;
constexpr float kRopeLingerS = 25.0f;
constexpr float kStrutRespawnS = 22.0f;
constexpr float kCaptiveHomeRadius_m = 1.2f;  // a freed captive keeps near its cocoon
constexpr float kStrutStandMarginM = 0.55f;   // beyond the half extents, still on the strut
constexpr float kStrutStandBelowM = 0.6f;     // lowest a stander may be under the top
constexpr float kNoFloorY = -18.0f;           // a tie-off floor below this has no post
constexpr float kStrutFallStartAboveM = 0.8f;  // a faller's fall counts from at least this above it
constexpr float kPayloadFriction = 0.65f;      // a settled payload is a static box like the arena's
constexpr float kStrutFallVelY = -2.5f;        // the strut drops a faller at least this fast
// A cut trigger line sends its boulder harder and longer than a tread does.
constexpr float kTriggerBoulderSpeed = 11.5f;
constexpr float kTriggerBoulderRide_m = 0.85f;
constexpr float kTriggerBoulderRoll_s = 8.0f;

// The point is rotated in the ship's own frame before the ship's position is added. Adding first
// would swing the point about the world origin instead of the hull.
Vec3 ship_point(const ArenaSim::ShipSlot& ship, const Vec3& p) {
    const Quat rot = Quat::from_yaw_pitch_roll(ship.net.yaw, ship.net.pitch, ship.net.roll);
    const Vec3 r = rot.rotate(p);
    return Vec3{ship.net.pos.x + r.x, ship.net.pos.y + r.y, ship.net.pos.z + r.z};
}

}  // namespace

// Floor height under a point. The active layout answers when the caller allows it; otherwise the
// raw arena floor for the biome and world seed does.
float ArenaSim::struck_floor_y(float x, float y, float z, bool layout_ok) const {
    if (layout_ok && layout_active == 1) return layout.support_floor_y(x, y, z, nullptr);
    // The modulo keeps the cast within 0 to 4, so a biome byte of 7 is read as 2. Arenas other
    // than the biome island use 0.
    const IslandBiome biome = arena == ArenaId::BiomeIsland
                                  ? static_cast<IslandBiome>(static_cast<uint8_t>(active_island_biome()) % 5)
                                  : static_cast<IslandBiome>(0);
    // The horizontal pair x, z goes first here and y follows, unlike the x, y, z order of the
    // layout query.
    return arena_support_floor_y_raw_ext(arena, biome, world_seed(), x, z, y, nullptr, 0, nullptr, 0, 0);
}

// Rope points are stored in the carrier's frame when carrier_id is set and in world space when it
// is 0. A carrier that cannot be found yields the stored point unchanged.
Vec3 ArenaSim::action_rope_anchor_world(const ActionRopeNet& rope) const {
    if (rope.carrier_id != 0)
        if (const ShipSlot* ship = find_ship(rope.carrier_id)) return ship_point(*ship, rope.anchor);
    return rope.anchor;
}

Vec3 ArenaSim::action_rope_payload_world(const ActionRopeNet& rope) const {
    if (rope.carrier_id != 0)
        if (const ShipSlot* ship = find_ship(rope.carrier_id)) return ship_point(*ship, rope.payload);
    return rope.payload;
}

// Places the post a rope is tied to. Only kind 0 ropes off a ship get one; every other case
// returns the default-built result, so callers must check valid before using the points.
ArenaSim::RopeTieoff ArenaSim::action_rope_tieoff_world(const ActionRopeNet& rope) const {
    RopeTieoff t;
    if (rope.kind != 0 || rope.carrier_id != 0) return t;
    const Vec3 a = action_rope_anchor_world(rope);
    if (arena == ArenaId::GraveyardHub) {
        const float dx = a.x - 18.8f, dz = a.z - 4.0f;
        // An anchor within 2 m of (18.8, 4.0) on the ground plane takes a fixed post instead of a
        // computed one. The test compares squares: offsets of 1.0 and 1.5 give 3.25, which is
        // under 4.0.
        if (dx * dx + dz * dz <= 4.0f) {
            t.valid = true;
            t.foot = Vec3{24.85f, 9.5f, 4.0f};
            t.knot = Vec3{24.85f, 10.38f, 4.0f};
            t.upper = Vec3{24.73f, a.y, 4.0f};
            return t;
        }
    }
    // The post stands to one side of the anchor along x, at a distance set by the arena. A
    // negative offset changes the side: in arena 12 an anchor at x = -3.0 gets its post at -5.2,
    // while one at x = 1.0 gets it at 3.2.
    float offset = 2.2f;
    const uint8_t ar = static_cast<uint8_t>(arena);
    if (arena == ArenaId::BiomeIsland) offset = 3.9f;
    else if (ar >= 5 && ar <= 8) offset = 1.55f;
    else if (ar == 12 && a.x < -0.5f) offset = -2.2f;
    const float px = a.x + offset;
    const float floor = struck_floor_y(px, a.y, a.z, arena != ArenaId::BiomeIsland);
    // Written as a negated comparison so that a NaN floor is refused along with one that is too
    // low.
    if (!(floor >= kNoFloorY)) return t;
    t.valid = true;
    t.foot = Vec3{px, floor, a.z};
    // The knot is 0.88 m above the foot, the same height as on the fixed post (10.38 over 9.5).
    t.knot = Vec3{px, floor + 0.88f, a.z};
    t.upper = Vec3{px, a.y, a.z};
    return t;
}

// Returns false when no uncut rope has this id. A cutter id of 0, or one that matches no active
// slot, still cuts the rope but leaves the recorded player at 0.
bool ArenaSim::sever_action_rope(uint16_t rope_id, uint64_t cutter_entity_id) {
    uint64_t cutter_player = 0;
    if (cutter_entity_id != 0)
        for (const CombatantSlot& s : slots)
            if (s.active == 1 && s.state.entity_id == cutter_entity_id) {
                cutter_player = s.state.player_id;
                break;
            }
    ActionRopeNet* rope = nullptr;
    for (ActionRopeNet& r : action_ropes) {
        if (r.id != rope_id) continue;
        auto it = action_rope_runtime.find(r.id);
        // A rope without a runtime record counts as uncut. The cut flag is kept by rope id, so the
        // consequences below run once per cut.
        if (it != action_rope_runtime.end() && it->second.cut != 0) continue;
        rope = &r;
        break;
    }
    if (rope == nullptr) return false;
    // Creates the record if the rope had none, which is what makes the cut remembered.
    ActionRopeRuntime& rt = action_rope_runtime[rope->id];
    rt.cut = 1;
    rt.payload_settled = 0;
    rope->released = 1;
    rope->swing_angle = 0.0f;
    rope->swing_yaw = -1.8f;
    rope->swing_rate = 0.0f;
    // The short linger needs both conditions: kind 4 with a counter of 1000 stays 3 s, while a
    // counter of 999, or another kind, stays 25 s.
    rt.linger_s = (rope->kind == 4 && rope->load_counter > 999) ? kRopeLingerGrappleS : kRopeLingerS;
    rt.cutter_entity_id = cutter_entity_id;
    rt.cutter_player_id = cutter_player;
    rt.hit_ids.clear();
    rt.payload_vel = Vec3{};

    // Taken before the payload is moved below, so the event marks where the load hung and the
    // settling starts from that height.
    const Vec3 p = action_rope_payload_world(*rope);
    emit(CombatEventKind::RopeCut, cutter_entity_id, 0, p, rope->kind, 1.0f, {});

    // Kind 2 does not fall over time: its payload is put on the floor and made solid within this
    // call.
    if (rope->kind == 2) {
        const float floor = struck_floor_y(p.x, p.y, p.z, true);
        // The centre rests half the box height above the floor, but never lower than 0.05. A floor
        // at 2.0 with a half height of 0.4 gives 2.4; a floor at -3.0 gives 0.05.
        const float y = std::max(floor + rope->payload_half_extents.y, 0.05f);
        // A carried payload is stored in ship coordinates, so a world height cannot be written
        // into it; the world drop is added instead. With p.y = 6.0, y = 2.4 and a stored height of
        // 5.0, the new stored height is 1.4.
        rope->payload.y = rope->carrier_id == 0 ? y : rope->payload.y + (y - p.y);
        rt.payload_settled = 1;
        rope->swing_angle = 0.0f;
        rope->swing_yaw = -1.8f;
        phys::BodyDef bd = phys::default_body_def();
        bd.type = phys::BodyType::Static;
        bd.position = Vec3{p.x, y, p.z};
        phys::BodyId body{};
        // Without a valid physics world the handle stays at its default, and the rope state still
        // changes as usual.
        if (world && phys::world_is_valid(world)) {
            body = phys::create_body(world, bd);
            phys::ShapeDef sd = phys::default_shape_def();
            sd.friction = kPayloadFriction;
            sd.filter.category = kCategoryStatic;
            sd.filter.mask = kMaskStatic;
            const Vec3& h = rope->payload_half_extents;
            phys::create_hull_shape(body, sd, phys::make_box_hull(h.x, h.y, h.z));
        }
        // The earlier body must go before its map entry is overwritten, or its handle would be
        // lost and the old box would stay in the world.
        auto old = rope_payload_bodies.find(rope->id);
        if (old != rope_payload_bodies.end()) destroy_body(old->second);
        rope_payload_bodies[rope->id] = body;
    } else if (rope->kind == 3) {
        // For kind 3 the load counter holds the id of the trap to spring. A value of 0 accepts the
        // first trap of kind 0.
        const uint16_t key = rope->load_counter;
        for (TrapSlot& trap : traps) {
            if (trap.net.kind != 0 || (key != 0 && trap.net.id != key)) continue;
            // Sprung and rolling; the boulder rolls from 0.85 m up along the trap's facing.
            trap.set_state(TrapState::Sprung);
            trapf::part_pos(trap.net) = Vec3{trap.net.pos.x, trap.net.pos.y + kTriggerBoulderRide_m, trap.net.pos.z};
            float sn = 0.0f;
            float cs = 0.0f;
            sincos_f(trap.net.yaw, sn, cs);
            // At yaw 0 the boulder leaves along -z at 11.5; a quarter turn sends it along -x.
            trapf::part_vel(trap.net) = Vec3{-kTriggerBoulderSpeed * sn, 0.0f, -kTriggerBoulderSpeed * cs};
            trapf::part_state(trap.net) = kTrapPartMoving;
            trap.cooldown_s = kTriggerBoulderRoll_s;
            // trap_nets holds its own copy of the trap record, so the copy is made after the
            // state, position and velocity are all written. Copying earlier would leave the list
            // with old values.
            for (TrapNet& n : trap_nets)
                if (n.id == trap.net.id) n = trap.net;
            emit(CombatEventKind::TrapSprung, cutter_entity_id, 0, trap.net.pos, 0, 1.0f, {});
            // One cut springs one trap, even when a key of 0 would match several.
            break;
        }
    }
    return true;
}

// The cut flag is set before anything is spawned, so a repeated call cannot free a second captive.
// The opening and its quest event do not depend on the bot: they go ahead when spawn_bot returns
// 0.
void ArenaSim::cut_quest_cocoon(uint64_t player_id, uint64_t cutter_entity_id) {
    if (quest_cocoon.present == 0 || quest_cocoon.cut != 0) return;
    quest_cocoon.cut = 1;
    const Vec3 c = quest_cocoon.position;
    emit(CombatEventKind::RopeCut, cutter_entity_id, 0, Vec3{c.x, c.y + 1.0f, c.z}, 0, 1.0f, "Silk Cocoon Severed!");
    // Takes at most 19 characters of the captive's name; an empty name gets the stock one.
    std::string name = quest_cocoon.captive_name.empty() ? std::string("Chained Deadite")
                                                         : quest_cocoon.captive_name.substr(0, 19);
    const uint64_t captive = spawn_bot(0);
    if (captive != 0) {
        // spawn_bot returns an entity id, while the reset and save calls below need the slot
        // index, so the slot is searched for.
        for (size_t i = 0; i < slots.size(); ++i) {
            CombatantSlot& s = slots[i];
            if (s.active != 1 || s.state.entity_id != captive) continue;
            // An idle home at the cocoon, where it waits for its rescuer.
            s.fixed_respawn = 1;
            s.fixed_respawn_pos = c;
            s.leash_radius = kCaptiveHomeRadius_m;
            // Zeroing the whole field and copying at most its size less one keeps the name
            // terminated and leaves no tail of an earlier, longer name.
            std::memset(s.state.name, 0, sizeof s.state.name);
            std::memcpy(s.state.name, name.data(), std::min(name.size(), sizeof s.state.name - 1));
            // Disposition, credit, phase and flags are written after the reset so that these
            // values are the ones that stand.
            reset_combatant(static_cast<int>(i), c);
            s.disposition = 0;   // peaceful: it can no longer be engaged
            s.credit_tracking = 0;
            // A freed captive gives its slot up to anyone who needs one.
            s.reclaim_any = 1;
            s.state.phase = CombatPhase::Ready;
            s.state.flags = static_cast<uint8_t>(s.state.flags | 1u);
            save_slot_base_build(static_cast<int>(i));
            sync_slot_hud_state(static_cast<int>(i));
            break;
        }
        emit(CombatEventKind::SpokenLine, captive, 0, Vec3{c.x, c.y + 1.85f, c.z}, 0, 1.0f,
             quest_cocoon.freeing_message);
    }
    // Quest progress is reported only for a real player; with id 0 the cocoon still opens and the
    // captive is still freed.
    if (player_id != 0) quest_interactions.push_back(QuestInteractionEvent{player_id, cutter_entity_id, kQuestCocoonCut, kQuestCocoonCutId});
}

// Returns false when no standing strut has this id. The breaker may be unknown: the strut then
// breaks all the same, but no fall is credited.
bool ArenaSim::shatter_weak_strut(uint16_t strut_id, uint64_t breaker_entity_id) {
    int breaker = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == breaker_entity_id && breaker_entity_id != 0) {
            breaker = i;
            break;
        }
    }
    // The list size serves as the not-found value, since no valid index can equal it.
    size_t index = weak_struts.size();
    for (size_t i = 0; i < weak_struts.size(); ++i)
        if (weak_struts[i].id == strut_id && weak_struts[i].shattered == 0) {
            index = i;
            break;
        }
    if (index == weak_struts.size()) return false;
    WeakStrutNet& strut = weak_struts[index];
    strut.shattered = 1;
    strut.shatter_value = kStrutRespawnS;
    // Bodies are matched to struts by index, so the two lists must keep the same order. The bound
    // check covers a strut that has no body entry.
    if (index < weak_strut_bodies.size()) destroy_body(weak_strut_bodies[index]);

    const Vec3 half{0.14f, 0.55f, 0.14f};
    // Two equal pieces start at the same point and are thrown to roughly opposite sides, so the
    // strut appears to break apart.
    spawn_prop(PropKind{}, Transform{strut.position, Quat{}}, half, Vec3{2.4f, 3.2f, -1.5f}, Vec3{6.0f, 4.0f, -5.0f},
               0, 0, 0, 12, 2, 0, 0);
    spawn_prop(PropKind{}, Transform{strut.position, Quat{}}, half, Vec3{-2.2f, 2.8f, 1.8f}, Vec3{-5.0f, 6.0f, 4.0f},
               0, 0, 0, 12, 2, 0, 0);
    emit(CombatEventKind::StrutShattered, breaker_entity_id, 0, strut.position, 0, 1.0f, {});

    const Vec3 top = strut.body_position;
    const Vec3 h = strut.deck_half_extents;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.phase == CombatPhase::Shattered) continue;
        const Vec3 p = s.state.pos;
        // The footprint is widened by the margin on each side. With a half extent of 1.0 and the
        // top at 5.0, someone 1.5 m off centre at height 4.5 falls, while someone at 4.3 or 1.6 m
        // off centre does not.
        if (std::fabs(p.x - top.x) > h.x + kStrutStandMarginM || std::fabs(p.z - top.z) > h.z + kStrutStandMarginM ||
            p.y < top.y - kStrutStandBelowM)
            continue;
        const uint8_t ph = static_cast<uint8_t>(s.state.phase);
        if (ph == combat_phase::kSackShift || ph == combat_phase::kEnteringWormholeSack) {
            // The fall breaks a class shift or a sack hearth as a blow would.
            interrupt_active_channels(i, breaker_entity_id, p);
            // Set after the interrupt so that the flinch is the phase that stands, restarted from
            // 0 for 0.35 s.
            s.state.phase = CombatPhase::Flinched;
            s.state.phase_timer = 0.0f;
            s.state.phase_duration = 0.35f;
        }
        // Clears bit 0 alone, the bit set on a freed captive above, and keeps the other flags.
        s.state.flags = static_cast<uint8_t>(s.state.flags & ~1u);
        s.was_grounded = 0;
        // A fall already under way from higher up keeps its higher start.
        s.fall_peak_y = std::max(s.fall_peak_y, p.y + kStrutFallStartAboveM);
        // Downward speed is negative, so the minimum picks the faster fall: 0 becomes -2.5, while
        // -6.0 stays.
        s.state.vel.y = std::min(s.state.vel.y, kStrutFallVelY);
        // The breaker is credited with every fall it caused, an ally's too: the
        // fall itself decides what the credit is worth. A breaker that drops
        // itself keeps whoever struck it last.
        if (breaker >= 0 && breaker != i) {
            // Credit is held as a slot index, not the entity id used in events, which is why the
            // breaker was looked up first.
            s.last_attacker_slot = breaker;
            s.last_attacker_age_s = 0.0f;
            slots[static_cast<size_t>(breaker)].since_combat_s = 0.0f;
        }
    }
    return true;
}

}  // namespace tw
