// The botanical foliage atlas: four plant sprites, one per 256 × 256
// quadrant of a 512 × 512 image, drawn on the CPU from stems, leaves and
// needles with 2 × 2 supersampling, then resolved into the cutout (albedo,
// coverage) and the normal/translucency/occlusion image, and finished into
// mip chains whose alpha keeps the cutout's coverage steady from level to
// level (see proc_material_atlas.h).
#include "client/render/proc_material_atlas.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw::proc_atlas_detail {
namespace {

constexpr int kFolSamples = 2 * kFoliageQuadrantTexels;  // samples per side of a quadrant
// Samples 4 to 507 are texels 2 to 253, the same ones fol_resolve does not blank. The two borders
// must change together.
constexpr int kFolDrawLo = 4, kFolDrawHi = kFolSamples - 5;  // drawable sample rows and columns
constexpr float kFolPi = 3.14159265358979f;
constexpr float kFolDeg = kFolPi / 180.0f;
// Eighteen groups of three needles; the first sixteen groups stand along the stem.
constexpr int kFolNeedles = 54;
constexpr int kFolSideNeedles = 48;  // the rest form the top tuft
constexpr float kFolCutoutThreshold = 0.42f;
// The same cut on stored bytes: 0.42 × 255 is about 107, so bytes above 106 pass.
constexpr int kFolTargetAlphaByte = 106;
constexpr int kFolScaleSearchMinWidth = 8;
constexpr int kFolScaleSearchSteps = 8;
constexpr int kFolLevel0Dilation = 6;
constexpr int kFolLevelDilation = 2;
constexpr int kFolFilledAlpha = 20;

struct FolRgb {
    uint8_t r, g, b;
};
// The colour left under empty texels, close to each plant's own green, so that filtering across an
// edge does not pull in black.
constexpr FolRgb kFolBackground[kFoliageQuadrants] = {{52, 98, 30}, {34, 78, 32}, {58, 102, 42}, {68, 118, 36}};

float fol_smoothstep(float e0, float e1, float v) {
    const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
float fol_lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 fol_lerp3(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// One supersample: colour, coverage, normal, translucency, occlusion.
struct FolSample {
    Vec3 colour{};
    float coverage = 0.0f;
    Vec3 normal{0.0f, 0.0f, 1.0f};
    float translucency = 0.0f;
    float occlusion = 1.0f;
};
// Nine floats are 36 bytes, so 512 × 512 samples take exactly 9 MiB.
static_assert(sizeof(FolSample) == 9 * sizeof(float));

// What a stem, leaf or needle adds at one sample; its coverage is passed beside it.
struct FolElement {
    Vec3 colour, normal;
    float translucency, occlusion;
};

// The sample buffer of one quadrant job: row i, column k at
// x = (k + 0.5)/512, y = 1 − (i + 0.5)/512 (y grows upward).
struct FolCanvas {
    std::vector<FolSample> s = std::vector<FolSample>(static_cast<size_t>(kFolSamples) * kFolSamples);

    FolSample& at(int i, int k) { return s[static_cast<size_t>(i) * kFolSamples + static_cast<size_t>(k)]; }
    static float x_of(int k) { return (static_cast<float>(k) + 0.5f) / kFolSamples; }
    static float y_of(int i) { return 1.0f - (static_cast<float>(i) + 0.5f) / kFolSamples; }

    // Visits every drawable sample whose centre lies inside the box
    // [x0, x1] × [y0, y1]; a leaf wider than its box is cut at the box.
    template <typename F>
    void each_in_box(float x0, float x1, float y0, float y1, F&& f) {
        // An empty range, so the loops do nothing unless the span calls fill it.
        int k0 = 0, k1 = -1, i0 = 0, i1 = -1;
        foliage_sample_span(x0, x1, k0, k1);
        // Rows count downward while y grows upward, so the box is flipped and its top edge gives
        // the first row.
        foliage_sample_span(1.0f - y1, 1.0f - y0, i0, i1);
        for (int i = i0; i <= i1; ++i) {
            const float y = y_of(i);
            if (y < y0 || y > y1) continue;  // 1 − y rounded the other way
            for (int k = k0; k <= k1; ++k) f(at(i, k), x_of(k), y);
        }
    }
};

// Later elements lie in front: where the sample is already covered, the
// element first darkens what lies beneath.
void fol_composite(FolSample& s, float c, const FolElement& e) {
    if (c <= 0.005f) return;
    if (s.coverage > 0.05f) {
        // Acts as a contact shadow. Where c is 1 the new element then replaces everything, so the
        // darkening shows only through its soft edge: at c = 0.5 the old colour is first cut to
        // 0.89 of itself.
        s.occlusion *= 1.0f - 0.25f * c;
        s.colour *= 1.0f - 0.22f * c;
    }
    s.colour = fol_lerp3(s.colour, e.colour, c);
    s.normal = normalize_or_zero(fol_lerp3(s.normal, e.normal, c));
    s.translucency = fol_lerp(s.translucency, e.translucency, c);
    s.occlusion = fol_lerp(s.occlusion, e.occlusion, c);
    // Coverage builds up without passing 1: 0.5 over 0.5 gives 0.75.
    s.coverage = s.coverage + c * (1.0f - s.coverage);
}

// The parameter (clamped) and distance of p from the segment a–b.
float fol_segment(float px, float py, float ax, float ay, float bx, float by, float& t) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // A segment of almost no length is treated as the point a, which avoids dividing by zero.
    t = len2 <= 1e-8f ? 0.0f : std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f);
    const float qx = ax + dx * t - px, qy = ay + dy * t - py;
    return std::sqrt(qx * qx + qy * qy);
}

// A tapering stroke from end 0 to end 1 with a radius at each, in fractions of the quadrant.
struct FolStem {
    float x0, y0, x1, y1, r0, r1;
};

void fol_draw_stem(FolCanvas& cv, const FolStem& st, const Vec3& k) {
    // The margin is wider than the 0.004 at which the soft edge is cut off, so the box never clips
    // the stem.
    const float g = std::max(st.r0, st.r1) + 0.008f;
    cv.each_in_box(std::min(st.x0, st.x1) - g, std::max(st.x0, st.x1) + g, std::min(st.y0, st.y1) - g,
                   std::max(st.y0, st.y1) + g, [&](FolSample& s, float px, float py) {
                       float t = 0.0f;
                       const float d = fol_segment(px, py, st.x0, st.y0, st.x1, st.y1, t);
                       const float R = fol_lerp(st.r0, st.r1, t);
                       if (d >= R + 0.004f) return;
                       // Coverage is full 0.003 inside the radius and gone 0.003 outside it. The
                       // max keeps the inner edge from going negative on thin stems.
                       const float c = fol_smoothstep(R + 0.003f, std::max(R - 0.003f, 0.0f), d);
                       const float qx = st.x0 + (st.x1 - st.x0) * t;
                       // Roundness comes from the horizontal offset alone, as a share of the
                       // radius. It can pass 1 in the soft rim, hence the max under the root and
                       // the clamp in the normal.
                       const float sx = (px - qx) / std::max(R, 0.002f);
                       const FolElement e{k * (0.72f + 0.32f * std::sqrt(std::max(1.0f - sx * sx, 0.0f))),
                                          normalize_or_zero({std::clamp(sx, -0.9f, 0.9f), 0.0f, 1.0f}), 0.02f, 0.78f};
                       fol_composite(s, c, e);
                   });
}

// The leaf grows from (x, y). The angle turns clockwise from straight up, so a positive one leans
// right; length is a fraction of the quadrant, and width only stretches the leaf sideways.
struct FolLeaf {
    float x, y, angle_deg, length, width, tint, shade;
};

void fol_draw_leaf(FolCanvas& cv, int kind, const FolLeaf& lf) {
    const float th = lf.angle_deg * kFolDeg, sn = sin_f(th), cs = cos_f(th);
    const float L = lf.length, across = 0.56f * L * lf.width;
    // The box around the leaf's rectangle: along (sin, cos), across (cos, −sin).
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    // Reaches slightly past both ends because eval_broad_leaf_local accepts v from -0.09, the foot
    // of the petiole, to 1.02.
    for (float a : {-0.1f * L, 1.04f * L})
        for (float b : {-across, across}) {
            const float cx = lf.x + sn * a + cs * b, cy = lf.y + cs * a - sn * b;
            x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
        }
    cv.each_in_box(x0, x1, y0, y1, [&](FolSample& s, float px, float py) {
        const float dx = px - lf.x, dy = py - lf.y;
        // Turns the sample into the leaf's own frame: v runs from 0 at the base to 1 at the tip, u
        // is the sideways offset from the midrib. At angle 0 they are simply dx and dy, scaled.
        const float u = (cs * dx - sn * dy) / (L * lf.width), v = (sn * dx + cs * dy) / L;
        Vec3 colour, n;
        float coverage = 0.0f, trans = 0.0f;
        if (!eval_broad_leaf_local(kind, u, v, lf.tint, colour, n, coverage, trans)) return;
        // The normal comes back in the leaf's frame and must be turned by the leaf's angle, or
        // tilted leaves would be lit as if upright.
        const Vec3 turned = normalize_or_zero({cs * n.x + sn * n.y, cs * n.y - sn * n.x, n.z});
        // One shade value both darkens the colour and serves as occlusion, so leaves farther back
        // look deeper in the plant.
        fol_composite(s, coverage, {colour * lf.shade, turned, trans, lf.shade});
    });
}

// Draws the even needles in pass 0 and the odd ones in pass 1. The stem is drawn between the two
// calls, which puts half of the needles behind it and half in front.
void fol_needle_pass(FolCanvas& cv, int pass) {
    for (int i = pass; i < kFolNeedles; i += 2) {
        // q is the group, from 0 to 17, and k the needle within it; f carries the group's height
        // from 0 at the bottom to 1 at the top.
        const int q = i / 3, k = i - 3 * q;
        const float f = static_cast<float>(q) / 17.0f;
        const float side = i < kFolSideNeedles ? ((q % 2) != 0 ? 1.0f : -1.0f) : 0.0f;
        const float x0 = 0.5f + 0.014f * side * (1.0f - 0.5f * f), y0 = 0.11f + 0.54f * f;
        // Side needles spread widest at the bottom and close up toward the top: the middle needle
        // of a group leans 66 degrees at f = 0, less 46 × f higher up, with its neighbours 9.5
        // degrees to either side.
        const float deg = i < kFolSideNeedles ? static_cast<float>(k - 1) * 9.5f + side * (66.0f - 46.0f * f)
                                              : (static_cast<float>(i) - 49.5f) * 9.5f;
        const float th = deg * kFolDeg, sn = sin_f(th), cs = cos_f(th);
        const float len = (0.92f + 0.08f * static_cast<float>(k)) * (0.35f - 0.05f * f);
        // The sine is subtracted, so a positive angle leans left here, the opposite of
        // fol_draw_leaf.
        const float x1 = x0 - len * sn, y1 = y0 + len * cs;
        // Lifting the midpoint bends the needle into two straight pieces that arch upward.
        const float mx = 0.5f * (x0 + x1) - 0.015f * sn, my = 0.5f * (y0 + y1) + 0.018f;
        const float b = 0.86f + 0.09f * static_cast<float>(k);
        const Vec3 normal = normalize_or_zero({-0.45f * sn, 0.25f * cs, 1.0f});
        const float occlusion = pass == 0 ? 0.8f : 0.98f;
        // The margin exceeds the widest reach of a needle, 0.0108 + 0.0035 = 0.0143.
        constexpr float g = 0.016f;
        cv.each_in_box(std::min({x0, x1, mx}) - g, std::max({x0, x1, mx}) + g, std::min({y0, y1, my}) - g,
                       std::max({y0, y1, my}) + g, [&](FolSample& smp, float px, float py) {
                           float t1 = 0.0f, t2 = 0.0f;
                           const float d1 = fol_segment(px, py, x0, y0, mx, my, t1);
                           const float d2 = fol_segment(px, py, mx, my, x1, y1, t2);
                           const float d = std::min(d1, d2);
                           // s runs from 0 at the root to 1 at the tip, half of it on each piece.
                           // Both pieces give 0.5 at the bend, so width and colour carry on
                           // without a step.
                           const float s = d2 <= d1 ? 0.5f + 0.5f * t2 : 0.5f * t1;
                           // The half width shrinks from 0.0108 at the root to 0.004 at the tip.
                           const float wn = 0.0108f - 0.0068f * s * s;
                           if (d >= wn + 0.0035f) return;
                           const float c = fol_smoothstep(wn + 0.003f, std::max(wn - 0.003f, 0.0f), d);
                           Vec3 col = Vec3{0.09f + 0.13f * s, 0.24f + 0.21f * s, 0.10f + 0.06f * s} * b;
                           // The root is brown up to s = 0.05 and has turned fully green at 0.11.
                           if (s < 0.11f) col = fol_lerp3({0.44f, 0.34f, 0.22f}, col, fol_smoothstep(0.05f, 0.11f, s));
                           fol_composite(smp, c, {col, normal, 0.38f + 0.35f * s, occlusion});
                       });
    }
}

// The quadrants' contents, drawn in this order.
void fol_draw_quadrant(FolCanvas& cv, int quadrant) {
    switch (quadrant) {
        case 0: {
            const Vec3 stem{0.31f, 0.23f, 0.15f};
            for (const FolStem& s : {FolStem{0.5f, 0.01f, 0.49f, 0.34f, 0.016f, 0.011f},
                                     FolStem{0.49f, 0.34f, 0.51f, 0.62f, 0.011f, 0.006f},
                                     FolStem{0.49f, 0.24f, 0.38f, 0.31f, 0.008f, 0.005f},
                                     FolStem{0.5f, 0.28f, 0.62f, 0.35f, 0.008f, 0.005f}})
                fol_draw_stem(cv, s, stem);
            for (const FolLeaf& l : {FolLeaf{0.42f, 0.20f, 58, 0.40f, 0.95f, -0.35f, 0.84f},
                                     FolLeaf{0.58f, 0.22f, -56, 0.40f, 0.95f, -0.15f, 0.86f},
                                     FolLeaf{0.39f, 0.34f, 36, 0.46f, 0.98f, 0.10f, 0.92f},
                                     FolLeaf{0.61f, 0.36f, -34, 0.45f, 0.98f, 0.25f, 0.94f},
                                     FolLeaf{0.47f, 0.50f, 15, 0.46f, 0.96f, 0.45f, 0.98f},
                                     FolLeaf{0.53f, 0.53f, -12, 0.44f, 0.94f, 0.65f, 1.0f}})
                fol_draw_leaf(cv, 0, l);
            break;
        }
        case 1:
            // These needles go behind the stem and get the lower occlusion value.
            fol_needle_pass(cv, 0);
            fol_draw_stem(cv, {0.5f, 0.01f, 0.5f, 0.67f, 0.02f, 0.009f}, {0.42f, 0.25f, 0.16f});
            fol_needle_pass(cv, 1);
            break;
        case 2: {
            fol_draw_stem(cv, {0.5f, 0.01f, 0.5f, 0.72f, 0.012f, 0.005f}, {0.32f, 0.35f, 0.19f});
            for (const FolLeaf& l : {FolLeaf{0.49f, 0.16f, 64, 0.34f, 1.05f, -0.25f, 0.88f},
                                     FolLeaf{0.51f, 0.16f, -64, 0.34f, 1.05f, -0.15f, 0.90f},
                                     FolLeaf{0.49f, 0.32f, 56, 0.38f, 1.05f, -0.05f, 0.91f},
                                     FolLeaf{0.51f, 0.32f, -56, 0.38f, 1.05f, 0.05f, 0.925f},
                                     FolLeaf{0.49f, 0.48f, 46, 0.35f, 1.05f, 0.15f, 0.94f},
                                     FolLeaf{0.51f, 0.48f, -46, 0.35f, 1.05f, 0.25f, 0.95f},
                                     FolLeaf{0.49f, 0.63f, 35, 0.29f, 1.05f, 0.35f, 0.97f},
                                     FolLeaf{0.51f, 0.63f, -35, 0.29f, 1.05f, 0.45f, 0.975f},
                                     FolLeaf{0.50f, 0.70f, 0, 0.28f, 1.10f, 0.55f, 1.0f}})
                fol_draw_leaf(cv, 1, l);
            break;
        }
        // Quadrant 3; splat_botanical_quadrant_ssaa has already turned away numbers out of range.
        default: {
            const Vec3 stem{0.44f, 0.43f, 0.34f};
            for (const FolStem& s : {FolStem{0.5f, 0.01f, 0.5f, 0.30f, 0.014f, 0.009f},
                                     FolStem{0.5f, 0.3f, 0.36f, 0.56f, 0.009f, 0.005f},
                                     FolStem{0.5f, 0.3f, 0.64f, 0.58f, 0.009f, 0.005f},
                                     FolStem{0.5f, 0.3f, 0.5f, 0.66f, 0.008f, 0.004f}})
                fol_draw_stem(cv, s, stem);
            for (const FolLeaf& l : {FolLeaf{0.44f, 0.18f, 60, 0.31f, 1.0f, -0.30f, 0.85f},
                                     FolLeaf{0.56f, 0.20f, -58, 0.31f, 1.0f, -0.15f, 0.87f},
                                     FolLeaf{0.37f, 0.42f, 38, 0.33f, 1.0f, 0.05f, 0.92f},
                                     FolLeaf{0.63f, 0.44f, -36, 0.33f, 1.0f, 0.20f, 0.94f},
                                     FolLeaf{0.36f, 0.56f, 16, 0.32f, 0.98f, 0.38f, 0.97f},
                                     FolLeaf{0.64f, 0.58f, -15, 0.32f, 0.98f, 0.52f, 0.98f},
                                     FolLeaf{0.50f, 0.65f, 1, 0.33f, 1.0f, 0.70f, 1.0f}})
                fol_draw_leaf(cv, 2, l);
            break;
        }
    }
}

void fol_put_empty(uint8_t* cut, uint8_t* nta, const FolRgb& bg) {
    cut[0] = bg.r, cut[1] = bg.g, cut[2] = bg.b, cut[3] = 0;
    // 128, 128 encodes a normal facing straight out, followed by no translucency and full light.
    nta[0] = 128, nta[1] = 128, nta[2] = 0, nta[3] = 255;
}

// The supersamples of a quadrant into its 256 × 256 texels of level 0.
void fol_resolve(FolCanvas& cv, int quadrant, MipLevelRGBA8& cutout, MipLevelRGBA8& nta) {
    const FolRgb bg = kFolBackground[quadrant];
    // The high bit picks the lower half and the low bit the right half: quadrant 2 starts at row
    // 256, column 0.
    const int row0 = kFoliageQuadrantTexels * (quadrant >> 1), col0 = kFoliageQuadrantTexels * (quadrant & 1);
    constexpr int kLast = kFoliageQuadrantTexels - 1;
    for (int r = 0; r < kFoliageQuadrantTexels; ++r)
        for (int c = 0; c < kFoliageQuadrantTexels; ++c) {
            const size_t o = (static_cast<size_t>(row0 + r) * static_cast<size_t>(cutout.width) +
                              static_cast<size_t>(col0 + c)) * 4;
            uint8_t* cut = &cutout.rgba[o];
            uint8_t* nt = &nta.rgba[o];
            // An empty border two texels wide keeps neighbouring sprites four texels apart, so
            // filtering at the finer levels does not mix them.
            if (r < 2 || c < 2 || r > kLast - 2 || c > kLast - 2) {
                fol_put_empty(cut, nt, bg);
                continue;
            }
            const FolSample* s[4] = {&cv.at(2 * r, 2 * c), &cv.at(2 * r, 2 * c + 1), &cv.at(2 * r + 1, 2 * c),
                                     &cv.at(2 * r + 1, 2 * c + 1)};
            float W = 0.0f, mean_cov = 0.0f, trans = 0.0f, occ = 0.0f;
            Vec3 col{}, n{};
            for (const FolSample* p : s) {
                // The alpha averages all four samples, while the other values are weighted by
                // coverage. One fully covered sample among four gives alpha 0.25 but keeps its own
                // colour, not one darkened by the three empty ones.
                mean_cov += 0.25f * p->coverage;
                if (p->coverage <= 0.001f) continue;
                const float w = p->coverage;
                W += w;
                col += p->colour * w;
                n += p->normal * w;
                trans += w * p->translucency;
                occ += w * p->occlusion;
            }
            // Guards the divisions by W below and leaves the background colour in place of black.
            if (W <= 0.0001f) {
                fol_put_empty(cut, nt, bg);
                continue;
            }
            cut[0] = unit_byte(col.x / W), cut[1] = unit_byte(col.y / W), cut[2] = unit_byte(col.z / W);
            cut[3] = unit_byte(mean_cov);
            // Only x and y are stored; the other two channels carry translucency and occlusion.
            const Vec3 N = normalize_or_zero(n);
            nt[0] = unit_byte(0.5f * N.x + 0.5f), nt[1] = unit_byte(0.5f * N.y + 0.5f);
            nt[2] = unit_byte(trans / W), nt[3] = unit_byte(occ / W);
        }
}

uint8_t fol_round_byte(float v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); }

