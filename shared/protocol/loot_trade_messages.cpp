/*
 * Packs loot and trade messages into bytes and reads them back. A writer and its reader walk the
 * fields in the same order, so a field added or moved on one side must change on the other too.
 * The two action messages have a fixed size and are checked for length up front; the notice and
 * the syncs carry strings or lists, so their readers test the ByteReader's flags as they go.
 * Writers cut a long list to the limit, whereas readers refuse a count above it.
 */
#include "shared/protocol/loot_trade_messages.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {

namespace {

// Takes the minimum before narrowing to a byte: 10 entries give 8, and 256 also gives 8, where a
// plain cast would give 0.
uint8_t list_count(size_t n) { return static_cast<uint8_t>(std::min(n, kLootListMax)); }

// Emptying the lists, rather than leaving them to be resized, makes the decoder build fresh
// entries, so no name or vote of an earlier card survives in a reused message.
void clear_loot_roll_sync(LootRollSyncMsg& m) {
    m.window_open = false;
    m.container_id = 0;
    m.title.clear();
    m.time_left = 0.0f;
    m.gold = 0;
    m.slots.clear();
    m.rolls.clear();
}

void clear_trade_sync(TradeSyncMsg& m) {
    // Both strings are moved out first, since the assignment of a blank message below replaces
    // every field.
    std::string name = std::move(m.partner_name);
    std::string status = std::move(m.status_text);
    // The moved strings still hold the old texts. They are emptied here so that a decode that
    // stops early cannot show the previous partner or status.
    name.clear();
    status.clear();
    m = TradeSyncMsg{};
    m.partner_name = std::move(name);  // keeps their storage for the next decode
    m.status_text = std::move(status);
}

// One vote of a card; false on a missing byte, an over-long name or a vote above 3.
bool read_roll_vote(ByteReader& r, LootRollVoteNet& v) {
    v.player_id = r.u64();
    v.name = r.str(kLootNameMax);
    // Kept as a plain byte until it has passed the range test, so v.vote only receives a value the
    // enum names.
    const uint8_t vote = r.u8();
    if (!r.ok || vote > kLootVoteMax) return false;
    v.vote = static_cast<LootVote>(vote);
    v.roll = r.u8();
    v.already_owned = r.u8() != 0;
    return r.ok;
}

// Reads one card in the order serialize_loot_roll_sync writes it. False means the whole sync is
// refused; the card may then be partly filled.
bool read_roll_card(ByteReader& r, LootRollCardNet& c) {
    c.roll_id = r.u32();
    // An item takes 8 bytes, so their presence is checked before the item reader runs.
    if (!r.ok || !r.has(8) || !read_inv_item_strict(r, c.item)) return false;
    c.time_left = r.f32();
    const uint8_t participants = r.u8();
    if (!r.ok || participants > kLootListMax) return false;
    c.participants.resize(participants);
    // The ids are not tested one by one. A message that ends among them is caught by the r.ok test
    // after the vote count, which relies on the flag staying false once a read has failed.
    for (uint64_t& id : c.participants) id = r.u64();
    c.already_owned = r.u8() != 0;
    const uint8_t votes = r.u8();
    if (!r.ok || votes > kLootListMax) return false;
    c.votes.resize(votes);
    for (LootRollVoteNet& v : c.votes) {
        if (!read_roll_vote(r, v)) return false;
    }
    // The winner fields travel on undecided cards too, so the winning vote is range-checked even
    // there; its default, Pass, goes through.
    c.winner_id = r.u64();
    c.winner_name = r.str(kLootNameMax);
    const uint8_t winning = r.u8();
    if (!r.ok || winning > kLootVoteMax) return false;
    c.winning_vote = static_cast<LootVote>(winning);
    c.winning_roll = r.u8();
    c.salvage_bone_dust = r.u16();
    c.salvage_iron = r.u16();
    c.resolved = r.u8() != 0;
    return r.ok;
}

}  // namespace

// ---- Loot ------------------------------------------------------------------

