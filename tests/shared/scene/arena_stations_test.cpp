/*
 * Checks the interaction queries of the arenas by putting a point just inside and just outside a
 * reach or a height band and comparing the answer with a literal or a table entry. plan_sq and
 * tie_point find points at equal float distance from two stations, which the tie rules need, while
 * make_ship, world_of and building supply the ships and buildings that carry stations of their
 * own. The tests go from fixed stations, through nearest-of-several searches, to
 * resolve_ship_or_vault_interact, which puts helm, chest and stand in order and returns one code.
 * Inputs are built locally in the tests, so none relies on another having run before it.
 */
#include "shared/scene/arena_stations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "shared/collision/procgen_layout.h"
#include "shared/collision/ship_structural.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

constexpr ArenaId kHub = ArenaId::GraveyardHub;

// Height is left out because the stations test it separately, as a band. The result stays squared,
// so no square root adds rounding; a tie found with it holds for code that sums the same float
// products.
float plan_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// A point at height y whose squared plan distances to a and b are equal in
// float: from the midpoint, step the coordinate along which a and b differ
// most one float at a time, trying a few values of the other one (whose
// share of the sum can absorb the last rounding difference).
Vec3 tie_point(const Vec3& a, const Vec3& b, float y) {
    // Stepping the coordinate with the larger difference changes the two distances fastest. For
    // points at (-6.2, 54.6) and (-47.2, 41.6) the differences are 41 and 13, so x is stepped;
    // when they are equal, x is taken too.
    const bool along_x = std::fabs(a.x - b.x) >= std::fabs(a.z - b.z);
    const Vec3 mid{(a.x + b.x) * 0.5f, y, (a.z + b.z) * 0.5f};
    // The first row, k = 0, runs through the midpoint itself. The last, k = 63, is shifted by
    // 0.031 * 63 = 1.953 m, so a returned point can lie off the line between a and b, and the
    // caller's reach has to allow for that.
    for (int k = 0; k < 64; ++k) {
        Vec3 p = mid;
        float& other = along_x ? p.z : p.x;
        other += 0.031f * static_cast<float>(k);
        float& main = along_x ? p.x : p.z;
        const float toward_a = along_x ? a.x : a.z;
        const float toward_b = along_x ? b.x : b.z;
        // Bounded, because stepping can jump back and forth across the balance point without ever
        // meeting equality; after 64 steps the next row gets its turn.
        for (int i = 0; i < 64; ++i) {
            const float da = plan_sq(p, a);
            const float db = plan_sq(p, b);
            // Exact equality is intended: a tolerance would accept points where one station is
            // nearer by a rounding step, and then the tie rule would not be what decides.
            if (da == db) return p;
            // The point moves toward the farther of the two: with da < db it is nearer to a, so it
            // steps toward b, which raises da and lowers db. nextafter moves by a single
            // representable float, the finest step there is.
            main = std::nextafter(main, da < db ? toward_b : toward_a);
        }
    }
    // ADD_FAILURE marks the running test as failed but lets it go on. The fatal ASSERT macros
    // cannot be used here, since they return without a value and this function has to return a
    // point.
    ADD_FAILURE() << "no exact tie found";
    return mid;
}

// Fills in identity, hull, place and heading; owner, helmsman and flags keep the defaults of
// ShipState until a test sets them. Hull numbers are those checked in ClassTableAndFallback: 0
// cutter, 1 skiff, 2 galley, 3 brig.
ShipState make_ship(uint64_t id, uint8_t hull, const Vec3& pos, float yaw = 0.0f) {
    ShipState s;
    s.ship_id = id;
    s.hull_class = hull;
    s.pos = pos;
    s.yaw = yaw;
    return s;
}

// Turns a ship-local point into a world point through the ship's own transform, so yaw is taken
// into account. Some tests compare its result with a returned position using exact equality, so it
// must go on giving the very same floats as the query.
Vec3 world_of(const ShipState& s, const Vec3& local) {
    return ship_world_transform(s).transform_point(local);
}

// Addresses are compared, not contents, so a copy of a spec with equal values would fail. Class 4
// is the first id past the four known ones and 255 the largest an eight-bit class can hold; both
// must fall back to the cutter.
TEST(ShipHulls, ClassTableAndFallback) {
    EXPECT_EQ(&ship_hull_spec(0), &kClassicCutterSpec);
    EXPECT_EQ(&ship_hull_spec(1), &kOarSkiffSpec);
    EXPECT_EQ(&ship_hull_spec(2), &kArgonautGalleySpec);
    EXPECT_EQ(&ship_hull_spec(3), &kBroadsideBrigSpec);
    EXPECT_EQ(&ship_hull_spec(4), &kClassicCutterSpec);
    EXPECT_EQ(&ship_hull_spec(255), &kClassicCutterSpec);
    EXPECT_TRUE(kClassicCutterSpec.has_cabin);
    EXPECT_TRUE(kArgonautGalleySpec.has_cabin);
    EXPECT_FALSE(kOarSkiffSpec.has_cabin);
    EXPECT_FALSE(kBroadsideBrigSpec.has_cabin);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside Vec3{...} would otherwise split the macro's arguments.
    EXPECT_EQ(kArgonautGalleySpec.helm_position, (Vec3{0.0f, 5.35f, 13.6f}));
    EXPECT_EQ(kOarSkiffSpec.deck_height, -0.06f);
}

