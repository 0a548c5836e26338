// The eighteen material layers, each by its recipe: which noise and cell
// fields it draws, and how it turns them into height, albedo and roughness
// (see proc_material_atlas.h).
#include "client/render/proc_material_atlas.h"

#include "shared/base/float_math.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>

namespace tw::proc_atlas_detail {
namespace {

constexpr int kLayerN = kProcAtlasSize;
// Seeds are base plus step times layer number: layer 0 gets 104729, layer 3 gets 128486.
constexpr uint32_t kLayerSeedBase = 104729u;
constexpr uint32_t kLayerSeedStep = 7919u;
constexpr float kLayerTwoPi = 6.2831855f;
constexpr float kLayerPi = 3.1415927f;
// Goes with the factor 2 in the masonry recipe's u; the block number wraps on this count, so the
// two must change together.
constexpr int kBlocksPerCourse = 2;  // masonry blocks across the tile
constexpr float kHalfBlock = 0.25f;  // of the tile

// Normal and occlusion strengths of the finishing step, per layer.
constexpr ProcLayerFinish kLayerFinish[kProcMatLayerCount] = {
    {4.2f, 2.2f}, {6.8f, 3.8f}, {7.8f, 4.6f}, {6.2f, 3.8f}, {6.8f, 4.0f}, {5.5f, 3.2f},
    {6.8f, 4.2f}, {8.5f, 4.8f}, {7.8f, 4.5f}, {6.2f, 3.8f}, {9.2f, 5.2f}, {7.2f, 4.2f},
    {5.2f, 3.0f}, {6.4f, 3.8f}, {8.2f, 2.4f}, {7.6f, 4.4f}, {5.8f, 3.5f}, {6.0f, 3.8f},
};
// Values past the last layer use the last layer's recipe. The result also indexes kLayerFinish,
// whose rows must therefore follow the enumerator order.
int recipe_of(ProcMatLayer layer) { return std::min(static_cast<int>(layer), kProcMatLayerCount - 1); }

// Smooth step from 0 at e0 to 1 at e1. Recipes often pass e0 > e1 to get a falling step: ss(0.38,
// 0.14, 0.2) has t = 0.75 and returns 0.84. The edges must differ, as their difference is the
// divisor.
float ss(float e0, float e1, float v) {
    const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
// Floor rather than truncation, so negative input also lands in 0..1: −0.25 gives 0.75.
float layer_fract(float v) { return v - std::floor(v); }
// A difference of y folded into −0.5..0.5, so that a distance measured with
// it runs on across the tile's top and bottom edges.
float wrap_half(float v) { return v - std::floor(v + 0.5f); }
Vec3 layer_lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
// Takes its angle in turns. A recipe stays seamless when x and y enter with whole-number factors;
// fields that already wrap may have any factor.
float sin2pi(float v) { return sin_f(kLayerTwoPi * v); }
float cos2pi(float v) { return cos_f(kLayerTwoPi * v); }

// The working state of one layer.
struct PbrWork {
    // Seed of the layer. Each field adds its own small offset k to it, so fields within a recipe
    // differ while the layer comes out the same on every run.
    uint32_t S = 0;
    // F1, Edge and Id are overwritten by each voronoi call, so a recipe can use one cell pattern
    // at a time.
    Field H, A, B, C, D, F1, Edge, Id;
    // Four bytes per texel: albedo in the first three, roughness in the fourth. It and H must have
    // their full size before each() runs, which writes by index.
    std::vector<uint8_t> img;

    Field fbm(int cx, int cy, int octaves, uint32_t k, float gain, bool ridged = false) const {
        Field f;
        fbm_512(f, cx, cy, octaves, S + k, gain, ridged);
        return f;
    }
    void voronoi(int cx, int cy, uint32_t k, float jitter) { build_voronoi_512(cx, cy, S + k, jitter, F1, Edge, Id); }
    // Visits every texel with (r, c, index, x, y) and writes what the visitor returns.
    template <typename Fn>
    void each(Fn&& fn) {
        for (int r = 0; r < kLayerN; ++r)
            for (int c = 0; c < kLayerN; ++c) {
                const size_t t = static_cast<size_t>(r) * kLayerN + static_cast<size_t>(c);
                const float x = static_cast<float>(c) / static_cast<float>(kLayerN), y = static_cast<float>(r) / static_cast<float>(kLayerN);
                // Reset for every texel, so an output the visitor leaves alone is 0 and not its
                // neighbour's value.
                float h = 0.0f, rough = 0.0f;
                Vec3 albedo{};
                fn(r, c, t, x, y, h, albedo, rough);
                H[t] = h;
                uint8_t* p = &img[t * 4];
                p[0] = unit_byte(albedo.x), p[1] = unit_byte(albedo.y), p[2] = unit_byte(albedo.z), p[3] = unit_byte(rough);
            }
    }
};

// A field read with its column shifted by trunc(value), wrapped.
float shifted(const Field& f, int r, int c, float value) {
    // The cast drops the fraction towards zero, so values between −1 and 1 do not shift at all.
    // The double modulo brings negative columns back into range.
    const int cc = ((c + static_cast<int>(value)) % kLayerN + kLayerN) % kLayerN;
    return f[static_cast<size_t>(r) * kLayerN + static_cast<size_t>(cc)];
}

void stones_0_to_2(PbrWork& w, ProcMatLayer layer) {
    if (layer == ProcMatLayer::DarkGlassyStone) {
        w.A = w.fbm(4, 4, 4, 11, 0.5f), w.B = w.fbm(8, 8, 4, 23, 0.52f, true), w.C = w.fbm(32, 32, 3, 37, 0.5f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], b = w.B[t], c = w.C[t];
            // The warp moves the wave's phase by at most 0.21 of a period either way; x has factor
            // 1, so the wave closes at the tile's edge.
            const float w1 = sin2pi(x + 0.42f * (a - 0.5f));
            // The odd factors 2.4 and 1.6 are harmless here because they scale values that already
            // wrap, not x or y.
            const float w2 = sin_f(kLayerPi * (2.4f * a + 1.6f * w1 + 1.6f * cos2pi(y + 0.42f * (b - 0.5f))));
            h = 0.008f * c + 0.045f * b + 0.022f * w2;
            const float s = 0.5f * w2 + 0.5f, tt = 0.045f * a + 0.028f * s;
            al = {0.055f + 0.68f * tt, 0.062f + 0.82f * tt, 0.086f + 1.18f * tt};
            // Stays within 0.10..0.19, so the whole layer is glossy; the light veins are the
            // smoothest part.
            ro = 0.1f + 0.06f * c + 0.03f * (1.0f - s);
        });
    } else if (layer == ProcMatLayer::PaleCrackedStone) {
        w.A = w.fbm(6, 6, 5, 17, 0.52f), w.B = w.fbm(96, 96, 3, 53, 0.55f), w.C = w.fbm(128, 128, 2, 99, 0.5f);
        w.D = w.fbm(8, 8, 5, 141, 0.58f, true);
        w.each([&](int, int, size_t t, float, float, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], b = w.B[t], c = w.C[t];
            // Cracks follow the crests of the ridged field D, starting at 0.82 and full at 0.96.
            // Flecks need both fine fields to be high together.
            const float crack = ss(0.82f, 0.96f, w.D[t]), fleck = ss(0.66f, 0.78f, 0.65f * b + 0.35f * c);
            h = 0.18f * a + 0.055f * b + 0.03f * c - 0.14f * crack - 0.015f * fleck;
            const float bright = 0.84f + 0.28f * a - 0.32f * crack;
            const float k = 0.85f * ss(0.54f, 0.70f, 0.6f * (1.0f - b) + 0.4f * c);
            const Vec3 base{0.60f + 0.15f * k, 0.59f + 0.10f * k, 0.58f + 0.05f * k};
            // The fleck colour is blended in before the brightness factor, so cracks darken flecks
            // and base alike.
            al = layer_lerp(base, {0.16f, 0.15f, 0.15f}, 0.88f * fleck) * bright;
            ro = 0.88f + 0.06f * c - 0.18f * fleck;
        });
    } else {
        // 18 cells across but 4 down makes each cell tall and narrow, which gives the vertical
        // streaks.
        w.A = w.fbm(18, 4, 5, 7, 0.56f, true), w.B = w.fbm(6, 6, 5, 29, 0.52f), w.C = w.fbm(48, 48, 3, 71, 0.52f, true);
        w.each([&](int r, int c, size_t t, float, float, float& h, Vec3& al, float& ro) {
            const float b = w.B[t];
            // Bends the streaks by reading each texel up to 19 columns to the side, following the
            // broad field b.
            const float a = shifted(w.A, r, c, 38.0f * (b - 0.5f));
            // Both steps fall: a hollow is full where the streak field is below 0.14 and gone
            // above 0.38. The same masks lower the height and darken the colour, so relief and
            // shade agree.
            const float e0 = ss(0.38f, 0.14f, a), e1 = ss(0.24f, 0.08f, w.C[t]);
            h = 0.3f * a + 0.12f * b - 0.12f * e0 - 0.08f * e1;
            const float v = 0.64f + 0.34f * a + 0.12f * b - 0.24f * e0 - 0.112f * e1;
            al = Vec3{0.79f, 0.76f, 0.69f} * v;
            ro = 0.85f + 0.1f * e0;
        });
    }
}

