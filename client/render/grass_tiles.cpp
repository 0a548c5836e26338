/*
 * Grows grass around the camera in two stages: update_patch gathers anchor points from cached
 * world tiles, then expand_frustum_grass_blades turns the visible anchors into single blades.
 * Anchors come from hashes of the world seed and a lattice cell, so a tile that was evicted and
 * rebuilt gives the same grass again. The stages are joined by the anchors and meta vectors, which
 * must stay parallel, index for index. Seeds and thinning keys travel through float fields as raw
 * bits and must be converted back before use. The tile cache belongs to one key of arena, seed,
 * biome, tier and VR flag, and is emptied when that changes. Choosing the trample spheres is a
 * separate step that shares no state with the others.
 */
#include "client/render/grass_tiles.h"

#include "client/render/ground_grid.h"
#include "client/render/road_pavers.h"
#include "shared/base/hashing.h"
#include "shared/ecology/living_flora.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace tw {
namespace {

// This is the point where eviction starts, not a hard cap: only tiles well away from the camera
// are removed, so the cache may stay above it.
constexpr int kMaxCachedTiles = 360;
// Disk radius of an anchor with no road close by. It exceeds the 0.54 and 0.44 spreads in the tier
// table, so the disk test in expand_frustum_grass_blades rejects no blade of such an anchor.
constexpr float kIslandDisk_m = 0.56f;
constexpr float kTrampleNear_m2 = 12.25f;  // 3.5 m around the player
constexpr float kDisturbReach_m = 3.0f;
constexpr int kMaxBladesPerAnchor = 48;
constexpr float kMaxSlopeNy = 0.7880108f;  // 38 degrees

uint32_t low32(uint64_t v) { return static_cast<uint32_t>(v); }
// An anchor's look and its blades' seed mix the column as a whole signed
// number (a column left of the origin carries its sign into the high bits),
// where the row and position hashes take it as 32 bits.
uint64_t grass_column_mul(int v, uint64_t prime) { return static_cast<uint64_t>(static_cast<int64_t>(v)) * prime; }
// Only the low byte counts, so callers shift the hash to choose a byte. Both ends are reachable: 0
// gives 0 and 255 gives exactly 1.
float unit8(uint32_t v) { return static_cast<float>(v & 0xFFu) / 255.0f; }

// Both coordinates pass through uint32_t first; otherwise a negative z would sign-extend over the
// half that holds x. Tile (-1, 2) becomes 0xFFFFFFFF00000002. The eviction loop in update_patch
// unpacks this layout and must change with it.
uint64_t tile_key(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint64_t>(static_cast<uint32_t>(z));
}

float plan_dist(float x, float z, const Vec3& p) { return std::hypot(x - p.x, z - p.z); }

// Recent felled stumps (remnants of kind 1) keep grass off for a while.
bool recently_disturbed(const LivingFloraSim* flora, uint32_t now_tick, float x, float z) {
    if (flora == nullptr) return false;
    constexpr uint8_t kFelledStump = 1;
    // The stump's age in ticks is multiplied by time_scale before it is compared with this window.
    // At a scale of 1 without fast growth, a stump stops blocking grass once it is 3600 ticks old.
    const float window = flora->fast_growth != 0 ? 1350.0f : 3600.0f;
    for (const FloraRemnant& r : flora->remnants) {
        if (r.kind != kFelledStump) continue;
        // The first comparison guards the unsigned subtraction: a stump stamped at or after
        // now_tick would wrap to a huge age and be taken for an old one. Such a stump counts as
        // fresh instead.
        if (r.created_time < now_tick &&
            static_cast<float>(now_tick - r.created_time) * flora->time_scale >= window)
            continue;
        if (plan_dist(x, z, r.position) <= kDisturbReach_m) return true;
    }
    return false;
}

}  // namespace

// Height of the ground as the split grid interpolates it between sampled vertices, which can
// differ from the smooth height function. Grass is placed on this height so that it doesn't float
// above or sink into the drawn surface. The hub and HomeFjord share the starter island's vertices.
float rendered_ground_height(ArenaId arena, uint64_t w, IslandBiome biome, float x, float z) {
    if (arena == ArenaId::GraveyardHub || biome == IslandBiome::HomeFjord)
        return split_grid_ground_height(x, z, [](float u, float v) { return sample_starter_vertex_height(u, v); });
    return split_grid_ground_height(x, z, [&](float u, float v) { return sample_island_height(w, biome, u, v); });
}

