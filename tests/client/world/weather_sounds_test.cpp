// The frame's weather and the ship and thunder sounds.
#include "client/world/weather_sounds.h"

#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_stations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tw {
namespace {

int count(const WorldSoundQueue& q, WorldSoundKind k, int variant = -1) {
    int n = 0;
    for (size_t i = 0; i < q.count; ++i)
        if (q.items[i].kind == k && (variant < 0 || q.items[i].variant == variant)) ++n;
    return n;
}

TEST(WorldWeatherTest, TheServersBytesReplaceTheLocalModelAndTheDriftStaysBounded) {
    WorldWeather w;
    WorldSnapshotMsg snap;
    snap.weather_wetness = 255;
    snap.weather_intensity = 51;
    OceanWindState wind;
    wind.dir = {1, 0, 0};
    wind.strength = 3.0f;
    settle_weather(w, 10.0, 0.016f, &snap, wind);
    EXPECT_FLOAT_EQ(w.now.wetness, 1.0f);
    EXPECT_FLOAT_EQ(w.now.intensity, 0.2f);
    EXPECT_FLOAT_EQ(w.tracker.wetness, 1.0f);
    w.mode = WeatherMode::Clear;  // a chosen mode keeps the local model
    settle_weather(w, 10.0, 0.016f, &snap, wind);
    EXPECT_LT(w.now.intensity, 0.2f);
    double scroll = w.wind_scroll[0];
    for (int i = 0; i < 100000; ++i) settle_weather(w, 10.0 + i * 0.25, 0.25f, nullptr, wind);
    EXPECT_LT(std::fabs(w.wind_drift[0]), 52.0f);
    EXPECT_GT(w.wind_scroll[0], scroll + 100.0);  // the scroll is not wrapped
}

TEST(ShipSounds, AnchorOnceOnTheHeardShipAndNothingOnBoarding) {
    std::vector<ShipState> ships(2);
    ships[0].ship_id = 11;
    ships[0].owner_id = 5;
    ships[1].ship_id = 12;
    ShipSoundState st;
    st.creak_timer = st.groan_timer = 100.0f;  // keep the timers out of it
    ShipSoundInputs in;
    in.ships = &ships;
    in.player_id = 5;
    in.dt = 0.016f;
    WorldSoundQueue q;
    step_ship_sounds(st, in, q);  // first frame: the owned ship's bytes recorded
    EXPECT_EQ(q.count, 0u);
    ships[0].flags |= kShipAnchoredBit;
    step_ship_sounds(st, in, q);
    EXPECT_EQ(count(q, WorldSoundKind::Nautical, static_cast<int>(NauticalSfxKind::Anchor)), 1);
    step_ship_sounds(st, in, q);
    EXPECT_EQ(count(q, WorldSoundKind::Nautical, static_cast<int>(NauticalSfxKind::Anchor)), 1);
    // Boarding another anchored ship: nothing on the first frame.
    ships[1].flags = kShipAnchoredBit;
    ships[1].drive_mode = 2;
    in.standing_on = 12;
    q.clear();
    step_ship_sounds(st, in, q);
    EXPECT_EQ(q.count, 0u);
    // Standing on a ship that is not listed: nothing is heard.
    in.standing_on = 99;
    st.creak_timer = 0.0f;
    step_ship_sounds(st, in, q);
    EXPECT_EQ(q.count, 0u);
}

// The rigging is heard from the mast, 1.5 m below its head, where each hull
// stands its mast: a listener there hears it from no distance at all, and the
// tall galley's rigging comes from high above its deck.
TEST(ShipSounds, TheRiggingSoundsFromTheMastOfEachHull) {
    for (const uint8_t hull_class : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
        SCOPED_TRACE(static_cast<int>(hull_class));
        const ShipHullSpec& hull = ship_hull_spec(hull_class);
        std::vector<ShipState> ships(1);
        ships[0].ship_id = 4;
        ships[0].owner_id = 5;
        ships[0].hull_class = hull_class;
        ships[0].pos = {30.0f, 0.5f, -12.0f};
        ShipSoundState st;
        st.creak_timer = st.groan_timer = 100.0f;
        ShipSoundInputs in;
        in.ships = &ships;
        in.player_id = 5;
        in.dt = 0.016f;
        in.listener = ships[0].pos + Vec3{0.0f, hull.mast_height - 1.5f, hull.mast_z};
        WorldSoundQueue q;
        step_ship_sounds(st, in, q);  // the heard ship's bytes recorded
        ships[0].drive_mode = 2;      // the rig changes
        step_ship_sounds(st, in, q);
        ASSERT_EQ(count(q, WorldSoundKind::Nautical, static_cast<int>(NauticalSfxKind::Rigging)), 1);
        EXPECT_NEAR(q.items[0].params.distance, 0.0f, 1e-3f);
    }
}

TEST(ShipSounds, AShipAtRestCreaksEveryTwoToFourSeconds) {
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 1;
    ships[0].owner_id = 5;
    ShipSoundState st;
    st.groan_timer = 1000.0f;
    ShipSoundInputs in;
    in.ships = &ships;
    in.player_id = 5;
    in.dt = 0.01f;
    WorldSoundQueue q;
    std::vector<double> at;
    for (int i = 0; i < 1200; ++i) {
        in.clock_s = i * 0.01;
        q.clear();
        step_ship_sounds(st, in, q);
        if (count(q, WorldSoundKind::Nautical, static_cast<int>(NauticalSfxKind::Creak)) > 0) at.push_back(in.clock_s);
    }
    ASSERT_GE(at.size(), 3u);
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 2.28);
        EXPECT_LE(at[i] - at[i - 1], 3.6);
    }
}

