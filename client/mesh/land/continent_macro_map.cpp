// The continent macro map (see continent_macro_map.h).
#include "client/mesh/land/continent_macro_map.h"

#include "shared/base/float_math.h"
#include "shared/base/hashing.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {
namespace {

using detail::kSplitmix64Gamma;
using detail::kXxPrime1;
using detail::kXxPrime2;
using detail::splitmix64_mix;

// Turns a seed into a finished map in fixed steps that all edit one shared grid of heights, flags
// and flow bytes. Seeded noise lattices shape the land first; then rivers are carved into it, pads
// are levelled, and roads are blended between the pads. Each step reads the ground the earlier
// ones left, so changing the order changes the result. The last passes pack the grid into cells
// and then give the points of interest their class and height from those packed cells, through the
// public height lookup.
constexpr int N = kContinentCells;
constexpr float kSeaStartHeight_m = -18.0f;

// The five value lattices: side and salt.
struct LatticeSpec {
    int side;
    uint64_t salt;
};
// A side of 17 gives 16 intervals of about 32 cells each, a side of 129 gives 128 of about 4. The
// two lattices of side 33 differ by salt alone. The first four shape the heights and the fifth
// gives the moisture.
constexpr LatticeSpec kLattices[5] = {{17, 257}, {33, 514}, {65, 771}, {129, 1028}, {33, 1285}};


// One lattice's entries, row i then column j.
struct Lattice {
    int side = 0;
    std::vector<float> v;
    float sample(int r, int c) const {
        // Keeps the last row and column inside the lattice: at c = 511 and side 17, u is 15.99984,
        // so j is 15 and j + 1 is the last entry. With a plain 1.0, j + 1 would run past the row.
        const float top = 0.99999f;
        const float n1 = static_cast<float>(side - 1);
        const float u = std::min(static_cast<float>(c) / 511.0f, top) * n1;
        const float w = std::min(static_cast<float>(r) / 511.0f, top) * n1;
        const int j = static_cast<int>(u), i = static_cast<int>(w);
        const float fu = smooth01(u - static_cast<float>(j)), fw = smooth01(w - static_cast<float>(i));
        const size_t s = static_cast<size_t>(side);
        const float* row0 = &v[static_cast<size_t>(i) * s];
        const float* row1 = row0 + s;
        const float a = row0[j] + (row0[j + 1] - row0[j]) * fu;
        const float b = row1[j] + (row1[j + 1] - row1[j]) * fu;
        return a + (b - a) * fw;
    }
};

Lattice make_lattice(uint64_t seed, const LatticeSpec& spec) {
    Lattice l;
    l.side = spec.side;
    l.v.resize(static_cast<size_t>(spec.side) * static_cast<size_t>(spec.side));
    for (int i = 0; i < spec.side; ++i)
        for (int j = 0; j < spec.side; ++j) {
            // An entry depends on its key alone, so the fill order does not matter. Different
            // multipliers for i and j keep (i, j) and (j, i) apart.
            const uint64_t key = seed ^ (static_cast<uint64_t>(i) * kXxPrime2) ^ (static_cast<uint64_t>(j) * kXxPrime1) ^
                                 spec.salt;
            l.v[static_cast<size_t>(i) * static_cast<size_t>(spec.side) + static_cast<size_t>(j)] =
                lattice_unit(splitmix64_mix(key + kSplitmix64Gamma));
        }
    return l;
}

// Cell 0 is centred at -4088 and cell 511 at 4088, half a cell inside the map's edges.
float cell_centre(int i) { return (static_cast<float>(i) + 0.5f) * kContinentCell_m - kContinentHalf_m; }
int clamp_cell(int i) { return std::clamp(i, 0, N - 1); }
// The cell a coordinate lies in, clamped to the grid.
int cell_of(float p) {
    const float f = std::floor((p + kContinentHalf_m) / kContinentCell_m);
    // The negated test also sends a not-a-number coordinate to cell 0, and the upper bound is
    // tested before the cast, so the cast is in range.
    if (!(f > 0.0f)) return 0;
    return f >= static_cast<float>(N) ? N - 1 : static_cast<int>(f);
}

// The working state of one generation.
struct Work {
    std::vector<float> h;  // metres
    std::vector<uint8_t> flags;
    // Scratch flow bytes. The packing pass copies them for tarn cells only and computes the byte
    // afresh for the others.
    std::vector<uint8_t> flow;
    // All three accessors take the row (z) before the column (x) and check no bounds, so callers
    // clamp or clip first.
    float& H(int r, int c) { return h[static_cast<size_t>(r) * N + static_cast<size_t>(c)]; }
    uint8_t& F(int r, int c) { return flags[static_cast<size_t>(r) * N + static_cast<size_t>(c)]; }
    uint8_t& W(int r, int c) { return flow[static_cast<size_t>(r) * N + static_cast<size_t>(c)]; }
};

// (co, si) is the unit direction of the ridge in (x, z); phase turns the lobes of the coastline.
struct Axis {
    float co = 1.0f, si = 0.0f, phase = 0.0f;
};

// Step 2: the height field.
void fill_heights(Work& w, const Lattice (&L)[5], const Axis& ax) {
    for (int r = 0; r < N; ++r) {
        const float z = cell_centre(r);
        for (int c = 0; c < N; ++c) {
            const float x = cell_centre(c);
            const float e1 = L[0].sample(r, c), e2 = L[1].sample(r, c), wv = L[2].sample(r, c), b = L[3].sample(r, c);
            // The coast has five lobes. The factor on the angle must stay a whole number, or the
            // jump of atan2 from pi to -pi would show as a seam.
            const float shape = 0.16f * sin_f(ax.phase + 5.0f * atan2_f(z, x) + 2.2f * (e1 - 0.5f)) + 0.88f +
                                0.1f * (e2 - 0.5f);
            const float p = hypot_f(x / 3350.0f, z / 3200.0f) / std::max(shape, 0.56f);
            // Land weight: 1 where p is at most 0.72, 0 from 1.04 outwards. The negative divisor
            // makes it fall as p grows.
            const float q = smooth01(clamp01((p - 1.04f) / -0.32f));
            float h = (1.0f - q) * -22.0f;
            if (q > 0.001f) {
                // Full weight within 320 m of the basin's centre, none beyond 950 m.
                const float basin = smooth01(clamp01((hypot_f(x + 920.0f * ax.co, z - 860.0f * ax.si) - 950.0f) / -630.0f));
                const float along = (z * ax.si + x * ax.co) / 2800.0f;
                // The ridge keeps its full height to 0.35 of 2800 m (980 m) either way along the
                // axis and is gone at 1.05 (2940 m).
                const float reach = smooth01(clamp01((std::fabs(along) - 1.05f) / -0.7f));
                const float across = ax.co * z - ax.si * x + 420.0f * sin_f(2.4f * along + 2.0f * (e1 - 0.5f));
                // 462400 is 680 squared, so the ridge falls to about 37% at 680 m from its winding
                // centre line.
                const float profile = exp_f(-(across * across) / 462400.0f);
                const float low = smooth01(clamp01((p - 0.98f) / -0.63f));
                // Folded noise: the crest reaches 86 m where the mix is 0.5 and drops to 0 at
                // either extreme, which gives sharp ridge lines.
                const float crest = 86.0f * (1.0f - std::fabs(2.0f * (0.58f * e2 + 0.42f * wv) - 1.0f));
                h += q * (reach * profile * (28.0f * b + crest + 92.0f) +
                          low * 42.0f * (0.46f * e1 + 0.28f * e2 + 0.16f * wv + 0.1f * b) + 2.5f);
                // Runs after the ridge is added, so that the basin cuts into it too. It pulls 68%
                // of the way to a floor of 5.5 to 11.5 m: at full weights with wv = 0.5, a height
                // of 150 becomes 150 + 0.68 * (8.5 - 150), about 53.8.
                h += q * basin * 0.68f * (6.0f * wv + 5.5f - h);
            }
            w.H(r, c) = h;
        }
    }
}

constexpr float kTarnOffsets[3] = {-1150.0f, 50.0f, 1180.0f};
constexpr int kRiverSteps = 260;
constexpr float kRiverStep_m = 18.4f;
constexpr float kRiverEdge_m = 4032.0f;

// Step 3: tarn k and its river.
ContinentRiverPath trace_river(Work& w, const Axis& ax, int k) {
    const float along = k == 1 ? 340.0f : -360.0f;
    const float off = kTarnOffsets[k];
    // Here off is measured along the ridge axis and along at right angles to it. With an angle of
    // 0, tarn 1 aims at x = 50, z = 340, which is column 259, row 277; the start then snaps to
    // that cell's centre (56, 344).
    const int sr = clamp_cell(static_cast<int>((ax.co * along + ax.si * off + kContinentHalf_m) / kContinentCell_m));
    const int sc = clamp_cell(static_cast<int>((ax.co * off - ax.si * along + kContinentHalf_m) / kContinentCell_m));
    float px = cell_centre(sc), pz = cell_centre(sr);
    // The water stands 4 m under the original ground, but never lower than 38 m, so this must be
    // read before the bowl is dug.
    const float v = std::max(w.H(sr, sc) - 4.0f, 38.0f);
    for (int dr = -6; dr <= 6; ++dr)
        for (int dc = -6; dc <= 6; ++dc) {
            const int r = clamp_cell(sr + dr), c = clamp_cell(sc + dc);
            const float d = hypot_f(cell_centre(c) - px, cell_centre(r) - pz);
            // Blends to a floor 4.5 m under the water: fully within 48 m, not at all at 80 m. It
            // raises low ground as well as lowering high ground.
            if (d <= 80.0f) w.H(r, c) += smooth01(clamp01((80.0f - d) / 32.0f)) * (v - 4.5f - w.H(r, c));
            if (d <= 56.0f) {
                w.F(r, c) |= kCellTarn;
                // Replaces the low nibble only, leaving the moisture nibble for a road to set
                // later.
                w.W(r, c) = static_cast<uint8_t>((w.W(r, c) & 0xF0) | kFlowTarn);
            }
        }
    const float sgn = k == 1 ? 1.0f : -1.0f;
    // The bias points at right angles to the axis, towards the side the tarn already lies on, so
    // the river leaves the ridge instead of crossing it.
    float bx = -sgn * ax.si, bz = sgn * ax.co;
    const float bl = hypot_f(bx, bz);
    if (bl > 0.0f) bx /= bl, bz /= bl;
    ContinentRiverPath river;
    river.id = static_cast<uint32_t>(k) + 1;
    river.tarn_x = px, river.tarn_level = v, river.tarn_z = pz, river.level = v;
    for (int t = 0; t < kRiverSteps; ++t) {
        const int pr = cell_of(pz), pc = cell_of(px);
        // Past the first step this ground already includes the previous step's carving, which
        // reaches at least 34.5 m while a step is 18.4 m.
        const float hc = w.H(pr, pc);
        const float tt = std::min(static_cast<float>(t) / 95.0f, 1.0f);
        // The level is 0 once the ground is at most 0.5 m, or from step 69 on (69 / 95 is above
        // 0.72). Before that it lies 1.5 m under the ground and at least 0.18 m under the tarn.
        float level = (hc <= 0.5f || tt > 0.72f) ? 0.0f : std::min(std::max(hc - 1.5f, 0.0f), v - 0.18f);
        level = clampf(level, 0.0f, v);
        // The drop is measured from the tarn, not from the previous point.
        const bool rapids = v - level >= 3.2f && t > 1;
        // Widens from 8.5 to 24 m; the bed below deepens from 2.6 to 6.2 m under the level.
        const float width = 8.5f + 15.5f * smooth01(clamp01((tt - 0.15f) / 0.6f));
        const float bed = level - (2.6f + 3.6f * smooth01(clamp01((tt - 0.18f) / 0.47f)));
        // The three lists grow together, so one index describes one point in all of them.
        river.points.push_back({px, bed, pz});
        river.widths.push_back(width);
        river.water_levels.push_back(level);
        // Carve the bed and mark the water.
        const int reach = static_cast<int>(std::ceil((width + 28.0f) / kContinentCell_m));
        for (int r = std::max(pr - reach, 0); r <= std::min(pr + reach, N - 1); ++r)
            for (int c = std::max(pc - reach, 0); c <= std::min(pc + reach, N - 1); ++c) {
                const float d = hypot_f(cell_centre(c) - px, cell_centre(r) - pz);
                if (d <= width + 26.0f) {
                    float& h = w.H(r, c);
                    // With a width of 10, the carve is full within 8 m, half at 22 m and nothing
                    // at 36 m.
                    const float s = smooth01(clamp01((d - (width + 26.0f)) / (0.8f * width - (width + 26.0f))));
                    // The min lets the river only lower ground, never build a bank where the bed
                    // lies above it.
                    h = std::min(h, h + s * (bed - h));
                }
                if (d <= width + 6.0f) w.F(r, c) |= rapids ? static_cast<uint8_t>(kCellRiver | kCellRapids) : kCellRiver;
            }
        // Tested after the push and the carve, so the final point out at sea is part of the path.
        if (t > 24 && hc < -6.5f) break;  // the river has reached the sea
        // Downhill, biased along the tarn's side, meandering.
        const int gr = std::clamp(pr, 2, N - 3), gc = std::clamp(pc, 2, N - 3);
        float gx = -(w.H(gr, gc + 2) - w.H(gr, gc - 2)), gz = -(w.H(gr + 2, gc) - w.H(gr - 2, gc));
        const float gl = hypot_f(gx, gz);
        if (gl > 0.001f) gx /= gl, gz /= gl;
        // One meander takes about 30 steps, some 550 m; each tarn starts at a different phase. It
        // is applied across the bias direction.
        const float m = 0.34f * sin_f(2.1f * static_cast<float>(k) + 0.21f * static_cast<float>(t));
        float dx = 0.62f * bx + 0.38f * gx + m * -bz, dz = 0.62f * bz + 0.38f * gz + m * bx;
        const float dl = hypot_f(dx, dz);
        // Unit length makes each step 18.4 m whatever the three parts add up to.
        if (dl > 1e-4f) dx /= dl, dz /= dl;
        px += kRiverStep_m * dx;
        pz += kRiverStep_m * dz;
        // Stops 64 m short of the map's edge, before an outside point could be recorded.
        if (std::fabs(px) > kRiverEdge_m || std::fabs(pz) > kRiverEdge_m) break;
    }
    return river;
}

// Step 4: one point of interest on its pad.
void add_continent_poi(Work& w, ContinentMacroMap& map, ContinentPoiKind kind, float x, float z, float radius) {
    const float g = w.H(cell_of(z), cell_of(x));
    // Kind0 pads sit at 1.2 m whatever the ground was; the others keep their ground but are at
    // least 3.5 m high.
    const float pad = kind == ContinentPoiKind::Kind0 ? 1.2f : std::max(g, 3.5f);
    const float outer = radius + 16.0f;
    const int pr = cell_of(z), pc = cell_of(x);
    const int reach = static_cast<int>(std::ceil(outer / kContinentCell_m)) + 1;
    for (int r = std::max(pr - reach, 0); r <= std::min(pr + reach, N - 1); ++r)
        for (int c = std::max(pc - reach, 0); c <= std::min(pc + reach, N - 1); ++c) {
            const float d = hypot_f(cell_centre(c) - x, cell_centre(r) - z);
            // Water cells keep their carved height, so a pad cannot dam a river, yet they still
            // receive the pad flag below. For a radius of 28 the pad is level within 18.2 m and
            // fades out at 44 m.
            if (d <= outer && (w.F(r, c) & (kCellRiver | kCellTarn)) == 0)
                w.H(r, c) += smooth01(clamp01((d - outer) / (0.65f * radius - outer))) * (pad - w.H(r, c));
            if (d <= radius) w.F(r, c) |= kCellPoiPad;
        }
    ContinentPoi p;
    p.index = static_cast<uint16_t>(map.pois.size());
    p.kind = kind;
    // This y is the pad height the roads grade between; it is replaced once the cells are packed.
    p.x = x, p.y = pad, p.z = z;
    p.radius = radius;
    map.pois.push_back(p);
}

// Indices into the points in the order they are added: a chain from 0 to 5 and a shortcut from 1
// to 3. Reordering the points rewires the roads.
constexpr int kRoadLinks[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 3}};
constexpr float kRoadWidth_m = 3.6f;
constexpr float kRoadFloor_m = 1.2f;

