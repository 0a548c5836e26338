// Selling a ship's cargo at a dock: linen crates for gold at the dock's
// market (more at an aether isle), siege plunder handed over at the home
// pier, the regional relic pickups remembered for the next cash-in at home,
// and the "cargo" event that carries the sale to the backend.
#include <algorithm>
#include <chrono>

#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/region_manager.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr int kHomePier = 0;
constexpr int kLastDock = 6;
constexpr int kLastRelicDock = 4;            // relics are picked up at the first four charted isles
constexpr uint8_t kShipFlagSinking = 0x04;   // a sinking ship cashes in nothing
constexpr uint8_t kElementAether = 3;
constexpr uint32_t kGoldPerCrate = 16;
constexpr uint32_t kGoldPerCrateAether = 28;
constexpr uint32_t kNoticeAmountMax = 0xFFFF;
constexpr uint64_t kCargoNoticeRegion = 3;   // the ocean

int64_t unix_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint16_t notice_amount(uint32_t n) { return static_cast<uint16_t>(std::min(n, kNoticeAmountMax)); }

}  // namespace

bool RegionManager::cash_in_ship_cargo_at_dock(uint64_t player_id, int dock) {
    // 1. Who may cash in, and with what.
    if (dock < kHomePier || dock > kLastDock) return false;
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || s->outlaw_level != 0) return false;
    ArenaSim* region = region_sim(s->region_id);
    ArenaSim::ShipSlot* ship = region != nullptr ? region->find_player_ship(player_id) : nullptr;
    if (ship == nullptr || (ship->net.flags & kShipFlagSinking) != 0) return false;
    const uint32_t crates = uint32_t{ship->net.cargo_crates} + ship->net.aux_count;
    if (crates == 0) return false;

    // 2. Plunder stays aboard except at the home pier; so do the crates that
    //    stand for the items of the custody hold, which are not for sale.
    const bool home = dock == kHomePier;
    const uint32_t plunder =
        (ship->net.flags & kShipFlagPlunder) != 0 ? std::min<uint32_t>(s->plunder_load, ship->net.cargo_crates) : 0;
    const size_t hold_items = s->unbound_custody[static_cast<size_t>(UnboundCustodyKind::ShipCargoHold)].size();
    const uint32_t held = std::min<uint32_t>(static_cast<uint32_t>(std::min<size_t>(hold_items, 0xFFFF)),
                                             ship->net.cargo_crates - plunder);
    const uint32_t sold = crates - plunder - held;
    if (sold == 0 && (!home || plunder == 0)) return false;

    // 3-4. The dock's element and market, and the price.
    const uint8_t element = home ? 0 : charted_sea_islands(0)[static_cast<size_t>(dock - 1)].kind;
    const std::string market = ocean_dock_market_id(dock, 0);
    const uint32_t gold = sold * (!home && element == kElementAether ? kGoldPerCrateAether : kGoldPerCrate);

    // 5. The ship keeps the held crates (and away from home the plunder).
    const uint32_t kept = held + (home ? 0 : plunder);
    ship->net.cargo_crates = static_cast<uint16_t>(kept);
    ship->net.aux_count = 0;
    if (!home && plunder > 0) ship->net.flags = static_cast<uint8_t>(ship->net.flags | kShipFlagCargoWarpLock | kShipFlagPlunder);
    else ship->net.flags = static_cast<uint8_t>(ship->net.flags & ~(kShipFlagCargoWarpLock | kShipFlagPlunder));
    if (kept > 0) ArenaSim::sync_ship_cargo_warp_lock(*ship);
    if (home) {
        s->plunder_load = 0;
        s->stored_ship_flag = false;
    }

    // 6. The sale is shown. The wallet is left alone: the backend pays the
    //    gold on the cargo event, and its next wallet reaches the session.
    const bool backed = s->vesk_backed && !s->warrior_key.empty();
    uint32_t earth = 0, wind = 0, fire = 0, aether = 0;
    if (sold > 0) {
        if (!home) (element == 0 ? earth : element == 1 ? wind : element == 2 ? fire : aether) = sold;
        LootNoticeMsg notice{};
        notice.region_id = kCargoNoticeRegion;
        notice.gold = notice_amount(gold);
        notice.linen = notice_amount(sold);
        notice.earth = notice_amount(earth);
        notice.wind = notice_amount(wind);
        notice.fire = notice_amount(fire);
        notice.aether = notice_amount(aether);
        loot_notices.push_back(PlayerLootNotice{player_id, notice});
    }
    if (!backed) return true;

    // 7. The backend: relic pickups, the plunder hand-over and the cargo event.
    if (!home && dock <= kLastRelicDock && sold > 0) {
        const int64_t now = unix_now_ms();
        auto pick = std::find_if(s->relic_pickups.begin(), s->relic_pickups.end(),
                                 [&](const VeskSyncEvent::RegionalRelicPickup& r) { return r.region == market; });
        if (pick != s->relic_pickups.end()) pick->before_ms = std::max(pick->before_ms, now);
        else s->relic_pickups.push_back(VeskSyncEvent::RegionalRelicPickup{market, now});
    }
    if (home && plunder > 0)
        plunder_deliver_requests.push_back(PlunderDeliverRequest{next_sync_key("plunder-deliver", s->warrior_key),
                                                                 s->warrior_key});
    if (sold > 0 || (home && !s->relic_pickups.empty())) {
        VeskSyncEvent e{};
        e.idempotency_key = next_sync_key("cargo", s->warrior_key);
        e.warrior_id = s->warrior_key;
        e.warrior_name = s->display_name;
        e.region_market_id = market;
        e.gold = static_cast<int32_t>(gold);
        e.linen = static_cast<int32_t>(sold);
        e.earth = static_cast<int32_t>(earth);
        e.wind = static_cast<int32_t>(wind);
        e.fire = static_cast<int32_t>(fire);
        e.aether = static_cast<int32_t>(aether);
        if (home) e.retrieve_from_regions = std::exchange(s->relic_pickups, {});
        sync_events.push_back(std::move(e));
    }
    return true;
}

}  // namespace tw
