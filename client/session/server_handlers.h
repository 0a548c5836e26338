#pragma once
// The handlers of the server's messages other than snapshots and combat
// events: the Welcome (identity, region reset, announcement, first-welcome
// steps), tuning, loot notices and banners, arrival receipts, remote voice,
// crew codes and the server-driven panels (quests, loot rolls, trades, the
// sea registrar). Each runs on the main thread with a cleanly decoded
// record; server texts are only ever data in the lines built here.
#include <cstdint>
#include <string>
#include <vector>

#include "client/session/session.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/social_messages.h"

namespace tw {

inline constexpr size_t kReceiptIdMax = 64;
inline constexpr size_t kReceiptTextMax = 1024;
inline constexpr size_t kCrewCodeChars = 15;
inline constexpr uint32_t kTradeGoldEntryCap = 2000000000u;
inline constexpr float kTradeTicksPerSecond = 60.0f;
inline constexpr float kVoiceSpeakingS = 0.45f;
inline constexpr float kVoiceMinVolume = 0.001f;
inline constexpr float kVoiceMinGain = 0.002f;
inline constexpr float kMouthHeight_m = 1.48f;
inline constexpr uint8_t kSandboxLocalBit = 1u;

// Loot banner icon codes.
inline constexpr uint8_t kIconSeaChart = 54;
inline constexpr uint8_t kIconIron = 34;
inline constexpr uint8_t kIconLinen = 33;
inline constexpr uint8_t kIconBoneDust = 53;

// The feed line and chamber number announced on entering an arena; an
// empty text announces nothing.
struct ArenaAnnouncement {
    std::string text;
    FeedColour colour;
    uint8_t chamber = 0;
};
ArenaAnnouncement arena_announcement(ArenaId arena, uint8_t biome_byte);

// The loot text of a notice ("+12 Gold  +3 Iron  SeaChart(x)  Relic: y")
// and its banner icon.
void append_loot_amount(std::string& line, const char* name, uint16_t amount);
std::string loot_notice_text(const LootNoticeMsg& m);
uint8_t loot_notice_icon(const LootNoticeMsg& m);

// G.711 mu-law to float samples: at most 320 bytes are decoded, each to the
// standard 16-bit value / 32768.
void decode_ulaw_frame(const uint8_t* data, size_t len, std::vector<float>& out);

void handle_welcome(ClientSession& s, const WelcomeMsg& w);
void handle_admin_tuning(ClientSession& s, const AdminTuningMsg& a);
void handle_loot_notice(ClientSession& s, const LootNoticeMsg& m);
void handle_arrival_receipt(ClientSession& s, const PersonalIslandArrivalReceiptMsg& m);
void handle_voice_frame(ClientSession& s, const VoiceFrameMsg& m);
void handle_crew_action(ClientSession& s, const CrewActionMsg& m);
void handle_quest_sync(ClientSession& s, const QuestSyncMsg& m);
void handle_loot_roll_sync(ClientSession& s, const LootRollSyncMsg& m);
void handle_trade_sync(ClientSession& s, const TradeSyncMsg& m);
void handle_sea_registrar_state(ClientSession& s, const SeaRegistrarStateMsg& m);

// Ages the speaking indicators by dt and drops the ones that ran out.
void step_speaking_indicators(ClientSession& s, float dt);

}  // namespace tw
