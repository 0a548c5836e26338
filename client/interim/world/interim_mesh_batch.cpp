// The interim mesh batch (see interim_mesh_batch.h).
#include "client/interim/world/interim_mesh_batch.h"

#include "client/world/client_camera.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/building_layout_cache.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kDefaultMaterial = 1.0f;  // default kind, full occlusion term
constexpr Vec3 kGrass{0.23f, 0.36f, 0.15f};
constexpr Vec3 kRock{0.42f, 0.40f, 0.37f};
constexpr Vec3 kSand{0.62f, 0.56f, 0.42f};
constexpr Vec3 kSeabed{0.10f, 0.20f, 0.30f};
constexpr float kSteepNormalY = 0.78f;
constexpr float kShoreHeight_m = 0.6f;
constexpr Vec3 kBoneColour{0.86f, 0.82f, 0.70f};
constexpr Vec3 kLocalBoneColour{0.92f, 0.78f, 0.52f};
constexpr Vec3 kWeaponColour{0.55f, 0.57f, 0.62f};
constexpr Vec3 kShieldColour{0.45f, 0.30f, 0.18f};
constexpr float kBladeHalfWidth_m = 0.035f;
constexpr float kBladeHalfDepth_m = 0.015f;
// Bones a far warrior leaves out: the jaw and the forearms and shins.
constexpr bool kFarHiddenBone[kBoneCount] = {false, false, false, true, false, true,
                                             false, true,  false, true, false, true};

void put_vertex(std::vector<GpuVertex>& out, const Vec3& p, const Vec3& n, const Vec3& c) {
    put_world_vertex(out, p, n, c, kDefaultMaterial);
}

// Height is tested before slope, so a steep shore is still sand. Above 0.6 m, a normal y under
// 0.78, a slope of more than about 39 degrees, turns grass into rock.
Vec3 terrain_colour(float h, float normal_y) {
    if (h < 0.0f) return kSeabed;
    if (h < kShoreHeight_m) return kSand;
    return normal_y < kSteepNormalY ? kRock : kGrass;
}

// A biome island's ground: cells of this size inside the island's radius
// plus a margin, cut into this many chunks per side, each corner's normal
// from heights this far to either side.
constexpr float kIslandCell_m = 4.0f;
constexpr float kIslandMargin_m = 31.0f;
constexpr int kIslandChunksPerSide = 6;
constexpr float kIslandNormalStep_m = 0.85f;

struct IslandGroundPalette {
    Vec3 low, high, trail;
};
constexpr IslandGroundPalette kIslandGroundPalette[5] = {
    {{0.18f, 0.23f, 0.16f}, {0.34f, 0.33f, 0.31f}, {0.26f, 0.22f, 0.17f}},
    {{0.18f, 0.23f, 0.16f}, {0.34f, 0.33f, 0.31f}, {0.26f, 0.22f, 0.17f}},
    {{0.20f, 0.27f, 0.25f}, {0.38f, 0.42f, 0.44f}, {0.30f, 0.31f, 0.30f}},
    {{0.20f, 0.16f, 0.15f}, {0.30f, 0.22f, 0.18f}, {0.16f, 0.14f, 0.14f}},
    {{0.18f, 0.16f, 0.24f}, {0.28f, 0.24f, 0.38f}, {0.22f, 0.20f, 0.28f}},
};
constexpr Vec3 kIslandSand{0.34f, 0.30f, 0.24f};
constexpr float kIslandBeachTop_m = 0.75f;
// Lower limit for the height that the colour ramp is divided by: it prevents a division by zero
// relief and keeps a very flat island from reaching the high-ground colour.
constexpr float kIslandMinPeak_m = 4.0f;

// Exact comparison is enough here because both lists come from the same builder with the same
// arena, biome and seed. Colour is not compared.
bool same_box(const ArenaBox& a, const ArenaBox& b) {
    return a.center == b.center && a.half_extents == b.half_extents && a.rotation == b.rotation;
}

}  // namespace