// Copies the bits through memcpy, since reading them through a cast pointer would be undefined
// behaviour. The result may be a NaN, so it must only be stored and turned back with
// u32_from_float, not compared or used in arithmetic.
float u32_in_float(uint32_t v) {
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}
uint32_t u32_from_float(float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// A tier not listed, or VR, gets the default limits. The callers treat a zero budget as no grass.
GrassTierLimits grass_tier_limits(GraphicsTier tier, bool vr_mode) {
    if (vr_mode) return {};
    switch (tier) {
        case GraphicsTier::Balanced: return {4096, 28.0f, 26000, 45.0f, 1.0f, 8.5f, 0.54f};
        case GraphicsTier::High: return {12288, 42.0f, 54000, 55.0f, 1.5f, 12.0f, 0.54f};
        case GraphicsTier::Ultra: return {22528, 44.0f, 54000, 55.0f, 1.5f, 12.0f, 0.44f};
        default: return {};
    }
}

// Spacing that fits the anchor budget to 65 percent of the patch disc, giving about 1.5 lattice
// cells per budgeted anchor. The surplus makes up for cells on roads, water or slopes, and
// update_patch thins what is left over. For example, 12288 anchors in a 42 m radius give about
// 0.54 m. A zero budget returns early, before the division.
float grass_anchor_spacing(const GrassTierLimits& l) {
    if (l.anchor_budget <= 0) return 0.9f;
    return std::clamp(std::sqrt(l.patch_radius * l.patch_radius * kPi * 0.65f / static_cast<float>(l.anchor_budget)),
                      0.34f, 0.9f);
}

// A seed of zero means none was given. The hub then uses its own constant, and each biome gets a
// distinct fixed value, so the grass still repeats from run to run.
uint64_t grass_world_seed(ArenaId arena, uint64_t seed, IslandBiome biome) {
    if (seed != 0) return seed;
    if (arena == ArenaId::GraveyardHub) return kHubWorldSeed;
    return static_cast<uint64_t>(static_cast<uint8_t>(biome)) * 977u + 0x7E860001ull;
}

// Offsets of unit-disc points, each with its radius as the third value. The square root spreads
// points evenly by area instead of crowding the centre, and the constant angle step keeps
// neighbours in the list apart. Entry 0 has radius sqrt(0.309), about 0.56. call_once makes the
// first use from several threads build the table just once.
const std::array<std::array<float, 3>, 64>& grass_disk_lut() {
    static std::array<std::array<float, 3>, 64> lut;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int k = 0; k < 64; ++k) {
            const float g = (static_cast<float>(k) + 0.5f) * 0.618034f;
            const float r = std::sqrt(g - std::floor(g));
            const float a = 2.39996f * static_cast<float>(k);
            lut[static_cast<size_t>(k)] = {std::cos(a) * r, std::sin(a) * r, r};
        }
    });
    return lut;
}

// On paving, grass is blocked where wear is below 0.22 or a raised stone covers the point, so it
// can grow only in worn gaps between stones. Off the paving, the road or plaza weight decides.
bool is_starter_road_blocking_grass(float x, float z) {
    const RoadPaverSite site = evaluate_starter_road_paver_site(x, z);
    if (site.on_paving != 0) return site.wear < 0.22f || is_point_covered_by_3d_road_stone(x, z, -1.0f);
    return starter_island_road_or_plaza_weight(x, z) > 0.02f;
}

