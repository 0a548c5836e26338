// The per-slot tick: one occupied combatant slot advanced by one
// fixed tick, its stages in the Part's order, with the death, shatter and
// respawn rules, the slot timers and the stamina economy. The martial
// machines of shared/martial are called, not copied. The timed channels are
// channel_stage.cpp's.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/movement/ropes_seats.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"
#include "shared/character/combat_modifiers.h"
#include "shared/character/equipment.h"
#include "shared/character/locomotion.h"
#include "shared/character/weapons.h"
#include "shared/martial/aim.h"
#include "shared/martial/bow_driver.h"
#include "shared/martial/martial_driver.h"
#include "shared/martial/sling_driver.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/session_messages.h"

namespace tw {

namespace {


void count_down(float& t) {
    if (t > 0.0f) t = std::max(0.0f, t - kRegionDt);
}

uint8_t mirror_u8(float t, float scale) {
    const float v = std::ceil(t * scale);
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}


// A phase whose timer is below this was entered in this tick's machine step.
constexpr float kFreshPhaseS = 0.00001f;
// How far before a Cinder Knight its released blade lights the ground.
constexpr float kCinderFlameReachM = 1.85f;
// The least riposte window a clash that runs out leaves.
constexpr float kClashRiposteWindowS = 0.28f;
// Height above the feet of the grip change's cue.
constexpr float kGripCueHeightSlotTickM = 1.32f;

}  // namespace

void ArenaSim::shatter_and_free(int slot, const Vec3& at, float strength, bool free) {
    shatter_skeleton(slot, at, Vec3{0.0f, 1.0f, 0.0f}, strength);
    if (free) free_slot(slot);
}

void ArenaSim::step_dead_slot(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (s.reclaim_when_dead == 1 || s.is_necro_thrall == 1) {
        free_slot(slot);
        return;
    }
    auto respawn = [&](bool alternate) {
        s.respawn_timer_s -= kRegionDt;
        if (s.respawn_timer_s <= 0.0f) {
            const Vec3 p = s.fixed_respawn == 1 ? s.fixed_respawn_pos : pick_spawn_point(slot, alternate);
            reset_combatant(slot, p);
        }
    };
    if (!sf::is_ai(st)) {
        respawn(false);
        return;
    }
    if ((s.ring_duelist & 1u) != 0 || sf::is_risen_ferryman(st)) {
        const float cap = (s.ring_duelist & 1u) != 0 ? 2.4f : 1.5f;
        s.respawn_timer_s = std::min(s.respawn_timer_s, cap) - kRegionDt;
        if (s.respawn_timer_s <= 0.0f) free_slot(slot);
        return;
    }
    if (respawn_ai != 0) respawn(true);
}

// The tourney's classic machine for one tick: its requests, the swing's
// hit lists and cues, the equip channel and the stamina it regains.
void ArenaSim::step_tourney_classic_machine(int slot, uint16_t buttons, bool sprint, bool climbing, float carried) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    // A tourney fighter carries no drawn bow or whirling sling and stands in
    // no stance: only the two-handed swing bit survives.
    s.bow_runtime = martial::idle_bow_runtime();
    s.sling_runtime = martial::SlingRuntimeState{};
    st.sling_state = 0;
    st.ranged_state_flags &= cf::kDriverTwoHandedSwing;
    cf::stance_flags(st) = 0;
    const bool riposte_armed = (cf::status_flags(st) & cf::kStatusClashCombo) != 0;
    const uint64_t bits = martial::step_tourney_classic_phase(st, s.pending_attack, s.queued_attack, s.parry_request != 0,
                                        (buttons & kButtonGuard) != 0, s.feint_request != 0,
                                        s.kick_request != 0, s.special_action, swing_struck_something(slot),
                                        true, kRegionDt, tuning.cftp_enabled);
    // A phase entered in this call has not run a whole tick yet.
    const bool fresh = st.phase_timer < kFreshPhaseS;
    // The classic swing's release: a fresh hit list, told to everyone.
    if ((bits & martial::kTourneyReleaseBegan) != 0) {
        begin_swing(slot);
        s.weapon_row_value = martial::release_cleave(st, martial::kDriverTourneyClassic);
        emit(CombatEventKind::MeleeSwing, st.entity_id, 0, st.pos + Vec3{0.0f, 1.3f, 0.0f},
             static_cast<uint8_t>(st.attack_kind), 0.0f, {});
    }
    if (fresh && sf::phase(st) == sf::kPhaseWindup) {
        begin_swing(slot);
        s.swing_is_riposte = riposte_armed ? 1 : 0;
    }
    // A kick strikes on its own account, whatever the swing before it hit.
    if (fresh && sf::phase(st) == sf::kPhaseKickRelease) begin_swing(slot);
    if (fresh && sf::phase(st) == sf::kPhaseEquipChannel) queue_sidearm_draw(slot);
    if ((bits & martial::kTourneyEquipEnded) != 0) finish_equip_channel_after_machine(slot);
    if (!sprint && !climbing && sf::phase(st) == sf::kPhaseIdle) {
        const float w = std::clamp(1.18f - 0.013f * carried, 0.65f, 1.18f);
        st.stamina = std::min(100.0f, st.stamina + w * 16.0f * kRegionDt);
    }
    // The presses of this tick are spent; an attack pressed mid-swing is
    // not kept for later (the release and recovery queue theirs above).
    s.parry_request = 0;
    s.feint_request = 0;
    s.kick_request = 0;
    s.special_action = 0;
    s.rune_stroke = 0;
    if (sf::phase(st) != sf::kPhaseIdle) s.pending_attack = 0;
}

