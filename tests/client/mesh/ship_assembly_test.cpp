// Ships: oar angles by stroke, sail fill by wind, bellies by sail state,
// the skiff's hull numbers, damage colours, burn, crate slots, the dispatch,
// the own-ship sail, object frames restored, and golden digests.
#include "client/mesh/sea/ship_assembly.h"
#include "client/mesh/props/harbor_crate_hook.h"

#include "mesh_test_support.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/sea_islands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {
namespace {

// The common ship of these tests, varied only by hull class. Its id of 7 is also the parent ship
// of the warrior in the cabin chest test, so the two must change together. Yaw, pitch and roll are
// all nonzero, so the digests cover a fully tilted hull.
ShipState sea_ship(uint8_t hull_class) {
    ShipState s;
    s.ship_id = 7;
    s.pos = {12.0f, 0.3f, -40.0f};
    s.yaw = 0.6f;
    s.pitch = 0.03f;
    s.roll = -0.05f;
    s.rudder = 0.2f;
    s.oar_phase = 1.1f;
    s.hull_class = hull_class;
    s.sail_state = shipf::kSailFull;
    s.flags = shipf::kFlagOarsOut | shipf::kFlagProtected;
    s.cargo_crates = 3;
    return s;
}

// A level wind of unit length: 0.36 + 0.64 = 1.
constexpr Vec3 kShipTestWind{0.6f, 0.0f, -0.8f};

// The material travels in the fourth colour component. The comparison is exact, so m must be the
// very float that the mesh code stores.
size_t sea_count_material(const MeshBatch& b, float m) {
    return static_cast<size_t>(std::count_if(b.vertices.begin(), b.vertices.end(),
                                             [&](const GpuVertex& v) { return v.col[3] == m; }));
}

TEST(ShipOars, AnglesFollowTheStroke) {
    // Angles are in radians. The rowing cutter rows fit a beta of 0.34 + 0.26 * cos(phase),
    // negated on side 1: phase 0 gives -0.60, and a quarter stroke, where the cosine is zero,
    // gives -0.34. Station 2 is shifted by 0.36 radians. Shipped oars hold fixed angles instead.
    struct Case {
        const char* name;
        OarAngles got;
        float alpha, beta;
    } const cases[] = {
        {"cutter stroke start", cutter_oar_angles(true, 0.0f, 0, 1.0f), 0.0f, -0.6f},
        {"cutter quarter stroke", cutter_oar_angles(true, 0.5f * kPi, 0, 1.0f), 0.42f, -0.34f},
        {"cutter station lag, port", cutter_oar_angles(true, 0.0f, 2, -1.0f), -0.42f * std::sin(0.36f),
         0.34f + 0.26f * std::cos(0.36f)},
        {"cutter shipped, port", cutter_oar_angles(false, 1.0f, 3, -1.0f), -1.48f, 0.0f},
        {"galley stroke", galley_oar_angles(true, false, 0.5f * kPi, 0, 1.0f), 0.38f, -0.44f},
        {"galley shipped, port: not mirrored", galley_oar_angles(false, false, 0.0f, 4, -1.0f), 0.85f, 0.36f},
        {"galley set piece fan", galley_oar_angles(true, true, 2.0f, 5, 1.0f), 0.22f, -0.36f},
        {"galley set piece fan, first", galley_oar_angles(false, true, 0.0f, 3, -1.0f), 0.22f, 0.36f},
        {"skiff stroke", skiff_oar_angles(true, 0.5f * kPi, 0, 1.0f), 0.48f, -0.34f},
        {"skiff shipped, port: not mirrored", skiff_oar_angles(false, 2.0f, 1, -1.0f), 1.42f, 0.06f},
    };
    // The tolerance absorbs float rounding in the sines and cosines.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got.alpha, c.alpha, 2e-5f) << c.name;
        EXPECT_NEAR(c.got.beta, c.beta, 2e-5f) << c.name;
    }
}

