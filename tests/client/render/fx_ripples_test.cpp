// Effect quads, the particle pools and their caps, and the water ripples.
#include "client/render/fx_batch.h"
#include "client/render/water_ripples.h"

#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_extensions.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

TEST(FxBatch, QuadsStreaksAndEmbers) {
    FxBatch fx;
    fx.add_quad_uv_range({1, 2, 3}, {}, {}, 0, 1, {1, 1, 1}, 1);
    ASSERT_EQ(fx.verts.size(), 6u);  // zero axes still make a quad
    EXPECT_EQ(fx.verts[5].uv[0], 0.0f);
    EXPECT_EQ(fx.verts[5].uv[1], 1.0f);
    fx.clear();
    // A still streak is vertical, of the minimum half length.
    fx.add_velocity_streak({0, 0, 0}, {}, {0, 0, 5}, 0.01f, 0.02f, {1, 1, 1}, 1);
    EXPECT_FLOAT_EQ(fx.verts[2].pos[1], 0.02f);
    EXPECT_FLOAT_EQ(fx.verts[2].pos[0], 0.01f);
    EXPECT_EQ(fx.verts[0].uv[0], kFxStreakU0);
    fx.clear();
    fx.add_embers({}, {1, 0, 0}, {0, 1, 0}, 0.0f, 0, 0, {1, 1, 1}, 0.2f, 1.0f);
    EXPECT_TRUE(fx.verts.empty());
    // Seed 0, count 3 at time 0: sizes 0.018, 0.028, 0.018 scaled by (1 - 0.55 f).
    fx.add_embers({}, {1, 0, 0}, {0, 1, 0}, 0.0f, 0, 3, {1, 1, 1}, 0.2f, 1.0f);
    ASSERT_EQ(fx.verts.size(), 18u);
    for (int i = 0; i < 3; ++i) {
        const float e = static_cast<float>(7 * i);
        const float f = 0.37f * e - std::trunc(0.37f * e);
        const float size = (i == 1 ? 0.028f : 0.018f) * (1.0f - 0.55f * f);
        const FxVertex& a = fx.verts[static_cast<size_t>(6 * i)];
        const FxVertex& b = fx.verts[static_cast<size_t>(6 * i + 1)];
        EXPECT_NEAR(b.pos[0] - a.pos[0], 2.0f * size, 1e-5f) << i;  // the short axis is right x size
    }
    // Smoke without wind rises straight above the base, offset only along z.
    fx.clear();
    fx.add_smoke_column({3, 0, 4}, {1, 0, 0}, {0, 1, 0}, 2.0f, {}, 5, 6.0f, 4);
    for (int i = 0; i < 4; ++i) {
        const FxVertex& lo = fx.verts[static_cast<size_t>(6 * i)];
        const FxVertex& hi = fx.verts[static_cast<size_t>(6 * i + 2)];
        EXPECT_NEAR(0.5f * (lo.pos[0] + hi.pos[0]), 3.0f, 1e-4f);
    }
}

TEST(ParticlePools, GeneratorAndPerProducerCaps) {
    ParticleRandom r;
    const float first = next_particle_randf(r);
    const uint32_t s = 0xCAFEBABEu * 1664525u + 1013904223u;
    EXPECT_EQ(r.state, s);
    EXPECT_EQ(first, static_cast<float>(s & 0xFFFFu) / 32768.0f - 1.0f);
    ParticlePools p;
    p.spawn_sparks({}, {1, 1, 1}, 400, 2.0f, 0.02f);
    EXPECT_EQ(p.sparks.size(), kSparkCap);
    for (const SparkParticle& sp : p.sparks) {
        EXPECT_GE(sp.life, 0.22f);
        EXPECT_LE(sp.life, 0.47f);
        EXPECT_GT(sp.velocity.y, 0.0f);
    }
    // Spray stops at 240; dust can still add up to 320 after it.
    ParticlePools q;
    for (int i = 0; i < 260; ++i) q.add_droplet_streak({}, {}, 0.03f, 0.2f, 0.3f);
    q.spawn_sea_spray({}, {}, 10, 1.0f);
    EXPECT_EQ(q.soft.size(), 260u);
    FootworkDustContext ctx;
    ctx.arena = ArenaId::TempleCourtyard;
    for (int i = 0; i < 100; ++i) q.spawn_surface_footwork_dust({0, 1, 0}, {}, 1.0f, 0.0f, ctx);
    EXPECT_EQ(q.soft.size(), kFootDustCap);
    for (int i = 0; i < 100; ++i) q.add_droplet_streak({}, {}, 0.03f, 0.2f, 0.3f);
    EXPECT_EQ(q.soft.size(), kDropletStreakCap);
    // Life runs out: the pools empty.
    q.step(2.0f, nullptr, nullptr);
    EXPECT_TRUE(q.soft.empty());
}

