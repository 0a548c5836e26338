/*
 * Tests what a listener hears of a sound at a given place: loudness in each ear, pan, delays,
 * dullness and reverb send, and also whether walls or hulls stand in between. The first tests
 * compute parameters through the helper at, which places a source by its offset from a fixed ear.
 * The others call the classifiers and occlusion queries directly with positions picked just inside
 * and just outside a boundary. Those positions follow the arena geometry, so moving a pier,
 * terrace, pit cover or hull can change the expected results.
 */
#include "client/audio/spatial_audio.h"

#include "shared/protocol/combatant_state.h"
#include "shared/collision/whale_belly_layout.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tw {
namespace {

constexpr Vec3 kEar{0.0f, 1.5f, 0.0f};

// Yaw 0 faces -z, so a negative z offset is ahead and a positive x offset is to the right. The
// false after the source position marks the sound as not the listener's own; own sounds skip the
// distance law and are tested by a direct call.
SpatialAudioParams at(const Vec3& offset, bool occluded = false, bool enclosed = false, float range = 30.0f) {
    return compute_spatial_audio_params(kEar, 0.0f, kEar + offset, false, occluded, range, enclosed);
}

TEST(SpatialAudio, DistanceLawAndRangeFade) {
    // Straight ahead (-z at yaw 0), so both ears take cos/sin of pi/4.
    const float ear = std::sqrt(0.5f);
    struct Case {
        const char* what;
        float d;
        float want_gain;
    };
    // The roll-off is 1 / (1 + 0.32 * (d / 1.6)^2). At 1.6 m that is 1 / 1.32, about 0.758. At
    // 25.8 m the bracket comes to about 84.2, and the range fade halves the result to about 0.006.
    const Case cases[] = {
        {"1.6 m: roll-off 1/1.32, no fade", 1.6f, 1.0f / 1.32f},
        {"25.8 m of 30: half the roll-off", 25.8f, 0.5f / (1.0f + 0.32f * (25.8f / 1.6f) * (25.8f / 1.6f))},
        {"at the range: silent", 30.0f, 0.0f},
        {"past the range: silent", 45.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const SpatialAudioParams p = at({0, 0, -c.d});
        EXPECT_NEAR(p.gain, c.want_gain, 1e-5f) << c.what;
        EXPECT_NEAR(p.gain_left, c.want_gain * ear, 1e-5f) << c.what;
        EXPECT_NEAR(p.gain_right, c.want_gain * ear, 1e-5f) << c.what;
        // Distance alone does not dull a sound: the cutoff stays fully open even where the gain is
        // 0.
        EXPECT_FLOAT_EQ(p.cutoff_hz, 18000.0f) << c.what;
        EXPECT_FLOAT_EQ(p.distance, c.d) << c.what;
    }
    EXPECT_FLOAT_EQ(at({0, 0, -45}, true).cutoff_hz, 550.0f) << "silent and occluded keeps the dull cutoff";
    EXPECT_EQ(at({0, 0, -1}, false, false, 0.1f).gain, 0.0f) << "a range of 0.1 m or less is silent";
}

TEST(SpatialAudio, DirectionSetsPanDelaysAndTheDullnessBehind) {
    // A source square to the right reaches the left ear 0.4 ms late and the right ear at once. The
    // delay belongs to the far ear only, so the two sides swap for the source on the left.
    const SpatialAudioParams right = at({4, 0, 0});
    EXPECT_FLOAT_EQ(right.pan, 1.0f);
    EXPECT_FLOAT_EQ(right.delay_left, 0.0004f);
    EXPECT_FLOAT_EQ(right.delay_right, 0.0f);
    EXPECT_GT(right.gain_right, 5.0f * right.gain_left);
    const SpatialAudioParams left = at({-4, 0, 0});
    EXPECT_FLOAT_EQ(left.delay_right, 0.0004f);
    EXPECT_GT(left.gain_left, 5.0f * left.gain_right);

    // Both sources are 4 m away, so the distance law cancels out of the ratio and only the factor
    // of 0.82 for a sound behind is left.
    const SpatialAudioParams ahead = at({0, 0, -4});
    const SpatialAudioParams behind = at({0, 0, 4});
    EXPECT_FLOAT_EQ(behind.front, -1.0f);
    EXPECT_FLOAT_EQ(behind.cutoff_hz, 3800.0f);
    EXPECT_NEAR(behind.gain_left, 0.82f * ahead.gain_left, 1e-6f);

    // At yaw pi/2 the listener faces -x, so a source at -z is on the right.
    const SpatialAudioParams turned = compute_spatial_audio_params(kEar, kPi / 2, kEar + Vec3{0, 0, -4}, false, false,
                                                                   30, false);
    EXPECT_NEAR(turned.pan, 1.0f, 1e-5f);
}

TEST(SpatialAudio, OcclusionOwnSoundsAndReverbSends) {
    // The same spot with and without an obstacle, which leaves 0.56 as the cost in gain of being
    // occluded.
    const SpatialAudioParams open = at({0, 0, -3});
    const SpatialAudioParams hidden = at({0, 0, -3}, true);
    EXPECT_NEAR(hidden.gain, 0.56f * open.gain, 1e-6f);
    EXPECT_FLOAT_EQ(hidden.cutoff_hz, 550.0f);
    EXPECT_TRUE(hidden.occluded);
    struct Send {
        bool occluded, enclosed;
        float want;
    };
    // The two conditions do not simply add up: the separate rises over 0.03 are 0.11 and 0.19,
    // which would give 0.33, but both together give 0.4. Each of the four pairs therefore needs
    // its own row.
    for (const Send s : {Send{false, false, 0.03f}, Send{false, true, 0.14f}, Send{true, false, 0.22f}, Send{true, true, 0.4f}})
        EXPECT_FLOAT_EQ(at({0, 0, -3}, s.occluded, s.enclosed).send, s.want);

    // The source lies about 70 m off, well past the range of 30, and would be silent by the
    // distance law. An own sound ignores its position: it reports distance 0 and gives both ears
    // the full 0.28 without the pan split.
    const SpatialAudioParams own = compute_spatial_audio_params(kEar, 0, {50, 0, 50}, true, false, 30, true);
    EXPECT_FLOAT_EQ(own.gain, 0.28f);
    EXPECT_FLOAT_EQ(own.gain_left, 0.28f);
    EXPECT_FLOAT_EQ(own.gain_right, 0.28f);
    EXPECT_FLOAT_EQ(own.cutoff_hz, 4200.0f);
    EXPECT_FLOAT_EQ(own.send, 0.1f);
    EXPECT_EQ(own.distance, 0.0f);
}

TEST(SpatialAudio, FootstepSurfaces) {
    struct Case {
        const char* what;
        ArenaId arena;
        Vec3 p;
        uint64_t deck;
        FootstepSurface want;
    };
    // The rows come in near pairs that fix an order of tests. A non-zero deck gives wood even in a
    // dungeon, and at the hub jetty a height of -0.15 is still wood while -0.3 is water.
    const Case cases[] = {
        {"biome island pier", ArenaId::BiomeIsland, {0, 0.5f, 110}, 0, FootstepSurface::Wood},
        {"above the pier", ArenaId::BiomeIsland, {0, 2, 110}, 0, FootstepSurface::Earth},
        {"in the sea", ArenaId::BiomeIsland, {0, -0.2f, 110}, 0, FootstepSurface::Water},
        {"on a deck anywhere", ArenaId::DungeonFire, {0, 0, 0}, 7, FootstepSurface::Wood},
        {"the forest", ArenaId::ForestVoid, {3, 0, 3}, 0, FootstepSurface::Earth},
        {"hub jetty", ArenaId::GraveyardHub, {4, 0.2f, 70}, 0, FootstepSurface::Wood},
        {"hub water", ArenaId::GraveyardHub, {4, -0.3f, 70}, 0, FootstepSurface::Water},
        {"hub terrace", ArenaId::GraveyardHub, {16, 9.5f, 4}, 0, FootstepSurface::Stone},
        {"the jetty at the water line", ArenaId::GraveyardHub, {4, -0.15f, 70}, 0, FootstepSurface::Wood},
        {"a dungeon", ArenaId::DungeonEarth, {0, 0, 0}, 0, FootstepSurface::Stone},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_footstep_surface(c.arena, c.p, c.deck), c.want) << c.what;
}

// The colosseum's pit covers stand closed for sounds: a voice in the pit is
// muffled for a listener on the arena floor above it, not one beside it.
TEST(SpatialAudio, ThePitCoversStandClosedForSounds) {
    // The two points share x and z, so the line between them is vertical and has to pass through
    // the cover. The second source stays above the pit, where nothing crosses the line.
    const Vec3 above_pit{68.0f, 5.0f, 17.2f};
    const Vec3 in_pit{68.0f, 0.5f, 17.2f};
    EXPECT_TRUE(is_sound_occluded(ArenaId::GraveyardHub, nullptr, above_pit, in_pit));
    EXPECT_FALSE(is_sound_occluded(ArenaId::GraveyardHub, nullptr, above_pit, Vec3{66.0f, 4.0f, 17.2f}));
}

// The altar terrace sounds as stone within 8.5 m of its centre and 3.2 m of
// its height, whatever the road under it says; off the road outside it, earth.
TEST(SpatialAudio, TheAltarTerraceIsStoneOffTheRoad) {
    // The road value is passed in, so these cases don't depend on where the hub's roads run and
    // the terrace rule is tested alone.
    constexpr float kOffRoad = 0.0f;
    // The points sit 0.1 either side of the limits around a centre at x 16, z 4 and height 9.5.
    // Height 6.4 is 3.1 below and counts, 6.2 is 3.3 below and does not; z 12.4 is 8.4 out, 12.6
    // is 8.6 out.
    const struct {
        const char* what;
        Vec3 p;
        FootstepSurface want;
    } cases[] = {
        {"terrace edge, low", {16, 6.4f, 12.4f}, FootstepSurface::Stone},
        {"below the terrace", {16, 6.2f, 12.4f}, FootstepSurface::Earth},
        {"terrace edge, high", {16, 12.6f, 12.4f}, FootstepSurface::Stone},
        {"above the terrace", {16, 12.8f, 12.4f}, FootstepSurface::Earth},
        {"past the terrace rim", {16, 9.5f, 12.6f}, FootstepSurface::Earth},
        {"inside the rim, west", {7.6f, 9.5f, 4}, FootstepSurface::Stone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify_footstep_surface_on_road(ArenaId::GraveyardHub, c.p, 0, kOffRoad), c.want) << c.what;
}

TEST(SpatialAudio, ArmourWeight) {
    CombatantState bare;
    bare.loadout = 3;
    bare.worn_armor = 0;
    EXPECT_EQ(classify_armor_weight(bare), ArmorWeightClass::Light);
    CombatantState body = bare;
    // Nothing is worn here, so the body kind alone makes the steps heavy.
    body.body_kind = 3;
    EXPECT_EQ(classify_armor_weight(body), ArmorWeightClass::Heavy);
    CombatantState linen = bare;  // loadout 3 wears linen by default
    linen.worn_armor = 1u << 1;
    EXPECT_EQ(classify_armor_weight(linen), ArmorWeightClass::Light);
    CombatantState iron = linen;
    // The same worn bit as the linen case: the loadout decides which material that bit stands for.
    iron.loadout = 1;  // other loadouts wear iron
    EXPECT_EQ(classify_armor_weight(iron), ArmorWeightClass::Heavy);
}

TEST(SpatialAudio, ShipHullsOccludeOnlyBetweenOffAndOnDeck) {
    ShipState ship;
    ship.ship_id = 9;
    ship.hull_class = 0;  // cutter: deck 0, half width 2.35, half length 6
    const std::vector<ShipState> ships{ship};
    const Vec3 on_deck_a{0.0f, 0.5f, -3.0f}, on_deck_b{0.0f, 0.5f, 3.0f};
    EXPECT_FALSE(is_sound_occluded_with_ships(ArenaId::OpenOcean, nullptr, ships, on_deck_a, on_deck_b));
    // The swimmers are 8 m to either side of a hull with a half width of 2.35, so the line between
    // them crosses it. The next source stays on the left side, where the line runs past the hull.
    const Vec3 swimmer_left{-8.0f, 0.2f, 0.0f}, swimmer_right{8.0f, 0.2f, 0.0f};
    EXPECT_TRUE(is_sound_occluded_with_ships(ArenaId::OpenOcean, nullptr, ships, swimmer_left, swimmer_right));
    EXPECT_FALSE(is_sound_occluded_with_ships(ArenaId::OpenOcean, nullptr, ships, swimmer_left, {-8.0f, 0.2f, 9.0f}));
    std::vector<ShipState> sunk = ships;
    // The ship is unchanged but for this flag, which takes its hull out of the occlusion test.
    sunk[0].flags = 4;
    EXPECT_FALSE(is_sound_occluded_with_ships(ArenaId::OpenOcean, nullptr, sunk, swimmer_left, swimmer_right));
}

// The steps share one listener and one source and change them as they go, so the order matters. A
// source with flag 0x80 is refused in the hub outside the zones, and so is a missing source;
// inside the ellipse even a missing source is accepted.
TEST(SpatialAudio, RadialIndicatorsInTheHub) {
    CombatantState listener;
    listener.pos = {200, 0, 200};  // outside every hub zone
    CombatantState source;
    source.pos = {-200, 0, -200};
    source.flags = 0x80;
    EXPECT_FALSE(is_radial_sound_enabled_for_source(RadialSoundMode::ByArea, ArenaId::GraveyardHub, listener, &source));
    source.flags = 0;
    EXPECT_TRUE(is_radial_sound_enabled_for_source(RadialSoundMode::ByArea, ArenaId::GraveyardHub, listener, &source));
    EXPECT_FALSE(is_radial_sound_enabled_for_source(RadialSoundMode::ByArea, ArenaId::GraveyardHub, listener, nullptr));
    listener.pos = {68, 1, 24};  // in the ellipse
    EXPECT_TRUE(is_radial_sound_enabled_for_source(RadialSoundMode::ByArea, ArenaId::GraveyardHub, listener, nullptr));
    // This flag outranks the mode: even Always shows nothing for such a source.
    source.flags = 0x02;
    EXPECT_FALSE(is_radial_sound_enabled_for_source(RadialSoundMode::Always, ArenaId::OpenOcean, listener, &source));
    EXPECT_FALSE(is_radial_sound_enabled_for_source(RadialSoundMode::ByArea, ArenaId::DungeonWind, listener, nullptr));
    EXPECT_TRUE(is_radial_sound_enabled_for_source(RadialSoundMode::ByArea, ArenaId::TempleCourtyard, listener, nullptr));
    EXPECT_FALSE(is_radial_sound_enabled_for_source(RadialSoundMode::Off, ArenaId::TempleCourtyard, listener, nullptr));
}


// In the whale belly the layout's volumes stand for the decks only; its flesh
// walls and vault are the belly's triangles, and they occlude too.
TEST(SpatialAudio, TheWhaleBellysWallsOccludeBesideItsLayout) {
    const ProcgenLayout belly = build_whale_belly_procgen_layout(ProcgenDesc{7, 4, 3, 0, 0, 1});
    const Vec3 spawn = kWhaleBellySpawnPos;
    struct Case {
        const char* what;
        Vec3 source;
        bool in_belly, layout_alone;  // arena 15; the same layout in another arena
    };
    const Case cases[] = {
        {"through the flesh wall to the left", {-12.0f, 2.45f, 31.5f}, true, false},
        {"along the gut, past the bend", {0.0f, 2.45f, 5.5f}, true, false},
        {"across the open chamber", {0.0f, 2.45f, 19.5f}, false, false},
        {"up into the chamber's air", {0.0f, 8.45f, 25.5f}, false, false},
        {"below the floor slab", {0.0f, -1.55f, 25.5f}, true, true},
    };
    // The same layout is asked about under two arena ids. The dungeon sees only the layout's
    // volumes, so a row that differs between the columns is blocked by the belly's triangles
    // alone, as the flesh wall and the bend are.
    for (const Case& c : cases) {
        EXPECT_EQ(is_sound_occluded(ArenaId::WhaleBelly, &belly, spawn, c.source), c.in_belly) << c.what;
        EXPECT_EQ(is_sound_occluded(ArenaId::DungeonEarth, &belly, spawn, c.source), c.layout_alone) << c.what;
    }
}

}  // namespace
}  // namespace tw
