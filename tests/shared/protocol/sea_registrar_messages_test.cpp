/*
 * Checks the registrar action and state codecs for round trips, value folding, coordinate
 * clamping, size caps and behaviour on damaged input. Index-driven builders make records with
 * in-range values, while raw_state and direct ByteWriter code produce bytes the serializers would
 * not. The state tests also fix what a failed decode leaves behind: the head and the list entries
 * read before the failure stay filled. Wire coordinates are 32-bit and end up between -64 and 64,
 * whereas texts over their cap are refused on read unless they live in a fixed character field.
 */
#include "shared/protocol/sea_registrar_messages.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

// Both texts are at their caps and q is at its lower limit, so the round trip covers the edges
// without triggering a cut or a clamp.
SeaRegistrarActionMsg full_action() {
    SeaRegistrarActionMsg m;
    m.action = 2;
    m.q = -64;
    m.r = 37;
    m.guild_deed = true;
    m.island_name = std::string(kRegistrarIslandNameMax, 'i');
    m.archived_deed_id = std::string(kArchivedDeedIdMax, 'd');
    return m;
}

// i % 129 runs from 0 to 128, which spreads q over -64 to 64 with r as its negative, so no
// coordinate is clamped. Stage cycles through 1 to 4, the range that survives a round trip. For i
// = 3 the result is q -61, r 61, stage 4 and a label starting with D.
SeaRegistrarOccupiedParcelNet parcel(int i) {
    SeaRegistrarOccupiedParcelNet p;
    p.q = static_cast<int16_t>(i % 129 - 64);
    p.r = static_cast<int16_t>(64 - i % 129);
    p.guild_owned = i % 2 == 0;
    p.stage = static_cast<uint8_t>(1 + i % 4);
    p.parcel_flags = static_cast<uint8_t>(i % 8);
    // Fills one byte less than the capacity and leaves the last one for the terminator, so the
    // labels are the longest that fit.
    std::memset(p.owner_label, 'o', kOwnerLabelCap - 1);
    std::memset(p.landmassName, 'L', kLandmassNameCap - 1);
    p.owner_label[0] = static_cast<char>('A' + i % 26);
    return p;
}

// Stage runs downwards, 4, 3, 2, 1, so it differs from the order used in parcel. previousQ is -i
// and previousR is i, which stay unclamped only up to i = 64; the callers here use at most 20
// deeds.
SeaRegistrarArchivedDeedNet deed(int i) {
    SeaRegistrarArchivedDeedNet d;
    d.id = std::string(kArchivedDeedIdMax, static_cast<char>('a' + i % 26));
    d.name = std::string(kDeedNameMax, 'n');
    d.guild_owned = i % 2 == 1;
    d.stage = static_cast<uint8_t>(4 - i % 4);
    d.previousQ = static_cast<int16_t>(-i);
    d.previousR = static_cast<int16_t>(i);
    d.starterMineIronRemaining = static_cast<uint16_t>(1000 + i);
    return d;
}

// ok is set to false because the default is true; a decoder that skipped the field would otherwise
// pass the comparison. Counts may exceed the caps, which the writer test uses.
SeaRegistrarStateMsg state_with(int parcels, int deeds) {
    SeaRegistrarStateMsg m;
    m.ok = false;
    m.has_parcel = true;
    m.q = 12;
    m.r = -64;
    m.wallet_gold = 0xF00DF00D;
    m.status_text = std::string(kRegistrarStatusMax, 's');
    for (int i = 0; i < parcels; ++i) m.parcels.push_back(parcel(i));
    for (int i = 0; i < deeds; ++i) m.archived_deeds.push_back(deed(i));
    return m;
}

// The 15 bytes are ok, has_parcel, two 4-byte coordinates, the 4-byte gold and the status length:
// 1 + 1 + 8 + 4 + 1.
constexpr size_t kStateParcelCountAt = kMsgHeaderSize + 15;  // after an empty status text

TEST(SeaRegistrarAction, RoundTripEveryField) {
    const SeaRegistrarActionMsg in = full_action();
    const std::vector<uint8_t> b = serialize_sea_registrar_action(in);
    SeaRegistrarActionMsg o;
    ASSERT_TRUE(deserialize_sea_registrar_action(b.data(), b.size(), o));
    EXPECT_EQ(o, in);
}

