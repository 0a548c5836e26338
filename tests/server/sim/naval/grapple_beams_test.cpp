// The grapple beams of ships (yard, rails, the galley's crow's nest) and a
// hook's path meeting a beam: latch, glance, the beam's ship, its floor and
// the attach point in the ship's frame.
#include <cmath>

#include <gtest/gtest.h>

#include "server/sim/projectile_test_support.h"
#include "server/sim/region_test_support.h"
#include "server/sim/movement/grapple_stage.h"
#include "server/sim/naval/grapple_beams.h"
#include "shared/protocol/ship_fields.h"
#include "server/sim/combat/projectiles.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

// The fixed id 77 lets the tests check that beams, cylinders and hits name the ship they came
// from. Fields not set here keep ShipState's defaults, so a test that needs flags or a sink fade
// sets them on the returned copy.
ShipState ship_of(uint8_t hull_class, const Vec3& pos, float yaw = 0.0f) {
    ShipState s;
    s.ship_id = 77;
    s.hull_class = hull_class;
    s.pos = pos;
    s.yaw = yaw;
    return s;
}

TEST(ShipGrappleBeams, EachHullOffersItsYardAndRails) {
    // Lengths are in the ship's own frame. The rail height counts from the deck, so the galley's
    // rails lie at 4.0 + 0.56 = 4.56. Three beams are the yard and two rails; the galley's crow's
    // nest adds two.
    struct Case {
        const char* name; uint8_t cls; size_t beams; float span, yard_y, mast_z, deck, rail, half_beam, half_len;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"cutter", 0, 3, 2.48f, 7.1f, -0.8f, 0.0f, 0.42f, 2.35f, 6.0f},
             {"skiff", 1, 3, 1.75f, 4.75f, -1.45f, -0.06f, 0.48f, 1.6f, 5.75f},
             {"galley with its crow's nest", 2, 5, 5.8f, 15.5f, -4.4f, 4.0f, 0.56f, 4.2f, 17.0f},
             {"brig", 3, 3, 2.85f, 10.2f, -1.0f, 0.0f, 0.62f, 2.8f, 10.0f},
             {"an unknown class reads as the cutter", 9, 3, 2.48f, 7.1f, -0.8f, 0.0f, 0.42f, 2.35f, 6.0f},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<GrappleBeamSeg> out;
        collect_grapple_beams(ArenaId::OpenOcean, {ship_of(c.cls, Vec3{100, 0, 50})}, out);
        // Fatal on a wrong count, because the checks below index the first three beams.
        ASSERT_EQ(out.size(), c.beams);
        for (const GrappleBeamSeg& b : out) {
            EXPECT_EQ(b.ship_id, 77u);
            // The floor is the deck's height for every beam of the hull, the yard included: the
            // galley's yard at 15.5 still gives 4.0.
            EXPECT_FLOAT_EQ(b.floor_y, c.deck);
        }
        // The order of the beams is part of what is tested: the yard first, then the rail at
        // negative x, then the one at positive x.
        EXPECT_EQ(out[0].a_local, (Vec3{-c.span, c.yard_y, c.mast_z}));
        EXPECT_EQ(out[0].b_local, (Vec3{c.span, c.yard_y, c.mast_z}));
        // Rails are not centred on the hull. With a half length of 6 the cutter's run from z =
        // -3.36 to z = 2.76.
        EXPECT_EQ(out[1].a_local, (Vec3{-c.half_beam, c.deck + c.rail, -0.56f * c.half_len}));
        EXPECT_EQ(out[2].b_local, (Vec3{c.half_beam, c.deck + c.rail, 0.46f * c.half_len}));
        EXPECT_NEAR(out[0].a.x, 100.0f - c.span, 1e-4f) << "unturned, the world beam is the deck beam moved";
    }
    std::vector<GrappleBeamSeg> out;
    collect_grapple_beams(ArenaId::OpenOcean, {ship_of(2, Vec3{})}, out);
    // The nest's beams follow the yard and rails, at 1.35 m to either side of the mast line. About
    // the mast at z = -4.4 that puts these two ends at z = -5.75 and z = -3.05.
    EXPECT_EQ(out[3].a_local, (Vec3{-1.35f, 19.22f, -4.4f - 1.35f}));
    EXPECT_EQ(out[4].b_local, (Vec3{1.35f, 19.22f, -4.4f + 1.35f}));
}

