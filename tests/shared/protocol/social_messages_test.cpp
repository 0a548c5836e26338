/*
 * Round-trips social messages through their serialize and deserialize pairs, then damages the
 * encoded bytes to pin down what the decoders refuse. The two sides treat excess differently: an
 * encoder cuts over-long text or payload to its cap and still sends, while a decoder refuses a
 * length above the cap. Refusal cases usually patch one byte of a message that was valid and
 * supply the bytes its new length calls for, so that the patch alone causes the failure. The
 * patches use hand-computed body offsets, so they must follow changes in field order or width. The
 * last two tests hand the decoders to shared fuzz and cap helpers.
 */
#include "shared/protocol/social_messages.h"

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

// Body offsets behind the seven-byte header.
constexpr size_t kBodySocialMessages = kMsgHeaderSize;

template <typename Msg, typename Dec>
bool decodes(const std::vector<uint8_t>& b, Dec dec, Msg& out) {
    return dec(b.data(), b.size(), out);
}

// Ping and pong share one record and one body layout, so the kind byte in the header is all that
// tells them apart. The kind passed to the decoder must agree with that byte.
TEST(PingPong, EchoAndKindCheck) {
    const PingPongMsg ping{0xCAFEF00Du, 0};
    const std::vector<uint8_t> b = serialize_ping_pong(MsgType::Ping, ping);
    // Seven header bytes, four for stamp and two for rtt_ms make 13.
    ASSERT_EQ(b.size(), kPingPongBytes);
    EXPECT_EQ(b[6], static_cast<uint8_t>(MsgType::Ping));

    PingPongMsg got;
    ASSERT_TRUE(deserialize_ping_pong(MsgType::Ping, b.data(), b.size(), got));
    EXPECT_EQ(got.stamp, ping.stamp);
    EXPECT_EQ(got.rtt_ms, 0);

    // The pong echoes the same six body bytes.
    const std::vector<uint8_t> pong = serialize_ping_pong(MsgType::Pong, got);
    EXPECT_EQ(pong[6], static_cast<uint8_t>(MsgType::Pong));
    EXPECT_TRUE(std::equal(b.begin() + kBodySocialMessages, b.end(), pong.begin() + kBodySocialMessages));

    // Starts from nonzero values that differ from the ping, so a decoder that returned true
    // without storing stamp would be noticed.
    PingPongMsg echoed{1, 2};
    ASSERT_TRUE(deserialize_ping_pong(MsgType::Pong, pong.data(), pong.size(), echoed));
    EXPECT_EQ(echoed.stamp, ping.stamp);

    // A ping given to the pong decoder fails and leaves the record untouched.
    PingPongMsg untouched{5, 6};
    EXPECT_FALSE(deserialize_ping_pong(MsgType::Pong, b.data(), b.size(), untouched));
    EXPECT_EQ(untouched.stamp, 5u);
    // A decoder asked for any other kind refuses, even when the header matches it.
    std::vector<uint8_t> as_event = b;
    // Byte 6 is the kind, the last byte of the header. Patching it makes header and request agree,
    // so the refusal can only come from the requested kind being neither ping nor pong.
    as_event[6] = static_cast<uint8_t>(MsgType::CombatEvent);
    EXPECT_FALSE(deserialize_ping_pong(MsgType::CombatEvent, as_event.data(), as_event.size(), got));
    // An encoder asked for another kind still makes a ping.
    EXPECT_EQ(serialize_ping_pong(MsgType::Welcome, ping), b);

    // 9999 is 0x270F, so both bytes of rtt_ms have to survive the trip; the zero used above could
    // not show a lost or swapped byte.
    const PingPongMsg full{7, 9999};
    const std::vector<uint8_t> fb = serialize_ping_pong(MsgType::Ping, full);
    ASSERT_TRUE(deserialize_ping_pong(MsgType::Ping, fb.data(), fb.size(), got));
    EXPECT_EQ(got.rtt_ms, 9999);
    // The message has a fixed size, so a single missing byte cuts rtt_ms in half and must be
    // refused.
    EXPECT_FALSE(deserialize_ping_pong(MsgType::Ping, fb.data(), fb.size() - 1, got));
}

