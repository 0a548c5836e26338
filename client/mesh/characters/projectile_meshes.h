// Projectiles and temporary barriers as the frame draws them: a thrown
// grappling hook with the rope back to its thrower, a martial projectile, or
// a plain spinning bolt coloured by its element; a barrier through its
// martial effect. The rules here are the pure parts of those builders.
#pragma once

#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_projectiles_fire.h"

#include <cstdint>
#include <vector>

namespace tw {

constexpr uint8_t kProjectileKindHook = 4;
constexpr uint8_t kProjectileKindStreaked = 3;  // a plain bolt of this kind trails a streak

// Where a projectile flies: d = velocity / |velocity| (toward -z when
// |velocity|^2 is 0.0001 or less), its heading yaw = atan2(-d.x, -d.z) and
// climb pitch = asin(d.y held to +-0.98).
struct FlightHeading {
    Vec3 dir{0.0f, 0.0f, -1.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
};
constexpr float kMinFlightSpeedSq = 0.0001f;
constexpr float kMaxClimbSine = 0.98f;
FlightHeading flight_heading(const Vec3& velocity);

// The thrown hook: its frame turns by the heading, the climb, then a spin
// of 6 rad/s about the flight axis; its head is drawn at 1.12.
constexpr float kHookSpin_rad_s = 6.0f;
constexpr float kHookHeadScale = 1.12f;
Transform hook_frame(const ProjectileNet& p, float time);
// The hook's rope: from the thrower's hand to the hook.
constexpr float kHookRopeSag_m = 0.22f;
constexpr Vec3 kHempColour{0.58f, 0.44f, 0.26f};
constexpr int kHookRopeSegments = 6;
constexpr float kHookRopeRadius_m = 0.024f;
// The first warrior with the owner's id that is not shattered; none for
// owner 0 or without a list.
const CombatantState* find_hook_thrower(const std::vector<CombatantState>* combatants, uint64_t owner_id);
// The thrower's hand: position + (0.28 cos yaw, 1.18, -0.28 sin yaw).
Vec3 hook_thrower_hand(const CombatantState& thrower);

// The plain bolt: a cube of half size clamp(size, 0.08, 0.55) spinning
// about the vertical at 7.5 rad/s, material 26.92; its colour and whether
// it glows (zero normals) by element.
constexpr float kBoltMinHalf_m = 0.08f;
constexpr float kBoltMaxHalf_m = 0.55f;
constexpr float kBoltSpin_rad_s = 7.5f;
constexpr float kBoltMaterial = 26.92f;
float plain_bolt_half(float size);
struct BoltLook {
    Vec3 colour{};
    bool glow = false;
};
BoltLook plain_bolt_look(uint8_t element);
// The streak of a kind-3 bolt: a glowing box 0.25 m behind along -d, half
// extents (0.55h, 0.55h, 2.1h), the element's colour x 1.15.
constexpr float kStreakBehind_m = 0.25f;
constexpr float kStreakWidthShare = 0.55f;
constexpr float kStreakLengthShare = 2.1f;
constexpr float kStreakBrightness = 1.15f;

// The catenary rope: point i of n lies at u = i / n along the chord,
// lowered by 4 sag u (1 - u); its twist advances 1 / max(2 pi radius,
// 0.012) per metre; each segment tapers to 0.96 of the radius.
constexpr int kRopeSides = 8;
constexpr float kRopeMaterial = 38.95f;
constexpr float kRopeTaper = 0.96f;
constexpr float kCatenaryMinCircumference_m = 0.012f;
Vec3 catenary_point(const Vec3& start, const Vec3& end, float sag, float u);
float rope_twist_per_metre(float radius);

}  // namespace tw
