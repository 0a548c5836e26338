// The sling's released stone (which stone, its column of speed and damage,
// flight profiles, beat edges, the wobble), the underhand toss, waterfall
// curtains, segment distances, the padded box test and armour slots.
#include "shared/martial/sling_shot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/martial/martial_geometry.h"
#include "shared/world/terrain_noise.h"

namespace tw::martial {
namespace {

// Fifty stamina is well above the 6 that a perfect shot takes, so the zero limit stays out of the
// way unless a test lowers it. The special stock is passed as a raw byte because its top bit
// matters apart from the count in the lower bits.
CombatantState ss_state(uint8_t mode, uint8_t plain, uint8_t special) {
    CombatantState s;
    s.ranged_ammo_kind = mode;
    s.ranged_quiver_count = plain;
    s.ranged_spare_bundles = special;
    s.stamina = 50.0f;
    s.sling_plane = 1;   // the plain float profile: no spin, no pitch
    return s;
}

// Each row gives the state before the shot, the stone it picks and the stocks and mode left
// behind. Mode 1 spends from the plain stock just as mode 0 does, and mode 2 counts its own stock
// down from 0x02 to 0x01. Mode 3 depends on the top bit of the special byte: 0x85 fires kind 18
// and leaves 0x05, while 0x05 falls back to a plain stone. Either way mode 3 drops to 0 after one
// shot.
TEST(SlingShot, StonesAndWhatTheySpend) {
    struct Case {
        const char* name;
        uint8_t mode, plain, special;
        uint8_t kind, flags;
        float speed, damage, radius, wind;
        uint8_t plain_after, special_after, mode_after;
    };
    // In the "special gone" row 0x80 holds a set top bit but a count of zero, so mode 2 must not
    // read it as 128 stones. It takes the last plain stone, and both the bit and the mode survive.
    const Case cases[] = {
        {"plain", 0, 3, 0, 15, 0, 55.0f, 39.9f, 0.095f, 0.012f, 2, 0, 0},
        {"heavy", 1, 3, 0, 16, 64, 51.0f, 31.5f, 0.11f, 0.028f, 2, 0, 1},
        {"special", 2, 3, 0x02, 17, 0, 40.0f, 21.0f, 0.15f, 0.035f, 3, 0x01, 2},
        {"special gone: a plain stone with heavy values", 2, 1, 0x80, 16, 64, 51.0f, 31.5f, 0.11f, 0.028f, 0, 0x80, 2},
        {"single shot", 3, 3, 0x85, 18, 0, 36.0f, 67.2f, 0.18f, 0.03f, 3, 0x05, 0},
        {"single shot not loaded", 3, 3, 0x05, 15, 0, 55.0f, 39.9f, 0.095f, 0.012f, 2, 0x05, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatantState s = ss_state(c.mode, c.plain, c.special);
        // The state goes in by reference and is charged by the call, which is why the stocks, mode
        // and stamina are read from s afterwards.
        const SlingThrowDischarge d = build_sling_shot(s, SlingRuntimeState{}, true, false, false, kSlingEdgePeak, 0);
        EXPECT_EQ(d.fired, 1);
        EXPECT_EQ(d.projectile_kind, c.kind);
        EXPECT_EQ(d.shot_flags, c.flags | kSlingShotPerfect);
        EXPECT_EQ(d.speed, c.speed);
        EXPECT_EQ(d.damage, c.damage);
        EXPECT_EQ(d.radius, c.radius);
        EXPECT_EQ(d.drag, c.wind);
        EXPECT_EQ(d.lifetime_s, 3.0f);
        EXPECT_EQ(s.ranged_quiver_count, c.plain_after);
        EXPECT_EQ(s.ranged_spare_bundles, c.special_after);
        EXPECT_EQ(s.ranged_ammo_kind, c.mode_after);
        EXPECT_EQ(s.stamina, 44.0f);
    }
    // No plain stone: unfired and nothing changes, even the single-shot mode.
    for (uint8_t mode : {0, 1, 3}) {
        // With an empty special byte, mode 3 is not loaded and needs a plain stone too. Power,
        // full and a late edge are passed so that no column or edge can fire without ammunition.
        CombatantState s = ss_state(mode, 0, 0);
        const CombatantState before = s;
        EXPECT_EQ(build_sling_shot(s, SlingRuntimeState{}, true, true, true, kSlingEdgeLate, 7).fired, 0);
        EXPECT_EQ(s, before);
    }
}

TEST(SlingShot, ColumnsProfilesEdgesAndWobble) {
    const SlingRuntimeState rt{};
    // The state is rebuilt on each call, so no shot sees stamina or stones spent by an earlier
    // one.
    auto shot = [&](bool perfect, bool power, bool full, SlingBeatEdge edge, uint8_t profile, uint32_t seed = 0,
                    uint8_t mode = 0) {
        CombatantState s = ss_state(mode, 5, 0x80);
        s.sling_plane = profile;
        return build_sling_shot(s, rt, perfect, power, full, edge, seed);
    };
    // With the same plain stone the perfect column gives speed 55, power 60.5 and a shot with no
    // flag 39.6. The full column is checked by its damage, 31.92 against the perfect 39.9.
    EXPECT_EQ(shot(false, true, false, 0, 1).speed, 60.5f) << "power wins over every other column";
    EXPECT_EQ(shot(false, false, true, 0, 1).damage, 31.92f);
    EXPECT_EQ(shot(false, false, false, 0, 1).speed, 39.6f);

    // Profile 1 brings no pitch or spin of its own, so the whole offset of about -9.5 degrees here
    // comes from the late edge.
    const SlingThrowDischarge late = shot(true, false, false, kSlingEdgeLate, 1);
    EXPECT_EQ(late.gravity, 6.21f);
    EXPECT_EQ(late.pitch_offset, -0.16580628f);
    EXPECT_EQ(late.shot_flags & kSlingShotSkips, kSlingShotSkips);
    EXPECT_EQ(late.curve_accel, 0.0f);
    // The early edge adds to the pitch of the profile instead of replacing it: profile 2 starts at
    // about -8.5 degrees, the edge adds 8, and about -0.5 remains.
    EXPECT_FLOAT_EQ(shot(true, false, false, kSlingEdgeEarly, 2).pitch_offset, -0.14835298f + 0.13962634f);
    EXPECT_EQ(shot(true, true, false, kSlingEdgeEarly, 2).pitch_offset, -0.14835298f) << "power ignores the edge";
    EXPECT_EQ(shot(true, false, false, 0, 0).curve_accel, 18.0f);
    SlingRuntimeState left{};
    // A curve sense of 1 turns the sign of the spin: the default state gives +18 on this profile,
    // this one a negative value.
    left.curve_sense = 1;
    CombatantState single = ss_state(3, 1, 0x80);
    single.sling_plane = 3;   // the counter wraps onto the spin profile
    // The loaded single shot bends less than a plain stone, 18 times 0.55, or 9.9, here to the
    // negative side.
    EXPECT_FLOAT_EQ(build_sling_shot(single, left, true, false, false, 0, 0).curve_accel, -18.0f * 0.55f);

    // Leaving perfect, power and full unset makes the shot off beat and adds the wobble. Profile 1
    // is used so that pitch_offset holds the wobble alone, and seed 0 leaves just the constant
    // phases 1.1 and 0.7.
    const SlingThrowDischarge wob = shot(false, false, false, 0, 1, 0);
    EXPECT_EQ(wob.off_beat, 1);
    EXPECT_FLOAT_EQ(wob.yaw_offset, 0.038397245f * std::sin(1.1f));
    EXPECT_FLOAT_EQ(wob.pitch_offset, 0.038397245f * 0.65f * std::cos(0.7f));
    // The low byte of the seed, 3, drives the yaw and the next byte, 2, drives the pitch. A full
    // shot also wobbles wider, about 3.6 degrees against 2.2. The result depends on the seed alone
    // and not on a random source, so the same seed gives the same offsets.
    const SlingThrowDischarge full = shot(false, false, true, 0, 1, 0x0203);
    EXPECT_FLOAT_EQ(full.yaw_offset, 0.06283185f * std::sin(3 * 0.53f + 1.1f));
    EXPECT_FLOAT_EQ(full.pitch_offset, 0.06283185f * 0.65f * std::cos(2 * 0.41f + 0.7f));
    CombatantState tired = ss_state(0, 2, 0);
    // Four is less than the usual cost of 6, so the subtraction has to stop at zero and not go
    // negative.
    tired.stamina = 4.0f;
    build_sling_shot(tired, rt, false, false, false, 0, 0);
    EXPECT_EQ(tired.stamina, 0.0f);
}

// The arguments are yaw, pitch, charge and the velocity of the thrower. Speed starts at 10.5 and a
// full charge adds another 10.5. Pitch adds up to about 0.8 more, which the first case shows is
// not given without charge.
TEST(SlingShot, UnderhandLob) {
    const Vec3 still = compute_underhand_upward_lob_velocity(0.3f, 0.2f, 0.0f, Vec3{});
    EXPECT_NEAR(length(still), 10.5f, 1e-4f) << "no charge: 10.5 m/s whatever the aim";
    const Vec3 level = compute_underhand_upward_lob_velocity(0.0f, 0.0f, 1.0f, Vec3{4, 0, 0});
    // A level aim still throws upward: 0.2 is added to the height of the direction (0, 0, -1)
    // before it is normalised, hence this divisor. At full charge that gives about 4.12 up and
    // 20.59 forward. A quarter of the thrower's velocity is added on top, so 4 m/s sideways
    // becomes 1.
    const float up = std::sqrt(1.0f + 0.2f * 0.2f);
    EXPECT_NEAR(level.x, 1.0f, 1e-5f);
    EXPECT_NEAR(level.y, 21.0f * 0.2f / up, 1e-4f);
    EXPECT_NEAR(level.z, -21.0f / up, 1e-4f);
    const Vec3 steep = compute_underhand_upward_lob_velocity(0.0f, 1.2f, 2.0f, Vec3{});
    EXPECT_NEAR(length(steep), 10.5f + 10.5f + 0.79999924f, 1e-4f) << "charge and pitch factor both capped at 1";
}

// The same point is tried under different arenas and biomes, since both take part in the choice of
// curtains. Home falls count in the hub and on the open ocean, but not on another isle or in the
// courtyard.
TEST(SlingShot, WaterfallCurtains) {
    const Vec3 home{-118, 30, 34};
    EXPECT_TRUE(is_point_under_waterfall_curtain(ArenaId::GraveyardHub, IslandBiome::HomeFjord, home));
    EXPECT_TRUE(is_point_under_waterfall_curtain(ArenaId::OpenOcean, IslandBiome::HomeFjord, home));
    EXPECT_FALSE(is_point_under_waterfall_curtain(ArenaId::BiomeIsland, IslandBiome::Earth, home));
    EXPECT_FALSE(is_point_under_waterfall_curtain(ArenaId::GraveyardHub, IslandBiome::HomeFjord, home + Vec3{0, 4, 0}));
    EXPECT_FALSE(is_point_under_waterfall_curtain(ArenaId::TempleCourtyard, IslandBiome::HomeFjord, home));
    const float r = island_biome_config(IslandBiome::Wind).radius;
    // This curtain is placed relative to the isle's radius, at 94 percent of it on the negative x
    // side, so the test reads the radius from the configuration and follows a change there.
    EXPECT_TRUE(is_point_under_waterfall_curtain(ArenaId::BiomeIsland, IslandBiome::Wind, Vec3{-0.94f * r, 20, 18}));
    EXPECT_FALSE(is_point_under_waterfall_curtain(ArenaId::BiomeIsland, IslandBiome::Fire, Vec3{-0.94f * r, 20, 18}))
        << "lower falls outside the wind isle";
    EXPECT_FALSE(is_point_under_waterfall_curtain(ArenaId::BiomeIsland, IslandBiome::HomeFjord, Vec3{0, 0, 18}));
}

TEST(MartialGeometry, SegmentDistances) {
    Vec3 mid{};
    // The segments cross at right angles one unit apart, with closest points (1, 0, 0) and (1, 1,
    // 0), so the optional output is the point halfway between them.
    EXPECT_FLOAT_EQ(segment_segment_dist_sq(Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 1, -1}, Vec3{1, 1, 1}, &mid), 1.0f);
    EXPECT_EQ(mid, (Vec3{1, 0.5f, 0}));
    EXPECT_FLOAT_EQ(segment_segment_dist_sq(Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{1, 3, 0}, Vec3{5, 3, 0}, nullptr), 9.0f)
        << "parallel";
    // The nearest points are the end (1, 0, 0) and the start (3, 0, 2), two apart in x and two in
    // z. Without clamping, the infinite lines would meet and give zero.
    EXPECT_FLOAT_EQ(segment_segment_dist_sq(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{3, 0, 2}, Vec3{3, 0, 5}, nullptr),
                    4.0f + 4.0f) << "ends clamped on both";
    EXPECT_FLOAT_EQ(segment_segment_dist_sq(Vec3{1, 2, 3}, Vec3{1, 2, 3}, Vec3{1, 2, 3}, Vec3{1, 2, 3}, nullptr), 0.0f);
    // A segment of zero length has no direction to project on, so it must act as a point without
    // dividing by its length: 9 + 16 = 25.
    EXPECT_FLOAT_EQ(point_segment_dist_sq(Vec3{3, 4, 0}, Vec3{0, 0, 0}, Vec3{0, 0, 0}), 25.0f);
    EXPECT_FLOAT_EQ(point_segment_dist_sq(Vec3{1, 2, 0}, Vec3{0, 0, 0}, Vec3{4, 0, 0}), 4.0f);
    EXPECT_FLOAT_EQ(point_segment_dist_sq(Vec3{-2, 0, 0}, Vec3{0, 0, 0}, Vec3{4, 0, 0}), 4.0f);
}

TEST(MartialGeometry, PaddedBox) {
    const Transform box{Vec3{0, 0, 0}, Quat::from_yaw_pitch_roll(0.5f, 0, 0)};
    const Vec3 half{1, 1, 1};
    float t = -1.0f;
    Vec3 local{};
    EXPECT_FALSE(segment_intersects_expanded_obb(Vec3{-5, 1.3f, 0}, Vec3{5, 1.3f, 0}, Transform{}, half, 0.2f, t, local))
        << "parallel to a face, outside the padded slab";
    EXPECT_TRUE(segment_intersects_expanded_obb(Vec3{-5, 1.1f, 0}, Vec3{5, 1.1f, 0}, Transform{}, half, 0.2f, t, local));
    // The path enters the padded face at x = -1.2, after 3.8 of its 10 units. The padding
    // therefore counts in both the fraction and the local contact point.
    EXPECT_FLOAT_EQ(t, 3.8f / 10.0f);
    EXPECT_FLOAT_EQ(local.x, -1.2f);
    EXPECT_TRUE(segment_intersects_expanded_obb(Vec3{0, 0, 0}, Vec3{0, 9, 0}, box, half, 0.0f, t, local));
    EXPECT_EQ(t, 0.0f) << "starting inside";
    // Turned by 0.5 radians, the padded box reaches about 1.1 * (0.878 + 0.479) = 1.49 along z, so
    // a path at z = 3 passes clear of its corners.
    EXPECT_FALSE(segment_intersects_expanded_obb(Vec3{-5, 0, 3}, Vec3{5, 0, 3}, box, half, 0.1f, t, local));
}

TEST(MartialGeometry, ArmourSlotsOverBones) {
    // Every bone starts at 1, so a bone cleared to 0 can be told from one that was left alone.
    uint8_t bones[kBoneSlotCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    apply_armor_slot_to_bone_array(bones, 0, 3);
    EXPECT_EQ(bones[2], 3);
    EXPECT_EQ(bones[3], 0) << "head armour of kind 3 leaves the jaw bare";
    apply_armor_slot_to_bone_array(bones, 0, 4);
    EXPECT_EQ(bones[3], 4);
    apply_armor_slot_to_bone_array(bones, 4, 0);
    // The bytes are unsigned, so a sum of zero proves that all three are zero.
    EXPECT_EQ(bones[0] + bones[8] + bones[10], 0);
    EXPECT_EQ(bones[9], 1) << "other slots untouched";
    apply_armor_slot_to_bone_array(bones, 3, 2);
    EXPECT_EQ(bones[5], 2);
    EXPECT_EQ(bones[7], 2);
    apply_armor_slot_to_bone_array(bones, 9, 2);   // no such slot
    EXPECT_EQ(bones[1], 1);
}

}  // namespace
}  // namespace tw::martial
