#pragma once
// Landmark set pieces that both collide and are drawn (plank docks, steps,
// small walls, a wrecked hull). Builders record into a collector that offers
// the same drawing operations as the client's mesh batch; the plank dock is
// written once as a template over that batch interface so the collision copy
// and the drawn copy are the same primitives in the same order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shared/collision/tri_collider_grid.h"
#include "shared/base/math.h"

namespace tw::procgen {

struct LandmarkTri {
    Vec3 p0{};
    Vec3 p1{};
    Vec3 p2{};
    Vec3 normal{};       // unit shading normal
    Vec3 color{};        // RGB
    float material = 0;  // material number plus shade fraction, passed through to the renderer
    bool collide = true;
    bool visible = true;
};

// Every recorded triangle (the renderer draws the visible ones) and the grid
// of the colliding ones. Immutable once finalised.
struct LandmarkMeshAsset {
    std::vector<LandmarkTri> tris;
    TriColliderGrid grid;
};

struct PlankDockSpec {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;      // rectangle form, either order
    float y0 = 0, y1 = 0;                      // rectangle form: deck at the lower / higher z end
    float center_x = 0, deck_y = 0, center_z = 0, yaw = 0;  // placed form
    float half_width = 0, half_length = 0;     // placed form when both exceed 0.01
    float plank_pitch = 0.44f;                 // wanted plank depth along the dock
    float seabed_y = 1e9f;                     // 1e8 or more selects the fallback
    float bed_thickness = 0.11f;
    float stringer_depth = 0.26f;
    float fallback_seabed_y = -4.5f;
    float water_y = 0;
    uint8_t piles = 1;                         // bit 0: piles under the deck
    uint8_t posts = 1;                         // bit 0: mooring posts with collars, pins and coils
    uint32_t seed = 0;                         // key of the per-plank jitter
    Vec3 wood{0.28f, 0.20f, 0.14f};            // base wood colour
    // A building's nine material band bases, slot for slot (the client's
    // BuildingMatCodes without its wind-flex extra); the dock reads the
    // metal, timber, wet-band and rope slots.
    float mat[9] = {0, 2, 4, 8, 30, 36, 38, 42, 44};
    float reserved = 0;
};

// The slots of PlankDockSpec::mat the dock reads, and the flag bit of piles and posts.
inline constexpr size_t kDockMatMetal = 1;
inline constexpr size_t kDockMatTimber = 2;
inline constexpr size_t kDockMatWetBand = 4;
inline constexpr size_t kDockMatRope = 6;
inline constexpr uint8_t kDockFlagOn = 1;

namespace dock_detail {

// Per-plank jitter in [0, 1): lowbias32 of key ^ salt, final step folded to 24 bits.
inline float jitter(uint32_t key, uint32_t salt) {
    uint32_t x = key ^ salt;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return static_cast<float>((x & 0xFFFFFFu) ^ (x >> 16)) / 16777216.0f;
}

// The dock frame and its extents in that frame.
struct DockFrame {
    Transform frame{};
    float xa = 0, xb = 0, za = 0, zb = 0, ya = 0, yb = 0;
    float W = 0, L = 0, rise = 0, S = 0;
    float xm = 0, ym = 0, zm = 0;
    Quat pitch{};
    float pile_base = 0;
    bool ok = false;  // false when narrower or shorter than 0.15 m
};

inline DockFrame dock_frame(const PlankDockSpec& s) {
    DockFrame f;
    if (s.half_width > 0.01f && s.half_length > 0.01f) {
        f.frame.pos = Vec3{s.center_x, 0.0f, s.center_z};
        f.frame.rot = Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, s.yaw);
        f.xa = -s.half_width;
        f.xb = s.half_width;
        f.za = -s.half_length;
        f.zb = s.half_length;
        f.ya = s.deck_y;
        f.yb = s.deck_y;
    } else {
        f.xa = std::min(s.x0, s.x1);
        f.xb = std::max(s.x0, s.x1);
        f.za = std::min(s.z0, s.z1);
        f.zb = std::max(s.z0, s.z1);
        f.ya = s.y0;
        f.yb = s.y1;
    }
    f.W = f.xb - f.xa;
    f.L = f.zb - f.za;
    if (!(f.W >= 0.15f) || !(f.L >= 0.15f) || !std::isfinite(f.W) || !std::isfinite(f.L)) return f;
    f.ok = true;
    f.rise = f.yb - f.ya;
    f.pitch = Quat::from_axis_angle(Vec3{1.0f, 0.0f, 0.0f}, -atan2_f(f.rise, f.L));
    f.S = std::sqrt(f.L * f.L + f.rise * f.rise) / 2.0f;
    f.xm = (f.xa + f.xb) / 2.0f;
    f.ym = (f.ya + f.yb) / 2.0f;
    f.zm = (f.za + f.zb) / 2.0f;
    f.pile_base = s.seabed_y < 1e8f ? s.seabed_y : s.fallback_seabed_y;
    return f;
}

// Nearest integer, halves away from zero, clamped to [lo, hi] (NaN gives lo).
inline int round_clamped(float v, int lo, int hi) {
    const float r = std::round(v);
    if (!(r >= static_cast<float>(lo))) return lo;
    if (r >= static_cast<float>(hi)) return hi;
    return static_cast<int>(r);
}

inline Transform placed(const DockFrame& f, const Vec3& p, const Quat& q) { return f.frame * Transform{p, q}; }

inline Vec3 scaled(const Vec3& c, float s) { return Vec3{c.x * s, c.y * s, c.z * s}; }

// The rope coil's hexagon of radius 0.18 about its centre, (x, z) offsets in turn.
inline constexpr float kDockCoilCorners[6][2] = {{0.18f, 0.0f},   {0.09f, 0.1558846f},   {-0.09f, 0.1558846f},
                                                 {-0.18f, 0.0f},  {-0.09f, -0.1558846f}, {0.09f, -0.1558846f}};

}  // namespace dock_detail

