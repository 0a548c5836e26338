#pragma once
// The reflex brain: plays one combatant from a world snapshot as a client
// would see it and returns the input a player would send for it this tick.
// It reacts to threats after a human-like delay drawn from its own generator,
// picks targets, heals and grafts allies (support fighters), casts (casters),
// keeps its distance, walks around traps and along the level's navigation
// graph, and follows an intent set by its owner. Nothing in it reads a clock:
// the same config, snapshots, intents and time steps give the same inputs.
#include <cstdint>
#include <string>

#include "shared/agents/agent_roles.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::agent {

struct AgentReflexConfig {
    AgentRole role = AgentRole::Vanguard;
    float reaction_min_s = 0.18f;  // used clamped to [0.1, 0.4]
    float reaction_max_s = 0.26f;  // used clamped to [0.1, 0.45]
    uint32_t seed = 0;             // 0 selects the fixed default
};

// What the brain's owner wants of it; the planners' plans start with the same fields.
struct AgentIntent {
    AgentGoal goal = AgentGoal::DelveDungeon;
    uint64_t target_id = 0;        // preferred combatant, 0 none
    std::string target_name;       // preferred combatant by name, empty none
    Vec3 position{};               // point of the goal
    bool has_position = false;
    bool ration_dust = false;      // heal only badly hurt allies
    float caution = 0.0f;          // 0..1
    uint8_t element = 0;           // preferred spell element (low two bits)
};

// Input button bits and action codes the brain writes.
inline constexpr uint8_t kAgentAttackSlash = 1;
inline constexpr uint8_t kAgentAttackAltSlash = 2;
inline constexpr uint8_t kAgentAttackOverhead = 3;
inline constexpr uint8_t kAgentAttackStab = 5;  // 4, the alternate overhead, is never chosen
inline constexpr uint8_t kAgentSpecialFirst = 1;
inline constexpr uint8_t kAgentSpecialSecond = 2;
inline constexpr uint8_t kAgentSpecialCycleElement = 4;
// "No arena given": step derives it from the snapshot.
inline constexpr ArenaId kAgentArenaFromSnapshot = static_cast<ArenaId>(16);

class AgentReflexBrain {
public:
    explicit AgentReflexBrain(const AgentReflexConfig& config = AgentReflexConfig{});

    ClientInputMsg step(const WorldSnapshotMsg& snap, uint64_t self_id, const AgentIntent& intent, float dt,
                        const ProcgenLayout* layout, uint8_t team_override, ArenaId arena);

    uint32_t next_rng();
    float next_reaction_window();

    const AgentReflexConfig& config() const { return config_; }
    void set_role(AgentRole role) { config_.role = role; }
    uint32_t rng_state() const { return rng_state_; }
    uint32_t step_count() const { return step_count_; }
    uint64_t threat_id() const { return threat_id_; }
    float threat_time_s() const { return threat_time_s_; }
    float reaction_delay_s() const { return reaction_delay_s_; }
    // The level generated from the snapshot's description, when one was needed.
    bool layout_cached() const { return layout_cached_; }
    const ProcgenLayout& cached_layout() const { return layout_; }

private:
    struct StepView;
    float reaction_window_from(uint32_t r) const;
    const ProcgenLayout* level_for(const WorldSnapshotMsg& snap, const ProcgenLayout* layout);
    bool support_steps(StepView& v, ClientInputMsg& out);
    void engage(StepView& v, ClientInputMsg& out, int enemy);
    void fight(StepView& v, ClientInputMsg& out, const CombatantState& enemy, const Vec3& at, float h);

    AgentReflexConfig config_{};
    uint32_t rng_state_ = 0;
    uint32_t step_count_ = 0;
    float strafe_timer_s_ = 0.0f;
    float strafe_sign_ = 1.0f;
    bool combo_pending_ = false;
    uint64_t threat_id_ = 0;
    float threat_time_s_ = 0.0f;
    float reaction_delay_s_ = 0.0f;
    float attack_cooldown_s_ = 0.0f;
    float aid_cooldown_s_ = 0.0f;
    float block_hold_s_ = 0.0f;
    bool layout_cached_ = false;
    ProcgenDesc layout_desc_{0, 1, 0, 0, 0, 0};
    ProcgenLayout layout_{};
};

// The combatant's world position: on a ship in the snapshot, the ship's
// position plus the deck position turned by the ship's yaw, pitch and roll.
Vec3 combatant_world_approx(const WorldSnapshotMsg& snap, const CombatantState& c);
// Whether b fights on a's side (same entity, owner, allegiance, guild, or the
// dungeon and raid rules).
bool is_ally(const CombatantState& a, const CombatantState& b, ArenaId arena, uint8_t team_override);

}  // namespace tw::agent
