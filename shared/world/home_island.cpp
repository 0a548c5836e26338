#include "shared/world/home_island.h"
#include "shared/world/lattice_vertex_cache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

using detail::fbm4_det;
using detail::SS;

// Plan bounding boxes over runs of 16 chords of a spline. Every chord lies in
// one box, and every point a road query can answer with lies on a chord, so
// a point farther than D from every box is farther than D from the road: the
// terrain and weight blends that fade out before D can skip the road query
// without changing a bit of their result.
struct ChordBoxes {
    struct Box { float min_x, max_x, min_z, max_z; };
    std::vector<Box> boxes;

    explicit ChordBoxes(const procgen::CatmullRomSpline3D& s) {
        const size_t n = s.frames.size();
        for (size_t first = 0; first + 1 < n; first += 16) {
            const size_t last = std::min(first + 16, n - 1);
            Box b{INFINITY, -INFINITY, INFINITY, -INFINITY};
            for (size_t k = first; k <= last; ++k) {
                const Vec3& p = s.frames[k].pos;
                b.min_x = std::min(b.min_x, p.x);
                b.max_x = std::max(b.max_x, p.x);
                b.min_z = std::min(b.min_z, p.z);
                b.max_z = std::max(b.max_z, p.z);
            }
            boxes.push_back(b);
        }
    }

    // False only when (x, z) is certainly farther than dist from every chord.
    bool may_be_within(float x, float z, float dist) const {
        const float m = dist + 0.05f;  // covers rounding of the lerped answer point
        for (const Box& b : boxes) {
            if (x >= b.min_x - m && x <= b.max_x + m && z >= b.min_z - m && z <= b.max_z + m) return true;
        }
        return false;
    }
};

// The wobbled ellipses divide a plan distance e by 1 + (wobble terms) whose
// amplitudes sum to at most `wobble`; their blends are exactly 0 from the
// outer edge on. Beyond edge * (1 + wobble), with a margin far above float
// rounding, the wobble cannot bring e inside: the blend is 0 and the angle
// and its sines need not be computed.
constexpr float within_wobble(float edge, float wobble) { return edge * (1.0f + wobble) + 0.01f; }

// Port town square ellipse (the plaza weight and the sprint bonus share it).
bool in_port_town_square(float x, float z) {
    const float ex = (x + 2.0f) / 28.5f;
    const float ez = (z - (58.0f + 1.4f * cos_f(0.055f * (x + 2.0f)))) / 9.1f;
    return ex * ex + ez * ez <= 1.0f;
}

}  // namespace

bool starter_road_may_be_within(float x, float z, float dist) {
    static const ChordBoxes main_boxes(starter_newbie_road_spline());
    static const ChordBoxes spur_boxes(starter_forest_cave_spur_spline());
    return main_boxes.may_be_within(x, z, dist) || spur_boxes.may_be_within(x, z, dist);
}

const procgen::CatmullRomSpline3D& starter_newbie_road_spline() {
    static const procgen::CatmullRomSpline3D spline(kStarterRoadCtrl, 0.85f);
    return spline;
}

const procgen::CatmullRomSpline3D& starter_forest_cave_spur_spline() {
    static const procgen::CatmullRomSpline3D spline(kStarterRoadSpur, 0.7f);
    return spline;
}