// Step 5: the road from point a to point b.
ContinentRoadSpline lay_road(Work& w, const ContinentMacroMap& map, int from, int to) {
    const ContinentPoi& a = map.pois[static_cast<size_t>(from)];
    const ContinentPoi& b = map.pois[static_cast<size_t>(to)];
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float f = hypot_f(ex, ez);
    // About one segment per 48 m, at least 8: a gap of 1000 m gets 20 segments and 21 points.
    const int n = std::max(static_cast<int>(f / 48.0f), 8);
    float sway = std::min(0.12f * f, 140.0f);
    // The chain links have odd sums and bow one way; the shortcut, 1 + 3, bows the other.
    if ((from + to) % 2 == 1) sway = -sway;
    // Avoids dividing by zero when both points coincide.
    const float inv = std::max(f, 1.0f);
    const float px = -ez / inv, pz = ex / inv;
    ContinentRoadSpline road;
    road.from = static_cast<uint16_t>(from), road.to = static_cast<uint16_t>(to);
    road.width = kRoadWidth_m;
    for (int j = 0; j <= n; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(n);
        // The sine is 0 at both ends, so the bow never moves the road off its end points.
        const float s = sin_f(kPi * t);
        const float x = a.x + ex * t + px * sway * s, z = a.z + ez * t + pz * sway * s;
        const int r = cell_of(z), c = cell_of(x);
        w.F(r, c) |= kCellRoad;
        w.W(r, c) = static_cast<uint8_t>((w.W(r, c) & 0x0F) | (kFlowRoadMoisture << 4));
        float& h = w.H(r, c);
        // Moves the cell 35% of the way to the straight grade between the two pads. Water cells
        // are left alone, and the point below is lifted to the road floor instead.
        if ((w.F(r, c) & (kCellRiver | kCellTarn)) == 0) h += (std::max(a.y + (b.y - a.y) * t, kRoadFloor_m) - h) * 0.35f;
        road.points.push_back({x, std::max(h, kRoadFloor_m), z});
    }
    return road;
}

