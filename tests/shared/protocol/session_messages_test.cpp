/*
 * Checks the hello, welcome and client input codecs by round trips, by patching single bytes or
 * floats in a good encoding and by cutting the end off. The patches use offsets that follow the
 * wire order, so a change to the layout of the input message must be matched in the constants
 * below. The tests separate three outcomes for a bad value: folding or clamping it, refusing the
 * message, or replacing it with a neutral value. They also fix which trailing fields may be absent
 * and which must be there.
 */
#include "shared/protocol/session_messages.h"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

// Offsets inside an encoded ClientInput.
constexpr size_t kYawAt = 7 + 16;
// Each offset builds on the one before, so a field added to the message shifts the later ones by
// editing a single line. The four floats start at 23, 27, 31 and 35.
constexpr size_t kPitchAt = kYawAt + 4;
constexpr size_t kRightAt = kPitchAt + 4;
constexpr size_t kForwardAt = kRightAt + 4;
// Skips the last float and the 2-byte buttons: 35 + 4 + 2 = 41.
constexpr size_t kAttackAt = kForwardAt + 4 + 2;
// Thirteen single-byte fields, from attack to aux_trigger_d, come before the callout kind, which
// puts it at 54.
constexpr size_t kCalloutKindAt = kAttackAt + 13;
// One kind byte and the 8-byte target end at 63, the shortest input that decodes. Anything from
// here on may be missing.
constexpr size_t kCalloutTargetEnd = kCalloutKindAt + 1 + 8;
// Seven single bytes lie between the target and the hotbar slot: aux_state_a, rune_stroke,
// aux_state_b and the four aux flags.
constexpr size_t kHotbarAt = kCalloutTargetEnd + 7;
constexpr size_t kHandsAt = kHotbarAt + 1;