// The body is one signal type byte, a label behind a one-byte length, and a payload behind a
// two-byte length. An odd signal type is folded into range, but an odd length is refused, because
// a wrong length would shift everything read after it.
TEST(RtcSignal, RoundTripFoldAndCaps) {
    RtcSignalMsg m;
    m.signal_type = 2;
    m.label = "data";
    // 8192 is exactly the payload cap, so this round trip also proves that the limit itself is
    // allowed.
    m.payload = std::string(8192, 'p');
    std::vector<uint8_t> b = serialize_rtc_signal(m);
    RtcSignalMsg out;
    ASSERT_TRUE(deserialize_rtc_signal(b.data(), b.size(), out));
    EXPECT_EQ(out.signal_type, 2);
    EXPECT_EQ(out.label, "data");
    EXPECT_EQ(out.payload, m.payload);

    b[kBodySocialMessages] = 5;  // folds to 2
    out = {};
    ASSERT_TRUE(deserialize_rtc_signal(b.data(), b.size(), out));
    EXPECT_EQ(out.signal_type, 2);

    // Over-long texts are cut on write to what the reader accepts.
    m.label = std::string(70, 'l');
    m.payload = std::string(9000, 'q');
    b = serialize_rtc_signal(m);
    ASSERT_TRUE(deserialize_rtc_signal(b.data(), b.size(), out));
    EXPECT_EQ(out.label.size(), kRtcLabelMax);
    EXPECT_EQ(out.payload.size(), kRtcPayloadMax);

    // A payload length of 8193 fails even with every byte present.
    const size_t len_at = kBodySocialMessages + 1 + 1 + kRtcLabelMax;
    // The length is stored low byte first: 0x01 then 0x20 reads as 0x2001, which is 8193. The byte
    // pushed below brings the payload up to that size.
    b[len_at] = 0x01;
    b[len_at + 1] = 0x20;
    b.push_back('q');
    EXPECT_FALSE(deserialize_rtc_signal(b.data(), b.size(), out));
    // A label length of 65 fails.
    b = serialize_rtc_signal(RtcSignalMsg{0, std::string(64, 'l'), ""});
    b[kBodySocialMessages + 1] = 65;
    // The extra letter goes in right behind the length byte, so all 65 label bytes exist and the
    // payload length still sits where the reader would look for it. Without it the decode could
    // fail from misalignment instead of the label cap.
    b.insert(b.begin() + kBodySocialMessages + 2, 'l');
    EXPECT_FALSE(deserialize_rtc_signal(b.data(), b.size(), out));
}

// The body is a single text behind a one-byte length. Fifty letters are cut to 48 on write, while
// a received length of 49 is refused.
TEST(EmoteBark, CapAndRefusal) {
    std::vector<uint8_t> b = serialize_emote_bark(EmoteBarkMsg{std::string(50, 'b')});
    EmoteBarkMsg out;
    ASSERT_TRUE(deserialize_emote_bark(b.data(), b.size(), out));
    EXPECT_EQ(out.text, std::string(48, 'b'));
    b[kBodySocialMessages] = 49;
    b.push_back('b');
    EXPECT_FALSE(deserialize_emote_bark(b.data(), b.size(), out));
    const std::vector<uint8_t> empty = serialize_emote_bark(EmoteBarkMsg{});
    EXPECT_TRUE(deserialize_emote_bark(empty.data(), empty.size(), out));
    // An empty bark is the header plus a zero length byte. Dropping that byte leaves no length to
    // read, which differs from a length of zero and must fail.
    EXPECT_FALSE(deserialize_emote_bark(empty.data(), empty.size() - 1, out));
}