// The ship sounds belong to the regions that have ships: a ship record in a
// dungeon's or the temple's snapshot is never heard, not even its anchor.
TEST(ShipSounds, OnlyTheRegionsWithShipsHearTheirShips) {
    const struct { ArenaId arena; bool heard; } cases[] = {
        {ArenaId::GraveyardHub, true},   {ArenaId::OpenOcean, true},     {ArenaId::BiomeIsland, true},
        {ArenaId::GuildFortress, true},  {ArenaId::PersonalIsland, true}, {ArenaId::TempleCourtyard, false},
        {ArenaId::DungeonEarth, false},  {ArenaId::RaidSanctum, false},  {ArenaId::WhaleBelly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.arena));
        std::vector<ShipState> ships(1);
        ships[0].ship_id = 3;
        ships[0].owner_id = 5;
        ShipSoundState st;
        st.groan_timer = 100.0f;
        ShipSoundInputs in;
        in.arena = c.arena;
        in.ships = &ships;
        in.player_id = 5;
        in.dt = 0.016f;
        WorldSoundQueue q;
        step_ship_sounds(st, in, q);  // the creak timer starts at 0: it sounds at once where ships are heard
        ships[0].flags |= kShipAnchoredBit;
        step_ship_sounds(st, in, q);
        EXPECT_EQ(count(q, WorldSoundKind::Nautical, static_cast<int>(NauticalSfxKind::Creak)), c.heard ? 1 : 0);
        EXPECT_EQ(count(q, WorldSoundKind::Nautical, static_cast<int>(NauticalSfxKind::Anchor)), c.heard ? 1 : 0);
    }
}

TEST(ThunderSound, OnlyOnAStrikeAndMuffledUnderCover) {
    WeatherSample w;
    WorldSoundQueue q;
    thunder_sound(w, {0, 0, 0}, 0.0f, true, false, q);
    EXPECT_EQ(q.count, 0u);
    w.thunder = true;
    w.thunder_volume = 0.8f;
    thunder_sound(w, {0, 0, 0}, 0.0f, true, false, q);
    thunder_sound(w, {0, 0, 0}, 0.0f, false, false, q);
    ASSERT_EQ(q.count, 2u);
    EXPECT_GT(q.items[0].params.cutoff_hz, q.items[1].params.cutoff_hz);
    EXPECT_NEAR(q.items[0].params.distance, std::sqrt(14.0f * 14.0f + 10.0f * 10.0f), 1e-3f);
}

