// The camera's other shots: first person, the rising shot, the solo orbit,
// the downed-skull shot, and collision against a generated level's walls,
// against the arena's triangle colliders and against destructible buildings.
#include "client/world/client_camera.h"
#include "shared/collision/static_tri_colliders.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/collision/tri_collider_grid.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/world/terrain_noise.h"
#include "shared/character/weapons.h"
#include "shared/martial/bow_driver.h"
#include "shared/protocol/combatant_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

ThirdPersonInputs open_ground() {
    ThirdPersonInputs in;
    in.position = {0.0f, 0.0f, 0.0f};
    in.arena = ArenaId::OpenOcean;  // no fixed boxes, flat water floor
    in.dt = 1.0f;
    return in;
}

TEST(FirstPerson, EyeHeightFollowsRollSlideAndCrouch) {
    CombatantState s;
    EXPECT_FLOAT_EQ(first_person_eye_height(s), 1.56f);
    cf::status_flags(s) |= cf::kStatusCrouched;
    EXPECT_FLOAT_EQ(first_person_eye_height(s), 1.18f);
    cf::slide_level(s) = 1;
    EXPECT_FLOAT_EQ(first_person_eye_height(s), 0.92f);
    cf::slide_level(s) = 255;
    EXPECT_NEAR(first_person_eye_height(s), 0.76f, 1e-5f);
    cf::roll_timer(s) = 128;  // half way round: the eye dips 0.72 m
    EXPECT_NEAR(first_person_eye_height(s), 1.56f - 0.72f, 0.01f);
    const CameraPose p = first_person_camera(s, 0.0f, 0.0f);
    EXPECT_NEAR(p.target.z - p.eye.z, -1.0f, 1e-5f);
}

// Looking straight up the eye would stand right under the look target: it
// steps 0.45 m back from the way the warrior faces (the camera's heading
// has no horizontal part to go by).
TEST(ThirdPersonRig, LookingStraightUpTheEyeStepsBackFromTheWarriorsFacing) {
    ThirdPersonInputs in = open_ground();
    in.position = {4.0f, 0.0f, -2.0f};
    in.camera_yaw = 0.0f;
    in.camera_pitch = kPi / 2;
    in.warrior_yaw = kPi / 2;  // facing -x
    ClientCameraState st;
    const CameraPose p = third_person_camera(st, in);
    EXPECT_NEAR(p.eye.x, in.position.x + 0.45f, 1e-3f);
    EXPECT_NEAR(p.eye.z, in.position.z, 1e-3f);
}

TEST(RisingShot, StartsCloseInFrontAndEasesToTheNormalShot) {
    ThirdPersonInputs in = open_ground();
    in.phase = CombatPhase::RisingFromGrave;
    in.warrior_yaw = 0.0f;  // facing -z
    ClientCameraState st;
    in.phase_time = 0.2f;
    const CameraPose close = third_person_camera(st, in);
    EXPECT_NEAR(close.eye.z, -1.45f, 1e-4f);  // in front
    EXPECT_NEAR(close.eye.x, 0.95f, 1e-4f);   // to the right
    EXPECT_NEAR(close.eye.y, 0.34f, 1e-4f);
    EXPECT_NEAR(close.target.y, 0.22f, 1e-4f);
    in.phase_time = 3.0f;
    const CameraPose done = third_person_camera(st, in);
    in.phase = CombatPhase::Ready;
    const CameraPose normal = third_person_camera(st, in);
    EXPECT_NEAR(done.eye.z, normal.eye.z, 1e-4f);
    EXPECT_NEAR(done.target.y, normal.target.y, 1e-4f);
}

TEST(SoloOrbit, CirclesTheWarriorOnlyWithARadius) {
    ThirdPersonInputs in = open_ground();
    in.solo = true;
    in.orbit_radius = 4.0f;
    in.orbit_angle = 1.5707964f;
    in.orbit_height = 0.5f;
    ClientCameraState st;
    const CameraPose p = third_person_camera(st, in);
    EXPECT_NEAR(p.eye.x, -4.0f, 1e-4f);
    EXPECT_NEAR(p.eye.y, 1.55f, 1e-4f);
    EXPECT_NEAR(p.target.y, 0.98f, 1e-4f);
    EXPECT_FALSE(p.focus_valid);
    in.orbit_radius = 0.1f;
    EXPECT_TRUE(third_person_camera(st, in).focus_valid);
}

