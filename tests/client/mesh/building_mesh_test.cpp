// The procedural building mesh: construction stages, the sign's conditions
// and the dynamic-only shortcut, charring and measures, the bell frame, the
// market stall's strips, construction sites and scaffolding, the scope
// depths after every builder, and each builder's emitted bytes.
#include "client/mesh/buildings/building_mesh.h"

#include "client/mesh/batch/bevel_blocks.h"
#include "client/mesh/buildings/building_furniture.h"
#include "client/mesh/buildings/building_mesh_parts.h"
#include "client/mesh/buildings/building_walls.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "tests/client/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace tw::procgen {
namespace {

using building_detail::BuildingMeasures;
using building_detail::BuildingPalette;
using mesh_test::kBoxVerts;
using mesh_test::vertex_digest;

constexpr Vec3 kAt{12.0f, 3.0f, -7.0f};

BuildingSpec tavern() { return make_starter_tavern_spec(kAt, 1.25f); }

BuildingSpec one_wing(uint8_t style, uint8_t construction) {
    BuildingSpec s;
    s.style = style;
    s.origin = kAt;
    s.yaw = 0.4f;
    s.half_width = 3.0f;
    s.half_depth = 2.5f;
    s.variant_seed = 321;
    s.damage.build_progress = construction;
    return s;
}

std::vector<GpuVertex> building_verts(const BuildingSpec& s, uint8_t mode = 0, int32_t depth = 0) {
    MeshBatch b;
    b.filter_mode = mode;
    b.dynamic_scope_depth = depth;
    emit_building(b, s);
    return b.vertices;
}

float top_y(const std::vector<GpuVertex>& v) {
    float y = -1e9f;
    for (const GpuVertex& g : v) y = std::max(y, g.pos[1]);
    return y;
}

size_t tris_with_material(const std::vector<GpuVertex>& v, float m) {
    size_t n = 0;
    for (size_t i = 0; i < v.size(); i += 3)
        if (v[i].col[3] == m) ++n;
    return n;
}

size_t open_tube(int segs) {
    MeshBatch b;
    b.add_local_tube(Transform{}, {0, 0, 0}, {0, 1, 0}, 0.1f, 0.1f, {1, 1, 1}, segs, 4.0f, 0.0f, false);
    return b.vertices.size();
}

TEST(BuildingMesh, ConstructionStagePerProgress) {
    struct Row {
        uint8_t construction;
        BuildingStage stage;
    };
    const Row rows[] = {{0, BuildingStage::Foundations},  {51, BuildingStage::Foundations},
                        {52, BuildingStage::Frame},        {140, BuildingStage::Frame},
                        {141, BuildingStage::Walls},       {203, BuildingStage::Walls},
                        {204, BuildingStage::Finished},    {255, BuildingStage::Finished}};
    for (const Row& r : rows) EXPECT_EQ(building_stage(r.construction), r.stage) << int(r.construction);
}

// Stage 0: the foundation rises with the progress (at least 0.28 of F), the
// stakes stand 0.42 m above it. F is the spec's foundation height, raised
// to 0.48 m and cut to 0.34 of the storey height (3.5 m here: 1.19 m).
TEST(BuildingMesh, StakedPlotRisesWithProgress) {
    struct Row {
        float foundation;
        uint8_t construction;
        float F;
    };
    const Row rows[] = {{0.72f, 0, 0.72f},  {0.72f, 26, 0.72f}, {0.72f, 51, 0.72f}, {0.3f, 0, 0.48f},
                        {0.3f, 51, 0.48f},  {0.48f, 51, 0.48f}, {2.0f, 51, 1.19f},  {1.19f, 26, 1.19f}};
    for (const Row& r : rows) {
        BuildingSpec s = one_wing(3, r.construction);
        s.yaw = 0.0f;
        s.origin = {};
        s.foundation_height = r.foundation;
        EXPECT_FLOAT_EQ(building_detail::building_measures(s).foundation_height, r.F) << r.foundation;
        const float rise = std::max(static_cast<float>(r.construction) / 51.0f, 0.28f);
        EXPECT_NEAR(top_y(building_verts(s)), rise * r.F + 0.42f, 1e-5f) << r.foundation << " " << int(r.construction);
    }
}

// Stage 1: the top plates appear once (construction - 52) / 88 exceeds 0.35.
TEST(BuildingMesh, FramePlatesFrom83) {
    const size_t without = building_verts(one_wing(3, 82)).size();
    const size_t with = building_verts(one_wing(3, 83)).size();
    EXPECT_EQ(with - without, 4 * kBoxVerts);
    // At 52 the frame stands 0.62 of the way from F (0.72 m) to H (3.5 m storeys).
    BuildingSpec s = one_wing(3, 52);
    s.yaw = 0.0f;
    s.origin = {};
    const float h = 0.72f + (3.5f - 0.72f) * 0.62f;
    EXPECT_NEAR(top_y(building_verts(s)), h + 0.35f, 1e-5f);  // the scaffold poles' tops
}

TEST(BuildingMesh, MarketStallStripsPerWidth) {
    struct Row {
        float half_width;
        int strips;
    };
    // 1.26 gives 1, raised to 3; 2.6 gives 5.47 -> 5; 8.42 gives 8, capped at 6.
    const Row rows[] = {{0.6f, 3}, {1.9f, 4}, {2.6f, 5}, {4.0f, 6}};
    for (const Row& r : rows) {
        EXPECT_EQ(building_detail::market_stall_strips(r.half_width), r.strips) << r.half_width;
        BuildingSpec s = one_wing(building_detail::kStyleMarketStall, 255);
        s.half_width = r.half_width;
        // Each strip: two up-facing halves of two triangles in the cloth's
        // wind class (8 + 300 + 0.95), each with its underside.
        const auto v = building_verts(s);
        EXPECT_EQ(tris_with_material(v, 308.95f), size_t(4 * r.strips)) << r.half_width;
        EXPECT_EQ(tris_with_material(v, 8.88f), size_t(4 * r.strips)) << r.half_width;
        for (size_t i = 0; i < v.size(); i += 3) {
            if (v[i].col[3] == 308.95f) EXPECT_GT(v[i].normal[1], 0.0f);
            if (v[i].col[3] == 8.88f) EXPECT_LT(v[i].normal[1], 0.0f);
        }
    }
}

TEST(BuildingMesh, BellFrameIsSquareBySmallerSide) {
    BuildingSpec wide = one_wing(building_detail::kStyleBellFrame, 255);
    wide.half_width = 3.0f;
    wide.half_depth = 1.5f;
    BuildingSpec square = wide;
    square.half_width = 1.5f;
    BuildingSpec deep = wide;
    deep.half_width = 1.5f;
    deep.half_depth = 3.0f;
    EXPECT_EQ(vertex_digest(building_verts(wide)), vertex_digest(building_verts(square)));
    EXPECT_EQ(vertex_digest(building_verts(deep)), vertex_digest(building_verts(square)));
}

TEST(BuildingMesh, SignboardConditions) {
    struct Row {
        const char* what;
        std::function<void(BuildingSpec&)> change;
        bool sign;
    };
    const Row rows[] = {
        {"finished tavern", [](BuildingSpec&) {}, true},
        {"derelict shell", [](BuildingSpec& s) { s.condition = 2; }, false},
        {"ruin kind 12", [](BuildingSpec& s) { s.style = 12; }, false},
        {"ruin kind 14", [](BuildingSpec& s) { s.style = 14; }, false},
        {"stall", [](BuildingSpec& s) { s.style = 5; }, false},
        {"bell frame", [](BuildingSpec& s) { s.style = 11; }, false},
        {"no sign", [](BuildingSpec& s) { s.signboard = 0; }, false},
        {"walls stage", [](BuildingSpec& s) { s.damage.build_progress = 203; }, false},
        {"just finished", [](BuildingSpec& s) { s.damage.build_progress = 204; }, true},
        {"bare frame", [](BuildingSpec& s) { s.condition = 0; }, false},
        {"bare frame unfinished", [](BuildingSpec& s) { s.condition = 0; s.damage.build_progress = 250; }, true},
        {"sign wall destroyed", [](BuildingSpec& s) { s.damage.part_levels &= ~3u; }, false},
        {"sign wall damaged", [](BuildingSpec& s) { s.damage.part_levels &= ~2u; }, true},
        {"two wings, slot 0 destroyed",
         [](BuildingSpec& s) { s.wing_layout = 1; s.damage.part_levels &= ~3u; }, true},
        {"two wings, slot 12 destroyed",
         [](BuildingSpec& s) { s.wing_layout = 1; s.damage.part_levels &= ~(3u << 24); }, false},
    };
    for (const Row& r : rows) {
        BuildingSpec s = tavern();
        r.change(s);
        const ResolvedBuildingWings w = resolve_building_wings_fixed(s);
        EXPECT_EQ(building_detail::should_emit_signboard_resolved(s, w), r.sign) << r.what;
    }
}

// In mode 2 with no dynamic scope open only the swinging sign: two chains,
// the board (a block with its bottom) and the emblem box.
TEST(BuildingMesh, DynamicOnlyShortcut) {
    const size_t swing = 2 * open_tube(4) + 36 + kBoxVerts;
    const auto only = building_verts(tavern(), 2, 0);
    EXPECT_EQ(only.size(), swing);
    const auto whole = building_verts(tavern(), 2, 1);
    EXPECT_GT(whole.size(), swing);
    EXPECT_EQ(building_verts(tavern(), 0, 0).size(), whole.size());
    // The sign swings with the clock.
    BuildingSpec later = tavern();
    later.anim_time += 0.7f;
    EXPECT_NE(vertex_digest(building_verts(later, 2, 0)), vertex_digest(only));

    BuildingSpec stall = one_wing(5, 255), bell = one_wing(11, 255), site = tavern(), plain = tavern();
    site.damage.build_progress = 100;
    plain.signboard = 0;
    for (const BuildingSpec& s : {stall, bell, site, plain}) EXPECT_TRUE(building_verts(s, 2, 0).empty());
}

TEST(BuildingMesh, ScopeDepthsUnchangedAfterEveryBuilder) {
    BuildingSpec stall = one_wing(5, 255), bell = one_wing(11, 255), bare = tavern(), stage0 = tavern(),
                 stage1 = tavern();
    bare.condition = 0;
    stage0.damage.build_progress = 10;
    stage1.damage.build_progress = 120;
    for (const BuildingSpec& s : {tavern(), stall, bell, bare, stage0, stage1}) {
        for (const uint8_t mode : {0, 2, 3})
            for (const int32_t depth : {0, 2}) {
                MeshBatch b;
                b.filter_mode = mode;
                b.dynamic_scope_depth = depth;
                b.destructible_scope_depth = 1;
                emit_building(b, s);
                EXPECT_EQ(b.dynamic_scope_depth, depth);
                EXPECT_EQ(b.destructible_scope_depth, 1);
            }
    }
    MeshBatch b;
    b.dynamic_scope_depth = 3;
    emit_smithy_anvil_and_barrel(b, kAt, 0.3f, BuildingMatCodes{});
    emit_trestle_table(b, kAt, 0.3f, 0.6f, 0.4f, {0.3f, 0.2f, 0.1f}, BuildingMatCodes{}, 7, true);
    EXPECT_EQ(b.dynamic_scope_depth, 3);
}

TEST(BuildingMesh, DynamicScopeGuardLowersOnThrow) {
    MeshBatch b;
    b.dynamic_scope_depth = 1;
    try {
        const ScopedDynamicScope scope(b);
        EXPECT_EQ(b.dynamic_scope_depth, 2);
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(b.dynamic_scope_depth, 1);
    b.dynamic_scope_depth = 0;
    {
        const ScopedDynamicScope scope(b);
        b.dynamic_scope_depth = -5;  // someone lowered it below: not below 0
    }
    EXPECT_EQ(b.dynamic_scope_depth, 0);
}

TEST(BuildingMesh, FullBurnBlackensEverythingButIron) {
    BuildingSpec s = tavern();
    s.weathering = 0.0f;
    s.damage.weathering_byte = 255;
    const BuildingPalette burnt = building_detail::building_palette(s);
    s.damage.weathering_byte = 0;
    const BuildingPalette whole = building_detail::building_palette(s);
    const Vec3 ch{0.08f, 0.06f, 0.05f};
    for (const auto& [b, w] : {std::pair{burnt.stone, whole.stone}, std::pair{burnt.wall, whole.wall},
                               std::pair{burnt.beam, whole.beam}, std::pair{burnt.timber, whole.timber},
                               std::pair{burnt.roof, whole.roof}}) {
        EXPECT_NEAR(b.x, 0.18f * w.x + 0.82f * ch.x, 1e-6f);
        EXPECT_NEAR(b.y, 0.18f * w.y + 0.82f * ch.y, 1e-6f);
        EXPECT_NEAR(b.z, 0.18f * w.z + 0.82f * ch.z, 1e-6f);
    }
    EXPECT_EQ(burnt.iron.x, whole.iron.x);
    // A derelict building's windows are dark.
    s.condition = 2;
    EXPECT_FLOAT_EQ(building_detail::building_palette(s).glow.x, 0.10f);
}

// The charring dims the window colour whatever it starts as: the lamp-lit
// glow of a standing building and the dark panes of a derelict one.
TEST(BuildingMesh, CharringDimsTheWindowsOfStandingAndDerelictBuildings) {
    const Vec3 charred{0.12f, 0.09f, 0.08f}, dark{0.10f, 0.12f, 0.14f};
    struct Case {
        uint8_t condition;
        uint8_t burn;
    };
    for (const Case c : {Case{1, 0}, Case{1, 255}, Case{1, 128}, Case{2, 0}, Case{2, 255}, Case{2, 128}}) {
        BuildingSpec s = tavern();
        s.condition = c.condition;
        s.damage.weathering_byte = c.burn;
        const float k = 0.88f + 0.12f * sin_f(5.2f * s.anim_time + 0.7f * static_cast<float>(s.variant_seed));
        Vec3 want = c.condition == 2 ? dark : Vec3{0.96f, 0.64f, 0.24f} * k;
        const float ch = static_cast<float>(c.burn) / 255.0f;
        if (ch > 0.001f) want = want + (charred - want) * (0.85f * ch);
        const Vec3 glow = building_detail::building_palette(s).glow;
        EXPECT_NEAR(glow.x, want.x, 1e-6f) << int(c.condition) << " " << int(c.burn);
        EXPECT_NEAR(glow.y, want.y, 1e-6f) << int(c.condition) << " " << int(c.burn);
        EXPECT_NEAR(glow.z, want.z, 1e-6f) << int(c.condition) << " " << int(c.burn);
    }
}

TEST(BuildingMesh, DerivedMeasures) {
    BuildingSpec s = tavern();
    s.storey_height = 3.0f;
    s.door_height = 2.0f;
    s.door_half_width = 0.5f;
    s.wall_half_thickness = 0.6f;
    BuildingMeasures m = building_detail::building_measures(s);
    EXPECT_FLOAT_EQ(m.storey_height, 3.15f);
    EXPECT_FLOAT_EQ(m.door_height, 2.18f);
    EXPECT_FLOAT_EQ(m.door_half_width, 0.72f);
    EXPECT_FLOAT_EQ(m.wall_thickness, 0.45f);
    s.door_height = 3.5f;
    m = building_detail::building_measures(s);
    EXPECT_FLOAT_EQ(m.door_height, 3.15f - 0.42f);
}

TEST(BuildingMesh, ScaffoldingLevels) {
    ResolvedBuildingWing w;
    w.center_x = 0.5f;
    w.half_x = 2.0f;
    w.half_z = 1.5f;
    auto scaffold = [&](float h, bool one_side) {
        MeshBatch b;
        building_detail::emit_wing_construction_scaffolding(b, Transform{}, w, h, one_side, {0.3f, 0.2f, 0.1f},
                                                            BuildingMatCodes{});
        return b.vertices;
    };
    EXPECT_TRUE(scaffold(0.79f, false).empty());
    const size_t pole_and_lashing = open_tube(5) + mesh_test::tube_verts(6);
    EXPECT_EQ(scaffold(1.0f, false).size(), 4 * pole_and_lashing);  // no deck: 0.65 <= 0.85
    EXPECT_EQ(scaffold(1.0f, true).size(), 2 * pole_and_lashing);
    const auto tall = scaffold(5.0f, false);
    // Decks (box material 4.94) at 1.92 and 4.55 on both sides.
    float lo = 1e9f, hi = -1e9f;
    for (const GpuVertex& g : tall)
        if (g.col[3] == 4.94f && g.normal[1] > 0.99f) lo = std::min(lo, g.pos[1]), hi = std::max(hi, g.pos[1]);
    EXPECT_NEAR(lo, 1.92f + 0.03f, 1e-5f);
    EXPECT_NEAR(hi, 4.55f + 0.03f, 1e-5f);
    EXPECT_LT(scaffold(5.0f, true).size(), tall.size());
}

TEST(BuildingMesh, PlanksTreadsAndMerlonsPerLength) {
    struct Row {
        float length;
        int count;
    };
    // Inner half widths: 4.2 m inside gives 5.38 -> 5; 1.8 m gives 2.31, raised
    // to 4; 9 m gives 11.54 -> 12, capped at 10.
    for (const Row& r : {Row{2.1f, 5}, Row{0.9f, 4}, Row{4.5f, 10}})
        EXPECT_EQ(building_detail::floor_plank_count(r.length), r.count) << r.length;
    // Storey heights: 3.3 gives 12 treads, 3.15 gives 11, 3.9 gives 13.93 -> 14, capped at 13.
    for (const Row& r : {Row{3.3f, 12}, Row{3.15f, 11}, Row{3.9f, 13}})
        EXPECT_EQ(building_detail::stair_tread_count(r.length), r.count) << r.length;
    // A 6.2 m parapet edge gets 4 merlons; a short one at least 2.
    for (const Row& r : {Row{6.2f, 4}, Row{1.0f, 2}, Row{7.0f, 5}})
        EXPECT_EQ(building_detail::parapet_merlons(r.length), r.count) << r.length;
}

// A stone span lays one course per 0.52 m of height, never fewer than two.
TEST(BuildingMesh, StoneSpanCoursesByHeight) {
    using namespace building_detail;
    const WallColours colours{{0.4f, 0.3f, 0.2f}, {0.8f, 0.8f, 0.7f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, {1, 1, 0}};
    const BuildingMatCodes codes;
    struct Row {
        float height;
        int courses;
    };
    // 0.6 m rounds to 1 course, raised to 2; 1.0 m gives 1.92 -> 2; 2.6 m gives 5.
    for (const Row& r : {Row{0.6f, 2}, Row{1.0f, 2}, Row{2.6f, 5}}) {
        const WallSpan span{{-1.5f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f}, 0.2f, 0.2f + r.height, 0.3f, {0.0f, 0.0f, 1.0f}};
        MeshBatch styled, run;
        emit_wall_span_styled(styled, Transform{}, span, kWallStyleStone, false, colours, codes, false, 77);
        emit_coursed_stone_run(run, Transform{}, span.a, span.b, span.y0, r.height, span.thickness, r.courses,
                               colours.masonry, codes.code[kMatCodeMasonry], 77u, 1.32f);
        ASSERT_FALSE(run.vertices.empty()) << r.height;
        EXPECT_EQ(vertex_digest(styled.vertices), vertex_digest(run.vertices)) << r.height;
    }
}

// A log span's course i is timber x (0.88 + 0.22 u_i) x 1.18 in that order
// (u_i the course's hash), its top face a further x 1.05.
TEST(BuildingMesh, LogCourseShadesInTheirOrder) {
    using namespace building_detail;
    const WallColours colours{{0.23f, 0.15f, 0.09f}, {0.8f, 0.8f, 0.7f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, {1, 1, 0}};
    const WallSpan span{{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, 2.8f, 0.3f, {0.0f, 0.0f, 1.0f}};
    for (const uint32_t seed : {7u, 1601u, 40961u}) {
        MeshBatch b;
        emit_wall_span_styled(b, Transform{}, span, kWallStyleLogs, false, colours, BuildingMatCodes{}, false, seed);
        const int courses = 5;  // 2.8 / 0.56
        ASSERT_GE(b.vertices.size(), static_cast<size_t>(courses) * 30u);
        for (int i = 0; i < courses; ++i) {
            const float u = unit_hash(seed, 0x5384540Fu + static_cast<uint32_t>(i) * 0x9E3779B9u);
            const Vec3 want = colours.timber * (0.88f + 0.22f * u) * 1.18f * 1.05f;
            const GpuVertex& top = b.vertices[static_cast<size_t>(i) * 30u];  // a block's first face is its top
            EXPECT_EQ(top.col[0], want.x) << seed << " course " << i;
            EXPECT_EQ(top.col[1], want.y) << seed << " course " << i;
            EXPECT_EQ(top.col[2], want.z) << seed << " course " << i;
        }
    }
}

// Every piece of a building adds its occlusion fraction to its band: none,
// the floor around a stairwell included, is drawn at the bare band value
// (which the lit shader would take as full occlusion, nearly black).
TEST(BuildingMesh, EveryPieceCarriesItsOcclusion) {
    BuildingSpec tower = one_wing(8, 255);  // flat roof: a stair up to the stone deck
    tower.storeys = 2;
    const struct {
        const char* what;
        BuildingSpec spec;
    } rows[] = {{"tavern", tavern()}, {"townhouse", make_starter_townhouse_spec(kAt, 2.0f)}, {"watchtower", tower}};
    for (const auto& r : rows) {
        const std::vector<GpuVertex> v = building_verts(r.spec);
        ASSERT_FALSE(v.empty()) << r.what;
        size_t bare = 0;
        for (const GpuVertex& g : v)
            if (g.col[3] >= 2.0f && std::fmod(g.col[3], 2.0f) < 0.05f) ++bare;
        EXPECT_EQ(bare, 0u) << r.what;
    }
}

// Any damage, fire, unfinished construction or burn switches the door-side
// walls to the condition emitter.
TEST(BuildingMesh, DoorWallsPristineOnlyWhenWhole) {
    struct Row {
        const char* what;
        std::function<void(BuildingSpec&)> change;
        bool pristine;
    };
    const Row rows[] = {
        {"whole", [](BuildingSpec&) {}, true},
        {"a chimney crack", [](BuildingSpec& s) { s.damage.part_levels &= ~(1u << 30); }, false},
        {"one part burning", [](BuildingSpec& s) { s.damage.burning_mask = 1u << 14; }, false},
        {"unfinished", [](BuildingSpec& s) { s.damage.build_progress = 254; }, false},
        {"burn level", [](BuildingSpec& s) { s.damage.weathering_byte = 1; }, false},
    };
    for (const Row& r : rows) {
        BuildingSpec s = tavern();
        r.change(s);
        EXPECT_EQ(building_detail::building_pristine(s), r.pristine) << r.what;
    }
    // The door part burning while whole changes nothing but the door-side
    // walls, and those it does change.
    BuildingSpec burning = tavern();
    burning.damage.burning_mask = 1u << kPartMainDoor;
    EXPECT_NE(vertex_digest(building_verts(burning)), vertex_digest(building_verts(tavern())));
}

size_t count_colour(const std::vector<GpuVertex>& v, const Vec3& c) {
    size_t n = 0;
    for (const GpuVertex& g : v)
        if (g.col[0] == c.x && g.col[1] == c.y && g.col[2] == c.z) ++n;
    return n;
}

TEST(BuildingMesh, ChimneyPotsByLevel) {
    const Vec3 terracotta{0.52f, 0.31f, 0.22f};
    const size_t pot = open_tube(6);
    struct Row {
        uint8_t level;
        size_t pots;
    };
    for (const Row& r : {Row{3, 2}, Row{2, 1}, Row{1, 0}, Row{0, 0}}) {
        BuildingSpec s = tavern();
        s.damage.part_levels = (s.damage.part_levels & ~(3u << 30)) | (uint32_t(r.level) << 30);
        EXPECT_EQ(count_colour(building_verts(s), terracotta), r.pots * pot) << int(r.level);
    }
}

// Covering courses: 204 lays the lowest, 221 two, 238 and 255 all three.
TEST(BuildingMesh, RoofCoursesFollowConstruction) {
    auto courses = [](uint8_t construction) {
        BuildingSpec s = tavern();
        s.damage.build_progress = construction;
        s.porch_style = 0;
        return tris_with_material(building_verts(s), 36.94f);
    };
    const size_t per_course = 2 * 2;  // two slopes of two triangles
    EXPECT_EQ(courses(204), per_course);
    EXPECT_EQ(courses(221), 2 * per_course);
    EXPECT_EQ(courses(238), 3 * per_course);
    EXPECT_EQ(courses(255), 3 * per_course);
    EXPECT_EQ(courses(203), 0u);  // the walls stage: rafters only
}

// Candles (one glow colour): three per chandelier, one on the laid table.
TEST(BuildingMesh, InnFurnishingByStateAndKind) {
    const Vec3 candle{1.0f, 0.74f, 0.28f};
    struct Row {
        const char* what;
        std::function<void(BuildingSpec&)> change;
        size_t candles;
    };
    const Row rows[] = {
        {"two-storey inn", [](BuildingSpec&) {}, 7},
        {"derelict inn", [](BuildingSpec& s) { s.condition = 2; }, 0},
        {"one storey", [](BuildingSpec& s) { s.storeys = 1; }, 3},
        {"upper floor destroyed", [](BuildingSpec& s) { s.damage.part_levels &= ~(3u << 18); }, 3},
        {"smithy", [](BuildingSpec& s) { s.style = 6; }, 3},
        {"no interior", [](BuildingSpec& s) { s.interior_stairs = 0; }, 0},
    };
    for (const Row& r : rows) {
        BuildingSpec s = tavern();
        r.change(s);
        EXPECT_EQ(count_colour(building_verts(s), candle), r.candles * kBoxVerts) << r.what;
    }
}

TEST(BuildingMesh, Goldens) {
    BuildingSpec stall = one_wing(5, 255), bell = one_wing(11, 255), bare = tavern(), stage0 = tavern(),
                 stage1 = tavern();
    bare.condition = 0;
    stage0.damage.build_progress = 20;
    stage0.plinth_height = 0.6f;
    stage1.damage.build_progress = 120;
    stall.accent_color = {0.6f, 0.2f, 0.2f};
    struct Row {
        const char* what;
        BuildingSpec spec;
        uint64_t digest;
    };
    BuildingSpec refuge = make_pirate_refuge_inn_spec(kAt, 0.5f), townhouse = make_starter_townhouse_spec(kAt, 2.0f);
    BuildingSpec gate = one_wing(9, 255), flat = one_wing(8, 255), hipped = one_wing(4, 255), loom = one_wing(7, 255),
                 forge = one_wing(6, 255), walls = tavern(), battered = tavern();
    gate.wing_layout = 5;
    gate.storeys = 2;
    flat.storeys = 2;
    forge.storeys = 2;
    walls.damage.build_progress = 170;
    battered.damage.part_levels = 0x9C63A5B1u;
    battered.damage.burning_mask = 0x0A05;
    battered.damage.weathering_byte = 90;
    const Row rows[] = {
        {"refuge inn", refuge, 4573973900484358637u}, {"townhouse", townhouse, 12851706781562028701u}, {"gatehouse", gate, 2844238657663601993u}, {"flat roof", flat, 12083276893104129037u},
        {"hipped", hipped, 9631215952412162561u}, {"loom", loom, 10233104225250879289u}, {"master forge", forge, 9700087362155875453u}, {"walls stage", walls, 2222409381075615781u},
        {"battered", battered, 9305562619009392649u},
        {"stall", stall, 10861145307173650853u}, {"bell", bell, 4611343074413770597u}, {"bare frame", bare, 11798766840177551185u}, {"plot", stage0, 12116436511021323125u}, {"frame", stage1, 135903166959666085u},
        {"sign", tavern(), 8621103156393270621u},
    };
    for (const Row& r : rows) EXPECT_EQ(vertex_digest(building_verts(r.spec)), r.digest) << r.what;
}

}  // namespace
}  // namespace tw::procgen

namespace tw::procgen {
namespace {

// A cone roof stands at least 2.6 m over its eaves however small the wing;
// a wide wing's cone rises with its radius. The finial tops it by 0.65 m.
TEST(BuildingMesh, ConeRoofHeightHasAFloor) {
    auto top_over_eaves = [](float half) {
        BuildingSpec s = one_wing(0, 255);
        s.roof_style = building_detail::kRoofCone;
        s.half_width = half;
        s.half_depth = half;
        s.porch_style = 0;
        return top_y(building_verts(s)) - kAt.y;
    };
    const float small = top_over_eaves(1.0f), smaller = top_over_eaves(0.8f), wide = top_over_eaves(3.0f);
    constexpr float kEaves = 3.5f, kFinial = 0.65f;  // one storey
    EXPECT_FLOAT_EQ(small, kEaves + 2.6f + kFinial);
    EXPECT_EQ(smaller, small) << "both at the floor";
    const float wide_radius = 0.82f * std::sqrt(18.0f) + 0.32f;
    EXPECT_NEAR(wide, kEaves + 1.15f * wide_radius + kFinial, 1e-4f);
}

}  // namespace
}  // namespace tw::procgen

namespace tw::procgen {
namespace {

constexpr Vec3 kTerracotta{0.52f, 0.31f, 0.22f};
constexpr float kDormerCheeks = 44.93f;  // masonry + 0.93: the dormer cheeks, and wall pieces

// Dormer cheek boxes (12 triangles each) over the same building without dormers.
size_t dormers_drawn(const BuildingSpec& s) {
    BuildingSpec bare = s;
    bare.dormers = 0;
    return (tris_with_material(building_verts(s), kDormerCheeks) -
            tris_with_material(building_verts(bare), kDormerCheeks)) / 12;
}
size_t chimney_pots_drawn(const BuildingSpec& s) {
    size_t n = 0;
    for (const GpuVertex& g : building_verts(s))
        if (g.col[0] == kTerracotta.x && g.col[1] == kTerracotta.y && g.col[2] == kTerracotta.z) ++n;
    return n / open_tube(6);
}

// The first wing carries the spec's dormers (at most four, each needing its
// slope's roof half) and chimneys (at most two, two pots each when whole);
// no dormer on a derelict building, none before the covering is whole.
TEST(BuildingMesh, DormersAndChimneysComeFromTheSpec) {
    struct Row {
        const char* what;
        uint8_t dormers, chimneys;
        std::function<void(BuildingSpec&)> change;
        size_t dormers_drawn, pots;
    };
    const auto none = [](BuildingSpec&) {};
    const auto roof_half_gone = [](BuildingSpec& s) { s.damage.part_levels &= ~(3u << (2 * kPartRoofSecondHalf)); };
    const Row rows[] = {
        {"none", 0, 0, none, 0, 0},
        {"one each", 1, 1, none, 1, 2},
        {"tavern", 2, 1, none, 2, 2},
        {"smithy", 0, 2, none, 0, 4},
        {"three dormers", 3, 2, none, 3, 4},
        {"four dormers", 4, 1, none, 4, 2},
        {"too many", 9, 7, none, 4, 4},
        {"second slope gone", 4, 1, roof_half_gone, 2, 2},
        {"derelict", 2, 1, [](BuildingSpec& s) { s.condition = building_detail::kShellDerelict; }, 0, 2},
        {"one course laid", 2, 1, [](BuildingSpec& s) { s.damage.build_progress = 204; }, 0, 2},
    };
    for (const Row& r : rows) {
        BuildingSpec s = tavern();
        s.dormers = r.dormers;
        s.chimneys = r.chimneys;
        r.change(s);
        EXPECT_EQ(dormers_drawn(s), r.dormers_drawn) << r.what;
        EXPECT_EQ(chimney_pots_drawn(s), r.pots) << r.what;
    }
}

// A roofless ruin keeps its walls and loses its roof with its dormers and
// chimneys; a cut-down ruin also loses the storeys above one or two.
TEST(BuildingMesh, RuinStateTakesTheRoofAndCutsStoreys) {
    BuildingSpec s = one_wing(3, 255);
    s.yaw = 0.0f;
    s.origin = {};
    s.storeys = 3;
    s.storey_height = 3.3f;
    s.signboard = 0;
    s.porch_style = 0;
    // Under a cut the floor above is still laid with the stair's guard rail,
    // 0.94 m over it.
    const float H = 3.3f, kRoofRise = 1.0f, kGuard = 0.95f;
    struct Row {
        uint8_t ruin;
        float top_min, top_max;
        size_t pots;
    };
    const Row rows[] = {{kRuinRoofed, 3 * H + kRoofRise, 99.0f, 2},
                        {kRuinRoofless, 3 * H - 0.2f, 3 * H + 0.2f, 0},
                        {kRuinCutToOneStorey, H - 0.2f, H + kGuard, 0},
                        {kRuinCutToTwoStoreys, 2 * H - 0.2f, 2 * H + kGuard, 0}};
    for (const Row& r : rows) {
        s.ruin_state = r.ruin;
        const float top = top_y(building_verts(s));
        EXPECT_GE(top, r.top_min) << int(r.ruin);
        EXPECT_LE(top, r.top_max) << int(r.ruin);
        EXPECT_EQ(chimney_pots_drawn(s), r.pots) << int(r.ruin);
        EXPECT_EQ(dormers_drawn(s), r.ruin == kRuinRoofed ? 2u : 0u) << int(r.ruin);
    }
    // A two-storey building cut to two storeys keeps both.
    s.storeys = 2;
    s.ruin_state = kRuinCutToTwoStoreys;
    const size_t cut = building_verts(s).size();
    s.ruin_state = kRuinRoofless;
    EXPECT_EQ(building_verts(s).size(), cut);
    // A gatehouse ruin has no merlons; the bell frame and the stall lose
    // their roofs only when roofless.
    BuildingSpec gate = one_wing(9, 255), bell = one_wing(11, 255), stall = one_wing(5, 255);
    gate.wing_layout = 5;
    gate.storeys = 2;
    const size_t gate_whole = building_verts(gate).size();
    gate.ruin_state = kRuinCutToTwoStoreys;
    EXPECT_LT(building_verts(gate).size(), gate_whole);
    for (BuildingSpec* b : {&bell, &stall}) {
        const size_t whole = building_verts(*b).size();
        b->ruin_state = kRuinCutToOneStorey;
        EXPECT_EQ(building_verts(*b).size(), whole);
        b->ruin_state = kRuinRoofless;
        EXPECT_LT(building_verts(*b).size(), whole);
    }
}

// The hub's fixed buildings as their records lay them out: the tavern has
// two dormers and a chimney, the smithy two chimneys and no dormer, the
// townhouse one chimney and no dormer; all stand on a 0.72 m foundation.
TEST(BuildingMesh, HubBuildingsCarryTheirOwnDormersAndChimneys) {
    struct Row {
        uint8_t kind;
        size_t dormers, pots;
    };
    for (const Row& r : {Row{240, 2, 2}, Row{241, 0, 4}, Row{242, 0, 2}}) {
        DestructibleBuildingNet net;
        net.kind = r.kind;
        net.position = kAt;
        net.destructible_value = 0xFFFFFFFFu;
        net.destructible_byte = 255;
        const BuildingSpec s = make_destructible_building_spec(net, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 7, 0);
        EXPECT_EQ(dormers_drawn(s), r.dormers) << int(r.kind);
        EXPECT_EQ(chimney_pots_drawn(s), r.pots) << int(r.kind);
        EXPECT_FLOAT_EQ(building_detail::building_measures(s).foundation_height, 0.72f) << int(r.kind);
    }
}

}  // namespace
}  // namespace tw::procgen
