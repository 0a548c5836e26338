// Crows and bats placed as wildlife kit instances, and the pet roamers'
// sculpts: which are drawn, their detail, the carried rat, the ship deck.
#include "client/mesh/creatures/wildlife_meshes.h"

#include "client/assets/pet_sculpt_library.h"
#include "client/render/fx_batch.h"
#include "client/render/instance_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tw {
namespace {

TEST(WildlifeMeshes, FlocksAndRoostsBecomeKitInstances) {
    std::vector<CrowMurderNet> crows(2);
    crows[0].count = 3;
    crows[1].count = 20;  // 8 drawn
    std::vector<CaveBatRoostNet> roosts(1);
    roosts[0].count = 0;  // 3 drawn
    std::vector<WildlifeEvalInstance> animals(5);  // cleared first
    WildlifeScene scene;  // the temple at tier Low: no gulls, no coastal life
    scene.arena = ArenaId::TempleCourtyard;
    MeshBatch plain;
    // Without an instance batch nothing is placed, but the animals are made.
    EXPECT_EQ(add_wildlife_instances(plain, scene, crows, roosts, animals), 14);
    EXPECT_EQ(animals.size(), 14u);
    EXPECT_TRUE(plain.vertices.empty());
    MeshBatch b;
    mesh_test::allow_all_kits(b);
    InstanceBatch inst;
    b.instance_batch = &inst;
    EXPECT_EQ(add_wildlife_instances(b, scene, crows, roosts, animals), 14);
    EXPECT_EQ(inst.per_kit[kWildlifeFirstKit + 0].size(), 11u);  // wildlife_crow
    EXPECT_EQ(inst.per_kit[kWildlifeFirstKit + 2].size(), 3u);   // wildlife_cave_bat
    EXPECT_TRUE(b.vertices.empty());
    // The phase rides in the instance's fourth tint component.
    EXPECT_EQ(inst.per_kit[kWildlifeFirstKit].back().tint[3], animals[10].phase);
    // An unloaded library places nothing either.
    b.own_kit_library.loaded = 0;
    InstanceBatch none;
    b.instance_batch = &none;
    add_wildlife_instances(b, scene, crows, roosts, animals);
    EXPECT_TRUE(none.per_kit[kWildlifeFirstKit].empty());
}

// At sea: the gulls round a crate and the jellies, each jelly with its glow.
TEST(WildlifeMeshes, GullsAndGlowingJelliesAtSea) {
    WildlifeScene scene;
    scene.arena = ArenaId::OpenOcean;
    scene.tier = GraphicsTier::High;
    const std::vector<FlotsamCrateNet> crates(1);
    scene.crates = &crates;
    scene.tick = 600;
    MeshBatch b;
    mesh_test::allow_all_kits(b);
    InstanceBatch inst;
    FxBatch fx;
    b.instance_batch = &inst;
    b.fx_batch = &fx;
    std::vector<WildlifeEvalInstance> animals;
    const int n = add_wildlife_instances(b, scene, {}, {}, animals);
    EXPECT_EQ(inst.per_kit[kWildlifeFirstKit + 1].size(), 4u + 12u);  // 4 round the crate, 12 wheeling
    const size_t jellies = inst.per_kit[kWildlifeFirstKit + 5].size();
    EXPECT_EQ(jellies, 8u);
    EXPECT_EQ(inst.per_kit[kWildlifeFirstKit + 4].size(), 25u);  // five schools of five
    EXPECT_EQ(n, 16 + 8 + 25);
    EXPECT_EQ(fx.quad_count(), jellies);
}

size_t sculpt(bool full, int species, int pose = 0) {
    const procgen::PetSculptLibrary& lib = procgen::PetSculptLibrary::instance();
    return full ? lib.posed[species][pose].verts.size() : lib.compact[species].verts.size();
}

TEST(WildlifeMeshes, PetRoamersByStateDetailAndDeck) {
    const std::vector<GroundPetRoamerNet> none;
    const std::vector<ShipState> no_ships;
    struct Case { const char* name; uint8_t species, state, flags; uint16_t word; int tier; float dist; size_t want; };
    const Case cases[] = {
        {"near, standing", 1, 0, 0, 0, 1, 5.0f, sculpt(true, 1)},
        {"far: compact", 1, 0, 0, 0, 1, 21.0f, sculpt(false, 1)},
        {"20 m is near", 1, 0, 0, 0, 1, 20.0f, sculpt(true, 1)},
        {"tier 0: compact", 1, 0, 0, 0, 0, 1.0f, sculpt(false, 1)},
        {"resting flag", 3, 0, 1, 0, 1, 1.0f, sculpt(true, 3, 2)},
        {"resting state", 3, 4, 0, 0, 1, 1.0f, sculpt(true, 3, 2)},
        {"hidden", 1, 6, 0, 0, 1, 1.0f, 0},
        {"carried rat", 2, 3, 0, 9, 1, 1.0f, 0},
        {"rat in state 3, not carried", 2, 3, 0, 0, 1, 1.0f, sculpt(true, 2)},
        {"cat carrying the rat", 3, 3, 0, 0, 1, 1.0f, sculpt(true, 3) + sculpt(true, 2)},
        {"far cat carrying the rat", 3, 3, 0, 0, 1, 30.0f, sculpt(false, 3) + sculpt(false, 2)},
        {"species wraps", 7, 0, 0, 0, 1, 1.0f, sculpt(true, 1)},
        // Only the cat's own byte carries the rat: a byte that wraps to the
        // cat's mesh carries none.
        {"wrapped cat in state 3 carries no rat", 9, 3, 0, 0, 1, 1.0f, sculpt(true, 3)},
    };
    for (const Case& c : cases) {
        GroundPetRoamerNet p;
        p.id = 1001;
        p.species = c.species;
        p.pet_state = c.state;
        p.variant_flags = c.flags;
        p.pet_word = c.word;
        p.position = {c.dist, 0.0f, 0.0f};
        MeshBatch b;
        b.detail_tier = c.tier;
        const int drawn = add_ground_pet_roamers(b, none, {p}, no_ships, 1.0f, 0.0f, {});
        EXPECT_EQ(b.vertices.size(), c.want) << c.name;
        EXPECT_EQ(drawn, c.want > 0 ? 1 : 0) << c.name;
    }
    // Ten full-detail sculpts, then compact ones.
    std::vector<GroundPetRoamerNet> many(12);
    for (size_t i = 0; i < many.size(); ++i) many[i].id = static_cast<uint16_t>(1000 + i), many[i].species = 1;
    MeshBatch crowd;
    crowd.detail_tier = 2;
    add_ground_pet_roamers(crowd, none, many, no_ships, 1.0f, 0.0f, {});
    EXPECT_EQ(crowd.vertices.size(), 10 * sculpt(true, 1) + 2 * sculpt(false, 1));
}

TEST(WildlifeMeshes, PetsRideTheirShipAndBlendWithTheirNamesake) {
    GroundPetRoamerNet p;
    p.id = 1001;
    p.species = 1;
    p.parent_ship_id = 40;
    p.position = {1.0f, 2.0f, 0.0f};
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 40;
    ships[0].pos = {100.0f, 0.0f, 50.0f};
    ships[0].yaw = kPi / 2;
    MeshBatch on_deck, ashore, blended;
    on_deck.detail_tier = ashore.detail_tier = blended.detail_tier = 0;  // compact sculpts, wherever they stand
    add_ground_pet_roamers(on_deck, {}, {p}, ships, 1.0f, 0.0f, {100.0f, 0.0f, 50.0f});
    add_ground_pet_roamers(ashore, {}, {p}, {}, 1.0f, 0.0f, {100.0f, 0.0f, 50.0f});
    ASSERT_FALSE(on_deck.vertices.empty());
    ASSERT_EQ(on_deck.vertices.size(), ashore.vertices.size());
    // The deck frame: the ship's place and its yaw; an unlisted ship leaves
    // the pet at its own coordinates.
    Vec3 deck{}, ground{};
    for (const GpuVertex& v : on_deck.vertices) deck += mesh_test::pos_of(v);
    for (const GpuVertex& v : ashore.vertices) ground += mesh_test::pos_of(v);
    deck = deck / static_cast<float>(on_deck.vertices.size());
    ground = ground / static_cast<float>(ashore.vertices.size());
    const Vec3 want = ships[0].pos + Quat::from_axis_angle({0, 1, 0}, kPi / 2).rotate(ground);
    EXPECT_NEAR(deck.x, want.x, 1e-3f);
    EXPECT_NEAR(deck.y, want.y, 1e-3f);
    EXPECT_NEAR(deck.z, want.z, 1e-3f);
    // Half way from its namesake 2 m behind.
    GroundPetRoamerNet before = p;
    before.position.x -= 2.0f;
    GroundPetRoamerNet ground_pet = p, ground_before = before;
    ground_pet.parent_ship_id = ground_before.parent_ship_id = 0;
    add_ground_pet_roamers(blended, {ground_before}, {ground_pet}, {}, 0.5f, 0.0f, {});
    Vec3 mid{};
    for (const GpuVertex& v : blended.vertices) mid += mesh_test::pos_of(v);
    mid = mid / static_cast<float>(blended.vertices.size());
    EXPECT_NEAR(mid.x, ground.x - 1.0f, 1e-3f);
}

TEST(WildlifeMeshes, AWalkingPetBobsAndRolls) {
    GroundPetRoamerNet p;
    p.id = 0;
    p.species = 1;
    MeshBatch still, walking;
    still.detail_tier = walking.detail_tier = 1;
    // Phase a = (1.4 v + 4.5) t: at t = pi / (2 x 5.9) and v = 1 the lift is
    // its full 3.2 cm and the roll 0.
    const float t = kPi / (2.0f * 5.9f);
    add_ground_pet_roamers(still, {}, {p}, {}, 1.0f, t, {});
    p.velocity = {1.0f, 0.0f, 0.0f};
    add_ground_pet_roamers(walking, {}, {p}, {}, 1.0f, t, {});
    ASSERT_EQ(still.vertices.size(), walking.vertices.size());
    EXPECT_NEAR(walking.vertices[0].pos[1] - still.vertices[0].pos[1], 0.032f, 1e-4f);
    EXPECT_NEAR(walking.vertices[0].pos[0], still.vertices[0].pos[0], 1e-4f);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

WildlifeEvalInstance beach_crab(float scale, float phase = 0.4f) {
    WildlifeEvalInstance c;
    c.kind = WildlifeInstanceKind::CoastalCrab;
    c.position = {3.0f, 1.0f, -2.0f};
    c.rotation = Quat::from_axis_angle({0, 1, 0}, 0.8f);
    c.scale = {scale, scale, scale};
    c.tint = {1.1f, 1.0f, 1.0f};
    c.phase = phase;
    return c;
}

// One crab's parts: per side an eye stalk (4 sides) and eye, the arm and
// palm (5), two fingers (4) and six leg tubes (4); drawn no smaller than
// scale 0.65; nothing for a non-finite record or clock.
TEST(WildlifeMeshes, CrabPartsPiecesScaleAndRefusal) {
    using mesh_test::ell_verts;
    using mesh_test::tube_verts;
    const size_t per_side = tube_verts(4) + ell_verts(3, 5) + 2 * tube_verts(5) + 2 * tube_verts(4) + 6 * tube_verts(4);
    MeshBatch b;
    add_coastal_crab_parts(b, beach_crab(0.3f), 2.0f);
    ASSERT_EQ(b.vertices.size(), 2 * per_side);
    MeshBatch floor;
    add_coastal_crab_parts(floor, beach_crab(0.65f), 2.0f);
    ASSERT_EQ(floor.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < b.vertices.size(); ++i) EXPECT_EQ(mesh_test::pos_of(b.vertices[i]), mesh_test::pos_of(floor.vertices[i]));
    // The shell colour is the tint's red times the shell tone, on the eye stalk.
    EXPECT_EQ(mesh_test::colour_of(b.vertices[0]), (Vec3{0.64f, 0.24f, 0.16f} * 1.1f));
    EXPECT_EQ(b.vertices[0].col[3], 42.94f);
    // The pincers open and close and the legs step with the clock; the arm stays.
    MeshBatch later;
    add_coastal_crab_parts(later, beach_crab(0.65f), 2.3f);
    const size_t arm = tube_verts(4) + ell_verts(3, 5), fingers = arm + 2 * tube_verts(5);
    for (size_t i = arm; i < fingers; ++i) EXPECT_EQ(mesh_test::pos_of(later.vertices[i]), mesh_test::pos_of(floor.vertices[i]));
    bool moved = false;
    for (size_t i = fingers; i < per_side; ++i) moved = moved || !(mesh_test::pos_of(later.vertices[i]) == mesh_test::pos_of(floor.vertices[i]));
    EXPECT_TRUE(moved);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int field = 0; field < 4; ++field) {
        WildlifeEvalInstance c = beach_crab(1.0f);
        (field == 0 ? c.position.x : field == 1 ? c.scale.x : field == 2 ? c.phase : c.rotation.w) = nan;
        MeshBatch none;
        add_coastal_crab_parts(none, c, 2.0f);
        EXPECT_TRUE(none.vertices.empty()) << field;
    }
    MeshBatch no_clock;
    add_coastal_crab_parts(no_clock, beach_crab(1.0f), nan);
    EXPECT_TRUE(no_clock.vertices.empty());
}

// The right side (F = +1, drawn second) is the left (F = -1) mirrored across
// the crab's own x = 0 plane: piece by piece (eye stalk, eye, arm, palm, two
// fingers, six leg tubes), the centre of the right piece's vertices, taken
// into the crab's frame, is the left one's with x negated, and every right
// vertex lies on +x, every left one on -x. The legs step a radian apart by
// side, so a leg's centre is checked across in x and y only.
TEST(WildlifeMeshes, CrabRightSideMirrorsItsLeft) {
    using mesh_test::ell_verts;
    using mesh_test::tube_verts;
    constexpr int kLegTubes = 6;
    std::vector<size_t> pieces = {tube_verts(4), ell_verts(3, 5), tube_verts(5), tube_verts(5), tube_verts(4),
                                  tube_verts(4)};
    const size_t legs_from = pieces.size();
    pieces.insert(pieces.end(), kLegTubes, tube_verts(4));
    size_t per_side = 0;
    for (const size_t n : pieces) per_side += n;
    const WildlifeEvalInstance crab = beach_crab(1.0f);
    MeshBatch b;
    add_coastal_crab_parts(b, crab, 2.0f);
    ASSERT_EQ(b.vertices.size(), 2 * per_side);
    const Transform to_crab = Transform{crab.position, crab.rotation}.inverse();
    std::vector<Vec3> local;
    size_t wrong_side = 0;
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        local.push_back(to_crab.transform_point(mesh_test::pos_of(b.vertices[i])));
        if ((local.back().x > 0.0f) != (i >= per_side)) ++wrong_side;
    }
    EXPECT_EQ(wrong_side, 0u);
    const auto centre = [&](size_t from, size_t n) {
        Vec3 sum{};
        for (size_t i = from; i < from + n; ++i) sum = sum + local[i];
        return sum * (1.0f / static_cast<float>(n));
    };
    constexpr float kMirrorTolerance_m = 1e-5f;
    size_t at = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Vec3 l = centre(at, pieces[k]), r = centre(per_side + at, pieces[k]);
        EXPECT_NEAR(r.x, -l.x, kMirrorTolerance_m) << "piece " << k;
        EXPECT_NEAR(r.y, l.y, kMirrorTolerance_m) << "piece " << k;
        if (k < legs_from) {
            EXPECT_NEAR(r.z, l.z, kMirrorTolerance_m) << "piece " << k;
        }
        at += pieces[k];
    }
}

