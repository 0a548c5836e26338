// The open ocean (see open_ocean.h).
#include "client/mesh/land/open_ocean.h"

#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/land/coastal_water.h"
#include "client/mesh/sea/flotsam_crate.h"
#include "client/mesh/land/ocean_islands.h"
#include "client/mesh/sea/ship_assembly.h"
#include "shared/base/float_math.h"
#include "shared/base/hashing.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/great_isle.h"
#include "shared/world/ocean_waves.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace tw {

namespace {

constexpr Vec3 kDeepColour{0.008f, 0.014f, 0.022f};
constexpr float kDeepMaterial = 32.9f;
constexpr Vec3 kSandColour{0.34f, 0.30f, 0.22f};
constexpr float kSeabedMaterial = 14.92f;
constexpr Vec3 kDrumColour{0.18f, 0.16f, 0.12f};
constexpr float kDrumMaterial = 30.85f;
constexpr Vec3 kWaterBase{0.016f, 0.044f, 0.056f};
constexpr Vec3 kFoamColour{0.62f, 0.70f, 0.72f};
constexpr float kFoamShare = 0.72f;
constexpr Vec3 kOceanUp{0.0f, 1.0f, 0.0f};
constexpr Vec3 kMarkerBuoyColour{0.16f, 0.88f, 0.56f};
constexpr Vec3 kHarbourBuoyColour{0.16f, 0.94f, 0.58f};
constexpr float kMoundMaterial = 14.92f;
constexpr int kMoundCells = 10;

// One piece in a shadow range of its own with flags (casts, late).
struct Bracket {
    MeshBatch::ScopedShadowRange range;
    Bracket(MeshBatch& b, bool late) : range(b, late, false) {}
};

void ocean_glow(MeshBatch& b, const Vec3& at, const Quat& q, const Vec3& half, const Vec3& colour) {
    b.add_box(Transform{at, q}, half, colour, true, kGlowMaterial);
}

float lattice(uint64_t seed, int32_t ix, int32_t iz) {
    // The cell indices enter the hash as their 32-bit patterns.
    const uint64_t x = static_cast<uint32_t>(ix), z = static_cast<uint32_t>(iz);
    return static_cast<float>(detail::splitmix64_mix(seed ^ (x * detail::kXxPrime1) ^ (z * detail::kXxPrime2)) & 0xFFFFu) /
           65535.0f;
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

float ocean_value_noise(uint64_t seed, float x, float z) {
    constexpr float kFrequency = 0.14f;
    const float fx = std::floor(kFrequency * x), fz = std::floor(kFrequency * z);
    const int32_t ix = static_cast<int32_t>(fx), iz = static_cast<int32_t>(fz);
    const float tx = smooth(kFrequency * x - fx), tz = smooth(kFrequency * z - fz);
    const float a = lattice(seed, ix, iz), bb = lattice(seed, ix + 1, iz);
    const float c = lattice(seed, ix, iz + 1), d = lattice(seed, ix + 1, iz + 1);
    const float top = a + (bb - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * tz;
}

// Step 1: the deep plane and the harbour drum.
void add_deep_plane_and_drum(MeshBatch& b) {
    const float e = kOceanFarEdge_m, y = kOceanDeepPlaneY_m;
    const Vec3 A{-e, y, -e}, B{-e, y, e}, C{e, y, e}, D{e, y, -e};
    b.push_tri(A, B, C, kOceanUp, kDeepColour, kDeepMaterial);
    b.push_tri(A, C, D, kOceanUp, kDeepColour, kDeepMaterial);
    b.add_local_tube(Transform{{0.0f, -1.65f, 0.0f}, Quat{}}, {0.0f, -0.65f, 0.0f}, {0.0f, 0.65f, 0.0f}, 27.5f, 27.5f,
                     kDrumColour, 24, kDrumMaterial, 0.0f, true);
}

// Steps 6-7: each charted island's pillar, buoys and sea cavern, then the
// harbour ring. The cavern is drawn from wherever the island is seen; its
// still pieces (stone frame, dock, ladder: some 98k vertices for the six)
// come with the island's cached mesh, so only its flames, water and fall
// are built here.
void add_markers_and_buoys(MeshBatch& b, float time) {
    const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
    for (const SeaIsland& isle : isles) {
        const Bracket bracket(b, false);
        const float h0 = sample_island_height(isle.seed, isle.biome, 0.0f, -12.0f);
        ocean_glow(b, isle.pos + Vec3{0.0f, h0 + 14.2f, -12.0f}, yaw_turn(1.2f * time), {1.65f, 3.2f, 1.65f},
             {isle.beacon_color[0], isle.beacon_color[1], isle.beacon_color[2]});
        for (int k = 0; k < 6; ++k) {
            float s = 0.0f, c = 1.0f;
            sincos_f(static_cast<float>(k) * kPi / 3.0f, s, c);
            ocean_glow(b, {isle.dock.x + 46.0f * c, 0.35f, isle.dock.z + 46.0f * s}, Quat{}, {0.4f, 0.5f, 0.4f},
                 kMarkerBuoyColour);
        }
        b.add_sea_cavern_moving_pieces(isle.biome, isle.pos, time);
    }
    const Bracket bracket(b, false);
    for (int k = 0; k < 8; ++k) {
        float s = 0.0f, c = 1.0f;
        sincos_f(static_cast<float>(k) * kPi / 4.0f, s, c);
        ocean_glow(b, {96.0f * c, 0.35f, 96.0f * s}, Quat{}, {0.35f, 0.45f, 0.35f}, kHarbourBuoyColour);
    }
}

// Steps 8-9: the chart-cell isle and the sky beacon.
void add_isle_and_beacon(MeshBatch& b, const OpenOceanInputs& in) {
    if (in.isle_on) {
        const Bracket bracket(b, false);
        const SeaIsland isle = procedural_sea_island(kDefaultOceanSeed, in.isle_cx, in.isle_cz);
        emit_isle_mound(b, isle.pos, std::min(0.24f * isle.radius, 28.0f), isle.seed, {0.24f, 0.22f, 0.26f});
        const float k = 0.78f + 0.22f * sin_f(4.5f * in.time);
        ocean_glow(b, isle.pos + Vec3{0.0f, 18.0f, 0.0f}, Quat{}, {0.85f, 17.0f, 0.85f},
             Vec3{isle.beacon_color[0], isle.beacon_color[1], isle.beacon_color[2]} * k);
    }
    if (in.beacon_on) {
        const Bracket bracket(b, false);
        const Vec3 p = sky_beacon_position(in.beacon_cx, in.beacon_cz);
        emit_isle_mound(b, p, 13.5f, sky_beacon_mound_seed(in.beacon_cx, in.beacon_cz), {0.22f, 0.20f, 0.26f});
        const float k = 0.8f + 0.2f * sin_f(5.2f * in.time);
        ocean_glow(b, p + Vec3{0.0f, 38.0f, 0.0f}, yaw_turn(0.8f * in.time), {1.15f, 38.0f, 1.15f},
             sky_beacon_colour(in.beacon_kind) * k);
    }
}

// The seabed's corner heights of the last grid: the same points take the
// same heights (a pure function of the point and the seed), so a grid that
// shares corners with the last one, at the same bits, reads them from here.
struct SeabedCorners {
    float x0 = 0.0f, z0 = 0.0f;  // the grid's first corner
    uint64_t seed = 0;
    bool valid = false;
    std::array<float, kOceanSeabedCorners * kOceanSeabedCorners> h{};
};

// The largest origin shift, in cells, that may still share corners.
constexpr float kSeabedMaxShiftCells = 1.0e6f;

float seabed_line(float origin, int k) { return origin + kOceanSeabedStep_m * static_cast<float>(k); }

// The corner heights of the grid from (x0, z0), row by row: each one
// computed, or taken from the last grid where that grid has the corner at
// the same bits.
const std::array<float, kOceanSeabedCorners * kOceanSeabedCorners>& seabed_corner_heights(float x0, float z0,
                                                                                       uint64_t seed) {
    constexpr int n = kOceanSeabedCorners;
    thread_local SeabedCorners last, next;
    int dc = 0, dr = 0;
    bool shared = last.valid && last.seed == seed;
    if (shared) {
        const float sx = (x0 - last.x0) / kOceanSeabedStep_m, sz = (z0 - last.z0) / kOceanSeabedStep_m;
        shared = std::fabs(sx) < kSeabedMaxShiftCells && std::fabs(sz) < kSeabedMaxShiftCells;
        if (shared) dc = static_cast<int>(std::lround(sx)), dr = static_cast<int>(std::lround(sz));
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const float x = seabed_line(x0, c), z = seabed_line(z0, r);
            const int lc = c + dc, lr = r + dr;
            const bool kept = shared && lc >= 0 && lc < n && lr >= 0 && lr < n &&
                              std::bit_cast<uint32_t>(seabed_line(last.x0, lc)) == std::bit_cast<uint32_t>(x) &&
                              std::bit_cast<uint32_t>(seabed_line(last.z0, lr)) == std::bit_cast<uint32_t>(z);
            next.h[static_cast<size_t>(r * n + c)] =
                kept ? last.h[static_cast<size_t>(lr * n + lc)] : ocean_bathymetry_height(x, z, seed);
        }
    next.x0 = x0, next.z0 = z0, next.seed = seed, next.valid = true;
    std::swap(last, next);
    return last.h;
}

// A water vertex of the open sea: the water shader reads (seabed, depth,
// third) from the local position, none here.
GpuVertex open_sea_vertex(const Vec3& p, const Vec3& n, const Vec3& c) {
    return make_gpu_vertex(p, n, c, kWaterMaterial, {});
}

// One grid edge of the wave surface and its skirt: the grid row (along x)
// or column (along z), the ring line's and the far line's coordinate, and
// whether its faces turn the other way to face up.
struct OceanSkirtEdge {
    bool along_x;
    int line;
    float ring, far;
    bool reversed;
};

// The skirt of one edge: for each of its 56 segments, from the two grid
// vertices out to the ring line 118 m beyond the grid and on to the fixed
// far line, four faces in the sea's base colour without foam. `centre` is
// the grid centre along the edge. Returns the next free vertex.
GpuVertex* emit_ocean_skirt(GpuVertex* out, const std::vector<GpuVertex>& g, const OceanSkirtEdge& e, float centre) {
    constexpr int n = kOceanWaveVerts, last = kOceanWaveVerts - 1;
    const auto at = [&](int i, int j) -> const GpuVertex& { return g[static_cast<size_t>(i * n + j)]; };
    const auto unfoamed = [](const GpuVertex& v) {
        GpuVertex u = v;
        u.col[0] = kWaterBase.x, u.col[1] = kWaterBase.y, u.col[2] = kWaterBase.z;
        return u;
    };
    const auto point = [&](float along, float across) {
        return open_sea_vertex(e.along_x ? Vec3{along, kOceanSkirtY_m, across} : Vec3{across, kOceanSkirtY_m, along},
                               kOceanUp, kWaterBase);
    };
    const auto face = [&](const GpuVertex& a, const GpuVertex& v1, const GpuVertex& v2) {
        *out++ = a;
        *out++ = e.reversed ? v2 : v1;
        *out++ = e.reversed ? v1 : v2;
    };
    for (int s = 1; s <= last; ++s) {
        const float f0 = static_cast<float>(s - 1) / static_cast<float>(last) * 2.0f - 1.0f;
        const float f1 = static_cast<float>(s) / static_cast<float>(last) * 2.0f - 1.0f;
        const GpuVertex g0 = unfoamed(e.along_x ? at(e.line, s - 1) : at(s - 1, e.line));
        const GpuVertex g1 = unfoamed(e.along_x ? at(e.line, s) : at(s, e.line));
        const GpuVertex r0 = point(centre + kOceanRingReach_m * f0, e.ring);
        const GpuVertex r1 = point(centre + kOceanRingReach_m * f1, e.ring);
        const GpuVertex q0 = point(kOceanFarEdge_m * f0, e.far), q1 = point(kOceanFarEdge_m * f1, e.far);
        face(g0, r1, g1);
        face(g0, r0, r1);
        face(r0, q1, r1);
        face(r0, q0, q1);
    }
    return out;
}

}  // namespace

float snap_to_step(float v, float step) { return std::round(v / step) * step; }

Vec3 ocean_seabed_colour(float h00) {
    const float s = clamp01((-4.0f - h00) / 34.0f);
    return kSandColour + (kDeepColour - kSandColour) * s;
}

Vec3 sky_beacon_position(int32_t cx, int32_t cz) {
    Vec3 p{static_cast<float>(cx) * 125.0f, 0.0f, static_cast<float>(cz) * -125.0f};
    const float len = std::sqrt(p.x * p.x + p.z * p.z);
    if (len > kSkyBeaconMaxReach_m && len > 1e-4f) p = p * (kSkyBeaconMaxReach_m / len);
    return p;
}

Vec3 sky_beacon_colour(uint8_t kind) {
    constexpr std::array<Vec3, 4> kColours{{{0.92f, 0.62f, 0.18f}, {0.26f, 0.94f, 0.90f}, {1.0f, 0.34f, 0.12f},
                                            {0.82f, 0.34f, 1.0f}}};
    return kColours[std::min<size_t>(kind, kColours.size() - 1)];
}

uint64_t sky_beacon_mound_seed(int32_t cx, int32_t cz) {
    const uint32_t v = (static_cast<uint32_t>(cx) * 97u + static_cast<uint32_t>(cz)) ^ 0xBEAC02u;
    return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)));
}

