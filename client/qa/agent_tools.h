// The agent endpoint's acting tools: "tw_agent_act" injects the controls a
// player would press (movement, aim, attacks, timed holds, ship controls,
// rune strokes, chat and panels, QA switches, the frame cap) and
// "tw_agent_autopilot" configures the in-client autopilot. Both answer
// {"ok":true,"state":...} or {"ok":false,"error":...}; the input ticks play
// what they wrote (client/session/agent_input.h).
#pragma once

#include "client/qa/agent_gm_actions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

struct ClientApp;

inline constexpr const char* kActRefusal =
    "{\"ok\":false,\"error\":\"tw_agent_act requires signed agent:act session capability or an active --solo "
    "local-sandbox session\"}";
inline constexpr const char* kAutopilotRefusal =
    "{\"ok\":false,\"error\":\"tw_agent_autopilot requires signed agent:act capability or --solo sandbox\"}";
inline constexpr const char* kAutopilotBadMode =
    "{\"ok\":false,\"error\":\"Unsupported autopilot mode; expected idle | move_to | follow | engage | delve\"}";

inline constexpr int kAgentStepFramesMax = 300;
inline constexpr int kAgentFpsMin = 5, kAgentFpsMax = 240;
inline constexpr float kAgentPressParryS = 0.35f;
inline constexpr float kAgentJumpS = 0.12f;
inline constexpr float kAgentGrappleS = 1.05f;
inline constexpr float kAgentMoveDefaultS = 0.25f;
inline constexpr float kAgentRuneParryS = 0.75f;

// Pocket mode; solo on a loopback host before the welcome or in a sandbox
// the welcome confirmed; otherwise a welcome with the agent:act capability.
bool agent_can_act(const ClientApp& a);
// The sandbox rule: the first two of the above.
bool agent_sandbox(const ClientApp& a);

// `step_count` (when given) receives the frames to hold the answer back,
// 0..300. The server requests the keys raise are sent at the end of the
// call; with `outbox` they are handed back there instead, unsent.
std::string qa_apply_act_json(ClientApp& a, std::string_view arguments, int* step_count,
                              AgentOutbox* outbox = nullptr);
std::string qa_apply_autopilot_json(ClientApp& a, std::string_view arguments);

}  // namespace tw