TEST(DownedSkull, BlendsInBehindTheNearestSkullAndOutFaster) {
    ClientCameraState st;
    CombatantState s;
    s.phase = CombatPhase::Downed;
    s.pos = {10.0f, 0.0f, 0.0f};
    std::vector<LoosePropNet> props(2);
    props[0].kind = 1;
    props[0].pos = {11.5f, 0.1f, 0.0f};  // within 2.6 m
    props[1].kind = 1;
    props[1].pos = {13.5f, 0.1f, 0.0f};  // beyond
    CameraPose pose;
    pose.eye = {10.0f, 5.0f, 5.0f};
    pose.target = {10.0f, 1.0f, 0.0f};
    pose.focus_valid = true;
    DownedShotInputs in;
    in.arena = ArenaId::OpenOcean;
    in.dt = 0.1f;
    apply_downed_skull_shot(st, pose, s, in, &props);
    EXPECT_NEAR(st.downed_blend, 0.65f, 1e-5f);
    for (int i = 0; i < 30; ++i) apply_downed_skull_shot(st, pose, s, in, &props);
    EXPECT_NEAR(pose.eye.x, 11.5f, 1e-3f);
    EXPECT_NEAR(pose.eye.z, 1.35f, 1e-3f);  // behind the skull along the camera's heading
    EXPECT_NEAR(pose.target.y, 0.18f, 1e-3f);
    EXPECT_FALSE(pose.focus_valid);
    s.phase = CombatPhase::Ready;
    const float before = st.downed_blend;
    in.dt = 0.05f;
    apply_downed_skull_shot(st, pose, s, in, &props);
    EXPECT_NEAR(st.downed_blend, before * (1.0f - 0.45f), 1e-4f);
}

// The downed shot's eye once fully blended in (30 frames of 0.1 s).
CameraPose downed_shot_settled(const CombatantState& s, const DownedShotInputs& in,
                               const std::vector<LoosePropNet>* props) {
    ClientCameraState st;
    CameraPose pose;
    pose.eye = s.pos + Vec3{0.0f, 5.0f, 5.0f};
    pose.target = s.pos;
    for (int i = 0; i < 40; ++i) apply_downed_skull_shot(st, pose, s, in, props);
    return pose;
}

// A skeleton's skull rolls off as a loose prop and the shot follows it; a
// downed human keeps its head, so a skull lying by it is not its own.
TEST(DownedSkull, OnlyASkeletonsShotFollowsALooseSkull) {
    CombatantState s;
    s.phase = CombatPhase::Downed;
    s.pos = {10.0f, 0.0f, 0.0f};
    std::vector<LoosePropNet> props(1);
    props[0].kind = 1;
    props[0].pos = {11.5f, 0.1f, 0.0f};
    DownedShotInputs in;
    in.arena = ArenaId::OpenOcean;
    in.dt = 0.1f;
    s.skull_variant = 0;  // the lineage byte: a skeleton
    EXPECT_NEAR(downed_shot_settled(s, in, &props).target.x, 11.5f, 1e-3f);
    s.skull_variant = 1;  // a human
    const CameraPose human = downed_shot_settled(s, in, &props);
    EXPECT_NEAR(human.target.x, 10.0f, 1e-3f);
    EXPECT_NEAR(human.target.y, 0.22f + 0.08f, 1e-3f);
}

constexpr float kDownedFeetLiftForTest_m = 0.22f;  // the skull's stand-in above the feet