// The first eight crabs nearer than 16 m, in list order, and no other kind.
TEST(WildlifeMeshes, CrabDetailBudgetAndReach) {
    const Vec3 camera{3.0f, 1.0f, -2.0f};
    std::vector<WildlifeEvalInstance> animals;
    WildlifeEvalInstance gull = beach_crab(1.0f);
    gull.kind = WildlifeInstanceKind::Seagull;
    animals.push_back(gull);
    struct Case { float dx; bool detailed; };
    const Case cases[] = {{16.0f, false}, {15.99f, true}, {0.0f, true}, {40.0f, false}, {1.0f, true}, {2.0f, true},
                          {3.0f, true},   {4.0f, true},   {5.0f, true}, {6.0f, true},   {7.0f, false}, {8.0f, false}};
    MeshBatch want;
    for (const Case& c : cases) {
        WildlifeEvalInstance w = beach_crab(1.0f, c.dx);
        w.position = camera + Vec3{c.dx, 0.0f, 0.0f};
        animals.push_back(w);
        if (c.detailed) add_coastal_crab_parts(want, w, 1.5f);
    }
    MeshBatch b;
    EXPECT_EQ(add_nearest_crab_parts(b, animals, camera, 1.5f), 8);
    ASSERT_EQ(b.vertices.size(), want.vertices.size());
    for (size_t i = 0; i < b.vertices.size(); ++i) ASSERT_EQ(mesh_test::pos_of(b.vertices[i]), mesh_test::pos_of(want.vertices[i])) << i;
}

