// Building every player's snapshot at once on the worker pool gives each
// player exactly the bytes that building them one after another gives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "server/hub/region_manager.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

constexpr uint64_t kCap = 64;

// A crowded hub: bots, 90 players walking and swinging in a few groups, and
// corpse loot that only some of them may see.
struct BusyHub {
    std::unique_ptr<RegionManager> hub = std::make_unique<RegionManager>(4);
    std::vector<uint64_t> players;
    std::vector<WelcomeMsg> welcomes;

    explicit BusyHub(size_t workers) {
        hub->region_sim(kHubRegionId)->island_pool.set_worker_count(workers);
        for (uint64_t id = 1; id <= 90; ++id) {
            const WelcomeMsg w = hub->add_player(id, 1, nullptr, true);
            if (w.skeleton_id == 0) {
                hub->remove_player(id);
                continue;
            }
            players.push_back(id);
            welcomes.push_back(w);
        }
        for (uint32_t c = 1; c <= 12; ++c) {
            RegionManager::CorpseLootContainer box{};
            box.container_id = c;
            box.region_id = kHubRegionId;
            box.position = Vec3{static_cast<float>(c) * 3.0f - 18.0f, 0.0f, static_cast<float>(c % 4) * 5.0f};
            box.gold = static_cast<uint16_t>(c % 3 == 0 ? 0 : c);
            box.lifetime_s = 600.0f;
            for (uint64_t p : players)
                if ((p + c) % 3 != 0) box.eligible.push_back(p);
            hub->loot_containers.push_back(box);
        }
    }

    void step(uint32_t tick) {
        for (size_t i = 0; i < players.size(); ++i) {
            ClientInputMsg in{};
            in.region_id = welcomes[i].region_id;
            in.arrival_count = welcomes[i].arrival_count;
            in.seq = tick + 1;
            in.yaw = static_cast<float>(i % 8) * 0.785f;
            in.move_forward = (i + tick / 20) % 3 == 0 ? 0.0f : 1.0f;
            in.move_right = i % 2 == 0 ? 0.5f : -0.5f;
            in.attack = (tick + i) % 40 == 0 ? static_cast<uint8_t>(1 + i % 5) : 0;
            hub->apply_player_input(players[i], in);
        }
        hub->step(0);
    }
};

TEST(ParallelSnapshots, EveryPlayerGetsTheSameBytesAsOneByOne) {
    BusyHub seq(4), par(4);
    ASSERT_GE(seq.players.size(), 80u);
    ASSERT_EQ(seq.players, par.players);
    std::vector<uint8_t> one;
    std::vector<std::vector<uint8_t>> buffers(par.players.size());
    std::vector<RegionManager::SnapshotRequest> requests;
    size_t compared = 0;
    for (uint32_t tick = 0; tick < 40; ++tick) {
        seq.step(tick);
        par.step(tick);
        requests.clear();
        for (size_t i = 0; i < par.players.size(); ++i) {
            requests.push_back({par.players[i], kCap, &buffers[i], 0, {}});
        }
        par.hub->build_and_encode_snapshots(requests);
        for (size_t i = 0; i < seq.players.size(); ++i) {
            const size_t n = seq.hub->build_and_encode_snapshot(seq.players[i], kCap, one);
            ASSERT_EQ(requests[i].size, n) << "tick " << tick << " player " << seq.players[i];
            ASSERT_TRUE(std::equal(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(n), buffers[i].begin()))
                << "tick " << tick << " player " << seq.players[i];
            ++compared;
        }
    }
    EXPECT_EQ(compared, 40 * seq.players.size());
    // The blocks on their cadences went out in both: the last tick's plan
    // used up the same resends.
    for (uint64_t p : seq.players) {
        EXPECT_EQ(seq.hub->find_session(p)->class_resend_countdown, par.hub->find_session(p)->class_resend_countdown);
        EXPECT_EQ(seq.hub->find_session(p)->vault_resend, par.hub->find_session(p)->vault_resend);
    }
}

// The decoded snapshot is the one build_snapshot returns, so the parallel
// bytes carry what the Parts of the snapshot choose (combatant cap, order).
TEST(ParallelSnapshots, DecodedParallelSnapshotHoldsTheCappedCombatantsInOrder) {
    BusyHub a(2), b(2);
    for (uint32_t tick = 0; tick < 5; ++tick) {
        a.step(tick);
        b.step(tick);
    }
    std::vector<std::vector<uint8_t>> buffers(b.players.size());
    std::vector<RegionManager::SnapshotRequest> requests;
    for (size_t i = 0; i < b.players.size(); ++i) requests.push_back({b.players[i], kCap, &buffers[i], 0, {}});
    b.hub->build_and_encode_snapshots(requests);
    for (size_t i = 0; i < a.players.size(); i += 17) {
        const WorldSnapshotMsg want = a.hub->build_snapshot(a.players[i], kCap);
        WorldSnapshotMsg got;
        ASSERT_TRUE(deserialize_snapshot(buffers[i].data(), requests[i].size, got));
        ASSERT_EQ(got.combatants.size(), kCap);
        ASSERT_EQ(want.combatants.size(), got.combatants.size());
        EXPECT_EQ(got.combatants[0].player_id, a.players[i]) << "the viewer first";
        for (size_t k = 0; k < got.combatants.size(); ++k) {
            EXPECT_EQ(got.combatants[k].entity_id, want.combatants[k].entity_id) << "player " << a.players[i];
        }
    }
}

}  // namespace
}  // namespace tw
