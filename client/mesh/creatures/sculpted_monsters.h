#pragma once
// Monsters drawn as creatures instead of skeletons: the eight-legged
// arachnid and the barrow hound, rebuilt every frame from the combatant's
// state and the client clock out of the smooth creature pieces.
#include <cstdint>

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// Monster variants that pick a body or a palette.
inline constexpr uint8_t kMonsterVariantSpider = 8;
inline constexpr uint8_t kMonsterVariantBroodmother = 9;
inline constexpr uint8_t kMonsterVariantFireHound = 3;  // a hound of this variant has orange eyes

// The state bytes the creatures read beyond the skeleton's. The record has
// no hit meter (0-100) and no guard-broken byte, and the server keeps neither
// for its monsters: both read 0 (docs/client.md says what that leaves out).
inline uint8_t creature_monster_variant(const CombatantState& s) { return s.body_kind; }
inline float creature_body_scale(const CombatantState& s) { return s.pose_rate; }
inline uint8_t creature_hit_meter(const CombatantState&) { return 0; }
inline bool creature_guard_broken(const CombatantState&) { return false; }
float creature_walk_cycle(const CombatantState& s);  // radians; 0 when not finite

// Whether the name holds `word` (lower case), folding only ASCII capitals.
bool creature_name_contains(const char* name, const char* word);

// Arachnid: forced, monster variant 8 or 9, or a name with "spider",
// "skitter-maw" or "broodmother".
bool is_arachnid_combatant(const CombatantState& state, bool force);
// The big form (variant 9, scale 1.45 or more, or a brood name) and the
// drawn scale (0.45-3.2; 1.85 big or 0.72 small without a scale of its own).
bool arachnid_big_form(const CombatantState& state);
float arachnid_scale(const CombatantState& state);
// Body, joint, pale and eye colours by the hit meter: purple to 25, brown
// above, orange eyes above 40.
struct ArachnidPalette { Vec3 body, joints, pale, eye; };
ArachnidPalette arachnid_palette(uint8_t hit_meter);
void emit_sculpted_arachnid(MeshBatch& batch, const CombatantState& state, float time);

// Barrow hound: forced, or a name with "hound" or "wolf".
bool is_barrow_hound_combatant(const CombatantState& state, bool force);
float barrow_hound_scale(const CombatantState& state);  // 0.55-2.5, 1 without a scale of its own
// The leg's phase offset, blended from the trot (diagonal pairs) into the
// rotary gallop between 4.2 and 6.6 m/s; legs 0-3 front left, front right,
// rear left, rear right.
float barrow_hound_leg_phase(int leg, float speed);
// The jaw angle in degrees (negative opens) for a phase and its progress.
float barrow_hound_jaw_deg(CombatPhase phase, float progress, float pant);
void emit_sculpted_barrow_hound(MeshBatch& batch, const CombatantState& state, float time);

}  // namespace tw