// The body starts with 11 fixed bytes: eight for speaker_id, two for seq and one for flags. A
// two-byte payload length follows, which makes the 13 added in the size check below.
TEST(VoiceFrame, RoundTripAndPayloadCap) {
    VoiceFrameMsg m;
    m.speaker_id = 0x1122334455667788ull;
    m.seq = 65535;
    m.flags = kVoiceFlagCrew;
    // The values wrap at 256 but neighbours always differ, so a payload that was shifted or cut at
    // the wrong end would not match the first 320 bytes.
    for (int i = 0; i < 400; ++i) m.payload.push_back(static_cast<uint8_t>(i * 7));
    std::vector<uint8_t> b = serialize_voice_frame(m);
    EXPECT_EQ(b.size(), kBodySocialMessages + 13 + kVoicePayloadMax);
    VoiceFrameMsg out;
    ASSERT_TRUE(deserialize_voice_frame(b.data(), b.size(), out));
    EXPECT_EQ(out.speaker_id, m.speaker_id);
    EXPECT_EQ(out.seq, m.seq);
    EXPECT_EQ(out.flags, m.flags);
    EXPECT_EQ(out.payload, std::vector<uint8_t>(m.payload.begin(), m.payload.begin() + 320));

    // A length of 321 fails at once, even with the bytes present.
    const size_t len_at = kBodySocialMessages + 11;
    // 0x41 then 0x01 reads as 0x0141, or 321, one more than the cap. The pushed zero supplies the
    // 321st payload byte.
    b[len_at] = 0x41;
    b[len_at + 1] = 0x01;
    b.push_back(0);
    EXPECT_FALSE(deserialize_voice_frame(b.data(), b.size(), out));
    // A length above the bytes that follow fails; so does a huge length.
    b[len_at] = 0x40;
    EXPECT_FALSE(deserialize_voice_frame(b.data(), b.size() - 2, out));
    b[len_at] = 0xFF;
    b[len_at + 1] = 0xFF;
    EXPECT_FALSE(deserialize_voice_frame(b.data(), b.size(), out));

    // An empty frame is a valid message (the server drops it later).
    const std::vector<uint8_t> e = serialize_voice_frame(VoiceFrameMsg{});
    ASSERT_TRUE(deserialize_voice_frame(e.data(), e.size(), out));
    EXPECT_TRUE(out.payload.empty());
    // Taking one byte from an empty frame removes half of its two-byte length.
    EXPECT_FALSE(deserialize_voice_frame(e.data(), e.size() - 1, out));
}

