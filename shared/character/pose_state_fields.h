#pragma once
// The combatant fields that the skeleton pose reads, under the names the pose
// rules use, each mapped onto its member of tw::CombatantState. The record
// keeps the wire's member names; several pose inputs travel in members whose
// wire name is generic (aux_*) or names another use of the same byte. Every
// mapping lives here so that a renamed or re-homed member is fixed once.
//
// The fields shared with the other character rules come from
// combatant_fields.h (one mapping for every rule); this header adds the few
// that only the pose reads: seat, jaw_rattle, race and body_scale.
//
// The record carries these in members named for another use; which member
// holds which field is ours to choose: seat appearance_a (the region rules
// list the seat id in that position of the record), jaw_rattle pose_style
// ("pose variant bits"), race skull_variant (0 or 1, values of 2 and more read
// 0), body_scale pose_rate ("used clamped to 0.5-3").
#include <cstdint>

#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"

namespace tw::pose_fields {

inline Vec3 position(const CombatantState& s) { return s.pos; }
inline Vec3 velocity(const CombatantState& s) { return s.vel; }
inline float yaw(const CombatantState& s) { return s.yaw; }
inline float pitch(const CombatantState& s) { return s.pitch; }
inline uint8_t phase(const CombatantState& s) { return static_cast<uint8_t>(s.phase); }
inline uint8_t attack_kind(const CombatantState& s) { return static_cast<uint8_t>(s.attack_kind); }
inline float phase_time(const CombatantState& s) { return cf::phase_time(s); }
inline float phase_duration(const CombatantState& s) { return s.phase_duration; }
inline float gait_phase(const CombatantState& s) { return cf::gait_phase(s); }
inline float body_scale(const CombatantState& s) { return s.pose_rate; }
inline uint16_t severed_mask(const CombatantState& s) { return cf::severed_mask(s); }
inline uint8_t status_flags(const CombatantState& s) { return cf::status_flags(s); }
inline uint16_t stance_flags(const CombatantState& s) { return cf::stance_flags(s); }
inline uint8_t driver_flags(const CombatantState& s) { return cf::driver_flags(s); }
inline uint8_t driver_charge(const CombatantState& s) { return cf::driver_charge(s); }
inline uint8_t sling_whirl(const CombatantState& s) { return cf::sling_whirl(s); }
inline uint8_t sling_plane(const CombatantState& s) { return s.sling_plane; }
inline uint8_t grapple_whirl(const CombatantState& s) { return cf::grapple_whirl(s); }
inline bool weapons_sheathed(const CombatantState& s) { return cf::weapons_sheathed(s) != 0; }
inline uint8_t jump_coil(const CombatantState& s) { return cf::jump_coil(s); }
inline uint8_t slide_level(const CombatantState& s) { return cf::slide_level(s); }
inline uint8_t roll_timer(const CombatantState& s) { return cf::roll_timer(s); }
inline uint8_t seat(const CombatantState& s) { return s.appearance_a; }
inline uint64_t mount_id(const CombatantState& s) { return s.mount_id; }
inline uint8_t race(const CombatantState& s) { return s.skull_variant; }
inline uint8_t body_kind(const CombatantState& s) { return s.body_kind; }
inline uint8_t rise_flags(const CombatantState& s) { return cf::rise_flags(s); }
inline uint8_t jaw_rattle(const CombatantState& s) { return s.pose_style; }

// Writers of the pose-only fields, for tests and tools that build a state.
inline void set_seat(CombatantState& s, uint8_t v) { s.appearance_a = v; }
inline void set_jaw_rattle(CombatantState& s, uint8_t v) { s.pose_style = v; }

}  // namespace tw::pose_fields
