/*
 * Checks the encoders and decoders of five loot and trade messages with round trips, byte edits at
 * computed offsets, and cut or overlong input. Builders such as full_sync() fill a record with
 * telling values, a serialize call turns it into bytes, and the matching deserialize call must
 * either rebuild the record or refuse the bytes. The offset helpers and literal offsets repeat the
 * wire layout by hand, so a change of field order or width has to be carried into them and into
 * the expected sizes. The last two tests hand the same encoders and decoders to shared fuzz and
 * cap helpers.
 */
#include "shared/protocol/loot_trade_messages.h"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/cap_rows.h"
#include "support/fuzz.h"

namespace tw {
namespace {

// Byte edits below count from the start of the body, past the 7 header bytes.
constexpr size_t kBody = kMsgHeaderSize;

// An encoded item takes 8 bytes with the category first, and the offset sums further down rely on
// both facts. The fixed 3 and 2 differ from each other so that swapping them would show.
InventoryItem item(uint8_t category, uint8_t subtype, uint16_t def_id, uint16_t seed) {
    return InventoryItem{category, subtype, 3, 2, def_id, seed};
}

// The amounts run from 1 to 9 and then 65535, so two swapped fields show up and the last one fills
// both of its bytes. extracted keeps its default, leaving one of the three flags clear for the
// round trip to check.
LootNoticeMsg full_notice() {
    LootNoticeMsg n;
    n.region_id = 3;
    n.chamber = 4;
    n.exit_unlocked = true;
    n.spoils_lost = true;
    n.gold = 1;
    n.linen = 2;
    n.bone_dust = 3;
    n.iron = 4;
    n.earth = 5;
    n.wind = 6;
    n.fire = 7;
    n.aether = 8;
    n.timber = 9;
    n.cut_stone = 65535;
    n.chart_name = "Chart of the Drowned Reach";
    n.relic_name = "Lantern of the Ninth Tide";
    return n;
}

// Both rolls of full_sync() come from here. The def_id 258 is 0x0102 and would read back as 513
// with its bytes swapped. The first voter's name is six letters long, a length that the vote kind
// offset in the Refusals test counts on.
LootRollCardNet full_card(uint32_t id) {
    LootRollCardNet c;
    c.roll_id = id;
    c.item = item(1, 4, 258, 171);
    c.time_left = 17.25f;
    c.participants = {11, 22, 33};
    c.already_owned = true;
    c.votes = {{11, "Marrow", LootVote::Need, 97, false}, {22, "Gristle", LootVote::Pass, 0, true}};
    c.winner_id = 11;
    c.winner_name = "Marrow";
    c.winning_vote = LootVote::Need;
    c.winning_roll = 97;
    c.salvage_bone_dust = 12;
    c.salvage_iron = 34;
    c.resolved = true;
    return c;
}

LootRollSyncMsg full_sync() {
    LootRollSyncMsg s;
    s.window_open = true;
    s.container_id = 0x01020304u;
    s.title = "Corpse of Captain Rotbeard";
    s.time_left = 59.5f;
    s.gold = 250;
    // The two slots differ in index, both flags and mask, so a decoder that repeated or swapped
    // entries would be caught.
    s.slots = {{item(3, 2, 0, 9), 0, false, false, 0xFF}, {item(4, 1, 700, 1), 5, true, true, 0x05}};
    s.rolls = {full_card(100), full_card(101)};
    // With no votes on the second card, a zero-length list is followed by further fields. Being
    // the last card, it also lets the Refusals test count back from the end of the buffer.
    s.rolls[1].votes.clear();
    s.rolls[1].resolved = false;
    return s;
}

// Compares field by field, so a new card field needs its own line here or its loss would go
// unnoticed. The helper has to return void because of ASSERT_EQ, which on failure leaves this
// function but not the calling test.
void expect_same_card(const LootRollCardNet& a, const LootRollCardNet& b) {
    EXPECT_EQ(a.roll_id, b.roll_id);
    EXPECT_EQ(a.item, b.item);
    // Comparing bits demands the identical float and would even tell 0.0 from -0.0, which ==
    // treats as equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(a.time_left), std::bit_cast<uint32_t>(b.time_left));
    EXPECT_EQ(a.participants, b.participants);
    EXPECT_EQ(a.already_owned, b.already_owned);
    // Unequal sizes must stop the helper here, since the loop indexes both lists by the length of
    // the first.
    ASSERT_EQ(a.votes.size(), b.votes.size());
    for (size_t i = 0; i < a.votes.size(); ++i) {
        EXPECT_EQ(a.votes[i].player_id, b.votes[i].player_id);
        EXPECT_EQ(a.votes[i].name, b.votes[i].name);
        EXPECT_EQ(a.votes[i].vote, b.votes[i].vote);
        EXPECT_EQ(a.votes[i].roll, b.votes[i].roll);
        EXPECT_EQ(a.votes[i].already_owned, b.votes[i].already_owned);
    }
    EXPECT_EQ(a.winner_id, b.winner_id);
    EXPECT_EQ(a.winner_name, b.winner_name);
    EXPECT_EQ(a.winning_vote, b.winning_vote);
    EXPECT_EQ(a.winning_roll, b.winning_roll);
    EXPECT_EQ(a.salvage_bone_dust, b.salvage_bone_dust);
    EXPECT_EQ(a.salvage_iron, b.salvage_iron);
    EXPECT_EQ(a.resolved, b.resolved);
}

TEST(LootNotice, RoundTripEveryField) {
    const LootNoticeMsg n = full_notice();
    const std::vector<uint8_t> b = serialize_loot_notice(n);
    // The flags byte sits at body offset 9, after 8 bytes of region_id and one of chamber.
    EXPECT_EQ(b[kBody + 9], kLootNoticeExitUnlocked | kLootNoticeSpoilsLost);
    LootNoticeMsg out;
    ASSERT_TRUE(deserialize_loot_notice(b.data(), b.size(), out));
    EXPECT_EQ(out.region_id, 3u);
    EXPECT_EQ(out.chamber, 4);
    EXPECT_TRUE(out.exit_unlocked);
    EXPECT_FALSE(out.extracted);
    EXPECT_TRUE(out.spoils_lost);
    const uint16_t want[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 65535};
    const uint16_t got[] = {out.gold, out.linen, out.bone_dust, out.iron, out.earth,
                            out.wind, out.fire,  out.aether,    out.timber, out.cut_stone};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(out.chart_name, n.chart_name);
    EXPECT_EQ(out.relic_name, n.relic_name);
    // A default record carries region 1, so the 3 checked above must have come from the message.
    EXPECT_EQ(LootNoticeMsg{}.region_id, 1u);
}

TEST(LootNotice, FlagsTruncationAndCaps) {
    std::vector<uint8_t> b = serialize_loot_notice(LootNoticeMsg{});
    LootNoticeMsg out;
    // 0x07 sets the three known flags together. The 0x08 tried next is a bit outside them, which
    // the decoder has to ignore and not refuse.
    b[kBody + 9] = 0x07;
    ASSERT_TRUE(deserialize_loot_notice(b.data(), b.size(), out));
    EXPECT_TRUE(out.exit_unlocked && out.extracted && out.spoils_lost);
    b[kBody + 9] = 0x08;
    ASSERT_TRUE(deserialize_loot_notice(b.data(), b.size(), out));
    EXPECT_FALSE(out.exit_unlocked || out.extracted || out.spoils_lost);

    // Only region_id present: false, every amount 0 and both names empty, even
    // over a record that held values before.
    const std::vector<uint8_t> full = serialize_loot_notice(full_notice());
    LootNoticeMsg cut = full_notice();
    // region_id ends at body offset 8, so the decoder runs out before chamber. It returns false
    // yet still resets the fields it could not read, unlike the action decoders, which leave the
    // record alone on short input.
    EXPECT_FALSE(deserialize_loot_notice(full.data(), kBody + 8, cut));
    EXPECT_EQ(cut.region_id, 3u);
    EXPECT_EQ(cut.chamber, 0);
    // The uint16_t amounts widen to int and cannot be negative, so a sum of 0 means that each of
    // the four is 0.
    EXPECT_EQ(cut.gold + cut.linen + cut.iron + cut.cut_stone, 0);
    EXPECT_TRUE(cut.chart_name.empty());
    EXPECT_TRUE(cut.relic_name.empty());

    // The writer cuts overlong names to their caps instead of failing, which keeps its output
    // acceptable to a decoder that refuses longer ones.
    LootNoticeMsg longs;
    longs.chart_name = std::string(40, 'c');
    longs.relic_name = std::string(70, 'r');
    b = serialize_loot_notice(longs);
    ASSERT_TRUE(deserialize_loot_notice(b.data(), b.size(), out));
    EXPECT_EQ(out.chart_name.size(), kLootChartNameMax);
    EXPECT_EQ(out.relic_name.size(), kLootRelicNameMax);
    // Position of the chart name's length byte: 8 for region_id, 1 for chamber, 1 for the flags
    // and ten amounts of 2 bytes make 30.
    const size_t chart_at = kBody + 30;
    b[chart_at] = 33;
    // The added character makes the claimed 33 bytes really present, so the refusal comes from the
    // length cap and not from missing data.
    b.insert(b.begin() + chart_at + 1, 'c');
    EXPECT_FALSE(deserialize_loot_notice(b.data(), b.size(), out));
    EXPECT_TRUE(out.chart_name.empty());
    EXPECT_FALSE(deserialize_loot_notice(b.data(), b.size() - 1, out));
}

TEST(LootAction, SizesAndRefusals) {
    LootActionMsg m;
    m.action = LootActionKind::Vote;
    m.container_id = 0xAABBCCDDu;
    m.slot = kLootClaimGoldSlot;
    m.roll_id = 77;
    m.vote = LootVote::Greed;
    m.take_all = true;
    const std::vector<uint8_t> good = serialize_loot_action(m);
    // After the header come action 1, container_id 4, slot 1, roll_id 4, vote 1 and take_all 1,
    // which is 7 + 12 = 19. This also puts the vote at body offset 10, where the cases below
    // overwrite it.
    ASSERT_EQ(good.size(), 19u);
    LootActionMsg out;
    ASSERT_TRUE(deserialize_loot_action(good.data(), good.size(), out));
    EXPECT_EQ(out.action, LootActionKind::Vote);
    EXPECT_EQ(out.container_id, m.container_id);
    EXPECT_EQ(out.slot, 255);
    EXPECT_EQ(out.roll_id, 77u);
    EXPECT_EQ(out.vote, LootVote::Greed);
    EXPECT_TRUE(out.take_all);

    struct Case {
        const char* name;
        size_t len;
        uint8_t action;
        uint8_t vote;
        bool ok;
    };
    // Action 4 and vote 3 are the highest values accepted, and one more of either is refused.
    const Case cases[] = {
        {"18 bytes fail", 18, 0, 0, false},
        {"action 4 vote 3", 19, 4, 3, true},
        {"action 5 fails", 19, 5, 0, false},
        {"vote 4 fails", 19, 0, 4, false},
        {"extra bytes ignored", 25, 1, 1, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        // The buffer never drops below 19 bytes, so the edits at body offsets 0 and 10 stay in
        // range. The 18-byte case comes about only through the shorter length passed to the
        // decoder.
        b.resize(std::max(c.len, b.size()));
        b[kBody] = c.action;
        b[kBody + 10] = c.vote;
        LootActionMsg o;
        o.container_id = 5;
        EXPECT_EQ(deserialize_loot_action(b.data(), c.len, o), c.ok) << c.name;
        // Short input and a bad action have to be refused before container_id is written. The bad
        // vote row is left out, so nothing is promised about the record in that case.
        if (c.len < 19 || c.action > 4) {
            EXPECT_EQ(o.container_id, 5u) << c.name;  // untouched
        }
    }
}

TEST(LootRollSync, RoundTripEveryField) {
    const LootRollSyncMsg s = full_sync();
    const std::vector<uint8_t> b = serialize_loot_roll_sync(s);
    LootRollSyncMsg out;
    ASSERT_TRUE(deserialize_loot_roll_sync(b.data(), b.size(), out));
    EXPECT_TRUE(out.window_open);
    EXPECT_EQ(out.container_id, s.container_id);
    EXPECT_EQ(out.title, s.title);
    EXPECT_EQ(std::bit_cast<uint32_t>(out.time_left), std::bit_cast<uint32_t>(59.5f));
    EXPECT_EQ(out.gold, 250);
    // This has to be an ASSERT, because the loop below indexes out.slots and must not run over a
    // shorter list.
    ASSERT_EQ(out.slots.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out.slots[i].item, s.slots[i].item);
        EXPECT_EQ(out.slots[i].slot_index, s.slots[i].slot_index);
        EXPECT_EQ(out.slots[i].per_crewmate, s.slots[i].per_crewmate);
        EXPECT_EQ(out.slots[i].claimed, s.slots[i].claimed);
        EXPECT_EQ(out.slots[i].crew_mask, s.slots[i].crew_mask);
    }
    ASSERT_EQ(out.rolls.size(), 2u);
    expect_same_card(out.rolls[0], s.rolls[0]);
    expect_same_card(out.rolls[1], s.rolls[1]);
}

TEST(LootRollSync, ListCapsAndCuts) {
    LootRollSyncMsg s;
    // Ten slots go in against a cap of 8. Each carries its position as slot_index, so finding 7 in
    // the last one kept shows that the tail was dropped and not the front.
    for (uint8_t i = 0; i < 10; ++i) s.slots.push_back({item(1, i, i, i), i, false, false, 1});
    for (uint32_t i = 0; i < 10; ++i) {
        LootRollCardNet c = full_card(i);
        // The lists inside each card are overfilled as well, 12 participants and 9 votes against
        // 8. If the writer stored the full count but fewer entries, or the reverse, the decoder
        // would lose its place and fail the message.
        c.participants.assign(12, 5);
        c.votes.assign(9, LootRollVoteNet{1, std::string(40, 'v'), LootVote::Salvage, 3, true});
        c.winner_name = std::string(33, 'w');
        s.rolls.push_back(c);
    }
    s.title = std::string(41, 't');
    const std::vector<uint8_t> b = serialize_loot_roll_sync(s);
    LootRollSyncMsg out;
    ASSERT_TRUE(deserialize_loot_roll_sync(b.data(), b.size(), out));
    EXPECT_EQ(out.title, std::string(40, 't'));
    ASSERT_EQ(out.slots.size(), 8u);
    EXPECT_EQ(out.slots[7].slot_index, 7);
    ASSERT_EQ(out.rolls.size(), 8u);
    EXPECT_EQ(out.rolls[7].roll_id, 7u);
    EXPECT_EQ(out.rolls[0].participants.size(), 8u);
    ASSERT_EQ(out.rolls[0].votes.size(), 8u);
    EXPECT_EQ(out.rolls[0].votes[0].name.size(), kLootNameMax);
    EXPECT_EQ(out.rolls[0].winner_name.size(), kLootNameMax);
}

// Offsets inside an encoding of full_sync().
size_t sync_title_at() { return kBody + 1 + 4; }
// Skips the title's length byte and text, 4 bytes of time_left and 2 of gold. With the
// 26-character title of full_sync() the slot count lands at body offset 38.
size_t sync_slot_count_at(const LootRollSyncMsg& s) { return sync_title_at() + 1 + s.title.size() + 4 + 2; }

TEST(LootRollSync, Refusals) {
    const LootRollSyncMsg s = full_sync();
    const std::vector<uint8_t> good = serialize_loot_roll_sync(s);
    const size_t slots_at = sync_slot_count_at(s);
    // A slot takes 12 bytes: the 8-byte item, then index, two flags and crew_mask at one byte
    // each. Two slots put the roll count 25 bytes after the slot count.
    const size_t rolls_at = slots_at + 1 + 2 * 12;
    const size_t card0_item_at = rolls_at + 1 + 4;
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    // Each row sets one byte just past its limit. Inside the first card the sums run: item 8,
    // time_left 4, participant count 1, three ids of 8, already_owned 1 and vote count 1, then
    // player_id 8, name length 1 and the six letters of Marrow before the vote kind.
    const Case cases[] = {
        {"title length 41", sync_title_at(), 41},
        {"slot count 9", slots_at, 9},
        {"slot item category 6", slots_at + 1, 6},
        {"second slot item category 6", slots_at + 1 + 12, 6},
        {"roll count 9", rolls_at, 9},
        {"card item category 6", card0_item_at, 6},
        {"participant count 9", card0_item_at + 8 + 4, 9},
        {"vote count 9", card0_item_at + 8 + 4 + 1 + 3 * 8 + 1, 9},
        {"vote kind 4", card0_item_at + 8 + 4 + 1 + 3 * 8 + 1 + 1 + 8 + 1 + 6, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        b[c.at] = c.value;
        LootRollSyncMsg out;
        EXPECT_FALSE(deserialize_loot_roll_sync(b.data(), b.size(), out)) << c.name;
    }
    // winning_vote 4: the byte just after the winner's name of the second card.
    std::vector<uint8_t> b = good;
    // The card ends in fields of fixed size: winning_vote 1, winning_roll 1, two salvage amounts
    // of 2 and resolved 1. That makes 7 bytes back from the end, whatever the names before them.
    b[b.size() - 1 - 2 - 2 - 1 - 1] = 4;
    LootRollSyncMsg out;
    EXPECT_FALSE(deserialize_loot_roll_sync(b.data(), b.size(), out));

    // Every truncation fails.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(deserialize_loot_roll_sync(good.data(), n, out)) << n;
    }

    // Zero rolls ends the message with true, even when bytes follow.
    LootRollSyncMsg no_rolls = s;
    no_rolls.rolls.clear();
    std::vector<uint8_t> nr = serialize_loot_roll_sync(no_rolls);
    nr.insert(nr.end(), {0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(deserialize_loot_roll_sync(nr.data(), nr.size(), out));
    EXPECT_TRUE(out.rolls.empty());
    EXPECT_EQ(out.slots.size(), 2u);
}

TEST(LootRollSync, ClearedFirstAndAdoptedOnlyWhenClean) {
    const LootRollSyncMsg s = full_sync();
    const std::vector<uint8_t> good = serialize_loot_roll_sync(s);
    LootRollSyncMsg empty_sync;
    const std::vector<uint8_t> empty = serialize_loot_roll_sync(empty_sync);

    // Decoding an empty sync over a full record clears every list and field.
    LootRollSyncMsg rec = s;
    ASSERT_TRUE(deserialize_loot_roll_sync(empty.data(), empty.size(), rec));
    EXPECT_FALSE(rec.window_open);
    EXPECT_TRUE(rec.title.empty());
    EXPECT_TRUE(rec.slots.empty());
    EXPECT_TRUE(rec.rolls.empty());

    // A wrong header leaves the record untouched.
    std::vector<uint8_t> wrong = good;
    // Byte 6 holds the message type. Another valid type must be refused before the record is
    // cleared, whereas the accepted empty sync above does wipe it.
    wrong[6] = static_cast<uint8_t>(MsgType::TradeSync);
    rec = s;
    EXPECT_FALSE(deserialize_loot_roll_sync(wrong.data(), wrong.size(), rec));
    EXPECT_EQ(rec.rolls.size(), 2u);

    // An item category above 5 in a slot refuses the whole sync.
    std::vector<uint8_t> bad = good;
    bad[sync_slot_count_at(s) + 1] = 6;
    LootRollSyncMsg fresh;
    EXPECT_FALSE(deserialize_loot_roll_sync(bad.data(), bad.size(), fresh));
}

TradeSyncMsg full_trade_sync() {
    TradeSyncMsg t;
    t.trade_open = true;
    t.incoming_invite = true;
    t.session_id = 9;
    t.revision = 14;
    t.review_cooldown = 90;
    t.safe_ground = true;
    t.partner_id = 0x99887766554433ull;
    t.partner_name = "Saltbones";
    t.my_locked = true;
    t.partner_locked = false;
    t.my_confirmed = true;
    t.partner_confirmed = true;
    t.my_gold = 1000;
    t.partner_gold = 0xFFFFFFFFu;
    // Categories stay within 0 to 5, the range the decoder accepts, rising on one side and falling
    // on the other. def_id and seed start from a different hundred on each side, so an item that
    // lands in the wrong offer or slot compares unequal.
    for (uint8_t i = 0; i < kTradeOfferSlots; ++i) {
        t.my_offer[i] = item(i % 6, i, 100 + i, 200 + i);
        t.partner_offer[i] = item(5 - i % 6, i, 300 + i, 400 + i);
    }
    t.my_preview = item(2, 1, 55, 66);
    t.partner_preview = item(3, 7, 77, 88);
    t.mass_delta_kg = -12.75f;
    // Sets bits 0 and 63, so a mask cut to 32 bits on the way would lose the upper one.
    t.vault_locked_mask = 0x8000000000000001ull;
    t.intake_locked_mask = 0x3FF;
    t.pack_locked_mask = 0xFFF;
    t.status_text = "Trade invite sent";
    return t;
}

TEST(TradeAction, RoundTripClampsAndRefusals) {
    TradeActionMsg m;
    m.action = TradeActionKind::Offer;
    m.session_id = 12;
    m.partner_id = 34;
    m.offer_slot = 4;
    m.store = 1;
    m.store_slot = 513;
    m.count = 99;
    m.gold = 5000;
    m.revision = 8;
    std::vector<uint8_t> b = serialize_trade_action(m);
    // The body is 26 bytes: action 1, session_id 4, partner_id 8, offer_slot 1, store 1,
    // store_slot 2, count 1, gold 4 and revision 4. The offsets 13, 14 and 17 edited below follow
    // from this.
    ASSERT_EQ(b.size(), 33u);
    TradeActionMsg out;
    ASSERT_TRUE(deserialize_trade_action(b.data(), b.size(), out));
    EXPECT_EQ(out.action, TradeActionKind::Offer);
    EXPECT_EQ(out.session_id, 12u);
    EXPECT_EQ(out.partner_id, 34u);
    EXPECT_EQ(out.offer_slot, 4);
    EXPECT_EQ(out.store, 1);
    EXPECT_EQ(out.store_slot, 513);
    EXPECT_EQ(out.count, 99);
    EXPECT_EQ(out.gold, 5000u);
    EXPECT_EQ(out.revision, 8u);

    // Write clamps.
    m.offer_slot = 9;
    m.store = 3;
    m.count = 200;
    b = serialize_trade_action(m);
    // offer_slot and store stop at 5 and 2. count behaves differently: 99 passed unchanged above,
    // while 200 comes out as 72, which is 200 - 128.
    EXPECT_EQ(b[kBody + 13], 5);
    EXPECT_EQ(b[kBody + 14], 2);
    EXPECT_EQ(b[kBody + 17], 72);
    // Read clamps of hand-made bytes.
    b[kBody + 13] = 9;
    // Writing into the buffer bypasses the encoder, so the decoder has to arrive at the same three
    // results by itself.
    b[kBody + 14] = 3;
    b[kBody + 17] = 200;
    ASSERT_TRUE(deserialize_trade_action(b.data(), b.size(), out));
    EXPECT_EQ(out.offer_slot, 5);
    EXPECT_EQ(out.store, 2);
    EXPECT_EQ(out.count, 72);

    TradeActionMsg untouched;
    untouched.gold = 3;
    EXPECT_FALSE(deserialize_trade_action(b.data(), 32, untouched));
    // 10 is Cancel, the highest action accepted, and 11 is refused. Like the 32-byte input before
    // it, that refusal must leave gold at 3.
    b[kBody] = 10;
    EXPECT_TRUE(deserialize_trade_action(b.data(), 33, out));
    EXPECT_EQ(out.action, TradeActionKind::Cancel);
    b[kBody] = 11;
    EXPECT_FALSE(deserialize_trade_action(b.data(), b.size(), untouched));
    EXPECT_EQ(untouched.gold, 3u);
}

TEST(TradeSync, RoundTripEveryField) {
    const TradeSyncMsg t = full_trade_sync();
    const std::vector<uint8_t> b = serialize_trade_sync(t);
    TradeSyncMsg out;
    ASSERT_TRUE(deserialize_trade_sync(b.data(), b.size(), out));
    EXPECT_EQ(out.trade_open, t.trade_open);
    EXPECT_EQ(out.incoming_invite, t.incoming_invite);
    EXPECT_EQ(out.session_id, t.session_id);
    EXPECT_EQ(out.revision, t.revision);
    EXPECT_EQ(out.review_cooldown, t.review_cooldown);
    EXPECT_EQ(out.safe_ground, t.safe_ground);
    EXPECT_EQ(out.partner_id, t.partner_id);
    EXPECT_EQ(out.partner_name, t.partner_name);
    EXPECT_EQ(out.my_locked, t.my_locked);
    EXPECT_EQ(out.partner_locked, t.partner_locked);
    EXPECT_EQ(out.my_confirmed, t.my_confirmed);
    EXPECT_EQ(out.partner_confirmed, t.partner_confirmed);
    EXPECT_EQ(out.my_gold, t.my_gold);
    EXPECT_EQ(out.partner_gold, t.partner_gold);
    EXPECT_EQ(out.my_offer, t.my_offer);
    EXPECT_EQ(out.partner_offer, t.partner_offer);
    EXPECT_EQ(out.my_preview, t.my_preview);
    EXPECT_EQ(out.partner_preview, t.partner_preview);
    // Plain equality works because -12.75 has an exact binary form and lies inside the limit of
    // 500 tested below.
    EXPECT_EQ(out.mass_delta_kg, t.mass_delta_kg);
    EXPECT_EQ(out.vault_locked_mask, t.vault_locked_mask);
    EXPECT_EQ(out.intake_locked_mask, t.intake_locked_mask);
    EXPECT_EQ(out.pack_locked_mask, t.pack_locked_mask);
    EXPECT_EQ(out.status_text, t.status_text);
}

// Offset of the first offered item in an encoding with this partner name.
constexpr size_t kTradeNameAt = kBody + 21;
// The 21 bytes before the name are two flags, session_id 4, revision 4, review_cooldown 2,
// safe_ground 1 and partner_id 8. After the name come four one-byte flags and two 4-byte gold
// amounts. With the nine letters of Saltbones the first item starts at body offset 43.
size_t trade_items_at(const TradeSyncMsg& t) { return kTradeNameAt + 1 + t.partner_name.size() + 4 + 8; }

TEST(TradeSync, MassDeltaFolds) {
    struct Case {
        float sent;
        float want;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Finite values are clamped to 500 either way, but infinity becomes 0 like NaN, so the test
    // for finite values has to come before any clamp.
    for (const Case& c : {Case{700.0f, 500.0f}, Case{-1e9f, -500.0f}, Case{499.5f, 499.5f},
                          Case{nan, 0.0f}, Case{inf, 0.0f}, Case{-inf, 0.0f}}) {
        TradeSyncMsg t = full_trade_sync();
        t.mass_delta_kg = c.sent;
        std::vector<uint8_t> b = serialize_trade_sync(t);
        // Fourteen items of 8 bytes stand before the mass: six offers a side and the two previews.
        const size_t mass_at = trade_items_at(t) + 14 * 8;
        TradeSyncMsg out;
        ASSERT_TRUE(deserialize_trade_sync(b.data(), b.size(), out)) << c.sent;
        EXPECT_EQ(out.mass_delta_kg, c.want) << c.sent;
        if (!std::isfinite(c.sent)) {  // written as 0.0
            // An OR of 0 means that all four bytes are 0. It shows the writer folding the value
            // itself, where the decoded result alone could not tell which side did it.
            EXPECT_EQ(b[mass_at] | b[mass_at + 1] | b[mass_at + 2] | b[mass_at + 3], 0);
        }
    }
    // A hand-made NaN or infinity is read as 0.
    TradeSyncMsg t = full_trade_sync();
    std::vector<uint8_t> b = serialize_trade_sync(t);
    const size_t mass_at = trade_items_at(t) + 14 * 8;
    for (uint32_t bits : {0x7FC00000u, 0xFF800000u}) {
        // Stores the low byte first, so the quiet NaN 0x7FC00000 goes in as 00 00 C0 7F. The other
        // pattern is negative infinity.
        for (int i = 0; i < 4; ++i) b[mass_at + i] = static_cast<uint8_t>(bits >> (8 * i));
        TradeSyncMsg out;
        ASSERT_TRUE(deserialize_trade_sync(b.data(), b.size(), out));
        // Zero bits mean plain 0.0, so a -0.0 made from negative infinity would fail here.
        EXPECT_EQ(std::bit_cast<uint32_t>(out.mass_delta_kg), 0u);
    }
}

TEST(TradeSync, RefusalsAndTruncation) {
    const TradeSyncMsg t = full_trade_sync();
    const std::vector<uint8_t> good = serialize_trade_sync(t);
    const size_t items_at = trade_items_at(t);
    TradeSyncMsg out;

    // The fourth offered item with category 6 fails the message; so does any other.
    for (size_t i = 0; i < 14; ++i) {
        std::vector<uint8_t> b = good;
        // The category is the first byte of an item, and steps of 8 reach it in both offers and
        // the two previews.
        b[items_at + i * 8] = 6;
        EXPECT_FALSE(deserialize_trade_sync(b.data(), b.size(), out)) << "item " << i;
    }
    // A partner name longer than 32 fails.
    std::vector<uint8_t> b = good;
    // Guards the hand-computed offset. If the layout moved, the edit below would hit another field
    // and might be refused for the wrong reason.
    ASSERT_EQ(b[kTradeNameAt], t.partner_name.size());
    b[kTradeNameAt] = 33;
    EXPECT_FALSE(deserialize_trade_sync(b.data(), b.size(), out));
    // A status text longer than 96 fails, even with the bytes present.
    TradeSyncMsg long_status = t;
    long_status.status_text = std::string(100, 's');
    b = serialize_trade_sync(long_status);
    // The writer has already cut the 100 characters to 96, so this passes. Only the byte edits
    // that follow can produce an overlong text.
    ASSERT_TRUE(deserialize_trade_sync(b.data(), b.size(), out));
    EXPECT_EQ(out.status_text.size(), kTradeStatusTextMax);
    // The status text ends the message, so its length byte stands 96 characters plus one from the
    // end. The extra character pushed next really supplies the 97th, leaving the cap as the reason
    // for the refusal.
    b[b.size() - 97] = 97;
    b.push_back('s');
    EXPECT_FALSE(deserialize_trade_sync(b.data(), b.size(), out));

    // Cut inside the items, or inside the status text once every item was read: false.
    EXPECT_FALSE(deserialize_trade_sync(good.data(), items_at + 3 * 8 + 5, out));
    EXPECT_FALSE(deserialize_trade_sync(good.data(), good.size() - 1, out));
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(deserialize_trade_sync(good.data(), n, out)) << n;
    }
}

TEST(TradeSync, NoSessionStatusAndAdoption) {
    TradeSyncMsg none;
    none.vault_locked_mask = 0x10;
    none.status_text = kTradeStatusCancelled;
    const std::vector<uint8_t> b = serialize_trade_sync(none);

    // Starting from a full record would expose a name, flag or offer left over from an earlier
    // trade.
    TradeSyncMsg rec = full_trade_sync();
    ASSERT_TRUE(deserialize_trade_sync(b.data(), b.size(), rec));
    EXPECT_FALSE(rec.trade_open);
    EXPECT_FALSE(rec.incoming_invite);
    EXPECT_TRUE(rec.partner_name.empty());
    for (const InventoryItem& it : rec.my_offer) EXPECT_EQ(it, InventoryItem{});
    for (const InventoryItem& it : rec.partner_offer) EXPECT_EQ(it, InventoryItem{});
    // The lock mask and the status text still arrive while trade_open is false, so a cancelled
    // trade can be reported after it has ended.
    EXPECT_EQ(rec.vault_locked_mask, 0x10u);
    EXPECT_EQ(rec.status_text, "Trade cancelled");

    // An offered item of category 6 refuses the whole sync.
    std::vector<uint8_t> bad = serialize_trade_sync(full_trade_sync());
    bad[trade_items_at(full_trade_sync()) + 3 * 8] = 6;
    TradeSyncMsg fresh;
    EXPECT_FALSE(deserialize_trade_sync(bad.data(), bad.size(), fresh));

    // These calls test the def_id rule on its own, with no message involved.
    EXPECT_FALSE(trade_item_def_allowed(61528));
    EXPECT_FALSE(trade_item_def_allowed(61542));
    EXPECT_TRUE(trade_item_def_allowed(0));
}

TEST(LootTradeFuzz, HostileInput) {
    // Each call to decode builds its own record, so no input sees what an earlier one left. The
    // result is dropped because either answer is acceptable here.
    auto run = [](std::vector<std::vector<uint8_t>> seeds, auto decode) {
        testing::fuzz_decoder(seeds, [&](const uint8_t* d, size_t n) { decode(d, n); });
    };
    run({serialize_loot_notice(full_notice()), serialize_loot_notice(LootNoticeMsg{})},
        [](const uint8_t* d, size_t n) {
            LootNoticeMsg o;
            (void)deserialize_loot_notice(d, n, o);
        });
    // The values are positional and follow the declaration order of LootActionMsg, so reordering
    // its members would change this seed or stop it compiling.
    run({serialize_loot_action(LootActionMsg{LootActionKind::Vote, 1, 2, 3, LootVote::Need, true})},
        [](const uint8_t* d, size_t n) {
            LootActionMsg o;
            (void)deserialize_loot_action(d, n, o);
        });
    run({serialize_loot_roll_sync(full_sync()), serialize_loot_roll_sync(LootRollSyncMsg{})},
        [](const uint8_t* d, size_t n) {
            LootRollSyncMsg o;
            (void)deserialize_loot_roll_sync(d, n, o);
        });
    run({serialize_trade_action(TradeActionMsg{TradeActionKind::Offer, 1, 2, 3, 1, 4, 5, 6, 7})},
        [](const uint8_t* d, size_t n) {
            TradeActionMsg o;
            (void)deserialize_trade_action(d, n, o);
        });
    run({serialize_trade_sync(full_trade_sync())}, [](const uint8_t* d, size_t n) {
        TradeSyncMsg o;
        (void)deserialize_trade_sync(d, n, o);
    });
}

TEST(LootTradeCaps, EveryListAndTextAtAndOverItsCap) {
    using testing::list_row;
    using testing::text_row;
    testing::expect_cap_rows<LootNoticeMsg>(
        {text_row<LootNoticeMsg>("chart name", kLootChartNameMax, &LootNoticeMsg::chart_name, serialize_loot_notice),
         text_row<LootNoticeMsg>("relic name", kLootRelicNameMax, &LootNoticeMsg::relic_name, serialize_loot_notice)},
        deserialize_loot_notice);

    using M = LootRollSyncMsg;
    // The sample slot, vote and card hold acceptable values, so the length under test should be
    // what decides each row.
    CorpseLootSlotNet slot;
    slot.slot_index = 3;
    LootRollVoteNet vote;
    vote.player_id = 11;
    vote.name = "Ann";
    vote.vote = LootVote::Greed;
    LootRollCardNet card;
    card.roll_id = 5;
    card.participants = {11, 12};
    // The vote name row writes to votes[0], so the sample card needs at least one vote.
    card.votes = {vote};
    // Lists and texts inside the one roll card of a message.
    auto in_card = [&](const char* name, size_t cap, bool text, std::function<void(LootRollCardNet&, size_t)> set,
                       std::function<size_t(const LootRollCardNet&)> count) {
        // The inner lambdas copy card, set and count, since the parameters of in_card are gone by
        // the time a row runs.
        return testing::CapRow<M>{name, cap, 1, text,
                                  [=](size_t n) {
                                      M m;
                                      // A fresh copy of card for each message keeps a size set for
                                      // one n from carrying over to the next.
                                      m.rolls = {card};
                                      set(m.rolls[0], n);
                                      return serialize_loot_roll_sync(m);
                                  },
                                  [=](const M& m) { return m.rolls.empty() ? size_t{0} : count(m.rolls[0]); }};
    };
    // The counters for names and card lists check for an empty list before touching its first
    // element, as a decoded message need not hold a card or a vote.
    testing::expect_cap_rows<M>(
        {text_row<M>("title", kLootTitleMax, &M::title, serialize_loot_roll_sync),
         list_row<M, CorpseLootSlotNet>("slots", kLootListMax, &M::slots, slot, serialize_loot_roll_sync),
         list_row<M, LootRollCardNet>("roll cards", kLootListMax, &M::rolls, card, serialize_loot_roll_sync),
         in_card("participants", kLootListMax, false,
                 [](LootRollCardNet& c, size_t n) { c.participants.assign(n, 0x0102030405060708ull); },
                 [](const LootRollCardNet& c) { return c.participants.size(); }),
         in_card("votes", kLootListMax, false, [&](LootRollCardNet& c, size_t n) { c.votes.assign(n, vote); },
                 [](const LootRollCardNet& c) { return c.votes.size(); }),
         in_card("vote name", kLootNameMax, true,
                 [](LootRollCardNet& c, size_t n) { c.votes[0].name = testing::cap_text(n); },
                 [](const LootRollCardNet& c) { return c.votes.empty() ? size_t{0} : c.votes[0].name.size(); }),
         in_card("winner name", kLootNameMax, true,
                 [](LootRollCardNet& c, size_t n) { c.winner_name = testing::cap_text(n); },
                 [](const LootRollCardNet& c) { return c.winner_name.size(); })},
        deserialize_loot_roll_sync);

    // Only the two texts vary in length here, because the offers have a fixed number of slots.
    testing::expect_cap_rows<TradeSyncMsg>(
        {text_row<TradeSyncMsg>("partner name", kTradePartnerNameMax, &TradeSyncMsg::partner_name,
                                serialize_trade_sync),
         text_row<TradeSyncMsg>("status text", kTradeStatusTextMax, &TradeSyncMsg::status_text, serialize_trade_sync)},
        deserialize_trade_sync);
}

}  // namespace
}  // namespace tw
