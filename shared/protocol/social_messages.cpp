/*
 * Turns the social and connection messages into bytes and back, one serialize and deserialize pair
 * per message. Each writer puts down a header with the message kind and then the fields in a fixed
 * order, and its reader must take them in that same order. Strings and payloads are held to the
 * shared k...Max limits on both sides. Readers write into out as they go, so after a false result
 * out may be partly filled and should not be used. No state is kept between calls.
 */
#include "shared/protocol/social_messages.h"

#include <algorithm>

namespace tw {

namespace {

// Indexed by the numeric value of RattleEmoteKind, so the order must match the enum. Raising
// kRattleEmoteCount without adding a label would leave a null pointer in the last slot.
constexpr const char* kRattleEmoteLabels[kRattleEmoteCount] = {
    "", "Help!", "Boarders Port!", "Boarders Starboard!", "Hold the Bridge!",
    "Need a Bone-Mender!", "Jaw-Rattle Taunt!",
};

bool is_ping_or_pong(MsgType kind) { return kind == MsgType::Ping || kind == MsgType::Pong; }

}  // namespace

// ---- Ping and pong ---------------------------------------------------------

std::vector<uint8_t> serialize_ping_pong(MsgType kind, const PingPongMsg& m) {
    ByteWriter w(kPingPongBytes);
    w.header(kind == MsgType::Pong ? MsgType::Pong : MsgType::Ping);
    w.u32(m.stamp);
    w.u16(m.rtt_ms);
    return w.take();
}

bool deserialize_ping_pong(MsgType kind, const uint8_t* data, size_t len, PingPongMsg& out) {
    // The kind comes from the caller, so it is checked first; otherwise a caller passing another
    // kind could have that message read as a ping. The header must then match the same kind, so a
    // pong is not taken for a ping.
    if (!is_ping_or_pong(kind)) return false;
    ByteReader r(data, len);
    if (!r.header(kind)) return false;
    out.stamp = r.u32();
    out.rtt_ms = r.u16();
    return r.ok;
}

// ---- Real-time-connection signalling ---------------------------------------

std::vector<uint8_t> serialize_rtc_signal(const RtcSignalMsg& m) {
    // After the header come one byte of signal type, one for the label's length and two for the
    // payload's length, since 8192 does not fit in one byte.
    ByteWriter w(kMsgHeaderSize + 1 + 1 + std::min(m.label.size(), kRtcLabelMax) + 2 +
                 std::min(m.payload.size(), kRtcPayloadMax));
    w.header(MsgType::RtcSignal);
    w.u8(m.signal_type);
    w.str(m.label, kRtcLabelMax);
    w.long_str(m.payload, kRtcPayloadMax);
    return w.take();
}

bool deserialize_rtc_signal(const uint8_t* data, size_t len, RtcSignalMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::RtcSignal)) return false;
    // An unknown type is folded, not refused: 4 becomes 4 % 3 = 1. Emote, chat and crew bytes are
    // refused instead.
    out.signal_type = static_cast<uint8_t>(r.u8() % kRtcSignalTypeCount);
    out.label = r.str(kRtcLabelMax);
    // A refused label ends the read here, with out.payload untouched.
    if (r.refused) return false;
    out.payload = r.long_str(kRtcPayloadMax);
    return r.ok;
}

// ---- Emote bark ------------------------------------------------------------

std::vector<uint8_t> serialize_emote_bark(const EmoteBarkMsg& m) {
    ByteWriter w(kMsgHeaderSize + 1 + kEmoteBarkTextMax);
    w.header(MsgType::EmoteBark);
    w.str(m.text, kEmoteBarkTextMax);
    return w.take();
}

bool deserialize_emote_bark(const uint8_t* data, size_t len, EmoteBarkMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::EmoteBark)) return false;
    out.text = r.str(kEmoteBarkTextMax);
    return r.ok;
}

// ---- Voice frame -----------------------------------------------------------