// Tells whether grass may grow at a hub point. The height and normal outputs are written only on
// success, so a caller must not read them after false. Cheap bounds come first, and the terrain is
// sampled only for points that pass every shape test.
bool is_grass_eligible_graveyard_point(float x, float z, float& height, Vec3* normal) {
    const auto in_box = [&](float x0, float x1, float z0, float z1) { return x >= x0 && x <= x1 && z >= z0 && z <= z1; };
    const auto sq = [](float v) { return v * v; };
    if (std::fabs(x) > 186.0f || z > 216.0f || z < -216.0f) return false;
    if (is_in_highland_tarn_or_stream(x, z, 1.5f)) return false;
    if (in_box(-14.8f, 2.8f, 29.2f, 46.8f) || in_box(-126.8f, -109.2f, 15.2f, 52.8f)) return false;
    if (is_starter_road_blocking_grass(x, z)) return false;
    // Ellipse test: each offset is divided by its half axis, so a sum of 1 or less is inside. This
    // one is centred on (68, 24) with half axes 37.5 and 25.7.
    if (sq((x - 68.0f) / 37.5f) + sq((z - 24.0f) / 25.7f) <= 1.0f) return false;
    // Clamping x to 46..90 gives the nearest point of a segment at z 55.5, so the next test
    // excludes a capsule with rounded ends rather than a box.
    const float cx = std::clamp(x, 46.0f, 90.0f);
    if (std::hypot(x - cx, z - 55.5f) <= 6.5f || std::hypot(x - 16.0f, z - 4.0f) <= 16.0f ||
        std::hypot(x + 6.0f, z - 38.0f) <= 5.5f)
        return false;
    if ((std::fabs(x + 72.0f) < 4.4f && std::fabs(z + 9.5f) < 4.6f) || std::hypot(x + 86.0f, z + 24.0f) <= 3.6f) return false;
    if (in_box(7.2f, 24.8f, -9.5f, -4.8f)) return false;
    // An ellipse whose centre line bends with x through the cosine, by up to 1.4 m either way.
    if (sq((x + 2.0f) / 30.5f) + sq((z - 58.0f - 1.4f * std::cos(0.055f * (x + 2.0f))) / 11.1f) <= 1.0f) return false;
    if (in_box(-26.0f, 24.0f, 64.0f, 90.0f)) return false;
    const Vec3 n = sample_starter_island_normal(x, z);
    const float h = sample_starter_island_height(x, z);
    // The normal's y is the cosine of the slope, so 0.829 rejects ground steeper than about 34
    // degrees.
    if (n.y < 0.829f || h <= 1.62f || h > 37.5f) return false;
    height = h;
    if (normal != nullptr) *normal = n;
    return true;
}