TEST(ShipSails, FillFollowsTheWindAlongTheBow) {
    // Yaw 0: the bow points to -z, so a wind toward -z blows along it.
    struct Case {
        // With d as the wind's part along the bow, the rows fit 0.28 + 0.42 * clamp(0.35 + 0.7 *
        // d, 0, 1). For d = 0.93 the inner sum is 1.001, so the fill tops out at 0.70. For d =
        // -0.5 it is 0, which leaves the flattest 0.28, and a full head wind gets no lower.
        const char* name;
        float yaw;
        Vec3 wind;
        float fill;
    } const cases[] = {
        {"dead astern of the bow", 0.0f, {0.0f, 0.0f, -1.0f}, 0.70f},
        {"0.93 along the bow saturates", 0.0f, {0.3676f, 0.0f, -0.93f}, 0.70f},
        {"abeam", 0.0f, {1.0f, 0.0f, 0.0f}, 0.28f + 0.42f * 0.35f},
        {"-0.5 along the bow is flattest", 0.0f, {0.866f, 0.0f, 0.5f}, 0.28f},
        {"head wind", 0.0f, {0.0f, 0.0f, 1.0f}, 0.28f},
        {"turned ship, wind along its bow", 0.5f * kPi, {-1.0f, 0.0f, 0.0f}, 0.70f},
    };
    // The looser tolerance allows for the wind vectors in the table, which are rounded to a few
    // decimals and so are not quite of unit length.
    for (const Case& c : cases) EXPECT_NEAR(cutter_sail_fill(c.yaw, c.wind), c.fill, 2e-4f) << c.name;
}