void stones_3_to_6(PbrWork& w, ProcMatLayer layer) {
    if (layer == ProcMatLayer::BandedStone) {
        w.A = w.fbm(4, 12, 5, 13, 0.5f), w.C = w.fbm(64, 64, 3, 41, 0.55f);
        w.each([&](int, int, size_t t, float, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], c = w.C[t];
            // Nine bands down the tile, a whole number so that top and bottom meet; the noise
            // bends them by up to 0.85 of a period.
            float band = 0.5f * cos2pi(9.0f * y + 0.85f * a) + 0.5f;
            // Three squarings raise the wave to the eighth power, leaving thin grooves between
            // wide flat beds: 0.9 becomes 0.43, 0.5 becomes 0.004.
            band *= band, band *= band, band *= band;
            const float g = 0.55f * ss(0.24f, 0.10f, c);
            h = 0.15f * a + 0.05f * c - 0.13f * band - 0.09f * g;
            // u shifts the band's colour towards red and away from blue, while shade darkens all
            // three channels together.
            const float shade = 0.86f + 0.16f * a - 0.22f * band - 0.16f * g, u = 0.16f * band;
            al = Vec3{0.86f + 0.22f * u, 0.83f - 0.08f * u, 0.76f - 0.32f * u} * shade;
            ro = 0.9f + 0.07f * g;
        });
    } else if (layer == ProcMatLayer::DarkSlateStone) {
        w.A = w.fbm(8, 8, 5, 19, 0.52f, true), w.B = w.fbm(16, 16, 4, 43, 0.5f), w.C = w.fbm(96, 96, 3, 61, 0.55f);
        w.each([&](int, int, size_t t, float, float, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], b = w.B[t], c = w.C[t];
            // e0 marks cracks along the ridged field's crests, e1 pits at the fine field's low
            // points; both cut into the height and darken the stone.
            const float e0 = ss(0.86f, 0.97f, a), e1 = ss(0.22f, 0.08f, c);
            h = 0.15f * a + 0.08f * b + 0.04f * c - 0.12f * e0 - 0.1f * e1;
            const float v = 0.17f + 0.08f * a + 0.04f * b - 0.07f * e0 - 0.06f * e1;
            al = Vec3{0.96f, 0.98f, 1.12f} * v;
            ro = 0.82f + 0.08f * c + 0.1f * e1;
        });
    } else if (layer == ProcMatLayer::RippledSand) {
        w.A = w.fbm(4, 8, 4, 23, 0.5f), w.C = w.fbm(48, 48, 2, 67, 0.5f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], c = w.C[t];
            // Eleven ripples down the tile, swayed once across its width by the inner sine and
            // broken up by the noise.
            const float wv = 0.5f * sin2pi(11.0f * y + 0.45f * sin2pi(x) + 1.4f * a) + 0.5f;
            h = 0.12f * a + 0.05f * c + 0.09f * wv;
            // Colour follows the ripple more than the noise, so crests are the paler parts.
            const float bright = 0.9f + 0.16f * c, tt = 0.25f * a + 0.75f * wv;
            al = Vec3{0.68f + 0.14f * tt, 0.47f + 0.22f * tt, 0.32f + 0.17f * tt} * bright;
            ro = 0.93f + 0.05f * c;
        });
    } else {
        w.voronoi(14, 14, 0, 0.9f);
        w.A = w.fbm(8, 8, 5, 31, 0.55f), w.C = w.fbm(48, 48, 3, 79, 0.55f, true);
        w.each([&](int, int, size_t t, float, float, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], c = w.C[t], f = w.F1[t];
            // A rounded cushion per cell: 1 at the cell's point, falling to about 0.39 where F1
            // reaches its cap of 1.
            const float dome = std::sqrt(std::max(1.0f - 0.85f * f * f, 0.0f));
            h = 0.14f * a + 0.09f * c + 0.24f * dome;
            // The two weights add up to 1.1, so the clamp is needed to keep the blend in range.
            const float g = std::clamp(0.45f * c + 0.65f * dome, 0.0f, 1.0f);
            // Id is constant within a cell, so each cushion gets one red shift of its own, up to
            // 0.05.
            al = {0.09f + 0.23f * g + 0.05f * w.Id[t], 0.22f + 0.34f * g + 0.08f * (a - 0.5f), 0.07f + 0.1f * g};
            ro = 0.86f + 0.1f * (1.0f - g);
        });
    }
}

