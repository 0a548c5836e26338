// The reef's small animals: caps by tier, the arenas and inputs that give
// none, the seed stand-in, numbering, and each animal's reaction to a near
// swimmer (the clam's shut curve, the octopus's flight, the crab's alarm).
#include "shared/scene/reef_fauna.h"

#include "shared/scene/coral_reefs.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw::procgen::reef_fauna_test {

constexpr Vec3 kReefCamera{0.0f, -3.0f, 130.0f};
constexpr ArenaId kSea = ArenaId::OpenOcean;
constexpr IslandBiome kFjord = IslandBiome::HomeFjord;
const std::vector<Vec3> kNobody;

std::vector<ReefBivalveInstance> clams(const std::vector<Vec3>& swimmers, GraphicsTier tier = GraphicsTier::Ultra,
                                       uint64_t seed = 0, float time = 3.0f) {
    std::vector<ReefBivalveInstance> out;
    evaluate_reef_bivalves(kSea, kFjord, seed, time, kReefCamera, swimmers, tier, false, out);
    return out;
}
std::vector<ReefOctopusInstance> octopuses(const std::vector<Vec3>& swimmers, uint64_t seed = 0) {
    std::vector<ReefOctopusInstance> out;
    evaluate_reef_octopuses(kSea, kFjord, seed, 3.0f, kReefCamera, swimmers, GraphicsTier::Ultra, false, out);
    return out;
}
std::vector<BenthicCrustaceanInstance> crustaceans(const std::vector<Vec3>& swimmers, uint64_t seed = 0) {
    std::vector<BenthicCrustaceanInstance> out;
    evaluate_benthic_crustaceans(kSea, kFjord, seed, 3.0f, kReefCamera, swimmers, GraphicsTier::Ultra, false, out);
    return out;
}

bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(ReefFauna, CapsByTierAndVr) {
    struct Case { GraphicsTier tier; bool vr; size_t clams, octopuses, jellies, crustaceans, seahorses; };
    for (const Case& c : {Case{GraphicsTier::Low, false, 4, 2, 3, 0, 0}, Case{GraphicsTier::Balanced, false, 10, 4, 6, 8, 6},
                          Case{GraphicsTier::High, false, 16, 6, 10, 14, 10},
                          Case{GraphicsTier::Ultra, false, 22, 9, 14, 20, 16},
                          Case{GraphicsTier::Ultra, true, 4, 2, 3, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.tier) * 10 + c.vr);
        EXPECT_EQ(reef_bivalve_cap(c.tier, c.vr), c.clams);
        EXPECT_EQ(reef_octopus_cap(c.tier, c.vr), c.octopuses);
        EXPECT_EQ(medusa_jelly_candidates(c.tier, c.vr), c.jellies);
        EXPECT_EQ(benthic_crustacean_cap(c.tier, c.vr), c.crustaceans);
        EXPECT_EQ(reef_seahorse_cap(c.tier, c.vr), c.seahorses);
        // The reef round the camera holds more than any cap.
        std::vector<ReefBivalveInstance> b;
        evaluate_reef_bivalves(kSea, kFjord, 0, 3.0f, kReefCamera, kNobody, c.tier, c.vr, b);
        EXPECT_EQ(b.size(), c.clams);
        std::vector<ReefOctopusInstance> o;
        evaluate_reef_octopuses(kSea, kFjord, 0, 3.0f, kReefCamera, kNobody, c.tier, c.vr, o);
        EXPECT_EQ(o.size(), c.octopuses);
        std::vector<BenthicCrustaceanInstance> k;
        evaluate_benthic_crustaceans(kSea, kFjord, 0, 3.0f, kReefCamera, kNobody, c.tier, c.vr, k);
        EXPECT_EQ(k.size(), c.crustaceans);
        std::vector<SeahorseInstance> s;
        evaluate_reef_seahorses(kSea, kFjord, 0, 3.0f, kReefCamera, c.tier, c.vr, s);
        EXPECT_EQ(s.size(), c.seahorses);
    }
    // Tier Low in VR: no jellyfish at all.
    std::vector<MedusaJellyInstance> j(2);
    evaluate_medusa_jellyfish(kSea, kFjord, 0, 3.0f, kReefCamera, GraphicsTier::Low, true, j);
    EXPECT_TRUE(j.empty());
}

