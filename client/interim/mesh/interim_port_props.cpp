// Interim stand-ins for the port town's props (see interim_port_props.h).
#include "client/interim/mesh/interim_port_props.h"

#include "client/mesh/mesh_pieces.h"

namespace tw {
namespace {

// Half extents are used throughout: a box centred at y with half height e spans y - e to y + e in
// the prop's own frame, whose origin is the floor point.
constexpr Vec3 kStone{0.42f, 0.41f, 0.4f};
constexpr Vec3 kPole{0.3f, 0.21f, 0.13f};
constexpr Vec3 kTower{0.78f, 0.76f, 0.7f};
constexpr Vec3 kLampRoom{0.16f, 0.17f, 0.19f};
constexpr float kPlainMaterial = 1.0f;
constexpr int kTubeSegments = 8;
// Armour colours by kind (bone, leather, iron, gothic plate, knight plate, ...).
constexpr Vec3 kArmourColours[] = {{0.82f, 0.78f, 0.66f}, {0.42f, 0.28f, 0.16f}, {0.5f, 0.5f, 0.52f},
                                   {0.3f, 0.31f, 0.34f},  {0.62f, 0.63f, 0.66f}};
constexpr uint8_t kArmourColourCount = sizeof kArmourColours / sizeof kArmourColours[0];

}  // namespace

void interim_emit_tavern_chair(MeshBatch& b, const Vec3& seat, float yaw, const Vec3& colour,
                               const procgen::BuildingMatCodes& codes) {
    const float wood = codes.code[procgen::kMatCodeTimber];
    const Transform at{seat, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw)};
    b.add_child_box(at, {0.0f, kInterimChairSeat_m, 0.0f}, {0.22f, 0.025f, 0.22f}, colour, Quat{}, wood);
    // Four legs at the corners. Centre and half height are both half the seat height, so each leg
    // runs from the floor to 0.46 m and meets the seat slab.
    for (const float x : {-0.18f, 0.18f})
        for (const float z : {-0.18f, 0.18f})
            b.add_child_box(at, {x, 0.5f * kInterimChairSeat_m, z}, {0.022f, 0.5f * kInterimChairSeat_m, 0.022f}, colour,
                            Quat{}, wood);
    // The back spans 0.46 to 1.06 m. It sits at +z because the chair faces -z at yaw 0.
    b.add_child_box(at, {0.0f, kInterimChairSeat_m + 0.3f, 0.2f}, {0.22f, 0.3f, 0.022f}, colour, Quat{}, wood);
}

void interim_add_armory_stand_prop(MeshBatch& b, const Vec3& foot, float yaw, uint8_t armour_kind) {
    const Transform at{foot, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw)};
    b.add_child_box(at, {0.0f, 0.1f, 0.0f}, {0.36f, 0.1f, 0.36f}, kStone, Quat{}, kPlainMaterial);
    // The pole starts on top of the plinth at 0.2 m and ends at 1.9 m, inside the head box added
    // last, which spans 1.66 to 1.94 m.
    b.add_child_box(at, {0.0f, 0.2f + 0.5f * kInterimStandHeight_m, 0.0f}, {0.04f, 0.5f * kInterimStandHeight_m, 0.04f},
                    kPole, Quat{}, kPlainMaterial);
    b.add_child_box(at, {0.0f, 1.62f, 0.0f}, {0.34f, 0.04f, 0.05f}, kPole, Quat{}, kPlainMaterial);
    // The modulo keeps the index inside the table for any kind: kind 7 gives 7 % 5 = 2, the third
    // colour.
    const Vec3& armour = kArmourColours[armour_kind % kArmourColourCount];
    b.add_child_box(at, {0.0f, 1.3f, 0.0f}, {0.26f, 0.32f, 0.16f}, armour, Quat{}, kPlainMaterial);
    b.add_child_box(at, {0.0f, 1.8f, 0.0f}, {0.12f, 0.14f, 0.13f}, armour, Quat{}, kPlainMaterial);
}

void interim_add_soul_fire_lighthouse(MeshBatch& b, const Vec3& foot, float time, float scale) {
    const float h = kInterimLighthouseHeight_m * scale;
    const Transform at{foot, Quat{}};
    b.add_local_tube(at, {0.0f, 0.0f, 0.0f}, {0.0f, h, 0.0f}, 1.7f * scale, 1.1f * scale, kTower, kTubeSegments,
                     kPlainMaterial, 0.0f, true);
    // Resting on the tower's top, the lamp room spans 11 to 12.8 m at scale 1, and the fire sits
    // just above it at 13 m.
    b.add_child_box(at, {0.0f, h + 0.9f * scale, 0.0f}, Vec3{1.2f, 0.9f, 1.2f} * scale, kLampRoom, Quat{},
                    kPlainMaterial);
    // Opened only after the tower and lamp room are added, so just the flame, which changes with
    // time, falls in the dynamic scope.
    const ScopedDynamicScope moving(b);
    b.add_flame_cluster(foot + Vec3{0.0f, h + 2.0f * scale, 0.0f}, 1.1f * scale, time, 91);
}

}  // namespace tw