// Blends in three layers, each over the last: the height ramp, then sand near the water, then the
// trail. The order matters, since the trail must stay visible where it crosses the beach.
Vec3 biome_island_ground_colour(IslandBiome biome, float x, float y, float z) {
    // The remainder keeps the palette index within its five rows, while the config lookup still
    // gets the biome itself.
    const int row = static_cast<int>(biome) % 5;
    const IslandGroundPalette& pal = kIslandGroundPalette[row];
    const IslandBiomeConfig& cfg = island_biome_config(biome);
    // Low to high ground by height, then the beach.
    const float s = clampf(y / std::max(cfg.relief, kIslandMinPeak_m), 0.0f, 1.0f);
    Vec3 c = pal.low + (pal.high - pal.low) * s;
    // At or below y 0 the ground is pure sand; at 0.375 m it is half sand, and from 0.75 m the
    // ramp colour stands alone.
    if (y < kIslandBeachTop_m) c = kIslandSand + (c - kIslandSand) * clampf(y / kIslandBeachTop_m, 0.0f, 1.0f);
    // The trail's centre line at this z, and its blend (full within 1.5 m,
    // gone at 4.8 m).
    float trail_x = 0.0f;
    if (row == 0) {
        // The angle runs from 0 at z -18.2 to pi at z -172, and its sine is 0 at both ends, so the
        // trail starts and finishes on x 0. Halfway, at z -95.1, the centre line lies at about x
        // 8.1.
        const float th = kPi * clampf((-18.2f - z) / 153.8f, 0.0f, 1.0f);
        trail_x = 11.5f * std::sin(th) * std::sin(1.5f * th);
    } else {
        const float span = cfg.trail_end_z - cfg.trail_start_z;
        // A trail with almost no length gets angle 0, which puts its centre line on x 0 instead of
        // dividing by a span near zero.
        const float th = std::fabs(span) > 1e-3f ? kPi * clampf((cfg.trail_end_z - z) / span, 0.0f, 1.0f) : 0.0f;
        trail_x = 12.0f * std::sin(th) * std::sin(1.85f * th);
    }
    // The negative divisor makes the blend fall with distance. At 3.15 m from the centre line k is
    // 0.5 and the weight 0.39; the weight peaks at 0.78, so some ground colour shows through even
    // on the trail.
    const float k = clampf((std::fabs(x - trail_x) - 4.8f) / -3.3f, 0.0f, 1.0f);
    const float w = 0.78f * k * k * (3.0f - 2.0f * k);
    return c + (pal.trail - c) * w;
}

// Appends one vertex whose local position repeats its world position. It does not touch a batch's
// bounds, so the caller must grow those itself before closing the range.
void put_world_vertex(std::vector<GpuVertex>& out, const Vec3& p, const Vec3& n, const Vec3& c, float material) {
    GpuVertex v{};
    v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
    v.col[0] = c.x, v.col[1] = c.y, v.col[2] = c.z, v.col[3] = material;
    v.local_pos[0] = p.x, v.local_pos[1] = p.y, v.local_pos[2] = p.z;
    out.push_back(v);
}

void MeshBatch::clear() {
    vertices.clear();
    // Ranges hold indices into the vertex list, so the two are emptied together.
    shadow_ranges.clear();
    range_start_ = 0;
    // The bounds start inside out, so the first vertex added replaces both the minimum and the
    // maximum.
    bmin_ = {1e9f, 1e9f, 1e9f};
    bmax_ = {-1e9f, -1e9f, -1e9f};
}

