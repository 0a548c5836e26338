/*
 * Checks the starter mine's breach at three levels: the signed field that tells rock from open
 * space, the mesh generator, and the cache that keeps generated meshes. Nearly all the checks work
 * from one mouth position, and an iron count of 0 selects the open tunnel while the non-zero
 * counts tried all select the sealed face. Meshes are compared by a digest of their raw vertex
 * bytes, so a match means the same floats, not merely close ones. The cache is state that outlives
 * a call, so its test empties it before and after.
 */
#include "client/mesh/underground/mine_breach_mesh.h"
#include "client/mesh/support/mesh_caches.h"

#include "mesh_test_support.h"
#include "shared/scene/arena_stations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace tw {
namespace mine_breach_test {

using mesh_test::cave_digest;

constexpr Vec3 kMouth = kPersonalIslandMineMouthPos;

// Samples the field at an offset from the mouth; negative is open space. The spline depends only
// on the mouth, so it is built on the first call and reused.
float field(const Vec3& offset, uint16_t sealed, uint64_t seed = 0) {
    static const procgen::CatmullRomSpline3D spline = procgen::starter_mine_breach_spline(kMouth);
    return procgen::eval_starter_mine_breach_sdf(kMouth + offset, kMouth, spline, sealed, seed);
}

TEST(MineBreachField, SignsAtTheDefiningPoints) {
    struct Case {
        const char* name;
        Vec3 offset;
        uint16_t sealed;
        bool open;
    };
    // The cases come in pairs that straddle a surface: with the seal, z -0.2 is open and -1.05 is
    // rock; under the vault, 3.3 m is open and 3.8 m is rock. Points outside the box read as open
    // whether sealed or not.
    for (const Case& c : {Case{"sealed: in the mouth", {0, 1, -0.2f}, 1, true},
                          Case{"sealed: behind the seal", {0, 1, -1.05f}, 1, false},
                          Case{"sealed: deep where the tunnel would run", {2.25f, 1, -10.2f}, 1, false},
                          Case{"open: in the mouth", {0, 1, -0.2f}, 0, true},
                          Case{"open: past the old seal", {0, 1, -3.0f}, 0, true},
                          Case{"open: at the far bend", {2.25f, 1, -10.2f}, 0, true},
                          Case{"open: under the vault crown", {0.35f, 3.3f, -6.4f}, 0, true},
                          Case{"open: above the vault", {0.35f, 3.8f, -6.4f}, 0, false},
                          Case{"open: rock west of the tunnel", {-3.0f, 1, -8.0f}, 0, false},
                          Case{"open: beyond the wall's 1.95 m", {2.3f, 1, -1.0f}, 0, false},
                          Case{"outside the box east", {9.0f, 1, -5.0f}, 1, true},
                          Case{"outside the box below", {0, -2.0f, -5.0f}, 0, true},
                          Case{"outside the box behind", {0, 1, -16.5f}, 1, true}}) {
        // The comparison is strict, so a value of exactly zero counts as not open.
        const float v = field(c.offset, c.sealed);
        EXPECT_EQ(v < 0.0f, c.open) << c.name << " value " << v;
    }
}

// The relief never narrows the walkable core nor bumps the floor of the
// open tunnel: along its whole length the core is open and the floor reads
// exactly zero, for any seed.
TEST(MineBreachField, OpenCoreAndFlatFloorForAnySeed) {
    const procgen::CatmullRomSpline3D spline = procgen::starter_mine_breach_spline(kMouth);
    for (const uint64_t seed : {0ull, 1ull, 0xFFull, 0x123456789ABCDEFull}) {
        for (float s = 1.0f; s < 14.0f; s += 0.7f) {
            const procgen::SplineFrame3D f = spline.sample_at_s(s);
            for (float l = -1.55f; l <= 1.55f; l += 0.31f) {
                const Vec3 base = f.pos + f.right * l;
                // Upright walls to 1.65 m, then the vault narrows to its crown at 3.55 m.
                const float top = std::fabs(l) <= 0.62f ? 3.2f : 1.6f;
                // Starts at 0.1 m because the floor itself reads zero and would fail the strict
                // test below.
                for (float dy = 0.1f; dy < top; dy += 0.3f) {
                    const Vec3 p = base + Vec3{0, dy, 0};
                    ASSERT_LT(procgen::eval_starter_mine_breach_sdf(p, kMouth, spline, 0, seed), 0.0f)
                        << seed << " s " << s << " l " << l << " dy " << dy;
                }
                ASSERT_EQ(procgen::eval_starter_mine_breach_sdf(base, kMouth, spline, 0, seed), 0.0f)
                    << seed << " floor at s " << s << " l " << l;
            }
        }
    }
}

TEST(MineBreachMesh, StatesSeedsQualityAndRefusals) {
    const uint64_t sealed = cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, 0, 1.0f));
    const CaveMesh open = generate_starter_mine_breach_mesh(kMouth, 0, 0, 1.0f);
    // An empty open mesh would pass the next check trivially and leave the redness comparison at
    // the end with nothing to measure.
    ASSERT_FALSE(open.vertices.empty());
    EXPECT_NE(cave_digest(open), sealed);
    // The count acts only as zero or non-zero, up to the largest uint16_t.
    for (const uint16_t iron : {2, 25, 65535})
        EXPECT_EQ(cave_digest(generate_starter_mine_breach_mesh(kMouth, iron, 0, 1.0f)), sealed) << iron;
    // Seed 0 stands for the default seed, so both spellings must give the same bytes.
    EXPECT_EQ(cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, kMineBreachDefaultSeed, 1.0f)), sealed);
    EXPECT_NE(cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, 77, 1.0f)), sealed);
    EXPECT_EQ(cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, 0, 4.0f)), sealed) << "clamped to 1 m";
    const uint64_t finest = cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, 0, 0.35f));
    EXPECT_EQ(cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, 0, 0.1f)), finest) << "clamped to 0.35 m";
    EXPECT_EQ(cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, 0, std::nanf(""))), finest) << "NaN: 0.35 m";
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(generate_starter_mine_breach_mesh({inf, 0, 0}, 1, 0, 1.0f).vertices.empty());
    EXPECT_TRUE(generate_starter_mine_breach_mesh({0, std::nanf(""), 0}, 1, 0, 1.0f).vertices.empty());
    // Finite, but refused too: floats near 1e12 lie 65536 apart, so offsets of a few metres from
    // such a mouth would vanish.
    EXPECT_TRUE(generate_starter_mine_breach_mesh({1e12f, 0, 0}, 1, 0, 1.0f).vertices.empty());
    // The ore streaks colour only the sealed face.
    const CaveMesh sealed_mesh = generate_starter_mine_breach_mesh(kMouth, 1, 0, 1.0f);
    // Redness is red minus blue. The sealed mesh is searched only near its face, the open one
    // everywhere. If no vertex passed the face filter, the maximum would stay 0 and the final
    // check would fail.
    float reddest_face = 0.0f, reddest_open = 0.0f;
    for (const CaveVertex& v : sealed_mesh.vertices)
        if (v.pos.z >= kMouth.z - 1.15f && std::fabs(v.pos.x - kMouth.x) < 1.9f)
            reddest_face = std::max(reddest_face, v.colour.x - v.colour.z);
    for (const CaveVertex& v : open.vertices) reddest_open = std::max(reddest_open, v.colour.x - v.colour.z);
    EXPECT_GT(reddest_face, reddest_open + 0.03f);
}