// A dry arena, a hostile camera or clock: every list comes back empty.
TEST(ReefFauna, NoneOutsideTheSeaOrForNonFiniteInputs) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; ArenaId arena; float time; Vec3 camera; };
    for (const Case& c : {Case{"dungeon", ArenaId::DungeonFire, 3.0f, kReefCamera},
                          Case{"temple", ArenaId::TempleCourtyard, 3.0f, kReefCamera},
                          Case{"nan time", kSea, nan, kReefCamera}, Case{"inf time", kSea, inf, kReefCamera},
                          Case{"nan camera", kSea, 3.0f, {nan, -3.0f, 130.0f}},
                          Case{"inf camera", kSea, 3.0f, {0.0f, -3.0f, -inf}}}) {
        SCOPED_TRACE(c.name);
        std::vector<ReefBivalveInstance> b(1);
        std::vector<ReefOctopusInstance> o(1);
        std::vector<MedusaJellyInstance> j(1);
        std::vector<BenthicCrustaceanInstance> k(1);
        std::vector<SeahorseInstance> s(1);
        evaluate_reef_bivalves(c.arena, kFjord, 0, c.time, c.camera, kNobody, GraphicsTier::Ultra, false, b);
        evaluate_reef_octopuses(c.arena, kFjord, 0, c.time, c.camera, kNobody, GraphicsTier::Ultra, false, o);
        evaluate_medusa_jellyfish(c.arena, kFjord, 0, c.time, c.camera, GraphicsTier::Ultra, false, j);
        evaluate_benthic_crustaceans(c.arena, kFjord, 0, c.time, c.camera, kNobody, GraphicsTier::Ultra, false, k);
        evaluate_reef_seahorses(c.arena, kFjord, 0, c.time, c.camera, GraphicsTier::Ultra, false, s);
        EXPECT_TRUE(b.empty() && o.empty() && j.empty() && k.empty() && s.empty());
    }
    // A non-finite swimmer is ignored, not taken as the nearest.
    const std::vector<ReefBivalveInstance> calm = clams(kNobody);
    const std::vector<ReefBivalveInstance> hostile = clams({{nan, 0, 0}, {inf, -inf, inf}});
    ASSERT_EQ(calm.size(), hostile.size());
    for (size_t i = 0; i < calm.size(); ++i) EXPECT_EQ(calm[i].openness, hostile[i].openness);
}

// Seed 0 stands for the default ocean seed; ids count 1, 2, 3 ... in
// output order (the jellyfish keep their candidate index).
TEST(ReefFauna, SeedStandInAndNumbering) {
    const uint64_t d = kDefaultOceanSeed;
    const auto c0 = clams(kNobody, GraphicsTier::Ultra, 0), cd = clams(kNobody, GraphicsTier::Ultra, d);
    ASSERT_EQ(c0.size(), cd.size());
    for (size_t i = 0; i < c0.size(); ++i) {
        EXPECT_TRUE(same(c0[i].position, cd[i].position));
        EXPECT_EQ(c0[i].id, i + 1);
    }
    const auto o0 = octopuses(kNobody, 0), od = octopuses(kNobody, d);
    ASSERT_EQ(o0.size(), od.size());
    for (size_t i = 0; i < o0.size(); ++i) {
        EXPECT_TRUE(same(o0[i].position, od[i].position));
        EXPECT_EQ(o0[i].id, i + 1);
    }
    const auto k0 = crustaceans(kNobody, 0), kd = crustaceans(kNobody, d);
    ASSERT_EQ(k0.size(), kd.size());
    for (size_t i = 0; i < k0.size(); ++i) {
        EXPECT_TRUE(same(k0[i].position, kd[i].position));
        EXPECT_EQ(k0[i].id, i + 1);
    }
    std::vector<MedusaJellyInstance> j0, jd;
    const Vec3 harbour{0.0f, -3.0f, 118.0f};
    evaluate_medusa_jellyfish(kSea, kFjord, 0, 7.0f, harbour, GraphicsTier::Ultra, false, j0);
    evaluate_medusa_jellyfish(kSea, kFjord, d, 7.0f, harbour, GraphicsTier::Ultra, false, jd);
    ASSERT_EQ(j0.size(), jd.size());
    ASSERT_FALSE(j0.empty());
    for (size_t i = 0; i < j0.size(); ++i) {
        EXPECT_TRUE(same(j0[i].position, jd[i].position));
        EXPECT_EQ(j0[i].id, jd[i].id);
        EXPECT_TRUE(i == 0 || j0[i].id > j0[i - 1].id);
        EXPECT_LE(j0[i].id, 14);
    }
}

