// Crows and bats from their flock and roost records, and the ground
// roamer's blend between two snapshots.
#include "shared/scene/wildlife_instances.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "shared/world/great_isle.h"

namespace tw {
namespace {

// Evaluates one flock at a fixed position off the origin, so the tests measure offsets from (10,
// 5, -3). The output list begins with one placeholder record to show whether the evaluator keeps
// what is already there.
std::vector<WildlifeEvalInstance> crows(uint8_t count, uint8_t state, float age, float heading = 0.0f,
                                        uint16_t id = 0, float time = 0.0f) {
    CrowMurderNet f;
    f.id = id;
    f.pos = {10.0f, 5.0f, -3.0f};
    f.count = count;
    f.state = state;
    f.state_time = age;
    f.heading = heading;
    std::vector<WildlifeEvalInstance> out(1);  // appended to, never cleared
    evaluate_crow_murder_instances(f, time, out);
    // Drops the placeholder. If the evaluator cleared its list first, this would remove a real
    // crow and the size checks would come out one short.
    out.erase(out.begin());
    return out;
}

// Evaluates one roost into an empty list with the clock held at 0, so results differ only by
// count, state, age and heading. Index 0 is the first bat.
std::vector<WildlifeEvalInstance> bats(uint8_t count, uint8_t state, float age, float heading = 0.0f) {
    CaveBatRoostNet r;
    r.pos = {-4.0f, 8.0f, 2.0f};
    r.count = count;
    r.state = state;
    r.state_time = age;
    r.heading = heading;
    std::vector<WildlifeEvalInstance> out;
    evaluate_cave_bat_instances(r, 0.0f, out);
    return out;
}

TEST(WildlifeInstances, FlockAndRoostCountsAreClamped) {
    // Each row gives a stored count and the sizes it must lead to: crows are held to 2..8 and bats
    // to 3..10. A count of 10 tells the upper limits apart, giving 8 crows but 10 bats; 0 still
    // yields 2 and 3, and 255 is the largest value the field can hold.
    struct Case { uint8_t count; size_t crows, bats; };
    for (const Case& c : {Case{0, 2, 3}, Case{1, 2, 3}, Case{2, 2, 3}, Case{5, 5, 5}, Case{8, 8, 8},
                          Case{10, 8, 10}, Case{12, 8, 10}, Case{255, 8, 10}}) {
        // The cast makes a failure print the count as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(crows(c.count, 0, 0.0f).size(), c.crows) << int(c.count);
        EXPECT_EQ(bats(c.count, 0, 0.0f).size(), c.bats) << int(c.count);
    }
}

TEST(WildlifeInstances, ScatteredCrowsFlyByTheirAge) {
    const Vec3 flock{10.0f, 5.0f, -3.0f};
    // Age 0: 0.8 m out at the flock's height.
    for (const WildlifeEvalInstance& w : crows(4, kCrowScattered, 0.0f)) {
        EXPECT_NEAR(std::hypot(w.position.x - flock.x, w.position.z - flock.z), 0.8f, 1e-5f);
        // Exact equality holds because nothing has been climbed at age 0.
        EXPECT_EQ(w.position.y, flock.y);
        // Scattered crows have phases of zero or more, while the perched ones in the next test
        // have negative phases. The sign therefore separates the two states.
        EXPECT_GE(w.phase, 0.0f);
    }
    // Age 1: the first crow 5 m out and 8.5 m up, turned by o = 0.75 - 0.63.
    const std::vector<WildlifeEvalInstance> one = crows(4, kCrowScattered, 1.0f);
    // The offset is 0.12 rad, measured from +z towards +x, hence the sine on x and the cosine on
    // z. At 5 m that puts the first crow about 0.599 m along x and 4.964 m along z.
    const float o = 0.75f - 0.63f;
    EXPECT_NEAR(one[0].position.x - flock.x, 5.0f * std::sin(o), 1e-5f);
    EXPECT_NEAR(one[0].position.z - flock.z, 5.0f * std::cos(o), 1e-5f);
    EXPECT_NEAR(one[0].position.y - flock.y, 8.5f, 1e-5f);
    // Climb differs by index: the third crow is 1.8 m above the first at the same age, so 10.3 m
    // over the flock.
    EXPECT_NEAR(one[2].position.y - flock.y, 8.5f + 1.8f, 1e-5f);
    EXPECT_FLOAT_EQ(one[3].phase, 3.9f);
    // Turned about +y by o, pitched by -0.35 about its own x.
    const Vec3 fwd = one[0].rotation.rotate({0.0f, 0.0f, 1.0f});
    // Rotating +z gives the direction the crow faces. A negative pitch about x lifts that vector,
    // so its y is +sin(0.35), about 0.343. The yaw need only agree within 0.2 rad, while the pitch
    // is held to 0.01.
    EXPECT_NEAR(std::atan2(fwd.x, fwd.z), o, 0.2f);
    EXPECT_NEAR(fwd.y, std::sin(0.35f), 0.01f);
    // The clock does not move a scattered flock.
    EXPECT_EQ(crows(4, kCrowScattered, 1.0f, 0.0f, 0, 30.0f)[1].position, one[1].position);
}

TEST(WildlifeInstances, PerchedCrowsSitInTwoRings) {
    // State 2 sits like state 0.
    for (uint8_t state : {uint8_t{0}, uint8_t{2}}) {
        // Flock id 7 turns the rings by 7 * 1.73 = 12.11 rad. The radius, height and phase checks
        // below must hold whatever that turn is.
        const std::vector<WildlifeEvalInstance> c = crows(6, state, 3.0f, 0.0f, 7, 2.0f);
        for (size_t i = 0; i < c.size(); ++i) {
            const bool odd = (i % 2) != 0;
            // Adding 3 undoes the flock's z of -3, which leaves the distance from the flock
            // centre.
            const float r = std::hypot(c[i].position.x - 10.0f, c[i].position.z + 3.0f);
            // Even indices take the inner ring at 0.35 m, odd ones the outer ring at 0.7 m, which
            // also sits 0.05 m higher.
            EXPECT_NEAR(r, odd ? 0.7f : 0.35f, 1e-5f) << i;
            EXPECT_EQ(c[i].position.y, 5.0f + (odd ? 0.05f : 0.0f)) << i;
            // The phase starts at -1 and falls by 0.4 per crow, so the sixth has -3.0. It stays
            // below zero for each index.
            EXPECT_FLOAT_EQ(c[i].phase, -1.0f - 0.4f * static_cast<float>(i)) << i;
            EXPECT_EQ(c[i].kind, WildlifeInstanceKind::Crow);
            EXPECT_EQ(c[i].tint, (Vec3{0.95f, 0.96f, 1.0f}));
        }
        // The ring turns with the flock id: 1.73 rad per id.
        const std::vector<WildlifeEvalInstance> c0 = crows(6, state, 3.0f, 0.0f, 0, 2.0f);
        // With id 0 the ring is not turned, so the first crow lies on the +x side of the centre
        // and its angle is 0.
        EXPECT_NEAR(std::atan2(c0[0].position.z + 3.0f, c0[0].position.x - 10.0f), 0.0f, 1e-5f);
    }
}

TEST(WildlifeInstances, BatsHangOrFlee) {
    const Vec3 roost{-4.0f, 8.0f, 2.0f};
    // Disturbed at age 0, heading 0: the first bat at (0, -0.3, 0) from the roost.
    const std::vector<WildlifeEvalInstance> d = bats(3, kBatsDisturbed, 0.0f);
    // The tight tolerance pins the starting point: at age 0 no flight distance has built up, only
    // the 0.3 m drop below the roost.
    EXPECT_NEAR(d[0].position.x - roost.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d[0].position.y - roost.y, -0.3f, 1e-6f);
    EXPECT_NEAR(d[0].position.z - roost.z, 0.0f, 1e-6f);
    // Heading 0 flies toward -z: 9 m a second for the first bat.
    EXPECT_NEAR(bats(3, kBatsDisturbed, 2.0f)[0].position.z - roost.z, -18.0f, 1.4f);
    // A heading of pi/2 turns the flight from -z to -x, so the same 9 m/s * 2 s = 18 m now shows
    // up on x. The 1.4 m margin checks the main course of the flight, not its exact path.
    EXPECT_NEAR(bats(3, kBatsDisturbed, 2.0f, kPi / 2)[0].position.x - roost.x, -18.0f, 1.4f);
    // Roosting (and state 2): hanging upside down under the roost.
    for (uint8_t state : {uint8_t{0}, uint8_t{2}}) {
        // Four bats are used so that the three hanging depths wrap round once.
        const std::vector<WildlifeEvalInstance> r = bats(4, state, 1.0f);
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_NEAR(std::hypot(r[i].position.x - roost.x, r[i].position.z - roost.z), 0.55f, 1e-5f);
            // The depth repeats every three bats: 0.15, 0.27 and 0.39 m below the roost, then the
            // fourth is back at 0.15.
            EXPECT_NEAR(r[i].position.y - roost.y, -0.15f - 0.12f * static_cast<float>(i % 3), 1e-5f);
            // The bat's own up axis must point almost straight down; a y below -0.99 allows a tilt
            // of about 8 degrees.
            EXPECT_LT(r[i].rotation.rotate({0.0f, 1.0f, 0.0f}).y, -0.99f);
            EXPECT_LT(r[i].phase, 0.0f);
            EXPECT_EQ(r[i].scale, (Vec3{0.95f, 0.95f, 0.95f}));
            EXPECT_EQ(r[i].kind, WildlifeInstanceKind::CaveBat);
        }
    }
}

// Counts one kind in a mixed list, so other wildlife or filler records do not enter the total.
size_t count_kind(const std::vector<WildlifeEvalInstance>& v, WildlifeInstanceKind k) {
    size_t n = 0;
    for (const WildlifeEvalInstance& w : v) n += w.kind == k ? 1u : 0u;
    return n;
}

// Crate, ship and ambient gulls by arena, tier, headset and list sizes.
TEST(WildlifeInstances, GullBudgets) {
    // The crate and ship numbers are inputs; the last three fields are the gulls expected from
    // each source.
    struct Case {
        const char* name; ArenaId arena; GraphicsTier tier; bool vr; size_t crates, ships;
        size_t crate_gulls, ship_gulls, ambient;
    };
    // Each crate draws two gulls in VR or on Low and four otherwise, for at most 16 crates: 17
    // crates on Low give 16 * 2 = 32. Ships draw two each for at most three ships, and none in VR
    // or on Low. Ambient gulls depend on both arena and tier, and the last three arenas get no
    // gulls at all, even with crates and ships present.
    const Case cases[] = {
        {"VR: two per crate only", ArenaId::OpenOcean, GraphicsTier::High, true, 3, 2, 6, 0, 0},
        {"Low: two per crate only", ArenaId::OpenOcean, GraphicsTier::Low, false, 3, 2, 6, 0, 0},
        {"17 crates: 16 circled", ArenaId::OpenOcean, GraphicsTier::Low, false, 17, 0, 32, 0, 0},
        {"Balanced, three ships", ArenaId::OpenOcean, GraphicsTier::Balanced, false, 1, 3, 4, 6, 0},
        {"Balanced, four ships", ArenaId::GraveyardHub, GraphicsTier::Balanced, false, 0, 4, 0, 6, 0},
        {"High, one ship", ArenaId::OpenOcean, GraphicsTier::High, false, 0, 1, 0, 2, 10},
        {"Ultra reads High", ArenaId::BiomeIsland, GraphicsTier::Ultra, false, 0, 0, 0, 0, 12},
        {"guild fortress", ArenaId::GuildFortress, GraphicsTier::Balanced, false, 0, 1, 0, 2, 4},
        {"temple: no ambient", ArenaId::TempleCourtyard, GraphicsTier::High, false, 1, 1, 4, 2, 0},
        {"ruins: no ambient", ArenaId::IslandRuins, GraphicsTier::High, false, 0, 1, 0, 2, 0},
        {"sanctum: no ambient", ArenaId::RaidSanctum, GraphicsTier::High, false, 0, 1, 0, 2, 0},
        {"personal island: no ambient", ArenaId::PersonalIsland, GraphicsTier::High, false, 0, 1, 0, 2, 0},
        {"whale belly: no ambient", ArenaId::WhaleBelly, GraphicsTier::High, false, 0, 1, 0, 2, 0},
        {"forest void: none", ArenaId::ForestVoid, GraphicsTier::High, false, 2, 2, 0, 0, 0},
        {"crypt cell: none", ArenaId::EmptyCryptCell, GraphicsTier::High, false, 2, 2, 0, 0, 0},
        {"dungeon: none", ArenaId::DungeonAether, GraphicsTier::High, false, 2, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<FlotsamCrateNet> crates(c.crates);
        // The comma joins both assignments into the one loop statement. Ids start at 1, and the
        // crates stand 1000 m apart along +x while the ships below go out along -x.
        for (size_t k = 0; k < crates.size(); ++k) crates[k].id = k + 1, crates[k].pos = {1000.0f * static_cast<float>(k), 0.0f, 0.0f};
        std::vector<ShipState> ships(c.ships);
        for (size_t k = 0; k < ships.size(); ++k) ships[k].pos = {-3000.0f - 100.0f * static_cast<float>(k), 0.0f, 0.0f};
        std::vector<WildlifeEvalInstance> out;
        evaluate_seagull_instances(c.arena, crates, ships, {0.6f, 0.0f, 0.8f}, 5.0f, c.tier, c.vr, out);
        size_t at_crates = 0, at_ships = 0;
        for (const WildlifeEvalInstance& w : out) {
            EXPECT_EQ(w.kind, WildlifeInstanceKind::Seagull);
            // All gulls share one kind, so their source is read from the scale: 1.25 for crates
            // and 1.05 for ships. The comparison is exact, so a changed scale would move those
            // gulls into the ambient remainder and fail both counts.
            at_crates += w.scale.x == 1.25f ? 1u : 0u;
            at_ships += w.scale.x == 1.05f ? 1u : 0u;
        }
        EXPECT_EQ(at_crates, c.crate_gulls) << c.name;
        EXPECT_EQ(at_ships, c.ship_gulls) << c.name;
        EXPECT_EQ(out.size() - at_crates - at_ships, c.ambient) << c.name;
    }
}

TEST(WildlifeInstances, CrateGullsCircleAboveTheirCrate) {
    std::vector<FlotsamCrateNet> crates(1);
    crates[0].id = 3;
    crates[0].pos = {40.0f, 0.0f, -20.0f};
    std::vector<WildlifeEvalInstance> out;
    // With no ships, and in an arena without ambient gulls, the four records can only belong to
    // the single crate.
    evaluate_seagull_instances(ArenaId::TempleCourtyard, crates, {}, {}, 2.0f, GraphicsTier::Balanced, false, out);
    ASSERT_EQ(out.size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
        const float r = std::hypot(out[j].position.x - 40.0f, out[j].position.z + 20.0f);
        // Gulls alternate between two circles, 4.6 m for even and 6 m for odd indices, around the
        // crate at (40, -20).
        EXPECT_NEAR(r, (j % 2) != 0 ? 6.0f : 4.6f, 1e-4f) << j;
        // Three height levels, 14.5, 17 and 19.5 m, repeat by index, with a bob of up to 1.1 m on
        // top. The first gull is at 14.5 + 1.1 * sin(2.8), about 14.87; the fourth shares its
        // level but bobs to about 13.99.
        EXPECT_NEAR(out[j].position.y, 14.5f + 2.5f * static_cast<float>(j % 3) + 1.1f * std::sin(2.8f + static_cast<float>(j)), 1e-4f);
        EXPECT_FLOAT_EQ(out[j].phase, 1.5f * static_cast<float>(j));
    }
}

// The fish limit counts every record already in the list (crows, bats and
// gulls included); jellies come after it regardless.
TEST(WildlifeInstances, TheFishLimitCountsTheBirdsAlreadyListed) {
    // These limits are sizes of the whole list, not numbers of fish. Low leaves no room for fish
    // even in an empty list, and Ultra has the same limit as High.
    EXPECT_EQ(coastal_fish_list_limit(GraphicsTier::Low), 0u);
    EXPECT_EQ(coastal_fish_list_limit(GraphicsTier::Balanced), 28u);
    EXPECT_EQ(coastal_fish_list_limit(GraphicsTier::High), 52u);
    EXPECT_EQ(coastal_fish_list_limit(GraphicsTier::Ultra), 52u);
    const Vec3 camera{0.0f, 0.0f, 0.0f};  // every school and jelly of the open ocean in reach
    const auto life = [&](size_t already, GraphicsTier tier) {
        // Default records stand in for the birds. The counts below rely on their kind being
        // neither fish nor jelly.
        std::vector<WildlifeEvalInstance> out(already);  // birds listed before
        evaluate_coastal_microlife(7, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0x7E860001ull, 600, 0.25f, camera,
                                   tier, false, out);
        return out;
    };
    // The fish expected are the smaller of the full schools and the room left under the limit. On
    // Balanced, 20 records leave 28 - 20 = 8, so the second school is cut short rather than
    // dropped. With 40 records the list is already over the limit, and the room must count as none
    // instead of wrapping below zero. The jelly count stays the same throughout.
    struct Case { size_t already; GraphicsTier tier; size_t fish, jellies; };
    // Balanced: 3 schools of 5 and 4 jellies; High: 5 schools and 8 jellies.
    for (const Case& c : {Case{0, GraphicsTier::Balanced, 15, 4}, Case{10, GraphicsTier::Balanced, 15, 4},
                          Case{20, GraphicsTier::Balanced, 8, 4}, Case{27, GraphicsTier::Balanced, 1, 4},
                          Case{28, GraphicsTier::Balanced, 0, 4}, Case{40, GraphicsTier::Balanced, 0, 4},
                          Case{0, GraphicsTier::High, 25, 8}, Case{30, GraphicsTier::High, 22, 8},
                          Case{0, GraphicsTier::Ultra, 25, 8}}) {
        const std::vector<WildlifeEvalInstance> out = life(c.already, c.tier);
        EXPECT_EQ(count_kind(out, WildlifeInstanceKind::CoveFish), c.fish) << c.already;
        EXPECT_EQ(count_kind(out, WildlifeInstanceKind::Jelly), c.jellies) << c.already;
    }
    for (const WildlifeEvalInstance& w : life(0, GraphicsTier::High)) {
        if (w.kind != WildlifeInstanceKind::Jelly) continue;
        EXPECT_EQ(w.flags, kWildlifeGlows);
        // The phase is 1.7 times the jelly's index, so dividing and rounding recovers the index
        // whatever the record's place in the list. A phase of 8.5 gives j = 5, which means 28 + 3
        // * 1 = 31 m from the centre and the second tint.
        const int j = static_cast<int>(std::lround(w.phase / 1.7f));
        EXPECT_NEAR(std::hypot(w.position.x, w.position.z), 28.0f + 3.0f * static_cast<float>(j % 4), 1e-3f);
        EXPECT_EQ(w.tint, (j % 2) == 0 ? (Vec3{0.34f, 0.96f, 0.88f}) : (Vec3{0.78f, 0.42f, 1.0f}));
    }
}

TEST(WildlifeInstances, MicrolifeOnlyWhereAndWhenItLives) {
    // The open ocean appears only with Low and with VR, both of which must suppress microlife; the
    // other rows vary the arena at High.
    struct Case { ArenaId arena; GraphicsTier tier; bool vr; bool any; };
    for (const Case& c : {Case{ArenaId::OpenOcean, GraphicsTier::Low, false, false},
                          Case{ArenaId::OpenOcean, GraphicsTier::High, true, false},
                          Case{ArenaId::TempleCourtyard, GraphicsTier::High, false, false},
                          Case{ArenaId::PersonalIsland, GraphicsTier::High, false, false},
                          Case{ArenaId::GraveyardHub, GraphicsTier::High, false, true},
                          Case{ArenaId::GuildFortress, GraphicsTier::High, false, true}}) {
        std::vector<WildlifeEvalInstance> out;
        evaluate_coastal_microlife(7, c.arena, IslandBiome::HomeFjord, 1, 0, 0.0f, {}, c.tier, c.vr, out);
        EXPECT_EQ(!out.empty(), c.any) << static_cast<int>(c.arena);
    }
    // Crabs only on a biome island, on its beach (between -0.1 and 1.65 m).
    const uint64_t seed = 0x7E860001ull + 977u;
    // The seed above is the one an Earth island uses in place of seed 0, as the settlement tests
    // also rely on.
    std::vector<WildlifeEvalInstance> out;
    const float R = 120.0f;
    size_t crabs = 0;
    // Looks from eight points 45 degrees apart, 108 m from the island centre. Crabs are summed
    // over them, so no single viewpoint has to show one.
    for (int q = 0; q < 8; ++q) {
        // Needed because the evaluator appends; otherwise crabs from earlier viewpoints would be
        // counted again.
        out.clear();
        const float a = kTwoPi * static_cast<float>(q) / 8.0f;
        evaluate_coastal_microlife(7, ArenaId::BiomeIsland, IslandBiome::Earth, seed, 0, 0.0f,
                                   {0.9f * R * std::cos(a), 0.0f, 0.9f * R * std::sin(a)}, GraphicsTier::High, false, out);
        for (const WildlifeEvalInstance& w : out) {
            if (w.kind != WildlifeInstanceKind::CoastalCrab) continue;
            ++crabs;
            // A crab's record sits 0.06 m above the ground, so this recovers the terrain height
            // that the beach limits apply to.
            const float h = w.position.y - 0.06f;
            EXPECT_GE(h, -0.1f - 1e-5f);
            EXPECT_LE(h, 1.65f + 1e-5f);
            // Ties the crab to the terrain sampler at its own x and z, so it neither floats nor
            // sinks where the beach slopes.
            EXPECT_NEAR(h, sample_island_height(seed, IslandBiome::Earth, w.position.x, w.position.z), 1e-5f);
        }
    }
    // Without this the height checks would also pass if no crab ever appeared.
    EXPECT_GT(crabs, 0u);
    out.clear();
    // An Earth biome passed along with the open ocean arena must not bring crabs by itself.
    evaluate_coastal_microlife(7, ArenaId::OpenOcean, IslandBiome::Earth, seed, 0, 0.0f, {}, GraphicsTier::High, false, out);
    EXPECT_EQ(count_kind(out, WildlifeInstanceKind::CoastalCrab), 0u);
}

TEST(WildlifeInstances, RoamerBlend) {
    GroundPetRoamerNet a;
    a.id = 1001;
    a.species = 2;
    a.position = {0.0f, 0.0f, 0.0f};
    a.velocity = {1.0f, 0.0f, 0.0f};
    a.heading = 3.0f;
    // Copying keeps the id and parent ship equal, which a blend requires; the cases further down
    // break one of them at a time.
    GroundPetRoamerNet b = a;
    b.position = {4.0f, 0.0f, 0.0f};
    b.velocity = {3.0f, 0.0f, 0.0f};
    b.heading = -3.0f;
    b.pet_state = 5;
    // A quarter of the way: position 0 + 0.25 * 4 = 1 and velocity 1 + 0.25 * 2 = 1.5.
    const GroundPetRoamerNet m = interpolate_ground_roamer(a, b, 0.25f);
    EXPECT_FLOAT_EQ(m.position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.velocity.x, 1.5f);
    // 3.0 towards -3.0 the short way through pi: about 3.07, not 1.5.
    EXPECT_NEAR(m.heading, 3.0f + 0.25f * (kTwoPi - 6.0f), 1e-4f);
    EXPECT_EQ(m.pet_state, 5);  // the rest is the current record's
    // Both records are blended up to and including 8 m of movement; beyond that the current
    // position is taken as it is. Alpha is held to 0..1 and a NaN alpha acts as 0, leaving the
    // older position. A NaN position is not blended but passed through.
    struct Case { const char* name; float moved; float alpha; bool blended; float want_x; };  // velocity kept 1
    for (const Case& c : {Case{"exactly 8 m", 8.0f, 0.5f, true, 4.0f}, Case{"8.01 m", 8.01f, 0.5f, false, 8.01f},
                          Case{"alpha below 0", 4.0f, -1.0f, true, 0.0f}, Case{"alpha above 1", 4.0f, 3.0f, true, 4.0f},
                          Case{"NaN alpha", 4.0f, std::nanf(""), true, 0.0f},
                          Case{"NaN position", std::nanf(""), 0.5f, false, std::nanf("")}}) {
        GroundPetRoamerNet to = a;
        to.position.x = c.moved;
        const GroundPetRoamerNet r = interpolate_ground_roamer(a, to, c.alpha);
        // NaN never compares equal to itself, so that row needs its own test.
        if (std::isnan(c.want_x)) EXPECT_TRUE(std::isnan(r.position.x)) << c.name;
        else EXPECT_FLOAT_EQ(r.position.x, c.want_x) << c.name;
        // Velocity blends with the position (the same 1 to 1 here).
        if (c.blended) EXPECT_FLOAT_EQ(r.velocity.x, a.velocity.x) << c.name;
    }
    // Another id, or another deck frame: the current record unchanged.
    GroundPetRoamerNet other = b;
    other.id = 1002;
    // The whole record is compared, so no field may carry over from the older one when the ids
    // differ.
    EXPECT_EQ(interpolate_ground_roamer(a, other, 0.5f), other);
    other = b;
    // A different parent ship means another frame for the coordinates, where a midpoint between
    // the two would have no meaning.
    other.parent_ship_id = 77;
    EXPECT_EQ(interpolate_ground_roamer(a, other, 0.5f), other);
    // A non-finite heading: no turn; a non-finite result reads 0.
    other = b;
    other.heading = std::nanf("");
    // The target heading is unusable, so the older heading of 3.0 is kept.
    EXPECT_EQ(interpolate_ground_roamer(a, other, 0.5f).heading, 3.0f);
    GroundPetRoamerNet bad = a;
    bad.heading = INFINITY;
    // Here the starting heading itself is infinite, so even without a turn the result is not
    // finite and is replaced by 0.
    EXPECT_EQ(interpolate_ground_roamer(bad, b, 0.5f).heading, 0.0f);
}

}  // namespace
}  // namespace tw
