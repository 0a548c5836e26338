// Great whales, manta rays, marine steering, whale collision and whale mood.
#include "shared/scene/marine_fauna.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "shared/scene/ocean_floor.h"
#include "shared/scene/water_column.h"
#include "support/same_bits.h"

namespace tw::procgen {
namespace {

using ::tw::testing::bits;

// ---- Whale mood ------------------------------------------------------------

struct Mem {
    // Ties the entry to a subject. An id of 0 marks an unused slot, so whatever trust, fear or
    // grudge sits beside it is ignored; the "unused entries" case fills all three with 0.9 and
    // still gets calm.
    uint64_t id;
    // Strengths that the mood thresholds are compared with, for example grudge over 0.5 for
    // hostile or trust over 0.4 for escort.
    float trust, fear, grudge;
};

// Fills consecutive slots from first_slot on and leaves the others at their defaults. Nothing
// checks the range, so first_slot plus the list size must stay within the bank. With first_slot 7
// and two memories, slots 7 and 8 are written, which shows that the mood logic does not depend on
// entries starting at slot 0.
FaunaMemoryBank16 bank_of(std::initializer_list<Mem> ms, size_t first_slot = 0) {
    FaunaMemoryBank16 b;
    size_t i = first_slot;
    for (const Mem& m : ms) {
        b.entries[i].subject_id = m.id;
        b.entries[i].trust = m.trust;
        b.entries[i].fear = m.fear;
        b.entries[i].grudge = m.grudge;
        ++i;
    }
    return b;
}

// Pins the mood thresholds from both sides: values exactly on a limit, such as grudge 0.5 or fear
// 0.3, must not trigger the stronger mood. Moods appear as raw numbers: 0 calm, 1 escort, 2 wary,
// 3 retreat, 4 hostile.
TEST(WhaleMood, DecisionTable) {
    struct Case {
        const char* name;
        FaunaMemoryBank16 bank;
        // Initialised in member order: target id, distance to the target, trust bonus flag, forced
        // retreat flag. A target id of 0 means there is no target, so a mood can then come from
        // the bank alone.
        WhaleMoodContext ctx;
        // Initialised in member order: mood, subject of the mood, blow scale, vertical offset,
        // breach flag, tail slap flag. Calm and wary name no subject and carry 0 there, even when
        // a target was given.
        WhaleMoodDecision want;
    };
    // Distance matters only to some moods here. A hostile whale breaches at 50 but not at 66,
    // rises (+4.5) at 42 but dives (-5) at 50, and slaps at 20 but not at 42. Trust in the target
    // makes an escort at 100 but not at 161. Trust is weighed before a weak grudge: 0.9 trust with
    // 0.2 grudge escorts, while 0.1 trust with the same grudge is wary.
    const Case cases[] = {
        {"empty bank: calm", {}, {0, 30.0f, 0, 0}, {0, 0, 1.0f, 0.0f, 0, 0}},
        {"forced retreat, no grudge: target kept", {}, {77, 30.0f, 0, 1}, {3, 77, 1.25f, -2.2f, 0, 0}},
        {"target's grudge 0.6 close: hostile, breach, slap", bank_of({{77, 0, 0, 0.6f}}), {77, 20.0f, 0, 0},
         {4, 77, 0.25f, 4.5f, 1, 1}},
        {"hostile at 42 rises", bank_of({{77, 0, 0, 0.6f}}), {77, 42.0f, 0, 0}, {4, 77, 0.25f, 4.5f, 1, 0}},
        {"hostile at 50 dives", bank_of({{77, 0, 0, 0.6f}}), {77, 50.0f, 0, 0}, {4, 77, 0.25f, -5.0f, 1, 0}},
        {"hostile beyond 65: no breach", bank_of({{77, 0, 0, 0.6f}}), {77, 66.0f, 0, 0},
         {4, 77, 0.25f, -5.0f, 0, 0}},
        {"someone else's grudge: hostile toward them", bank_of({{9, 0, 0, 0.7f}}), {77, 100.0f, 0, 0},
         {4, 9, 0.25f, -5.0f, 0, 0}},
        {"grudge exactly 0.5 is not hostile: wary", bank_of({{9, 0, 0, 0.5f}}), {0, 100.0f, 0, 0},
         {2, 0, 1.35f, -4.0f, 0, 0}},
        {"grudge 0.3 and fear 0.3: retreat from G", bank_of({{9, 0, 0.3f, 0.3f}}), {77, 100.0f, 0, 0},
         {3, 9, 1.25f, -2.2f, 0, 0}},
        {"grudge 0.28 and fear 0.3: wary", bank_of({{9, 0, 0.3f, 0.28f}}), {0, 100.0f, 0, 0},
         {2, 0, 1.35f, -4.0f, 0, 0}},
        {"fear only 0.31: wary", bank_of({{9, 0, 0.31f, 0}}), {0, 100.0f, 0, 0}, {2, 0, 1.35f, -4.0f, 0, 0}},
        {"fear 0.3 exactly: calm", bank_of({{9, 0, 0.3f, 0}}), {0, 100.0f, 0, 0}, {0, 0, 1.0f, 0.0f, 0, 0}},
        {"target trust 0.5: escort", bank_of({{77, 0.5f, 0, 0}}), {77, 100.0f, 0, 0},
         {1, 77, 1.65f, 3.2f, 0, 0}},
        {"escort only within 160", bank_of({{77, 0.5f, 0, 0}}), {77, 161.0f, 0, 0}, {0, 0, 1.0f, 0.0f, 0, 0}},
        {"other's trust: escort toward them", bank_of({{5, 0.45f, 0, 0}}), {77, 100.0f, 0, 0},
         {1, 5, 1.65f, 3.2f, 0, 0}},
        {"trust bonus lifts 0.2 over 0.4", bank_of({{77, 0.2f, 0, 0}}), {77, 10.0f, 1, 0},
         {1, 77, 1.65f, 3.2f, 0, 0}},
        {"trust bonus alone is 0.22: calm", {}, {77, 10.0f, 1, 0}, {0, 0, 1.0f, 0.0f, 0, 0}},
        // A grudge of 0.2 is below G's floor and below retreat: the trust decides.
        {"trust over a small grudge: escort", bank_of({{77, 0.9f, 0, 0.2f}}), {77, 10.0f, 0, 0},
         {1, 77, 1.65f, 3.2f, 0, 0}},
        {"small grudge, no trust: wary", bank_of({{77, 0.1f, 0, 0.2f}}), {77, 10.0f, 0, 0},
         {2, 0, 1.35f, -4.0f, 0, 0}},
        {"unused entries are ignored", bank_of({{0, 0.9f, 0.9f, 0.9f}}), {0, 10.0f, 0, 0},
         {0, 0, 1.0f, 0.0f, 0, 0}},
        // Equal grudges: the later entry is G.
        {"grudge tie: later entry wins", bank_of({{3, 0, 0, 0.8f}, {4, 0, 0, 0.8f}}), {0, 10.0f, 0, 0},
         {4, 4, 0.25f, 4.5f, 1, 1}},
        {"trust tie: later entry wins", bank_of({{3, 0.6f, 0, 0}, {4, 0.6f, 0, 0}}, 7), {0, 10.0f, 0, 0},
         {1, 4, 1.65f, 3.2f, 0, 0}},
    };
    for (const Case& c : cases) {
        // Compares the whole decision at once, floats included and without tolerance, so a change
        // to any constant of a mood fails its row. The name tells which row it was.
        EXPECT_EQ(evaluate_whale_mood(c.bank, c.ctx), c.want) << c.name;
    }
}

// ---- Steering over synthetic depth fields ----------------------------------

struct Field {
    // A plain function pointer, so the lambdas passed in must not capture anything. It returns the
    // water depth at (x, z): larger is deeper, and negative stands for ground above the water.
    float (*fn)(float x, float z);
    // Optional probe counter owned by the test; null turns counting off.
    int* calls = nullptr;
};
// Adapter from the untyped context pointer to a Field. The context is const, yet the counter can
// still grow, because const covers the pointer held in the Field and not the int it points to.
float probe(const void* ctx, float x, float z) {
    const Field* f = static_cast<const Field*>(ctx);
    if (f->calls != nullptr) ++*f->calls;
    return f->fn(x, z);
}
// Runs the steering on a depth function without counting. The Field lives on this stack frame,
// which is enough because the steering uses it during the call. The result is false when no water
// of min_depth was found; pos and vel are changed in place, and vel may be null.
bool steer(float (*fn)(float, float), float min_depth, float lookahead, Vec3& pos, Vec3* vel) {
    Field f{fn};
    return marine_detail::steer_over_depth_field(probe, &f, min_depth, lookahead, pos, vel);
}

TEST(MarineSteering, DeepWaterLeavesPositionAndVelocityAlone) {
    Vec3 pos{3, -5, 4};
    Vec3 vel{1, 0.5f, 2};
    // Depth 30 is above the minimum of 9 here and ahead, so neither the turn nor the push-out may
    // start. The exact comparisons below would catch even a needless renormalising of the
    // velocity.
    EXPECT_TRUE(steer([](float, float) { return 30.0f; }, 9.0f, 20.0f, pos, &vel));
    EXPECT_EQ(pos, (Vec3{3, -5, 4}));
    EXPECT_EQ(vel, (Vec3{1, 0.5f, 2}));
    // Without a velocity nothing is probed ahead.
    int calls = 0;
    Field f{[](float, float) { return 30.0f; }, &calls};
    EXPECT_TRUE(marine_detail::steer_over_depth_field(probe, &f, 9.0f, 20.0f, pos, nullptr));
    // The single probe is the one at the current position. It is enough to accept the spot when
    // there is no heading to look along.
    EXPECT_EQ(calls, 1);
}

TEST(MarineSteering, ShallowsAheadTurnTheVelocityKeepingSpeed) {
    // Deep toward -x, shallow toward +x; swimming +x.
    Vec3 pos{0, -5, 0};
    Vec3 vel{2, 0.25f, 0};
    // The depth here is 20, which is enough, but it drops under 9 past x = 11 and reaches 0 at the
    // full lookahead of 20. So the velocity must turn while the position stays.
    EXPECT_TRUE(steer([](float x, float) { return 20.0f - x; }, 9.0f, 20.0f, pos, &vel));
    EXPECT_EQ(pos, (Vec3{0, -5, 0}));
    // Steering works in the horizontal plane; the vertical speed passes through unchanged, and the
    // speed kept below is the horizontal one.
    EXPECT_EQ(vel.y, 0.25f);
    EXPECT_NEAR(hypot_f(vel.x, vel.z), 2.0f, 1e-5f);
    // d = (1, 0) + 1.85 * (-1, 0): straight back.
    EXPECT_LT(vel.x, 0.0f);
    // A cross slope turns it sideways instead.
    Vec3 v2{2, 0, 0};
    // Depth now grows toward -x and +z alike, so the pull toward deep water has a +z part. The
    // original heading has none, which makes any positive z proof of the turn.
    EXPECT_TRUE(steer([](float x, float z) { return 20.0f - x + z; }, 9.0f, 20.0f, pos, &v2));
    EXPECT_GT(v2.z, 0.0f);
    EXPECT_NEAR(hypot_f(v2.x, v2.z), 2.0f, 1e-5f);
}

TEST(MarineSteering, PushOutStepsDownTheGradient) {
    // Depth = x: min 9, lookahead 20 gives a step of 0.85 * 8.4 = 7.14; two steps reach 14.28.
    Vec3 pos{0, -5, 3};
    Vec3 vel{-1, 0, 0};  // swimming into the shallows
    // At x = 0 the depth is 0. One step gives 7.14, still under 9; the second gives 14.28, so the
    // push-out stops there, before its limit of six steps.
    EXPECT_TRUE(steer([](float x, float) { return x; }, 9.0f, 20.0f, pos, &vel));
    // Repeats the step formula in float instead of writing 7.14, because the position is compared
    // exactly below. The 2.5 is a lower bound that short lookaheads would hit; here 7.14 is
    // larger.
    const float step = std::max(0.85f * (20.0f * 0.42f), 2.5f);
    // Written as a sum because the steering adds one step at a time, and the rounding has to match
    // bit for bit.
    EXPECT_EQ(pos.x, step + step);
    EXPECT_EQ(pos.z, 3.0f);
    // The look-ahead already turned the swimmer toward deep water.
    EXPECT_EQ(vel, (Vec3{1.0f, 0, 0}));
}

// Depth field on which the push-out must run out of steps: the slope always points toward +x, but
// at x = 42.84 the depth is about 0.04, far below the minimum of 9. The pocket can then be found
// by the ring search alone.
float gentle_slope_with_pocket(float x, float z) {
    // Six steps of 7.14 end at x = 42.84; a deep pocket 14 m further on.
    const float step = std::max(0.85f * (20.0f * 0.42f), 2.5f);
    float px = 0.0f;
    // Adds the step six times rather than multiplying by 6, so px carries the same rounding as the
    // stepped position.
    for (int i = 0; i < 6; ++i) px += step;
    // The pocket is one unit wide, centred on the point at angle 0 of the radius 14 ring around
    // the last step. Neighbouring ring points and the radius 6 ring miss it.
    if (std::fabs(x - (px + 14.0f)) < 0.5f && std::fabs(z) < 0.5f) return 40.0f;
    return 0.001f * x;
}

TEST(MarineSteering, AtMostSixStepsThenTheRingSearch) {
    Vec3 pos{0, -5, 0};
    // Slower than 0.2 on purpose, so that the minimum speed given after a ring move shows up in
    // the result.
    Vec3 vel{0, 0, 0.1f};
    ASSERT_TRUE(steer(gentle_slope_with_pocket, 9.0f, 20.0f, pos, &vel));
    const float step = std::max(0.85f * (20.0f * 0.42f), 2.5f);
    float px = 0.0f;
    for (int i = 0; i < 6; ++i) px += step;
    // The ring is centred on the position after six steps, not on the starting point. The cosine
    // of 0 is taken through the engine's own function so that the exact comparison holds.
    EXPECT_EQ(pos.x, px + 14.0f * cos_f(0.0f));
    EXPECT_EQ(pos.z, 0.0f + 14.0f * sin_f(0.0f));
    // The velocity points along the move with at least 0.2 of speed.
    EXPECT_NEAR(vel.x, 0.2f, 1e-6f);
    EXPECT_NEAR(vel.z, 0.0f, 1e-6f);
}

// Covers how the rings are searched when the gradient gives no way out: 12 directions per ring (j
// = 3 is +z, j = 9 is -z), inner rings first, ending at the first ring that holds a deep enough
// point.
TEST(MarineSteering, RingSearchRules) {
    // Flat and shallow everywhere: no gradient, no ring point: dropped.
    Vec3 pos{0, 0, 0};
    // A depth of 1 is under the required 3.5 everywhere, so the creature has no valid place and
    // the caller is told to leave it out.
    EXPECT_FALSE(steer([](float, float) { return 1.0f; }, 3.5f, 9.5f, pos, nullptr));
    // No water anywhere.
    EXPECT_FALSE(steer([](float, float) { return -100.0f; }, 3.5f, 9.5f, pos, nullptr));

    // Two equally deep ring points at radius 6 (j = 3 and j = 9): the first wins.
    auto two_pockets = [](float x, float z) {
        // Pockets at (0, 6) and (0, -6) with the same depth of 10, so nothing but the search order
        // can decide between them.
        if (std::fabs(x) < 0.5f && std::fabs(std::fabs(z) - 6.0f) < 0.5f) return 10.0f;
        return 1.0f;
    };
    // The calls move pos in place, so each scenario has to start again from the origin.
    pos = Vec3{0, 0, 0};
    Vec3 vel{0, 0, 0};
    ASSERT_TRUE(steer(two_pockets, 3.5f, 9.5f, pos, &vel));
    EXPECT_GT(pos.z, 5.5f);
    // The swimmer was at rest, so its speed is raised to the minimum of 0.2 and directed along the
    // move, toward +z.
    EXPECT_NEAR(vel.z, 0.2f, 1e-6f);

    // A deeper point on a later ring is not taken once a ring reached the depth.
    auto near_and_far = [](float x, float z) {
        // Depth 4 is enough for the minimum of 3.5, so the radius 6 ring already ends the search
        // and the depth of 50 at radius 14 stays unused.
        if (std::fabs(x + 6.0f) < 0.5f && std::fabs(z) < 0.5f) return 4.0f;
        if (std::fabs(x - 14.0f) < 0.5f && std::fabs(z) < 0.5f) return 50.0f;
        return 1.0f;
    };
    pos = Vec3{0, 0, 0};
    ASSERT_TRUE(steer(near_and_far, 3.5f, 9.5f, pos, nullptr));
    EXPECT_NEAR(pos.x, -6.0f, 1e-5f);
    // A ring point deeper than here but still too shallow is carried to the next ring.
    auto shallow_then_deep = [](float x, float z) {
        // Deeper than the surrounding 1 but under 3.5: this becomes the best point so far without
        // ending the search. The point at radius 105 with depth 5 then beats it and meets the
        // minimum.
        if (std::fabs(x + 6.0f) < 0.5f && std::fabs(z) < 0.5f) return 3.0f;
        if (std::fabs(x - 105.0f) < 0.5f && std::fabs(z) < 0.5f) return 5.0f;
        return 1.0f;
    };
    pos = Vec3{0, 0, 0};
    ASSERT_TRUE(steer(shallow_then_deep, 3.5f, 9.5f, pos, nullptr));
    // The tolerance is ten times wider than for the inner ring because neighbouring floats near
    // 105 are already almost 1e-5 apart.
    EXPECT_NEAR(pos.x, 105.0f, 1e-4f);
}

// ---- Sphere against whale bodies -------------------------------------------

GreatWhaleInstance whale_at(Vec3 pos, Quat rot, float length) {
    // Fields not set here keep their defaults. The collision tests vary just position, rotation
    // and length, and hull positions and radii scale with the length.
    GreatWhaleInstance w;
    w.id = 1;
    w.pos = pos;
    w.rot = rot;
    w.length = length;
    return w;
}

TEST(WhaleCollision, OnTheAxisPushesAlongTheWhalesUp) {
    // Yaw, pitch and roll are all non-zero, so the whale's up differs from the world's y axis. A
    // push along world up would fail this test.
    const Quat rot = Quat::from_yaw_pitch_roll(0.7f, 0.2f, 0.5f);
    const std::vector<GreatWhaleInstance> whales{whale_at({1, -2, 3}, rot, 30.0f)};
    // On the axis inside the first capsule, 9 m behind the whale's origin.
    Vec3 c = whales[0].pos + rot.rotate(Vec3{0, 0, -9.0f});
    // Moves straight down in the whale's frame, into the body. All of this velocity points against
    // the push, so the response must remove all of it.
    Vec3 vel = rot.rotate(Vec3{0, -2.0f, 0});
    // With the centre exactly on the axis there is no outward direction to derive from the offset,
    // so the whale's own up has to serve instead.
    ASSERT_TRUE(collide_sphere_against_great_whales(c, 0.5f, whales, &vel));
    const Vec3 up = rot.rotate(Vec3{0, 1, 0});
    // The starting point is computed again because the call has overwritten c.
    const Vec3 moved = c - (whales[0].pos + rot.rotate(Vec3{0, 0, -9.0f}));
    // Radius at u = 0.5 of the first capsule (2.04 .. 3.36) plus the sphere's 0.5.
    EXPECT_NEAR(dot(moved, up), 3.2f, 1e-4f);
    // Removes the part along up; what is left is sideways drift, which must be zero.
    EXPECT_NEAR(length(moved - up * dot(moved, up)), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(vel, up), 0.0f, 1e-5f);
}

// With an unrotated whale at the origin, local and world axes agree. The contact distance beside
// the thickest point is 0.128 * 30 + 0.5 = 4.34, so a centre at 3.0 is pushed out to 4.34 and one
// at 4.4 is left alone. The tiny sphere uses 3.84 + 0.05 = 3.89.
TEST(WhaleCollision, ContactRules) {
    const std::vector<GreatWhaleInstance> whales{whale_at({0, 0, 0}, Quat{}, 30.0f)};
    struct Case {
        const char* name;
        Vec3 centre;
        float radius;
        bool contact;
        Vec3 want;
    };
    const Case cases[] = {
        // Beside the thickest point (z = -1.2, radius 3.84): pushed out in +x.
        {"beside the body", {3.0f, 0, -1.2f}, 0.5f, true, {4.34f, 0, -1.2f}},
        {"just clear", {4.4f, 0, -1.2f}, 0.5f, false, {4.4f, 0, -1.2f}},
        // A radius below 0.05 counts as 0.05.
        {"tiny sphere", {3.88f, 0, -1.2f}, 0.0f, true, {3.89f, 0, -1.2f}},
        {"beyond the bounding reach", {0, 0, 30.0f}, 0.5f, false, {0, 0, 30.0f}},
    };
    for (const Case& k : cases) {
        // A fresh copy per case, since the call moves the centre. Without contact it must come
        // back unchanged, which the same three checks cover.
        Vec3 c = k.centre;
        EXPECT_EQ(collide_sphere_against_great_whales(c, k.radius, whales, nullptr), k.contact) << k.name;
        EXPECT_NEAR(c.x, k.want.x, 1e-4f) << k.name;
        EXPECT_NEAR(c.y, k.want.y, 1e-4f) << k.name;
        EXPECT_NEAR(c.z, k.want.z, 1e-4f) << k.name;
    }
    // An outward velocity is kept.
    Vec3 c{3.0f, 0, -1.2f};
    Vec3 vel{1.0f, 0.5f, 0};
    collide_sphere_against_great_whales(c, 0.5f, whales, &vel);
    // The push points toward +x and so does the velocity. Removing a part of it here would brake a
    // body that is already leaving the whale.
    EXPECT_EQ(vel, (Vec3{1.0f, 0.5f, 0}));
    // Non-finite input does not move anything or crash.
    Vec3 nan_c{NAN, 0, 0};
    // Comparisons with NaN are false, so a NaN centre needs care in any distance test. The
    // expected answer is "no contact".
    EXPECT_FALSE(collide_sphere_against_great_whales(nan_c, 0.5f, whales, nullptr));
}

// Stations run along the body axis, with position and radius as fractions of the length. The
// worked numbers in the collision tests rest on these values: the first two stations bound the
// capsule of the axis test, and the third is the thickest point.
TEST(WhaleCollision, HullTable) {
    const float axial[5] = {-0.38f, -0.22f, -0.04f, 0.15f, 0.33f};
    const float radius[5] = {0.068f, 0.112f, 0.128f, 0.102f, 0.064f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(marine_detail::kWhaleHull[i].axial, axial[i]);
        EXPECT_EQ(marine_detail::kWhaleHull[i].radius, radius[i]);
    }
}

// ---- Arenas without megafauna ----------------------------------------------

TEST(Megafauna, OtherArenasHaveNone) {
    for (int a = 0; a <= 15; ++a) {
        const ArenaId arena = static_cast<ArenaId>(a);
        // Arena numbers skipped by this test. The golden paths use 2, 9 and 11 of them.
        const bool sea = a == 2 || a == 9 || a == 11 || a == 13 || a == 14;
        if (sea) continue;
        // The lists start with three entries each, so an early return that forgets to clear the
        // output would be caught.
        std::vector<GreatWhaleInstance> whales(3);
        std::vector<MantaRayInstance> rays(3);
        evaluate_great_whales(arena, IslandBiome::HomeFjord, 0, 12.0f, Vec3{}, GraphicsTier::Ultra, false, whales,
                              nullptr, nullptr, false);
        evaluate_giant_manta_rays(arena, IslandBiome::HomeFjord, 0, 12.0f, Vec3{}, GraphicsTier::Ultra, false, rays);
        EXPECT_TRUE(whales.empty()) << a;
        EXPECT_TRUE(rays.empty()) << a;
    }
}

// ---- Golden paths over the real sea ----------------------------------------

struct PathCase {
    // Stored as plain numbers and cast to the enums by the helpers below.
    int arena, biome;
    // 0 selects a default seed for the sea floor; span_at has to make the same substitution.
    uint64_t seed;
    Vec3 viewer;
    float time;
};
// Other code refers to these entries by index: the golden rows through their c column, and later
// tests through entries 0, 2 and 7. Add new cases at the end, with their golden rows, or those
// references shift.
const PathCase kPathCases[] = {
    {9, 0, 0, {-70, -5, 70}, 0},        {9, 0, 0, {-70, -5, 70}, 2},    {9, 0, 0, {-70, -5, 70}, 10},
    {9, 0, 0, {-70, -5, 70}, 100},      {9, 0, 0, {-70, -5, 70}, 1000}, {9, 0, 0, {-70, -5, 70}, 4321.5f},
    {2, 0, 0, {-70, -5, 70}, 37.25f},   {11, 1, 0, {0, -5, 0}, 0},      {11, 1, 0, {0, -5, 0}, 10},
    {11, 1, 0, {0, -5, 0}, 250},        {11, 3, 99, {0, -5, 0}, 60},
};

// Evaluates one path case into a new list. By default it runs the highest tier, unlimited and with
// neither memory nor ships, which is the setup of the golden rows. A null ship list and an empty
// one are separate inputs and are compared in a later test.
std::vector<GreatWhaleInstance> whales_of(const PathCase& c, GraphicsTier tier = GraphicsTier::Ultra,
                                          bool limited = false, const FaunaMemoryBank16* bank = nullptr,
                                          const std::vector<ShipState>* ships = nullptr, bool bonus = false) {
    std::vector<GreatWhaleInstance> out;
    evaluate_great_whales(static_cast<ArenaId>(c.arena), static_cast<IslandBiome>(c.biome), c.seed, c.time, c.viewer,
                          tier, limited, out, bank, ships, bonus);
    return out;
}
// Counterpart for the rays, whose evaluation takes no memory, ships or trust bonus.
std::vector<MantaRayInstance> rays_of(const PathCase& c, GraphicsTier tier = GraphicsTier::Ultra,
                                      bool limited = false) {
    std::vector<MantaRayInstance> out;
    evaluate_giant_manta_rays(static_cast<ArenaId>(c.arena), static_cast<IslandBiome>(c.biome), c.seed, c.time,
                              c.viewer, tier, limited, out);
    return out;
}

TEST(GreatWhales, GoldenPaths) {
    struct Row {
        // Index into kPathCases. Rows must follow the order in which the loops produce whales: by
        // case, then by the list order.
        size_t c;
        uint16_t id;
        // Floats stored as bit patterns: position x, y, z, then rotation x, y, z, w. Comparing
        // bits allows no rounding difference and tells -0 from +0, which == does not. Even
        // reordering the arithmetic can therefore fail a row.
        uint32_t pos[3], rot[4], swim, blow;
        uint8_t breaching, mood;
        uint32_t tail;
    };
    const Row rows[] = {
    {0, 1, {0x41f80000, 0xc0d9999a, 0x43130000}, {0xbd49739f, 0x3f7b9ac9, 0xbe35e004, 0xbc119f44}, 0x00000000, 0x00000000, 0, 0, 0x00000000},
    {0, 2, {0xc340eacb, 0xc0caa7a3, 0x41bf3634}, {0x3d34b44b, 0x3e7715ca, 0x3cdc959b, 0x3f781548}, 0x3fd9999a, 0x00000000, 0, 0, 0x00000000},
    {1, 1, {0x41f75f16, 0xc0c6fffb, 0x4313fcee}, {0xbd0e1f79, 0x3f7b001b, 0xbe3943c0, 0x3d8d03ee}, 0x40133333, 0x3f7f48c0, 0, 0, 0x00000000},
    {1, 2, {0xc33b8fda, 0xc09dec59, 0x4184eb69}, {0x3cab0fa4, 0x3e435833, 0x3d1a9106, 0x3f7b0e57}, 0x40800000, 0x00000000, 0, 0, 0x00000000},
    {2, 1, {0x41e8a99d, 0xc0a62e4c, 0x4317b446}, {0xbd794aa3, 0x3f6e8023, 0x3d260aca, 0x3eb63df3}, 0x41380000, 0x00000000, 0, 0, 0x00000000},
    {2, 2, {0xc339eda3, 0xc10b3334, 0xc09220bc}, {0xbd53f6c2, 0x3cc05f33, 0x3d5061a3, 0x3f7f4117}, 0x41533333, 0x00000000, 0, 0, 0x00000000},
    {3, 1, {0x41d9b3a0, 0xc100a046, 0x430ca66f}, {0x3dd1665d, 0xbf5f64ce, 0x3df5e432, 0x3eeca79d}, 0x42e60000, 0x00000000, 0, 0, 0x00000000},
    {3, 2, {0xc3388945, 0xc0f0b729, 0x40ea2270}, {0x3d7c1544, 0x3dc033e9, 0x3d2a184e, 0x3f7e2913}, 0x42e96666, 0x00000000, 0, 0, 0x00000000},
    {4, 1, {0x41924d1a, 0xc101f350, 0x430a0090}, {0xbdad0d6e, 0xbf351292, 0xbdb2edf5, 0x3f324563}, 0x448fc000, 0x00000000, 0, 0, 0x00000000},
    {4, 2, {0xc3032112, 0xc0c45b2d, 0x40afcdb4}, {0xbd4029b0, 0x3f7f5ccf, 0xbcb8a5f6, 0x3d42f089}, 0x448ff666, 0x00000000, 0, 0, 0x00000000},
    {5, 1, {0x41c126c3, 0xc105cf84, 0x430b118d}, {0x3d7365a6, 0xbf515ac0, 0x3d34e724, 0x3f121b8f}, 0x459b4dcd, 0x3f66a5e6, 0, 0, 0x00000000},
    {5, 2, {0xc339471a, 0xc10b3334, 0x40353e8c}, {0x3d6eeb0b, 0x3d838f50, 0x3d3783c2, 0x3f7ec6c4}, 0x459b5b67, 0x00000000, 0, 0, 0x00000000},
    {6, 1, {0x414053e3, 0xc0c3fb98, 0x431afdcf}, {0x3e223819, 0x3f10168e, 0xbdaba5e4, 0x3f4e90ee}, 0x422b5999, 0x3f4dfa20, 0, 0, 0x00000000},
    {6, 2, {0xc3212f2c, 0xc109e3b0, 0xc230f844}, {0x3c26d4e2, 0xbf7f29a1, 0x3c56b64e, 0x3da1fc30}, 0x42322666, 0x00000000, 0, 0, 0x00000000},
    {7, 1, {0x433a31ac, 0xc1180000, 0x4303fe57}, {0xbd4c347b, 0x3f7f0b22, 0xbd903f5c, 0xbb66fdca}, 0x00000000, 0x00000000, 0, 0, 0x00000000},
    {7, 2, {0xc32af67f, 0xc101c901, 0xc2d4a6e0}, {0x3d331c7e, 0x3ee95d20, 0x3c9b3151, 0x3f638925}, 0x3fd9999a, 0x00000000, 0, 0, 0x00000000},
    {8, 1, {0x4331a3f5, 0xc0fc94b2, 0x4317db0b}, {0xbd371aba, 0x3f6dcf70, 0xbb37f038, 0x3ebc2835}, 0x41380000, 0x00000000, 0, 0, 0x00000000},
    {8, 2, {0xc33a0ba3, 0xc10f2804, 0xc301467d}, {0xbd81d24a, 0x3d6beb9a, 0x3d5a3675, 0x3f7eb1c6}, 0x41533333, 0x00000000, 0, 0, 0x00000000},
    {9, 1, {0x431617c8, 0xc1018941, 0x43272e4c}, {0x3a1176a0, 0x3f4b0348, 0xbd01dec0, 0x3f1bbe37}, 0x438fc000, 0x00000000, 0, 0, 0x00000000},
    {9, 2, {0xc2919592, 0xc0be9e35, 0xc2f17ecd}, {0xbd6484af, 0x3f5493a9, 0xbb175038, 0x3f0decda}, 0x4390999a, 0x00000000, 0, 0, 0x00000000},
    {10, 1, {0x429bc648, 0xc0b522ab, 0x43052c39}, {0xbd32392c, 0xbf2dc8c6, 0x3cdcbe5e, 0x3f3b84da}, 0x428a0000, 0x00000000, 0, 0, 0x00000000},
    {10, 2, {0xc2b3d9e7, 0xc0d6890f, 0xc3179305}, {0xbb897270, 0x3f40dd11, 0xbd903896, 0x3f275f56}, 0x428d6666, 0x00000000, 0, 0, 0x00000000},
    };
    size_t r = 0;
    for (size_t c = 0; c < std::size(kPathCases); ++c) {
        for (const GreatWhaleInstance& w : whales_of(kPathCases[c])) {
            // Checked with ASSERT before the row is read, so extra whales end the test instead of
            // reading past the table.
            ASSERT_LT(r, std::size(rows));
            const Row& g = rows[r++];
            // If a case yields one whale too few, the following rows would all be compared with
            // the wrong whale. Stopping at the first mismatch keeps the failure readable.
            ASSERT_EQ(g.c, c);
            EXPECT_EQ(w.id, g.id) << c;
            EXPECT_EQ(bits(w.pos.x), g.pos[0]) << c << " " << w.id;
            EXPECT_EQ(bits(w.pos.y), g.pos[1]) << c << " " << w.id;
            EXPECT_EQ(bits(w.pos.z), g.pos[2]) << c << " " << w.id;
            EXPECT_EQ(bits(w.rot.x), g.rot[0]) << c << " " << w.id;
            EXPECT_EQ(bits(w.rot.y), g.rot[1]) << c << " " << w.id;
            EXPECT_EQ(bits(w.rot.z), g.rot[2]) << c << " " << w.id;
            EXPECT_EQ(bits(w.rot.w), g.rot[3]) << c << " " << w.id;
            EXPECT_EQ(bits(w.swim_phase), g.swim) << c << " " << w.id;
            EXPECT_EQ(bits(w.blow), g.blow) << c << " " << w.id;
            EXPECT_EQ(w.breaching, g.breaching) << c << " " << w.id;
            EXPECT_EQ(w.mood, g.mood) << c << " " << w.id;
            EXPECT_EQ(bits(w.tail_slap), g.tail) << c << " " << w.id;
            EXPECT_EQ(w.length, w.id == 1 ? 30.0f : 28.5f);
        }
    }
    // Catches whales missing at the very end, which the loop alone would not notice.
    EXPECT_EQ(r, std::size(rows));
}

TEST(MantaRays, GoldenPaths) {
    struct Row {
        size_t c;
        uint16_t id;
        // Bit patterns again. The rays also report a velocity, stored here as x, y, z after the
        // flap phase.
        uint32_t pos[3], rot[4], flap, vel[3];
    };
    const Row rows[] = {
    {0, 1, {0x41d00000, 0xc0a66666, 0x43000000}, {0xbde04505, 0x3f7dd2b6, 0xbd8f1e5a, 0xbbfce938}, 0x00000000, {0x80000000, 0x3e9851ec, 0x40066666}},
    {0, 2, {0xc2f7a370, 0xc0a2b645, 0x40422340}, {0x3d3eb2b8, 0x3f148167, 0x3c2a4c76, 0x3f502a70}, 0x3fa66666, {0xc0189e89, 0x3e249902, 0xbf508f81}},
    {1, 1, {0x41c9c4d5, 0xc094e095, 0x43042535}, {0xbdc0c46a, 0x3f7a3b1c, 0xbd90414b, 0x3e338b19}, 0x40966666, {0xbf46177c, 0x3e690065, 0x40012a75}},
    {1, 2, {0xc300e1c7, 0xc09ea071, 0x3ead25c0}, {0x3cba60ab, 0x3ee3637f, 0x3d80ce17, 0x3f64ba57}, 0x40c00000, {0xc0007857, 0xbd1d013c, 0xbfc3011f}},
    {2, 1, {0x411663b6, 0xc0aff0f9, 0x430ec820}, {0xbd404d85, 0x3f3fd994, 0x3ccddecb, 0x3f28f2f3}, 0x41bc0000, {0xc03097b4, 0xbe8ea41e, 0x3eb6bfaa}},
    {2, 2, {0xc306db31, 0xc0d43057, 0xc1a28346}, {0xbcf9e1ab, 0xbe3440e4, 0x3dcaafc0, 0x3f7a9aa6}, 0x41c66666, {0x3f624c1b, 0xbd806f05, 0xc0170820}},
    {3, 1, {0x410bc183, 0xc0b20bec, 0x430edbef}, {0xbd3175d0, 0x3f3dbf13, 0x3cd1cb89, 0x3f2b5db2}, 0x436affff, {0xc0318450, 0xbe89a681, 0x3e930515}},
    {3, 2, {0xc2d70be2, 0xc0d4938e, 0xc1e5183b}, {0x3d5af5ec, 0xbf6344ba, 0xbd13418c, 0x3ee95998}, 0x436c4ccc, {0x40032561, 0xbd1bee73, 0x3fbbbe7d}},
    {4, 1, {0x4002cc73, 0xc0c07ba4, 0x430eb41f}, {0x3b2eed24, 0x3f26ee80, 0x3cd84256, 0x3f41f7e0}, 0x4512e000, {0xc02fa8b1, 0xbdaccfe6, 0xbed4b06d}},
    {4, 2, {0xc2e81edc, 0xc0ce2f3b, 0xc1ff2954}, {0x3d0d6cc1, 0xbf3e4a6d, 0x3ca9e3cc, 0x3f2aef9d}, 0x4512f4cd, {0x4020573f, 0x3e472209, 0x3e8b0a22}},
    {5, 1, {0x3f7c5040, 0xc0c1497c, 0x430e8559}, {0x3c386f8e, 0x3f22d376, 0x3cd8bc91, 0x3f45682e}, 0x461eae19, {0xc02d79ee, 0xbd38505f, 0xbf06c97e}},
    {5, 2, {0xc3007115, 0xc0cb96ce, 0x3f296ff0}, {0x3d8bfa46, 0x3ee89d3d, 0x3d153faf, 0x3f6330c0}, 0x461eb34c, {0xc0035ecc, 0x3e648006, 0xbfbb1da7}},
    {6, 1, {0x417a2620, 0xc09a0ddb, 0x42e5b5ce}, {0x3d92a136, 0xbf53cd24, 0x3c425e58, 0x3f0e963f}, 0x42af1333, {0x401d09b5, 0x3e87b9c9, 0x3f817c30}},
    {6, 2, {0xc2ec3777, 0xc09e88f5, 0x407ffaa8}, {0x3b97c8e5, 0x3f34784d, 0xbb709313, 0x3f358f8f}, 0x42b1accd, {0xc02146ef, 0x3cf27ff0, 0xbc787d06}},
    {7, 1, {0x431c7993, 0xc0accccd, 0x42636b99}, {0xbde0560f, 0x3f7de5ff, 0xbd864b3e, 0xbbed5111}, 0x00000000, {0x80000000, 0x3e9851ec, 0x400f5c29}},
    {7, 2, {0xc2f8289f, 0xc095e978, 0x42cd0914}, {0x3d2fe058, 0x3f1d5809, 0x3c3d1a34, 0x3f499de8}, 0x3fa66666, {0xc03a88e0, 0x3e249902, 0xbf39631d}},
    {7, 3, {0xc2071a30, 0xc094112e, 0xc31ade5d}, {0xbd66c6af, 0xbec96614, 0x3d8ff0b1, 0x3f6a3af9}, 0x40266666, {0x3ff13806, 0xbdfd8cca, 0xbfe2c94a}},
    {7, 4, {0x4317dd17, 0xc0a8f627, 0x42493039}, {0x3d8443ef, 0xbf6de8f8, 0xbdb1ed8a, 0x3eb4bda9}, 0x40799999, {0x3fd91a33, 0xbe96cbb1, 0x3fef542e}},
    {8, 1, {0x430a36d4, 0xc0b65760, 0x42913e9a}, {0xbd345db9, 0x3f3f9435, 0x3cb19308, 0x3f2956be}, 0x41bc0000, {0xc0424079, 0xbe8ea41e, 0x3ec2ee93}},
    {8, 2, {0xc30991ab, 0xc0c7638a, 0x42a3875f}, {0xbd17d10d, 0xbe6e919a, 0x3dc64582, 0x3f778974}, 0x41c66666, {0x3f8a4af3, 0xbd806f05, 0xc006401c}},
    {8, 3, {0x3f302ba0, 0xc0bffd9e, 0xc31b2ddd}, {0x3dc0c598, 0xbf68451a, 0x3af92a40, 0x3ed1d131}, 0x41d0cccd, {0x3ff8dedf, 0x3e57e3a1, 0x3fde5ec7}},
    {8, 4, {0x4308dfca, 0xc0a6f2e1, 0x4295d667}, {0x3c9b04e2, 0x3f3ecc1e, 0xbd3e5924, 0x3f2a32b3}, 0x41db3333, {0xc042c9a8, 0x3e94c0fc, 0x3eafe6d1}},
    {9, 1, {0x42e52ff6, 0xc039aa5e, 0x42480441}, {0x3bd13438, 0xbede329c, 0x3de74456, 0x3f64cfbc}, 0x4412e000, {0x3ff0e7d1, 0x3e882cb3, 0xbfc1e5ed}},
    {9, 2, {0xc2ff78a6, 0xc09eec3f, 0x4292d978}, {0x3bd3bc58, 0xbf0eed6d, 0x3d8d8c4c, 0x3f53a41e}, 0x44133333, {0x402be414, 0x3e83012e, 0xbf8c585f}},
    {9, 3, {0xc160fc9f, 0xc0919df6, 0xc320fd81}, {0x3c1e1182, 0xbf3bd000, 0xbbd840ea, 0x3f2def73}, 0x44138666, {0x40440724, 0x3c2c7767, 0x3e711de1}},
    {9, 4, {0x43140aa6, 0xc09d4d9a, 0x423c681a}, {0x3d2dbd4d, 0xbf602dbe, 0xbd96e691, 0x3ef35c8f}, 0x4413d99a, {0x4013eb3a, 0xbe7a5c78, 0x3fbd8471}},
    {10, 1, {0x430442dc, 0xc057f6ce, 0x4294d87f}, {0x3c72e10c, 0x3f23cdf4, 0x3d7d9f58, 0x3f440ea4}, 0x430d0000, {0xc03521f7, 0xbe26dc39, 0xbf0558a3}},
    {10, 2, {0xc2e4b102, 0xc02d2302, 0x429eb575}, {0x3d2597c3, 0xbf7913cc, 0xbd7ba7cc, 0x3e6036af}, 0x430e4ccd, {0x3fa12692, 0xbe985065, 0x40279888}},
    {10, 3, {0xc1da8c42, 0xc0308602, 0xc30cb2fb}, {0xbb5a4200, 0x3edbc057, 0x3d64f77e, 0x3f66c6ce}, 0x430f999a, {0xc0115705, 0xbe225280, 0xbfed596f}},
    {10, 4, {0x4317a3b2, 0xc079ef32, 0x42423892}, {0x3d4846fa, 0xbf4ec58d, 0xbc162304, 0x3f1665a7}, 0x4310e666, {0x4033e361, 0x3e0138cf, 0x3f6a79d2}},
    };
    size_t r = 0;
    for (size_t c = 0; c < std::size(kPathCases); ++c) {
        for (const MantaRayInstance& m : rays_of(kPathCases[c])) {
            ASSERT_LT(r, std::size(rows));
            const Row& g = rows[r++];
            // Cases yield different numbers of rays, two or four in these rows, so this check
            // keeps row and case in step.
            ASSERT_EQ(g.c, c);
            EXPECT_EQ(m.id, g.id) << c;
            EXPECT_EQ(bits(m.pos.x), g.pos[0]) << c << " " << m.id;
            EXPECT_EQ(bits(m.pos.y), g.pos[1]) << c << " " << m.id;
            EXPECT_EQ(bits(m.pos.z), g.pos[2]) << c << " " << m.id;
            EXPECT_EQ(bits(m.rot.x), g.rot[0]) << c << " " << m.id;
            EXPECT_EQ(bits(m.rot.y), g.rot[1]) << c << " " << m.id;
            EXPECT_EQ(bits(m.rot.z), g.rot[2]) << c << " " << m.id;
            EXPECT_EQ(bits(m.rot.w), g.rot[3]) << c << " " << m.id;
            EXPECT_EQ(bits(m.flap_phase), g.flap) << c << " " << m.id;
            EXPECT_EQ(bits(m.velocity.x), g.vel[0]) << c << " " << m.id;
            EXPECT_EQ(bits(m.velocity.y), g.vel[1]) << c << " " << m.id;
            EXPECT_EQ(bits(m.velocity.z), g.vel[2]) << c << " " << m.id;
            // Span alternates with the id: odd ids get 5.0, even ids 5.45.
            EXPECT_EQ(m.span, (m.id & 1) != 0 ? 5.0f : 5.45f);
        }
    }
    EXPECT_EQ(r, std::size(rows));
}

// Surface and floor where the creatures read them.
void span_at(const PathCase& c, float x, float z, float& surface, float& floor) {
    const ArenaId a = static_cast<ArenaId>(c.arena);
    // The water biome is chosen by arena and not by the case's biome, while the floor below does
    // use the case's biome. Mixing the two up would give limits that the creatures were not held
    // to.
    const IslandBiome wb = c.arena == 11 ? IslandBiome::Earth : IslandBiome::HomeFjord;
    surface = sample_island_water_column(a, wb, 0, Vec3{x, -4.0f, z}, 0).surface_y;
    // Replaces seed 0 with the default, so the test reads the same floor as the evaluation does
    // for such a case.
    floor = ocean_bathymetry_height(a, static_cast<IslandBiome>(c.biome), c.seed != 0 ? c.seed : 0x7E5EA1420001ull,
                                    x, z, -6.0f, nullptr, nullptr);
}

TEST(GreatWhales, CalmWithoutMemoryAndHeldInTheWaterColumn) {
    size_t seen = 0;
    // 60 steps of 0.7 reach t = 41.3, more than two full blow cycles of 18.
    for (int step = 0; step < 60; ++step) {
        const float t = static_cast<float>(step) * 0.7f;
        for (const PathCase base : {kPathCases[0], kPathCases[7]}) {
            PathCase c = base;
            c.time = t;
            for (const GreatWhaleInstance& w : whales_of(c)) {
                ++seen;
                // Ids start at 1, while the phase offsets count from 0.
                const float k = static_cast<float>(w.id - 1);
                EXPECT_EQ(w.mood, kWhaleMoodCalm);
                EXPECT_EQ(w.breaching, 0);
                EXPECT_EQ(w.tail_slap, 0.0f);
                // Each whale is shifted by 1.7 so that tails do not beat together. Whale 1 at t =
                // 10 has phase 11.5.
                EXPECT_EQ(w.swim_phase, k * 1.7f + 1.15f * t);
                // One blow per 18 s, shifted by 7.5 s per whale. Whale 2 is at 7.5 when t = 0, so
                // its first blow starts at t = 10.5.
                const float cyc = std::fmod(k * 7.5f + t, 18.0f);
                // The blow is half a sine wave over the first 4.2 s of the cycle, peaking at 2.1
                // s, and 0 for the rest. The factor 1.0 is the blow scale of a calm whale.
                const float want = cyc < 4.2f ? std::clamp(sin_f(cyc / 4.2f * kPi) * 1.0f, 0.0f, 1.0f) : 0.0f;
                EXPECT_EQ(w.blow, want) << t;
                float surface, floor;
                span_at(c, w.pos.x, w.pos.z, surface, floor);
                // 9 is the least depth a whale needs. Less the margins of 4.1 above the floor and
                // 3.2 below the surface, it leaves 1.7 of vertical room.
                EXPECT_GE(surface - floor, 9.0f);
                EXPECT_GE(w.pos.y, floor + 4.1f);
                EXPECT_TRUE(w.pos.y <= surface - 3.2f || w.pos.y == floor + 4.1f);
            }
        }
    }
    // Guards against a test that passes because the lists were empty. Two cases with two whales
    // each over 60 steps would give 240.
    EXPECT_GT(seen, 150u);
}

TEST(GreatWhales, CountsByTierRangeAndArena) {
    const PathCase c = kPathCases[7];  // both whales within reach of the island's centre
    struct Case {
        GraphicsTier tier;
        // Brings the highest tier down to the counts of the lowest, one whale and one ray.
        bool limited;
        size_t whales, rays;
    };
    // The last row casts a number that is not one of the tiers listed here and expects the
    // smallest counts.
    const Case cases[] = {
        {GraphicsTier::Low, false, 1, 1},      {GraphicsTier::Balanced, false, 1, 2},
        {GraphicsTier::High, false, 2, 3},     {GraphicsTier::Ultra, false, 2, 4},
        {GraphicsTier::Ultra, true, 1, 1},     {static_cast<GraphicsTier>(7), false, 1, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(whales_of(c, k.tier, k.limited).size(), k.whales) << static_cast<int>(k.tier) << k.limited;
        EXPECT_EQ(rays_of(c, k.tier, k.limited).size(), k.rays) << static_cast<int>(k.tier) << k.limited;
    }
    // Far from every path: nothing, and the lists are emptied.
    PathCase far = c;
    far.viewer = Vec3{5000, 0, 5000};
    // Starts non-empty, so the check below proves that the old content was cleared.
    std::vector<GreatWhaleInstance> w(2);
    std::vector<MantaRayInstance> m(2);
    evaluate_great_whales(ArenaId::BiomeIsland, IslandBiome::Earth, 0, 0, far.viewer, GraphicsTier::Ultra, false, w,
                          nullptr, nullptr, false);
    evaluate_giant_manta_rays(ArenaId::BiomeIsland, IslandBiome::Earth, 0, 0, far.viewer, GraphicsTier::Ultra, false,
                              m);
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(m.empty());
}

TEST(GreatWhales, ShipsAndMemoryDriveTheMood) {
    const PathCase c = kPathCases[2];  // open ocean, t = 10: whale 1 near (24, 152)
    // Baseline without memory or ships; the escort position is measured against it.
    const GreatWhaleInstance calm = whales_of(c)[0];
    ASSERT_EQ(calm.id, 1);

    ShipState ship;
    ship.ship_id = 5;
    ship.pos = Vec3{60, 0, 150};
    ship.yaw = 0.0f;
    ShipState sunk = ship;  // nearer, but sunk ships are ignored
    sunk.ship_id = 6;
    // Placed right on the whale, so it would be the nearest ship if flag value 4 did not exclude
    // it.
    sunk.pos = Vec3{calm.pos.x, 0, calm.pos.z};
    sunk.flags = 4;
    const std::vector<ShipState> ships{sunk, ship};
    // Bit 62 marks a memory subject as a ship. Without it, ship 5 would not match its entry in the
    // bank.
    const uint64_t tag = uint64_t{1} << 62;

    // Trust in the ship: escort, pulled toward the point 16 m off its side.
    FaunaMemoryBank16 trust;
    trust.entries[0].subject_id = 5 | tag;
    trust.entries[0].trust = 0.6f;
    trust.entries[1].subject_id = 6 | tag;
    // A weak grudge beside a trust of 0.6: the trust must still win.
    trust.entries[1].grudge = 0.1f;
    const std::vector<GreatWhaleInstance> esc = whales_of(c, GraphicsTier::Ultra, false, &trust, &ships);
    ASSERT_FALSE(esc.empty());
    EXPECT_EQ(esc[0].mood, kWhaleMoodEscort);
    // The ship stands at (60, 150) with yaw 0, so the point 16 m off its side is (76, 150). The
    // test asks for a shorter distance than the calm whale's, not for arrival.
    EXPECT_LT(hypot_f(esc[0].pos.x - 76.0f, esc[0].pos.z - 150.0f),
              hypot_f(calm.pos.x - 76.0f, calm.pos.z - 150.0f));
    // An escorting whale blows every 10 s instead of every 18. At t = 10 whale 1 is just starting
    // a new cycle, so the expected blow is 0.
    const float cyc = std::fmod(10.0f, 10.0f);
    EXPECT_EQ(esc[0].blow, std::clamp(sin_f(cyc / 4.2f * kPi) * 1.65f, 0.0f, 1.0f));

    // The trust bonus alone (0.22) does not make an escort; with trust 0.2 it does.
    FaunaMemoryBank16 faint;
    // Slot 3 with empty slots before it: the search must not stop at the first unused entry.
    faint.entries[3].subject_id = 5 | tag;
    faint.entries[3].trust = 0.2f;
    EXPECT_EQ(whales_of(c, GraphicsTier::Ultra, false, nullptr, &ships, true)[0].mood, kWhaleMoodCalm);
    EXPECT_EQ(whales_of(c, GraphicsTier::Ultra, false, &faint, &ships, false)[0].mood, kWhaleMoodCalm);
    // 0.2 + 0.22 = 0.42 passes the 0.4 needed for an escort; neither part does so alone, as the
    // two lines above show.
    EXPECT_EQ(whales_of(c, GraphicsTier::Ultra, false, &faint, &ships, true)[0].mood, kWhaleMoodEscort);

    // A grudge against the ship: hostile, faster tail beat, weak blow.
    FaunaMemoryBank16 grudge;
    grudge.entries[0].subject_id = 5 | tag;
    grudge.entries[0].grudge = 0.9f;
    const GreatWhaleInstance h = whales_of(c, GraphicsTier::Ultra, false, &grudge, &ships)[0];
    EXPECT_EQ(h.mood, kWhaleMoodHostile);
    // The hostile beat is 2.65 per second against 1.15 when calm, so 26.5 instead of 11.5 at t =
    // 10.
    EXPECT_EQ(h.swim_phase, 2.65f * 10.0f);
    // A hostile whale's blow scale is 0.25, which caps the clamped sine at that value.
    EXPECT_LE(h.blow, 0.25f);
    // The same grudge held against the sunk ship's id changes nothing.
    FaunaMemoryBank16 sunk_grudge;
    sunk_grudge.entries[0].subject_id = 6 | tag;
    // 0.4 is under the hostile limit of 0.5, and with no fear beside it there is no retreat, so
    // the whale ends up wary.
    sunk_grudge.entries[0].grudge = 0.4f;
    EXPECT_EQ(whales_of(c, GraphicsTier::Ultra, false, &sunk_grudge, &ships)[0].mood, kWhaleMoodWary);
    // Given but empty ship list: as without ships.
    const std::vector<ShipState> none;
    // Compares complete instances, so position, phase and mood must all agree with the run that
    // had no ship list.
    EXPECT_EQ(whales_of(c, GraphicsTier::Ultra, false, nullptr, &none), whales_of(c));
    // Without ships a trusted player in the memory still makes an escort (toward nobody).
    EXPECT_EQ(whales_of(c, GraphicsTier::Ultra, false, &trust, &none)[0].mood, kWhaleMoodEscort);
}

// Counterpart of the whale test for the shallower limits of the rays, over t = 0 to 50.7.
TEST(MantaRays, HeldBetweenFloorAndSurface) {
    size_t seen = 0;
    for (int step = 0; step < 40; ++step) {
        for (const PathCase base : {kPathCases[0], kPathCases[7]}) {
            PathCase c = base;
            c.time = static_cast<float>(step) * 1.3f;
            for (const MantaRayInstance& m : rays_of(c)) {
                ++seen;
                float surface, floor;
                span_at(c, m.pos.x, m.pos.z, surface, floor);
                // 3.5 is the least depth for a ray. Less the margins of 1.85 above the floor and
                // 1.35 below the surface, it leaves 0.3 of vertical room.
                EXPECT_GE(surface - floor, 3.5f);
                EXPECT_GE(m.pos.y, floor + 1.85f);
                EXPECT_TRUE(m.pos.y <= surface - 1.35f || m.pos.y == floor + 1.85f);
                // Rays are offset by 1.3 each: ray 2 at t = 1.3 has phase 3.055 + 1.3 = 4.355.
                EXPECT_EQ(m.flap_phase, c.time * 2.35f + static_cast<float>(m.id - 1) * 1.3f);
            }
        }
    }
    // Makes sure the loops really checked creatures. With two and four rays per step, as in the
    // golden rows of these cases, 40 steps give 240.
    EXPECT_GT(seen, 150u);
}

}  // namespace
}  // namespace tw::procgen
