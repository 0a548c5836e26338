#include "client/session/input_ticks.h"

#include <algorithm>
#include <cmath>

#include "client/session/agent_input.h"
#include "client/session/reconcile.h"
#include "shared/character/equipment.h"
#include "shared/character/locomotion.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/aim.h"
#include "shared/martial/grapple_hands.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"

namespace tw {

namespace {

constexpr float kStickDeadZone = 1e-4f;
constexpr float kClimbTriggerGrip = 0.5f;  // a pad's left trigger this far in holds fast
// Thrown and later: the line is out of the hands.
constexpr uint8_t kGrappleLineOutPhase = static_cast<uint8_t>(martial::VerletGrapplePhase::Thrown);

float axis(bool plus, bool minus) { return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f); }

// Step 5: the one-shot requests in the message's field order; the chart
// target travels with every message.
void copy_one_shots(const ClientSession& s, const HeldControls& h, ClientInputMsg& m) {
    m.attack = h.attack_request;
    m.parry = h.parry_press;
    m.feint = h.feint;
    m.kick = h.kick;
    m.*kInputWarCry = h.war_cry;
    m.loadout_switch = h.loadout_request < kLoadoutCount ? h.loadout_request : kNoLoadoutRequest;
    m.interact = h.interact_press;
    m.*kInputChartTarget = h.chart_target;
    m.anchor = h.anchor_toggle;
    m.sail_step = h.sail_step;
    m.weapon_action = h.weapon_special;
    m.*kInputToolAction = h.tool_action;
    m.callout_kind = h.callout;
    m.callout_target = h.callout != 0 ? h.callout_target : 0;
    m.*kInputOffhandGuard =
        !h.input_blocked && h.parry && s.pred.valid && effective_offhand(s.pred.state) != kNoOffhand ? 1 : 0;
    m.rune_stroke = h.rune_stroke;
    m.*kInputHearth = h.hearth;
    m.*kInputGrappleToggle = h.grapple;
    m.hotbar_slot = h.hotbar_slot < kHotbarSlotCount ? h.hotbar_slot : kNoHotbarSlot;
    m.*kInputHotbarUse = h.hotbar_use != 0 || m.hotbar_slot != kNoHotbarSlot ? 1 : 0;
    m.*kInputSheatheToggle = h.sheathe_toggle;
    m.*kInputSummonMount = h.summon_mount;
}

void build_message(const ClientSession& s, const HeldControls& h, ClientInputMsg& m) {
    m = ClientInputMsg{};
    m.region_id = s.region_id;
    m.arrival_count = s.arrival_count;
    m.seq = s.next_input_seq;
    if (!h.input_blocked) {
        m.move_forward = axis(h.forward, h.back);
        m.move_right = axis(h.right, h.left);
        if (std::fabs(h.stick_x) > kStickDeadZone || std::fabs(h.stick_y) > kStickDeadZone) {
            m.move_right = std::clamp(m.move_right + (std::isfinite(h.stick_x) ? h.stick_x : 0.0f), -1.0f, 1.0f);
            m.move_forward = std::clamp(m.move_forward + (std::isfinite(h.stick_y) ? h.stick_y : 0.0f), -1.0f, 1.0f);
        }
        uint16_t b = 0;
        if (h.sprint) b |= kButtonSprint;
        if (h.crouch) b |= kButtonCrouch;
        if (h.jump) b |= kButtonJump;
        if (h.parry) b |= kButtonGuard;
        if (h.interact_held) b |= kButtonInteractHeld;
        if (h.attack_held) b |= kButtonPrimaryHeld;
        if (h.alt_attack) b |= kButtonAltModifier;
        m.buttons = b;
    }
    // The one-shot requests go out whoever has the input: a click on the
    // action bar or a window's button while a window is open is still a
    // request of the player's (the held controls alone are blocked).
    copy_one_shots(s, h, m);
    if (h.typing) m.buttons = static_cast<uint16_t>(m.buttons | kButtonTyping);
}

void clear_one_shots(HeldControls& h) {
    h.attack_request = 0;
    h.parry_press = h.feint = h.kick = h.interact_press = 0;
    h.war_cry = h.anchor_toggle = h.sail_step = h.weapon_special = h.tool_action = 0;
    h.callout = 0;
    h.callout_target = 0;
    h.rune_stroke = h.hearth = h.grapple = h.hotbar_use = 0;
    h.sheathe_toggle = h.summon_mount = 0;
    h.loadout_request = kNoLoadoutRequest;
    h.hotbar_slot = kNoHotbarSlot;
}

// The world-frame yaw of the tick: the aim plus the heading of the ship stood on.
float world_yaw(const ClientSession& s) {
    if (s.pred.valid && s.current.held && cf::ship_id(s.pred.state) != 0) {
        if (const ShipState* ship = find_ship(&s.current.snapshot.ships, cf::ship_id(s.pred.state))) {
            return wrap_angle(s.pred.aim_yaw + ship->yaw);
        }
    }
    return s.pred.aim_yaw;
}

// Arenas whose air moves predicted shots: not the crypts, and of the
// dungeons only the wind's.
bool arena_has_wind(const ClientSession& s) {
    if (s.pocket_mode) return false;
    const ArenaId a = session_current_arena(s);
    if (a == ArenaId::EmptyCryptCell || a == ArenaId::PersonalCrypt) return false;
    return !(a == ArenaId::DungeonEarth || a == ArenaId::DungeonFire || a == ArenaId::DungeonAether);
}

Vec3 snapshot_wind(const ClientSession& s) {
    if (!s.current.held) return Vec3{};
    const WorldSnapshotMsg& w = s.current.snapshot;
    const Vec3 v{w.wind_dir_x * w.wind_speed, 0.0f, w.wind_dir_z * w.wind_speed};
    return finite3(v) ? v : Vec3{};
}

// The own warrior's grapple line in the latest snapshot: its phase, the line
// brake (its friction in the hand) and its speed, which the record does not
// carry but the change of its rope length from snapshot to snapshot gives.
GrappleLineFigures own_grapple_line(ClientSession& s) {
    GrappleLineFigures g;
    const martial::VerletGrappleNet* line = nullptr;
    if (s.current.held && s.entity_id != 0) {
        for (const martial::VerletGrappleNet& n : s.current.snapshot.grapples) {
            if (n.owner_id == s.entity_id) {
                line = &n;
                break;
            }
        }
    }
    const uint32_t tick = s.current.held ? s.current.snapshot.tick : 0;
    const float length = line != nullptr ? line->grapple_values[kGrappleRopeLengthValue] : 0.0f;
    g.speed_mps = track_grapple_line_speed(s.cue_timers.grapple_line, line != nullptr, tick, length);
    if (line == nullptr) return g;
    g.present = true;
    g.phase = line->phase;
    g.friction = std::clamp(line->grapple_values[kGrappleLineBrakeValue], 0.0f, 1.0f);
    return g;
}

// Step 17: a hotbar slot holding a weapon takes it up at once, before the
// server confirms.
void take_up_hotbar_weapon(ClientSession& s, uint8_t slot) {
    if (slot >= kHotbarSlotCount || !s.current.held) return;
    const InventoryItem& item = s.current.snapshot.hotbar[slot];
    if (item.category != kItemCategoryWeapon) return;
    CombatantState& st = s.pred.state;
    st.main_weapon = static_cast<WeaponKind>(item.subtype % kWeaponKindCount);
    st.custom_class = 1;
    cf::weapons_sheathed(st) = 0;
    st.hotbar_slot = slot;
}

// Step 20: a shot that left the bow or the sling flies at once.
void launch_predicted_shot(ClientSession& s, const ShotDischarge& d, uint32_t seq) {
    const CombatantState& st = s.pred.state;
    const bool warbow = effective_weapon(st) == kWeaponHeavyYewWarbow;
    Vec3 start{}, dir{};
    shot_launch_line(d, st.pos, st.yaw, st.pitch, pose_fields::body_scale(st), warbow, start, dir);
    Vec3 inherited{};
    if (const ShipState* ship = find_curr_self_ship(s)) {
        const Transform t = ship_world_transform(*ship);
        start = t.transform_point(start);
        dir = t.transform_vector(dir);
        inherited = shipf::deck_velocity_at(*ship, start);  // the turning deck's velocity under the bow
    }
    for (const ProjectileNet& p : s.current.snapshot.projectiles) {
        if (p.owner_id == s.entity_id) remember_own_projectile(s.known_own_projectiles, p.id);
    }
    ClientPredictedProjectile p;
    p.id = kPredictedProjectileIdBase | seq;
    p.owner = s.entity_id;
    p.kind = (d.flags & kShotFlagLit) != 0 ? kProjectileKindFireArrow : kProjectileKindArrow;
    p.element = d.element;
    p.pos = start;
    p.vel = inherited + dir * d.speed;
    p.spin = d.spin;
    p.flags = d.flags;
    p.wind_coupling = d.wind_coupling;
    if (finite3(p.pos) && finite3(p.vel)) add_predicted_projectile(s.predicted_projectiles, p);
}

// Steps 16-25 on the predicted warrior.
void predict_tick(ClientSession& s, ClientInputMsg& m) {
    PredictionState& p = s.pred;
    const CombatantBag* bag = s.current.held ? &s.current.snapshot.equipped_items : nullptr;
    const uint8_t law = s.current.held ? static_cast<uint8_t>((s.current.snapshot.region_flags >> 1) & 1u) : 0;
    const ReraTuning tuning = replay_tuning(s);
    take_up_hotbar_weapon(s, m.hotbar_slot);
    p.mount_before = p.mount;
    p.mounted_before = p.mounted;
    apply_rera_aim_delta(p.state, p.aim_yaw, p.aim_pitch, kPredictDt, tuning, law);
    p.aim_yaw = p.state.yaw;
    p.aim_pitch = p.state.pitch;
    const bool clash_before = (cf::status_flags(p.state) & cf::kStatusClashCombo) != 0;
    martial::RangedStepResult ranged;
    predict_combat_phase_step(p.state, p.queued_attack, p.drivers, combat_input_from_message(m), kPredictDt, tuning,
                              bag, law, ranged);
    const ShotDischarge shot = shot_from_ranged_step(ranged);
    if (shot.fired && s.entity_id != 0 && s.current.held) launch_predicted_shot(s, shot, m.seq);
    step_predicted_projectiles(s.predicted_projectiles, arena_has_wind(s), snapshot_wind(s));
    m.yaw = p.aim_yaw;
    const std::vector<ShipState>* ships = s.current.held ? &s.current.snapshot.ships : nullptr;
    const uint64_t ship_before = cf::ship_id(p.state);
    if (is_self_helmsman(s)) {
        integrate_character_velocity(p.state, 0.0f, 0.0f, 0, kPredictDt, tuning, bag, law);
    } else {
        const ClientLocomotionContext ctx = build_locomotion_context(s);
        const float time = s.current.held ? static_cast<float>(static_cast<double>(s.current.snapshot.tick + 1) / 60.0)
                                          : static_cast<float>(s.clock);
        predict_step_self_locomotion(ctx, p.memory, tuning, p.state, m.move_right, m.move_forward, m.buttons, time,
                                     ships, bag, law, p.mounted ? &p.mount : nullptr);
        if (!s.pocket_mode && s.current.held && arena_has_ships(session_current_arena(s)) &&
            cf::ship_id(p.state) == 0) {
            const float effort = std::hypot(m.move_right, m.move_forward);
            for (const ShipState& ship : *ships) {
                float fall = 0.0f;
                if (try_physical_ship_board(p.state, ship, (m.buttons & kButtonBoardShip) != 0, effort, fall)) {
                    cf::stance_flags(p.state) =
                        static_cast<uint16_t>(cf::stance_flags(p.state) & ~kBoardClearedStance);
                    break;
                }
            }
        }
        if (cf::ship_id(p.state) != ship_before) {
            sync_raw_yaw_across_ship_change(p.aim_yaw, ship_before, cf::ship_id(p.state), ships, ships);
        }
    }
    // 24. The release whoosh; 25. the clash pulse.
    if (p.state.phase == CombatPhase::Release && p.ticked_phase != CombatPhase::Release) {
        s.sound_cues.push(SoundCue{SoundCueKind::ReleaseWhoosh, 1, 1.0f, 1.0f, kWhooshGain, kWhooshLowpassHz, 0.0f});
    }
    p.ticked_phase = p.state.phase;
    const bool clash_now = (cf::status_flags(p.state) & cf::kStatusClashCombo) != 0;
    // The riposte becoming armed fires its profile through the recorder (its
    // interval, counts, ring entry and the platform's pulse).
    if (clash_now && !clash_before && s.haptics.trigger(kHapticRiposte, s.clock, true) && s.hooks.trigger_haptic) {
        s.hooks.trigger_haptic(kHapticClashKind, kHapticClashCode, kHapticClashA, kHapticClashB);
    }
}

// Step 6: an attack or a parry with the weapons sheathed shows the hint.
void note_sheathed_attempt(ClientSession& s, const ClientInputMsg& m) {
    LocalCueTimers& t = s.cue_timers;
    t.sheathed_hint_s = std::max(t.sheathed_hint_s - kPredictDt, 0.0f);
    if (!s.pred.valid || cf::weapons_sheathed(s.pred.state) == 0) return;
    if (m.*kInputSheatheToggle != 0 || m.*kInputHotbarUse != 0) return;
    if (m.attack != 0 || m.parry != 0) t.sheathed_hint_s = kSheathedHintS;
}

// Step 11 with a headset: its tracked hands, at the predicted warrior. The
// block's second vector of each hand is its velocity, as the server reads it.
bool fill_headset_hands(const CombatantState& st, const HeldControls& h, ClientInputMsg& m) {
    if (!h.headset_hands_valid || !(h.headset_hands[0].tracked || h.headset_hands[1].tracked)) return false;
    const HeldControls::TrackedHand& l = h.headset_hands[0];
    const HeldControls::TrackedHand& r = h.headset_hands[1];
    m.hands_present = 1;
    m.hand1_pos = st.pos + l.offset;
    m.hand1_dir = l.velocity;
    m.hand1_grip = l.grip;
    m.hand2_pos = st.pos + r.offset;
    m.hand2_dir = r.velocity;
    m.hand2_grip = r.grip;
    m.hand_aux = kNoHandValue;
    return true;
}

// Step 11 without motion controllers: with the grappling hook drawn, the
// grips (guard and primary, or the pad's triggers) become a made-up hand
// block, so the hook is whirled, thrown and hauled as with hands. The climb
// grip rides beside it: guard held while clinging to a boss.
void fill_hand_block(const ClientSession& s, const HeldControls& h, const GrappleLineFigures& line,
                     ClientInputMsg& m) {
    if (h.input_blocked || !s.pred.valid) return;
    const CombatantState& st = s.pred.state;
    const bool guard = (m.buttons & kButtonGuard) != 0;
    if (st.link_id != 0 && st.mount_id == 0 && (guard || h.pad_left_trigger >= kClimbTriggerGrip)) m.climb_grip = 1;
    if (fill_headset_hands(st, h, m)) return;
    if (effective_weapon(st) != kWeaponGrapplingHook || cf::weapons_sheathed(st) != 0) return;
    const float left = std::max(guard ? 1.0f : 0.0f, h.pad_left_trigger);
    const float right = std::max((m.buttons & kButtonPrimaryHeld) != 0 ? 1.0f : 0.0f, h.pad_right_trigger);
    const martial::VerletGrapplePhase phase =
        line.present ? static_cast<martial::VerletGrapplePhase>(line.phase) : martial::VerletGrapplePhase::Held;
    const martial::GrappleHandInput hands = martial::synthesize_non_vr_grapple_hand_input(
        st.pos, s.pred.aim_yaw, s.pred.aim_pitch, phase, left, right, h.grapple_reel, static_cast<float>(s.clock));
    m.hands_present = 1;
    m.hand1_pos = hands.left_pos;
    m.hand1_dir = hands.left_vel;
    m.hand1_grip = hands.left_grip;
    m.hand2_pos = hands.right_pos;
    m.hand2_dir = hands.right_vel;
    m.hand2_grip = hands.right_grip;
    m.hand_aux = hands.line_squeeze;
}

}  // namespace