float isle_mound_height(float x, float z, float radius, uint64_t seed) {
    const float n = ocean_value_noise(seed, x, z);
    const float s = smooth(clamp01((std::sqrt(x * x + z * z) - radius) / (-0.75f * radius)));
    return (n * 3.2f + 2.6f) * s - 2.2f;
}

void emit_isle_mound(MeshBatch& b, const Vec3& centre, float radius, uint64_t seed, const Vec3& colour) {
    const float e = 2.2f * radius / static_cast<float>(kMoundCells);
    const float start = -1.1f * radius;
    for (int r = 0; r < kMoundCells; ++r)
        for (int c = 0; c < kMoundCells; ++c) {
            const float x0 = start + e * static_cast<float>(c), x1 = x0 + e;
            const float z0 = start + e * static_cast<float>(r), z1 = z0 + e;
            const float h00 = isle_mound_height(x0, z0, radius, seed), h10 = isle_mound_height(x1, z0, radius, seed);
            const float h11 = isle_mound_height(x1, z1, radius, seed), h01 = isle_mound_height(x0, z1, radius, seed);
            const Vec3 m00 = centre + Vec3{x0, h00, z0}, m10 = centre + Vec3{x1, h10, z0};
            const Vec3 m11 = centre + Vec3{x1, h11, z1}, m01 = centre + Vec3{x0, h01, z1};
            const Vec3 n = Vec3{h00 - h10, 2.0f * e, h00 - h01}.normalized();
            b.push_tri(m00, m01, m11, n, colour, kMoundMaterial);
            b.push_tri(m00, m11, m10, n, colour, kMoundMaterial);
        }
}

