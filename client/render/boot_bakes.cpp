// The start-up bakes (see boot_bakes.h).
#include "client/render/boot_bakes.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kBakeTwoPi = 6.28318530718f;

// A texture value to a byte: 0 below 0, else min(v, 1) × 255 + 0.5 truncated.
uint8_t bake_byte(float v) { return v < 0.0f ? 0 : static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f); }

// Mirrors the bits of `i` about the binary point: 6 is 110 in binary and becomes 0.011, which is
// 0.375. Successive indices spread evenly over 0 to 1.
float bake_radical_inverse2(uint32_t i) {
    float r = 0.0f, f = 0.5f;
    for (; i != 0; i >>= 1, f *= 0.5f)
        if ((i & 1u) != 0) r += f;
    return r;
}

// The later steps of Thomas Wang's 32-bit hash, from the value its first
// step left, as a fraction of 2^24.
float bake_wang_tail(uint32_t first) {
    uint32_t t = first * 9u;
    t ^= t >> 4;
    t *= 0x27d4eb2du;
    // Both operands fit in 24 bits, so the float holds the result exactly and the fraction stays
    // below 1.
    return static_cast<float>((t >> 15) ^ (t & 0xFFFFFFu)) * (1.0f / 16777216.0f);
}

// The caustics' cell hash (the first step folded into the XOR with 362).
float bake_hash2_lane(uint32_t n, uint32_t k) { return bake_wang_tail((n + k) ^ 362u); }

// `cells` is the period of the point set in both directions; the multipliers and `kx`, `ky` turn a
// cell into its two hash inputs, one for each coordinate of its point.
struct BakeVoronoiSet {
    int cells;
    uint32_t row_mul, col_mul, kx, ky;
    float ridge;  // E is scaled by 1 / ridge width
};

// E = F2 − F1 at (px, py) in cell units for one periodic point set.
float bake_voronoi_edge(const BakeVoronoiSet& s, float px, float py) {
    // The window of two cells to either side is wide enough: points keep 0.14 away from their
    // cell's border, so one outside the window is at least 2.14 away, while the two nearest inside
    // are within about 1.61.
    const int cx = static_cast<int>(std::floor(px)), cy = static_cast<int>(std::floor(py));
    float f1 = 1e9f, f2 = 1e9f;
    for (int r = cy - 2; r <= cy + 2; ++r)
        for (int c = cx - 2; c <= cx + 2; ++c) {
            // Only the hashed cell index wraps, while the position below uses the unwrapped one,
            // so the pattern repeats without a seam. With 7 cells, row -1 gives (-1 + 7) % 7 = 6.
            const int rm = ((r % s.cells) + s.cells) % s.cells, cm = ((c % s.cells) + s.cells) % s.cells;
            const uint32_t n = static_cast<uint32_t>(rm) * s.row_mul + static_cast<uint32_t>(cm) * s.col_mul;
            const float x = static_cast<float>(c) + 0.14f + 0.72f * bake_hash2_lane(n, s.kx);
            const float y = static_cast<float>(r) + 0.14f + 0.72f * bake_hash2_lane(n, s.ky);
            const float d = (x - px) * (x - px) + (y - py) * (y - py);
            // Keeps the two smallest squared distances. A tie with the nearest goes to `f2`, which
            // gives an edge value of 0.
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    // Zero where two points are equally near, which is on the border between cells, and larger
    // toward a point. The roots are taken once here, as the search needs only the order.
    return std::sqrt(f2) - std::sqrt(f1);
}

// Turns the edge distance into a bright line: 1 on the border, 0 from one ridge width outward.
// Halfway, the smooth step gives 0.5 and the power lowers it to about 0.35.
float bake_ridge(float e, float inv_width) {
    const float t = std::clamp(1.0f - e * inv_width, 0.0f, 1.0f);
    return pow_f(t * t * (3.0f - 2.0f * t), 1.5f);
}

void bake_normalise(float d[3]) {
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero vector is left as it is, which avoids a division by zero.
    if (l > 0.0f) d[0] /= l, d[1] /= l, d[2] /= l;
}

// Maps a face and its coordinates from -1 to 1 to a unit direction, in the usual cube-map order
// +X, -X, +Y, -Y, +Z, -Z. The signs of u and v differ per face so that neighbouring faces meet at
// their edges.
void bake_face_direction(int face, float u, float v, float d[3]) {
    switch (face) {
        case 0: d[0] = 1, d[1] = -v, d[2] = -u; break;
        case 1: d[0] = -1, d[1] = -v, d[2] = u; break;
        case 2: d[0] = u, d[1] = 1, d[2] = v; break;
        case 3: d[0] = u, d[1] = -1, d[2] = -v; break;
        case 4: d[0] = u, d[1] = -v, d[2] = 1; break;
        default: d[0] = -u, d[1] = -v, d[2] = -1; break;
    }
    bake_normalise(d);
}

// How far the blur samples lean from the texel's direction, per mip; 0 means no blur. A mip level
// added without a value here would get 0 and stay sharp.
constexpr float kMipBlurCone[kSkyIblMips] = {0.0f, 0.09f, 0.24f, 0.46f, 0.74f};

}  // namespace

