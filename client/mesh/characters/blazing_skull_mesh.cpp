/*
 * Builds a burning skull from unlit glow triangles and small boxes around a head frame, with the
 * jaw on its own frame when there is one. The thermal evaluation comes first, because its colours,
 * lean, stretch and intensity shape the diamonds, tongues and embers that follow. No state is kept
 * here between calls: flicker, sway and ember positions are worked out anew from time and seed.
 */
#include "client/mesh/characters/blazing_skull_mesh.h"

#include "client/mesh/batch/glow_triangles.h"
#include "shared/base/float_math.h"

#include <array>
#include <cmath>

namespace tw::vfx {

namespace {

constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 3.0f;
// Squared length below which a tongue's width axis counts as lost.
constexpr float kDegenerateAxisSq = 1e-5f;

// Vertex colour shares of a diamond.
constexpr float kDiamondTop = 1.08f;
constexpr float kDiamondBottom = 0.9f;
// The point towards -z, the side the face looks to, is brightened to give the flat glow some
// shape.
constexpr float kDiamondFaceUpper = 1.12f;
constexpr float kDiamondFaceLower = 1.05f;

// One flame tongue, with position and sizes for scale 1 in the frame it grows from.
struct Tongue {
    Vec3 pos;
    // Sideways and face-ward parts of the tongue's own lean, mixed with the common lean from the
    // motion.
    float side, forward;
    // phase is in radians and keeps the tongues from flickering in step.
    float height, width, phase;
    // Such a tongue follows the jaw, or the head when no jaw frame is given.
    bool on_jaw;
};
// The order matters: core_based picks entries 0, 5 and 6 by index, and odd or even indices choose
// which way a tongue's width is turned.
constexpr std::array<Tongue, 9> kTongues = {{
    {{0.0f, 0.088f, -0.01f}, 0.0f, -0.04f, 0.34f, 0.062f, 0.0f, false},
    {{-0.052f, 0.076f, 0.028f}, -0.18f, 0.10f, 0.29f, 0.050f, 1.1f, false},
    {{0.052f, 0.076f, 0.028f}, 0.18f, 0.10f, 0.30f, 0.050f, 2.3f, false},
    {{-0.096f, 0.018f, -0.025f}, -0.34f, 0.06f, 0.25f, 0.042f, 3.2f, false},
    {{0.096f, 0.018f, -0.025f}, 0.34f, 0.06f, 0.25f, 0.042f, 4.4f, false},
    {{-0.043f, 0.032f, -0.108f}, -0.12f, 0.18f, 0.19f, 0.028f, 5.1f, false},
    {{0.043f, 0.032f, -0.108f}, 0.12f, 0.18f, 0.19f, 0.028f, 5.9f, false},
    {{-0.068f, 0.01f, 0.02f}, -0.26f, 0.14f, 0.22f, 0.036f, 1.8f, true},
    {{0.068f, 0.01f, 0.02f}, 0.26f, 0.14f, 0.22f, 0.036f, 3.7f, true},
}};
// Tongues whose base burns with the core colour.
constexpr bool core_based(size_t i) { return i == 0 || i == 5 || i == 6; }

const Vec3 kTongueMiddle{1.32f, 0.46f, 0.08f};
const Vec3 kTongueTip{0.86f, 0.16f, 0.02f};
const Vec3 kEmberEnd{1.1f, 0.3f, 0.04f};
const Quat kEmberTilt{0.0f, 0.0f, 0.198669f, 0.980067f};  // 0.4 rad about z
constexpr int kEmberCount = 4;

// An octahedron about local centre c with half-sizes h, all in the frame.
void add_diamond(MeshBatch& b, const Transform& f, const Vec3& c, const Vec3& h, const Vec3& k) {
    // Corners are offset in local space and then transformed, so the diamond turns with its frame.
    const Vec3 top = f.transform_point(c + Vec3{0.0f, h.y, 0.0f});
    const Vec3 bottom = f.transform_point(c - Vec3{0.0f, h.y, 0.0f});
    // The waist, turning outward-wound with the top: +x, -z, -x, +z.
    const std::array<Vec3, 4> waist = {f.transform_point(c + Vec3{h.x, 0.0f, 0.0f}),
                                       f.transform_point(c - Vec3{0.0f, 0.0f, h.z}),
                                       f.transform_point(c - Vec3{h.x, 0.0f, 0.0f}),
                                       f.transform_point(c + Vec3{0.0f, 0.0f, h.z})};
    constexpr size_t kFacePoint = 1;  // the -z point
    auto colour = [&](size_t i, bool upper) {
        if (i != kFacePoint) return k;
        return k * (upper ? kDiamondFaceUpper : kDiamondFaceLower);
    };
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) % 4;
        push_glow_tri(b, top, k * kDiamondTop, waist[i], colour(i, true), waist[j], colour(j, true));
    }
    // The waist points are passed in reverse here, since seen from below the same ring runs the
    // other way; this keeps the lower faces wound outward.
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) % 4;
        push_glow_tri(b, bottom, k * kDiamondBottom, waist[j], colour(j, false), waist[i], colour(i, false));
    }
}