// The eye stands above the ground the third-person camera reads (the island
// terrain, not the arena's flat floor), on a ship it stands behind the skull
// as the ship is turned, and in VR it looks along the camera's forward.
TEST(DownedSkull, TheEyeStandsOverTheRealGroundBehindTheSkullAsTheShipTurns) {
    CombatantState s;
    s.phase = CombatPhase::Downed;
    DownedShotInputs in;
    in.dt = 0.1f;
    in.arena = ArenaId::BiomeIsland;
    in.biome = IslandBiome::Earth;
    // Somewhere on the island's slopes where its ground stands well above the sea.
    float ground = -1.0e9f;
    for (int i = 0; i < 400 && !(ground > 3.0f); ++i) {
        s.pos = {-60.0f + 0.3f * static_cast<float>(i), 0.0f, 8.0f};
        ground = sample_third_person_camera_floor_y(false, nullptr, in.arena, in.biome, 0, false, 200.0f, s.pos.x,
                                                    s.pos.z + kDownedBack_m, nullptr);
    }
    ASSERT_GT(ground, 3.0f);
    s.pos.y = ground - kDownedFeetLiftForTest_m;  // the skull lies level with the ground under the eye
    const CameraPose island = downed_shot_settled(s, in, nullptr);
    const float under_eye = sample_third_person_camera_floor_y(false, nullptr, in.arena, in.biome, 0, false,
                                                               ground + 0.5f, island.eye.x, island.eye.z, nullptr);
    EXPECT_NEAR(under_eye, ground, 0.3f);
    EXPECT_GE(island.eye.y, under_eye + kDownedEyeFloor_m - 1e-3f);
    // On a ship turned a quarter round, "behind" turns with it.
    DownedShotInputs ship;
    ship.arena = ArenaId::OpenOcean;
    ship.dt = 0.1f;
    ship.on_ship = true;
    ship.ship_yaw = kPi / 2;
    s.pos = {0.0f, 2.0f, 0.0f};
    const CameraPose aboard = downed_shot_settled(s, ship, nullptr);
    EXPECT_NEAR(aboard.eye.x, kDownedBack_m, 1e-3f);
    EXPECT_NEAR(aboard.eye.z, 0.0f, 1e-3f);
    // In VR the target is one metre along the camera's forward from the eye.
    ship.vr = true;
    ship.camera_pitch = -0.4f;
    const CameraPose vr = downed_shot_settled(s, ship, nullptr);
    EXPECT_NEAR(length(vr.target - vr.eye), 1.0f, 1e-3f);
    EXPECT_LT(vr.target.y, vr.eye.y);
}

TEST(CameraCollision, LevelWallsAndBuildingsPullTheCameraIn) {
    ThirdPersonInputs in;
    in.position = {0.0f, 0.0f, 0.0f};
    in.arena = ArenaId::TempleCourtyard;
    ProcgenLayout layout;
    ProcgenVolume wall;
    wall.center = {0.0f, 1.5f, 2.0f};  // 2 m behind the warrior (the camera looks along -z)
    wall.half_extents = {3.0f, 1.5f, 0.2f};
    wall.is_wall = 1;
    layout.volumes.push_back(wall);
    in.layout = &layout;
    ClientCameraState st;
    Vec3 pivot, e0, t1;
    third_person_rig(in, pivot, e0, t1);
    const float walled = camera_collision_fraction(st, in, pivot, e0);
    EXPECT_LT(walled, 0.6f);
    layout.volumes[0].box_ramp = 1;  // a ramp is never in the way
    EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), 1.0f);
    layout.volumes[0].box_ramp = 0;
    layout.volumes[0].skip_when_open = 1;
    in.gates_open = true;
    EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), 1.0f);
    in.on_ship = true;
    in.gates_open = false;
    EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), 1.0f);
    // A destructible building right behind the warrior: the ray runs
    // through the middle of its first collider box.
    ThirdPersonInputs open = open_ground();
    DestructibleBuildingNet b;
    b.position = {0.0f, 0.0f, 4.0f};
    b.half_extents = {3.0f, 3.0f, 3.0f};
    b.destructible_byte = 255;
    BuildingLayoutCache probe;
    const std::vector<procgen::BuildingColliderBox> boxes =
        cached_building_layout_boxes(probe, b, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0);
    ASSERT_FALSE(boxes.empty());
    open.position = boxes[0].center - Vec3{0.0f, kCameraPivotHeight_m, boxes[0].half.z + 1.0f};
    const std::vector<DestructibleBuildingNet> buildings{b};
    open.buildings = &buildings;
    third_person_rig(open, pivot, e0, t1);
    ClientCameraState st2;
    EXPECT_LT(camera_collision_fraction(st2, open, pivot, e0), 0.9f);
    std::vector<DestructibleBuildingNet> gone = buildings;
    gone[0].material = 2;  // underground: never in the way
    open.buildings = &gone;
    EXPECT_FLOAT_EQ(camera_collision_fraction(st2, open, pivot, e0), 1.0f);
    std::vector<DestructibleBuildingNet> far = buildings;
    far[0].position = b.position + Vec3{0.0f, 0.0f, 40.0f};
    open.buildings = &far;
    EXPECT_FLOAT_EQ(camera_collision_fraction(st2, open, pivot, e0), 1.0f);
}