// Integrates the GGX specular term over sampled half vectors, with roughness down the rows and the
// view cosine along the columns. Red and green hold the scale and the bias to apply to the base
// reflectance, so one table serves all materials.
std::vector<uint8_t> bake_boot_brdf_lut() {
    std::vector<uint8_t> out(static_cast<size_t>(kBrdfLutSize) * kBrdfLutSize * 4);
    for (int y = 0; y < kBrdfLutSize; ++y) {
        const float rho = std::clamp((static_cast<float>(y) + 0.5f) / kBrdfLutSize, 0.04f, 1.0f);
        // The roughness is squared for the distribution, and half of that square is the k of the
        // Smith-Schlick shadowing term used for image-based light.
        const float alpha = rho * rho, k = rho * rho / 2.0f;
        const auto g1 = [k](float t) { return t / std::max(k + (1.0f - k) * t, 0.00001f); };
        for (int x = 0; x < kBrdfLutSize; ++x) {
            const float nv = std::clamp((static_cast<float>(x) + 0.5f) / kBrdfLutSize, 0.01f, 1.0f);
            const float sin_v = std::sqrt(1.0f - nv * nv);
            float scale = 0.0f, bias = 0.0f;
            for (int i = 0; i < kBrdfSamples; ++i) {
                const float xi1 = static_cast<float>(i) / kBrdfSamples, xi2 = bake_radical_inverse2(static_cast<uint32_t>(i));
                const float phi = kBakeTwoPi * xi1;
                // Picks half vectors in proportion to the GGX distribution, so the distribution
                // cancels out of the sample weight below.
                const float cos_h = std::sqrt((1.0f - xi2) / std::max(1.0f + (alpha * alpha - 1.0f) * xi2, 0.000001f));
                const float sin_h = std::sqrt(std::max(0.0f, 1.0f - cos_h * cos_h));
                const float vh = std::max(nv * cos_h + sin_v * sin_h * cos_f(phi), 0.0f);
                const float nl = 2.0f * cos_h * vh - nv;
                // The reflected light would come from below the surface. The sample adds nothing
                // but still counts in the division by the sample count.
                if (nl <= 0.0f) continue;
                const float fc = pow_f(1.0f - vh, 5.0f);
                const float gv = g1(nv) * g1(nl) * vh / std::max(nv * cos_h, 0.00001f);
                // Schlick's Fresnel F0 + (1 - F0) × fc is split into F0 × (1 - fc) + fc, which
                // lets F0 be applied later, outside the integral.
                scale += (1.0f - fc) * gv;
                bias += fc * gv;
            }
            uint8_t* p = &out[(static_cast<size_t>(y) * kBrdfLutSize + x) * 4];
            p[0] = bake_byte(scale / kBrdfSamples);
            p[1] = bake_byte(bias / kBrdfSamples);
            // A separate grazing-angle term: nearly 0 when viewed head-on, and weaker on rough
            // surfaces, where the factor falls to 0.45 at roughness 1.
            p[2] = bake_byte((1.0f - 0.55f * rho) * pow_f(1.0f - nv, 4.0f));
            p[3] = 255;
        }
    }
    return out;
}