// Uses floor rather than truncation, so negative input also lands in 0 to 1: -0.25 gives 0.75.
float fraction(float x) { return x - std::floor(x); }

}  // namespace

void emit_ghost_rider_blazing_skull_mesh(MeshBatch& batch, const Transform& head, const Transform* jaw,
                                         const Vec3& velocity, uint8_t heat, float scale, float time, uint32_t seed) {
    // 1. The flame state and the size.
    const martial::BlazingSkullThermal T = martial::evaluate_blazing_skull_thermal(heat, velocity, time, seed);
    const float sc = clampf(scale, kMinScale, kMaxScale);
    const float I = T.intensity;

    // 2-3. Diamonds.
    add_diamond(batch, head, Vec3{0.0f, 0.026f, 0.004f} * sc, Vec3{0.084f, 0.08f, 0.096f} * sc,
                T.flame_colour * 1.08f);
    // Without a jaw frame a fixed jaw is placed low and forward on the head.
    if (jaw != nullptr)
        add_diamond(batch, *jaw, Vec3{0.0f, 0.004f, -0.036f} * sc, Vec3{0.054f, 0.024f, 0.056f} * sc,
                    T.flame_colour * 1.14f);
    else
        add_diamond(batch, head, Vec3{0.0f, -0.058f, -0.086f} * sc, Vec3{0.052f, 0.024f, 0.054f} * sc,
                    T.flame_colour * 1.12f);
    // The pupil's tip reaches z = -0.125 against -0.120 for its socket (at scale 1), so it shows
    // in front instead of vanishing inside.
    for (const float side : {-1.0f, 1.0f}) {
        add_diamond(batch, head, Vec3{side * 0.043f, 0.012f, -0.104f} * sc, Vec3{0.023f, 0.02f, 0.016f} * sc,
                    T.ember_colour * 1.18f);
        add_diamond(batch, head, Vec3{side * 0.043f, 0.014f, -0.116f} * sc, Vec3{0.012f, 0.011f, 0.009f} * sc,
                    T.core_colour);
    }
    add_diamond(batch, head, Vec3{0.0f, -0.026f, -0.108f} * sc, Vec3{0.014f, 0.018f, 0.012f} * sc,
                T.ember_colour * 1.1f);

    // 4. Flame tongues.
    const float H = static_cast<float>(seed & 127u) * 0.29f;
    for (size_t i = 0; i < kTongues.size(); ++i) {
        const Tongue& e = kTongues[i];
        const Transform& f = e.on_jaw && jaw != nullptr ? *jaw : head;
        const Vec3 X = f.transform_vector({1.0f, 0.0f, 0.0f});
        const Vec3 Y = f.transform_vector({0.0f, 1.0f, 0.0f});
        const Vec3 Z = f.transform_vector({0.0f, 0.0f, 1.0f});
        const Vec3 own_lean = X * e.side - Z * e.forward;  // forward is the frame's -z
        const Vec3 base = f.transform_point(e.pos * sc);
        // The length flickers between 0.76 and 1.04 of the stretched height.
        const float len = sc * e.height * T.stretch * (0.9f + 0.14f * sin_f(11.0f * time + e.phase));
        const Vec3 dir = normalize_or_zero(T.lean * 1.08f + own_lean * 0.32f);
        const float sway = sc * 0.028f * sin_f(H + 13.5f * time + e.phase);
        const float surge = -sc * 0.022f * cos_f(H + 19.0f * time + 1.7f * e.phase);
        const Vec3 tip = base + dir * len + X * sway + Z * surge;
        // The middle sits at 48 % of the length with half the sway and no surge, so the tongue
        // bends instead of tilting stiffly.
        const Vec3 middle = base + (T.lean + own_lean * 0.55f) * (0.48f * len) + X * (0.5f * sway);
        // The width axis stands across the flames' common lean, so that all
        // nine tongues spread in planes the one motion shapes.
        const Vec3 toward = Y * 0.65f + X * (i % 2 == 0 ? 0.75f : -0.75f);
        // Taking out the part along the lean leaves an axis across it, which holds while T.lean
        // has unit length. If almost nothing is left, the frame's x axis is used.
        Vec3 across = toward - T.lean * dot(toward, T.lean);
        across = length_sq(across) < kDegenerateAxisSq ? X : normalize_or_zero(across);
        const Vec3 wb = across * (sc * e.width);
        const Vec3 wm = wb * 0.54f;
        const Vec3 cb = core_based(i) ? T.core_colour : T.flame_colour * 1.28f;
        const Vec3 cm = kTongueMiddle * I;
        const Vec3 ct = kTongueTip * I;
        const Vec3 bl = base - wb, br = base + wb, ml = middle - wm, mr = middle + wm;
        // Two triangles form the lower quad and a third the point; each is pushed for both sides,
        // as a flat tongue is seen from front and back.
        push_glow_tri_both(batch, bl, cb, br, cb, mr, cm);
        push_glow_tri_both(batch, bl, cb, mr, cm, ml, cm);
        push_glow_tri_both(batch, ml, cm, mr, cm, tip, ct);
    }

    // 5. Embers rising along the world lean, circling about the head.
    const Vec3 hx = head.transform_vector({1.0f, 0.0f, 0.0f});
    const Vec3 hface = head.transform_vector({0.0f, 0.0f, -1.0f});
    const Vec3 start = head.transform_point({0.0f, 0.09f * sc, 0.0f});
    for (int i = 0; i < kEmberCount; ++i) {
        const float fi = static_cast<float>(i);
        // Age of the ember from 0 to 1, restarting by wrapping. Each has its own rate: with H 0,
        // ember 1 at time 1 gives 0.27 + 1.26 = 1.53, so 0.53.
        const float u = fraction(H + 0.27f * fi + (1.05f + 0.21f * fi) * time);
        const float r = sc * (0.14f * u + 0.045f);
        // The step of 2.39996 rad is the golden angle, which spreads the embers round the circle
        // without lining them up.
        const float theta = 3.4f * time + 2.39996f * fi;
        float st, ct;
        sincos_f(theta, st, ct);
        // With age the ember rises along the lean and its circle widens from 0.045 to 0.185, both
        // times the scale.
        const Vec3 centre = start + T.lean * (sc * (0.52f * u + 0.14f) * T.stretch) + hx * (r * ct) + hface * (r * st);
        // Shrinks to 45 % of its first size by the end of its life, so the restart is less
        // visible.
        const float m = sc * 0.012f * (1.0f - 0.55f * u);
        const Quat rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, theta) *
                         Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, 2.0f * u) * kEmberTilt;
        batch.add_box(Transform{centre, rot}, Vec3{m, 2.2f * m, m}, T.core_colour + (kEmberEnd - T.core_colour) * u,
                      true, kGlowMaterial);
    }
}

}  // namespace tw::vfx
