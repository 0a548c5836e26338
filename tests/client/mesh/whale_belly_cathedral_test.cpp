#include "client/mesh/underground/whale_belly_cathedral.h"

#include "client/mesh/batch/mesh_batch.h"
#include "client/render/fx_batch.h"
#include "mesh_test_support.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_flora_creatures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace whale_hall_test {

using mesh_test::kBoxVertices;
using mesh_test::vertex_digest;

ProcgenLayout hall_layout() {
    ProcgenLayout l;
    l.torch_points = {{-6.0f, 4.5f, 10.0f}, {5.5f, 8.5f, -12.0f}, {0.5f, 10.4f, -20.0f}};
    return l;
}

struct Built {
    std::vector<GpuVertex> v;
    size_t quads = 0;
};

Built build(const WhaleBellyStateNet* state, float time, bool with_fx) {
    MeshBatch b;
    FxBatch fx;
    if (with_fx) b.fx_batch = &fx;
    b.add_whale_belly_cathedral(hall_layout(), state, time);
    return {b.vertices, fx.quad_count()};
}

size_t plume_quads(float size, bool large) {
    FxBatch fx;
    fx.add_blackbody_fire_plume({}, {1, 0, 0}, {0, 1, 0}, size, 2.0f, 31, 0.0f, large);
    return fx.quad_count();
}

// Unshaded boxes: zero-normal vertices of material 1.
size_t glow_vertices(const std::vector<GpuVertex>& v) {
    size_t n = 0;
    for (const GpuVertex& g : v)
        n += g.col[3] == 1.0f && g.normal[0] == 0.0f && g.normal[1] == 0.0f && g.normal[2] == 0.0f ? 1 : 0;
    return n;
}

TEST(WhaleBellyHall, LocalClocksRecordAndDerivedValues) {
    // Without a record: 11 s tide and 2.8 s beat from the scene time; a
    // negative or NaN time counts as 0; no eruption, no braziers.
    const WhaleBellyClocks c = whale_belly_clocks(nullptr, 13.75f);
    EXPECT_FLOAT_EQ(c.tide, 2.75f / 11.0f);
    EXPECT_NEAR(c.beat, std::fmod(13.75f, 2.8f) / 2.8f, 1e-6f);
    EXPECT_FALSE(c.erupting);
    EXPECT_FALSE(c.braziers);
    for (const float t : {-4.0f, NAN}) {
        const WhaleBellyClocks z = whale_belly_clocks(nullptr, t);
        EXPECT_EQ(z.tide, 0.0f);
        EXPECT_EQ(z.beat, 0.0f);
    }
    WhaleBellyStateNet s;
    s.breath_phase = 0.4f, s.pulse_phase = 0.3f, s.uvula_reacting = 1, s.reaction_timer = 9.0f, s.delve_byte_b = 1;
    const WhaleBellyClocks r = whale_belly_clocks(&s, 100.0f);
    EXPECT_EQ(r.tide, 0.4f);
    EXPECT_EQ(r.beat, 0.3f);
    EXPECT_TRUE(r.erupting);
    EXPECT_EQ(r.countdown, 9.0f);
    EXPECT_TRUE(r.braziers);
    s.breath_phase = NAN, s.pulse_phase = 7.0f;
    EXPECT_EQ(whale_belly_clocks(&s, 0.0f).tide, 0.0f);
    EXPECT_EQ(whale_belly_clocks(&s, 0.0f).beat, 1.0f);

    EXPECT_EQ(whale_belly_pulse(0.0f), 1.0f);
    EXPECT_NEAR(whale_belly_pulse(0.1f), 1.0f + 0.08f * std::sin(1.8f) * std::exp(-0.6f), 1e-5f);
    EXPECT_NEAR(whale_belly_acid_level(0.0f), -1.65f, 1e-6f);
    EXPECT_NEAR(whale_belly_acid_level(0.5f), 1.85f, 1e-5f);
    // Ripples and the slosh tilt on top of the level.
    const float tide = 0.3f, t = 2.0f, x = 4.0f, z = -6.0f;
    const float E = std::sin(0.05585054f * std::cos(6.2831853f * tide + 0.65f));
    EXPECT_NEAR(whale_belly_acid_y(tide, t, x, z), whale_belly_acid_level(tide) + 0.11f * std::cos(0.29f * z - 1.8f * t) +
                                                      0.11f * std::sin(2.2f * t + 0.38f * x) - 0.42f * E * x,
                1e-5f);
    // The eruption column's radius is clamped at both ends.
    struct Row {
        float countdown, radius;
    };
    for (const Row& row : {Row{15.0f, 1.35f * 0.25f + 0.85f}, Row{11.3f, 1.35f * 0.25f + 0.85f},
                           Row{7.5f, 1.35f * 0.5f + 0.85f}, Row{0.0f, 2.2f}, Row{-3.0f, 2.2f}})
        EXPECT_NEAR(whale_belly_eruption_radius(row.countdown), row.radius, 1e-6f) << row.countdown;
}