TEST(SeaRegistrarAction, FoldsClampsAndLimits) {
    struct Case {
        const char* name;
        uint8_t action;
        int32_t q, r;
        uint8_t guild;
        uint8_t want_action;
        int16_t want_q, want_r;
    };
    // Clamping has to happen before the value is narrowed to 16 bits. INT32_MIN and INT32_MAX
    // would narrow to 0 and -1, which look like valid coordinates, instead of the expected -64 and
    // 64. The last row also sends a guild byte of 9, which must read as true.
    const Case cases[] = {
        {"in range", 1, 5, -5, 1, 1, 5, -5},
        {"q 100 clamps", 0, 100, 0, 0, 0, 64, 0},
        {"q -100 clamps", 0, -100, 0, 0, 0, -64, 0},
        {"limits stay", 1, -64, 64, 0, 1, -64, 64},
        {"far beyond i16", 1, INT32_MIN, INT32_MAX, 0, 1, -64, 64},
        {"action 5 folds", 5, 0, 0, 9, 2, 0, 0},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.header(MsgType::SeaRegistrarAction);
        w.u8(c.action);
        w.i32(c.q);
        w.i32(c.r);
        w.u8(c.guild);
        // This zero and the next are the lengths of the two empty texts; without them the message
        // would end too early and be refused.
        w.u8(0);
        w.u8(0);
        const std::vector<uint8_t> b = w.take();
        SeaRegistrarActionMsg o;
        ASSERT_TRUE(deserialize_sea_registrar_action(b.data(), b.size(), o)) << c.name;
        EXPECT_EQ(o.action, c.want_action) << c.name;
        EXPECT_EQ(o.q, c.want_q) << c.name;
        EXPECT_EQ(o.r, c.want_r) << c.name;
        EXPECT_EQ(o.guild_deed, c.guild != 0) << c.name;
    }

    // Texts are cut on write, refused on read, and a cut message fails.
    SeaRegistrarActionMsg in;
    in.island_name = std::string(50, 'x');
    in.archived_deed_id = std::string(80, 'y');
    std::vector<uint8_t> b = serialize_sea_registrar_action(in);
    SeaRegistrarActionMsg o;
    ASSERT_TRUE(deserialize_sea_registrar_action(b.data(), b.size(), o));
    EXPECT_EQ(o.island_name.size(), kRegistrarIslandNameMax);
    EXPECT_EQ(o.archived_deed_id.size(), kArchivedDeedIdMax);
    // The length byte of the deed id still announces the full text, so losing one character makes
    // the message fail.
    b.pop_back();
    EXPECT_FALSE(deserialize_sea_registrar_action(b.data(), b.size(), o));

    // Each pass makes one text a single byte too long, 37 for the island name or 65 for the deed
    // id, and leaves the other empty. The remaining fields are acceptable, so the refusal comes
    // from that text alone.
    for (bool second : {false, true}) {
        ByteWriter w;
        w.header(MsgType::SeaRegistrarAction);
        w.u8(1);
        w.i32(0);
        w.i32(0);
        w.u8(0);
        w.str(std::string(second ? 0 : 37, 'a'), 37);
        w.str(std::string(second ? 65 : 0, 'b'), 65);
        b = w.take();
        EXPECT_FALSE(deserialize_sea_registrar_action(b.data(), b.size(), o)) << second;
    }
}

TEST(SeaRegistrarState, RoundTripEveryField) {
    EXPECT_TRUE(SeaRegistrarStateMsg{}.ok);
    const SeaRegistrarStateMsg in = state_with(kRegistrarParcelsMax, kRegistrarArchivedMax);
    const std::vector<uint8_t> b = serialize_sea_registrar_state(in);
    SeaRegistrarStateMsg o;
    ASSERT_TRUE(deserialize_sea_registrar_state(b.data(), b.size(), o));
    EXPECT_EQ(o, in);

    // An empty state is the fixed head plus two u16 counts, hence the 4. Decoding it into the
    // already filled record also shows that old lists and texts do not survive.
    const std::vector<uint8_t> empty = serialize_sea_registrar_state(SeaRegistrarStateMsg{});
    EXPECT_EQ(empty.size(), kStateParcelCountAt + 4);
    ASSERT_TRUE(deserialize_sea_registrar_state(empty.data(), empty.size(), o));
    EXPECT_EQ(o, SeaRegistrarStateMsg{});
}

