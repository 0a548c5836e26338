// The quest set pieces: which flag bits draw which piece in which arena,
// the struck gong's swing and raised gate, refused anchors, goldens.
#include "client/mesh/props/quest_world_props.h"
#include "client/render/light_manager.h"
#include "mesh_test_support.h"
#include "shared/quests/quest_package.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tw::quest_world_props_test {
namespace {

using mesh_test::colour_of;
using mesh_test::pos_of;

// The camp and the device far apart and far from the barrow gate.
const Vec3 kCamp{200.0f, 3.0f, -150.0f};
// Vertices are sorted into pieces purely by distance, so the anchors must stay much further apart
// than the 6 m reach; these two are over 500 m from each other.
const Vec3 kDevice{-220.0f, 5.0f, 170.0f};
constexpr float kPieceReach_m = 6.0f;
// Must equal the disc's colour exactly, because the swing test finds the disc's vertices by
// comparing colours.
constexpr Vec3 kBronze{0.84f, 0.64f, 0.26f};

// marker_a anchors the camp and marker_b the device, meaning the gong or the lantern. The gate has
// no marker and takes its place from barrow_gate_base().
WorldSnapshotMsg snap_with(uint8_t flags, const Vec3& camp = kCamp, const Vec3& device = kDevice) {
    WorldSnapshotMsg s;
    s.goal_flags = flags;
    s.marker_a = camp;
    s.marker_b = device;
    return s;
}

// Vertex counts per piece. Anything outside the reach of all three lands in other, which the tests
// expect to be 0, so a stray or misplaced vertex is noticed.
struct Drawn {
    size_t camp = 0, device = 0, gate = 0, other = 0;
    // Keeps its huge start value when no gate is drawn, so it means something only if gate is
    // above 0.
    float gate_floor = 1e9f;  // the lowest gate vertex
    size_t lights = 0;
};

// Emits the props for one snapshot and sorts each vertex by the nearest known anchor. Distances
// are taken from kCamp and kDevice, not from the snapshot's markers, so geometry built on a
// refused anchor cannot be counted as a proper piece. Passing with_lights = false hands the
// emitter a null light manager.
Drawn draw(const WorldSnapshotMsg& s, ArenaId arena, float time, bool with_lights = true) {
    MeshBatch b;
    LightManager lights;
    emit_quest_world_props(b, with_lights ? &lights : nullptr, s, arena, time);
    const Vec3 gate = barrow_gate_base();
    Drawn d;
    for (const GpuVertex& v : b.vertices) {
        const Vec3 p = pos_of(v);
        EXPECT_TRUE(finite3(p));
        // The gate is matched on the ground plane alone, so raising it does not move it out of its
        // own group.
        const Vec3 flat_gate{p.x - gate.x, 0.0f, p.z - gate.z};
        if (length(p - kCamp) < kPieceReach_m) ++d.camp;
        else if (length(p - kDevice) < kPieceReach_m) ++d.device;
        else if (length(flat_gate) < kPieceReach_m) ++d.gate, d.gate_floor = std::min(d.gate_floor, p.y);
        else ++d.other;
    }
    d.lights = lights.lights().size();
    return d;
}

constexpr uint8_t kCampLit = kPropCampFire | kPropFireLit;
constexpr uint8_t kGongStruck = kPropGong | kPropGongStruck;
constexpr uint8_t kLanternHidden = kPropLantern | kPropLanternHidden;

TEST(QuestWorldProps, EachBitDrawsItsPieceOnlyInItsArena) {
    constexpr ArenaId kIsle = ArenaId::BiomeIsland, kHub = ArenaId::GraveyardHub, kDeep = ArenaId::DungeonEarth;
    // The camp's vertex counts are measured once in the hub and then required exactly in other
    // arenas, which shows that the camp does not depend on where it stands.
    const size_t unlit_camp = draw(snap_with(kPropCampFire), kHub, 1.0f).camp;
    const size_t lit_camp = draw(snap_with(kCampLit), kHub, 1.0f).camp;
    EXPECT_GT(unlit_camp, 0u);
    EXPECT_GT(lit_camp, unlit_camp) << "embers and flames on a lit fire";
    struct Case {
        const char* name;
        uint8_t flags;
        ArenaId arena;
        size_t camp;
        bool device, gate;
        size_t lights;
    };
    // The gong and the lantern share one anchor, and the arena decides between them: on the island
    // the gong bit wins and the lantern bit is ignored, elsewhere the reverse. The struck and
    // hidden bits only modify a piece whose own bit is set. With 0x3F on the island the two lights
    // are the fire and the struck gong's gate; off it the lantern is hidden and the fire's light
    // remains.
    const Case cases[] = {
        {"nothing", 0, kIsle, 0, false, false, 0},
        {"the generated-level bit is no prop", kQuestFlagGeneratedLevel, kIsle, 0, false, false, 0},
        {"a camp anywhere", kPropCampFire, kDeep, unlit_camp, false, false, 0},
        {"a lit camp and its light", kCampLit, kIsle, lit_camp, false, false, 1},
        {"gong and gate on the island", kPropGong, kIsle, 0, true, true, 0},
        {"a struck gong lights its gate", kGongStruck, kIsle, 0, true, true, 1},
        {"no gong off the island", kGongStruck, kHub, 0, false, false, 0},
        {"a struck bit alone draws nothing", kPropGongStruck, kIsle, 0, false, false, 0},
        {"a lantern off the island", kPropLantern, kDeep, 0, true, false, 1},
        {"no lantern on the island", kPropLantern, kIsle, 0, false, false, 0},
        {"a hidden lantern", kLanternHidden, kHub, 0, false, false, 0},
        {"gong bit and lantern off the island", kPropGong | kPropLantern, kHub, 0, true, false, 1},
        {"gong bit and lantern on the island", kPropGong | kPropLantern, kIsle, 0, true, true, 0},
        {"everything on the island", 0x3F, kIsle, lit_camp, true, true, 2},
        {"everything but a hidden lantern off it", 0x3F, kDeep, lit_camp, false, false, 1},
    };
    for (const Case& c : cases) {
        const Drawn d = draw(snap_with(c.flags), c.arena, 1.0f);
        EXPECT_EQ(d.camp, c.camp) << c.name;
        EXPECT_EQ(d.device > 0, c.device) << c.name;
        EXPECT_EQ(d.gate > 0, c.gate) << c.name;
        EXPECT_EQ(d.other, 0u) << c.name;
        EXPECT_EQ(d.lights, c.lights) << c.name;
        // Without a light manager the same flags must still draw without trouble and leave the
        // count at 0.
        EXPECT_EQ(draw(snap_with(c.flags), c.arena, 1.0f, false).lights, 0u) << c.name;
    }
    // The lantern and the gong are different pieces at the same foot.
    EXPECT_NE(draw(snap_with(kPropLantern), kHub, 1.0f).device, draw(snap_with(kPropGong), kIsle, 1.0f).device);
}

TEST(QuestWorldProps, PiecesAreWhole) {
    const size_t box = mesh_test::kBoxVerts;
    // Measures an uncapped tube by building one, so the expected count follows the tube builder
    // instead of a number written here.
    const auto open_tube = [](int segs) {
        MeshBatch b;
        b.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.01f, 0.01f, {1, 1, 1}, segs, 3.0f, 0.0f, false);
        return b.vertices.size();
    };
    using mesh_test::tube_verts;
    // Four legs and a beam, disc and boss, two hangers; seven bars and three rails.
    EXPECT_EQ(draw(snap_with(kPropGong), ArenaId::BiomeIsland, 0.0f).device,
              5 * tube_verts(8) + tube_verts(16) + tube_verts(12) + 2 * tube_verts(6));
    EXPECT_EQ(draw(snap_with(kPropGong), ArenaId::BiomeIsland, 0.0f).gate, 7 * tube_verts(6) + 3 * box);
    // The cord, the open body and caps, the glow.
    EXPECT_EQ(draw(snap_with(kPropLantern), ArenaId::GraveyardHub, 0.0f).device,
              tube_verts(8) + open_tube(12) + 2 * open_tube(10) + box);
}

