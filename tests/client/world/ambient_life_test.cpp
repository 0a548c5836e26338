// The ambient layer: fire cells, embers, dust motes and seagulls.
#include "client/world/ambient_life.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Checks the ambient layer by feeding hand-made snapshots and camera inputs to add_ambient_life
// and counting what comes out: quads in the FxBatch, lights in the LightManager, cries in the
// sound queue and counters in AmbientState. Other tests call the helpers for lights, embers, motes
// and karst shafts directly and compare positions with worked values. The fire cells come from
// burning(), which packs stage, intensity and size into one byte, with the intensity shifted up by
// two bits. State, batch, lights and queue are fresh in each case, so every count starts from
// zero.
FireCellNet burning(int16_t x, int16_t z, bool large, int intensity) {
    FireCellNet c;
    c.cell_x = x;
    c.cell_z = z;
    c.fire_bits = static_cast<uint8_t>(kFireStageBurning | (intensity << 2) | (large ? kFireLarge : 0));
    return c;
}

TEST(AmbientLife, FireCellLightsAndAtMostSixSmokeColumns) {
    // A fire's light stands at the middle of a 2 m cell: cell (3, 5) gives x = 3 * 2 + 1 = 7 and z
    // = 5 * 2 + 1 = 11. A large fire scales both radius and height by 1.45, and of the two sizes
    // tried here only the large one has a shadow weight.
    const DynamicLight l = fire_cell_light(burning(3, 5, true, 15), {7, 0, 11});
    EXPECT_FLOAT_EQ(l.radius, 1.45f * 14.0f);
    EXPECT_FLOAT_EQ(l.position.y, 0.85f * 1.45f);
    EXPECT_FLOAT_EQ(l.shadow_weight, 1.15f);
    EXPECT_FLOAT_EQ(fire_cell_light(burning(3, 5, false, 6), {}).shadow_weight, 0.0f);
    WorldSnapshotMsg snap;
    // Stepping x by two with z at 0 keeps x + z even, so all seven cells qualify for smoke, one
    // more than the cap of six.
    for (int i = 0; i < 7; ++i) snap.fire_cells.push_back(burning(static_cast<int16_t>(2 * i), 0, true, 10));
    snap.fire_cells.push_back(burning(3, 4, true, 10));  // odd parity: no smoke
    // Cell (1, 1) has even parity, so only its stage can keep it from smoking or giving light.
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
    // The parity rule and the smoke cap thin out smoke only: the seven even cells and the odd one
    // all give light, 7 + 1 = 8.
    EXPECT_EQ(lights.lights().size(), 8u);
    EXPECT_GT(fx.quad_count(), 0u);
    EXPECT_EQ(st.motes_drawn, 0);  // no motes below tier 2
}

// A fire on a biome island burns on that island's ground, not at the sea's
// level below the hill.
TEST(AmbientLife, FireCellsBurnOnTheBiomeIslandsGround) {
    WorldSnapshotMsg snap;
    snap.fire_cells.push_back(burning(4, 4, false, 15));
    AmbientState st;
    AmbientInputs in;
    in.arena = ArenaId::BiomeIsland;
    in.biome = IslandBiome::Earth;
    in.tier = 1;
    in.snapshot = &snap;
    FxBatch fx;
    LightManager lights;
    WorldSoundQueue q;
    add_ambient_life(st, in, fx, lights, q);
    ASSERT_EQ(lights.lights().size(), 1u);
    // Cell (4, 4) has its middle at 4 * 2 + 1 = 9 on both axes, so the ground is read at the very
    // point where the light stands.
    const float ground = arena_floor_height_ext(ArenaId::BiomeIsland, IslandBiome::Earth,
                                                island_effective_seed(0, IslandBiome::Earth), 9.0f, 9.0f);
    // Without ground clearly above zero, a light left at sea level could pass the next check too.
    EXPECT_GT(ground, 0.5f);
    EXPECT_FLOAT_EQ(lights.lights()[0].position.y, ground + 0.85f);
}