// Every single station: reach, height band (strict or inclusive) and arena.
TEST(SingleStations, ReachBandsAndArena) {
    using Fn = bool (*)(ArenaId, const Vec3&);
    // cx and cz are the station's centre in plan and reach its radius there; ref_y is the height
    // the band is centred on and band its half-height, both in the units of world coordinates.
    struct Case {
        const char* name;
        Fn fn;
        float cx, cz, reach, ref_y, band;
    };
    const Case cases[] = {
        {"sea registrar", is_near_sea_registrar_table, 13.25f, 57.85f, 2.55f, 0.8f, 1.65f},
        {"megadungeon lift", is_near_megadungeon_lift, -52.2f, 12.2f, 3.1f, 1.5f, 1.8f},
        {"blood lever", is_near_megadungeon_blood_lever, -63.2f, 12.2f, 2.6f, 1.5f, 1.8f},
        {"account altar", is_near_account_altar, -86.0f, -24.0f, 2.8f, 34.0f, 1.8f},
        {"tourney rack", is_near_tourney_rack, 24.6f, 2.0f, 2.2f, 9.5f, 1.8f},
        {"tourney banner", is_near_tourney_banner, 24.6f, 5.8f, 2.2f, 9.5f, 1.8f},
        {"sluice winch", is_near_colosseum_sluice_winch, 68.0f, 40.2f, 2.85f, 6.4f, 2.2f},
        {"wave lever", is_near_colosseum_wave_lever, 72.5f, 40.2f, 2.85f, 6.4f, 2.4f},
        {"red standard", is_near_colosseum_red_standard, 59.0f, 40.2f, 2.85f, 6.4f, 2.4f},
        {"blue standard", is_near_colosseum_blue_standard, 63.5f, 40.2f, 2.85f, 6.4f, 2.4f},
        {"match bell", is_near_colosseum_match_bell, 77.0f, 40.2f, 2.85f, 6.4f, 2.4f},
        {"joust rack", is_near_joust_lance_rack, 46.5f, 51.2f, 2.6f, 6.4f, 2.0f},
    };
    // The probes stand 2 mm to either side of a limit, far more than float rounding at these
    // coordinates, so the outcome does not hang on the last bit. For the sea registrar, z = 57.85
    // + 2.55 gives a limit of 60.4: 60.398 is accepted and 60.402 refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.fn(kHub, {c.cx, c.ref_y, c.cz}));
        EXPECT_TRUE(c.fn(kHub, {c.cx, c.ref_y, c.cz + c.reach - 0.002f}));
        EXPECT_FALSE(c.fn(kHub, {c.cx, c.ref_y, c.cz + c.reach + 0.002f}));
        // The reach is checked along negative x as well as positive z, so a station with swapped
        // axes or a wrong centre coordinate fails at least one of the probes.
        EXPECT_TRUE(c.fn(kHub, {c.cx - c.reach + 0.002f, c.ref_y, c.cz}));
        EXPECT_FALSE(c.fn(kHub, {c.cx - c.reach - 0.002f, c.ref_y, c.cz}));
        // Height is probed over the station's centre, where reach cannot be the reason for a
        // refusal. For the sea registrar the band is 0.8 plus or minus 1.65, so 2.448 and -0.848
        // pass while 2.452 and -0.852 do not.
        EXPECT_TRUE(c.fn(kHub, {c.cx, c.ref_y + c.band - 0.002f, c.cz}));
        EXPECT_TRUE(c.fn(kHub, {c.cx, c.ref_y - c.band + 0.002f, c.cz}));
        EXPECT_FALSE(c.fn(kHub, {c.cx, c.ref_y + c.band + 0.002f, c.cz}));
        EXPECT_FALSE(c.fn(kHub, {c.cx, c.ref_y - c.band - 0.002f, c.cz}));
        // The same spot in another arena must be refused, because coordinates repeat between
        // arenas and say nothing without the arena id.
        EXPECT_FALSE(c.fn(ArenaId::TempleCourtyard, {c.cx, c.ref_y, c.cz}));
        EXPECT_FALSE(c.fn(ArenaId::BiomeIsland, {c.cx, c.ref_y, c.cz}));
    }
    // The port exchange stall takes the caller's reach.
    EXPECT_TRUE(is_near_port_exchange_stall(kHub, {-1.2f, 0.8f, 59.2f + 3.2f}, 3.25f));
    // The point is 3.2 m from the stall: inside the 3.25 m passed before, outside the 3.0 m passed
    // here.
    EXPECT_FALSE(is_near_port_exchange_stall(kHub, {-1.2f, 0.8f, 59.2f + 3.2f}, 3.0f));
    // The height band does not follow the caller's reach. With 3.25 m passed, 1.84 above the stall
    // is accepted and 1.86 is not.
    EXPECT_FALSE(is_near_port_exchange_stall(kHub, {-1.2f, 0.8f + 1.86f, 59.2f}, 3.25f));
    EXPECT_TRUE(is_near_port_exchange_stall(kHub, {-1.2f, 0.8f + 1.84f, 59.2f}, 3.25f));
    EXPECT_FALSE(is_near_port_exchange_stall(ArenaId::PersonalIsland, {-1.2f, 0.8f, 59.2f}, 3.25f));
}

// The zone is the union of a lift square, a landing circle and an approach strip under one height
// range. Points are picked so that a single part can accept them, which shows up a missing or
// shifted part.
TEST(SingleStations, MausoleumZone) {
    struct Case {
        const char* name;
        ArenaId arena;
        Vec3 p;
        bool want;
    };
    // The boundary cases use exact values on purpose. -72 and -70.25 are both exact in float, so
    // their difference is exactly 1.75 and the case tells a strict bound from an inclusive one;
    // the strip is strict there, while the heights 30 and 35.8 are inclusive.
    for (const Case& c : std::initializer_list<Case>{
             {"lift square centre", kHub, {-72.0f, 32.0f, -9.5f}, true},
             {"z = -9.55 exactly: lift square, not strip", kHub, {-72.0f, 32.0f, -9.55f}, true},
             {"landing circle", kHub, {-72.0f, 32.0f, -13.9f}, true},
             {"beyond landing circle", kHub, {-72.0f, 32.0f, -14.1f}, false},
             {"approach strip far end", kHub, {-70.3f, 32.0f, -7.0f}, true},
             {"strip edge |dx| = 1.75 is out", kHub, {-70.25f, 32.0f, -7.0f}, false},
             {"past the strip", kHub, {-72.0f, 32.0f, -6.8f}, false},
             {"y 30 inclusive", kHub, {-72.0f, 30.0f, -9.5f}, true},
             {"y 35.8 inclusive", kHub, {-72.0f, 35.8f, -9.5f}, true},
             {"below 30", kHub, {-72.0f, 29.99f, -9.5f}, false},
             {"above 35.8", kHub, {-72.0f, 35.81f, -9.5f}, false},
             {"other arena", ArenaId::PersonalCrypt, {-72.0f, 32.0f, -9.5f}, false},
         }) {
        EXPECT_EQ(is_in_mausoleum_interact_zone(c.arena, c.p), c.want) << c.name;
    }
}

// The ring's limits lie around 8.5 m in plan and 3.2 m in height from its centre at (16, 9.5, 4):
// 8.49 is in and 8.51 is out, and 3.21 above the centre is out.
TEST(DuelingRings, MidHillAndSameRing) {
    EXPECT_TRUE(is_in_midhill_dueling_ring(kMidHillRingCenter));
    EXPECT_TRUE(is_in_midhill_dueling_ring({16.0f + 8.49f, 9.5f, 4.0f}));
    EXPECT_FALSE(is_in_midhill_dueling_ring({16.0f + 8.51f, 9.5f, 4.0f}));
    EXPECT_FALSE(is_in_midhill_dueling_ring({16.0f, 9.5f + 3.21f, 4.0f}));
    struct Case {
        const char* name;
        Vec3 a, b;
        bool want;
    };
    // One point for each of the three fighting places, used as the first of a pair. The partner in
    // the ring case, (18, 9, 6), is about 2.83 m away in plan and half a metre lower, so matching
    // does not need equal positions.
    const Vec3 ring{16.0f, 9.5f, 4.0f};
    const Vec3 pit{-59.0f, 0.8f, 31.5f};
    const Vec3 bowl{68.0f, 2.0f, 24.0f};
    // Lies in none of the three places. Paired with itself it must still give false: two points
    // that are both outside agree with each other but share no ring.
    const Vec3 nowhere{0.0f, 0.0f, 0.0f};
    for (const Case& c : std::initializer_list<Case>{
             {"ring and ring", ring, {18.0f, 9.0f, 6.0f}, true},
             {"pit and pit", pit, {-55.0f, 1.0f, 33.0f}, true},
             {"bowl and bowl edge", bowl, {68.0f + 23.5f, 8.2f, 24.0f}, true},
             {"bowl floor -2 inclusive", bowl, {68.0f, -2.0f, 24.0f}, true},
             {"pit and bowl", pit, bowl, false},
             {"ring and pit", ring, pit, false},
             {"both nowhere", nowhere, nowhere, false},
             {"a nowhere", nowhere, ring, false},
             {"b nowhere", ring, nowhere, false},
         }) {
        EXPECT_EQ(same_home_isle_pvp_ring(c.a, c.b), c.want) << c.name;
    }
}