// Without a layout the camera also casts against the arena's triangle
// colliders (the rocks, cliffs and walls the world meshes draw): the hit
// less 0.04 of the ray, never below 0.15. Behind these two spots of the hub
// no collider box lies nearer than the wall's triangles.
TEST(CameraCollision, TheArenasTriangleCollidersPullTheCameraIn) {
    struct Row {
        Vec3 position;
        float hit_min, hit_max;  // where the wall stands along the ray
        float want;              // the fraction, or below 0: hit - 0.04
    };
    for (const Row& r : {Row{{40.0f, 4.0f, 28.0f}, 0.5f, 0.6f, -1.0f}, Row{{32.0f, 4.0f, 19.0f}, 0.0f, 0.19f, 0.15f}}) {
        SCOPED_TRACE(r.position.z);
        ThirdPersonInputs in;
        in.position = r.position;
        in.arena = ArenaId::GraveyardHub;
        Vec3 pivot, e0, t1;
        third_person_rig(in, pivot, e0, t1);
        float hit = 1.0f;
        ASSERT_TRUE(raycast_static_tri_colliders(ArenaId::GraveyardHub, pivot, e0, hit, nullptr, false,
                                                 IslandBiome::HomeFjord, 0));
        ASSERT_GT(hit, r.hit_min);
        ASSERT_LT(hit, r.hit_max);
        ClientCameraState st;
        EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), r.want < 0.0f ? hit - 0.04f : r.want);
        in.on_ship = true;  // aboard, nothing of the world pulls it in
        EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), 1.0f);
    }
}

// Without a layout the camera casts against the arena's own boxes as the
// region collides with them: the hub's lighthouse pulls it in 1 m behind
// the warrior, on a biome island nothing stands there; the island's own
// pier does. One camera state across the rows: the boxes follow the arena.
TEST(CameraCollision, TheArenasOwnBoxesPullTheCameraIn) {
    const std::vector<ArenaBox> island = build_arena_static_boxes_ext(
        ArenaId::BiomeIsland, IslandBiome::Earth, island_effective_seed(0, IslandBiome::Earth), false);
    ASSERT_FALSE(island.empty());
    const ArenaBox& pier = island.front();
    const Vec3 lighthouse_spot{21.5f, 4.82f, 59.75f};  // 1 m in front of the lighthouse's -z face
    const Vec3 pier_spot = pier.center + Vec3{0.0f, -kCameraPivotHeight_m, -(pier.half_extents.z + 1.0f)};
    struct Row {
        ArenaId arena;
        Vec3 position;
        bool pulled;
    };
    ClientCameraState st;
    for (const Row& r : {Row{ArenaId::GraveyardHub, lighthouse_spot, true},
                         Row{ArenaId::BiomeIsland, lighthouse_spot, false},
                         Row{ArenaId::BiomeIsland, pier_spot, true}, Row{ArenaId::GraveyardHub, lighthouse_spot, true}}) {
        SCOPED_TRACE(static_cast<int>(r.arena) * 1000 + static_cast<int>(r.position.z));
        ThirdPersonInputs in;
        in.arena = r.arena;
        in.biome = r.arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord;
        in.position = r.position;
        Vec3 pivot, e0, t1;
        third_person_rig(in, pivot, e0, t1);
        const float t = camera_collision_fraction(st, in, pivot, e0);
        if (r.pulled) EXPECT_LT(t, 0.5f);
        else EXPECT_FLOAT_EQ(t, 1.0f);
    }
}

