// The ambient layer: fire cells, embers, dust motes and seagulls.
#include "client/world/ambient_life.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

FireCellNet burning(int16_t x, int16_t z, bool large, int intensity) {
    FireCellNet c;
    c.cell_x = x;
    c.cell_z = z;
    c.fire_bits = static_cast<uint8_t>(kFireStageBurning | (intensity << 2) | (large ? kFireLarge : 0));
    return c;
}

TEST(AmbientLife, FireCellLightsAndAtMostSixSmokeColumns) {
    const DynamicLight l = fire_cell_light(burning(3, 5, true, 15), {7, 0, 11});
    EXPECT_FLOAT_EQ(l.radius, 1.45f * 14.0f);
    EXPECT_FLOAT_EQ(l.position.y, 0.85f * 1.45f);
    EXPECT_FLOAT_EQ(l.shadow_weight, 1.15f);
    EXPECT_FLOAT_EQ(fire_cell_light(burning(3, 5, false, 6), {}).shadow_weight, 0.0f);
    WorldSnapshotMsg snap;
    for (int i = 0; i < 7; ++i) snap.fire_cells.push_back(burning(static_cast<int16_t>(2 * i), 0, true, 10));
    snap.fire_cells.push_back(burning(3, 4, true, 10));  // odd parity: no smoke
    FireCellNet out = burning(1, 1, true, 10);
    out.fire_bits = (out.fire_bits & ~kFireStageMask) | kFireBurntOut;  // burnt out: nothing
    snap.fire_cells.push_back(out);
    AmbientState st;
    AmbientInputs in;
    in.arena = ArenaId::TempleCourtyard;
    in.tier = 1;
    in.snapshot = &snap;
    in.right = {1, 0, 0};
    in.up = {0, 1, 0};
    FxBatch fx;
    LightManager lights;
    WorldSoundQueue q;
    add_ambient_life(st, in, fx, lights, q);
    EXPECT_EQ(st.smoke_columns, 6);
    EXPECT_EQ(lights.lights().size(), 8u);
    EXPECT_GT(fx.quad_count(), 0u);
    EXPECT_EQ(st.motes_drawn, 0);  // no motes below tier 2
}

TEST(AmbientLife, EmbersByArenaTable) {
    std::vector<EmberEmitter> e;
    arena_ember_emitters(ArenaId::ForestVoid, e);
    ASSERT_EQ(e.size(), 8u);
    EXPECT_NEAR(e[0].position.x, 8.684f, 1e-3f);
    EXPECT_NEAR(e[0].position.z, 3.597f, 1e-3f);
    arena_ember_emitters(ArenaId::GraveyardHub, e);
    EXPECT_EQ(e.size(), 5u);
    arena_ember_emitters(ArenaId::DungeonWind, e);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_FLOAT_EQ(e[0].colour.y, 0.94f);
    arena_ember_emitters(ArenaId::TempleCourtyard, e);
    EXPECT_TRUE(e.empty());
}

TEST(AmbientLife, DustMotesWrapAroundTheEye) {
    EXPECT_EQ(dust_mote_count(3), 56);
    EXPECT_EQ(dust_mote_count(2), 32);
    EXPECT_EQ(dust_mote_count(1), 0);
    for (const Vec3 eye : {Vec3{0, 0, 0}, Vec3{1234.5f, 40.0f, -987.0f}})
        for (int i = 0; i < 56; ++i)
            for (float t : {0.0f, 100.0f, 5000.0f}) {
                const Vec3 m = dust_mote_position(i, eye, t);
                EXPECT_LE(std::fabs(m.x - eye.x), 14.01f);
                EXPECT_LE(std::fabs(m.z - eye.z), 14.01f);
                EXPECT_GE(m.y, eye.y - 2.21f);
                EXPECT_LE(m.y, eye.y + 4.81f);
            }
}

TEST(AmbientLife, SeagullsCryEveryEightAndAHalfSecondsOnTheCoast) {
    WorldSnapshotMsg snap;
    for (ArenaId arena : {ArenaId::GraveyardHub, ArenaId::ForestVoid}) {
        AmbientState st;
        AmbientInputs in;
        in.arena = arena;
        in.tier = 0;
        in.snapshot = &snap;
        in.dt = 0.5f;
        FxBatch fx;
        LightManager lights;
        WorldSoundQueue q;
        for (int i = 0; i < 40; ++i) add_ambient_life(st, in, fx, lights, q);  // 20 s
        EXPECT_EQ(q.total, arena == ArenaId::GraveyardHub ? 2u : 0u);
    }
}

}  // namespace
}  // namespace tw