// Over the island studio's preview only the corpse-loot beacons are drawn:
// no embers, fires, motes or seagull cries of the hidden world.
TEST(AmbientLife, TheStudioPreviewKeepsOnlyTheLootBeacons) {
    WorldSnapshotMsg snap;
    snap.fire_cells.push_back(burning(3, 5, true, 15));
    LootCorpseSummaryNet corpse;
    corpse.position = {1, 0, 1};
    corpse.gold = 5;
    corpse.claimable_slots = 1;
    corpse.loot_flags = 1;
    snap.loot_corpses.push_back(corpse);
    // The run with the studio off proves that these same inputs do yield embers, a light and a
    // cry; otherwise the empty results of the studio run would mean nothing.
    for (bool studio : {false, true}) {
        AmbientState st;
        AmbientInputs in;
        in.arena = ArenaId::GraveyardHub;
        in.tier = 3;
        in.embers = true;
        in.snapshot = in.latest = &snap;
        in.right = {1, 0, 0};
        in.up = {0, 1, 0};
        in.dt = 9.0f;  // past the seagull's interval
        in.studio_hides_world = studio;
        FxBatch fx, beacons_only;
        LightManager lights;
        WorldSoundQueue q;
        add_ambient_life(st, in, fx, lights, q);
        // The beacons drawn alone, with the same camera axes and time, give the quad count that
        // the studio run must match exactly.
        emit_corpse_loot_beacons(beacons_only, snap.loot_corpses, in.right, in.up, in.time_s);
        ASSERT_GT(beacons_only.quad_count(), 0u);
        if (studio) {
            EXPECT_EQ(fx.quad_count(), beacons_only.quad_count());
            EXPECT_TRUE(lights.lights().empty());
            EXPECT_EQ(q.total, 0u);
        } else {
            EXPECT_GT(fx.quad_count(), beacons_only.quad_count());
            EXPECT_EQ(lights.lights().size(), 1u);
            EXPECT_EQ(q.total, 1u);
        }
    }
}

// One vector serves all four calls without being cleared, so the sizes 8, 5, 2 and 0 hold only if
// each call replaces the list; appending would give 13 at the second.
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
    // The second eye lies far from the origin and the times run to 5000 s, so a mote that drifted
    // away or stayed near the origin would leave the box of 14 m to each side, 2.2 m down and 4.8
    // m up. The extra 0.01 allows for rounding.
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
        // The state must outlive the 40 steps, as the wait between cries spans many calls. Cries
        // fall at 8.5 s and 17 s; the next would be due at 25.5 s, past the 20 s run.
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