// Builds a tile with two ridge patterns in red and green and the surface slope in blue and alpha.
// The slopes need neighbouring heights, so the whole height field is filled before the second
// pass.
BootCausticsMips bake_boot_caustics_tile() {
    constexpr int N = kCausticsSize;
    const BakeVoronoiSet a{7, 131, 17, 22530561u, 22538480u, 0.24f};
    const BakeVoronoiSet b{11, 197, 31, 22530562u, 22536713u, 0.26f};
    std::array<float, 256> sn{}, cs{};
    for (int i = 0; i < 256; ++i) {
        sn[static_cast<size_t>(i)] = sin_f(kBakeTwoPi * (static_cast<float>(i) + 0.5f) / 256.0f);
        cs[static_cast<size_t>(i)] = cos_f(kBakeTwoPi * (static_cast<float>(i) + 0.5f) / 256.0f);
    }
    // % keeps the sign of a negative number in C++, hence the second step: at x = 0, y = 1 the
    // phase 2x - 4y is -4 and becomes 252.
    const auto m256 = [](int v) { return static_cast<size_t>(((v % 256) + 256) % 256); };
    BootCausticsMips levels;
    std::vector<float> height(static_cast<size_t>(N) * N);
    std::vector<uint8_t>& top = levels[0];
    top.assign(static_cast<size_t>(N) * N * 4, 0);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / N, v = (static_cast<float>(y) + 0.5f) / N;
            // Seven cells span the tile exactly, matching the period of set `a`, so opposite edges
            // join; set `b` does the same with 11. The last factor is 1 / 0.24, the inverse ridge
            // width.
            const float ra = bake_ridge(bake_voronoi_edge(a, 7.0f * u, 7.0f * v), 4.166667f);
            const float rb = bake_ridge(bake_voronoi_edge(b, 11.0f * u, 11.0f * v), 3.846154f);
            height[static_cast<size_t>(y) * N + x] = 0.35f * ra + 0.25f * rb +
                                                      0.2f * sn[m256(2 * y + 3 * x)] * cs[m256(2 * x - 4 * y)] +
                                                      0.2f * sn[m256(5 * x - 3 * y + 77)];
            uint8_t* p = &top[(static_cast<size_t>(y) * N + x) * 4];
            p[0] = bake_byte(ra);
            p[1] = bake_byte(rb);
        }
    // Wraps at the tile's edges, so the slopes there also match across the seam.
    const auto h = [&](int x, int y) { return height[static_cast<size_t>((y + N) % N) * N + static_cast<size_t>((x + N) % N)]; };
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float gx = -1.6f * (h(x + 1, y) - h(x - 1, y)), gz = -1.6f * (h(x, y + 1) - h(x, y - 1));
            // Normalises (gx, 1, gz). The middle component is not stored, but it is positive and
            // follows from the other two.
            const float d = 1.0f / std::sqrt(gx * gx + 1.0f + gz * gz);
            uint8_t* p = &top[(static_cast<size_t>(y) * N + x) * 4];
            // Moves -1..1 into 0..1 for the byte, so a flat spot is stored as 128.
            p[2] = bake_byte(0.5f + 0.5f * gx * d);
            p[3] = bake_byte(0.5f + 0.5f * gz * d);
        }
    for (int m = 1; m < kCausticsMips; ++m) {
        const int s = N >> m, ps = N >> (m - 1);
        const std::vector<uint8_t>& prev = levels[static_cast<size_t>(m - 1)];
        std::vector<uint8_t>& cur = levels[static_cast<size_t>(m)];
        cur.assign(static_cast<size_t>(s) * s * 4, 0);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                for (int c = 0; c < 4; ++c) {
                    const auto at = [&](int xx, int yy) { return static_cast<int>(prev[(static_cast<size_t>(yy) * ps + xx) * 4 + c]); };
                    const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                    // Adding 2 before the shift rounds to nearest instead of down: a sum of 3
                    // gives 1, not 0.
                    cur[(static_cast<size_t>(y) * s + x) * 4 + c] = static_cast<uint8_t>((sum + 2) >> 2);
                }
    }
    return levels;
}

// Stores a colour of up to 4 per channel as three bytes and a shared multiplier in alpha; higher
// values are clamped. (1, 0.5, 0) has its largest share at 0.25, giving alpha 64 and bytes 254,
// 127, 0; rgb × alpha × 4 returns about the input.
void boot_rgbm_encode(const float c[3], uint8_t out[4]) {
    float mx = 0.0f;
    for (int i = 0; i < 3; ++i) mx = std::max(mx, std::clamp(c[i] / 4.0f, 0.0f, 1.0f));
    // Rounded up to a whole byte step so that no channel exceeds 1 after the division. The lower
    // limit keeps black from dividing by zero.
    const float M = std::clamp(std::ceil(255.0f * mx) / 255.0f, 1.0f / 255.0f, 1.0f);
    for (int i = 0; i < 3; ++i) out[i] = bake_byte(std::min(std::clamp(c[i] / 4.0f, 0.0f, 1.0f) / M, 1.0f));
    out[3] = bake_byte(M);
}

