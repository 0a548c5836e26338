#pragma once
// The region hub as the server program drives it. Everything is a member of
// tw::RegionManager (region_manager.h); this header names the entry points and
// the order in which the program calls them each tick.
//
// Connection life:
//   WelcomeMsg w = hub.add_player(id, 1, nullptr, true);   // skeleton_id 0: refused, call remove_player
//   hub.update_player_identity(id, hello);                  // every ClientHelloMsg
//   hub.apply_player_input(id, input);                      // every ClientInputMsg
//   hub.set_player_ping(id, ms);
//   hub.remove_player(id);                                  // peer gone
//
// Each 60 Hz tick:
//   1. backend phase: drain_crypt_fetch_requests() into the sync worker; hand
//      its answers back with apply_authoritative_vesk_build(...) or
//      note_crypt_fetch_failed(...); drain_tomb_lookup_requests(), then
//      apply_sealed_tomb_lookup(...) or note_tomb_lookup_failed(region) for
//      each answer or refused request;
//   2. hub.step(0);
//   3. drain_transfers() (a fresh build_player_welcome per moved player),
//      drain_events() (each to every player of its region_id),
//      drain_private_events() (each to its player), drain_chat_relays(),
//      drain_quest_syncs(), drain_sync_events(), drain_plunder_deliver_requests(),
//      drain_plunder_sink_requests();
//   4. per connected player: build_and_encode_snapshot(id, cap, buffer) with
//      cap 64, 32 or 16; the buffer's first (returned) bytes are the message.
#include "server/hub/travel/region_manager.h"