// Fills one tile with its anchors. The result depends only on the arguments and the terrain
// functions, so A, B and row must belong to the same biome as w for cached tiles to agree with
// their neighbours.
void build_grass_world_tile(ArenaId arena, uint64_t w, IslandBiome biome, const IslandBiomeConfig& row, const Vec3& A,
                            const Vec3& B, float s, int tile_x, int tile_z, std::vector<GrassTileCandidate>& out) {
    out.clear();
    const bool hub = arena == ArenaId::GraveyardHub;
    const float x_lo = kGrassTile_m * static_cast<float>(tile_x), z_lo = kGrassTile_m * static_cast<float>(tile_z);
    // One extra row and column on each side guards against rounding at the tile edge; points
    // outside the tile are dropped after jittering.
    const int r0 = static_cast<int>(std::floor(z_lo / s)) - 1, r1 = static_cast<int>(std::ceil((z_lo + kGrassTile_m) / s)) + 1;
    const int c0 = static_cast<int>(std::floor(x_lo / s)) - 1, c1 = static_cast<int>(std::ceil((x_lo + kGrassTile_m) / s)) + 1;
    // Halving, flooring and doubling again later rounds trail_start_z down to an even number: 51
    // gives 25, and the blocked box then runs from z 33.2 to 54.8.
    const float W = std::floor(row.trail_start_z / 2.0f);
    const auto h_at = [&](float x, float z) {
        return biome == IslandBiome::HomeFjord ? sample_starter_island_height(x, z) : sample_island_height(w, biome, x, z);
    };
    for (int r = r0; r <= r1; ++r) {
        const uint64_t t = w ^ u32_lattice_mul(r, detail::kXxPrime2);
        const uint64_t seed_a = w ^ u32_lattice_mul(5 * r + 31, detail::kXxPrime2) ^ 0x98B12345ull;
        const uint64_t seed_b = w ^ u32_lattice_mul(7 * r + 19, detail::kXxPrime2) ^ 0x51A7F331ull;
        for (int c = c0; c <= c1; ++c) {
            const uint64_t p = t ^ u32_lattice_mul(c, detail::kXxPrime1);
            const uint32_t h = low32(detail::splitmix64_mix(p ^ 0x98B67A55ull));
            // The jitter moves a point at most 0.46 of a cell from the centre, so it stays in its
            // own cell and neighbours can't coincide. Separate hash bytes serve x and z, and the
            // upper 16 bits give the yaw.
            const float z = (static_cast<float>(r) + 0.5f) * s + (unit8(h >> 8) - 0.5f) * 0.92f * s;
            const float x = (static_cast<float>(c) + 0.5f) * s + (unit8(h) - 0.5f) * 0.92f * s;
            // The bounds are half open, so a point exactly on a shared edge belongs to one tile
            // only and is neither doubled nor lost.
            if (x < x_lo || x >= x_lo + kGrassTile_m || z < z_lo || z >= z_lo + kGrassTile_m) continue;
            float ground = 0.0f, disk = kIslandDisk_m;
            Vec3 n{0, 1, 0};
            if (hub) {
                if (!is_grass_eligible_graveyard_point(x, z, ground, &n)) continue;
                // Probes eight directions on growing rings for road. The first blocked ring
                // shrinks the blade disk to a radius inside it: a hit at 0.3 m leaves 0.16 m, so
                // blades stop short of the paving. The equality tests below hold because d takes
                // exactly these literals.
                for (const float d : {0.16f, 0.3f, 0.46f}) {
                    bool blocked = false;
                    for (int k = 0; k < 8 && !blocked; ++k) {
                        const float a = 0.7853982f * static_cast<float>(k);
                        blocked = is_starter_road_blocking_grass(x + d * std::cos(a), z + d * std::sin(a));
                    }
                    if (blocked) {
                        disk = d == 0.16f ? 0.06f : d == 0.3f ? 0.16f : 0.3f;
                        break;
                    }
                }
            } else {
                if (std::hypot(x, z) > row.radius + 4.0f) continue;
                if (plan_dist(x, z, A) <= 5.8f) continue;
                if (std::fabs(x) <= 8.8f && z >= 2.0f * W - 16.8f && z <= 2.0f * W + 4.8f) continue;
                const float hc = h_at(x, z);
                if (biome != IslandBiome::HomeFjord && (plan_dist(x, z, B) <= 10.0f || hc < 1.53f)) continue;
                // Normal from central differences: 1.7 is the full distance between the two
                // samples on each axis. A rise of 1.7 m along x gives (-1.7, 1.7, 0), whose
                // normalized y of 0.71 is below the slope limit and is rejected.
                n = normalize_or_zero({h_at(x - 0.85f, z) - h_at(x + 0.85f, z), 1.7f, h_at(x, z - 0.85f) - h_at(x, z + 0.85f)});
                if (n.y < kMaxSlopeNy) continue;
                // Outside HomeFjord the height has already passed the stricter 1.53 limit, so the
                // 1.35 floor decides only for HomeFjord.
                if (island_trail_path_weight(biome, x, z) > 0.45f || hc < 1.35f) continue;
                // The tests above use the smooth height, but the anchor stands on the rendered
                // one, so the low-ground limit is checked again for that value.
                ground = rendered_ground_height(arena, w, biome, x, z);
                if (biome != IslandBiome::HomeFjord && ground < 1.4f) continue;
            }
            // A second hash, independent of the position hash, supplies the look: one byte each
            // for height, width, variation and phase.
            const uint32_t S = low32(detail::splitmix64_mix(seed_a ^ grass_column_mul(3 * c + 17, detail::kXxPrime1)));
            GrassTileCandidate g;
            g.x = x;
            g.z = z;
            // Sinks the anchor 2 cm into the ground. The blade expansion adds the same 0.02 back,
            // so the two values must change together.
            g.y = ground - 0.02f;
            g.yaw = static_cast<float>(h >> 16) / 65535.0f * kTwoPi;
            // High western hub ground gets short grass of 0.18 to 0.28; elsewhere it is 0.45 to
            // 0.75. The expansion tells the two apart by a 0.32 threshold, so neither range may
            // cross it.
            const bool highland = hub && x <= -48.0f && z >= -46.0f && z <= 8.0f && ground >= 32.5f;
            g.height = highland ? 0.18f + 0.1f * unit8(S) : 0.45f + 0.3f * unit8(S);
            g.width = 0.042f + 0.024f * unit8(S >> 8);
            g.variation = unit8(S >> 16);
            g.phase = static_cast<float>(S >> 24) / 255.0f * kTwoPi;
            // Turns the normal into height gained per metre along x and z: a normal of (-0.6, 0.8,
            // 0) gives slope_x 0.75. The floor of 0.35 bounds the quotient.
            g.slope_x = -n.x / std::max(n.y, 0.35f);
            g.slope_z = -n.z / std::max(n.y, 0.35f);
            g.disk_radius = disk;
            g.blade_seed = u32_in_float(low32(detail::splitmix64_mix(grass_column_mul(11 * c + 5, detail::kXxPrime1) ^ seed_b)));
            // The key belongs to the lattice cell, so an anchor keeps its rank in the thinning
            // whichever tiles are loaded.
            g.thin_key = u32_in_float(low32(detail::splitmix64_mix(p ^ 0xA55A98B1ull)));
            out.push_back(g);
        }
    }
}