// Expects a unit direction. Above the horizon it adds a haze that peaks at y = 0 and a wide and a
// narrow glow around the direction S; below, a gradient darkens downward, with red going from
// 0.115 to 0.024 before the glint.
void boot_sky_colour(float x, float y, float z, float out[3]) {
    constexpr float Sx = -0.422116f, Sy = 0.643224f, Sz = -0.643224f;
    if (y >= -0.02f) {
        const float T = std::clamp(0.88f + 0.24f * (0.5f + 0.5f * (2.4f * x * z - 0.45f * y)), 0.72f, 1.18f);
        const float hz = pow_f(1.0f - std::clamp(y, 0.0f, 1.0f), 2.5f);
        const float s = std::max(x * Sx + y * Sy + z * Sz, 0.0f);
        const float halo = 0.42f * pow_f(s, 8.0f), disc = 1.45f * pow_f(s, 64.0f);
        out[0] = T * (0.055f + 0.18f * hz + 0.42f * halo + 0.92f * disc);
        out[1] = T * (0.082f + 0.228f * hz + 0.5f * halo + 0.94f * disc);
        out[2] = T * (0.165f + 0.27999997f * hz + 0.68f * halo + 1.05f * disc);
        return;
    }
    const float g = std::min(-y, 1.0f), rg = std::sqrt(g);
    // The sign of y is flipped, so the glint lies where S would be mirrored in a level surface.
    const float s = std::max(x * Sx - y * Sy + z * Sz, 0.0f);
    const float glint = (1.0f - 0.7f * g) * pow_f(s, 18.0f);
    out[0] = 0.115f - 0.091f * rg + 0.34f * glint;
    out[1] = 0.185f - 0.149f * rg + 0.44f * glint;
    out[2] = 0.255f - 0.203f * rg + 0.58f * glint;
}

// Each mip is computed afresh from the sky function, not reduced from the mip above. One level's
// buffer holds its six faces one after another.
BootSkyIblCubemap bake_boot_sky_ibl_cubemap() {
    BootSkyIblCubemap cube;
    for (int m = 0; m < kSkyIblMips; ++m) {
        const int n = kSkyIblSize >> m;
        std::vector<uint8_t>& level = cube.levels[static_cast<size_t>(m)];
        level.assign(static_cast<size_t>(n) * n * 4 * 6, 0);
        const float kappa = kMipBlurCone[m];
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    float d[3];
                    bake_face_direction(face, 2.0f * (static_cast<float>(x) + 0.5f) / n - 1.0f,
                                        2.0f * (static_cast<float>(y) + 0.5f) / n - 1.0f, d);
                    float c[3];
                    boot_sky_colour(d[0], d[1], d[2], c);
                    if (kappa > 0.0f) {
                        // The helper axis changes to x for directions near straight up or down,
                        // where a cross product with y would shrink toward zero.
                        const float up[3] = {std::fabs(d[1]) >= 0.92f ? 1.0f : 0.0f, std::fabs(d[1]) >= 0.92f ? 0.0f : 1.0f, 0.0f};
                        float t1[3] = {up[1] * d[2] - up[2] * d[1], up[2] * d[0] - up[0] * d[2], up[0] * d[1] - up[1] * d[0]};
                        const float l1 = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
                        if (l1 < 1e-6f) t1[0] = t1[1] = t1[2] = 0.0f;
                        else t1[0] /= l1, t1[1] /= l1, t1[2] /= l1;
                        const float t2[3] = {d[1] * t1[2] - d[2] * t1[1], d[2] * t1[0] - d[0] * t1[2], d[0] * t1[1] - d[1] * t1[0]};
                        // The centre counts twice and the four tilted samples once, hence the
                        // division by 6. Averaging is done on plain colours, before encoding,
                        // because RGBM bytes with different multipliers cannot be averaged.
                        float acc[3] = {2.0f * c[0], 2.0f * c[1], 2.0f * c[2]};
                        for (const float* t : {static_cast<const float*>(t1), static_cast<const float*>(t2)})
                            for (float sgn : {1.0f, -1.0f}) {
                                float q[3] = {d[0] + sgn * kappa * t[0], d[1] + sgn * kappa * t[1], d[2] + sgn * kappa * t[2]};
                                bake_normalise(q);
                                float sc[3];
                                boot_sky_colour(q[0], q[1], q[2], sc);
                                acc[0] += sc[0], acc[1] += sc[1], acc[2] += sc[2];
                            }
                        c[0] = acc[0] / 6.0f, c[1] = acc[1] / 6.0f, c[2] = acc[2] / 6.0f;
                    }
                    boot_rgbm_encode(c, &level[((static_cast<size_t>(face) * n + y) * n + x) * 4]);
                }
    }
    return cube;
}

