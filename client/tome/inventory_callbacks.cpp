/*
 * Builds the messages for locking, splitting and offering items, and appends item links to a chat
 * line. Sending is left to the caller; the two functions that can fail return false and leave
 * their output untouched.
 */
#include "client/tome/inventory_callbacks.h"

#include <cstdio>
#include <cstring>

#include "shared/items/item_identity.h"

namespace tw::inv {

EquipActionMsg toggle_lock_request(uint8_t store, uint16_t index) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::ToggleTradeLock);
    m.store = store;
    m.index = index;
    return m;
}

EquipActionMsg split_stack_request(uint8_t store, uint16_t index, uint8_t quantity) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::SplitStack);
    m.store = store;
    m.index = index;
    m.amount = quantity;
    return m;
}

bool append_item_link(char* line, size_t line_bytes, uint16_t def_id, uint16_t special) {
    if (def_id == 0 || line == nullptr || line_bytes == 0) return false;
    // The longest link, with both numbers 65535, is 19 characters, so it fits.
    char link[40];
    const int n = std::snprintf(link, sizeof link, "[item:%u:%u] ", static_cast<unsigned>(def_id),
                                static_cast<unsigned>(special));
    if (n <= 0) return false;
    const size_t len = strnlen(line, line_bytes);
    if (len >= line_bytes) return false;  // not terminated: leave it alone
    const size_t add = static_cast<size_t>(n);
    // The extra 1 is the terminator: a 12-character link fits after 220 characters (233) but not
    // after 230 (243).
    if (len + add + 1 > kItemLinkLineMax || len + add + 1 > line_bytes) return false;
    // Copies the link's terminator too, which keeps the line terminated.
    std::memcpy(line + len, link, add + 1);
    return true;
}

bool offer_into_open_trade(bool has_trade, const TradeSyncMsg& trade, uint8_t store, uint16_t index, uint8_t count,
                           TradeActionMsg& out) {
    if (!has_trade || !trade.trade_open) return false;
    for (size_t slot = 0; slot < trade.my_offer.size(); ++slot) {
        if (trade.my_offer[slot].category != kItemCategoryEmpty) continue;
        TradeActionMsg m;
        m.action = TradeActionKind::Offer;
        m.session_id = trade.session_id;
        // The revision comes from the same sync message whose empty slot was picked, so the two
        // belong together.
        m.revision = trade.revision;
        m.offer_slot = static_cast<uint8_t>(slot);
        m.store = store;
        m.store_slot = index;
        m.count = count;
        out = m;
        return true;
    }
    return false;
}

}  // namespace tw::inv
