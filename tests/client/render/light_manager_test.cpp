// The light list, the world light sets, the point-shadow slots with their
// fade and history, the occluder hash, the tile lists and the focus torch.
#include "client/render/light_manager.h"

#include "client/render/light_frame.h"

#include "client/render/render_math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_props_ships.h"

#include "tests/support/counting_new.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tw {
namespace {

DynamicLight lamp(Vec3 p, float radius = 10.0f, float intensity = 1.0f, float shadow = 0.0f) {
    DynamicLight l;
    l.position = p;
    l.radius = radius;
    l.color = {1, 1, 1};
    l.intensity = intensity;
    l.soft_radius = 0.3f;
    l.shadow_weight = shadow;
    return l;
}

const Mat4 kView = Mat4::look_at({0, 2, 10}, {0, 2, 0}, {0, 1, 0});
constexpr Vec3 kFocus{0, 0, 0};
constexpr Vec3 kEye{0, 2, 10};

void cull(LightManager& m, bool shadows = true, float t = 0.0f) {
    m.finalize_and_cull(kFocus, kEye, kView, 0.5f, 16.0f / 9.0f, t, shadows, false);
}

TEST(LightManager, AddLightRefusesWeakLightsAndThe129th) {
    LightManager m;
    struct Case {
        float radius, intensity;
        int expect;
    };
    for (const Case& c : {Case{0.05f, 1.0f, -1}, Case{0.0501f, 1.0f, 0}, Case{1.0f, 0.001f, -1},
                          Case{1.0f, 0.0011f, 0}, Case{-1.0f, 1.0f, -1}, Case{NAN, 1.0f, -1}}) {
        m.clear();
        EXPECT_EQ(m.add_light(lamp({}, c.radius, c.intensity)), c.expect) << c.radius << " " << c.intensity;
    }
    m.clear();
    for (int i = 0; i < 127; ++i) ASSERT_EQ(m.add_light(lamp({})), i);
    EXPECT_EQ(m.add_light(lamp({})), 127);
    EXPECT_EQ(m.add_light(lamp({})), -1);
    EXPECT_EQ(m.lights().size(), 128u);
}

TEST(LightManager, ClearResetsSlotsAndKeepsCapacity) {
    LightManager m;
    EXPECT_GE(m.capacity(), 128u);
    m.add_light(lamp(kFocus, 10, 1, 1));
    cull(m);
    EXPECT_EQ(m.active_slot_count(), 1);
    m.evaluate_slot_dirty_flags(ArenaId::GraveyardHub, {}, false);
    m.clear();
    EXPECT_TRUE(m.lights().empty());
    EXPECT_EQ(m.active_slot_count(), 0);
    for (const ShadowAtlasSlot& s : m.slots()) {
        EXPECT_EQ(s.light_index, -1);
        EXPECT_EQ(s.light_range, 22.0f);
        EXPECT_EQ(s.dirty, 1);
        EXPECT_EQ(s.faces.faces[3], Mat4::identity());
    }
    // The history survives a clear.
    EXPECT_EQ(m.slot_history()[0].valid, 1);
}

TEST(WorldLights, OceanCratesLeaveRoomForSixteen) {
    LightManager m;
    std::vector<FlotsamCrateNet> crates(200);
    for (size_t i = 0; i < crates.size(); ++i) crates[i].id = i + 1;
    m.add_world_lights(ArenaId::OpenOcean, nullptr, ProcgenDesc{}, {}, crates, false);
    ASSERT_EQ(m.lights().size(), 112u);
    EXPECT_EQ(m.lights()[0].radius, 92.0f);  // the lighthouse first
    EXPECT_EQ(m.lights()[111].radius, 11.0f);
    EXPECT_FLOAT_EQ(m.lights()[5].flicker_phase, 5.0f);  // crate id x 1
}

TEST(WorldLights, FixedSetsPerArena) {
    struct Case {
        ArenaId arena;
        size_t count;
        bool red;
    };
    // The hub: 86 rows, 85 without its red light.
    for (const Case& c : {Case{ArenaId::EmptyCryptCell, 2, false}, Case{ArenaId::WhaleBelly, 11, false},
                          Case{ArenaId::ForestVoid, 8, false}, Case{ArenaId::PersonalCrypt, 6, false},
                          Case{ArenaId::BiomeIsland, 3, false}, Case{ArenaId::GraveyardHub, 86, true},
                          Case{ArenaId::GraveyardHub, 85, false}}) {
        LightManager m;
        m.add_world_lights(c.arena, nullptr, ProcgenDesc{}, {}, {}, c.red);
        EXPECT_EQ(m.lights().size(), c.count) << static_cast<int>(c.arena);
    }
    LightManager crypt;
    crypt.add_world_lights(ArenaId::EmptyCryptCell, nullptr, ProcgenDesc{}, {}, {}, false);
    EXPECT_EQ(crypt.lights()[0].y_min, -0.5f);
    EXPECT_EQ(crypt.lights()[0].y_max, 4.4f);
    // The hub's red light is its 39th.
    LightManager hub;
    hub.add_world_lights(ArenaId::GraveyardHub, nullptr, ProcgenDesc{}, {}, {}, true);
    EXPECT_EQ(hub.lights()[38].flicker_phase, 249.0f);
    EXPECT_EQ(hub.lights()[85].flicker_phase, 207.0f);
}

TEST(WorldLights, LayoutTorchesTakeTheirChambersSlab) {
    ProcgenLayout layout;
    ChamberNode c;
    c.center = {0, 0, 0};
    c.half_extents = {6, 2, 4};
    c.floor_y = 0.0f;
    c.ceiling_y = 4.0f;
    layout.chambers.push_back(c);
    layout.torch_points = {{1, 0, 1}, {40, 0, 0}};
    LightManager m;
    m.add_world_lights(ArenaId::DungeonFire, &layout, ProcgenDesc{}, {}, {}, false);
    ASSERT_EQ(m.lights().size(), 2u);  // the default torches are left out beside layout torches
    EXPECT_EQ(m.lights()[0].y_min, 0.0f);
    EXPECT_EQ(m.lights()[0].y_max, 4.0f);
    EXPECT_EQ(m.lights()[1].y_min, kLightUnboundedLow);
    EXPECT_FLOAT_EQ(m.lights()[0].color.y, 0.46f);
    EXPECT_FLOAT_EQ(m.lights()[1].position.y, 1.84f);
}

TEST(WorldLights, GalleyRailsStopAtTheLimit) {
    ShipState galley;
    galley.hull_class = 2;
    galley.ship_id = 7;
    LightManager g;
    for (int i = 0; i < 124; ++i) g.add_light(lamp({}));
    // Straight to the ship: stern 124, deck 125 and 126, first rail 127, nothing more.
    std::vector<ShipState> ships{galley};
    g.add_world_lights(ArenaId::OpenOcean, nullptr, ProcgenDesc{}, ships, {}, false);  // the lighthouse is 124
    ASSERT_EQ(g.lights().size(), 128u);
    EXPECT_FLOAT_EQ(g.lights()[127].radius, 16.5f);
    LightManager h;
    for (int i = 0; i < 123; ++i) h.add_light(lamp({}));
    h.add_world_lights(ArenaId::OpenOcean, nullptr, ProcgenDesc{}, ships, {}, false);
    ASSERT_EQ(h.lights().size(), 128u);
    EXPECT_FLOAT_EQ(h.lights()[127].radius, 24.0f);  // the first rail lantern takes index 127
    EXPECT_FLOAT_EQ(h.lights()[127].flicker_phase, -1.0f + 7.0f * 9.7f);
}

TEST(WorldLights, BrigFusesGlowAtTheirCannonsAndTheSkullMarkReddensTheStern) {
    // A brig turned half round (yaw pi): ship-local x and z flip in the world.
    ShipState brig;
    brig.hull_class = 3;
    brig.ship_id = 3;
    brig.pos = {100.0f, 0.0f, 50.0f};
    brig.yaw = 3.14159265f;
    shipf::fuse(brig)[1] = 40;  // port, amidships
    shipf::fuse(brig)[5] = 1;   // starboard, forward
    std::vector<ShipState> ships{brig};
    LightManager m;
    m.add_world_lights(ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, ships, {}, false);
    const size_t first = m.lights().size() - 3;  // stern, then the two fuses
    EXPECT_EQ(m.lights()[first].color, kTorchColour);
    const DynamicLight& port = m.lights()[first + 1];
    const DynamicLight& fore = m.lights()[first + 2];
    EXPECT_NEAR(port.position.x, 100.0f + 2.18f, 1e-4f);
    EXPECT_NEAR(port.position.y, 0.62f, 1e-5f);
    EXPECT_NEAR(port.position.z, 50.0f, 1e-4f);
    EXPECT_NEAR(fore.position.x, 100.0f - 2.18f, 1e-4f);
    EXPECT_NEAR(fore.position.z, 50.0f - 4.2f, 1e-4f);
    EXPECT_FLOAT_EQ(port.radius, 8.5f);
    EXPECT_EQ(port.color, (Vec3{1.0f, 0.56f, 0.16f}));
    EXPECT_FLOAT_EQ(port.flicker_phase, 1.0f + 21.0f);
    EXPECT_FLOAT_EQ(fore.flicker_phase, 5.0f + 21.0f);
    // Only a brig has them; the skull mark turns the stern red on any hull.
    ships[0].hull_class = 0;
    shipf::outlaw_crew(ships[0]) = 1;
    LightManager cutter;
    cutter.add_world_lights(ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, ships, {}, false);
    EXPECT_EQ(cutter.lights().back().color, (Vec3{1.0f, 0.18f, 0.16f}));
    EXPECT_EQ(cutter.lights().size(), m.lights().size() - 2);
    // The fuse lights stop once the list is full: with 126 held, the stern
    // takes 127th place and one fuse the last.
    ships[0].hull_class = 3;
    LightManager full;
    for (int i = 0; i < 126 - static_cast<int>(first); ++i) full.add_light(lamp({}));
    full.add_world_lights(ArenaId::TempleCourtyard, nullptr, ProcgenDesc{}, ships, {}, false);
    ASSERT_EQ(full.lights().size(), 128u);
    EXPECT_FLOAT_EQ(full.lights()[127].radius, 8.5f);
    EXPECT_FLOAT_EQ(full.lights()[127].flicker_phase, 1.0f + 21.0f);
}

// Five lights at the focus with intensity 1 score exactly their shadow weight.
TEST(PointShadowSlots, FiveCandidateFade) {
    LightManager m;
    for (float w : {1.0f, 0.9f, 0.8f, 0.7f, 0.6f}) m.add_light(lamp(kFocus, 10, 1, w));
    cull(m);
    ASSERT_EQ(m.active_slot_count(), 4);
    EXPECT_NEAR(m.slots()[3].strength, (0.7f - 0.6f) / (0.3f * 0.7f), 1e-4f);
    EXPECT_NEAR(m.slots()[3].strength, 0.476f, 1e-3f);
    EXPECT_EQ(m.texel(4, kLightRowSlab)[2], -1.0f);  // the fifth has no slot
    EXPECT_EQ(m.texel(3, kLightRowSlab)[2], 3.0f);
    LightManager four;
    for (float w : {0.1f, 0.09f, 0.08f, 0.07f}) four.add_light(lamp(kFocus, 10, 1, w));
    cull(four);
    EXPECT_NEAR(four.slots()[3].strength, 8.0f * 0.07f, 1e-5f);
    EXPECT_NEAR(four.slots()[0].strength, 0.8f, 1e-5f);
}

// The lit block's point-shadow value is the number of live slots, none
// with the point shadows off or no slot taken.
TEST(PointShadowSlots, TheLitBlockCarriesTheSlotCount) {
    LightManager m;
    for (float w : {1.0f, 0.9f, 0.8f}) m.add_light(lamp(kFocus, 10, 1, w));
    cull(m);
    ASSERT_EQ(m.active_slot_count(), 3);
    FsParams fs{};
    set_light_uniforms(fs, m, {}, true, 0);
    EXPECT_EQ(fs.u_fx_flags[1], 3.0f);
    set_light_uniforms(fs, m, {}, false, 0);
    EXPECT_EQ(fs.u_fx_flags[1], 0.0f);
    LightManager dark;
    dark.add_light(lamp(kFocus));
    cull(dark);
    set_light_uniforms(fs, dark, {}, true, 0);
    EXPECT_EQ(fs.u_fx_flags[1], 0.0f);
}

TEST(PointShadowSlots, AtMostTwoCarriedFlames) {
    LightManager m;
    for (int i = 0; i < 3; ++i) {
        DynamicLight l = lamp(kFocus, 10, 1, 2.0f - 0.1f * i);
        l.carried_flame = 1;
        m.add_light(l);
    }
    m.add_light(lamp(kFocus, 10, 1, 0.5f));
    cull(m);
    EXPECT_EQ(m.active_slot_count(), 3);
    EXPECT_EQ(m.flame_slot_count(), 2);
    EXPECT_EQ(m.slots()[2].light_index, 3);
    EXPECT_EQ(m.texel(2, kLightRowSlab)[2], -1.0f);
}

TEST(PointShadowSlots, TiesGoToTheLowerIndexAndStillLightsKeepTheirSlot) {
    LightManager m;
    m.add_light(lamp(kFocus, 10, 1, 0.5000005f));
    m.add_light(lamp(kFocus, 10, 1, 0.5f));
    cull(m);
    EXPECT_EQ(m.slots()[0].light_index, 0);
    // Frame 1: A and B take slots 0 and 1.
    LightManager k;
    const DynamicLight a = lamp({1, 0, 0}, 10, 1, 0.5f), b = lamp({-1, 0, 0}, 10, 1, 0.4f);
    k.add_light(a);
    k.add_light(b);
    cull(k);
    EXPECT_EQ(k.slots()[0].light_index, 0);
    EXPECT_EQ(k.slots()[1].light_index, 1);
    // The history is remembered by the dirty-flag step.
    k.evaluate_slot_dirty_flags(ArenaId::GraveyardHub, {}, false);
    // Frame 2: a stronger light comes first in the list; A moved 5 mm.
    k.clear();
    k.add_light(lamp({0, 0, 1}, 10, 1, 2.0f));
    DynamicLight a2 = a;
    a2.position.x += 0.005f;
    k.add_light(a2);
    k.add_light(b);
    cull(k);
    EXPECT_EQ(k.slots()[0].light_index, 1);  // A kept slot 0
    EXPECT_EQ(k.slots()[1].light_index, 2);  // B kept slot 1
    EXPECT_EQ(k.slots()[2].light_index, 0);  // the newcomer took the free slot
    // Point shadows off: no slots, no history.
    cull(k, false);
    EXPECT_EQ(k.active_slot_count(), 0);
    for (const ShadowSlotHistory& h : k.slot_history()) EXPECT_EQ(h.valid, 0);
}

TEST(PointShadowSlots, OccluderHashDecidesDirtiness) {
    LightManager m;
    const auto frame = [&](ArenaId arena, const std::vector<ShadowOccluderStamp>& stamps) {
        m.clear();
        m.add_light(lamp(kFocus, 10, 1, 1));
        cull(m);
        return m.evaluate_slot_dirty_flags(arena, stamps, false);
    };
    std::vector<ShadowOccluderStamp> st{{{2, 0, 0}, 1, 0x1234567890ull}, {{0, 0, 3}, 1, 7}};
    EXPECT_TRUE(frame(ArenaId::GraveyardHub, st));
    EXPECT_FALSE(frame(ArenaId::GraveyardHub, st));  // still
    struct Case {
        Vec3 move;
        bool dirty;
    };
    for (const Case& c : {Case{{0.02f, 0, 0}, true}, Case{{0, 0, -0.02f}, true}, Case{{0.004f, 0, 0}, false}}) {
        std::vector<ShadowOccluderStamp> moved = st;
        moved[0].position = st[0].position + c.move;
        EXPECT_EQ(frame(ArenaId::GraveyardHub, moved), c.dirty) << c.move.x << " " << c.move.z;
        frame(ArenaId::GraveyardHub, st);
    }
    // A stamp beyond the light's reach does not count.
    std::vector<ShadowOccluderStamp> far = st;
    far.push_back({{40, 0, 0}, 1, 99});
    EXPECT_FALSE(frame(ArenaId::GraveyardHub, far));
    // Order matters; a new arena redraws once.
    std::vector<ShadowOccluderStamp> swapped{st[1], st[0]};
    EXPECT_TRUE(frame(ArenaId::GraveyardHub, swapped));
    EXPECT_TRUE(frame(ArenaId::OpenOcean, swapped));
    EXPECT_FALSE(frame(ArenaId::OpenOcean, swapped));
    // The force flag (a new atlas) redraws too.
    m.clear();
    m.add_light(lamp(kFocus, 10, 1, 1));
    cull(m);
    EXPECT_TRUE(m.evaluate_slot_dirty_flags(ArenaId::OpenOcean, swapped, true));
}

// A stamp from a record whose position or radius is not a number lies
// within no light's reach: it leaves the slot's shadow map as it was.
TEST(PointShadowSlots, AStampWithoutAPlaceLeavesTheSlotClean) {
    LightManager m;
    const auto frame = [&](const std::vector<ShadowOccluderStamp>& stamps) {
        m.clear();
        m.add_light(lamp(kFocus, 10, 1, 1));
        cull(m);
        return m.evaluate_slot_dirty_flags(ArenaId::GraveyardHub, stamps, false);
    };
    const std::vector<ShadowOccluderStamp> still{{{2, 0, 0}, 1, 0x1234567890ull}};
    ASSERT_TRUE(frame(still));
    ASSERT_FALSE(frame(still));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const ShadowOccluderStamp& odd : {ShadowOccluderStamp{{nan, 0, 0}, 1, 5}, ShadowOccluderStamp{{1, nan, 1}, 1, 5},
                                           ShadowOccluderStamp{{inf, 0, 0}, 1, 5}, ShadowOccluderStamp{{1, 0, 1}, nan, 5}}) {
        std::vector<ShadowOccluderStamp> with = still;
        with.push_back(odd);
        EXPECT_FALSE(frame(with)) << odd.position.x << " " << odd.position.y << " " << odd.radius;
        frame(still);
    }
}