// Adds 36 vertices, six for each face, so that every face has its own flat normal. The corners are
// listed counter-clockwise seen from outside, and the half extents are applied before the rotation
// so the box turns about its centre. The open range's bounds grow, but the caller must close the
// range.
void MeshBatch::add_box(const Vec3& c, const Vec3& h, const Quat& rot, const Vec3& colour) {
    static constexpr float kFace[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},      {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
    static constexpr float kNormal[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        const Vec3 n = rot.rotate(Vec3{kNormal[f][0], kNormal[f][1], kNormal[f][2]});
        Vec3 p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = c + rot.rotate(Vec3{kFace[f][k][0] * h.x, kFace[f][k][1] * h.y, kFace[f][k][2] * h.z});
            bmin_ = {std::min(bmin_.x, p[k].x), std::min(bmin_.y, p[k].y), std::min(bmin_.z, p[k].z)};
            bmax_ = {std::max(bmax_.x, p[k].x), std::max(bmax_.y, p[k].y), std::max(bmax_.z, p[k].z)};
        }
        for (int k : {0, 1, 2, 0, 2, 3}) put_vertex(vertices, p[k], n, colour);
    }
}

namespace {

constexpr uint32_t kMasonryHashMul = 0x9E3779B1u;
constexpr uint32_t kMasonryHashAdd = 0x85EBCA6Bu;
constexpr float kMasonryMinHalf_m = 1e-4f;
constexpr float kMasonryMossCap = 1.5f;
constexpr float kMasonryMossMax = 0.92f;
constexpr float kRockBandLow = 25.5f, kRockBandHigh = 37.5f;

float masonry_smoothstep(float a, float b, float t) {
    const float u = clampf((t - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// The moss amount of one vertex (world position p, world normal n, cavity L).
float masonry_moss(float moss, const Vec3& p, const Vec3& n, float L) {
    // The negated comparisons also return 0 when the moss amount or the normal is NaN. Surfaces
    // that face down or are almost vertical get no moss.
    if (!(moss > 1e-4f) || !(n.y > 0.04f)) return 0.0f;
    // Upward faces take moss directly, while steeper ones gain it mainly in cavities. With normal
    // y 0.5 and L 0.5 the first term is about 0.22 and the second 0.21, giving k about 0.43.
    const float k = clampf(masonry_smoothstep(0.35f, 0.84f, n.y) + masonry_smoothstep(0.08f, 0.42f, n.y) * (1.0f - L) * 0.42f,
                           0.0f, 1.0f);
    if (!(k > 1e-4f)) return 0.0f;
    // The pattern depends on world position rather than on the stone, so patches run on across
    // neighbouring stones. Its range is 0.42 to 1.
    const float wave = clampf(0.71f + 0.19f * std::sin(0.67f * p.y + 1.13f * p.x + 0.89f * p.z) +
                                  0.1f * std::cos(1.53f * p.y + 2.47f * p.x - 2.11f * p.z),
                              0.42f, 1.0f);
    // Moss is strongest up to 0.5 m, where the height factor is 1.38, and eases down to a factor
    // of 1 at 9.5 m and above.
    const float u = clampf((std::max(p.y, 0.0f) - 0.5f) / 9.0f, 0.0f, 1.0f);
    const float height = u * u * (3.0f - 2.0f * u);
    const float m = std::min(moss, kMasonryMossCap) * wave * ((1.0f - L) * 0.68f + 0.76f) * ((1.0f - height) * 0.38f + 1.0f) * k;
    return clampf(m, 0.0f, kMasonryMossMax);
}

}  // namespace

// Hashes the seed so that neighbouring values do not simply step through the variants. The shift
// folds high bits into the low ones before the remainder is taken. The result depends on the seed
// alone: seed 0 gives variant 4.
int masonry_variant_of(uint32_t variant_seed) {
    uint32_t h = variant_seed * kMasonryHashMul + kMasonryHashAdd;
    h ^= h >> 15;
    return static_cast<int>(h % procgen::kMasonryVariants);
}

// Copies one bank mesh into the batch as plain triangles, scaled by the half extents and placed by
// the transform. Moss and edge wear are worked out per vertex and baked into the colour. It
// extends the open range without closing it, so several stones can share one range.
void MeshBatch::add_masonry_stone(procgen::MasonryStoneKind kind, const Transform& xf, const Vec3& half_extents,
                                  const Vec3& tint, uint32_t variant_seed, float moss, float material_band) {
    // A kind past the last one falls back to the last row instead of reading beyond the bank.
    const int k = std::min(static_cast<int>(kind), procgen::kMasonryKinds - 1);
    const procgen::ProcRockMesh& mesh =
        procgen::MasonryStoneBank::instance().meshes[static_cast<size_t>(k)][static_cast<size_t>(masonry_variant_of(variant_seed))];
    if (mesh.vertices.empty() || mesh.indices.size() < 3) return;
    // Growing to at least double the capacity keeps a long run of stones from reallocating the
    // whole list at each call.
    if (vertices.capacity() < vertices.size() + mesh.indices.size())
        vertices.reserve(std::max(vertices.capacity() * 2, vertices.size() + mesh.indices.size()));
    // The normals below are divided by these values, so a flat stone with a zero extent needs a
    // small minimum.
    const Vec3 s{std::max(half_extents.x, kMasonryMinHalf_m), std::max(half_extents.y, kMasonryMinHalf_m),
                 std::max(half_extents.z, kMasonryMinHalf_m)};
    const bool rock_band = material_band >= kRockBandLow && material_band < kRockBandHigh;
    for (uint32_t index : mesh.indices) {
        if (index >= mesh.vertices.size()) continue;
        const procgen::ProcRockVertex& rv = mesh.vertices[index];
        const Vec3 p = xf.transform_point({s.x * rv.position.x, s.y * rv.position.y, s.z * rv.position.z});
        // Dividing by the scale keeps normals perpendicular to a stretched surface. With half
        // extents 2 and 0.5, a normal of (0.71, 0.71) becomes about (0.24, 0.97), leaning towards
        // the thin axis. The transform is applied afterwards because the scale belongs to the
        // stone's own axes.
        Vec3 n = normalize_or_zero(Vec3{rv.normal.x / s.x, rv.normal.y / s.y, rv.normal.z / s.z});
        n = normalize_or_zero(xf.transform_vector(n));
        // A normal that collapsed to zero becomes straight up, so moss and lighting still get a
        // direction.
        if (length_sq(n) < 1e-6f) n = {0.0f, 1.0f, 0.0f};
        const float L = clampf(rv.ao, 0.16f, 1.0f);
        const float m = masonry_moss(moss, p, n, L);
        Vec3 rgb = tint;
        const float w = rv.edge * 0.45f;
        // Worn edges are lightened by up to 45 percent of the way to a brighter, slightly warm
        // tint: a red of 0.5 at edge 1 becomes about 0.544.
        rgb += (rgb * 1.15f + Vec3{0.022f, 0.021f, 0.018f} - rgb) * w;
        if (m > 1e-4f) {
            const Vec3 lo{0.13f, 0.23f, 0.10f}, hi{0.23f, 0.35f, 0.15f};
            // Moss is darker in cavities, where L is low. Its blend tops out at 0.92 times 0.82,
            // about 0.75, so the stone's tint is never fully covered.
            const Vec3 target = lo + (hi - lo) * L;
            rgb += (target - rgb) * (m * 0.82f);
        }
        GpuVertex v{};
        v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        // One float carries both the material band and the occlusion: band 26 with L 0.5 is stored
        // as 26.5.
        v.col[0] = rgb.x, v.col[1] = rgb.y, v.col[2] = rgb.z, v.col[3] = material_band + L;
        // Within the rock bands the local position slots carry edge wear, moss and a constant
        // instead of a position, so a reader of the vertex must check the band before using them.
        if (rock_band) {
            v.local_pos[0] = rv.edge, v.local_pos[1] = m, v.local_pos[2] = 0.74f;
        } else {
            v.local_pos[0] = p.x, v.local_pos[1] = p.y, v.local_pos[2] = p.z;
        }
        bmin_ = {std::min(bmin_.x, p.x), std::min(bmin_.y, p.y), std::min(bmin_.z, p.z)};
        bmax_ = {std::max(bmax_.x, p.x), std::max(bmax_.y, p.y), std::max(bmax_.z, p.z)};
        vertices.push_back(v);
    }
}

// The order of the corners sets the winding, and the stored normal is zero because no facing is
// computed. The triangle joins the open range, which the caller still has to close.
void MeshBatch::push_tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& colour) {
    for (const Vec3& p : {a, b, c}) {
        bmin_ = {std::min(bmin_.x, p.x), std::min(bmin_.y, p.y), std::min(bmin_.z, p.z)};
        bmax_ = {std::max(bmax_.x, p.x), std::max(bmax_.y, p.y), std::max(bmax_.z, p.z)};
        put_vertex(vertices, p, Vec3{}, colour);
    }
}

// Closes the vertices added since the last flush into one draw range with a bounding sphere, then
// starts an empty one. With nothing new it adds no range, so an extra call does no harm.
void MeshBatch::flush_shadow_range(uint8_t water, uint8_t no_point_or_sky) {
    const int end = static_cast<int>(vertices.size());
    if (end > range_start_) {
        ShadowDrawRange r;
        r.first = range_start_;
        r.count = end - range_start_;
        const Vec3 c = (bmin_ + bmax_) * 0.5f;
        r.centre[0] = c.x, r.centre[1] = c.y, r.centre[2] = c.z;
        // Half the diagonal of the box, so the sphere encloses every corner: bounds from (0, 0, 0)
        // to (2, 4, 4) give centre (1, 2, 2) and radius 3.
        r.radius = length(bmax_ - c);
        r.water = water;
        r.no_point_or_sky = no_point_or_sky;
        shadow_ranges.push_back(r);
    }
    range_start_ = end;
    bmin_ = {1e9f, 1e9f, 1e9f};
    bmax_ = {-1e9f, -1e9f, -1e9f};
}

// Drops the vertices from n onwards and starts the next range there. Ranges already recorded are
// left unchanged, so n must not lie before the end of the last one. A negative n, or one at or
// past the current size, changes nothing.
void MeshBatch::truncate_vertices(int n) {
    if (n < 0 || static_cast<size_t>(n) >= vertices.size()) return;
    vertices.resize(static_cast<size_t>(n));
    range_start_ = n;
    bmin_ = {1e9f, 1e9f, 1e9f};
    bmax_ = {-1e9f, -1e9f, -1e9f};
}

void MeshBatch::add_terrain(ArenaId arena) {
    const int cells = static_cast<int>(2.0f * kInterimTerrainHalf_m / kInterimTerrainCell_m);
    // Integer division: the cell count has to be a multiple of the chunk size for the chunks to
    // cover the whole grid.
    const int chunks = cells / kInterimTerrainChunkCells;
    const auto height = [arena](int i, int j) {
        const float x = -kInterimTerrainHalf_m + static_cast<float>(i) * kInterimTerrainCell_m;
        const float z = -kInterimTerrainHalf_m + static_cast<float>(j) * kInterimTerrainCell_m;
        const float h = arena_floor_height(arena, x, z);
        return std::isfinite(h) ? h : 0.0f;
    };
    // Heights are sampled once per grid corner, because neighbouring cells and the normals read
    // the same corners many times.
    std::vector<float> hs(static_cast<size_t>((cells + 1) * (cells + 1)));
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) hs[static_cast<size_t>(j * (cells + 1) + i)] = height(i, j);
    const auto at = [&](int i, int j) {
        // Normals at the border ask for a neighbour outside the grid; the clamp gives them the
        // border height instead.
        i = std::clamp(i, 0, cells), j = std::clamp(j, 0, cells);
        return hs[static_cast<size_t>(j * (cells + 1) + i)];
    };
    const auto point = [&](int i, int j) {
        return Vec3{-kInterimTerrainHalf_m + static_cast<float>(i) * kInterimTerrainCell_m, at(i, j),
                    -kInterimTerrainHalf_m + static_cast<float>(j) * kInterimTerrainCell_m};
    };
    const auto normal = [&](int i, int j) {
        // The height differences across two cells give the slope. Ground rising one metre per
        // metre along x yields (-0.71, 0.71, 0). The y part is a positive constant, so the length
        // cannot be zero.
        const Vec3 n{at(i - 1, j) - at(i + 1, j), 2.0f * kInterimTerrainCell_m, at(i, j - 1) - at(i, j + 1)};
        return n / length(n);
    };
    for (int cj = 0; cj < chunks; ++cj)
        for (int ci = 0; ci < chunks; ++ci) {
            for (int j = cj * kInterimTerrainChunkCells; j < (cj + 1) * kInterimTerrainChunkCells; ++j)
                for (int i = ci * kInterimTerrainChunkCells; i < (ci + 1) * kInterimTerrainChunkCells; ++i) {
                    // This corner order makes both triangles counter-clockwise seen from above.
                    const int ci4[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
                    for (int k : {0, 1, 2, 0, 2, 3}) {
                        const Vec3 p = point(ci4[k][0], ci4[k][1]);
                        const Vec3 n = normal(ci4[k][0], ci4[k][1]);
                        put_vertex(vertices, p, n, terrain_colour(p.y, n.y));
                        bmin_ = {std::min(bmin_.x, p.x), std::min(bmin_.y, p.y), std::min(bmin_.z, p.z)};
                        bmax_ = {std::max(bmax_.x, p.x), std::max(bmax_.y, p.y), std::max(bmax_.z, p.z)};
                    }
                }
            // Each chunk becomes its own range, so its sphere covers only that piece of ground.
            flush_shadow_range(0, 1);
        }
}

// Builds the island's ground in two passes: first a table of corner heights, normals and colours,
// then the triangles chunk by chunk from that table. Biome and seed come from the batch's own
// fields, which must be set before the call.
void MeshBatch::add_biome_island_terrain() {
    const IslandBiome biome = island_biome;
    const uint64_t seed = island_effective_seed(island_seed, biome);
    const float radius = island_biome_config(biome).radius;
    // Half the grid's width: the radius plus at least 16 m, rounded up to an even number of
    // metres.
    const float extent = 2.0f * std::ceil((radius + 16.0f) / 2.0f);
    const int cells = static_cast<int>(std::ceil(2.0f * extent / kIslandCell_m));
    const int n = cells + 1;
    const auto h = [&](float x, float z) {
        const float y = sample_island_height(seed, biome, x, z);
        return std::isfinite(y) ? y : 0.0f;
    };
    const auto coord = [&](int i) { return -extent + static_cast<float>(i) * kIslandCell_m; };
    // Each corner once: its height, normal and colour.
    std::vector<Vec3> pos(static_cast<size_t>(n * n)), nrm(pos.size()), col(pos.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = coord(i), z = coord(j);
            const size_t k = static_cast<size_t>(j * n + i);
            pos[k] = {x, h(x, z), z};
            const float d = kIslandNormalStep_m;
            // The normal uses four extra samples 0.85 m away rather than the neighbouring grid
            // corners, so it follows finer slopes than the 4 m cells do.
            nrm[k] = normalize_or_zero(Vec3{h(x - d, z) - h(x + d, z), 2.0f * d, h(x, z - d) - h(x, z + d)});
            col[k] = biome_island_ground_colour(biome, x, pos[k].y, z);
        }
    // Rounded up so that no cells are left over: 58 cells give chunks of 10, and the last one is
    // cut to 8 by the limits in the loops.
    const int per_chunk = (cells + kIslandChunksPerSide - 1) / kIslandChunksPerSide;
    // With radius 100 the square grid reaches 116 m along each axis but about 164 m at its
    // corners. Cells centred more than 131 m out are skipped, which trims those corners away.
    const float keep = radius + kIslandMargin_m;
    for (int cj = 0; cj < kIslandChunksPerSide; ++cj)
        for (int ci = 0; ci < kIslandChunksPerSide; ++ci) {
            for (int j = cj * per_chunk; j < std::min((cj + 1) * per_chunk, cells); ++j)
                for (int i = ci * per_chunk; i < std::min((ci + 1) * per_chunk, cells); ++i) {
                    const float xc = coord(i) + 0.5f * kIslandCell_m, zc = coord(j) + 0.5f * kIslandCell_m;
                    if (std::hypot(xc, zc) > keep) continue;
                    // Corners A (x0, z0), B (x1, z0), C (x1, z1), D (x0, z1);
                    // triangles (A, D, C) and (A, C, B), counter-clockwise from above.
                    const size_t a = static_cast<size_t>(j * n + i), b = a + 1, c = a + static_cast<size_t>(n) + 1,
                                 d = a + static_cast<size_t>(n);
                    for (size_t k : {a, d, c, a, c, b}) {
                        put_world_vertex(vertices, pos[k], nrm[k], col[k], kIslandGroundMaterial);
                        bmin_ = {std::min(bmin_.x, pos[k].x), std::min(bmin_.y, pos[k].y), std::min(bmin_.z, pos[k].z)};
                        bmax_ = {std::max(bmax_.x, pos[k].x), std::max(bmax_.y, pos[k].y), std::max(bmax_.z, pos[k].z)};
                    }
                }
            flush_shadow_range(0, 0);
        }
}

// Groups boxes by their order in the list, not by position: 60 boxes give ranges of 24, 24 and 12.
// The last flush closes the remainder and adds nothing when the count divides evenly.
void MeshBatch::add_boxes(const std::vector<ArenaBox>& boxes) {
    constexpr size_t kBoxesPerRange = 24;
    size_t in_range = 0;
    for (const ArenaBox& b : boxes) {
        add_box(b.center, b.half_extents, b.rotation, b.color);
        if (++in_range == kBoxesPerRange) {
            flush_shadow_range(0, 0);
            in_range = 0;
        }
    }
    flush_shadow_range(0, 0);
}

// Emits the parts of the arena that the cache pass mode asks for: nothing when both are cached,
// buildings alone for the building pass, ground and fixed boxes together with buildings for
// EmitAll, and ground and fixed boxes without buildings otherwise.
void MeshBatch::add_arena_courtyard(ArenaId arena) {
    const CachePassMode m = cache_pass_mode;
    if (m == CachePassMode::StaticAndBuildingsCached) return;
    std::vector<ArenaBox> fixed, buildings;
    split_arena_boxes(arena, fixed, buildings, island_biome, island_seed);
    const bool live = live_building_arena(arena);
    const auto add_buildings = [&] {
        // In a live arena the building boxes from the split are left out, because the records
        // describe those buildings and drawing both would double them.
        if (live) add_live_buildings(arena);
        else add_boxes(buildings);
    };
    if (m == CachePassMode::BuildBuildings) {
        add_buildings();
        return;
    }
    if (arena == ArenaId::BiomeIsland) add_biome_island_terrain();
    else if (arena == ArenaId::GraveyardHub) add_terrain(arena);
    add_boxes(fixed);
    if (m == CachePassMode::EmitAll) add_buildings();
}

int MeshBatch::add_live_buildings(ArenaId arena) {
    // Without a record list no building is drawn, and the count returned is 0.
    if (live_buildings == nullptr) return 0;
    // Solved once per rebuild: the caches rebuild only when a record changes.
    BuildingLayoutCache solved;
    // Arenas other than the biome island use one fixed biome, so a value left in island_biome
    // cannot change their buildings.
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? island_biome : IslandBiome::HomeFjord;
    int drawn = 0;
    for (const DestructibleBuildingNet& rec : *live_buildings) {
        if (rec.material == kBuildingMaterialUnderground) continue;
        const std::vector<procgen::BuildingColliderBox>& parts =
            cached_building_layout_boxes(solved, rec, arena, biome, island_seed);
        for (const procgen::BuildingColliderBox& p : parts) add_box(p.center, p.half, p.rotation, p.color);
        // One range for each building; a record whose layout has no boxes adds no range but is
        // still counted.
        flush_shadow_range(0, 0);
        ++drawn;
    }
    return drawn;
}

// Decides whether buildings come from the live records or from the arena's static boxes, so an
// arena added here must have its records supplied.
bool live_building_arena(ArenaId arena) {
    return arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland || arena == ArenaId::GuildFortress ||
           arena == ArenaId::PersonalIsland;
}

Vec3 hit_flash_body_colour(const Vec3& body, float hit_flash) {
    // A flash at or below the visible threshold, or NaN, leaves the colour unchanged; above it the
    // blend is capped at 1 so the colour cannot overshoot.
    if (!(hit_flash > kHitFlashVisible)) return body;
    return body + (kHitFlashColour - body) * std::min(hit_flash, 1.0f);
}

void MeshBatch::add_skeleton(const SkeletonPose& pose, const CombatantState& state, bool first_person, bool local,
                             bool far, float hit_flash) {
    if (first_person || state.phase == CombatPhase::Shattered) return;
    // The flash tints only the bones; weapon and shield keep their own colours.
    const Vec3 bone = hit_flash_body_colour(local ? kLocalBoneColour : kBoneColour, hit_flash);
    for (int i = 0; i < kBoneCount; ++i) {
        if (pose.bone_visible[i] == 0 || (far && kFarHiddenBone[i])) continue;
        add_box(pose.bones[i].pos, pose.bone_half_extents[i], pose.bones[i].rot, bone);
    }
    if (pose.weapon_attached) {
        const float half = pose.weapon_length * 0.5f;
        // The grip frame sits at one end of the weapon, which extends along the frame's y axis, so
        // the box centre is half a length up: a 1 m weapon spans 0 to 1 m from the grip.
        const Vec3 c = pose.weapon_grip.transform_point(Vec3{0.0f, half, 0.0f});
        add_box(c, Vec3{kBladeHalfWidth_m, half, kBladeHalfDepth_m}, pose.weapon_grip.rot, kWeaponColour);
    }
    if (pose.offhand_attached)
        add_box(pose.offhand_frame.pos, pose.offhand_half_extents, pose.offhand_frame.rot, kShieldColour);
    // Bones, weapon and shield share one range, so one sphere covers the whole figure.
    flush_shadow_range(0, 0);
}

// Separates buildings from fixed boxes by building the arena's list twice and keeping as buildings
// those found only in the second list. Both output vectors are overwritten.
void split_arena_boxes(ArenaId arena, std::vector<ArenaBox>& fixed, std::vector<ArenaBox>& buildings,
                       IslandBiome biome, uint64_t seed) {
    const uint64_t own_seed = island_effective_seed(seed, biome);
    fixed = build_arena_static_boxes_ext(arena, biome, own_seed, false);
    buildings.clear();
    for (const ArenaBox& b : build_arena_static_boxes_ext(arena, biome, own_seed, true)) {
        // Every box is checked against the whole fixed list, so the cost grows with the product of
        // the two sizes. If fixed holds a wall and the full list a wall and a hut, only the hut is
        // kept.
        const bool in_fixed = std::any_of(fixed.begin(), fixed.end(), [&](const ArenaBox& f) { return same_box(f, b); });
        if (!in_fixed) buildings.push_back(b);
    }
}

}  // namespace tw
