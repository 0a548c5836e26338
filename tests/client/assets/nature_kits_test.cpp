// The procedural nature kits: the tuning, the generator records, the tree
// and rock fits, the ranked flora levels, the masonry re-tag and the whole
// rebuild on a library.
#include "client/assets/nature_kits.h"
#include "tests/support/mesh_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace tw {
namespace {

using namespace nature_kits;
using procgen::ProcRockMesh;
using procgen::ProcRockSpecies;
using procgen::ProcTreeMesh;
using procgen::ProcTreePreset;
using procgen::ProcTreeVertex;

TEST(NatureKitTuning, EachValueClampedIntoItsRange) {
    struct Case { const char* name; StudioNatureTuning in; StudioNatureTuning want; };
    // Read together, the rows give the ranges in field order: scrape 0.2 to 2.2, weathering 0 to
    // 2.2, shading 0 to 1, tree shape 0.2 to 2.5 and tree foliage 0.4 to 1.8. Weathering and
    // shading may be turned off entirely; the other three have a floor above zero.
    const Case cases[] = {
        {"defaults kept", {}, {1.0f, 1.0f, 0.58f, 1.0f, 1.0f}},
        {"above", {9, 9, 9, 3.0f, 9}, {2.2f, 2.2f, 1.0f, 2.5f, 1.8f}},
        {"below", {0, -1, -1, 0, 0}, {0.2f, 0.0f, 0.0f, 0.2f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StudioNatureTuning t = clamp_tuning(c.in);
        // Exact comparison is right here, because a clamp returns either the input or the bound
        // itself and does no arithmetic.
        EXPECT_EQ(t.rock_scrape_scale, c.want.rock_scrape_scale);
        EXPECT_EQ(t.rock_weathering_scale, c.want.rock_weathering_scale);
        EXPECT_EQ(t.rock_shading_scale, c.want.rock_shading_scale);
        EXPECT_EQ(t.tree_shape_scale, c.want.tree_shape_scale);
        EXPECT_EQ(t.tree_foliage_scale, c.want.tree_foliage_scale);
    }
}

TEST(NatureKitRecords, TreePresetRows) {
    // The four shape numbers are read through tree_shape_values and the foliage number through
    // tree_foliage_value. The conifer row fills only the first two shape numbers and leaves the
    // others at zero.
    struct Case { int preset; uint64_t seed; bool kind; float shape[4]; float foliage; float wood[3], leaf[3]; };
    const Case cases[] = {
        {0, 35729, false, {0.05f, -0.11f, -0.14f, 0.08f}, 6.8f, {1.0f, 0.97f, 0.93f}, {0.96f, 1.02f, 0.90f}},
        {1, 13977, true, {0.035f, 0.065f, 0, 0}, 4.4f, {1.0f, 0.96f, 0.94f}, {0.95f, 1.0f, 0.95f}},
        {4, 66613, false, {0.14f, 0.24f, 0.28f, 0.22f}, 3.4f, {0.72f, 0.70f, 0.67f}, {0.95f, 1.0f, 0.92f}},
        {5, 45590, false, {0.1f, 0.12f, 0.09f, 0.08f}, 5.6f, {1.0f, 0.98f, 0.95f}, {0.95f, 1.0f, 0.92f}},
        {200, 45590, false, {0.1f, 0.12f, 0.09f, 0.08f}, 5.6f, {1.0f, 0.98f, 0.95f}, {0.95f, 1.0f, 0.92f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        procgen::ProcTreeSpec s = tree_preset_row(ProcTreePreset(c.preset));
        // An unknown preset takes the values of preset 5 but keeps its own number: 200 comes back
        // as 200 with seed 45590. The number in the record therefore does not prove that a row
        // exists for it.
        EXPECT_EQ(static_cast<int>(s.preset), c.preset);
        EXPECT_EQ(s.seed, c.seed);
        EXPECT_EQ(s.conifer, c.kind);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(tree_shape_values(s)[i], c.shape[i]) << i;
        EXPECT_EQ(tree_foliage_value(s), c.foliage);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.bark_tint[i], c.wood[i]) << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.leaf_tint[i], c.leaf[i]) << i;
    }
    // The presets 2 and 3 have rows of their own.
    EXPECT_EQ(tree_preset_row(ProcTreePreset(2)).seed, 36330u);
    EXPECT_EQ(tree_preset_row(ProcTreePreset(3)).seed, 18020u);
    // A kit's record carries the tuning: shape 3.0 acts as 2.5.
    StudioNatureTuning t;
    t.tree_shape_scale = 3.0f;
    t.tree_foliage_scale = 0.5f;
    // The kit row picks preset 0, whose second shape number is -0.11 and whose foliage is 6.8. The
    // clamp turns 3.0 into 2.5 and leaves 0.5 alone, so the results are -0.275 and 3.4. The tuning
    // multiplies the row's values and does not replace them.
    procgen::ProcTreeSpec oak = tree_spec_for(kTreeKits[0], clamp_tuning(t));
    EXPECT_FLOAT_EQ(tree_shape_values(oak)[1], -0.11f * 2.5f);
    EXPECT_FLOAT_EQ(tree_foliage_value(oak), 6.8f * 0.5f);
}

TEST(NatureKitRecords, RockSpeciesRowsAndTheirTuning) {
    struct Case { int species; uint8_t shape; float scrape, wear, thermal, hydraulic, constant; };
    const Case cases[] = {
        {1, 0, 0.22f, 0.05f, 0.3f, 0.2f, 0.65f},  {2, 0, 0.19f, 0.065f, 0.32f, 0.26f, 0.52f},
        {3, 0, 0.17f, 0.035f, 0.4f, 0.3f, 0.5f},  {6, 3, 0.22f, 0.06f, 0.2f, 0.12f, 0.45f},
        {8, 2, 0.1f, 0.025f, 0.3f, 0.2f, 0.45f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.species);
        const procgen::ProcRockSpec s = rock_species_row(ProcRockSpecies(c.species));
        EXPECT_EQ(static_cast<int>(s.species), c.species);
        EXPECT_EQ(s.base_shape, c.shape);
        EXPECT_EQ(s.detail, 4);
        EXPECT_EQ(s.scrape.depth, c.scrape);
        EXPECT_EQ(s.edge_wear_strength, c.wear);
        EXPECT_EQ(s.thermal_rate, c.thermal);
        EXPECT_EQ(s.hydraulic_erode_rate, c.hydraulic);
        EXPECT_EQ(rock_species_constant(s), c.constant);
        // The tuning at its top: the scrape × 2.2, the weathering × 2.2 and
        // the thermal erosion held at 0.65; the kit's detail count replaces 4.
        const RockKitRow row{WorldKitId::RockMonolith, ProcRockSpecies(c.species), 12, 1, 2, 1.0f, {0, 0, 0}};
        // Both nines are clamped to 2.2 before they reach the record. Passing them in unclamped
        // would scale the scrape by nine.
        const procgen::ProcRockSpec k = rock_spec_for(row, clamp_tuning({9, 9, 1, 1, 1}));
        EXPECT_EQ(k.detail, 2);
        EXPECT_FLOAT_EQ(k.scrape.depth, c.scrape * 2.2f);
        EXPECT_FLOAT_EQ(k.edge_wear_strength, c.wear * 2.2f);
        // The cap matters for most rows: 0.3 × 2.2 = 0.66 is held at 0.65, while species 6 gets
        // 0.2 × 2.2 = 0.44 and stays below it.
        EXPECT_FLOAT_EQ(k.thermal_rate, std::fmin(c.thermal * 2.2f, 0.65f));
        // The hydraulic rate has no such cap: species 3 reaches 0.3 × 2.2 = 0.66 and keeps it.
        EXPECT_FLOAT_EQ(k.hydraulic_erode_rate, c.hydraulic * 2.2f);
    }
    // Species 7 and others take the default row.
    EXPECT_EQ(rock_species_row(ProcRockSpecies(7)).scrape.depth, rock_species_row(ProcRockSpecies(99)).scrape.depth);
    // Guards against an unlisted species falling into the row of its neighbour, which would also
    // satisfy the comparison above if 99 did the same.
    EXPECT_NE(rock_species_row(ProcRockSpecies(7)).scrape.depth, rock_species_row(ProcRockSpecies(8)).scrape.depth);
}

ProcTreeVertex tv(float x, float y, float z, float nx, float ny, float nz, float occlusion) {
    ProcTreeVertex v;
    // The normal is stored as given, neither checked nor normalised, so callers can pass a zero
    // normal or one of length 5. The growth of 0.75 is the same for every vertex and turns up
    // later as the third local position value.
    v.pos[0] = x, v.pos[1] = y, v.pos[2] = z;
    v.normal[0] = nx, v.normal[1] = ny, v.normal[2] = nz;
    v.uv[0] = 0.25f, v.uv[1] = 0.5f;
    v.growth = 0.75f;
    v.occlusion = occlusion;
    return v;
}

// A tree level: a wood triangle, a degenerate wood triangle, a wood triangle
// naming a missing vertex, and a leaf triangle (indices local to the leaves).
ProcTreeMesh tree_level(float y0, float y1) {
    ProcTreeMesh m;
    // Each vertex carries one edge case for the conversion: a zero normal with occlusion below the
    // floor, a normal (3, 0, 4) of length 5 with occlusion in range, and a normal of length 2 with
    // occlusion above 1.
    m.bark_vertices = {tv(0, y0, 0, 0, 0, 0, 0.05f), tv(1, y0, 0, 3, 0, 4, 0.5f), tv(0, y1, 0, 0, 2, 0, 1.5f)};
    m.bark_indices = {0, 1, 2, 0, 0, 1, 0, 1, 9};
    m.leaf_vertices = {tv(0, y1, 0, 0, 1, 0, 1), tv(1, y1, 0, 0, 1, 0, 1), tv(0, y1, 1, 0, 1, 0, 1)};
    m.leaf_indices = {0, 1, 2};
    // The fit works from these stored bounds, so they have to agree with y0 and y1 for the
    // expected heights to hold.
    m.bounds_min = {0, y0, 0};
    m.bounds_max = {1, y1, 1};
    return m;
}

TEST(NatureKitTree, FitConversionAndLevels) {
    const TreeKitRow row = kTreeKits[0];  // crag oak: height 5.5, base -0.16, bark 9
    const procgen::ProcTreeSpec spec = tree_spec_for(row, StudioNatureTuning{});
    std::array<ProcTreeMesh, 3> levels = {tree_level(1, 3), tree_level(1, 3), ProcTreeMesh{}};
    WorldKitMeshTemplate kit;
    ASSERT_TRUE(apply_tree_kit(kit, levels, spec, row));
    // The generated box runs from y = 1 to y = 3, so the scale is 5.5 / 2 = 2.75 and the offset is
    // -0.16 - 2.75 = -2.91. Height 1 then lands on -0.16 and height 3 on 8.25 - 2.91 = 5.34, which
    // is 5.5 above the base.
    const float s = 5.5f / 2.0f, o = -0.16f - 1.0f * s;
    ASSERT_EQ(kit.verts.size(), 6u);
    // The wood triangle and the leaf triangle survive, the leaf offset by 3.
    EXPECT_EQ(kit.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    // The height sets one scale for all axes, so x = 1 becomes 2.75 and the tree keeps its
    // proportions. Only the height is also shifted.
    EXPECT_FLOAT_EQ(kit.verts[1].pos[0], s);
    EXPECT_NEAR(kit.verts[0].pos[1], -0.16f, 1e-6f);
    EXPECT_FLOAT_EQ(kit.verts[2].pos[1], 3.0f * s + o);
    EXPECT_NEAR(kit.bounds_min.y, -0.16f, 1e-6f);
    EXPECT_FLOAT_EQ(kit.bounds_max.y - kit.bounds_min.y, 5.5f);
    // Normals: a zero normal is up, others normalised.
    EXPECT_EQ(kit.verts[0].normal[1], 1.0f);
    // The normal (3, 0, 4) has length 5, giving 0.6 and 0.8.
    EXPECT_FLOAT_EQ(kit.verts[1].normal[0], 0.6f);
    EXPECT_FLOAT_EQ(kit.verts[1].normal[2], 0.8f);
    // Tints, shading clamped to 0.12..1, codes, the second position.
    struct Want { size_t v; float r; float a; uint8_t kind, aux; };
    // Occlusion ends up in the alpha channel: 0.05 is raised to 0.12, 0.5 passes through and 1.5
    // is cut to 1. Wood takes the row's bark code 9 with aux 1, leaves take code 8 with aux 2, and
    // each part takes its own tint.
    for (const Want& w : {Want{0, 1.0f, 0.12f, 9, 1}, Want{1, 1.0f, 0.5f, 9, 1}, Want{2, 1.0f, 1.0f, 9, 1},
                          Want{3, 0.96f, 1.0f, 8, 2}}) {
        SCOPED_TRACE(w.v);
        EXPECT_FLOAT_EQ(kit.verts[w.v].rgba[0], w.r);
        EXPECT_FLOAT_EQ(kit.verts[w.v].rgba[3], w.a);
        EXPECT_EQ(kit.verts[w.v].mat_kind, w.kind);
        EXPECT_EQ(kit.verts[w.v].mat_aux, w.aux);
        EXPECT_EQ(kit.verts[w.v].local_pos[2], 0.75f);
        EXPECT_EQ(kit.verts[w.v].has_local_pos, 1);
    }
    EXPECT_FLOAT_EQ(kit.verts[3].rgba[2], 0.90f);
    // The soup copies the vertex of every index.
    ASSERT_EQ(kit.soup.size(), 6u);
    // Comparing digests covers every field that the digest takes in without listing them one by
    // one.
    EXPECT_EQ(golden::MeshDigest{}.vert(kit.soup[4]).h, golden::MeshDigest{}.vert(kit.verts[4]).h);
    // Level 1 fitted alike with 32-bit indices; level 2 empty, so no levels.
    EXPECT_EQ(kit.lods[0].indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(kit.lods[0].verts[2].pos[1], kit.verts[2].pos[1]);
    // Level 1 was filled, yet the flag stays off: it needs both lower levels, because one flag
    // speaks for the pair.
    EXPECT_FALSE(kit.has_lods);
    // The same kit is used again, so this also shows that a second call starts its lists afresh
    // and turns the flag on.
    levels[2] = tree_level(1, 3);
    ASSERT_TRUE(apply_tree_kit(kit, levels, spec, row));
    EXPECT_TRUE(kit.has_lods);
    // A box lower than 0.25 m is fitted as 0.25 m tall.
    levels[0] = tree_level(1, 1.1f);
    ASSERT_TRUE(apply_tree_kit(kit, levels, spec, row));
    // The box is only 0.1 m tall, so its scale is 5.5 / 0.25 = 22 and the top reaches -0.16 + 2.2
    // = 2.04 m. Without the floor a nearly flat tree would be stretched to the full 5.5 m.
    EXPECT_FLOAT_EQ(kit.verts[2].pos[1], -0.16f + 0.1f * (5.5f / 0.25f));
}

TEST(NatureKitTree, AuthoredMeshKeptWhenLevelZeroFails) {
    const TreeKitRow row = kTreeKits[1];
    const procgen::ProcTreeSpec spec = tree_spec_for(row, StudioNatureTuning{});
    // 65,535 vertices in all fit the 16-bit kit; one more does not.
    for (size_t total : {size_t{65535}, size_t{65536}}) {
        // Levels 1 and 2 are empty in these cases. A usable level 0 is enough for success.
        std::array<ProcTreeMesh, 3> levels = {tree_level(0, 2), {}, {}};
        // The three leaf vertices count towards the total, hence total - 3. The added copies come
        // after the first three, so the existing triangles are unaffected and six indices still
        // survive.
        levels[0].bark_vertices.resize(total - 3, levels[0].bark_vertices[0]);
        WorldKitMeshTemplate kit;
        // A single index of 7 stands for the authored mesh. No fitted tree here produces that
        // list, so finding it afterwards means the kit was not written to.
        kit.indices = {7};
        EXPECT_EQ(apply_tree_kit(kit, levels, spec, row), total == 65535) << total;
        EXPECT_EQ(kit.indices.size(), total == 65535 ? 6u : 1u) << total;
    }
    struct Case { const char* name; bool clear_wood_verts, clear_wood_indices, all_degenerate; };
    for (const Case& c : {Case{"no wood vertices", true, false, false}, Case{"no wood indices", false, true, false},
                          Case{"nothing survives", false, false, true}}) {
        SCOPED_TRACE(c.name);
        std::array<ProcTreeMesh, 3> levels = {tree_level(0, 2), {}, {}};
        if (c.clear_wood_verts) levels[0].bark_vertices.clear();
        // The leaf triangle is still intact in this case, and the kit is refused all the same: a
        // tree without wood does not count as usable.
        if (c.clear_wood_indices) levels[0].bark_indices.clear();
        if (c.all_degenerate) levels[0].bark_indices = {0, 0, 1}, levels[0].leaf_indices.clear();
        WorldKitMeshTemplate kit;
        kit.indices = {7};
        EXPECT_FALSE(apply_tree_kit(kit, levels, spec, row));
        // A failure must leave no partial result, neither new indices nor vertices, since the
        // caller goes on using the authored mesh.
        EXPECT_EQ(kit.indices, std::vector<uint16_t>{7});
        EXPECT_TRUE(kit.verts.empty());
    }
}

// A rock of n triangles in a fan over a box from (0,0,0) to (2,4,1).
ProcRockMesh rock_fan(size_t triangles) {
    ProcRockMesh m;
    for (size_t t = 0; t < triangles + 2; ++t) {
        procgen::ProcRockVertex v;
        // Runs from 0 at the first vertex to exactly 1 at the last, so both ends of the box in x
        // and y are reached. With 40 triangles the last vertex is number 41, which is odd and so
        // has z = 1: it is the corner (2, 4, 1).
        const float a = static_cast<float>(t) / static_cast<float>(triangles + 1);
        v.position = {2.0f * a, 4.0f * a * a, t % 2 == 0 ? 0.0f : 1.0f};
        v.normal = {0.0f, 0.0f, 1.0f};
        v.edge = 0.5f;
        v.ao = 0.05f;
        m.vertices.push_back(v);
    }
    // Each triangle takes three consecutive vertices, so n triangles need n + 2 vertices and none
    // of them is degenerate.
    for (uint32_t t = 0; t < triangles; ++t) m.indices.insert(m.indices.end(), {t, t + 1, t + 2});
    m.bounds_min = {0, 0, 0};
    m.bounds_max = {2, 4, 1};
    return m;
}

TEST(NatureKitRock, FitShadingAndThresholds) {
    const RockKitRow row = kRockKits[1];  // the monolith: stone 12, colour (0.44, 0.45, 0.48)
    const Vec3 rmin{-0.88f, -0.16f, -0.65f}, rmax{0.92f, 3.25f, 0.67f};
    // The row's shading is 0.65 and 0.58 is the default tuning, so the product is 0.377. It is
    // worked out here because apply_rock_kit receives the finished value.
    const float shading = std::clamp(row.shading * 0.58f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(shading, 0.377f);
    ProcRockMesh rock = rock_fan(40);
    // Of the 42 triangles now listed, 40 survive, which is exactly the least that is accepted. One
    // more loss would leave the authored kit in place.
    rock.indices.insert(rock.indices.end(), {0, 0, 1, 0, 1, 500});  // degenerate, then a missing vertex
    rock.vertices[1].normal = {0.0f, 0.0f, 0.0f};
    WorldKitMeshTemplate kit;
    // Set beforehand to show that a rock turns the flag off. The level's old indices remain, so a
    // reader must go by the flag and not by whether the lists are empty.
    kit.has_lods = true;
    kit.lods[0].indices = {1, 2, 3};
    ASSERT_TRUE(apply_rock_kit(kit, rock, row, shading, 0.65f, rmin, rmax));
    EXPECT_EQ(kit.indices.size(), 120u);
    EXPECT_EQ(kit.soup.size(), 120u);
    // Only triangles are dropped. The vertices keep their places, so the surviving indices need no
    // renumbering.
    EXPECT_EQ(kit.verts.size(), rock.vertices.size());
    EXPECT_FALSE(kit.has_lods);
    EXPECT_EQ(kit.lods[0].indices.size(), 3u);  // left as it was
    EXPECT_EQ(kit.bounds_min, rmin);
    EXPECT_EQ(kit.bounds_max, rmax);
    // The last vertex sits at the generated box's top corner: the box's top.
    const WorldKitVert& top = kit.verts.back();
    // Unlike a tree, a rock is fitted on each axis separately. In x a width of 2 becomes 1.8, a
    // scale of 0.9; in y a height of 4 becomes 3.41, a scale of 0.8525.
    EXPECT_FLOAT_EQ(top.pos[0], rmax.x);
    EXPECT_FLOAT_EQ(top.pos[1], rmax.y);
    // The normal is divided by the axis scale, then normalised; a zero one is up.
    EXPECT_FLOAT_EQ(kit.verts[0].normal[2], 1.0f);
    EXPECT_EQ(kit.verts[1].normal[1], 1.0f);
    const WorldKitVert& v = kit.verts[0];
    // Worn edges lighten the stone. For red, 0.16 × 0.44 + 0.05 = 0.1204, times the species
    // constant 0.65 and the edge value 0.5 gives 0.0391, so 0.44 becomes about 0.479. Blue adds
    // 0.04 where red adds 0.05.
    EXPECT_FLOAT_EQ(v.rgba[0], 0.44f + (0.16f * 0.44f + 0.05f) * 0.65f * 0.5f);
    EXPECT_FLOAT_EQ(v.rgba[2], 0.48f + (0.16f * 0.48f + 0.04f) * 0.65f * 0.5f);
    EXPECT_FLOAT_EQ(v.rgba[3], 0.12f);
    EXPECT_EQ(v.mat_kind, 12);
    EXPECT_EQ(v.mat_aux, 0);
    // The second position carries shading inputs for a rock, not a place: the edge value, the
    // kit's shading and the species constant.
    EXPECT_EQ(v.local_pos[0], 0.5f);
    EXPECT_FLOAT_EQ(v.local_pos[1], 0.377f);
    EXPECT_EQ(v.local_pos[2], 0.65f);
    // Under 40 kept triangles, or 65,536 vertices, or nothing: the authored kit stays.
    struct Case { const char* name; ProcRockMesh mesh; };
    ProcRockMesh big = rock_fan(40);
    // The extra vertices belong to no triangle but still count, because the limit is on the length
    // of the vertex list.
    big.vertices.resize(65536, big.vertices[0]);
    for (const Case& c : {Case{"39 triangles", rock_fan(39)}, Case{"65,536 vertices", big}, Case{"empty", ProcRockMesh{}}}) {
        SCOPED_TRACE(c.name);
        WorldKitMeshTemplate authored;
        authored.indices = {7};
        EXPECT_FALSE(apply_rock_kit(authored, c.mesh, row, shading, 0.65f, rmin, rmax));
        EXPECT_EQ(authored.indices, std::vector<uint16_t>{7});
    }
}

// A kit of triangles whose doubled areas are given, each its own three vertices.
WorldKitMeshTemplate flora_kit(const std::vector<float>& areas) {
    WorldKitMeshTemplate k;
    for (float a : areas) {
        // The cast to 16 bits holds only while the kit stays within 65,536 vertices, or 21,845
        // triangles. The tests use at most 50.
        const uint16_t b = static_cast<uint16_t>(k.verts.size());
        WorldKitVert v0, v1, v2;
        // With corners at the origin, (a, 0, 0) and (0, 1, 0), the cross product of the two edges
        // has length a, which is the doubled area asked for.
        v1.pos[0] = a;
        v2.pos[1] = 1.0f;
        k.verts.insert(k.verts.end(), {v0, v1, v2});
        k.indices.insert(k.indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)});
    }
    return k;
}

std::vector<uint32_t> triangle_numbers(const WorldKitLodSubMesh& l) {
    std::vector<uint32_t> t;
    // Triangle t of flora_kit owns the vertices 3t to 3t + 2, so dividing its first index by 3
    // gives t back. This works only while the level keeps the original vertex numbering and the
    // order of corners within a triangle.
    for (size_t i = 0; i < l.indices.size(); i += 3) t.push_back(l.indices[i] / 3);
    return t;
}

TEST(NatureKitFlora, RankedLevels) {
    // 16 triangles: levels of floor(14·16/25) = 8 and floor(7·16/25) = 4,
    // raised to 6; larger first, equal areas in their order.
    std::vector<float> areas(16);
    // The areas 1 to 8 come twice, so every size is shared by a pair eight apart, such as
    // triangles 7 and 15.
    for (size_t t = 0; t < 16; ++t) areas[t] = static_cast<float>(t % 8 + 1);
    WorldKitMeshTemplate k = flora_kit(areas);
    rank_flora_kit(k);
    // In each pair the lower number comes first. A sort that did not keep the order of equals
    // could swap them and make the result differ between builds.
    EXPECT_EQ(triangle_numbers(k.lods[0]), (std::vector<uint32_t>{7, 15, 6, 14, 5, 13, 4, 12}));
    // The smaller level is the start of the same ranking, so it holds no triangle that the larger
    // one lacks.
    EXPECT_EQ(triangle_numbers(k.lods[1]), (std::vector<uint32_t>{7, 15, 6, 14, 5, 13}));
    // The level carries the full vertex list, so its indices mean the same as in the kit itself.
    EXPECT_EQ(k.lods[1].verts.size(), k.verts.size());
    EXPECT_TRUE(k.has_lods);
    // 50 triangles: 28 and 14.
    WorldKitMeshTemplate big = flora_kit(std::vector<float>(50, 1.0f));
    rank_flora_kit(big);
    EXPECT_EQ(big.lods[0].indices.size(), 3u * 28u);
    EXPECT_EQ(big.lods[1].indices.size(), 3u * 14u);
    // 15 triangles, or no vertices: skipped.
    WorldKitMeshTemplate small = flora_kit(std::vector<float>(15, 1.0f));
    rank_flora_kit(small);
    EXPECT_TRUE(small.lods[0].indices.empty());
    EXPECT_FALSE(small.has_lods);
}

TEST(NatureKitMasonry, OnlyCodeZeroBecomesStone) {
    WorldKitMeshTemplate k;
    k.verts.resize(3);
    k.verts[1].mat_kind = 2;
    k.verts[2].mat_kind = 21;
    // Copied before the re-tag, so the soup holds the old codes as well. Changing only the indexed
    // vertices would leave the two lists disagreeing.
    k.soup = k.verts;
    retag_masonry_kit(k);
    for (const std::vector<WorldKitVert>* l : {&k.verts, &k.soup}) {
        EXPECT_EQ((*l)[0].mat_kind, 21);
        EXPECT_EQ((*l)[1].mat_kind, 2);
        EXPECT_EQ((*l)[2].mat_kind, 21);
    }
}

// A library whose kits hold a placeholder authored mesh: a fan of 20
// triangles of growing area, stone code 0.
std::unique_ptr<WorldKitAssetLibrary> authored_library() {
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    std::vector<float> areas(20);
    for (size_t t = 0; t < areas.size(); ++t) areas[t] = 0.1f * static_cast<float>(t + 1);
    for (WorldKitMeshTemplate& k : lib->kits) {
        // Each kit gets the same 60 vertices, with doubled areas from 0.1 to 2.0. A kit that still
        // looks like this afterwards was not rebuilt.
        k = flora_kit(areas);
        // flora_kit leaves the soup empty, so it is spread out here, one vertex for each index.
        // The masonry checks read its first vertex.
        for (uint16_t i : k.indices) k.soup.push_back(k.verts[i]);
    }
    lib->loaded = 1;
    return lib;
}

TEST(NatureKitRebuild, KitsReplacedRankedAndRetagged) {
    auto lib = authored_library();
    // Taken before the rebuild, for comparison at the end: kit 6 is in none of the groups that the
    // rebuild changes.
    const uint64_t untouched = golden::MeshDigest{}.verts(lib->kits[6].verts).h;
    lib->rebuild_procedural_nature_kits(StudioNatureTuning{});
    EXPECT_EQ(lib->loaded, 1);
    for (const TreeKitRow& row : kTreeKits) {
        SCOPED_TRACE(static_cast<int>(row.kit));
        const WorldKitMeshTemplate& k = lib->kits[static_cast<size_t>(row.kit)];
        // The placeholder has exactly 60 vertices, so more than that shows the generated tree took
        // its place.
        EXPECT_GT(k.verts.size(), 60u);
        std::printf("[figures] kit %d: %zu vertices, %zu / %zu / %zu indices by level\n", static_cast<int>(row.kit),
                    k.verts.size(), k.indices.size(), k.lods[0].indices.size(), k.lods[1].indices.size());
        EXPECT_NEAR(k.bounds_min.y, row.base_y_m, 1e-6f);
        // The tolerance grows with the tree, since the rounding error of the fitted height does
        // too.
        EXPECT_NEAR(k.bounds_max.y - k.bounds_min.y, row.height_m, 1e-4f * row.height_m);
        EXPECT_TRUE(k.has_lods);
    }
    for (const RockKitRow& row : kRockKits) {
        SCOPED_TRACE(static_cast<int>(row.kit));
        const size_t i = static_cast<size_t>(row.kit);
        const WorldKitMeshTemplate& k = lib->kits[i];
        EXPECT_EQ(k.verts[0].mat_kind, row.stone_code);
        // A rock fills its kit's reference box exactly, looked up by kit number, so anything
        // placed by those bounds still fits after the rebuild.
        EXPECT_EQ(k.bounds_min, (Vec3{kKitReferenceBounds.min_x[i], kKitReferenceBounds.min_y[i], kKitReferenceBounds.min_z[i]}));
        EXPECT_EQ(k.bounds_max, (Vec3{kKitReferenceBounds.max_x[i], kKitReferenceBounds.max_y[i], kKitReferenceBounds.max_z[i]}));
        EXPECT_FALSE(k.has_lods);
        std::printf("[figures] kit %d: %zu vertices, %zu indices\n", static_cast<int>(row.kit), k.verts.size(), k.indices.size());
        EXPECT_FLOAT_EQ(k.verts[0].local_pos[1], std::clamp(row.shading * 0.58f, 0.0f, 1.0f));
    }
    EXPECT_FLOAT_EQ(lib->kits[4].verts[0].local_pos[1], 0.377f);
    // The ranked flora kits, not 40 and 41; the masonry, not its neighbours.
    for (WorldKitId id : kRankedFloraKits) EXPECT_EQ(lib->kits[static_cast<size_t>(id)].lods[0].indices.size(), 3u * 11u);
    for (size_t id : {size_t{40}, size_t{41}}) EXPECT_FALSE(lib->kits[id].has_lods) << id;
    for (size_t id : {size_t{9}, size_t{10}, size_t{11}, size_t{33}}) {
        EXPECT_EQ(lib->kits[id].verts[0].mat_kind, 21) << id;
        EXPECT_EQ(lib->kits[id].soup[0].mat_kind, 21) << id;
    }
    // Kit 12 follows a masonry kit in the numbering but keeps code 0, so the re-tag goes by a list
    // of kits and does not touch every kit with that code.
    EXPECT_EQ(lib->kits[12].verts[0].mat_kind, 0);
    EXPECT_EQ(golden::MeshDigest{}.verts(lib->kits[6].verts).h, untouched);
}

// The rebuilt kits' bytes, pinned: the same in every build.
TEST(NatureKitRebuild, GoldenDigest) {
    auto lib = authored_library();
    lib->rebuild_procedural_nature_kits(StudioNatureTuning{});
    golden::MeshDigest d;
    // Covers every kit, including those the rebuild leaves alone, so a stray change to one of them
    // shows here too.
    for (const WorldKitMeshTemplate& k : lib->kits) {
        // The digest is chained, so the order of these calls is part of the pinned value. Moving a
        // field or adding one changes the result even when the meshes are the same.
        d.verts(k.verts).indices(k.indices).verts(k.soup).byte(k.has_lods ? 1 : 0);
        for (const WorldKitLodSubMesh& l : k.lods) d.verts(l.verts).indices(l.indices);
        d.f32(k.bounds_min.x).f32(k.bounds_min.y).f32(k.bounds_min.z).f32(k.bounds_max.x).f32(k.bounds_max.y).f32(k.bounds_max.z);
    }
    // On failure the actual digest is printed in hex. A deliberate change to the generators, the
    // tuning defaults or the placeholder mesh needs this constant replaced.
    EXPECT_EQ(d.h, 0x13a124375891a368ull) << std::hex << d.h;
}

}  // namespace
}  // namespace tw
