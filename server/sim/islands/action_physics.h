#pragma once
// The region's action set pieces: ropes hanging a payload that a cut drops on
// whoever is below (or a swing rope's pendulum), surface slicks that push
// walkers along and may burn, and weak struts holding a platform up; with the
// per-arena layout the static world lays out. The records themselves are the
// snapshot's (shared/protocol/snapshot_ropes_crew.h); the region keeps a
// runtime entry per cut rope beside them.
#include <cstdint>
#include <vector>

#include "shared/base/math.h"

namespace tw {

// What an action rope hangs.
enum class RopePayloadKind : uint8_t {
    FirePot = 0,    // lights a fire where it lands
    Heavy = 1,
    Flat = 2,       // settles as a solid block
    TrapLine = 3,   // releases a rolling boulder trap
    Swing = 4,      // a swing rope: its bob is a pendulum
};

inline constexpr float kActionRopeMinLength_m = 1.4f;
inline constexpr Vec3 kRopePayloadHalfHeavy{0.72f, 0.58f, 0.72f};
inline constexpr Vec3 kRopePayloadHalfFlat{1.8f, 0.2f, 1.4f};
inline constexpr Vec3 kRopePayloadHalfOther{0.55f, 0.45f, 0.55f};
// A falling payload: gravity, the reach of its box around a victim, and the blow.
inline constexpr float kRopePayloadGravity = 18.0f;
inline constexpr float kRopePayloadReachSide_m = 0.55f;
inline constexpr float kRopePayloadReachHeight_m = 0.95f;
inline constexpr float kRopePayloadChest_m = 0.8f;   // a victim's chest above its feet
inline constexpr float kRopePayloadDamageHeavy = 76.0f;
inline constexpr float kRopePayloadDamage = 68.0f;
inline constexpr float kRopePayloadFlinch_s = 0.65f;
inline constexpr float kRopePayloadShatterForce = 8.0f;
inline constexpr float kRopePayloadBuildingDamage = 85.0f;

inline constexpr Vec3 kWeakStrutPostHalf{0.35f, 1.45f, 0.35f};
inline constexpr Vec3 kWeakStrutPlatformHalf{2.4f, 0.22f, 2.4f};
inline constexpr float kWeakStrutFriction = 0.65f;

inline constexpr float kSlickMinRadius_m = 1.0f;
inline constexpr float kSlickMaxRadius_m = 6.0f;
inline constexpr float kSlickLife_s = 28.0f;
inline constexpr float kSlickTarCatchReach_m = 1.5f;    // a burning cell this far beyond the rim lights tar
inline constexpr float kSlickStandHeight_m = 1.4f;
inline constexpr float kSlickPushBase = 4.5f;
inline constexpr float kSlickPushWalk = 6.0f;
inline constexpr float kSlickPushSprint = 10.5f;
inline constexpr float kSlickDeckTilt = 1.4f;
inline constexpr float kSlickSlipEvent_s = 1.4f;

inline constexpr float kLoosePropMinHalf_m = 0.045f;

// A cut rope's state beside its record, by rope id: who cut it, the
// combatants its falling payload has struck (each at most once a fall), and
// the fall itself. Made by the cut, erased when the rope hangs again.
struct ActionRopeRuntime {
    uint64_t cutter_entity_id = 0;
    uint64_t cutter_player_id = 0;
    std::vector<uint64_t> hit_ids;
    uint8_t cut = 0;                // 1 once cut; a cut rope is never cut again
    uint8_t payload_settled = 0;    // 1 once a flat payload is a solid block
    float linger_s = 0.0f;          // seconds the landed rope lies before it hangs again (or goes)
    Vec3 payload_vel{};             // m/s while falling
};

// Half extents of a payload of this kind byte.
Vec3 rope_payload_half_extents(uint8_t kind);

// The graveyard hub's three fighting grounds (the wall top, the torch ring
// and the colosseum bowl), where a payload spares only the cutter's allies.
bool is_in_hub_fighting_area(const Vec3& p);

}  // namespace tw
