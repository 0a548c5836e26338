// The great whale (see great_whale_mesh.h).
#include "client/mesh/sea/great_whale_mesh.h"

#include "client/mesh/batch/megafauna_primitives.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {
namespace {

using detail_megafauna::emit_tri;

// Builds one whale as a list of triangles from its instance and a pose. The public entry fills a
// WhaleBuild on the stack, and build_rings must run first: it writes the spine heights, ring
// points and colours that build_body skins, and build_fins reads the heights so that the dorsal
// fin, knuckles and flukes ride the bending spine. build_head and build_flippers need only the
// pose, the jaw's parting and the length. Points are worked out in the whale's own frame, nose
// toward negative z, and WhaleBuild::tri turns them into world space as it appends.
constexpr Vec3 kDark{0.088f, 0.118f, 0.168f};
constexpr Vec3 kBack{0.22f, 0.255f, 0.31f};
constexpr Vec3 kBelly{0.64f, 0.655f, 0.68f};
constexpr Vec3 kCream{0.74f, 0.72f, 0.635f};
constexpr Vec3 kGrey{0.285f, 0.305f, 0.345f};
constexpr Vec3 kGwBaleen{0.165f, 0.135f, 0.105f};
constexpr Vec3 kPupil{0.03f, 0.04f, 0.05f};

// Changing either count takes more than these lines: build_rings divides by the literals 11 and 12
// and tests ring numbers, build_fins picks rings 7, 8 and 9, and the triangle total in the header
// changes too.
constexpr int kRings = 12;
constexpr int kRingPoints = 12;

struct WhaleRing {
    float z, hw, hh;  // fractions of the length
};
// Ordered nose to tail with z rising; build_body joins neighbours in this order and its winding
// relies on it.
constexpr std::array<WhaleRing, kRings> kProfile{{{-0.485f, 0.026f, 0.022f},
                                                  {-0.43f, 0.056f, 0.048f},
                                                  {-0.355f, 0.088f, 0.086f},
                                                  {-0.26f, 0.114f, 0.122f},
                                                  {-0.145f, 0.126f, 0.138f},
                                                  {-0.02f, 0.122f, 0.132f},
                                                  {0.105f, 0.102f, 0.11f},
                                                  {0.215f, 0.074f, 0.084f},
                                                  {0.31f, 0.046f, 0.058f},
                                                  {0.39f, 0.028f, 0.038f},
                                                  {0.45f, 0.017f, 0.023f},
                                                  {0.492f, 0.011f, 0.014f}}};

constexpr std::array<Vec3, 10> kHeadTubercles{{{0.0f, 0.026f, -0.455f},
                                               {-0.028f, 0.022f, -0.415f},
                                               {0.031f, 0.02f, -0.395f},
                                               {0.0f, 0.038f, -0.345f},
                                               {-0.058f, 0.028f, -0.285f},
                                               {0.058f, 0.028f, -0.285f},
                                               {-0.038f, -0.044f, -0.365f},
                                               {0.036f, -0.046f, -0.345f},
                                               {0.0f, -0.054f, -0.44f},
                                               {0.0f, 0.034f, -0.415f}}};

// The body's spine starts to bend at this share of the length; the rings
// before it hold still.
constexpr float kBendStart = 0.32f;
// One minus kBendStart, so the bend weight reaches 1 at the last ring; change the two together.
constexpr float kBendSpan = 0.68f;
// Radians by which the tail end trails the nose in the stroke. build_fins uses it again for the
// flukes, which take the phase of t = 1.
constexpr float kStrokeLag = 2.35f;

// Working state for one build. It owns neither pointer, so the instance and the output list must
// outlive it, and the arrays hold zeros until build_rings fills them.
struct WhaleBuild {
    const procgen::GreatWhaleInstance* whale;
    GreatWhalePose pose;
    float L;
    float b;  // the jaw's parting, a share of L
    std::vector<GpuVertex>* out;
    std::array<float, kRings> y{};  // ring centre heights, metres
    std::array<std::array<Vec3, kRingPoints>, kRings> ring{};
    std::array<std::array<Vec3, kRingPoints>, kRings> colour{};