// The table's height is measured from the floor of the layout's first chamber when there is one,
// and from 0 otherwise. That is why y = 0 is accepted without a layout and refused with a floor at
// 5.
TEST(WarTable, ArenasAndLayoutFloor) {
    ProcgenLayout layout;
    layout.chambers.resize(2);
    layout.chambers[0].floor_y = 5.0f;
    // A second floor far away from the first: if it were taken as the reference, the case with y =
    // 5 would fall out of the band and fail.
    layout.chambers[1].floor_y = -40.0f;
    // Has no chambers, so the lookup must not read a first one; the expected answer is the same as
    // for a null layout.
    const ProcgenLayout empty;
    struct Case {
        const char* name;
        ArenaId arena;
        Vec3 p;
        const ProcgenLayout* layout;
        bool want;
    };
    // Reach and height are separate limits, not a sphere. The second case stands 2.84 m away in
    // plan and 2.2 m up, about 3.59 m in a straight line, and is still accepted with a reach of
    // 2.85.
    for (const Case& c : std::initializer_list<Case>{
             {"fortress no layout", ArenaId::GuildFortress, {3.4f, 0.0f, -8.2f}, nullptr, true},
             {"fortress reach 2.85 on z", ArenaId::GuildFortress, {3.4f, 2.2f, -8.2f + 2.84f}, nullptr, true},
             {"fortress past reach", ArenaId::GuildFortress, {3.4f, 0.0f, -8.2f + 2.86f}, nullptr, false},
             {"fortress band 2.2 inclusive", ArenaId::GuildFortress, {3.4f, 2.2f, -8.2f}, nullptr, true},
             {"fortress above band", ArenaId::GuildFortress, {3.4f, 2.21f, -8.2f}, nullptr, false},
             {"fortress layout floor 5", ArenaId::GuildFortress, {3.4f, 5.0f, -8.2f}, &layout, true},
             {"fortress layout floor 5, y 0", ArenaId::GuildFortress, {3.4f, 0.0f, -8.2f}, &layout, false},
             {"layout without chambers", ArenaId::GuildFortress, {3.4f, 0.0f, -8.2f}, &empty, true},
             {"island table", ArenaId::PersonalIsland, {-3.4f, 0.0f, 11.6f}, nullptr, true},
             {"island, fortress spot", ArenaId::PersonalIsland, {3.4f, 0.0f, -8.2f}, nullptr, false},
             {"hub", kHub, {3.4f, 0.0f, -8.2f}, nullptr, false},
         }) {
        EXPECT_EQ(is_near_rts_war_table(c.arena, c.p, c.layout), c.want) << c.name;
    }
}

// Merchant 0 stands at height 9.5 and merchants 1 and 2 at 0.8, so the bands decide who can be
// offered before distance is compared. Results are compared as pointers into kHomeIsleMerchants,
// with null for nobody.
TEST(Merchants, BandsOutlawAndTies) {
    const Vec3 m0 = kHomeIsleMerchants[0].position;
    const Vec3 m1 = kHomeIsleMerchants[1].position;
    const Vec3 m2 = kHomeIsleMerchants[2].position;
    EXPECT_EQ(nearest_home_isle_merchant(kHub, m0, false, 3.6f), &kHomeIsleMerchants[0]);
    EXPECT_EQ(nearest_home_isle_merchant(kHub, m1, false, 3.6f), &kHomeIsleMerchants[1]);
    EXPECT_EQ(nearest_home_isle_merchant(kHub, m2, false, 3.6f), &kHomeIsleMerchants[2]);
    // Merchant 0 is never offered at a height in 0.8's band but not 9.5's.
    EXPECT_EQ(nearest_home_isle_merchant(kHub, {m0.x, 3.0f, m0.z}, false, 3.6f), nullptr);
    // The band is 2.4 around the merchant's own height: 9.5 + 2.41 = 11.91 is refused, while 9.5 -
    // 2.39 = 7.11 on the next line is accepted.
    EXPECT_EQ(nearest_home_isle_merchant(kHub, {m0.x, 9.5f + 2.41f, m0.z}, false, 3.6f), nullptr);
    EXPECT_EQ(nearest_home_isle_merchant(kHub, {m0.x, 9.5f - 2.39f, m0.z}, false, 3.6f), &kHomeIsleMerchants[0]);
    // An outlaw gets the fence only, never merchants 0 or 1.
    EXPECT_EQ(nearest_home_isle_merchant(kHub, m0, true, 3.6f), nullptr);
    // The point is merchant 1's own position, so distance and height both fit and the outlaw flag
    // alone turns the answer to null.
    EXPECT_EQ(nearest_home_isle_merchant(kHub, m1, true, 3.6f), nullptr);
    EXPECT_EQ(nearest_home_isle_merchant(kHub, m2, true, 3.6f), &kHomeIsleMerchants[2]);
    // The fence keeps its height band for an outlaw too: 3.21 - 0.8 = 2.41 is just over 2.4.
    EXPECT_EQ(nearest_home_isle_merchant(kHub, {m2.x, 3.21f, m2.z}, true, 3.6f), nullptr);
    EXPECT_EQ(nearest_home_isle_merchant(kHub, {m2.x + 3.59f, 0.8f, m2.z}, false, 3.6f), &kHomeIsleMerchants[2]);
    EXPECT_EQ(nearest_home_isle_merchant(kHub, {m2.x + 3.61f, 0.8f, m2.z}, false, 3.6f), nullptr);
    EXPECT_EQ(nearest_home_isle_merchant(ArenaId::BiomeIsland, m1, false, 3.6f), nullptr);
    // Equal distance: the later merchant wins.
    const Vec3 tie = tie_point(m1, m2, 0.8f);
    // The reach of 60 is there to take in a point halfway between two merchants, which the usual
    // 3.6 may not cover. Merchant 0 cannot interfere, since a height of 0.8 is far below its band.
    EXPECT_EQ(nearest_home_isle_merchant(kHub, tie, false, 60.0f), &kHomeIsleMerchants[2]);
    // Nearer wins outright.
    EXPECT_EQ(nearest_home_isle_merchant(kHub, {tie.x + 1.0f, 0.8f, tie.z}, false, 60.0f), &kHomeIsleMerchants[1]);
}

// In the seats used here seat_id is the table index plus one, so entry 0 answers with 1. A tie
// between entries 0 and 1 therefore gives id 2, and one between entries 4 and 5 gives id 6.
TEST(TavernSeats, NearestLaterOnTieAndBand) {
    const Vec3 s1 = kWorldTavernSeats[0].position;
    const Vec3 s2 = kWorldTavernSeats[1].position;
    const Vec3 s5 = kWorldTavernSeats[4].position;
    const Vec3 s6 = kWorldTavernSeats[5].position;
    EXPECT_EQ(nearest_world_tavern_seat(kHub, s1, 1.85f)->seat_id, 1);
    EXPECT_EQ(nearest_world_tavern_seat(kHub, tie_point(s1, s2, 0.8f), 1.85f)->seat_id, 2);
    EXPECT_EQ(nearest_world_tavern_seat(kHub, tie_point(s5, s6, 0.8f), 1.85f)->seat_id, 6);
    // The seats have a narrower height band than the merchants, about 1.4: 1.41 above the seat is
    // refused and 1.39 on the next line is accepted.
    EXPECT_EQ(nearest_world_tavern_seat(kHub, {s5.x, 0.8f + 1.41f, s5.z}, 1.85f), nullptr);
    EXPECT_NE(nearest_world_tavern_seat(kHub, {s5.x, 0.8f + 1.39f, s5.z}, 1.85f), nullptr);
    EXPECT_EQ(nearest_world_tavern_seat(kHub, {s5.x - 1.86f, 0.8f, s5.z}, 1.85f), nullptr);
    EXPECT_EQ(nearest_world_tavern_seat(ArenaId::PersonalCrypt, s5, 1.85f), nullptr);
}

