#pragma once
// The hub's messages for single players, drained once per tick after its
// step and handed to the transports in one fixed order, so that a player
// hears about a tick's doings in the same order on every tick.
#include <cstdint>
#include <utility>
#include <vector>

#include "server/hub/travel/region_manager.h"
#include "shared/base/build_stamp.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/social_messages.h"

namespace tw {

// The welcome of a player the hub moved to another region this tick: the
// ids, the move count and the new region's block from the transfer record,
// the hub's sandbox flag and the player's capability bits. It names this
// server's own build, as the admission welcome does: a client that read
// another build here would take the move for a server of another version
// and look for an update.
inline WelcomeMsg transfer_welcome(const RegionManager& hub, const RegionTransfer& t) {
    WelcomeMsg w;
    w.server_build = build_version_text();
    w.player_id = t.player_id;
    w.region_id = t.to_region;
    w.arrival_count = t.move_seq;
    w.skeleton_id = t.entity_id;
    w.tuning = t.tuning;
    w.anatomy = t.anatomy;
    w.procgen = t.procgen;
    w.sandbox = hub.local_sandbox;
    w.session_caps = hub.player_session_caps(t.player_id);
    return w;
}

// Private events, then chat relays; then `backend` runs (the tick hands our
// cross-instance chat lines and the moderation reports to the sync worker at
// this point); then loot notices, quest syncs, loot roll syncs, trade syncs,
// personal-island arrival receipts and sea registrar states.
// `to_player(player id, encoded message)` sends one reliably. Each queue
// goes out in the order the hub queued it and is left empty.
template <typename ToPlayer, typename Backend>
void deliver_player_queues(RegionManager& hub, ToPlayer&& to_player, Backend&& backend) {
    for (const RegionManager::PlayerPrivateEvent& e : hub.drain_private_events()) {
        to_player(e.player_id, serialize_event(e.event));
    }
    for (const RegionManager::PlayerChatRelay& c : hub.drain_chat_relays()) {
        to_player(c.player_id, serialize_chat_relay(c.relay));
    }
    backend();
    for (const RegionManager::PlayerLootNotice& n : hub.drain_loot_notices()) {
        to_player(n.player_id, serialize_loot_notice(n.notice));
    }
    for (const RegionManager::PlayerQuestSync& q : hub.drain_quest_syncs()) {
        to_player(q.player_id, serialize_quest_sync(q.msg));
    }
    for (const RegionManager::PlayerLootRollSync& v : hub.drain_loot_roll_syncs()) {
        to_player(v.player_id, serialize_loot_roll_sync(v.msg));
    }
    for (const RegionManager::PlayerTradeSync& v : hub.drain_trade_syncs()) {
        to_player(v.player_id, serialize_trade_sync(v.msg));
    }
    for (const RegionManager::PlayerArrivalReceipt& r : hub.drain_arrival_receipts()) {
        to_player(r.player_id, serialize_personal_island_arrival_receipt(r.receipt));
    }
    for (const RegionManager::PlayerSeaRegistrarState& r : hub.drain_sea_registrar_states()) {
        to_player(r.player_id, serialize_sea_registrar_state(r.state));
    }
}

}  // namespace tw