void add_ocean_seabed(MeshBatch& b, const Vec3& camera, uint64_t ocean_seed) {
    if (!(camera.y < kOceanSeabedMaxCameraY_m)) return;
    const float half = 0.5f * kOceanSeabedStep_m * static_cast<float>(kOceanSeabedCells);
    const float x0 = snap_to_step(camera.x, kOceanSeabedStep_m) - half;
    const float z0 = snap_to_step(camera.z, kOceanSeabedStep_m) - half;
    constexpr int n = kOceanSeabedCorners;
    const std::array<float, n * n>& h = seabed_corner_heights(x0, z0, ocean_seed);
    const auto corner = [&](int r, int c) {
        return Vec3{seabed_line(x0, c), h[static_cast<size_t>(r * n + c)], seabed_line(z0, r)};
    };
    for (int r = 0; r < kOceanSeabedCells; ++r)
        for (int c = 0; c < kOceanSeabedCells; ++c) {
            const Vec3 p00 = corner(r, c), p10 = corner(r, c + 1), p11 = corner(r + 1, c + 1), p01 = corner(r + 1, c);
            if (p00.y > kOceanDryCorner_m && p10.y > kOceanDryCorner_m && p11.y > kOceanDryCorner_m &&
                p01.y > kOceanDryCorner_m)
                continue;
            const Vec3 col = ocean_seabed_colour(p00.y);
            const Vec3 na = cross(p01 - p00, p11 - p00).normalized(), nb = cross(p11 - p00, p10 - p00).normalized();
            b.push_tri_n(p00, na, col, p01, na, col, p11, na, col, kSeabedMaterial);
            b.push_tri_n(p00, nb, col, p11, nb, col, p10, nb, col, kSeabedMaterial);
        }
}