void barks_7_to_9(PbrWork& w, ProcMatLayer layer) {
    if (layer == ProcMatLayer::FurrowedBark) {
        w.A = w.fbm(6, 4, 4, 3, 0.5f), w.C = w.fbm(24, 16, 4, 43, 0.5f);
        // 20 by 6 cells are much taller than wide, so their borders run mostly along the trunk.
        w.voronoi(20, 6, 89, 0.82f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], c = w.C[t];
            const float wv = sin2pi(3.0f * y + 0.8f * a);
            // Fourteen furrows across the tile. The smooth step flattens the wave into ridges with
            // a level top at 1 and furrows with a level floor at 0.
            const float p = ss(0.26f, 0.72f, 0.5f * cos2pi(1.8f * a + 14.0f * x + 0.55f * wv) + 0.5f);
            // Falling step: full on the cell border itself, gone once Edge reaches 0.05.
            const float seam = ss(0.05f, 0.0f, w.Edge[t]);
            h = 0.07f * c + 0.32f * p - 0.35f * 0.16f * seam;
            const float bright = 0.86f + 0.28f * c;
            al = Vec3{0.16f + 0.28f * p, 0.12f + 0.26f * p, 0.09f + 0.22f * p} * bright;
            // Pale patches appear where all three tests pass: on a ridge top, in a high spot of
            // the noise, and in a cell whose id is high. The id test switches whole cells on or
            // off.
            if (p > 0.72f && a > 0.66f && w.Id[t] > 0.62f) al = layer_lerp(al, {0.48f, 0.54f, 0.42f}, 0.55f);
            ro = 0.92f - 0.07f * p;
        });
    } else if (layer == ProcMatLayer::PlatedBark) {
        w.voronoi(10, 5, 5, 0.86f);
        w.A = w.fbm(8, 8, 4, 47, 0.5f), w.C = w.fbm(32, 16, 3, 97, 0.5f);
        w.each([&](int, int, size_t t, float, float, float& h, Vec3& al, float& ro) {
            const float crack = ss(0.11f, 0.02f, w.Edge[t]), c = w.C[t], id = w.Id[t];
            // The floor turns id and noise into flat terraces 0.05 apart: id 0.5 and noise 0.4
            // give floor(2.1) = 2, a lift of 0.10. Cracks lose the last term and so drop below the
            // plates.
            h = 0.05f * c + 0.05f * std::floor(3.0f * id + 1.5f * w.A[t]) + 0.28f * (1.0f - crack);
            const float bright = 0.88f + 0.24f * c, tt = 0.65f * id;
            al = layer_lerp({0.49f - 0.09f * tt, 0.31f + 0.02f * tt, 0.21f + 0.07f * tt}, {0.15f, 0.09f, 0.07f}, crack) * bright;
            ro = 0.88f + 0.08f * crack;
        });
    } else {
        // 4 cells across and 24 down stretch the noise sideways, which makes the marks horizontal
        // dashes.
        w.A = w.fbm(4, 24, 4, 9, 0.55f), w.B = w.fbm(8, 8, 4, 59, 0.5f);
        w.voronoi(5, 6, 113, 0.9f);
        w.each([&](int, int, size_t t, float, float, float& h, Vec3& al, float& ro) {
            const float mark = ss(0.68f, 0.80f, w.A[t]);
            // About one cell in five, by its id, holds a knot; it is full within 0.06 of the
            // cell's point and fades out at 0.24.
            const float knot = w.Id[t] < 0.2f ? ss(0.24f, 0.06f, w.F1[t]) : 0.0f;
            const float b = w.B[t];
            h = 0.2f + 0.08f * b - 0.08f * mark - 0.18f * knot;
            // A mark and a knot may overlap and sum to 1.85, so the blend weight is clamped.
            const float bright = 0.92f + 0.08f * b, m = std::clamp(0.85f * mark + knot, 0.0f, 1.0f);
            al = layer_lerp(Vec3{0.87f, 0.85f, 0.81f} * bright, {0.16f, 0.15f, 0.14f}, m);
            ro = 0.76f + 0.18f * m;
        });
    }
}