// With nobody near, every clam shows its base gape: 0.59-0.69 for the small
// dark kind, 0.77-0.87 for the large pale one; every octopus is calm.
TEST(ReefFauna, NobodyNearGivesBaseGapesAndCalmOctopuses) {
    const auto c = clams(kNobody);
    ASSERT_FALSE(c.empty());
    bool both = false, small = false;
    for (const ReefBivalveInstance& b : c) {
        const bool s = b.kind == kBivalveSmallDark;
        (s ? small : both) = true;
        EXPECT_GE(b.openness, s ? 0.59f - 1e-6f : 0.77f - 1e-6f);
        EXPECT_LE(b.openness, s ? 0.69f + 1e-6f : 0.87f + 1e-6f);
        EXPECT_EQ(b.shell_colour.x, s ? 0.52f : 0.76f);
        EXPECT_GE(b.size, s ? 0.55f : 0.9f);
        EXPECT_LE(b.size, s ? 0.8f : 1.35f);
    }
    EXPECT_TRUE(both && small);
    for (const ReefOctopusInstance& o : octopuses(kNobody)) {
        EXPECT_EQ(o.fleeing, 0);
        EXPECT_EQ(o.jet, 0.0f);
        EXPECT_EQ(o.ink_scale, 0.0f);
        EXPECT_EQ(o.rotation.x, 0.0f);  // yaw only
        EXPECT_EQ(o.base_colour.x, 0.82f);
    }
}

// A swimmer straight above a clam: shut within 1.55 m, at most 0.28 w at
// 2.79 m, and back to w just past 2.8 m.
TEST(ReefFauna, ClamShutsAsASwimmerNears) {
    const auto base = clams(kNobody);
    ASSERT_FALSE(base.empty());
    const ReefBivalveInstance& c = base[0];
    const float w = c.openness;
    struct Case { float d; float lo, hi; };
    for (const Case& k : {Case{1.0f, 0.025f, 0.025f}, Case{1.55f, 0.025f, 0.025f},
                          Case{2.2f, 0.026f, 0.28f * w}, Case{2.79f, 0.1f, 0.28f * w}, Case{2.81f, w, w}}) {
        SCOPED_TRACE(k.d);
        const auto near = clams({c.position + Vec3{0.0f, k.d, 0.0f}});
        ASSERT_EQ(near[0].id, c.id);
        EXPECT_GE(near[0].openness, k.lo - 1e-6f);
        EXPECT_LE(near[0].openness, k.hi + 1e-6f);
    }
}