// Overwrites four bytes with the float's bit pattern, lowest byte first; 1.0f is 0x3F800000 and
// becomes 00 00 80 3F. Working on the bits lets NaN and infinity through unchanged. There is no
// bounds check, so at + 4 must not exceed the vector's size.
void put_f32_session_messages(std::vector<uint8_t>& b, size_t at, float v) {
    const uint32_t u = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// The 300-character ticket needs both bytes of its u16 length, so a reader that used only the low
// byte would see 44 and fail the comparison.
ClientHelloMsg full_hello() {
    ClientHelloMsg h;
    h.name = "Bonecutter";
    h.loadout = 3;
    h.client_build = "1.4.2-abcdef";
    h.registered = true;
    h.session_ticket = std::string(300, 't');
    h.race = 1;
    return h;
}

// region_id needs more than 32 bits, so a truncated id would be noticed. session_caps is 0x0B,
// within the four bits that survive the codec's mask.
WelcomeMsg full_welcome() {
    WelcomeMsg w;
    w.reserved_a = 1;
    w.region_id = 0xABCDEF0123ull;
    w.arrival_count = 7;
    w.player_id = 42;
    w.skeleton_id = 9001;
    w.reserved_b = 2;
    w.server_build = "srv-9";
    w.tuning.cadence_fps = 12.0f;
    w.tuning.turn_cap_deg_s = 200.0f;
    w.tuning.ruleset = 1;
    w.tuning.arena = ArenaId::WhaleBelly;
    w.tuning.cftp_enabled = false;
    w.anatomy.body_kind = 2;
    w.anatomy.fall_break_fraction = 0.3f;
    w.anatomy.anatomy_flag = false;
    w.procgen = ProcgenDesc{2, 4, 3, 9, 77, 0xFEEDull};
    w.sandbox = true;
    w.session_caps = 0x0B;
    return w;
}

// Values stay within the accepted ranges, because a folded field would break the round trip;
// attack 5, callout_kind 4 and hotbar_slot 8 are each accepted as they are. callout_target is
// wider than 32 bits. Without hands the hand fields keep their defaults, which is also what the
// decoder must leave.
ClientInputMsg full_input(bool hands) {
    ClientInputMsg m;
    m.region_id = 5;
    m.arrival_count = 2;
    m.seq = 1000;
    m.yaw = 1.25f;
    m.pitch = -0.5f;
    m.move_right = 0.25f;
    m.move_forward = -1.0f;
    m.buttons = 0x0685;
    m.attack = 5;
    m.parry = 1;
    m.feint = 1;
    m.kick = 1;
    m.aux_trigger_a = 2;
    m.loadout_switch = 4;
    m.interact = 1;
    m.aux_trigger_b = 3;
    m.cargo_action = 2;
    m.anchor = 1;
    m.sail_step = 255;
    m.weapon_action = 6;
    m.aux_trigger_d = 1;
    m.callout_kind = 4;
    m.callout_target = 0x123456789ull;
    m.aux_state_a = 9;
    m.rune_stroke = 5;
    m.aux_state_b = 1;
    m.aux_flag_a = 1;
    m.aux_flag_b = 2;
    m.aux_flag_c = 3;
    m.aux_flag_d = 4;
    m.hotbar_slot = 8;
    m.climb_grip = 1;
    if (hands) {
        m.hands_present = 1;
        m.hand1_pos = {1, 2, 3};
        m.hand1_dir = {0, 0, 1};
        m.hand1_grip = 0.5f;
        m.hand2_pos = {-1, 2, 3};
        m.hand2_dir = {1, 0, 0};
        m.hand2_grip = 1.0f;
        m.hand_aux = 0.25f;
    }
    return m;
}

TEST(Hello, RoundTripAndFolds) {
    const ClientHelloMsg h = full_hello();
    std::vector<uint8_t> b = serialize_hello(h);
    ClientHelloMsg out;
    ASSERT_TRUE(deserialize_hello(b.data(), b.size(), out));
    EXPECT_EQ(out.name, h.name);
    EXPECT_EQ(out.loadout, h.loadout);
    EXPECT_EQ(out.client_build, h.client_build);
    EXPECT_EQ(out.registered, h.registered);
    EXPECT_EQ(out.session_ticket, h.session_ticket);
    EXPECT_EQ(out.race, 1);

    // Without the trailing race byte: accepted with race 0.
    ClientHelloMsg no_race;
    // Set to 1 first, so the 0 afterwards shows that the decoder wrote the field when its byte was
    // absent.
    no_race.race = 1;
    ASSERT_TRUE(deserialize_hello(b.data(), b.size() - 1, no_race));
    EXPECT_EQ(no_race.race, 0);

    // Race 7 reads 0; loadout 7 reads 2.
    b.back() = 7;
    // The loadout follows the header, the name length and the name: 7 + 1 + 10 = 18 for this
    // hello.
    const size_t loadout_at = 7 + 1 + h.name.size();
    b[loadout_at] = 7;
    ASSERT_TRUE(deserialize_hello(b.data(), b.size(), out));
    EXPECT_EQ(out.race, 0);
    EXPECT_EQ(out.loadout, 2);
}

TEST(Hello, TextLimits) {
    ClientHelloMsg h;
    // Both texts are over their limits, and the writer cuts them instead of failing: 20 characters
    // become 19, and 5000 become 4096.
    h.name = std::string(20, 'n');
    h.session_ticket = std::string(5000, 'k');
    const std::vector<uint8_t> b = serialize_hello(h);
    ClientHelloMsg out;
    ASSERT_TRUE(deserialize_hello(b.data(), b.size(), out));
    EXPECT_EQ(out.name, std::string(19, 'n'));
    EXPECT_EQ(out.session_ticket.size(), 4096u);

    // A received name length of 20 fails.
    std::vector<uint8_t> bad_name = b;
    // Raising the length from 19 to 20 and inserting one more character keeps the rest aligned, so
    // the refusal comes from the limit and not from shifted fields.
    bad_name[7] = 20;
    bad_name.insert(bad_name.begin() + 8, 'n');
    EXPECT_FALSE(deserialize_hello(bad_name.data(), bad_name.size(), out));

    // A received ticket length of 4097 fails, even with every byte present.
    ClientHelloMsg t;
    t.name = "";
    t.client_build = "";
    std::vector<uint8_t> tb = serialize_hello(t);  // header, 0, loadout, 0, reg, u16 0, race
    // With the name and build empty, only four single bytes separate the header from the ticket
    // length, which puts it at 11. The length is stored low byte first, so 4097, or 0x1001, is
    // written as 01 10.
    const size_t len_at = 7 + 1 + 1 + 1 + 1;
    tb[len_at] = 0x01;
    tb[len_at + 1] = 0x10;  // 4097
    tb.insert(tb.begin() + len_at + 2, 4097, 'x');
    EXPECT_FALSE(deserialize_hello(tb.data(), tb.size(), out));
}

TEST(Welcome, RoundTripEveryField) {
    const WelcomeMsg w = full_welcome();
    const std::vector<uint8_t> b = serialize_welcome(w);
    // The server build is the only part of variable length here, and its length byte is already in
    // the minimum size.
    EXPECT_EQ(b.size(), kWelcomeMinBytes + w.server_build.size());
    WelcomeMsg out;
    ASSERT_TRUE(deserialize_welcome(b.data(), b.size(), out));
    EXPECT_EQ(out.reserved_a, w.reserved_a);
    EXPECT_EQ(out.region_id, w.region_id);
    EXPECT_EQ(out.arrival_count, w.arrival_count);
    EXPECT_EQ(out.player_id, w.player_id);
    EXPECT_EQ(out.skeleton_id, w.skeleton_id);
    EXPECT_EQ(out.reserved_b, w.reserved_b);
    EXPECT_EQ(out.server_build, w.server_build);
    EXPECT_EQ(out.tuning.cadence_fps, 12.0f);
    EXPECT_EQ(out.tuning.turn_cap_deg_s, 200.0f);
    EXPECT_EQ(out.tuning.ruleset, 1);
    EXPECT_EQ(out.tuning.arena, ArenaId::WhaleBelly);
    EXPECT_FALSE(out.tuning.cftp_enabled);
    EXPECT_EQ(out.anatomy.body_kind, 2);
    EXPECT_EQ(out.anatomy.fall_break_fraction, 0.3f);
    EXPECT_FALSE(out.anatomy.anatomy_flag);
    EXPECT_EQ(out.procgen, w.procgen);
    EXPECT_TRUE(out.sandbox);
    EXPECT_EQ(out.session_caps, 0x0B);
}

TEST(Welcome, CapsMaskAndMandatoryEnd) {
    WelcomeMsg w;
    // Both sides mask the capabilities to the low four bits: the writer turns 0x3F into 0x0F, and
    // the reader does the same to a patched 0xFF.
    w.session_caps = 0x3F;
    std::vector<uint8_t> b = serialize_welcome(w);
    EXPECT_EQ(b.back(), 0x0F);
    b.back() = 0xFF;
    WelcomeMsg out;
    ASSERT_TRUE(deserialize_welcome(b.data(), b.size(), out));
    EXPECT_EQ(out.session_caps, 0x0F);
    // Unlike the race byte of a hello or the climb grip of an input, this final byte is required,
    // and a welcome without it is refused.
    EXPECT_FALSE(deserialize_welcome(b.data(), b.size() - 1, out));
    // Extra bytes after the last field are ignored.
    b.push_back(0x99);
    EXPECT_TRUE(deserialize_welcome(b.data(), b.size(), out));
}

TEST(ClientInput, RoundTripWithAndWithoutHands) {
    for (bool hands : {false, true}) {
        const ClientInputMsg m = full_input(hands);
        const std::vector<uint8_t> b = serialize_input(m);
        EXPECT_EQ(b.size(), hands ? kClientInputWithHandsBytes : kClientInputBytes);
        ClientInputMsg o;
        ASSERT_TRUE(deserialize_input(b.data(), b.size(), o)) << hands;
        EXPECT_EQ(o.region_id, m.region_id);
        EXPECT_EQ(o.arrival_count, m.arrival_count);
        EXPECT_EQ(o.seq, m.seq);
        EXPECT_EQ(o.yaw, m.yaw);
        EXPECT_EQ(o.pitch, m.pitch);
        EXPECT_EQ(o.move_right, m.move_right);
        EXPECT_EQ(o.move_forward, m.move_forward);
        EXPECT_EQ(o.buttons, m.buttons);
        // Byte fields are compared through two arrays that must list the same fields in the same
        // order. A mismatch then reports its index, so position 0 is attack and position 22 is
        // hands_present. sizeof equals the element count because the elements are single bytes.
        const uint8_t got[] = {o.attack, o.parry, o.feint, o.kick, o.aux_trigger_a, o.loadout_switch,
                               o.interact, o.aux_trigger_b, o.cargo_action, o.anchor, o.sail_step,
                               o.weapon_action, o.aux_trigger_d, o.callout_kind, o.aux_state_a,
                               o.rune_stroke, o.aux_state_b, o.aux_flag_a, o.aux_flag_b, o.aux_flag_c,
                               o.aux_flag_d, o.hotbar_slot, o.hands_present};
        const uint8_t want[] = {m.attack, m.parry, m.feint, m.kick, m.aux_trigger_a, m.loadout_switch,
                                m.interact, m.aux_trigger_b, m.cargo_action, m.anchor, m.sail_step,
                                m.weapon_action, m.aux_trigger_d, m.callout_kind, m.aux_state_a,
                                m.rune_stroke, m.aux_state_b, m.aux_flag_a, m.aux_flag_b, m.aux_flag_c,
                                m.aux_flag_d, m.hotbar_slot, m.hands_present};
        for (size_t i = 0; i < sizeof got; ++i) EXPECT_EQ(got[i], want[i]) << "byte field " << i;
        EXPECT_EQ(o.callout_target, m.callout_target);
        // In the pass without hands these compare default values, which shows that the decoder
        // adds nothing when the hand block is absent.
        EXPECT_EQ(o.hand1_pos, m.hand1_pos);
        EXPECT_EQ(o.hand1_dir, m.hand1_dir);
        EXPECT_EQ(o.hand1_grip, m.hand1_grip);
        EXPECT_EQ(o.hand2_pos, m.hand2_pos);
        EXPECT_EQ(o.hand2_dir, m.hand2_dir);
        EXPECT_EQ(o.hand2_grip, m.hand2_grip);
        EXPECT_EQ(o.hand_aux, m.hand_aux);
        EXPECT_EQ(o.climb_grip, 1);
        EXPECT_EQ(b.back(), 1) << "the climb grip is the last byte";
        // Without the last byte (an older writer) the grip is 0 and the rest stands.
        ClientInputMsg older;
        // One byte short is accepted only because the missing byte is the climb grip; the fields
        // before it must still be read in full.
        ASSERT_TRUE(deserialize_input(b.data(), b.size() - 1, older));
        EXPECT_EQ(older.climb_grip, 0);
        EXPECT_EQ(older.hotbar_slot, m.hotbar_slot);
        EXPECT_EQ(older.hand_aux, m.hand_aux);
    }
}

TEST(ClientInput, FoldsAndRefusals) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        size_t at;       // byte offset to patch
        bool is_float;
        float f;
        uint8_t byte;
        bool ok;
    };
    // A non-finite yaw is tolerated, but a non-finite pitch or movement value refuses the whole
    // message. Finite values out of range are wrapped or clamped, and unknown byte values are
    // replaced. This table checks only acceptance; the resulting values are checked after the
    // loop.
    const Case cases[] = {
        {"yaw 7 wraps", kYawAt, true, 7.0f, 0, true},
        {"yaw -4 wraps", kYawAt, true, -4.0f, 0, true},
        {"yaw nan forgiven", kYawAt, true, nan, 0, true},
        {"yaw inf forgiven", kYawAt, true, inf, 0, true},
        {"pitch clamps", kPitchAt, true, 2.0f, 0, true},
        {"pitch nan refused", kPitchAt, true, nan, 0, false},
        {"forward clamps", kForwardAt, true, -3.0f, 0, true},
        {"right +inf refused", kRightAt, true, inf, 0, false},
        {"forward -inf refused", kForwardAt, true, -inf, 0, false},
        {"attack 9 folds", kAttackAt, false, 0, 9, true},
        {"callout 5 cleared", kCalloutKindAt, false, 0, 5, true},
        {"hotbar 9 none", kHotbarAt, false, 0, 9, true},
    };
    ClientInputMsg base = full_input(false);
    for (const Case& c : cases) {
        // Each case patches a fresh encoding of an accepted input, so one bad value cannot
        // influence the next case.
        std::vector<uint8_t> b = serialize_input(base);
        if (c.is_float) put_f32_session_messages(b, c.at, c.f); else b[c.at] = c.byte;
        ClientInputMsg o;
        EXPECT_EQ(deserialize_input(b.data(), b.size(), o), c.ok) << c.name;
    }
    // EXPECT is used because a gtest ASSERT needs a function that returns void, and this lambda
    // returns the decoded message.
    auto decode_with = [&](size_t at, float f) {
        std::vector<uint8_t> b = serialize_input(base);
        put_f32_session_messages(b, at, f);
        ClientInputMsg o;
        EXPECT_TRUE(deserialize_input(b.data(), b.size(), o));
        return o;
    };
    // Yaw wraps by a full turn instead of stopping at a limit: 7 - 6.28319 is 0.71681 and -4 +
    // 6.28319 is 2.28319.
    EXPECT_FLOAT_EQ(decode_with(kYawAt, 7.0f).yaw, 7.0f - kTwoPi);
    EXPECT_NEAR(decode_with(kYawAt, 7.0f).yaw, 0.71681f, 1e-5f);
    EXPECT_NEAR(decode_with(kYawAt, -4.0f).yaw, 2.28319f, 1e-5f);
    // A NaN yaw becomes 0, so the rest of the input still counts.
    EXPECT_EQ(decode_with(kYawAt, nan).yaw, 0.0f);
    EXPECT_EQ(decode_with(kPitchAt, 2.0f).pitch, 1.55f);
    EXPECT_EQ(decode_with(kPitchAt, -2.0f).pitch, -1.55f);
    EXPECT_EQ(decode_with(kForwardAt, -3.0f).move_forward, -1.0f);

    std::vector<uint8_t> b = serialize_input(base);
    b[kAttackAt] = 9;
    b[kCalloutKindAt] = 5;
    b[kHotbarAt] = 9;
    ClientInputMsg o;
    ASSERT_TRUE(deserialize_input(b.data(), b.size(), o));
    // The three replacements differ: attack 9 becomes 3, callout kind 5 becomes 0, and hotbar slot
    // 9 becomes 255, the value that stands for no slot. Slot 0 would not do for that, since it is
    // a different value from none.
    EXPECT_EQ(o.attack, 3);
    EXPECT_EQ(o.callout_kind, 0);
    EXPECT_EQ(o.hotbar_slot, 255);
}