namespace tw {
namespace {

TEST(AmbientLife, CaveMouthBraziersStandAtTheBiomesMouth) {
    std::vector<EmberEmitter> e;
    cave_mouth_ember_emitters(IslandBiome::HomeFjord, 0, e);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NEAR(e[0].position.x, -8.4f, 1e-5f);
    EXPECT_NEAR(e[0].position.y, 15.9f, 1e-5f);
    EXPECT_NEAR(e[0].position.z, 38.45f, 1e-5f);
    EXPECT_EQ(e[1].seed, 92);
    EXPECT_FLOAT_EQ(e[0].colour.y, 0.55f);
    e.clear();
    cave_mouth_ember_emitters(IslandBiome::Fire, 0, e);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_FLOAT_EQ(e[0].position.z, -58.0f + 0.45f);
    EXPECT_FLOAT_EQ(e[1].position.x, 2.4f);
    // The brazier's height comes from the ground at the middle of the mouth, x = 0 and z = -58,
    // not from the spot under the brazier itself, which stands 0.45 m further along z.
    const float h = sample_island_height(3ull * 977ull + 0x7E860001ull, IslandBiome::Fire, 0.0f, -58.0f);
    EXPECT_FLOAT_EQ(e[0].position.y, h + 2.3f);
    EXPECT_FLOAT_EQ(e[0].colour.y, 0.42f);
    e.clear();
    cave_mouth_ember_emitters(IslandBiome::Aether, 0, e);
    EXPECT_FLOAT_EQ(e[0].colour.x, 0.78f);
}

TEST(AmbientLife, BurningShipsShareTheEightSmokeColumns) {
    WorldSnapshotMsg snap;
    // Seven smoking cells fill their own cap of six, which leaves 8 - 6 = 2 columns for the ships.
    for (int i = 0; i < 7; ++i) snap.fire_cells.push_back(burning(static_cast<int16_t>(2 * i), 0, true, 10));
    std::vector<ShipState> ships(4);
    for (size_t i = 0; i < ships.size(); ++i) {
        ships[i].ship_id = 10 + i;
        ships[i].pos = {40.0f * static_cast<float>(i), 0.0f, 0.0f};
        shipf::fire_level(ships[i]) = 20;
    }
    shipf::fire_level(ships[0]) = 14;  // smouldering: not drawn
    AmbientState st;
    AmbientInputs in;
    in.arena = ArenaId::OpenOcean;
    in.tier = 1;
    in.snapshot = &snap;
    in.ships = &ships;
    in.right = {1, 0, 0};
    in.up = {0, 1, 0};
    FxBatch fx;
    LightManager lights;
    WorldSoundQueue q;
    add_ambient_life(st, in, fx, lights, q);
    EXPECT_EQ(st.smoke_columns, 8);
    // Three ships burn strongly enough, but the third finds no column left and is not counted. It
    // gets no light either: seven cells and two ships make the nine lights.
    EXPECT_EQ(st.ships_burning, 2);
    EXPECT_EQ(lights.lights().size(), 9u);
    const Vec3 p = ship_fire_point(ships[1]);
    EXPECT_NEAR(p.y, kClassicCutterSpec.yard_height - 2.2f, 1e-4f);
    const DynamicLight l = ship_fire_light(ships[1], p);
    EXPECT_FLOAT_EQ(l.radius, 19.32125f);
    EXPECT_FLOAT_EQ(l.position.y, p.y + 1.2325f);
}

TEST(AmbientLife, KarstShaftsFaceTheCameraAboutTheirAxis) {
    procgen::KarstCavernMetadata m;
    procgen::DolineSkylightDef sky;
    sky.center = {10, 0, 0};
    sky.radius = 4;
    sky.floor_y = -20;
    sky.ceiling_y = -16;  // a short shaft counts 10 m
    m.skylights.push_back(sky);
    procgen::GiantCrystalBeam beam;
    beam.start = {0, 0, 0};
    beam.end = {4, 0, 0};
    // The length is stored beside the two end points and must be kept in step with them by hand,
    // here 4 - 0 = 4.
    beam.length = 4;
    m.crystal_beams.push_back(beam);
    FxBatch fx;
    // The result counts shafts, one for the skylight and one for the beam, and leaves out the
    // ember quads that go into the same batch.
    EXPECT_EQ(add_karst_shafts(m, {10, 5, 20}, {1, 0, 0}, {0, 1, 0}, 1.0f, fx), 2);
    // The first quad is centred 0.48 h up the shaft and spans its 10 m along the axis.
    ASSERT_GE(fx.verts.size(), 6u);
    float top = -1e9f, bottom = 1e9f, mean_y = 0.0f;
    // Six vertices make two triangles, so two opposite corners count twice; their midpoint is the
    // quad's centre, and the plain mean still gives the centre height.
    for (size_t k = 0; k < 6; ++k) {
        top = std::max(top, fx.verts[k].pos[1]);
        bottom = std::min(bottom, fx.verts[k].pos[1]);
        mean_y += fx.verts[k].pos[1] / 6.0f;
    }
    // The shaft is only 4 m tall but counts as 10, so its centre lies at -20 + 0.48 * 10 = -15.2;
    // the true height would give -18.08.
    EXPECT_NEAR(mean_y, -20.0f + 4.8f, 1e-3f);
    EXPECT_GT(top - bottom, 10.0f * kKarstShaftAxis.y);
    // The camera on the shaft's line: a quad without width.
    FxBatch on_line;
    add_karst_shafts(m, {10, 5, 0}, {1, 0, 0}, {0, 1, 0}, 1.0f, on_line);
    EXPECT_FLOAT_EQ(on_line.verts[0].pos[0], on_line.verts[1].pos[0]);
    // Embers follow: the skylight's ten and the beam's five.
    EXPECT_GT(fx.quad_count(), 2u + 10u);
}

}  // namespace
}  // namespace tw
