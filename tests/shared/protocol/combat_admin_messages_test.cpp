/*
 * Pins the wire form of combat events and admin tuning messages by encoding records, sometimes
 * altering the bytes, and decoding them again. full_event and full_admin supply filled records,
 * and admin_bytes pairs a command byte with whatever tail a test wants. An event has a fixed body
 * and a length-prefixed text; an admin message has a fixed part, then a tail that depends on its
 * command. Writer and reader must agree on that tail, since the command byte travels as stored and
 * the reader folds it into range.
 */
#include "shared/protocol/combat_admin_messages.h"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

constexpr size_t kAdminCommandAt = kMsgHeaderSize;

CombatEventMsg full_event() {
    CombatEventMsg e;
    e.tick = 0xDEADBEEF;
    e.kind = CombatEventKind::SpearImpale;
    e.actor_id = 0x0102030405060708ull;
    e.target_id = 77;
    e.pos = {1.5f, -2.25f, 300.0f};
    e.detail = 5;
    e.value = 42.5f;
    e.text = "Braced Spear";
    return e;
}

// The command is stored as given, even out of range. The teleport fields and param are filled for
// every command, so a test can tell which of them the chosen tail carried.
AdminTuningMsg full_admin(uint8_t command) {
    AdminTuningMsg a;
    a.command = command;
    a.tuning.cadence_fps = 12.0f;
    a.tuning.turn_cap_deg_s = std::numeric_limits<float>::quiet_NaN();
    a.tuning.parry_window_s = 0.3f;
    a.tuning.stamina_regen_per_s = 20.0f;
    a.tuning.cftp_enabled = false;
    a.tuning.ruleset = 1;
    a.tuning.arena = ArenaId::OpenOcean;
    a.anatomy.body_kind = 2;
    a.anatomy.fall_break_fraction = 0.25f;
    a.anatomy.anatomy_flag = false;
    a.bots_aggressive = false;
    a.teleport_pos = {10.0f, 2.0f, -30.5f};
    a.teleport_yaw = -1.25f;
    a.param = 9;
    return a;
}

TEST(CombatEvent, RoundTripEveryField) {
    const CombatEventMsg e = full_event();
    const std::vector<uint8_t> b = serialize_event(e);
    // One length byte, then the 12 bytes of "Braced Spear" with no terminator.
    EXPECT_EQ(b.size(), kMsgHeaderSize + kCombatEventBodyBytes + 1 + e.text.size());
    CombatEventMsg out;
    ASSERT_TRUE(deserialize_event(b.data(), b.size(), out));
    EXPECT_EQ(out.tick, e.tick);
    EXPECT_EQ(out.kind, e.kind);
    EXPECT_EQ(out.actor_id, e.actor_id);
    EXPECT_EQ(out.target_id, e.target_id);
    EXPECT_EQ(out.pos.x, e.pos.x);
    EXPECT_EQ(out.pos.y, e.pos.y);
    EXPECT_EQ(out.pos.z, e.pos.z);
    EXPECT_EQ(out.detail, e.detail);
    EXPECT_EQ(out.value, e.value);
    EXPECT_EQ(out.text, e.text);
}

TEST(CombatEvent, AnyKindAndNonFiniteValuesPassUnchanged) {
    CombatEventMsg e;
    e.kind = static_cast<CombatEventKind>(250);
    e.value = std::numeric_limits<float>::infinity();
    e.pos.y = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> b = serialize_event(e);
    CombatEventMsg out;
    ASSERT_TRUE(deserialize_event(b.data(), b.size(), out));
    EXPECT_EQ(static_cast<uint8_t>(out.kind), 250);
    EXPECT_TRUE(std::isinf(out.value));
    // NaN never equals itself, so the bits are compared.
    EXPECT_EQ(std::bit_cast<uint32_t>(out.pos.y), std::bit_cast<uint32_t>(e.pos.y));
}

TEST(CombatEvent, TextCapAndMandatoryFields) {
    CombatEventMsg e;
    e.text = std::string(60, 'x');
    std::vector<uint8_t> b = serialize_event(e);
    CombatEventMsg out;
    ASSERT_TRUE(deserialize_event(b.data(), b.size(), out));
    // The writer cuts 60 characters to the cap of 48 without failing; the reader, below, refuses
    // instead of cutting.
    EXPECT_EQ(out.text, std::string(48, 'x'));

    // A length byte of 49 fails even with all 49 bytes present.
    const size_t len_at = kMsgHeaderSize + kCombatEventBodyBytes;
    // The length byte was 48 and its text runs to the end of the message, so with one more byte
    // appended the cap is the one thing broken.
    b[len_at] = 49;
    b.push_back('x');
    EXPECT_FALSE(deserialize_event(b.data(), b.size(), out));

    // Every field is mandatory: the bare body without its text length fails.
    const std::vector<uint8_t> empty = serialize_event(CombatEventMsg{});
    EXPECT_TRUE(deserialize_event(empty.data(), empty.size(), out));
    EXPECT_FALSE(deserialize_event(empty.data(), empty.size() - 1, out));

    // Another kind in the header is refused and leaves the record untouched.
    std::vector<uint8_t> wrong = serialize_event(full_event());
    // The message type is the last byte of the header, at offset 6.
    wrong[6] = static_cast<uint8_t>(MsgType::AdminTuning);
    CombatEventMsg untouched;
    EXPECT_FALSE(deserialize_event(wrong.data(), wrong.size(), untouched));
    // The bytes carry tick 0xDEADBEEF, so a zero here means the tick was not stored before the
    // refusal.
    EXPECT_EQ(untouched.tick, 0u);
}