TEST(ShipGrappleBeams, TurnWithTheShip) {
    // Both an offset and a yaw are set, so a beam that missed either part of the ship's transform
    // would land elsewhere.
    const ShipState s = ship_of(3, Vec3{10, 1, -20}, 1.1f);
    std::vector<GrappleBeamSeg> out;
    collect_grapple_beams(ArenaId::OpenOcean, {s}, out);
    const Transform t = ship_world_transform(s);
    for (const GrappleBeamSeg& b : out) {
        const Vec3 a = t.transform_point(b.a_local);
        EXPECT_NEAR(length(a - b.a), 0.0f, 1e-4f);
    }
}

TEST(ShipGrappleBeams, NoneFromASinkingShipOrABrigLowInTheColosseumPool) {
    // Rows come in pairs that differ in one thing: a fade of 32 still offers beams and 33 does
    // not, and the pool spot loses them at height 0 but not at 2.1, nor at height 0 in another
    // arena.
    struct Case { const char* name; ArenaId arena; Vec3 pos; uint8_t flags; uint8_t fade; size_t beams; };
    for (const Case& c : std::initializer_list<Case>{
             {"afloat at sea", ArenaId::OpenOcean, {0, 0, 0}, 0, 0, 3},
             {"sinking", ArenaId::OpenOcean, {0, 0, 0}, 0x04, 0, 0},
             {"faded in as far as 32", ArenaId::OpenOcean, {0, 0, 0}, 0, 32, 3},
             {"faded beyond 32", ArenaId::OpenOcean, {0, 0, 0}, 0, 33, 0},
             {"low in the colosseum pool", ArenaId::GraveyardHub, {68, 0, 24}, 0, 0, 0},
             {"raised high in the pool", ArenaId::GraveyardHub, {68, 2.1f, 24}, 0, 0, 3},
             {"the same spot at sea", ArenaId::OpenOcean, {68, 0, 24}, 0, 0, 3},
         }) {
        SCOPED_TRACE(c.name);
        ShipState s = ship_of(3, c.pos);
        s.flags = c.flags;
        shipf::sink_fade(s) = c.fade;
        std::vector<GrappleBeamSeg> out;
        collect_grapple_beams(c.arena, {s}, out);
        // The hub has nine beams of its own whatever the ship does, so the low brig leaves 0 + 9
        // and the raised one 3 + 9.
        const size_t fixed = c.arena == ArenaId::GraveyardHub ? 9 : 0;
        EXPECT_EQ(out.size(), c.beams + fixed);
        // Guarded because a ship without beams at sea leaves the list empty.
        if (c.beams > 0) { EXPECT_EQ(out[0].ship_id, 77u) << "ships come before the fixed beams"; }
    }
}

// The Verlet grapple's rope meets the same ship beams as cylinders riding with the ship.
TEST(ShipGrappleBeams, BecomeTheVerletGrapplesCylinders) {
    std::vector<GrappleBeamSeg> segs;
    std::vector<martial::GrappleBeamCylinder> cyl;
    collect_verlet_grapple_cylinders(ArenaId::OpenOcean, {ship_of(2, Vec3{5, 0, 5}, 0.4f)}, segs, cyl);
    ASSERT_EQ(cyl.size(), 5u);
    EXPECT_EQ(cyl[0].owner_ship_id, 77u);
    // The ends stay in the ship's frame, so the position and the yaw of 0.4 given above do not
    // show in them.
    EXPECT_EQ(cyl[0].end_a_local, (Vec3{-5.8f, 15.5f, -4.4f}));
    EXPECT_FLOAT_EQ(cyl[0].beam_floor_y, 4.0f);
    EXPECT_FLOAT_EQ(cyl[0].radius, 0.26f);
}

