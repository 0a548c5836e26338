#pragma once
// Chat input: the slash-command parser that turns a typed line into a chat
// message (or a local error line), and the tactical callout's aim at an
// enemy in front of the warrior.
#include <cstdint>
#include <string>

#include "shared/protocol/social_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::input {

inline constexpr size_t kChatTargetBytes = 32;
inline constexpr uint16_t kChatRollMax = 10000;
inline constexpr const char* kChatPetDefault = "*pspsps*";
inline constexpr const char* kChatWhisperUsage = "Usage: /w <name> <message>";
inline constexpr const char* kChatReplyUsage = "Usage: /r <message>";
inline constexpr const char* kChatNoWhisper = "No recent whisper to reply to.";
// The rattle emote that "/rattle" sends.
inline constexpr uint8_t kChatRattleEmote = 6;

// Parses one submitted line. True when it produced a message to send (or
// the rattle emote, `rattle` set); false with an error text for a bad
// command, false without one for an empty line or a channel word without text.
bool parse_chat_slash_input(const std::string& line, ChatChannel current, const std::string& last_whisper_sender,
                            ChatSendMsg& out, bool& rattle, std::string* error);

// Whether a sent message's channel becomes the sticky one (not whisper, roll or pet).
bool chat_channel_is_sticky(ChatChannel c);

// The callout that names a target.
inline constexpr uint8_t kCalloutFocusTarget = 3;
inline constexpr float kCalloutMinRange_m = 0.1f;
inline constexpr float kCalloutMaxRange_m = 28.0f;
inline constexpr float kCalloutFacingBias = 1.6f;
inline constexpr uint8_t kMoveStateDead = 11;

// The entity a focus callout names: the combatant with the lowest
// distance x (1.6 - cosine to the aim), within 0.1..28 m, skipping the own
// warrior, the player's other bodies and the dead; 0 when none.
uint64_t tactical_callout_target(const WorldSnapshotMsg& snap, const CombatantState& self, uint64_t player_id);

}  // namespace tw::input