// The plank dock over batch B: add_box(transform, half, colour, open_bottom,
// material), push_tri(p0, p1, p2, normal, colour, material) and
// add_local_tube(transform, a, b, ra, rb, colour, segments, material, f, cap).
template <class B>
void emit_plank_dock(B& b, const PlankDockSpec& spec) {
    using namespace dock_detail;
    const DockFrame f = dock_frame(spec);
    if (!f.ok) return;
    // A batch that filters its pieces (the client's) skips the whole dock in
    // its dynamic-only pass: every piece of it is static.
    if constexpr (requires { b.filter_mode; b.dynamic_scope_depth; }) {
        constexpr uint8_t kDynamicOnly = 2;
        if (b.filter_mode == kDynamicOnly && b.dynamic_scope_depth < 1) return;
    }
    const Vec3 C = spec.wood;
    const float m0 = spec.mat[kDockMatMetal];
    const float m1 = spec.mat[kDockMatTimber];
    const float m3 = spec.mat[kDockMatWetBand];
    const float m5 = spec.mat[kDockMatRope];
    const float dt = spec.bed_thickness;
    const float bh = spec.stringer_depth;

    b.add_box(placed(f, Vec3{f.xm, f.ym - 0.006f - dt / 2.0f, f.zm}, f.pitch),
              Vec3{f.W / 2.0f - 0.04f, dt / 2.0f, f.S - 0.02f}, scaled(C, 0.62f), false, m1 + 0.72f);

    const int g = f.W >= 3.2f ? 2 : 1;
    for (int k = 0; k <= g; ++k) {
        const float x = f.xa + 0.22f + (f.W - 0.44f) * static_cast<float>(k) / static_cast<float>(g);
        b.add_box(placed(f, Vec3{x, f.ym - dt - bh / 2.0f, f.zm}, f.pitch), Vec3{0.11f, bh / 2.0f, f.S - 0.03f},
                  scaled(C, 0.78f), false, m1 + 0.84f);
    }
    for (const float x : {f.xa + 0.07f, f.xb - 0.07f}) {
        b.add_box(placed(f, Vec3{x, f.ym - (dt + 0.08f) / 2.0f, f.zm}, f.pitch),
                  Vec3{0.075f, (dt + 0.08f) / 2.0f, f.S}, scaled(C, 0.88f), false, m1 + 0.9f);
    }

    int count = round_clamped(f.L / std::max(spec.plank_pitch, 0.68f), 0, 34);
    if (count < 4) count = 3;
    // The plank's outer half sizes; its top face is inset by 0.01 from them.
    const float hw_o = f.W / 2.0f - 0.02f;
    const float hl_o = std::max(f.L / static_cast<float>(count) / 2.0f - 0.015f, 0.06f);
    const float hw_i = hw_o - 0.01f, hl_i = hl_o - 0.01f;
    for (int i = 0; i < count; ++i) {
        const uint32_t key = spec.seed + 37u * static_cast<uint32_t>(i);
        const float v = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const Vec3 centre{f.xm + (2.0f * jitter(key, 0x3c6ef372u) - 1.0f) * 0.022f,
                          f.ya + f.rise * v + (2.0f * jitter(key, 0x9e3779b9u) - 1.0f) * 0.0014f - 0.026f,
                          f.za + f.L * v};
        const Transform t = placed(f, centre, f.pitch);
        const float s = 0.88f + 0.24f * jitter(key, 0xdaa66d2bu);
        const float tint = 0.025f * jitter(key, 0x78dde6e4u);
        const Vec3 pcol{C.x * s + tint, C.y * s + 0.9f * tint, C.z * s + 0.8f * tint};
        auto top = [&](float sx, float sz) { return t.transform_point(Vec3{sx * hw_i, 0.026f, sz * hl_i}); };
        auto bot = [&](float sx, float sz) { return t.transform_point(Vec3{sx * hw_o, -0.026f, sz * hl_o}); };
        auto face = [&](const Vec3& a, const Vec3& bb, const Vec3& c, const Vec3& d, const Vec3& n, const Vec3& col,
                        float mat) {
            const Vec3 wn = t.transform_vector(n);
            b.push_tri(a, bb, c, wn, col, mat);
            b.push_tri(a, c, d, wn, col, mat);
        };
        face(top(-1, -1), top(-1, 1), top(1, 1), top(1, -1), Vec3{0.0f, 1.0f, 0.0f}, scaled(pcol, 1.04f),
             m1 + 0.96f);
        face(bot(1, -1), top(1, -1), top(1, 1), bot(1, 1), Vec3{0.9438583f, 0.3303504f, 0.0f}, pcol, m1 + 0.89f);
        face(bot(-1, 1), top(-1, 1), top(-1, -1), bot(-1, -1), Vec3{-0.9438583f, 0.3303504f, 0.0f},
             scaled(pcol, 0.97f), m1 + 0.89f);
        face(bot(-1, 1), bot(1, 1), top(1, 1), top(-1, 1), Vec3{0.0f, 0.3303504f, 0.9438583f}, scaled(pcol, 0.98f),
             m1 + 0.88f);
        face(bot(1, -1), bot(-1, -1), top(-1, -1), top(1, -1), Vec3{0.0f, 0.3303504f, -0.9438583f}, pcol,
             m1 + 0.88f);
    }

    if ((spec.piles & kDockFlagOn) == 0) return;
    // Rows beyond 64 would only come from an absurdly long dock.
    const int n = round_clamped(f.L / 5.6f, 1, 64);
    const Vec3 iron{0.23f, 0.25f, 0.28f};
    for (int j = 0; j <= n; ++j) {
        const float fj = static_cast<float>(j) / static_cast<float>(n);
        const float z = f.za + 0.35f + (f.L - 0.7f) * fj;
        const float h = f.ya + f.rise * fj;
        const bool bollard = (spec.posts & kDockFlagOn) != 0 && ((j % 2) == 1 || j == n);
        const float top_y = bollard ? h + 0.58f : h - 0.06f;
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? f.xa + 0.18f : f.xb - 0.18f;
            // Each upright stands in its own frame at its foot, K placed there.
            const Quat upright{};
            b.add_local_tube(placed(f, Vec3{x, f.pile_base, z}, upright), Vec3{}, Vec3{0.0f, top_y - f.pile_base, 0.0f},
                             0.17f, 0.15f, scaled(C, 0.78f), 6, m1 + 0.9f, 0.0f, false);
            if (f.pile_base < spec.water_y - 0.25f && top_y > spec.water_y - 0.15f) {
                const float ct = std::min(spec.water_y + 0.22f, top_y - 0.08f);
                const float cb = std::max(spec.water_y - 0.55f, f.pile_base);
                if (ct > cb + 0.08f) {
                    b.add_local_tube(placed(f, Vec3{x, cb, z}, upright), Vec3{}, Vec3{0.0f, ct - cb, 0.0f}, 0.205f,
                                     0.175f, Vec3{0.56f, 0.55f, 0.48f}, 6, m3 + 0.86f, 0.0f, false);
                }
            }
            if (!bollard) continue;
            b.add_local_tube(placed(f, Vec3{x, top_y - 0.09f, z}, upright), Vec3{}, Vec3{0.0f, 0.11f, 0.0f}, 0.162f,
                             0.152f, iron, 6, m0 + 0.95f, 0.0f, true);
            b.add_local_tube(placed(f, Vec3{x, top_y - 0.18f, z}, upright), Vec3{-0.22f, 0.0f, 0.0f},
                             Vec3{0.22f, 0.0f, 0.0f}, 0.026f, 0.026f, scaled(iron, 1.1f), 5, m0 + 0.95f, 0.0f, false);
            if (side == 0 || j == n) {
                const float cx = side == 0 ? x + 0.34f : x - 0.34f;
                const float cy = h + 0.026f;
                auto corner = [&](int k) {
                    const float(&o)[2] = kDockCoilCorners[k % 6];
                    return Vec3{cx + o[0], cy, z + o[1]};
                };
                for (int k = 0; k < 6; ++k) {
                    b.add_local_tube(f.frame, corner(k), corner(k + 1), 0.026f, 0.026f, Vec3{0.66f, 0.53f, 0.33f}, 6,
                                     m5 + 0.94f, 0.0f, false);
                }
            }
        }
        if (h - f.pile_base > 1.2f) {
            const float y = h - dt - bh - 0.1f;
            b.add_local_tube(f.frame, Vec3{f.xa + 0.18f, y, z}, Vec3{f.xb - 0.18f, y, z}, 0.095f, 0.095f,
                             scaled(C, 0.74f), 5, m1 + 0.85f, 0.0f, false);
        }
    }
}