// Step 6: the neighbour (column, row offsets) of each direction code.
constexpr int kFlowNeighbours[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

uint8_t steepest_descent(Work& w, int r, int c) {
    const float h = w.H(r, c);
    uint8_t code = kFlowNoLowerNeighbour;
    // Starting at 0 with a strict comparison, flat ground and pits keep the code for no lower
    // neighbour, and a tie goes to the lower direction code.
    float best = 0.0f;
    for (uint8_t k = 0; k < 8; ++k) {
        const int nc = c + kFlowNeighbours[k][0], nr = r + kFlowNeighbours[k][1];
        if (nc < 0 || nc >= N || nr < 0 || nr >= N) continue;
        const float drop = h - w.H(nr, nc);
        if (drop > best) best = drop, code = k;
    }
    return code;
}

// The order of the tests matters. A river bed below -0.5 m is not sea and normally ends as shore,
// while a pad is never shore: dry ground at 3 m is shore, but the same ground on a pad is lowland.
uint8_t cell_class(float h, uint8_t flags, float moisture) {
    if (h < -0.5f && (flags & kCellRiver) == 0) return kContinentSea;
    if (h >= 78.0f) return kContinentPeak;
    if (h >= 36.0f) return kContinentHighland;
    if (h < 7.5f && (flags & kCellPoiPad) == 0 && ((flags & kCellRiver) != 0 || h < 4.2f)) return kContinentShore;
    return h < 20.0f && moisture > 0.58f ? kContinentMoistLowland : kContinentLowland;
}

}  // namespace

