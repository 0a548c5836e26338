// The crypts and their doors: which door slots read the batch's angles and
// bars, the doors under each filter with the scope restored, a leaf turned
// about its hinge, straps, handles and bar by the door's kind; the empty
// cell's sarcophagus block left out and nothing else, the personal crypt's
// walls as course runs, its furniture blocks and torch posts left out, its
// lift and lamp at both ends of the lift's travel; goldens.
#include "client/mesh/underground/crypt_rooms.h"
#include "client/mesh/batch/bevel_blocks.h"

#include "mesh_test_support.h"
#include "shared/collision/arena_box.h"
#include "shared/scene/ladders_doors.h"
#include "shared/world/arena_anchors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::kBoxVertices;
using mesh_test::normal_of;
using mesh_test::pos_of;
using mesh_test::vertex_digest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

HingedDoorDef test_door(uint8_t id, bool metal) {
    HingedDoorDef d;
    d.id = id;
    d.hinge = {1.0f, 0.5f, -2.0f};
    d.yaw = 0.3f;
    d.width = 1.6f, d.height = 2.4f, d.thickness = 0.14f;
    d.auto_open = metal;
    d.color = {0.31f, 0.21f, 0.13f};
    return d;
}

Vec3 centroid(const std::vector<GpuVertex>& v, size_t first, size_t count) {
    Vec3 s{};
    for (size_t i = first; i < first + count; ++i) s = s + pos_of(v[i]);
    return s * (1.0f / static_cast<float>(count));
}

bool near_point(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

TEST(HingedDoors, EachSlotReadsItsAngleAndBar) {
    const std::array<float, kBatchDoorAngleCount> angles{0.4f, -0.9f, kNaN, 1.2f};
    struct Row {
        uint8_t index, mask;
        float angle;
        bool barred;
    };
    for (const Row& r : {Row{0, 0x01, 0.4f, true}, Row{1, 0x01, -0.9f, false}, Row{1, 0x02, -0.9f, true},
                         Row{2, 0x00, 0.0f, false},  // a non-finite angle is drawn closed
                         Row{3, 0x08, 1.2f, true}, Row{4, 0x10, 0.0f, true}, Row{5, 0x20, 0.0f, true},
                         Row{5, 0xdf, 0.0f, false}, Row{7, 0x80, 0.0f, true}, Row{8, 0xff, 0.0f, false},
                         Row{9, 0xff, 0.0f, false}, Row{255, 0xff, 0.0f, false}}) {
        const DoorSlotState s = hinged_door_slot_state(r.index, angles, r.mask);
        EXPECT_EQ(s.angle, r.angle) << int(r.index);
        EXPECT_EQ(s.barred, r.barred) << int(r.index) << " mask " << int(r.mask);
    }
}

TEST(HingedDoors, TheLeafTurnsAboutItsHingeEdge) {
    const HingedDoorDef d = test_door(0, false);
    for (const float angle : {0.0f, 0.8f, -1.3f, kNaN}) {
        MeshBatch b;
        b.add_hinged_door(d, angle, false);
        const float a = std::isfinite(angle) ? angle : 0.0f;
        const Quat r = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, d.yaw - a);
        const Vec3 want = d.hinge + r.rotate({0.8f, 1.2f, 0.0f});
        ASSERT_EQ(b.vertices.size(), 7 * kBoxVertices);  // leaf, four straps, two handles
        EXPECT_TRUE(near_point(centroid(b.vertices, 0, kBoxVertices), want)) << angle;
        // The hinge edge stays put: the leaf's nearest corner is the hinge line.
        float nearest = 1e9f;
        for (size_t i = 0; i < kBoxVertices; ++i) {
            const Vec3 p = pos_of(b.vertices[i]);
            nearest = std::min(nearest, std::hypot(p.x - d.hinge.x, p.z - d.hinge.z));
        }
        EXPECT_LT(nearest, 0.071f) << angle;  // half the thickness
    }
}