TEST(LightTexels, EmptyFrameAndPerLightRows) {
    LightManager m;
    cull(m);
    for (int c = 0; c < kLightTexWidth; ++c)
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 4; ++i) ASSERT_EQ(m.texel(c, r)[i], 0.0f);
    for (int t = 0; t < kTileCount; ++t)
        for (int r = kLightRowTileFirst; r < kLightRowLast; ++r) ASSERT_EQ(m.texel(t, r)[0], -1.0f);
    EXPECT_EQ(m.active_slot_count(), 0);
    // A steady light: colour x intensity, soft at least 0.12; slab bounds as given.
    DynamicLight l = lamp({0, 2, 0}, 12, 2.0f);
    l.soft_radius = 0.05f;
    l.y_min = -1;
    l.y_max = 5;
    m.add_light(l);
    cull(m, true, 3.0f);
    EXPECT_EQ(m.texel(0, kLightRowPosition)[3], 12.0f);
    EXPECT_EQ(m.texel(0, kLightRowColour)[0], 2.0f);
    EXPECT_EQ(m.texel(0, kLightRowColour)[3], 0.12f);
    EXPECT_EQ(m.texel(0, kLightRowSlab)[0], -1.0f);
    EXPECT_EQ(m.texel(0, kLightRowSlab)[2], -1.0f);
}

