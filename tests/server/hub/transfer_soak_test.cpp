// A soak of 200 moves over several kinds of region: nothing the player
// carries is lost or doubled, no made region outlives its visit, the hub's
// bookkeeping stays flat and (outside the sanitizer build) so does memory.
#include <gtest/gtest.h>
#include "shared/base/sanitizers.h"

#include <fstream>
#include <string>

#include "server/hub/travel/region_manager.h"

namespace tw {
namespace {

constexpr uint64_t kSoakPlayer = 5;

// Reads the process's resident memory from Linux's status file. The label is six characters long;
// stol skips the blanks after it and stops before the unit. The result is -1 if the file or the
// line is absent.
long resident_kib() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

#if TW_ADDRESS_SANITIZER
constexpr bool kMeasureMemory = false;  // freed memory waits in the sanitizer's quarantine
#else
constexpr bool kMeasureMemory = true;
#endif

struct Stop {
    uint64_t id;
    ArenaId arena;
};

TEST(TransferSoak, TwoHundredMovesLoseNothingAndLeaveNoRegionBehind) {
    RegionManager hub{0};
    hub.set_local_sandbox_mode(true);
    hub.add_player(kSoakPlayer, 1, "Wanderer", false);
    hub.ensure_ocean_region();
    ArenaSim& home = *hub.region_sim(kHubRegionId);
    // The two items differ, so a transfer that swapped the containers would be noticed as well as
    // one that lost something.
    const InventoryItem pack_item{4, 9, 0, 5, 0xF036, 0};
    const InventoryItem intake_item{4, 8, 0, 2, 0xF035, 0};
    (*home.find_player_backpack_mut(kSoakPlayer))[4] = pack_item;
    (*home.find_player_intake_mut(kSoakPlayer))[2] = intake_item;
    // Held skulls are kept in the region's own list, keyed by holder, not in the player's
    // containers, so each transfer has to move them separately.
    home.held_skulls.emplace_back(kSoakPlayer, ArenaSim::HeldBrandedSkull{99, 25});
    const std::string crypt_key = "sandbox:5";

    long rss_warm = 0;
    int moves = 0;
    // The limit is tested only between rounds. Seven stops a round make 29 rounds and 203 moves,
    // and each round ends in the hub, which is where the checks after the loop look.
    for (int round = 0; moves < 200; ++round) {
        // A new dungeon is allocated every round, so any that was not reclaimed would pile up in
        // the region map.
        const uint64_t dungeon = hub.allocate_dungeon_region(ArenaId::DungeonFire, ProcgenKind::CryptDungeon);
        const Stop stops[] = {
            {100000 + 77u, ArenaId::EmptyCryptCell},
            {hub.allocate_personal_crypt_region_id(crypt_key), ArenaId::PersonalCrypt},
            {dungeon, ArenaId::DungeonFire},
            {kOceanRegionId, ArenaId::OpenOcean},
            {300002, ArenaId::BiomeIsland},
            {kOceanRegionId, ArenaId::OpenOcean},
            {kHubRegionId, ArenaId::GraveyardHub},
        };
        for (const Stop& stop : stops) {
            ASSERT_TRUE(hub.transfer_player(kSoakPlayer, stop.id, stop.arena, stop.arena == ArenaId::PersonalCrypt ? crypt_key : "",
                                            false, Vec3{}, 0.0f, true))
                << "move " << moves << " to " << stop.id;
            ++moves;
            hub.reclaim_empty_crypts();
            // Only the hub, the ocean and the player's region stand.
            for (const auto& [id, sim] : hub.regions) {
                EXPECT_TRUE(id == kHubRegionId || id == kOceanRegionId || id == stop.id) << "orphan region " << id;
            }
        }
        // Emptying the queues each round keeps their contents from being counted as memory growth.
        hub.drain_transfers();
        hub.drain_sync_events(false);
        // The baseline is taken after the third round, 21 moves in, when each kind of stop has
        // already been visited and first-time allocations are done.
        if (round == 2) rss_warm = resident_kib();
    }
    EXPECT_EQ(hub.regions.size(), 2u);
    EXPECT_TRUE(hub.personal_crypt_owners.empty());
    EXPECT_TRUE(hub.coastal_ocean_centers.size() <= 1u) << "at most the charted island's centre, rewritten on each visit";
    // What the player carries came through every move exactly once.
    const ArenaSim& back = *hub.region_sim(kHubRegionId);
    EXPECT_EQ((*back.find_player_backpack(kSoakPlayer))[4], pack_item);
    EXPECT_EQ((*back.find_player_intake(kSoakPlayer))[2], intake_item);
    size_t skulls = 0;
    // Every standing region is searched, not just the hub, so a copy left behind in the ocean
    // would be counted too.
    for (const auto& [id, sim] : hub.regions)
        for (const auto& [holder, skull] : sim->held_skulls) skulls += holder == kSoakPlayer ? 1 : 0;
    EXPECT_EQ(skulls, 1u);
    const ArenaSim& ocean = *hub.region_sim(kOceanRegionId);
    int ships = 0;
    for (const ArenaSim::ShipSlot& ship : ocean.ships) ships += ship.net.owner_id == kSoakPlayer ? 1 : 0;
    EXPECT_EQ(ships, 1) << "one ship, boarded again on every visit";
    // The allowance is 32 * 1024 KiB, which is 32 MiB, for all the rounds after the baseline.
    if (kMeasureMemory) { EXPECT_LT(resident_kib() - rss_warm, 32 * 1024) << "KiB grown after warming up"; }
}

}  // namespace
}  // namespace tw
