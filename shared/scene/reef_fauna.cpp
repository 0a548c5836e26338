// The reef's small animals (see reef_fauna.h).
#include "shared/scene/reef_fauna.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/scene/coral_reefs.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/water_column.h"
#include "shared/world/terrain_noise.h"

namespace tw::procgen {
namespace {
// Named apart: the scene library builds its sources together.
namespace reef_life {

// Both probe heights lie below the sea surface at -0.65. The water column is asked at -4, and the
// floor is asked for a body near -6.
constexpr float kFaunaWaterProbeY = -4.0f;
constexpr float kFaunaFloorProbeY = -6.0f;
// Stands for "no swimmer". It exceeds the reach of each animal here (2.8, 3.2 and 3.4 m), so an
// empty swimmer list gives the calm pose without a special case.
constexpr float kNoSwimmer_m = 1000000.0f;
constexpr size_t kTierCount = 4;

// Per-tier caps, Low (or VR) first.
constexpr size_t kBivalveCaps[kTierCount] = {4, 10, 16, 22};
constexpr size_t kOctopusCaps[kTierCount] = {2, 4, 6, 9};
constexpr size_t kJellyCandidates[kTierCount] = {3, 6, 10, 14};
constexpr size_t kCrustaceanCaps[kTierCount] = {0, 8, 14, 20};
constexpr size_t kSeahorseCaps[kTierCount] = {0, 6, 10, 16};

// Index into the per-tier tables. A tier value past the last column is held at index 3, so it
// can't read beyond a table.
size_t tier_index(GraphicsTier tier) {
    return std::min(static_cast<size_t>(tier), kTierCount - 1);
}


// These three take the full angle and halve it, as unit quaternions need. In a product such as yaw
// * pitch * roll the rightmost turn applies first, so pitch and roll act in the body's own frame
// and yaw then turns the result in the world.
Quat yaw_quat(float a) { return Quat{0.0f, sin_f(0.5f * a), 0.0f, cos_f(0.5f * a)}; }
Quat pitch_quat(float a) { return Quat{sin_f(0.5f * a), 0.0f, 0.0f, cos_f(0.5f * a)}; }
Quat roll_quat(float a) { return Quat{0.0f, 0.0f, sin_f(0.5f * a), cos_f(0.5f * a)}; }

// The world the sea-floor and water queries read.
struct FaunaWorld {
    ArenaId arena;
    IslandBiome biome;
    IslandBiome water_biome;  // biome 1 on the biome islands, else 0
    uint64_t floor_seed;      // the seed, or the default ocean seed for 0
};

// Only the floor seed has 0 replaced here. The coral walk hands the caller's seed on unchanged,
// while the jellyfish take floor_seed for their hash too, so seed 0 and the default seed give the
// same jellyfish.
FaunaWorld fauna_world(ArenaId arena, IslandBiome biome, uint64_t seed) {
    return FaunaWorld{arena, biome, arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord,
                     seed != 0 ? seed : kDefaultOceanSeed};
}

// The water at (x, z): whether there is any, its surface and the sea floor.
struct FaunaWater {
    bool wet = false;
    float surface = kNoWaterY;
    float floor = kReefNoWaterFloor_m;
};

// Asks the column first and the floor only when there is water. On dry ground the defaults remain,
// with a floor of 100000, which clamp_in_water turns into a height far out of view.
FaunaWater fauna_water(const FaunaWorld& w, float x, float z) {
    const IslandWaterColumn col = sample_island_water_column(w.arena, w.water_biome, 0, Vec3{x, kFaunaWaterProbeY, z}, 0);
    FaunaWater r;
    if (!col.in_water) return r;
    r.wet = true;
    r.surface = col.surface_y;
    r.floor = ocean_bathymetry_height(w.arena, w.biome, w.floor_seed, x, z, kFaunaFloorProbeY, nullptr, nullptr);
    return r;
}

// y kept between floor + above_floor (tested first) and surface - below_surface.
// Out of water the floor bound alone stands, far above any view.
float clamp_in_water(float y, const FaunaWater& water, float above_floor, float below_surface) {
    // With the floor at -6, the surface at -0.65 and the jellyfish margins 1.15 and 0.55, y is
    // held to -4.85..-1.2. In a column thinner than both margins together the floor bound wins,
    // because it is tested first.
    const float lo = water.wet ? water.floor + above_floor : kReefNoWaterFloor_m + above_floor;
    if (y < lo) return lo;
    if (water.wet && y > water.surface - below_surface) return water.surface - below_surface;
    return y;
}

// The nearest finite swimmer to p (the first of those tied); none: distance 1e6.
struct NearestSwimmer {
    float distance = kNoSwimmer_m;
    Vec3 at{};
};

NearestSwimmer nearest_swimmer(const std::vector<Vec3>& swimmers, const Vec3& p) {
    NearestSwimmer n;
    for (const Vec3& s : swimmers) {
        // A NaN or infinite position must not reach the distance, since it would spread into the
        // flight direction of an octopus. The strict comparison below keeps the first of two
        // equally near swimmers, so the result depends on list order only in a tie.
        if (!finite3(s)) continue;
        const float d = length(s - p);
        if (d < n.distance) n = NearestSwimmer{d, s};
    }
    return n;
}

// One coral feature's floor spot that passed the water and depth tests.
struct FloorSpot {
    float x = 0.0f, z = 0.0f;
    float floor = 0.0f;
};

// Steps 6-7 of the common placement: in water, and at least min_depth deep.
bool floor_spot(const FaunaWorld& w, float x, float z, float min_depth, FloorSpot& out) {
    const FaunaWater water = fauna_water(w, x, z);
    // The negated >= also refuses a NaN depth, which a plain < would let through. On refusal out
    // is left untouched, so callers must not read it.
    if (!water.wet || !(water.surface - water.floor >= min_depth)) return false;
    out = FloorSpot{x, z, water.floor};
    return true;
}

bool inputs_usable(ArenaId arena, float time, const Vec3& camera) {
    return sea_life_arena(arena) && std::isfinite(time) && finite3(camera);
}

// The coral features the fauna anchor on, reused between frames.
std::vector<CoralReefFeature>& coral_scratch() {
    // One list per thread, overwritten by each walk. Its contents are valid only until the next
    // walk on the same thread, so a place callback must not start another walk while the loop
    // still reads it.
    thread_local std::vector<CoralReefFeature> features;
    return features;
}

// ---- Clams ----
constexpr size_t kBivalveStride = 2;
constexpr float kBivalveMinDepth_m = 2.5f;
constexpr uint32_t kBivalveHashBase = 19u, kBivalveHashStep = 0x27D4EB2Du;
constexpr float kBivalveLift_m = 0.02f;
constexpr float kBivalveOffset_m = 0.85f;
constexpr uint32_t kBivalveKinds = 3;
constexpr float kBivalveShut = 0.025f;
constexpr float kBivalveShutReach_m = 1.55f, kBivalveShutSpan_m = 1.25f;
constexpr float kBivalveNearGape = 0.28f;
constexpr Vec3 kSmallDarkShell{0.52f, 0.5f, 0.47f}, kLargePaleShell{0.76f, 0.73f, 0.65f};
constexpr Vec3 kBlueMantle{0.14f, 0.68f, 0.92f}, kGreenMantle{0.18f, 0.84f, 0.64f};
constexpr uint32_t kBlueMantleBit = 1u << 2, kPearlBit = 1u;

// Gape against the distance d to the nearest swimmer. Beyond 2.8 m the base gape stands; at 2.8 m
// it drops straight to 0.28 of the base, then eases by a square to 0.025 at 1.55 m and nearer. For
// a base of 0.82 and d = 2.175, B is 0.5 and the gape is (0.2296 - 0.025) * 0.25 + 0.025, about
// 0.076.
float bivalve_openness(float base_gape, float d) {
    if (!(d <= kClamShutReach_m)) return base_gape;
    const float B = clamp01((d - kBivalveShutReach_m) / kBivalveShutSpan_m);
    return (kBivalveNearGape * base_gape - kBivalveShut) * (B * B) + kBivalveShut;
}

ReefBivalveInstance make_bivalve(uint32_t h, size_t i, const FloorSpot& spot, float time, float d) {
    ReefBivalveInstance c;
    // One hash value in three gives the small dark kind. Kind, yaw, size, mantle and pearl are all
    // drawn from the same h, at different shifts or bits, so altering one shift changes the look
    // of existing clams but not where they sit.
    const bool small = h % kBivalveKinds == 0;
    c.kind = small ? kBivalveSmallDark : kBivalveLargePale;
    c.position = Vec3{spot.x, spot.floor + kBivalveLift_m, spot.z};
    // Slow breathing of 0.05 either way round 0.64 or 0.82, so an undisturbed large clam peaks at
    // 0.87. The index i only shifts the phase, to keep neighbours from moving in step.
    const float w = 0.05f * sin_f(1.1f * time + static_cast<float>(i)) + (small ? 0.64f : 0.82f);
    c.openness = bivalve_openness(w, d);
    c.rotation = yaw_quat(reef_unit16(h >> 8) * kTwoPi);
    const float u = reef_unit16(h >> 16);
    c.size = small ? u * 0.25f + 0.55f : u * 0.45f + 0.9f;
    c.shell_colour = small ? kSmallDarkShell : kLargePaleShell;
    c.mantle_colour = (h & kBlueMantleBit) != 0 ? kBlueMantle : kGreenMantle;
    // An even hash carries a pearl. This is independent of the gape, so the flag stays set while
    // the clam is shut.
    c.has_pearl = (h & kPearlBit) == 0 ? 1 : 0;
    return c;
}

// ---- Octopuses ----
constexpr size_t kOctopusStride = 5;
constexpr float kOctopusMinDepth_m = 2.2f;
constexpr uint32_t kOctopusHashBase = 3u, kOctopusHashStep = 374761393u;
constexpr float kOctopusLift_m = 0.12f;
constexpr float kDenOffsetX_m = 0.35f, kDenOffsetZ_m = -0.25f;
constexpr Vec3 kOctopusBase{0.82f, 0.28f, 0.22f};
constexpr Vec3 kReefSandTone{0.58f, 0.55f, 0.46f};
constexpr float kCamoShare = 0.42f;
constexpr float kFleeRise = 0.38f;
constexpr float kFleeMinDir = 1e-4f;
constexpr Vec3 kFleeFallbackDir{0.0f, 0.5f, 1.0f};
constexpr float kFleeMinDepth_m = 1.8f, kFleeLookahead_m = 4.0f;
constexpr float kFleeWaterMargin_m = 0.45f;
constexpr float kInkRise_m = 0.42f;
// Qx(0.32): the half angle's cosine and sine.
constexpr float kFleePitchCos = 0.98722726f, kFleePitchSin = 0.15931821f;

// Resting pose at the den: a slight yaw sway round a hashed direction and a camouflage between
// 0.82 and 0.98. The jet, flight and ink fields are written as zero so that the two poses fill the
// same set of fields.
void octopus_calm(ReefOctopusInstance& o, uint32_t h, float fi, float time, float x, float y0, float z) {
    o.position = Vec3{x, y0, z};
    o.rotation = yaw_quat(0.08f * sin_f(0.45f * time + fi) + reef_unit16(h) * kTwoPi);
    o.camouflage = 0.08f * sin_f(0.6f * time + fi) + 0.9f;
    o.jet = 0.0f;
    o.fleeing = 0;
    o.ink_origin = Vec3{};
    o.ink_scale = 0.0f;
}

// The flight is computed afresh from the den and the swimmer's distance to the den, not from where
// the octopus was last drawn. That is what lets it work without kept state: the animal is back at
// its den once the swimmer is out of reach.
void octopus_flee(ReefOctopusInstance& o, const FaunaWorld& w, const NearestSwimmer& s, float x, float y0, float z) {
    // 1-3. Away from the swimmer and up, farther the nearer it is.
    const float dx = x - s.at.x, dz = z - s.at.z;
    // The fixed rise keeps G at 0.38 or more, so a swimmer level with the den in x and z causes no
    // division by zero and sends the octopus straight up. The three parts divided by G form a unit
    // vector.
    const float G = std::sqrt(dz * dz + dx * dx + kFleeRise * kFleeRise);
    Vec3 dir = G > kFleeMinDir ? Vec3{dx / G, kFleeRise / G, dz / G} : kFleeFallbackDir;
    // Strength of the flight, from 0.15 at the edge of reach to 1 at contact. At 1.6 m K is 0.5:
    // the octopus goes 2.675 m, jet is 0.725, camouflage 0.06 and ink scale 1.375. The lower bound
    // gives even a swimmer at 3.2 m a flight of about 2.1 m before steering.
    const float K = clampf(1.0f - s.distance / kOctopusFleeReach_m, 0.15f, 1.0f);
    Vec3 p = Vec3{x, y0, z} + dir * (1.85f + 1.65f * K);
    // 4-5. In open water, between the floor and the surface there.
    steer_and_clamp_marine_bathymetry(w.arena, w.biome, w.floor_seed, kFleeMinDepth_m, kFleeLookahead_m, p, &dir);
    // Water is sampled at p after steering, because steering may have moved it in x and z. The
    // steering result isn't tested here, unlike for jellyfish; a point that still has no water is
    // lifted to about 100000 and so leaves the view.
    p.y = clamp_in_water(p.y, fauna_water(w, p.x, p.z), kFleeWaterMargin_m, kFleeWaterMargin_m);
    o.position = p;
    // 6. Yaw along the flight, then the pitch about the body's x axis.
    o.rotation = yaw_quat(atan2_f(-dir.x, -dir.z)) * Quat{kFleePitchSin, 0.0f, 0.0f, kFleePitchCos};
    // 7.
    o.camouflage = std::max((1.0f - K) * 0.12f, 0.0f);
    o.jet = clamp01(0.45f + 0.55f * K);
    o.fleeing = 1;
    // The ink stays over the den, 0.42 m above the resting height, while the body is drawn at the
    // flight's end.
    o.ink_origin = Vec3{x, y0 + kInkRise_m, z};
    o.ink_scale = 0.95f + 0.85f * K;
}

// ---- Jellyfish ----
constexpr uint64_t kJellySalt = 0xFEAAF8E22469D975ull;
constexpr uint64_t kJellyBase = 0x08D12E03CCF948DBull, kJellyStep = 0x21FB6957A4EBBA7Dull;
constexpr float kJellyHarbourZ_m = 118.0f;
constexpr uint8_t kBiomeRows = 5;  // the island rows a biome byte wraps onto
constexpr float kJellyMinDepth_m = 2.5f, kJellyLookahead_m = 4.0f;
constexpr float kJellyAboveFloor_m = 1.15f, kJellyBelowSurface_m = 0.55f;
constexpr size_t kJellyTintPeriod = 3;
constexpr Vec3 kJellyBlueBell{0.28f, 0.82f, 0.94f}, kJellyBlueGlow{0.48f, 0.98f, 0.9f};
constexpr Vec3 kJellyVioletBell{0.72f, 0.36f, 0.96f}, kJellyVioletGlow{0.92f, 0.54f, 1.0f};

// These two arenas share the harbour layout, where jellyfish gather off the harbour. The other sea
// arenas place them round the island instead.
bool harbour_sea(ArenaId a) { return a == ArenaId::OpenOcean || a == ArenaId::GraveyardHub; }

Vec3 jelly_anchor(ArenaId arena, IslandBiome biome, uint32_t h, size_t i, size_t n) {
    const float m = reef_unit16(h) * kTwoPi, o = reef_unit16(h >> 8);
    if (harbour_sea(arena)) {
        // The radius runs from 16 to 52 m, with z squeezed to 0.85 of it, which makes an ellipse
        // centred on (0, 118). With o = 0.5 and m = 0 the anchor is (34, -4.5, 118).
        const float rho = 16.0f + 36.0f * o;
        return Vec3{rho * cos_f(m), -4.5f, kJellyHarbourZ_m + 0.85f * rho * sin_f(m)};
    }
    // The wrap keeps the row within the five island entries: a biome byte of 6 reads row 1.
    const IslandBiome row = static_cast<IslandBiome>(static_cast<uint8_t>(biome) % kBiomeRows);
    const float rho = 12.0f * o + island_biome_config(row).radius + 14.0f;
    // Candidates are spread evenly by index, 14 to 26 m outside the island's radius. The spacing
    // depends on n, so a change of graphics tier moves the anchors. n must not be zero; the
    // candidate table's smallest entry is 3.
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(n) + 0.3f;
    return Vec3{rho * cos_f(a), -4.2f, rho * sin_f(a)};
}

bool place_jelly(const FaunaWorld& w, uint64_t s, float time, const Vec3& camera, size_t i, size_t n,
                 MedusaJellyInstance& j) {
    // Seed and candidate index go into one 64-bit hash, with the product and the subtraction
    // wrapping by unsigned arithmetic. The tier plays no part in it, so candidate i keeps its size
    // and hashed yaw at every tier.
    const uint64_t g = fin64(s ^ kJellySalt ^ (kJellyBase - static_cast<uint64_t>(i) * kJellyStep));
    const uint32_t h = static_cast<uint32_t>(g);
    const float fi = static_cast<float>(i);
    const float m = reef_unit16(h) * kTwoPi;
    j.pulse_phase = 2.65f * time + 1.47f * fi;
    // Drift round the anchor: 2.2 m sideways, and a bob of 0.55 m that trails the bell's pulse by
    // 0.6 radians, so the body rises just after the bell contracts. The hashed drop of up to 1.8 m
    // spreads the jellyfish in depth.
    Vec3 p = jelly_anchor(w.arena, w.biome, h, i, n) +
             Vec3{2.2f * sin_f(0.24f * time + fi), 0.55f * sin_f(j.pulse_phase - 0.6f) - 1.8f * reef_unit16(h >> 12),
                  2.2f * cos_f(0.21f * time + 1.3f * fi)};
    // Range is tested on the drifting point before steering, which spares far candidates the water
    // and floor queries.
    if (length_sq(p - camera) > kJellyDrawRange_m * kJellyDrawRange_m) return false;
    if (!steer_and_clamp_marine_bathymetry(w.arena, w.biome, w.floor_seed, kJellyMinDepth_m, kJellyLookahead_m, p,
                                           nullptr))
        return false;
    p.y = clamp_in_water(p.y, fauna_water(w, p.x, p.z), kJellyAboveFloor_m, kJellyBelowSurface_m);
    j.position = p;
    j.rotation = yaw_quat(m) * pitch_quat(0.1f * sin_f(0.8f * time + fi)) * roll_quat(0.1f * cos_f(0.7f * time + fi));
    j.size = 0.4f + 0.34f * reef_unit16(h >> 16);
    j.pulse = 0.5f + 0.5f * sin_f(j.pulse_phase);
    // The id follows the candidate and not the output position, so a jellyfish keeps its id when
    // another one is dropped.
    j.id = static_cast<uint16_t>(i + 1);
    const bool violet = i % kJellyTintPeriod == 0;
    j.bell_colour = violet ? kJellyVioletBell : kJellyBlueBell;
    j.glow_colour = violet ? kJellyVioletGlow : kJellyBlueGlow;
    return true;
}

// ---- Crabs and shrimps ----
constexpr size_t kCrustaceanStride = 3;
constexpr uint32_t kCrustaceanHashStep = 73244475u;
constexpr uint32_t kCrustaceanKindMask = 3u;
constexpr float kCrustaceanRing_m = 1.15f;
constexpr float kCrustaceanMinDepth_m = 1.15f;
constexpr float kCrustaceanLift_m = 0.05f;
constexpr Vec3 kCrabShell{0.86f, 0.34f, 0.2f}, kCrabLimbs{0.96f, 0.8f, 0.58f};
constexpr Vec3 kShrimpShell{0.68f, 0.22f, 0.14f}, kShrimpLimbs{0.94f, 0.72f, 0.32f};

// The strongest alarm of all finite swimmers, falling linearly with distance: 0.5 at 1.7 m and 0
// from 3.4 m on. Taking the maximum instead of a sum keeps it within 0..1 however many swimmers
// are close.
float crustacean_alarm(const std::vector<Vec3>& swimmers, const Vec3& p) {
    float alarm = 0.0f;
    for (const Vec3& s : swimmers) {
        if (!finite3(s)) continue;
        const float d = length(s - p);
        if (d < kCrustaceanAlarmReach_m) alarm = std::max(alarm, 1.0f - d / kCrustaceanAlarmReach_m);
    }
    return alarm;
}

bool place_crustacean(const FaunaWorld& w, const CoralReefFeature& f, size_t i, float time,
                      const std::vector<Vec3>& swimmers, BenthicCrustaceanInstance& c) {
    // The list index is mixed in beside the feature id, so unlike the clams, octopuses and
    // seahorses, this animal's kind and path change if its coral moves to another place in the
    // list.
    const uint32_t g = mix32(static_cast<uint32_t>(f.id) * kCrustaceanHashStep + static_cast<uint32_t>(i));
    const bool shrimp = (g & kCrustaceanKindMask) == 0;
    const float fi = static_cast<float>(i);
    const float o = reef_unit16(g) * kTwoPi;
    // Signed distance along the path, up to 0.85 m either way. Crabs pace faster than shrimps, at
    // 1.55 against 0.85 radians a second.
    const float l = 0.85f * sin_f(1.7f * fi + (shrimp ? 0.85f : 1.55f) * time);
    const float so = sin_f(o), co = cos_f(o);
    // The path is a straight line touching a 1.15 m circle round the coral: (co, so) points
    // outward and (-so, co) runs along the line. The animal is therefore 1.15 m from the coral at
    // mid-path and about 1.43 m at either end, and never walks through its centre.
    const float x = f.position.x + kCrustaceanRing_m * co - l * so;
    const float z = f.position.z + kCrustaceanRing_m * so + l * co;
    FloorSpot spot;
    // Floor and depth are tested at the moving point each frame, so the animal follows the ground.
    // If its path runs into water shallower than 1.15 m it is left out for that time, and the ids
    // after it move down by one.
    if (!floor_spot(w, x, z, kCrustaceanMinDepth_m, spot)) return false;
    c.position = Vec3{x, spot.floor + kCrustaceanLift_m, z};
    c.alarm = crustacean_alarm(swimmers, c.position);
    const float u = reef_unit16(g >> 8);
    c.kind = shrimp ? kCrustaceanShrimp : kCrustaceanCrab;
    c.rotation = yaw_quat(shrimp ? o + 0.5f * kPi : o);
    c.size = shrimp ? 0.95f + 0.3f * u : 0.85f + 0.35f * u;
    c.shell_colour = shrimp ? kShrimpShell : kCrabShell;
    c.limb_colour = shrimp ? kShrimpLimbs : kCrabLimbs;
    c.gait_phase = 8.5f * time + 1.3f * fi;
    return true;
}

// ---- Seahorses ----
constexpr size_t kSeahorseStride = 1;  // every feature is looked at
constexpr uint32_t kSeahorseHashBase = 71u, kSeahorseHashStep = 0x9E3779B9u;
constexpr size_t kSeahorseAnyKindPeriod = 4;
constexpr float kSeahorseRing_m = 0.48f;
constexpr Vec3 kSeahorseGold{0.96f, 0.72f, 0.22f}, kSeahorseCoral{0.92f, 0.44f, 0.34f};
constexpr uint32_t kSeahorseGoldBit = 1u << 1;

// Branching corals and sea fans always carry a seahorse. Other kinds do so only at every fourth
// list index, which leaves some seahorses on reefs without those two kinds.
bool seahorse_perch(const CoralReefFeature& f, size_t i) {
    return f.kind == kCoralBranching || f.kind == kCoralSeaFan || i % kSeahorseAnyKindPeriod == 0;
}

bool place_seahorse(const CoralReefFeature& f, size_t i, float time, SeahorseInstance& s) {
    if (!seahorse_perch(f, i)) return false;
    const uint32_t h = mix32(kSeahorseHashBase + static_cast<uint32_t>(f.id) * kSeahorseHashStep);
    const float fi = static_cast<float>(i);
    const float m = reef_unit16(h) * kTwoPi;
    // Placed from the coral's own position and scale, with no water or floor query: 0.48 m to the
    // side and 0.52 of the coral's scale up. Height and pitch share the rate 1.95 but not the
    // phase, so the nodding and the bobbing don't coincide.
    s.position = Vec3{f.position.x + 0.06f * cos_f(1.35f * time + fi) + kSeahorseRing_m * cos_f(m),
                      f.position.y + 0.08f * sin_f(1.95f * time + 1.4f * fi) + 0.52f * f.scale,
                      f.position.z + kSeahorseRing_m * sin_f(m)};
    s.rotation = yaw_quat(m + 0.35f * sin_f(0.8f * time + fi)) * pitch_quat(0.08f * sin_f(1.95f * time + fi));
    s.size = 0.88f + 0.34f * reef_unit16(h >> 8);
    s.body_colour = (h & kSeahorseGoldBit) != 0 ? kSeahorseGold : kSeahorseCoral;
    s.fin_phase = 18.0f * time + 2.1f * fi;
    s.tail_curl = 0.68f + 0.22f * sin_f(1.1f * time + fi);
    return true;
}


// The common walk of the coral-anchored animals: empty out, stop outside
// the sea or for a non-finite clock or camera, fetch the coral round the
// camera, reserve the cap, then visit every stride-th feature while out
// holds fewer than the cap. place(feature, index, animal) fills one animal
// and says whether it stands; its id is its place in the list.
struct ReefWalk {
    ArenaId arena;
    IslandBiome biome;
    uint64_t seed;
    float time;
    Vec3 camera;
    GraphicsTier tier;
    bool coral_vr;  // the coral list's VR flag
    float radius;
    size_t cap;
    size_t stride;
};

template <class Instance, class Place>
void walk_reef(const ReefWalk& q, std::vector<Instance>& out, Place place) {
    // Cleared before the early return, so a caller never sees the animals of an earlier frame. A
    // cap of 0 returns before the coral is generated, which saves that work at the tiers that show
    // none.
    out.clear();
    if (q.cap == 0 || !inputs_usable(q.arena, q.time, q.camera)) return;
    std::vector<CoralReefFeature>& features = coral_scratch();
    generate_coral_reef_clusters(q.arena, q.biome, q.seed, q.camera, q.radius, q.tier, q.coral_vr, features);
    out.reserve(q.cap);
    // The cap counts animals that were placed, not features visited: a refused feature uses up
    // neither a place nor an id. With stride 5 the octopuses look at features 0, 5, 10 and so on,
    // until the cap or the end of the list.
    for (size_t i = 0; i < features.size() && out.size() < q.cap; i += q.stride) {
        Instance a;
        if (!place(features[i], i, a)) continue;
        a.id = static_cast<uint16_t>(out.size() + 1);
        out.push_back(a);
    }
}

bool place_bivalve(const FaunaWorld& w, const CoralReefFeature& f, size_t i, float time,
                   const std::vector<Vec3>& swimmers, ReefBivalveInstance& c) {
    const uint32_t h = mix32(kBivalveHashBase + static_cast<uint32_t>(f.id) * kBivalveHashStep);
    const float a = reef_unit16(h) * kTwoPi;
    FloorSpot spot;
    if (!floor_spot(w, f.position.x + kBivalveOffset_m * cos_f(a), f.position.z + kBivalveOffset_m * sin_f(a),
                    kBivalveMinDepth_m, spot))
        return false;
    // Distance is taken from the same lifted hinge point that make_bivalve uses as the position,
    // so the two must keep the same lift.
    const float d = nearest_swimmer(swimmers, Vec3{spot.x, spot.floor + kBivalveLift_m, spot.z}).distance;
    c = make_bivalve(h, i, spot, time, d);
    return true;
}

bool place_octopus(const FaunaWorld& w, const CoralReefFeature& f, size_t i, float time,
                   const std::vector<Vec3>& swimmers, ReefOctopusInstance& o) {
    const uint32_t h = mix32(kOctopusHashBase + static_cast<uint32_t>(f.id) * kOctopusHashStep);
    FloorSpot spot;
    // The den has a fixed offset, about 0.43 m from the coral's centre. The test applies to the
    // den alone; the flight point is steered and clamped separately.
    if (!floor_spot(w, f.position.x + kDenOffsetX_m, f.position.z + kDenOffsetZ_m, kOctopusMinDepth_m, spot))
        return false;
    const float y0 = spot.floor + kOctopusLift_m;
    const NearestSwimmer s = nearest_swimmer(swimmers, Vec3{spot.x, y0, spot.z});
    const float fi = static_cast<float>(i);
    o.base_colour = kOctopusBase;
    // The coral's colour moved 42 percent of the way to sand. A red part of 0.9 becomes 0.9 +
    // (0.58 - 0.9) * 0.42, about 0.77.
    o.camo_colour = f.base_colour + (kReefSandTone - f.base_colour) * kCamoShare;
    o.size = reef_unit16(h >> 8) * 0.36f + 0.92f;
    o.arm_phase = 3.1f * time + 1.9f * fi;
    // A swimmer at exactly 3.2 m already sets off the flight, with K at its lower bound. With no
    // finite swimmer the distance is 1e6 and the octopus stays calm.
    if (s.distance > kOctopusFleeReach_m)
        octopus_calm(o, h, fi, time, spot.x, y0, spot.z);
    else
        octopus_flee(o, w, s, spot.x, y0, spot.z);
    return true;
}

}  // namespace reef_life
}  // namespace

size_t reef_bivalve_cap(GraphicsTier tier, bool vr_mode) {
    // VR takes the Low column whatever the tier, as do the octopus and jellyfish counts. The
    // crustacean and seahorse caps return 0 in VR instead.
    return reef_life::kBivalveCaps[vr_mode ? 0 : reef_life::tier_index(tier)];
}
size_t reef_octopus_cap(GraphicsTier tier, bool vr_mode) {
    return reef_life::kOctopusCaps[vr_mode ? 0 : reef_life::tier_index(tier)];
}
size_t medusa_jelly_candidates(GraphicsTier tier, bool vr_mode) {
    return reef_life::kJellyCandidates[vr_mode ? 0 : reef_life::tier_index(tier)];
}
size_t benthic_crustacean_cap(GraphicsTier tier, bool vr_mode) {
    return vr_mode ? 0 : reef_life::kCrustaceanCaps[reef_life::tier_index(tier)];
}
size_t reef_seahorse_cap(GraphicsTier tier, bool vr_mode) {
    return vr_mode ? 0 : reef_life::kSeahorseCaps[reef_life::tier_index(tier)];
}

void evaluate_reef_bivalves(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                            const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                            std::vector<ReefBivalveInstance>& out) {
    const reef_life::FaunaWorld w = reef_life::fauna_world(arena, biome, seed);
    const reef_life::ReefWalk q{arena, biome, seed, time, camera, tier, vr_mode, kReefFaunaCoralRadius_m,
                                reef_bivalve_cap(tier, vr_mode), reef_life::kBivalveStride};
    // The callback captures by reference, which holds because walk_reef calls it only before
    // returning.
    reef_life::walk_reef(q, out, [&](const CoralReefFeature& f, size_t i, ReefBivalveInstance& c) {
        return reef_life::place_bivalve(w, f, i, time, swimmers, c);
    });
}

void evaluate_reef_octopuses(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                             const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                             std::vector<ReefOctopusInstance>& out) {
    const reef_life::FaunaWorld w = reef_life::fauna_world(arena, biome, seed);
    const reef_life::ReefWalk q{arena, biome, seed, time, camera, tier, vr_mode, kReefFaunaCoralRadius_m,
                                reef_octopus_cap(tier, vr_mode), reef_life::kOctopusStride};
    reef_life::walk_reef(q, out, [&](const CoralReefFeature& f, size_t i, ReefOctopusInstance& o) {
        return reef_life::place_octopus(w, f, i, time, swimmers, o);
    });
}

void evaluate_medusa_jellyfish(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                               GraphicsTier tier, bool vr_mode, std::vector<MedusaJellyInstance>& out) {
    out.clear();
    if (!reef_life::inputs_usable(arena, time, camera)) return;
    // Low and VR together show no jellyfish, although the candidate count for that pair is 3.
    // Either one alone still tries three.
    if (tier == GraphicsTier::Low && vr_mode) return;
    const size_t n = medusa_jelly_candidates(tier, vr_mode);
    out.reserve(n);
    const reef_life::FaunaWorld w = reef_life::fauna_world(arena, biome, seed);
    for (size_t i = 0; i < n; ++i) {
        MedusaJellyInstance j;
        // floor_seed is passed rather than seed, so the hash never sees a seed of 0.
        if (reef_life::place_jelly(w, w.floor_seed, time, camera, i, n, j)) out.push_back(j);
    }
}

void evaluate_benthic_crustaceans(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                                  std::vector<BenthicCrustaceanInstance>& out) {
    const reef_life::FaunaWorld w = reef_life::fauna_world(arena, biome, seed);
    // The coral list's VR flag can be false here: in VR the cap is 0 and the walk stops before it
    // asks for coral. The seahorses rely on the same rule.
    const reef_life::ReefWalk q{arena, biome, seed, time, camera, tier, false, kCrustaceanCoralRadius_m,
                                benthic_crustacean_cap(tier, vr_mode), reef_life::kCrustaceanStride};
    reef_life::walk_reef(q, out, [&](const CoralReefFeature& f, size_t i, BenthicCrustaceanInstance& c) {
        return reef_life::place_crustacean(w, f, i, time, swimmers, c);
    });
}

void evaluate_reef_seahorses(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                             GraphicsTier tier, bool vr_mode, std::vector<SeahorseInstance>& out) {
    const reef_life::ReefWalk q{arena, biome, seed, time, camera, tier, false, kSeahorseCoralRadius_m,
                                reef_seahorse_cap(tier, vr_mode), reef_life::kSeahorseStride};
    reef_life::walk_reef(q, out, [&](const CoralReefFeature& f, size_t i, SeahorseInstance& s) {
        return reef_life::place_seahorse(f, i, time, s);
    });
}

}  // namespace tw::procgen