namespace landmark_detail {

// Records landmark triangles; every generic batch operation stamps its
// triangles with the collector's current collide and visible flags.
struct LandmarkBatchCollector {
    std::vector<LandmarkTri> tris;
    bool collide = true;
    bool visible = true;

    void push_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Vec3& color,
                  float material, bool collide_flag, bool visible_flag);
    void add_box_opts(const Transform& t, const Vec3& half, const Vec3& color, float material, bool collide_flag,
                      bool gable, bool bottom, bool visible_flag);
    // The last float and the cap flag are accepted for the batch interface and
    // ignored: collector tubes have no end caps.
    void add_local_tube(const Transform& t, const Vec3& a, const Vec3& b, float radius_a, float radius_b,
                        const Vec3& color, int segments, float material, float ignored, bool cap);

    // Batch interface used by the shared generators.
    void push_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Vec3& color,
                  float material) {
        push_tri(p0, p1, p2, normal, color, material, collide, visible);
    }
    void add_box(const Transform& t, const Vec3& half, const Vec3& color, bool open_bottom, float material) {
        add_box_opts(t, half, color, material, collide, false, !open_bottom, visible);
    }

    // A dock for the landmark sets: every dock part collides whatever the
    // current flag (restored afterwards); tubes are replaced by box piles
    // (drawn, not colliding) and gabled bollards on the first and last rows.
    void emit_dock_unified(PlankDockSpec spec);
};

// Takes the collector's whole triangle list (leaving it empty) and builds the
// grid of the colliding triangles.
LandmarkMeshAsset finalize_landmark_asset(LandmarkBatchCollector& collector, float cell_size);

}  // namespace landmark_detail
}  // namespace tw::procgen