std::vector<uint8_t> serialize_voice_frame(const VoiceFrameMsg& m) {
    // One n serves the buffer size, the length field and the copy, so they cannot disagree. A
    // 400-byte payload goes out as its first 320 bytes with a length of 320.
    const size_t n = std::min(m.payload.size(), kVoicePayloadMax);
    // 13 = 8 speaker id + 2 sequence + 1 flags + 2 payload length.
    ByteWriter w(kMsgHeaderSize + 13 + n);
    w.header(MsgType::VoiceFrame);
    w.u64(m.speaker_id);
    w.u16(m.seq);
    w.u8(m.flags);
    w.u16(static_cast<uint16_t>(n));
    w.bytes(m.payload.data(), n);
    return w.take();
}

bool deserialize_voice_frame(const uint8_t* data, size_t len, VoiceFrameMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::VoiceFrame)) return false;
    out.speaker_id = r.u64();
    out.seq = r.u16();
    out.flags = r.u8();
    const uint16_t n = r.u16();
    // Checked before sizing the payload, so a hostile length never allocates.
    if (n > kVoicePayloadMax || !r.has(n)) return false;
    // Resizing also drops whatever an earlier frame left in a reused out, so the payload is
    // exactly n bytes long.
    out.payload.resize(n);
    if (n > 0) r.bytes(out.payload.data(), n);  // an empty vector may have no storage to copy into
    return r.ok;
}

// ---- Emote wheel -----------------------------------------------------------

const char* rattle_emote_label(RattleEmoteKind e) {
    const uint8_t i = static_cast<uint8_t>(e);
    // The result is never null: None finds the empty string in the table, and a value such as 7,
    // cast from a raw byte, gets one here.
    return i < kRattleEmoteCount ? kRattleEmoteLabels[i] : "";
}

std::vector<uint8_t> serialize_emote_wheel(const EmoteWheelMsg& m) {
    ByteWriter w(kEmoteWheelBytes);
    w.header(MsgType::EmoteWheel);
    w.u8(static_cast<uint8_t>(m.emote));
    return w.take();
}

bool deserialize_emote_wheel(const uint8_t* data, size_t len, EmoteWheelMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::EmoteWheel)) return false;
    const uint8_t e = r.u8();
    // The enum is set only after both checks, so a failed read leaves out.emote as it was. A byte
    // of 6 passes and 7 is refused.
    if (!r.ok || e >= kRattleEmoteCount) return false;
    out.emote = static_cast<RattleEmoteKind>(e);
    return true;
}

// ---- Shanty instruments ----------------------------------------------------

std::vector<uint8_t> serialize_shanty_action(const ShantyActionMsg& m) {
    ByteWriter w(kShantyActionBytes);
    w.header(MsgType::ShantyAction);
    w.u8(static_cast<uint8_t>(m.instrument));
    w.u8(m.cycle);
    return w.take();
}

bool deserialize_shanty_action(const uint8_t* data, size_t len, ShantyActionMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::ShantyAction)) return false;
    const uint8_t i = r.u8();
    // Checked before the cast, so out.instrument holds one of the five named values. If the cycle
    // byte is then missing, the instrument has already been changed although the result is false.
    if (!r.ok || i >= kShantyInstrumentCount) return false;
    out.instrument = static_cast<ShantyInstrument>(i);
    out.cycle = r.u8();
    return r.ok;
}

// ---- Chat ------------------------------------------------------------------


std::vector<uint8_t> serialize_chat_send(const ChatSendMsg& m) {
    // An upper bound: 3 bytes of channel and die size, 2 string lengths and both texts at their
    // longest, 264 with the header. Shorter texts make a shorter message.
    ByteWriter w(kMsgHeaderSize + 3 + 2 + kChatNameMax + kChatSendTextMax);
    w.header(MsgType::ChatSend);
    w.u8(static_cast<uint8_t>(m.channel));
    w.u16(m.roll_sides);
    w.str(m.target_name, kChatNameMax);
    w.str(m.text, kChatSendTextMax);
    return w.take();
}

bool deserialize_chat_send(const uint8_t* data, size_t len, ChatSendMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::ChatSend)) return false;
    const uint8_t channel = r.u8();
    // A byte of 13 or more is refused, not folded, since folding would put the line on a different
    // channel.
    if (channel >= kChatChannelCount) return false;
    out.channel = static_cast<ChatChannel>(channel);
    // Passed on exactly as sent, 0 included; no range is applied to the die size at this level.
    out.roll_sides = r.u16();
    out.target_name = r.str(kChatNameMax);
    if (r.refused) return false;
    out.text = r.str(kChatSendTextMax);
    return r.ok;
}