// On a biome island's beach the first eight crabs within 16 m of the camera
// get their parts, in list order; farther ones and the rest only the kit.
TEST(WildlifeMeshes, NearestCrabsGetTheirParts) {
    WildlifeScene scene;
    scene.arena = ArenaId::BiomeIsland;
    scene.biome = IslandBiome::Earth;
    scene.tier = GraphicsTier::Ultra;
    scene.tick = 900;
    std::vector<WildlifeEvalInstance> animals;
    // Walk the beach ring until crabs come into reach.
    std::optional<WildlifeEvalInstance> first;
    for (int step = 0; step < 64 && !first; ++step) {
        const float a = 0.1f * static_cast<float>(step);
        scene.camera = {108.0f * std::cos(a), 0.0f, 108.0f * std::sin(a)};
        MeshBatch probe;
        add_wildlife_instances(probe, scene, {}, {}, animals);
        for (const WildlifeEvalInstance& w : animals)
            if (w.kind == WildlifeInstanceKind::CoastalCrab && !first) first = w;
    }
    ASSERT_TRUE(first.has_value());
    const float time = 900.0f / 60.0f;
    for (const Vec3& camera : {first->position, first->position + Vec3{15.9f, 0.0f, 0.0f}, first->position + Vec3{0, 40.0f, 0}}) {
        scene.camera = camera;
        MeshBatch b;
        mesh_test::allow_all_kits(b);
        InstanceBatch inst;
        b.instance_batch = &inst;
        add_wildlife_instances(b, scene, {}, {}, animals);
        MeshBatch want;
        int budget = 8;
        size_t crabs = 0;
        for (const WildlifeEvalInstance& w : animals) {
            if (w.kind != WildlifeInstanceKind::CoastalCrab) continue;
            ++crabs;
            if (budget > 0 && length_sq(w.position - camera) < 16.0f * 16.0f) {
                --budget;
                add_coastal_crab_parts(want, w, time);
            }
        }
        EXPECT_EQ(b.vertices.size(), want.vertices.size());
        EXPECT_EQ(inst.per_kit[kWildlifeFirstKit + 3].size(), crabs);
        if (camera.y == first->position.y) EXPECT_GT(want.vertices.size(), 0u);
        else EXPECT_TRUE(want.vertices.empty());
    }
}

}  // namespace
}  // namespace tw
