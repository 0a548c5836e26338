// The building blocks of the material layers: periodic value noise, its
// octave sum, periodic Voronoi cells, and the finishing step that turns a
// height field and an albedo/roughness image into both mip chains (see
// proc_material_atlas.h). Every block wraps at the tile's edge.
#include "client/render/proc_material_atlas.h"

#include <algorithm>
#include <cmath>

namespace tw::proc_atlas_detail {
namespace {

// Tile side in texels. next_levels masks with width − 1, which picks the right texels only while
// this is a power of two.
constexpr int kBlockN = kProcAtlasSize;
constexpr uint32_t kHashMul = 1274126177u;
// Each octave in fbm_512 moves the seed on by this much, so octaves do not repeat one another's
// lattice values.
constexpr uint32_t kOctaveSeedStep = 977u;
// The two salts give a cell's y offset and its id hashes of their own; with the bare seed all
// three values would be equal.
constexpr uint32_t kVoronoiYSalt = 131u;
constexpr uint32_t kVoronoiIdSalt = 577u;
constexpr int kVoronoiMinCells = 2;
constexpr int kVoronoiMaxCells = 64;

// Slope is zero at 0 and 1, so interpolated noise crosses lattice lines without a crease.
float pbr_smooth(float f) { return f * f * (3.0f - 2.0f * f); }

// The index of texel (r, c), both wrapped onto the tile.
size_t pbr_at(int r, int c) {
    // C++ % keeps the sign of the dividend, hence the second wrap: column −1 becomes kBlockN − 1,
    // not −1.
    return static_cast<size_t>(((r % kBlockN + kBlockN) % kBlockN) * kBlockN + ((c % kBlockN + kBlockN) % kBlockN));
}

// Level k of a chain from level k − 1: each texel reads a 2 × 2 block.
void next_levels(ProcPbrLayerMips& out, int k) {
    const MipLevelRGBA8& pa = out.albedo_rough[static_cast<size_t>(k - 1)];
    const MipLevelRGBA8& pn = out.normal_ao[static_cast<size_t>(k - 1)];
    MipLevelRGBA8& a = out.albedo_rough[static_cast<size_t>(k)];
    MipLevelRGBA8& n = out.normal_ao[static_cast<size_t>(k)];
    a.width = n.width = std::max(pa.width / 2, 1);
    a.height = n.height = std::max(pa.height / 2, 1);
    a.rgba.assign(static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 4, 0);
    n.rgba.assign(a.rgba.size(), 0);
    // Masks for the wrapped reads. When a side is down to one texel its mask is 0, so both reads
    // along it land on that texel instead of running past the end.
    const int mx = pa.width - 1, my = pa.height - 1;
    for (int r = 0; r < a.height; ++r)
        for (int c = 0; c < a.width; ++c) {
            const size_t src[4] = {static_cast<size_t>(((2 * r) & my) * pa.width + ((2 * c) & mx)),
                                   static_cast<size_t>(((2 * r) & my) * pa.width + ((2 * c + 1) & mx)),
                                   static_cast<size_t>(((2 * r + 1) & my) * pa.width + ((2 * c) & mx)),
                                   static_cast<size_t>(((2 * r + 1) & my) * pa.width + ((2 * c + 1) & mx))};
            int sum[4] = {0, 0, 0, 0}, ao = 0;
            float nv[3] = {0.0f, 0.0f, 0.0f};
            for (size_t s : src) {
                for (int ch = 0; ch < 4; ++ch) sum[ch] += pa.rgba[s * 4 + static_cast<size_t>(ch)];
                for (int ch = 0; ch < 3; ++ch)
                    nv[ch] += static_cast<float>(pn.rgba[s * 4 + static_cast<size_t>(ch)]) * 2.0f / 255.0f - 1.0f;
                ao += pn.rgba[s * 4 + 3];
            }
            // The mean of four unit normals gets shorter the more they disagree; that lost length
            // is used for roughness below.
            for (float& v : nv) v *= 0.25f;
            // The floor of 0.05 keeps the division by len finite when the normals nearly cancel.
            const float len = std::clamp(std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]), 0.05f, 1.0f);
            const float m = static_cast<float>(sum[3]) / 1020.0f;
            uint8_t* da = &a.rgba[(static_cast<size_t>(r) * static_cast<size_t>(a.width) + static_cast<size_t>(c)) * 4];
            uint8_t* dn = &n.rgba[(static_cast<size_t>(r) * static_cast<size_t>(n.width) + static_cast<size_t>(c)) * 4];
            // Adding 2 before the shift rounds to nearest: bytes 10, 10, 11, 11 sum to 42 and give
            // 11.
            for (int ch = 0; ch < 3; ++ch) da[ch] = static_cast<uint8_t>((sum[ch] + 2) >> 2);
            // Bumps too small for this level come back as roughness. With m = 0.5 and len = 0.9
            // the square is 0.25 + 0.065 = 0.315, so the byte is 143 instead of 128. Normals are
            // stored rescaled, so the next level adds only the spread among its own four texels.
            da[3] = unit_byte(std::sqrt(std::min(m * m + 0.65f * std::max(1.0f - len, 0.0f), 1.0f)));
            for (int ch = 0; ch < 3; ++ch) dn[ch] = unit_byte(0.5f * (nv[ch] / len) + 0.5f);
            dn[3] = static_cast<uint8_t>((ao + 2) >> 2);
        }
}

}  // namespace