TEST(QuestWorldProps, AStruckGongSwingsAndItsGateStandsRaised) {
    const Vec3 base = barrow_gate_base();
    const QuestIslandSpec& isle = weavers_crag_quest_package().island;
    // The gate stands at x = 0 where the quest island's trail starts, at the terrain height
    // sampled there. The biome check makes sure the quest package names an island other than the
    // home one.
    ASSERT_NE(isle.biome, IslandBiome::HomeFjord);
    const float t0 = island_biome_config(isle.biome).trail_start_z;
    EXPECT_EQ(base, (Vec3{0.0f, sample_island_height(isle.island_seed, isle.biome, 0.0f, t0), t0}));
    const Drawn rest = draw(snap_with(kPropGong), ArenaId::BiomeIsland, 2.0f);
    const Drawn raised = draw(snap_with(kGongStruck), ArenaId::BiomeIsland, 2.0f);
    // The bars' capped feet stand on the gate's base, 2.45 m higher when struck.
    EXPECT_NEAR(rest.gate_floor, base.y, 1e-4f);
    EXPECT_NEAR(raised.gate_floor - rest.gate_floor, 2.45f, 1e-4f);
    // The bronze disc faces along z: its depth is its thickness while at
    // rest, and at the swing's peak (sin(5.5 t) = 1) it tilts by 0.14 rad.
    const auto disc_depth = [](uint8_t flags, float time) {
        MeshBatch b;
        emit_quest_world_props(b, nullptr, snap_with(flags), ArenaId::BiomeIsland, time);
        float depth = 0.0f;
        for (const GpuVertex& v : b.vertices)
            if (colour_of(v) == kBronze) depth = std::max(depth, std::fabs(v.pos[2] - kDevice.z));
        return depth;
    };
    // 5.5 * pi / 11 = pi / 2, so the sine is exactly at its peak at this time.
    const float peak = kPi / 11.0f;
    // An unstruck gong must stay still at the very moment when a struck one swings furthest, and a
    // struck one starts from rest at time 0.
    EXPECT_NEAR(disc_depth(kPropGong, peak), 0.045f, 1e-4f);
    EXPECT_NEAR(disc_depth(kGongStruck, 0.0f), 0.045f, 1e-4f);
    // The tilted rim adds its radius's share to that of the half thickness: 0.78 * sin 0.14 +
    // 0.045 * cos 0.14 is about 0.109 + 0.045 = 0.153.
    EXPECT_NEAR(disc_depth(kGongStruck, peak), 0.78f * std::sin(0.14f) + 0.045f * std::cos(0.14f), 1e-3f);
}