TEST(LightTexels, SlabBoundsAt90000AreUnbounded) {
    DynamicLight l = lamp({});
    l.y_min = -90000.0f;
    l.y_max = 90000.0f;
    EXPECT_EQ(light_slab_factor(l, -1e6f), 1.0f);
    EXPECT_EQ(light_slab_factor(l, 1e6f), 1.0f);
    l.y_min = -89999.0f;
    EXPECT_EQ(light_slab_factor(l, -1e6f), 0.0f);
    l.y_min = 0.0f;
    l.y_max = 4.0f;
    EXPECT_EQ(light_slab_factor(l, 2.0f), 1.0f);
    EXPECT_EQ(light_slab_factor(l, 4.6f), 0.0f);
    EXPECT_NEAR(light_slab_factor(l, -0.3f), 0.5f, 1e-5f);
}

TEST(LightTiles, SortedByPriorityWithTheIndexAsTieBreak) {
    LightManager m;
    m.add_light(lamp({0, 2, 0}, 6, 1));  // 0
    m.add_light(lamp({0, 2, 0}, 6, 1));  // 1, the same: a tie
    m.add_light(lamp({0, 2, 0}, 6, 3));  // 2, brighter
    m.add_light(lamp({0, 2, 0}, 6, 0.5f, 1.0f));  // 3, dim but holds a shadow slot
    cull(m);
    const int centre = 4 * kTilesX + 8;  // the tile around the screen centre
    const float* t = m.texel(centre, kLightRowTileFirst);
    EXPECT_EQ(t[0], 3.0f);
    EXPECT_EQ(t[1], 2.0f);
    EXPECT_EQ(t[2], 0.0f);
    EXPECT_EQ(t[3], 1.0f);
    EXPECT_EQ(m.texel(centre, kLightRowTileFirst + 1)[0], -1.0f);
    // A small light far left is only in the left tiles; row 0 is the screen bottom.
    LightManager s;
    s.add_light(lamp({-7.5f, -1.5f, 0}, 0.5f, 1));
    cull(s);
    EXPECT_EQ(s.texel(0, kLightRowTileFirst)[0], 0.0f);
    EXPECT_EQ(s.texel(kTileCount - 1, kLightRowTileFirst)[0], -1.0f);
    EXPECT_EQ(s.texel(8 * kTilesX, kLightRowTileFirst)[0], -1.0f);
}