// Clamps to 0..1 and rounds to nearest. A normal component of 0 is passed in as 0.5 and stored as
// 128, which decodes to about 0.004 rather than exactly 0.
uint8_t unit_byte(float v) {
    if (v < 0.0f) return 0;
    return static_cast<uint8_t>(static_cast<int>(std::min(v, 1.0f) * 255.0f + 0.5f));
}

// Result lies in 0 up to but not including 1: the xor leaves a 24-bit integer, which a float holds
// exactly, and it is divided by 2^24. An input of 0 gives 0.
float proc_hash(uint32_t n) {
    n ^= n >> 13;
    n *= kHashMul;
    return static_cast<float>((n >> 8) ^ (n >> 24)) / 16777216.0f;
}

// Adds to what the field already holds, so the caller clears it first; field must point to kBlockN
// × kBlockN floats.
void add_periodic_octave_512(float* field, int cells_x_in, int cells_y_in, uint32_t seed, float amplitude, bool ridged) {
    const int cx = std::clamp(cells_x_in, 1, kBlockN), cy = std::clamp(cells_y_in, 1, kBlockN);
    // One extra row and column, so that j + 1 and row1 stay inside the array in the last cell. The
    // modulo below fills them with the first row's and column's values, which is what makes the
    // noise periodic.
    std::vector<float> lattice(static_cast<size_t>((cx + 1) * (cy + 1)));
    for (int i = 0; i <= cy; ++i)
        for (int j = 0; j <= cx; ++j)
            lattice[static_cast<size_t>(i * (cx + 1) + j)] =
                proc_hash(seed ^ (static_cast<uint32_t>(i % cy) * kHashP3) ^ (static_cast<uint32_t>(j % cx) * kHashP5));
    // Cell index and blend weight depend on the column alone, so they are worked out once for all
    // rows. With cx = 4, a texel 3/8 across has u = 1.5: cell 1, weight 0.5.
    std::array<int, kBlockN> col_j{};
    std::array<float, kBlockN> col_s{};
    for (int c = 0; c < kBlockN; ++c) {
        const float u = static_cast<float>(c * cx) / static_cast<float>(kBlockN);
        col_j[static_cast<size_t>(c)] = static_cast<int>(std::floor(u));
        col_s[static_cast<size_t>(c)] = pbr_smooth(u - std::floor(u));
    }
    for (int r = 0; r < kBlockN; ++r) {
        const float v = static_cast<float>(r * cy) / static_cast<float>(kBlockN);
        const int i = static_cast<int>(std::floor(v));
        const float sy = pbr_smooth(v - std::floor(v));
        const float* row0 = &lattice[static_cast<size_t>(i * (cx + 1))];
        const float* row1 = row0 + (cx + 1);
        float* out = field + static_cast<size_t>(r) * kBlockN;
        for (int c = 0; c < kBlockN; ++c) {
            const int j = col_j[static_cast<size_t>(c)];
            const float sx = col_s[static_cast<size_t>(c)];
            const float a = row0[j] + (row0[j + 1] - row0[j]) * sx;
            const float b = row1[j] + (row1[j + 1] - row1[j]) * sx;
            const float n = a + (b - a) * sy;
            if (ridged) {
                // Folds the noise about its middle: n = 0.5 gives a crest of 1, n = 0 or 1 gives
                // 0, and n = 0.4 gives 0.8 squared, 0.64.
                const float k = 1.0f - std::fabs(2.0f * n - 1.0f);
                out[c] += k * k * amplitude;
            } else {
                out[c] += n * amplitude;
            }
        }
    }
}