TEST(QuestWorldProps, ANonFiniteAnchorLeavesItsPieceOutWhole) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const size_t camp = draw(snap_with(0x3F), ArenaId::BiomeIsland, 1.0f).camp;
    struct Case {
        const char* name;
        Vec3 camp, device;
        ArenaId arena;
        bool camp_drawn, device_drawn;
        size_t lights;
    };
    // On the island the full set has two lights, so losing either anchor leaves one. A bad gong
    // anchor also removes the gate and its light, although the gate's own position is finite: the
    // two are drawn together or not at all.
    const Case cases[] = {
        {"camp at NaN", {nan, 0, 0}, kDevice, ArenaId::BiomeIsland, false, true, 1},
        {"camp at infinity", {0, 0, -inf}, kDevice, ArenaId::BiomeIsland, false, true, 1},
        {"gong at NaN: no gate either", kCamp, {0, nan, 0}, ArenaId::BiomeIsland, true, false, 1},
        {"lantern at infinity", kCamp, {inf, 0, 0}, ArenaId::GraveyardHub, true, false, 1},
    };
    for (const Case& c : cases) {
        const Drawn d = draw(snap_with(kCampLit | kGongStruck | kPropLantern, c.camp, c.device), c.arena, 1.0f);
        EXPECT_EQ(d.camp, c.camp_drawn ? camp : 0u) << c.name;
        EXPECT_EQ(d.device > 0, c.device_drawn) << c.name;
        EXPECT_EQ(d.gate > 0, c.device_drawn && c.arena == ArenaId::BiomeIsland) << c.name;
        // A NaN position fails every distance comparison and ends up in other, so this line would
        // catch it along with the finite check inside draw().
        EXPECT_EQ(d.other, 0u) << c.name;
        EXPECT_EQ(d.lights, c.lights) << c.name;
    }
    // A non-finite clock stands the swings still instead of drawing NaN.
    const Drawn still = draw(snap_with(0x1F), ArenaId::BiomeIsland, nan);
    EXPECT_GT(still.device, 0u);
}

TEST(QuestWorldProps, Goldens) {
    struct Case {
        const char* name;
        uint8_t flags;
        ArenaId arena;
        float time;
        uint64_t digest;
    };
    // The times avoid the rest pose: at 0.7 the gong's sine is about -0.65, so the digest covers a
    // tilted disc as well as the raised gate. Lights are not part of the digest.
    const Case cases[] = {
        {"lit camp", kCampLit, ArenaId::GraveyardHub, 1.25f, 0x4ffd8a3ab6deb51eull},
        {"struck gong and gate", kGongStruck, ArenaId::BiomeIsland, 0.7f, 0x60ac3e973833fa71ull},
        {"lantern", kPropLantern, ArenaId::DungeonEarth, 1.3f, 0x7ab3039bd6bd9649ull},
    };
    for (const Case& c : cases) {
        MeshBatch b;
        emit_quest_world_props(b, nullptr, snap_with(c.flags), c.arena, c.time);
        EXPECT_EQ(mesh_test::vertex_digest(b.vertices), c.digest) << c.name << std::hex << " 0x"
                                                                   << mesh_test::vertex_digest(b.vertices);
    }
}

}  // namespace
}  // namespace tw::quest_world_props_test