// A swimmer at the den: the octopus flees up and away in the jet pose,
// pitched, inking at its den; beyond 3.2 m it is back home. The urgency K
// never falls below 0.15: from 2.72 m out to the reach it stays there.
TEST(ReefFauna, OctopusFleesANearSwimmerAndInks) {
    const auto calm = octopuses(kNobody);
    ASSERT_FALSE(calm.empty());
    const ReefOctopusInstance& home = calm[0];
    const Vec3 den = home.position;
    // Flush beside the den (K = 1), 2.4 m away (K = 0.25), and 3.0 m and
    // 3.19 m away, where 1 - d/3.2 is under the floor (K = 0.15).
    struct Case { Vec3 offset; float K; };
    for (const Case& c : {Case{{-0.001f, 0.0f, 0.0f}, 1.0f}, Case{{-2.4f, 0.0f, 0.0f}, 0.25f},
                          Case{{-3.0f, 0.0f, 0.0f}, 0.15f}, Case{{-3.19f, 0.0f, 0.0f}, 0.15f}}) {
        SCOPED_TRACE(c.K);
        const auto fled = octopuses({den + c.offset});
        const ReefOctopusInstance& o = fled[0];
        EXPECT_EQ(o.fleeing, 1);
        EXPECT_NEAR(o.jet, std::min(0.45f + 0.55f * c.K, 1.0f), 1e-3f);
        EXPECT_NEAR(o.ink_scale, 0.95f + 0.85f * c.K, 1e-3f);
        EXPECT_NEAR(o.camouflage, (1.0f - c.K) * 0.12f, 1e-3f);
        EXPECT_TRUE(same(o.ink_origin, den + Vec3{0.0f, 0.42f, 0.0f}));
        EXPECT_GT(o.position.x, den.x);  // away from the swimmer on -x
        // Yaw then the fixed pitch: the body's x axis is level, and its
        // nose (-z) rises by 0.32 rad.
        const Vec3 nose = o.rotation.rotate({0.0f, 0.0f, -1.0f});
        EXPECT_NEAR(std::asin(-nose.y), -0.32f, 2e-3f);
        EXPECT_EQ(o.size, home.size);
    }
    const auto far = octopuses({den + Vec3{3.25f, 0.0f, 0.0f}});
    EXPECT_EQ(far[0].fleeing, 0);
    EXPECT_TRUE(same(far[0].position, den));
}

// A crab's alarm is the largest 1 - d/3.4 over near swimmers.
TEST(ReefFauna, CrustaceanAlarmFromTheNearestSwimmer) {
    const auto calm = crustaceans(kNobody);
    ASSERT_FALSE(calm.empty());
    bool crab = false, shrimp = false;
    for (const BenthicCrustaceanInstance& c : calm) {
        EXPECT_EQ(c.alarm, 0.0f);
        (c.kind == kCrustaceanShrimp ? shrimp : crab) = true;
        EXPECT_EQ(c.shell_colour.x, c.kind == kCrustaceanShrimp ? 0.68f : 0.86f);
    }
    EXPECT_TRUE(crab && shrimp);
    const Vec3 p = calm[0].position;
    const auto alarmed = crustaceans({p + Vec3{0.0f, 3.0f, 0.0f}, p + Vec3{0.0f, 1.7f, 0.0f}, p + Vec3{0, 9.0f, 0}});
    EXPECT_NEAR(alarmed[0].alarm, 0.5f, 1e-5f);
    EXPECT_EQ(crustaceans({p + Vec3{0.0f, 3.4f, 0.0f}})[0].alarm, 0.0f);
}