void fbm_512(Field& field, int cells_x, int cells_y, int octaves, uint32_t seed, float gain, bool ridged) {
    field.assign(static_cast<size_t>(kBlockN) * kBlockN, 0.0f);
    float amp = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Cell counts double per octave and stay whole numbers, so every octave keeps the tile's
        // period. Counts above kBlockN are clamped by the callee.
        add_periodic_octave_512(field.data(), cells_x << o, cells_y << o, seed + kOctaveSeedStep * static_cast<uint32_t>(o), amp,
                                ridged);
        total += amp;
        amp *= gain;
    }
    // With no octaves the field stays all zero and the division is avoided. Otherwise dividing by
    // the summed amplitudes (1.75 for three octaves at gain 0.5) brings the result back to 0..1.
    if (total <= 0.0f) return;
    const float scale = 1.0f / total;
    for (float& v : field) v *= scale;
}

void build_voronoi_512(int cells_x_in, int cells_y_in, uint32_t seed, float jitter, Field& f1, Field& edge, Field& cell_id) {
    const int cx = std::clamp(cells_x_in, kVoronoiMinCells, kVoronoiMaxCells);
    const int cy = std::clamp(cells_y_in, kVoronoiMinCells, kVoronoiMaxCells);
    std::vector<float> px(static_cast<size_t>(cx * cy)), py(px.size()), id(px.size());
    for (int i = 0; i < cy; ++i)
        for (int j = 0; j < cx; ++j) {
            const uint32_t jh = static_cast<uint32_t>(j) * kHashP5, ih = static_cast<uint32_t>(i) * kHashP3;
            const size_t k = static_cast<size_t>(i * cx + j);
            // Points are in cell units. Jitter 0 puts them at cell centres; 0.9 spreads them over
            // 0.05..0.95 of the cell, and up to 1 they stay in their own cell.
            px[k] = static_cast<float>(j) + 0.5f + (proc_hash(jh ^ seed ^ ih) - 0.5f) * jitter;
            py[k] = static_cast<float>(i) + 0.5f + (proc_hash(jh ^ (seed + kVoronoiYSalt) ^ ih) - 0.5f) * jitter;
            id[k] = proc_hash(jh ^ (seed + kVoronoiIdSalt) ^ ih);
        }
    f1.assign(static_cast<size_t>(kBlockN) * kBlockN, 0.0f);
    edge.assign(f1.size(), 0.0f);
    cell_id.assign(f1.size(), 0.0f);
    for (int r = 0; r < kBlockN; ++r)
        for (int c = 0; c < kBlockN; ++c) {
            const float u = static_cast<float>(c * cx) / static_cast<float>(kBlockN);
            const float v = static_cast<float>(r * cy) / static_cast<float>(kBlockN);
            const int ci = static_cast<int>(std::floor(v)), cj = static_cast<int>(std::floor(u));
            float d1 = 1e9f, d2 = 1e9f, best = 0.0f;
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj) {
                    int ii = ci + di, jj = cj + dj;
                    float sx = 0.0f, sy = 0.0f;
                    // A neighbour past the edge is read from the opposite side and its point moved
                    // by a whole tile. With cy = 6, row −1 reads row 5 with sy = −6, so a point at
                    // 5.5 counts as −0.5.
                    if (ii < 0) ii += cy, sy = -static_cast<float>(cy);
                    else if (ii >= cy) ii -= cy, sy = static_cast<float>(cy);
                    if (jj < 0) jj += cx, sx = -static_cast<float>(cx);
                    else if (jj >= cx) jj -= cx, sx = static_cast<float>(cx);
                    const size_t k = static_cast<size_t>(ii * cx + jj);
                    const float dx = px[k] + sx - u, dy = py[k] + sy - v;
                    const float d = dx * dx + dy * dy;
                    // Keeps the two smallest squared distances. On a tie the first cell visited
                    // keeps the id and d2 equals d1, so edge is 0.
                    if (d < d1) {
                        d2 = d1;
                        d1 = d;
                        best = id[k];
                    } else if (d < d2) {
                        d2 = d;
                    }
                }
            const size_t t = static_cast<size_t>(r) * kBlockN + static_cast<size_t>(c);
            f1[t] = std::min(std::sqrt(d1), 1.0f);
            // Zero on the border between two cells and growing inwards. Like f1 it is in cell
            // units, so unequal cell counts give stretched cells.
            edge[t] = std::min(std::sqrt(d2) - std::sqrt(d1), 1.0f);
            cell_id[t] = best;
        }
}