void fibres_10_to_12(PbrWork& w, ProcMatLayer layer) {
    if (layer == ProcMatLayer::TwistedRope) {
        w.A = w.fbm(8, 8, 4, 15, 0.5f), w.C = w.fbm(32, 32, 3, 73, 0.55f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], c = w.C[t];
            // Position across a diagonal strand, −1 to 1. The factor 3 on both axes is whole, so
            // the strands join at every edge.
            const float e = 2.0f * layer_fract(3.0f * y + 3.0f * x + 0.06f * (a - 0.5f)) - 1.0f;
            // Round cross-section of the strand. The floor of 0.02 keeps r at 0.141 or more, so
            // groove peaks near 0.59 and not at 1.
            const float r = std::sqrt(std::max(1.0f - e * e, 0.02f));
            const float groove = ss(0.32f, 0.0f, r);
            // Fine fibres cross the strands at another angle. The 1.4 × e term jumps where one
            // strand ends and the next begins, but that line lies in the groove, where r is
            // smallest.
            const float f = 0.5f * sin2pi(0.9f * c + 26.0f * x - 16.0f * y + 1.4f * e) + 0.5f;
            h = 0.032f * (c - 0.5f) + 0.38f * r + 0.045f * r * f;
            const float bright = 0.9f + 0.08f * (c - 0.5f) + 0.16f * f, q = (0.65f + 0.35f * f) * ss(0.55f, 0.98f, r);
            al = layer_lerp({0.58f + 0.21f * q, 0.46f + 0.23f * q, 0.29f + 0.2f * q}, {0.18f, 0.13f, 0.08f}, 0.9f * groove) * bright;
            ro = 0.88f + 0.07f * f - 0.18f * groove;
        });
    } else if (layer == ProcMatLayer::WoodPlanks) {
        w.A = w.fbm(4, 16, 4, 21, 0.5f), w.C = w.fbm(64, 8, 3, 81, 0.5f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], c = w.C[t];
            // Four boards across the tile, each slid along y by a further 0.37 of its length so
            // that the end joints do not line up. fx and v are positions within the board.
            const float b = std::floor(4.0f * x), fx = layer_fract(4.0f * x), v = layer_fract(y + 0.37f * b);
            // The larger of the long joint and the end joint, each measured to its nearer side, so
            // crossings are not counted twice.
            const float seam = std::max(ss(0.045f, 0.012f, std::min(fx, 1.0f - fx)), ss(0.012f, 0.003f, std::min(v, 1.0f - v)));
            float ring = 0.0f, core = 0.0f;
            const int board = static_cast<int>(b);
            // Boards 1 and 3 carry one knot each, at their own height; the others keep ring and
            // core at 0.
            if (board == 1 || board == 3) {
                const float y0 = board == 1 ? 0.32f : 0.74f;
                const float ky = 3.8f * wrap_half(y - y0);
                const float d = std::sqrt((1.4f * (fx - 0.48f)) * (1.4f * (fx - 0.48f)) + ky * ky);
                // Pushes the phase of the grain near the knot, by 2.6 turns at its centre and less
                // further out, so the lines bend round it.
                ring = 2.6f * exp_f(-4.2f * d);
                core = ss(0.24f, 0.04f, d);
            }
            // The ring centre's distance folds at half a tile, so the rings
            // meet themselves across the tile's edge.
            const float gx = 3.2f * (fx - 0.52f), gy = 0.55f * wrap_half(y - 0.5f + 0.23f * b);
            // The sine is remapped to 0..1 first, as a fractional power needs a base that is not
            // negative; the power then narrows the dark lines. The pattern breaks from board to
            // board, where the seam covers it.
            const float grain = pow_f(0.5f * sin2pi(ring + 6.5f * std::sqrt(gx * gx + gy * gy) + 2.2f * a) + 0.5f, 2.4f);
            h = 0.24f + 0.04f * (c - 0.5f) - 0.22f * seam - 0.045f * grain - 0.05f * core;
            const float bright = 0.9f + 0.2f * c;
            // One hash per board, so its tint is uniform, between 0.9 and 1.06 of the base colour.
            const float tint = 0.9f + 0.16f * proc_hash(w.S ^ (static_cast<uint32_t>(board) * kHashP5));
            const float o = 0.55f * core + 0.78f * grain;
            al = layer_lerp(Vec3{0.55f - 0.21f * o, 0.43f - 0.18f * o, 0.30f - 0.14f * o} * (bright * tint),
                            {0.08f, 0.07f, 0.06f}, 0.94f * seam);
            // A blend written out: the grain's roughness where seam is 0, and 0.42 where it is 1.
            ro = (0.76f + 0.1f * grain) + (0.42f - (0.76f + 0.1f * grain)) * seam;
        });
    } else {
        w.A = w.fbm(8, 2, 4, 25, 0.5f), w.C = w.fbm(64, 4, 3, 87, 0.55f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t], c = w.C[t];
            // Eighteen grain lines across the tile, swaying once along it. Cubing below thins
            // them: 0.5 becomes 0.125.
            float g = 0.5f * sin2pi(0.35f * sin2pi(y) + 18.0f * x + 1.4f * a) + 0.5f;
            g = g * g * g;
            // Pores need a grain line and a high fine field at once, so they sit inside the lines
            // and not between them.
            const float e = g * ss(0.74f, 0.92f, c);
            h = 0.2f + 0.02f * (c - 0.5f) - 0.025f * g - 0.06f * e;
            const float bright = 0.94f + 0.12f * a, k = 0.72f * g + 0.45f * e;
            al = Vec3{0.76f - 0.22f * k, 0.64f - 0.23f * k, 0.45f - 0.19f * k} * bright;
            ro = 0.45f + 0.12f * g + 0.26f * e;
        });
    }
}

