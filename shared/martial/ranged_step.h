#pragma once
// One tick of the ranged and caster drivers in their calling order (conduit
// rod, bow, sling), with the request bookkeeping the per-slot tick does round
// them. The server's tick and the client's prediction both call this, so the
// two agree on every draw, whirl and cadence bit for bit; the server then
// turns the returned discharges into projectiles, barriers and events.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/martial/bow_driver.h"
#include "shared/martial/conduit_rod.h"
#include "shared/martial/sling_driver.h"

namespace tw::martial {

// The tracked-hand block of an input: the first hand holds the bow, the
// second draws the string or swings the sling.
struct TrackedHands {
    uint8_t present = 0;
    Vec3 bow_hand{};
    Vec3 draw_hand{};
    Vec3 draw_hand_vel{};          // m/s
    float draw_hand_grip = 0.0f;   // 0..1
};

// What the tick hands the drivers; the request bytes are consumed in place.
struct RangedTickRequests {
    uint8_t pending_attack = 0;    // AttackKind of the latest press
    uint8_t queued_attack = 0;     // cleared together with pending_attack
    uint8_t feint_request = 0;
    bool parry = false;
    uint16_t buttons = 0;          // bit 3 block, 9 attack held, 10 sling curve
    uint32_t input_seq = 0;
    TrackedHands hands{};
};

struct RangedStepResult {
    MageCastDischarge mage{};
    uint8_t emit_mage = 0;         // the rod's discharge goes out
    uint8_t backfired = 0;         // the wand-arm took the burst (flinch applied)
    uint8_t forearm_broke = 0;     // the burst left the forearm at 0 with the sword arm whole
    BowShotDischarge bow{};
    uint8_t bow_ran = 0;
    SlingThrowDischarge sling{};
    uint8_t sling_ran = 0;
};

constexpr float kBackfireDamage = 22.0f;
constexpr float kBackfireFlinchS = 0.45f;
constexpr uint8_t kBackfireForearmLoss = 58;
constexpr int kForearmBone = 7;

// Runs the driver's step when it is 4, 6/7 or 8 and resets the bow and sling
// runtimes of every other driver. Applies a rod backfire to the state (health,
// forearm condition, flinch); severing and events are the caller's.
RangedStepResult step_ranged_and_caster_drivers(CombatantState& state, ConduitRuntimeState& conduit,
                                                BowRuntimeState& bow, SlingRuntimeState& sling,
                                                MartialDriverId driver, RangedTickRequests& req, float dt);

}  // namespace tw::martial
