// The hub harbour: its three unowned ships always at their berths, and a
// ship of their own for entitled players, moored at the first free berth.
// Join, the Dockmaster's grant and a harbour arrival keep both promises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/region_manager.h"
#include "shared/protocol/ship_fields.h"

namespace tw {
namespace {

constexpr uint64_t kSailor = 5;
constexpr uint32_t kDockmasterCode = 1002;
constexpr uint8_t kHarbourMarks = 0x01 | 0x08;

// The hub's live ships of a hull class (sinking ones left out), owned by `owner`.
std::vector<const ArenaSim::ShipSlot*> ships_of(const RegionManager& hub, ShipHullClass hull, uint64_t owner) {
    std::vector<const ArenaSim::ShipSlot*> out;
    for (const ArenaSim::ShipSlot& s : hub.region_sim(kHubRegionId)->ships) {
        if ((s.net.flags & shipf::kFlagSinking) == 0 && s.net.hull_class == static_cast<uint8_t>(hull) &&
            s.net.owner_id == owner)
            out.push_back(&s);
    }
    return out;
}

const ArenaSim::ShipSlot* at(const RegionManager& hub, const Vec3& p) {
    for (const ArenaSim::ShipSlot& s : hub.region_sim(kHubRegionId)->ships) {
        if (std::abs(s.net.pos.x - p.x) < 0.5f && std::abs(s.net.pos.z - p.z) < 0.5f) return &s;
    }
    return nullptr;
}

// A fresh server's harbour holds its ships as soon as someone joins; with the
// starter quest on, the newcomer gets its own skiff from the Dockmaster.
TEST(HarbourShips, TheDockmasterMoorsTheStarterSkiffAtTheFirstBerth) {
    RegionManager hub(0);
    hub.quest_goals_enabled = true;
    hub.add_player(kSailor, 1, "Wren", false);
    struct Berth { const char* name; Vec3 pos; float yaw; };
    for (const Berth& b : {Berth{"Argonaut Galley", kHarborSideBySideGalleyPos, kPi},
                           Berth{"Fjord Skiff", kHarborSideBySideSkiffPos, kPi},
                           Berth{"Smuggler Skiff", kCavernSmugglerSkiffBerthPos, kPi / 2.0f}}) {
        const ArenaSim::ShipSlot* s = at(hub, b.pos);
        ASSERT_NE(s, nullptr) << b.name;
        EXPECT_STREQ(s->net.name, b.name);
        EXPECT_EQ(s->net.owner_id, 0u);
        EXPECT_FLOAT_EQ(s->net.yaw, b.yaw);
        EXPECT_EQ(s->net.flags & kHarbourMarks, kHarbourMarks) << b.name;
    }
    EXPECT_EQ(hub.region_sim(kHubRegionId)->find_player_ship(kSailor), nullptr) << "not entitled yet";

    hub.region_sim(kHubRegionId)->quest_interactions.push_back(ArenaSim::QuestInteractionEvent{kSailor, 9, 1, kDockmasterCode});
    hub.step(1700000000);
    EXPECT_TRUE(hub.find_session(kSailor)->starter_ship_granted);
    const ArenaSim::ShipSlot* mine = hub.region_sim(kHubRegionId)->find_player_ship(kSailor);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->net.hull_class, static_cast<uint8_t>(ShipHullClass::OarSkiff));
    EXPECT_STREQ(mine->net.name, "Wren's Skiff");
    EXPECT_NEAR(mine->net.pos.x, harbor_player_berth(0).x, 0.01f);
    EXPECT_NEAR(mine->net.pos.z, harbor_player_berth(0).z, 0.01f);
    EXPECT_EQ(mine->net.flags & kHarbourMarks, kHarbourMarks);

    // Arriving in the harbour again keeps the one ship.
    hub.ensure_starter_harbor_ship(kSailor, false);
    EXPECT_EQ(ships_of(hub, ShipHullClass::OarSkiff, kSailor).size(), 1u);
}

TEST(HarbourShips, MissingSunkOrCoveShipsAreReplaced) {
    RegionManager hub(0);
    hub.quest_goals_enabled = true;
    hub.add_player(kSailor, 1, "Wren", false);
    ArenaSim& home = *hub.region_sim(kHubRegionId);
    // The galley sinks; an unowned skiff drifts into the cove behind the cavern.
    for (ArenaSim::ShipSlot& s : home.ships)
        if (s.net.hull_class == static_cast<uint8_t>(ShipHullClass::ArgonautGalley)) s.net.flags |= shipf::kFlagSinking;
    for (ArenaSim::ShipSlot& s : home.ships)
        if (std::string(s.net.name) == "Smuggler Skiff") s.net.pos = Vec3{68.0f, 0.0f, 24.0f};
    hub.ensure_starter_harbor_ship(kSailor, false);
    EXPECT_EQ(ships_of(hub, ShipHullClass::ArgonautGalley, 0).size(), 1u) << "a new galley for the sunk one";
    EXPECT_NE(at(hub, kCavernSmugglerSkiffBerthPos), nullptr) << "the cove skiff counts as none";
    EXPECT_EQ(home.find_player_ship(kSailor), nullptr) << "not entitled, not asked for a skiff";

    // Without a hub region nothing is spawned and nothing fails.
    const size_t before = home.ships.size();
    auto keep = std::move(hub.regions.at(kHubRegionId));
    hub.regions.erase(kHubRegionId);
    hub.ensure_starter_harbor_ship(kSailor, true);
    EXPECT_EQ(keep->ships.size(), before);
    hub.regions.emplace(kHubRegionId, std::move(keep));
}

// With the starter quest off every joiner is entitled: sixteen berths, then none.
TEST(HarbourShips, SixteenBerthsThenNoShipAndNamesWithoutAName) {
    RegionManager hub(0);
    for (uint64_t p = 1; p <= 17; ++p) hub.add_player(p, 1, "Jo", false);
    const ArenaSim& home = *hub.region_sim(kHubRegionId);
    for (int i = 0; i < kHarborPlayerBerths; ++i) {
        const ArenaSim::ShipSlot* s = home.find_player_ship(static_cast<uint64_t>(i + 1));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_NEAR(s->net.pos.x, harbor_player_berth(i).x, 0.3f) << i;
        EXPECT_NEAR(s->net.pos.z, harbor_player_berth(i).z, 0.3f) << i;
        EXPECT_STREQ(s->net.name, "Jo's Argo");
    }
    EXPECT_EQ(home.find_player_ship(17), nullptr) << "every berth taken";

    RegionManager bare(0);
    bare.add_player(kSailor, 1, "Jo", false);
    bare.find_session(kSailor)->display_name.clear();
    bare.region_sim(kHubRegionId)->remove_player_ship(kSailor);
    bare.ensure_starter_harbor_ship(kSailor, true);
    ASSERT_NE(bare.region_sim(kHubRegionId)->find_player_ship(kSailor), nullptr);
    EXPECT_STREQ(bare.region_sim(kHubRegionId)->find_player_ship(kSailor)->net.name, "Skiff");
}

}  // namespace
}  // namespace tw