// Level k of both foliage chains from level k − 1, before its alpha.
void fol_next_level(ProcFoliageAtlasMips& f, int k, std::vector<float>& provisional) {
    const MipLevelRGBA8& pc = f.cutout[static_cast<size_t>(k - 1)];
    const MipLevelRGBA8& pn = f.normal_trans[static_cast<size_t>(k - 1)];
    MipLevelRGBA8& c = f.cutout[static_cast<size_t>(k)];
    MipLevelRGBA8& n = f.normal_trans[static_cast<size_t>(k)];
    // A side that has reached 1 stays at 1. The source indices are clamped for the same reason, so
    // a single row or column is then read twice.
    c.width = n.width = std::max(pc.width / 2, 1);
    c.height = n.height = std::max(pc.height / 2, 1);
    c.rgba.assign(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4, 0);
    n.rgba.assign(c.rgba.size(), 0);
    provisional.assign(static_cast<size_t>(c.width) * static_cast<size_t>(c.height), 0.0f);
    for (int r = 0; r < c.height; ++r)
        for (int col = 0; col < c.width; ++col) {
            size_t src[4];
            int q = 0;
            for (int dr = 0; dr < 2; ++dr)
                for (int dc = 0; dc < 2; ++dc)
                    src[q++] = (static_cast<size_t>(std::min(2 * r + dr, pc.height - 1)) * static_cast<size_t>(pc.width) +
                                static_cast<size_t>(std::min(2 * col + dc, pc.width - 1))) * 4;
            float a[4], w[4], W = 0.0f, sum_a = 0.0f;
            for (int i = 0; i < 4; ++i) {
                a[i] = static_cast<float>(pc.rgba[src[i] + 3]) / 255.0f;
                // The small floor keeps W above zero when all four texels are transparent.
                w[i] = std::max(a[i], 0.001f);
                W += w[i];
                sum_a += a[i];
            }
            const size_t d = (static_cast<size_t>(r) * static_cast<size_t>(c.width) + static_cast<size_t>(col)) * 4;
            for (int ch = 0; ch < 3; ++ch) {
                float weighted = 0.0f, plain = 0.0f;
                for (int i = 0; i < 4; ++i) {
                    const float v = static_cast<float>(pc.rgba[src[i] + static_cast<size_t>(ch)]);
                    weighted += w[i] * v;
                    plain += v;
                }
                // With alphas 1, 0, 0, 0 the colour comes almost wholly from the first texel, so
                // the background does not wash into leaf edges. When all four are nearly
                // transparent, the weights say little and a plain average is taken.
                c.rgba[d + static_cast<size_t>(ch)] = sum_a > 0.02f ? fol_round_byte(weighted / W) : fol_round_byte(0.25f * plain);
            }
            // Kept as a float so that the scale search does not work on values already rounded to
            // bytes.
            provisional[d / 4] = 0.25f * sum_a;
            for (int ch = 0; ch < 2; ++ch) {
                float s = 0.0f;
                for (int i = 0; i < 4; ++i)
                    s += w[i] * (static_cast<float>(pn.rgba[src[i] + static_cast<size_t>(ch)]) * 2.0f / 255.0f - 1.0f);
                n.rgba[d + static_cast<size_t>(ch)] = unit_byte(0.5f * s / W + 0.5f);
            }
            for (int ch = 2; ch < 4; ++ch) {
                float s = 0.0f;
                for (int i = 0; i < 4; ++i) s += w[i] * static_cast<float>(pn.rgba[src[i] + static_cast<size_t>(ch)]);
                n.rgba[d + static_cast<size_t>(ch)] = fol_round_byte(s / W);
            }
        }
}

}  // namespace