// The id written to out is the rack's index in kPersonalCryptRackPos. A search that fails must
// leave out as it was, because the caller gets no other value to go by.
TEST(CryptRacks, NearestLaterOnTieBandOutUntouched) {
    LoadoutId out = 77;
    EXPECT_TRUE(nearest_crypt_loadout_rack(ArenaId::PersonalCrypt, kPersonalCryptRackPos[2], out));
    EXPECT_EQ(out, 2);
    out = 77;
    EXPECT_TRUE(nearest_crypt_loadout_rack(ArenaId::PersonalCrypt,
                                           tie_point(kPersonalCryptRackPos[0], kPersonalCryptRackPos[1], 0.0f), out));
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(nearest_crypt_loadout_rack(ArenaId::PersonalCrypt,
                                           tie_point(kPersonalCryptRackPos[3], kPersonalCryptRackPos[4], 1.5f), out));
    EXPECT_EQ(out, 4);  // |y| = 1.5 is inside the band
    // 77 is the index of no rack. It is set once before three refusals, for height, reach and
    // arena, and the check after them covers all three: a write by any of them would show.
    out = 77;
    EXPECT_FALSE(nearest_crypt_loadout_rack(ArenaId::PersonalCrypt, {-4.5f, 1.51f, 4.2f}, out));
    EXPECT_FALSE(nearest_crypt_loadout_rack(ArenaId::PersonalCrypt, {-4.5f, 0.0f, 4.2f + 2.26f}, out));
    EXPECT_FALSE(nearest_crypt_loadout_rack(kHub, kPersonalCryptRackPos[2], out));
    EXPECT_EQ(out, 77);
    // Same direction as the refusal above but 2.24 m away instead of 2.26, so the limit lies
    // between them. The success now overwrites the 77 that the refusals left alone.
    EXPECT_TRUE(nearest_crypt_loadout_rack(ArenaId::PersonalCrypt, {-4.5f, 0.0f, 4.2f + 2.24f}, out));
    EXPECT_EQ(out, 4);
}

// The lists are compared entry by entry, so order is part of what is fixed here. It matters to the
// searches as well, because the later of two equally distant fixed chests wins.
TEST(StationLists, ChestsAndStandsByArena) {
    const std::vector<FriendlyVaultChestDef> hub = arena_friendly_vault_chests(kHub);
    ASSERT_EQ(hub.size(), 3u);
    EXPECT_STREQ(hub[0].label, "Mid-Hill Vault Chest");
    EXPECT_FALSE(hub[0].bindable);
    EXPECT_EQ(hub[0].yaw, -kPi / 2.0f);
    EXPECT_EQ(hub[1].bind_kind, HearthBindKind::PortTavern);
    EXPECT_EQ(hub[2].position, (Vec3{-47.2f, 0.8f, 41.6f}));
    // The crypt's chest carries the bind kind of the Mid-Hill vault and can be bound, whereas the
    // Mid-Hill chest in the hub cannot. The two must not be changed as if they were copies.
    const std::vector<FriendlyVaultChestDef> crypt = arena_friendly_vault_chests(ArenaId::PersonalCrypt);
    ASSERT_EQ(crypt.size(), 1u);
    EXPECT_EQ(crypt[0].bind_kind, HearthBindKind::MidHillVault);
    EXPECT_TRUE(crypt[0].bindable);
    const std::vector<FriendlyVaultChestDef> home = arena_friendly_vault_chests(ArenaId::PersonalIsland);
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0].bind_kind, HearthBindKind::Homestead);
    EXPECT_STREQ(home[0].label, "Homestead Vault Chest");
    EXPECT_TRUE(arena_friendly_vault_chests(ArenaId::OpenOcean).empty());

    // Vector equality also checks the number of stands and their order, and the Vec3 values must
    // match exactly.
    EXPECT_EQ(arena_armor_stand_positions(kHub),
              (std::vector<Vec3>{{28.0f, 9.5f, 1.8f}, {-16.2f, 0.8f, 54.2f}, {-52.4f, 0.8f, 43.5f}}));
    EXPECT_EQ(arena_armor_stand_positions(ArenaId::PersonalIsland), (std::vector<Vec3>{{-3.4f, 0.0f, 8.5f}}));
    // In the personal crypt the loadout racks double as armour stands. The expected list is built
    // from the rack table, so a moved rack has to move its stand too.
    EXPECT_EQ(arena_armor_stand_positions(ArenaId::PersonalCrypt),
              std::vector<Vec3>(kPersonalCryptRackPos.begin(), kPersonalCryptRackPos.end()));
    EXPECT_TRUE(arena_armor_stand_positions(ArenaId::GuildFortress).empty());
}

TEST(VaultChests, FixedChestsBandReachTie) {
    // The outputs start at recognisable values, so a search that wrote to them before knowing
    // whether it had a result would be noticed after the failed call.
    HearthBindKind kind = HearthBindKind::ShipCabin;
    bool bindable = true;
    const char* label = "untouched";
    Vec3 pos{9, 9, 9};
    // Nothing found: outputs untouched.
    EXPECT_FALSE(nearest_friendly_vault_chest(kHub, {0, 0.8f, 0}, nullptr, 1, kind, bindable, &label, &pos, 2.85f));
    EXPECT_EQ(kind, HearthBindKind::ShipCabin);
    EXPECT_STREQ(label, "untouched");
    EXPECT_EQ(pos, (Vec3{9, 9, 9}));
    // A fixed chest at 2.8 m is found with r 2.85.
    EXPECT_TRUE(nearest_friendly_vault_chest(kHub, {-6.2f + 2.8f, 0.8f, 54.6f}, nullptr, 1, kind, bindable, &label,
                                             &pos, 2.85f));
    EXPECT_EQ(kind, HearthBindKind::PortTavern);
    EXPECT_TRUE(bindable);
    EXPECT_STREQ(label, "Port Tavern Chest");
    // The position returned is the chest's, not the asker's: the question came from x = -6.2 + 2.8
    // = -3.4 and the answer lies at x = -6.2.
    EXPECT_EQ(pos, kPortTownInnChestPos);
    // Band 2.2 inclusive-ish, then out.
    EXPECT_TRUE(nearest_friendly_vault_chest(kHub, {-6.2f, 0.8f + 2.19f, 54.6f}, nullptr, 1, kind, bindable, nullptr,
                                             nullptr, 2.85f));
    // 0.8 + 2.21 = 3.01 is just above the band's limit of about 3.0. The label and position
    // pointers may be null when a caller wants just the kind and the flag.
    EXPECT_FALSE(nearest_friendly_vault_chest(kHub, {-6.2f, 0.8f + 2.21f, 54.6f}, nullptr, 1, kind, bindable, nullptr,
                                              nullptr, 2.85f));
    // Equal distance between two fixed chests: the later one.
    const Vec3 tie = tie_point(kPortTownInnChestPos, kPiratesCoveInnChestPos, 0.8f);
    // The two chests are about 43 m apart, 41 in x and 13 in z, so their midpoint is some 21.5 m
    // from both. The reach of 30 brings both in, and then the order in the list decides.
    EXPECT_TRUE(nearest_friendly_vault_chest(kHub, tie, nullptr, 1, kind, bindable, &label, nullptr, 30.0f));
    EXPECT_STREQ(label, "Smuggler Cove Chest");
    // The Mid-Hill chest is not bindable; the crypt chest binds the Mid-Hill vault.
    EXPECT_TRUE(nearest_friendly_vault_chest(kHub, kMidHillVaultChestPos, nullptr, 1, kind, bindable, nullptr, nullptr,
                                             2.85f));
    EXPECT_FALSE(bindable);
    // The bindable flag was left false by the call before, so finding it true below shows that a
    // successful search writes it afresh.
    EXPECT_TRUE(nearest_friendly_vault_chest(ArenaId::PersonalCrypt, kPersonalCryptChestPos, nullptr, 1, kind,
                                             bindable, nullptr, nullptr, 2.85f));
    EXPECT_EQ(kind, HearthBindKind::MidHillVault);
    EXPECT_TRUE(bindable);
}

