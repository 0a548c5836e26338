// The sling's released stone, the underhand toss and the waterfall curtains.
#include "shared/martial/sling_shot.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw::martial {

namespace {

// One stone: its projectile kind, flags, wind coupling and radius, and the
// speed and damage of a power, perfect, full-swing and any other release.
struct SlingStone {
    // Speeds in the table below keep one ratio to the perfect column: 1.1 for power, 0.82 for a
    // full swing, 0.72 otherwise. The plain stone's 55 gives 60.5, 45.1 and 39.6.
    uint8_t projectile_kind;
    uint8_t flags;
    float wind_coupling;
    float radius_m;
    float speed[4];
    float damage[4];
};
constexpr SlingStone kSsPlain{15, 0, 0.012f, 0.095f, {60.5f, 55.0f, 45.1f, 39.6f}, {43.7f, 39.9f, 31.92f, 27.36f}};
constexpr SlingStone kSsHeavy{16, kSlingShotSkips, 0.028f, 0.11f, {56.1f, 51.0f, 41.82f, 36.72f},
                              {34.5f, 31.5f, 25.2f, 21.6f}};
constexpr SlingStone kSsSpecial{17, 0, 0.035f, 0.15f, {44.0f, 40.0f, 32.8f, 28.8f}, {23.0f, 21.0f, 16.8f, 14.4f}};
constexpr SlingStone kSsSingle{18, 0, 0.03f, 0.18f, {39.6f, 36.0f, 29.52f, 25.92f}, {73.6f, 67.2f, 53.76f, 46.08f}};

// Every stone shares this lifetime; wind coupling, radius, speed and damage come from its table
// row.
constexpr float kSsLifetime_s = 3.0f;
constexpr float kSsGravity = 9.81f;
constexpr float kSsFloatGravity = 6.21f;
constexpr float kSsSpin = 18.0f;
constexpr float kSsSingleShotSpin = 0.55f;
constexpr float kSsSkipPitch = -0.14835298f;      // -8.5 degrees
constexpr float kSsLateEdgePitch = -0.16580628f;  // -9.5 degrees
constexpr float kSsEarlyEdgePitch = 0.13962634f;  // +8 degrees
constexpr float kSsWobbleFull = 0.06283185f;      // 3.6 degrees
constexpr float kSsWobble = 0.038397245f;         // 2.2 degrees
constexpr float kSsStaminaPerfect = 6.0f;
constexpr float kSsStamina = 8.5f;
constexpr uint8_t kSsProfileSpin = 0, kSsProfileFloat = 1;

// Lob.
constexpr float kLobPitchFull = 0.7f;
constexpr float kLobLift = 0.2f, kLobLiftPitch = 0.08f;
constexpr float kLobSpeed = 10.5f, kLobSpeedPitch = 0.79999924f;
constexpr float kLobCarrier = 0.25f;

// Curtains (metres).
constexpr float kHomeFallX = -118.0f, kHomeFallZ = 34.0f, kHomeFallTop = 33.85f;
constexpr float kHomeFallHalfX = 4.2f, kHomeFallHalfZ = 12.75f;
constexpr float kIsleFallTopWind = 20.15f, kIsleFallTop = 16.45f;
constexpr float kIsleFallOut = 0.94f, kIsleFallZ = 18.0f, kIsleFallHalfX = 2.8f, kIsleFallHalfZ = 6.25f;

// A box with a top but no bottom: x from -122.2 to -113.8, z from 21.25 to 46.75, and any height
// up to 33.85.
bool ss_in_home_fall(const Vec3& p) {
    return p.y <= kHomeFallTop && std::fabs(p.x - kHomeFallX) <= kHomeFallHalfX &&
           std::fabs(p.z - kHomeFallZ) <= kHomeFallHalfZ;
}

// A biome isle's fall, p relative to the isle's centre.
bool ss_in_isle_fall(IslandBiome biome, const Vec3& p) {
    // Biome 0 has no fall. The sheet is centred 0.94 of the isle's radius along negative x, so a
    // radius of 100 would put it at x = -94.
    const uint8_t b = static_cast<uint8_t>(biome);
    if (b == 0) return false;
    const float top = b == static_cast<uint8_t>(IslandBiome::Wind) ? kIsleFallTopWind : kIsleFallTop;
    const float r = island_biome_config(static_cast<IslandBiome>(b % 5)).radius;
    return p.y <= top && std::fabs(p.x + kIsleFallOut * r) <= kIsleFallHalfX &&
           std::fabs(p.z - kIsleFallZ) <= kIsleFallHalfZ;
}

}  // namespace