// The music the snapshot asks for: the intensity byte, raised by the
// combatants still standing; a step of 0.5 s from a smoothed 0.4.
TEST(FrameMusicTest, TheSnapshotAndItsCombatantsSetTheTargetAndTheFlags) {
    struct Fighter {
        CombatPhase phase;
        uint8_t loadout;
        uint8_t instrument;
    };
    struct Case {
        const char* what;
        uint8_t intensity_byte;
        std::vector<Fighter> fighters;
        float target;
        bool forced, shanty;
    } cases[] = {
        {"the byte alone", 204, {}, 0.8f, false, false},
        {"a windup", 0, {{CombatPhase::Windup, 1, 0}}, 0.52f, false, false},
        {"a release", 0, {{CombatPhase::Release, 1, 0}}, 0.52f, false, false},
        {"an active parry", 0, {{CombatPhase::ParryActive, 1, 0}}, 0.52f, false, false},
        {"a recovery does not count", 0, {{CombatPhase::Recovery, 1, 0}}, 0.0f, false, false},
        {"the byte above the clash floor", 230, {{CombatPhase::Windup, 1, 0}}, 230.0f / 255.0f, false, false},
        {"a boss loadout", 0, {{CombatPhase::Ready, 4, 0}}, 0.85f, true, false},
        {"loadout 9", 0, {{CombatPhase::Ready, 9, 0}}, 0.85f, true, false},
        {"loadout 8 is no boss", 0, {{CombatPhase::Ready, 8, 0}}, 0.0f, false, false},
        {"a boss's windup keeps the boss floor", 0, {{CombatPhase::Windup, 5, 0}}, 0.85f, true, false},
        {"a shanty", 0, {{CombatPhase::Ready, 1, 3}}, 0.0f, false, true},
        {"the shattered are left out", 0, {{CombatPhase::Shattered, 6, 2}}, 0.0f, false, false},
        {"one of many", 0, {{CombatPhase::Shattered, 6, 0}, {CombatPhase::Ready, 1, 1}, {CombatPhase::Release, 2, 0}},
         0.52f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldSnapshotMsg snap;
        snap.tick = 777;
        snap.intensity = c.intensity_byte;
        for (const Fighter& f : c.fighters) {
            CombatantState s;
            s.phase = f.phase;
            s.loadout = f.loadout;
            cf::shanty_instrument(s) = f.instrument;
            snap.combatants.push_back(s);
        }
        float smoothed = 0.4f;
        const MusicRequest m = step_music_state(smoothed, snap, 0.5f);
        const float rate = c.target > 0.4f ? 0.85f : 0.22f;
        EXPECT_FLOAT_EQ(m.intensity, 0.4f + (c.target - 0.4f) * rate * 0.5f);
        EXPECT_EQ(m.intensity, smoothed);
        EXPECT_EQ(m.forced, c.forced);
        EXPECT_EQ(m.shanty, c.shanty);
        EXPECT_EQ(m.tick, 777u);
    }
}

// The smoothing's step is at most the whole way, and a bad dt moves nothing.
TEST(FrameMusicTest, TheSmoothingStopsAtTheTargetAndIgnoresABadStep) {
    WorldSnapshotMsg snap;
    snap.intensity = 255;
    const struct {
        float dt, expected;
    } cases[] = {{2.0f, 1.0f}, {-1.0f, 0.25f}, {std::nanf(""), 0.25f}, {INFINITY, 0.25f}, {0.0f, 0.25f}};
    for (const auto& c : cases) {
        float smoothed = 0.25f;
        EXPECT_EQ(step_music_state(smoothed, snap, c.dt).intensity, c.expected) << c.dt;
    }
}

// The whales: open sea west of the home island (arena 9, no layout), the
// listener at the camera; a whale 30 m off at the surface.
procgen::GreatWhaleInstance whale_at(const Vec3& p, float surfacing) {
    procgen::GreatWhaleInstance w;
    w.id = 1;
    w.pos = p;
    w.surfacing = surfacing;
    return w;
}

WhaleSongInputs at_sea(const Vec3& camera, bool on_ship) {
    WhaleSongInputs in;
    in.arena = ArenaId::OpenOcean;
    in.camera = camera;
    in.on_ship = on_ship;
    in.listener = camera;
    in.dt = 1.0f / 60.0f;
    return in;
}

TEST(WhaleSong, TheFirstSurfacingAudibleWhaleSingsThenEighteenSecondsOfSilence) {
    const Vec3 ear{0.0f, 2.0f, 0.0f};
    struct Case {
        const char* what;
        std::vector<procgen::GreatWhaleInstance> whales;
        bool on_ship;
        int sung;  // index of the whale heard, -1 none
        float level;
    } cases[] = {
        {"below the surfacing threshold", {whale_at({15, -3, 0}, 0.6f)}, true, -1, 0.0f},
        {"surfacing, heard from the deck", {whale_at({15, -3, 0}, 0.61f)}, true, 0, 0.26f},
        {"two audible: the first in the list", {whale_at({15, -3, 0}, 0.9f), whale_at({-12, -3, 0}, 0.9f)}, true, 0, 0.26f},
        {"too far for gain 0.015: the next one sings",
         {whale_at({40, -3, 0}, 0.9f), whale_at({-12, -3, 0}, 0.9f)}, true, 1, 0.26f},
        {"beyond the 105 m range", {whale_at({120, -3, 0}, 0.9f)}, true, -1, 0.0f},
    };
    for (const Case& c : cases) {
        float cooldown = 0.0f;
        WorldSoundQueue q;
        step_whale_song(cooldown, c.whales, at_sea(ear, c.on_ship), q);
        if (c.sung < 0) {
            EXPECT_EQ(q.count, 0u) << c.what;
            EXPECT_EQ(cooldown, 0.0f) << c.what;
            continue;
        }
        ASSERT_EQ(q.count, 1u) << c.what;
        const WorldSound& s = q.items[0];
        EXPECT_EQ(s.kind, WorldSoundKind::WhaleSong) << c.what;
        EXPECT_FLOAT_EQ(s.volume, c.level) << c.what;
        EXPECT_FLOAT_EQ(s.pitch, 0.96f) << c.what;
        const SpatialAudioParams want = compute_spatial_audio_params(ear, 0.0f, c.whales[c.sung].pos, false, false,
                                                                     105.0f, false);
        EXPECT_FLOAT_EQ(s.params.gain, want.gain) << c.what;
        EXPECT_GT(s.params.gain, 0.015f) << c.what;
        EXPECT_FLOAT_EQ(cooldown, 18.0f) << c.what;
    }
    // The cooldown: silent for 18 s, then the whale sings again.
    float cooldown = 0.0f;
    WorldSoundQueue q;
    const std::vector<procgen::GreatWhaleInstance> one{whale_at({15, -3, 0}, 0.9f)};
    WhaleSongInputs in = at_sea(ear, true);
    step_whale_song(cooldown, one, in, q);
    in.dt = 1.0f;
    for (int i = 0; i < 17; ++i) step_whale_song(cooldown, one, in, q);
    EXPECT_EQ(q.count, 1u);
    EXPECT_FLOAT_EQ(cooldown, 1.0f);
    step_whale_song(cooldown, one, in, q);
    EXPECT_EQ(q.count, 2u);
}

TEST(WhaleSong, UnderTheSeaItIsClearAndOnLandQuieterAndMuffled) {
    // Out on the open sea, a whale 4 m below and 4 m beside the ears.
    const float x = 600.0f, z = 600.0f;
    const std::vector<procgen::GreatWhaleInstance> one{whale_at({x + 4.0f, -5.0f, z}, 0.9f)};
    WorldSoundQueue q;
    float cooldown = 0.0f;
    step_whale_song(cooldown, one, at_sea({x, -1.0f, z}, false), q);  // a swimmer's camera under the surface
    cooldown = 0.0f;
    step_whale_song(cooldown, one, at_sea({x, 1.0f, z}, false), q);   // above the water, on no deck
    ASSERT_EQ(q.count, 2u);
    EXPECT_FLOAT_EQ(q.items[0].volume, 0.26f);
    EXPECT_FLOAT_EQ(q.items[1].volume, 0.16f);
    EXPECT_FALSE(q.items[0].params.occluded);
    EXPECT_TRUE(q.items[1].params.occluded);
}

TEST(ShantyNotes, TheStepAdvancesEveryFiveEighteenthsOfASecondOfSnapshotTime) {
    struct Case {
        uint32_t tick;
        float alpha, extrapolation_s;
        int32_t step;
    } cases[] = {
        {0, 0.0f, 0.0f, 0},
        {16, 0.0f, 0.0f, 0},       // 0.2667 s
        {17, 0.0f, 0.0f, 1},       // 0.2833 s
        {16, 0.0f, 0.02f, 1},      // the extrapolation carries it over
        {16, 0.0f, -1.0f, 0},      // a negative lead counts as none
        {16, 1.0f, 0.0f, 1},       // the blend: a further 1/60 s
        {534, 0.0f, 0.0f, 0},      // 8.9 s: 32 steps, the tune comes round
        {517, 0.0f, 0.0f, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shanty_step_at(c.tick, c.alpha, c.extrapolation_s), c.step)
            << "tick " << c.tick << " alpha " << c.alpha << " e " << c.extrapolation_s;
}

CombatantState player(uint64_t id, const Vec3& pos, uint8_t instrument) {
    CombatantState c;
    c.entity_id = id;
    c.pos = pos;
    cf::shanty_instrument(c) = instrument;
    return c;
}

TEST(ShantyNotes, EachPlayerSoundsANewStepOnceFromAboveItsFeet) {
    WorldSnapshotMsg snap;
    snap.tick = 17;
    snap.combatants = {player(7, {0, 0, 0}, 2), player(8, {4, 0, 0}, 1), player(9, {1, 0, 1}, 0),
                       player(10, {30, 0, 0}, 4)};
    CombatantState fallen = player(11, {1, 0, 0}, 3);
    fallen.phase = CombatPhase::Shattered;
    snap.combatants.push_back(fallen);
    ShantyInputs in;
    in.snap = &snap;
    in.local_entity = 7;
    in.arena = ArenaId::OpenOcean;
    in.listener = {0.0f, 1.5f, 0.0f};
    int32_t last = -1;
    WorldSoundQueue q;
    step_shanty_notes(last, true, in, q);
    EXPECT_EQ(last, 1);
    // The own drum (local) and the xylophone 4 m off; the flute 30 m off is
    // out of the 26 m range; no instrument, or shattered: nothing.
    ASSERT_EQ(q.count, 2u);
    EXPECT_EQ(q.items[0].kind, WorldSoundKind::ShantyNote);
    EXPECT_EQ(q.items[0].variant, 2);
    EXPECT_TRUE(q.items[0].local);
    EXPECT_EQ(q.items[1].variant, 1);
    EXPECT_FALSE(q.items[1].local);
    for (size_t i = 0; i < q.count; ++i) {
        EXPECT_EQ(q.items[i].step, 1);
        EXPECT_FLOAT_EQ(q.items[i].volume, 0.58f);
    }
    const SpatialAudioParams far = compute_spatial_audio_params(in.listener, 0.0f, {4.0f, 1.15f, 0.0f}, false, false,
                                                                26.0f, false);
    EXPECT_FLOAT_EQ(q.items[1].params.gain, far.gain);
    // The same step again: nothing new; the next step sounds again.
    step_shanty_notes(last, true, in, q);
    EXPECT_EQ(q.count, 2u);
    snap.tick = 34;
    step_shanty_notes(last, true, in, q);
    EXPECT_EQ(q.count, 4u);
    // Nobody playing: the tune restarts, and the same step sounds once more.
    step_shanty_notes(last, false, in, q);
    EXPECT_EQ(last, -1);
    step_shanty_notes(last, true, in, q);
    EXPECT_EQ(q.count, 6u);
}

TEST(ShantyNotes, APlayerAboardIsHeardFromTheDeckInTheWorld) {
    WorldSnapshotMsg snap;
    ShipState ship;
    ship.ship_id = 5;
    ship.pos = {100.0f, 0.0f, 0.0f};
    snap.ships = {ship};
    CombatantState c = player(8, {0.0f, 1.0f, 0.0f}, 1);
    cf::ship_id(c) = 5;
    snap.combatants = {c};
    ShantyInputs in;
    in.snap = &snap;
    in.arena = ArenaId::OpenOcean;
    in.listener = {100.0f, 1.0f, 6.0f};
    int32_t last = -1;
    WorldSoundQueue q;
    step_shanty_notes(last, true, in, q);
    ASSERT_EQ(q.count, 1u);
    EXPECT_NEAR(q.items[0].params.distance, std::hypot(6.0f, 1.15f), 1e-3f);
}

}  // namespace
}  // namespace tw