    Vec3 world(const Vec3& local) const { return whale->pos + whale->rot.rotate(local); }
    // A point given in shares of the length.
    Vec3 at(float x, float yy, float z) const { return Vec3{x, yy, z} * L; }
    void tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0, const Vec3& c1, const Vec3& c2,
             float material = kGreatWhaleMaterial) const {
        const Vec3 zero{};
        emit_tri(*out, world(p0), world(p1), world(p2), c0, c1, c2, material, zero, zero, zero);
    }
    void tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c) const { tri(p0, p1, p2, c, c, c); }
};

// Step 1-3: the spine heights, the ring points and their colours.
void build_rings(WhaleBuild& w) {
    const float L = w.L, phi = w.pose.swim_phase, lift = w.pose.tail_lift;
    for (int i = 0; i < kRings; ++i) {
        const float t = static_cast<float>(i) / 11.0f;
        // Zero up to ring 3 (t = 0.27), 0.064 at ring 4 and 1 at ring 11. It is squared below, so
        // the bend eases in without a kink where the still part ends.
        const float e = std::max((t - kBendStart) / kBendSpan, 0.0f);
        // The sine is zero at rings 1 and 4, so only rings 2 and 3 rise, each by about 0.0104 L: a
        // slight hump that runs out to nothing at both ends.
        const float arch = i >= 1 && i <= 4 ? 0.012f * L * sin_f(kPi * static_cast<float>(i - 1) / 3.0f) : 0.0f;
        w.y[static_cast<size_t>(i)] = L * (0.055f * e * e * lift + 0.05f * e * e * sin_f(phi - kStrokeLag * t)) + arch;
    }
    for (int i = 0; i < kRings; ++i) {
        const WhaleRing& p = kProfile[static_cast<size_t>(i)];
        const float yi = w.y[static_cast<size_t>(i)];
        for (int j = 0; j < kRingPoints; ++j) {
            const float th = kTwoPi * static_cast<float>(j) / 12.0f;
            const float s = sin_f(th), c = cos_f(th);
            float hw = L * p.hw, hh = L * p.hh, groove = 0.0f;
            if (i <= 2 && s > -0.2f) hw *= 1.14f, hh *= 0.72f;
            if (i >= 1 && i <= 6 && s < -0.1f) {
                // The pleats. M is 1 at the bottom point (c = 0) and about -0.91 at its neighbours
                // (c = 0.5), so on ring 3 the first is pushed out by 8 percent and the others
                // drawn in by 1. The sine over i fades this to nothing at rings 1 and 6, and N
                // fades it toward the flanks.
                const float M = cos_f(18.0f * c), N = std::clamp((-0.1f - s) / 0.85f, 0.0f, 1.0f);
                hh *= 1.0f + 0.085f * (0.6f * M + 0.4f) * sin_f(kPi * static_cast<float>(i - 1) / 5.0f) * N;
                groove = 0.5f - 0.5f * M;
            }
            if (i >= 8) hw *= 0.76f, hh *= 1.0f + 0.24f * std::fabs(s);
            w.ring[static_cast<size_t>(i)][static_cast<size_t>(j)] = {c * hw, yi + s * hh, L * p.z};
            Vec3 col;
            // The numbers are differences between palette colours: 0.22 - 0.132 is 0.088, the red
            // of kDark. A change to kBack, kBelly, kDark or kGrey has to be carried into these
            // three branches by hand. The first and last branches both give kBack at s = 0.15, so
            // no seam shows there.
            if (s >= 0.15f) {
                const float k = std::clamp((s - 0.15f) / 0.85f, 0.0f, 1.0f);
                col = {0.22f - 0.132f * k, 0.255f - 0.137f * k, 0.31f - 0.142f * k};
            } else if (i >= 1 && i <= 6 && s < -0.15f) {
                const float k = 0.72f * groove;
                col = {0.64f - 0.355f * k, 0.655f - 0.35f * k, 0.68f - 0.335f * k};
            } else {
                const float k = std::clamp((s + 0.55f) / 0.7f, 0.0f, 1.0f);
                col = {0.64f - 0.42f * k, 0.655f - 0.4f * k, 0.68f - 0.37f * k};
            }
            w.colour[static_cast<size_t>(i)][static_cast<size_t>(j)] = col;
        }
    }
}

