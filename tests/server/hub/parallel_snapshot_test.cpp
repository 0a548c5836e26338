// Building every player's snapshot at once on the worker pool gives each
// player exactly the bytes that building them one after another gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"
#include "shared/quests/quest_catalog.h"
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

// The batch gathers what every viewer shares (each combatant's encoded
// record) once and copies it into each message; the bytes are those of the
// plain one-by-one build for every kind of viewer: caps from 1 to the
// largest (so ghosts of a neighbouring pod fit and are encoded per
// viewer), NPCs whose quest marker differs per viewer, a viewer without a
// warrior in the region, and an id with no region at all.
TEST(ParallelSnapshots, SharedRecordsGiveTheBytesOfThePlainBuildForVariedViewers) {
    BusyHub seq(2), par(2);
    ASSERT_GE(seq.players.size(), 80u);
    // Two of the hub's bots take the name of a quest giver with a quest open
    // to every newcomer, so each viewer sees its own offer marker over them.
    const char* giver = nullptr;
    for (const QuestDef& q : builtin_quest_catalog_defs()) {
        if (q.goal.prerequisite_count == 0 && q.giver_name[0] != '\0') {
            giver = q.giver_name;
            break;
        }
    }
    ASSERT_NE(giver, nullptr);
    for (BusyHub* h : {&seq, &par}) {
        ArenaSim* region = h->hub->region_sim(kHubRegionId);
        int named = 0;
        for (ArenaSim::CombatantSlot& s : region->slots) {
            if (s.active != 1 || !sf::is_ai(s.state) || named == 2) continue;
            std::snprintf(s.state.name, sizeof s.state.name, "%s", giver);
            ++named;
        }
        ASSERT_EQ(named, 2);
        for (uint64_t g = 1; g <= 3; ++g) {
            ArenaSim::GhostCombatantProxy& ghost = region->ghost_combatants[g];
            ghost.state.entity_id = 880000 + g;
            ghost.state.pos = Vec3{static_cast<float>(g) * 4.0f, 0.0f, 6.0f};
        }
    }
    // On the last tick one player's warrior is gone from the region's slots:
    // its snapshot ranks without a viewer.
    const auto drop_warrior = [](BusyHub& h) {
        for (ArenaSim::CombatantSlot& s : h.hub->region_sim(kHubRegionId)->slots)
            if (s.active == 1 && s.state.player_id == h.players[5] && !sf::is_ai(s.state)) s.active = 0;
    };
    const std::vector<uint64_t> caps = {1, 8, 16, 17, 64, kMaxSnapshotCombatants};
    std::vector<uint64_t> viewers = seq.players;
    viewers.push_back(777777);  // no session, no region
    std::vector<uint8_t> one;
    std::vector<std::vector<uint8_t>> buffers(viewers.size());
    std::vector<RegionManager::SnapshotRequest> requests;
    size_t patched_markers = 0, ghosts = 0;
    for (uint32_t tick = 0; tick < 6; ++tick) {
        seq.step(tick);
        par.step(tick);
        if (tick == 5) {
            drop_warrior(seq);
            drop_warrior(par);
        }
        requests.clear();
        for (size_t i = 0; i < viewers.size(); ++i) {
            requests.push_back({viewers[i], caps[(i + tick) % caps.size()], &buffers[i], 0, {}});
        }
        par.hub->build_and_encode_snapshots(requests);
        for (size_t i = 0; i < viewers.size(); ++i) {
            const size_t n = seq.hub->build_and_encode_snapshot(viewers[i], requests[i].cap, one);
            ASSERT_EQ(requests[i].size, n) << "tick " << tick << " viewer " << viewers[i];
            ASSERT_TRUE(std::equal(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(n), buffers[i].begin()))
                << "tick " << tick << " viewer " << viewers[i] << " cap " << requests[i].cap;
            WorldSnapshotMsg got;
            ASSERT_TRUE(deserialize_snapshot(buffers[i].data(), n, got));
            const ArenaSim* region = par.hub->region_sim(kHubRegionId);
            for (const CombatantState& c : got.combatants) {
                ghosts += c.entity_id > 880000 ? 1 : 0;
                const ArenaSim::CombatantSlot* slot = nullptr;
                for (const ArenaSim::CombatantSlot& s : region->slots)
                    if (s.active == 1 && s.state.entity_id == c.entity_id) slot = &s;
                if (slot != nullptr && sf::timed_marker(slot->state) != sf::timed_marker(c)) ++patched_markers;
            }
        }
    }
    EXPECT_GT(ghosts, 0u) << "the ghosts went out at the larger caps";
    EXPECT_GT(patched_markers, 0u) << "some NPC showed a viewer its own quest marker";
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