// A float holds 24 bits exactly, so the conversion loses nothing before the scaling.
float lattice_unit(uint64_t mixed) { return static_cast<float>(mixed & 0xFFFFFFull) * kLatticeScale; }

int16_t continent_height_dm(float height_m) {
    const float v = height_m * 10.0f;
    // Written negated so that a not-a-number height gives -32000. Clamping before the cast keeps
    // it in range; -0.25 m becomes -2.5 and is stored as -3.
    if (!(v > -32000.0f)) return -32000;
    if (v >= 32000.0f) return 32000;
    return static_cast<int16_t>(std::round(v));  // halves away from zero
}

float continent_map_height(const ContinentMacroMap& map, float x, float z, float outside, float empty) {
    if (map.cells.size() != static_cast<size_t>(N) * N) return empty;
    // The half cell shifts to cell centres: x = -4088 gives 0, and x = 0 gives 255.5, midway
    // between cells 255 and 256.
    const float u = (x + kContinentHalf_m) / kContinentCell_m - 0.5f;
    const float v = (z + kContinentHalf_m) / kContinentCell_m - 0.5f;
    // The upper bound leaves room for the neighbours at r + 1 and c + 1, and not-a-number
    // coordinates count as outside.
    if (!(u >= 0.0f && v >= 0.0f && u < 511.0f && v < 511.0f)) return outside;
    const int c = static_cast<int>(u), r = static_cast<int>(v);
    const float fu = u - static_cast<float>(c), fv = v - static_cast<float>(r);
    const auto at = [&](int rr, int cc) {
        return static_cast<float>(map.cells[static_cast<size_t>(rr) * N + static_cast<size_t>(cc)].height_dm) / 10.0f;
    };
    const float a = at(r, c) + (at(r, c + 1) - at(r, c)) * fu;
    const float b = at(r + 1, c) + (at(r + 1, c + 1) - at(r + 1, c)) * fu;
    return a + (b - a) * fv;
}

