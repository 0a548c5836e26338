/*
 * Blends the cavern floor into one height function and tells whether a point lies in the dog-leg
 * throat or the wider cove footprint. The plan geometry of the throat is worked out in
 * dogleg_throat_metrics; inside_dogleg_throat and project_dogleg_throat both build on it, and the
 * floor and footprint queries go through the first of these. The floor is layered, so a later
 * feature overrides an earlier one where they overlap. The wreck helpers take its frame and its
 * yardarm ends from one shared rotation.
 */
#include "shared/world/graveyard_cavern.h"

#include <algorithm>
#include <cmath>


namespace tw {

namespace {
// Plan direction of the throat's second leg. It has unit length, so a dot product with it gives
// metres along the leg, and one with (-kLegBz, kLegBx) gives metres across.
constexpr float kLegBx = 0.58103514f;
constexpr float kLegBz = -0.8138785f;
}  // namespace

namespace procgen {

const CatmullRomSpline3D& waterfall_sea_tunnel_spline() {
    static const CatmullRomSpline3D spline(kWaterfallSeaSpiralControlPts, 0.75f);
    return spline;
}

Vec3 spiral_boulder_cradle_world_pos() {
    return forest_spiral_tunnel_spline().sample_at_s(15.0f).pos + Vec3{0.0f, 4.15f, 0.0f};
}

Vec3 spiral_boulder_alcove_world_pos(Vec3* side_out) {
    // The tunnel never changes after its one build, so neither does the
    // alcove: the floor, sky and trap queries ask for it on every call, and
    // it is worked out once.
    struct Alcove {
        Vec3 pos;
        Vec3 side;
    };
    static const Alcove kAlcove = [] {
        const SplineFrame3D f = forest_spiral_tunnel_spline().sample_at_s(70.5f);
        return Alcove{f.pos - f.right * 2.75f, f.right};
    }();
    if (side_out != nullptr) *side_out = kAlcove.side;
    return kAlcove.pos;
}

}  // namespace procgen

// Both landmarks are computed during dynamic initialisation, so start-up code in another source
// file must not count on them being set yet.
const Vec3 kForestBoulderChutePos = procgen::spiral_boulder_cradle_world_pos();
const Vec3 kForestBoulderLatchPos = procgen::forest_spiral_tunnel_spline().sample_at_s(58.0f).pos;

DoglegThroatMetrics dogleg_throat_metrics(float ox, float oz, float x, float z) {
    DoglegThroatMetrics m;
    m.dx = x - ox;
    const float dz = z - oz;
    // Leg A runs 6 m from the mouth towards -z. Letting a fall to -1 shows callers how far a point
    // lies in front of the mouth, while max(a, 0) keeps the distance measured to the leg itself.
    m.a = std::clamp(-dz, -1.0f, 6.0f);
    const float along_a = dz + std::max(m.a, 0.0f);
    m.dist_a_sq = m.dx * m.dx + along_a * along_a;
    // Leg B starts at the corner (ox, oz - 6). Its distance uses t8, at most 8, while t runs on to
    // 9 so that callers can reject points beyond the end. For dx = 0, dz = -3: a = 3 and dist_a_sq
    // = 0, t = 0 and dist_b_sq = 9, so leg A is nearer.
    m.t = std::clamp(m.dx * kLegBx - (dz + 6.0f) * -kLegBz, 0.0f, 9.0f);
    m.t8 = std::min(m.t, 8.0f);
    const float ex = m.dx - kLegBx * m.t8;
    const float ez = dz + 6.0f + -kLegBz * m.t8;
    m.dist_b_sq = ex * ex + ez * ez;
    m.across = ex * -kLegBz + ez * kLegBx;
    return m;
}

// m_out is written for the nearer leg even when the result is false; each leg accepts a little
// overrun, 0.6 m before the mouth and 0.8 m past the end.
bool inside_dogleg_throat(float ox, float oz, float x, float z, float w, float* m_out) {
    const DoglegThroatMetrics m = dogleg_throat_metrics(ox, oz, x, z);
    if (m.leg_a_side()) {
        if (m_out != nullptr) *m_out = std::fabs(m.dx);
        return m.a >= -0.6f && std::fabs(m.dx) <= w;
    }
    if (m_out != nullptr) *m_out = std::fabs(m.across);
    return m.t <= 8.8f && std::fabs(m.across) <= w;
}

float sample_sub_graveyard_cavern_vertex_y(float x, float z) {
    // Sea tunnel mask.
    const procgen::SplineProjection3D pr = procgen::waterfall_sea_tunnel_spline().project_point_3d({x, -7.0f, z}, 0.0f);
    const float d = pr.plan_distance;
    const float w = x < -116.0f ? 13.0f : 9.8f;
    const float tunnel = d <= w + 2.6f ? smoothstep(w + 2.6f, w - 0.2f, d) : 0.0f;

    // Bowl mask.
    const float th = atan2_f(z - 41.0f, x + 69.5f);
    // Distance from the bowl's centre scaled so that 1 is its rim; the two waves push that rim in
    // or out by at most a tenth.
    const float r = hypot_f((x + 69.5f) / 29.5f, (z - 41.0f) / 23.5f) /
                    (1.0f + 0.06f * sin_f(3.0f * th + 0.5f) + 0.04f * cos_f(5.0f * th - 0.3f));
    const float bowl = smoothstep(1.08f, 0.9f, r);

    float floor = -7.0f;
    float mask = tunnel;
    if (bowl > 0.0f) {
        const float cx = 2.2f * sin_f((z - 31.0f) * 0.11f) - 71.0f;
        const float cz = 1.6f * cos_f((x + 82.0f) * 0.12f) + 44.2f;
        // The floor climbs from -7 to 0.8 past either wavy line, cx going east or cz going +z.
        floor = -7.0f + 7.8f * std::max(smoothstep(cx - 2.2f, cx + 2.2f, x), smoothstep(cz - 1.8f, cz + 2.2f, z));
        mask = std::max(tunnel, bowl);
    }

    // Upper pool basin.
    const float u = hypot_f((x + 46.0f) / 7.5f, (z - 41.8f) / 5.8f);
    if (u <= 1.2f) {
        mask = std::max(mask, smoothstep(1.2f, 0.72f, u));
        floor = std::max(floor, 0.8f);
    }

    // 16 is the height where nothing is carved; a mask of 1 gives the floor itself.
    float h = mask > 0.0f ? 16.0f + (floor - 16.0f) * mask : 16.0f;

    // Lower shelf.
    const float s = smoothstep(1.16f, 0.82f, hypot_f((x + 58.2f) / 9.2f, (z - 16.0f) / 7.4f));
    if (s > 0.0f) h += (0.8f + 0.7f * smoothstep(22.2f, 19.0f, z) - h) * s;

    // Throat.
    float m = 0.0f;
    if (inside_dogleg_throat(-58.0f, 10.0f, x, z, 3.65f, &m)) h += smoothstep(3.65f, 2.2f, m) * (1.5f - h);

    // Ramps, plateau and catwalk.
    float e = 0.0f;
    // Each feature pulls h towards its own height by its weight, so the order here decides which
    // one wins at a crossing.
    float dd = evaluate_polyline_elevation(kGrappleCliffRampPts, x, z, e);
    float wgt = smoothstep(2.6f, 1.4f, dd);
    if (wgt > 0.0f) h += (e - h) * wgt;
    wgt = smoothstep(1.18f, 0.82f, hypot_f((x + 42.2f) / 4.2f, (z - 34.0f) / 4.8f));
    if (wgt > 0.0f) h += (12.0f - h) * wgt;
    dd = evaluate_polyline_elevation(kCoveMegadungeonRampPts, x, z, e);
    wgt = smoothstep(3.8f, 2.2f, dd);
    if (wgt > 0.0f) h += (e - h) * wgt;
    dd = evaluate_polyline_elevation(kCoveGrappleCatwalkPts, x, z, e);
    wgt = smoothstep(2.8f, 1.6f, dd);
    if (wgt > 0.0f) h += (e - h) * wgt;

    // Spring pool.
    const float Q = hypot_f(x + 76.5f, z - 13.5f);
    if (Q <= 8.2f) {
        h += smoothstep(8.2f, 4.8f, Q) * (0.88f - h);
        if (Q <= 4.75f) {
            const float q = clamp01(Q / 4.4f);
            // The bowl is -1.45 at the centre and 2.32 - 1.45 = 0.87 at q = 1, which nearly meets
            // the 0.88 rim laid just before.
            h += smoothstep(4.75f, 3.85f, Q) * (2.32f * q * q - 1.45f - h);
        }
    }

    // Spring rill.
    dd = evaluate_polyline_elevation(kPiratesCoveSpringRillPts, x, z, e);
    if (dd <= 2.6f) h += smoothstep(2.6f, 0.9f, dd) * (e - 0.36f - h);
    return h;
}

bool project_dogleg_throat(const Vec3& origin, const Vec3& p, float& along, float& across, Vec3* offset_out,
                           float margin) {
    const float dy = p.y - origin.y;
    // Rejected points leave along and across unset here and at the two end checks, but a point
    // that is only too far sideways still gets both.
    if (dy < -1.2f || dy > 4.4f) return false;
    const DoglegThroatMetrics m = dogleg_throat_metrics(origin.x, origin.z, p.x, p.z);
    bool inside;
    if (m.leg_a_side()) {
        if (m.a < -0.6f) return false;
        along = std::max(m.a, 0.0f);
        across = m.dx;
        inside = std::fabs(m.dx) <= margin + 2.15f;
    } else {
        if (m.t > 8.8f) return false;
        // One running distance covers both legs: 0 to 6 on leg A, 6 to 14 on leg B.
        along = m.t8 + 6.0f;
        across = m.across;
        inside = std::fabs(m.across) <= margin + 2.15f;
    }
    if (inside && offset_out != nullptr) {
        const float l = std::clamp(along, 0.0f, 14.0f);
        // Nearest centre-line point at the origin's height. With along = 10 it lies 4 m into leg
        // B, at about (2.32, 0, -9.26) from the origin.
        const Vec3 c = l <= 6.0f ? origin + Vec3{0.0f, 0.0f, -l}
                                 : origin + Vec3{(l - 6.0f) * kLegBx, 0.0f, -6.0f + (l - 6.0f) * kLegBz};
        *offset_out = p - c;
        offset_out->y = p.y - origin.y;
    }
    return inside;
}

bool is_in_pirates_cove_footprint(float x, float z, float margin) {
    if (x >= -154.0f - margin && x <= -38.0f + margin && z >= 8.0f - margin && z <= 67.0f + margin) return true;
    procgen::TunnelLayerHit hits[procgen::kMaxTunnelLayerHits];
    if (procgen::forest_spiral_tunnel_spline().collect_xz_branches(x, z, margin + 3.15f, 4.35f, hits) > 0) return true;
    const Vec3 alcove = procgen::spiral_boulder_alcove_world_pos(nullptr);
    if (hypot_f(x - alcove.x, z - alcove.z) <= margin + 2.35f) return true;
    // With a margin of 0 the half-width is 3.65, the same as the throat carved by the floor
    // sampler.
    return inside_dogleg_throat(-58.0f, 10.0f, x, z, margin + 1.5f + 2.15f, nullptr);
}

Quat vivudor_reef_wreck_rotation(const VivudorReefWreckAnchors& a) {
    const Quat qy = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, a.yaw);
    const Quat qp = Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, a.pitch);
    const Quat qr = Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, a.roll);
    // Rotations do not commute, so the yaw, pitch, roll order must stay.
    return quat_mul(quat_mul(qy, qp), qr);
}

Transform vivudor_reef_wreck_transform(const VivudorReefWreckAnchors& a) {
    return Transform{a.pos, vivudor_reef_wreck_rotation(a)};
}

void vivudor_reef_wreck_yardarm_world(Vec3& end_a, Vec3& end_b, const VivudorReefWreckAnchors& a) {
    const Quat q = vivudor_reef_wreck_rotation(a);
    // Ends in the wreck's own frame, 11.6 m apart and level before the rotation tilts them.
    end_a = a.pos + q.rotate({-4.883026f, 15.5f, -1.2701342f});
    end_b = a.pos + q.rotate({4.883026f, 15.5f, -7.5298662f});
}

}  // namespace tw