TEST(SeaRegistrarState, WriterCutsAndFolds) {
    SeaRegistrarStateMsg in = state_with(300, 20);
    in.status_text = std::string(200, 's');
    // Out-of-range stages go to the nearest end of 1 to 4: 0 becomes 1, while 9 and 200 become 4.
    in.parcels[0].stage = 0;
    in.parcels[1].stage = 9;
    in.archived_deeds[0].stage = 0;
    in.archived_deeds[1].stage = 200;
    const std::vector<uint8_t> b = serialize_sea_registrar_state(in);
    SeaRegistrarStateMsg o;
    ASSERT_TRUE(deserialize_sea_registrar_state(b.data(), b.size(), o));
    EXPECT_EQ(o.status_text.size(), kRegistrarStatusMax);
    ASSERT_EQ(o.parcels.size(), kRegistrarParcelsMax);
    ASSERT_EQ(o.archived_deeds.size(), kRegistrarArchivedMax);
    EXPECT_EQ(o.parcels[0].stage, 1);
    EXPECT_EQ(o.parcels[1].stage, 4);
    EXPECT_EQ(o.archived_deeds[0].stage, 1);
    EXPECT_EQ(o.archived_deeds[1].stage, 4);
    // Entries 127 and 15 are the last ones kept from 300 parcels and 20 deeds, so their equality
    // shows that the front of each list survives in order.
    EXPECT_EQ(o.parcels[127], in.parcels[127]);
    EXPECT_EQ(o.archived_deeds[15], in.archived_deeds[15]);
}

// A state with an empty status, `count` in the parcel count field and `present`
// hand-written parcels, then `tail` as the rest.
std::vector<uint8_t> raw_state(uint16_t count, int present, uint8_t stage, uint8_t label_len,
                               int32_t q, const std::vector<uint8_t>& tail) {
    // count and present are separate so that the message can promise more parcels than it holds. q
    // is used for the head and for each parcel, with -q as r, so q must not be INT32_MIN, whose
    // negation overflows.
    ByteWriter w;
    w.header(MsgType::SeaRegistrarState);
    w.u8(1);
    w.u8(1);
    w.i32(q);
    w.i32(-q);
    w.u32(5);
    w.u8(0);
    w.u16(count);
    for (int i = 0; i < present; ++i) {
        w.i32(q);
        w.i32(-q);
        w.u8(1);
        w.u8(stage);
        w.u8(6);
        w.u8(label_len);
        // Letters in sequence, rather than one repeated character, let a test see exactly where a
        // label was cut.
        for (int k = 0; k < label_len; ++k) w.u8(static_cast<uint8_t>('a' + k % 26));
        w.u8(3);
        w.bytes("Isl", 3);
    }
    w.bytes(tail.data(), tail.size());
    return w.take();
}