TEST(AdminTuning, SizesPerCommand) {
    for (uint8_t c = 0; c < kAdminCommandCount; ++c) {
        const std::vector<uint8_t> b = serialize_admin(full_admin(c));
        // Command 5 carries x, y, z and yaw, 76 + 16 = 92 bytes; 6 and 9 to 14 carry param, 76 + 1
        // = 77; the others end with the fixed part.
        const size_t want = c == 5 ? kAdminTeleportBytes
                            : (c == 6 || c >= 9) ? kAdminParamBytes
                                                 : kAdminBaseBytes;
        EXPECT_EQ(b.size(), want) << "command " << int(c);
    }
    EXPECT_EQ(kAdminBaseBytes, 76u);
    EXPECT_EQ(kAdminTeleportBytes, 92u);
    EXPECT_EQ(kAdminParamBytes, 77u);
}

TEST(AdminTuning, RoundTripEveryField) {
    // Command 5 is the one that carries the teleport floats. It has no param, so that field gets
    // its own message below.
    const AdminTuningMsg a = full_admin(5);
    const std::vector<uint8_t> b = serialize_admin(a);
    AdminTuningMsg out;
    ASSERT_TRUE(deserialize_admin(b.data(), b.size(), out));
    EXPECT_EQ(out.command, 5);
    EXPECT_EQ(out.tuning.cadence_fps, 12.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(out.tuning.turn_cap_deg_s),
              std::bit_cast<uint32_t>(a.tuning.turn_cap_deg_s));
    EXPECT_EQ(out.tuning.parry_window_s, 0.3f);
    EXPECT_EQ(out.tuning.stamina_regen_per_s, 20.0f);
    EXPECT_FALSE(out.tuning.cftp_enabled);
    EXPECT_EQ(out.tuning.ruleset, 1);
    EXPECT_EQ(out.tuning.arena, ArenaId::OpenOcean);
    EXPECT_EQ(out.anatomy.body_kind, 2);
    EXPECT_EQ(out.anatomy.fall_break_fraction, 0.25f);
    EXPECT_FALSE(out.anatomy.anatomy_flag);
    EXPECT_FALSE(out.bots_aggressive);
    EXPECT_EQ(out.teleport_pos.x, 10.0f);
    EXPECT_EQ(out.teleport_pos.y, 2.0f);
    EXPECT_EQ(out.teleport_pos.z, -30.5f);
    EXPECT_EQ(out.teleport_yaw, -1.25f);
    EXPECT_EQ(out.param, 1);  // not carried by a teleport

    AdminTuningMsg p;
    const std::vector<uint8_t> pb = serialize_admin(full_admin(14));
    ASSERT_TRUE(deserialize_admin(pb.data(), pb.size(), p));
    EXPECT_EQ(p.command, 14);
    EXPECT_EQ(p.param, 9);
    EXPECT_EQ(p.teleport_yaw, 0.0f);  // not carried
}

