#pragma once
// The sling's released stone: which stone flies (spending it), how fast and
// hard, its drop, spin, wind drift, size and aim error; the underhand toss's
// launch velocity; and whether a point is inside a waterfall's falling sheet.
// The server and the client's prediction run the same code.
#include <cstdint>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/martial/sling_driver.h"

namespace tw::martial {

// The sling's load mode (the two low bits of the state's ammo kind).
inline constexpr uint8_t kSlingLoadPlain = 0;
inline constexpr uint8_t kSlingLoadHeavy = 1;
inline constexpr uint8_t kSlingLoadSpecial = 2;
inline constexpr uint8_t kSlingLoadSingleShot = 3;
// The special byte: bits 0-6 count special stones, bit 7 holds a loaded single shot.
inline constexpr uint8_t kSlingSpecialCountMask = 0x7F;
inline constexpr uint8_t kSlingSingleShotLoaded = 0x80;
// Shot flags.
inline constexpr uint8_t kSlingShotPerfect = 1u << 0;
inline constexpr uint8_t kSlingShotSkips = 1u << 6;   // may skip once across water

// Spends the stone the load mode names (or a plain stone in its place) and
// fills the shot; unfired, with the state untouched, when no stone is left.
// `perfect`, `power` and `full_swing` pick the speed and damage column;
// `seed` (the step's 16-bit seed) wobbles an imperfect release.
SlingThrowDischarge build_sling_shot(CombatantState& state, const SlingRuntimeState& runtime, bool perfect, bool power,
                                     bool full_swing, SlingBeatEdge edge, uint32_t seed);

// Launch velocity of an underhand, upward toss at a charge of 0..1, with a
// quarter of the carrier's velocity added.
Vec3 compute_underhand_upward_lob_velocity(float yaw, float pitch, float charge, const Vec3& carrier_velocity);

// Inside a waterfall's falling sheet: the home waterfall (hub and open
// ocean), the charted isles' falls (open ocean) and a biome island's own.
bool is_point_under_waterfall_curtain(ArenaId arena, IslandBiome biome, const Vec3& p);

}  // namespace tw::martial
