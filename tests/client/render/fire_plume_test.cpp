// The black-body fire plume: its quads, the body's shader values, the
// tongue count and colour families, and a golden.
#include "client/render/fx_batch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace tw {
namespace {

// One quad recovered from its vertices: a and b are half-edge vectors from the centre, and r, g,
// bl hold shader values for the body and cross but a real colour for tongues.
struct Quad {
    Vec3 centre, a, b;
    float u0, r, g, bl, alpha;
};
// Vertices 0 and 2 are opposite corners, so their midpoint is the centre; 1 and 5 are the two
// corners next to 0. The UV and colour come from vertex 0 alone. q must be below quad_count().
Quad quad(const FxBatch& fx, size_t q) {
    const FxVertex* v = &fx.verts[q * kFxVerticesPerQuad];
    const auto P = [](const FxVertex& x) { return Vec3{x.pos[0], x.pos[1], x.pos[2]}; };
    return {(P(v[0]) + P(v[2])) * 0.5f, (P(v[1]) - P(v[0])) * 0.5f, (P(v[5]) - P(v[0])) * 0.5f, v[0].uv[0], v[0].col[0],
            v[0].col[1], v[0].col[2], v[0].col[3]};
}

TEST(FirePlume, BodyCrossAndTonguesAboveSizeNinetyFiveHundredths) {
    struct Case {
        float size;
        size_t quads;
    };
    // Four quads are the body, the cross and two tongues. The third tongue needs a size strictly
    // above 0.95.
    for (const Case c : {Case{0.36f, 4}, Case{0.95f, 4}, Case{0.9501f, 5}, Case{1.4175f, 5}}) {
        FxBatch fx;
        fx.add_blackbody_fire_plume({}, {1, 0, 0}, {0, 1, 0}, c.size, 0.7f, 5, 0.0f, true);
        EXPECT_EQ(fx.quad_count(), c.quads) << c.size;
    }
}

TEST(FirePlume, TheBodyCarriesThePhaseSizeClassAndKind) {
    FxBatch fx;
    const Vec3 base{2, 1, -3};
    // A view looking straight down: its right has no ground part in y only.
    fx.add_blackbody_fire_plume(base, {0, 0, 0}, {0, 0, -1}, 0.5f, 0.0f, -3, 1.0f, true);
    const Quad body = quad(fx, 0), cross = quad(fx, 1);
    // Large plumes, the ones added with true, are 2.1 x size tall: 1.05 here, which puts the
    // body's centre at 1 + 0.46 x 1.05 = 1.483.
    const float h = 2.1f * 0.5f;
    EXPECT_NEAR(body.centre.y, base.y + 0.46f * h, 1e-6f);
    EXPECT_NEAR(body.a.x, 0.2f, 1e-6f);  // no ground right: +x
    EXPECT_EQ(body.a.y, 0.0f);
    EXPECT_EQ(body.a.z, 0.0f);
    // The body's long axis mixes 0.72 of world up with 0.28 of the view's up, here -z, so it keeps
    // some height on screen even from straight above.
    EXPECT_NEAR(body.b.y, 0.5f * h * 0.72f, 1e-6f);
    EXPECT_NEAR(body.b.z, 0.5f * h * -0.28f, 1e-6f);
    EXPECT_EQ(body.u0, kFxFlameU0);
    // Red carries the phase. At time 0 only the seed is left: -3 x 1.73 = -5.19.
    EXPECT_FLOAT_EQ(body.r, std::fmod(-3.0f * 1.73f, 64.0f));  // negative: fmod keeps the sign
    EXPECT_LT(body.r, 0.0f);
    // Green is the size class, 1 for large and 0 for small; blue is the kind passed in.
    EXPECT_EQ(body.g, 1.0f);
    EXPECT_EQ(body.bl, 1.0f);
    EXPECT_FLOAT_EQ(body.alpha, 0.92f);
    EXPECT_FLOAT_EQ(cross.r, body.r + 3.7f);
    EXPECT_FLOAT_EQ(cross.g, 0.65f);
    EXPECT_FLOAT_EQ(cross.alpha, 0.72f);
    // The cross stands fully upright, without the view tilt of the body.
    EXPECT_NEAR(cross.b.y, 0.94f * 0.5f * h, 1e-6f);
    EXPECT_NEAR(length(cross.a), 0.86f * 0.4f * 0.5f, 1e-6f);
    // Small plumes are 0.76 x size tall and say so.
    FxBatch small;
    small.add_blackbody_fire_plume(base, {1, 0, 0}, {0, 1, 0}, 0.5f, 0.0f, 4, 0.0f, false);
    EXPECT_NEAR(quad(small, 0).centre.y, base.y + 0.46f * 0.76f * 0.5f, 1e-6f);
    EXPECT_EQ(quad(small, 0).g, 0.0f);
    EXPECT_EQ(quad(small, 1).g, 0.0f);
}

TEST(FirePlume, TongueColoursByKind) {
    struct Case {
        float kind;
        Vec3 colour;
    };
    // The kind picks one of three colour families. 0.5 still belongs to the first and 1.0 to the
    // second, so both upper bounds are inclusive.
    const Case cases[] = {{0.0f, {3.2f, 1.35f, 0.28f}}, {0.5f, {3.2f, 1.35f, 0.28f}}, {0.51f, {0.45f, 2.6f, 1.35f}},
                          {1.0f, {0.45f, 2.6f, 1.35f}}, {1.5f, {1.85f, 0.72f, 2.6f}}, {3.0f, {1.85f, 0.72f, 2.6f}}};
    for (const Case& c : cases) {
        FxBatch fx;
        fx.add_blackbody_fire_plume({}, {1, 0, 0}, {0, 1, 0}, 0.4f, 0.3f, 9, c.kind, false);
        // Quads 0 and 1 are the body and cross, so 2 is the first tongue.
        const Quad t = quad(fx, 2);
        EXPECT_EQ(t.u0, 6.0f);
        EXPECT_EQ((Vec3{t.r, t.g, t.bl}), c.colour) << c.kind;
    }
}

TEST(FirePlume, Golden) {
    FxBatch fx;
    fx.add_blackbody_fire_plume({1, 2, 3}, {0.8f, 0.1f, 0.6f}, {-0.1f, 0.9f, 0.2f}, 1.2f, 3.75f, 41, 0.0f, true);
    fx.add_blackbody_fire_plume({-4, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0.6f, 12.5f, -17, 1.0f, false);
    // The largest int as seed covers the extreme of the phase arithmetic, and kind 2 brings in the
    // third colour family.
    fx.add_blackbody_fire_plume({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0f, 1.0f, 0x7FFFFFFF, 2.0f, true);
    // FNV-1a constants, fed one whole float at a time instead of bytes. It hashes exact bits in
    // order, so a changed rounding, a reordered quad or even -0 for 0 gives another digest.
    uint64_t h = 0xcbf29ce484222325ull;
    for (const FxVertex& v : fx.verts)
        for (float f : {v.pos[0], v.pos[1], v.pos[2], v.uv[0], v.uv[1], v.col[0], v.col[1], v.col[2], v.col[3]})
            h = (h ^ std::bit_cast<uint32_t>(f)) * 0x100000001b3ull;
    // Sizes 1.2, 0.6 and 1.0 give 5 + 4 + 5 quads.
    EXPECT_EQ(fx.quad_count(), 14u);
    EXPECT_EQ(h, 0x16f6c148f824870full);
}

}  // namespace
}  // namespace tw