TEST(HingedDoors, KindAndBarDecideTheFittings) {
    struct Row {
        bool metal, barred;
        float leaf_material;
        Vec3 handle;
    };
    for (const Row& r : {Row{false, false, 4.95f, {0.216f, 0.216f, 0.252f}}, Row{true, false, 2.94f, {0.62f, 0.48f, 0.22f}},
                         Row{false, true, 4.95f, {0.216f, 0.216f, 0.252f}}}) {
        const HingedDoorDef d = test_door(0, r.metal);
        MeshBatch b;
        b.add_hinged_door(d, 0.0f, r.barred);
        ASSERT_EQ(b.vertices.size(), (r.barred ? 9 : 7) * kBoxVertices);
        EXPECT_EQ(b.vertices[0].col[3], r.leaf_material);
        EXPECT_EQ(colour_of(b.vertices[0]), d.color);
        for (int s = 1; s <= 4; ++s) EXPECT_EQ(b.vertices[s * kBoxVertices].col[3], 2.94f) << "strap " << s;
        for (int h = 5; h <= 6; ++h) {
            EXPECT_TRUE(near_point(colour_of(b.vertices[h * kBoxVertices]), r.handle)) << h;
            EXPECT_EQ(b.vertices[h * kBoxVertices].col[3], 2.96f);
        }
        if (!r.barred) continue;
        // The bar, then its glowing strip on the inner face, unlit.
        EXPECT_EQ(b.vertices[7 * kBoxVertices].col[3], 2.95f);
        const GpuVertex& strip = b.vertices[8 * kBoxVertices];
        EXPECT_EQ(strip.col[3], kGlowMaterial);
        EXPECT_EQ(normal_of(strip), (Vec3{0.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(near_point(colour_of(strip), {0.92f, 0.18f, 0.12f}));
        // Behind the leaf: further along the leaf's -z than the bar.
        const Quat r0 = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, d.yaw);
        const Vec3 inner = r0.rotate({0.0f, 0.0f, -1.0f});
        const Vec3 leaf = centroid(b.vertices, 0, kBoxVertices);
        const float bar = dot(centroid(b.vertices, 7 * kBoxVertices, kBoxVertices) - leaf, inner);
        const float glow = dot(centroid(b.vertices, 8 * kBoxVertices, kBoxVertices) - leaf, inner);
        EXPECT_NEAR(bar, 0.07f + 0.05f, 1e-4f);
        EXPECT_NEAR(glow, 0.07f + 0.1f, 1e-4f);
    }
}

// The arena's doors take the batch's angles and bars by their slot, inside
// one dynamic scope that is closed again; a static-only pass outside a
// scope gets none.
TEST(HingedDoors, ArenaDoorsUnderEachFilter) {
    const std::vector<HingedDoorDef> defs = arena_hinged_doors(ArenaId::GraveyardHub);
    ASSERT_EQ(defs.size(), 4u);
    MeshBatch want;
    for (const HingedDoorDef& d : defs) want.add_hinged_door(d, d.id == 2 ? -0.6f : 0.1f * d.id, d.id == 3);
    struct Row {
        MeshFilterMode mode;
        int32_t depth;
        bool drawn;
    };
    for (const Row& r : {Row{MeshFilterMode::All, 0, true}, Row{MeshFilterMode::DynamicOnly, 0, true},
                         Row{MeshFilterMode::NoDestructible, 0, true}, Row{MeshFilterMode::StaticOnly, 0, false},
                         Row{MeshFilterMode::DestructibleOnly, 0, false}, Row{MeshFilterMode::StaticOnly, 2, false},
                         Row{MeshFilterMode::DynamicOnly, 3, true}}) {
        MeshBatch b;
        b.filter_mode = static_cast<uint8_t>(r.mode);
        b.dynamic_scope_depth = r.depth;
        b.door_angles = {0.0f, 0.1f, -0.6f, 0.3f};
        b.door_barred_mask = 0x08;
        b.add_arena_hinged_doors(ArenaId::GraveyardHub);
        EXPECT_EQ(b.dynamic_scope_depth, r.depth) << int(r.mode);
        if (r.drawn) EXPECT_EQ(vertex_digest(b.vertices), vertex_digest(want.vertices)) << int(r.mode);
        else EXPECT_TRUE(b.vertices.empty()) << int(r.mode);
    }
    MeshBatch none;
    none.add_arena_hinged_doors(ArenaId::TempleCourtyard);
    EXPECT_TRUE(none.vertices.empty());
    // The crypts' doors are the metal kind.
    for (const ArenaId a : {ArenaId::EmptyCryptCell, ArenaId::PersonalCrypt}) {
        const std::vector<HingedDoorDef> d = arena_hinged_doors(a);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_TRUE(hinged_door_is_metal(d[0]));
    }
    EXPECT_FALSE(hinged_door_is_metal(defs[0]));
}

// The door frame is static: a dynamic-only pass has none of it, while the
// crypt's doors are all a dynamic pass has of the cell but its familiars.
TEST(CryptDoorFrame, StaticWhileTheDoorsAreDynamic) {
    MeshBatch all, dyn, stat;
    dyn.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    stat.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    for (MeshBatch* b : {&all, &dyn, &stat}) b->add_crypt_door_frame(2.3f, 1.1f, 2.6f, 4.78f, {0.38f, 0.36f, 0.39f});
    EXPECT_FALSE(all.vertices.empty());
    EXPECT_TRUE(dyn.vertices.empty());
    EXPECT_EQ(vertex_digest(stat.vertices), vertex_digest(all.vertices));
    // The back panel: the last box, centred at the back z, 0.98 of the half width.
    const Vec3 panel = centroid(all.vertices, all.vertices.size() - kBoxVertices, kBoxVertices);
    EXPECT_TRUE(near_point(panel, {0.0f, 1.45f, 4.78f}));
    EXPECT_EQ(all.vertices.back().col[3], 44.42f);

    MeshBatch cell_static, cell_dynamic, doors, familiars;
    cell_static.filter_mode = static_cast<uint8_t>(MeshFilterMode::StaticOnly);
    cell_dynamic.filter_mode = doors.filter_mode = familiars.filter_mode = dyn.filter_mode;
    cell_static.door_angles[0] = cell_dynamic.door_angles[0] = doors.door_angles[0] = 0.9f;
    cell_static.add_empty_crypt_cell({}, 1.0f);
    cell_dynamic.add_empty_crypt_cell({}, 1.0f);
    doors.add_arena_hinged_doors(ArenaId::EmptyCryptCell);
    familiars.add_starter_familiars_for_arena(ArenaId::EmptyCryptCell, 1.0f);
    ASSERT_FALSE(doors.vertices.empty());
    // The dynamic pass holds the open door as the door builder draws it.
    const auto bytes = [](const std::vector<GpuVertex>& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(v.data());
        return std::vector<unsigned char>(p, p + v.size() * sizeof(GpuVertex));
    };
    const std::vector<unsigned char> frame = bytes(cell_dynamic.vertices), door = bytes(doors.vertices);
    EXPECT_NE(std::search(frame.begin(), frame.end(), door.begin(), door.end()), frame.end());
    const std::vector<unsigned char> still = bytes(cell_static.vertices);
    EXPECT_EQ(std::search(still.begin(), still.end(), door.begin(), door.end()), still.end());
    MeshBatch static_doors;
    static_doors.filter_mode = cell_static.filter_mode;
    static_doors.add_arena_hinged_doors(ArenaId::EmptyCryptCell);
    EXPECT_TRUE(static_doors.vertices.empty());
}

ArenaBox crypt_box(const Vec3& c, const Vec3& h, ArenaObstacleKind kind = ArenaObstacleKind::Block) {
    ArenaBox b;
    b.center = c, b.half_extents = h, b.color = {0.3f, 0.3f, 0.32f}, b.kind = kind;
    return b;
}

// Only the box standing where the sarcophagus is drawn (within 0.1 in
// height and z) is left out; each other box adds one box.
TEST(EmptyCryptCell, OnlyTheSarcophagusBlockIsLeftOut) {
    MeshBatch empty;
    empty.add_empty_crypt_cell({}, 0.5f);
    ASSERT_FALSE(empty.vertices.empty());
    const Vec3 s = kEmptyCryptSarcophagusPos;
    struct Row {
        Vec3 centre;
        bool drawn;
    };
    for (const Row& r : {Row{s, false}, Row{{s.x, s.y + 0.09f, s.z - 0.09f}, false}, Row{{-2.0f, s.y, s.z}, false},
                         Row{{s.x, 2.0f, s.z}, true}, Row{{s.x, s.y, s.z + 0.15f}, true},
                         Row{{s.x, s.y + 0.12f, s.z}, true}}) {
        MeshBatch b;
        b.add_empty_crypt_cell({crypt_box(r.centre, kEmptyCryptSarcophagusHalf)}, 0.5f);
        EXPECT_EQ(b.vertices.size(), empty.vertices.size() + (r.drawn ? kBoxVertices : 0))
            << r.centre.x << "," << r.centre.y << "," << r.centre.z;
    }
}

TEST(PersonalCrypt, WallBoxesBecomeCourseRuns) {
    struct Row {
        Vec3 half;
        int runs;
        float height;
    };
    for (const Row& r : {Row{{0.3f, 0.6f, 3.0f}, 1, 1.2f}, Row{{0.3f, 2.8f, 3.0f}, 4, 1.4f},
                         Row{{2.5f, 1.0f, 0.3f}, 2, 1.0f}, Row{{0.3f, 1.35f, 3.0f}, 2, 1.35f},
                         Row{{0.3f, 0.5f, 3.0f}, 0, 0.0f}, Row{{6.0f, 2.0f, 0.3f}, 0, 0.0f},
                         Row{{0.3f, 2.0f, 10.0f}, 0, 0.0f}, Row{{0.3f, 2.0f, 1.8f}, 0, 0.0f},
                         Row{{5.99f, 2.0f, 9.99f}, 3, 4.0f / 3.0f}, Row{{0.3f, kNaN, 3.0f}, 0, 0.0f},
                         Row{{0.3f, 1e30f, 3.0f}, 4, 5e29f}}) {
        const CryptWallCourses c = crypt_wall_courses(r.half);
        EXPECT_EQ(c.runs, r.runs) << r.half.x << " " << r.half.y << " " << r.half.z;
        EXPECT_FLOAT_EQ(c.height, r.height) << r.half.y;
    }
    // Drawn: a wall box is its runs, a wide box is one plain box.
    MeshBatch empty, wall, wide;
    empty.add_personal_crypt({}, 0.0f);
    wall.add_personal_crypt({crypt_box({-5.0f, 2.8f, 0.0f}, {0.3f, 2.8f, 3.0f})}, 0.0f);
    wide.add_personal_crypt({crypt_box({0.0f, 2.0f, 0.0f}, {6.0f, 2.0f, 0.3f})}, 0.0f);
    EXPECT_EQ(wide.vertices.size(), empty.vertices.size() + kBoxVertices);
    // Four runs of 1.4 m from the wall's foot, along its long (z) axis.
    MeshBatch runs;
    const uint32_t seeds[4] = {1910, 1923, 1936, 1949};
    for (int k = 0; k < 4; ++k)
        procgen::building_detail::emit_coursed_stone_run(runs, Transform{}, {-5.0f, 0.0f, -3.0f}, {-5.0f, 0.0f, 3.0f},
                                                         1.4f * static_cast<float>(k), 1.4f, 0.6f, 1,
                                                         {0.3f, 0.3f, 0.32f}, 44.0f, seeds[k], 1.75f);
    ASSERT_FALSE(runs.vertices.empty());
    ASSERT_EQ(wall.vertices.size(), empty.vertices.size() + runs.vertices.size());
    const std::vector<GpuVertex> head(wall.vertices.begin(), wall.vertices.begin() + static_cast<long>(runs.vertices.size()));
    EXPECT_EQ(vertex_digest(head), vertex_digest(runs.vertices));
}

TEST(PersonalCrypt, FurnitureBlocksAndTorchPostsAreLeftOut) {
    MeshBatch empty;
    empty.add_personal_crypt({}, 0.0f);
    const Vec3 rack = kPersonalCryptRackPos[3], chest = kPersonalCryptChestPos;
    const Vec3 half{0.4f, 0.5f, 0.3f};
    struct Row {
        ArenaBox box;
        bool drawn;
    };
    for (const Row& r : {Row{crypt_box({rack.x + 0.04f, 0.5f, rack.z - 0.04f}, half), false},
                         Row{crypt_box({rack.x + 0.07f, 0.5f, rack.z}, half), true},
                         Row{crypt_box({chest.x - 0.07f, 0.5f, chest.z + 0.07f}, half), false},
                         Row{crypt_box({chest.x, 0.5f, chest.z + 0.1f}, half), true},
                         Row{crypt_box({0.0f, 1.0f, 0.0f}, half, ArenaObstacleKind::Post), false},
                         Row{crypt_box({0.0f, 1.0f, 0.0f}, half), true}}) {
        MeshBatch b;
        b.add_personal_crypt({r.box}, 0.0f);
        EXPECT_EQ(b.vertices.size(), empty.vertices.size() + (r.drawn ? kBoxVertices : 0))
            << r.box.center.x << "," << r.box.center.z;
    }
}

// The lift's lamp and floor follow the lift's byte: the lamp amber on the
// crypt floor, red once it has left, 3.2 m higher at the top.
TEST(PersonalCrypt, TheLiftFollowsItsByte) {
    EXPECT_EQ(crypt_lift_rise(0), 0.0f);
    EXPECT_FLOAT_EQ(crypt_lift_rise(255), 3.2f);
    EXPECT_FLOAT_EQ(crypt_lift_rise(51), 0.64f);
    struct Row {
        uint8_t pos;
        Vec3 lamp;
    };
    for (const Row& r : {Row{0, {0.92f, 0.72f, 0.26f}}, Row{1, {0.96f, 0.24f, 0.24f}}, Row{255, {0.96f, 0.24f, 0.24f}}}) {
        MeshBatch b;
        b.mausoleum_lift_pos = r.pos;
        b.add_personal_crypt({}, 0.0f);
        Vec3 sum{};
        size_t n = 0;
        for (const GpuVertex& v : b.vertices)
            if (v.col[3] == kGlowMaterial && near_point(colour_of(v), r.lamp)) sum = sum + pos_of(v), ++n;
        ASSERT_EQ(n, kBoxVertices) << int(r.pos);
        EXPECT_TRUE(near_point(sum * (1.0f / static_cast<float>(n)), {1.35f, 1.08f + crypt_lift_rise(r.pos), 2.0f}))
            << int(r.pos);
    }
    // The floor rises with the lift: the same vertex count, the slabs higher.
    MeshBatch low, high;
    high.mausoleum_lift_pos = 255;
    low.add_personal_crypt({}, 0.0f);
    high.add_personal_crypt({}, 0.0f);
    EXPECT_EQ(low.vertices.size(), high.vertices.size());
    EXPECT_NE(vertex_digest(low.vertices), vertex_digest(high.vertices));
}

TEST(CryptCells, Goldens) {
    struct Golden {
        const char* name;
        uint64_t got, want;
    };
    MeshBatch cell, crypt, crypt_up, barred;
    cell.add_empty_crypt_cell({crypt_box({0.0f, -0.1f, 0.0f}, {3.2f, 0.1f, 4.0f})}, 1.25f);
    crypt.add_personal_crypt({crypt_box({-5.6f, 2.0f, 0.0f}, {0.3f, 2.0f, 6.5f}),
                              crypt_box({2.0f, 1.6f, -3.0f}, {0.3f, 1.6f, 0.3f}, ArenaObstacleKind::Column)},
                             2.5f);
    crypt_up.mausoleum_lift_pos = 128;
    crypt_up.door_angles[0] = 0.75f;
    crypt_up.add_personal_crypt({}, 0.5f);
    barred.add_hinged_door(test_door(5, true), -0.4f, true);
    for (const Golden& g : std::initializer_list<Golden>{
             {"empty cell", vertex_digest(cell.vertices), 0xd0f4076bed97bd72ull},
             {"personal crypt", vertex_digest(crypt.vertices), 0x80570b1fb2fb06b2ull},
             {"crypt, lift half up, door open", vertex_digest(crypt_up.vertices), 0xb3dcb1df5b392a98ull},
             {"metal door, barred", vertex_digest(barred.vertices), 0x1c107032f53d2145ull},
         })
        EXPECT_EQ(g.got, g.want) << g.name << std::hex << " 0x" << g.got;
}


// With the kit library loaded, the sarcophagus is one kit instance in the
// bound instance batch, placed at the cell's own spot at scale 1 whatever
// the batch's uniform scale; without an instance batch it is the kit's
// triangles; a pass that takes dynamic pieces only has no sarcophagus.
TEST(EmptyCryptCell, SarcophagusKitGoesToTheBoundInstanceBatch) {
    constexpr size_t kSarcophagusKit = 33;
    auto lib = std::make_unique<WorldKitAssetLibrary>();
    lib->loaded = 1;
    WorldKitVert v{};
    v.normal[1] = 1.0f;
    lib->kits[kSarcophagusKit].verts = {v, v, v};
    lib->kits[kSarcophagusKit].verts[1].pos[0] = 1.0f;
    lib->kits[kSarcophagusKit].verts[2].pos[2] = -1.0f;
    const Vec3 s = kEmptyCryptSarcophagusPos;

    InstanceBatch kits;
    MeshBatch b;
    b.kit_library = lib.get();
    b.instance_batch = &kits;
    b.instance_scale = 2.0f;
    b.add_empty_crypt_cell({}, 0.5f);
    ASSERT_EQ(kits.per_kit[kSarcophagusKit].size(), 1u);
    const GpuInstanceData& got = kits.per_kit[kSarcophagusKit][0];
    EXPECT_NEAR(got.m0[3], s.x, 1e-5f);
    EXPECT_NEAR(got.m1[3], 0.0f, 1e-5f);
    EXPECT_NEAR(got.m2[3], s.z, 1e-5f);
    EXPECT_NEAR(got.m0[0], 1.0f, 1e-5f);

    MeshBatch plain;
    plain.kit_library = lib.get();
    plain.add_empty_crypt_cell({}, 0.5f);
    EXPECT_EQ(plain.vertices.size(), b.vertices.size() + 3u);

    InstanceBatch none;
    MeshBatch dynamic_only;
    dynamic_only.kit_library = lib.get();
    dynamic_only.instance_batch = &none;
    dynamic_only.filter_mode = static_cast<uint8_t>(MeshFilterMode::DynamicOnly);
    dynamic_only.add_empty_crypt_cell({}, 0.5f);
    EXPECT_TRUE(none.per_kit[kSarcophagusKit].empty());
}

}  // namespace
}  // namespace tw