TEST(LightTiles, BehindTheCameraButCloseReachesEveryTile) {
    LightManager m;
    m.add_light(lamp({0, 2, 12}, 3, 1));  // 2 m behind the eye, radius 3
    m.add_light(lamp({0, 2, 30}, 3, 1));  // far behind: nowhere
    cull(m);
    for (int t = 0; t < kTileCount; ++t) {
        ASSERT_EQ(m.texel(t, kLightRowTileFirst)[0], 0.0f) << t;
        ASSERT_EQ(m.texel(t, kLightRowTileFirst)[1], -1.0f) << t;
    }
}

// A headset's eyes look wider than the flat camera: in VR the tile lists are
// cut with the wide fixed frustum, so a lamp out to the side of the flat view
// still lands in the tiles the eyes read.
TEST(LightTiles, VrCutsTheTilesWithTheWideFrustum) {
    const LightCullView flat = light_cull_view(1.0f, 16.0f / 9.0f, false);
    EXPECT_FLOAT_EQ(flat.tan_half_fov_y, std::tan(0.5f));
    EXPECT_FLOAT_EQ(flat.aspect, 16.0f / 9.0f);
    const LightCullView vr = light_cull_view(1.0f, 16.0f / 9.0f, true);
    EXPECT_FLOAT_EQ(vr.tan_half_fov_y, 1.4f);
    EXPECT_FLOAT_EQ(vr.aspect, 1.15f);

    const auto tiles_lit = [](const LightCullView& v) {
        LightManager m;
        m.add_light(lamp({0, 11, 0}, 1.5f, 1));  // 10 m ahead, 9 m up: outside a 1 rad view
        m.finalize_and_cull(kFocus, kEye, kView, v.tan_half_fov_y, v.aspect, 0.0f, false, false);
        int n = 0;
        for (int t = 0; t < kTileCount; ++t) n += m.texel(t, kLightRowTileFirst)[0] == 0.0f ? 1 : 0;
        return n;
    };
    EXPECT_EQ(tiles_lit(flat), 0);
    EXPECT_GT(tiles_lit(vr), 0);
}