std::vector<uint8_t> serialize_loot_notice(const LootNoticeMsg& m) {
    // The 30 is the fixed part: 8 for the region, 1 for the chamber, 1 for the flags and 10
    // amounts of 2 bytes.
    ByteWriter w(kMsgHeaderSize + 30 + 2 + kLootChartNameMax + kLootRelicNameMax);
    w.header(MsgType::LootNotice);
    w.u64(m.region_id);
    w.u8(m.chamber);
    // Three booleans share one byte: exit unlocked with spoils lost gives 1 | 4 = 5.
    w.u8(static_cast<uint8_t>((m.exit_unlocked ? kLootNoticeExitUnlocked : 0) |
                              (m.extracted ? kLootNoticeExtracted : 0) |
                              (m.spoils_lost ? kLootNoticeSpoilsLost : 0)));
    // The amounts carry no tags, so their position alone tells them apart. The list in
    // deserialize_loot_notice must keep this order.
    for (uint16_t v : {m.gold, m.linen, m.bone_dust, m.iron, m.earth, m.wind, m.fire, m.aether,
                       m.timber, m.cut_stone}) {
        w.u16(v);
    }
    w.str(m.chart_name, kLootChartNameMax);
    w.str(m.relic_name, kLootRelicNameMax);
    return w.take();
}

// Fills `out` while reading and tests r.ok at the end, so after false the fields may be a mix of
// new values and failed reads and should not be used.
bool deserialize_loot_notice(const uint8_t* data, size_t len, LootNoticeMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::LootNotice)) return false;
    out.region_id = r.u64();
    out.chamber = r.u8();
    const uint8_t flags = r.u8();
    out.exit_unlocked = (flags & kLootNoticeExitUnlocked) != 0;
    out.extracted = (flags & kLootNoticeExtracted) != 0;
    out.spoils_lost = (flags & kLootNoticeSpoilsLost) != 0;
    for (uint16_t* v : {&out.gold, &out.linen, &out.bone_dust, &out.iron, &out.earth, &out.wind,
                        &out.fire, &out.aether, &out.timber, &out.cut_stone}) {
        *v = r.u16();
    }
    out.chart_name = r.str(kLootChartNameMax);
    // Returning here skips the relic name, so it is emptied to keep a reused message from showing
    // an earlier relic.
    if (r.refused) {
        out.relic_name.clear();
        return false;
    }
    out.relic_name = r.str(kLootRelicNameMax);
    return r.ok;
}

std::vector<uint8_t> serialize_loot_action(const LootActionMsg& m) {
    ByteWriter w(kLootActionBytes);
    w.header(MsgType::LootAction);
    w.u8(static_cast<uint8_t>(m.action));
    w.u32(m.container_id);
    w.u8(m.slot);
    w.u32(m.roll_id);
    w.u8(static_cast<uint8_t>(m.vote));
    w.boolean(m.take_all);
    return w.take();
}

bool deserialize_loot_action(const uint8_t* data, size_t len, LootActionMsg& out) {
    // Rejects a short message before `out` is touched. The size is a minimum: bytes beyond it are
    // ignored.
    if (len < kLootActionBytes) return false;
    ByteReader r(data, len);
    if (!r.header(MsgType::LootAction)) return false;
    const uint8_t action = r.u8();
    if (action > kLootActionMax) return false;
    out.action = static_cast<LootActionKind>(action);
    out.container_id = r.u32();
    out.slot = r.u8();
    out.roll_id = r.u32();
    const uint8_t vote = r.u8();
    // The vote byte is checked for every action, not just Vote, so a Claim with a vote of 4 is
    // refused as well. By then the fields before it have already been written to `out`.
    if (vote > kLootVoteMax) return false;
    out.vote = static_cast<LootVote>(vote);
    out.take_all = r.u8() != 0;
    return r.ok;
}