// Starts each channel from jittered values, then repeats a high-pass and a re-ranking, which
// suppress slow variation and keep the values evenly spread. The channels are made independently
// of each other.
std::vector<uint8_t> bake_boot_blue_noise_tile() {
    constexpr int N = kBlueNoiseSize;
    constexpr size_t kTexels = static_cast<size_t>(N) * N;
    constexpr int kBins = 256;
    constexpr float kR2x = 0.7548777f, kR2y = 0.5698403f;  // the R2 low-discrepancy sequence
    constexpr uint32_t kNoiseSalt = 0xb10eefdeu;
    const auto wrap = [](int k) { return (k + N) % N; };
    const auto fract = [](float v) { return v - std::floor(v); };
    std::vector<uint8_t> px(kTexels * 4);
    std::vector<float> w(kTexels), q(kTexels);
    std::vector<int> bin(kTexels);
    for (int c = 0; c < 4; ++c) {
        // 1. The seed: an R2 lattice jittered by the hash.
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                // The channel shifts the lattice by 17 columns and 29 rows, so the four channels
                // start from different patterns.
                const float r2 = fract(0.5f + kR2x * static_cast<float>(17 * c + j) + kR2y * static_cast<float>(29 * c + i));
                const uint32_t n = static_cast<uint32_t>(1009 * c + 73 * i + 37 * j);
                w[static_cast<size_t>(i * N + j)] = fract(r2 + 0.35f * bake_wang_tail(n ^ kNoiseSalt));
            }
        for (int pass = 0; pass < kBlueNoisePasses; ++pass) {
            // 2a. High-pass: each texel less the weighted mean of its ring.
            float lo = 1e30f, hi = -1e30f;
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j) {
                    // Reads wrap around, so the tile repeats without a seam. They come from `w`
                    // while results go to `q`, so no texel sees a neighbour already filtered in
                    // this pass.
                    const auto at = [&](int a, int b) { return w[static_cast<size_t>(wrap(a) * N + wrap(b))]; };
                    const float edges = at(i, j - 1) + at(i, j + 1) + at(i - 1, j) + at(i + 1, j);
                    const float corners = at(i - 1, j - 1) + at(i - 1, j + 1) + at(i + 1, j - 1) + at(i + 1, j + 1);
                    // Four edges at weight 1 and four corners at 0.5 add up to 6, so a flat area
                    // comes out as 0.
                    const float v = at(i, j) - (edges + 0.5f * corners) / 6.0f;
                    q[static_cast<size_t>(i * N + j)] = v;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            // 2b. Rank equalisation: a stable counting sort into 256 bins,
            // the k-th texel in bin order taking (k + 0.5) / 4096.
            const float span = std::max(hi - lo, 0.00001f);
            // A bin's count is kept one place higher, so the running sum below turns each entry
            // into the number of texels in lower bins. Counts of 3 and 2 in bins 0 and 1 give
            // starts 0 and 3.
            std::vector<int> start(kBins + 1, 0);
            for (size_t t = 0; t < kTexels; ++t) {
                // The factor just under 256 puts the largest value in bin 255.
                bin[t] = std::clamp(static_cast<int>((q[t] - lo) * 255.99f / span), 0, kBins - 1);
                ++start[static_cast<size_t>(bin[t]) + 1];
            }
            for (int b = 0; b < kBins; ++b) start[static_cast<size_t>(b) + 1] += start[static_cast<size_t>(b)];
            for (size_t t = 0; t < kTexels; ++t) {
                // Taking the start and advancing it gives each texel its own rank, and equal bins
                // are ranked in texel order, so the result is the same on each run.
                const int k = start[static_cast<size_t>(bin[t])]++;
                w[t] = (static_cast<float>(k) + 0.5f) / static_cast<float>(kTexels);
            }
        }
        // 3. The channel's bytes.
        for (size_t t = 0; t < kTexels; ++t) px[t * 4 + static_cast<size_t>(c)] = bake_byte(w[t]);
    }
    return px;
}

}  // namespace tw
