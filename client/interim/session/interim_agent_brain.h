#pragma once
// Interim form of the NPC agents' reflex brain as the client's autopilot uses
// it (replaced when the agents are built for the client): it walks its
// combatant toward the intent's target position while more than 1.5 m from
// it, and otherwise stands facing the way it faces. It returns an empty
// message when the combatant is missing or shattered.
#include <cmath>
#include <cstdint>
#include <string>

#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::agent {

enum class AgentGoal : uint8_t {
    delve_dungeon = 0,
    escort_party = 3,
    hunt_nemesis = 4,
    hold_choke = 6,
};

struct AgentIntent {
    AgentGoal goal = AgentGoal::delve_dungeon;
    uint64_t target_id = 0;
    std::string target_name;
    Vec3 target_pos{};
    uint8_t target_set = 0;
    uint8_t wide_search = 0;
    float caution = 0.0f;
    uint8_t preferred_element = 0;  // 0..3
};

struct AgentReflexConfig {
    uint8_t role = 0;
    float reaction_min_s = 0.18f;
    float reaction_max_s = 0.26f;
    uint32_t seed = 1;
};

struct AgentReflexBrain {
    AgentReflexConfig config{};
    static constexpr float kWalkFromM = 1.5f;

    ClientInputMsg step(const WorldSnapshotMsg& snap, uint64_t id, const AgentIntent& intent, float /*dt*/,
                        const ProcgenLayout* /*layout*/, uint8_t /*faction_override*/, ArenaId /*arena*/) const {
        ClientInputMsg m{};
        for (const CombatantState& c : snap.combatants) {
            if (c.entity_id != id) continue;
            if (c.phase == CombatPhase::Shattered) return m;
            m.yaw = c.yaw;
            m.pitch = c.pitch;
            if (intent.target_set == 0) return m;
            const float dx = intent.target_pos.x - c.pos.x;
            const float dz = intent.target_pos.z - c.pos.z;
            if (dx * dx + dz * dz > kWalkFromM * kWalkFromM) {
                m.yaw = std::atan2(-dx, -dz);  // yaw 0 faces -z
                m.move_forward = 1.0f;
            }
            return m;
        }
        return m;
    }
};

}  // namespace tw::agent