namespace {

// The noise and the land mask of one point that the later steps read.
struct StarterNoise {
    float nb = 0.0f;
    float f = 0.0f;
    float land = 0.0f;
    float ridge = 0.0f;
};

// Steps 1-6: the outline, the noise, the masks, the sea floor, the base height and the terraces.
float starter_base_height(float x, float z, StarterNoise& n) {
    // 1. Outline.
    const float theta = atan2_f(z + 14.0f, x + 6.0f);
    const float wob = sin_f(3.0f * theta + 0.7f);
    const float nc = fbm4_det(2.1f * cos_f(theta), 2.1f * sin_f(theta), kStarterOutlineSeed);
    const float q = hypot_f((x + 6.0f) / 156.0f, (z + 14.0f) / 184.0f) /
                    std::max(1.0f + 0.06f * wob + 0.04f * (nc - 0.48f), 0.8f);
    // 2. Noise.
    const float nb = fbm4_det(0.015f * x, 0.015f * z, kStarterBroadSeed);
    const float f = fbm4_det(0.048f * x, 0.048f * z, kStarterFineSeed) - 0.46f;
    // 3. Masks.
    const float land = SS(1.06f, 0.78f, q);
    const float hi = 1.2f + 22.5f * clamp01((48.0f - 0.55f * x - 0.32f * z) / 145.0f);
    const float ridge = 1.0f - std::fabs(2.0f * nb - 0.94f);
    // 4. Sea floor.
    float sea = -6.2f;
    if (!(q <= 1.06f)) {
        const float s = SS(1.06f, 1.48f, q);
        sea = ((nb - 0.48f) * 4.2f + 1.5f * f) * s - 12.3f * s - 6.2f;
    }
    // 5. Base.
    float h = (1.6f * f + hi + 4.9f * nb + 1.15f * ridge) * land + (1.0f - land) * sea;
    // 6. Terraces.
    if (h > 3.5f) {
        const float t = SS(3.5f, 9.0f, h);
        const float w = 0.16f * sin_f(0.042f * x - 0.036f * z) + 0.54f * h;
        const float r = w - std::floor(w);
        h += land * t * 0.48f * (r - 0.5f - 0.3f * sin_f(kTwoPi * r) / kTwoPi);
    }
    n = StarterNoise{nb, f, land, ridge};
    return h;
}

// Steps 7-11: the barrow highland, the peak, the far highlands, the upland and the highland bowl.
float apply_starter_highlands(float x, float z, const StarterNoise& n, float h) {
    const float nb = n.nb;
    const float f = n.f;
    const float land = n.land;
    const float ridge = n.ridge;
    // 7. Barrow highland.
    if (x > -42.0f && z < -36.0f) {
        const float nd = fbm4_det(0.02f * x, 0.02f * z, kStarterBarrowSeed);
        h += land * SS(-42.0f, -16.0f, x) * SS(-36.0f, -58.0f, z) * 0.85f *
             ((1.8f * f + 9.5f * nd + 5.5f) - h);
    }
    // 8. Peak.
    h = std::max(h, h + ((1.4f * f + 41.5f) - h) * land *
                            SS(1.25f, 0.30f, hypot_f((x + 72.0f) / 26.0f, (z + 58.0f) / 16.0f)));
    // 9. Far highlands.
    if (z > 42.0f && z < 162.0f) {
        const float ax = std::fabs(x);
        h += 0.88f * SS(42.0f, 72.0f, z) * SS(162.0f, 116.0f, z) * SS(30.0f, 54.0f, ax) *
             SS(122.0f, 84.0f, ax) * ((6.5f * nb + 23.5f + 2.2f * ridge) - h);
    }
    // 10. Upland.
    {
        const float e = hypot_f((x + 48.0f) / 72.0f, (z + 2.0f) / 56.0f);
        float m = 0.0f;
        if (land > 0.0f && e < within_wobble(1.18f, 0.1f)) {
            const float theta = atan2_f(z - 4.0f, x + 52.0f);
            const float v = e / (1.0f + 0.06f * sin_f(3.0f * theta) + 0.04f * cos_f(5.0f * theta));
            m = land * SS(1.18f, 0.35f, v);
        }
        if (m > 0.0f) h += ((34.0f - 24.0f * SS(-64.0f, 24.0f, x) + 2.8f * (nb - 0.45f)) - h) * 0.72f * m;
    }
    // 11. Highland bowl.
    {
        const float rx = x <= -62.0f ? 58.0f : 55.5f;
        const float e = hypot_f((x + 62.0f) / rx, (z - 32.0f) / 40.5f);
        float m = 0.0f;
        if (land > 0.0f && e < within_wobble(1.14f, 0.105f)) {
            const float theta = atan2_f(z - 32.0f, x + 62.0f);
            const float v = e / (1.0f + 0.065f * sin_f(3.0f * theta + 0.4f) +
                                 0.04f * cos_f(5.0f * theta - 0.6f));
            m = land * SS(1.14f, 0.72f, v);
        }
        if (m > 0.0f) {
            h = std::max(h, h + ((35.6f - 0.75f * 12.799999f * SS(-44.0f, -7.0f, x) + 0.95f * nb + 0.5f * f) - h) * m);
        }
    }
    return h;
}

// Steps 12-18: the tunnel apron and mouth, the tarn upland, the highland tarn, its outflow and gorge, the sea cliff.
float apply_starter_tunnel_and_tarn(float x, float z, const StarterNoise& n, float h) {
    const float nb = n.nb;
    // 12. Tunnel apron.
    {
        const float v = hypot_f((x + 7.5f) / 9.5f, (z - 38.0f) / 8.5f);
        if (v < 1.35f) {
            h += ((13.6f + SS(-6.05f, -8.8f, x) * ((1.4f * nb + 22.400002f) - 13.6f)) - h) * SS(1.35f, 0.55f, v);
        }
    }
    // 13. Tunnel mouth; the spiral tunnel's first control point is (-6, 13.6, 38).
    {
        const float v = hypot_f((x + 3.6f) / 4.8f, (z - 38.0f) / 4.4f);
        if (x >= -6.05f && v < 1.35f) h += (13.6f - h) * SS(1.35f, 0.85f, v);
    }
    // 14. Tarn upland.
    {
        const float e = hypot_f((x + 71.5f) / 26.5f, (z + 20.5f) / 27.5f);
        float w = 0.0f;
        if (e < within_wobble(1.28f, 0.09f)) {
            const float theta = atan2_f(z + 20.5f, x + 71.5f);
            const float v = e / (1.0f + 0.055f * sin_f(3.0f * theta - 0.3f) +
                                 0.035f * cos_f(4.0f * theta + 0.8f));
            w = SS(1.28f, 0.86f, v);
        }
        h += (34.0f - h) * w;
    }
    // 15. Highland tarn: rim, water floor, deep hollow.
    {
        const float e = hypot_f(x + 78.0f, z - 16.0f);
        float v = INFINITY;
        if (e < within_wobble(19.0f, 0.06f)) {
            const float theta = atan2_f(z - 16.0f, x + 78.0f);
            v = e / (1.0f + 0.06f * sin_f(3.0f * theta + 0.5f));
        }
        if (v <= 19.0f) {
            h += 0.85f * SS(19.0f, 12.0f, v) * (35.85f - h);
            h += SS(11.5f, 7.3f, v) * (33.65f - h);
            const float c = hypot_f(x + 81.5f, z - 11.5f);
            if (c < 4.8f) h += (32.35f - h) * SS(4.8f, 1.4f, c);
        }
    }
    // 16. Tarn outflow.
    if (x >= -119.0f && x <= -76.0f && z >= 12.0f && z <= 42.0f) {
        float el = 35.0f;
        const float dist = evaluate_polyline_elevation(kHighlandTarnStreamPts, x, z, el);
        const float m = SS(4.6f, 2.2f, dist);
        if (m > 0.0f) h += m * ((el - 0.65f) - h);
    }
    // 17. Outflow gorge.
    if (x >= -164.0f && x < -117.5f && std::fabs(z - 34.0f) <= 18.0f) {
        h += (-7.0f - h) * SS(-117.5f, -120.8f, x) * SS(18.0f, 12.6f, std::fabs(z - 34.0f));
    }
    // 18. Sea cliff.
    if (z >= -54.0f && z <= 14.0f) {
        const float cx = 1.35f * sin_f(0.085f * z + 0.4f) - 91.8f;
        if (x < cx + 0.5f) {
            h += SS(cx, cx - 2.2f, x) * SS(-54.0f, -44.0f, z) * SS(14.0f, 4.0f, z) * (-12.8f - h);
        }
    }
    return h;
}

// Steps 19-22: the central valley river, the colosseum forecourt and bowl, the roads and the mid-hill terrace.
float apply_starter_valley_and_colosseum(float x, float z, float h) {
    // 19. Central valley river, not inside the colosseum ellipse. The river's
    // points span x -68..68 and z -23..69.5; a point more than 6.2 m outside
    // that box (a metre beyond the 5.2 m reach, far above rounding) is farther
    // than 5.2 m from every segment, so the blend is skipped unchanged.
    if (x >= -74.2f && x <= 74.2f && z >= -29.2f && z <= 75.7f) {
        float el = 35.0f;
        const float dist = evaluate_polyline_elevation(kCentralValleyRiverPts, x, z, el);
        const float ex = (x - 68.0f) / 36.5f;
        const float ez = (z - 24.0f) / 24.7f;
        if (dist <= 5.2f && ex * ex + ez * ez > 1.0f) h += ((el - 0.85f) - h) * SS(5.2f, 2.0f, dist);
    }
    // 20. Colosseum forecourt.
    {
        const float xc = std::clamp(x, 43.5f, 92.5f);
        const float m = SS(15.5f, 6.8f, hypot_f(x - xc, (z - 53.0f) / 1.15f));
        if (m > 0.0f) h += (6.4f - h) * m;
    }
    // 21. Colosseum bowl, floor, pits and gates.
    const float X = x - 68.0f;
    const float Z = z - 24.0f;
    {
        const float e = hypot_f(X / 36.0f, Z / 24.2f);
        if (e <= 1.34f) {
            h += SS(1.34f, 1.01f, e) * (6.2400002f - h);
            if (e <= 0.985f) h += SS(0.985f, 0.9f, e) * (5.82f - h);
            const float e2 = hypot_f(X / 25.4f, Z / 15.4f);
            if (e2 <= 1.06f) h += (2.12f - h) * SS(1.06f, 0.9f, e2);
            if (x >= 54.25f && x <= 81.75f && ((z >= 11.55f && z <= 22.85f) || (z >= 25.15f && z <= 36.45f))) {
                h = -2.05f;
            }
            const float ax = std::fabs(X);
            if (std::fabs(Z) <= 4.55f && ax >= 21.5f && ax <= 33.0f) {
                if (ax <= 24.05f) {
                    h = 2.12f;
                } else if (ax >= 32.15f) {
                    h = 6.1f;
                } else {
                    h = 6.08f - 3.8000002f * clamp01((32.0f - ax) / 9.5f);
                }
            }
        }
    }
    // 22. Roads and the mid-hill terrace, outside the bowl only.
    {
        const float bx = X / 35.5f;
        const float bz = Z / 23.7f;
        if (bx * bx + bz * bz > 1.0f) {
            if (starter_road_may_be_within(x, z, 7.4f)) {
                float ry = 0.0f;
                const float d = evaluate_starter_cobblestone_road(x, z, ry);
                const float m = SS(7.4f, 2.8f, d);
                if (m > 0.0f) h += (ry - h) * m;
            }
            const float e = hypot_f((x - 12.0f) / 21.0f, (z - 7.5f) / 19.5f);
            float w = 0.0f;
            if (e < within_wobble(1.38f, 0.045f)) {
                const float theta = atan2_f(z - 7.5f, x - 12.0f);
                w = SS(1.38f, 0.96f, e / (1.0f + 0.045f * sin_f(3.0f * theta + 0.9f)));
            }
            h += (9.5f - h) * w;
        }
    }
    return h;
}

// Steps 23-25: the port town shore, the inner tunnel mouth and the fjord channel.
float apply_starter_shore_and_fjord(float x, float z, const StarterNoise& n, float h) {
    const float nb = n.nb;
    const float f = n.f;
    // 23. Port town shore.
    const float cw = cos_f(0.055f * (x + 2.0f));
    h += (0.8f - h) * SS(1.48f, 0.94f, hypot_f((x + 3.0f) / 31.5f, (z - (55.5f + 1.4f * cw)) / 11.8f));
    // 24. Tunnel mouth, inner.
    {
        const float v = hypot_f((x + 3.6f) / 4.8f, (z - 38.0f) / 4.2f);
        if (x >= -6.05f && v < 1.18f) h += SS(1.18f, 0.86f, v) * (13.6f - h);
    }
    // 25. Fjord channel.
    {
        const float zc = 65.4f + 1.5f * cw;
        if (z > zc) {
            const float wd = 34.0f + 0.14f * (z - zc);
            const float m = SS(zc, zc + 3.0f, z) * SS(wd + 8.5f, wd - 2.0f, std::fabs(x - 1.5f));
            if (m > 0.0f) {
                float target = -5.8f;
                if (!(z <= 96.0f)) {
                    const float s = SS(96.0f, 148.0f, z);
                    target = -5.8f - 8.7f * s + s * ((nb - 0.46f) * 2.6f + 1.1f * f);
                }
                h += m * (target - h);
            }
        }
    }
    return h;
}

}  // namespace