void bone_and_metal(PbrWork& w, ProcMatLayer layer) {
    if (layer == ProcMatLayer::Bone) {
        w.A = w.fbm(4, 4, 4, 27, 0.5f), w.B = w.fbm(64, 4, 4, 91, 0.58f), w.C = w.fbm(96, 96, 3, 151, 0.55f);
        w.each([&](int r, int c, size_t t, float, float, float& h, Vec3& al, float& ro) {
            const float a = w.A[t];
            // The fibres are shifted sideways by up to 7 columns, following the broad field, so
            // they do not run dead straight.
            const float f = shifted(w.B, r, c, 14.0f * (a - 0.5f));
            // A crack starts at 0.88 of the same field whose fibres start at 0.68, so it runs
            // along the middle of a strong fibre, and only where the broad field is high.
            const float fibre = ss(0.68f, 0.90f, f), crack = ss(0.45f, 0.75f, a) * ss(0.88f, 0.98f, f);
            const float pit = ss(0.62f, 0.85f, a) * ss(0.20f, 0.06f, w.C[t]);
            h = 0.24f + 0.04f * a - 0.025f * fibre - 0.075f * crack - 0.065f * pit;
            // The stronger of crack and pit sets the darkening; adding them could push the blend
            // past 1.
            const float tt = 0.62f * a + 0.34f * fibre + 0.55f * pit, dark = std::max(0.82f * crack, 0.48f * pit);
            al = layer_lerp({0.88f - 0.24f * tt, 0.83f - 0.29f * tt, 0.70f - 0.32f * tt}, {0.34f, 0.27f, 0.18f}, dark);
            ro = 0.54f + 0.14f * fibre + 0.16f * crack + 0.22f * pit;
        });
    } else {
        w.voronoi(9, 9, 33, 0.88f);
        // C has 4 cells across and 128 down, which draws it out into fine horizontal brush lines.
        w.C = w.fbm(4, 128, 3, 95, 0.65f), w.B = w.fbm(6, 6, 4, 117, 0.5f), w.A = w.fbm(24, 24, 3, 139, 0.58f, true);
        w.each([&](int, int, size_t t, float, float, float& h, Vec3& al, float& ro) {
            // brush is signed, ±0.014 at most, and so raises or lowers the surface; scratch is
            // never negative and only cuts in.
            const float brush = 0.028f * (w.C[t] - 0.5f), scratch = 0.045f * ss(0.86f, 0.97f, w.A[t]);
            const float f = w.F1[t], b = w.B[t];
            // Each cell is a shallow bowl, lowest at its point and rising with the square of the
            // distance, like a hammer mark.
            h = 0.16f + 0.065f * f * f + brush - scratch;
            const float v = 0.68f + 2.1f * brush + 0.1f * (b - 0.5f) + 0.22f * scratch;
            al = Vec3{0.95f, 0.98f, 1.05f} * v;
            // The absolute value makes a brush line rougher whether it is a ridge or a groove.
            ro = 0.22f + 3.2f * std::fabs(brush) + 0.08f * (1.0f - b) + 0.18f * scratch;
        });
    }
}

