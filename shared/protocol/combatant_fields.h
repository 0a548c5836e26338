#pragma once
// Names of the combatant record's members as the character rules use them.
// The record keeps the wire's member names; several of the rules' fields ride
// in members the wire only carries (aux_*). This header is the one place that
// says which member holds which field, so every rule and every pose reads the
// same byte.
#include <cstdint>

#include "shared/protocol/combatant_state.h"

namespace tw::cf {

// status_flags (the record's `flags`) bits.
constexpr uint8_t kStatusGrounded = 1u << 0;
constexpr uint8_t kStatusCrouched = 1u << 1;
constexpr uint8_t kStatusClashCombo = 1u << 2;   // riposte armed after a blade clash
constexpr uint8_t kStatusEmptyHanded = 1u << 3;  // main weapon gone
constexpr uint8_t kStatusCrawling = 1u << 4;     // legs broken
// A warrior fighting on after a blow took its head (set with the headless
// timer, cleared by its death or a regrafted skull).
constexpr uint8_t kStatusHeadless = 1u << 5;
constexpr uint8_t kStatusGestureRaise = 1u << 6;
constexpr uint8_t kStatusBot = 1u << 7;

// stance_flags (the record's `martial_flags`) bits.
constexpr uint16_t kStanceSpearBrace = 1u << 0;
constexpr uint16_t kStanceHalfSword = 1u << 1;
constexpr uint16_t kStanceShieldBash = 1u << 2;
// The same bit read from the other side: a guard that an axe's beard-hook
// yanked open (the kick stagger it leaves behind).
constexpr uint16_t kStanceGuardHookedOpen = kStanceShieldBash;
constexpr uint16_t kStanceFlailSwing = 1u << 3;
constexpr uint16_t kStanceSwimming = 1u << 4;
constexpr uint16_t kStanceSeaFloor = 1u << 5;
constexpr uint16_t kStanceClimbing = 1u << 6;
constexpr uint16_t kStanceMarrowCrush = 1u << 7;
constexpr uint16_t kStanceCouchedLance = 1u << 8;

// The ranged reserve byte (the record's `ranged_spare_bundles`): bit 7, a
// scooped skull is loaded in the sling.
constexpr uint8_t kReserveSkullLoaded = 1u << 7;

// driver_flags (the record's `ranged_state_flags`) bits.
constexpr uint8_t kDriverDrawnOrLoaded = 1u << 0;
constexpr uint8_t kDriverDoused = 1u << 1;
constexpr uint8_t kDriverAimSway = 1u << 2;
constexpr uint8_t kDriverSlingSpinA = 1u << 4;
constexpr uint8_t kDriverSlingSpinB = 1u << 5;  // the sling: a release is scheduled
constexpr uint8_t kDriverSlingCurve = 1u << 6;  // the sling: the left side of the sidearm curve
constexpr uint8_t kDriverTwoHandedSwing = 1u << 7;

// rise_flags bit 7: a long rise from the grave.
constexpr uint8_t kRiseLong = 1u << 7;

// stuck_arrow_flags (the byte after the record's `stuck_arrow_count`): bit 1
// the arrows stand in the back, bit 2 in the shield; with neither they stand
// in the chest. The drawing lays its shafts out by the same bits.
constexpr uint8_t kStuckInBack = 1u << 1;
constexpr uint8_t kStuckInShield = 1u << 2;

// thrall_plating (the record's `martial_fx_flags`): bit 0 a necro thrall (its
// ribcage glows and lights), bits 1-2 the bone plating grafted onto it, 0-3.
// Read whole it is the graft level the drawing shows: 1 the soul glow, 3 the
// breastplate, 5 one bracer, 7 both.
constexpr uint8_t kThrallMark = 1u << 0;

// downed_carry_bits (the record's `aux_byte_h`). Bit 0 is the record's own
// default (1) and means nothing; bits 1-2 hold the kind of the revive running
// on a downed combatant; bit 3 is set while it carries the guild war standard
// it captured.
constexpr uint8_t kReviveKindShift = 1;
constexpr uint8_t kReviveKindMask = 0x3u << kReviveKindShift;
constexpr uint8_t kCarriesWarStandard = 1u << 3;
// Revive kinds: nobody, a perched companion gathers the bones, a crewmate
// reassembles the body on the spot.
constexpr uint8_t kReviveNone = 0, kReviveCompanion = 1, kReviveAssisted = 2;
constexpr float kReviveShareFull = 255.0f;

#define TW_CF_FIELD(name, member)                                        \
    inline auto& name(CombatantState& s) { return s.member; }            \
    inline const auto& name(const CombatantState& s) { return s.member; }

// Frames and motion.
TW_CF_FIELD(ship_id, parent_ship_id)
TW_CF_FIELD(riding_object_id, link_id)
TW_CF_FIELD(swing_rope, attached_rope_id)
TW_CF_FIELD(rope_swing_angle, aux_value_c)  // radians from the vertical while swinging
TW_CF_FIELD(gait_phase, aux_real)
// Loadout.
TW_CF_FIELD(weapon, main_weapon)
TW_CF_FIELD(secondary_weapon, belt_sidearm)
TW_CF_FIELD(custom_loadout, custom_class)
TW_CF_FIELD(armor_kinds, bone_armor)
TW_CF_FIELD(weapons_sheathed, aux_byte_a)
// Phase and vitals.
TW_CF_FIELD(phase_time, phase_timer)
TW_CF_FIELD(combo_count, aux_byte_b)
TW_CF_FIELD(health, hp)
TW_CF_FIELD(severed_mask, missing_bones)
TW_CF_FIELD(worn_armor_mask, worn_armor)
TW_CF_FIELD(bone_integrity, armor_condition)
TW_CF_FIELD(status_flags, flags)
TW_CF_FIELD(stance_flags, martial_flags)
// Body.
TW_CF_FIELD(rise_flags, aux_byte_c)
TW_CF_FIELD(emote_kind, aux_byte_q)
// Locomotion bytes, each a 0-255 fraction of its full time.
TW_CF_FIELD(jump_coil, move_counter)     // 255 = 0.4 s
TW_CF_FIELD(slide_level, dash_timer)     // 0 not sliding
TW_CF_FIELD(slide_cooldown, dash_cooldown)  // 255 = 0.65 s
TW_CF_FIELD(roll_timer, hold_timer)      // 255 = 0.5 s
TW_CF_FIELD(tuck_window, grace_timer)    // 255 = 0.32 s
// Martial.
TW_CF_FIELD(driver_charge, draw_level)
TW_CF_FIELD(driver_flags, ranged_state_flags)
TW_CF_FIELD(channel_kind, aux_byte_s)    // 0 none, 1 primary cast, 2 alternate cast, 4 necro miracle
TW_CF_FIELD(element, spell_element)
TW_CF_FIELD(mend_charges, bone_reserve)
TW_CF_FIELD(hearth_cooldown, aux_byte_f)
TW_CF_FIELD(hearth_bind, aux_byte_r)  // the chest the hearth recall returns to, HearthBindKind 0-4
TW_CF_FIELD(grapple_whirl, grapple_whirl_u8)
TW_CF_FIELD(sling_whirl, sling_state)
TW_CF_FIELD(quiver_count, ranged_quiver_count)
TW_CF_FIELD(ranged_reserve, ranged_spare_bundles)  // bits 0-6 spare ammunition, bit 7 kReserveSkullLoaded
// Bosses. The record's default 7 in the head count is a fresh hydra's.
TW_CF_FIELD(hydra_heads, aux_byte_d)        // the Bone Hydra's living heads, 0-7
TW_CF_FIELD(hydra_burned_mask, aux_byte_l)  // bit per hydra neck burned shut, never to regrow
// Surroundings.
TW_CF_FIELD(carried_cargo, aux_word_d)      // plunder crates carried on the back, 0 none
TW_CF_FIELD(carried_ordnance, carry_kind)
TW_CF_FIELD(slick_kind, ground_mode)
TW_CF_FIELD(shanty_instrument, aux_byte_q)  // 0 none, else the instrument played
// Vanity: the cosmetics a warrior shows.
TW_CF_FIELD(crown_wire_id, appearance_b)         // 0 none
TW_CF_FIELD(mantle_wire_id, appearance_c)        // 0 none
TW_CF_FIELD(bling_mask, appearance_bits)         // 15 bits
TW_CF_FIELD(hide_helm_when_safe, appearance_enabled)  // head gear gives way to cosmetics in safety
// Standing and onboarding, which the HUD reads as well as the region.
TW_CF_FIELD(kills, aux_word_a)
TW_CF_FIELD(deaths, aux_word_b)
TW_CF_FIELD(ping_ms, aux_word_c)            // the player's round trip as the server measured it
TW_CF_FIELD(colosseum_crew, hub_faction)     // naumachia side: 1 red, 2 blue, 0 none
TW_CF_FIELD(first_rise_stage, aux_byte_p)    // 1-4 while the first-rise lesson runs, 5 when over
TW_CF_FIELD(o2_u8, aquatic_lineage)          // breath as 0-255 of the lineage's full breath; 255 full
TW_CF_FIELD(hud_bits, appearance_packed)     // bits 0-1 disposition, 2-4 quest-giver mark, 5 typing
// Martial overlays and the downed state, which the client draws.
TW_CF_FIELD(thrall_plating, martial_fx_flags)  // kThrallMark, bits 1-2 the plating level 0-3
TW_CF_FIELD(stuck_arrow_flags, aux_byte_t)     // kStuckInBack, kStuckInShield
TW_CF_FIELD(downed_carry_bits, aux_byte_h)     // revive kind, kCarriesWarStandard
TW_CF_FIELD(revive_share, aux_value_a)         // the running revive's progress, a number 0-255

#undef TW_CF_FIELD

inline uint8_t phase_u8(const CombatantState& s) { return static_cast<uint8_t>(s.phase); }
inline uint8_t attack_u8(const CombatantState& s) { return static_cast<uint8_t>(s.attack_kind); }
// Sets the phase from a byte, reduced into the phase table (mod 24).
inline void set_phase(CombatantState& s, uint8_t p) { s.phase = static_cast<CombatPhase>(p % kCombatPhaseCount); }
// Enters a phase with its timer at 0 and the given length in seconds.
inline void enter_phase(CombatantState& s, uint8_t phase, float duration) {
    set_phase(s, phase);
    s.phase_timer = 0.0f;
    s.phase_duration = duration;
}
// Back to Ready with no attack and no running phase timer.
inline void clear_to_ready(CombatantState& s) {
    s.phase = CombatPhase::Ready;
    s.attack_kind = AttackKind::None;
    s.phase_timer = 0.0f;
    s.phase_duration = 0.0f;
}
// The running revive: its kind and its progress as a 0-255 share. A share
// that is not a finite number reads as none.
inline uint8_t revive_kind(const CombatantState& s) {
    return static_cast<uint8_t>((downed_carry_bits(s) & kReviveKindMask) >> kReviveKindShift);
}
inline void set_revive_kind(CombatantState& s, uint8_t kind) {
    uint8_t& bits = downed_carry_bits(s);
    bits = static_cast<uint8_t>((bits & ~kReviveKindMask) | ((kind << kReviveKindShift) & kReviveKindMask));
}
inline uint8_t revive_progress_u8(const CombatantState& s) {
    const float v = revive_share(s);
    if (!(v > 0.0f)) return 0;  // also a NaN
    if (!(v < kReviveShareFull)) return 255;
    return static_cast<uint8_t>(v + 0.5f);
}
inline void set_revive_progress(CombatantState& s, uint8_t share) { revive_share(s) = static_cast<float>(share); }
inline bool carries_war_standard(const CombatantState& s) { return (downed_carry_bits(s) & kCarriesWarStandard) != 0; }
inline void set_war_standard(CombatantState& s, bool carried) {
    uint8_t& bits = downed_carry_bits(s);
    bits = static_cast<uint8_t>(carried ? (bits | kCarriesWarStandard) : (bits & ~kCarriesWarStandard));
}
inline void set_attack(CombatantState& s, uint8_t a) { s.attack_kind = static_cast<AttackKind>(a % kAttackKindCount); }

}  // namespace tw::cf
