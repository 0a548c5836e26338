/*
 * Pins the joint positions that compute_kraken_tentacle_joints gives a kraken arm, both swaying
 * free and working on a ship. The helpers build an arm and a ship and run the call, so a test
 * states little beyond the inputs it varies. Expected points are worked out from literal curve and
 * hull constants, so retuning the curve means changing the numbers here too. Tests that compare
 * two chains keep the arm index, time and heading equal, because several of them demand
 * bit-for-bit equality.
 */
#include "shared/scene/kraken_tentacles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using Joints = std::array<Vec3, kKrakenMaxJoints>;

// The progress argument lands in reach and the recoil argument in sweep, so read the call sites by
// parameter name and not by field name.
KrakenTentacleNet arm(uint8_t joints, uint8_t mode, float progress = 0.0f, float recoil = 0.0f) {
    KrakenTentacleNet t;
    t.joints = joints;
    t.tentacle_state = mode;
    t.reach = progress;
    t.sweep = recoil;
    return t;
}

ShipState ship_at(uint8_t hull, Vec3 pos, float yaw) {
    ShipState s;
    s.ship_id = 77;
    s.hull_class = hull;
    s.pos = pos;
    s.yaw = yaw;
    return s;
}

Joints chain(const Vec3& kpos, int index, const KrakenTentacleNet& t, const ShipState* ship, float time = 0.0f,
             int* count_out = nullptr, float heading = 0.0f, float depth = 0.0f) {
    Joints j{};
    // Starts at -1, which no valid arm yields, so a call that leaves the count unwritten shows up
    // in the caller's check.
    int count = -1;
    compute_kraken_tentacle_joints(kpos, heading, depth, index, t, ship, time, j, count);
    if (count_out != nullptr) *count_out = count;
    return j;
}