TEST(EmoteWheelAndShanty, FixedSizesAndRefusals) {
    // Each row gives the raw body bytes to put behind a valid header and whether the decoder
    // should accept them. Raw bytes allow values and lengths that the encoder would not produce
    // from a normal record.
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        bool ok;
    };
    const Case wheel[] = {
        {"emote 0", {0}, true},
        {"emote 6", {6}, true},
        {"emote 7 fails", {7}, false},
        {"emote 255 fails", {255}, false},
        {"no emote byte fails", {}, false},
    };
    for (const Case& c : wheel) {
        std::vector<uint8_t> b = serialize_emote_wheel(EmoteWheelMsg{});
        ASSERT_EQ(b.size(), kEmoteWheelBytes);
        // Shrinking to the header keeps the right magic, version and kind, so the row's body alone
        // decides the result.
        b.resize(kBodySocialMessages);
        b.insert(b.end(), c.body.begin(), c.body.end());
        EmoteWheelMsg out;
        EXPECT_EQ(deserialize_emote_wheel(b.data(), b.size(), out), c.ok) << c.name;
        // The fields are compared for accepted rows only. This also keeps c.body[0] from being
        // read in the row whose body is empty.
        if (c.ok) {
            EXPECT_EQ(static_cast<uint8_t>(out.emote), c.body[0]) << c.name;
        }
    }
    // Only the instrument has an upper bound here: 4 is accepted and 5 is refused, while cycle 9
    // comes through unchanged.
    const Case shanty[] = {
        {"instrument 4, cycle 0", {4, 0}, true},
        {"instrument 0, cycle 9", {0, 9}, true},
        {"instrument 5 fails", {5, 0}, false},
        {"missing cycle fails", {4}, false},
        {"empty body fails", {}, false},
    };
    for (const Case& c : shanty) {
        std::vector<uint8_t> b = serialize_shanty_action(ShantyActionMsg{});
        ASSERT_EQ(b.size(), kShantyActionBytes);
        b.resize(kBodySocialMessages);
        b.insert(b.end(), c.body.begin(), c.body.end());
        ShantyActionMsg out;
        EXPECT_EQ(deserialize_shanty_action(b.data(), b.size(), out), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(static_cast<uint8_t>(out.instrument), c.body[0]) << c.name;
            EXPECT_EQ(out.cycle, c.body[1]) << c.name;
        }
    }

    // The rows above replaced the encoded body, so they say nothing about what the encoders write.
    // These two round trips use chosen field values to cover that side.
    const std::vector<uint8_t> w = serialize_emote_wheel(EmoteWheelMsg{RattleEmoteKind::NeedBoneMender});
    EmoteWheelMsg wo;
    ASSERT_TRUE(deserialize_emote_wheel(w.data(), w.size(), wo));
    EXPECT_EQ(wo.emote, RattleEmoteKind::NeedBoneMender);
    const std::vector<uint8_t> s = serialize_shanty_action(ShantyActionMsg{ShantyInstrument::HurdyGurdy, 1});
    ShantyActionMsg so;
    ASSERT_TRUE(deserialize_shanty_action(s.data(), s.size(), so));
    EXPECT_EQ(so.instrument, ShantyInstrument::HurdyGurdy);
    EXPECT_EQ(so.cycle, 1);
}

// Values without a label give an empty string, not a null pointer; EXPECT_STREQ tells the two
// apart. 7 is the first value past the highest one that the wheel decoder accepts.
TEST(EmoteWheel, Labels) {
    EXPECT_STREQ(rattle_emote_label(RattleEmoteKind::None), "");
    EXPECT_STREQ(rattle_emote_label(RattleEmoteKind::BoardersStarboard), "Boarders Starboard!");
    EXPECT_STREQ(rattle_emote_label(RattleEmoteKind::JawRattleTaunt), "Jaw-Rattle Taunt!");
    EXPECT_STREQ(rattle_emote_label(static_cast<RattleEmoteKind>(7)), "");
}

// The body holds three fixed bytes, channel first and then roll_sides, followed by the target name
// and the text, each behind a one-byte length.
TEST(ChatSend, RoundTripChannelsAndCaps) {
    ChatSendMsg m;
    m.channel = ChatChannel::Whisper;
    m.roll_sides = 20;
    m.target_name = "Marrowgrin";
    m.text = "meet at the docks";
    std::vector<uint8_t> b = serialize_chat_send(m);
    ChatSendMsg out;
    ASSERT_TRUE(deserialize_chat_send(b.data(), b.size(), out));
    EXPECT_EQ(out.channel, m.channel);
    EXPECT_EQ(out.roll_sides, 20);
    EXPECT_EQ(out.target_name, m.target_name);
    EXPECT_EQ(out.text, m.text);

    // The channel is the first body byte. 12 is the highest value accepted and 13 is refused, not
    // folded as the RTC signal type is.
    b[kBodySocialMessages] = 12;
    EXPECT_TRUE(deserialize_chat_send(b.data(), b.size(), out));
    EXPECT_EQ(out.channel, ChatChannel::Styled);
    b[kBodySocialMessages] = 13;
    // A separate record with a known text shows that a refused message does not overwrite the
    // caller's data.
    ChatSendMsg untouched;
    untouched.text = "keep";
    EXPECT_FALSE(deserialize_chat_send(b.data(), b.size(), untouched));
    EXPECT_EQ(untouched.text, "keep");

    m.target_name = std::string(40, 't');
    m.text = std::string(300, 'x');
    b = serialize_chat_send(m);
    ASSERT_TRUE(deserialize_chat_send(b.data(), b.size(), out));
    EXPECT_EQ(out.target_name.size(), kChatNameMax);
    EXPECT_EQ(out.text, std::string(220, 'x'));
    // The target name has been cut to 32 bytes, so the text length lies at 7 + 3 + 1 + 32 = 43.
    // The text is the last field, so one pushed byte is enough to back the length of 221.
    const size_t text_len_at = kBodySocialMessages + 3 + 1 + kChatNameMax;
    b[text_len_at] = 221;
    b.push_back('x');
    EXPECT_FALSE(deserialize_chat_send(b.data(), b.size(), out));
    // The size passed equals the offset of the text length, so the buffer ends right after the
    // target name.
    EXPECT_FALSE(deserialize_chat_send(b.data(), text_len_at, out));  // text length missing
}