TEST(ShipSails, BellyBySailStateAndHull) {
    // Passed as the wind below. At yaw 0 it blows straight along the bow, which gives the fullest
    // sail.
    const Vec3 bow{0.0f, 0.0f, -1.0f};
    const float t = 0.0f;  // sin(0) = 0: no flutter
    // Bellies are negative. The cutter's -0.70 is its greatest fill with the sign turned. State 7
    // takes the sailing path, while the cutter's state 0 hangs like a furled sail. The brig rows
    // sit on both sides of a mast damage limit: 20 still sails, 21 furls even though the state
    // says full.
    struct Case {
        const char* name;
        float got, want;
    } const cases[] = {
        {"cutter furled ignores the wind", cutter_sail_belly(shipf::kSailFurled, 0.0f, bow, t), -0.06f},
        {"cutter state 0", cutter_sail_belly(0, 0.0f, bow, t), -0.06f},
        {"cutter full, wind on the bow", cutter_sail_belly(shipf::kSailFull, 0.0f, bow, t), -0.70f},
        {"cutter state 7 trims to the wind", cutter_sail_belly(7, 0.0f, bow, t), -0.70f},
        {"galley full, wind on the bow", galley_sail_belly(shipf::kSailFull, false, 0.0f, bow, t), -1.2f},
        {"galley head wind", galley_sail_belly(shipf::kSailHalf, false, 0.0f, {0.0f, 0.0f, 1.0f}, t), -0.52f},
        {"galley set piece", galley_sail_belly(shipf::kSailFull, true, 0.0f, bow, t), -0.22f},
        {"skiff furled", skiff_sail_belly(shipf::kSailFurled, t), -0.05f},
        {"skiff state 7 sails", skiff_sail_belly(7, t), -0.34f},
        {"brig full", brig_sail_belly(shipf::kSailFull, 0, t), -0.42f},
        {"brig wind warp sails", brig_sail_belly(shipf::kSailWindWarp, 20, t), -0.42f},
        {"brig mast damage 21 furls", brig_sail_belly(shipf::kSailFull, 21, t), -0.05f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-5f) << c.name;
}

TEST(ShipHulls, SkiffHalfBeamAndThwarts) {
    // Beyond 5.75 either way the width stays at its end value, so 9 reads as 5.75. The two ends
    // differ: 0.128 at the bow, which points to -z, and 0.896 at the stern.
    struct Case {
        float z, half_beam;
    } const cases[] = {{0.0f, 1.6f}, {-5.75f, 0.128f}, {5.75f, 0.896f}, {-9.0f, 0.128f}, {9.0f, 0.896f}};
    for (const Case& c : cases) EXPECT_NEAR(skiff_half_beam(c.z), c.half_beam, 1e-5f) << c.z;
    // Half lengths of the thwarts, each 0.08 short of the hull's half beam at its z. The loop runs
    // to the size of kSkiffThwartZ, so this table needs an entry for each thwart there.
    constexpr float kThwartHalf[4] = {1.118f, 1.445f, 1.514f, 1.412f};
    for (size_t i = 0; i < kSkiffThwartZ.size(); ++i)
        EXPECT_NEAR(skiff_half_beam(kSkiffThwartZ[i]) - 0.08f, kThwartHalf[i], 1e-3f) << i;
}

TEST(ShipHulls, HullFractionBurnAndMatchColour) {
    ShipState s;
    s.hull_hp = 0.0f;
    EXPECT_FLOAT_EQ(ship_hull_fraction(s), 0.15f);  // never black
    // With a maximum of 0 the division is 50 / 1 = 50, which is then cut to 1.
    s.hull_hp = 50.0f;
    s.hull_max_hp = 0.0f;  // divides by 1
    EXPECT_FLOAT_EQ(ship_hull_fraction(s), 1.0f);
    // An ordinary value between the limits: 50 / 200 = 0.25.
    s.hull_max_hp = 200.0f;
    EXPECT_FLOAT_EQ(ship_hull_fraction(s), 0.25f);

    const Vec3 canvas{0.82f, 0.76f, 0.62f};
    // Exact equality: without burn the canvas colour must come back untouched, with no rounding
    // from a blend.
    EXPECT_EQ(burnt_sail_colour(canvas, 0.0f, 1.0f), canvas);
    const Vec3 charred = burnt_sail_colour(canvas, 100.0f, 1.0f);  // c = 1, no glow
    EXPECT_NEAR(charred.x, 0.038f, 1e-5f);
    EXPECT_NEAR(charred.z, 0.032f, 1e-5f);
    EXPECT_EQ(burnt_sail_colour(canvas, 250.0f, 1.0f), charred);  // above 100 reads as 100
    // Red above 1 can only come from the added glow, since the canvas itself has 0.82.
    const Vec3 half = burnt_sail_colour(canvas, 50.0f, 0.0f);      // ember glow peaks at half burn
    EXPECT_GT(half.x, 1.0f);

    // Side 2 is blue wherever it lies and side 1 is not, even at z = 40. Side 0 falls back to the
    // position, where z = 24 is already blue and 23.9 is not.
    struct Case {
        uint8_t side;
        float z;
        bool blue;
    } const sides[] = {{2, 0.0f, true}, {0, 24.0f, true}, {0, 23.9f, false}, {1, 40.0f, false}};
    for (const Case& c : sides) {
        ShipState b;
        shipf::side(b) = c.side;
        b.pos.z = c.z;
        EXPECT_EQ(brig_is_blue(b), c.blue) << int(c.side) << " " << c.z;
    }
}

TEST(ShipAssembly, CargoCratesFillAtMostEightSlots) {
    // The ships differ only in their crate count, so subtracting verts(0) leaves the crates alone.
    const auto verts = [](uint16_t crates) {
        ShipState s = sea_ship(0);
        s.cargo_crates = crates;
        MeshBatch b;
        add_argonaut_ship(b, s, 1.0f, kShipTestWind, false);
        return b.vertices.size();
    };
    // One crate drawn by itself gives the unit for the counts below; its place and colour play no
    // part.
    MeshBatch crate;
    procgen::emit_harbor_crate(crate, Transform{}, {0.34f, 0.27f, 0.34f}, {0.48f, 0.33f, 0.18f}, {}, true);
    EXPECT_EQ(verts(1) - verts(0), crate.vertices.size());
    EXPECT_EQ(verts(8) - verts(0), 8 * crate.vertices.size());
    // Crates past the eighth are not drawn, so 40 give the same count as 8.
    EXPECT_EQ(verts(40), verts(8));
}

// A leaking brig shows one waterline orb per unit of its leak, eight at most.
TEST(ShipAssembly, BrigOrbsShowTheLeak) {
    // Other parts of the brig could share material 6.95, so the count at zero leak is taken as a
    // baseline and subtracted.
    const auto orb_vertices = [](uint8_t leak) {
        ShipState s = sea_ship(3);
        shipf::leak_rate(s) = leak;
        MeshBatch b;
        add_argonaut_ship(b, s, 1.0f, kShipTestWind, false);
        return sea_count_material(b, 6.95f);
    };
    EXPECT_EQ(brig_orb_count(sea_ship(3)), 0);
    const size_t none = orb_vertices(0), one = orb_vertices(1) - none;
    // If an orb had no vertices, the sums below would hold for any number of orbs, so that case
    // ends the test.
    ASSERT_GT(one, 0u);
    EXPECT_EQ(orb_vertices(3), none + 3 * one);
    EXPECT_EQ(orb_vertices(8), none + 8 * one);
    // A leak of 12 is held to eight orbs.
    EXPECT_EQ(orb_vertices(12), orb_vertices(8));
}

TEST(ShipAssembly, DispatchOwnSailAndFrames) {
    // Hull classes above 3 draw the cutter.
    MeshBatch cutter, odd;
    ShipState s = sea_ship(0);
    add_argonaut_ship(cutter, s, 2.0f, kShipTestWind, false);
    // Only the hull class changes between the two draws, so equal digests show that 9 takes the
    // cutter's path in full.
    s.hull_class = 9;
    add_argonaut_ship(odd, s, 2.0f, kShipTestWind, false);
    EXPECT_EQ(mesh_test::vertex_digest(odd.vertices), mesh_test::vertex_digest(cutter.vertices));

    for (uint8_t hull = 0; hull < 4; ++hull) {
        // A viewer without a ship (id 0) has no own sail, whatever the ship ids.
        std::vector<ShipState> ships{sea_ship(hull)};
        MeshBatch none, own;
        // The shadow check further down reads own.shadow_ranges, so recording is switched on
        // before any ship is added.
        none.record_shadow_ranges = own.record_shadow_ranges = 1;
        // A frame that is not the identity, so a draw that merely reset the frame to its default
        // would fail the check at the end.
        const Transform before{{1.0f, 2.0f, 3.0f}, Quat{}};
        none.object_frame = before;
        // The last argument is the viewer's own ship id. The two draws differ in it alone: 0
        // matches no ship, and the other names the one ship in the list.
        add_snapshot_ships(none, ships, 1.0f, kShipTestWind, 0);
        add_snapshot_ships(own, ships, 1.0f, kShipTestWind, ships[0].ship_id);
        EXPECT_EQ(sea_count_material(none, kOwnSailMaterial), 0u) << int(hull);
        EXPECT_GT(sea_count_material(none, kSailMaterial), 0u) << int(hull);
        // 320 triangles of three vertices, the size of the cloth of one untorn sail. On every hull
        // class exactly one sail is marked as the viewer's own.
        EXPECT_EQ(sea_count_material(own, kOwnSailMaterial), 320u * 3u) << int(hull);
        // The own sail is a late range that casts no shadow.
        EXPECT_TRUE(std::any_of(own.shadow_ranges.begin(), own.shadow_ranges.end(),
                                [](const ShadowDrawRange& r) { return r.late_surface != 0; }))
            << int(hull);
        // The caller's frame must come back unchanged and inactive, or whatever is added to the
        // batch next would inherit the ship's frame.
        EXPECT_EQ(none.object_frame_active, 0) << int(hull);
        EXPECT_EQ(none.object_frame, before) << int(hull);
    }
}

// Where each ship's parts lie, for the test captures: noting them draws the
// same bytes; a skiff splits into hull, oars (beside the hull, each reaching
// past its side when rowed) and rig (the mast's height above the deck);
// other hull classes hold all of it as hull; the entries follow the list.
TEST(ShipAssembly, DrawnPartsSplitTheSkiffIntoHullOarsAndRig) {
    // The skiff comes first, so that entry 0 is the split one and the loop at the end can start at
    // 1. The viewer id of 11 passed below makes it the viewer's own ship as well.
    std::vector<ShipState> ships{sea_ship(1), sea_ship(2), sea_ship(0)};
    ships[0].ship_id = 11, ships[1].ship_id = 12, ships[2].ship_id = 13;
    // Replaces the flags set by sea_ship: the oars stay out, which the reach check needs, and the
    // protected flag is dropped.
    ships[0].flags = shipf::kFlagOarsOut;
    MeshBatch plain, noted;
    add_snapshot_ships(plain, ships, 1.0f, kShipTestWind, 11);
    std::vector<ShipDrawnParts> parts;
    // With three vertices already in the batch, entries counted from the ships' own start would be
    // off by 3. The digest below skips the same three.
    noted.vertices.resize(3);  // parts count from the batch's start
    add_snapshot_ships(noted, ships, 1.0f, kShipTestWind, 11, &parts);
    ASSERT_EQ(parts.size(), ships.size());
    ASSERT_EQ(noted.vertices.size(), plain.vertices.size() + 3);
    EXPECT_EQ(mesh_test::vertex_digest(std::vector<GpuVertex>(noted.vertices.begin() + 3, noted.vertices.end())),
              mesh_test::vertex_digest(plain.vertices));
    // Walks through the entries: each must begin where the one before it ended. Together with the
    // final check against the batch size, this leaves no gap, no overlap and no vertex outside an
    // entry.
    uint32_t at = 3;
    for (size_t i = 0; i < parts.size(); ++i) {
        const ShipDrawnParts& p = parts[i];
        EXPECT_EQ(p.ship_id, ships[i].ship_id);
        EXPECT_EQ(p.hull_class, ships[i].hull_class);
        EXPECT_EQ(p.first, at) << i;
        EXPECT_LE(p.first, p.hull_end);
        EXPECT_LE(p.hull_end, p.oars_end);
        EXPECT_LE(p.oars_end, p.end);
        at = p.end;
    }
    EXPECT_EQ(at, noted.vertices.size());
    const ShipDrawnParts& skiff = parts[0];
    // These three checks make sure that no range is empty; otherwise the maxima below would keep
    // their starting values and say nothing about the mesh.
    ASSERT_LT(skiff.first, skiff.hull_end);
    ASSERT_LT(skiff.hull_end, skiff.oars_end);
    ASSERT_LT(skiff.oars_end, skiff.end);
    // The vertices are in world space, with the ship turned, tilted and moved. The inverse brings
    // them back to the ship's own axes, where x runs across the hull and y up.
    const Transform to_ship = ship_world_transform(ships[0]).inverse();
    const auto local = [&](uint32_t v) { return to_ship.transform_point(Vec3{noted.vertices[v].pos[0], noted.vertices[v].pos[1], noted.vertices[v].pos[2]}); };
    // The reaches are absolute values and can start at 0. The rig's top is a signed height, so it
    // starts far below any vertex.
    float oar_reach = 0.0f, rig_top = -1e9f, hull_reach = 0.0f;
    for (uint32_t v = skiff.first; v < skiff.hull_end; ++v) hull_reach = std::max(hull_reach, std::fabs(local(v).x));
    for (uint32_t v = skiff.hull_end; v < skiff.oars_end; ++v) oar_reach = std::max(oar_reach, std::fabs(local(v).x));
    for (uint32_t v = skiff.oars_end; v < skiff.end; ++v) rig_top = std::max(rig_top, local(v).y);
    EXPECT_GT(oar_reach, hull_reach + 1.0f) << "rowed oars reach well past the hull's side";
    EXPECT_GT(rig_top, 5.0f) << "the mast stands over the deck";
    // With both inner ends equal to the end, the oar and rig ranges are empty and the hull range
    // holds the whole ship.
    for (size_t i = 1; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].hull_end, parts[i].end) << i;
        EXPECT_EQ(parts[i].oars_end, parts[i].end) << i;
    }
}

