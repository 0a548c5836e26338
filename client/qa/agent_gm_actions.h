// The act tool's keys that reach past the client's own controls: game-master
// requests and demonstration equipment sent to the server, prepared QA
// scenes with their camera presets, inventory and turntable staging, device
// emulation (stereo preview, touch HUD, gyro, pairing keypad), the pocket
// crypt's toys and pets, the render debug views and the graphics tier.
//
// Each group runs at its place in the act tool's key order
// (client/main/agent_tools.cpp). Server requests are collected in the order
// their keys were applied and sent together at the end of the call, reliably
// and only while connected.
#pragma once

#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"

#include <string_view>
#include <variant>
#include <vector>

namespace tw {

struct ClientApp;

using AgentServerRequest = std::variant<AdminTuningMsg, EquipActionMsg>;
using AgentOutbox = std::vector<AgentServerRequest>;

// Equipment actions these keys ask for.
inline constexpr uint8_t kEquipActRace = 20;
inline constexpr uint8_t kEquipActMerchantGear = 7;
inline constexpr uint8_t kEquipActEquipBagItem = 8;
inline constexpr uint8_t kEquipActGothicSlot = 15;
inline constexpr uint8_t kGothicSet = 4;

// Render scale a forced graphics tier starts at: tier 0 reduced, others full.
inline constexpr float kForcedTierLowScale = 0.7f;
inline constexpr float kGovernorTargetFrame_ms = 16.67f;

// The permission rules past acting: the sandbox rule, or a welcome with the
// named capability bit.
bool agent_teleport_allowed(const ClientApp& a);
bool agent_world_allowed(const ClientApp& a);
bool agent_observe_allowed(const ClientApp& a);

// Teleport, stratum and blood seal.
void act_gm_travel(ClientApp& a, std::string_view args, AgentOutbox& out);
// QA scenes, the stereo preview, the feed, the starter pet, the race and
// merchant gear.
void act_gm_scenes(ClientApp& a, std::string_view args, AgentOutbox& out);
// The bots' temper, a new bot, the ring law.
void act_gm_bots(ClientApp& a, std::string_view args, AgentOutbox& out);
// Demonstration equipment, inventory staging, the graphics tier, device
// emulation and the pocket crypt.
void act_gm_staging(ClientApp& a, std::string_view args, AgentOutbox& out);
// The render debug view, cull mode and layer mask.
void act_gm_render_debug(ClientApp& a, std::string_view args);

void send_agent_outbox(ClientApp& a, const AgentOutbox& out);
// An admin teleport of the own warrior to `to`, facing `yaw`; the predicted
// warrior moves there at once (the server's answer confirms it).
AgentServerRequest gm_teleport_request(ClientApp& a, const Vec3& to, float yaw);

// The camera presets of three QA scenes: the view yaw toward the reef wreck's
// yardarm, along the forest spiral tunnel, and from the manta rays toward the
// whales of the current arena at the given clock.
float yardarm_preset_yaw();
float spiral_preset_yaw();
float whale_preset_yaw(ArenaId arena, float clock_s);

}  // namespace tw
