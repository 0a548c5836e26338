#pragma once
// Interim form of the NPC agents (replaced when the agents are built): the
// reflex brain walks its combatant back to the intent's anchor and otherwise
// stands, and the utility planner gives only the caution rule.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::agent {

struct AgentIntent {
    uint8_t kind = 0;          // 3 follow, 4 focus, 6 hold, 7 mend
    uint64_t target_id = 0;
    Vec3 anchor{};
    uint8_t has_anchor = 0;
    uint8_t ration_dust = 0;
    float caution = 0.0f;
    std::string goal;          // the planner's goal text
};

struct AgentReflexConfig {
    uint8_t role = 0;          // 0 vanguard, 1 skirmisher, 2 executioner, 3 battlemage, 4 bone mender
    float reaction_min_s = 0.18f;
    float reaction_max_s = 0.26f;
    uint32_t seed = 0;
};

struct AgentReflexBrain {
    AgentReflexConfig config{};
    AgentReflexBrain() = default;
    explicit AgentReflexBrain(const AgentReflexConfig& c) : config(c) {}

    // One decision for the combatant `id`: walk towards the anchor while more
    // than 2.5 m from it, else stand facing the way it faces.
    ClientInputMsg step(const WorldSnapshotMsg& snap, uint64_t id, const AgentIntent& intent, float /*dt*/,
                        const ProcgenLayout* /*layout*/, uint8_t /*team*/, ArenaId /*arena*/) const {
        ClientInputMsg m{};
        m.loadout_switch = 255;
        m.hotbar_slot = 255;
        for (const auto& c : snap.combatants) {
            if (c.entity_id != id) continue;
            m.yaw = c.yaw;
            if (intent.has_anchor == 0) break;
            const float dx = intent.anchor.x - c.pos.x;
            const float dz = intent.anchor.z - c.pos.z;
            if (dx * dx + dz * dz > 2.5f * 2.5f) {
                m.yaw = std::atan2(-dx, -dz);
                m.move_forward = 1.0f;
            }
            break;
        }
        return m;
    }
};

struct NpcAiContext {
    std::string name = "Citizen";
    uint8_t role = 0;
    ArenaId arena = ArenaId::GraveyardHub;
    float hp = 100.0f;
    int32_t mend_charges = 0;
    Vec3 anchor{};
    uint8_t has_anchor = 0;
    int32_t veteran_value = 0;
    uint32_t seed = 0;
    int32_t enemies = 0;
    int32_t allies = 0;
    int32_t crippled_allies = 0;   // severed bits 4-11
    int32_t wounded_allies = 0;    // hp below 70
    uint8_t void_archon = 0;
};

// The plan; only ration_dust and caution are read.
inline AgentIntent evaluate_deterministic_utility(const NpcAiContext& ctx) {
    AgentIntent plan{};
    plan.caution = std::clamp(0.22f + (ctx.hp < 45.0f ? 0.25f : 0.0f), 0.15f, 0.88f);
    plan.goal = "hold";
    return plan;
}

}  // namespace tw::agent
