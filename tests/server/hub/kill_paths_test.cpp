// A monster that dies after a player's blow (its head taken off, shoved below
// the world, or a lethal landing) is that player's kill and leaves a corpse
// container.
#include <gtest/gtest.h>

#include "server/hub/economy_fixture.h"
#include "server/sim/core/region_constants.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

constexpr uint64_t kKillPathsPlayer = 1;
constexpr uint8_t kKillPathsHeadlessBit = 1u << 5;
constexpr float kKillPathsUnderTheHub_y = -12.0f;  // the hub's dry-ground kill plane is -9
constexpr float kKillPathsLethalDrop_m = 45.0f;

// Returns an index rather than a pointer because last_attacker_slot names the attacker by slot
// index. Slots whose active is not 1 are skipped, and -1 means no match.
int kill_paths_slot_of(const ArenaSim& sim, uint64_t entity_id) {
    for (int i = 0; i < kRegionSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.entity_id == entity_id) return i;
    }
    return -1;
}

TEST(KillPaths, ADeathAfterAPlayersBlowLeavesACorpseForThatPlayer) {
    enum class Death { HeadTakenOff, BelowTheWorld, LethalLanding };
    for (const Death death : {Death::HeadTakenOff, Death::BelowTheWorld, Death::LethalLanding}) {
        SCOPED_TRACE(static_cast<int>(death));
        // A fresh hub for each way of dying, so a container left by one case can't end the next
        // case's wait or add to its count.
        test::EconomyHub e;
        e.join(kKillPathsPlayer, Vec3{10.0f, 0.0f, 10.0f});
        ArenaSim& sim = e.home();
        const uint64_t monster = e.monster("Ghoul").entity_id;
        const int mi = kill_paths_slot_of(sim, monster);
        const int pi = kill_paths_slot_of(sim, e.slot(kKillPathsPlayer).state.entity_id);
        // Both indices must be checked before use: -1 cast to size_t would index far outside
        // slots.
        ASSERT_GE(mi, 0);
        ASSERT_GE(pi, 0);
        ArenaSim::CombatantSlot& m = sim.slots[static_cast<size_t>(mi)];
        m.last_attacker_slot = pi;  // struck by the player a moment ago
        m.last_attacker_age_s = 0.0f;
        switch (death) {
            case Death::HeadTakenOff:
                // Health is left above zero, so the blow itself has not killed it; the headless
                // flag has to.
                m.state.hp = 18.0f;
                m.state.flags |= kKillPathsHeadlessBit;
                break;
            case Death::BelowTheWorld:
                m.state.pos.y = kKillPathsUnderTheHub_y;
                // The peak is moved down with the body, so the recorded fall is 0 m and the depth
                // alone is tested: -12 lies under the -9 plane.
                m.fall_peak_y = m.state.pos.y;
                break;
            case Death::LethalLanding:
                m.was_grounded = 0;
                // The body stays where it is; only the recorded peak rises, so touching ground
                // reads as a 45 m fall.
                m.fall_peak_y = m.state.pos.y + kKillPathsLethalDrop_m;
                break;
        }
        // Stops at the first container, or after 240 steps so that a missing corpse fails the
        // checks below instead of hanging.
        for (int t = 0; t < 240 && e.hub.loot_containers.empty(); ++t) e.hub.step(0);
        EXPECT_EQ(sim.slots[static_cast<size_t>(mi)].state.hp, 0.0f) << "it died";
        EXPECT_EQ(e.hub.loot_containers.size(), 1u) << "and left a corpse container";
        // EXPECT_EQ does not end the test, so an empty list must be ruled out before reading
        // element 0.
        if (!e.hub.loot_containers.empty()) { EXPECT_EQ(e.hub.loot_containers[0].killer_id, kKillPathsPlayer); }
    }
}

}  // namespace
}  // namespace tw
