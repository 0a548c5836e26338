#pragma once
// Interim form of the NPC agents' records (replaced when the agents are
// built): a brain that plays nobody and an intent with its defaults.
#include <cstdint>
#include <string>

#include "shared/world/math.h"

namespace tw::agent {

struct AgentReflexBrain {};

struct AgentIntent {
    uint8_t kind = 0;          // 3 follow, 4 focus, 6 hold, 7 mend
    uint64_t target_id = 0;
    Vec3 anchor{};
    uint8_t has_anchor = 0;
    uint8_t ration_dust = 0;
    float caution = 0.0f;
    std::string goal;          // the planner's goal text
};

}  // namespace tw::agent
