// Pinning a sea chart: from a signed chart ticket of the player's verified
// warrior, from the message itself only in the local sandbox, otherwise from
// a chart the player holds. The new pin replaces the session's and is shown on the ocean.
#include <algorithm>

#include "server/hub/travel/region_ids.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/sessions/session_tickets.h"

namespace tw {

namespace {

constexpr uint8_t kDelvePartySize = 4;
constexpr uint8_t kRaidPartyMin = 10;
constexpr uint8_t kRaidPartyMax = 20;

uint8_t party_size(bool raid, int claimed) {
    return raid ? static_cast<uint8_t>(std::clamp<int>(claimed, kRaidPartyMin, kRaidPartyMax)) : kDelvePartySize;
}

uint8_t boss_kind_of(const std::string& name) {
    if (name == "bone_hydra") return 1;
    if (name == "lich_emperor") return 2;
    return 0;
}

bool pin_from_ticket(const RegionManager& hub, const RegionManager::PlayerSession& s, const PinSeaChartMsg& msg,
                     int64_t now_s, RegionManager::ActiveSeaChartPin& pin) {
    if (hub.ticket_secret.empty() || !s.vesk_backed || s.warrior_key.empty()) return false;
    const VerifiedSeaChartClaims c =
        verify_tw1c_chart_ticket(msg.chart_ticket, hub.ticket_secret, now_s, hub.ticket_max_lifetime_s);
    if (!c.ok || c.sub != s.warrior_key) return false;
    // The verifier refuses a ticket without a chart id, so every signed pin is spent once.
    if (c.chart_id.empty() || hub.used_chart_ids.count(c.chart_id) != 0) return false;
    const bool raid = c.chart_kind == "raid";
    pin.active = 1;
    pin.tier = c.tier;
    pin.island_q = c.island_x;
    pin.island_r = c.island_y;
    pin.unlock_seed = c.unlock_seed;
    pin.chart_id = c.chart_id;
    pin.guild_id = c.guild_id;
    pin.expires_at = c.exp;
    pin.raid = raid ? 1 : 0;
    pin.boss_kind = boss_kind_of(c.boss_kind);
    pin.max_players = party_size(raid, c.max_players);
    return true;
}

}  // namespace

bool RegionManager::pin_sea_chart(uint64_t player_id, const PinSeaChartMsg& msg, int64_t now_s) {
    RegionManager& hub = *this;
    RegionManager::PlayerSession* s = hub.find_session(player_id);
    if (s == nullptr) return false;
    RegionManager::ActiveSeaChartPin pin{};
    if (!msg.chart_ticket.empty()) {
        if (!pin_from_ticket(hub, *s, msg, now_s, pin)) return false;
    } else if (hub.local_sandbox) {
        pin.active = 1;
        pin.tier = static_cast<uint8_t>(msg.pin_kind % 4);
        pin.island_q = msg.chart_x;
        pin.island_r = msg.chart_y;
        pin.unlock_seed = msg.label;
        pin.raid = msg.raid ? 1 : 0;
        pin.boss_kind = static_cast<uint8_t>(msg.raid_boss % 3);
        pin.max_players = party_size(msg.raid, msg.raid_party_cap);
    } else {
        const auto held = std::find_if(s->held_charts.begin(), s->held_charts.end(), [&](const auto& h) {
            return h.tier == msg.pin_kind && h.island_q == msg.chart_x && h.island_r == msg.chart_y &&
                   h.unlock_seed == msg.label;
        });
        if (held == s->held_charts.end()) return false;
        pin = *held;
        pin.active = 1;
    }
    s->sea_chart_pin = std::move(pin);
    const RegionManager::ActiveSeaChartPin& p = s->sea_chart_pin;
    if (ArenaSim* ocean = hub.region_sim(kOceanRegionId)) {
        ocean->set_player_chart_pin(player_id, true, p.tier, p.island_q, p.island_r);
    }
    return true;
}

}  // namespace tw
