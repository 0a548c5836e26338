// The locomotion environment adapter: media from the sea's waves or dry air,
// deck and ground supports, and the library's step standing on the hub.
#include "client/mesh/land/locomotion_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/audio/spatial_audio.h"
#include "client/motion/actor_step.h"
#include "client/motion/morphology_presets.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/support_floor.h"
#include "shared/world/ocean_waves.h"

namespace tw {
namespace {

motion::SupportProbe down_probe(float x, float y, float z, float reach) {
    motion::SupportProbe p;
    p.origin = motion::vec3(x, y, z);
    p.max_distance = reach;
    return p;
}

TEST(LocomotionEnvironment, DryArenasAndTheSea) {
    TarnWickEnvironmentAdapter crypt;
    crypt.arena = ArenaId::EmptyCryptCell;
    const motion::MediumProbe deep{motion::vec3(0, -50, 0)};
    motion::MediumSample m;
    m.spare[0] = 7.0f;  // left as the caller set it
    crypt.sample_media(std::span<const motion::MediumProbe>(&deep, 1), std::span<motion::MediumSample>(&m, 1));
    EXPECT_EQ(m.surface_offset, 100.0f);
    EXPECT_EQ(m.density, 1025.0f);
    EXPECT_EQ(m.flow_velocity, motion::Vec3{});
    EXPECT_EQ(m.spare[0], 7.0f);

    TarnWickEnvironmentAdapter ocean;
    ocean.arena = ArenaId::OpenOcean;
    ocean.wave_time_s = 12.0f;
    const float a = std::sin(0.011f * 12.0f) * 0.24f - 0.68f;
    const float k = std::clamp((std::sin(0.019f * 12.0f + 1.1f) * 2.5f + 11.5f) / 11.5f, 0.55f, 1.45f);
    const float h = sample_ocean_wave(3.0f, -4.0f, 12.0f, Vec3{std::cos(a), 0, std::sin(a)}, k).height;
    const motion::MediumProbe under{motion::vec3(3.0f, h - 0.5f, -4.0f)};
    ocean.sample_media(std::span<const motion::MediumProbe>(&under, 1), std::span<motion::MediumSample>(&m, 1));
    EXPECT_NEAR(m.surface_offset, -0.5f, 2e-3f);
    EXPECT_NEAR(motion::length(m.flow_velocity), 0.35f, 1e-5f);
}

TEST(LocomotionEnvironment, GroundProbesReachSlickAndSlope) {
    TarnWickEnvironmentAdapter hub;
    hub.arena = ArenaId::GraveyardHub;
    const float ground = hub.floor_y(2.0f, 5.0f, 3.0f);
    ASSERT_TRUE(std::isfinite(ground));
    struct Case { const char* name; float above, reach; uint8_t slick; bool hit; float friction; };
    const Case cases[] = {
        {"within reach", 1.0f, 1.6f, 0, true, 0.85f},
        {"beyond reach", 2.0f, 1.6f, 0, false, 0.85f},
        {"0.7 above the origin", -0.7f, 1.6f, 0, false, 0.85f},
        {"slick one", 1.0f, 1.6f, 1, true, 0.06f},
        {"slick two", 1.0f, 1.6f, 2, true, 0.11f},
    };
    for (const Case& c : cases) {
        hub.slick = c.slick;
        const motion::SupportProbe p = down_probe(2.0f, ground + c.above, 3.0f, c.reach);
        motion::SupportHit h;
        hub.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
        EXPECT_EQ(h.hit, c.hit ? 1 : 0) << c.name;
        EXPECT_NEAR(h.gap, std::max(c.above, 0.0f), 0.05f) << c.name;
        EXPECT_FLOAT_EQ(h.friction, c.friction) << c.name;
        EXPECT_EQ(h.support_id, 0u) << c.name;
        EXPECT_NEAR(motion::length(h.normal), 1.0f, 1e-5f) << c.name;
    }
    // Earth gives; stone does not.
    hub.slick = 0;
    const motion::SupportProbe p = down_probe(2.0f, ground + 1.0f, 3.0f, 1.6f);
    motion::SupportHit h;
    hub.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
    const bool earth = h.surface_class == static_cast<uint16_t>(FootstepSurface::Earth);
    EXPECT_EQ(h.stiffness, earth ? 32000.0f : 90000.0f);
    EXPECT_EQ(h.sink_depth, earth ? 0.02f : 0.0f);
}

// Probes longer than 2 m query the floor from 1.55 m below their origin,
// others from 0.72 m: under a thin slab the long probe finds what lies beneath.
TEST(LocomotionEnvironment, LongProbesQueryFromFurtherDown) {
    ProcgenLayout level;
    ProcgenVolume slab;
    slab.center = {0.0f, 1.9f, 0.0f};
    slab.half_extents = {20.0f, 0.1f, 20.0f};
    slab.walkable = 1;
    level.volumes = {slab};
    TarnWickEnvironmentAdapter dungeon;
    dungeon.arena = ArenaId::DungeonEarth;
    dungeon.layout = &level;
    struct Case { float reach; bool on_slab; };
    for (const Case c : {Case{2.0f, true}, Case{2.01f, false}}) {
        const motion::SupportProbe p = down_probe(0.0f, 2.75f, 0.0f, c.reach);
        motion::SupportHit h;
        dungeon.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
        EXPECT_EQ(std::fabs(h.position.y - 2.0f) < 1e-3f, c.on_slab) << c.reach << " " << h.position.y;
    }
}

TEST(LocomotionEnvironment, DeckProbesAlwaysHitAndKeepTheUnclampedPoint) {
    TarnWickEnvironmentAdapter sea;
    sea.arena = ArenaId::OpenOcean;
    ShipState ship;
    ship.ship_id = 42;
    ship.hull_class = 0;  // the classic cutter: half-beam 2.35
    ship.pos = {100.0f, 0.0f, 50.0f};
    ship.yaw = 0.5f;
    ship.vel = {1.0f, 0.0f, 2.0f};
    sea.ships = &ship;
    sea.ship_count = 1;
    sea.slick = 1;
    const Quat q = TarnWickEnvironmentAdapter::ship_orientation(ship);
    EXPECT_NEAR(q.y, std::sin(0.25f), 1e-6f);
    // Outside the footprint (5 m abeam) and far above: still a hit, at the unclamped x.
    const Vec3 local{5.0f, 40.0f, 1.0f};
    const Vec3 world = ship.pos + q.rotate(local);
    motion::SupportProbe p = down_probe(world.x, world.y, world.z, 1.6f);
    motion::set_support_id(p.platform_id, 42);
    p.platform_id[1] = 9;  // copied unchanged
    motion::SupportHit h;
    sea.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
    EXPECT_EQ(h.hit, 1);
    const Vec3 contact_local = q.conjugate().rotate(Vec3{h.position.x, h.position.y, h.position.z} - ship.pos);
    EXPECT_NEAR(contact_local.x, 5.0f, 1e-3f);
    EXPECT_NEAR(contact_local.z, 1.0f, 1e-3f);
    EXPECT_NEAR(h.gap, 40.0f - contact_local.y, 1e-3f);
    EXPECT_EQ(h.support_id, motion::support_id_of(p.platform_id));
    EXPECT_FLOAT_EQ(h.friction, 0.06f);
    EXPECT_EQ(h.stiffness, 75000.0f);
    EXPECT_EQ(h.surface_velocity.z, 2.0f);
    // A carrier that matches no ship is a ground probe.
    motion::set_support_id(p.platform_id, 7);
    sea.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
    EXPECT_EQ(h.support_id, 0u);
    // The ship as the library's moving frame.
    motion::ParentFrame frame;
    ASSERT_TRUE(sea.platform_frame(42, frame));
    EXPECT_FLOAT_EQ(frame.origin.x, 100.0f);
    EXPECT_FALSE(sea.platform_frame(7, frame));
    EXPECT_FALSE(sea.platform_frame(0, frame));
}

// A turning ship's deck moves under a foot with the ship's velocity plus its
// turn: (w r.z, 0, -w r.x) at offset r from the ship's position, w being the
// yaw rate the record carries; the ship as the library's moving frame turns
// about +Y at the same rate. A non-finite rate counts as no turn.
TEST(LocomotionEnvironment, ATurningDeckMovesUnderTheFeet) {
    struct Case {
        float yaw_rate;
        Vec3 local;  // the probe over the deck, ship-local
        float want_w;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{0.5f, {2.0f, 1.0f, -4.0f}, 0.5f}, Case{-0.65f, {-1.5f, 1.0f, 5.0f}, -0.65f},
                          Case{0.0f, {2.0f, 1.0f, 3.0f}, 0.0f}, Case{inf, {2.0f, 1.0f, 3.0f}, 0.0f}}) {
        TarnWickEnvironmentAdapter sea;
        sea.arena = ArenaId::OpenOcean;
        ShipState ship;
        ship.ship_id = 42;
        ship.pos = {100.0f, 0.0f, 50.0f};
        ship.yaw = 0.8f;
        ship.vel = {1.0f, 0.0f, 2.0f};
        shipf::yaw_rate(ship) = c.yaw_rate;
        sea.ships = &ship;
        sea.ship_count = 1;
        const Quat q = TarnWickEnvironmentAdapter::ship_orientation(ship);
        const Vec3 world = ship.pos + q.rotate(c.local);
        motion::SupportProbe p = down_probe(world.x, world.y, world.z, 1.6f);
        motion::set_support_id(p.platform_id, 42);
        motion::SupportHit h;
        sea.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
        ASSERT_EQ(h.hit, 1);
        const float rx = h.position.x - ship.pos.x, rz = h.position.z - ship.pos.z;
        EXPECT_NEAR(h.surface_velocity.x, 1.0f + c.want_w * rz, 1e-4f) << c.yaw_rate;
        EXPECT_NEAR(h.surface_velocity.y, 0.0f, 1e-6f) << c.yaw_rate;
        EXPECT_NEAR(h.surface_velocity.z, 2.0f - c.want_w * rx, 1e-4f) << c.yaw_rate;
        motion::ParentFrame frame;
        ASSERT_TRUE(sea.platform_frame(42, frame));
        EXPECT_EQ(frame.angular_velocity.x, 0.0f);
        EXPECT_EQ(frame.angular_velocity.y, c.want_w) << c.yaw_rate;
        EXPECT_EQ(frame.angular_velocity.z, 0.0f);
        EXPECT_EQ(frame.velocity.z, 2.0f);
    }
}

// Over the cutter's raised after deck (0.72 m, 5 m aft) the deck is the one
// under the probe's column, not the lower fore deck.
TEST(LocomotionEnvironment, ADeckProbeStandsOnTheDeckUnderIt) {
    TarnWickEnvironmentAdapter sea;
    sea.arena = ArenaId::OpenOcean;
    ShipState ship;
    ship.ship_id = 42;
    ship.hull_class = 0;
    ship.pos = {100.0f, 0.0f, 50.0f};
    sea.ships = &ship;
    sea.ship_count = 1;
    const Quat q = TarnWickEnvironmentAdapter::ship_orientation(ship);
    const Vec3 world = ship.pos + q.rotate(Vec3{0.0f, 1.5f, 5.0f});
    motion::SupportProbe p = down_probe(world.x, world.y, world.z, 1.6f);
    motion::set_support_id(p.platform_id, 42);
    motion::SupportHit h;
    sea.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
    ASSERT_EQ(h.hit, 1);
    const Vec3 contact_local = q.conjugate().rotate(Vec3{h.position.x, h.position.y, h.position.z} - ship.pos);
    EXPECT_NEAR(contact_local.y, 0.72f, 1e-3f);
}

TEST(LocomotionEnvironment, TheLibraryStepStandsOnTheHubGround) {
    TarnWickEnvironmentAdapter world;
    world.arena = ArenaId::GraveyardHub;
    const float ground = world.floor_y(2.0f, 5.0f, 3.0f);
    motion::MotionStateHot hot = motion::make_motion_state(5, motion::vec3(2.0f, ground, 3.0f), motion::Quat{});
    const motion::MorphologyDesc biped = motion::make_biped_morphology(11.0f, false);
    motion::MotorIntent in;
    in.limb_mask = 0x0F;
    motion::StepPoseOutput out;
    motion::step_actor(world, hot, nullptr, biped, motion::make_default_motion_profile(), motion::LoadoutInertiaDesc{},
                       motion::make_default_enforcement_limits(), in, 1.0f / 60.0f, motion::RingFidelity::Ring1, out);
    EXPECT_EQ(hot.planted_mask, 3);
    EXPECT_NEAR(hot.limbs[0].plant_position.y, ground, 0.02f);
    EXPECT_EQ(out.pose_count, 12);
}


// A ground contact's surface is the footstep classification of the contact
// point, across the hub's road, plaza, earth, wood, water and the tower's
// stone, the open ocean and a crypt.
TEST(LocomotionEnvironment, AGroundContactSoundsAsItsFootstepSurface) {
    struct Place { ArenaId arena; float x, z; };
    const Place places[] = {
        {ArenaId::GraveyardHub, 2.0f, 3.0f},   {ArenaId::GraveyardHub, 68.0f, 24.0f},
        {ArenaId::GraveyardHub, 4.0f, 70.0f},  {ArenaId::GraveyardHub, 30.0f, -20.0f},
        {ArenaId::GraveyardHub, -56.0f, -8.5f}, {ArenaId::GraveyardHub, 16.0f, 4.0f},
        {ArenaId::GraveyardHub, 140.0f, 160.0f}, {ArenaId::OpenOcean, 3.0f, -4.0f},
        {ArenaId::EmptyCryptCell, 1.0f, 1.0f},
    };
    bool seen[4] = {};
    for (const Place& at : places) {
        TarnWickEnvironmentAdapter env;
        env.arena = at.arena;
        const float ground = env.floor_y(at.x, 50.0f, at.z);
        for (const float dx : {0.0f, 0.11f, 0.37f}) {
            const motion::SupportProbe p = down_probe(at.x + dx, ground + 0.9f, at.z, 1.75f);
            motion::SupportHit h;
            env.probe_supports(std::span<const motion::SupportProbe>(&p, 1), std::span<motion::SupportHit>(&h, 1));
            const Vec3 contact{h.position.x, h.position.y, h.position.z};
            const FootstepSurface surface = classify_footstep_surface(at.arena, contact, 0);
            EXPECT_EQ(h.surface_class, static_cast<uint16_t>(surface)) << at.x << " " << at.z << " " << dx;
            seen[static_cast<size_t>(surface)] = true;
        }
    }
    // The table reaches the road's stone, the earth beside it and the wood.
    EXPECT_TRUE(seen[static_cast<size_t>(FootstepSurface::Stone)]);
    EXPECT_TRUE(seen[static_cast<size_t>(FootstepSurface::Earth)]);
    EXPECT_TRUE(seen[static_cast<size_t>(FootstepSurface::Wood)]);
}

}  // namespace
}  // namespace tw
