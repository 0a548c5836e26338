// What each drawn combatant's feet and body give off besides its pose: the
// footsteps and their dust on the plain path (the footwork library's
// warriors step through their kinetic events instead), the ambient tells
// of dungeon monsters, the earth thrown up by a warrior rising from its
// grave, and the dust ahead of a sliding warrior.
#pragma once

#include "client/world/combatant_pass.h"

#include <cstdint>

namespace tw {

// Footsteps on the plain path.
inline constexpr float kFootDustMinSpeed = 0.55f;   // m/s: dust at every step above this
inline constexpr float kFootDustRunSpeed = 4.2f;    // m/s: a running step's larger dust
inline constexpr float kFootDustWalkSize = 0.85f, kFootDustRunSize = 1.15f;

// Ambient tells.
inline constexpr float kTellFirstMin_s = 1.5f;      // + (id x 37 mod 5) s for the first
inline constexpr float kTellRepeatMin_s = 5.0f;     // + (hash mod 401) / 100 s after each
inline constexpr float kTellLift_m = 1.1f, kTellRange_m = 21.0f, kTellMinGain = 0.01f, kTellVolume = 0.34f;
inline constexpr uint32_t kTellHashMultiplier = 2654435761u;
// The first tell's delay, the hash of one tell, and its kind and pitch.
float ambient_tell_first_delay(uint64_t id);
uint32_t ambient_tell_hash(uint64_t id, float clock_s);
uint8_t ambient_tell_kind(uint8_t monster_variant, uint32_t hash);
float ambient_tell_pitch(uint32_t hash);
bool ambient_tell_arena(ArenaId arena);  // the four dungeon depths

// Rising earth.
inline constexpr float kRiseDustEnd_s = 2.0f;
inline constexpr float kRiseWindow1Start_s = 0.15f, kRiseWindow1End_s = 0.9f;
inline constexpr float kRiseWindow2Start_s = 0.95f, kRiseWindow2End_s = 1.6f;
inline constexpr float kRiseIntervalInWindow_s = 0.065f, kRiseIntervalOutside_s = 0.14f;
inline constexpr int kRiseBurstInWindow = 6, kRiseBurstOutside = 3;

// Slide dust.
inline constexpr float kSlideDustMinSpeed = 2.5f, kSlideDustAhead_m = 0.45f, kSlideDustSize = 1.15f;

// Dust thrown up by a warrior's feet or blade at `at`: none while it is
// still wet from the water it left or the weather is wet; coloured by the
// ground there (the hub's roads grey) and lit by the sky and lights over it.
FootworkDustContext footwork_dust_context(const CombatantPassInputs& in, const Vec3& at);
void raise_footwork_dust(const CombatantPassInputs& in, uint64_t combatant_id, const Vec3& at, const Vec3& velocity,
                         float strength);

// Each runs once per drawn combatant per frame; `world` is its position in
// the world (carried off its ship), `yaw` its heading there.
void step_plain_footsteps(ArticulatedPoseCache& c, const CombatantState& s, const Vec3& world, bool local,
                          const CombatantPassInputs& in);
void step_ambient_tell(ArticulatedPoseCache& c, const CombatantState& s, const Vec3& world, bool local,
                       const CombatantPassInputs& in);
void step_rising_earth(ArticulatedPoseCache& c, const CombatantState& s, const Vec3& world, float yaw,
                       const CombatantPassInputs& in);
void step_slide_dust(const CombatantState& s, const Vec3& world, float yaw, const CombatantPassInputs& in);

}  // namespace tw
