// The dungeon rooms: the collision boxes drawn as boxes or columns, the
// fixed dressing with an empty list, the element colours, the wind room's
// slab, the portal's sealed and unsealed glow per arena, and a golden.
#include "client/mesh/underground/crypt_rooms.h"

#include "mesh_test_support.h"
#include "shared/base/float_math.h"
#include "shared/collision/arena_box.h"
#include "shared/collision/arena_static_boxes.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using mesh_test::colour_of;
using mesh_test::vertex_digest;

// Counts the glow vertices, those with the glow material and a zero normal, whose colour is some
// multiple of hue. The factor k is taken from the red channel, and green and blue must then match
// within 1e-4, so a pulsing glow still counts at any brightness. hue.x must not be zero because k
// divides by it.
size_t glow_verts(const MeshBatch& b, const Vec3& hue) {
    size_t n = 0;
    for (const GpuVertex& v : b.vertices)
        if (v.col[3] == kGlowMaterial && v.normal[0] == 0.0f && v.normal[1] == 0.0f && v.normal[2] == 0.0f) {
            const Vec3 c = colour_of(v);
            const float k = c.x / hue.x;
            if (std::fabs(c.y - hue.y * k) < 1e-4f && std::fabs(c.z - hue.z * k) < 1e-4f) ++n;
        }
    return n;
}

TEST(DungeonRoom, BoxesAreDrawnAsTheyCollide) {
    ArenaBox wall;
    wall.center = {0, 1.5f, 9}, wall.half_extents = {9, 1.5f, 0.3f}, wall.color = {0.3f, 0.3f, 0.3f};
    ArenaBox column = wall;
    column.kind = ArenaObstacleKind::Column, column.center = {3, 1.8f, 3}, column.half_extents = {0.4f, 1.8f, 0.4f};
    MeshBatch empty, room, want;
    empty.add_dungeon_room(ArenaId::DungeonFire, {}, 1.0f, false);
    room.add_dungeon_room(ArenaId::DungeonFire, {wall, column}, 1.0f, false);
    want.add_box(Transform{wall.center, wall.rotation}, wall.half_extents, wall.color, false, 44.9f);
    want.add_column_with_capital(column.center, 0.42f, 1.8f, column.color, 16, 0.28f);
    ASSERT_FALSE(empty.vertices.empty());  // the braziers and portal stand without boxes
    // Has to stop the test on failure: the slice below takes want.vertices.size() vertices from
    // the room and would run past the end of a shorter list.
    ASSERT_EQ(room.vertices.size(), want.vertices.size() + empty.vertices.size());
    const std::vector<GpuVertex> head(room.vertices.begin(), room.vertices.begin() + static_cast<long>(want.vertices.size()));
    EXPECT_EQ(vertex_digest(head), vertex_digest(want.vertices));
}

TEST(DungeonRoom, ElementColoursSlabAndPortalPerArena) {
    struct Case {
        ArenaId arena;
        Vec3 embers;
        bool slab, drum;
    };
    const float t = 0.6f;
    // The expected pulse at time t. With t = 0.6 the sine of 2.52 is about 0.582, so p is about
    // 0.908 and a red of 0.78 is drawn as about 0.708.
    const float p = 0.78f + 0.22f * sin_f(4.2f * t);
    for (const Case& c : {Case{ArenaId::DungeonEarth, {0.874f, 0.532f, 0.171f}, false, false},
                          Case{ArenaId::DungeonWind, {0.266f, 0.836f, 0.817f}, true, false},
                          Case{ArenaId::DungeonFire, {0.95f, 0.342f, 0.095f}, false, false},
                          Case{ArenaId::DungeonAether, {0.684f, 0.285f, 0.95f}, false, true}}) {
        EXPECT_EQ(dungeon_room_element_colour(c.arena), c.embers);
        MeshBatch sealed, open;
        sealed.add_dungeon_room(c.arena, {}, t, false);
        open.add_dungeon_room(c.arena, {}, t, true);
        EXPECT_EQ(glow_verts(sealed, {0.06f, 0.22f, 0.26f}), c.slab ? mesh_test::kBoxVerts : 0u) << int(c.arena);
        // The arena with the drum has its own red and green, so both hues are chosen per case
        // before counting.
        const Vec3 red = c.drum ? Vec3{0.72f, 0.16f, 0.18f} : Vec3{0.78f, 0.16f, 0.14f};
        const Vec3 green = c.drum ? Vec3{0.28f, 0.96f, 0.78f} : Vec3{0.22f, 0.92f, 0.80f};
        // Sealed: one red box; unsealed: green, with the beam over the drum.
        EXPECT_EQ(glow_verts(sealed, red), mesh_test::kBoxVerts) << int(c.arena);
        EXPECT_EQ(glow_verts(sealed, green), 0u) << int(c.arena);
        EXPECT_EQ(glow_verts(open, red), 0u) << int(c.arena);
        EXPECT_EQ(glow_verts(open, green), (c.drum ? 2 : 1) * mesh_test::kBoxVerts) << int(c.arena);
        // The pulse scales the glow.
        bool pulsed = false;
        // glow_verts ignores brightness, so the pulse needs this separate look at the red
        // channel's exact value.
        for (const GpuVertex& v : sealed.vertices)
            if (v.col[3] == kGlowMaterial && std::fabs(v.col[0] - red.x * p) < 1e-6f) pulsed = true;
        EXPECT_TRUE(pulsed) << int(c.arena);
    }
    EXPECT_TRUE(dungeon_room_arena(ArenaId::DungeonEarth));
    EXPECT_FALSE(dungeon_room_arena(ArenaId::PersonalCrypt));
}

// Pins the real static boxes and the dressing together, with the portal unsealed. The digest is
// compared whole, so a failure prints the new value but not which part changed.
TEST(DungeonRoom, Golden) {
    MeshBatch b;
    b.add_dungeon_room(ArenaId::DungeonWind, build_arena_static_boxes(ArenaId::DungeonWind, true), 1.5f, true);
    EXPECT_EQ(vertex_digest(b.vertices), 0x4a345e4140004bedull) << std::hex << "0x" << vertex_digest(b.vertices);
}

}  // namespace
}  // namespace tw