void ArenaSim::step_phase_machine(int slot, uint8_t driver) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const ClientInputMsg& in = s.last_input;
    // Rising is the character rules' own step; a summoned ring duelist does
    // not lie on the sand for longer than 1.85 s.
    if (sf::phase(st) == sf::kPhaseRising) {
        const bool any_request = s.pending_attack != 0 || s.parry_request != 0 || s.kick_request != 0 ||
                                 s.feint_request != 0;
        step_rising_phase(st, in.move_right, in.move_forward, in.buttons, any_request, kRegionDt);
        if ((s.ring_duelist & 1u) != 0 && sf::phase(st) == sf::kPhaseRising && st.phase_timer >= 1.85f) {
            cf::clear_to_ready(st);
        }
        // The fighting presses made on the way up are gone; a special action
        // waits for the combatant to stand.
        const uint8_t special = s.special_action;
        drop_slot_requests(slot);
        s.special_action = special;
        return;
    }
    if (step_channel_phases(slot)) return;
    // The hearth belongs to the channel stage above; the machines never see it.
    s.hearth_request = 0;
    const bool climbing = sf::climbed_boss_id(st) != 0;
    const bool sprint = (in.buttons & kButtonSprint) != 0;
    // The request gating may have masked the guard and draw keys this tick.
    const uint16_t buttons = static_cast<uint16_t>(in.buttons & ~s.ignored_buttons);
    const float carried = compute_carried_weight_kg(st, &s.backpack);
    if (driver == martial::kDriverTourneyClassic) {
        step_tourney_classic_machine(slot, buttons, sprint, climbing, carried);
        return;
    }
    // The weapon special of hands full of ordnance is the ordnance's.
    cycle_carried_ordnance(slot);
    step_ranged_drivers(slot, driver);
    martial::PhaseRequests req;
    req.attack = s.pending_attack;
    req.queued_attack = s.queued_attack;
    req.parry = s.parry_request != 0;
    req.feint = s.feint_request != 0;
    req.kick = s.kick_request != 0;
    req.action = s.special_action;
    req.rune_stroke = s.rune_stroke;
    req.hearth = false;
    req.buttons = buttons;
    martial::PhaseContext ctx = martial::phase_context_from_tuning(tuning);
    ctx.whiff_rule = true;
    ctx.swing_hit = swing_struck_something(slot);
    ctx.grapple_suppresses_melee = s.melee_suppressed != 0;
    if (req.action == 4) ctx.element_cycle_allowed = element_cycle_allowed(slot);
    ctx.mob_archetype = sf::mob_archetype(st);
    ctx.carried_kg = carried;
    // Sprinting or climbing a boss: no regeneration this tick.
    if (sprint || climbing) ctx.stamina_regen_per_s = 0.0f;
    const float before = st.stamina;
    const uint8_t cast_kind = cf::channel_kind(st);
    const uint8_t stroke_in = s.rune_stroke;
    const martial::DirectionalResult r = martial::step_directional_phase(st, driver, req, ctx, kRegionDt);
    // A flicked rune stroke is cued to everyone, with the strokes now buffered.
    if ((r.bits & martial::kDirRuneStrokeAdded) != 0) {
        emit(CombatEventKind::MoverCueA, st.entity_id, 0, combatant_world_pos(st) + Vec3{0.0f, 1.38f, 0.0f},
             st.rune_stroke_count,
             static_cast<float>(stroke_in - 1), {});
    }
    if ((r.bits & martial::kDirWindupBegan) != 0) {
        begin_swing(slot);
        s.swing_is_riposte = r.swing_is_riposte ? 1 : 0;
    }
    // A swing reaching its release is announced to everyone (the swinger's
    // own client has predicted it), before a caster's swing sends its spell.
    if ((r.bits & (martial::kDirReleaseBegan | martial::kDirKickReleaseBegan)) != 0) begin_swing(slot);
    if ((r.bits & martial::kDirReleaseBegan) != 0) {
        s.weapon_row_value = martial::release_cleave(st, driver);
        emit(CombatEventKind::MeleeSwing, st.entity_id, 0, st.pos + Vec3{0.0f, 1.3f, 0.0f},
             static_cast<uint8_t>(st.attack_kind), 0.0f, {});
    }
    // A Cinder Knight's released blade sets the ground before it alight.
    if ((r.bits & martial::kDirReleaseBegan) != 0 &&
        sf::mob_archetype(st) == static_cast<uint8_t>(MobArchetype::CinderKnight) && !melee_in_water(st)) {
        const Vec3 facing = combatant_world_dir(st, Vec3{-sin_f(st.yaw), 0.0f, -cos_f(st.yaw)});
        ignite_fire_at(combatant_world_pos(st) + facing * kCinderFlameReachM, st.entity_id, st.player_id, false);
    }
    if ((r.bits & martial::kDirReleaseBegan) != 0 &&
        (driver == martial::kDriverSwingCastFencer || driver == martial::kDriverBattleStaff)) {
        const martial::MageCastDischarge cast =
            martial::evaluate_swing_cast_discharge(st, driver, st.attack_kind, s.yaw_rate);
        if (st.stamina >= cast.stamina_cost) {
            st.stamina = std::max(st.stamina - cast.stamina_cost, 0.0f);
            emit_mage_discharge(slot, cast);
        }
    }
    // A clash that ran out leaves the riposte armed long enough to be used.
    if ((r.bits & martial::kDirClashRecovered) != 0)
        s.riposte_window_s = std::max(s.riposte_window_s, kClashRiposteWindowS);
    if ((r.bits & martial::kDirHalfSwordToggled) != 0) {
        const bool half = (cf::stance_flags(st) & cf::kStanceHalfSword) != 0;
        emit(CombatEventKind::GripToggled, st.entity_id, 0, st.pos + Vec3{0.0f, kGripCueHeightSlotTickM, 0.0f},
             half ? 1 : 0, 0.0f, half ? "Half-Sword / Mordhau Grip (1.35m)" : "Standard Cleave Grip (1.52m)");
    }
    if ((r.bits & martial::kDirSidearmDrawQueued) != 0) queue_sidearm_draw(slot);
    if ((r.bits & martial::kDirEquipFinished) != 0) finish_equip_channel_after_machine(slot);
    if ((r.bits & martial::kDirMiracleSpelled) != 0 && r.miracle != 0) execute_necro_rune_miracle(slot, r.miracle);
    // The machine ends the channel before it reports it: the release reads
    // the kind the channel had.
    if ((r.bits & (martial::kDirCastReleased | martial::kDirMendFinished)) != 0) {
        cf::channel_kind(st) = cast_kind;
        if ((r.bits & martial::kDirCastReleased) != 0) release_spell_or_ward(slot);
        else finish_mend_channel(slot);
        cf::channel_kind(st) = 0;
    }
    if ((sprint || climbing) && st.stamina > before) st.stamina = before;
    st.stamina = std::clamp(st.stamina, 0.0f, 100.0f);
    s.pending_attack = req.attack;
    s.queued_attack = req.queued_attack;
    s.parry_request = req.parry ? 1 : 0;
    s.feint_request = req.feint ? 1 : 0;
    s.kick_request = req.kick ? 1 : 0;
    s.special_action = req.action;
    s.rune_stroke = req.rune_stroke;
}