TEST(VaultChests, CabinChestsAfterFixed) {
    const uint64_t owner = 4242;
    // A cutter whose cabin chest sits 1 m east of the port tavern chest.
    ShipState ship = make_ship(900, 0, {-6.2f - 1.35f + 1.0f, 0.8f, 54.6f + 3.35f});
    // The owner is set before the ship is copied into the vector; later changes go to ships[0],
    // not to this local.
    ship.owner_id = owner;
    // At yaw 0 the local offset is simply added: x is -6.2 - 1.35 + 1.0 = -6.55 for the ship, plus
    // 1.35 for the chest, which makes -5.2.
    const Vec3 cabin = world_of(ship, kClassicCutterSpec.cabin_chest_position);
    // Stops the test if the chest is moved within the hull, since the tie built below would then
    // no longer stand for two chests 1 m apart.
    ASSERT_NEAR(cabin.x, -5.2f, 1e-4f);
    std::vector<ShipState> ships{ship};
    HearthBindKind kind{};
    bool bindable = false;
    const char* label = nullptr;
    Vec3 pos{};
    // At equal distance the cabin chest wins over the fixed chest.
    const Vec3 tie = tie_point(kPortTownInnChestPos, cabin, 0.8f);
    // The tie point is about half a metre from both chests, well within either reach, so the order
    // of the search is what decides. Ship chests come after the fixed ones, and the later find
    // wins on equal distance.
    ASSERT_TRUE(nearest_friendly_vault_chest(kHub, tie, &ships, owner, kind, bindable, &label, &pos, 2.85f));
    EXPECT_EQ(kind, HearthBindKind::ShipCabin);
    EXPECT_STREQ(label, "Galley Cabin Chest");
    EXPECT_TRUE(bindable);
    EXPECT_EQ(pos, cabin);
    // bindable only for the owner, never for player id 0.
    ASSERT_TRUE(nearest_friendly_vault_chest(kHub, tie, &ships, owner + 1, kind, bindable, nullptr, nullptr, 2.85f));
    // A stranger still finds and can open the dialogue for the cabin chest; what ownership changes
    // is the bindable flag.
    EXPECT_FALSE(bindable);
    // Owner 0 and player 0 are equal as numbers, so comparing ids is not enough. Zero means nobody
    // on both sides, and the chest is found but stays unbindable.
    ships[0].owner_id = 0;
    ASSERT_TRUE(nearest_friendly_vault_chest(kHub, tie, &ships, 0, kind, bindable, nullptr, nullptr, 2.85f));
    EXPECT_EQ(kind, HearthBindKind::ShipCabin);
    EXPECT_FALSE(bindable);

    // Open sea: a cabin chest 1.8 m away is not found even with r 2.85; 1.7 m is.
    std::vector<ShipState> far{make_ship(1, 0, {500.0f, 0.0f, 500.0f})};
    const Vec3 c2 = world_of(far[0], kClassicCutterSpec.cabin_chest_position);
    // Cabin chests have a limit of their own between 1.7 and 1.8 m, and the smaller of it and the
    // caller's r applies. That is why 1.8 is refused with r = 2.85 here and 1.2 is refused with r
    // = 1.0 further down.
    EXPECT_FALSE(nearest_friendly_vault_chest(ArenaId::OpenOcean, {c2.x + 1.8f, c2.y, c2.z}, &far, 0, kind, bindable,
                                              nullptr, nullptr, 2.85f));
    EXPECT_TRUE(nearest_friendly_vault_chest(ArenaId::OpenOcean, {c2.x + 1.7f, c2.y, c2.z}, &far, 0, kind, bindable,
                                             nullptr, nullptr, 2.85f));
    // A smaller caller's r limits cabin chests too; height band 1.35.
    EXPECT_FALSE(nearest_friendly_vault_chest(ArenaId::OpenOcean, {c2.x + 1.2f, c2.y, c2.z}, &far, 0, kind, bindable,
                                              nullptr, nullptr, 1.0f));
    EXPECT_FALSE(nearest_friendly_vault_chest(ArenaId::OpenOcean, {c2.x, c2.y + 1.36f, c2.z}, &far, 0, kind, bindable,
                                              nullptr, nullptr, 2.85f));
    // Two ships with chests at the same point: the later ship wins.
    std::vector<ShipState> two{make_ship(1, 0, {500.0f, 0.0f, 500.0f}), make_ship(2, 2, {})};
    // Moves the galley so that its chest lands on the cutter's. With yaw 0, subtracting the local
    // offset undoes the transform, but rounding can leave the two points a bit apart, so the tie
    // is still searched for below.
    two[1].pos = c2 - kArgonautGalleySpec.cabin_chest_position;
    // Two different owners make the winner visible: player 8 owns the second ship, so a true
    // bindable flag can come from that ship alone.
    two[0].owner_id = 7;
    two[1].owner_id = 8;
    const Vec3 c3 = world_of(two[1], kArgonautGalleySpec.cabin_chest_position);
    const Vec3 q = tie_point(c2, c3, c2.y);
    ASSERT_TRUE(nearest_friendly_vault_chest(ArenaId::OpenOcean, q, &two, 8, kind, bindable, nullptr, &pos, 2.85f));
    EXPECT_TRUE(bindable);
    EXPECT_EQ(pos, c3);
    // Sinking ships and cabin-less hulls offer nothing.
    far[0].flags = 0x04;
    EXPECT_FALSE(nearest_friendly_vault_chest(ArenaId::OpenOcean, c2, &far, 0, kind, bindable, nullptr, nullptr, 2.85f));
    // The flag is cleared first so that the hull class is the one remaining reason for the next
    // refusal; class 3 is the brig, whose has_cabin is false.
    far[0].flags = 0;
    far[0].hull_class = 3;
    EXPECT_FALSE(nearest_friendly_vault_chest(ArenaId::OpenOcean, c2, &far, 0, kind, bindable, nullptr, nullptr, 2.85f));
}

// Fixed stands use the caller's reach and a height band of about 2.2. Stands on ships use the
// tighter limits of cabin chests, between 1.7 and 1.8 m in plan and less than 1.36 m in height.
TEST(ArmorStands, FixedThenShips) {
    EXPECT_TRUE(is_near_armor_stand(kHub, {28.0f + 2.8f, 9.5f, 1.8f}, nullptr, 2.85f));
    EXPECT_FALSE(is_near_armor_stand(kHub, {28.0f + 2.9f, 9.5f, 1.8f}, nullptr, 2.85f));
    EXPECT_FALSE(is_near_armor_stand(kHub, {28.0f, 9.5f + 2.21f, 1.8f}, nullptr, 2.85f));
    // A height of 2.2 is accepted here although the loadout search refuses 1.51 at the same racks.
    // The two queries share positions but not bands.
    EXPECT_TRUE(is_near_armor_stand(ArenaId::PersonalCrypt, {-4.5f, 2.2f, 0.1f}, nullptr, 2.85f));
    EXPECT_TRUE(is_near_armor_stand(ArenaId::PersonalIsland, {-3.4f, 0.0f, 8.5f}, nullptr, 2.85f));
    EXPECT_FALSE(is_near_armor_stand(ArenaId::GuildFortress, {-3.4f, 0.0f, 8.5f}, nullptr, 2.85f));
    // The yaw of 0.7 makes sure the stand is turned with the hull; adding the local offset without
    // rotation would miss it. The probes below may still step along world x, because turning does
    // not change distances.
    std::vector<ShipState> ships{make_ship(5, 2, {300.0f, 0.0f, 300.0f}, 0.7f)};
    const Vec3 s = world_of(ships[0], kArgonautGalleySpec.armor_stand_position);
    EXPECT_TRUE(is_near_armor_stand(ArenaId::OpenOcean, {s.x + 1.7f, s.y, s.z}, &ships, 2.85f));
    EXPECT_FALSE(is_near_armor_stand(ArenaId::OpenOcean, {s.x + 1.8f, s.y, s.z}, &ships, 2.85f));
    EXPECT_FALSE(is_near_armor_stand(ArenaId::OpenOcean, {s.x, s.y - 1.36f, s.z}, &ships, 2.85f));
    // With no ship list the stand on the deck does not exist for the query, and the open ocean has
    // no fixed stand to take its place.
    EXPECT_FALSE(is_near_armor_stand(ArenaId::OpenOcean, s, nullptr, 2.85f));
    ships[0].flags = 0x04;
    EXPECT_FALSE(is_near_armor_stand(ArenaId::OpenOcean, s, &ships, 2.85f));
}

