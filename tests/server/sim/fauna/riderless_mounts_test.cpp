// Riderless steeds: heeling to the owner's side, bolting when he is gone.
#include <gtest/gtest.h>

#include "server/sim/movement/mounts.h"
#include "server/sim/region_test_support.h"
#include "shared/character/ladders_mounts.h"

namespace tw {
namespace {

// Steps riderless steeds through a real region and checks how they arrive and how they leave.
// SteedField supplies a region with no steeds of its own, and its steed method adds one steed with
// id 4242. Each test then calls step_riderless_mounts until a flag clears or the list empties,
// counting ticks against a limit. State is read back from the region's mount list and transit map
// after stepping.
struct SteedField {
    std::unique_ptr<ArenaSim> sim = region_test::make_region();
    SteedField() {
        sim->set_arena(ArenaId::GraveyardHub);
        sim->mounts.clear();   // the hub's fixed steeds
    }
    SkeletalMountNet& steed(uint64_t owner, const Vec3& at, uint8_t flags) {
        SkeletalMountNet m;
        m.mount_id = 4242;
        mount_fields::owner_player_id(m) = owner;
        m.position = at;
        m.mount_value = kSummonedVigor;
        m.mount_flags = flags;
        sim->mounts.push_back(m);
        return sim->mounts.back();
    }
};

TEST(RiderlessSteeds, AWhistledSteedArrivesAtItsOwnersSideFacingHisWay) {
    SteedField f;
    ArenaSim::CombatantSlot& owner = region_test::place_player(*f.sim, 0, region_test::kQuietHubSpot);
    owner.state.yaw = 0.7f;
    f.steed(owner.state.player_id, region_test::kQuietHubSpot + Vec3{9.0f, 0.0f, 0.0f},
            mount_fields::kGrounded | kMountArriving);
    // The transit starts at the steed's own position with zero as its second value; arrival must
    // also erase this entry, as the last check shows.
    f.sim->mount_transits[4242] = MountTransitState{f.sim->mounts[0].position, 0.0f};
    int ticks = 0;
    // The 400 cap ends the loop if the flag never clears, so the tick limit below fails instead of
    // the test hanging.
    while ((f.sim->mounts[0].mount_flags & kMountArriving) != 0 && ticks < 400) {
        f.sim->step_riderless_mounts();
        ++ticks;
    }
    const SkeletalMountNet& m = f.sim->mounts[0];
    EXPECT_LE(ticks, 193);   // 3.2 s at the latest
    EXPECT_FLOAT_EQ(m.yaw, 0.7f);
    EXPECT_NE(m.mount_flags & mount_fields::kRearing, 0);
    EXPECT_GE(m.motion_timer, 140);
    EXPECT_EQ(f.sim->mount_transits.count(4242), 0u);
}

TEST(RiderlessSteeds, ASteedWhoseOwnerLeftBoltsAndVanishes) {
    // An owner counts as gone in two ways: no player with id 777 was placed, or the player is
    // present but Shattered.
    for (const bool owner_shattered : {false, true}) {
        SteedField f;
        uint64_t owner_id = 777;
        if (owner_shattered) {
            ArenaSim::CombatantSlot& o = region_test::place_player(*f.sim, 0, region_test::kQuietHubSpot);
            o.state.phase = CombatPhase::Shattered;
            owner_id = o.state.player_id;
        }
        f.steed(owner_id, region_test::kQuietHubSpot + Vec3{9.0f, 0.0f, 0.0f},
                mount_fields::kGrounded | kMountArriving);
        f.sim->step_riderless_mounts();
        ASSERT_EQ(f.sim->mounts.size(), 1u);
        EXPECT_NE(f.sim->mounts[0].mount_flags & kMountSentAway, 0);
        // Starts at 1 because the step that set kMountSentAway already counts.
        int ticks = 1;
        while (!f.sim->mounts.empty() && ticks < 400) {
            f.sim->step_riderless_mounts();
            ++ticks;
        }
        EXPECT_TRUE(f.sim->mounts.empty());
        EXPECT_LE(ticks, 205);   // 3.4 s at the latest
        EXPECT_TRUE(f.sim->mount_transits.empty());
    }
}

}  // namespace
}  // namespace tw