// Finds the inclusive range of sample rows or columns whose centres lie in [lo, hi], limited to
// the drawable ones. From 0.5 to 0.51 the guesses are 255 and 260; centre 255 lies at 0.499, so
// first moves up and the result is 256 to 260.
void foliage_sample_span(float lo, float hi, int& first, int& last) {
    const auto centre = [](int k) { return (static_cast<float>(k) + 0.5f) / kFolSamples; };
    const auto index_near = [](float v) {  // clamped before the cast
        // Converting a float outside the range of int is undefined, so the clamp must come first.
        // It allows one index beyond each end, so a box wholly outside can still come out empty.
        return static_cast<int>(std::clamp(v * kFolSamples - 0.5f, kFolDrawLo - 1.0f, kFolDrawHi + 1.0f));
    };
    // first above last is the empty result, which a caller's loop simply skips.
    first = kFolDrawHi + 1;
    last = kFolDrawHi;
    // Written as a negation because any comparison with NaN is false, which sends such a box out
    // here before the casts.
    if (!(lo <= hi)) return;  // an empty or not-a-number box
    // A guess from the arithmetic, settled on the centres themselves.
    first = index_near(lo);
    last = index_near(hi);
    while (first > kFolDrawLo && centre(first - 1) >= lo) --first;
    while (first <= kFolDrawHi && centre(first) < lo) ++first;
    while (last < kFolDrawHi && centre(last + 1) <= hi) ++last;
    while (last >= kFolDrawLo && centre(last) > hi) --last;
    // The guess may sit one step outside the drawable range, where the loops above do not always
    // move it back.
    first = std::max(first, kFolDrawLo);
    last = std::min(last, kFolDrawHi);
}

