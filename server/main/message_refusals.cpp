/*
 * Names refused client messages and counts them in a table indexed by message kind and refusal
 * reason. `note` picks the row with `refusal_kind_slot`, and `msg_kind_label` and
 * `dispatch_refusal_label` turn a row and a reason back into names, so all of them depend on the
 * same numbering.
 */
#include "server/main/message_refusals.h"

namespace tw {

namespace {

// Indexed by the numeric value of MsgType, so the order matters: value 7 reads "ping". A slot
// without an entry here would hold a null pointer.
constexpr const char* kKindLabels[kRefusalKindSlots] = {
    "unknown",
    "welcome",
    "client_input",
    "world_snapshot",
    "combat_event",
    "admin_tuning",
    "client_hello",
    "ping",
    "pong",
    "rtc_signal",
    "loot_notice",
    "pin_sea_chart",
    "equip_action",
    "emote_bark",
    "hire_mercenary",
    "raid_fortress_action",
    "personal_island_action",
    "personal_island_arrival_receipt",
    "voice_frame",
    "emote_wheel",
    "crew_action",
    "shanty_action",
    "chat_send",
    "chat_relay",
    "player_report",
    "island_rts_command",
    "quest_action",
    "quest_sync",
    "loot_action",
    "loot_roll_sync",
    "trade_action",
    "trade_sync",
    "sea_registrar_action",
    "sea_registrar_state",
};

}  // namespace

const char* dispatch_refusal_text(DispatchRefusal r) {
    switch (r) {
        case DispatchRefusal::None: return "handled";
        case DispatchRefusal::BadHeader: return "bad header";
        case DispatchRefusal::Undecodable: return "does not decode";
        case DispatchRefusal::ServerToClient: return "server-to-client kind";
        case DispatchRefusal::TransportOnly: return "answered by the transport";
        case DispatchRefusal::UnknownKind: return "unknown kind";
        case DispatchRefusal::RateLimited: return "over the client's budget";
        // There is no default case, so compilers that check enum switches can point out a newly
        // added reason; Count and out-of-range values end at "unknown".
        case DispatchRefusal::Count: break;
    }
    return "unknown";
}

const char* dispatch_refusal_label(DispatchRefusal r) {
    switch (r) {
        case DispatchRefusal::None: return "handled";
        case DispatchRefusal::BadHeader: return "bad_header";
        case DispatchRefusal::Undecodable: return "undecodable";
        case DispatchRefusal::ServerToClient: return "server_to_client";
        case DispatchRefusal::TransportOnly: return "transport_only";
        case DispatchRefusal::UnknownKind: return "unknown_kind";
        case DispatchRefusal::RateLimited: return "rate_limited";
        case DispatchRefusal::Count: break;
    }
    return "unknown";
}

size_t refusal_kind_slot(MsgType kind) {
    const size_t k = static_cast<size_t>(kind);
    // Kinds beyond the table share slot 0, which keeps the index in bounds for any value a message
    // carries.
    return k < kRefusalKindSlots ? k : 0;
}

const char* msg_kind_label(size_t slot) { return slot < kRefusalKindSlots ? kKindLabels[slot] : kKindLabels[0]; }

void MessageRefusalCounts::note(const DispatchResult& r) {
    const size_t reason = static_cast<size_t>(r.refusal);
    // Handled messages are not counted, and the range check keeps `reason` inside its row.
    if (r.refusal == DispatchRefusal::None || reason >= kDispatchRefusalCount) return;
    ++by_kind[refusal_kind_slot(r.kind)][reason];
}

}  // namespace tw