// Distinct numbers in the id and roll fields make swapped fields show up. The name, tag and text
// follow the fixed fields, each with its own cap.
TEST(ChatRelay, RoundTripAndTagCap) {
    ChatRelayMsg m;
    m.channel = ChatChannel::Roll;
    m.flags = kChatRelayEcho | kChatRelayBubble;
    m.sender_id = 11;
    m.sender_entity_id = 22;
    m.sender_region_id = 33;
    m.roll_result = 17;
    m.roll_sides = 20;
    m.sender_name = "Ossuary Jack";
    m.sender_tag = "BONESX";
    // Ten letters over the cap, so the same round trip also shows the cut to 240.
    m.text = std::string(250, 'r');
    std::vector<uint8_t> b = serialize_chat_relay(m);
    ChatRelayMsg out;
    ASSERT_TRUE(deserialize_chat_relay(b.data(), b.size(), out));
    EXPECT_EQ(out.channel, m.channel);
    EXPECT_EQ(out.flags, m.flags);
    EXPECT_EQ(out.sender_id, 11u);
    EXPECT_EQ(out.sender_entity_id, 22u);
    EXPECT_EQ(out.sender_region_id, 33u);
    EXPECT_EQ(out.roll_result, 17);
    EXPECT_EQ(out.roll_sides, 20);
    EXPECT_EQ(out.sender_name, m.sender_name);
    EXPECT_EQ(out.sender_tag, "BONESX");
    EXPECT_EQ(out.text, std::string(240, 'r'));

    m.sender_tag = "SEVENXX";
    m.text = "hi";
    b = serialize_chat_relay(m);
    ASSERT_TRUE(deserialize_chat_relay(b.data(), b.size(), out));
    EXPECT_EQ(out.sender_tag, "SEVENX");
    // Thirty fixed body bytes come before the name's length byte, and the name has 12 letters, so
    // the tag length lies at 7 + 30 + 1 + 12 = 50. The assertion below confirms the offset before
    // the byte is patched.
    const size_t tag_len_at = kBodySocialMessages + 30 + 1 + m.sender_name.size();
    ASSERT_EQ(b[tag_len_at], 6);
    b[tag_len_at] = 7;
    // Supplies the seventh tag byte in place, so the text behind it stays aligned and the tag cap
    // is what fails.
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(tag_len_at) + 1, 'X');
    EXPECT_FALSE(deserialize_chat_relay(b.data(), b.size(), out));

    b = serialize_chat_relay(m);
    b[kBodySocialMessages] = 13;
    EXPECT_FALSE(deserialize_chat_relay(b.data(), b.size(), out));
    b[kBodySocialMessages] = 11;
    EXPECT_TRUE(deserialize_chat_relay(b.data(), b.size(), out));
    // The text length still says 2 but only one letter is left.
    EXPECT_FALSE(deserialize_chat_relay(b.data(), b.size() - 1, out));
}

