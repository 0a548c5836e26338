// Great whales, manta rays, marine steering, whale collision and whale mood.
#include "shared/world/marine_fauna.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace tw::procgen {
namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// ---- Whale mood ------------------------------------------------------------

struct Mem {
    uint64_t id;
    float trust, fear, grudge;
};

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

TEST(WhaleMood, DecisionTable) {
    struct Case {
        const char* name;
        FaunaMemoryBank16 bank;
        WhaleMoodContext ctx;
        WhaleMoodDecision want;
    };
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
        EXPECT_EQ(evaluate_whale_mood(c.bank, c.ctx), c.want) << c.name;
    }
}

// ---- Steering over synthetic depth fields ----------------------------------

struct Field {
    float (*fn)(float x, float z);
    int* calls = nullptr;
};
float probe(const void* ctx, float x, float z) {
    const Field* f = static_cast<const Field*>(ctx);
    if (f->calls != nullptr) ++*f->calls;
    return f->fn(x, z);
}
bool steer(float (*fn)(float, float), float min_depth, float lookahead, Vec3& pos, Vec3* vel) {
    Field f{fn};
    return marine_detail::steer_over_depth_field_for_test(probe, &f, min_depth, lookahead, pos, vel);
}

TEST(MarineSteering, DeepWaterLeavesPositionAndVelocityAlone) {
    Vec3 pos{3, -5, 4};
    Vec3 vel{1, 0.5f, 2};
    EXPECT_TRUE(steer([](float, float) { return 30.0f; }, 9.0f, 20.0f, pos, &vel));
    EXPECT_EQ(pos, (Vec3{3, -5, 4}));
    EXPECT_EQ(vel, (Vec3{1, 0.5f, 2}));
    // Without a velocity nothing is probed ahead.
    int calls = 0;
    Field f{[](float, float) { return 30.0f; }, &calls};
    EXPECT_TRUE(marine_detail::steer_over_depth_field_for_test(probe, &f, 9.0f, 20.0f, pos, nullptr));
    EXPECT_EQ(calls, 1);
}

TEST(MarineSteering, ShallowsAheadTurnTheVelocityKeepingSpeed) {
    // Deep toward -x, shallow toward +x; swimming +x.
    Vec3 pos{0, -5, 0};
    Vec3 vel{2, 0.25f, 0};
    EXPECT_TRUE(steer([](float x, float) { return 20.0f - x; }, 9.0f, 20.0f, pos, &vel));
    EXPECT_EQ(pos, (Vec3{0, -5, 0}));
    EXPECT_EQ(vel.y, 0.25f);
    EXPECT_NEAR(std::hypot(vel.x, vel.z), 2.0f, 1e-5f);
    // d = (1, 0) + 1.85 * (-1, 0): straight back.
    EXPECT_LT(vel.x, 0.0f);
    // A cross slope turns it sideways instead.
    Vec3 v2{2, 0, 0};
    EXPECT_TRUE(steer([](float x, float z) { return 20.0f - x + z; }, 9.0f, 20.0f, pos, &v2));
    EXPECT_GT(v2.z, 0.0f);
    EXPECT_NEAR(std::hypot(v2.x, v2.z), 2.0f, 1e-5f);
}

TEST(MarineSteering, PushOutStepsDownTheGradient) {
    // Depth = x: min 9, lookahead 20 gives a step of 0.85 * 8.4 = 7.14; two steps reach 14.28.
    Vec3 pos{0, -5, 3};
    Vec3 vel{-1, 0, 0};  // swimming into the shallows
    EXPECT_TRUE(steer([](float x, float) { return x; }, 9.0f, 20.0f, pos, &vel));
    const float step = std::max(0.85f * (20.0f * 0.42f), 2.5f);
    EXPECT_EQ(pos.x, step + step);
    EXPECT_EQ(pos.z, 3.0f);
    // The look-ahead already turned the swimmer toward deep water.
    EXPECT_EQ(vel, (Vec3{1.0f, 0, 0}));
}

float gentle_slope_with_pocket(float x, float z) {
    // Six steps of 7.14 end at x = 42.84; a deep pocket 14 m further on.
    const float step = std::max(0.85f * (20.0f * 0.42f), 2.5f);
    float px = 0.0f;
    for (int i = 0; i < 6; ++i) px += step;
    if (std::fabs(x - (px + 14.0f)) < 0.5f && std::fabs(z) < 0.5f) return 40.0f;
    return 0.001f * x;
}

TEST(MarineSteering, AtMostSixStepsThenTheRingSearch) {
    Vec3 pos{0, -5, 0};
    Vec3 vel{0, 0, 0.1f};
    ASSERT_TRUE(steer(gentle_slope_with_pocket, 9.0f, 20.0f, pos, &vel));
    const float step = std::max(0.85f * (20.0f * 0.42f), 2.5f);
    float px = 0.0f;
    for (int i = 0; i < 6; ++i) px += step;
    EXPECT_EQ(pos.x, px + 14.0f * std::cos(0.0f));
    EXPECT_EQ(pos.z, 0.0f + 14.0f * std::sin(0.0f));
    // The velocity points along the move with at least 0.2 of speed.
    EXPECT_NEAR(vel.x, 0.2f, 1e-6f);
    EXPECT_NEAR(vel.z, 0.0f, 1e-6f);
}