void add_ocean_wave_surface(MeshBatch& b, const Vec3& camera, float time, const Vec3& wind_dir, float wind_strength) {
    if (!b.filter_accepts()) return;
    constexpr int n = kOceanWaveVerts, last = kOceanWaveVerts - 1;
    const float xc = snap_to_step(std::isfinite(camera.x) ? camera.x : 0.0f, kOceanWaveStep_m);
    const float zc = snap_to_step(std::isfinite(camera.z) ? camera.z : 0.0f, kOceanWaveStep_m);
    const float half = kOceanWaveStep_m * static_cast<float>(last) * 0.5f;
    // 1. The grid's vertices, each sampled once from one field of the waves.
    // Every frame rewrites every point: the grid stays from frame to frame.
    thread_local std::vector<GpuVertex> g;
    g.resize(static_cast<size_t>(n * n));
    const OceanWaveField field = ocean_wave_field(time, wind_dir, wind_strength);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = xc - half + kOceanWaveStep_m * static_cast<float>(j);
            const float z = zc - half + kOceanWaveStep_m * static_cast<float>(i);
            const OceanWaveSample w = sample_ocean_wave(field, x, z);
            g[static_cast<size_t>(i * n + j)] =
                open_sea_vertex({x + w.displacement.x, w.height, z + w.displacement.z}, w.normal,
                                kWaterBase + (kFoamColour - kWaterBase) * (w.foam * kFoamShare));
        }
    // 2. The surface's triangles, copied from the grid.
    const size_t first = b.vertices.size();
    GpuVertex* out = b.append_open_vertices(kOceanSurfaceVertices);
    const auto at = [&](int i, int j) -> const GpuVertex& { return g[static_cast<size_t>(i * n + j)]; };
    for (int i = 0; i < last; ++i)
        for (int j = 0; j < last; ++j) {
            *out++ = at(i, j), *out++ = at(i + 1, j), *out++ = at(i + 1, j + 1);
            *out++ = at(i, j), *out++ = at(i + 1, j + 1), *out++ = at(i, j + 1);
        }
    // 3. The skirt: from each grid edge to a ring line, then out to the far edge.
    const OceanSkirtEdge edges[4] = {{true, 0, zc - kOceanRingReach_m, -kOceanFarEdge_m, true},
                                     {true, last, zc + kOceanRingReach_m, kOceanFarEdge_m, false},
                                     {false, 0, xc - kOceanRingReach_m, -kOceanFarEdge_m, false},
                                     {false, last, xc + kOceanRingReach_m, kOceanFarEdge_m, true}};
    for (const OceanSkirtEdge& e : edges) out = emit_ocean_skirt(out, g, e, e.along_x ? xc : zc);
    b.grow_open_bounds(first);
}