// The encoder's cuts fall on character boundaries: a name, a tag or a line
// cut to its cap never ends inside a multi-byte character.
TEST(ChatRelay, CutsKeepCharactersWhole) {
    ChatRelayMsg m;
    m.channel = ChatChannel::World;
    // A plain cut at 32 would keep the first byte of the two-byte character. Backing up to its
    // start leaves 31.
    m.sender_name = std::string(31, 'n') + "\xC3\xA9";      // 33 bytes, cap 32
    // Six bytes would end one byte into the three-byte character, so the tag falls back to five.
    m.sender_tag = "Rogue\xE2\x80\x94";                    // 8 bytes, cap 6
    // Two of the character's four bytes would fit below 240; both are given up and 238 remain.
    m.text = std::string(238, 't') + "\xF0\x9F\x92\x80";  // 242 bytes, cap 240
    const std::vector<uint8_t> b = serialize_chat_relay(m);
    ChatRelayMsg out;
    ASSERT_TRUE(deserialize_chat_relay(b.data(), b.size(), out));
    EXPECT_EQ(out.sender_name, std::string(31, 'n'));
    EXPECT_EQ(out.sender_tag, "Rogue");
    EXPECT_EQ(out.text, std::string(238, 't'));
    ChatSendMsg send;
    // Here two of three bytes would fit, so the name drops from 33 to 30 bytes, not 32.
    send.target_name = std::string(30, 'w') + "\xE2\x80\x94";  // 33 bytes, cap 32
    send.text = std::string(219, 's') + "\xC3\xA9";             // 221 bytes, cap 220
    const std::vector<uint8_t> sb = serialize_chat_send(send);
    ChatSendMsg sent;
    ASSERT_TRUE(deserialize_chat_send(sb.data(), sb.size(), sent));
    EXPECT_EQ(sent.target_name, std::string(30, 'w'));
    EXPECT_EQ(sent.text, std::string(219, 's'));
}

// The action byte comes first, then the code and the note behind one-byte lengths, then the three
// ids. As the ids come last, a wrong text length would move them all.
TEST(CrewAction, RoundTripAndRefusals) {
    CrewActionMsg m;
    m.action = CrewActionKind::Answer;
    m.code = "K7QX2M";
    m.note = std::string(70, 'n');
    m.crew_id = 0xA0B0C0D0u;
    m.region_id = 9;
    m.extra_id = 3;
    std::vector<uint8_t> b = serialize_crew_action(m);
    CrewActionMsg out;
    ASSERT_TRUE(deserialize_crew_action(b.data(), b.size(), out));
    EXPECT_EQ(out.action, CrewActionKind::Answer);
    EXPECT_EQ(out.code, "K7QX2M");
    EXPECT_EQ(out.note, std::string(64, 'n'));
    EXPECT_EQ(out.crew_id, m.crew_id);
    EXPECT_EQ(out.region_id, 9u);
    EXPECT_EQ(out.extra_id, 3u);

    EXPECT_FALSE(deserialize_crew_action(b.data(), b.size() - 1, out));  // extra_id cut short
    // The action is range-checked, and 5 is refused.
    b[kBodySocialMessages] = 5;
    EXPECT_FALSE(deserialize_crew_action(b.data(), b.size(), out));

    m.code = std::string(20, 'C');
    b = serialize_crew_action(m);
    ASSERT_TRUE(deserialize_crew_action(b.data(), b.size(), out));
    EXPECT_EQ(out.code.size(), kCrewCodeMax);
    // The code was cut to 16 letters, so its length byte goes from 16 to 17. The letter inserted
    // next keeps the note and the ids in step with that length.
    b[kBodySocialMessages + 1] = 17;
    b.insert(b.begin() + kBodySocialMessages + 2, 'C');
    EXPECT_FALSE(deserialize_crew_action(b.data(), b.size(), out));

    // Pins the defaults of a new record: a caller that sets nothing asks to join by code in region
    // 1, not region 0.
    const CrewActionMsg d;
    EXPECT_EQ(d.action, CrewActionKind::JoinByCode);
    EXPECT_EQ(d.region_id, 1u);
}