float sample_starter_vertex_height(float x, float z) {
    StarterNoise n;
    float h = starter_base_height(x, z, n);
    h = apply_starter_highlands(x, z, n, h);
    h = apply_starter_tunnel_and_tarn(x, z, n, h);
    h = apply_starter_valley_and_colosseum(x, z, h);
    return apply_starter_shore_and_fjord(x, z, n, h);
}

float sample_starter_island_height(float x, float z) {
    return sample_lattice_2m(starter_vertex_height_cached, x, z);
}

Vec3 sample_starter_island_normal(float x, float z) {
    const Vec3 n{sample_starter_vertex_height(x - 1.0f, z) - sample_starter_vertex_height(x + 1.0f, z), 2.0f,
                 sample_starter_vertex_height(x, z - 1.0f) - sample_starter_vertex_height(x, z + 1.0f)};
    const float len = std::sqrt(n.x * n.x + 4.0f + n.z * n.z);
    return len > 1e-6f ? n / len : Vec3{};
}

float evaluate_starter_cobblestone_road(float x, float z, float& road_y) {
    const procgen::CatmullRomSpline3D& main = starter_newbie_road_spline();
    const procgen::CatmullRomSpline3D& spur = starter_forest_cave_spur_spline();
    procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
    float d = 1e9f;
    float y = 9.5f;
    int n = main.collect_xz_branches(x, z, 14.0f, 4.0f, hits);
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            if (hits[i].plan_distance < d) { d = hits[i].plan_distance; y = hits[i].floor_y; }
        }
    } else {
        const procgen::SplineProjection3D pr = main.project_point_3d(Vec3{x, 8.0f, z}, 0.0f);
        d = std::min(pr.plan_distance, 1e9f);
        y = d < 1e9f ? pr.frame.pos.y : 9.5f;
    }
    n = spur.collect_xz_branches(x, z, 14.0f, 4.0f, hits);
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            if (hits[i].plan_distance < d) { d = hits[i].plan_distance; y = hits[i].floor_y; }
        }
        road_y = y;
        return d;
    }
    const procgen::SplineProjection3D pr = spur.project_point_3d(Vec3{x, 8.0f, z}, 0.0f);
    if (pr.plan_distance < d) {
        road_y = pr.frame.pos.y;
        return pr.plan_distance;
    }
    road_y = y;
    return d;
}