float fx_edge(const FxVertex& a, const FxVertex& b) {
    const float dx = a.pos[0] - b.pos[0], dy = a.pos[1] - b.pos[1], dz = a.pos[2] - b.pos[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The pools as the frame draws them: a water streak 0.45 x size wide, a dust
// puff 0.86 as tall as wide with its sprite range nudged by its place; the
// blue and dim sparks are left to the world batch's boxes.
TEST(ParticlePools, HowTheFrameDrawsItsParticles) {
    ParticlePools pools;
    SoftParticle streak;
    streak.position = {0, 1, 0};
    streak.velocity = {0, 0, 3};
    streak.colour = {0.38f, 0.45f, 0.49f};
    streak.life = streak.life_total = 1.0f;
    streak.size_birth = 0.2f;
    streak.size_death = 0.11f;
    streak.alpha = 0.8f;
    streak.streak = 1;
    pools.soft.push_back(streak);
    FxBatch fx;
    pools.emit_quads(fx, {0, 1, 5}, {1, 0, 0}, {0, 1, 0});
    ASSERT_EQ(fx.verts.size(), 6u);
    EXPECT_NEAR(fx_edge(fx.verts[0], fx.verts[1]), 2.0f * 0.45f * 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(fx.verts[0].col[3], 0.8f);
    // The puff at (0.3, _, 0.2): |x + z| = 0.5, so its range is 4.005..4.995.
    pools.soft.clear();
    SoftParticle puff = streak;
    puff.streak = 0;
    puff.puff = 1;
    puff.position = {0.3f, 2.0f, 0.2f};
    puff.life = 0.5f;  // half way: size 0.155, alpha 0.8 x 0.75
    pools.soft.push_back(puff);
    fx.clear();
    pools.emit_quads(fx, {0, 1, 5}, {1, 0, 0}, {0, 1, 0});
    ASSERT_EQ(fx.verts.size(), 6u);
    EXPECT_NEAR(fx.verts[0].uv[0], 4.005f, 1e-5f);
    EXPECT_NEAR(fx.verts[1].uv[0], 4.995f, 1e-5f);
    EXPECT_NEAR(fx.verts[0].pos[0], 0.3f - 0.155f, 1e-5f);
    EXPECT_NEAR(fx.verts[0].pos[1], 2.0f - 0.86f * 0.155f, 1e-5f);
    EXPECT_NEAR(fx.verts[0].col[3], 0.6f, 1e-5f);
    // Sparks.
    pools.soft.clear();
    SparkParticle orange;
    orange.position = {0, 1, 0};
    orange.velocity = {0, 0, 2};
    orange.colour = {1.0f, 0.78f, 0.28f};
    orange.life = orange.life_total = 0.4f;
    orange.size = 0.02f;
    SparkParticle blue = orange;
    blue.colour = {0.5f, 0.7f, 1.0f};
    SparkParticle dim = orange;
    dim.colour = {0.3f, 0.2f, 0.1f};
    pools.sparks = {orange, blue, dim};
    fx.clear();
    pools.emit_quads(fx, {0, 1, 5}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(fx.verts.size(), 6u);  // the orange streak only
    float material = 0.0f;
    EXPECT_TRUE(spark_draws_as_box(blue.colour, material));
    EXPECT_FLOAT_EQ(material, -0.88f);
    EXPECT_TRUE(spark_draws_as_box(dim.colour, material));
    EXPECT_FLOAT_EQ(material, 4.88f);
    EXPECT_FALSE(spark_draws_as_box(orange.colour, material));
}

// A falling spark that meets the ground bounces up with 35 % of its fall
// speed and sits 2 cm above it; one that has sunk 0.4 m or more below the
// ground (a ledge it fell past) falls on. After half a second from 3.5 m at
// rest a spark stands at 0 exactly, falling at 7 m/s.
float spark_table_floor(const Vec3&, void* floor) { return *static_cast<const float*>(floor); }
TEST(ParticlePools, ASparkBouncesOffTheGroundUnlessItIsWellBelowIt) {
    const struct { float floor; bool bounces; } cases[] = {
        {0.01f, true},    // just above it: lands
        {0.39f, true},    // a little under 0.4 m deep: still caught
        {0.4f, false},    // exactly 0.4 m below the ground: falls on
        {0.5f, false},    // well below it
        {-0.02f, false},  // 2 cm above the ground: not yet there
        {-0.5f, false},   // in the air
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floor);
        ParticlePools p;
        SparkParticle s;
        s.position = {1.0f, 3.5f, 2.0f};
        s.life = s.life_total = 5.0f;
        p.sparks.push_back(s);
        float floor = c.floor;
        p.step(0.5f, spark_table_floor, &floor);
        ASSERT_EQ(p.sparks.size(), 1u);
        if (c.bounces) {
            EXPECT_FLOAT_EQ(p.sparks[0].position.y, c.floor + 0.02f);
            EXPECT_FLOAT_EQ(p.sparks[0].velocity.y, 0.35f * 7.0f);
        } else {
            EXPECT_FLOAT_EQ(p.sparks[0].position.y, 0.0f);
            EXPECT_FLOAT_EQ(p.sparks[0].velocity.y, -7.0f);
        }
    }
}

TEST(ParticlePools, FootstepDustByWater) {
    struct Case {
        ArenaId arena;
        float foot_y, wetness;
        size_t added;
        bool silt;
    };
    const Case cases[] = {
        {ArenaId::GraveyardHub, -1.0f, 0.0f, 2, true},   // under the hub's water level (-0.35)
        {ArenaId::GraveyardHub, -0.3f, 0.0f, 0, false},  // in the water
        {ArenaId::GraveyardHub, 0.0f, 0.0f, 2, false},   // dust
        {ArenaId::GraveyardHub, 0.0f, 0.63f, 0, false},  // too wet
        {ArenaId::TempleCourtyard, -5.0f, 0.0f, 2, false},
    };
    for (const Case& c : cases) {
        ParticlePools p;
        FootworkDustContext ctx;
        ctx.arena = c.arena;
        p.spawn_surface_footwork_dust({0, c.foot_y, 0}, {}, 1.0f, c.wetness, ctx);
        ASSERT_EQ(p.soft.size(), c.added) << c.foot_y;
        if (c.added) { EXPECT_EQ(p.soft[0].accel_y, c.silt ? -0.08f : -0.35f); }
    }
}

TEST(WaterRipples, WadingEntersStridesAndDrips) {
    WaterRippleManager m;
    std::vector<WaterSplashDroplet> drops;
    const auto wade = [&](uint64_t id, Vec3 feet, float t, Vec3 vel = {}) {
        return m.update_combatant_wading(id, feet, vel, false, ArenaId::OpenOcean, t, 0.016f, drops, nullptr, nullptr,
                                         IslandBiome{}, 0, 0);
    };
    // First seen standing in the sea: no splash.
    EXPECT_FALSE(wade(1, {500, -0.5f, 500}, 0));
    EXPECT_TRUE(drops.empty());
    // From dry ground (a foot above) into the water: the entry ripple and 6-11 droplets.
    EXPECT_FALSE(wade(2, {500, 1.0f, 500}, 0));
    Vec3 point;
    float strength = 0;
    EXPECT_TRUE(m.update_combatant_wading(2, {500, -0.2f, 500}, {0, -3, 0}, false, ArenaId::OpenOcean, 0.1f, 0.016f,
                                          drops, &point, &strength, IslandBiome{}, 0, 0));
    EXPECT_GE(drops.size(), 6u);
    EXPECT_LE(drops.size(), 11u);
    EXPECT_NEAR(strength, std::max(3.0f, 1.2f) / 6.5f, 1e-5f);
    EXPECT_EQ(point.y, 0.0f);
    // 1.5 m through the shallows: strides at 0.68 and 1.36, 0.14 left.
    drops.clear();
    int strides = 0;
    for (int i = 1; i <= 15; ++i) strides += wade(2, {500 + 0.1f * i, -0.2f, 500}, 0.2f + 0.01f * i) ? 1 : 0;
    EXPECT_EQ(strides, 2);
    EXPECT_EQ(drops.size(), 8u);
    // A 5 m teleport inside the water makes no stride.
    EXPECT_FALSE(wade(2, {510, -0.2f, 500}, 1.0f));
    // Out of the water: a drip every 0.18 s with fading alpha, for 4 s.
    drops.clear();
    wade(2, {510, 1.0f, 500}, 2.0f);
    for (int i = 0; i < 300; ++i) wade(2, {510, 1.0f, 500}, 2.0f + 0.016f * i);
    EXPECT_GE(drops.size(), 20u);
    EXPECT_LE(drops.size(), 23u);
    EXPECT_GT(drops.front().alpha, drops.back().alpha);
}

TEST(WaterRipples, RingProjectilesPlungeAndPacking) {
    WaterRippleManager m;
    std::vector<WaterSplashDroplet> drops;
    // Projectiles: the first sight below the surface makes nothing; a crossing either way splashes.
    ProjectileNet p;
    p.id = 9;
    p.pos = {300, -1, 300};
    m.update_projectiles({p}, ArenaId::OpenOcean, 0.0f, drops, IslandBiome{}, 0, 0);
    const size_t plunge = drops.size();  // the plunge pool's first burst
    EXPECT_EQ(plunge, 4u);
    p.pos.y = 1;
    m.update_projectiles({p}, ArenaId::OpenOcean, 0.05f, drops, IslandBiome{}, 0, 0);
    EXPECT_EQ(drops.size(), plunge + 5);  // up through the surface; no plunge yet (0.16 s)
    // No water here: the tracker empties.
    m.update_projectiles({p}, ArenaId::TempleCourtyard, 0.1f, drops, IslandBiome{}, 0, 0);
    EXPECT_EQ(m.tracked_projectiles(), 0u);
    // The 33rd ripple overwrites the oldest slot.
    WaterRippleManager ring;
    for (int i = 0; i < 33; ++i) {
        ring.update_waterfall_plunge_pool(ArenaId::OpenOcean, IslandBiome{}, 0.2f * static_cast<float>(i), drops);
    }
    EXPECT_EQ(ring.next_slot(), 1);
    EXPECT_FLOAT_EQ(ring.ripples()[0].birth, 0.2f * 32.0f);
    // Packing: a ripple whose age equals its duration is left out.
    std::array<float, 128> a{}, b{};
    const float t = ring.ripples()[0].birth + ring.ripples()[0].duration;
    const int n = ring.pack_gpu_arrays(t, a, b);
    int alive = 0;
    for (const WaterRipple& w : ring.ripples()) alive += (t - w.birth >= 0 && t - w.birth < w.duration) ? 1 : 0;
    EXPECT_EQ(n, alive);
    EXPECT_EQ(ring.pack_gpu_arrays(ring.ripples()[0].birth, a, b) >= 1, true);
    EXPECT_EQ(b[1], 0.0f);  // progress 0 at birth
    // The hub and the open ocean boil alike.
    std::vector<WaterfallPlungeBoil> hub, ocean;
    evaluate_waterfall_plunge_boils(ArenaId::GraveyardHub, IslandBiome{}, 0.0f, 3.0f, hub, nullptr);
    evaluate_waterfall_plunge_boils(ArenaId::OpenOcean, IslandBiome{}, 0.0f, 3.0f, ocean, nullptr);
    ASSERT_EQ(hub.size(), 9u);
    EXPECT_EQ(hub[4].z, ocean[4].z);
    evaluate_waterfall_plunge_boils(ArenaId::BiomeIsland, IslandBiome{}, 0.0f, 3.0f, hub, nullptr);
    EXPECT_TRUE(hub.empty());
}

TEST(WaterRipples, PlungePoolLeavesRoomForGameplay) {
    // n projectiles cross the surface at once; with the plunge pool's own
    // first ripple that leaves n + 1 alive when the pool tries again.
    for (const auto& [crossing, plunges] : {std::pair{20, 2u}, std::pair{21, 1u}}) {
        WaterRippleManager m;
        std::vector<WaterSplashDroplet> drops;
        std::vector<ProjectileNet> ps(static_cast<size_t>(crossing));
        for (size_t i = 0; i < ps.size(); ++i) {
            ps[i].id = i + 1;
            ps[i].pos = {300.0f + static_cast<float>(i), -1.0f, 300.0f};
        }
        m.update_projectiles(ps, ArenaId::OpenOcean, 0.0f, drops, IslandBiome{}, 0, 0);
        for (ProjectileNet& p : ps) p.pos.y = 1.0f;
        m.update_projectiles(ps, ArenaId::OpenOcean, 0.05f, drops, IslandBiome{}, 0, 0);
        m.update_waterfall_plunge_pool(ArenaId::OpenOcean, IslandBiome{}, 0.3f, drops);
        EXPECT_EQ(m.plunge_counter(), plunges) << crossing;
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

SkeletonPose skull_pose() {
    SkeletonPose p;
    for (uint8_t& v : p.bone_visible) v = 1;
    p.bones[static_cast<size_t>(BoneId::Skull)].pos = {0, 1.6f, 0};
    p.bones[static_cast<size_t>(BoneId::Jaw)].pos = {0, 1.5f, -0.05f};
    return p;
}

TEST(BlazingSkull, WhoBurnsAndHowMuch) {
    const SkeletonPose pose = skull_pose();
    CombatantState c;
    c.entity_id = 3;
    c.blazing_skull_s = 20;
    struct Case {
        bool viewer, third, bow;
        uint8_t phase;
        float timer;
        uint8_t lineage;
        uint16_t severed;
        int quads;
    };
    const Case cases[] = {
        {true, false, false, 0, 0, 0, 0, 0},      // the viewer in first person
        {true, true, true, 0, 0, 0, 0, 0},        // behind the bow sight
        {true, true, false, 0, 0, 0, 0, 8},       // the viewer in third person
        {false, true, false, 0, 0, 1, 0, 0},      // a human
        {false, true, false, 0, 0, 0, 0x04, 0},   // the skull severed
        {false, true, false, 19, 0.71f, 0, 0, 8}, // oiling: still burning
        {false, true, false, 19, 0.72f, 0, 0, 4}, // burnt out: embers
        {false, true, false, 20, 0, 0, 0, 0},     // downed
    };
    for (const Case& k : cases) {
        FxBatch fx;
        c.phase = static_cast<CombatPhase>(k.phase);
        c.phase_timer = k.timer;
        c.missing_bones = k.severed;
        const int n = fx.emit_blazing_skull_vfx(c, pose, k.viewer, k.third, k.bow, {0, 1.6f, 5}, {1, 0, 0}, {0, 1, 0}, 1.0f,
                                                k.lineage);
        EXPECT_EQ(n, k.quads) << int(k.phase) << " " << k.timer;
        EXPECT_EQ(fx.quad_count(), static_cast<size_t>(k.quads));
    }
}

TEST(BlazingSkull, FarFlamesGrowToTheCap) {
    const SkeletonPose pose = skull_pose();
    CombatantState c;
    c.blazing_skull_s = 20;
    const auto flame_width = [&](float dist) {
        FxBatch fx;
        fx.emit_blazing_skull_vfx(c, pose, false, true, false, {0, 1.685f, dist}, {1, 0, 0}, {0, 1, 0}, 0.0f);
        return fx.verts[1].pos[0] - fx.verts[0].pos[0];  // the main flame's width
    };
    const float near = flame_width(10.0f);
    EXPECT_NEAR(flame_width(55.0f) / near, 1.14f, 1e-3f);
    EXPECT_NEAR(flame_width(400.0f) / near, 3.6f, 1e-3f);
}

TEST(LootBeacons, FlagsPickTheStyle) {
    std::vector<LootCorpseSummaryNet> corpses(3);
    corpses[0].loot_flags = 0x03;  // reserved for the viewer: green, six embers
    corpses[1].loot_flags = 0x00;  // nothing to claim
    corpses[2].loot_flags = 0x09;
    FxBatch fx;
    emit_corpse_loot_beacons(fx, corpses, {1, 0, 0}, {0, 1, 0}, 0.0f);
    EXPECT_EQ(fx.quad_count(), 6u + 1u + 4u + 1u);
    EXPECT_FLOAT_EQ(fx.verts.back().col[0], 1.0f);
    EXPECT_FLOAT_EQ(fx.verts.back().col[3], 0.2f);
    LoosePropNet skull;
    skull.kind = 1;
    fx.clear();
    fx.emit_severed_blazing_skull_vfx(skull, {1, 0, 0}, {0, 1, 0}, 0.0f);
    EXPECT_EQ(fx.quad_count(), 0u);
    skull.flags = 1;
    fx.emit_severed_blazing_skull_vfx(skull, {1, 0, 0}, {0, 1, 0}, 0.0f);
    EXPECT_EQ(fx.quad_count(), 4u + 3u);  // the plume's body, cross and two tongues; three embers
}

}  // namespace
}  // namespace tw