TEST(WhaleBellyHall, AcidGridGlowPiecesAndEffects) {
    const Built quiet = build(nullptr, 3.0f, false);
    const Built quiet_fx = build(nullptr, 3.0f, true);
    // The effect batch takes the plumes only; the meshes are the same bytes.
    EXPECT_EQ(vertex_digest(quiet.v), vertex_digest(quiet_fx.v));
    EXPECT_EQ(quiet.quads, 0u);
    EXPECT_EQ(quiet_fx.quads, 3 * plume_quads(0.42f, false));  // one per torch, braziers out

    // 34 x 20 cells of two triangles, each corner on the drawn surface.
    const WhaleBellyClocks c = whale_belly_clocks(nullptr, 3.0f);
    size_t acid = 0;
    for (const GpuVertex& g : quiet.v) {
        if (g.col[3] != 0.82f) continue;
        ++acid;
        EXPECT_EQ(g.pos[1], whale_belly_acid_y(c.tide, 3.0f, g.pos[0], g.pos[2]));
        EXPECT_EQ(g.normal[1], 1.0f);
    }
    EXPECT_EQ(acid, 34u * 20u * 2u * 3u);
    // Nodules on ribs 1, 3, 5, 7 both sides (none on 0 and 8), five fang
    // slats, the blowhole daylight, a flame block per torch, 14 debris boxes.
    EXPECT_EQ(glow_vertices(quiet.v), kBoxVertices * (8 + 5 + 1 + 3 + 14));

    // An erupting, lit record: the column, both brazier plumes and eight spray quads.
    WhaleBellyStateNet s;
    s.breath_phase = 0.2f, s.pulse_phase = 0.0f, s.uvula_reacting = 1, s.reaction_timer = 6.0f, s.delve_byte_b = 1;
    const Built loud = build(&s, 3.0f, true);
    EXPECT_EQ(loud.v.size(), quiet.v.size() + mesh_test::tube_verts(12));
    EXPECT_EQ(loud.quads, 3 * plume_quads(0.42f, false) + 2 * plume_quads(0.85f, true) + 8);
    s.uvula_reacting = 0, s.delve_byte_b = 0;
    const Built calm = build(&s, 3.0f, true);
    EXPECT_EQ(calm.v.size(), quiet.v.size());
    EXPECT_EQ(calm.quads, 3 * plume_quads(0.42f, false));
}

TEST(WhaleBellyHall, GoldenAndRepeatable) {
    WhaleBellyStateNet s;
    s.breath_phase = 0.63f, s.pulse_phase = 0.12f, s.uvula_reacting = 1, s.reaction_timer = 4.0f, s.delve_byte_b = 1;
    const Built a = build(&s, 7.25f, true);
    const Built b = build(&s, 7.25f, true);
    ASSERT_EQ(vertex_digest(a.v), vertex_digest(b.v));
    EXPECT_EQ(a.v.size(), 46122u);
    EXPECT_EQ(vertex_digest(a.v), 4107853468213465545ull);
    EXPECT_EQ(vertex_digest(build(nullptr, 7.25f, false).v), 11496839994742901737ull);
}

}  // namespace whale_hall_test
}  // namespace tw
