#pragma once
// A hub player whose hello carries a ticket signed with the hub's own secret,
// valid for an hour: the session is bound to a verified backend warrior.
#include <cstdint>
#include <ctime>
#include <string>

#include "server/hub/travel/region_manager.h"
#include "server/hub/sessions/session_tickets.h"

namespace tw::testing {

inline void admit_backed_player(RegionManager& hub, uint64_t player_id, const std::string& warrior_key) {
    if (hub.find_session(player_id) == nullptr) hub.add_player(player_id, 1, nullptr, true);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    ClientHelloMsg h{};
    h.name = "Bones";
    h.session_ticket = sign_tw1_ticket(warrior_key, "Bones", 100000, now - 10, now + 3600, hub.ticket_secret, 0);
    hub.update_player_identity(player_id, h);
}

}  // namespace tw::testing