void masonry_leather_cloth(PbrWork& w, ProcMatLayer layer) {
    if (layer == ProcMatLayer::StoneBlockMasonry) {
        w.A = w.fbm(8, 8, 4, 39, 0.5f), w.C = w.fbm(32, 32, 3, 101, 0.5f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            const float a = w.A[t];
            // Running bond: odd courses shift by half a block (a quarter of
            // the tile), and a block's number wraps so that the block cut by
            // the tile's edge keeps one tint.
            const float q = std::floor(4.0f * y), offset = (static_cast<int>(q) & 1) != 0 ? kHalfBlock : 0.0f;
            // Distance to the nearest course joint, as a fraction of a course's height.
            const float dy = std::min(layer_fract(4.0f * y), 1.0f - layer_fract(4.0f * y));
            // The same for the upright joints, as a fraction of a block's width. A block is twice
            // as wide as a course is high, so dx is doubled below to give both joints the same
            // thickness.
            const float u = 2.0f * (x + offset), dx = std::min(layer_fract(u), 1.0f - layer_fract(u));
            // At x = 0.9 in an odd course u is 2.3 and the number wraps to 0, the same as at x =
            // 0.1, where u is 0.7.
            const int bx = static_cast<int>(std::floor(u)) % kBlocksPerCourse;
            // The noise makes the joints uneven by shifting this distance a little, so face and
            // mortar move together.
            const float m = std::min(dy, 2.0f * dx) + 0.035f * (a - 0.5f);
            const float face = ss(0.025f, 0.13f, m), mortar = ss(0.065f, 0.025f, m);
            // Diagonal tooling lines, 36 per tile on each axis; multiplying by face keeps them off
            // the joints.
            const float st = sin2pi(36.0f * y + 36.0f * x + 0.8f * w.C[t]);
            h = 0.06f * a + 0.28f * face + 0.012f * st * face - 0.08f * mortar;
            // One hash per course and block, giving each stone an even tint between 0.86 and 1.10.
            const float tint = 0.86f + 0.24f * proc_hash((static_cast<uint32_t>(static_cast<int>(q) & 3) * kHashP3) ^ w.S ^
                                                         (static_cast<uint32_t>(bx & 3) * kHashP5));
            const float bright = 0.9f + 0.2f * a;
            al = layer_lerp(Vec3{0.52f, 0.50f, 0.46f} * (tint * bright), {0.30f, 0.29f, 0.26f}, mortar);
            ro = 0.86f + 0.1f * mortar;
        });
    } else if (layer == ProcMatLayer::PebbledLeather) {
        w.voronoi(36, 36, 45, 0.88f);
        w.A = w.fbm(6, 6, 4, 107, 0.5f, true);
        w.each([&](int, int, size_t t, float, float, float& h, Vec3& al, float& ro) {
            // Each cell is a pebble, highest at its point and cut to 0 at the border. s marks
            // creases along the ridged field's crests.
            const float bump = (1.0f - 0.35f * w.F1[t]) * ss(0.0f, 0.14f, w.Edge[t]), s = ss(0.78f, 0.95f, w.A[t]);
            h = 0.12f * bump - 0.09f * s;
            // Creases and gaps between pebbles share one factor, so both darken the leather.
            const float c = (1.0f - 0.6f * s) * bump;
            al = {0.22f + 0.2f * c, 0.12f + 0.13f * c, 0.07f + 0.07f * c};
            ro = 0.42f + 0.32f * (1.0f - bump) + 0.18f * s;
        });
    } else {
        w.A = w.fbm(8, 8, 4, 51, 0.5f);
        w.each([&](int, int, size_t t, float x, float y, float& h, Vec3& al, float& ro) {
            // Thread profile: 0 at a thread's sides and 1 along its middle, 48 threads each way.
            const float wy = sin_f(kLayerPi * layer_fract(48.0f * y)), wx = sin_f(kLayerPi * layer_fract(48.0f * x));
            // Plain weave: the upper thread alternates like a checkerboard. The thread count must
            // stay even, or the pattern would clash at the tile's edge.
            const bool x_on_top = ((static_cast<int>(std::floor(48.0f * y)) + static_cast<int>(std::floor(48.0f * x))) & 1) != 0;
            // The lower thread is scaled to 0.68, so it shows where the upper one curves down at
            // its sides.
            const float tt = x_on_top ? std::max(wy, 0.68f * wx) : std::max(wx, 0.68f * wy);
            h = 0.14f * tt + 0.05f * w.A[t];
            const float shade = 0.72f + 0.34f * tt, a = 0.25f + 0.65f * w.A[t];
            al = Vec3{0.54f + 0.2f * a, 0.49f + 0.21f * a, 0.39f + 0.21f * a} * shade;
            ro = 0.88f + 0.08f * (1.0f - tt);
        });
    }
}

}  // namespace