// Rebuilds the anchor list around the camera and returns whether every tile it needs was
// available. On false the lists hold a partial patch, and further calls fill in the rest.
// max_new_tiles limits the tiles built per call; a value below 1 builds them all.
bool GrassTileCache::update_patch(ArenaId arena, uint64_t seed, IslandBiome biome, const Vec3& camera,
                                  GraphicsTier tier, bool vr_mode, std::vector<GpuGrassInstance>& anchors,
                                  int max_new_tiles, std::vector<GrassAnchorMeta>* meta) {
    anchors.clear();
    if (meta != nullptr) meta->clear();
    const GrassTierLimits lim = grass_tier_limits(tier, vr_mode);
    if (!world_point_in_reach(camera)) return true;  // a camera off the world grows nothing this call
    if (lim.anchor_budget == 0 || (arena != ArenaId::GraveyardHub && arena != ArenaId::BiomeIsland)) {
        tiles_.clear();
        key_.arena = arena;
        return true;
    }
    const Key key{arena, seed, biome, tier, vr_mode};
    // Tier and VR flag are part of the key because they set the anchor spacing; tiles built on two
    // different lattices would not fit together.
    if (!keyed_ || !(key == key_)) {
        tiles_.clear();
        key_ = key;
        keyed_ = true;
    }
    const uint64_t w = grass_world_seed(arena, seed, biome);
    const IslandBiomeConfig& row = island_biome_config(biome);
    Vec3 A{-6.0f, 13.6f, 38.0f}, B{0.0f, 0.05f, -40.5f};
    if (biome != IslandBiome::HomeFjord) {
        A = {0.0f, sample_island_height(w, biome, 0.0f, row.trail_start_z), row.trail_start_z};
        B = {0.0f, 0.65f, row.trail_end_z};
    }
    const float s = grass_anchor_spacing(lim);
    const float R = lim.patch_radius;
    // Snapping the centre to 2 m steps leaves the patch unchanged until the camera crosses a step.
    // A camera x of 5.1 gives 6.
    const float cx = std::round(camera.x / 2.0f) * 2.0f, cz = std::round(camera.z / 2.0f) * 2.0f;
    patch_.clear();
    missing_.clear();
    const auto take = [&](const GrassTile& t) {
        for (const GrassTileCandidate& g : t.candidates)
            if ((g.x - cx) * (g.x - cx) + (g.z - cz) * (g.z - cz) <= R * R) patch_.push_back(g);
    };
    const int tx0 = static_cast<int>(std::floor((cx - R) / kGrassTile_m)), tx1 = static_cast<int>(std::floor((cx + R) / kGrassTile_m));
    const int tz0 = static_cast<int>(std::floor((cz - R) / kGrassTile_m)), tz1 = static_cast<int>(std::floor((cz + R) / kGrassTile_m));
    for (int tz = tz0; tz <= tz1; ++tz) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const float x0 = kGrassTile_m * static_cast<float>(tx), z0 = kGrassTile_m * static_cast<float>(tz);
            // Clamping the centre to the tile gives the tile's nearest point, so d2 is 0 when the
            // centre lies inside, and tiles that only touch the circle's bounding square are
            // skipped.
            const float nx = std::clamp(cx, x0, x0 + kGrassTile_m) - cx, nz = std::clamp(cz, z0, z0 + kGrassTile_m) - cz;
            const float d2 = nx * nx + nz * nz;
            if (d2 > R * R) continue;
            const auto it = tiles_.find(tile_key(tx, tz));
            if (it != tiles_.end()) take(it->second);
            else missing_.push_back({tx, tz, d2});
        }
    }
    // Nearest tiles are built first, so a limited budget fills the ground by the camera before the
    // edge. The tie-break on z and x makes the order repeatable.
    std::sort(missing_.begin(), missing_.end(), [](const MissingTile& a, const MissingTile& b) {
        if (a.dist_sq != b.dist_sq) return a.dist_sq < b.dist_sq;
        return a.z != b.z ? a.z < b.z : a.x < b.x;
    });
    const size_t build = max_new_tiles < 1 ? missing_.size() : std::min(missing_.size(), static_cast<size_t>(max_new_tiles));
    for (size_t i = 0; i < build; ++i) {
        GrassTile& t = tiles_[tile_key(missing_[i].x, missing_[i].z)];
        build_grass_world_tile(arena, w, biome, row, A, B, s, missing_[i].x, missing_[i].z, t.candidates);
        ++tiles_built_;
        take(t);
    }
    const bool complete = build == missing_.size();
    if (tiles_.size() > static_cast<size_t>(kMaxCachedTiles)) {
        const int ctx = static_cast<int>(std::floor(cx / kGrassTile_m)), ctz = static_cast<int>(std::floor(cz / kGrassTile_m));
        // The kept square reaches past the tiles the patch can touch, so eviction doesn't remove
        // tiles used in this call, and small camera moves find theirs still cached.
        const int keep = static_cast<int>(std::ceil(R / kGrassTile_m)) + 3;
        for (auto it = tiles_.begin(); it != tiles_.end();) {
            // Narrowing each half to uint32_t and then to int32_t restores the sign of negative
            // tile coordinates.
            const int x = static_cast<int32_t>(static_cast<uint32_t>(it->first >> 32));
            const int z = static_cast<int32_t>(static_cast<uint32_t>(it->first));
            if (std::abs(x - ctx) > keep || std::abs(z - ctz) > keep) it = tiles_.erase(it);
            else ++it;
        }
    }
    // Keeps the anchors with the lowest keys, which thins the whole patch evenly instead of
    // cutting off its edge. As the keys are hashes tied to the cell, mostly the same anchors
    // survive when the camera moves. The size test also ensures the nth_element position lies
    // inside the vector.
    if (patch_.size() > static_cast<size_t>(lim.anchor_budget)) {
        const auto by_key = [](const GrassTileCandidate& a, const GrassTileCandidate& b) {
            // The keys are compared as integers; as floats, some bit patterns would be NaN and
            // break the strict ordering the algorithm needs.
            const uint32_t ka = u32_from_float(a.thin_key), kb = u32_from_float(b.thin_key);
            if (ka != kb) return ka < kb;
            return a.x != b.x ? a.x < b.x : a.z < b.z;
        };
        std::nth_element(patch_.begin(), patch_.begin() + lim.anchor_budget, patch_.end(), by_key);
        patch_.resize(static_cast<size_t>(lim.anchor_budget));
    }
    anchors.reserve(patch_.size());
    if (meta != nullptr) meta->reserve(patch_.size());
    for (const GrassTileCandidate& g : patch_) {
        // Anchor and metadata are pushed in the same pass so that index i means the same anchor in
        // both vectors.
        anchors.push_back({{g.x, g.y, g.z, g.yaw}, {g.height, g.width, g.variation, g.phase}});
        if (meta != nullptr) meta->push_back({g.slope_x, g.slope_z, g.disk_radius, g.blade_seed});
    }
    return complete;
}