void finalize_pbr_layer_from_height_and_fields(ProcPbrLayerMips& out, const Field& h, float normal_strength,
                                               float ao_strength, const std::vector<uint8_t>& albedo_rough) {
    MipLevelRGBA8& a0 = out.albedo_rough[0];
    MipLevelRGBA8& n0 = out.normal_ao[0];
    a0.width = a0.height = n0.width = n0.height = kBlockN;
    a0.rgba = albedo_rough;
    // Makes the image exactly one tile: missing bytes become 255, surplus ones are dropped. The
    // normal image takes its size from this, so the resize comes first.
    a0.rgba.resize(static_cast<size_t>(kBlockN) * kBlockN * 4, 255);
    n0.rgba.assign(a0.rgba.size(), 0);
    for (int r = 0; r < kBlockN; ++r)
        for (int c = 0; c < kBlockN; ++c) {
            const float hl = h[pbr_at(r, c - 1)], hr = h[pbr_at(r, c + 1)], hu = h[pbr_at(r - 1, c)], hd = h[pbr_at(r + 1, c)],
                        hc = h[pbr_at(r, c)];
            const float dx = hr - hl, dy = hd - hu;
            // Negated so that the normal leans away from rising ground. The differences span two
            // texels and are not divided by that distance, so normal_strength also carries the
            // scale.
            const float nx = -normal_strength * dx, ny = -normal_strength * dy;
            const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
            // Hollows darken by how far the four neighbours stand above the centre, and slopes
            // darken a little too; peaks get no bonus. At strength 3.8, a flat-sided pit with a
            // neighbour sum 0.05 above 4 × hc gives 1 − 0.418 = 0.582.
            const float ao = std::clamp(1.0f - 2.2f * ao_strength * std::max(hl + hr + hu + hd - 4.0f * hc, 0.0f) -
                                            0.45f * ao_strength * (std::fabs(dx) + std::fabs(dy)),
                                        0.16f, 1.0f);
            uint8_t* d = &n0.rgba[pbr_at(r, c) * 4];
            d[0] = unit_byte(0.5f * (nx / len) + 0.5f);
            d[1] = unit_byte(0.5f * (ny / len) + 0.5f);
            d[2] = unit_byte(0.5f * (1.0f / len) + 0.5f);
            d[3] = unit_byte(ao);
        }
    // Ascending order matters: each level is averaged from the one just before it.
    for (int k = 1; k < kProcAtlasMips; ++k) next_levels(out, k);
}

}  // namespace tw::proc_atlas_detail