// Turn-in stations are tried in order and the first that fits answers, unlike the searches above,
// where the nearest wins. The fortress overlap case fixes this: its point is within reach of more
// than one station.
TEST(TurnIn, StationsOrderLabelsAndBands) {
    ProcgenLayout layout;
    layout.chambers.resize(1);
    layout.chambers[0].floor_y = 6.0f;
    const float earth_z = 116.0f;  // Earth row's trail end
    struct Case {
        const char* name;
        ArenaId arena;
        IslandBiome biome;
        Vec3 p;
        const ProcgenLayout* layout;
        const char* want;  // null: none
    };
    // Height is measured from the station's own ground. The fjord pier starts at 0.05, so 0.05 +
    // 2.86 = 2.91 is refused, while the Earth pier starts at 0.65 and accepts 0.65 + 2.84 = 3.49.
    // Reach differs by station: the harbour exchange stops between 3.84 and 3.86, the fortress
    // storehouse still answers at 4.24.
    for (const Case& c : std::initializer_list<Case>{
             {"port quartermaster", kHub, IslandBiome::HomeFjord, {11.0f, 0.8f, 58.0f}, nullptr, "Port Quartermaster"},
             {"harbour exchange", kHub, IslandBiome::HomeFjord, {-1.2f, 0.8f, 58.0f + 3.84f}, nullptr,
              "Harbor Exchange Storehouse"},
             {"harbour exchange past reach", kHub, IslandBiome::HomeFjord, {-1.2f, 0.8f, 58.0f + 3.86f}, nullptr,
              nullptr},
             {"mid-hill", kHub, IslandBiome::HomeFjord, {28.0f, 9.5f + 2.84f, -2.5f}, nullptr, "Mid-Hill Quartermaster"},
             {"mid-hill above band", kHub, IslandBiome::HomeFjord, {28.0f, 9.5f + 2.86f, -2.5f}, nullptr, nullptr},
             {"pirate's cove", kHub, IslandBiome::HomeFjord, {-48.5f, 0.8f, 34.5f}, nullptr,
              "Pirate's Cove Quartermaster"},
             {"fjord pier at -40.5, height 0.05", ArenaId::BiomeIsland, IslandBiome::HomeFjord,
              {0.0f, 0.05f, -40.5f + 4.39f}, nullptr, "Harbor Pier Storehouse"},
             {"fjord pier band from 0.05", ArenaId::BiomeIsland, IslandBiome::HomeFjord, {0.0f, 2.91f, -40.5f}, nullptr,
              nullptr},
             {"fjord settlement chest", ArenaId::BiomeIsland, IslandBiome::HomeFjord, {2.8f + 3.99f, 0.05f, -42.5f},
              nullptr, "Settlement Pier Chest"},
             {"earth pier at trail end, height 0.65", ArenaId::BiomeIsland, IslandBiome::Earth,
              {0.0f, 0.65f + 2.84f, earth_z}, nullptr, "Harbor Pier Storehouse"},
             {"earth pier band from 0.65", ArenaId::BiomeIsland, IslandBiome::Earth, {0.0f, 0.65f + 2.86f, earth_z},
              nullptr, nullptr},
             {"earth, fjord spot", ArenaId::BiomeIsland, IslandBiome::Earth, {0.0f, 0.05f, -40.5f}, nullptr, nullptr},
             {"fortress overlap: first in order", ArenaId::GuildFortress, IslandBiome::HomeFjord, {2.0f, 0.0f, -6.5f},
              nullptr, "Keep War-Table Quartermaster"},
             {"fortress depot", ArenaId::GuildFortress, IslandBiome::HomeFjord, {-3.2f, 0.0f, -4.0f}, nullptr,
              "Keep War-Standard Depot"},
             {"fortress storehouse reach 4.25", ArenaId::GuildFortress, IslandBiome::HomeFjord,
              {0.0f, 0.0f, -15.5f - 4.24f}, nullptr, "Fortress Keep Storehouse"},
             {"fortress layout floor 6", ArenaId::GuildFortress, IslandBiome::HomeFjord, {0.0f, 6.0f, -15.5f}, &layout,
              "Fortress Keep Storehouse"},
             {"fortress layout floor 6, y 0", ArenaId::GuildFortress, IslandBiome::HomeFjord, {0.0f, 0.0f, -15.5f},
              &layout, nullptr},
             {"homestead chest", ArenaId::PersonalIsland, IslandBiome::HomeFjord, {3.4f + 2.94f, 0.0f, 8.5f}, nullptr,
              "Homestead Storehouse Chest"},
             {"homestead chest past 2.95", ArenaId::PersonalIsland, IslandBiome::HomeFjord, {3.4f + 2.96f, 0.0f, 8.5f},
              nullptr, nullptr},
             {"command table depot", ArenaId::PersonalIsland, IslandBiome::HomeFjord, {-3.4f, 0.0f, 11.6f}, nullptr,
              "Command Table Depot"},
             {"harbour dock", ArenaId::PersonalIsland, IslandBiome::HomeFjord, {0.0f, 0.0f, 24.0f}, nullptr,
              "Harbor Dock Storehouse"},
             {"no stations in the ocean", ArenaId::OpenOcean, IslandBiome::HomeFjord, {11.0f, 0.8f, 58.0f}, nullptr,
              nullptr},
         }) {
        // Reset for each case, so a label left by an earlier hit cannot pass for one set by this
        // call.
        const char* label = "untouched";
        const bool got = is_near_resource_turnin_station_ext(c.arena, c.biome, 12345, c.p, c.layout, &label);
        // A null want means no station may answer, and then the label pointer must not have been
        // touched.
        if (c.want == nullptr) {
            EXPECT_FALSE(got) << c.name;
            EXPECT_STREQ(label, "untouched") << c.name;
        } else {
            EXPECT_TRUE(got) << c.name;
            EXPECT_STREQ(label, c.want) << c.name;
        }
        // Asks again with 0 in place of 12345 as the third argument and without a label. Neither
        // may change whether a station is found.
        EXPECT_EQ(is_near_resource_turnin_station_ext(c.arena, c.biome, 0, c.p, c.layout, nullptr), got) << c.name;
    }
}

// Builds a building that the station queries accept: stage 1 with the default status flags. Tests
// spoil one field at a time from here. The depth of 1.0 on z is smaller than the 1.45 m at which
// the tests expect the front point, so that point lies outside the walls.
IslandBuildingNet building(uint16_t id, uint8_t kind, const Vec3& pos, float yaw = 0.0f) {
    IslandBuildingNet b;
    b.id = id;
    b.kind = kind;
    b.construction_stage = 1;
    b.position = pos;
    b.half_extents = Vec3{1.5f, 1.0f, 1.0f};
    b.yaw = yaw;
    return b;
}

