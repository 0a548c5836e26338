#pragma once
// Messages that carry no game state of their own: ping and pong (kinds 7, 8),
// real-time-connection signalling (9), emote barks (13), voice frames (18),
// the emote wheel (19), shanties (21); and the social messages between a
// player and the server: chat send (22) and relay (23), crew actions (20),
// player reports (24).
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/wire.h"

namespace tw {

// ---- Ping and pong ---------------------------------------------------------

// One record for both directions; the pong echoes the ping's two fields.
struct PingPongMsg {
    uint32_t stamp = 0;   // opaque, echoed
    uint16_t rtt_ms = 0;  // sender's measured round trip, 0 when unknown
};

constexpr size_t kPingPongBytes = 13;
// The server caps a connection's stored latency at this before handing it on.
constexpr uint16_t kPingLatencyCapMs = 9999;

// kind is MsgType::Ping or MsgType::Pong; any other kind encodes a ping, so
// the result is always a message one of the two decoders accepts.
std::vector<uint8_t> serialize_ping_pong(MsgType kind, const PingPongMsg& m);
// False unless the header carries exactly `kind`, which must be Ping or Pong.
bool deserialize_ping_pong(MsgType kind, const uint8_t* data, size_t len, PingPongMsg& out);

// ---- Real-time-connection signalling ---------------------------------------

constexpr uint8_t kRtcSignalTypeCount = 3;
constexpr size_t kRtcLabelMax = 64;
constexpr size_t kRtcPayloadMax = 8192;

struct RtcSignalMsg {
    uint8_t signal_type = 0;  // 0, 1 or 2; read modulo 3
    std::string label;        // at most 64 bytes
    std::string payload;      // at most 8192 bytes (u16 length on the wire)
};

std::vector<uint8_t> serialize_rtc_signal(const RtcSignalMsg& m);
bool deserialize_rtc_signal(const uint8_t* data, size_t len, RtcSignalMsg& out);

// ---- Emote bark ------------------------------------------------------------

constexpr size_t kEmoteBarkTextMax = 48;

struct EmoteBarkMsg {
    std::string text;  // at most 48 bytes
};

std::vector<uint8_t> serialize_emote_bark(const EmoteBarkMsg& m);
bool deserialize_emote_bark(const uint8_t* data, size_t len, EmoteBarkMsg& out);

// ---- Voice frame -----------------------------------------------------------

constexpr size_t kVoicePayloadMax = 320;          // 40 ms of 8 kHz mu-law audio
constexpr uint8_t kVoiceFlagCrew = 1;             // bit 0: crew channel, else proximity
// Relay rules the server applies to every frame it passes on.
constexpr float kVoiceProximityRange_m = 28.0f;
constexpr uint32_t kVoiceFramesPerWindow = 55;
constexpr uint32_t kVoiceWindow_ms = 1000;

struct VoiceFrameMsg {
    uint64_t speaker_id = 0;       // the server stamps the speaker's own id on relay
    uint16_t seq = 0;              // one more per frame of the speaker
    uint8_t flags = 0;             // kVoiceFlag*
    std::vector<uint8_t> payload;  // G.711 mu-law, at most 320 bytes
};

// The payload is cut to its first 320 bytes.
std::vector<uint8_t> serialize_voice_frame(const VoiceFrameMsg& m);
bool deserialize_voice_frame(const uint8_t* data, size_t len, VoiceFrameMsg& out);

// ---- Emote wheel -----------------------------------------------------------

enum class RattleEmoteKind : uint8_t {
    None = 0,
    Help = 1,
    BoardersPort = 2,
    BoardersStarboard = 3,
    HoldTheBridge = 4,
    NeedBoneMender = 5,
    JawRattleTaunt = 6,
};

constexpr uint8_t kRattleEmoteCount = 7;

// "Help!" ... "Jaw-Rattle Taunt!"; empty for None and out-of-range values.
const char* rattle_emote_label(RattleEmoteKind e);

struct EmoteWheelMsg {
    RattleEmoteKind emote = RattleEmoteKind::None;  // 7 and above refused
};

constexpr size_t kEmoteWheelBytes = 8;

std::vector<uint8_t> serialize_emote_wheel(const EmoteWheelMsg& m);
bool deserialize_emote_wheel(const uint8_t* data, size_t len, EmoteWheelMsg& out);

// ---- Shanty instruments ----------------------------------------------------

enum class ShantyInstrument : uint8_t {
    None = 0,  // stow
    RibcageXylophone = 1,
    SkullWarDrum = 2,
    HurdyGurdy = 3,
    BoneFlute = 4,
};

constexpr uint8_t kShantyInstrumentCount = 5;


struct ShantyActionMsg {
    ShantyInstrument instrument = ShantyInstrument::None;  // 5 and above refused
    uint8_t cycle = 0;  // nonzero: switch to the next instrument instead
};

constexpr size_t kShantyActionBytes = 9;

std::vector<uint8_t> serialize_shanty_action(const ShantyActionMsg& m);
bool deserialize_shanty_action(const uint8_t* data, size_t len, ShantyActionMsg& out);

// ---- Chat ------------------------------------------------------------------

enum class ChatChannel : uint8_t {
    Say = 0,
    Yell = 1,
    Crew = 2,
    Raid = 3,
    Guild = 4,
    Isle = 5,
    Trade = 6,
    World = 7,
    Whisper = 8,
    Roll = 9,
    Familiar = 10,
    System = 11,
    Styled = 12,  // speech bubbles drawn in a style of their own; no log tag
};

constexpr uint8_t kChatChannelCount = 13;  // a channel byte above 12 is refused


constexpr size_t kChatNameMax = 32;
constexpr size_t kChatSendTextMax = 220;
constexpr size_t kChatRelayTextMax = 240;
constexpr size_t kChatTagMax = 6;
constexpr uint16_t kChatDefaultRollSides = 100;

struct ChatSendMsg {
    ChatChannel channel = ChatChannel::Say;
    uint16_t roll_sides = kChatDefaultRollSides;  // "/roll" die size; the server takes 0 as 100, clamps to 2..10000
    std::string target_name;                      // whisper recipient, at most 32 bytes
    std::string text;                             // at most 220 bytes
};

constexpr uint8_t kChatRelayEcho = 1;    // the recipient's own line echoed back
constexpr uint8_t kChatRelayBubble = 2;  // draw a speech bubble over the speaker

struct ChatRelayMsg {
    ChatChannel channel = ChatChannel::Say;
    uint8_t flags = 0;              // kChatRelay*
    uint64_t sender_id = 0;         // speaker's player id, 0 for system lines
    uint64_t sender_entity_id = 0;  // speaker's warrior entity (for the bubble), 0 when none
    uint64_t sender_region_id = 0;
    uint16_t roll_result = 0;       // for a roll: 1..roll_sides
    uint16_t roll_sides = 0;
    std::string sender_name;        // at most 32 bytes
    std::string sender_tag;         // short guild tag, at most 6 bytes
    std::string text;               // at most 240 bytes
};

std::vector<uint8_t> serialize_chat_send(const ChatSendMsg& m);
bool deserialize_chat_send(const uint8_t* data, size_t len, ChatSendMsg& out);

std::vector<uint8_t> serialize_chat_relay(const ChatRelayMsg& m);
bool deserialize_chat_relay(const uint8_t* data, size_t len, ChatRelayMsg& out);

// ---- Crew ------------------------------------------------------------------

enum class CrewActionKind : uint8_t {
    CreateInvite = 0,
    JoinByCode = 1,
    Leave = 2,
    JoinByCodeAlt = 3,  // handled by the server like JoinByCode
    Answer = 4,         // the server's reply with the player's crew code
};

constexpr uint8_t kCrewActionCount = 5;  // an action byte above 4 is refused
constexpr size_t kCrewCodeMax = 16;
constexpr size_t kCrewNoteMax = 64;

struct CrewActionMsg {
    CrewActionKind action = CrewActionKind::JoinByCode;
    std::string code;        // join request or answer, at most 16 bytes
    std::string note;        // at most 64 bytes; unused
    uint32_t crew_id = 0;    // in the answer
    uint64_t region_id = 1;  // in the answer
    uint64_t extra_id = 0;   // always 0
};

std::vector<uint8_t> serialize_crew_action(const CrewActionMsg& m);
bool deserialize_crew_action(const uint8_t* data, size_t len, CrewActionMsg& out);

// ---- Player report ---------------------------------------------------------

constexpr size_t kReportReasonMax = 160;

struct PlayerReportMsg {
    uint64_t reported_player_id = 0;
    std::string reported_name;  // at most 32 bytes
    std::string reason;         // at most 160 bytes; the client sends "Abusive chat" for none
};

std::vector<uint8_t> serialize_player_report(const PlayerReportMsg& m);
bool deserialize_player_report(const uint8_t* data, size_t len, PlayerReportMsg& out);

}  // namespace tw