// The cabin chest is the stations' vault chest: its lid opens (and its glow
// shows) while a warrior aboard bursts from it.
TEST(ShipAssembly, CabinChestOpensForAWarriorBurstingFromIt) {
    MeshBatch shut, open;
    add_argonaut_ship(shut, sea_ship(0), 1.25f, kShipTestWind, true);
    CombatantState w;
    // Must equal the id given by sea_ship, as this is what puts the warrior aboard that ship.
    w.parent_ship_id = 7;
    // The position is local to the ship, not a world position, so it holds for any pose of the
    // hull.
    w.pos = kShipCabinChestLocalPos;
    w.phase = CombatPhase::BurstingFromExitChest;
    w.phase_timer = 0.6f;
    const std::vector<CombatantState> aboard{w};
    // The batch keeps only a pointer, so the list has to live until the ship has been drawn.
    open.snapshot_combatants = &aboard;
    add_argonaut_ship(open, sea_ship(0), 1.25f, kShipTestWind, true);
    // An open lid has as many vertices as a shut one. The single extra box is the glow.
    EXPECT_EQ(open.vertices.size(), shut.vertices.size() + mesh_test::kBoxVertices);
}

TEST(ShipAssembly, GoldenDigests) {
    // One case for each of hull classes 0 to 3, with the same pose, wind and time. The digests
    // hold only for these inputs, so a change to sea_ship or kShipTestWind changes them too.
    struct Case {
        const char* name;
        uint8_t hull;
        uint64_t want;
    } const cases[] = {{"cutter", 0, 0x27215dc35ace68bfull},
                                  {"skiff", 1, 0xa7043646f0d0ec1full},
                                  {"galley", 2, 0xec1f892ad11dab5aull},
                                  {"brig", 3, 0xcf6c6074fee04fdaull}};
    for (const Case& c : cases) {
        MeshBatch b;
        add_argonaut_ship(b, sea_ship(c.hull), 1.25f, kShipTestWind, true);
        EXPECT_EQ(mesh_test::vertex_digest(b.vertices), c.want)
            << c.name << " 0x" << std::hex << mesh_test::vertex_digest(b.vertices);
    }
    // The set piece is drawn through the galley's own function, because the set piece switch is
    // not among the arguments of add_argonaut_ship.
    MeshBatch wreck;
    add_true_scale_argonaut_galley(wreck, sea_ship(2), 1.25f, kShipTestWind, false, true);
    EXPECT_EQ(mesh_test::vertex_digest(wreck.vertices), 0xc0f34d80d2197930ull)
        << "galley set piece 0x" << std::hex << mesh_test::vertex_digest(wreck.vertices);
}

}  // namespace
}  // namespace tw