void run_one_input_tick(ClientSession& s, HeldControls& held) {
    ClientInputMsg m;
    build_message(s, held, m);
    ++s.next_input_seq;
    held.rune_flick_cooldown_s = std::max(held.rune_flick_cooldown_s - kPredictDt, 0.0f);
    apply_agent_autopilot(s, m);
    apply_agent_timers(s, m);
    note_sheathed_attempt(s, m);
    const GrappleLineFigures line = own_grapple_line(s);
    fill_hand_block(s, held, line, m);
    if (!line.present || line.phase < kGrappleLineOutPhase) held.grapple_reel = -1.0f;
    const bool hissed = step_local_sounds(s.cue_timers, s.sound_cues, s.pred.valid,
                                          s.pred.valid && (cf::driver_flags(s.pred.state) & cf::kDriverSlingSpinA) != 0,
                                          line);
    if (hissed && s.hooks.trigger_headset_haptic) {
        s.hooks.trigger_headset_haptic(kHeadsetBothHands, kHapticGrappleFriction, line.friction);
    }
    clear_one_shots(held);
    InputHistoryEntry& e = s.history[m.seq % kInputHistorySize];
    e.drivers = s.pred.drivers;
    e.queued_attack = s.pred.queued_attack;
    e.raw_yaw = world_yaw(s);
    e.fall_peak_y = s.pred.memory.fall_peak_y;
    if (s.pred.valid) predict_tick(s, m);
    m.yaw = s.pred.aim_yaw;
    m.pitch = s.pred.aim_pitch;
    s.repro_ring.record(m, s.current.held ? s.current.snapshot.tick : 0);
    e.seq = m.seq;
    e.input = m;
    const std::vector<uint8_t> bytes = serialize_input(m);
    s.telemetry.on_packet_sent(s.clock, bytes.size());
    if (send_message(s, bytes, false)) flush_session_host(s);
}

