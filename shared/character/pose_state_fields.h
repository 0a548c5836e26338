#pragma once
// The combatant fields that the skeleton pose reads, under the names the pose
// rules use, each mapped onto its member of tw::CombatantState. The record
// keeps the wire's member names; several pose inputs travel in members whose
// wire name is generic (aux_*) or names another use of the same byte. Every
// mapping lives here so that a renamed or re-homed member is fixed once.
//
// Members named by the record for this use:   position pos, velocity vel,
// phase_time phase_timer, severed_mask missing_bones, body_scale pose_rate,
// status_flags flags, stance_flags martial_flags, custom_loadout
// custom_class, weapon main_weapon, driver_charge draw_level, driver_flags
// ranged_state_flags, sling_whirl sling_state, grapple_whirl
// grapple_whirl_u8, race skull_variant, jaw_rattle pose_style.
//
// Interim mapping (the record has no member named for these yet; chosen by
// the declaration order that the movement and region rules give for the same
// record): gait_phase aux_real, weapons_sheathed shield_broken, jump_coil
// move_counter, slide_level dash_timer, roll_timer hold_timer, seat
// appearance_a, rise_flags aux_byte_i.
#include <cstdint>

#include "shared/protocol/combatant_state.h"

namespace tw::pose_fields {

inline Vec3 position(const CombatantState& s) { return s.pos; }
inline Vec3 velocity(const CombatantState& s) { return s.vel; }
inline float yaw(const CombatantState& s) { return s.yaw; }
inline float pitch(const CombatantState& s) { return s.pitch; }
inline uint8_t phase(const CombatantState& s) { return static_cast<uint8_t>(s.phase); }
inline uint8_t attack_kind(const CombatantState& s) { return static_cast<uint8_t>(s.attack_kind); }
inline float phase_time(const CombatantState& s) { return s.phase_timer; }
inline float phase_duration(const CombatantState& s) { return s.phase_duration; }
inline float gait_phase(const CombatantState& s) { return s.aux_real; }
inline float body_scale(const CombatantState& s) { return s.pose_rate; }
inline uint16_t severed_mask(const CombatantState& s) { return s.missing_bones; }
inline uint8_t status_flags(const CombatantState& s) { return s.flags; }
inline uint16_t stance_flags(const CombatantState& s) { return s.martial_flags; }
inline uint8_t driver_flags(const CombatantState& s) { return s.ranged_state_flags; }
inline uint8_t driver_charge(const CombatantState& s) { return s.draw_level; }
inline uint8_t sling_whirl(const CombatantState& s) { return s.sling_state; }
inline uint8_t sling_plane(const CombatantState& s) { return s.sling_plane; }
inline uint8_t grapple_whirl(const CombatantState& s) { return s.grapple_whirl_u8; }
inline bool weapons_sheathed(const CombatantState& s) { return s.shield_broken != 0; }
inline uint8_t jump_coil(const CombatantState& s) { return s.move_counter; }
inline uint8_t slide_level(const CombatantState& s) { return s.dash_timer; }
inline uint8_t roll_timer(const CombatantState& s) { return s.hold_timer; }
inline uint8_t seat(const CombatantState& s) { return s.appearance_a; }
inline uint64_t mount_id(const CombatantState& s) { return s.mount_id; }
inline uint8_t race(const CombatantState& s) { return s.skull_variant; }
inline uint8_t body_kind(const CombatantState& s) { return s.body_kind; }
inline uint8_t rise_flags(const CombatantState& s) { return s.aux_byte_i; }
inline uint8_t jaw_rattle(const CombatantState& s) { return s.pose_style; }

// Writers, for tests and tools that build a state by the pose's names.
inline void set_gait_phase(CombatantState& s, float v) { s.aux_real = v; }
inline void set_weapons_sheathed(CombatantState& s, bool v) { s.shield_broken = v ? 1 : 0; }
inline void set_jump_coil(CombatantState& s, uint8_t v) { s.move_counter = v; }
inline void set_slide_level(CombatantState& s, uint8_t v) { s.dash_timer = v; }
inline void set_roll_timer(CombatantState& s, uint8_t v) { s.hold_timer = v; }
inline void set_seat(CombatantState& s, uint8_t v) { s.appearance_a = v; }
inline void set_rise_flags(CombatantState& s, uint8_t v) { s.aux_byte_i = v; }
inline void set_jaw_rattle(CombatantState& s, uint8_t v) { s.pose_style = v; }

}  // namespace tw::pose_fields
