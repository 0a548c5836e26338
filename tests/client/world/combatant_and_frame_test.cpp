// The combatant pass's timing rules, the frame's lit block, the dynamic
// draw count and its one overflow line, and the capture folder's rules.
#include "client/world/ambient_life.h"
#include "client/world/capture_folder.h"
#include "client/world/combatant_pass.h"
#include "client/world/combatant_cues.h"
#include "client/world/frame_uniforms.h"
#include "client/world/world_frame.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/mount_rig.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

#include <gtest/gtest.h>
#include <memory>

#include <limits>

#include <cmath>

namespace tw {
namespace {

TEST(CombatantPass, ArticulationIntervalAndRefresh) {
    EXPECT_EQ(articulation_interval(0.5f), 0.0f);
    EXPECT_EQ(articulation_interval(59.0f), 0.0f);
    EXPECT_EQ(articulation_interval(0.0f), 0.0f);
    EXPECT_EQ(articulation_interval(NAN), 0.0f);
    EXPECT_FLOAT_EQ(articulation_interval(20.0f), 0.05f);
    ArticulatedPoseCache c;
    CombatantState s;
    c.articulation_timer = 0.01f;
    EXPECT_FALSE(held_state_due(c, s, 0.05f));
    s.phase = CombatPhase::Shattered;  // a phase change renews at once
    EXPECT_TRUE(held_state_due(c, s, 0.05f));
    s.phase = c.held_phase;
    s.missing_bones = 1u << 3;  // so does a newly severed bone
    EXPECT_TRUE(held_state_due(c, s, 0.05f));
    s.missing_bones = 0;
    c.articulation_timer = 0.05f;
    EXPECT_TRUE(held_state_due(c, s, 0.05f));
}

TEST(CombatantPass, HermiteOnlyForSlowPairsAndShortSteps) {
    struct Row {
        float interval;
        Vec3 pb;
        bool hermite;
    };
    const Row rows[] = {
        {1.0f / 60.0f, {1, 0, 0}, false},       // below 0.024166668 s
        {0.024166668f, {1, 0, 0}, false},       // exactly at it
        {0.05f, {1, 0, 0}, true},
        {0.05f, {3, 0, 0}, false},               // a 3 m jump
        {0.05f, {2.99f, 0, 0}, true},
    };
    for (const Row& r : rows) {
        bool hermite = false;
        const Vec3 mid = interpolate_combatant_position({0, 0, 0}, {4, 0, 0}, r.pb, {4, 0, 0}, r.interval, 0.5f, &hermite);
        EXPECT_EQ(hermite, r.hermite) << r.interval << " " << r.pb.x;
        if (!hermite) { EXPECT_FLOAT_EQ(mid.x, r.pb.x * 0.5f); }
        // The ends are the two snapshots either way.
        EXPECT_FLOAT_EQ(interpolate_combatant_position({0, 0, 0}, {4, 0, 0}, r.pb, {4, 0, 0}, r.interval, 1.0f).x, r.pb.x);
    }
}

TEST(CombatantPass, WarriorsAreDrawnWhereTheyStandAndShatteredOnesAreNot) {
    WorldSnapshotMsg snap;
    CombatantState a, b, shattered;
    a.entity_id = 5;
    a.pos = {10, 0, 0};
    b.entity_id = 6;
    b.pos = {-10, 0, 0};
    shattered.entity_id = 7;
    shattered.phase = CombatPhase::Shattered;
    snap.combatants = {a, b, shattered};
    CombatantPassState st;
    CombatantPassInputs in;
    in.drawn = &snap;
    in.previous = &snap;
    in.local_entity = 5;
    MeshBatch batch;
    batch.vertex_budget = 4'000'000;  // room for every body
    const CombatantPassResult r = run_combatant_pass(st, in, batch);
    EXPECT_EQ(r.drawn, 3);
    EXPECT_TRUE(r.local_present);
    ASSERT_FALSE(batch.vertices.empty());
    float min_x = 1e9f, max_x = -1e9f;
    for (const GpuVertex& v : batch.vertices) min_x = std::min(min_x, v.pos[0]), max_x = std::max(max_x, v.pos[0]);
    EXPECT_NEAR(min_x, -10.0f, 2.0f);
    EXPECT_NEAR(max_x, 10.0f, 2.0f);
    EXPECT_EQ(st.pose_cache.size(), 3u);
    // Without bodies the pass still runs (the empty-world capture).
    MeshBatch none;
    in.draw_bodies = false;
    EXPECT_EQ(run_combatant_pass(st, in, none).drawn, 3);
    EXPECT_TRUE(none.vertices.empty());
    // A warrior that leaves the snapshot loses its cache entry and its wade
    // tracker (the shattered one never waded).
    WaterRippleManager ripples;
    std::vector<WaterSplashDroplet> droplets;
    in.ripples = &ripples;
    in.droplets = &droplets;
    run_combatant_pass(st, in, none);
    EXPECT_EQ(ripples.tracked_waders(), 2u);
    snap.combatants = {a, shattered};
    EXPECT_EQ(run_combatant_pass(st, in, none).drawn, 2);
    EXPECT_EQ(st.pose_cache.size(), 2u);
    EXPECT_EQ(st.pose_cache.count(6), 0u);
    EXPECT_EQ(ripples.tracked_waders(), 1u);
}

// While the island studio's preview is shown only the own warrior stands
// in it, and no warrior's fire-pot lights it; outside the preview both
// bearers are drawn with their lights.
TEST(CombatantPass, TheStudioPreviewShowsOnlyTheOwnWarriorAndNoWarriorLights) {
    WorldSnapshotMsg snap;
    CombatantState own, other;
    own.entity_id = 5;
    own.pos = {1, 0, 0};
    own.carry_kind = 3;  // a lit fire-pot in hand
    other = own;
    other.entity_id = 6;
    other.pos = {-3, 0, 0};
    snap.combatants = {own, other};
    for (const bool studio : {false, true}) {
        SCOPED_TRACE(studio);
        CombatantPassState st;
        LightManager lights;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 5;
        in.lights = &lights;
        in.studio_preview = studio;
        MeshBatch batch;
        batch.vertex_budget = 4'000'000;
        const CombatantPassResult r = run_combatant_pass(st, in, batch);
        EXPECT_EQ(r.drawn, studio ? 1 : 2);
        EXPECT_TRUE(r.local_present);
        if (studio) EXPECT_TRUE(lights.lights().empty());
        else EXPECT_GE(lights.lights().size(), 2u);
        EXPECT_EQ(st.pose_cache.count(6), studio ? 0u : 1u);
    }
}

// A warrior dropping into the sea is heard: one splash (the combat event
// sound of kind 17) at the surface, its level 0.22 of the strike's strength;
// wading on is silent, and a deck hand over the same water makes none.
TEST(CombatantPass, AWarriorDroppingIntoTheSeaSplashesOnce) {
    for (const bool on_deck : {false, true}) {
        SCOPED_TRACE(on_deck);
        WorldSnapshotMsg snap;
        CombatantState w;
        w.entity_id = 6;
        w.pos = {5, 3, 5};
        w.vel = {0, -6, 0};
        if (on_deck) {
            ShipState ship;
            ship.ship_id = 40;
            snap.ships.push_back(ship);
            cf::ship_id(w) = 40;
        }
        snap.combatants = {w};
        CombatantPassState st;
        WaterRippleManager ripples;
        std::vector<WaterSplashDroplet> droplets;
        WorldSoundQueue sounds;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 1;
        in.arena = ArenaId::OpenOcean;
        in.ripples = &ripples;
        in.droplets = &droplets;
        in.sounds = &sounds;
        in.draw_bodies = false;
        in.dt = 0.016f;
        in.listener = {5, 0, 8};
        const auto splashes = [&] {
            int n = 0;
            for (size_t i = 0; i < sounds.count; ++i)
                if (sounds.items[i].kind == WorldSoundKind::Event && sounds.items[i].variant == 17) {
                    ++n;
                    EXPECT_NEAR(sounds.items[i].volume, 0.22f * (6.0f / 6.5f), 1e-4f);
                    EXPECT_FLOAT_EQ(sounds.items[i].pitch, 1.08f);
                }
            return n;
        };
        run_combatant_pass(st, in, *std::make_unique<MeshBatch>());
        EXPECT_EQ(splashes(), 0) << "above the water";
        snap.combatants[0].pos.y = -1.0f;
        run_combatant_pass(st, in, *std::make_unique<MeshBatch>());
        EXPECT_EQ(splashes(), on_deck ? 0 : 1);
        sounds.clear();
        snap.combatants[0].pos.x += 0.02f;
        run_combatant_pass(st, in, *std::make_unique<MeshBatch>());
        EXPECT_EQ(splashes(), 0) << "wading on";
    }
}

// A guild fortress's courtyard stands at the sea's height (0 m) inside its
// generated level: walking it throws no splash droplets and leaves the feet
// dry, while the fortress's harbour sea, the island column's water, still
// splashes.
TEST(CombatantPass, AGeneratedLevelsFloorAtTheSeasHeightIsDry) {
    const ProcgenLayout layout;
    struct Case {
        Vec3 at;
        bool wet;
    };
    for (const Case& c : {Case{{0.0f, 0.0f, -4.0f}, false}, Case{{0.0f, -2.0f, 30.0f}, true}}) {
        SCOPED_TRACE(c.at.z);
        WorldSnapshotMsg snap;
        CombatantState w;
        w.entity_id = 6;
        w.pos = c.at;
        snap.combatants = {w};
        CombatantPassState st;
        WaterRippleManager ripples;
        std::vector<WaterSplashDroplet> droplets;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 1;
        in.arena = ArenaId::GuildFortress;
        in.layout = &layout;
        in.ripples = &ripples;
        in.droplets = &droplets;
        in.draw_bodies = false;
        in.dt = 0.016f;
        for (int i = 0; i <= 30; ++i) {  // 3 m: four strides through water
            snap.combatants[0].pos.x = c.at.x + 0.1f * static_cast<float>(i);
            run_combatant_pass(st, in, *std::make_unique<MeshBatch>());
        }
        EXPECT_EQ(droplets.empty(), !c.wet);
        EXPECT_EQ(ripples.wade_wetness(6) > 0.0f, c.wet);
    }
}

// A warrior's steps raise no dust while it still drips from the water it
// left or the weather is wet; on the hub the roads throw up grey dust.
TEST(CombatantCues, FootstepDustReadsTheDripsTheWeatherAndTheRoad) {
    WaterRippleManager ripples;
    std::vector<WaterSplashDroplet> droplets;
    const auto wade = [&](float y, float t) {
        ripples.update_combatant_wading(6, {500, y, 500}, {}, false, ArenaId::OpenOcean, t, 0.5f, droplets, nullptr,
                                        nullptr, IslandBiome{}, 0, 0);
    };
    wade(-0.5f, 0.0f);  // in the sea
    wade(1.0f, 0.5f);   // just out: drips for 4 s
    ParticlePools pools;
    CombatantPassInputs in;
    in.arena = ArenaId::OpenOcean;
    in.ripples = &ripples;
    in.particles = &pools;
    raise_footwork_dust(in, 6, {500, 1.0f, 500}, {}, 1.0f);
    EXPECT_TRUE(pools.soft.empty()) << "dripping wet";
    raise_footwork_dust(in, 7, {500, 1.0f, 500}, {}, 1.0f);
    EXPECT_EQ(pools.soft.size(), 2u) << "another warrior, dry";
    for (int i = 0; i < 4; ++i) wade(1.0f, 1.0f + 0.5f * static_cast<float>(i));  // 2 s later: drying
    pools.soft.clear();
    raise_footwork_dust(in, 6, {500, 1.0f, 500}, {}, 1.0f);
    EXPECT_EQ(pools.soft.size(), 2u) << "dry enough";
    pools.soft.clear();
    in.weather_wetness = 0.7f;
    raise_footwork_dust(in, 7, {500, 1.0f, 500}, {}, 1.0f);
    EXPECT_TRUE(pools.soft.empty()) << "rain";
    // The hub's road dust is grey, its earth brown.
    in.weather_wetness = 0.0f;
    in.arena = ArenaId::GraveyardHub;
    bool road = false, earth = false;
    for (float x = -60.0f; x <= 60.0f && !(road && earth); x += 1.0f) {
        for (float z = -60.0f; z <= 60.0f && !(road && earth); z += 1.0f) {
            const float y = sample_starter_island_height(x, z);
            if (!(y > 1.6f)) continue;
            const bool on_road = starter_island_road_or_plaza_weight(x, z) > 0.35f;
            if ((on_road && road) || (!on_road && earth)) continue;
            pools.soft.clear();
            raise_footwork_dust(in, 7, {x, y, z}, {}, 1.0f);
            ASSERT_EQ(pools.soft.size(), 2u);
            EXPECT_FLOAT_EQ(pools.soft[0].colour.x, on_road ? 0.56f : 0.42f) << x << " " << z;
            (on_road ? road : earth) = true;
        }
    }
    EXPECT_TRUE(road && earth);
}

// A generated level counts as the personal crypt for the dust: no water
// level under it (a guild fortress's floor at 0 m throws dust, a floor
// below the sea's height no silt) and the grey dust of an arena without
// ground of its own.
TEST(CombatantCues, AGeneratedLevelsFloorThrowsDustWhateverItsArenasWater) {
    const ProcgenLayout layout;
    for (const float y : {0.0f, -1.0f}) {
        ParticlePools pools;
        CombatantPassInputs in;
        in.arena = ArenaId::GuildFortress;
        in.layout = &layout;
        in.particles = &pools;
        raise_footwork_dust(in, 7, {0.0f, y, -4.0f}, {}, 1.0f);
        ASSERT_EQ(pools.soft.size(), 2u) << y;
        EXPECT_EQ(pools.soft[0].accel_y, -0.35f) << "dust, not silt";
        EXPECT_FLOAT_EQ(pools.soft[0].colour.x, 0.56f);
    }
    // Out in the fortress's own sea level (no generated level) the floor at
    // 0 m is in the water.
    ParticlePools pools;
    CombatantPassInputs in;
    in.arena = ArenaId::GuildFortress;
    in.particles = &pools;
    raise_footwork_dust(in, 7, {0.0f, 0.0f, -4.0f}, {}, 1.0f);
    EXPECT_TRUE(pools.soft.empty());
}

// The own body is drawn as seen from inside it (head left out) only in
// first person, or once the bow sight is raised past 0.48; never with the
// tome open, the skull ridden, the account panel in view, in the sack,
// chest and sack-shift passages, or rising from the grave outside VR.
TEST(CombatantPass, TheOwnBodyIsSeenFromInsideOnlyWhereTheEyeIsInIt) {
    struct Case {
        const char* name;
        CombatPhase phase;
        OwnBodyView v;
        bool inside;
    };
    const OwnBodyView fp{true, false, false, false, 0.0f, 0.0f};
    const OwnBodyView tp{false, false, false, false, 0.0f, 0.0f};
    OwnBodyView tome = fp, skull = fp, panel = fp, panel_low = fp, bow = tp, bow_low = tp, vr = fp;
    tome.tome_open = true;
    skull.vr = skull.skull_view = true;
    panel.account_blend = 0.05f;
    panel_low.account_blend = 0.049f;
    bow.bow_sight_blend = 0.49f;
    bow_low.bow_sight_blend = 0.48f;
    vr.vr = true;
    for (const Case& c : {Case{"first person", CombatPhase::Ready, fp, true},
                          Case{"third person", CombatPhase::Ready, tp, false},
                          Case{"tome open", CombatPhase::Ready, tome, false},
                          Case{"riding the skull", CombatPhase::Ready, skull, false},
                          Case{"account panel at 0.05", CombatPhase::Ready, panel, false},
                          Case{"account panel below 0.05", CombatPhase::Ready, panel_low, true},
                          Case{"bow sight past 0.48", CombatPhase::Ready, bow, true},
                          Case{"bow sight at 0.48", CombatPhase::Ready, bow_low, false},
                          Case{"into the sack", CombatPhase::EnteringWormholeSack, fp, false},
                          Case{"out of the chest", CombatPhase::BurstingFromExitChest, fp, false},
                          Case{"sack shift", CombatPhase::SackShift, fp, false},
                          Case{"rising", CombatPhase::RisingFromGrave, fp, false},
                          Case{"rising in VR", CombatPhase::RisingFromGrave, vr, true}})
        EXPECT_EQ(own_body_first_person(c.phase, c.v), c.inside) << c.name;
    // In the pass: a first-person warrior shifting into the sack is drawn
    // whole, as in third person; standing ready its head is left out.
    const auto vertices = [](CombatPhase phase, bool first_person) {
        WorldSnapshotMsg snap;
        CombatantState me;
        me.entity_id = 5;
        me.phase = phase;
        snap.combatants = {me};
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 5;
        in.first_person = first_person;
        MeshBatch b;
        b.vertex_budget = 4'000'000;
        run_combatant_pass(st, in, b);
        return b.vertices.size();
    };
    EXPECT_EQ(vertices(CombatPhase::SackShift, true), vertices(CombatPhase::SackShift, false));
    EXPECT_LT(vertices(CombatPhase::Ready, true), vertices(CombatPhase::Ready, false));
}

// Over another warrior whose player the snapshot lists as an outlaw spins a
// small red cube 2.25 m above its feet; none over the own warrior, a bot or
// a warrior not listed.
TEST(CombatantPass, AnOutlawCarriesItsRedMarkOverItsHead) {
    const auto marks_over = [](uint64_t entity, bool bot, bool listed) {
        WorldSnapshotMsg snap;
        CombatantState w;
        w.entity_id = entity;
        w.player_id = 9;
        w.pos = {3.0f, 1.0f, -2.0f};
        if (bot) cf::status_flags(w) |= cf::kStatusBot;
        snap.combatants = {w};
        if (listed) {
            OutlawPingNet ping;
            ping.player_id = 9;
            snap.outlaw_pings.push_back(ping);
        }
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 5;
        in.clock_s = 0.0f;
        MeshBatch b;
        b.vertex_budget = 4'000'000;
        run_combatant_pass(st, in, b);
        int n = 0;
        for (const GpuVertex& v : b.vertices) {
            const bool red = v.col[0] > 0.9f && v.col[1] < 0.2f && v.col[2] < 0.2f;
            if (red && std::fabs(v.pos[1] - 3.25f) <= 0.13f && std::fabs(v.pos[0] - 3.0f) <= 0.13f &&
                std::fabs(v.pos[2] + 2.0f) <= 0.13f)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(marks_over(6, false, true), 36);
    EXPECT_EQ(marks_over(6, false, false), 0);
    EXPECT_EQ(marks_over(6, true, true), 0) << "a bot is never an outlaw";
    EXPECT_EQ(marks_over(5, false, true), 0) << "the own warrior carries no mark";
}

// An island worker carries a load only while its record names both the
// load's kind and an amount of it: a kind with nothing carried shows no load.
TEST(CombatantPass, AWorkerCarriesALoadOnlyWhileItsRecordCountsOne) {
    const auto vertices = [](bool listed, uint8_t kind, uint8_t amount) {
        WorldSnapshotMsg snap;
        CombatantState w;
        w.entity_id = 41;
        w.pos = {2.0f, 0.0f, 1.0f};
        snap.combatants = {w};
        if (listed) {
            RtsWorkerSnapshotNet worker;
            worker.entity_id = 41;
            worker.cargo = kind;
            worker.worker_byte = amount;
            snap.rts_workers.push_back(worker);
        }
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 5;
        MeshBatch b;
        b.vertex_budget = 4'000'000;
        run_combatant_pass(st, in, b);
        return b.vertices.size();
    };
    const size_t bare = vertices(false, 0, 0);
    constexpr uint8_t kTimber = 1, kWater = 4;
    EXPECT_GT(vertices(true, kTimber, 3), bare);
    EXPECT_GT(vertices(true, kWater, 1), bare);
    EXPECT_EQ(vertices(true, kTimber, 0), bare) << "a kind with no amount carries nothing";
    EXPECT_EQ(vertices(true, 0, 3), bare);
}

// The load a worker carries is the first of its records that names both a
// kind and an amount: an empty record listed before a loaded one does not
// hide the load.
TEST(CombatantPass, AWorkersEmptyRecordDoesNotHideItsLoadedOne) {
    const auto vertices = [](std::initializer_list<std::pair<uint8_t, uint8_t>> records) {
        WorldSnapshotMsg snap;
        CombatantState w;
        w.entity_id = 41;
        w.pos = {2.0f, 0.0f, 1.0f};
        snap.combatants = {w};
        for (const auto& [kind, amount] : records) {
            RtsWorkerSnapshotNet worker;
            worker.entity_id = 41;
            worker.cargo = kind;
            worker.worker_byte = amount;
            snap.rts_workers.push_back(worker);
        }
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 5;
        MeshBatch b;
        b.vertex_budget = 4'000'000;
        run_combatant_pass(st, in, b);
        return b.vertices.size();
    };
    constexpr uint8_t kTimber = 1;
    const size_t loaded = vertices({{kTimber, 3}});
    EXPECT_GT(loaded, vertices({}));
    EXPECT_EQ(vertices({{kTimber, 0}, {kTimber, 3}}), loaded) << "the empty record first";
}

// A deck hand is ranked for full detail where its ship carries it, not by
// its deck place: standing at the deck's middle of a ship 40 m off it is no
// candidate; of a ship alongside it is.
TEST(CombatantPass, ADeckHandIsRankedWhereItsShipCarriesIt) {
    for (const float ship_x : {40.0f, 3.0f}) {
        SCOPED_TRACE(ship_x);
        WorldSnapshotMsg snap;
        ShipState ship;
        ship.ship_id = 30;
        ship.pos = {ship_x, 0.0f, 0.0f};
        snap.ships = {ship};
        CombatantState own, hand;
        own.entity_id = 1;
        hand.entity_id = 2;
        cf::ship_id(hand) = 30;
        snap.combatants = {own, hand};
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 1;
        MeshBatch b;
        b.vertex_budget = 4'000'000;
        b.detail_tier = 2;
        run_combatant_pass(st, in, b);
        EXPECT_EQ(b.hero_lod0_count == 1 && b.hero_lod0_ids[0] == 2, ship_x < 28.0f);
    }
}

// Played past the newest snapshot, a moving warrior's legs stride on:
// s x 1.45 rad per second at a walk, s x 1.62 at a sprint past its speed
// cap, wrapped to -pi..pi; at 0.25 m/s or slower they stand.
TEST(CombatantPass, AnExtrapolatedWarriorStridesOnWithItsSpeed) {
    CombatantState s;
    cf::gait_phase(s) = 0.5f;
    s.vel = {0.2f, 0.0f, 0.1f};
    EXPECT_FLOAT_EQ(extrapolated_gait_phase(s, 0.05f), 0.5f);
    s.vel = {2.0f, 0.0f, 0.0f};
    EXPECT_NEAR(extrapolated_gait_phase(s, 0.05f), 0.5f + 2.0f * 1.45f * 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(extrapolated_gait_phase(s, 0.0f), 0.5f);
    cf::gait_phase(s) = 3.0f;
    s.vel = {0.0f, 0.0f, -20.0f};
    EXPECT_NEAR(extrapolated_gait_phase(s, 0.05f), 3.0f + 20.0f * 1.62f * 0.05f - 2.0f * kPi, 1e-4f);
    // Through the pass: the newest snapshot alone, 0.05 s past it.
    WorldSnapshotMsg snap;
    CombatantState runner;
    runner.entity_id = 2;
    runner.vel = {2.0f, 0.0f, 0.0f};
    cf::gait_phase(runner) = 0.5f;
    snap.combatants = {runner};
    CombatantPassState st;
    CombatantPassInputs in;
    in.drawn = in.previous = &snap;
    in.local_entity = 1;
    in.extrapolation_s = 0.05f;
    in.draw_bodies = false;
    run_combatant_pass(st, in, *std::make_unique<MeshBatch>());
    ASSERT_EQ(st.pose_cache.count(2), 1u);
    EXPECT_NEAR(cf::gait_phase(st.pose_cache.at(2).held_state), 0.5f + 2.0f * 1.45f * 0.05f, 1e-5f);
    EXPECT_NEAR(st.pose_cache.at(2).held_state.pos.x, 0.1f, 1e-5f);
}

// A warrior who stepped off a ship between the two snapshots is blended in
// the newer snapshot's (the world's) frame: from where the deck carried it
// to where it now stands, not snapped to the newer place.
TEST(CombatantPass, AWarriorLeavingAShipGlidesFromTheDeckIntoTheWorld) {
    WorldSnapshotMsg older, newer;
    ShipState ship;
    ship.ship_id = 30;
    ship.pos = {10.0f, 0.0f, 0.0f};
    older.ships = newer.ships = {ship};
    CombatantState w;
    w.entity_id = 2;
    cf::ship_id(w) = 30;  // at the deck's middle
    older.combatants = {w};
    cf::ship_id(w) = 0;
    w.pos = {11.0f, 0.0f, 0.0f};
    newer.combatants = {w};
    CombatantPassState st;
    std::vector<BlobCaster> casters;
    CombatantPassInputs in;
    in.previous = &older;
    in.drawn = &newer;
    in.alpha = 0.5f;
    in.local_entity = 1;
    in.blob_casters = &casters;
    in.draw_bodies = false;
    run_combatant_pass(st, in, *std::make_unique<MeshBatch>());
    ASSERT_EQ(casters.size(), 1u);
    EXPECT_NEAR(casters[0].centre.x, 10.5f, 1e-4f);
}

// An outlaw is barred from the safe harbours: in the hub's harbour quarter
// a crowned warrior showing its cosmetics takes its helmet off, an outlaw
// keeps it on.
TEST(CombatantPass, AnOutlawKeepsItsHelmetInTheHarbour) {
    const Vec3 harbour{0.0f, 0.5f, 50.0f};
    ASSERT_TRUE(is_in_safe_auto_bank_zone(ArenaId::GraveyardHub, harbour, false, nullptr, 9, 0, IslandBiome::HomeFjord));
    ASSERT_FALSE(is_in_safe_auto_bank_zone(ArenaId::GraveyardHub, harbour, true, nullptr, 9, 0, IslandBiome::HomeFjord));
    const auto body = [&](bool outlaw, bool display) {
        WorldSnapshotMsg snap;
        CombatantState c;
        c.entity_id = 6;
        c.player_id = 9;
        c.pos = harbour;
        c.worn_armor = 1u << static_cast<int>(BoneId::Skull);  // a helmet
        cf::crown_wire_id(c) = 1;
        cf::hide_helm_when_safe(c) = display ? 1 : 0;
        snap.combatants = {c};
        if (outlaw) {
            OutlawPingNet ping;
            ping.player_id = 9;
            snap.outlaw_pings.push_back(ping);
        }
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 5;
        in.arena = ArenaId::GraveyardHub;
        MeshBatch batch;
        batch.vertex_budget = 4'000'000;
        run_combatant_pass(st, in, batch);
        return batch.vertices.size();
    };
    EXPECT_LT(body(false, true), body(false, false)) << "the helmet off in the harbour";
    EXPECT_EQ(body(true, true), body(true, false)) << "an outlaw keeps it on";
}

// Where a warrior stands reaches its body. In a safe zone (the hub's yard)
// a crowned warrior that shows its cosmetics takes its helmet off; outside
// one (an open arena) the helmet stays. A warrior standing in water has wet
// bones (darker bone materials), one on dry ground has none.
TEST(CombatantPass, SafeZoneAndWadingDepthReachTheWarriorsBody) {
    const auto body = [](ArenaId arena, const Vec3& at, bool display) {
        WorldSnapshotMsg snap;
        CombatantState c;
        c.entity_id = 5;
        c.pos = at;
        c.worn_armor = 1u << static_cast<int>(BoneId::Skull);  // a helmet
        cf::crown_wire_id(c) = 1;
        cf::hide_helm_when_safe(c) = display ? 1 : 0;
        snap.combatants = {c};
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = &snap;
        in.previous = &snap;
        in.arena = arena;
        MeshBatch batch;
        batch.vertex_budget = 4'000'000;
        run_combatant_pass(st, in, batch);
        EXPECT_EQ(batch.warrior_in_safe_zone, 0u);  // set for the warrior only
        EXPECT_EQ(batch.bone_wetness, 0.0f);
        return batch.vertices;
    };
    const Vec3 yard{10.0f, 0.0f, 0.0f};
    ASSERT_TRUE(is_in_safe_auto_bank_zone(ArenaId::GraveyardHub, yard, false, nullptr, 0, 0, IslandBiome::HomeFjord));
    ASSERT_FALSE(is_in_safe_auto_bank_zone(ArenaId::TempleCourtyard, yard, false, nullptr, 0, 0, IslandBiome::HomeFjord));
    EXPECT_LT(body(ArenaId::GraveyardHub, yard, true).size(), body(ArenaId::GraveyardHub, yard, false).size());
    EXPECT_EQ(body(ArenaId::TempleCourtyard, yard, true).size(), body(ArenaId::TempleCourtyard, yard, false).size());
    // Bone material values lie in -1.5..0 when dry and below -1.5 when wet.
    const auto wet_vertices = [](const std::vector<GpuVertex>& v) {
        return std::count_if(v.begin(), v.end(), [](const GpuVertex& g) { return g.col[3] < -1.5f; });
    };
    EXPECT_EQ(wet_vertices(body(ArenaId::OpenOcean, {0.0f, 2.0f, 0.0f}, false)), 0);
    EXPECT_GT(wet_vertices(body(ArenaId::OpenOcean, {0.0f, -0.8f, 0.0f}, false)), 0);
}

// A deck hand on a turned, pitching and rolling ship is drawn as its own
// pose carried by the ship's world transform, a rider as its pose seated on
// the steed's saddle: bone for bone where the server's bone bodies stand. A
// ghost of another pod on a ghost ship (listed after the region's own ships,
// its record after the region's combatants) comes on its deck like any deck
// hand and is drawn at the world point where its pod holds it.
TEST(CombatantPass, DeckHandsAndRidersAreDrawnWhereTheServerPosesThem) {
    WorldSnapshotMsg snap;
    ShipState ship;
    ship.ship_id = 31;
    ship.pos = {24.0f, 40.0f, -18.0f};
    ship.yaw = 2.3f;
    ship.pitch = 0.07f;
    ship.roll = -0.11f;
    ship.vel = {4.5f, 0.0f, -2.0f};
    ShipState ghost_ship = ship;
    ghost_ship.ship_id = 2'000'031;
    ghost_ship.pos = {-30.0f, 0.5f, 44.0f};
    ghost_ship.yaw = -0.8f;
    ghost_ship.pitch = -0.04f;
    ghost_ship.roll = 0.13f;
    snap.ships = {ship, ghost_ship};
    CombatantState deck, rider, ghost;
    deck.entity_id = 5;
    deck.parent_ship_id = 31;
    deck.pos = {0.8f, 1.4f, -1.5f};
    deck.yaw = 0.6f;
    const Vec3 ghost_world{-31.2f, 1.9f, 45.5f};  // where its pod holds it
    ghost.entity_id = 2'000'007;
    ghost.parent_ship_id = ghost_ship.ship_id;
    ghost.pos = ship_world_transform(ghost_ship).inverse().transform_point(ghost_world);
    ghost.yaw = -2.1f;
    SkeletalMountNet steed;
    steed.mount_id = 77;
    steed.rider_id = 6;
    steed.position = {-16.0f, 40.0f, 9.0f};
    steed.velocity = {2.6f, 0.0f, 1.2f};
    steed.yaw = -1.1f;
    steed.gait_phase = 0.8f;
    steed.mount_value = 180.0f;
    steed.mount_flags = mount_fields::kGrounded;
    const std::vector<SkeletalMountNet> mounts{steed};
    rider.entity_id = 6;
    rider.mount_id = 77;
    rider.yaw = -1.0f;
    rider.vel = steed.velocity;
    const SkeletalMountRigAnchors rig =
        evaluate_skeletal_mount_rig(steed, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, kHubSeed);
    rider.pos = rig.saddle_position - Vec3{0.0f, kRiderBelowSaddle_m, 0.0f};
    snap.combatants = {deck, rider, ghost};
    ReraTuning tuning;
    SkeletonPose want_deck = transform_skeleton_pose(ship_world_transform(ship), evaluate_skeleton_pose(deck, tuning));
    SkeletonPose want_rider = evaluate_skeleton_pose(rider, tuning);
    apply_mounted_rider_pose(rider, steed, rig, want_rider);
    const SkeletonPose want_ghost =
        transform_skeleton_pose(ship_world_transform(ghost_ship), evaluate_skeleton_pose(ghost, tuning));
    for (const CombatantState* c : {&deck, &rider, &ghost}) {
        SCOPED_TRACE(c->entity_id);
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = &snap;
        in.previous = &snap;
        in.local_entity = c->entity_id;
        in.tuning = tuning;
        in.arena = ArenaId::TempleCourtyard;
        in.mounts = &mounts;
        in.biomech_footwork = false;  // the feet as posed, not stepped by the footwork library
        in.draw_bodies = false;
        MeshBatch none;
        const CombatantPassResult r = run_combatant_pass(st, in, none);
        ASSERT_TRUE(r.local_present);
        const SkeletonPose& want = c == &deck ? want_deck : c == &rider ? want_rider : want_ghost;
        if (c == &ghost) {
            EXPECT_LT(length(r.local_state.pos - ghost_world), 1e-4f) << "where its pod holds it";
        }
        for (int b = 0; b < kBoneCount; ++b) {
            EXPECT_TRUE(r.local_pose.bones[b].pos == want.bones[b].pos) << "bone " << b;
            EXPECT_TRUE(r.local_pose.bones[b].rot == want.bones[b].rot) << "bone " << b;
        }
        EXPECT_TRUE(r.local_pose.blade_points[5] == want.blade_points[5]);
    }
}

TEST(FrameUniforms, ShadowsBlobsAndWakes) {
    FsParams fs{};
    FrameUniformInputs in;
    in.blobs = {{{1, 2, 3}, 0.5f}, {{4, 5, 6}, 0.6f}, {{7, 8, 9}, 0.7f}, {{1, 1, 1}, 1}, {{2, 2, 2}, 1}};
    in.sun_map_px = 2048;
    fill_frame_uniforms(fs, in);
    EXPECT_EQ(fs.u_blob_count[0], 0.0f);  // a sun shadow map: no blobs
    EXPECT_EQ(fs.u_blob_pos[0][3], 0.0f);
    EXPECT_FLOAT_EQ(fs.u_shadow_texel[2], 0.0011f);
    EXPECT_FLOAT_EQ(fs.u_shadow_texel[0], 1.0f / 2048.0f);
    in.sun_map_px = 1024;
    fill_frame_uniforms(fs, in);
    EXPECT_FLOAT_EQ(fs.u_shadow_texel[2], 0.0018f);
    in.sun_map_px = 0;
    fill_frame_uniforms(fs, in);
    EXPECT_EQ(fs.u_blob_count[0], 5.0f);
    EXPECT_EQ(fs.u_blob_pos[2][1], 8.0f);
    EXPECT_FLOAT_EQ(fs.u_ship_wake[0][1], 36.4f);  // the hub's harbour wake
    EXPECT_FLOAT_EQ(fs.u_cave_mouth_pos[3], -0.35f);
    EXPECT_FLOAT_EQ(fs.u_pal_accent[3], 0.07f);
    in.arena = ArenaId::EmptyCryptCell;
    fill_frame_uniforms(fs, in);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fs.u_ship_wake[0][i], 0.0f);
    EXPECT_EQ(fs.u_cave_mouth_pos[3], -100000.0f);
    EXPECT_EQ(frame_palette_index(ArenaId::DungeonFire, IslandBiome::HomeFjord, -1), 3);
    EXPECT_EQ(frame_palette_index(ArenaId::BiomeIsland, IslandBiome::Aether, -1), 4);
    EXPECT_EQ(frame_palette_index(ArenaId::BiomeIsland, IslandBiome::Aether, 9), 4);
    EXPECT_EQ(frame_clear_colour(ArenaId::OpenOcean, 0)[2], 0.072f);
}

// The open ocean's shelves: the six fixed ones, then the chart pin's and
// the sky beacon's where the snapshot marks them (a point past 10.5 km
// pulled in to it); an absent marker leaves its slot empty, and no other
// arena has shelves.
TEST(FrameUniforms, OceanShelvesAreTheFixedSixThenTheSnapshotsMarkers) {
    FrameUniformInputs in;
    in.arena = ArenaId::OpenOcean;
    in.shelf_markers[0] = {true, 100, 10};
    FsParams fs{};
    fill_frame_uniforms(fs, in);
    for (size_t i = 0; i < kOceanFixedShelves.size(); ++i) {
        const OceanFixedShelf& f = kOceanFixedShelves[i];
        EXPECT_EQ(fs.u_ocean_shelves[i][0], f.center_x) << i;
        EXPECT_EQ(fs.u_ocean_shelves[i][1], f.center_z) << i;
        EXPECT_EQ(fs.u_ocean_shelves[i][2], f.radius) << i;
        EXPECT_EQ(fs.u_ocean_shelves[i][3], f.band) << i;
    }
    const float* pin = fs.u_ocean_shelves[6];
    EXPECT_NEAR(std::hypot(pin[0], pin[1]), 10500.0f, 0.01f);
    EXPECT_NEAR(pin[1] / pin[0], -0.1f, 1e-5f);  // along (12500, -1250)
    EXPECT_GT(pin[0], 0.0f);
    EXPECT_EQ(pin[2], 9.0f);
    EXPECT_EQ(pin[3], 24.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(fs.u_ocean_shelves[7][k], 0.0f) << k;
    in.shelf_markers[0].present = false;
    in.shelf_markers[1] = {true, 3, -4};
    fill_frame_uniforms(fs, in);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(fs.u_ocean_shelves[6][k], 0.0f) << k;
    EXPECT_EQ(fs.u_ocean_shelves[7][0], 375.0f);
    EXPECT_EQ(fs.u_ocean_shelves[7][1], 500.0f);
    EXPECT_EQ(fs.u_ocean_shelves[7][2], 11.0f);
    EXPECT_EQ(fs.u_ocean_shelves[7][3], 26.0f);
    in.arena = ArenaId::GraveyardHub;
    fill_frame_uniforms(fs, in);
    for (int i = 0; i < kOceanShelfSlots; ++i) EXPECT_EQ(fs.u_ocean_shelves[i][2], 0.0f) << i;
}

// A biome island's cave mouth: the fjord's fixed point, else the trail's
// landing end on the island's ground (the region seed, or the biome's own
// when it is 0), always with w 0; the fortress and the ocean have none.
TEST(FrameUniforms, ABiomeIslandsCaveMouthLiesOnItsGroundAtTheTrailsLandingEnd) {
    constexpr uint64_t kSeed = 0x1234567ull;
    const struct {
        ArenaId arena;
        IslandBiome biome;
        uint64_t seed;
        float x, z;
        bool ground;  // y from the island's height
        float y;
    } rows[] = {
        {ArenaId::BiomeIsland, IslandBiome::HomeFjord, kSeed, -6.0f, 38.0f, false, 13.6f},
        {ArenaId::BiomeIsland, IslandBiome::Earth, 0, 0.0f, -54.0f, true, 0.0f},
        {ArenaId::BiomeIsland, IslandBiome::Wind, kSeed, 0.0f, -48.0f, true, 0.0f},
        {ArenaId::BiomeIsland, IslandBiome::Fire, kSeed, 0.0f, -58.0f, true, 0.0f},
        {ArenaId::BiomeIsland, IslandBiome::Aether, 0, 0.0f, -64.0f, true, 0.0f},
        {ArenaId::GuildFortress, IslandBiome::Earth, kSeed, 0.0f, 0.0f, false, 0.0f},
        {ArenaId::OpenOcean, IslandBiome::HomeFjord, kSeed, 0.0f, 0.0f, false, 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(r.arena) << " biome " << static_cast<int>(r.biome));
        FrameUniformInputs in;
        in.arena = r.arena;
        in.biome = r.biome;
        in.region_seed = r.seed;
        FsParams fs{};
        fill_frame_uniforms(fs, in);
        const uint64_t seed = r.seed != 0 ? r.seed : static_cast<uint64_t>(r.biome) * 977u + 0x7E860001ull;
        const float y = r.ground ? sample_island_height(seed, r.biome, r.x, r.z) : r.y;
        EXPECT_EQ(fs.u_cave_mouth_pos[0], r.x);
        EXPECT_EQ(fs.u_cave_mouth_pos[1], y);
        EXPECT_EQ(fs.u_cave_mouth_pos[2], r.z);
        EXPECT_EQ(fs.u_cave_mouth_pos[3], 0.0f);
    }
}

// The camera focus: the frame's focus lifted 1.42 m with the dither off,
// or the camera's own focus with it on while the camera follows the warrior.
TEST(FrameUniforms, TheCameraFocusTurnsTheSeeThroughDitherOn) {
    FrameUniformInputs in;
    in.focus = {2.0f, 3.0f, 4.0f};
    in.camera_focus = {5.0f, 6.5f, 7.0f};
    FsParams fs{};
    fill_frame_uniforms(fs, in);
    EXPECT_EQ(fs.u_cam_focus[0], 2.0f);
    EXPECT_FLOAT_EQ(fs.u_cam_focus[1], 4.42f);
    EXPECT_EQ(fs.u_cam_focus[2], 4.0f);
    EXPECT_EQ(fs.u_cam_focus[3], 0.0f);
    in.camera_focus_valid = true;
    fill_frame_uniforms(fs, in);
    EXPECT_EQ(fs.u_cam_focus[0], 5.0f);
    EXPECT_EQ(fs.u_cam_focus[1], 6.5f);
    EXPECT_EQ(fs.u_cam_focus[2], 7.0f);
    EXPECT_EQ(fs.u_cam_focus[3], 1.0f);
}

// The QA edge view paints the triangle edges at the render debug
// parameter's strength (0.9 unless a QA tool changes it); a block that
// carried 0 left the shaders at their 0.15 floor, edges barely visible.
TEST(FrameUniforms, TheEdgeViewsStrengthIsTheRenderDebugParameter) {
    const render_diag::RenderDebugConfig debug;
    EXPECT_FLOAT_EQ(debug.debug_param, 0.9f);
    FrameUniformInputs in;
    in.debug_view = 1;
    in.debug_param = debug.debug_param;
    FsParams fs{};
    fill_frame_uniforms(fs, in);
    EXPECT_EQ(fs.u_qa_debug[0], 1.0f);
    EXPECT_FLOAT_EQ(fs.u_qa_debug[1], 0.9f);
    EXPECT_EQ(fs.u_qa_debug[2], 0.0f);
    EXPECT_EQ(fs.u_qa_debug[3], 0.0f);
}

TEST(WorldFrame, DrawCountsInWholeTrianglesAndTheOverflowLineOnce) {
    EXPECT_EQ(dynamic_draw_count(100, 1000), 99);
    EXPECT_EQ(dynamic_draw_count(2000, 1000), 999);
    EXPECT_EQ(dynamic_draw_count(10, -5), 0);
    // The point-shadow proxies: all of them up to the buffer's 8192.
    EXPECT_EQ(point_proxy_upload_count(100), 100);
    EXPECT_EQ(point_proxy_upload_count(9000), 8192);
    WorldFrameState st;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(report_dynamic_overflow(st, 900, 1000));
    EXPECT_TRUE(report_dynamic_overflow(st, 1200, 1000));
    EXPECT_FALSE(report_dynamic_overflow(st, 5000, 1000));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[warn] dynamic vertex batch (1200) exceeded allocated capacity (1000)\n");
}

// The lights are culled for the view that is drawn: a headset that was
// asked for but did not begin its frame leaves a mono frame at the window's
// own field of view and aspect, whose side lights must not be culled away
// by the eyes' narrower frustum.
TEST(WorldFrame, LightsCulledForTheViewDrawn) {
    CameraMatrices m;
    m.fov_y = 1.2f;
    m.aspect = 16.0f / 9.0f;
    vr::StereoFrameDesc desc;
    vr::OpenXrSokolEyeTargets targets;
    struct Case { const char* name; bool vr; bool stereo; float tan_half; float aspect; };
    for (const Case& c : std::initializer_list<Case>{
             {"no headset", false, false, std::tan(0.6f), 16.0f / 9.0f},
             {"headset asked for, no stereo frame", true, false, std::tan(0.6f), 16.0f / 9.0f},
             {"stereo frame", true, true, kVrLightCullTanHalfFovY, kVrLightCullAspect},
         }) {
        WorldFrameInputs in;
        in.vr = c.vr;
        in.stereo = c.stereo ? &desc : nullptr;
        in.eye_targets = c.stereo ? &targets : nullptr;
        EXPECT_EQ(world_frame_stereo(in), c.stereo) << c.name;
        const LightCullView v = world_light_cull_view(in, m);
        EXPECT_FLOAT_EQ(v.tan_half_fov_y, c.tan_half) << c.name;
        EXPECT_FLOAT_EQ(v.aspect, c.aspect) << c.name;
    }
}

TEST(CaptureFolder, OnlyPlainPngNamesInsideTheFolder) {
    const std::filesystem::path folder = "/home/p/.tarnwick/screenshots";
    std::filesystem::path out;
    EXPECT_TRUE(capture_target(folder, "world_0.png", out));
    EXPECT_EQ(out, folder / "world_0.png");
    for (const char* bad : {"../x.png", "/etc/passwd.png", "a/b.png", "x.txt", ".png", ".hidden.png", "a..b.png",
                            "a b.png", "", "x.png\n"})
        EXPECT_FALSE(capture_target(folder, bad, out)) << bad;
    EXPECT_FALSE(capture_target(folder, std::string(200, 'a') + ".png", out));
    EXPECT_EQ(escape_capture_path("a\tb\"c\\d\ne\rf\x01g"), "a\\tb\\\"c\\\\d\\ne\\rfg");
    EXPECT_EQ(capture_success_reply("/s/x\t.png", 640, 360, 1234),
              "{\"ok\":true,\"path\":\"/s/x\\t.png\",\"width\":640,\"height\":360,\"bytes\":1234}");
    EXPECT_EQ(capture_failure_reply(), "{\"ok\":false,\"error\":\"Framebuffer readback or PNG write failed\"}");
}

TEST(CaptureFolder, WritesIntoTheFolderOnly) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tw_capture_" + std::to_string(::getpid())) / "screenshots";
    std::vector<uint8_t> px(4 * 4 * 4, 200);
    std::filesystem::path written;
    size_t bytes = 0;
    std::string error;
    ASSERT_TRUE(write_capture_png(folder, "a.png", px, 4, 4, written, bytes, error)) << error;
    EXPECT_EQ(written, folder / "a.png");
    EXPECT_EQ(std::filesystem::file_size(written), bytes);
    EXPECT_FALSE(write_capture_png(folder, "../b.png", px, 4, 4, written, bytes, error));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "b.png"));
    EXPECT_FALSE(write_capture_png(folder, "c.png", px, 8, 8, written, bytes, error));  // too few pixels
    std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Dust at each step above 0.55 m/s on land (the larger puff above 4.2 m/s),
// none from the shattered or from a deck; a slide throws dust 0.45 m ahead
// above 2.5 m/s.
TEST(CombatantCues, StepAndSlideDust) {
    struct Row {
        const char* what;
        float speed;
        CombatPhase phase;
        uint64_t ship;
        size_t dust;
    };
    const Row rows[] = {
        {"walking", 1.0f, CombatPhase::Ready, 0, 2}, {"too slow", 0.55f, CombatPhase::Ready, 0, 0},
        {"running", 4.3f, CombatPhase::Ready, 0, 2}, {"shattered", 2.0f, CombatPhase::Shattered, 0, 0},
        {"on a deck", 2.0f, CombatPhase::Ready, 7, 0},
    };
    for (const Row& r : rows) {
        ParticlePools pools;
        CombatantPassInputs in;
        in.particles = &pools;
        ArticulatedPoseCache c;
        CombatantState s;
        s.vel = {r.speed, 0, 0};
        s.phase = r.phase;
        s.parent_ship_id = r.ship;
        for (float g : {0.5f, 2.0f, 3.5f, 4.0f}) {
            cf::gait_phase(s) = g;
            step_plain_footsteps(c, s, s.pos, false, in);
        }
        EXPECT_EQ(pools.soft.empty(), r.dust == 0) << r.what;
    }
    // The run's puff is larger than the walk's.
    auto first_size = [](float speed) {
        ParticlePools pools;
        CombatantPassInputs in;
        in.particles = &pools;
        ArticulatedPoseCache c;
        CombatantState s;
        s.vel = {speed, 0, 0};
        for (float g : {0.5f, 2.0f}) {
            cf::gait_phase(s) = g;
            step_plain_footsteps(c, s, s.pos, false, in);
        }
        float biggest = 0.0f;
        for (const SoftParticle& p : pools.soft) biggest = std::max(biggest, p.size_birth);
        return biggest;
    };
    EXPECT_GT(first_size(4.3f), first_size(4.1f));
    // Slides.
    const std::pair<float, bool> slides[] = {{2.5f, false}, {2.6f, true}};
    for (const auto& [speed, want] : slides) {
        ParticlePools pools;
        CombatantPassInputs in;
        in.particles = &pools;
        CombatantState s;
        s.vel = {0, 0, -speed};
        cf::slide_level(s) = 1;
        step_slide_dust(s, Vec3{1, 0, 1}, 0.0f, in);
        EXPECT_EQ(!pools.soft.empty(), want) << speed;
        if (want) {
            float nearest_z = 1e9f;
            for (const SoftParticle& p : pools.soft) nearest_z = std::min(nearest_z, std::fabs(p.position.z - 0.55f));
            EXPECT_LT(nearest_z, 0.3f) << "ahead of a warrior facing -z";
        }
    }
}

// A dungeon monster's tell: first after (id x 37 mod 5) + 1.5 s, then every
// 5 to 9 s; kinds by variant; none from the own warrior, outside the dungeon
// depths, or from the shattered.
TEST(CombatantCues, AmbientTellsOfDungeonMonsters) {
    EXPECT_FLOAT_EQ(ambient_tell_first_delay(3), 2.5f);   // 111 mod 5 = 1
    EXPECT_FLOAT_EQ(ambient_tell_first_delay(5), 1.5f);
    const uint32_t h = ambient_tell_hash(2, 10.0f);
    EXPECT_EQ(h, (2u * 2654435761u) ^ 600u);
    EXPECT_EQ(ambient_tell_hash(2, -5.0f), 2u * 2654435761u) << "a clock below 0 counts as 0";
    const std::tuple<uint8_t, uint32_t, uint8_t> kinds[] = {{0, 6, 0}, {0, 7, 1}, {1, 0, 2}, {4, 0, 5}, {5, 1, 1}};
    for (const auto& [variant, hash, want] : kinds) EXPECT_EQ(ambient_tell_kind(variant, hash), want) << int(variant);
    EXPECT_FLOAT_EQ(ambient_tell_pitch(20u << 4), 1.1f);
    EXPECT_FLOAT_EQ(ambient_tell_pitch(21u << 4), 0.9f);
    struct Row {
        const char* what;
        ArenaId arena;
        bool local, monster;
        CombatPhase phase;
        int tells;
    };
    const Row rows[] = {
        {"monster in the earth depth", ArenaId::DungeonEarth, false, true, CombatPhase::Ready, 2},
        {"in the aether depth", ArenaId::DungeonAether, false, true, CombatPhase::Ready, 2},
        {"in the hub", ArenaId::GraveyardHub, false, true, CombatPhase::Ready, 0},
        {"the own warrior", ArenaId::DungeonEarth, true, true, CombatPhase::Ready, 0},
        {"not a monster", ArenaId::DungeonEarth, false, false, CombatPhase::Ready, 0},
        {"rising", ArenaId::DungeonEarth, false, true, CombatPhase::RisingFromGrave, 0},
    };
    for (const Row& r : rows) {
        WorldSoundQueue q;
        CombatantPassInputs in;
        in.sounds = &q;
        in.arena = r.arena;
        in.dt = 0.5f;
        in.listener = Vec3{0, 1, 2};
        ArticulatedPoseCache c;
        CombatantState s;
        s.entity_id = 5;  // first tell after 1.5 s
        s.flags = cf::kStatusGrounded | (r.monster ? cf::kStatusBot : 0);
        s.phase = r.phase;
        s.body_kind = 2;
        for (int i = 0; i < 3; ++i) step_ambient_tell(c, s, Vec3{}, r.local, in);  // 1.5 s: the first
        EXPECT_EQ(static_cast<int>(q.count), r.tells > 0 ? 1 : 0) << r.what;
        if (r.tells > 0)
            EXPECT_FLOAT_EQ(c.tell_timer, static_cast<float>(ambient_tell_hash(5, 0.0f) % 401) * 0.01f + 5.0f) << r.what;
        for (int i = 0; i < 19; ++i) step_ambient_tell(c, s, Vec3{}, r.local, in);  // 11 s in all
        EXPECT_EQ(static_cast<int>(q.count), r.tells) << r.what;
        if (q.count > 0) {
            EXPECT_EQ(q.items[0].kind, WorldSoundKind::AmbientTell);
            EXPECT_EQ(q.items[0].variant, 3) << "variant 2 tells as kind 3";
            EXPECT_FLOAT_EQ(q.items[0].volume, 0.34f);
        }
    }
}

// A warrior rising from its grave throws earth: six particles every 0.065 s
// within the two windows, three every 0.14 s outside them, none from 2 s on;
// never past the debris list's 280.
TEST(CombatantCues, RisingEarth) {
    auto burst = [](float phase_time, float dt, size_t already) {
        ParticlePools pools;
        pools.sparks.resize(already);
        CombatantPassInputs in;
        in.particles = &pools;
        in.dt = dt;
        ArticulatedPoseCache c;
        CombatantState s;
        s.phase = CombatPhase::RisingFromGrave;
        s.phase_timer = phase_time;
        step_rising_earth(c, s, Vec3{0, 2, 0}, 0.0f, in);
        return pools.sparks;
    };
    EXPECT_EQ(burst(0.5f, 0.065f, 0).size(), 6u) << "window 1";
    EXPECT_EQ(burst(0.5f, 0.06f, 0).size(), 0u) << "not yet an interval";
    EXPECT_EQ(burst(1.6f, 0.065f, 0).size(), 6u) << "window 2, its end included";
    EXPECT_EQ(burst(0.92f, 0.065f, 0).size(), 0u) << "between the windows the interval is 0.14 s";
    EXPECT_EQ(burst(0.92f, 0.14f, 0).size(), 3u);
    EXPECT_EQ(burst(2.0f, 1.0f, 0).size(), 0u) << "from 2 s on";
    EXPECT_EQ(burst(0.5f, 0.065f, 277).size(), 280u) << "stops at the cap";
    const std::vector<SparkParticle> earth = burst(0.5f, 0.065f, 0);
    // Window 1 is 0.16 m to the right (+x at yaw 0) and 0.04 m back (+z).
    EXPECT_NEAR(earth[0].position.x, 0.16f, 1e-6f);
    EXPECT_NEAR(earth[0].position.z, 0.04f, 1e-6f);
    EXPECT_FLOAT_EQ(earth[0].position.y, 2.05f);
    const std::vector<SparkParticle> late = burst(1.2f, 0.065f, 0);
    EXPECT_NEAR(late[0].position.x, -0.3f, 1e-6f);
    EXPECT_NEAR(late[0].position.z, -0.2f, 1e-6f);
    for (const SparkParticle& p : earth) {
        EXPECT_GE(p.velocity.y, 2.8f * 0.45f);
        EXPECT_EQ(p.life, p.life_total);
        EXPECT_GE(p.life, 0.3f);
        EXPECT_LE(p.life, 0.58f);
        EXPECT_GE(p.size, 0.032f);
        EXPECT_LE(p.size, 0.056f);
    }
    EXPECT_EQ(earth[0].colour, (Vec3{0.28f, 0.20f, 0.13f}));
    EXPECT_EQ(earth[4].colour, (Vec3{0.21f, 0.19f, 0.17f}));
}

TEST(CombatantPass, FootstepsAtEachFootfallOfAnUprightWalker) {
    struct Row {
        const char* what;
        float speed;
        uint8_t status;
        Vec3 pos;
        int heard;
    };
    const Row rows[] = {
        {"walking near", 2.0f, cf::kStatusGrounded, {3, 0, 0}, 2},
        {"too slow", 1.0f, cf::kStatusGrounded, {3, 0, 0}, 0},
        {"crouched", 2.0f, cf::kStatusGrounded | cf::kStatusCrouched, {3, 0, 0}, 0},
        {"in the air", 2.0f, 0, {3, 0, 0}, 0},
        {"beyond 19 m", 2.0f, cf::kStatusGrounded, {25, 0, 0}, 0},
    };
    for (const Row& r : rows) {
        ArticulatedPoseCache c;
        CombatantState s;
        s.vel = {r.speed, 0, 0};
        s.flags = r.status;
        s.pos = r.pos;
        WorldSoundQueue q;
        CombatantPassInputs in;
        in.sounds = &q;
        // The gait phase through two zero crossings of its sine.
        for (float g : {0.5f, 2.0f, 3.5f, 4.0f}) {
            cf::gait_phase(s) = g;
            step_plain_footsteps(c, s, s.pos, false, in);
        }
        EXPECT_EQ(static_cast<int>(q.count), r.heard) << r.what;
        if (r.heard == 2) {
            EXPECT_NE(q.items[0].variant, q.items[1].variant);  // left, right
            EXPECT_FLOAT_EQ(q.items[0].volume, kFootstepVolumeOther);
            // Another warrior's step also shows as an arc where it was.
            EXPECT_EQ(q.items[0].blip_strength, std::clamp(q.items[0].params.gain * 1.25f, 0.18f, 0.85f));
            EXPECT_EQ(q.items[0].blip_at, s.pos);
            // The own steps show none.
            WorldSoundQueue own;
            in.sounds = &own;
            for (float g : {0.5f, 2.0f}) {
                cf::gait_phase(s) = g;
                step_plain_footsteps(c, s, s.pos, true, in);
            }
            ASSERT_EQ(own.count, 1u);
            EXPECT_EQ(own.items[0].blip_strength, 0.0f);
        }
    }
    // The spatial parameters: full near, faded toward the range, silent past it, damped when occluded.
    const SpatialAudioParams near = compute_spatial_audio_params({0, 0, 0}, 0, {0, 0, -1}, false, false, 19, false);
    const SpatialAudioParams mid = compute_spatial_audio_params({0, 0, 0}, 0, {0, 0, -16}, false, false, 19, false);
    const SpatialAudioParams past = compute_spatial_audio_params({0, 0, 0}, 0, {0, 0, -19}, false, false, 19, false);
    const SpatialAudioParams hidden = compute_spatial_audio_params({0, 0, 0}, 0, {0, 0, -1}, false, true, 19, false);
    EXPECT_GT(near.gain, mid.gain);
    EXPECT_GT(mid.gain, 0.0f);
    EXPECT_EQ(past.gain, 0.0f);
    EXPECT_FLOAT_EQ(hidden.gain, near.gain * kOccludedGain);
    EXPECT_NEAR(near.front, 1.0f, 1e-5f);
    EXPECT_NEAR(compute_spatial_audio_params({0, 0, 0}, 0, {5, 0, 0}, false, false, 19, false).pan, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(compute_spatial_audio_params({}, 0, {9, 9, 9}, true, false, 19, true).gain, kSelfGain);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The nearest others within 28 m of the listener (not the camera, placed
// after the warriors) are the frame's hero candidates; a shattered warrior is
// none; beyond, a body keeps its weapon and armour off the kit meshes (the
// switch is back after it).
TEST(CombatantPass, WarriorsWithinTwentyEightMetresOfTheListenerAreHeroCandidates) {
    const auto candidates_at = [](float distance, CombatPhase phase = CombatPhase::Ready) {
        WorldSnapshotMsg snap;
        CombatantState own, other;
        own.entity_id = 1;
        own.pos = {0, 0, 5};
        other.entity_id = 2;
        other.pos = {distance, 0, 0};
        other.phase = phase;
        snap.combatants = {own, other};
        CombatantPassState st;
        CombatantPassInputs in;
        in.drawn = in.previous = &snap;
        in.local_entity = 1;
        in.listener = {0, 0, 0};
        in.camera = {0, 0, 60};
        MeshBatch b;
        b.vertex_budget = 4'000'000;
        b.detail_tier = 2;
        run_combatant_pass(st, in, b);
        EXPECT_EQ(b.hero_override, 1u);
        EXPECT_EQ(b.hero_list_valid, 1u);
        EXPECT_EQ(b.force_primitive_meshes, 0u);
        return b.hero_lod0_count == 1 && b.hero_lod0_ids[0] == 2;
    };
    EXPECT_TRUE(candidates_at(27.9f));
    EXPECT_FALSE(candidates_at(28.1f));
    EXPECT_FALSE(candidates_at(3.0f, CombatPhase::Shattered));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(CombatantPass, EightBlobShadowsTheOwnWarriorsAlwaysAmongThem) {
    std::vector<BlobCaster> casters;
    for (int i = 0; i < 12; ++i) casters.push_back({{static_cast<float>(i), 0, 0}, 0.65f, false});
    casters.push_back({{50, 0, 0}, 0.65f, true});  // the own warrior, far from the reference
    std::vector<BlobCaster> out;
    select_blob_shadows(casters, {0, 0, 0}, kMaxBlobShadows, out);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_TRUE(out[0].priority);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i].centre.x, static_cast<float>(i - 1));
    select_blob_shadows({casters.begin(), casters.begin() + 3}, {0, 0, 0}, kMaxBlobShadows, out);
    EXPECT_EQ(out.size(), 3u);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(FrameUniforms, FireZonesNearestFirstAndBurntCellsFade) {
    constexpr uint8_t kBurnt = kFireBurntOut;
    const uint8_t i06 = static_cast<uint8_t>(9u << 2);  // intensity 9/15 = 0.6
    EXPECT_FLOAT_EQ(fire_cell_heat(i06 | 1, 0, 50000), 0.6f);                       // burning
    EXPECT_NEAR(fire_cell_heat(i06 | kBurnt, 1000, 1000 + 18000), -0.3f, 1e-6f);   // 300 s old
    EXPECT_FLOAT_EQ(fire_cell_heat(i06 | kBurnt, 1000, 1000 + 36000), -0.05f);     // 600 s
    EXPECT_FLOAT_EQ(fire_cell_heat(i06 | kBurnt, 1000, 999), -0.6f);                // a tick ahead: no age
    EXPECT_FLOAT_EQ(fire_cell_heat(i06 | kBurnt, 0, 99999), 0.6f);                  // no tick: no fade
    std::vector<FireZone> cells;
    for (int i = 40; i > 0; --i) cells.push_back({{static_cast<float>(i), 0, 0}, 0.5f});
    std::vector<FireZone> out;
    select_fire_zones(cells, {0, 0, 0}, out);
    ASSERT_EQ(out.size(), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)].pos.x, static_cast<float>(i + 1));
    FsParams fs{};
    FrameUniformInputs in;
    in.fire_zones = out;
    fill_frame_uniforms(fs, in);
    EXPECT_FLOAT_EQ(fs.u_fire_zones[0][0], 1.0f);
    EXPECT_FLOAT_EQ(fs.u_fire_zones[31][0], 32.0f);
    EXPECT_FLOAT_EQ(fs.u_fire_zones[31][3], 0.5f);
    // Every chosen zone takes its slot in order, one without heat too; the
    // slots after the last are all zero (where the programs stop walking).
    in.fire_zones = {{{1, 0, 0}, 0.5f}, {{2, 0, 0}, 0.0f}, {{4, 0, 0}, -0.3f}};
    fill_frame_uniforms(fs, in);
    EXPECT_FLOAT_EQ(fs.u_fire_zones[1][0], 2.0f);
    EXPECT_FLOAT_EQ(fs.u_fire_zones[2][3], -0.3f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(fs.u_fire_zones[3][c], 0.0f);
}

// A burning deck lights the surfaces around it: a cell on a ship burns at
// its deck point carried by that ship, so its zone reaches the lit block;
// a cell naming no ship of the list burns on the ground below its cell, and
// a biome island's ground is that island's own terrain.
TEST(FrameUniforms, FireZonesBurnOnShipDecksAndOnTheRegionsGround) {
    std::vector<ShipState> ships(2);
    ships[1].pos = {120.0f, 0.4f, -60.0f};
    ships[1].yaw = 1.1f;
    ships[1].roll = 0.05f;
    FireCellNet deck;
    deck.cell_x = 1;
    deck.cell_z = -2;
    deck.fire_bits = static_cast<uint8_t>(kFireStageBurning | (15u << 2) | kFireOnShip);
    deck.ship_slot = 2;
    FireCellNet beyond = deck;
    beyond.ship_slot = 3;  // past the list
    FireCellNet unnamed = deck;
    unnamed.ship_slot = 0;
    std::vector<FireZone> zones;
    collect_fire_zones({deck, beyond, unnamed}, 100, ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, &ships, zones);
    ASSERT_EQ(zones.size(), 3u);
    const Vec3 want = ship_world_transform(ships[1]).transform_point({3.0f, 0.0f, -3.0f});
    EXPECT_NEAR(zones[0].pos.x, want.x, 1e-4f);
    EXPECT_NEAR(zones[0].pos.y, want.y, 1e-4f);
    EXPECT_NEAR(zones[0].pos.z, want.z, 1e-4f);
    EXPECT_FLOAT_EQ(zones[0].heat, 1.0f);
    for (size_t i : {size_t{1}, size_t{2}}) {
        EXPECT_FLOAT_EQ(zones[i].pos.x, 3.0f) << i;
        EXPECT_FLOAT_EQ(zones[i].pos.z, -3.0f) << i;
    }
    std::vector<FireZone> chosen;
    select_fire_zones(zones, want, chosen);
    FsParams fs{};
    FrameUniformInputs in;
    in.fire_zones = chosen;
    fill_frame_uniforms(fs, in);
    EXPECT_NEAR(fs.u_fire_zones[0][0], want.x, 1e-4f);
    EXPECT_NEAR(fs.u_fire_zones[0][2], want.z, 1e-4f);
    EXPECT_FLOAT_EQ(fs.u_fire_zones[0][3], 1.0f);
    FireCellNet hill;
    hill.cell_x = 4;
    hill.cell_z = 4;
    hill.fire_bits = static_cast<uint8_t>(kFireStageBurning | (8u << 2));
    collect_fire_zones({hill}, 100, ArenaId::BiomeIsland, IslandBiome::Earth, 0, nullptr, zones);
    const float ground = arena_floor_height_ext(ArenaId::BiomeIsland, IslandBiome::Earth,
                                                island_effective_seed(0, IslandBiome::Earth), 9.0f, 9.0f);
    EXPECT_GT(ground, 0.5f);  // inland, above the water
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_FLOAT_EQ(zones[0].pos.y, ground);
}

// The tuner's preview levels in the shading block: burn, growth, the switch
// as 1 or 0, and the focus height; each level held to 0..1, a NaN or an
// infinity read as 0.
TEST(FrameUniforms, StudioPreviewCarriesTheTunersLevelsWithinRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool on;
        float burn, growth;
        float want_burn, want_growth;
    };
    for (const Case& c : {Case{false, 0.3f, 0.7f, 0.3f, 0.7f}, Case{true, 0.3f, 0.7f, 0.3f, 0.7f},
                          Case{true, 1.6f, -0.2f, 1.0f, 0.0f}, Case{true, nan, inf, 0.0f, 0.0f},
                          Case{true, -inf, 1.0f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.burn << " " << c.growth);
        FrameUniformInputs in;
        in.focus = {1.0f, 7.5f, -2.0f};
        in.studio_levels.studio_preview_override = c.on;
        in.studio_levels.burn_preview = c.burn;
        in.studio_levels.growth_preview = c.growth;
        FsParams fs{};
        fill_frame_uniforms(fs, in);
        EXPECT_EQ(fs.u_studio_preview[0], c.want_burn);
        EXPECT_EQ(fs.u_studio_preview[1], c.want_growth);
        EXPECT_EQ(fs.u_studio_preview[2], c.on ? 1.0f : 0.0f);
        EXPECT_EQ(fs.u_studio_preview[3], 7.5f);
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(FrameUniforms, FourWakesOwnShipThenOwnedThenNearest) {
    std::vector<WakeShip> ships;
    for (int i = 0; i < 6; ++i) ships.push_back({static_cast<uint64_t>(10 + i), 0, {static_cast<float>(i), 0, 0}, {3, 0, 4}, 0});
    ships.push_back({99, 0, {500, 0, 0}, {}, 0});   // aboard, far away
    ships.push_back({98, 7, {400, 0, 0}, {}, 0});   // owned by the player
    std::vector<ShipWake> out;
    select_ship_wakes(ships, 99, 7, {0, 0, 0}, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0].x, 500.0f);
    EXPECT_FLOAT_EQ(out[1].x, 400.0f);
    EXPECT_FLOAT_EQ(out[2].x, 0.0f);
    EXPECT_FLOAT_EQ(out[3].x, 1.0f);
    EXPECT_FLOAT_EQ(out[2].speed, 5.02f);
    FsParams fs{};
    FrameUniformInputs in;
    in.wakes = out;
    fill_frame_uniforms(fs, in);  // the hub's default wake gives way to real ships
    EXPECT_FLOAT_EQ(fs.u_ship_wake[0][0], 500.0f);
    EXPECT_FLOAT_EQ(fs.u_ship_wake[3][3], 5.02f);
    select_ship_wakes({}, 0, 0, {}, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tw
