#pragma once
// The agent autopilot and the agent's synthetic controls, as the input tick
// applies them. An outside agent (through the loopback agent endpoint's
// tools) writes the autopilot state and the synthetic timers; each 1/60 s
// input tick then lets the reflex brain play the warrior and adds the
// synthetic axes, held buttons and rune strokes to the message being built.
// Nothing acts unless the session may be driven: an agent-act capability
// from the welcome, or solo play on loopback in a sandbox the welcome
// confirmed.
#include <array>
#include <cstdint>
#include <string>

#include "shared/agents/reflex_brain.h"
#include "shared/base/math.h"
#include "shared/protocol/session_messages.h"

namespace tw {

struct ClientSession;

inline constexpr float kAgentArriveMinM = 0.35f;
inline constexpr float kAgentArrivalStartM = 1.6f;
inline constexpr float kAgentCautionStart = 0.3f;
inline constexpr float kAgentArriveMaxM = 25.0f;
inline constexpr float kAgentPitchLimit = 1.35f;
inline constexpr size_t kAgentRuneQueue = 64;     // strokes the act tool may queue at once
inline constexpr int kAgentRuneSpacingTicks = 3;  // a stroke every fourth tick
inline constexpr uint8_t kAgentStaffElement = 2;

// "move_to" keeps to walkable ground: the floor this far ahead of the warrior,
// along the way the brain steers it, must be neither open water (a floor
// below the server's splash height, where the sea takes a walker overboard)
// nor lower than a 1:1 slope down (steeper ground throws a running warrior
// off it, and a cliff is a fall); otherwise the autopilot stops and says why.
inline constexpr float kAutopilotProbeAheadM = 1.2f;
inline constexpr float kAutopilotMaxDescentSlope = 1.0f;  // metres down per metre ahead
// The fall that the autopilot never walks the warrior into.
inline constexpr float kAutopilotMaxDropM = 3.0f;
inline constexpr float kAutopilotWaterFloorY = -0.1f;
inline constexpr float kAutopilotStepUpM = 0.6f;  // the floor ahead is looked for up to this above the feet

// The synthetic timers' limits as the act tool keeps them, seconds.
inline constexpr float kAgentMoveMaxS = 15.0f;
inline constexpr float kAgentCrouchMaxS = 8.0f;
inline constexpr float kAgentParryMaxS = 8.0f;
inline constexpr float kAgentHoldMaxS = 5.0f;

struct AgentAutopilotState {
    bool enabled = false;
    std::string mode = "idle";     // "idle", "move_to", "follow", "engage" or "delve"
    std::string follow_name;       // the name to follow or hunt
    Vec3 target_pos{};
    bool has_target_pos = false;
    float arrive_radius = kAgentArrivalStartM;  // metres, 0.35..25
    bool arrived = false;
    // Why "move_to" last stopped short of its point (empty while it goes on
    // or once the tool sets a new mode or point).
    std::string stop_reason;
    float caution_weight = kAgentCautionStart;  // 0..1
    agent::AgentReflexBrain brain{agent::AgentReflexConfig{agent::AgentRole::Vanguard, 0.18f, 0.26f, 1}};
};

// The act tool's synthetic controls; each timer holds the seconds left.
struct AgentSyntheticInput {
    float move_forward = 0.0f, move_right = 0.0f;  // -1..1, added to the axes while move_s runs
    float move_s = 0.0f;
    float crouch_s = 0.0f;
    float jump_s = 0.0f;
    bool parry_held = false;
    float parry_s = 0.0f;
    float primary_s = 0.0f;
    float alt_s = 0.0f;
    float grapple_s = 0.0f;
    std::array<uint8_t, kAgentRuneQueue> runes{};  // stroke codes 1-5, oldest at rune_head
    size_t rune_head = 0, rune_count = 0;
    int rune_countdown = 0;
};

struct AgentControls {
    AgentAutopilotState autopilot;
    AgentSyntheticInput synthetic;
    bool act_drive = false;        // an agent drives the client (a real click clears it)
};

// Whether an agent may drive this session (see the header comment).
bool agent_acting_allowed(const ClientSession& s);

// Replaces the rune stroke queue with the strokes of `text` (U 1, D 2, L 3,
// R 4, C 5 in any case; other characters skipped; at most 64 kept) and
// resets the countdown.
void queue_agent_rune_strokes(AgentSyntheticInput& in, const std::string& text);

// Step 4 of the tick, after the player's axes and one-shots are in `m`:
// clears everything when acting is not allowed; otherwise steps the
// autopilot (which may replace the axes, OR buttons and fill one-shots that
// are not already set) and adds the synthetic axes.
void apply_agent_autopilot(ClientSession& s, ClientInputMsg& m);

// Step 8: the synthetic held buttons (crouch, jump, parry, primary, alt,
// grapple) while their timers run, the timers counted down, and the next
// queued rune stroke every fourth tick. Nothing when acting is not allowed.
void apply_agent_timers(ClientSession& s, ClientInputMsg& m);

}  // namespace tw
