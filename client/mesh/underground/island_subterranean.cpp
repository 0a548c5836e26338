/*
 * Builds an island's underground mesh in two marching passes that append to one CaveMesh, a fine
 * one for the hillside and its tunnel, then a coarse one for the sea cavern. Each pass gathers the
 * blocks near the expected surface in a SparseBlockSet, then marches them with a field and a
 * colouring that read a shared FieldContext. That context is filled in order: seed, biome, terrain
 * and noise before either builder runs, the spec before build_biome, and the cavern parameters
 * between the two passes. The cached entry point normalises the seed first, so equivalent requests
 * share a slot.
 */
#include "client/mesh/underground/island_subterranean.h"

#include "client/mesh/underground/isosurface_mesher.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <array>
#include <cmath>
#include <utility>

namespace tw {

namespace island_subterranean_detail {

SubterraneanCache& cache() {
    static SubterraneanCache s;
    return s;
}

// Folds equivalent requests into one key: the home island ignores the given seed, and a biome
// island asked for with 0 shares the slot of its derived seed. The key is also the generation
// seed, and as it is not 0, effective_subterranean_seed later returns it unchanged.
uint64_t cache_key_seed(uint64_t seed, IslandBiome biome) {
    return biome == IslandBiome::HomeFjord ? kHomeIslandSeed : effective_subterranean_seed(seed, biome);
}

}  // namespace island_subterranean_detail

namespace {

using cave_mesher::SparseBlockSet;
using subterranean::FieldContext;

constexpr uint64_t kSeedBiomeFactor = 977, kSeedBiomeBase = 0x7E860001ull;
constexpr uint32_t kNoiseSeedSalt = 0x4EBEEF77u;
constexpr float kMouthSplineStep_m = 0.5f, kSeaSplineStep_m = 0.75f;
constexpr float kFineCellLow_m = 2.0f / 3.0f, kFineCellLowUpTo = 0.7f, kFineCellMax_m = 1.0f;
constexpr int kFineCellsPerBlock = 3, kCoarseCellsPerBlock = 2;
// The block edge must stay cell times cells per block, here 2 x 2 = 4 m: the sets are filled by
// block edge, while the mesher works out each block's origin from the cell and the count.
constexpr float kCoarseCell_m = 2.0f, kCoarseBlock_m = 4.0f;
constexpr size_t kHomeReserve = 36000, kBiomeReserve = 18000;
// Block covers include their upper bound, so a box ending exactly on a block border is pulled in
// by this much to keep the next block out.
constexpr float kBoundEps = 1e-4f;

// The home hillside's region the fine blocks are clipped to.
constexpr float kRhMinX = -14.0f, kRhMaxX = 2.0f, kRhMinZ = 30.0f, kRhMaxZ = 46.0f;

// Fine blocks of a box: the upper x always held inside the hillside region,
// the other sides too when clipped; nothing for an empty box.
void add_blocks_in_box(SparseBlockSet& set, Vec3 lo, Vec3 hi, float block_m, bool clip) {
    // With 2 m blocks, x = 1.9999 falls in block 0, whereas 2 would add block 1 beyond the region.
    hi.x = std::min(hi.x, kRhMaxX - kBoundEps);
    if (clip) {
        lo.x = std::max(lo.x, kRhMinX);
        lo.z = std::max(lo.z, kRhMinZ);
        hi.z = std::min(hi.z, kRhMaxZ - kBoundEps);
    }
    if (lo.x >= hi.x || lo.z >= hi.z) return;
    cave_mesher::cover_box(set, lo, hi, block_m);
}

// The key set rejects a repeated block, which would otherwise be marched twice and leave doubled
// triangles. A full set takes no more blocks, and the indices go to block_key unchecked, so they
// must lie within kMaxBlockIndex.
void insert_block(SparseBlockSet& set, int32_t bx, int32_t by, int32_t bz) {
    if (set.blocks.size() >= cave_mesher::kMaxSparseBlocks) return;
    if (set.keys.insert(cave_mesher::block_key(bx, by, bz)).second) set.blocks.push_back({bx, by, bz});
}

// Keeps the low 32 bits of the seed, so seeds that differ in the upper half alone give the same
// rock noise.
procgen::ProcRockNoise3D make_noise(uint64_t seed) {
    return procgen::ProcRockNoise3D(static_cast<uint32_t>(seed) ^ kNoiseSeedSalt);
}

// Adapts fields that take the context and a point to the mesher's point-only callbacks. The
// context is read by reference during the pass, so whatever they need must be set before this
// call.
template <class Field, class Colour>
void march(const SparseBlockSet& set, float cell, int n, const FieldContext& c, Field field, Colour colour, CaveMesh& mesh) {
    cave_mesher::march_sparse_blocks(
        set.blocks, cell, n, [&](const Vec3& p) { return field(c, p); },
        [&](const Vec3& p, const Vec3& nrm) { return colour(c, p, nrm); }, mesh);
}

// The home island: the spiral and its hillside, then the cove.
void build_home(FieldContext& c, float cell, CaveMesh& mesh) {
    const float b = cell * static_cast<float>(kFineCellsPerBlock);
    SparseBlockSet fine;
    for (float z = kRhMinZ; z < kRhMaxZ; z += b)
        for (float x = kRhMinX; x < kRhMaxX; x += b) {
            // The column's corner heights set its band, so a slope is covered from its low corner
            // to its high one: heights of 10 to 13 m give 8.5 to 14.5 m, which is blocks 4 to 7 at
            // a 2 m edge.
            const float h[4] = {subterranean::terrain_height(c.terrain, x, z),
                                subterranean::terrain_height(c.terrain, x + b, z),
                                subterranean::terrain_height(c.terrain, x, z + b),
                                subterranean::terrain_height(c.terrain, x + b, z + b)};
            const float lo = std::min(std::min(h[0], h[1]), std::min(h[2], h[3]));
            const float hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
            add_blocks_in_box(fine, {x, lo - 1.5f, z}, {x + b - kBoundEps, hi + 1.5f, z + b - kBoundEps}, b, true);
        }
    const procgen::CatmullRomSpline3D& spiral = procgen::forest_spiral_tunnel_spline();
    // Every second frame suffices while the frames used lie closer together than the 8.8 m box
    // width; blocks shared by neighbouring boxes enter the set once.
    for (size_t i = 0; i < spiral.frames.size(); i += 2) {
        const Vec3 p = spiral.frames[i].pos;
        add_blocks_in_box(fine, {p.x - 4.4f, p.y - 1.15f, p.z - 4.4f}, {p.x + 4.4f, p.y + 4.35f + 1.95f, p.z + 4.4f}, b,
                          false);
    }
    const Vec3 cr = procgen::spiral_boulder_cradle_world_pos();
    add_blocks_in_box(fine, cr - Vec3{3.2f, 2.6f, 3.2f}, cr + Vec3{3.2f, 2.8f, 3.2f}, b, false);
    const Vec3 al = procgen::spiral_boulder_alcove_world_pos(nullptr);
    add_blocks_in_box(fine, al - Vec3{3.6f, 1.2f, 3.6f}, al + Vec3{3.6f, 4.6f, 3.6f}, b, false);
    march(fine, cell, kFineCellsPerBlock, c, subterranean::home_hillside_field, subterranean::home_hillside_color, mesh);

    // Set before the boxes below, which take their height from tall_roof_y, and after the hillside
    // pass, which runs without it.
    c.cavern = home_waterfall_params();
    SparseBlockSet coarse;
    const auto box = [&coarse](Vec3 lo, Vec3 hi) { cave_mesher::cover_box(coarse, lo, hi, kCoarseBlock_m); };
    // The upper z stops short of 52 because 51.9999 / 4 floors to block 12, while 52 would add
    // layer 13.
    box({-126.0f, -2.0f, 16.0f}, {-110.0001f, 37.0f, 51.9999f});
    for (const procgen::SplineFrame3D& f : procgen::waterfall_sea_tunnel_spline().frames)
        if (f.pos.x >= -126.0f)
            box({f.pos.x - 15.5f, -2.0f, f.pos.z - 15.5f}, {f.pos.x + 15.5f, c.cavern.tall_roof_y + 3.5f, f.pos.z + 15.5f});
    // These boxes form a shell: a slab overhead, then strips along the low-z, high-z and high-x
    // sides. The tall strips reach 14.5 m, past the slab's underside at 13.5 m, so no layer is
    // missed between them.
    box({-104.0f, 13.5f, 6.0f}, {-36.0f, 26.0f, 69.0f});
    box({-104.0f, -1.5f, 6.0f}, {-36.0f, 14.5f, 19.5f});
    box({-84.5f, -1.5f, 5.5f}, {-68.5f, 8.5f, 19.5f});
    box({-104.0f, -1.5f, 55.5f}, {-36.0f, 14.5f, 69.0f});
    box({-48.5f, -1.5f, 14.0f}, {-36.0f, 14.5f, 62.0f});
    march(coarse, kCoarseCell_m, kCoarseCellsPerBlock, c, subterranean::home_cove_field, subterranean::home_cove_color,
          mesh);
}

// A biome island: the hillside tunnel, then the waterfall cavern.
void build_biome(FieldContext& c, float cell, CaveMesh& mesh) {
    const procgen::BiomeIslandSubterraneanSpec& s = *c.spec;
    const float b = cell * static_cast<float>(kFineCellsPerBlock);
    SparseBlockSet fine;
    // Floor rather than a plain cast, which would round negative coordinates towards zero and put
    // -0.5 in block 0 instead of -1.
    const auto idx = [b](float v) { return static_cast<int32_t>(std::floor(v / b)); };
    for (int32_t bz = idx(s.region_min_z); bz <= idx(s.region_max_z - kBoundEps); ++bz)
        for (int32_t bx = idx(s.region_min_x); bx <= idx(s.region_max_x - kBoundEps); ++bx) {
            const float h = subterranean::terrain_height(c.terrain, static_cast<float>(bx) * b + 1.0f,
                                                         static_cast<float>(bz) * b + 1.0f);
            // The column must hold both the ground and the tunnel mouth. With the mouth at 10 m,
            // ground at 14 m and 2 m blocks, it runs from 8.8 to 16 m, blocks 4 to 8.
            const int32_t lo = idx(std::min(h - 1.6f, s.mouth.y - 1.2f));
            const int32_t hi = idx(std::max(h + 1.6f, s.mouth.y + 3.8f + 2.2f));
            for (int32_t by = lo; by <= hi; ++by) insert_block(fine, bx, by, bz);
        }
    march(fine, cell, kFineCellsPerBlock, c, subterranean::hillside_tunnel_field, subterranean::hillside_color, mesh);
    // Without a sea tunnel the mesh ends with the hillside pass.
    if (s.sea_tunnel.frames.empty()) return;
    c.cavern = biome_waterfall_params(c.biome);
    const WaterfallCavernParams& w = c.cavern;
    SparseBlockSet coarse;
    cave_mesher::cover_box(coarse, {w.shore_x - 4.0f, -1.5f, 6.5f}, {w.centre_x + 15.5f + 5.0f, 17.5f, 29.5f},
                           kCoarseBlock_m);
    // Overlaps the tunnel box above; sharing one set keeps the common blocks from being marched
    // twice.
    cave_mesher::cover_box(coarse, {w.centre_x - w.cavern_radius - 4.0f, -1.5f, w.centre_z - w.cavern_radius - 4.0f},
                           {w.centre_x + w.cavern_radius + 5.0f, w.tall_roof_y + 4.5f, w.cavern_radius + w.centre_z + 4.0f},
                           kCoarseBlock_m);
    march(coarse, kCoarseCell_m, kCoarseCellsPerBlock, c, subterranean::waterfall_cavern_field,
          subterranean::waterfall_cavern_color, mesh);
}

}  // namespace

uint64_t effective_subterranean_seed(uint64_t seed, IslandBiome biome) {
    return seed != 0 ? seed : static_cast<uint64_t>(biome) * kSeedBiomeFactor + kSeedBiomeBase;
}

procgen::BiomeIslandSubterraneanSpec biome_island_subterranean_spec(uint64_t seed, IslandBiome biome) {
    procgen::BiomeIslandSubterraneanSpec s;
    s.biome = biome;
    s.seed = effective_subterranean_seed(seed, biome);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float r = row.radius, zt = row.trail_start_z;
    // The ground is sampled with the effective seed, not the given one, so a request with seed 0
    // gets its mouth on the same ground the mesh is built from.
    s.mouth = biome == IslandBiome::HomeFjord ? Vec3{-6.0f, 13.6f, 38.0f}
                                              : Vec3{0.0f, sample_island_height(s.seed, biome, 0.0f, zt), zt};
    // Rounds down to an even metre so the region lines up with 2 m blocks: a trail start of 37
    // gives 36 and a region from 20 to 40.
    const float zs = std::floor(zt / 2.0f) * 2.0f;
    s.region_min_x = -8.0f;
    s.region_max_x = 8.0f;
    s.region_min_z = zs - 16.0f;
    s.region_max_z = zs + 4.0f;
    const Vec3 m = s.mouth;
    const Vec3 mouth_pts[5] = {{m.x, m.y, m.z + 0.8f}, {m.x, m.y, m.z - 3.2f}, {m.x + 0.45f, m.y, m.z - 6.5f},
                               {m.x + 2.55f, m.y, m.z - 10.5f}, {m.x + 4.85f, m.y, m.z - 14.8f}};
    s.mouth_tunnel.build(mouth_pts, 5, kMouthSplineStep_m);
    s.cavern_radius = 15.5f;
    s.low_half_width = 6.5f;
    s.tall_half_width = 4.4f;
    s.tunnel_y = -4.8f;
    s.tall_roof_y = 13.5f;
    s.low_roof_y = 6.2f;
    s.ledge_y = 16.8f;
    // The home island leaves here with sea_tunnel and cavern_centre at their defaults; build_home
    // takes its tunnel and cavern from elsewhere.
    if (biome == IslandBiome::HomeFjord) return s;
    const float x0 = -1.18f * r, x1 = -0.94f * r, x2 = -0.6f * r;
    // Bit 1 of the seed mirrors the tunnel's sway about z = 18.
    const float sign = (s.seed & 2u) != 0 ? -1.0f : 1.0f;
    // For a radius of 100 the line runs from x = -118, outside the radius, through -94, -82.44 and
    // -70.2 to -60, with z at 18, 18, 20.2, 16.2 and 18 when sign is 1.
    const Vec3 sea_pts[5] = {{x0, -4.8f, 18.0f},
                             {x1, -4.8f, 18.0f},
                             {x1 + 0.34f * (x2 - x1), -4.8f, 18.0f + 2.2f * sign},
                             {x1 + 0.7f * (x2 - x1), -4.8f, 18.0f - 1.8f * sign},
                             {x2, -4.8f, 18.0f}};
    s.sea_tunnel.build(sea_pts, 5, kSeaSplineStep_m);
    s.cavern_centre = {x2, 0.0f, 18.0f};
    s.ledge_y = biome == IslandBiome::Wind ? 20.5f : 16.8f;
    return s;
}

float subterranean_fine_cell(float scale) {
    if (!(scale > kFineCellLowUpTo)) return kFineCellLow_m;  // NaN too
    return std::min(scale, kFineCellMax_m);
}

CaveMesh generate_island_subterranean_mesh(uint64_t seed, IslandBiome biome, float scale) {
    const float cell = subterranean_fine_cell(scale);
    FieldContext c;
    c.seed = effective_subterranean_seed(seed, biome);
    c.biome = biome;
    const bool home = biome == IslandBiome::HomeFjord;
    c.terrain = {home, c.seed, biome};
    const procgen::ProcRockNoise3D noise = make_noise(c.seed);
    // The context borrows the noise, and below the spec, from locals of this function, so it must
    // not be kept past the return.
    c.noise = &noise;
    CaveMesh mesh;
    mesh.vertices.reserve(home ? kHomeReserve : kBiomeReserve);
    if (home) {
        build_home(c, cell, mesh);
    } else {
        const procgen::BiomeIslandSubterraneanSpec spec = biome_island_subterranean_spec(c.seed, biome);
        c.spec = &spec;
        build_biome(c, cell, mesh);
    }
    return mesh;
}

const CaveMesh& cached_island_subterranean_mesh(uint64_t seed, IslandBiome biome) {
    using namespace island_subterranean_detail;
    SubterraneanCache& c = cache();
    const uint64_t key = cache_key_seed(seed, biome);
    for (SubterraneanMeshSlot& s : c.slots)
        if (s.used != 0 && s.biome == biome && s.seed == key) return s.mesh;
    // Hits do not advance the counter, so the seventh miss overwrites slot 0 even if that mesh was
    // used a moment ago.
    SubterraneanMeshSlot& slot = c.slots[c.counter % kSubterraneanCacheSlots];
    ++c.counter;
    slot.used = 1;
    slot.seed = key;
    slot.biome = biome;
    slot.mesh = generate_island_subterranean_mesh(key, biome, kSubterraneanCacheScale);
    return slot.mesh;
}

}  // namespace tw
