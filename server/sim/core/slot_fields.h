#pragma once
// The combatant fields that the slot, roster, tick and snapshot rules of the
// region read or write by their rule names, each mapped onto its member of
// tw::CombatantState. Fields shared with the character rules come from
// combatant_fields.h; this header adds the ones only the region names.
//
// The record carries these in members with generic names; which member holds
// which field is ours to choose, and follows the declaration order of the
// character services' field list against the record's members: kills
// aux_word_a, deaths aux_word_b, ping_ms aux_word_c, mob_archetype body_kind,
// timed_marker aux_byte_n, timed_marker_s aux_value_d, voice_speaking
// aux_byte_o, first_rise_stage aux_byte_p,
// lineage skull_variant, o2_u8 aquatic_lineage, hud_bits appearance_packed,
// last_safe_pos aux_vec, jaw_clack_u8 pose_style, in_ward_sigil draw_level,
// cadence_beat conduit_charge, club_hits_left bone_club, active_hotbar_index
// hotbar_slot, whirl_phase sling_state, climbed_boss_id link_id, climb_zone
// aux_byte_m, climb_progress aux_value_b, merc_class aux_byte_e, merc_callout
// aux_byte_i, sheathed aux_byte_a, thrall_plating martial_fx_flags,
// colosseum_crew hub_faction.
#include <cstdint>
#include <cstring>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/lineage_traits.h"

namespace tw::sf {

#define TW_SF_FIELD(name, member)                                        \
    inline auto& name(CombatantState& s) { return s.member; }            \
    inline const auto& name(const CombatantState& s) { return s.member; }

TW_SF_FIELD(kills, aux_word_a)
TW_SF_FIELD(deaths, aux_word_b)
TW_SF_FIELD(ping_ms, aux_word_c)
TW_SF_FIELD(mob_archetype, body_kind)
TW_SF_FIELD(timed_marker, aux_byte_n)
TW_SF_FIELD(timed_marker_s, aux_value_d)
TW_SF_FIELD(voice_speaking, aux_byte_o)
using cf::first_rise_stage;   // the client reads these too
using cf::shanty_instrument;
TW_SF_FIELD(lineage, skull_variant)
using cf::o2_u8;
using cf::hud_bits;
TW_SF_FIELD(last_safe_pos, aux_vec)
TW_SF_FIELD(jaw_clack_u8, pose_style)
TW_SF_FIELD(in_ward_sigil, draw_level)
TW_SF_FIELD(cadence_beat, conduit_charge)
TW_SF_FIELD(club_hits_left, bone_club)
TW_SF_FIELD(active_hotbar_index, hotbar_slot)
TW_SF_FIELD(whirl_phase, sling_state)
TW_SF_FIELD(driver_override, martial_driver)
TW_SF_FIELD(owner_player_id, owner_id)
TW_SF_FIELD(bone_plating, ward_points)
TW_SF_FIELD(blazing_skull, blazing_skull_s)
TW_SF_FIELD(hearth_cd_u8, aux_byte_f)
TW_SF_FIELD(climbed_boss_id, link_id)
TW_SF_FIELD(climb_zone, aux_byte_m)
TW_SF_FIELD(climb_progress, aux_value_b)
TW_SF_FIELD(merc_class, aux_byte_e)
TW_SF_FIELD(merc_callout, aux_byte_i)
TW_SF_FIELD(sheathed, aux_byte_a)
using cf::thrall_plating;  // bit 0 a thrall, bits 1-2 its plating level 0-3
using cf::colosseum_crew;
using cf::stuck_arrow_flags;  // the byte after the stuck-arrow count
// The byte a crypt lift's descent clears on each rider before it moves; the
// rules name no member for it, so it takes one of the record's spare bytes
// that the snapshot carries.
TW_SF_FIELD(lift_rider_mark, aux_byte_k)

#undef TW_SF_FIELD

inline bool is_ai(const CombatantState& s) { return (cf::status_flags(s) & cf::kStatusBot) != 0; }
// The hub's guide and sparring master: the non-player of that name, never a
// player who took it (a player may choose any name).
inline constexpr char kRisenFerrymanName[] = "Risen Ferryman";
inline bool is_risen_ferryman(const CombatantState& s) {
    return is_ai(s) && std::strncmp(s.name, kRisenFerrymanName, sizeof s.name) == 0;
}
inline uint8_t phase(const CombatantState& s) { return static_cast<uint8_t>(s.phase); }

// Phase numbers the region rules test, by the names the region code uses.
constexpr uint8_t kPhaseIdle = combat_phase::kReady;
constexpr uint8_t kPhaseWindup = combat_phase::kWindup;
constexpr uint8_t kPhaseRelease = combat_phase::kRelease;
constexpr uint8_t kPhaseRecovery = combat_phase::kRecovery;
constexpr uint8_t kPhaseKickWindup = combat_phase::kKick;
constexpr uint8_t kPhaseKickRelease = combat_phase::kKickAlt;
constexpr uint8_t kPhaseDead = combat_phase::kShattered;
constexpr uint8_t kPhaseRising = combat_phase::kRisingFromGrave;
constexpr uint8_t kPhaseCastWindup = combat_phase::kChannellingAether;
constexpr uint8_t kPhaseEquipChannel = combat_phase::kReequipping;
constexpr uint8_t kPhaseDowned = combat_phase::kDowned;
constexpr uint8_t kPhaseReviving = combat_phase::kReassembling;

// Where a latched combatant clings to the one it latched onto.
constexpr uint8_t kLatchSpotHead = 4;
constexpr uint8_t kLatchSpotShin = 5;

// Breath seconds of a lineage (0 Skeleton, 1 Human).
inline float lineage_breath_s(uint8_t lineage) { return lineage_traits(lineage).breath_s; }

}  // namespace tw::sf