float starter_island_road_or_plaza_weight(float x, float z) {
    float w;
    const float cx = (x - 68.0f) / 38.5f;
    const float cz = (z - 24.0f) / 26.7f;
    if (cx * cx + cz * cz <= 1.0f || hypot_f(x - std::clamp(x, 46.0f, 90.0f), z - 55.5f) <= 7.5f ||
        in_port_town_square(x, z)) {
        w = 1.0f;
    } else {
        float road = 0.0f;
        if (starter_road_may_be_within(x, z, 4.2f)) {
            float ry = 0.0f;
            road = SS(4.2f, 2.2f, evaluate_starter_cobblestone_road(x, z, ry));
        }
        w = std::max(road, SS(1.18f, 0.92f, hypot_f((x - 12.0f) / 21.0f, (z - 7.5f) / 19.5f)));
    }
    w = std::max(w, SS(6.0f, 3.2f, hypot_f(x + 56.0f, z + 8.5f)));
    w = std::max(w, SS(5.6f, 2.8f, hypot_f(x + 3.8f, z - 38.0f)));
    return w;
}

float overland_road_sprint_weight(ArenaId arena, IslandBiome biome, const Vec3& p) {
    if (arena == ArenaId::BiomeIsland) {
        const IslandBiomeConfig& row = island_biome_config(biome);
        if (!(p.z >= row.trail_start_z && p.z <= row.trail_end_z - 8.0f)) return 0.0f;
        return SS(4.2f, 1.8f, std::fabs(p.x - detail::trail_center_x(biome, p.z)));
    }
    if (arena == ArenaId::GraveyardHub) {
        if (hypot_f(p.x - 16.0f, p.z - 4.0f) <= 9.5f && std::fabs(p.y - 9.5f) <= 3.0f) return 0.0f;
        if (starter_road_may_be_within(p.x, p.z, 4.2f)) {
            float ry = 0.0f;
            const float d = evaluate_starter_cobblestone_road(p.x, p.z, ry);
            if (d <= 4.2f && std::fabs(p.y - ry) <= 1.8f) return SS(4.2f, 2.2f, d);
        }
        return in_port_town_square(p.x, p.z) && std::fabs(p.y - 0.8f) <= 1.5f ? 1.0f : 0.0f;
    }
    return 0.0f;
}

