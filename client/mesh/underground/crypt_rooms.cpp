// The dungeon rooms (see crypt_rooms.h). The walls, floors and columns are
// the arena's own collision boxes, so what the player sees is what the
// player collides with; the braziers and the portal are fixed dressing.
#include "client/mesh/underground/crypt_rooms.h"

#include "shared/base/float_math.h"
#include "shared/collision/arena_box.h"

namespace tw {
namespace crypt_rooms_detail {

// Builds one dungeon room into a MeshBatch, with add_dungeon_room calling the helpers in turn. The
// arena chooses the ember colour, the extra slab of the wind room and the shape of the portal;
// time drives the flames and the portal's pulse. The seal state changes only what is drawn at the
// portal: its colour and, in the aether room, a beam.
constexpr Vec3 kRoomStone{0.34f, 0.32f, 0.38f};
constexpr Vec3 kBowlIron{0.2f, 0.19f, 0.22f};
constexpr Vec3 kEarthEmbers{0.874f, 0.532f, 0.171f};
constexpr Vec3 kWindEmbers{0.266f, 0.836f, 0.817f};
constexpr Vec3 kFireEmbers{0.95f, 0.342f, 0.095f};
constexpr Vec3 kAetherEmbers{0.684f, 0.285f, 0.95f};
constexpr Vec3 kWindSlab{0.06f, 0.22f, 0.26f};
constexpr Vec3 kPortalOpen{0.22f, 0.92f, 0.80f}, kPortalSealed{0.78f, 0.16f, 0.14f};
constexpr Vec3 kDrumOpen{0.28f, 0.96f, 0.78f}, kDrumSealed{0.72f, 0.16f, 0.18f};
constexpr float kBoxMaterial = 44.9f;
constexpr float kColumnRadius_m = 0.42f;
constexpr int kColumnSides = 16;
constexpr float kCapitalArg = 0.28f;
// The pulse factor runs from 0.56 to 1.0, so a glow dims but never goes dark or passes its base
// colour.
constexpr float kPortalPulseBase = 0.78f, kPortalPulseSwing = 0.22f, kPortalPulseRate = 4.2f;
constexpr float kBeamShare = 0.7f;
constexpr float kBrazierCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};

Transform at(const Vec3& p) { return Transform{p, Quat{}}; }

void add_room_boxes(MeshBatch& b, const std::vector<ArenaBox>& boxes) {
    for (const ArenaBox& box : boxes) {
        // A column takes only its centre, half height and colour from the box; its radius is the
        // fixed kColumnRadius_m, so a change to the box's width does not show here.
        if (box.kind == ArenaObstacleKind::Column)
            b.add_column_with_capital(box.center, kColumnRadius_m, box.half_extents.y, box.color, kColumnSides,
                                      kCapitalArg);
        else b.add_box(Transform{box.center, box.rotation}, box.half_extents, box.color, false, kBoxMaterial);
    }
}

void add_braziers(MeshBatch& b, const Vec3& embers, float time) {
    for (int i = 0; i < 4; ++i) {
        const float x = kBrazierCorners[i][0] * kDungeonRoomBrazier_m, z = kBrazierCorners[i][1] * kDungeonRoomBrazier_m;
        b.add_local_tube(at({x, 0.48f, z}), {0.0f, -0.48f, 0.0f}, {0.0f, 0.48f, 0.0f}, 0.3f, 0.3f, kRoomStone, 12, 44.92f,
                         0.0f, true);
        // The bowl starts at 0.92, inside the stone tube that ends at 0.96, so no gap opens
        // between them, and widens up to its rim at 1.14.
        b.add_local_tube(at({x, 0.0f, z}), {0.0f, 0.92f, 0.0f}, {0.0f, 1.14f, 0.0f}, 0.22f, 0.35f, kBowlIron, 10, 2.98f,
                         0.0f, true);
        b.add_ember_mound({x, 1.08f, z}, 0.27f, 0.075f, embers, 7);
        // The seeds run from 40 to 43, so no two braziers of a room share one.
        b.add_flame_cluster({x, 1.13f, z}, 1.0f, time, kDungeonRoomFirstFlameSeed + i);
    }
}

void add_exit_portal(MeshBatch& b, ArenaId arena, float time, bool unsealed) {
    const float z = kDungeonRoomPortalZ_m;
    const float p = kPortalPulseBase + kPortalPulseSwing * sin_f(kPortalPulseRate * time);
    // The aether portal is a free-standing drum and returns early, so the columns and arch further
    // down belong to the other rooms.
    if (arena == ArenaId::DungeonAether) {
        b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, at({0.0f, 0.15f, z}), {1.15f, 0.15f, 1.15f},
                            kRoomStone, 770, 0.2f, 44.0f);
        b.add_local_tube(at({0.0f, 0.65f, z}), {0.0f, -0.36f, 0.0f}, {0.0f, 0.36f, 0.0f}, 0.42f, 0.42f, kRoomStone * 1.1f,
                         12, 44.94f, 0.0f, true);
        b.add_box(at({0.0f, 1.18f, z}), {0.48f, 0.18f, 0.48f}, (unsealed ? kDrumOpen : kDrumSealed) * p, true,
                  kGlowMaterial);
        // The beam spans 1.0 to 3.8 in height, so its foot is hidden in the wider glowing box,
        // which spans 1.0 to 1.36.
        if (unsealed)
            b.add_box(at({0.0f, 2.4f, z}), {0.22f, 1.4f, 0.22f}, kDrumOpen * (kBeamShare * p), true, kGlowMaterial);
        return;
    }
    for (float x : {-1.25f, 1.25f}) b.add_column_with_capital({x, 1.45f, z}, 0.24f, 1.45f, kRoomStone, 8, kCapitalArg);
    b.add_gothic_arch({0.0f, 0.0f, z}, 0.0f, 1.25f, 2.75f, 0.85f, 0.24f, 0.44f, kRoomStone * 1.08f, 5, 0.32f);
    // The panel's side at 0.98 stops 0.03 short of the column shafts, whose inner faces are at
    // 1.25 - 0.24 = 1.01.
    b.add_box(at({0.0f, 1.4f, z}), {0.98f, 1.35f, 0.06f}, (unsealed ? kPortalOpen : kPortalSealed) * p, true,
              kGlowMaterial);
}

}  // namespace crypt_rooms_detail

bool dungeon_room_arena(ArenaId arena) {
    return arena == ArenaId::DungeonEarth || arena == ArenaId::DungeonWind || arena == ArenaId::DungeonFire ||
           arena == ArenaId::DungeonAether;
}

Vec3 dungeon_room_element_colour(ArenaId arena) {
    using namespace crypt_rooms_detail;
    switch (arena) {
        case ArenaId::DungeonWind: return kWindEmbers;
        case ArenaId::DungeonFire: return kFireEmbers;
        case ArenaId::DungeonAether: return kAetherEmbers;
        default: return kEarthEmbers;
    }
}

void MeshBatch::add_dungeon_room(ArenaId arena, const std::vector<ArenaBox>& boxes, float time, bool portal_unsealed) {
    using namespace crypt_rooms_detail;
    add_room_boxes(*this, boxes);
    add_braziers(*this, dungeon_room_element_colour(arena), time);
    // The slab's top lies at -6.9, far below the feet of the braziers at 0.
    if (arena == ArenaId::DungeonWind) add_box(at({0.0f, -7.0f, 0.0f}), {8.5f, 0.1f, 4.5f}, kWindSlab, true, kGlowMaterial);
    add_exit_portal(*this, arena, time, portal_unsealed);
}

}  // namespace tw