int run_input_ticks(ClientSession& s, HeldControls& held, double frame_dt) {
    const double step = std::clamp(std::isfinite(frame_dt) ? frame_dt : 0.0, kFrameDtMinS, kFrameDtMaxS);
    const double due = s.input_accumulator_s + step;
    s.input_accumulator_s = std::min(due, kInputAccumulatorCapS);
    if (s.welcomed) {
        if (step > kSlowInputFrameTicks * kTickS) ++s.slow_input_frames;
        // The ticks past the accumulator's cap are lost, and so is the time
        // of a frame longer than the longest step (it never reaches the
        // accumulator).
        const double raw = std::isfinite(frame_dt) ? frame_dt : 0.0;
        const double over = std::max(due - kInputAccumulatorCapS, 0.0) + std::max(raw - kFrameDtMaxS, 0.0);
        s.input_ticks_lost += static_cast<uint64_t>(std::min(over / kTickS + kLostTickRounding, kMaxLostTicksPerFrame));
    }
    int built = 0;
    for (int pass = 0; pass < kMaxInputTicksPerFrame && s.input_accumulator_s >= kTickS; ++pass) {
        s.input_accumulator_s -= kTickS;
        if (!s.connected || !s.welcomed || (!s.has_peer && !s.external_send)) continue;
        run_one_input_tick(s, held);
        ++built;
    }
    return built;
}

}  // namespace tw