// Inside the whale belly a layout is loaded, yet its flesh walls are the
// belly's triangles, not the layout's volumes: the camera meets them (the
// hit less 0.04, never below 0.15), and no other level's camera does.
TEST(CameraCollision, TheWhaleBellysFleshWallsPullTheCameraInWithALayoutLoaded) {
    const procgen::TriColliderGrid* belly = whale_belly_tri_collider();
    ASSERT_NE(belly, nullptr);
    ProcgenLayout layout;  // no volumes: only the belly's own triangles stand in the way
    layout.desc.kind = static_cast<uint8_t>(ProcgenKind::WhaleBelly);
    ThirdPersonInputs in;
    in.arena = ArenaId::WhaleBelly;
    in.layout = &layout;
    in.position = {0.0f, 1.0f, 0.0f};
    // A heading whose ray ends in the flesh: the camera swung toward the hall's side.
    float hit = 1.0f;
    Vec3 pivot, e0, t1;
    bool found = false;
    for (int k = 0; k < 64 && !found; ++k) {
        in.camera_yaw = 0.0982f * static_cast<float>(k);
        for (int j = 0; j < 15 && !found; ++j) {
            in.position.x = static_cast<float>(j % 5 - 2) * 1.75f;
            in.position.y = static_cast<float>(j / 5) * 2.0f + 0.5f;
            third_person_rig(in, pivot, e0, t1);
            hit = 1.0f;
            found = belly->raycast_segment(pivot, e0, hit, nullptr, false, 0.52f) && hit > 0.25f && hit < 0.95f;
        }
    }
    ASSERT_TRUE(found) << "no heading from the hall's middle ends in the flesh";
    ClientCameraState st;
    EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), std::max(hit - 0.04f, 0.15f));
    in.arena = ArenaId::DungeonEarth;  // another level's layout: its volumes only
    EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), 1.0f);
    in.arena = ArenaId::WhaleBelly;
    in.on_ship = true;
    EXPECT_FLOAT_EQ(camera_collision_fraction(st, in, pivot, e0), 1.0f);
}