namespace {

// Step 7: the plating wears off, the riposte window and war cry run out, and the
// cooldowns count down.
void count_down_status_timers(ArenaSim::CombatantSlot& s) {
    CombatantState& st = s.state;
    float& plating = sf::bone_plating(st);
    if (plating > 0.0f) {
        s.plating_age_s += kRegionDt;
        if (s.plating_age_s >= 8.0f) plating = std::max(0.0f, plating - 0.1f);
    }
    if (plating <= 0.0f) s.plating_age_s = 0.0f;
    s.riposte_window_s -= kRegionDt;
    if (s.riposte_window_s <= 0.0f) cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusClashCombo);
    s.war_cry_s -= kRegionDt;
    if (s.war_cry_s <= 0.0f) cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusGestureRaise);
    count_down(s.hearth_cooldown_s);
    sf::hearth_cd_u8(st) = mirror_u8(s.hearth_cooldown_s, 10.0f);
    count_down(s.class_shift_cooldown_s);
    count_down(s.guard_cooldown_s);
    count_down(s.speech_cooldown_s);
    count_down(s.jaw_clack_s);
    sf::jaw_clack_u8(st) = mirror_u8(s.jaw_clack_s, 12.0f);
}

// Step 16: the timers that run after the phase machine.
void count_down_late_timers(ArenaSim::CombatantSlot& s) {
    CombatantState& st = s.state;
    count_down(s.swing_fling_s);
    count_down(s.slip_cooldown_s);
    count_down(s.rattle_emote_cooldown_s);
    count_down(s.rattle_emote_s);
    count_down(s.shanty_cooldown_s);
    s.since_combat_s = std::min(kLongAgo_s, s.since_combat_s + kRegionDt);
    count_down(s.spawn_protection_s);
    if (s.voice_speaking_s > 0.0f) {
        count_down(s.voice_speaking_s);
        if (s.voice_speaking_s <= 0.0f) sf::voice_speaking(st) = 0;
    }
    float& marker_s = sf::timed_marker_s(st);
    if (marker_s > 0.0f) {
        count_down(marker_s);
        if (marker_s <= 0.0f) sf::timed_marker(st) = 0;
    }
}

}  // namespace

