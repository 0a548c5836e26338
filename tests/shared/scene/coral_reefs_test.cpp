// Coral placement: caps by tier, radius clamps, the seed-0 rule, depth and
// record ranges, scan order or the nearest kept, and a golden digest.
#include "shared/scene/coral_reefs.h"
#include "shared/scene/support/coral_cells.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "shared/scene/sunken_wrecks.h"

namespace tw::procgen {
namespace {

// Over the dense patch north of the harbour.
constexpr Vec3 kReefCamera{0.0f, -3.0f, 130.0f};

std::vector<CoralReefFeature> reef(const Vec3& camera, float radius, GraphicsTier tier, bool vr, uint64_t seed = 0,
                                   ArenaId arena = ArenaId::OpenOcean) {
    std::vector<CoralReefFeature> out{CoralReefFeature{}};
    generate_coral_reef_clusters(arena, IslandBiome::HomeFjord, seed, camera, radius, tier, vr, out);
    return out;
}

// Every field's bits (the record has padding, which is never compared).
uint64_t coral_digest(const std::vector<CoralReefFeature>& list) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const CoralReefFeature& f : list) {
        const float v[] = {static_cast<float>(f.id), static_cast<float>(f.kind), f.position.x, f.position.y,
                           f.position.z, f.rotation.x, f.rotation.y, f.rotation.z, f.rotation.w, f.scale,
                           f.base_colour.x, f.base_colour.y, f.base_colour.z, f.tip_colour.x, f.tip_colour.y,
                           f.tip_colour.z, f.spin, f.water_depth};
        const auto* p = reinterpret_cast<const unsigned char*>(v);
        for (size_t i = 0; i < sizeof(v); ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    return h;
}

bool same(const std::vector<CoralReefFeature>& a, const std::vector<CoralReefFeature>& b) {
    return a.size() == b.size() && coral_digest(a) == coral_digest(b);
}

TEST(CoralReefs, CapsByTierAndHeadset) {
    struct Case { GraphicsTier tier; bool vr; size_t cap; };
    for (const Case& c : {Case{GraphicsTier::Low, false, 32}, Case{GraphicsTier::Balanced, false, 64},
                          Case{GraphicsTier::High, false, 104}, Case{GraphicsTier::Ultra, false, 148},
                          Case{GraphicsTier::Ultra, true, 32}}) {
        EXPECT_EQ(coral_feature_cap(c.tier, c.vr), c.cap);
        const std::vector<CoralReefFeature> out = reef(kReefCamera, 125.0f, c.tier, c.vr);
        EXPECT_EQ(out.size(), c.cap) << c.cap;  // the dense patch holds more than any cap
    }
}

TEST(CoralReefs, RadiusClampsSeedZeroAndOtherArenas) {
    EXPECT_TRUE(same(reef(kReefCamera, 10.0f, GraphicsTier::Ultra, false), reef(kReefCamera, 18.0f, GraphicsTier::Ultra, false)));
    EXPECT_TRUE(same(reef(kReefCamera, 200.0f, GraphicsTier::Ultra, false), reef(kReefCamera, 125.0f, GraphicsTier::Ultra, false)));
    EXPECT_FALSE(same(reef(kReefCamera, 18.0f, GraphicsTier::Ultra, false), reef(kReefCamera, 30.0f, GraphicsTier::Ultra, false)));
    EXPECT_TRUE(same(reef(kReefCamera, 60.0f, GraphicsTier::Ultra, false, 0),
                     reef(kReefCamera, 60.0f, GraphicsTier::Ultra, false, kSunkenWreckDefaultSeed)));
    EXPECT_TRUE(reef(kReefCamera, 60.0f, GraphicsTier::Ultra, false, 0, ArenaId::RaidSanctum).empty());
    EXPECT_TRUE(reef({NAN, 0.0f, 0.0f}, 60.0f, GraphicsTier::Ultra, false).empty());
}

TEST(CoralReefs, RecordsInTheirRangesAndScanOrderUnderTheCap) {
    const std::vector<CoralReefFeature> out = reef(kReefCamera, 18.0f, GraphicsTier::Ultra, false);
    ASSERT_FALSE(out.empty());
    ASSERT_LT(out.size(), 148u);
    for (size_t i = 0; i < out.size(); ++i) {
        const CoralReefFeature& f = out[i];
        EXPECT_GE(f.id, 1);
        EXPECT_LE(f.id, 32768);
        EXPECT_LT(f.kind, 5);
        EXPECT_GE(f.scale, 0.78f);
        EXPECT_LE(f.scale, 1.40f);
        EXPECT_GE(f.water_depth, kCoralMinDepth_m);
        EXPECT_LE(f.water_depth, kCoralMaxDepth_m);
        const float dx = f.position.x - kReefCamera.x, dz = f.position.z - kReefCamera.z;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 18.0f + 0.5f * kCoralCell_m * std::sqrt(2.0f) + 2.9f);
        // Scan order: rows by z (cells 7.25 m apart, points jittered 2.9 m at most).
        if (i > 0) EXPECT_GE(f.position.z, out[i - 1].position.z - 2 * 2.9f - 1e-3f);
    }
}

TEST(CoralReefs, OverTheCapTheNearestStay) {
    const std::vector<CoralReefFeature> all = reef(kReefCamera, 125.0f, GraphicsTier::Ultra, false);
    const std::vector<CoralReefFeature> low = reef(kReefCamera, 125.0f, GraphicsTier::Low, false);
    ASSERT_EQ(low.size(), 32u);
    float kept = 0.0f;
    for (const CoralReefFeature& f : low) kept = std::max(kept, length_sq(f.position - kReefCamera));
    // Every Ultra feature nearer than the farthest kept at Low is kept at Low.
    for (const CoralReefFeature& f : all) {
        if (!(length_sq(f.position - kReefCamera) < kept)) continue;
        bool found = false;
        for (const CoralReefFeature& g : low) found = found || g.id == f.id;
        EXPECT_TRUE(found) << f.id;
    }
    EXPECT_TRUE(same(low, reef(kReefCamera, 125.0f, GraphicsTier::Low, false)));  // the same order every frame
}

// A camera walking over the reef and back, and a change of world between:
// each list equals the same call's from a cold start, and a camera that
// stands still places nothing anew.
TEST(CoralReefs, KeptCellsGiveTheColdList) {
    struct Step {
        Vec3 camera;
        uint64_t seed;
        ArenaId arena;
    };
    const Step walk[] = {
        {kReefCamera, 0, ArenaId::OpenOcean},
        {{6.0f, -3.0f, 137.0f}, 0, ArenaId::OpenOcean},             // a few cells on
        {{60.0f, -3.0f, 180.0f}, 0, ArenaId::OpenOcean},            // most cells new
        {kReefCamera, 0, ArenaId::OpenOcean},                       // back
        {kReefCamera, 77, ArenaId::OpenOcean},                      // another seed
        {kReefCamera, 0, ArenaId::GraveyardHub},                    // another arena
        {{-140.0f, -2.0f, -20.0f}, 0, ArenaId::GraveyardHub},
        {kReefCamera, 0, ArenaId::OpenOcean},
    };
    for (const GraphicsTier tier : {GraphicsTier::Low, GraphicsTier::Ultra}) {
        for (const Step& s : walk) {
            clear_coral_cells_for_test();
            const std::vector<CoralReefFeature> cold = reef(s.camera, 80.0f, tier, false, s.seed, s.arena);
            ASSERT_FALSE(cold.empty());
            clear_coral_cells_for_test();
            for (const Step& before : walk) (void)reef(before.camera, 80.0f, tier, false, before.seed, before.arena);
            EXPECT_TRUE(same(reef(s.camera, 80.0f, tier, false, s.seed, s.arena), cold))
                << "camera " << s.camera.x << "," << s.camera.z << " seed " << s.seed;
        }
    }
    (void)reef(kReefCamera, 80.0f, GraphicsTier::Ultra, false);
    const uint64_t placed = coral_features_placed_for_test();
    (void)reef(kReefCamera, 80.0f, GraphicsTier::Ultra, false);
    EXPECT_EQ(coral_features_placed_for_test(), placed);
    (void)reef({kReefCamera.x + 30.0f, kReefCamera.y, kReefCamera.z}, 80.0f, GraphicsTier::Ultra, false);
    EXPECT_GT(coral_features_placed_for_test(), placed);
}

TEST(CoralReefs, GoldenList) {
    const std::vector<CoralReefFeature> out = reef({-120.0f, -2.0f, -10.0f}, 40.0f, GraphicsTier::High, false);
    const uint64_t h = coral_digest(out);
    EXPECT_EQ(h, 0xc36faa946c48034full) << std::hex << h << " features " << std::dec << out.size();
}

// Open water away from both dense patches: each sparse cell holds one or two
// features, by its own hash, so this list pins that count as well.
TEST(CoralReefs, GoldenSparseList) {
    const std::vector<CoralReefFeature> out = reef({200.0f, -3.0f, 200.0f}, 40.0f, GraphicsTier::High, false);
    ASSERT_GT(out.size(), 4u);
    const uint64_t h = coral_digest(out);
    EXPECT_EQ(h, 0xd69d7dbb7e62db85ull) << std::hex << h << " features " << std::dec << out.size();
}

}  // namespace
}  // namespace tw::procgen