TEST(SeaRegistrarState, ReadRules) {
    // These two bytes are a u16 count of zero, which the reader requires even when there are no
    // archived deeds.
    const std::vector<uint8_t> no_deeds = {0, 0};
    struct Case {
        const char* name;
        uint16_t count;
        int present;
        uint8_t stage, label_len;
        int32_t q;
        std::vector<uint8_t> tail;
        bool ok;
        uint8_t want_stage;
        int16_t want_q;
    };
    // want_stage and want_q describe parcels[0] and are also checked on refused messages whose
    // first parcel was read. In the 129 row they go unused, because the loop expects an empty list
    // there and moves on.
    const Case cases[] = {
        {"one parcel", 1, 1, 2, 5, 7, no_deeds, true, 2, 7},
        {"128 parcels", 128, 128, 3, 23, 64, no_deeds, true, 3, 64},
        {"129 parcels", 129, 129, 3, 5, 0, no_deeds, false, 0, 0},
        {"stage 0 arrives as 1", 1, 1, 0, 5, 0, no_deeds, true, 1, 0},
        {"stage 9 arrives as 4", 1, 1, 9, 5, 0, no_deeds, true, 4, 0},
        {"q 100 clamps", 1, 1, 1, 5, 100, no_deeds, true, 1, 64},
        {"q -100 clamps", 1, 1, 1, 5, -100, no_deeds, true, 1, -64},
        {"ends after the parcel list", 2, 2, 1, 5, 0, {}, false, 1, 0},
        {"17 archived deeds", 1, 1, 1, 5, 0, {17, 0}, false, 1, 0},
        {"parcel list short by one", 3, 2, 1, 5, 0, no_deeds, false, 1, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> b = raw_state(c.count, c.present, c.stage, c.label_len, c.q, c.tail);
        SeaRegistrarStateMsg o;
        ASSERT_EQ(deserialize_sea_registrar_state(b.data(), b.size(), o), c.ok) << c.name;
        EXPECT_EQ(o.q, std::clamp<int32_t>(c.q, -64, 64)) << c.name;  // the head is read first
        // A count over the cap is refused before any parcel is stored, even though the bytes for
        // 129 of them are present.
        if (c.count > kRegistrarParcelsMax) {
            EXPECT_TRUE(o.parcels.empty()) << c.name;
            continue;
        }
        // The list has the announced size even when the data runs out. With a count of 3 and two
        // parcels present it still holds 3 entries, so on failure the size does not say how many
        // were read.
        ASSERT_EQ(o.parcels.size(), c.count) << c.name;
        // Parcels read before the failure point are filled.
        EXPECT_EQ(o.parcels[0].stage, c.want_stage) << c.name;
        EXPECT_EQ(o.parcels[0].q, c.want_q) << c.name;
        // raw_state wrote r as -q and the limits are symmetric, so the clamped values stay
        // opposite: q 100 and r -100 arrive as 64 and -64.
        EXPECT_EQ(o.parcels[0].r, static_cast<int16_t>(-c.want_q)) << c.name;
        EXPECT_STREQ(o.parcels[0].landmassName, "Isl") << c.name;
    }
}

TEST(SeaRegistrarState, FixedFieldsCutButNeverRefuse) {
    // 23 characters round-trip in a capacity of 24.
    SeaRegistrarStateMsg in;
    in.parcels.push_back(parcel(3));
    std::vector<uint8_t> b = serialize_sea_registrar_state(in);
    SeaRegistrarStateMsg o;
    ASSERT_TRUE(deserialize_sea_registrar_state(b.data(), b.size(), o));
    EXPECT_EQ(std::strlen(o.parcels[0].owner_label), kOwnerLabelCap - 1);
    EXPECT_EQ(o.parcels[0], in.parcels[0]);

    // A length byte of 30 with 30 bytes: the first 23 kept, all 30 skipped.
    b = raw_state(1, 1, 1, 30, 0, {0, 0});
    ASSERT_TRUE(deserialize_sea_registrar_state(b.data(), b.size(), o));
    // The 30 characters run from a to z and then a to d; the first 23 end at w.
    EXPECT_EQ(std::string(o.parcels[0].owner_label), "abcdefghijklmnopqrstuvw");
    // This proves that the whole label was skipped. Had the reader stopped after 23 bytes, it
    // would have taken the next one, x, as a landmass name length of 120.
    EXPECT_STREQ(o.parcels[0].landmassName, "Isl");
    EXPECT_TRUE(o.archived_deeds.empty());
}

TEST(SeaRegistrarState, ShortHeadAndDeedRefusals) {
    const SeaRegistrarStateMsg in = state_with(2, 3);
    std::vector<uint8_t> b = serialize_sea_registrar_state(in);

    // A status text above 160 bytes is refused.
    ByteWriter w;
    w.header(MsgType::SeaRegistrarState);
    // Fourteen zeros stand for the head before the status length: two flags, two coordinates and
    // the gold. With both counts written afterwards, the message is complete apart from the
    // oversized text.
    for (int i = 0; i < 14; ++i) w.u8(0);
    w.str(std::string(161, 's'), 161);
    w.u16(0);
    w.u16(0);
    std::vector<uint8_t> bad = w.take();
    SeaRegistrarStateMsg o;
    EXPECT_FALSE(deserialize_sea_registrar_state(bad.data(), bad.size(), o));

    // A missing archived count gives an empty list.
    const size_t parcels_end = b.size() - 2 - 3 * (1 + kArchivedDeedIdMax + 1 + kDeedNameMax + 12);
    std::vector<uint8_t> cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(parcels_end) + 1);
    // A leftover deed is planted so that the empty list afterwards must come from the decode.
    o.archived_deeds.push_back(deed(1));
    EXPECT_FALSE(deserialize_sea_registrar_state(cut.data(), cut.size(), o));
    EXPECT_TRUE(o.archived_deeds.empty());
    EXPECT_EQ(o.parcels, in.parcels);

    // A deed cut inside its last field fails with the earlier deeds filled.
    cut.assign(b.begin(), b.end() - 1);
    EXPECT_FALSE(deserialize_sea_registrar_state(cut.data(), cut.size(), o));
    // The unfinished third deed remains in the list, so a caller that ignores the false result
    // would see a partly filled entry.
    ASSERT_EQ(o.archived_deeds.size(), 3u);
    EXPECT_EQ(o.archived_deeds[1], in.archived_deeds[1]);

    // A deed coordinate beyond the cadastre is clamped like every hex coordinate.
    SeaRegistrarStateMsg far = state_with(0, 1);
    far.archived_deeds[0].previousQ = 300;
    far.archived_deeds[0].previousR = -300;
    b = serialize_sea_registrar_state(far);
    ASSERT_TRUE(deserialize_sea_registrar_state(b.data(), b.size(), o));
    EXPECT_EQ(o.archived_deeds[0].previousQ, 64);
    EXPECT_EQ(o.archived_deeds[0].previousR, -64);
}

