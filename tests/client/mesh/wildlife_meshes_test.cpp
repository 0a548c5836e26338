// Crows and bats placed as wildlife kit instances, and the pet roamers'
// sculpts: which are drawn, their detail, the carried rat, the ship deck.
#include "client/mesh/wildlife_meshes.h"

#include "client/assets/pet_sculpt_library.h"
#include "client/render/fx_batch.h"
#include "client/render/instance_batch.h"
#include "mesh_test_support.h"

#include <gtest/gtest.h>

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