// In the hub the colosseum's pit covers stand where the latest snapshot's
// floor-door byte has them: closed they stop a camera rising out of the
// pit; slid apart they let it through, as the walker's floor does.
TEST(CameraCollision, TheColosseumPitCoversFollowTheSnapshotsFloorDoorByte) {
    ThirdPersonInputs in;
    in.arena = ArenaId::GraveyardHub;
    in.position = {68.0f, 0.5f, 15.2f};  // down in the first pit, under its cover
    in.camera_pitch = -0.9f;             // looking down: the eye rises behind, through the cover
    Vec3 pivot, e0, t1;
    third_person_rig(in, pivot, e0, t1);
    float closed_hit = 1.0f, open_hit = 1.0f;
    const bool closed_hits = raycast_static_tri_colliders(ArenaId::GraveyardHub, pivot, e0, closed_hit, nullptr, false,
                                                          IslandBiome::HomeFjord, 0);
    ASSERT_TRUE(closed_hits);
    const bool open_hits = raycast_static_tri_colliders(ArenaId::GraveyardHub, pivot, e0, open_hit, nullptr, false,
                                                        IslandBiome::HomeFjord, 254);
    ASSERT_TRUE(!open_hits || open_hit > closed_hit + 0.1f) << "the open covers still stand in the way";
    ClientCameraState st;
    in.colosseum_pit = 0;
    const float closed = camera_collision_fraction(st, in, pivot, e0);
    EXPECT_LE(closed, std::max(closed_hit - 0.04f, 0.15f));
    in.colosseum_pit = 254;
    const float open = camera_collision_fraction(st, in, pivot, e0);
    EXPECT_GT(open, closed + 0.05f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(StewardView, BlendsOverTheBaseCameraAndPansWithinTheIsland) {
    float blend = 0.0f;
    StewardCamera v{true, {10.0f, 2.0f, -4.0f}, 26.0f};
    CameraPose pose;
    pose.eye = {0, 0, 0};
    pose.target = {0, 0, -1};
    pose.focus_valid = true;
    apply_steward_view(blend, v, 0.1f, pose);
    EXPECT_NEAR(blend, 0.75f, 1e-6f);
    const float s = 0.75f * 0.75f * (3.0f - 1.5f);
    EXPECT_NEAR(pose.eye.y, s * 28.0f, 1e-4f);
    EXPECT_NEAR(pose.eye.z, s * (-4.0f + 0.58f * 26.0f), 1e-4f);
    EXPECT_NEAR(pose.target.y, s * 2.35f, 1e-4f);
    EXPECT_FALSE(pose.focus_valid);
    // Off and eased out: the base camera stands.
    v.active = false;
    blend = 0.001f;
    CameraPose base;
    base.eye = {1, 2, 3};
    base.focus_valid = true;
    apply_steward_view(blend, v, 0.0f, base);
    EXPECT_EQ(base.eye, (Vec3{1, 2, 3}));
    EXPECT_TRUE(base.focus_valid);

    EXPECT_NEAR(steward_pan({0, 0, 0}, 1.0f, 0.0f, false, 26.0f, 0.5f, nullptr).x, 9.0f, 1e-5f);
    EXPECT_NEAR(steward_pan({0, 0, 0}, 0.0f, -1.0f, true, 13.0f, 0.5f, nullptr).z, -8.0f, 1e-5f);
    const Vec3 far = steward_pan({47, 0, 0}, 1.0f, 0.0f, true, 54.0f, 1.0f, nullptr);
    EXPECT_NEAR(far.x, 48.0f, 1e-4f);
    float px = 0, pz = 0;
    steward_edge_pan(10, 400, 800, 600, px, pz);
    EXPECT_FLOAT_EQ(px, -0.75f);
    EXPECT_FLOAT_EQ(pz, 0.0f);
    px = pz = 0;
    steward_edge_pan(400, 590, 800, 600, px, pz);
    EXPECT_FLOAT_EQ(pz, 0.75f);
    px = pz = 0;
    steward_edge_pan(400, 300, 800, 600, px, pz);
    EXPECT_FLOAT_EQ(px + pz, 0.0f);
}

CombatantState archer(WeaponKind w, uint8_t flags) {
    CombatantState s;
    s.custom_class = 1;
    s.main_weapon = w;
    cf::driver_flags(s) = flags;
    s.pos = {3, 0, 4};
    return s;
}

TEST(RangedSights, BlendsEaseByWeaponDrawAndPhase) {
    struct Case {
        WeaponKind weapon;
        uint8_t flags;
        CombatPhase phase;
        float account;
        float bow, sling;  // after one 0.05 s step from 0
    };
    const Case cases[] = {
        {kWeaponSkirmishShortbow, cf::kDriverDrawnOrLoaded, CombatPhase::Ready, 0.0f, 0.575f, 0.0f},
        {kWeaponHeavyYewWarbow, cf::kDriverDrawnOrLoaded, CombatPhase::Ready, 0.0f, 0.575f, 0.0f},
        {kWeaponSkirmishShortbow, 0, CombatPhase::Ready, 0.0f, 0.0f, 0.0f},
        {kWeaponSkirmishShortbow, cf::kDriverDrawnOrLoaded, CombatPhase::Downed, 0.0f, 0.0f, 0.0f},
        {kWeaponSkirmishShortbow, cf::kDriverDrawnOrLoaded, CombatPhase::Ready, 0.06f, 0.0f, 0.0f},
        {kWeaponBalearicBoneSling, cf::kDriverSlingSpinB, CombatPhase::Ready, 0.0f, 0.0f, 0.475f},
        {kWeaponBalearicBoneSling, cf::kDriverSlingSpinA, CombatPhase::Ready, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CombatantState s = archer(c.weapon, c.flags);
        s.phase = c.phase;
        SightBlends b;
        step_sight_blends(b, s, c.account, 0.05f);
        EXPECT_NEAR(b.bow, c.bow, 1e-5f) << int(c.weapon) << " " << int(c.flags);
        EXPECT_NEAR(b.sling, c.sling, 1e-5f) << int(c.weapon) << " " << int(c.flags);
    }
    // Eased out at the slower rate.
    SightBlends b{1.0f, 1.0f};
    step_sight_blends(b, archer(kWeaponSkirmishShortbow, 0), 0.0f, 0.05f);
    EXPECT_NEAR(b.bow, 1.0f - 0.425f, 1e-5f);
    EXPECT_NEAR(b.sling, 1.0f - 0.375f, 1e-5f);
}

TEST(RangedSights, BowLooksDownTheArrowAndTheSlingOverTheShoulder) {
    CameraPose pose;
    pose.focus_valid = true;
    const CombatantState bow = archer(kWeaponSkirmishShortbow, cf::kDriverDrawnOrLoaded);
    apply_ranged_sight({1.0f, 0.0f}, bow, 0.3f, -0.1f, true, 0.0f, pose);
    const martial::BowSightFrame f = martial::compute_bow_sight_frame(bow.pos, 0.3f, -0.1f, 1.0f, false, 0.0f, false, 0.0f);
    EXPECT_NEAR(length(pose.eye - f.anchor), 0.0f, 1e-4f);
    EXPECT_NEAR(length(pose.target - (f.anchor + f.aim_forward * 18.0f)), 0.0f, 1e-3f);
    EXPECT_FALSE(pose.focus_valid);

    CameraPose sp;
    const CombatantState sling = archer(kWeaponBalearicBoneSling, cf::kDriverSlingSpinB);
    apply_ranged_sight({0.0f, 1.0f}, sling, 0.0f, 0.0f, true, 0.0f, sp);
    // Behind by 1.65 m along the camera (yaw 0 looks down -z), 1.62 m up, 0.28 m left.
    EXPECT_NEAR(sp.eye.x, 3.0f - 0.28f, 1e-4f);
    EXPECT_NEAR(sp.eye.y, 1.62f, 1e-4f);
    EXPECT_NEAR(sp.eye.z, 4.0f + 1.65f, 1e-4f);
    EXPECT_NEAR(sp.target.z, sp.eye.z - 16.0f, 1e-4f);
    // Below the floor nothing moves.
    CameraPose none;
    none.eye = {9, 9, 9};
    apply_ranged_sight({0.001f, 0.001f}, sling, 0.0f, 0.0f, true, 0.0f, none);
    EXPECT_EQ(none.eye, (Vec3{9, 9, 9}));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// In VR the eye stands 1.62 m up (1.18 crouched, 0.48 while jolted) and
// 0.13 m ahead along the body's heading; the comfort output is kept for the
// preview's vignette.
TEST(VrCamera, EyeHeightsAheadOfTheBodyAndTheComfortKept) {
    struct Row {
        const char* what;
        uint8_t status;
        float height;
    };
    const Row rows[] = {{"standing", cf::kStatusGrounded, 1.62f},
                        {"crouched", cf::kStatusGrounded | cf::kStatusCrouched, 1.18f},
                        {"jolted", cf::kStatusGrounded | cf::kStatusCrawling, 0.48f}};
    for (const Row& r : rows) {
        ClientCameraState st;
        CombatantState s;
        s.pos = Vec3{2.0f, 1.0f, -3.0f};
        s.flags = r.status;
        const CameraPose p = vr_first_person_camera(st, s, 0.0f, 0.0f, 0.0f, false, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(p.eye.y, 1.0f + r.height) << r.what;
        EXPECT_FLOAT_EQ(p.eye.x, 2.0f) << r.what;
        EXPECT_FLOAT_EQ(p.eye.z, -3.13f) << r.what << ": 0.13 m ahead of a body facing -z";
        EXPECT_NEAR(p.target.z, p.eye.z - 1.0f, 1e-5f) << r.what;
        EXPECT_EQ(st.comfort_out.tint > 0.0f, r.height == 0.48f) << r.what;
    }
    // A body turned a quarter to the left (yaw pi/2 faces -x).
    ClientCameraState st;
    CombatantState s;
    s.flags = cf::kStatusGrounded;
    const CameraPose p = vr_first_person_camera(st, s, 1.5707964f, 0.0f, 0.0f, false, 1.0f / 60.0f);
    EXPECT_NEAR(p.eye.x, -0.13f, 1e-6f);
    EXPECT_NEAR(p.eye.z, 0.0f, 1e-6f);
    // A jolt flashes the vignette.
    s.flags = cf::kStatusGrounded | cf::kStatusCrawling;
    vr_first_person_camera(st, s, 0.0f, 0.0f, 0.0f, false, 1.0f / 60.0f);
    EXPECT_TRUE(st.comfort_out.new_flash);
    EXPECT_GT(st.comfort_out.vignette, 0.5f);
}

// The view's turn reaches the comfort fade: a turned frame starts the
// vignette at 0.34 less 2.8 dt, an unturned one leaves it clear.
TEST(VrCamera, ATurnedViewFadesTheVignetteIn) {
    for (const bool turned : {false, true}) {
        ClientCameraState st;
        CombatantState s;
        s.flags = cf::kStatusGrounded;
        vr_first_person_camera(st, s, 0.0f, 0.0f, 0.0f, turned, 0.02f);
        EXPECT_NEAR(st.comfort_out.vignette, turned ? 0.34f - 2.8f * 0.02f : 0.0f, 1e-5f) << turned;
    }
}

// With the own skull off, the VR eye rides the skull: the nearest loose skull
// to the body (not another prop, not a farther skull), or while none is
// listed a stand-in 1.65 m ahead at 0.16 m that faces back at the body;
// the skull camera's eye sits 16 cm ahead of the skull along its heading
// and 19 cm up, its pitch held to 32 degrees up.
TEST(VrCamera, ADetachedSkullCarriesTheEye) {
    CombatantState s;
    s.pos = {2.0f, 1.0f, -3.0f};
    CameraPose pose;
    pose.eye = {9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(apply_vr_detached_skull_camera(pose, s, 0.0f, 0.0f, 0.0f, nullptr));
    EXPECT_TRUE(pose.eye == (Vec3{9.0f, 9.0f, 9.0f})) << "the skull on: the eye stays";
    s.flags |= cf::kStatusHeadless;
    // No skull listed: the stand-in ahead of a body facing -z looks back along +z.
    ASSERT_TRUE(apply_vr_detached_skull_camera(pose, s, 0.0f, 0.0f, 0.0f, nullptr));
    EXPECT_NEAR(pose.eye.x, 2.0f, 1e-5f);
    EXPECT_NEAR(pose.eye.y, 1.0f + 0.16f + 0.19f, 1e-5f);
    EXPECT_NEAR(pose.eye.z, -3.0f - 1.65f + 0.16f, 1e-5f);
    EXPECT_NEAR(pose.target.z - pose.eye.z, 1.0f, 1e-5f);
    // A body facing -x (yaw pi/2): the stand-in lies 1.65 m along -x and looks along +x.
    ASSERT_TRUE(apply_vr_detached_skull_camera(pose, s, 1.5707964f, 0.0f, 0.0f, nullptr));
    EXPECT_NEAR(pose.eye.x, 2.0f - 1.65f + 0.16f, 1e-5f);
    EXPECT_NEAR(pose.eye.z, -3.0f, 1e-5f);
    EXPECT_NEAR(pose.target.x - pose.eye.x, 1.0f, 1e-5f);
    // Listed props: the nearest skull wins; its heading (turned a quarter left) and the pitch held.
    std::vector<LoosePropNet> props(3);
    props[0].kind = 1;
    props[0].pos = {6.0f, 0.2f, -3.0f};
    props[1].kind = 1;
    props[1].pos = {2.5f, 0.1f, -1.0f};
    props[1].rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 1.5707964f);
    props[2].kind = 2;
    props[2].pos = s.pos;
    ASSERT_TRUE(apply_vr_detached_skull_camera(pose, s, 0.0f, 0.3f, 1.0f, &props));
    EXPECT_NEAR(pose.eye.x, 2.5f - 0.16f, 1e-5f);
    EXPECT_NEAR(pose.eye.y, 0.1f + 0.19f, 1e-5f);
    EXPECT_NEAR(pose.eye.z, -1.0f, 1e-5f);
    const Vec3 look = pose.target - pose.eye;
    EXPECT_NEAR(look.y, std::sin(0.55850536f), 1e-5f);
    EXPECT_LT(look.x, -0.8f);
}

// The wind-up is felt every 0.06 s, the first pulse on the frame it is seen;
// leaving the wind-up or turning haptics off rests the timer.
TEST(CameraModes, TheWindUpPulsesEverySixHundredthsOfASecond) {
    ClientCameraState st;
    CombatantState s;
    const float dt = 0.025f;
    struct Frame {
        bool haptics;
        CombatPhase phase;
        bool pulse;
    };
    // 0.025 s frames: due at once, then again once 0.06 s have run down.
    const Frame frames[] = {
        {true, CombatPhase::Windup, true},   {true, CombatPhase::Windup, false}, {true, CombatPhase::Windup, false},
        {true, CombatPhase::Windup, true},   {true, CombatPhase::Windup, false}, {true, CombatPhase::Release, false},
        {true, CombatPhase::Windup, true},   {false, CombatPhase::Windup, false}, {true, CombatPhase::Windup, true},
    };
    int i = 0;
    for (const Frame& f : frames) {
        s.phase = f.phase;
        EXPECT_EQ(step_vr_windup_pulse(st, s, f.haptics, dt), f.pulse) << "frame " << i;
        if (f.pulse) {
            EXPECT_FLOAT_EQ(st.vr_windup_timer_s, kVrWindupPulseInterval_s) << "frame " << i;
        }
        if (!f.haptics || f.phase != CombatPhase::Windup) {
            EXPECT_EQ(st.vr_windup_timer_s, 0.0f) << "frame " << i;
        }
        ++i;
    }
}

}  // namespace
}  // namespace tw