ContinentMacroMap generate_continent_macro_map(uint64_t seed) {
    ContinentMacroMap map;
    // Seed 0 stands for the default, and the map records the seed really used.
    const uint64_t s = seed != 0 ? seed : kContinentDefaultSeed;
    map.seed = s;
    // 1. Axis and phase.
    Axis ax;
    // The angle lies within 0.575 radians, about 33 degrees, either side of the x axis.
    const float theta =
        (static_cast<float>(splitmix64_mix((s ^ 0x77u) + kSplitmix64Gamma) & 0xFFFFu) / 65535.0f - 0.5f) * 1.15f;
    ax.co = cos_f(theta), ax.si = sin_f(theta);
    ax.phase = static_cast<float>((splitmix64_mix((s ^ 0x88u) + kSplitmix64Gamma) >> 16) & 0xFFFFu) / 65535.0f * kTwoPi;
    const Lattice L[5] = {make_lattice(s, kLattices[0]), make_lattice(s, kLattices[1]), make_lattice(s, kLattices[2]),
                          make_lattice(s, kLattices[3]), make_lattice(s, kLattices[4])};
    // 2. Heights.
    Work w;
    w.h.assign(static_cast<size_t>(N) * N, kSeaStartHeight_m);
    w.flags.assign(w.h.size(), 0);
    w.flow.assign(w.h.size(), 0);
    fill_heights(w, L, ax);
    // 3. Tarns and rivers.
    for (int k = 0; k < 3; ++k) map.rivers.push_back(trace_river(w, ax, k));
    // 4. Points of interest.
    const std::vector<Vec3>& r0 = map.rivers[0].points;
    float x0 = -1650.0f, z0 = 980.0f;
    if (r0.size() >= 7) {
        // A quarter of the way down the first river, then about 69 m to the side.
        const Vec3& p = r0[r0.size() / 4];
        x0 = p.x + 56.0f, z0 = p.z + 40.0f;
    }
    add_continent_poi(w, map, ContinentPoiKind::Kind0, x0, z0, 28.0f);
    add_continent_poi(w, map, ContinentPoiKind::Kind3, -680.0f, 420.0f, 26.0f);
    // Follows the axis so that it stays within 40 m of the basin's centre.
    add_continent_poi(w, map, ContinentPoiKind::Kind1, -880.0f * ax.co, 820.0f * ax.si, 24.0f);
    add_continent_poi(w, map, ContinentPoiKind::Kind2, 220.0f, -340.0f, 22.0f);
    add_continent_poi(w, map, ContinentPoiKind::Kind3, 920.0f, -520.0f, 26.0f);
    add_continent_poi(w, map, ContinentPoiKind::Kind0, 1720.0f, -920.0f, 28.0f);
    // 5. Roads.
    for (const auto& link : kRoadLinks) map.roads.push_back(lay_road(w, map, link[0], link[1]));
    // 6. Cells.
    map.cells.resize(static_cast<size_t>(N) * N);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            ContinentCell& cell = map.cells[static_cast<size_t>(r) * N + static_cast<size_t>(c)];
            const float h = w.H(r, c);
            const uint8_t flags = w.F(r, c);
            const float moisture = L[4].sample(r, c);
            cell.height_dm = continent_height_dm(h);
            // The class fills bits 0 to 2 and the flags the bits above, so a plain or joins them.
            cell.class_flags = static_cast<uint8_t>(flags | cell_class(h, flags, moisture));
            if ((flags & kCellTarn) != 0) {
                cell.flow = w.W(r, c);
                continue;
            }
            const int level = (flags & kCellRoad) != 0 ? kFlowRoadMoisture
                                                       : std::clamp(static_cast<int>(moisture * 15.0f), 0, 15);
            // Moisture 0.58 gives level 8; with direction 2 the byte is 8 * 16 + 2 = 130. Descent
            // is taken from the final heights, after all carving and grading.
            cell.flow = static_cast<uint8_t>(level << 4 | steepest_descent(w, r, c));
        }
    // 7. Each point's class and height.
    for (ContinentPoi& p : map.pois) {
        p.cell_class = map.cells[static_cast<size_t>(cell_of(p.z)) * N + static_cast<size_t>(cell_of(p.x))].class_flags &
                       kContinentClassMask;
        // Uses the rounded, interpolated heights, so a point agrees with later lookups unless the
        // 1 m floor lifts it.
        p.y = std::max(continent_map_height(map, p.x, p.z, -24.0f, -12.0f), 1.0f);
    }
    return map;
}

}  // namespace tw::procgen