TEST(LightTiles, OverflowKeepsTheShadowedLights) {
    LightManager m;
    for (int i = 0; i < 60; ++i) m.add_light(lamp({0, 2, 0}, 6, 1.0f + 0.01f * i));
    m.add_light(lamp({0, 2, 0}, 6, 0.01f, 1.0f));  // 60, the weakest but shadowed
    cull(m);
    EXPECT_GT(m.tile_overflow_count(), 0);
    const int centre = 4 * kTilesX + 8;
    EXPECT_EQ(m.texel(centre, kLightRowTileFirst)[0], 60.0f);
    EXPECT_EQ(m.texel(centre, kLightRowTileFirst)[1], 59.0f);
    EXPECT_EQ(m.texel(centre, kLightRowLast - 1)[3], 13.0f);  // 48th entry: the 13th light dropped off the end
}

// The tile rows as the culling made them one light and one tile at a time,
// the tile's ray normalised inside the pair: what the frame's rays made once
// must reproduce bit for bit. A light holds a shadow slot when its slab row
// says so.
struct TileRows {
    std::vector<float> texels;
    int overflows = 0;
};

TileRows tile_rows_pair_by_pair(const LightManager& m, const Mat4& V, float T, float A) {
    struct Cand {
        int32_t light;
        float priority;
    };
    const float tan_y = std::max(T, 0.05f);
    const float tan_x = std::max(T * A, 0.05f);
    const float h = std::hypot(tan_x / kTilesX, tan_y / kTilesY);
    std::vector<std::vector<Cand>> tiles(kTileCount);
    const int n = std::min<int>(static_cast<int>(m.lights().size()), kMaxLights);
    for (int k = 0; k < n; ++k) {
        const DynamicLight& l = m.lights()[static_cast<size_t>(k)];
        const std::array<float, 4> v4 = transform_point(V, l.position);
        const float vx = v4[0], vy = v4[1], vz = v4[2];
        const float r = l.radius;
        if (r - vz <= 0.05f) continue;
        const float D2 = vx * vx + vy * vy + vz * vz;
        const float P2 = (r + 0.35f) * (r + 0.35f);
        int tx0 = 0, tx1 = kTilesX - 1, ty0 = 0, ty1 = kTilesY - 1;
        if (0.92f * r < -vz && D2 > P2) {
            const float z = std::max(-vz, 0.25f);
            const float cx = vx / (tan_x * z), cy = vy / (tan_y * z);
            const float ex = std::hypot(vx, z) * r / (tan_x * z * std::sqrt(std::max(z * z + vx * vx - r * r, 0.04f))) +
                             1.25f / kTilesX;
            const float ey = std::hypot(vy, z) * r / (tan_y * z * std::sqrt(std::max(z * z + vy * vy - r * r, 0.04f))) +
                             1.25f / kTilesY;
            const float u0 = (cx - ex) * 0.5f + 0.5f, u1 = (cx + ex) * 0.5f + 0.5f;
            const float w0 = (cy - ey) * 0.5f + 0.5f, w1 = (cy + ey) * 0.5f + 0.5f;
            if (u1 < 0.0f || u0 > 1.0f || w1 < 0.0f || w0 > 1.0f) continue;
            tx0 = std::clamp(static_cast<int>(std::floor(kTilesX * u0)), 0, kTilesX - 1);
            tx1 = std::clamp(static_cast<int>(std::floor(kTilesX * u1)), 0, kTilesX - 1);
            ty0 = std::clamp(static_cast<int>(std::floor(kTilesY * w0)), 0, kTilesY - 1);
            ty1 = std::clamp(static_cast<int>(std::floor(kTilesY * w1)), 0, kTilesY - 1);
        }
        const float D = std::sqrt(D2);
        const bool shadowed = m.texel(k, kLightRowSlab)[2] >= 0.0f;
        const float soft = std::max(l.soft_radius, 0.12f);
        const float reach = r + 1.08f * h * D + 0.35f;
        for (int ty = ty0; ty <= ty1; ++ty) {
            for (int tx = tx0; tx <= tx1; ++tx) {
                Vec3 d{tan_x * ((static_cast<float>(tx) + 0.5f) / 8.0f - 1.0f),
                       tan_y * ((static_cast<float>(ty) + 0.5f) / 4.5f - 1.0f), -1.0f};
                d = d / length(d);
                const float lambda = std::max(d.x * vx + d.y * vy + d.z * vz, 0.0f);
                const Vec3 q{vx - lambda * d.x, vy - lambda * d.y, vz - lambda * d.z};
                const float q2 = length_sq(q);
                if (!(D2 <= P2 || q2 <= reach * reach)) continue;
                const float pri = (shadowed ? 100.0f : 0.0f) + r * l.intensity / (q2 + soft * soft + 0.25f + 0.04f * lambda);
                tiles[static_cast<size_t>(ty * kTilesX + tx)].push_back({k, pri});
            }
        }
    }
    TileRows out;
    out.texels.assign(static_cast<size_t>(kLightRowLast - kLightRowTileFirst) * kLightTexWidth * 4, -1.0f);
    for (int t = 0; t < kTileCount; ++t) {
        std::vector<Cand>& list = tiles[static_cast<size_t>(t)];
        std::sort(list.begin(), list.end(), [](const Cand& a, const Cand& b) {
            if (a.priority != b.priority) return a.priority > b.priority;
            return a.light < b.light;
        });
        if (list.size() > static_cast<size_t>(kLightsPerTile)) ++out.overflows;
        for (size_t j = 0; j < std::min(list.size(), static_cast<size_t>(kLightsPerTile)); ++j)
            out.texels[(static_cast<size_t>(j / 4) * kLightTexWidth + static_cast<size_t>(t)) * 4 + j % 4] =
                static_cast<float>(list[j].light);
    }
    return out;
}