std::vector<uint8_t> serialize_loot_roll_sync(const LootRollSyncMsg& m) {
    ByteWriter w(256);
    w.header(MsgType::LootRollSync);
    w.boolean(m.window_open);
    w.u32(m.container_id);
    w.str(m.title, kLootTitleMax);
    w.f32(m.time_left);
    w.u16(m.gold);
    // The same capped number is sent and used as the loop bound, so the count byte matches the
    // entries that follow. With 11 slots, 8 is written and the last three are left out.
    const uint8_t slots = list_count(m.slots.size());
    w.u8(slots);
    for (size_t i = 0; i < slots; ++i) {
        const CorpseLootSlotNet& s = m.slots[i];
        write_loot_inv_item(w, s.item);
        w.u8(s.slot_index);
        w.boolean(s.per_crewmate);
        w.boolean(s.claimed);
        w.u8(s.crew_mask);
    }
    const uint8_t rolls = list_count(m.rolls.size());
    w.u8(rolls);
    for (size_t i = 0; i < rolls; ++i) {
        const LootRollCardNet& c = m.rolls[i];
        w.u32(c.roll_id);
        write_loot_inv_item(w, c.item);
        w.f32(c.time_left);
        const uint8_t participants = list_count(c.participants.size());
        w.u8(participants);
        for (size_t p = 0; p < participants; ++p) w.u64(c.participants[p]);
        w.boolean(c.already_owned);
        const uint8_t votes = list_count(c.votes.size());
        w.u8(votes);
        for (size_t v = 0; v < votes; ++v) {
            const LootRollVoteNet& vote = c.votes[v];
            w.u64(vote.player_id);
            w.str(vote.name, kLootNameMax);
            w.u8(static_cast<uint8_t>(vote.vote));
            w.u8(vote.roll);
            w.boolean(vote.already_owned);
        }
        w.u64(c.winner_id);
        w.str(c.winner_name, kLootNameMax);
        w.u8(static_cast<uint8_t>(c.winning_vote));
        w.u8(c.winning_roll);
        w.u16(c.salvage_bone_dust);
        w.u16(c.salvage_iron);
        w.boolean(c.resolved);
    }
    return w.take();
}

bool deserialize_loot_roll_sync(const uint8_t* data, size_t len, LootRollSyncMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::LootRollSync)) return false;
    // Comes after the header test, so a message of another type leaves the current state alone.
    clear_loot_roll_sync(out);
    out.window_open = r.u8() != 0;
    out.container_id = r.u32();
    out.title = r.str(kLootTitleMax);
    if (r.refused) return false;
    out.time_left = r.f32();
    out.gold = r.u16();
    const uint8_t slots = r.u8();
    // Tested before the resize, so a refused count never sets the size of the list.
    if (!r.ok || slots > kLootListMax) return false;
    out.slots.resize(slots);
    for (CorpseLootSlotNet& s : out.slots) {
        if (!r.has(8) || !read_inv_item_strict(r, s.item)) return false;
        s.slot_index = r.u8();
        s.per_crewmate = r.u8() != 0;
        s.claimed = r.u8() != 0;
        s.crew_mask = r.u8();
        if (!r.ok) return false;
    }
    const uint8_t rolls = r.u8();
    if (!r.ok || rolls > kLootListMax) return false;
    out.rolls.resize(rolls);
    for (LootRollCardNet& c : out.rolls) {
        if (!read_roll_card(r, c)) return false;
    }
    // No further test is needed: each card returned r.ok, and with no cards the test after the
    // count covered everything read.
    return true;
}

// ---- Trade -----------------------------------------------------------------

bool trade_item_def_allowed(uint16_t item_def_id) {
    // A deny list: 61528 gives false, while an id not listed, 0 included, gives true.
    for (uint16_t id : kTradeForbiddenItemDefIds) {
        if (id == item_def_id) return false;
    }
    return true;
}

std::vector<uint8_t> serialize_trade_action(const TradeActionMsg& m) {
    ByteWriter w(kTradeActionBytes);
    w.header(MsgType::TradeAction);
    w.u8(static_cast<uint8_t>(m.action));
    w.u32(m.session_id);
    w.u64(m.partner_id);
    // Slot and store are clamped rather than refused, so a slot of 9 is sent as 5. The reader
    // clamps again, as it cannot count on the sender having done so.
    w.u8(std::min(m.offer_slot, kTradeOfferSlotMax));
    w.u8(std::min(m.store, kTradeStoreMax));
    w.u16(m.store_slot);
    // Drops the top bit: 200 is sent as 72.
    w.u8(m.count & kTradeCountMask);
    w.u32(m.gold);
    w.u32(m.revision);
    return w.take();
}