namespace {

struct VisibleAnchor {
    float dist_sq = 0.0f;
    uint32_t index = 0;
};
// Scratch list kept per thread, so its capacity is reused between calls and parallel calls don't
// share it.
thread_local std::vector<VisibleAnchor> t_visible;

uint32_t anchor_state_from_position(float x, float z) {
    uint32_t H = static_cast<uint32_t>(static_cast<int32_t>(std::round(64.0f * x))) * 73856093u ^
                 static_cast<uint32_t>(static_cast<int32_t>(std::round(64.0f * z))) * 19349663u;
    H ^= H >> 16;
    H *= 0x7FEB352Du;
    uint32_t state = (H ^ (H >> 15)) * 0x846CA68Bu;
    state ^= state >> 16;
    return state;
}

}  // namespace

// Fills blades with up to budget instances, nearest anchors first. Metadata is used only when its
// size equals that of anchors; otherwise slopes are taken as flat and seeds come from the
// position.
void expand_frustum_grass_blades(ArenaId arena, const std::vector<GpuGrassInstance>& anchors,
                                 const std::vector<GrassAnchorMeta>& meta, const Vec3& camera, const Vec3& forward_in,
                                 float cone_cos, const Vec3& player, GraphicsTier tier, bool vr_mode,
                                 float height_scale, std::vector<GpuGrassInstance>& blades,
                                 const LivingFloraSim* flora, uint32_t now_tick, int budget_override) {
    blades.clear();
    const GrassTierLimits lim = grass_tier_limits(tier, false);
    int budget = budget_override;
    // VR disables blades only when no override is given; a zero or positive budget_override wins
    // in both modes.
    if (budget_override < 0) budget = vr_mode ? 0 : lim.blade_budget;
    if (budget <= 0 || anchors.empty() || (arena != ArenaId::GraveyardHub && arena != ArenaId::BiomeIsland)) return;
    if (!world_point_in_reach(camera) || !world_point_in_reach(player)) return;
    const float Rb = lim.blade_radius;
    const float D = lim.disk_spread;
    const Vec3 fwd = length(forward_in) > 1e-6f ? forward_in / length(forward_in) : Vec3{0, 0, -1};
    std::vector<VisibleAnchor>& vis = t_visible;
    vis.clear();
    for (size_t j = 0; j < anchors.size(); ++j) {
        const GpuGrassInstance& a = anchors[j];
        const Vec3 d{a.pos_yaw[0] - camera.x, a.pos_yaw[1] + 0.27f - camera.y, a.pos_yaw[2] - camera.z};
        const float q = (a.pos_yaw[0] - player.x) * (a.pos_yaw[0] - player.x) + (a.pos_yaw[2] - player.z) * (a.pos_yaw[2] - player.z);
        const float d2 = length_sq(d);
        // Anchors within 3.5 m of the player are kept whatever the view direction or distance,
        // since the player may be away from the camera.
        bool visible = q <= kTrampleNear_m2;
        if (!visible && d2 <= Rb * Rb) {
            const float dl = std::sqrt(d2);
            // The 1.45 m allowance widens the view cone near its tip so that side grass doesn't
            // pop. With cone_cos 0.5, an anchor 2 m straight to the side passes (1.45 against
            // 1.0), but one at 4 m fails (1.45 against 2.0).
            visible = dl <= 1.5f || dot(fwd, d) + 1.45f >= dl * cone_cos;
        }
        if (visible) vis.push_back({d2, static_cast<uint32_t>(j)});
    }
    // Sorting by distance means that when the budget runs out, the farthest anchors lose their
    // blades. The index settles ties so the order is stable between frames.
    std::sort(vis.begin(), vis.end(), [](const VisibleAnchor& a, const VisibleAnchor& b) {
        return a.dist_sq != b.dist_sq ? a.dist_sq < b.dist_sq : a.index < b.index;
    });
    const bool with_meta = meta.size() == anchors.size();
    const auto& lut = grass_disk_lut();
    blades.reserve(std::min<size_t>(static_cast<size_t>(budget), vis.size() * kMaxBladesPerAnchor));
    for (const VisibleAnchor& va : vis) {
        if (blades.size() >= static_cast<size_t>(budget)) break;
        const GpuGrassInstance& a = anchors[va.index];
        const float ax = a.pos_yaw[0], ay = a.pos_yaw[1], az = a.pos_yaw[2], yaw = a.pos_yaw[3];
        float sx = 0.0f, sz = 0.0f, disk = D;
        uint32_t state = 0;
        if (with_meta) {
            const GrassAnchorMeta& m = meta[va.index];
            sx = m.slope_x, sz = m.slope_z, disk = m.disk_radius, state = u32_from_float(m.blade_seed);
        } else {
            state = anchor_state_from_position(ax, az);
        }
        const float u = std::clamp(std::sqrt(va.dist_sq) / std::max(Rb, 1e-4f), 0.0f, 1.0f);
        // Smoothstep of the distance: 0 at the camera, 1 at the blade radius, with no abrupt
        // change at either end.
        const float k = u * u * (3.0f - 2.0f * u);
        // Blades thin out with distance: the bonus is gone at the full radius, where only the base
        // remains. The seed's low 16 bits add a fraction before the floor, so with a base of 1.5
        // about half of the far anchors get two blades and the rest one. The cap of 48 also keeps
        // the index inside the 64-entry table.
        const int n = std::max(1, std::min(kMaxBladesPerAnchor,
                                           static_cast<int>(std::floor(lim.blades_base +
                                                                       lim.blades_bonus * (1.0f - 0.25f * u * u) * (1.0f - k) +
                                                                       static_cast<float>(state & 0xFFFFu) / 65536.0f))));
        // Skips the whole anchor when its root is near a fresh stump; the test inside the loop
        // catches single blades whose offset reaches into that area.
        if (recently_disturbed(flora, now_tick, ax, az)) continue;
        const float ah = a.props[0] <= 0.05f ? 0.32f : a.props[0];
        const bool is_short = ah <= 0.32f;
        const float cy = std::cos(yaw), sy = std::sin(yaw);
        for (int i = 0; i < n && blades.size() < static_cast<size_t>(budget); ++i) {
            const auto& e = lut[static_cast<size_t>(i)];
            // Skips rather than stops, because the table's radii aren't sorted and a later entry
            // may fit. An anchor near a road therefore gets fewer than n blades.
            if (D * e[2] > disk) continue;
            const float ox = D * (cy * e[0] + sy * e[1]), oz = D * (-sy * e[0] + cy * e[1]);
            if (flora != nullptr && recently_disturbed(flora, now_tick, ax + ox, az + oz)) continue;
            // Stepping the seed by the blade index gives each blade its own hash that doesn't
            // depend on how many blades are drawn, so existing blades keep their shape when n
            // changes.
            uint32_t g = state - static_cast<uint32_t>(i) * 0x61C88647u;
            g ^= g >> 16;
            g *= 0x7FEB352Du;
            g ^= g >> 15;
            g *= 0x846CA68Bu;
            uint32_t eh = (g ^ 0x85EB4F80u) * 0x7FEB352Du;
            eh ^= eh >> 15;
            eh *= 0x846CA68Bu;
            const float v = unit8(g >> 16);
            // Distance shortens blades by up to 22 percent: a height of 0.6 with v at 0.5 stays
            // 0.6 at the camera and becomes 0.468 at the radius. The clamp below holds short and
            // tall grass in their own ranges, and height_scale is applied after it.
            float h = (1.0f - 0.22f * k) * ah * (is_short ? 0.94f + 0.12f * v : 0.92f + 0.16f * v);
            h = is_short ? std::clamp(h, 0.18f, 0.28f) : std::clamp(h, 0.45f, 0.75f);
            GpuGrassInstance b;
            b.pos_yaw[0] = ax + ox;
            // Moves the root along the slope plane, so a blade 0.4 m uphill on a slope of 0.5 sits
            // 0.2 m higher than the anchor. The last term buries the root by 12 mm to hide its
            // lower edge.
            b.pos_yaw[1] = ay + 0.02f + sx * ox + sz * oz - 0.012f;
            b.pos_yaw[2] = az + oz;
            b.pos_yaw[3] = static_cast<float>((g ^ (g >> 16)) & 0xFFFFu) * kTwoPi / 65535.0f;
            b.props[0] = h * height_scale;
            b.props[1] = 0.014f + 0.008f * static_cast<float>(g >> 24) / 255.0f;
            b.props[2] = unit8(eh ^ (eh >> 16));
            b.props[3] = static_cast<float>(((eh >> 8) ^ (eh >> 24)) & 0xFFu) * kTwoPi / 255.0f;
            blades.push_back(b);
        }
    }
}