TEST(GrappleBeamHit, LatchGlanceAndMiss) {
    // A brig's starboard rail at local x 2.8, y 0.62, the ship at the origin unturned.
    std::vector<GrappleBeamSeg> beams;
    collect_grapple_beams(ArenaId::OpenOcean, {ship_of(3, Vec3{})}, beams);
    const float rail = 0.62f;
    struct Case { const char* name; Vec3 from, to, vel; BeamHitKind kind; };
    // The four rows after the first each change one thing and turn the glance into a latch. A
    // glance thus needs a quick rise (2.0 does, 1.5 does not), a start well under the beam (0.3 m,
    // not 0.05 m) and an end just above it (0.05 m, not 0.1 m). The last row starts 0.6 m beyond
    // the rail, which ends at z = 4.6.
    for (const Case& c : std::initializer_list<Case>{
             {"rising past from below", {2.8f, rail - 0.3f, 1}, {2.8f, rail + 0.05f, 1}, {0, 2.0f, 0}, BeamHitKind::Glance},
             {"the same path falling", {2.8f, rail - 0.3f, 1}, {2.8f, rail + 0.05f, 1}, {0, -2.0f, 0}, BeamHitKind::Latch},
             {"rising too slowly", {2.8f, rail - 0.3f, 1}, {2.8f, rail + 0.05f, 1}, {0, 1.5f, 0}, BeamHitKind::Latch},
             {"ending 0.1 m above", {2.8f, rail - 0.3f, 1}, {2.8f, rail + 0.1f, 1}, {0, 2.0f, 0}, BeamHitKind::Latch},
             {"starting 0.05 m below", {2.8f, rail - 0.05f, 1}, {2.8f, rail + 0.05f, 1}, {0, 2.0f, 0}, BeamHitKind::Latch},
             {"0.5 m beside the rail", {3.3f, rail, 1}, {3.3f, rail, 1.01f}, {0, 0, 1}, BeamHitKind::Latch},
             {"0.55 m beside the rail", {3.35f, rail, 1}, {3.35f, rail, 1.01f}, {0, 0, 1}, BeamHitKind::None},
             {"past the rail's end", {2.8f, rail, 5.2f}, {2.8f, rail, 5.3f}, {0, 0, 1}, BeamHitKind::None},
         }) {
        SCOPED_TRACE(c.name);
        const GrappleBeamHit h = evaluate_grapple_beam_hit(c.from, c.to, c.vel, beams);
        EXPECT_EQ(h.kind, c.kind);
        if (c.kind == BeamHitKind::None) continue;
        EXPECT_EQ(h.ship_id, 77u);
        EXPECT_FLOAT_EQ(h.floor_y, 0.0f) << "the beam value: the brig's deck under the rail";
        // The contact lies on the beam's line, not at the hook: the hook passing at x = 3.3 still
        // touches at 2.8.
        EXPECT_NEAR(h.contact.x, 2.8f, 1e-5f);
        EXPECT_NEAR(h.contact.y, rail, 1e-5f);
    }
}

TEST(GrappleBeamHit, TheAttachPointIsInTheShipsFrame) {
    const ShipState s = ship_of(0, Vec3{40, 0.5f, -12}, 2.0f);
    std::vector<GrappleBeamSeg> beams;
    collect_grapple_beams(ArenaId::OpenOcean, {s}, beams);
    // Drop the hook onto the middle of the cutter's yard.
    const Vec3 mid = (beams[0].a + beams[0].b) * 0.5f;
    // The path ends 0.1 m above the yard, near enough to count, and falls, which rules out a
    // glance.
    const GrappleBeamHit h =
        evaluate_grapple_beam_hit(mid + Vec3{0, 0.3f, 0}, mid + Vec3{0, 0.1f, 0}, Vec3{0, -6, 0}, beams);
    ASSERT_EQ(h.kind, BeamHitKind::Latch);
    EXPECT_EQ(h.ship_id, 77u);
    EXPECT_NEAR(h.beam_t, 0.5f, 1e-4f);
    // The yard's middle in the ship's frame, whatever the ship's place and yaw, while the contact
    // checked below is the same point in the world.
    EXPECT_NEAR(h.attach.x, 0.0f, 1e-3f);
    EXPECT_NEAR(h.attach.y, 7.1f, 1e-3f);
    EXPECT_NEAR(h.attach.z, -0.8f, 1e-3f);
    EXPECT_NEAR(length(h.contact - mid), 0.0f, 1e-3f);
}