TEST(IslandBuildings, WarRoomAndAuctionHouse) {
    // Kind 24 is the war room and kind 21, used further down, the auction house. The two war rooms
    // stand 3 m either side of the origin, so the origin is equally far from both.
    std::vector<IslandBuildingNet> list{building(1, 24, {-3.0f, 0.0f, 0.0f}), building(2, 24, {3.0f, 0.0f, 0.0f})};
    Vec3 table{};
    // Equal distance: the earlier building wins.
    ASSERT_TRUE(is_near_constructed_war_room_table(ArenaId::PersonalIsland, {0.0f, 0.55f, 0.0f}, list, &table, 4.2f));
    // The table lies over the building's centre, 1.85 above its base, and is not moved toward the
    // front. The first building wins the tie here, the reverse of the rule for merchants, seats
    // and chests.
    EXPECT_EQ(table, (Vec3{-3.0f, 1.85f, 0.0f}));
    // Nearer wins.
    ASSERT_TRUE(is_near_constructed_war_room_table(ArenaId::GuildFortress, {0.5f, 0.55f, 0.0f}, list, &table, 4.2f));
    // From x = 0.5 the buildings are 2.5 and 3.5 m away along x, so the later entry wins by
    // distance.
    EXPECT_EQ(table, (Vec3{3.0f, 1.85f, 0.0f}));
    // The front point counts: 1.45 m in front of the yaw-0 building is +z.
    Vec3 t2{7, 7, 7};
    // The asker stands at z = 5.55. That is 5.55 from the centre, beyond the reach of 4.2, but 4.1
    // from the front point at z = 1.45, so the front point is what lets it pass. With 4.3 in the
    // next check neither is near enough.
    EXPECT_TRUE(is_near_constructed_war_room_table(ArenaId::PersonalIsland, {3.0f, 0.55f, 1.45f + 4.1f}, list, &t2,
                                                   4.2f));
    EXPECT_FALSE(is_near_constructed_war_room_table(ArenaId::PersonalIsland, {3.0f, 0.55f, 1.45f + 4.3f}, list, &t2,
                                                    4.2f));
    // Filters: stage, ruined flag, kind, arena; table_out untouched on false.
    for (int variant = 0; variant < 3; ++variant) {
        // Rebuilt on each pass so that exactly one field is wrong and a refusal can be put down to
        // it: an unaccepted stage, the ruined flag or another kind of building.
        std::vector<IslandBuildingNet> one{building(1, 24, {0.0f, 0.0f, 0.0f})};
        if (variant == 0) one[0].construction_stage = 2;
        if (variant == 1) one[0].status_flags = 0x10;
        if (variant == 2) one[0].kind = 21;
        Vec3 t{7, 7, 7};
        // Asked at the building's own centre, where distance is no reason to refuse.
        EXPECT_FALSE(is_near_constructed_war_room_table(ArenaId::PersonalIsland, {0, 0.55f, 0}, one, &t, 4.2f));
        EXPECT_EQ(t, (Vec3{7, 7, 7}));
    }
    EXPECT_FALSE(is_near_constructed_war_room_table(kHub, {-3.0f, 0.55f, 0.0f}, list, nullptr, 4.2f));
    // Auction house: the table point is the front point raised 1.25 more.
    std::vector<IslandBuildingNet> shops{building(3, 21, {10.0f, 2.0f, 10.0f}, kPi / 2.0f)};
    // A yaw of a quarter turn swings the front from +z to +x, so the table is expected at (11.45,
    // 3.8, 10). The comparisons allow a small error because sine and cosine of a float quarter
    // turn are not exact.
    ASSERT_TRUE(is_near_constructed_island_auction_house(ArenaId::PersonalIsland, {10.0f, 2.55f, 10.0f}, shops, &table,
                                                         4.2f));
    EXPECT_NEAR(table.x, 10.0f + 1.45f, 1e-5f);
    EXPECT_NEAR(table.y, 2.0f + 0.55f + 1.25f, 1e-5f);
    EXPECT_NEAR(table.z, 10.0f, 1e-5f);
    EXPECT_FALSE(is_near_constructed_island_auction_house(ArenaId::PersonalIsland, {10.0f, 2.55f, 10.0f}, list,
                                                          nullptr, 4.2f));
}

// The resolver's result and its outputs, with sentinels for untouched ones.
struct Resolved {
    // The resolver returns 0 for nothing, 1 for a helm, 2 for a chest and 3 for an armour stand,
    // so -1 cannot be mistaken for an answer.
    int result = -1;
    HearthBindKind kind = HearthBindKind::ShipCabin;
    bool bindable = true;
    const char* label = "untouched";
};

// Starts from a fresh Resolved for each call, so a field still at its initial value means the
// resolver did not write it, or wrote the same value.
Resolved resolve(ArenaId arena, const CombatantState& st, const Vec3& world, const std::vector<ShipState>* ships,
                 uint64_t player, bool at_helm) {
    Resolved r;
    r.result = resolve_ship_or_vault_interact(arena, st, world, ships, player, at_helm, &r.kind, &r.bindable, &r.label);
    return r;
}

TEST(InteractResolver, HelmChestStandNothing) {
    CombatantState st;
    // The helmsman test compares this id with the ship's helmsman_id, not with the player id
    // passed to the resolver.
    st.entity_id = 11;
    // At the helm already: always 1, even with no ship near.
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {9999, 0, 9999}, nullptr, 1, true).result, 1);
    // Helmsman of a listed ship.
    std::vector<ShipState> ships{make_ship(100, 0, {400.0f, 0.0f, 400.0f})};
    ships[0].helmsman_id = 11;
    // The world position is the origin while the ship is at 400, 400: for the recorded helmsman
    // distance does not count.
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {0, 0, 0}, &ships, 1, false).result, 1);
    // Cleared so that the checks that follow depend on where the warrior stands and not on already
    // being the helmsman.
    ships[0].helmsman_id = 0;
    // On this ship's deck near the helm (deck-local position).
    st.parent_ship_id = 100;
    // For a warrior on a deck, st.pos is in the ship's own frame and the world position, passed as
    // the origin, is not used for the helm. The cutter's helm is at (0, 0.72, 4.45), and the limit
    // lies between 2.2 and 2.3 m.
    st.pos = Vec3{0.0f, 0.72f, 4.45f + 2.2f};
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {}, &ships, 1, false).result, 1);
    st.pos = Vec3{0.0f, 0.72f, 4.45f + 2.3f};
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {}, &ships, 1, false).result, 0);
    // Directly over the helm, so the height alone refuses: 1.36 is just too much.
    st.pos = Vec3{0.0f, 0.72f + 1.36f, 4.45f};
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {}, &ships, 1, false).result, 0);
    // On another ship's deck: this ship's helm is not offered.
    st.parent_ship_id = 101;
    // Exactly at the helm's local place, so the differing parent ship id is the one thing that
    // refuses it.
    st.pos = Vec3{0.0f, 0.72f, 4.45f};
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {}, &ships, 1, false).result, 0);
    // No ship list: the classic cutter's helm on any deck.
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {}, nullptr, 1, false).result, 1);
    // 2.3 m to the side of the helm is too far here as well, so the fallback without a ship list
    // keeps the same reach.
    st.pos = Vec3{2.3f, 0.72f, 4.45f};
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {}, nullptr, 1, false).result, 0);
    // Sinking: no helm, even for its helmsman.
    st.parent_ship_id = 100;
    st.pos = Vec3{0.0f, 0.72f, 4.45f};
    // Both ways to the helm are open again, standing at it and being its helmsman, so the result
    // of 0 shows that the sinking flag is checked ahead of either.
    ships[0].helmsman_id = 11;
    ships[0].flags = 0x04;
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, {}, &ships, 1, false).result, 0);
}