// Jellyfish: three candidates at Low and in VR; in an island arena the
// anchors ring the island 14-26 m out; those beyond 110 m are dropped, the
// rest keep their ids.
TEST(ReefFauna, JellyCandidatesRingAndRange) {
    std::vector<MedusaJellyInstance> j;
    evaluate_medusa_jellyfish(kSea, kFjord, 0, 7.0f, {0.0f, -3.0f, 118.0f}, GraphicsTier::Low, false, j);
    EXPECT_LE(j.size(), 3u);
    EXPECT_FALSE(j.empty());
    for (const MedusaJellyInstance& m : j) {
        EXPECT_LE(m.id, 3);
        EXPECT_GE(m.size, 0.4f);
        EXPECT_LE(m.size, 0.74f);
        EXPECT_NEAR(m.pulse, 0.5f + 0.5f * std::sin(m.pulse_phase), 1e-5f);
        EXPECT_EQ(m.bell_colour.x, (m.id - 1) % 3 == 0 ? 0.72f : 0.28f);
    }
    // A biome island: anchors at 14-26 m past its island radius (plus the
    // drift of up to 2.2 m along each axis), at 2 pi i / n + 0.3.
    const float r = island_biome_config(IslandBiome::Earth).radius;
    std::vector<MedusaJellyInstance> all;
    const Vec3 shore{(r + 20.0f) * std::cos(0.3f), -3.0f, (r + 20.0f) * std::sin(0.3f)};
    evaluate_medusa_jellyfish(ArenaId::BiomeIsland, IslandBiome::Earth, 0, 7.0f, shore, GraphicsTier::Ultra, false,
                              all);
    ASSERT_FALSE(all.empty());
    for (const MedusaJellyInstance& m : all) {
        const float plan = std::hypot(m.position.x, m.position.z);
        EXPECT_GE(plan, r + 14.0f - 3.2f) << m.id;
        EXPECT_LE(plan, r + 26.0f + 3.2f) << m.id;
        EXPECT_LE(std::hypot(m.position.x - shore.x, m.position.z - shore.z), 110.0f);
    }
    // Some candidates lie beyond 110 m: the ids keep their gaps.
    EXPECT_LT(all.size(), 14u);
    EXPECT_GT(all.back().id, all.size());
    // A camera far off one side keeps only the jellyfish within 110 m, by id.
    const Vec3 far_camera = shore * 1.6f;
    std::vector<MedusaJellyInstance> some;
    evaluate_medusa_jellyfish(ArenaId::BiomeIsland, IslandBiome::Earth, 0, 7.0f, far_camera, GraphicsTier::Ultra, false, some);
    EXPECT_LT(some.size(), all.size());
    for (const MedusaJellyInstance& m : some) {
        bool found = false;
        for (const MedusaJellyInstance& a : all)
            if (a.id == m.id) found = same(a.position, m.position);
        EXPECT_TRUE(found) << m.id;
    }
}