bool deserialize_trade_action(const uint8_t* data, size_t len, TradeActionMsg& out) {
    if (len < kTradeActionBytes) return false;
    ByteReader r(data, len);
    if (!r.header(MsgType::TradeAction)) return false;
    const uint8_t action = r.u8();
    // An unknown action is refused, unlike slot and store below, which are pulled into range.
    if (action > kTradeActionMax) return false;
    out.action = static_cast<TradeActionKind>(action);
    out.session_id = r.u32();
    out.partner_id = r.u64();
    out.offer_slot = std::min(r.u8(), kTradeOfferSlotMax);
    out.store = std::min(r.u8(), kTradeStoreMax);
    out.store_slot = r.u16();
    out.count = r.u8() & kTradeCountMask;
    out.gold = r.u32();
    out.revision = r.u32();
    return r.ok;
}

std::vector<uint8_t> serialize_trade_sync(const TradeSyncMsg& m) {
    // 14 * 8 covers the items: six offers on each side and the two previews.
    ByteWriter w(kMsgHeaderSize + 48 + kTradePartnerNameMax + 14 * 8 + 18 + kTradeStatusTextMax);
    w.header(MsgType::TradeSync);
    w.boolean(m.trade_open);
    w.boolean(m.incoming_invite);
    w.u32(m.session_id);
    w.u32(m.revision);
    w.u16(m.review_cooldown);
    w.boolean(m.safe_ground);
    w.u64(m.partner_id);
    w.str(m.partner_name, kTradePartnerNameMax);
    w.boolean(m.my_locked);
    w.boolean(m.partner_locked);
    w.boolean(m.my_confirmed);
    w.boolean(m.partner_confirmed);
    w.u32(m.my_gold);
    w.u32(m.partner_gold);
    // Empty slots are written too, so the offers need no count and an item's place in the array is
    // its offer slot.
    for (const InventoryItem& it : m.my_offer) write_loot_inv_item(w, it);
    for (const InventoryItem& it : m.partner_offer) write_loot_inv_item(w, it);
    write_loot_inv_item(w, m.my_preview);
    write_loot_inv_item(w, m.partner_preview);
    // Only non-finite values are replaced here; the limit is applied by the reader, so 620 kg
    // travels as 620 and is read as 500.
    w.f32(std::isfinite(m.mass_delta_kg) ? m.mass_delta_kg : 0.0f);
    w.u64(m.vault_locked_mask);
    w.u16(m.intake_locked_mask);
    w.u16(m.pack_locked_mask);
    w.str(m.status_text, kTradeStatusTextMax);
    return w.take();
}

bool deserialize_trade_sync(const uint8_t* data, size_t len, TradeSyncMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::TradeSync)) return false;
    clear_trade_sync(out);
    out.trade_open = r.u8() != 0;
    out.incoming_invite = r.u8() != 0;
    out.session_id = r.u32();
    out.revision = r.u32();
    out.review_cooldown = r.u16();
    out.safe_ground = r.u8() != 0;
    out.partner_id = r.u64();
    out.partner_name = r.str(kTradePartnerNameMax);
    if (r.refused) return false;
    out.my_locked = r.u8() != 0;
    out.partner_locked = r.u8() != 0;
    out.my_confirmed = r.u8() != 0;
    out.partner_confirmed = r.u8() != 0;
    out.my_gold = r.u32();
    out.partner_gold = r.u32();
    // Stops before the items if a lock flag or a gold amount was missing.
    if (!r.ok) return false;
    // Holds the reader by reference, so each call moves on through the same message.
    auto item = [&r](InventoryItem& it) { return r.has(8) && read_inv_item_strict(r, it); };
    for (InventoryItem& it : out.my_offer) {
        if (!item(it)) return false;
    }
    for (InventoryItem& it : out.partner_offer) {
        if (!item(it)) return false;
    }
    if (!item(out.my_preview) || !item(out.partner_preview)) return false;
    const float mass = r.f32();
    // The finite test has to come first: comparisons with NaN are false, so std::clamp would hand
    // it back unchanged. An infinite value becomes 0 as well, not the limit.
    out.mass_delta_kg = std::isfinite(mass)
                            ? std::clamp(mass, -kTradeMassDeltaLimit_kg, kTradeMassDeltaLimit_kg)
                            : 0.0f;
    out.vault_locked_mask = r.u64();
    out.intake_locked_mask = r.u16();
    out.pack_locked_mask = r.u16();
    out.status_text = r.str(kTradeStatusTextMax);
    // Covers everything since the last item, so a message cut in the masks or the status text is
    // refused only after those fields were assigned.
    return r.ok;
}

}  // namespace tw