TEST(MineBreachCache, KeysShareSlotsAndRotateOldestFirst) {
    reset_mine_breach_cache_for_test();
    // This reference points at the cached mesh, so it is used only before the fifth key takes over
    // slot 0.
    const CaveMesh& first = cached_starter_mine_breach_mesh(kMouth, 25, 0);
    EXPECT_EQ(mine_breach_cache_slot_for_test(kMouth, 25, 0), 0);
    // Same key: another non-zero iron count, the default seed spelled out, an anchor 0.03 m off.
    EXPECT_EQ(&cached_starter_mine_breach_mesh(kMouth, 3, kMineBreachDefaultSeed), &first);
    EXPECT_EQ(&cached_starter_mine_breach_mesh(kMouth + Vec3{0.03f, 0, 0}, 1, 0), &first);
    // The lookup reports -1 without storing the key; otherwise the slot numbers expected below
    // would shift.
    EXPECT_EQ(mine_breach_cache_slot_for_test(kMouth + Vec3{0.04f, 0, 0}, 1, 0), -1) << "0.04 m is another key";
    EXPECT_EQ(cave_digest(first), cave_digest(generate_starter_mine_breach_mesh(kMouth, 1, 0, 0.5f)))
        << "the cache builds at 0.5";
    // Three more keys fill the slots; slot 0 is used again, then a fifth key replaces it.
    cached_starter_mine_breach_mesh(kMouth, 0, 0);
    cached_starter_mine_breach_mesh(kMouth, 1, 5);
    cached_starter_mine_breach_mesh(kMouth, 0, 5);
    EXPECT_EQ(mine_breach_cache_slot_for_test(kMouth, 0, 5), 3);
    // A hit does not renew a slot's age. If it did, the next key would replace slot 1 rather than
    // slot 0, and the three checks after it would fail.
    cached_starter_mine_breach_mesh(kMouth, 25, 0);
    cached_starter_mine_breach_mesh(kMouth, 1, 9);
    EXPECT_EQ(mine_breach_cache_slot_for_test(kMouth, 1, 9), 0);
    EXPECT_EQ(mine_breach_cache_slot_for_test(kMouth, 25, 0), -1);
    EXPECT_EQ(mine_breach_cache_slot_for_test(kMouth, 0, 0), 1);
    reset_mine_breach_cache_for_test();
}

TEST(MineBreachMesh, GoldensAtTheCacheQuality) {
    struct Case {
        uint16_t iron;
        size_t vertices;
        uint64_t digest;
    };
    for (const Case& c : {Case{25, 20964, 0xb1aeee2ae9122dc7ull}, Case{0, 26940, 0xb49429dd76b276efull}}) {
        const auto t0 = std::chrono::steady_clock::now();
        const CaveMesh m = generate_starter_mine_breach_mesh(kMouth, c.iron, 0, kMineBreachCacheQuality);
        // The build time only appears in the failure message; no limit is set on it.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(m.vertices.size(), c.vertices) << c.iron << " built in " << ms << " ms";
        // A mismatch prints the new digest in hex, in the form the table above uses.
        EXPECT_EQ(cave_digest(m), c.digest) << c.iron << std::hex << " 0x" << cave_digest(m);
    }
}

}  // namespace mine_breach_test
}  // namespace tw
