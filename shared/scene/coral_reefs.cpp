/*
 * Scatters coral over the sea floor round a camera, so that the same world grows the same coral
 * whichever way the camera came. The generator walks a square of grid cells row by row, skips
 * those whose centre lies outside the circle, and takes each cell's features from a per-thread
 * cache or grows them from hashes of the seed and the cell's indices. Growing checks the fixed
 * zones, then a noise field, then the water at each jittered point. The camera only selects cells
 * and trims the list to the cap, so nothing that depends on it may enter a cached cell.
 */
#include "shared/scene/coral_reefs.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "shared/base/float_math.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/sunken_wrecks.h"
#include "shared/scene/water_column.h"

namespace tw::procgen {
namespace coral_reefs_detail {
// One cache per thread needs no lock, but the reference must not be handed to another thread.
CoralCellCache& thread_coral_cells() {
    static thread_local CoralCellCache s_cache;
    return s_cache;
}
}  // namespace coral_reefs_detail

namespace {
using coral_reefs_detail::CoralCellCache;

constexpr uint64_t kK1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kK2 = 0xC2B2AE3D27D4EB4Full;
// The two salts keep the cell hash and the noise hash apart, though both start from the same seed.
// Changing either, or the multipliers above, moves the reefs and changes the ids that the fauna
// hash on.
constexpr uint64_t kRowSalt = 0xC07A1213ull;
constexpr uint64_t kNoiseSalt = 0x0BEEF213ull;
constexpr uint32_t kFeatureStep = 0x85EBCA6Bu;
constexpr float kNoiseScale = 0.045f;
// The full width of the shift: a unit value moves a feature at most 2.9 m from its cell's centre,
// which keeps it inside the 7.25 m cell.
constexpr float kJitter_m = 5.8f;
constexpr float kSlopeStep_m = 1.2f;
constexpr float kCoralFloorProbeY = -6.0f;
// Beyond this the cell indices would leave the int range; no coral there.
constexpr float kMaxCameraAbs_m = 1.0e7f;
// Cells kept per thread before the cache starts again (a view at the
// largest radius reads about 1,300).
constexpr size_t kCoralCachedCellsMax = 8192;

struct CoralPalette {
    Vec3 base, tip;
};
constexpr CoralPalette kPalettes[6] = {
    {{0.90f, 0.36f, 0.30f}, {0.98f, 0.78f, 0.52f}}, {{0.86f, 0.66f, 0.22f}, {0.42f, 0.96f, 0.78f}},
    {{0.68f, 0.28f, 0.76f}, {0.96f, 0.56f, 0.92f}}, {{0.18f, 0.68f, 0.72f}, {0.54f, 0.98f, 0.90f}},
    {{0.82f, 0.42f, 0.20f}, {0.98f, 0.84f, 0.38f}}, {{0.42f, 0.74f, 0.32f}, {0.84f, 0.98f, 0.48f}},
};

// A signed index enters a 64-bit product as its 32-bit pattern, zero-extended.
constexpr uint64_t lattice(int32_t i) { return static_cast<uint64_t>(static_cast<uint32_t>(i)); }

// Flat at 0 and 1, so the noise shows no creases along its lattice lines; 0.25 becomes 0.156.
float smooth(float f) { return f * f * (3.0f - 2.0f * f); }

struct CoralWorld {
    ArenaId arena;
    IslandBiome biome;
    IslandBiome water_biome;
    uint64_t seed;
};

bool harbour_arena(ArenaId a) { return a == ArenaId::OpenOcean || a == ArenaId::GraveyardHub; }

// Step 6b: the harbour mouth (and the hub's colosseum shore) carry no coral.
bool coral_free(ArenaId a, float x, float z) {
    if (!harbour_arena(a)) return false;
    if (z >= 60.0f && z <= 92.0f && std::fabs(x) < 16.5f) return true;
    return a == ArenaId::GraveyardHub && z >= 10.0f && z <= 56.0f && x >= -116.0f && x <= -38.0f;
}

bool dense_patch(ArenaId a, float x, float z) {
    if (!harbour_arena(a)) return false;
    return (std::fabs(x) <= 54.0f && z >= 94.0f && z <= 174.0f) || (z >= -46.0f && z <= 20.0f && x >= -158.0f && x <= -96.0f);
}

struct NoiseRow {
    uint64_t z0_key, z1_key;
    float fz;
};

// A corner's value, 0 to 1, from the low 16 bits of its hash. It depends on the corner alone, so
// neighbouring noise squares agree along their shared edge.
float noise_corner(int32_t i, uint64_t S, uint64_t Z) {
    return static_cast<float>(fin64((lattice(i) * kK1) ^ S ^ Z) & 0xFFFFu) / 65535.0f;
}

float coral_noise(const NoiseRow& row, uint64_t S, float x) {
    // A noise square is 1 / 0.045, about 22 m or three coral cells, so coral comes in patches.
    // floor is needed because a cast rounds negative values towards zero: x = 0 gives p = -2.3, x0
    // = -3 and a fraction of 0.7, smoothed to 0.784.
    const float p = x * kNoiseScale - 2.3f;
    const float fl = std::floor(p);
    const int32_t x0 = static_cast<int32_t>(fl);
    const float fx = smooth(p - fl);
    const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    return lerp(lerp(noise_corner(x0, S, row.z0_key), noise_corner(x0 + 1, S, row.z0_key), fx),
                lerp(noise_corner(x0, S, row.z1_key), noise_corner(x0 + 1, S, row.z1_key), fx), row.fz);
}

// Step 6e: one feature from its hash; false when dry or out of depth.
bool coral_feature(const CoralWorld& w, float x, float z, uint32_t A, CoralReefFeature& f) {
    // Everything about the feature derives from C, so the same A always gives the same coral in
    // the same world. f is written only once the water and depth tests have passed.
    const uint32_t C = mix32(A);
    const float px = x + (reef_unit16(C) - 0.5f) * kJitter_m;
    const float pz = z + (reef_unit16(C >> 8) - 0.5f) * kJitter_m;
    const IslandWaterColumn col = sample_island_water_column(w.arena, w.water_biome, 0, Vec3{px, -4.0f, pz}, 0);
    if (!col.in_water) return false;
    const auto floor_at = [&](float qx, float qz, float ref) {
        return ocean_bathymetry_height(w.arena, w.biome, w.seed, qx, qz, ref, nullptr, nullptr);
    };
    const float fy = floor_at(px, pz, kCoralFloorProbeY);
    const float depth = col.surface_y - fy;
    // Written as a negated range so that a NaN depth is refused too.
    if (!(depth >= kCoralMinDepth_m && depth <= kCoralMaxDepth_m)) return false;
    // Differences across 2.4 m in x and z give the slope; on a flat floor both are zero and the
    // coral stands upright. A floor rising 2.4 m over that span gives g.x of about -0.305 and a
    // lean of 0.137 rad, well under the clamp of 0.28.
    const Vec3 g = normalize_or_zero(Vec3{-0.32f * (floor_at(px + kSlopeStep_m, pz, fy) - floor_at(px - kSlopeStep_m, pz, fy)),
                                          2.4f,
                                          -0.32f * (floor_at(px, pz + kSlopeStep_m, fy) - floor_at(px, pz - kSlopeStep_m, fy))});
    const float yaw = reef_unit(C ^ 0x033C07A1u) * kTwoPi;
    const float alpha = std::clamp(-0.45f * g.z, -0.28f, 0.28f), beta = std::clamp(0.45f * g.x, -0.28f, 0.28f);
    // Gives 1 to 32768, which fits 16 bits and is never 0. With only 15 bits of hash, two features
    // can share an id, so it is no unique key.
    f.id = static_cast<uint16_t>((C & 0x7FFFu) + 1u);
    f.kind = static_cast<uint8_t>((C >> 16) % 5u);
    const CoralPalette& pal = kPalettes[(C >> 20) % 6u];
    f.position = {px, fy - 0.04f, pz};
    f.rotation = Quat::from_axis_angle({0, 1, 0}, yaw) * Quat::from_axis_angle({1, 0, 0}, alpha) *
                 Quat::from_axis_angle({0, 0, 1}, beta);
    f.scale = 0.78f + 0.62f * reef_unit(C ^ 0x00991177u);
    f.base_colour = pal.base;
    f.tip_colour = pal.tip;
    f.spin = reef_unit(C ^ 0x00ABCDEFu) * kTwoPi;
    f.water_depth = depth;
    return true;
}

// The features of cell (row hr, column c) centred on (x, z), in their order.
// They depend on the world and the cell alone.
void grow_cell(const CoralWorld& w, const NoiseRow& row, uint64_t S, uint64_t hr, int32_t c, float x, float z,
               std::vector<CoralReefFeature>& cell) {
    // Tested before dense_patch because the two overlap in the hub: the cell centred on (-97.875,
    // 18.125) is in both zones and stays bare there, while in the open ocean it grows densely.
    // Both tests use the cell's centre, before any jitter.
    if (coral_free(w.arena, x, z)) return;
    uint32_t A = static_cast<uint32_t>(fin64((lattice(c) * kK1) ^ hr));
    int n = 0;
    if (dense_patch(w.arena, x, z)) {
        // Two or three tries on a dense patch without asking the noise; elsewhere one or two, and
        // only where the noise is high enough.
        n = 2 + static_cast<int>(A & 1u);
    } else {
        if (coral_noise(row, S, x) < kCoralNoiseFloor) return;
        n = 1 + static_cast<int>((A >> 2) & 1u);
    }
    // Each try gets its own hash by adding the step, with unsigned wrap-around. A refused try is
    // not replaced, so a cell may end up with fewer than n features or none.
    for (int k = 0; k < n; ++k, A += kFeatureStep) {
        CoralReefFeature f;
        if (coral_feature(w, x, z, A, f)) cell.push_back(f);
    }
}

// Each cell's features, kept while the world stays: the frame draws coral
// round a camera that moves a little at a time, and placing a feature
// samples the sea floor five times. Per thread (both programs place coral
// on more than one); cleared when the world changes or past its cap.
CoralCellCache& coral_cell_cache(const CoralWorld& w) {
    CoralCellCache& k = coral_reefs_detail::thread_coral_cells();
    // The size is checked only here, before a walk begins, so a call may run past the cap but
    // never loses cells midway. water_biome needs no comparison because it follows from the arena.
    if (!k.valid || k.arena != w.arena || k.biome != w.biome || k.seed != w.seed || k.cells.size() > kCoralCachedCellsMax) {
        k.cells.clear();
        k.valid = true, k.arena = w.arena, k.biome = w.biome, k.seed = w.seed;
    }
    return k;
}

}  // namespace

size_t coral_feature_cap(GraphicsTier tier, bool vr_mode) {
    // Comes before the tier, so even Ultra gets 32 in VR.
    if (vr_mode) return 32;
    switch (tier) {
        case GraphicsTier::Balanced: return 64;
        case GraphicsTier::High: return 104;
        case GraphicsTier::Ultra: return 148;
        default: return 32;
    }
}

void generate_coral_reef_clusters(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& camera, float radius,
                                  GraphicsTier tier, bool vr_mode, std::vector<CoralReefFeature>& out) {
    out.clear();
    if (!sea_life_arena(arena)) return;
    // A camera that is not a finite point near the world grows nothing.
    if (!(std::fabs(camera.x) <= kMaxCameraAbs_m && std::fabs(camera.z) <= kMaxCameraAbs_m)) return;
    const size_t cap = coral_feature_cap(tier, vr_mode);
    out.reserve(cap);
    // std::clamp would hand a NaN on to the integer casts below, where the result is undefined, so
    // it becomes the smallest radius.
    const float R = std::isnan(radius) ? kCoralMinRadius_m : std::clamp(radius, kCoralMinRadius_m, kCoralMaxRadius_m);
    const CoralWorld w{arena, biome, arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord,
                       seed != 0 ? seed : kSunkenWreckDefaultSeed};
    const uint64_t S = w.seed ^ kNoiseSalt;
    CoralCellCache& cache = coral_cell_cache(w);
    // The bounds are a little generous and the circle test trims them: camera.z = 0 with R = 18
    // gives rows -3 to 3, of which the outermost, centred at -18.125 and 25.375, are then skipped.
    const int32_t r0 = static_cast<int32_t>(std::floor((camera.z - R) / kCoralCell_m));
    const int32_t r1 = static_cast<int32_t>(std::ceil((camera.z + R) / kCoralCell_m));
    const int32_t c0 = static_cast<int32_t>(std::floor((camera.x - R) / kCoralCell_m));
    const int32_t c1 = static_cast<int32_t>(std::ceil((camera.x + R) / kCoralCell_m));
    for (int32_t r = r0; r <= r1; ++r) {
        const float z = (static_cast<float>(r) + 0.5f) * kCoralCell_m;
        const uint64_t hr = w.seed ^ (lattice(r) * kK2) ^ kRowSalt;
        const float q = z * kNoiseScale + 6.1f, qf = std::floor(q);
        const int32_t z0 = static_cast<int32_t>(qf);
        // z is the same for the whole row, so its half of the noise lookup is worked out once.
        const NoiseRow row{lattice(z0) * kK2, lattice(z0 + 1) * kK2, smooth(q - qf)};
        for (int32_t c = c0; c <= c1; ++c) {
            const float x = (static_cast<float>(c) + 0.5f) * kCoralCell_m;
            const float dx = x - camera.x, dz = z - camera.z;
            // Measured to the cell's centre, so a cell's features come and go together.
            if (dx * dx + dz * dz > R * R) continue;
            // lattice zero-extends the column, so column -1 fills only the low 32 bits and cannot
            // spill into the row's half of the key.
            const auto [it, fresh] = cache.cells.try_emplace((lattice(r) << 32) | lattice(c));
            // A bare cell stays in the cache as an empty list, so it is not tried again on the
            // next frame either.
            if (fresh) {
                grow_cell(w, row, S, hr, c, x, z, it->second);
                cache.placed += it->second.size();
            }
            out.insert(out.end(), it->second.begin(), it->second.end());
        }
    }
    if (out.size() > cap) {
        // Puts the cap nearest features in front, by distance in all three axes, without sorting
        // them, and resize drops the rest. It needs cap to be within the list, which the test
        // above ensures. The scan order is lost here, but equal input still gives equal output.
        std::nth_element(out.begin(), out.begin() + static_cast<ptrdiff_t>(cap), out.end(),
                         [&](const CoralReefFeature& a, const CoralReefFeature& b) {
                             return length_sq(a.position - camera) < length_sq(b.position - camera);
                         });
        out.resize(cap);
    }
}

}  // namespace tw::procgen