// Picks the stone first, leaves early if nothing can be spent, and changes the state after that
// point. Every later step works on a stone already paid for.
SlingThrowDischarge build_sling_shot(CombatantState& s, const SlingRuntimeState& rt, bool perfect, bool power,
                                     bool full_swing, SlingBeatEdge edge, uint32_t seed) {
    SlingThrowDischarge d;
    // 1. The stone.
    const uint8_t mode = s.ranged_ammo_kind & 3u;
    const SlingStone* stone = &kSsPlain;
    // Tells which store pays, not which stone flies: true means the quiver is charged, even when a
    // heavy stone is thrown.
    bool plain = true;
    if (mode == kSlingLoadSpecial) {
        if ((s.ranged_spare_bundles & kSlingSpecialCountMask) != 0) {
            stone = &kSsSpecial;
            plain = false;
        } else {
            // With no special stones left a heavy one flies instead, still paid from the quiver
            // because plain stays true.
            stone = &kSsHeavy;
        }
    } else if (mode == kSlingLoadSingleShot && (s.ranged_spare_bundles & kSlingSingleShotLoaded) != 0) {
        stone = &kSsSingle;
        plain = false;
    } else if (mode == kSlingLoadHeavy) {
        stone = &kSsHeavy;
    }
    // Nothing in the state has been written yet, so an empty quiver leaves both ammunition and
    // stamina as they were.
    if (plain && s.ranged_quiver_count == 0) return d;
    if (!plain && stone == &kSsSpecial) {
        // The count bits were checked above as non-zero, so the subtraction can't borrow from bit
        // 7: 0x83 becomes 0x82 and the loaded single shot survives.
        s.ranged_spare_bundles = static_cast<uint8_t>(s.ranged_spare_bundles - 1);
    } else if (!plain) {
        // Unloads the single shot but keeps the special count, then drops the load mode back to
        // plain.
        s.ranged_spare_bundles = static_cast<uint8_t>(s.ranged_spare_bundles & ~kSlingSingleShotLoaded);
        s.ranged_ammo_kind = static_cast<uint8_t>(s.ranged_ammo_kind & ~3u);
    } else {
        s.ranged_quiver_count = static_cast<uint8_t>(s.ranged_quiver_count - 1);
        // Single-shot mode with nothing loaded throws a plain stone and leaves that mode too.
        if (mode == kSlingLoadSingleShot) s.ranged_ammo_kind = static_cast<uint8_t>(s.ranged_ammo_kind & ~3u);
    }
    d.projectile_kind = stone->projectile_kind;
    d.shot_flags = stone->flags;
    d.drag = stone->wind_coupling;
    d.radius = stone->radius_m;
    d.lifetime_s = kSsLifetime_s;
    // 2. Speed and damage.
    const int col = power ? 0 : (perfect ? 1 : (full_swing ? 2 : 3));
    // Power outranks perfect, and perfect outranks full swing, when the column is chosen.
    d.speed = stone->speed[col];
    d.damage = stone->damage[col];
    // 3. Fired.
    d.fired = 1;
    // Beat flags follow perfect alone: a power release that isn't perfect takes the fastest column
    // yet counts as off the beat and wobbles below.
    d.on_beat = perfect ? 1 : 0;
    d.off_beat = perfect ? 0 : 1;
    if (perfect) d.shot_flags |= kSlingShotPerfect;
    // 4. Flight profile.
    const uint8_t profile = s.sling_plane % 3;
    if (profile == kSsProfileSpin) {
        d.gravity = kSsGravity;
        // The sideways pull is 18 one way or the other by curve sense; the single shot gets 0.55
        // of it, 9.9.
        d.curve_accel = rt.curve_sense != 0 ? -kSsSpin : kSsSpin;
        if (stone == &kSsSingle) d.curve_accel *= kSsSingleShotSpin;
    } else if (profile == kSsProfileFloat) {
        d.gravity = kSsFloatGravity;
        d.curve_accel = 0.0f;
    } else {
        d.gravity = kSsGravity;
        d.pitch_offset = kSsSkipPitch;
        d.shot_flags |= kSlingShotSkips;
    }
    // 5. A perfect release's beat edge.
    if (perfect && !power) {
        // A late edge replaces the pitch, so a skipping plane gives -9.5 degrees and not -18. An
        // early edge adds to it, so the same plane gives -8.5 + 8 = -0.5 degrees.
        if (edge == kSlingEdgeLate) {
            d.pitch_offset = kSsLateEdgePitch;
            d.shot_flags |= kSlingShotSkips;
        } else if (edge == kSlingEdgeEarly) {
            d.pitch_offset += kSsEarlyEdgePitch;
        }
    }
    // 6. An imperfect release wobbles.
    if (!perfect) {
        // Wobble is a pure function of the seed: bits 8 to 15 drive pitch and bits 0 to 7 drive
        // yaw, so equal seeds give equal aim. Pitch gets 0.65 of the yaw amplitude, at most 2.34
        // degrees on a full swing, and is added to keep the plane's own offset.
        const float a = full_swing ? kSsWobbleFull : kSsWobble;
        d.pitch_offset += a * 0.65f * cos_f(static_cast<float>((seed >> 8) & 0xFFu) * 0.41f + 0.7f);
        d.yaw_offset = a * sin_f(static_cast<float>(seed & 0xFFu) * 0.53f + 1.1f);
    }
    // 7. Stamina.
    s.stamina = std::max(s.stamina - (perfect ? kSsStaminaPerfect : kSsStamina), 0.0f);
    return d;
}

