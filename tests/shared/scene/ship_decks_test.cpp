#include "shared/scene/ship_decks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ocean_floor.h"
#include "shared/collision/ship_structural.h"

namespace tw {
namespace {

ShipState make_ship_ship_decks(uint64_t id, uint8_t hull, Vec3 pos, float yaw) {
    ShipState s;
    s.ship_id = id;
    s.hull_class = hull;
    s.pos = pos;
    s.yaw = yaw;
    return s;
}

// A combatant at a ship-space point of the ship, in the world frame.
CombatantState at_local(const ShipState& ship, Vec3 local, Vec3 world_vel) {
    CombatantState c;
    c.pos = ship_world_transform(ship).transform_point(local);
    c.vel = world_vel;
    cf::status_flags(c) = 0;
    return c;
}

bool grounded(const CombatantState& c) { return (cf::status_flags(c) & cf::kStatusGrounded) != 0; }

TEST(ShipBoarding, StepOntoCutterDeckBySpeed) {
    const ShipState ship = make_ship_ship_decks(77, 0, Vec3{150.0f, 0.0f, 150.0f}, 0.7f);
    struct Case { float vy; bool boards; };
    for (const Case& c : std::initializer_list<Case>{{-6.0f, true}, {-0.01f, true}, {0.0f, true},
                                                     {0.4f, true}, {0.45f, true}, {0.5f, false}}) {
        CombatantState s = at_local(ship, Vec3{0.5f, 0.1f, -4.0f}, Vec3{1.0f, c.vy, 0.0f});
        s.yaw = 0.2f;
        float fall = 3.5f;
        EXPECT_EQ(try_physical_ship_board(s, ship, false, 0.0f, fall), c.boards) << c.vy;
        if (!c.boards) {
            EXPECT_EQ(cf::ship_id(s), 0u);
            EXPECT_EQ(fall, 3.5f);
            continue;
        }
        EXPECT_EQ(cf::ship_id(s), 77u);
        EXPECT_EQ(fall, 0.0f);
        EXPECT_NEAR(s.pos.x, 0.5f, 1e-4f);
        EXPECT_NEAR(s.pos.y, 0.1f, 1e-4f);  // above the deck at 0: kept
        EXPECT_NEAR(s.pos.z, -4.0f, 1e-4f);
        EXPECT_EQ(s.vel.y, 0.0f);  // within 0.25 of the deck
        EXPECT_TRUE(grounded(s));
        EXPECT_FLOAT_EQ(s.yaw, wrap_angle(0.2f - 0.7f));
        // The velocity is relative and in ship space: (1, 0, 0) turned by -yaw.
        EXPECT_NEAR(s.vel.x, cos_f(0.7f), 1e-5f);
        EXPECT_NEAR(s.vel.z, sin_f(0.7f), 1e-5f);
    }
}

TEST(ShipBoarding, Refusals) {
    const ShipState ship = make_ship_ship_decks(5, 0, Vec3{150.0f, 0.0f, 150.0f}, 0.0f);
    float fall = 1.0f;
    CombatantState s = at_local(ship, Vec3{0.0f, 0.1f, -4.0f}, Vec3{0.0f, -1.0f, 0.0f});
    CombatantState t = s;
    cf::ship_id(t) = 9;
    EXPECT_FALSE(try_physical_ship_board(t, ship, true, 1.0f, fall));
    t = s;
    cf::swing_rope(t) = 3;
    EXPECT_FALSE(try_physical_ship_board(t, ship, true, 1.0f, fall));
    for (uint8_t phase : {9, 11, 12}) {
        t = s;
        cf::set_phase(t, phase);
        EXPECT_FALSE(try_physical_ship_board(t, ship, true, 1.0f, fall)) << int(phase);
    }
    ShipState sinking = ship;
    sinking.flags = kShipFlagSinking;
    t = s;
    EXPECT_FALSE(try_physical_ship_board(t, sinking, true, 1.0f, fall));
    EXPECT_EQ(t, s);

    // Resting in the harbour basin below 2.1: neither boarded nor stood on.
    const ShipState moored = make_ship_ship_decks(6, 0, Vec3{70.0f, 0.0f, 26.0f}, 0.0f);
    t = at_local(moored, Vec3{0.0f, 0.1f, -4.0f}, Vec3{0.0f, -1.0f, 0.0f});
    EXPECT_FALSE(try_physical_ship_board(t, moored, true, 1.0f, fall));
    float floor = -7.0f;
    EXPECT_FALSE(sample_ships_world_floor_and_ceiling({moored}, t.pos.x, t.pos.z, t.pos.y, 0.72f, floor, nullptr,
                                                      nullptr));
    EXPECT_EQ(floor, -7.0f);
    // Raised above the basin's height it counts again.
    ShipState raised = moored;
    raised.pos.y = 2.1f;
    t = at_local(raised, Vec3{0.0f, 0.1f, -4.0f}, Vec3{0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(try_physical_ship_board(t, raised, false, 0.0f, fall));
}

TEST(ShipBoarding, ClimbUpGalleySide) {
    const ShipState galley = make_ship_ship_decks(40, 2, Vec3{300.0f, 0.0f, -280.0f}, -1.1f);
    const Transform rot_only{Vec3{}, ship_world_transform(galley).rot};
    struct Case { float z; bool force; float effort; bool boards; };
    for (const Case& c : std::initializer_list<Case>{
             {5.0f, false, 0.3f, true},
             {-5.5f, false, 0.3f, true},
             {6.0f, false, 0.3f, false},
             {6.0f, true, 0.0f, true},
             {5.0f, false, 0.2f, false},
         }) {
        // Swimming toward the centre line at 1 m/s from the starboard side.
        CombatantState s = at_local(galley, Vec3{4.5f, -1.0f, c.z}, rot_only.transform_vector(Vec3{-1.0f, 0, 0}));
        float fall = 2.0f;
        EXPECT_EQ(try_physical_ship_board(s, galley, c.force, c.effort, fall), c.boards) << c.z;
        if (!c.boards) continue;
        EXPECT_EQ(cf::ship_id(s), 40u);
        EXPECT_EQ(s.pos.y, 1.45f);
        EXPECT_EQ(s.pos.x, 4.2f - 0.34f);
        EXPECT_EQ(s.vel, Vec3{});
        EXPECT_TRUE(grounded(s));
    }
    // Swimming away from the hull is refused unless forced.
    CombatantState away = at_local(galley, Vec3{4.5f, -1.0f, 0.0f}, rot_only.transform_vector(Vec3{1.0f, 0, 0}));
    float fall = 0.0f;
    EXPECT_FALSE(try_physical_ship_board(away, galley, false, 1.0f, fall));
    // Too deep and too shallow.
    for (float y : {-2.2f, -0.28f}) {
        CombatantState s = at_local(galley, Vec3{4.5f, y, 0.0f}, rot_only.transform_vector(Vec3{-1.0f, 0, 0}));
        EXPECT_FALSE(try_physical_ship_board(s, galley, true, 1.0f, fall)) << y;
    }
}

TEST(ShipBoarding, ClimbOntoCutterLandsOnItsDeck) {
    const ShipState cutter = make_ship_ship_decks(3, 0, Vec3{-260.0f, 0.0f, 200.0f}, 0.0f);
    CombatantState s = at_local(cutter, Vec3{-3.0f, -0.8f, 6.5f}, Vec3{});
    float fall = 0.0f;
    ASSERT_TRUE(try_physical_ship_board(s, cutter, true, 0.0f, fall));
    EXPECT_EQ(s.pos.z, 6.0f - 0.38f);
    EXPECT_EQ(s.pos.x, -(2.35f - 0.34f));
    EXPECT_EQ(s.pos.y, std::max(0.0f, ship_deck_floor_height_for_ship(cutter, s.pos.x, 0.2f, s.pos.z)));
}

TEST(ShipDeck, GalleyUpperDeckStopsARisingHead) {
    const procgen::TriColliderGrid& g = procgen::ship_structural_asset(2).grid;
    // Find a point of the main deck with the upper deck overhead.
    float x = 0.0f, z = 0.0f, ceiling = 1000.0f, floor = -20.0f;
    bool found = false;
    for (float zz = -14.0f; zz <= 14.0f && !found; zz += 0.5f) {
        float f = -20.0f, c = 1000.0f;
        if (g.sample_floor_and_ceiling(1.0f, zz, 1.5f, 0.48f, f, &c, 0.52f) && std::fabs(f - 1.45f) < 0.01f &&
            c < 100.0f) {
            x = 1.0f, z = zz, ceiling = c, floor = f, found = true;
        }
    }
    ASSERT_TRUE(found);
    CombatantState s;
    s.pos = Vec3{x, floor + 0.4f, z};
    s.vel = Vec3{0.0f, 6.0f, 0.0f};
    predict_ship_deck_collision(s, 1.0f / 60.0f, 2, -1000.0f);
    if (s.pos.y == ceiling - 1.8f) {
        EXPECT_EQ(s.vel.y, 0.0f);
    } else {
        // Rising from far enough under the deck does not touch it this tick.
        EXPECT_LT(s.pos.y + 1.8f, ceiling);
    }
    s.pos = Vec3{x, ceiling - 1.7f, z};
    s.vel = Vec3{0.0f, 3.0f, 0.0f};
    predict_ship_deck_collision(s, 1.0f / 60.0f, 2, -1000.0f);
    EXPECT_EQ(s.pos.y, ceiling - 1.8f);
    EXPECT_EQ(s.vel.y, 0.0f);
}

TEST(ShipDeck, MastPushOut) {
    // Skiff: 0.36 from the mast at (0, -1.45).
    CombatantState s;
    s.pos = Vec3{0.1f, -0.06f, -1.45f + 0.1f};
    s.vel = Vec3{};
    predict_ship_deck_collision(s, 1.0f / 60.0f, 1, -1000.0f);
    EXPECT_NEAR(hypot_f(s.pos.x, s.pos.z + 1.45f), 0.36f, 1e-5f);
    // Exactly on the mast centre: left alone by the mast.
    struct Case { float y; bool pushed; };
    // Galley: only between 3.5 and 18.15.
    for (const Case& c : std::initializer_list<Case>{{3.49f, false}, {3.5f, true}, {17.5f, true}, {18.2f, false}}) {
        CombatantState t;
        t.pos = Vec3{0.2f, c.y, -4.4f};
        t.vel = Vec3{};
        predict_ship_deck_collision(t, 0.0f, 2, -1000.0f);
        const float d = hypot_f(t.pos.x, t.pos.z + 4.4f);
        if (c.pushed) {
            EXPECT_NEAR(d, 0.64f, 1e-4f) << c.y;
        } else {
            EXPECT_LT(d, 0.64f) << c.y;
        }
    }
}

TEST(ShipDeck, LandingAndSnapDown) {
    CombatantState s;
    s.pos = Vec3{0.0f, 0.3f, -4.0f};
    s.vel = Vec3{0.0f, -3.0f, 0.0f};
    cf::status_flags(s) = 0;
    predict_ship_deck_collision(s, 0.1f, 0, -1000.0f);  // to 0.0
    EXPECT_EQ(s.pos.y, 0.0f);
    EXPECT_TRUE(grounded(s));
    // Support pass: a grounded body 0.28 over the deck snaps down, 0.29 does not.
    for (float h : {0.28f, 0.29f}) {
        CombatantState t;
        t.pos = Vec3{0.0f, h, -4.0f};
        t.vel = Vec3{};
        cf::status_flags(t) = 0;
        stabilize_ship_deck_support(t, 0, true);
        EXPECT_EQ(t.pos.y == 0.0f, h == 0.28f) << h;
        CombatantState u = t;
        u.pos.y = h;
        stabilize_ship_deck_support(u, 0, false);
        EXPECT_EQ(u.pos.y, h);
    }
    // A terrain floor above the deck and within 0.48 m of the feet replaces it.
    CombatantState w;
    w.pos = Vec3{0.0f, 0.2f, -4.0f};
    w.vel = Vec3{0.0f, -0.1f, 0.0f};
    predict_ship_deck_collision(w, 0.0f, 0, 0.5f);
    EXPECT_EQ(w.pos.y, 0.5f);
}

TEST(ShipDeck, Overboard) {
    struct Case { Vec3 p; uint8_t hull; bool over; };
    for (const Case& c : std::initializer_list<Case>{
             {{0.0f, 0.0f, -4.0f}, 0, false},
             {{2.35f + 0.3f, 0.0f, -4.0f}, 0, true},   // beyond the beam, even over a floor
             {{0.0f, 0.0f, 6.29f}, 0, true},
             {{0.0f, -1.11f, -4.0f}, 0, true},
             {{0.0f, 1.45f, 0.0f}, 2, false},
             {{0.0f, 0.19f, 0.0f}, 2, true},
         }) {
        EXPECT_EQ(is_overboard_from_ship(c.p, c.hull), c.over) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(ShipFloors, HigherOfTwoShipsWins) {
    ShipState low = make_ship_ship_decks(11, 0, Vec3{200.0f, 0.0f, 200.0f}, 0.0f);
    ShipState high = make_ship_ship_decks(12, 3, Vec3{200.5f, 1.0f, 201.0f}, 0.3f);
    float floor = -100000.0f;
    uint64_t id = 0;
    float ceiling = 1000.0f;
    ASSERT_TRUE(sample_ships_world_floor_and_ceiling({low, high}, 200.0f, 199.0f, 1.2f, 0.72f, floor, &ceiling, &id));
    EXPECT_EQ(id, 12u);
    EXPECT_NEAR(floor, 1.0f, 0.05f);
    ASSERT_TRUE(sample_ships_world_floor_and_ceiling({high, low}, 200.0f, 199.0f, 1.2f, 0.72f, floor, nullptr, &id));
    EXPECT_EQ(id, 12u);
    // Only the lower deck under reach: the cutter's.
    ASSERT_TRUE(sample_ships_world_floor_and_ceiling({low, high}, 200.0f, 199.0f, 0.1f, 0.72f, floor, nullptr, &id));
    EXPECT_EQ(id, 11u);
    EXPECT_NEAR(floor, 0.0f, 1e-4f);
    // Far away: nothing written.
    floor = 123.0f;
    id = 99;
    EXPECT_FALSE(sample_ships_world_floor_and_ceiling({low, high}, 0.0f, 0.0f, 0.1f, 0.72f, floor, nullptr, &id));
    EXPECT_EQ(floor, 123.0f);
    EXPECT_EQ(id, 99u);
}

// The world deck query names the column first and the feet's height last,
// like every other support floor: (x, z, y). A body 0.3 m over a cutter's
// deck, 2 m forward of its middle, stands on that deck at 0.
TEST(ShipFloors, ColumnFirstThenHeight) {
    const ShipState cutter = make_ship_ship_decks(21, 0, Vec3{300.0f, 0.0f, 300.0f}, 0.0f);
    const float x = 300.0f, z = 298.0f, y = 0.3f;
    float floor = -100000.0f;
    uint64_t id = 0;
    ASSERT_TRUE(sample_ships_world_floor_and_ceiling({cutter}, x, z, y, 0.72f, floor, nullptr, &id));
    EXPECT_EQ(id, 21u);
    EXPECT_NEAR(floor, 0.0f, 1e-4f);
}

TEST(ShipHull, PushOutOfTheSideWall) {
    const ShipState ship = make_ship_ship_decks(1, 0, Vec3{200.0f, 0.0f, 200.0f}, 0.5f);
    const Transform tw = ship_world_transform(ship);
    // Against the cabin wall: pushed out in ship space, then back to the world.
    const Vec3 local{1.3f, 0.0f, -4.0f};
    Vec3 want = local;
    procgen::ship_structural_asset(0).grid.resolve_capsule_walls(want, 0.34f, 1.75f, 0.38f, 2, 0.52f);
    ASSERT_LT(want.x, local.x);
    Vec3 p = tw.transform_point(local);
    resolve_capsule_vs_ship_hull(p, ship, 0.34f, 1.75f, 0.38f);
    const Vec3 back = tw.inverse().transform_point(p);
    EXPECT_NEAR(back.x, want.x, 1e-4f);
    EXPECT_NEAR(back.z, want.z, 1e-4f);
    // Far away or sinking: untouched bit for bit.
    Vec3 q{0.123f, 1.0f, 0.456f};
    resolve_capsule_vs_ship_hull(q, ship, 0.34f, 1.75f, 0.38f);
    EXPECT_EQ(q, (Vec3{0.123f, 1.0f, 0.456f}));
    ShipState sinking = ship;
    sinking.flags = kShipFlagSinking;
    Vec3 r = tw.transform_point(local);
    const Vec3 r0 = r;
    resolve_capsule_vs_ship_hull(r, sinking, 0.34f, 1.75f, 0.38f);
    EXPECT_EQ(r, r0);
}

TEST(ShipClimbAid, SurfaceAnchorAndSide) {
    ShipState ship = make_ship_ship_decks(1, 0, Vec3{200.0f, 0.0f, 200.0f}, 0.0f);
    CombatantState s;
    // The bare-point form answers as the combatant form does for whoever stands there.
    auto near = [](const CombatantState& at, const ShipState& sh) {
        const bool by_state = is_near_ship_anchor_or_ladder_climb(at, {sh}, 0.0f);
        EXPECT_EQ(is_near_ship_anchor_or_ladder_climb(at.pos, {sh}, 0.0f), by_state) << at.pos.x << "," << at.pos.z;
        return by_state;
    };
    s.pos = Vec3{200.0f + 3.0f, -0.1f, 200.0f};  // 0.1 under the surface at 0
    EXPECT_FALSE(near(s, ship));
    s.pos.y = -0.15f;
    EXPECT_TRUE(near(s, ship));
    s.pos.x = 200.0f + 2.35f + 1.56f;
    EXPECT_FALSE(near(s, ship));
    // The anchor chain hangs off the bow, past the side's reach.
    s.pos = Vec3{200.0f + 1.0f, -1.0f, 200.0f - 6.35f - 1.5f};
    EXPECT_FALSE(near(s, ship));
    ship.flags = kShipFlagAnchored;
    EXPECT_TRUE(near(s, ship));
    ship.flags = kShipFlagAnchored | kShipFlagSinking;
    EXPECT_FALSE(near(s, ship));
}

TEST(ShipFrames, RawYawAcrossShipChange) {
    const std::vector<ShipState> ships{make_ship_ship_decks(4, 1, Vec3{10.0f, 0.5f, -30.0f}, 2.0f)};
    float raw = 3.0f;
    sync_raw_yaw_across_ship_change(raw, 0, 4, nullptr, &ships);
    EXPECT_FLOAT_EQ(raw, wrap_angle(3.0f - 2.0f));
    sync_raw_yaw_across_ship_change(raw, 4, 0, &ships, nullptr);
    EXPECT_NEAR(raw, 3.0f, 1e-6f);
    sync_raw_yaw_across_ship_change(raw, 4, 4, &ships, &ships);
    EXPECT_NEAR(raw, 3.0f, 1e-6f);
}

}  // namespace
}  // namespace tw
