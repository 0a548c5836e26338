/*
 * Checks the encoders and decoders of four messages: raid fortress actions, personal-island
 * actions, strategy commands and arrival receipts. The full_ builders fill records with telling
 * values, and the tests encode them, decode them and compare field by field. Further cases change
 * single bytes at fixed offsets, shorten the buffer or write a message by hand, to show which
 * input is refused, which is folded into range and what the output record then holds. The offsets
 * repeat the wire layout, so a change to the order or width of a field must be made in them too.
 * The last two tests put all four decoders through the shared fuzz and cap helpers.
 */
#include "shared/protocol/island_command_messages.h"

#include <bit>
#include <limits>

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Overwrites four bytes in place, lowest byte first, as the messages store floats; 1.0f, with the
// bits 0x3F800000, becomes 00 00 80 3F. The buffer does not grow, so at + 3 must lie inside it.
// The tests use it to plant NaN and infinity in an encoded message.
void put_f32(std::vector<uint8_t>& b, size_t at, float v) {
    const uint32_t u = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Makes n ids that differ in the high byte and share the low byte 7: 0x0007, 0x0107, 0x0207. A
// lost id, a changed order or swapped bytes then shows in a comparison. The ids are distinct up to
// n = 256, after which the cast wraps.
std::vector<uint16_t> ids(size_t n) {
    std::vector<uint16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(0x100 * i + 7);
    return v;
}

// Values picked to show mistakes: action 5 is the highest accepted, the eight bytes of target_id
// all differ, chart_x is negative and the name is exactly as long as its cap.
RaidFortressActionMsg full_raid() {
    RaidFortressActionMsg m;
    m.action = 5;
    m.target_id = 0x0102030405060708ull;
    m.aux_value = 0xCAFEBABE;
    m.chart_x = -77;
    m.chart_y = 4096;
    m.name = std::string(kRaidNameMax, 'g');
    m.aux_tag = "TAGX";
    return m;
}

// Building kind 25 and order kind 6 are the highest values the decoder takes, as 26 and 7 are
// refused below, and trap kind 6 comes back unfolded. The caller sets the number of units and may
// go over the cap to see the encoder cut the list.
PersonalIslandActionMsg full_island_action(size_t units) {
    PersonalIslandActionMsg m;
    m.action = 10;
    m.target_id = 0xFEDCBA9876543210ull;
    m.index = 513;
    m.trap_kind = 6;
    m.pos = {12.5f, -0.25f, 300.0f};
    m.yaw = -2.75f;
    m.building_kind = 25;
    m.worker_role = 0;
    m.order_kind = 6;
    m.end_pos = {-1.0f, 2.0f, -3.5f};
    m.unit_ids = ids(units);
    return m;
}

// Material 2 and order kind 11 sit at the top of their ranges, and aux kind 14 comes back
// unfolded. Blueprint 200 and worker role 99 must come back unchanged too, so the decoder may not
// narrow those two to a smaller range.
IslandRtsCommandMsg full_rts(size_t units) {
    IslandRtsCommandMsg m;
    m.command = 1;
    m.aux_kind = 14;
    m.blueprint = 200;
    m.material = 2;
    m.worker_role = 99;
    m.order_kind = 11;
    m.building_id = 0xABCD;
    m.target_entity = 0x1122334455667788ull;
    m.pos = {1.5f, 2.5f, -3.5f};
    m.yaw = 0.125f;
    m.aux_flag = true;
    m.unit_ids = ids(units);
    return m;
}

// Offsets inside an encoded personal-island action.
constexpr size_t kIslandTrapAt = kMsgHeaderSize + 11;
// Each offset is the one before it plus the width of that field: 1 byte of trap kind, 12 for three
// floats, 4 for yaw, 3 for the building, worker and order bytes, 12 for the end position. The
// count thus lies 43 bytes after the header.
constexpr size_t kIslandPosAt = kIslandTrapAt + 1;
constexpr size_t kIslandYawAt = kIslandPosAt + 12;
constexpr size_t kIslandBuildingAt = kIslandYawAt + 4;
constexpr size_t kIslandEndPosAt = kIslandBuildingAt + 3;
constexpr size_t kIslandCountAt = kIslandEndPosAt + 12;

// Offsets inside an encoded strategy command.
constexpr size_t kRtsAuxKindAt = kMsgHeaderSize + 1;
// Command, aux kind and blueprint come before the material, and the worker role lies between it
// and the order kind. The 2 bytes of building_id and 8 of target_entity fill offsets 6 to 15,
// which puts the position at 16. The count ends up 33 bytes after the header, so the 41-byte
// message without units implies a 7-byte header.
constexpr size_t kRtsMaterialAt = kMsgHeaderSize + 3;
constexpr size_t kRtsOrderAt = kMsgHeaderSize + 5;
constexpr size_t kRtsPosAt = kMsgHeaderSize + 16;
constexpr size_t kRtsYawAt = kRtsPosAt + 12;
constexpr size_t kRtsFlagAt = kRtsYawAt + 4;
constexpr size_t kRtsCountAt = kRtsFlagAt + 1;

TEST(RaidFortressAction, RoundTripAndDefault) {
    EXPECT_EQ(RaidFortressActionMsg{}.action, 1);
    const RaidFortressActionMsg in = full_raid();
    const std::vector<uint8_t> b = serialize_raid_fortress_action(in);
    RaidFortressActionMsg o;
    ASSERT_TRUE(deserialize_raid_fortress_action(b.data(), b.size(), o));
    EXPECT_EQ(o.action, in.action);
    EXPECT_EQ(o.target_id, in.target_id);
    EXPECT_EQ(o.aux_value, in.aux_value);
    EXPECT_EQ(o.chart_x, in.chart_x);
    EXPECT_EQ(o.chart_y, in.chart_y);
    EXPECT_EQ(o.name, in.name);
    EXPECT_EQ(o.aux_tag, in.aux_tag);
}

// The encoder cuts a tag that is too long, while the decoder refuses one. A record that passes
// through the encoder can therefore be decoded even if its tag was over the cap.
TEST(RaidFortressAction, LimitsAndRefusals) {
    RaidFortressActionMsg in = full_raid();
    in.aux_tag = "SIXSIX";
    std::vector<uint8_t> b = serialize_raid_fortress_action(in);
    RaidFortressActionMsg o;
    ASSERT_TRUE(deserialize_raid_fortress_action(b.data(), b.size(), o));
    EXPECT_EQ(o.aux_tag, "SIXSI");

    // Action is the first byte after the header, and 6 is one past the highest accepted value. The
    // record is made new first so that target_id can show whether the decoder stored anything.
    b[kMsgHeaderSize] = 6;
    o = RaidFortressActionMsg{};
    EXPECT_FALSE(deserialize_raid_fortress_action(b.data(), b.size(), o));
    EXPECT_EQ(o.target_id, 0u);  // refused before anything was stored

    // Fields are stored as they are read, so a message cut in its last field is refused although
    // the name is already in the record. After a false return the record may be partly filled.
    b = serialize_raid_fortress_action(full_raid());
    b.pop_back();  // inside aux_tag
    EXPECT_FALSE(deserialize_raid_fortress_action(b.data(), b.size(), o));
    EXPECT_EQ(o.name, full_raid().name);

    // Written by hand because the encoder would shorten the tag to five characters. Passing 6 as
    // the cap lets the sixth through, and the decoder has to refuse it.
    ByteWriter w;
    w.header(MsgType::RaidFortressAction);
    w.u8(0);
    w.u64(1);
    w.u32(0);
    w.i32(0);
    w.i32(0);
    w.str("", kRaidNameMax);
    w.str("SIXSIX", 6);
    b = w.take();
    EXPECT_FALSE(deserialize_raid_fortress_action(b.data(), b.size(), o));
}

TEST(PersonalIslandAction, RoundTripAndDefaults) {
    const PersonalIslandActionMsg def;
    EXPECT_EQ(def.building_kind, 8);
    EXPECT_EQ(def.worker_role, 5);

    const PersonalIslandActionMsg in = full_island_action(kIslandActionUnitsMax);
    const std::vector<uint8_t> b = serialize_personal_island_action(in);
    // One count byte and two bytes for each id follow the fixed fields: with 32 units, 50 + 1 + 64
    // = 115 bytes.
    EXPECT_EQ(b.size(), kIslandCountAt + 1 + 2 * kIslandActionUnitsMax);
    PersonalIslandActionMsg o;
    ASSERT_TRUE(deserialize_personal_island_action(b.data(), b.size(), o));
    EXPECT_EQ(o.action, in.action);
    EXPECT_EQ(o.target_id, in.target_id);
    EXPECT_EQ(o.index, in.index);
    EXPECT_EQ(o.trap_kind, in.trap_kind);
    EXPECT_EQ(o.pos, in.pos);
    EXPECT_EQ(o.yaw, in.yaw);
    EXPECT_EQ(o.building_kind, in.building_kind);
    EXPECT_EQ(o.worker_role, in.worker_role);
    EXPECT_EQ(o.order_kind, in.order_kind);
    EXPECT_EQ(o.end_pos, in.end_pos);
    EXPECT_EQ(o.unit_ids, in.unit_ids);

    // Forty ids go out as the first 32.
    const std::vector<uint8_t> cut = serialize_personal_island_action(full_island_action(40));
    ASSERT_TRUE(deserialize_personal_island_action(cut.data(), cut.size(), o));
    EXPECT_EQ(o.unit_ids, ids(kIslandActionUnitsMax));
}

// Tells the two answers to a value out of range apart: the trap kind is folded and the message
// accepted, while the other kinds, the unit count and floats that are not finite refuse it.
TEST(PersonalIslandAction, FoldsAndRefusals) {
    struct Case {
        const char* name;
        size_t at;
        bool is_float;
        float f;
        uint8_t byte;
        bool ok;
    };
    // Each row changes one field of a message that is otherwise valid, so that field alone decides
    // the result. Where a row adds 4 or 8 to the offset of a position, it hits the second or third
    // float and not only the first.
    const Case cases[] = {
        {"action 16", kMsgHeaderSize, false, 0, 16, true},
        {"action 17", kMsgHeaderSize, false, 0, 17, false},
        {"trap kind 9 folds", kIslandTrapAt, false, 0, 9, true},
        {"building kind 26", kIslandBuildingAt, false, 0, 26, false},
        {"worker role 6", kIslandBuildingAt + 1, false, 0, 6, false},
        {"order kind 7", kIslandBuildingAt + 2, false, 0, 7, false},
        {"pos nan", kIslandPosAt + 4, true, kNan, 0, false},
        {"yaw -inf", kIslandYawAt, true, -kInf, 0, false},
        {"end pos inf", kIslandEndPosAt + 8, true, kInf, 0, false},
        {"unit count 33", kIslandCountAt, false, 0, 33, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = serialize_personal_island_action(full_island_action(2));
        if (c.is_float) put_f32(b, c.at, c.f); else b[c.at] = c.byte;
        // A count of 33 needs 66 bytes of ids. The 4 present and the 80 added here cover that, so
        // the refusal comes from the cap and not from a short buffer. The accepted rows also show
        // that extra bytes after the list do no harm.
        b.resize(b.size() + 2 * 40, 0);  // room for any count the case sets
        PersonalIslandActionMsg o;
        EXPECT_EQ(deserialize_personal_island_action(b.data(), b.size(), o), c.ok) << c.name;
    }

    std::vector<uint8_t> b = serialize_personal_island_action(full_island_action(2));
    // Trap kind 9 must come back as 2, the remainder of 9 divided by 7, which leaves 0 to 6 as
    // they are.
    b[kIslandTrapAt] = 9;
    PersonalIslandActionMsg o;
    ASSERT_TRUE(deserialize_personal_island_action(b.data(), b.size(), o));
    EXPECT_EQ(o.trap_kind, 2);

    // Every field but the unit count: refused, with an empty list.
    b.resize(kIslandCountAt);
    // Filled beforehand so that the check shows the decoder emptying the list itself. Without
    // that, a reused record would keep the ids of an earlier message.
    o.unit_ids = ids(3);
    EXPECT_FALSE(deserialize_personal_island_action(b.data(), b.size(), o));
    EXPECT_TRUE(o.unit_ids.empty());
    EXPECT_EQ(o.end_pos, full_island_action(0).end_pos);

    // A missing id fails, the list still sized to the count.
    b = serialize_personal_island_action(full_island_action(3));
    // Takes away half of the third id. The list was sized from the count before the ids were read,
    // so after a refusal its length says nothing about how many ids arrived.
    b.pop_back();
    EXPECT_FALSE(deserialize_personal_island_action(b.data(), b.size(), o));
    EXPECT_EQ(o.unit_ids.size(), 3u);
}

TEST(IslandRtsCommand, RoundTripEveryField) {
    const IslandRtsCommandMsg in = full_rts(kRtsCommandUnitsMax);
    const std::vector<uint8_t> b = serialize_island_rts_command(in);
    EXPECT_EQ(b.size(), kRtsCommandMinBytes + 2 * kRtsCommandUnitsMax);
    IslandRtsCommandMsg o;
    ASSERT_TRUE(deserialize_island_rts_command(b.data(), b.size(), o));
    EXPECT_EQ(o.command, in.command);
    EXPECT_EQ(o.aux_kind, in.aux_kind);
    EXPECT_EQ(o.blueprint, in.blueprint);
    EXPECT_EQ(o.material, in.material);
    EXPECT_EQ(o.worker_role, in.worker_role);
    EXPECT_EQ(o.order_kind, in.order_kind);
    EXPECT_EQ(o.building_id, in.building_id);
    EXPECT_EQ(o.target_entity, in.target_entity);
    EXPECT_EQ(o.pos, in.pos);
    EXPECT_EQ(o.yaw, in.yaw);
    EXPECT_EQ(o.aux_flag, in.aux_flag);
    EXPECT_EQ(o.unit_ids, in.unit_ids);

    // Thirty ids are cut to the first 24 by the encoder. The record o still holds the list from
    // the first decode, which this one must replace.
    const std::vector<uint8_t> cut = serialize_island_rts_command(full_rts(30));
    ASSERT_TRUE(deserialize_island_rts_command(cut.data(), cut.size(), o));
    EXPECT_EQ(o.unit_ids, ids(kRtsCommandUnitsMax));
}

TEST(IslandRtsCommand, SizesFoldsAndRefusals) {
    // Length rules: 40 bytes fail untouched, 41 with no units pass, two units need 45.
    IslandRtsCommandMsg none = full_rts(0);
    std::vector<uint8_t> b = serialize_island_rts_command(none);
    ASSERT_EQ(b.size(), 41u);
    IslandRtsCommandMsg o;
    // A marker value: if it survives the refusal, the length was checked before any field was
    // stored.
    o.building_id = 77;
    EXPECT_FALSE(deserialize_island_rts_command(b.data(), 40, o));
    EXPECT_EQ(o.building_id, 77);
    EXPECT_TRUE(deserialize_island_rts_command(b.data(), 41, o));
    b = serialize_island_rts_command(full_rts(2));
    ASSERT_EQ(b.size(), 45u);
    EXPECT_FALSE(deserialize_island_rts_command(b.data(), 44, o));
    EXPECT_TRUE(deserialize_island_rts_command(b.data(), 45, o));

    struct Case {
        const char* name;
        size_t at;
        bool is_float;
        float f;
        uint8_t byte;
        bool ok;
    };
    // Unlike the personal-island table, these messages get no padding. Count 3 promises 6 bytes of
    // ids where only 4 follow, so that row tests the length rule: 47 bytes needed, 45 present.
    const Case cases[] = {
        {"command 4", kMsgHeaderSize, false, 0, 4, true},
        {"command 5", kMsgHeaderSize, false, 0, 5, false},
        {"aux kind 20 folds", kRtsAuxKindAt, false, 0, 20, true},
        {"material 3", kRtsMaterialAt, false, 0, 3, false},
        {"order kind 12", kRtsOrderAt, false, 0, 12, false},
        {"yaw nan", kRtsYawAt, true, kNan, 0, false},
        {"pos inf", kRtsPosAt, true, kInf, 0, false},
        {"count 25", kRtsCountAt, false, 0, 25, false},
        {"count 3 with two ids", kRtsCountAt, false, 0, 3, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> m = serialize_island_rts_command(full_rts(2));
        if (c.is_float) put_f32(m, c.at, c.f); else m[c.at] = c.byte;
        EXPECT_EQ(deserialize_island_rts_command(m.data(), m.size(), o), c.ok) << c.name;
    }

    // Aux kind 20 must come back as 5, the remainder of 20 divided by 15. Flag byte 9 reads as
    // true and is written again as 1, so decoding and encoding a message need not give back the
    // same bytes.
    b = serialize_island_rts_command(full_rts(0));
    b[kRtsAuxKindAt] = 20;
    b[kRtsFlagAt] = 9;
    ASSERT_TRUE(deserialize_island_rts_command(b.data(), b.size(), o));
    EXPECT_EQ(o.aux_kind, 5);
    EXPECT_TRUE(o.aux_flag);
    EXPECT_EQ(serialize_island_rts_command(o)[kRtsFlagAt], 1);
}

TEST(PersonalIslandArrivalReceipt, RoundTripAndLimits) {
    PersonalIslandArrivalReceiptMsg in{"island-7f3a", std::string(900, 'c')};
    std::vector<uint8_t> b = serialize_personal_island_arrival_receipt(in);
    PersonalIslandArrivalReceiptMsg o;
    ASSERT_TRUE(deserialize_personal_island_arrival_receipt(b.data(), b.size(), o));
    EXPECT_EQ(o.island_id, in.island_id);
    EXPECT_EQ(o.cargo_arrival_token, in.cargo_arrival_token);

    in = {std::string(kIslandIdMax + 3, 'i'), std::string(kCargoArrivalTokenMax + 1, 't')};
    // Both texts are over their caps, by 3 and by 1. The encoder cuts each to its own cap, and the
    // result must decode.
    b = serialize_personal_island_arrival_receipt(in);
    ASSERT_TRUE(deserialize_personal_island_arrival_receipt(b.data(), b.size(), o));
    EXPECT_EQ(o.island_id.size(), kIslandIdMax);
    EXPECT_EQ(o.cargo_arrival_token.size(), kCargoArrivalTokenMax);

    // Drops the last byte of the token, so its stated length runs past the end of the buffer.
    b.pop_back();
    EXPECT_FALSE(deserialize_personal_island_arrival_receipt(b.data(), b.size(), o));

    // The encoder cannot produce a text over its cap, so these messages are written by hand. The
    // first pass makes the island id one byte too long and leaves the token empty; the second does
    // the reverse, so each cap is tested alone.
    for (bool token : {false, true}) {
        ByteWriter w;
        w.header(MsgType::PersonalIslandArrivalReceipt);
        const std::string big(kCargoArrivalTokenMax + 1, 'z');
        w.str(token ? std::string() : big, token ? 0 : kIslandIdMax + 1);
        w.long_str(token ? big : std::string(), big.size());
        b = w.take();
        EXPECT_FALSE(deserialize_personal_island_arrival_receipt(b.data(), b.size(), o)) << token;
    }
}

// The lambdas ignore the decoder's answer, since accepting or refusing are both fine here. Each
// record lives outside its lambda and is reused from call to call, so the decoders also meet
// records left partly filled by an earlier input.
TEST(IslandCommandMessages, HostileBytesNeverCrash) {
    RaidFortressActionMsg raid;
    testing::fuzz_decoder(
        {serialize_raid_fortress_action(full_raid()), serialize_raid_fortress_action({})},
        [&](const uint8_t* d, size_t n) { deserialize_raid_fortress_action(d, n, raid); });
    PersonalIslandActionMsg island;
    testing::fuzz_decoder({serialize_personal_island_action(full_island_action(5)),
                           serialize_personal_island_action(full_island_action(32))},
                          [&](const uint8_t* d, size_t n) {
                              deserialize_personal_island_action(d, n, island);
                          });
    IslandRtsCommandMsg rts;
    testing::fuzz_decoder(
        {serialize_island_rts_command(full_rts(3)), serialize_island_rts_command(full_rts(24))},
        [&](const uint8_t* d, size_t n) { deserialize_island_rts_command(d, n, rts); });
    PersonalIslandArrivalReceiptMsg receipt;
    testing::fuzz_decoder(
        {serialize_personal_island_arrival_receipt({"isle", std::string(200, 'x')})},
        [&](const uint8_t* d, size_t n) {
            deserialize_personal_island_arrival_receipt(d, n, receipt);
        });
}

// Each row names a field, its cap, a pointer to the member and the encoder, so a new capped list
// or text needs just one more row. The list rows use 0x0203 because its two bytes differ.
TEST(IslandCommandCaps, EveryListAndTextAtAndOverItsCap) {
    using testing::list_row;
    using testing::text_row;
    testing::expect_cap_rows<RaidFortressActionMsg>(
        {text_row<RaidFortressActionMsg>("raid name", kRaidNameMax, &RaidFortressActionMsg::name,
                                         serialize_raid_fortress_action),
         text_row<RaidFortressActionMsg>("raid aux tag", kRaidAuxTagMax, &RaidFortressActionMsg::aux_tag,
                                         serialize_raid_fortress_action)},
        deserialize_raid_fortress_action);
    testing::expect_cap_rows<PersonalIslandActionMsg>(
        {list_row<PersonalIslandActionMsg, uint16_t>("island action units", kIslandActionUnitsMax,
                                                     &PersonalIslandActionMsg::unit_ids, uint16_t{0x0203},
                                                     serialize_personal_island_action)},
        deserialize_personal_island_action);
    testing::expect_cap_rows<IslandRtsCommandMsg>(
        {list_row<IslandRtsCommandMsg, uint16_t>("rts command units", kRtsCommandUnitsMax,
                                                 &IslandRtsCommandMsg::unit_ids, uint16_t{0x0203},
                                                 serialize_island_rts_command)},
        deserialize_island_rts_command);
    // Only the token row passes a final 2. It is also the text that the handwritten receipt above
    // writes with long_str, where the island id uses str.
    testing::expect_cap_rows<PersonalIslandArrivalReceiptMsg>(
        {text_row<PersonalIslandArrivalReceiptMsg>("island id", kIslandIdMax,
                                                   &PersonalIslandArrivalReceiptMsg::island_id,
                                                   serialize_personal_island_arrival_receipt),
         text_row<PersonalIslandArrivalReceiptMsg>("cargo arrival token", kCargoArrivalTokenMax,
                                                   &PersonalIslandArrivalReceiptMsg::cargo_arrival_token,
                                                   serialize_personal_island_arrival_receipt, 2)},
        deserialize_personal_island_arrival_receipt);
}

}  // namespace
}  // namespace tw