// Evaluates one point of a leaf in its own frame. When it returns false, the outputs are untouched
// and the point lies outside the leaf; when true, all four are written.
bool eval_broad_leaf_local(int kind, float u, float v, float tint, Vec3& colour, Vec3& normal, float& coverage,
                           float& translucency) {
    const float a = std::fabs(u);
    // The petiole below the blade.
    if (v >= -0.09f && v <= 0.04f && a < 0.018f) {
        // This branch returns before the blade is looked at, so the petiole lies over the lowest
        // part of the blade, up to v = 0.04.
        const float c = fol_smoothstep(0.018f, 0.0117f, a);
        if (c <= 0.01f) return false;
        colour = {0.34f, 0.28f, 0.16f};
        normal = normalize_or_zero({24.0f * u, 0.0f, 1.0f});
        coverage = c;
        translucency = 0.05f;
        return true;
    }
    if (v < -0.04f || v > 1.02f) return false;
    // Held to 0 to 1 because the blade starts slightly below v = 0, and a negative value must not
    // reach the power or the square root.
    const float g = std::clamp(v, 0.0f, 1.0f);
    float l = 0.0f, H = 0.0f;
    if (kind == 0) {
        // l is the half width of the blade at this height. The sine closes the outline at both
        // ends, and the cosine cuts lobes of up to 32 percent that fade out near base and tip.
        l = (0.3f + 0.22f * g) * sin_f(kFolPi * pow_f(g, 0.75f)) *
            (1.0f + 0.32f * cos_f(2.0f * kFolPi * (4.6f * g - 0.14f)) * fol_smoothstep(0.06f, 0.20f, g) *
                        fol_smoothstep(0.99f, 0.86f, g));
        // H sets how many side veins fit along the leaf. Here it equals the lobe frequency above,
        // so veins and lobes keep the same spacing.
        H = 4.6f;
    } else if (kind == 1) {
        // A smooth outline with eleven fine teeth along its length, 8 percent deep and absent near
        // the base.
        l = 0.24f * sin_f(kFolPi * g * (0.28f + 0.72f * std::sqrt(g))) *
            (1.0f + 0.08f * sin_f(22.0f * kFolPi * g) * fol_smoothstep(0.12f, 0.25f, g));
        H = 9.0f;
    } else {
        // This blade begins at v = -0.03, so the height is rescaled to run from 0 there to 1 at
        // the tip.
        const float m = std::clamp((v + 0.03f) / 1.03f, 0.0f, 1.0f);
        // Cuts into the base close to the midrib, where a is below 1/14, and fades out by v =
        // 0.06.
        const float notch = v < 0.06f ? (0.06f - v) * std::max(1.0f - 14.0f * a, 0.0f) * 0.9f : 0.0f;
        l = (1.0f + 0.035f * cos_f(28.0f * kFolPi * m) * fol_smoothstep(0.08f, 0.88f, m)) *
            std::max(0.44f * (1.0f - 0.38f * m * m) * sin_f(kFolPi * std::sqrt(m) * (0.88f + 0.12f * m)) - notch, 0.0f);
        H = 6.5f;
    }
    // Rejects points beyond the soft edge, and heights where the outline has closed.
    if (l <= 0.0001f || a >= l + 0.012f) return false;
    const float cov = fol_smoothstep(l + 0.01f, l - 0.01f, a);
    if (cov <= 0.01f) return false;
    // The midrib narrows from 0.02 at the base to about 0.01 at the tip.
    const float wr = v < 0.0f ? 0.02f : 0.004f + 0.016f * (1.0f - 0.62f * std::min(v, 1.0f));
    const float rib = fol_smoothstep(wr, 0.25f * wr, a);
    // o stays constant along lines that rise away from the midrib, the same on both sides because
    // a is the absolute offset. Whole numbers of o are the side veins.
    const float o = (v - 0.78f * a) * H;
    // The distance along v to the nearest vein, in leaf lengths. With H = 9, veins are 0.11 apart,
    // so e is at most about 0.056.
    const float e = std::fabs(o - std::round(o)) / H;
    // Side veins thin out to a little over half their width at the leaf's edge.
    const float r = 0.011f * (1.0f - 0.45f * a / std::max(l, 0.05f));
    // The first factor fades the side veins out right at the midrib, where the rib itself takes
    // over.
    const float vein = 0.72f * fol_smoothstep(0.0f, 0.03f, a) * fol_smoothstep(r, 0.2f * r, e);
    const float V = std::max(rib, vein);
    // 0 on the midrib and 1 at the edge. The floor under l avoids dividing by almost nothing at
    // the tips.
    const float ep = std::min(a / std::max(l, 0.04f), 1.0f);
    // Colour moves from base to tip tones mostly with height and partly toward the edge.
    const float J = std::clamp(0.65f * v + 0.35f * ep, 0.0f, 1.0f);
    // A faint stripe in step with the veins, between 0.865 and 0.935, gives the tissue between
    // them some variation.
    const float stripe = 0.9f + 0.035f * sin_f(2.0f * kFolPi * o);
    Vec3 base, tip, vein_col;
    if (kind == 0) {
        base = {0.15f + 0.06f * tint, 0.34f + 0.07f * tint, 0.10f};
        tip = {0.29f + 0.09f * tint, 0.48f + 0.06f * tint, 0.14f};
        vein_col = {0.44f, 0.56f, 0.22f};
    } else if (kind == 1) {
        base = {0.18f + 0.05f * tint, 0.36f + 0.06f * tint, 0.16f};
        tip = {0.32f + 0.06f * tint, 0.50f + 0.06f * tint, 0.23f};
        vein_col = {0.48f, 0.58f, 0.32f};
    } else {
        base = {0.22f + 0.08f * tint, 0.44f + 0.07f * tint, 0.13f};
        tip = {0.39f + 0.10f * tint, 0.59f + 0.06f * tint, 0.17f};
        vein_col = {0.56f, 0.66f, 0.27f};
    }
    colour = fol_lerp3(fol_lerp3(base, tip, J) * stripe, vein_col, 0.68f * V);
    // The two halves tilt in opposite directions, more strongly toward the edge, so the leaf
    // catches light as if folded along its midrib.
    const float fold = (u >= 0.0f ? 1.0f : -1.0f) * (0.12f * rib + 0.34f * ep);
    normal = normalize_or_zero({fold, -0.18f * (v - 0.35f), 1.0f});
    coverage = cov;
    // Thin tissue near the edge lets more light through and veins block it: 0.85 at a vein-free
    // edge, 0.2 in the middle of the midrib.
    translucency = std::clamp(0.55f + 0.3f * ep - 0.35f * V, 0.1f, 0.9f);
    return true;
}