// Picks at most eight spheres: those with priority first, then the nearest to ref. Returns the
// number used; the remaining slots stay zero with a radius of 0.
int collect_grass_trample_spheres(const Vec3& ref, const std::vector<GrassTrampleSphere>& spheres,
                                  std::array<std::array<float, 4>, 8>& out) {
    for (auto& o : out) o = {0, 0, 0, 0};
    std::array<size_t, 8> best{};
    int n = 0;
    const auto before = [&](size_t a, size_t b) {
        const GrassTrampleSphere &x = spheres[a], &y = spheres[b];
        if ((x.priority != 0) != (y.priority != 0)) return x.priority != 0;
        const float dx = length_sq(Vec3{x.x, x.y, x.z} - ref), dy = length_sq(Vec3{y.x, y.y, y.z} - ref);
        // Falling back to the index makes this a strict order, so equally distant spheres keep
        // their input order.
        return dx != dy ? dx < dy : a < b;
    };
    for (size_t i = 0; i < spheres.size(); ++i) {  // insertion into a sorted list of eight
        int pos = n;
        while (pos > 0 && before(i, best[static_cast<size_t>(pos - 1)])) --pos;
        // Position 8 is reached only when the list is full and this sphere ranks behind all of
        // them.
        if (pos >= 8) continue;
        // Shifts from the back so no entry is overwritten before it is copied. With a full list
        // the start at 7 drops the last entry.
        for (int k = std::min(n, 7); k > pos; --k) best[static_cast<size_t>(k)] = best[static_cast<size_t>(k - 1)];
        best[static_cast<size_t>(pos)] = i;
        n = std::min(n + 1, 8);
    }
    for (int k = 0; k < n; ++k) {
        const GrassTrampleSphere& s = spheres[best[static_cast<size_t>(k)]];
        out[static_cast<size_t>(k)] = {s.x, s.y, s.z, s.radius};
    }
    return n;
}

}  // namespace tw