// Uses the layer number as given, not clamped by recipe_of, so a value past the end borrows the
// last recipe but keeps a seed of its own.
uint32_t proc_layer_seed(ProcMatLayer layer) {
    return kLayerSeedBase + kLayerSeedStep * static_cast<uint32_t>(layer);
}

ProcLayerFinish proc_layer_finish(ProcMatLayer layer) { return kLayerFinish[recipe_of(layer)]; }

void synthesize_single_pbr_layer(ProcMatLayer layer_in, ProcPbrLayerMips& out) {
    PbrWork w;
    w.S = proc_layer_seed(layer_in);
    // Both buffers get their full size here, because PbrWork::each writes into them by index
    // without growing them.
    w.H.assign(static_cast<size_t>(kLayerN) * kLayerN, 0.0f);
    w.img.assign(static_cast<size_t>(kLayerN) * kLayerN * 4, 255);
    const ProcMatLayer recipe = static_cast<ProcMatLayer>(recipe_of(layer_in));
    // The chain splits the layers by ascending enumerator value. A new or moved enumerator must
    // fit these bounds, and each function's final else takes whatever its own tests did not name.
    if (recipe <= ProcMatLayer::StreakedStone) stones_0_to_2(w, recipe);
    else if (recipe <= ProcMatLayer::Moss) stones_3_to_6(w, recipe);
    else if (recipe <= ProcMatLayer::PaleBark) barks_7_to_9(w, recipe);
    else if (recipe <= ProcMatLayer::StraightGrainWood) fibres_10_to_12(w, recipe);
    else if (recipe <= ProcMatLayer::HammeredMetal) bone_and_metal(w, recipe);
    else masonry_leather_cloth(w, recipe);
    // Normals and occlusion come from the finished height field, so this step has to follow the
    // recipe.
    const ProcLayerFinish finish = proc_layer_finish(layer_in);
    finalize_pbr_layer_from_height_and_fields(out, w.H, finish.normal_strength, finish.ao_strength, w.img);
}

}  // namespace tw::proc_atlas_detail
