// The kraken's lighthouse zones and sea-floor clearance.
#include <gtest/gtest.h>

#include "server/sim/fauna/kraken_sea_limits.h"
#include "shared/scene/ocean_floor.h"

namespace tw {
namespace {

TEST(KrakenLighthouse, SoftPushAndItsSaturation) {
    bool inside = false;
    const Vec3 p = evaluate_kraken_lighthouse_repulsion(Vec3{0, 0, -100}, 0, &inside, false);
    EXPECT_TRUE(inside);
    EXPECT_NEAR(p.z, -((156.0f - 100.0f) / 38.0f) * ((156.0f - 100.0f) / 38.0f) * 28.0f, 1e-3f);
    EXPECT_NEAR(p.z, -60.8f, 0.05f);
    EXPECT_EQ(p.x, 0.0f);
    // At the origin: the home island saturates (2.2^2 x 28 = 135.52) along -z; the pier adds its push.
    const Vec3 o = evaluate_kraken_lighthouse_repulsion(Vec3{}, 0, nullptr, false);
    const float pier_k = (110.0f - 78.5f) / 36.0f;
    EXPECT_NEAR(o.z, -2.2f * 2.2f * 28.0f - pier_k * pier_k * 24.0f, 1e-3f);
    const Vec3 off = evaluate_kraken_lighthouse_repulsion(Vec3{}, 0, &inside, true);
    EXPECT_FALSE(inside);
    EXPECT_EQ(off, Vec3{});
    EXPECT_EQ(evaluate_kraken_lighthouse_repulsion(Vec3{5000, 0, 5000}, 0, &inside, false), Vec3{});
    EXPECT_FALSE(inside);
}

TEST(KrakenLighthouse, HardWallRemovesOnlyTheInwardVelocity) {
    Vec3 pos{};
    Vec3 vel{3, 0, 2};
    enforce_kraken_lighthouse_hard_boundary(pos, vel, 0, false);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(pos.z, -118.0f) << "the origin goes out along -z";
    Vec3 in{0, 0, -100};
    Vec3 vin{0, 0, 5};  // inward (toward the centre)
    enforce_kraken_lighthouse_hard_boundary(in, vin, 0, false);
    EXPECT_NEAR(in.z, -118.0f, 1e-4f);
    EXPECT_NEAR(vin.z, 0.0f, 1e-6f);
    Vec3 out{0, 0, -100};
    Vec3 vout{0, 0, -5};  // moving outward keeps its speed
    enforce_kraken_lighthouse_hard_boundary(out, vout, 0, false);
    EXPECT_EQ(vout.z, -5.0f);
    Vec3 staged{};
    Vec3 sv{1, 0, 1};
    enforce_kraken_lighthouse_hard_boundary(staged, sv, 0, true);
    EXPECT_EQ(staged, Vec3{});
}

TEST(KrakenSeaFloor, DeepWaterIsLeftAloneAndShallowsAreLeft) {
    // Find a deep spot and a shallow one along a line away from home.
    Vec3 deep{};
    bool found_deep = false;
    for (float x = 400.0f; x < 6000.0f && !found_deep; x += 50.0f) {
        if (-ocean_bathymetry_height(x, 2000.0f, 0) >= 40.0f) {
            deep = Vec3{x, 0.0f, 2000.0f};
            found_deep = true;
        }
    }
    ASSERT_TRUE(found_deep);
    Vec3 pos = deep;
    Vec3 still{};
    enforce_kraken_bathymetry_clearance(pos, still, 0, false);
    EXPECT_EQ(pos, deep);
    // Near the home shore the water is shallow: the kraken is moved to 7.5 m or deeper.
    Vec3 shallow{0.0f, 0.0f, -130.0f};
    if (-ocean_bathymetry_height(shallow.x, shallow.z, 0) < 7.5f) {
        Vec3 v{};
        enforce_kraken_bathymetry_clearance(shallow, v, 0, false);
        EXPECT_GE(-ocean_bathymetry_height(shallow.x, shallow.z, 0), 7.5f - 1e-3f);
    }
    Vec3 staged{0.0f, 0.0f, -130.0f};
    Vec3 sv{};
    enforce_kraken_bathymetry_clearance(staged, sv, 0, true);
    EXPECT_EQ(staged, (Vec3{0.0f, 0.0f, -130.0f}));
}

}  // namespace
}  // namespace tw