// Redraws a whole quadrant, empty texels included, and leaves the other three alone. A bad
// quadrant number or an image of the wrong size makes it return without drawing.
void splat_botanical_quadrant_ssaa(int quadrant, MipLevelRGBA8& cutout, MipLevelRGBA8& normal_trans) {
    if (quadrant < 0 || quadrant >= kFoliageQuadrants || cutout.width != kProcAtlasSize ||
        cutout.height != kProcAtlasSize || normal_trans.width != kProcAtlasSize || normal_trans.height != kProcAtlasSize ||
        cutout.rgba.size() != kProcAtlasSize * kProcAtlasSize * 4u || normal_trans.rgba.size() != cutout.rgba.size())
        return;
    FolCanvas cv;  // 9 MiB, held only while this quadrant is drawn
    fol_draw_quadrant(cv, quadrant);
    fol_resolve(cv, quadrant, cutout, normal_trans);
}

// Spreads leaf colour outward by one texel per pass beneath the transparent area, so filtering at
// the cutout's edge finds leaf colour. Alpha is never changed, so coverage stays the same.
void dilate_cutout_rgb_into_transparent(MipLevelRGBA8& level, int passes) {
    const int w = level.width, h = level.height;
    // Only interior texels are filled, as each needs all eight neighbours inside the image; an
    // image two texels wide or less has none.
    if (w <= 2 || h <= 2 || level.rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return;
    std::vector<uint8_t> filled(static_cast<size_t>(w) * static_cast<size_t>(h)), next;
    for (size_t t = 0; t < filled.size(); ++t) filled[t] = level.rgba[t * 4 + 3] > kFolFilledAlpha ? 1 : 0;
    std::vector<uint8_t> src;
    for (int p = 0; p < passes; ++p) {
        src = level.rgba;  // each pass reads only the previous pass's state
        // Texels filled in this pass are marked in next only, so they can't serve as sources until
        // the following pass. Otherwise colour would run along the scan direction.
        next = filled;
        bool grew = false;
        for (int r = 1; r < h - 1; ++r)
            for (int c = 1; c < w - 1; ++c) {
                const size_t t = static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c);
                if (filled[t] != 0) continue;
                int sum[3] = {0, 0, 0}, count = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (dr == 0 && dc == 0) continue;
                        const size_t u = static_cast<size_t>(r + dr) * static_cast<size_t>(w) + static_cast<size_t>(c + dc);
                        if (filled[u] == 0) continue;
                        for (int ch = 0; ch < 3; ++ch) sum[ch] += src[u * 4 + static_cast<size_t>(ch)];
                        ++count;
                    }
                if (count == 0) continue;
                // The plain mean of the filled neighbours, rounded down. count is at least 1 here.
                for (int ch = 0; ch < 3; ++ch) level.rgba[t * 4 + static_cast<size_t>(ch)] = static_cast<uint8_t>(sum[ch] / count);
                next[t] = 1;
                grew = true;
            }
        filled.swap(next);
        // Nothing grew, so further passes would change nothing either.
        if (!grew) break;
    }
}