// Steps 4-6: the snout cap, the body and the tail cap.
void build_body(const WhaleBuild& w) {
    const auto& R = w.ring;
    const auto& C = w.colour;
    const Vec3 snout{0.0f, w.y[0] - 0.004f * w.L, w.L * (kProfile[0].z - 0.018f)};
    for (size_t j = 0; j < kRingPoints; ++j) {
        const size_t n = (j + 1) % kRingPoints;
        w.tri(snout, R[0][n], R[0][j], kCream, C[0][n], C[0][j]);
    }
    for (size_t r = 0; r + 1 < kRings; ++r)
        for (size_t j = 0; j < kRingPoints; ++j) {
            const size_t n = (j + 1) % kRingPoints;
            w.tri(R[r][j], R[r][n], R[r + 1][n], C[r][j], C[r][n], C[r + 1][n]);
            w.tri(R[r][j], R[r + 1][n], R[r + 1][j], C[r][j], C[r + 1][n], C[r + 1][j]);
        }
    const size_t last = kRings - 1;
    const Vec3 tail{0.0f, w.y[last], w.L * (kProfile[last].z + 0.018f)};
    for (size_t j = 0; j < kRingPoints; ++j) {
        const size_t n = (j + 1) % kRingPoints;
        w.tri(R[last][j], R[last][n], tail, C[last][j], C[last][n], kDark);
    }
}

// Steps 7-9: the lower jaw, the baleen curtains and the eyes.
void build_head(const WhaleBuild& w) {
    const float b = w.b;
    // b is 0.016 shut and 0.052 at gape 1. The hinge points J1 do not use it, while the chin J4
    // drops by the full b and the J3 corners by 0.7 of it, so the jaw swings open: J4 goes from
    // -0.068 to -0.104 of the length.
    const Vec3 J1l = w.at(-0.088f, -0.042f, -0.235f), J1r = w.at(0.088f, -0.042f, -0.235f);
    const Vec3 J2 = w.at(0.0f, -(0.108f + b), -0.335f);
    const Vec3 J3l = w.at(-0.072f, -(0.056f + 0.7f * b), -0.365f), J3r = w.at(0.072f, -(0.056f + 0.7f * b), -0.365f);
    const Vec3 J4 = w.at(0.0f, -(0.052f + b), -0.478f);
    w.tri(J1l, J2, J3l, kBelly, kGrey, kBelly);
    w.tri(J3l, J2, J4, kBelly, kBelly, kCream);
    w.tri(J1r, J3r, J2, kBelly, kBelly, kGrey);
    w.tri(J3r, J4, J2, kBelly, kCream, kBelly);
    w.tri(J1l, J3l, J4, kDark);
    w.tri(J1l, J4, J1r, kDark);
    w.tri(J1r, J4, J3r, kDark);
    for (const float sg : {-1.0f, 1.0f}) {
        // The upper edge B1 to B2 is fixed and the lower corners follow the jaw by 0.65 and 0.48
        // of b, so the curtain stretches as the mouth opens. Both windings are emitted, since the
        // sheet has two sides.
        const Vec3 B1 = w.at(0.068f * sg, -0.018f, -0.26f), B2 = w.at(0.044f * sg, -0.015f, -0.435f);
        const Vec3 B3 = w.at(0.038f * sg, -(0.044f + 0.65f * b), -0.43f);
        const Vec3 B4 = w.at(0.06f * sg, -(0.048f + 0.48f * b), -0.27f);
        w.tri(B1, B2, B3, kGwBaleen, kGwBaleen, kGrey);
        w.tri(B1, B3, B4, kGwBaleen, kGrey, kGwBaleen);
        w.tri(B1, B3, B2, kGwBaleen, kGrey, kGwBaleen);
        w.tri(B1, B4, B3, kGwBaleen, kGwBaleen, kGrey);
    }
    for (const float sg : {-1.0f, 1.0f}) {
        const Vec3 E1 = w.at(0.096f * sg, 0.014f, -0.265f), E2 = w.at(0.118f * sg, 0.004f, -0.24f);
        const Vec3 E3 = w.at(0.104f * sg, 0.012f, -0.215f), E4 = w.at(0.112f * sg, -0.014f, -0.24f);
        w.tri(E1, E2, E3, kDark, kCream, kDark);
        w.tri(E3, E2, E1, kDark, kCream, kDark);
        w.tri(E1, E4, E2, kBack, kPupil, kCream);
        w.tri(E2, E4, E3, kCream, kPupil, kBack);
    }
}