TEST(InteractResolver, BoardingHelmFromOffShip) {
    // A warrior on no ship standing on the deck near the helm of a galley.
    const ShipState ship = make_ship(200, 2, {50.0f, 0.0f, -30.0f}, 0.4f);
    std::vector<ShipState> ships{ship};
    const Vec3 helm_local = kArgonautGalleySpec.helm_position;
    // One metre from the helm along the ship's length, so the test does not rest on standing
    // exactly at the helm.
    const Vec3 probe_local{helm_local.x, helm_local.y, helm_local.z - 1.0f};
    float floor_y = -20.0f;
    // Takes the deck height from the hull's collision grid instead of assuming it equals the
    // helm's height; the warrior then stands on a floor that the resolver can find as well.
    ASSERT_TRUE(procgen::ship_structural_asset(2).grid.sample_floor_and_ceiling(probe_local.x, probe_local.z,
                                                                                probe_local.y, 0.55f, floor_y,
                                                                                nullptr, 0.52f));
    CombatantState st;
    st.entity_id = 12;
    const Vec3 on_deck = world_of(ship, Vec3{probe_local.x, floor_y, probe_local.z});
    // Confirms that this deck is near the helm in height, so the case tests boarding and not a
    // warrior on another level of the ship.
    ASSERT_LE(std::fabs(on_deck.y - world_of(ship, helm_local).y), 1.15f);
    // st keeps its default parent ship, so the helm has to be found from the world position,
    // turned back into the frame of a ship at yaw 0.4.
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, on_deck, &ships, 1, false).result, 1);
    // Floating 0.5 m above that deck: no floor within 0.45.
    const Vec3 above = world_of(ship, Vec3{probe_local.x, floor_y + 0.5f, probe_local.z});
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, above, &ships, 1, false).result, 0);
}

// Off the ship, the helm's floor probe reaches 0.55 m above the warrior's
// feet. Beside the cutter's helm the bulwark's sloped inner face rises half a
// metre over the deck: with the face just inside the reach it is the floor
// found, too far above the feet, and the helm is refused; with it just beyond,
// the deck under it answers and the helm is reached.
TEST(InteractResolver, OffShipHelmFloorProbeReachesHalfAMetreAndAHandAboveTheFeet) {
    constexpr float kReach = 0.55f;
    const ShipState ship = make_ship(210, 0, {-40.0f, 0.0f, 25.0f}, 0.7f);
    const std::vector<ShipState> ships{ship};
    const procgen::TriColliderGrid& grid = procgen::ship_structural_asset(0).grid;
    const float x = -1.85f, z = kClassicCutterSpec.helm_position.z;
    float face = 0.0f, deck = 0.0f;
    // Looks down from well above the deck with no upward reach and finds the topmost surface at
    // this spot, the sloped face. The next call starts 0.01 below that face, passes under it and
    // finds the deck.
    ASSERT_TRUE(grid.sample_floor_and_ceiling(x, z, 5.0f, 0.0f, face, nullptr, 0.52f));
    ASSERT_TRUE(grid.sample_floor_and_ceiling(x, z, face - 0.01f, 0.0f, deck, nullptr, 0.52f));
    // With the deck level with the helm, height cannot be what refuses the first case.
    ASSERT_NEAR(deck, kClassicCutterSpec.helm_position.y, 1e-4f) << "the helm's own deck";
    // The second case needs this gap: feet 0.56 below the face are then about 0.06 below the deck,
    // close enough for the deck to count as the floor underfoot.
    ASSERT_NEAR(face - deck, 0.5f, 0.01f);
    CombatantState st;
    st.entity_id = 14;
    struct Case { float below_face; int result; };
    // Feet 0.54 below the face have it within the 0.55 reach, but 0.54 is more than the 0.45
    // allowed between floor and feet, so the result is 0. At 0.56 the face is out of reach, the
    // deck is found instead and the result is 1.
    for (const Case& c : {Case{kReach - 0.01f, 0}, Case{kReach + 0.01f, 1}}) {
        const Vec3 feet = world_of(ship, Vec3{x, face - c.below_face, z});
        EXPECT_EQ(resolve(ArenaId::OpenOcean, st, feet, &ships, 1, false).result, c.result)
            << "feet " << c.below_face << " m under the bulwark's face";
    }
}

TEST(InteractResolver, ChestsThenStands) {
    CombatantState st;
    st.entity_id = 13;
    // Fixed chest without ships: result 2 with its outputs.
    Resolved r = resolve(kHub, st, {-6.2f, 0.8f, 54.6f + 2.8f}, nullptr, 1, false);
    // The point is 2.8 m from the tavern chest, and 2.8 squared is 7.84, below the starting limit
    // of 8.1225. At 2.86 the square is 8.1796, which is why the later check gets 0.
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.kind, HearthBindKind::PortTavern);
    EXPECT_TRUE(r.bindable);
    EXPECT_STREQ(r.label, "Port Tavern Chest");
    // Same with an (empty) ship list.
    std::vector<ShipState> none;
    // An empty list and a null one must agree: fixed chests do not depend on ships being known.
    EXPECT_EQ(resolve(kHub, st, {-6.2f, 0.8f, 54.6f + 2.8f}, &none, 1, false).result, 2);
    // Without ships the search starts from 8.1225 (2.85 squared, as written).
    EXPECT_EQ(resolve(kHub, st, {-6.2f, 0.8f, 54.6f + 2.86f}, nullptr, 1, false).result, 0);
    // Armour stand: 3, outputs untouched. (The Mid-Hill stand stands within
    // the Mid-Hill chest's reach, so the chest answers there.)
    EXPECT_EQ(resolve(kHub, st, kMidHillArmorStandPos, nullptr, 1, false).result, 2);
    // This stand has no chest within reach, so the search gets past the chests. They are tried
    // first, and a stand answers when none of them does.
    r = resolve(kHub, st, kPortTownArmorStandPos, nullptr, 1, false);
    EXPECT_EQ(r.result, 3);
    // A stand has nothing to bind, so kind and label keep the values that resolve gave them.
    EXPECT_EQ(r.kind, HearthBindKind::ShipCabin);
    EXPECT_STREQ(r.label, "untouched");
    // Nothing: 0.
    EXPECT_EQ(resolve(kHub, st, {0.0f, 0.8f, 0.0f}, nullptr, 1, false).result, 0);
    // Cabin chest of an owned ship from the world position; null outputs are fine.
    std::vector<ShipState> ships{make_ship(300, 0, {-200.0f, 0.0f, 0.0f})};
    // Matches the player id passed below, which is what makes the cabin chest bindable.
    ships[0].owner_id = 77;
    const Vec3 chest = world_of(ships[0], kClassicCutterSpec.cabin_chest_position);
    r = resolve(ArenaId::OpenOcean, st, chest, &ships, 77, false);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(r.kind, HearthBindKind::ShipCabin);
    EXPECT_TRUE(r.bindable);
    EXPECT_STREQ(r.label, "Galley Cabin Chest");
    // The three outputs are optional; a caller that needs just the code may pass null for all of
    // them.
    EXPECT_EQ(resolve_ship_or_vault_interact(ArenaId::OpenOcean, st, chest, &ships, 77, false, nullptr, nullptr,
                                             nullptr),
              2);
    // The stand must be farther from the cabin chest than that chest's reach, or the chest would
    // answer first with 2.
    const Vec3 stand = world_of(ships[0], kClassicCutterSpec.armor_stand_position);
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, stand, &ships, 77, false).result, 3);
    // A sinking ship offers neither.
    ships[0].flags = 0x04;
    // Same two points that gave 2 and 3 before, so the flag alone takes both stations away.
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, chest, &ships, 77, false).result, 0);
    EXPECT_EQ(resolve(ArenaId::OpenOcean, st, stand, &ships, 77, false).result, 0);
}

}  // namespace
}  // namespace tw