// Each animal sits by the feature its walk reached: every 2nd feature for
// the clams (0.85 m out along the hash's angle), every 5th for the octopus
// dens (+0.35, -0.25) and every 3rd for the crabs and shrimps (1.15 m out,
// paced along the tangent), in list order from feature 0; an octopus takes
// on the colour of the feature it lives by.
TEST(ReefFauna, AnimalsAnchorOnEveryStrideThFeature) {
    std::vector<CoralReefFeature> f90, f85;
    generate_coral_reef_clusters(kSea, kFjord, 0, kReefCamera, 90.0f, GraphicsTier::Ultra, false, f90);
    generate_coral_reef_clusters(kSea, kFjord, 0, kReefCamera, 85.0f, GraphicsTier::Ultra, false, f85);
    const float time = 3.0f;
    // The index of the feature an animal stands by, or -1.
    const auto owner = [](const std::vector<CoralReefFeature>& f, size_t from, auto at) {
        for (size_t i = from; i < f.size(); ++i)
            if (at(f[i], i)) return static_cast<long>(i);
        return -1L;
    };
    size_t next = 0;
    for (const ReefBivalveInstance& c : clams(kNobody, GraphicsTier::Ultra, 0, time)) {
        const long i = owner(f90, next, [&](const CoralReefFeature& f, size_t) {
            const float a = reef_unit16(mix32(19u + static_cast<uint32_t>(f.id) * 0x27D4EB2Du)) * 6.2831855f;
            return std::fabs(f.position.x + 0.85f * std::cos(a) - c.position.x) < 1e-4f &&
                   std::fabs(f.position.z + 0.85f * std::sin(a) - c.position.z) < 1e-4f;
        });
        ASSERT_GE(i, 0);
        EXPECT_EQ(i % 2, 0) << i;
        next = static_cast<size_t>(i) + 1;
    }
    next = 0;
    for (const ReefOctopusInstance& o : octopuses(kNobody)) {
        const long i = owner(f90, next, [&](const CoralReefFeature& f, size_t) {
            return f.position.x + 0.35f == o.position.x && f.position.z - 0.25f == o.position.z;
        });
        ASSERT_GE(i, 0);
        EXPECT_EQ(i % 5, 0) << i;
        // Its camouflage colour: its feature's colour 0.42 of the way to the sand tone.
        const Vec3 reef = f90[static_cast<size_t>(i)].base_colour, sand{0.58f, 0.55f, 0.46f};
        const Vec3 camo = reef + (sand - reef) * 0.42f;
        EXPECT_NEAR(o.camo_colour.x, camo.x, 1e-6f) << i;
        EXPECT_NEAR(o.camo_colour.y, camo.y, 1e-6f) << i;
        EXPECT_NEAR(o.camo_colour.z, camo.z, 1e-6f) << i;
        next = static_cast<size_t>(i) + 1;
    }
    next = 0;
    for (const BenthicCrustaceanInstance& c : crustaceans(kNobody)) {
        const long i = owner(f85, next, [&](const CoralReefFeature& f, size_t k) {
            const uint32_t g = mix32(static_cast<uint32_t>(f.id) * 73244475u + static_cast<uint32_t>(k));
            const float o = reef_unit16(g) * 6.2831855f;
            const float l = 0.85f * std::sin(1.7f * static_cast<float>(k) + ((g & 3u) != 0 ? 1.55f : 0.85f) * time);
            return std::fabs(f.position.x + 1.15f * std::cos(o) - l * std::sin(o) - c.position.x) < 1e-3f &&
                   std::fabs(f.position.z + 1.15f * std::sin(o) + l * std::cos(o) - c.position.z) < 1e-3f &&
                   c.kind == ((g & 3u) == 0 ? kCrustaceanShrimp : kCrustaceanCrab);
        });
        ASSERT_GE(i, 0);
        EXPECT_EQ(i % 3, 0) << i;
        next = static_cast<size_t>(i) + 1;
    }
}

// Seahorses perch on branching corals and sea fans, and on any kind whose
// index is a multiple of 4, in list order.
TEST(ReefFauna, SeahorsesPerchByCoralKind) {
    std::vector<SeahorseInstance> s;
    const float time = 2.0f;
    evaluate_reef_seahorses(kSea, kFjord, 0, time, kReefCamera, GraphicsTier::Ultra, false, s);
    std::vector<CoralReefFeature> f;
    generate_coral_reef_clusters(kSea, kFjord, 0, kReefCamera, 75.0f, GraphicsTier::Ultra, false, f);
    size_t next = 0;
    bool odd_kind = false;
    for (size_t i = 0; i < f.size() && next < s.size(); ++i) {
        const bool perch = f[i].kind == kCoralBranching || f[i].kind == kCoralSeaFan || i % 4 == 0;
        if (!perch) continue;
        odd_kind = odd_kind || !(f[i].kind == kCoralBranching || f[i].kind == kCoralSeaFan);
        const uint32_t h = mix32(71u + static_cast<uint32_t>(f[i].id) * 0x9E3779B9u);
        const float m = reef_unit16(h) * 6.2831855f;
        EXPECT_NEAR(s[next].position.z, f[i].position.z + 0.48f * std::sin(m), 1e-4f) << i;
        EXPECT_GE(s[next].tail_curl, 0.46f);
        EXPECT_LE(s[next].tail_curl, 0.90f);
        ++next;
    }
    EXPECT_EQ(next, s.size());
    EXPECT_TRUE(odd_kind);
}

}  // namespace tw::procgen::reef_fauna_test