TEST(SeaRegistrarMessages, HostileBytesNeverCrash) {
    SeaRegistrarActionMsg a;
    // The seeds pair a filled message with a default one, so both the text bytes and the bare
    // length bytes get exercised. Results are ignored because damaged input may be accepted or
    // refused.
    testing::fuzz_decoder(
        {serialize_sea_registrar_action(full_action()), serialize_sea_registrar_action({})},
        [&](const uint8_t* d, size_t n) { deserialize_sea_registrar_action(d, n, a); });
    SeaRegistrarStateMsg s;
    testing::fuzz_decoder(
        {serialize_sea_registrar_state(state_with(3, 2)), serialize_sea_registrar_state({})},
        [&](const uint8_t* d, size_t n) { deserialize_sea_registrar_state(d, n, s); });
}

TEST(SeaRegistrarCaps, EveryListAndTextAtAndOverItsCap) {
    using testing::list_row;
    using testing::text_row;
    testing::expect_cap_rows<SeaRegistrarActionMsg>(
        {text_row<SeaRegistrarActionMsg>("island name", kRegistrarIslandNameMax, &SeaRegistrarActionMsg::island_name,
                                         serialize_sea_registrar_action),
         text_row<SeaRegistrarActionMsg>("archived deed id", kArchivedDeedIdMax,
                                         &SeaRegistrarActionMsg::archived_deed_id, serialize_sea_registrar_action)},
        deserialize_sea_registrar_action);
    using M = SeaRegistrarStateMsg;
    // These locals hide the parcel and deed builders of the same names. They serve as the sample
    // elements from which the list rows are filled.
    SeaRegistrarOccupiedParcelNet parcel;
    parcel.q = 3;
    parcel.stage = 2;
    SeaRegistrarArchivedDeedNet deed;
    deed.id = "deed-1";
    deed.name = "Skull Rock";
    deed.stage = 2;
    // text_row takes a pointer to a text of the message itself, but these texts sit inside a list
    // element, so the row is built by hand. The inner lambdas capture by copy because they are
    // called after deed_text has returned, when its parameters no longer exist.
    auto deed_text = [](const char* name, size_t cap, std::string SeaRegistrarArchivedDeedNet::*field) {
        return testing::CapRow<M>{name, cap, 1, true,
                                  [=](size_t n) {
                                      M m;
                                      // One deed is enough: the list stays far below its own cap,
                                      // so only the text length can cause a cut or a refusal.
                                      m.archived_deeds.resize(1);
                                      m.archived_deeds[0].*field = testing::cap_text(n);
                                      return serialize_sea_registrar_state(m);
                                  },
                                  [=](const M& m) { return m.archived_deeds.empty() ? 0 : (m.archived_deeds[0].*field).size(); }};
    };
    testing::expect_cap_rows<M>(
        {text_row<M>("status text", kRegistrarStatusMax, &M::status_text, serialize_sea_registrar_state),
         list_row<M, SeaRegistrarOccupiedParcelNet>("parcels", kRegistrarParcelsMax, &M::parcels, parcel,
                                                    serialize_sea_registrar_state, 2),
         list_row<M, SeaRegistrarArchivedDeedNet>("archived deeds", kRegistrarArchivedMax, &M::archived_deeds, deed,
                                                  serialize_sea_registrar_state, 2),
         deed_text("deed id", kArchivedDeedIdMax, &SeaRegistrarArchivedDeedNet::id),
         deed_text("deed name", kDeedNameMax, &SeaRegistrarArchivedDeedNet::name)},
        deserialize_sea_registrar_state);
}

}  // namespace
}  // namespace tw