// Call it once every quadrant has been drawn into level 0, since the target share and all smaller
// levels are taken from there. Each level must be finished, alpha included, before the next is
// built from it.
void finalize_botanical_foliage_mips(ProcFoliageAtlasMips& f) {
    MipLevelRGBA8& l0 = f.cutout[0];
    if (l0.width != kProcAtlasSize || l0.height != kProcAtlasSize) return;
    dilate_cutout_rgb_into_transparent(l0, kFolLevel0Dilation);
    size_t solid = 0;
    const size_t texels = static_cast<size_t>(kProcAtlasSize) * kProcAtlasSize;
    // Counts the level 0 texels that pass the cutout. The dilation before it touched only colour,
    // so it has no effect on this share.
    for (size_t t = 0; t < texels; ++t) solid += l0.rgba[t * 4 + 3] > kFolTargetAlphaByte ? 1 : 0;
    const float target = static_cast<float>(solid) / static_cast<float>(texels);
    std::vector<float> m;
    for (int k = 1; k < kProcAtlasMips; ++k) {
        // Fills m with this level's unscaled alpha, replacing the previous level's.
        fol_next_level(f, k, m);
        MipLevelRGBA8& c = f.cutout[static_cast<size_t>(k)];
        float scale = 1.0f;
        // Levels under 8 texels wide have too few texels for a meaningful share and keep a scale
        // of 1.
        if (c.width >= kFolScaleSearchMinWidth) {
            // The scale whose share of texels past the cut comes nearest the
            // share of level 0.
            float lo = 0.5f, hi = 3.0f;
            // Bisection works because the share can only grow with the scale: a texel of 0.2
            // passes the cut from a scale of 2.1 upward. Eight halvings narrow the range of 2.5 to
            // about 0.01. Without this, averaging would thin the foliage with distance.
            for (int step = 0; step < kFolScaleSearchSteps; ++step) {
                const float mid = 0.5f * (lo + hi);
                size_t past = 0;
                for (float v : m) past += mid * v >= kFolCutoutThreshold ? 1 : 0;
                if (static_cast<float>(past) / static_cast<float>(m.size()) < target) lo = mid;
                else hi = mid;
            }
            scale = 0.5f * (lo + hi);
        }
        for (size_t t = 0; t < m.size(); ++t) c.rgba[t * 4 + 3] = unit_byte(scale * m[t]);
        // Comes after the alpha is written, because that alpha decides which texels count as
        // filled. Its colours then feed the next level.
        dilate_cutout_rgb_into_transparent(c, kFolLevelDilation);
    }
}

}  // namespace tw::proc_atlas_detail