// Builds a message with a hand-set command byte and optional tail.
std::vector<uint8_t> admin_bytes(uint8_t command_byte, const std::vector<uint8_t>& tail) {
    // A default message has no tail, so what follows the fixed part is just the tail passed in.
    // The command is overwritten after encoding, which lets byte and tail disagree.
    std::vector<uint8_t> b = serialize_admin(AdminTuningMsg{});
    b[kAdminCommandAt] = command_byte;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

TEST(AdminTuning, CommandFoldAndParamRules) {
    struct Case {
        const char* name;
        uint8_t command_byte;
        std::vector<uint8_t> tail;
        bool ok;
        uint8_t want_command;
        uint8_t want_param;
    };
    // Commands fold by remainder of 15: 21 becomes 6, 20 becomes 5 and 255 becomes 0. A param of 0
    // becomes 1 for command 9, but 14 keeps it. A missing param byte fails the message, yet 6 and
    // 13 still leave param at 1, while 14 leaves the 77 set in the loop.
    const Case cases[] = {
        {"command 0 of exactly 76 bytes", 0, {}, true, 0, 77},
        {"command 9 param 0 folds to 1", 9, {0}, true, 9, 1},
        {"command 9 param 1 stays 1", 9, {1}, true, 9, 1},
        {"command 9 param 2 as sent", 9, {2}, true, 9, 2},
        {"command 12 param 200 as sent", 12, {200}, true, 12, 200},
        {"command 14 param 0 as sent", 14, {0}, true, 14, 0},
        {"command 14 param 1", 14, {1}, true, 14, 1},
        {"command 14 missing param fails", 14, {}, false, 14, 77},
        {"command 6 missing param fails with 1", 6, {}, false, 6, 1},
        {"command 13 missing param fails with 1", 13, {}, false, 13, 1},
        {"command 21 folds to 6", 21, {6}, true, 6, 6},
        {"command 29 folds to 14", 29, {0}, true, 14, 0},
        {"command 20 folds to teleport, tail missing", 20, {}, false, 5, 77},
        {"command 20 folds to teleport with its floats", 20,
         {0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 0, 0, 128, 64}, true, 5, 77},
        {"teleport short by one byte", 5, {0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 0, 0, 128}, false, 5, 77},
        {"command 15 folds to 0", 15, {}, true, 0, 77},
        {"command 255 folds to 0", 255, {}, true, 0, 77},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> b = admin_bytes(c.command_byte, c.tail);
        AdminTuningMsg out;
        out.param = 77;  // a value no rule produces, to see whether param was assigned
        EXPECT_EQ(deserialize_admin(b.data(), b.size(), out), c.ok) << c.name;
        // The folded command is checked for failed rows too: it is stored even when the tail turns
        // out to be missing.
        EXPECT_EQ(out.command, c.want_command) << c.name;
        EXPECT_EQ(out.param, c.want_param) << c.name;
    }

    // The teleport floats of the folded command 20.
    const std::vector<uint8_t> t = admin_bytes(20, {0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 0, 0, 128, 64});
    AdminTuningMsg out;
    ASSERT_TRUE(deserialize_admin(t.data(), t.size(), out));
    // The tail holds x, y, z and yaw in that order, as little-endian floats.
    EXPECT_EQ(out.teleport_pos.x, 1.0f);
    EXPECT_EQ(out.teleport_pos.y, 2.0f);
    EXPECT_EQ(out.teleport_pos.z, 3.0f);
    EXPECT_EQ(out.teleport_yaw, 4.0f);

    // Shorter than the fixed part fails.
    const std::vector<uint8_t> base = admin_bytes(0, {});
    EXPECT_FALSE(deserialize_admin(base.data(), base.size() - 1, out));
}

TEST(AdminTuning, EveryCommandByteEncodesToADecodableMessage) {
    // The byte travels as stored; the tail is that of the command the receiver reads.
    for (int c = 0; c < 256; ++c) {
        const AdminTuningMsg a = full_admin(static_cast<uint8_t>(c));
        const std::vector<uint8_t> b = serialize_admin(a);
        EXPECT_EQ(b[kAdminCommandAt], c);
        AdminTuningMsg out;
        // Byte 200 folds to 5, so its message needs the 16 teleport bytes; a writer that chose the
        // tail by the raw 200 would leave them out and decoding would fail here.
        ASSERT_TRUE(deserialize_admin(b.data(), b.size(), out)) << "command " << c;
        EXPECT_EQ(out.command, c % kAdminCommandCount);
        if (out.command == 5) {
            EXPECT_EQ(out.teleport_yaw, -1.25f);
        }
        if (out.command == 6 || out.command >= 9) {
            EXPECT_EQ(out.param, 9);
        }
    }
}

TEST(CombatAdminFuzz, HostileInput) {
    CombatEventMsg long_text = full_event();
    long_text.text = std::string(48, 'q');
    testing::fuzz_decoder({serialize_event(full_event()), serialize_event(long_text)},
                          [](const uint8_t* d, size_t n) {
                              CombatEventMsg out;
                              (void)deserialize_event(d, n, out);
                          });
    std::vector<std::vector<uint8_t>> admin_seeds;
    // These cover the three tail shapes: none for 0, teleport floats for 5, and one param byte for
    // 6 and 14, which differ when that byte is missing.
    for (uint8_t c : {0, 5, 6, 14}) admin_seeds.push_back(serialize_admin(full_admin(c)));
    testing::fuzz_decoder(admin_seeds, [](const uint8_t* d, size_t n) {
        AdminTuningMsg out;
        (void)deserialize_admin(d, n, out);
    });
}

TEST(CombatEventCaps, TextAtAndOverItsCap) {
    // A change of the text cap must also reach the literal 48 and 49 in the tests above.
    testing::expect_cap_rows<CombatEventMsg>(
        {testing::text_row<CombatEventMsg>("event text", kCombatEventTextMax, &CombatEventMsg::text, serialize_event)},
        deserialize_event);
}

}  // namespace
}  // namespace tw