std::vector<uint8_t> serialize_chat_relay(const ChatRelayMsg& m) {
    // 30 = 1 channel + 1 flags + 3 x 8 ids + 2 x 2 roll fields, and 3 is one length byte for each
    // string.
    ByteWriter w(kMsgHeaderSize + 30 + 3 + kChatNameMax + kChatTagMax + kChatRelayTextMax);
    w.header(MsgType::ChatRelay);
    w.u8(static_cast<uint8_t>(m.channel));
    w.u8(m.flags);
    w.u64(m.sender_id);
    w.u64(m.sender_entity_id);
    w.u64(m.sender_region_id);
    w.u16(m.roll_result);
    w.u16(m.roll_sides);
    w.str(m.sender_name, kChatNameMax);
    w.str(m.sender_tag, kChatTagMax);
    w.str(m.text, kChatRelayTextMax);
    return w.take();
}

bool deserialize_chat_relay(const uint8_t* data, size_t len, ChatRelayMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::ChatRelay)) return false;
    const uint8_t channel = r.u8();
    if (channel >= kChatChannelCount) return false;
    out.channel = static_cast<ChatChannel>(channel);
    out.flags = r.u8();
    out.sender_id = r.u64();
    out.sender_entity_id = r.u64();
    out.sender_region_id = r.u64();
    out.roll_result = r.u16();
    out.roll_sides = r.u16();
    out.sender_name = r.str(kChatNameMax);
    // Each string but the last is checked before the next is read, so a refused name leaves the
    // tag and text untouched.
    if (r.refused) return false;
    out.sender_tag = r.str(kChatTagMax);
    if (r.refused) return false;
    out.text = r.str(kChatRelayTextMax);
    return r.ok;
}

// ---- Crew ------------------------------------------------------------------

std::vector<uint8_t> serialize_crew_action(const CrewActionMsg& m) {
    // 3 = action byte + two string lengths; 20 = 4 crew id + 2 x 8 for the region and extra ids.
    ByteWriter w(kMsgHeaderSize + 3 + kCrewCodeMax + kCrewNoteMax + 20);
    w.header(MsgType::CrewAction);
    w.u8(static_cast<uint8_t>(m.action));
    w.str(m.code, kCrewCodeMax);
    w.str(m.note, kCrewNoteMax);
    w.u32(m.crew_id);
    w.u64(m.region_id);
    w.u64(m.extra_id);
    return w.take();
}

bool deserialize_crew_action(const uint8_t* data, size_t len, CrewActionMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::CrewAction)) return false;
    const uint8_t action = r.u8();
    if (action >= kCrewActionCount) return false;
    out.action = static_cast<CrewActionKind>(action);
    out.code = r.str(kCrewCodeMax);
    if (r.refused) return false;
    out.note = r.str(kCrewNoteMax);
    if (r.refused) return false;
    // These numbers follow two strings, so their offset varies: with a 6-byte code and an empty
    // note, crew_id starts at 7 + 1 + 7 + 1 = byte 16.
    out.crew_id = r.u32();
    out.region_id = r.u64();
    out.extra_id = r.u64();
    return r.ok;
}

// ---- Player report ---------------------------------------------------------

std::vector<uint8_t> serialize_player_report(const PlayerReportMsg& m) {
    // 10 = 8 player id + 2 string lengths.
    ByteWriter w(kMsgHeaderSize + 10 + kChatNameMax + kReportReasonMax);
    w.header(MsgType::PlayerReport);
    w.u64(m.reported_player_id);
    w.str(m.reported_name, kChatNameMax);
    w.str(m.reason, kReportReasonMax);
    return w.take();
}

bool deserialize_player_report(const uint8_t* data, size_t len, PlayerReportMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::PlayerReport)) return false;
    out.reported_player_id = r.u64();
    out.reported_name = r.str(kChatNameMax);
    if (r.refused) return false;
    out.reason = r.str(kReportReasonMax);
    return r.ok;
}

}  // namespace tw