TEST(ClientInput, OptionalTrailingAndHandBlock) {
    const std::vector<uint8_t> b = serialize_input(full_input(false));
    ClientInputMsg o;
    // Ends right after callout_target: accepted, hotbar none, no hands.
    ASSERT_EQ(kCalloutTargetEnd, kClientInputMinBytes);
    ASSERT_TRUE(deserialize_input(b.data(), kCalloutTargetEnd, o));
    // The source message had slot 8 and aux_state_a 9, so these results come from the handling of
    // absent fields and not from the bytes beyond the cut.
    EXPECT_EQ(o.hotbar_slot, 255);
    EXPECT_EQ(o.hands_present, 0);
    EXPECT_EQ(o.aux_state_a, 0);
    // One byte short of that fails.
    ClientInputMsg o2;
    EXPECT_FALSE(deserialize_input(b.data(), kCalloutTargetEnd - 1, o2));

    std::vector<uint8_t> h = serialize_input(full_input(true));
    // Confirms the offset before it is used, since the float patches below are counted from this
    // byte. A value of 1 makes the 15 floats after it mandatory.
    ASSERT_EQ(h[kHandsAt], 1);
    // Ten of fifteen floats: refused.
    EXPECT_FALSE(deserialize_input(h.data(), kHandsAt + 1 + 40, o));
    // Grips clamp; a negative aux becomes -1.
    const size_t f0 = kHandsAt + 1;
    // The floats run in the order position, direction and grip for each hand, then hand_aux. That
    // puts the first grip at index 6, the second at 13 and hand_aux at 14, each index times four
    // bytes.
    put_f32_session_messages(h, f0 + 6 * 4, 1.7f);
    put_f32_session_messages(h, f0 + 13 * 4, -0.5f);
    put_f32_session_messages(h, f0 + 14 * 4, -0.2f);
    ASSERT_TRUE(deserialize_input(h.data(), h.size(), o));
    EXPECT_EQ(o.hand1_grip, 1.0f);
    EXPECT_EQ(o.hand2_grip, 0.0f);
    EXPECT_EQ(o.hand_aux, -1.0f);
    // A positive hand_aux is clamped to 1, while a negative one goes straight to -1: 3.0 reads as
    // 1 and -0.2 as -1.
    put_f32_session_messages(h, f0 + 14 * 4, 3.0f);
    ASSERT_TRUE(deserialize_input(h.data(), h.size(), o));
    EXPECT_EQ(o.hand_aux, 1.0f);
    // A non-finite hand value is refused.
    put_f32_session_messages(h, f0 + 2 * 4, std::numeric_limits<float>::quiet_NaN());
    // The earlier patches were accepted a moment ago, so only the NaN in the third component of
    // hand1_pos can cause this refusal.
    EXPECT_FALSE(deserialize_input(h.data(), h.size(), o));
}