Vec3 compute_underhand_upward_lob_velocity(float yaw, float pitch, float charge, const Vec3& carrier_velocity) {
    // Zero for a level or downward aim, 1 from 0.7 rad up.
    const float k = clamp01(pitch / kLobPitchFull);
    float sy, cy, sp, cp;
    sincos_f(yaw, sy, cy);
    sincos_f(pitch, sp, cp);
    // Lifting before normalising tilts the toss without changing its speed; a level aim leaves at
    // about 11 degrees.
    const Vec3 dir = normalize_or_zero(Vec3{-sy * cp, sp + (kLobLift + kLobLiftPitch * k), -cy * cp});
    // No charge gives 10.5. Full charge gives 21 on a level aim and 21.8 at 0.7 rad or steeper.
    const float speed = kLobSpeed + clamp01(charge) * (kLobSpeed + kLobSpeedPitch * k);
    return dir * speed + carrier_velocity * kLobCarrier;
}

bool is_point_under_waterfall_curtain(ArenaId arena, IslandBiome biome, const Vec3& p) {
    if (arena == ArenaId::GraveyardHub) return ss_in_home_fall(p);
    if (arena == ArenaId::OpenOcean) {
        if (ss_in_home_fall(p)) return true;
        for (const SeaIsland& isle : charted_sea_islands(kDefaultOceanSeed)) {
            // Shifts x and z to the isle's centre but keeps y as it is, since the fall tops are
            // compared with the unshifted height.
            if (ss_in_isle_fall(isle.biome, Vec3{p.x - isle.pos.x, p.y, p.z - isle.pos.z})) return true;
        }
        return false;
    }
    if (arena == ArenaId::BiomeIsland) return ss_in_isle_fall(biome, p);
    return false;
}

}  // namespace tw::martial
