/*
 * Encodes equip actions, mercenary hires and sea chart pins, decodes them again and checks the
 * sizes, limits and refusals of each. Normal messages go through the serializers; input that those
 * would cut or could not express is written with ByteWriter, so that the reader's own checks are
 * reached. Out-of-range codes are treated in two ways: equip actions and chart pins fold them into
 * range, while a hire is refused. A failed read can leave some fields stored, so several tests
 * also look at the record after a refusal.
 */
#include "shared/protocol/equipment_messages.h"

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

// Action 30 and target kind 5 lie inside their folding ranges of 38 and 6, so a round trip gives
// them back as set; larger values would come back changed. The name fills its cap.
EquipActionMsg full_equip() {
    EquipActionMsg m;
    m.action = 30;
    m.choice = 250;
    m.source_slot = 104;
    m.target_kind = 5;
    m.target_slot = 0x83;
    m.store = 2;
    m.index = 0xBEEF;
    m.item_def_id = 0x1234;
    m.name = std::string(kEquipNameMax, 'n');
    m.amount = 7;
    return m;
}

// The negative chart_x checks that the sign survives, and a ticket of 700 bytes needs more than a
// one-byte length. Pin kind 3 and boss 2 are the highest values their folds leave alone.
PinSeaChartMsg full_pin() {
    PinSeaChartMsg m;
    m.pin_kind = 3;
    m.chart_x = -123456;
    m.chart_y = 98765;
    m.label = "Hydra's Maw";
    m.chart_ticket = std::string(700, 'k');
    m.raid = true;
    m.raid_boss = 2;
    m.raid_party_cap = 14;
    return m;
}

// Header and the fixed bytes of an equip action up to and including item_def_id.
constexpr size_t kEquipNameAt = kMsgHeaderSize + 10;

TEST(EquipAction, RoundTripEveryField) {
    const EquipActionMsg in = full_equip();
    const std::vector<uint8_t> b = serialize_equip_action(in);
    // The ten fixed bytes are six one-byte fields, then index and item_def_id at two bytes each.
    // After them come the name's length byte, the name and the amount.
    EXPECT_EQ(b.size(), kEquipNameAt + 1 + kEquipNameMax + 1);
    EquipActionMsg o;
    ASSERT_TRUE(deserialize_equip_action(b.data(), b.size(), o));
    EXPECT_EQ(o.action, in.action);
    EXPECT_EQ(o.choice, in.choice);
    EXPECT_EQ(o.source_slot, in.source_slot);
    EXPECT_EQ(o.target_kind, in.target_kind);
    EXPECT_EQ(o.target_slot, in.target_slot);
    EXPECT_EQ(o.store, in.store);
    EXPECT_EQ(o.index, in.index);
    EXPECT_EQ(o.item_def_id, in.item_def_id);
    EXPECT_EQ(o.name, in.name);
    EXPECT_EQ(o.amount, in.amount);
}