void add_open_ocean(MeshBatch& b, const OpenOceanInputs& in) {
    {
        const Bracket bracket(b, false);
        add_deep_plane_and_drum(b);
        add_ocean_seabed(b, in.camera, kDefaultOceanSeed);
    }
    {
        const Bracket bracket(b, true);
        add_ocean_wave_surface(b, in.camera, in.time, in.wind_dir, in.wind_strength);
    }
    if (!in.islands_in_buffer) append_ocean_islands(b);
    b.add_horizon_vista_ring();
    {
        // The home island's soul-fire lighthouse and its cove mouth, seen from the sea.
        const Bracket bracket(b, false);
        b.add_soul_fire_lighthouse(kGraveyardLighthousePos, in.time, 1.0f);
        b.add_pirates_cove_cavern(in.time, false);
    }
    add_markers_and_buoys(b, in.time);
    add_isle_and_beacon(b, in);
    if (in.ships != nullptr) add_snapshot_ships(b, *in.ships, in.time, in.wind_dir, in.own_ship_id, in.ship_parts);
    if (in.crates != nullptr) add_snapshot_flotsam(b, *in.crates, in.time, in.wind_dir, in.wind_strength);
    static const std::vector<ShipState> kNoShips;
    add_snapshot_kraken(b, in.kraken, in.ships != nullptr ? *in.ships : kNoShips, in.time, in.kraken_span);
    add_snapshot_elder_whale(b, in.elder_whale, in.time);
    // The two familiars on their perches by the mausoleum, as the hub shows them.
    b.add_starter_familiars_for_arena(ArenaId::OpenOcean, in.time);
}

}  // namespace tw