// A repeatable scatter of lights about a centre, for the equivalence table.
struct Scatter {
    uint32_t state;
    float next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

TEST(LightTiles, FrameRaysMatchThePairByPairCullingBitForBit) {
    struct Case {
        const char* name;
        int lights;        // asked for; the list keeps at most kMaxLights
        Vec3 eye, target;
        float spread_m;    // half-width of the scatter about the target
        float tan_half_fov, aspect;
        bool shadows;
        bool overflowing;  // some tile holds more than kLightsPerTile
        bool endless = false;  // the first light's power and softness infinite: its priorities are not numbers
    };
    const Case cases[] = {
        {"empty", 0, {0, 2, 10}, {0, 2, 0}, 10.0f, 0.5f, 16.0f / 9.0f, true, false},
        {"one light", 1, {0, 2, 10}, {0, 2, 0}, 4.0f, 0.5f, 16.0f / 9.0f, true, false},
        {"a hub crowd", 117, {3, 4, 25}, {0, 1, 0}, 30.0f, 0.5f, 16.0f / 9.0f, true, false},
        {"the full list, overflowing tiles", kMaxLights, {0, 2, 6}, {0, 2, 0}, 5.0f, 0.5f, 16.0f / 9.0f, true, true},
        {"past the list's end", kMaxLights + 20, {10, 8, -4}, {-2, 0, 3}, 12.0f, 0.7f, 4.0f / 3.0f, false, true},
        {"about the eye, some behind", 90, {0, 2, 0}, {0, 2, -1}, 15.0f, 0.6f, 21.0f / 9.0f, true, false},
        {"narrow view, far lights", 60, {0, 50, 200}, {0, 0, 0}, 60.0f, 0.02f, 16.0f / 9.0f, true, false},
        {"looking straight down", 40, {0.01f, 30, 0}, {0, 0, 0}, 20.0f, 0.5f, 1.0f, true, false},
        {"a light of endless power and softness", 30, {0, 2, 10}, {0, 2, 0}, 8.0f, 0.5f, 16.0f / 9.0f, true, false, true},
    };
    uint32_t seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LightManager m;
        Scatter rng{seed++};
        for (int i = 0; i < c.lights; ++i) {
            DynamicLight l = lamp(c.target + Vec3{rng.next(-c.spread_m, c.spread_m), rng.next(-2.0f, 6.0f),
                                                  rng.next(-c.spread_m, c.spread_m)},
                                  rng.next(0.3f, 14.0f), rng.next(0.05f, 4.0f), i % 9 == 0 ? 1.0f : 0.0f);
            l.soft_radius = rng.next(0.0f, 1.0f);
            if (c.endless && i == 0) l.intensity = l.soft_radius = std::numeric_limits<float>::infinity();
            m.add_light(l);
        }
        const Mat4 view = Mat4::look_at(c.eye, c.target, {0, 1, 0});
        m.finalize_and_cull(c.target, c.eye, view, c.tan_half_fov, c.aspect, 1.5f, c.shadows, false);
        const TileRows want = tile_rows_pair_by_pair(m, view, c.tan_half_fov, c.aspect);
        EXPECT_EQ(want.overflows > 0, c.overflowing);
        EXPECT_EQ(m.tile_overflow_count(), want.overflows);
        EXPECT_EQ(std::memcmp(m.texel(0, kLightRowTileFirst), want.texels.data(), want.texels.size() * sizeof(float)), 0);
        // Warm: the same frame again allocates nothing and gives the same rows.
        const uint64_t before = testing::heap_news();
        m.finalize_and_cull(c.target, c.eye, view, c.tan_half_fov, c.aspect, 1.5f, c.shadows, false);
        EXPECT_EQ(testing::heap_news(), before);
        EXPECT_EQ(std::memcmp(m.texel(0, kLightRowTileFirst), want.texels.data(), want.texels.size() * sizeof(float)), 0);
    }
}

TEST(FocusTorch, NearestCandidateAndRangePerArena) {
    const auto ocean = select_focus_torch(ArenaId::OpenOcean, {-500, 0, -500}, nullptr);
    EXPECT_EQ(ocean, (std::array<float, 4>{21.5f, 22.275f, 62.5f, 84.0f}));
    const auto cell = select_focus_torch(ArenaId::EmptyCryptCell, {2, 0, 0}, nullptr);
    EXPECT_EQ(cell, (std::array<float, 4>{2.65f, 2.05f, -1.2f, 18.0f}));
    const auto other = select_focus_torch(ArenaId::TempleCourtyard, {-9, 0, 9}, nullptr);
    EXPECT_EQ(other, (std::array<float, 4>{-5.2f, 4.4f, 4.0f, 22.0f}));
    EXPECT_EQ(select_focus_torch(ArenaId::GraveyardHub, {21, 13, 62}, nullptr)[3], 28.0f);
    EXPECT_EQ(select_focus_torch(ArenaId::RaidSanctum, {0, 0, 0}, nullptr)[3], 26.0f);
}

}  // namespace
}  // namespace tw