void expect_near(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(KrakenTentacleJoints, CountFollowsTheSegmentsLeft) {
    struct Case { uint8_t segments; int count; };
    // The count is the segments clamped to 1..8, plus one: 3 gives 4 joints, 0 is raised to 1 and
    // gives 2, and 12 and 255 are cut to 8 and give 9.
    for (const Case& c : {Case{8, 9}, Case{3, 4}, Case{1, 2}, Case{0, 2}, Case{12, 9}, Case{255, 9}}) {
        int count = 0;
        chain(Vec3{}, 0, arm(c.segments, 0), nullptr, 0.0f, &count);
        EXPECT_EQ(count, c.count) << int(c.segments);
    }
}

TEST(KrakenTentacleJoints, RootsSitOnTwoRingsAroundTheBody) {
    const Vec3 k{10.0f, 0.0f, -5.0f};
    for (int i = 0; i < 8; ++i) {
        const float heading = 0.48f;
        const float depth = -2.0f;
        const Joints j = chain(k, i, arm(8, 0), nullptr, 0.0f, nullptr, heading, depth);
        // Arms are an eighth of a turn apart, starting 0.34 rad past the heading. Arm 2 with
        // heading 0.48 sits at 1.571 + 0.48 + 0.34, about 2.39 rad. Even arms take the 6.8 ring
        // and odd ones the 5.8 ring.
        const float th = kTwoPi * float(i) / 8.0f + heading + 0.34f;
        const float a = i % 2 == 0 ? 6.8f : 5.8f;
        expect_near(j[0], Vec3{k.x + a * std::cos(th), depth - 0.85f, k.z + a * std::sin(th)});
    }
}

TEST(KrakenTentacleJoints, FreeSwayArchesOutAndRecoilDroops) {
    const Vec3 k{0.0f, 0.0f, 0.0f};
    const float time = 0.0f;
    const Joints j = chain(k, 0, arm(8, 0), nullptr, time);
    // Tip (t = 1) of arm 0 at time 0, heading 0: f = 0, lift 0.
    const float th = 0.34f;
    const float t = 1.0f;
    const float u = std::sin(-2.7f * t);
    const float v = std::cos(3.1f * t);
    const float e = 1.45f * std::sin(5.2f * (t - 0.65f));
    // With t = 1 the terms give u = -0.427, v = -0.999 and e = 1.405, so the tip lies about 15.18
    // out from the body, 1.65 to the side and 4.67 up.
    const float rho = 6.8f + 9.8f * t + 1.35f * t * u - 0.6f * e;
    const float q = 1.65f * t * v;
    expect_near(j[8], Vec3{std::cos(th) * rho - std::sin(th) * q, -0.6f + 8.4f * std::sin(0.82f * kPi * t) + 0.55f * e,
                           std::sin(th) * rho + std::cos(th) * q});
    // Any recoil lowers the free arm by 2.6 t r, even 0.01.
    for (float r : {0.01f, 0.5f}) {
        const Joints d = chain(k, 0, arm(8, 0, 0.0f, r), nullptr, time);
        // The droop grows linearly from the root: with r = 0.5, joint 4 drops 0.65 and the tip
        // 1.3. The root is left out, as its share is zero.
        for (int i = 1; i <= 8; ++i) EXPECT_NEAR(j[i].y - d[i].y, 2.6f * (float(i) / 8.0f) * r, 1e-4f) << r;
    }
}

TEST(KrakenTentacleJoints, WhichArmsBendTowardTheShip) {
    const ShipState ship = ship_at(0, Vec3{20.0f, 0.0f, 0.0f}, 0.0f);
    // Reference pose for the table: same arm, same time, mode 0 and no ship. The time must match
    // the 1.3 used below, or the sway alone would make the tips differ.
    const Joints free = chain(Vec3{}, 2, arm(8, 0), nullptr, 1.3f);
    struct Case { const char* name; uint8_t mode; const ShipState* ship; bool bends; };
    for (const Case& c : {Case{"mode 0 keeps swaying by a ship", 0, &ship, false},
                          Case{"a sweep without its ship sways", 1, nullptr, false},
                          Case{"a clamp without its ship sways", 2, nullptr, false},
                          Case{"mode 4 draws as free", 4, &ship, false},
                          Case{"sweep", 1, &ship, true},
                          Case{"clamp", 2, &ship, true},
                          Case{"hold", 3, &ship, true}}) {
        const Joints j = chain(Vec3{}, 2, arm(8, c.mode), c.ship, 1.3f);
        // Exact equality works as the test for "free" because an arm that falls back to swaying
        // goes through the same arithmetic as the reference.
        EXPECT_EQ(j[8] == free[8], !c.bends) << c.name;
    }
}

TEST(KrakenTentacleJoints, AClampEndsOnTheDeckOnTheKrakensSide) {
    // Arm 1 works amidships (P = 0): its tip is (0.35 H s, D + 0.36, 0) in the hull's frame.
    struct Case { uint8_t hull; float half_beam; float deck; Vec3 kraken; float side; };
    for (const Case& c : {Case{0, 2.35f, 0.0f, Vec3{30.0f, 0, 0}, 1.0f}, Case{0, 2.35f, 0.0f, Vec3{-30.0f, 0, 0}, -1.0f},
                          Case{2, 4.2f, 4.0f, Vec3{30.0f, 0, 0}, 1.0f}}) {
        // At the origin with yaw 0 the hull's frame and the world coincide, so the expected tip
        // needs no transform. Hull 0 gives x = 0.35 * 2.35 = 0.8225, positive or negative with the
        // kraken's side; hull 2 gives 1.47 at height 4.36.
        const ShipState ship = ship_at(c.hull, Vec3{0.0f, 0.0f, 0.0f}, 0.0f);
        const Joints j = chain(c.kraken, 1, arm(8, 2), &ship, 0.7f);
        expect_near(j[8], Vec3{0.35f * c.half_beam * c.side, c.deck + 0.36f, 0.0f});
    }
    // A turned ship carries the tip with it.
    const ShipState turned = ship_at(3, Vec3{5.0f, 0.0f, 7.0f}, 0.9f);
    const Joints j = chain(Vec3{40.0f, 0, 40.0f}, 1, arm(8, 2), &turned, 0.0f);
    // Undoes the ship's position and yaw, so the tip can be compared in hull coordinates whatever
    // way the ship faces.
    const Vec3 local = ship_world_transform(turned).inverse().transform_point(j[8]);
    // The sign is taken from the result, so this checks the distance from the centreline, 0.98 for
    // this hull, and leaves the choice of side to the table above.
    expect_near(local, Vec3{0.35f * 2.8f * (local.x > 0 ? 1.0f : -1.0f), 0.36f, 0.0f});
}

TEST(KrakenTentacleJoints, ASweepRunsAlongTheHullWithItsProgressClamped) {
    const ShipState ship = ship_at(0, Vec3{}, 0.0f);
    const Vec3 k{30.0f, 0, 0};
    auto tip = [&](float progress) { return chain(k, 0, arm(8, 1, progress), &ship)[8]; };
    // m runs from -0.26 L to +0.26 L (L = 12).
    EXPECT_NEAR(tip(0.0f).z, -3.12f, 1e-4f);
    EXPECT_NEAR(tip(1.0f).z, 3.12f, 1e-4f);
    // Progress outside 0..1 is clamped before it is used, so the match with the end positions is
    // exact and not merely close.
    EXPECT_EQ(tip(-1.0f), tip(0.0f));
    EXPECT_EQ(tip(2.0f), tip(1.0f));
    // The kraken is at +x, yet the tip is at about x = -1.83: at half progress the arm has reached
    // over the centreline to the far side.
    EXPECT_NEAR(tip(0.5f).x, -0.78f * 2.35f, 1e-4f) << "the sweep ends across the deck from the kraken";
}

TEST(KrakenTentacleJoints, ACutArmStopsPartWayAlongTheWholeCurve) {
    const ShipState ship = ship_at(1, Vec3{4.0f, 0, 9.0f}, 0.3f);
    // Covers both curves, since mode 2 without a ship falls back to the free sway. The cast gives
    // both list elements one type; a bare nullptr beside &ship would not let the list's type be
    // deduced.
    for (const ShipState* s : {static_cast<const ShipState*>(nullptr), &ship}) {
        const Joints whole = chain(Vec3{}, 5, arm(8, 2), s, 2.0f);
        int count = 0;
        const Joints cut = chain(Vec3{}, 5, arm(4, 2), s, 2.0f, &count);
        ASSERT_EQ(count, 5);
        // Joint i sits at i / 8 of the curve however many segments are left. An arm cut to 4
        // segments therefore ends at the halfway point of the full pose and is not squeezed into a
        // shorter copy of it.
        for (int i = 0; i < count; ++i) EXPECT_EQ(cut[i], whole[i]) << i;
    }
}

TEST(KrakenTentacleJoints, RecoilBendsAShipArmOnlyAboveAHundredth) {
    const ShipState ship = ship_at(0, Vec3{}, 0.0f);
    const Vec3 k{30.0f, 0, 0};
    const Joints still = chain(k, 3, arm(8, 3), &ship, 0.4f);
    // The threshold is exclusive: a recoil of exactly 0.01 leaves the tip bitwise unchanged. A
    // free arm has no such threshold, and recoil moves it down where this one moves up.
    EXPECT_EQ(chain(k, 3, arm(8, 3, 0.0f, 0.01f), &ship, 0.4f)[8], still[8]);
    const Joints bent = chain(k, 3, arm(8, 3, 0.0f, 0.5f), &ship, 0.4f);
    EXPECT_NEAR(bent[8].y - still[8].y, 1.2f * 0.5f, 1e-4f) << "up by 1.2 t r at the tip";
}

TEST(KrakenTentacleJoints, JointsPastTheCountAreLeftAlone) {
    Joints j{};
    const Vec3 mark{1.0f, 2.0f, 3.0f};
    // Calls the function directly because chain() hands it a zeroed array. Filling with a mark
    // proves that two segments write joints 0 to 2 and do not touch the rest, so callers must not
    // read past the count.
    j.fill(mark);
    int count = 0;
    compute_kraken_tentacle_joints(Vec3{}, 0.0f, 0.0f, 0, arm(2, 0), nullptr, 0.0f, j, count);
    ASSERT_EQ(count, 3);
    for (int i = 3; i < kKrakenMaxJoints; ++i) EXPECT_EQ(j[i], mark);
}

}  // namespace
}  // namespace tw