void ArenaSim::mend_broken_armor_on_safe_ground(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    // The aborted-shift flag alone changes nothing here: it stays as it is.
    if (s.broken_armor_slots == 0 || sf::phase(st) != sf::kPhaseIdle || st.player_id == 0 || sf::is_ai(st)) return;
    if (arena == ArenaId::PersonalCrypt) {
        s.broken_armor_slots = 0;
        return;
    }
    // The region's ships as they stand now, in a list kept for the tick.
    safe_ground_ships_.clear();
    for (const ShipSlot& sh : ships) safe_ground_ships_.push_back(sh.net);
    if (on_safe_auto_bank_ground(slot, safe_ground_ships_)) s.broken_armor_slots = 0;
}

void ArenaSim::step_mover_and_combat(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.active != 1) return;
    CombatantState& st = s.state;
    // The record's queued action is the attack press the step holds back for
    // after the running swing, as the step leaves it on every way out.
    struct PublishQueuedAction {
        CombatantSlot& slot;
        ~PublishQueuedAction() { slot.state.queued_action = slot.queued_attack; }
    } const publish_queued{s};

    // 1. Entry timers.
    count_down(s.graft_cooldown_s);
    count_down(s.emote_bark_cooldown_s);
    count_down(s.callout_cooldown_s);
    count_down(s.brace_impale_cooldown_s);
    count_down(s.kick_stagger_s);
    if (s.kick_stagger_s <= 0.0f) cf::stance_flags(st) &= static_cast<uint16_t>(~cf::kStanceShieldBash);

    // 2. Dead.
    const uint8_t ph0 = sf::phase(st);
    if (ph0 == sf::kPhaseDead) {
        step_dead_slot(slot);
        return;
    }
    // 3. Downed or Reviving.
    if (ph0 == sf::kPhaseDowned || ph0 == sf::kPhaseReviving) {
        step_downed(slot);
        return;
    }
    // 4. Pending shatter.
    if ((cf::status_flags(st) & (1u << 5)) != 0) {
        s.shatter_delay_s -= kRegionDt;
        if (s.shatter_delay_s <= 0.0f) {
            shatter_and_free(slot, st.pos + Vec3{0.0f, 1.0f, 0.0f}, 3.5f, s.reclaim_when_dead == 1);
            return;
        }
    }
    // 5. Mob abilities.
    if (sf::mob_archetype(st) != 0) step_mob_abilities(slot);
    // 6. Summon and thrall lifetimes.
    if ((s.reclaim_when_dead == 1 && s.summon_lifetime_s > 0.0f) ||
        (s.is_necro_thrall == 1 && s.thrall_lifetime_s > 0.0f)) {
        float& life = s.reclaim_when_dead == 1 && s.summon_lifetime_s > 0.0f ? s.summon_lifetime_s
                                                                             : s.thrall_lifetime_s;
        life -= kRegionDt;
        if (life <= 0.0f) {
            shatter_and_free(slot, st.pos + Vec3{0.0f, 0.8f, 0.0f}, 2.5f, true);
            return;
        }
    }
    // 7. Status timers, and armour knocked off in combat may be put back
    // once the player is idle on safe ground.
    count_down_status_timers(s);
    mend_broken_armor_on_safe_ground(slot);

    // 8. Hotbar activation: the request is consumed before the cell runs, so
    // a cell that fails is not retried next tick.
    if (s.hotbar_request <= 8) {
        const uint8_t cell = s.hotbar_request;
        s.hotbar_request = 255;
        // Using a cell puts down the ordnance in the hands.
        if (activate_hotbar_slot(slot, cell) && cf::carried_ordnance(st) != 0) {
            const Vec3 f = combatant_world_dir(st, Vec3{-sin_f(st.yaw), 0.0f, -cos_f(st.yaw)});
            drop_carried_ordnance(slot, f * 1.4f + Vec3{0.0f, 1.4f, 0.0f});
        }
    }
    // 9. Rider reset.
    if (st.mount_id == 0 && (cf::stance_flags(st) & cf::kStanceCouchedLance) != 0) {
        cf::stance_flags(st) &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
        s.lance_runtime = martial::JoustingLanceRuntime{};
    }
    // 10. Input snapshot, driver and aim.
    const ClientInputMsg& in = s.last_input;
    const uint8_t driver =
        martial::resolve_martial_driver(st, pure_tourney_law, martial::in_tourney_ground(arena, combatant_world_pos(st)));
    if (driver == martial::kDriverTourneyClassic) {
        martial::apply_tourney_classic_aim_delta(st, in.yaw, in.pitch, kRegionDt);
    } else {
        apply_rera_aim_delta(st, in.yaw, in.pitch, kRegionDt, tuning, 0);
    }
    // 11. Yaw rate.
    float d = wrap_angle(st.yaw - s.last_yaw);
    if (!std::isfinite(d)) d = 0.0f;
    s.yaw_rate = 0.65f * s.yaw_rate + 0.35f * d / kRegionDt;
    s.last_yaw = st.yaw;
    // 12. Ward sigil flag: the draw gauge of drivers 4, 6, 7 and 8 keeps its
    // value; for every other driver the byte says whether the combatant
    // stands inside an ossuary ward sigil.
    if (driver != martial::kDriverCadenceConduit && driver != martial::kDriverShortbow &&
        driver != martial::kDriverWarbow && driver != martial::kDriverSling)
        sf::in_ward_sigil(st) = is_in_ossuary_ward_sigil(st) ? 1 : 0;
    // 13. War cry.
    if (s.war_cry_request != 0) {
        s.war_cry_request = 0;
        if ((st.missing_bones & (1u << 2)) == 0) {
            cf::status_flags(st) |= cf::kStatusGestureRaise;
            s.war_cry_s = 1.15f;
            emit(CombatEventKind::SpokenLine, st.entity_id, 0, st.pos + Vec3{0.0f, 1.6f, 0.0f}, 0, 0.0f, {});
        }
    }
    // 14. Loot pickup, drop, whistle, sheathe and the gating of fighting.
    step_slot_requests(slot);
    // 15. The phase machine and stamina regeneration.
    step_phase_machine(slot, driver);
    // 16. Late timers.
    count_down_late_timers(s);
    // 17. Mounted.
    if (st.mount_id != 0 && step_mounted_combatant(slot, in)) return;
    // 18. Boss climb.
    if (sf::climbed_boss_id(st) != 0 && step_boss_climb(slot)) return;
    // 19. Verlet grapple.
    const bool grapple_req = s.grapple_toggle_request != 0;
    s.grapple_toggle_request = 0;
    if (s.verlet_grapple.phase != martial::kGrappleStowed || grapple_req || (in.buttons & kButtonGrapple) != 0 ||
        (cf::custom_loadout(st) != 0 && cf::weapon(st) == kWeaponGrapplingHook && cf::weapons_sheathed(st) == 0)) {
        if (step_grapple_stage(slot, grapple_req)) return;
    }
    // 20-21. Action rope swing and tavern seat.
    if (step_action_rope_swing(*this, slot) || step_tavern_seat(*this, slot)) return;
    // 22. Ship id check.
    if (st.parent_ship_id != 0 && find_ship(st.parent_ship_id) == nullptr) st.parent_ship_id = 0;
    // 23. Deck path; a sinking ship hands over to the world path.
    if (st.parent_ship_id != 0 && step_deck_mover(slot)) return;
    // 24. World path; the open ocean has its own step.
    if (arena == ArenaId::OpenOcean) {
        step_open_ocean(slot);
        return;
    }
    step_world_mover(slot);
}

}  // namespace tw