RoadPaverSite evaluate_starter_road_paver_site(float x, float z) {
    RoadPaverSite site{};
    // 1. Port town square.
    {
        const float q = hypot_f((x + 2.0f) / 27.6f,
                                   (z - (58.0f + 1.4f * cos_f(0.055f * (x + 2.0f)))) / 8.4f);
        if (q <= 1.0f) {
            site.on_paving = 1;
            site.is_plaza = 1;
            site.wear = 0.08f + 0.14f * SS(0.76f, 1.0f, q);
            site.lateral = 0.0f;
            site.half_width = 8.0f;
            site.heading = 0.0f;
            return site;
        }
    }
    // 2. Mid-hill plaza, except the rectangle on its south side.
    {
        const float d0 = hypot_f(x - 16.0f, z - 4.0f);
        const bool in_rect = x >= 7.4f && x <= 24.6f && z >= -9.2f && z <= -5.2f;
        if (d0 <= 13.4f && !in_rect) {
            site.on_paving = 1;
            site.is_plaza = 1;
            site.wear = 0.08f + 0.18f * SS(10.8f, 13.4f, d0);
            site.lateral = d0;
            site.half_width = 13.4f;
            site.heading = atan2_f(-(x - 16.0f), z - 4.0f);
            return site;
        }
    }
    // 3. Road candidates in order; only a strictly better score replaces.
    float best = -1.0f;
    auto take = [&](float score, float wear, float lateral, float half_width, float heading) {
        best = score;
        site.on_paving = 1;
        site.is_plaza = 0;
        site.wear = wear;
        site.lateral = lateral;
        site.half_width = half_width;
        site.heading = heading;
    };
    procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
    auto spline_candidates = [&](const procgen::CatmullRomSpline3D& spline, float radius, float wear0,
                                 float wear_slope) {
        const int n = spline.collect_xz_branches(x, z, radius, 4.0f, hits);
        for (int i = 0; i < n; ++i) {
            const procgen::SplineFrame3D fr = spline.sample_at_s(hits[i].s);
            const float fr_along = spline.length > 1e-4f ? hits[i].s / spline.length : 0.0f;
            const float score = 1.0f - hits[i].plan_distance / radius;
            if (score > best) {
                take(score, wear0 + wear_slope * fr_along, hits[i].lateral, radius,
                     atan2_f(fr.flat_forward.x, fr.flat_forward.z));
            }
        }
    };
    spline_candidates(starter_newbie_road_spline(), 2.6f, 0.22f, -0.14f);
    spline_candidates(starter_forest_cave_spur_spline(), 2.25f, 0.16f, 0.08f);
    // Lane from (32.5, 24) to (44, 50).
    {
        const float t = clamp01(((x - 32.5f) * 11.5f + (z - 24.0f) * 26.0f) / 808.25f);
        const float dx = x - (32.5f + 11.5f * t);
        const float dz = z - (24.0f + 26.0f * t);
        const float d = hypot_f(dx, dz);
        if (d <= 2.35f) {
            const float score = 1.0f - d / 2.35f;
            if (score > best) {
                take(score, 0.1f + 0.04f * t, 0.40450603f * dz - 0.91453534f * dx, 2.35f, 0.41643861f);
            }
        }
    }
    // Barrow spur.
    for (size_t i = 0; i + 1 < kBarrowSpur.size(); ++i) {
        const BarrowSpurPoint& a = kBarrowSpur[i];
        const BarrowSpurPoint& b = kBarrowSpur[i + 1];
        const float ex = b.x - a.x;
        const float ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        if (!(len2 >= 1e-4f)) continue;
        const float t = clamp01(((x - a.x) * ex + (z - a.z) * ez) / len2);
        const float w = a.half_width_m + (b.half_width_m - a.half_width_m) * t;
        const float wear = a.wear + (b.wear - a.wear) * t;
        const float dx = x - (a.x + ex * t);
        const float dz = z - (a.z + ez * t);
        const float d = hypot_f(dx, dz);
        if (d <= w) {
            const float score = 0.95f - d / w;
            if (score > best) {
                const float len = std::sqrt(len2);
                const float ux = ex / len;
                const float uz = ez / len;
                take(score, wear, ux * dz - uz * dx, w, atan2_f(ux, uz));
            }
        }
    }
    // Lane from (-72, -16) to (-56, -8.5).
    {
        const float t = clamp01(((x + 72.0f) * 16.0f + (z + 16.0f) * 7.5f) / 312.25f);
        const float dx = x - (-72.0f + 16.0f * t);
        const float dz = z - (-16.0f + 7.5f * t);
        const float d = hypot_f(dx, dz);
        if (d <= 2.35f) {
            const float score = 0.9f - d / 2.35f;
            if (score > best) {
                take(score, 0.68f + 0.15999997f * t, 0.9054589f * dz - 0.4244339f * dx, 2.35f, 1.1324598f);
            }
        }
    }
    return site;
}

}  // namespace tw