TEST(PlayerReport, RoundTripAndCaps) {
    PlayerReportMsg m;
    // All 64 bits are set, so an id narrowed anywhere on the way would come back different.
    m.reported_player_id = 0xFFFFFFFFFFFFFFFFull;
    m.reported_name = std::string(33, 'n');
    m.reason = std::string(170, 'r');
    std::vector<uint8_t> b = serialize_player_report(m);
    PlayerReportMsg out;
    ASSERT_TRUE(deserialize_player_report(b.data(), b.size(), out));
    EXPECT_EQ(out.reported_player_id, m.reported_player_id);
    EXPECT_EQ(out.reported_name, std::string(32, 'n'));
    EXPECT_EQ(out.reason, std::string(160, 'r'));
    // Eight id bytes, the name's length byte and the 32 bytes left of the name come before the
    // reason length. The reason ends the message, so its 161st byte can simply be pushed.
    const size_t reason_len_at = kBodySocialMessages + 8 + 1 + 32;
    b[reason_len_at] = 161;
    b.push_back('r');
    EXPECT_FALSE(deserialize_player_report(b.data(), b.size(), out));
}

// The decode results are dropped on purpose, since damaged input may be accepted or refused. The
// test is about the decoders getting through such input at all.
TEST(SocialFuzz, HostileInput) {
    // Wraps a decoder in the two-argument form used by the fuzz helper. The seeds are valid
    // encoded messages of the kind under test.
    auto run = [](std::vector<std::vector<uint8_t>> seeds, auto decode) {
        testing::fuzz_decoder(seeds, [&](const uint8_t* d, size_t n) { decode(d, n); });
    };
    run({serialize_ping_pong(MsgType::Ping, {1, 2})}, [](const uint8_t* d, size_t n) {
        PingPongMsg o;
        (void)deserialize_ping_pong(MsgType::Ping, d, n, o);
    });
    // Pong needs its own run, because the decoder is told which kind to expect and would turn down
    // a ping seed at the header.
    run({serialize_ping_pong(MsgType::Pong, {1, 2})}, [](const uint8_t* d, size_t n) {
        PingPongMsg o;
        (void)deserialize_ping_pong(MsgType::Pong, d, n, o);
    });
    // A payload of 300 bytes needs both bytes of its length, as 300 is 0x012C.
    run({serialize_rtc_signal({1, "label", std::string(300, 'p')})}, [](const uint8_t* d, size_t n) {
        RtcSignalMsg o;
        (void)deserialize_rtc_signal(d, n, o);
    });
    run({serialize_emote_bark({"Yarr!"})}, [](const uint8_t* d, size_t n) {
        EmoteBarkMsg o;
        (void)deserialize_emote_bark(d, n, o);
    });
    run({serialize_voice_frame({5, 6, 1, std::vector<uint8_t>(320, 0x7F)})}, [](const uint8_t* d, size_t n) {
        VoiceFrameMsg o;
        (void)deserialize_voice_frame(d, n, o);
    });
    run({serialize_emote_wheel({RattleEmoteKind::Help})}, [](const uint8_t* d, size_t n) {
        EmoteWheelMsg o;
        (void)deserialize_emote_wheel(d, n, o);
    });
    run({serialize_shanty_action({ShantyInstrument::BoneFlute, 1})}, [](const uint8_t* d, size_t n) {
        ShantyActionMsg o;
        (void)deserialize_shanty_action(d, n, o);
    });
    run({serialize_chat_send({ChatChannel::Whisper, 6, "target", "hello there"})}, [](const uint8_t* d, size_t n) {
        ChatSendMsg o;
        (void)deserialize_chat_send(d, n, o);
    });
    // The fields are filled by position, so this list has to follow the declaration order of
    // ChatRelayMsg.
    run({serialize_chat_relay({ChatChannel::Say, 3, 1, 2, 3, 4, 5, "name", "TAG", "text"})},
        [](const uint8_t* d, size_t n) {
            ChatRelayMsg o;
            (void)deserialize_chat_relay(d, n, o);
        });
    run({serialize_crew_action({CrewActionKind::Answer, "ABC234", "note", 1, 2, 3})}, [](const uint8_t* d, size_t n) {
        CrewActionMsg o;
        (void)deserialize_crew_action(d, n, o);
    });
    run({serialize_player_report({9, "Grub", "Abusive chat"})}, [](const uint8_t* d, size_t n) {
        PlayerReportMsg o;
        (void)deserialize_player_report(d, n, o);
    });
}