// A knob of three faces round c: the corners c + o1, c + o2, c + o3 in metres.
void tubercle_fan(const WhaleBuild& w, const Vec3& c, const Vec3& o1, const Vec3& o2, const Vec3& o3) {
    const float m = kGreatWhaleTubercleMaterial;
    w.tri(c, c + o1, c + o2, kBelly, kCream, kCream, m);
    w.tri(c, c + o2, c + o3, kBelly, kCream, kCream, m);
    w.tri(c, c + o3, c + o1, kBelly, kCream, kCream, m);
}

// Step 10: the pectoral flippers with their leading-edge knobs.
void build_flippers(const WhaleBuild& w) {
    for (const float sg : {-1.0f, 1.0f}) {
        // Half the stroke's rate, with the two sides 0.8 rad apart. Because of the half, d repeats
        // only after 4 pi of swim_phase; taking 2 pi off the phase flips its sign.
        const float d = 0.02f * sin_f(0.4f * sg + 0.5f * w.pose.swim_phase);
        const Vec3 P0 = w.at(0.098f * sg, -0.044f, -0.185f), P1 = w.at(0.09f * sg, -0.056f, -0.075f);
        const Vec3 P2 = w.at(0.195f * sg, 0.7f * d - 0.095f, -0.135f), P3 = w.at(0.18f * sg, 0.7f * d - 0.105f, -0.048f);
        const Vec3 P4 = w.at(0.275f * sg, 1.4f * d - 0.138f, -0.065f), P5 = w.at(0.255f * sg, 1.4f * d - 0.144f, -0.012f);
        // The weight on d grows from 0 at the root to 1.8 here, so the tip moves by up to 0.036 of
        // the length while the root stays on the body.
        const Vec3 P6 = w.at(0.312f * sg, 1.8f * d - 0.158f, 0.018f);
        w.tri(P0, P2, P3, kDark, kCream, kCream);
        w.tri(P0, P3, P1, kDark, kCream, kDark);
        w.tri(P0, P3, P2, kBelly, kBelly, kCream);
        w.tri(P0, P1, P3, kBelly);
        w.tri(P2, P4, P5, kCream, kBelly, kBelly);
        w.tri(P2, P5, P3, kCream, kBelly, kCream);
        w.tri(P2, P5, P4, kBelly, kBelly, kCream);
        w.tri(P2, P3, P5, kBelly);
        w.tri(P4, P6, P5, kCream, kCream, kBelly);
        w.tri(P4, P5, P6, kBelly, kBelly, kCream);
        const Vec3 o1{0.0f, 0.08f, -0.1f}, o2{0.14f * sg, -0.04f, -0.22f}, o3{0.0f, -0.08f, 0.08f};
        // Knobs sit on the leading edge, P0 to P2 to P4. Their offsets are in metres, so a longer
        // whale has knobs of the same size.
        for (const Vec3& c : {P0 + (P2 - P0) * 0.55f, P2, P2 + (P4 - P2) * 0.6f}) tubercle_fan(w, c, o1, o2, o3);
    }
}

