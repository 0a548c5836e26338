// The hub harbour's ships: three unowned ships always at their berths, and a
// ship of their own, moored beside the pier, for players who are entitled to one.
#include <string>

#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

constexpr uint8_t kShipSinkingBit = 0x04;
constexpr uint8_t kHarborShipFlags = 0x01 | 0x08;
constexpr float kBerthClearM = 7.0f;
constexpr float kFjordSkiffMinZ = 50.0f;

// The cove behind the cavern, where a ship counts as no harbour ship.
bool in_cove_ellipse(const Vec3& p) {
    const float dx = (p.x - 68.0f) / 27.5f;
    const float dz = (p.z - 24.0f) / 17.5f;
    return dx * dx + dz * dz <= 1.0f;
}

// A new ship (id 0: none) takes the harbour ships' state flags.
void moor(ArenaSim& hub, uint64_t id) {
    if (ArenaSim::ShipSlot* ship = id != 0 ? hub.find_ship(id) : nullptr) ship->net.flags |= kHarborShipFlags;
}

void spawn_moored(ArenaSim& hub, uint64_t owner, const Vec3& pos, float yaw, ShipHullClass hull, const char* name) {
    moor(hub, hub.spawn_ship_of_class(owner, pos, yaw, hull, name));
}

}  // namespace

void RegionManager::ensure_starter_harbor_ship(uint64_t player_id, bool skiff) {
    ArenaSim* hub = region_sim(kHubRegionId);
    if (hub == nullptr) return;
    // 1. The three harbour ships.
    bool galley = false, fjord = false, smuggler = false;
    for (const ArenaSim::ShipSlot& ship : hub->ships) {
        if ((ship.net.flags & kShipSinkingBit) != 0 || in_cove_ellipse(ship.net.pos)) continue;
        const auto hull = static_cast<ShipHullClass>(ship.net.hull_class);
        if (hull == ShipHullClass::ArgonautGalley) galley = true;
        if (hull == ShipHullClass::OarSkiff && ship.net.owner_id == 0) {
            if (ship.net.pos.z > kFjordSkiffMinZ) fjord = true;
            else smuggler = true;
        }
    }
    if (!galley)
        spawn_moored(*hub, 0, kHarborSideBySideGalleyPos, kPi, ShipHullClass::ArgonautGalley, "Argonaut Galley");
    if (!fjord) spawn_moored(*hub, 0, kHarborSideBySideSkiffPos, kPi, ShipHullClass::OarSkiff, "Fjord Skiff");
    if (!smuggler)
        spawn_moored(*hub, 0, kCavernSmugglerSkiffBerthPos, kPi / 2.0f, ShipHullClass::OarSkiff, "Smuggler Skiff");

    // 2. The player's own ship.
    const PlayerSession* s = find_session(player_id);
    if (s == nullptr || (!s->starter_ship_granted && !skiff)) return;
    if (hub->find_player_ship(player_id) != nullptr) return;
    int berth = -1;
    for (int i = 0; i < kHarborPlayerBerths && berth < 0; ++i) {
        const Vec3 at = harbor_player_berth(i);
        bool taken = false;
        for (const ArenaSim::ShipSlot& ship : hub->ships) {
            if ((ship.net.flags & kShipSinkingBit) != 0) continue;
            const float dx = ship.net.pos.x - at.x, dz = ship.net.pos.z - at.z;
            if (dx * dx + dz * dz < kBerthClearM * kBerthClearM) taken = true;
        }
        if (!taken) berth = i;
    }
    if (hub->ships.empty()) berth = 0;
    if (berth < 0) return;
    std::string name = s->display_name.empty() ? std::string(skiff ? "Skiff" : "Argo")
                                               : s->display_name + (skiff ? "'s Skiff" : "'s Argo");
    // A skiff, or a ship of the default hull class.
    const Vec3 at = harbor_player_berth(berth);
    if (skiff) spawn_moored(*hub, player_id, at, kPi, ShipHullClass::OarSkiff, name.c_str());
    else moor(*hub, hub->spawn_ship(player_id, at, kPi, name.c_str()));
}

}  // namespace tw