// Each row names one capped field, its cap, the member and the encoder; the decoder is given once
// per message type. A new capped field needs a row here to be covered.
TEST(SocialCaps, EveryTextAndPayloadAtAndOverItsCap) {
    using testing::text_row;
    // The 2 at the end of the payload row matches its two-byte length; the label has a one-byte
    // length and leaves that argument out.
    testing::expect_cap_rows<RtcSignalMsg>(
        {text_row<RtcSignalMsg>("rtc label", kRtcLabelMax, &RtcSignalMsg::label, serialize_rtc_signal),
         text_row<RtcSignalMsg>("rtc payload", kRtcPayloadMax, &RtcSignalMsg::payload, serialize_rtc_signal, 2)},
        deserialize_rtc_signal);
    testing::expect_cap_rows<EmoteBarkMsg>(
        {text_row<EmoteBarkMsg>("bark text", kEmoteBarkTextMax, &EmoteBarkMsg::text, serialize_emote_bark)},
        deserialize_emote_bark);
    testing::expect_cap_rows<VoiceFrameMsg>(
        {testing::list_row<VoiceFrameMsg, uint8_t>("voice payload", kVoicePayloadMax, &VoiceFrameMsg::payload,
                                                   testing::kCapFill, serialize_voice_frame, 2)},
        deserialize_voice_frame);
    // Base record for both chat rows. The 1 before it in each row has to be written out, since it
    // comes ahead of the record in the argument list.
    ChatSendMsg send;
    send.channel = ChatChannel{1};
    testing::expect_cap_rows<ChatSendMsg>(
        {text_row<ChatSendMsg>("whisper target", kChatNameMax, &ChatSendMsg::target_name, serialize_chat_send, 1, send),
         text_row<ChatSendMsg>("chat text", kChatSendTextMax, &ChatSendMsg::text, serialize_chat_send, 1, send)},
        deserialize_chat_send);
    testing::expect_cap_rows<ChatRelayMsg>(
        {text_row<ChatRelayMsg>("sender name", kChatNameMax, &ChatRelayMsg::sender_name, serialize_chat_relay),
         text_row<ChatRelayMsg>("sender tag", kChatTagMax, &ChatRelayMsg::sender_tag, serialize_chat_relay),
         text_row<ChatRelayMsg>("relay text", kChatRelayTextMax, &ChatRelayMsg::text, serialize_chat_relay)},
        deserialize_chat_relay);
    testing::expect_cap_rows<CrewActionMsg>(
        {text_row<CrewActionMsg>("crew code", kCrewCodeMax, &CrewActionMsg::code, serialize_crew_action),
         text_row<CrewActionMsg>("crew note", kCrewNoteMax, &CrewActionMsg::note, serialize_crew_action)},
        deserialize_crew_action);
    testing::expect_cap_rows<PlayerReportMsg>(
        {text_row<PlayerReportMsg>("reported name", kChatNameMax, &PlayerReportMsg::reported_name,
                                   serialize_player_report),
         text_row<PlayerReportMsg>("report reason", kReportReasonMax, &PlayerReportMsg::reason,
                                   serialize_player_report)},
        deserialize_player_report);
}

}  // namespace
}  // namespace tw