// Steps 11-14: the dorsal fin, the knuckles, the flukes and the head's knobs.
void build_fins(const WhaleBuild& w) {
    // Back to a share of the length, since at() multiplies by L again; a zero length would divide
    // by zero here. The fin follows ring 7, and its foot starts at 0.072, below that ring's top of
    // 0.084, so the root is buried.
    const float e = w.y[7] / w.L;
    const Vec3 D1 = w.at(0.0f, e + 0.072f, 0.185f);
    const Vec3 Sl = w.at(-0.016f, e + 0.068f, 0.235f), Sr = w.at(0.016f, e + 0.068f, 0.235f);
    const Vec3 Dt = w.at(0.0f, e + 0.125f, 0.245f), Dp = w.at(0.0f, e + 0.118f, 0.278f);
    const Vec3 Db = w.at(0.0f, e + 0.056f, 0.285f);
    w.tri(D1, Sl, Dt, kDark);
    w.tri(Sl, Dp, Dt, kDark);
    w.tri(Sl, Db, Dp, kDark);
    w.tri(Sr, D1, Dt, kDark);
    w.tri(Dt, Dp, Sr, kDark);
    w.tri(Dp, Db, Sr, kDark);
    for (const size_t i : {size_t{8}, size_t{9}}) {
        // Uses the profile's height without the 1.24 stretch build_rings adds, so on ring 8 the
        // foot lies at 0.053 to 0.058 under a skin at 0.072, and the apex at 0.080 comes out of
        // it.
        const float q = w.y[i] / w.L + kProfile[i].hh, z = kProfile[i].z;
        const Vec3 front = w.at(0.0f, q - 0.005f, z - 0.025f), back = w.at(0.0f, q - 0.005f, z + 0.025f);
        const Vec3 left = w.at(-0.01f, q, z), right = w.at(0.01f, q, z), apex = w.at(0.0f, q + 0.022f, z + 0.006f);
        w.tri(front, left, apex, kDark, kDark, kCream);
        w.tri(left, back, apex, kDark, kDark, kCream);
        w.tri(right, front, apex, kDark, kDark, kCream);
        w.tri(back, right, apex, kDark, kDark, kCream);
    }
    // The cosine is the rate of the sine that lifts the last ring. While the tail rises in its
    // stroke wv is positive and the tips sit 1.45 wv lower, so the flukes trail the motion.
    const float g = w.y[kRings - 1] / w.L, wv = 0.028f * cos_f(w.pose.swim_phase - kStrokeLag);
    for (const float sg : {-1.0f, 1.0f}) {
        const Vec3 F0 = w.at(0.0f, g + 0.006f, 0.462f), F2 = w.at(0.0f, g - 0.6f * wv, 0.522f);
        const Vec3 F1 = w.at(0.062f * sg, g - 0.7f * wv, 0.495f), F3 = w.at(0.056f * sg, g - 0.9f * wv, 0.548f);
        const Vec3 F4 = w.at(0.122f * sg, g - 1.45f * wv, 0.558f);
        w.tri(F0, F1, F2, kDark);
        w.tri(F0, F2, F1, kBelly);
        w.tri(F1, F3, F2, kDark, kCream, kDark);
        w.tri(F1, F2, F3, kBelly, kBelly, kCream);
        w.tri(F1, F4, F3, kDark, kCream, kCream);
        w.tri(F1, F3, F4, kBelly, kCream, kCream);
    }
    // Metres, not shares of the length. A knob has three sides and no base; its open foot lies
    // 0.08 below the anchor.
    const Vec3 b1{-0.17f, -0.08f, -0.15f}, b2{0.17f, -0.08f, -0.15f}, b3{0.0f, -0.08f, 0.19f}, apex{0.0f, 0.17f, 0.0f};
    for (const Vec3& anchor : kHeadTubercles) {
        const Vec3 c = anchor * w.L;
        const float m = kGreatWhaleTubercleMaterial;
        w.tri(c + b1, c + b2, c + apex, kCream, kCream, kBelly, m);
        w.tri(c + b2, c + b3, c + apex, kCream, kCream, kBelly, m);
        w.tri(c + b3, c + b1, c + apex, kCream, kCream, kBelly, m);
    }
}

}  // namespace

GreatWhalePose great_whale_pose(const procgen::GreatWhaleInstance& whale) {
    GreatWhalePose p;
    p.swim_phase = whale.swim_phase;
    p.gape = whale.blow;
    p.tail_lift = whale.tail_slap;
    return p;
}

void build_great_whale_mesh(const procgen::GreatWhaleInstance& whale, std::vector<GpuVertex>& out) {
    build_great_whale_mesh(whale, great_whale_pose(whale), out);
}

void build_great_whale_mesh(const procgen::GreatWhaleInstance& whale, const GreatWhalePose& pose,
                            std::vector<GpuVertex>& out) {
    WhaleBuild w{&whale, pose, whale.length, 0.016f + 0.036f * pose.gape, &out};
    build_rings(w);
    build_body(w);
    build_head(w);
    build_flippers(w);
    build_fins(w);
}

}  // namespace tw