TEST(EquipAction, FoldsLimitsAndOptionalAmount) {
    struct Case {
        const char* name;
        uint8_t action, target_kind;
        std::string text;
        size_t cut;  // bytes removed from the end of the encoding
        bool ok;
        uint8_t want_action, want_target_kind, want_amount;
    };
    // Action folds by remainder of 38, so 40 becomes 2; target kind by 6, so 7 becomes 1. The last
    // byte is the amount: cutting one byte reads as amount 0, while cutting three also takes two
    // bytes of "Duelist", and the message fails.
    const Case cases[] = {
        {"plain", 33, 2, "a", 0, true, 33, 2, 9},
        {"action 38 folds to 0", 38, 0, "", 0, true, 0, 0, 9},
        {"action 40 goes out as is, read as 2", 40, 0, "", 0, true, 2, 0, 9},
        {"target kind 7 folds to 1", 1, 7, "", 0, true, 1, 1, 9},
        {"ends after the name: amount 0", 11, 0, "Duelist", 1, true, 11, 0, 0},
        {"ends inside the name", 11, 0, "Duelist", 3, false, 11, 0, 0},
    };
    for (const Case& c : cases) {
        EquipActionMsg in;
        in.action = c.action;
        in.target_kind = c.target_kind;
        in.name = c.text;
        // Not zero, so a missing amount can be told from one that was sent.
        in.amount = 9;
        std::vector<uint8_t> b = serialize_equip_action(in);
        b.resize(b.size() - c.cut);
        EquipActionMsg o;
        ASSERT_EQ(deserialize_equip_action(b.data(), b.size(), o), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(o.action, c.want_action) << c.name;
        EXPECT_EQ(o.target_kind, c.want_target_kind) << c.name;
        EXPECT_EQ(o.amount, c.want_amount) << c.name;
        EXPECT_EQ(o.name, c.text) << c.name;
    }

    // A message that ends inside `index` fails, with every field before it read.
    std::vector<uint8_t> b = serialize_equip_action(full_equip());
    // index takes body bytes 6 and 7; this keeps the first and drops the second. It must come back
    // 0, not half filled.
    b.resize(kMsgHeaderSize + 7);
    EquipActionMsg o;
    EXPECT_FALSE(deserialize_equip_action(b.data(), b.size(), o));
    EXPECT_EQ(o.store, 2);
    EXPECT_EQ(o.index, 0);
}

TEST(EquipAction, NameIsCutOnWriteAndRefusedOnRead) {
    EquipActionMsg in;
    in.name = std::string(40, 'x');
    std::vector<uint8_t> b = serialize_equip_action(in);
    EquipActionMsg o;
    ASSERT_TRUE(deserialize_equip_action(b.data(), b.size(), o));
    EXPECT_EQ(o.name, std::string(kEquipNameMax, 'x'));

    // serialize_equip_action would cut this name, so the message is written by hand. The name is
    // one byte over and the closing amount is present, which leaves the length as the one reason
    // to refuse.
    ByteWriter w;
    w.header(MsgType::EquipAction);
    for (int i = 0; i < 10; ++i) w.u8(0);
    w.u8(kEquipNameMax + 1);
    w.bytes(std::string(kEquipNameMax + 1, 'y').data(), kEquipNameMax + 1);
    w.u8(0);
    b = w.take();
    EXPECT_FALSE(deserialize_equip_action(b.data(), b.size(), o));
}

TEST(HireMercenary, RoundTripAndDefaults) {
    EXPECT_EQ(HireMercenaryMsg{}.merc_class, MercenaryClass::Companion);
    HireMercenaryMsg in;
    in.merc_class = MercenaryClass::NamedHire;
    in.loadout = 4;
    in.request = 0;
    in.name = std::string(kMercNameMax, 'h');
    const std::vector<uint8_t> b = serialize_hire_mercenary(in);
    EXPECT_EQ(b.size(), kMsgHeaderSize + 4 + kMercNameMax);
    HireMercenaryMsg o;
    ASSERT_TRUE(deserialize_hire_mercenary(b.data(), b.size(), o));
    EXPECT_EQ(o.merc_class, in.merc_class);
    EXPECT_EQ(o.loadout, 4);
    EXPECT_EQ(o.request, 0);
    EXPECT_EQ(o.name, in.name);

    // The client's own forms: a hire and "Dismiss".
    for (const HireMercenaryMsg& m : {HireMercenaryMsg{MercenaryClass::Companion, 3, 0, ""},
                                      HireMercenaryMsg{MercenaryClass::Companion, 0, 2, ""}}) {
        const std::vector<uint8_t> e = serialize_hire_mercenary(m);
        EXPECT_TRUE(deserialize_hire_mercenary(e.data(), e.size(), o));
    }
}

TEST(HireMercenary, Refusals) {
    struct Case {
        const char* name;
        uint8_t merc_class, loadout, request, name_len;
        size_t body_bytes;  // bytes of the body actually present
        bool ok;
    };
    // A hire, request 0, needs class 1 or 2 and a loadout of at most 4; a dismissal passes with
    // class 0 or even 9. Requests stop at 2 and names at 19 bytes. body_bytes counts the four
    // fixed bytes plus the name bytes kept, so 4 + 4 with a length of 5 lacks one.
    const Case cases[] = {
        {"hire class 1", 1, 0, 0, 0, 4, true},
        {"hire class 2", 2, 2, 0, 0, 4, true},
        {"hire class 0", 0, 0, 0, 0, 4, false},
        {"hire class 3", 3, 0, 0, 0, 4, false},
        {"loadout 5", 1, 5, 0, 0, 4, false},
        {"request 3", 1, 0, 3, 0, 4, false},
        {"dismiss all with class 0", 0, 0, 2, 0, 4, true},
        {"dismiss one with class 9", 9, 1, 1, 0, 4, true},
        {"name of 19", 1, 0, 0, 19, 4 + 19, true},
        {"name of 20", 1, 0, 0, 20, 4 + 20, false},
        {"name missing its last byte", 1, 0, 0, 5, 4 + 4, false},
        {"no name length", 1, 0, 0, 0, 3, false},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.header(MsgType::HireMercenary);
        w.u8(c.merc_class);
        w.u8(c.loadout);
        w.u8(c.request);
        w.u8(c.name_len);
        for (int i = 0; i < c.name_len; ++i) w.u8('m');
        std::vector<uint8_t> b = w.take();
        b.resize(kMsgHeaderSize + c.body_bytes);
        HireMercenaryMsg o;
        // No refused row sends loadout 3 or request 1, so finding them afterwards proves that
        // neither was stored.
        o.loadout = 3;
        o.request = 1;
        ASSERT_EQ(deserialize_hire_mercenary(b.data(), b.size(), o), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(static_cast<uint8_t>(o.merc_class), c.merc_class) << c.name;
            EXPECT_EQ(o.request, c.request) << c.name;
            EXPECT_EQ(o.name.size(), c.name_len) << c.name;
        } else {
            // The three bytes are stored only on success.
            EXPECT_EQ(o.merc_class, MercenaryClass::Companion) << c.name;
            EXPECT_EQ(o.loadout, 3) << c.name;
            EXPECT_EQ(o.request, 1) << c.name;
        }
    }

    // The name is stored even when the message then fails.
    const std::vector<uint8_t> b =
        serialize_hire_mercenary(HireMercenaryMsg{MercenaryClass::None, 0, 0, "Grimjaw"});
    HireMercenaryMsg o;
    // A hire with class None is refused, but the name has been read by then, so a refusal doesn't
    // mean an untouched record.
    EXPECT_FALSE(deserialize_hire_mercenary(b.data(), b.size(), o));
    EXPECT_EQ(o.name, "Grimjaw");
}

TEST(PinSeaChart, RoundTripEveryField) {
    EXPECT_EQ(PinSeaChartMsg{}.raid_party_cap, 20);
    const PinSeaChartMsg in = full_pin();
    const std::vector<uint8_t> b = serialize_pin_sea_chart(in);
    PinSeaChartMsg o;
    ASSERT_TRUE(deserialize_pin_sea_chart(b.data(), b.size(), o));
    EXPECT_EQ(o.pin_kind, in.pin_kind);
    EXPECT_EQ(o.chart_x, in.chart_x);
    EXPECT_EQ(o.chart_y, in.chart_y);
    EXPECT_EQ(o.label, in.label);
    EXPECT_EQ(o.chart_ticket, in.chart_ticket);
    EXPECT_EQ(o.raid, in.raid);
    EXPECT_EQ(o.raid_boss, in.raid_boss);
    EXPECT_EQ(o.raid_party_cap, in.raid_party_cap);
}

TEST(PinSeaChart, WireFormFoldsAndLimits) {
    // 6 and 5 are past the folding ranges of 4 and 3, and both come back as 2 where a hire would
    // be refused.
    PinSeaChartMsg in;
    in.pin_kind = 6;
    in.chart_x = -3;
    in.raid_boss = 5;
    in.chart_ticket = std::string(kChartTicketMax + 1, 't');
    in.label = std::string(kChartLabelMax + 10, 'l');
    std::vector<uint8_t> b = serialize_pin_sea_chart(in);
    // chart_x as FD FF FF FF; the ticket cut to 1024 bytes.
    EXPECT_EQ(b[8], 0xFD);
    EXPECT_EQ(b[9], 0xFF);
    EXPECT_EQ(b[10], 0xFF);
    EXPECT_EQ(b[11], 0xFF);
    // The 9 is the pin kind and two four-byte coordinates, the 1 and 2 are the length fields of
    // label and ticket, and the 3 is the raid flag, boss and party cap.
    EXPECT_EQ(b.size(), kMsgHeaderSize + 9 + 1 + kChartLabelMax + 2 + kChartTicketMax + 3);
    PinSeaChartMsg o;
    ASSERT_TRUE(deserialize_pin_sea_chart(b.data(), b.size(), o));
    EXPECT_EQ(o.pin_kind, 2);
    EXPECT_EQ(o.raid_boss, 2);
    EXPECT_EQ(o.chart_x, -3);
    EXPECT_EQ(o.chart_ticket.size(), kChartTicketMax);
    EXPECT_EQ(o.label.size(), kChartLabelMax);

    // The party cap must be present.
    b = serialize_pin_sea_chart(full_pin());
    // The party cap is the last byte. Unlike the equip amount, its absence fails the message.
    b.pop_back();
    EXPECT_FALSE(deserialize_pin_sea_chart(b.data(), b.size(), o));

    // A raid byte of 7 is true.
    b = serialize_pin_sea_chart(PinSeaChartMsg{});
    // Third from the end, before boss and party cap.
    b[b.size() - 3] = 7;
    ASSERT_TRUE(deserialize_pin_sea_chart(b.data(), b.size(), o));
    EXPECT_TRUE(o.raid);

    // Over-long texts are refused even when every byte is there.
    for (bool ticket : {false, true}) {
        // One pass breaks the label limit, the other the ticket limit, with the other text empty,
        // so each refusal has one cause.
        ByteWriter w;
        w.header(MsgType::PinSeaChart);
        w.u8(0);
        w.i32(0);
        w.i32(0);
        const std::string big(kChartTicketMax + 1, 'z');
        if (ticket) {
            w.str("", kChartLabelMax);
            // The cap given to the writer is one above the real limit, or the text would be cut to
            // a legal length.
            w.long_str(big, big.size());
        } else {
            w.str(big, kChartLabelMax + 1);
            w.long_str("", kChartTicketMax);
        }
        w.u8(0);
        w.u8(0);
        w.u8(20);
        b = w.take();
        EXPECT_FALSE(deserialize_pin_sea_chart(b.data(), b.size(), o)) << ticket;
    }
}

TEST(EquipmentMessages, HostileBytesNeverCrash) {
    // The record is shared by all runs, so a decode starts from whatever the one before left in
    // it.
    EquipActionMsg e;
    testing::fuzz_decoder({serialize_equip_action(full_equip()), serialize_equip_action({})},
                          [&](const uint8_t* d, size_t n) { deserialize_equip_action(d, n, e); });
    HireMercenaryMsg h;
    testing::fuzz_decoder(
        {serialize_hire_mercenary(HireMercenaryMsg{MercenaryClass::NamedHire, 2, 0, "Ulfr"})},
        [&](const uint8_t* d, size_t n) { deserialize_hire_mercenary(d, n, h); });
    PinSeaChartMsg p;
    testing::fuzz_decoder({serialize_pin_sea_chart(full_pin()), serialize_pin_sea_chart({})},
                          [&](const uint8_t* d, size_t n) { deserialize_pin_sea_chart(d, n, p); });
}

TEST(EquipmentCaps, EveryTextAtAndOverItsCap) {
    using testing::text_row;
    testing::expect_cap_rows<EquipActionMsg>(
        {text_row<EquipActionMsg>("equip name", kEquipNameMax, &EquipActionMsg::name, serialize_equip_action)},
        deserialize_equip_action);
    testing::expect_cap_rows<HireMercenaryMsg>(
        {text_row<HireMercenaryMsg>("mercenary name", kMercNameMax, &HireMercenaryMsg::name, serialize_hire_mercenary)},
        deserialize_hire_mercenary);
    // The ticket row passes 2; a cap of 1024 does not fit a one-byte length, and the ticket's
    // length takes two bytes on the wire.
    testing::expect_cap_rows<PinSeaChartMsg>(
        {text_row<PinSeaChartMsg>("chart label", kChartLabelMax, &PinSeaChartMsg::label, serialize_pin_sea_chart),
         text_row<PinSeaChartMsg>("chart ticket", kChartTicketMax, &PinSeaChartMsg::chart_ticket,
                                  serialize_pin_sea_chart, 2)},
        deserialize_pin_sea_chart);
}

}  // namespace
}  // namespace tw