TEST(SessionMessages, HostileBytesNeverCrash) {
    ClientHelloMsg h;
    WelcomeMsg w;
    ClientInputMsg in;
    // The record is reset before each call, so a decode does not start from what earlier bytes
    // left behind.
    testing::fuzz_decoder({serialize_hello(full_hello()), serialize_hello(ClientHelloMsg{})},
                          [&](const uint8_t* d, size_t n) { h = ClientHelloMsg{}; (void)deserialize_hello(d, n, h); });
    testing::fuzz_decoder({serialize_welcome(full_welcome())},
                          [&](const uint8_t* d, size_t n) { w = WelcomeMsg{}; (void)deserialize_welcome(d, n, w); });
    testing::fuzz_decoder({serialize_input(full_input(false)), serialize_input(full_input(true))},
                          [&](const uint8_t* d, size_t n) {
                              in = ClientInputMsg{};
                              // Only accepted inputs are checked, because a refused decode may
                              // leave the record half filled.
                              if (deserialize_input(d, n, in)) {
                                  // An accepted input is always sane for the simulation.
                                  EXPECT_TRUE(std::isfinite(in.yaw));
                                  // A NaN fails these comparisons too, so the upper bound on the
                                  // absolute value also proves that the field is a number.
                                  EXPECT_LE(std::fabs(in.pitch), 1.55f);
                                  EXPECT_LE(std::fabs(in.move_right), 1.0f);
                                  EXPECT_LE(std::fabs(in.move_forward), 1.0f);
                                  EXPECT_LT(in.attack, 6);
                              }
                          });
}

TEST(SessionCaps, EveryTextAtAndOverItsCap) {
    using testing::text_row;
    // The hello has three texts, each varied in its own row while the serializer and decoder stay
    // the same.
    testing::expect_cap_rows<ClientHelloMsg>(
        {text_row<ClientHelloMsg>("hello name", kHelloNameMax, &ClientHelloMsg::name, serialize_hello),
         text_row<ClientHelloMsg>("client build", kClientBuildMax, &ClientHelloMsg::client_build, serialize_hello),
         text_row<ClientHelloMsg>("session ticket", kSessionTicketMax, &ClientHelloMsg::session_ticket,
                                  serialize_hello, 2)},
        deserialize_hello);
    // The server build shares kClientBuildMax with the client build, so changing that constant
    // moves the limit in both messages.
    testing::expect_cap_rows<WelcomeMsg>(
        {text_row<WelcomeMsg>("server build", kClientBuildMax, &WelcomeMsg::server_build, serialize_welcome)},
        deserialize_welcome);
}

}  // namespace
}  // namespace tw