TEST(MarineSteering, RingSearchRules) {
    // Flat and shallow everywhere: no gradient, no ring point: dropped.
    Vec3 pos{0, 0, 0};
    EXPECT_FALSE(steer([](float, float) { return 1.0f; }, 3.5f, 9.5f, pos, nullptr));
    // No water anywhere.
    EXPECT_FALSE(steer([](float, float) { return -100.0f; }, 3.5f, 9.5f, pos, nullptr));

    // Two equally deep ring points at radius 6 (j = 3 and j = 9): the first wins.
    auto two_pockets = [](float x, float z) {
        if (std::fabs(x) < 0.5f && std::fabs(std::fabs(z) - 6.0f) < 0.5f) return 10.0f;
        return 1.0f;
    };
    pos = Vec3{0, 0, 0};
    Vec3 vel{0, 0, 0};
    ASSERT_TRUE(steer(two_pockets, 3.5f, 9.5f, pos, &vel));
    EXPECT_GT(pos.z, 5.5f);
    EXPECT_NEAR(vel.z, 0.2f, 1e-6f);

    // A deeper point on a later ring is not taken once a ring reached the depth.
    auto near_and_far = [](float x, float z) {
        if (std::fabs(x + 6.0f) < 0.5f && std::fabs(z) < 0.5f) return 4.0f;
        if (std::fabs(x - 14.0f) < 0.5f && std::fabs(z) < 0.5f) return 50.0f;
        return 1.0f;
    };
    pos = Vec3{0, 0, 0};
    ASSERT_TRUE(steer(near_and_far, 3.5f, 9.5f, pos, nullptr));
    EXPECT_NEAR(pos.x, -6.0f, 1e-5f);
    // A ring point deeper than here but still too shallow is carried to the next ring.
    auto shallow_then_deep = [](float x, float z) {
        if (std::fabs(x + 6.0f) < 0.5f && std::fabs(z) < 0.5f) return 3.0f;
        if (std::fabs(x - 105.0f) < 0.5f && std::fabs(z) < 0.5f) return 5.0f;
        return 1.0f;
    };
    pos = Vec3{0, 0, 0};
    ASSERT_TRUE(steer(shallow_then_deep, 3.5f, 9.5f, pos, nullptr));
    EXPECT_NEAR(pos.x, 105.0f, 1e-4f);
}

// ---- Sphere against whale bodies -------------------------------------------

GreatWhaleInstance whale_at(Vec3 pos, Quat rot, float length) {
    GreatWhaleInstance w;
    w.id = 1;
    w.pos = pos;
    w.rot = rot;
    w.length = length;
    return w;
}

TEST(WhaleCollision, OnTheAxisPushesAlongTheWhalesUp) {
    const Quat rot = Quat::from_yaw_pitch_roll(0.7f, 0.2f, 0.5f);
    const std::vector<GreatWhaleInstance> whales{whale_at({1, -2, 3}, rot, 30.0f)};
    // On the axis inside the first capsule, 9 m behind the whale's origin.
    Vec3 c = whales[0].pos + rot.rotate(Vec3{0, 0, -9.0f});
    Vec3 vel = rot.rotate(Vec3{0, -2.0f, 0});
    ASSERT_TRUE(collide_sphere_against_great_whales(c, 0.5f, whales, &vel));
    const Vec3 up = rot.rotate(Vec3{0, 1, 0});
    const Vec3 moved = c - (whales[0].pos + rot.rotate(Vec3{0, 0, -9.0f}));
    // Radius at u = 0.5 of the first capsule (2.04 .. 3.36) plus the sphere's 0.5.
    EXPECT_NEAR(dot(moved, up), 3.2f, 1e-4f);
    EXPECT_NEAR(length(moved - up * dot(moved, up)), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(vel, up), 0.0f, 1e-5f);
}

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
    EXPECT_EQ(vel, (Vec3{1.0f, 0.5f, 0}));
    // Non-finite input does not move anything or crash.
    Vec3 nan_c{NAN, 0, 0};
    EXPECT_FALSE(collide_sphere_against_great_whales(nan_c, 0.5f, whales, nullptr));
}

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
        const bool sea = a == 2 || a == 9 || a == 11 || a == 13 || a == 14;
        if (sea) continue;
        std::vector<GreatWhaleInstance> whales(3);
        std::vector<MantaRayInstance> rays(3);
        evaluate_great_whales(arena, IslandBiome::HomeFjord, 0, 12.0f, Vec3{}, GraphicsTier::Ultra, false, whales,
                              nullptr, nullptr, false);
        evaluate_giant_manta_rays(arena, IslandBiome::HomeFjord, 0, 12.0f, Vec3{}, GraphicsTier::Ultra, false, rays);
        EXPECT_TRUE(whales.empty()) << a;
        EXPECT_TRUE(rays.empty()) << a;
    }
}

}  // namespace
}  // namespace tw::procgen