TEST(GrappleBeamHit, TheNearestBeamWinsAndTheLaterOfEqualOnes) {
    std::vector<GrappleBeamSeg> beams(2);
    beams[0] = GrappleBeamSeg{1, {0, 5, 0}, {4, 5, 0}, {0, 5, 0}, {4, 5, 0}, 1.0f};
    beams[1] = GrappleBeamSeg{2, {0, 5, 0.2f}, {4, 5, 0.2f}, {0, 5, 0.2f}, {4, 5, 0.2f}, 2.0f};
    // At z = 0.05 the beams are 0.05 m and 0.15 m away sideways, so the first wins. At z = 0.1
    // both are equally far and the later in the list is taken.
    EXPECT_EQ(evaluate_grapple_beam_hit({2, 5.2f, 0.05f}, {2, 5.1f, 0.05f}, {0, -3, 0}, beams).ship_id, 1u);
    EXPECT_EQ(evaluate_grapple_beam_hit({2, 5.2f, 0.1f}, {2, 5.1f, 0.1f}, {0, -3, 0}, beams).ship_id, 2u);
}

// A hook thrown in a real region drops onto a brig's yard: its owner's rope hangs from the ship.
TEST(GrapplingHook, LatchesOntoAShipsYardAndRidesWithIt) {
    auto sim = region_test::make_region();
    sim->set_arena(ArenaId::OpenOcean);
    const uint64_t ship = sim->spawn_ship_of_class(0, Vec3{30, 0, 30}, 0.0f, ShipHullClass(3), "Vanguard");
    ASSERT_NE(ship, 0u);
    const ArenaSim::ShipSlot& s = *sim->find_ship(ship);
    // A point on the brig's yard 1 m off its middle, so that the anchor's x can show which frame
    // it is in.
    const Vec3 yard_mid = ship_world_transform(s.net).transform_point(Vec3{1.0f, 10.2f, -1.0f});
    ArenaSim::CombatantSlot& owner = region_test::place_player(*sim, 2, yard_mid + Vec3{0, -6.0f, 3.0f});
    // The hook starts 0.1 m above the yard and falls, so a single step is enough to latch it. It
    // is shot from slot 2, where the owner was just placed.
    ArenaSim::ProjectileSlot p = region_test::shot_from(*sim, 2, 4, yard_mid + Vec3{0, 0.1f, 0}, Vec3{0, -3.0f, 0});
    ASSERT_TRUE(launch_projectile(*sim, p));
    sim->step_projectiles_and_barriers();
    EXPECT_TRUE(sim->projectiles.empty()) << "a latched hook ends";
    ASSERT_EQ(sim->action_ropes.size(), 1u);
    const ActionRopeNet& r = sim->action_ropes[0];
    EXPECT_EQ(r.carrier_id, ship);
    // In world coordinates this would be near 31, as the ship stands at x = 30.
    EXPECT_NEAR(r.anchor.x, 1.0f, 1e-3f) << "hung in the ship's frame";
    EXPECT_NEAR(r.anchor.y, 10.2f, 1e-3f);
    EXPECT_NEAR(r.anchor.z, -1.0f, 1e-3f);
    EXPECT_EQ(owner.state.attached_rope_id, r.id);
    EXPECT_FLOAT_EQ(owner.grapple_beam_floor_y, 0.0f);
}

}  // namespace
}  // namespace tw
