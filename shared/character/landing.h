#pragma once
// What a landing turns into (roll, slide, crouched hard landing) and what the
// fall does to the body.
#include <cstdint>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw {

enum class LandingParkourOutcome : uint8_t { None = 0, Roll = 1, Slide = 2, CrouchImpact = 3 };

struct FallImpactResult {
    uint8_t impacted = 0;
    uint8_t lethal = 0;             // health reached 0: the caller shatters the skeleton
    uint8_t flinch = 0;             // a survivor flinches for stun_seconds
    uint8_t armor_knocked_off = 0;  // the struck bone's worn piece came off
    uint8_t legs_broken = 0;        // sever the bones of sever_mask
    uint8_t bone = 11;              // BoneId struck
    uint16_t sever_mask = 0;
    float damage = 0.0f;            // health lost
    float stun_seconds = 0.0f;
};

LandingParkourOutcome resolve_landing_parkour_kinematics(CombatantState& state, float strafe, float forward,
                                                         uint16_t buttons, float impact_speed, bool ring_play);

FallImpactResult evaluate_fall_impact(float impact_speed, CombatantState& state, const AnatomyProfile& profile,
                                      float max_health, uint32_t leg_select, LandingParkourOutcome outcome);

}  // namespace tw
