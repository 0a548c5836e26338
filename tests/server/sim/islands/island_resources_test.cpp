// Resource conservation of the island's own actions: over random sequences
// of placing, delivering, demolishing, training, paving, ordering and raising
// the tech stage, every change of the island's stores is one the rules name
// (a placement's rule price, half of a demolished building's rule Timber and
// Cut Stone, a trainee's Timber, a tech stage's price) and nothing is created.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>

#include "server/sim/islands/personal_island.h"
#include "server/sim/region_test_support.h"

namespace tw {
namespace {

constexpr uint64_t kLedgerOwner = 321;
constexpr uint16_t kStart = 4000;
constexpr uint32_t kStartGold = 40000;

struct Stores {
    int64_t t = 0, s = 0, i = 0, g = 0;
    bool operator==(const Stores&) const = default;
};

Stores stores_of(const ArenaSim& sim) {
    const PersonalIslandNet& p = sim.personal_island;
    return Stores{p.timber, p.cut_stone, p.iron, p.vault_gold};
}

Stores minus(Stores a, const IslandCost& c) {
    a.t -= c.timber;
    a.s -= c.cut_stone;
    a.i -= c.iron;
    a.g -= c.gold;
    return a;
}

constexpr IslandCost kStageCost[5] = {{}, {}, {80, 80, 0, 150}, {140, 160, 50, 500}, {180, 220, 80, 1000}};

TEST(IslandResources, RandomActionSequencesConserveTheStores) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto sim = region_test::make_region();
        sim->arena = ArenaId::PersonalIsland;
        sim->configure_personal_island(kLedgerOwner, "Ledger", kStartGold, 0);
        sim->fortress.guild_id = seed % 2 == 0 ? 99u : 0u;  // half the islands may reach stage 4
        sim->personal_island.timber = sim->personal_island.cut_stone = sim->personal_island.iron = kStart;
        std::map<uint16_t, IslandCost> paid;  // what the model says each building cost
        int64_t trained_timber = 0;
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
        for (int step = 0; step < 300; ++step) {
            const Stores before = stores_of(*sim);
            Stores want = before;
            const auto& list = sim->personal_island.buildings;
            switch (pick(7)) {
                case 0: {  // place any kind anywhere on the island
                    const uint8_t kind = static_cast<uint8_t>(pick(26));
                    const Vec3 at{static_cast<float>(pick(90) - 45), 0.0f, static_cast<float>(pick(90) - 45)};
                    const size_t n = list.size();
                    if (sim->place_rts_building(kLedgerOwner, kind, at, 0.0f, nullptr, true, 0, false)) {
                        ASSERT_EQ(list.size(), n + 1);
                        const IslandCost c = island_rts_building_rule(kind).cost;
                        paid[list.back().id] = c;
                        want = minus(want, c);
                    }
                    break;
                }
                case 1: {  // finish a foundation by crates
                    if (list.empty()) break;
                    const IslandBuildingNet& b = list[static_cast<size_t>(pick(static_cast<int>(list.size())))];
                    ASSERT_TRUE(sim->deliver_island_crate(b.id, static_cast<uint8_t>(pick(12)), false));
                    break;
                }
                case 2: {  // demolish
                    if (list.empty()) break;
                    const uint16_t id = list[static_cast<size_t>(pick(static_cast<int>(list.size())))].id;
                    if (sim->demolish_rts_building(kLedgerOwner, id, 0, false)) {
                        const IslandCost c = paid.at(id);
                        want.t += c.timber / 2;
                        want.s += c.cut_stone / 2;
                        paid.erase(id);
                    }
                    break;
                }
                case 3: {  // train
                    const uint8_t role = static_cast<uint8_t>(4 + pick(2));
                    if (sim->train_rts_worker(kLedgerOwner, role, 0, false) != 0) {
                        const int64_t cost = role == 4 ? 15 : 10;
                        want.t -= cost;
                        trained_timber += cost;
                    }
                    break;
                }
                case 4: {  // raise the tech stage
                    const uint8_t stage = static_cast<uint8_t>(2 + pick(3));
                    if (sim->upgrade_island_tech_stage(kLedgerOwner, stage, 0, false)) want = minus(want, kStageCost[stage]);
                    break;
                }
                case 5:  // paving is free
                    (void)sim->pave_island_slate_road(kLedgerOwner, Vec3{static_cast<float>(pick(40)), 0, 0},
                                                      Vec3{0, 0, static_cast<float>(pick(40))}, 0, false);
                    break;
                default:  // so are orders
                    (void)sim->issue_rts_unit_order(kLedgerOwner, static_cast<uint8_t>(pick(7)), Vec3{1, 0, 1}, 0, {}, 0,
                                                    false);
                    break;
            }
            ASSERT_EQ(stores_of(*sim), want) << "step " << step;
            // Nothing is created: stores plus what still stands paid for never exceed the start.
            Stores held = stores_of(*sim);
            for (const auto& [id, c] : paid) {
                held.t += c.timber;
                held.s += c.cut_stone;
            }
            ASSERT_LE(held.t + trained_timber, kStart);
            ASSERT_LE(held.s, kStart);
            ASSERT_EQ(paid.size(), list.size());
        }
    }
}

}  // namespace
}  // namespace tw
