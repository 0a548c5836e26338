// The hub's fresh water: the highland tarn, the stream leaving it westward
// and the valley river down to the sea (see graveyard_hub_mesh.h). All of it
// is static water triangles in one range that casts no shadow.
#include "client/mesh/buildings/graveyard_hub_mesh.h"

#include "shared/base/float_math.h"
#include "shared/world/home_island.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <cmath>

namespace tw {
namespace hub_fresh_water_detail {
thread_local uint64_t t_ground_heights_sampled = 0;
}  // namespace hub_fresh_water_detail

namespace {

constexpr float kRiverTangentFactor = 0.26f, kStreamTangentFactor = 0.28f;
constexpr float kStreamProbe = 0.01f, kRiverProbe = 0.006f;
constexpr float kSideEpsilon = 0.000001f;
// The tarn's third value falls by 0.78 per ring from 3.2 at the centre.
constexpr float kTarnCentreThird = 3.2f, kTarnThirdPerRing = 0.78f;
// Across a stream or the river: outer and inner depth factors and third values.
constexpr float kOuterDepth = 0.12f, kInnerDepth = 0.9022222f;
constexpr float kOuterThird = 0.05f, kInnerThird = 0.6166667f;
constexpr float kStreamHalfWidth_m = 3.0f, kStreamWidening_m = 5.2f;
constexpr float kStreamDepthStart = 0.95f, kStreamDepthFall = 0.39f;
constexpr float kRiverOuter_m = 3.15f, kRiverInner_m = 1.05f;
// Ground heights kept per thread (the water's points number about 1,500).
constexpr size_t kGroundHeightsKeptMax = size_t{1} << 14;
// The spring's calm welling dome at the tarn's edge.
constexpr Vec3 kHubSpringDomeFoot{-81.5f, 35.02f, 11.5f};
constexpr float kHubSpringDomeRadius_m = 2.15f, kHubSpringDomeHeight_m = 0.16f;
constexpr int kHubSpringDomeSegments = 16, kHubSpringDomeRings = 3;
constexpr float kRiverDepthBase = 1.28f, kRiverDepthSlope = 1.4f, kRiverDepthMin = 0.65f, kRiverDepthMax = 1.32f;

// The cubic Hermite through p1 and p2 with tangents k (p2 - p0), k (p3 - p1).
Vec3 hermite(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float k, float s) {
    const Vec3 m0 = (p2 - p0) * k, m1 = (p3 - p1) * k;
    const float s2 = s * s, s3 = s2 * s;
    return p1 * (2.0f * s3 - 3.0f * s2 + 1.0f) + p2 * (3.0f * s2 - 2.0f * s3) + m0 * (s3 - 2.0f * s2 + s) +
           m1 * (s3 - s2);
}

bool inside_ellipse(float x, float z, float rx, float rz) {
    const float ex = (x - 68.0f) / rx, ez = (z - 24.0f) / rz;
    return ex * ex + ez * ez <= 1.0f;
}

// One cross-section of a stream or the river: four vertices with their
// normal and water values.
struct Section {
    std::array<Vec3, 4> pos{};
    Vec3 normal{};
    std::array<float, 4> depth{}, third{};
};

// The horizontal side vector of a tangent, and the normal across both.
void frame_of(const Vec3& t, Vec3& side, Vec3& normal) {
    const float len = hypot_f(t.x, t.z);
    side = len > kSideEpsilon ? Vec3{-t.z / len, 0.0f, t.x / len} : Vec3{};
    normal = normalize_or_zero(cross(side, t));
    if (normal.y < 0.0f) normal = normal * -1.0f;
}

Section section(const Vec3& centre, const Vec3& side, const Vec3& normal, const std::array<float, 4>& offsets,
                float depth_factor) {
    Section s;
    s.normal = normal;
    for (int k = 0; k < 4; ++k) {
        const bool outer = k == 0 || k == 3;
        s.pos[static_cast<size_t>(k)] = centre + side * offsets[static_cast<size_t>(k)];
        s.pos[static_cast<size_t>(k)].y = centre.y;
        s.depth[static_cast<size_t>(k)] = std::max((outer ? kOuterDepth : kInnerDepth) * depth_factor, kHubMinWaterDepth_m);
        s.third[static_cast<size_t>(k)] = outer ? kOuterThird : kInnerThird;
    }
    return s;
}

// Three strips from the -side to the +side, two triangles each.
void emit_strips(MeshBatch& b, const Section& a, const Section& c, const Vec3& colour) {
    for (size_t p = 0; p < 3; ++p) {
        const size_t q = p + 1;
        const float sa_p = a.pos[p].y - a.depth[p], sa_q = a.pos[q].y - a.depth[q];
        const float sc_p = c.pos[p].y - c.depth[p], sc_q = c.pos[q].y - c.depth[q];
        b.push_ocean_tri(a.pos[p], a.normal, colour, a.depth[p], sa_p, a.third[p], c.pos[p], c.normal, colour,
                         c.depth[p], sc_p, c.third[p], c.pos[q], c.normal, colour, c.depth[q], sc_q, c.third[q]);
        b.push_ocean_tri(a.pos[p], a.normal, colour, a.depth[p], sa_p, a.third[p], c.pos[q], c.normal, colour,
                         c.depth[q], sc_q, c.third[q], a.pos[q], a.normal, colour, a.depth[q], sa_q, a.third[q]);
    }
}

void add_tarn(MeshBatch& b) {
    const Vec3 c = kHighlandTarnCenter;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const float ring = kHubTarnRadius_m / static_cast<float>(kHubTarnRings);
    const auto depth_at = [&](const Vec3& p) { return std::max(c.y - hub_mesh_ground_height(p.x, p.z), kHubMinWaterDepth_m); };
    const float centre_depth = std::max(c.y - sample_starter_vertex_height(c.x, c.z), kHubMinWaterDepth_m);
    const auto third = [](int m) { return kTarnCentreThird - kTarnThirdPerRing * static_cast<float>(m); };
    const auto at = [&](float r, float th) { return Vec3{c.x + r * cos_f(th), c.y, c.z + r * sin_f(th)}; };
    for (int n = 0; n < kHubTarnRings; ++n) {
        const float r_in = ring * static_cast<float>(n), r_out = ring * static_cast<float>(n + 1);
        for (int k = 1; k <= kHubTarnSectors; ++k) {
            const float th0 = kTwoPi * static_cast<float>(k - 1) / static_cast<float>(kHubTarnSectors);
            const float th1 = kTwoPi * static_cast<float>(k) / static_cast<float>(kHubTarnSectors);
            const Vec3 o0 = at(r_out, th0), o1 = at(r_out, th1);
            const float d_o0 = depth_at(o0), d_o1 = depth_at(o1);
            const float t_out = third(n + 1), t_in = third(n);
            if (n == 0) {
                b.push_ocean_tri(Vec3{c.x, c.y, c.z}, up, kHubTarnColour, centre_depth, c.y - centre_depth, t_in, o0, up,
                                 kHubTarnColour, d_o0, c.y - d_o0, t_out, o1, up, kHubTarnColour, d_o1, c.y - d_o1, t_out);
                continue;
            }
            const Vec3 i0 = at(r_in, th0), i1 = at(r_in, th1);
            const float d_i0 = depth_at(i0), d_i1 = depth_at(i1);
            b.push_ocean_tri(i0, up, kHubTarnColour, d_i0, c.y - d_i0, t_in, o0, up, kHubTarnColour, d_o0, c.y - d_o0,
                             t_out, o1, up, kHubTarnColour, d_o1, c.y - d_o1, t_out);
            b.push_ocean_tri(i0, up, kHubTarnColour, d_i0, c.y - d_i0, t_in, o1, up, kHubTarnColour, d_o1, c.y - d_o1,
                             t_out, i1, up, kHubTarnColour, d_i1, c.y - d_i1, t_in);
        }
    }
}

Section stream_section(float u) {
    const Vec3 t = hub_stream_point(std::min(u + kStreamProbe, 1.0f)) - hub_stream_point(std::max(u - kStreamProbe, 0.0f));
    Vec3 side, normal;
    frame_of(t, side, normal);
    const float w = kStreamHalfWidth_m + kStreamWidening_m * u * u;
    return section(hub_stream_point(u), side, normal, {-w, -w / 3.0f, w / 3.0f, w},
                   kStreamDepthStart - kStreamDepthFall * u);
}

void add_stream(MeshBatch& b) {
    for (int k = 1; k <= kHubStreamSegments; ++k) {
        const float ua = static_cast<float>(k - 1) / static_cast<float>(kHubStreamSegments);
        const float ub = static_cast<float>(k) / static_cast<float>(kHubStreamSegments);
        emit_strips(b, stream_section(ua), stream_section(ub), kHubStreamColour);
    }
}

Section river_section(float u) {
    const Vec3 t = normalize_or_zero(hub_river_point(std::min(u + kRiverProbe, 1.0f)) -
                                     hub_river_point(std::max(u - kRiverProbe, 0.0f)));
    Vec3 side, normal;
    frame_of(t, side, normal);
    const float g = clampf(kRiverDepthBase - kRiverDepthSlope * std::fabs(t.y), kRiverDepthMin, kRiverDepthMax);
    return section(hub_river_point(u), side, normal, {-kRiverOuter_m, -kRiverInner_m, kRiverInner_m, kRiverOuter_m}, g);
}

void hub_add_river(MeshBatch& b) {
    for (int l = 0; l < kHubRiverSegments; ++l) {
        const float ua = static_cast<float>(l) / static_cast<float>(kHubRiverSegments);
        const float ub = static_cast<float>(l + 1) / static_cast<float>(kHubRiverSegments);
        const Vec3 a = hub_river_point(ua), c = hub_river_point(ub);
        if (inside_ellipse(0.5f * (a.x + c.x), 0.5f * (a.z + c.z), kHubRiverSkipRx, kHubRiverSkipRz)) continue;
        emit_strips(b, river_section(ua), river_section(ub), kHubRiverColour);
    }
}

}  // namespace

// The fresh water is rebuilt with every frame at the same points, and each
// height samples the terrain noise at four lattice corners: a point's
// height is kept per thread, by its coordinates' bits (the same inputs give
// the same float), and the list starts again past its cap.
float hub_mesh_ground_height(float x, float z) {
    static thread_local std::unordered_map<uint64_t, float> s_kept;
    const uint64_t key = (static_cast<uint64_t>(std::bit_cast<uint32_t>(x)) << 32) | std::bit_cast<uint32_t>(z);
    if (const auto it = s_kept.find(key); it != s_kept.end()) return it->second;
    if (s_kept.size() >= kGroundHeightsKeptMax) s_kept.clear();
    ++hub_fresh_water_detail::t_ground_heights_sampled;
    const float h = sample_lattice_2m([](float a, float c) { return sample_starter_vertex_height(a, c); }, x, z);
    s_kept.emplace(key, h);
    return h;
}

Vec3 hub_river_point(float u) {
    const auto& P = kCentralValleyRiverPts;
    const float uc = clamp01(u);
    const int a = static_cast<int>(std::floor(8.0f * uc));
    const int i = std::min(a, 7);
    const float s = 8.0f * uc - static_cast<float>(i);
    Vec3 r = hermite(P[static_cast<size_t>(std::max(i - 1, 0))], P[static_cast<size_t>(i)], P[static_cast<size_t>(i + 1)],
                     P[static_cast<size_t>(std::min(a, 6) + 2)], kRiverTangentFactor, s);
    if (!inside_ellipse(r.x, r.z, kHubRiverClampRx, kHubRiverClampRz))
        r.y = std::max(r.y, hub_mesh_ground_height(r.x, r.z) + kHubRiverAboveGround_m);
    return r;
}

Vec3 hub_stream_point(float u) {
    const auto& P = kHighlandTarnStreamPts;
    const float uc = clamp01(u);
    const int i = std::min(static_cast<int>(std::floor(2.0f * uc)), 1);
    const float s = 2.0f * uc - static_cast<float>(i);
    return hermite(P[static_cast<size_t>(std::max(i - 1, 0))], P[static_cast<size_t>(i)], P[static_cast<size_t>(i + 1)],
                   P[static_cast<size_t>(std::min(i + 2, 2))], kStreamTangentFactor, s);
}

void add_hub_fresh_water(MeshBatch& b) {
    const uint8_t late = b.open_late_surface, sun = b.open_sun_shadow_only;
    b.flush_shadow_range(true, false);
    // The water is still: a pass that keeps nothing outside a dynamic or
    // destructible scope (the per-frame pass beside the cached scene) would
    // build every triangle only to drop it.
    if (b.filter_accepts()) {
        add_tarn(b);
        // The spring wells up at the tarn's south-west edge (the home
        // island has no biome spring of its own to draw it).
        b.emit_water_boil_dome(kHubSpringDomeFoot, kHubSpringDomeRadius_m, kHubSpringDomeRadius_m,
                               kHubSpringDomeHeight_m, true, kHubSpringDomeSegments, kHubSpringDomeRings);
        add_stream(b);
        hub_add_river(b);
    }
    b.flush_shadow_range(late != 0, sun != 0);
}

}  // namespace tw
