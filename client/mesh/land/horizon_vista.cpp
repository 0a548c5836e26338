// The continent horizon vista (see horizon_vista.h).
#include "client/mesh/land/horizon_vista.h"

#include "shared/base/float_math.h"
#include "shared/base/hashing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw::procgen {
namespace {

using detail::kSplitmix64Gamma;
using detail::kXxPrime1;
using detail::kXxPrime2;
using detail::splitmix64_mix;


// No ground nearer the origin than this; near leaves inside this reach.
constexpr float kInnerHole_m = 800.0f;
constexpr float kNearReach_m = 2200.0f;
// Half the diagonal of a unit square, so a node's size times this is the radius of the circle
// about its centre that holds the whole node.
constexpr float kHalfDiagonal = 0.7071f;
// Heights: the sea under the ring, the sparse test, the cell and skirt cuts.
constexpr float kRingSea_m = -22.0f;
constexpr float kLeafAllSea_m = -1.5f;
// Lower than the leaf cut: a leaf kept for its high ground still draws its shore cells down to
// here, and a cell goes only when all four corners lie under it.
constexpr float kCellAllSea_m = -2.5f;
constexpr float kSkirtFoot_m = -15.5f;
// Kept 0.15 above the skirt's foot, so a skirt quad has some height at both ends and cannot fold
// over.
constexpr float kSkirtTopMin_m = -15.35f;
constexpr float kSkirtShore_m = -1.0f;
constexpr float kMinNormalOffset_m = 12.0f;
// The map covers [-4064, 4064] in its own mode.
constexpr float kMapReach_m = 4064.0f;
constexpr Vec3 kRock{0.30f, 0.32f, 0.36f};
constexpr Vec3 kSnow{0.52f, 0.56f, 0.62f};
constexpr Vec3 kSkirtFoot{0.1f, 0.12f, 0.15f};

// Value noise of frequency f with a salt, smoothstep-blended.
float value_noise(uint64_t seed, float x, float z, float f, uint64_t salt) {
    // Floor, not a plain cast, picks the lattice cell: a cast rounds toward zero and would merge
    // the cells on both sides of it. At fx = -0.25 the cell is -1 and the blend starts from 0.75.
    const float fx = f * x, fz = f * z;
    const float flx = std::floor(fx), flz = std::floor(fz);
    const int64_t ix = static_cast<int64_t>(flx), iz = static_cast<int64_t>(flz);
    const auto at = [&](int64_t i, int64_t k) {
        // Negative indices wrap to unsigned, which is well defined. The two different primes keep
        // (i, k) apart from (k, i), and the salt gives fields that share a seed their own
        // lattices.
        const uint64_t key = (static_cast<uint64_t>(k) * kXxPrime2) ^ (seed ^ salt) ^ (static_cast<uint64_t>(i) * kXxPrime1);
        return lattice_unit(splitmix64_mix(key + kSplitmix64Gamma));
    };
    const float u = smooth01(fx - flx), w = smooth01(fz - flz);
    const float a = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * u;
    const float b = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * u;
    return a + (b - a) * w;
}

// The mountains' relief: broad swells with a folded ridge noise on top.
float relief(uint64_t seed, float x, float z, float broad_f, float ridge_f, float swell, float base) {
    // The fold turns the middle of the noise into a crest: 0.5 gives 1, while 0.25 and 0.75 both
    // give 0.5. The salts differ, so crests do not simply follow the swells.
    const float ridge = 1.0f - std::fabs(2.0f * value_noise(seed, x, z, ridge_f, 0x7722) - 1.0f);
    return value_noise(seed, x, z, broad_f, 0x9911) * swell * ridge + base;
}

// Rock replaces grass between heights 28 and 83, half and half at 55.5. Snow starts above 92 and
// stops at a share of 0.85 near 133; where ny is 0.58 or less the face stays bare rock.
Vec3 vista_colour(float y, float ny) {
    const float t = clamp01(1.0f - ny);
    const Vec3 grass{0.15f + 0.01f * t, 0.20f - 0.01f * t, 0.18f + 0.05f * t};
    Vec3 c = grass + (kRock - grass) * clamp01((y - 28.0f) / 55.0f);
    if (y > 92.0f && ny > 0.58f) c = c + (kSnow - c) * clampf((y - 92.0f) / 48.0f, 0.0f, 0.85f);
    return c;
}

// Cuts the square into quarters, depth first, and appends the squares worth meshing. The
// rejections run before the split, so a node outside the ring drops its whole subtree at once.
void subdivide_vista_node(const QuadtreeVistaNode& node, const Vec3& origin, const VistaSizes& sz, float a,
                          std::vector<QuadtreeVistaNode>& leaves) {
    const float s = node.size;
    const float cx = node.x + 0.5f * s, cz = node.z + 0.5f * s;
    const float m = hypot_f(cx - origin.x, cz - origin.z);
    // The first test drops a node whose farthest corner is still inside the hole, the second one
    // whose nearest possible point is past the outer radius. A node straddling either edge stays,
    // and the builder trims it cell by cell.
    if (s * kHalfDiagonal + m < kInnerHole_m) return;
    if (m - s * kHalfDiagonal > sz.outer) return;
    // The play square is centred on world zero rather than on the origin, hence the bare cx and
    // cz. Only a node lying wholly inside it is dropped.
    if (a > 0.0f && 0.5f * s + std::fabs(cx) < a && 0.5f * s + std::fabs(cz) < a) return;
    const float leaf = m < kNearReach_m ? sz.near_leaf : sz.far_leaf;
    // With the default sizes the root of 12288 halves to leaves of 768 at depth 4 far out, and of
    // 384 at depth 5 near the origin, which is also the depth cap.
    if (node.depth >= kVistaMaxDepth || !(s > leaf)) {
        leaves.push_back(node);
        return;
    }
    const float h = 0.5f * s;
    const int d = node.depth + 1;
    subdivide_vista_node({node.x, node.z, h, d}, origin, sz, a, leaves);
    subdivide_vista_node({node.x + h, node.z, h, d}, origin, sz, a, leaves);
    subdivide_vista_node({node.x, node.z + h, h, d}, origin, sz, a, leaves);
    subdivide_vista_node({node.x + h, node.z + h, h, d}, origin, sz, a, leaves);
}

// One leaf's corners: heights, normals and colours, row-major (n + 1)^2.
struct LeafCorners {
    std::vector<float> h;
    std::vector<Vec3> n, c;
};

}  // namespace

VistaTierSettings vista_tier_settings(int tier) {
    if (tier <= 1) return {5, 4500};
    if (tier == 2) return {6, 6500};
    return {10, 24000};
}

// A half-width that is zero, negative or NaN keeps the struct's defaults. For a = 12220 the outer
// radius is 20485.6, half is 21504, and the leaf limits are 1792 and 2688.
VistaSizes vista_sizes(float a) {
    VistaSizes s;
    if (!(a > 0.0f)) return s;
    s.outer = std::max(1.48f * a + 2400.0f, 6000.0f);
    // Rounds up to a multiple of 1024 with at least 512 to spare, so the root square covers the
    // outer circle.
    s.half = std::max(std::ceil((s.outer + 512.0f) / 1024.0f) * 1024.0f, 6144.0f);
    s.near_leaf = std::max(s.half / 12.0f, 512.0f);
    s.far_leaf = std::max(s.half / 8.0f, 1024.0f);
    return s;
}

float vista_snap_256(float v) { return std::round(v / 256.0f) * 256.0f; }

std::vector<QuadtreeVistaNode> vista_leaves(const Vec3& origin, const VistaSizes& sz, float a) {
    std::vector<QuadtreeVistaNode> leaves;
    subdivide_vista_node({origin.x - sz.half, origin.z - sz.half, 2.0f * sz.half, 0}, origin, sz, a, leaves);
    const auto dist = [&](const QuadtreeVistaNode& n) {
        return hypot_f(n.x + 0.5f * n.size - origin.x, n.z + 0.5f * n.size - origin.z);
    };
    // The order decides what survives the triangle budget, since the builder stops at the cap and
    // loses the farthest leaves. Symmetric leaves often tie on distance; the corner tests make the
    // order total, so the unstable sort still gives one result.
    std::sort(leaves.begin(), leaves.end(), [&](const QuadtreeVistaNode& l, const QuadtreeVistaNode& r) {
        const float dl = dist(l), dr = dist(r);
        if (dl != dr) return dl < dr;
        if (l.z != r.z) return l.z < r.z;
        return l.x < r.x;
    });
    return leaves;
}

float vista_height(const ContinentMacroMap& map, const VistaSizes& sz, float a, float x, float z) {
    const uint64_t seed = map.seed;
    const float edge = std::max(std::fabs(x), std::fabs(z));
    const float r = hypot_f(x, z);
    const float theta = atan2_f(z, x);
    if (a > 0.0f) {
        // Flat sea lies under the play square with a 16 m margin and beyond the ring. The fade
        // below starts at the same margin and from the same -22, so the ground rises without a
        // step at the inner edge.
        if (edge <= a + 16.0f || r > sz.outer + 120.0f) return kRingSea_m;
        // A bell curve over the radius shapes the ring. For a = 12220 it peaks at 15319.6 with a
        // width of 3208.4, so at r = 18528 the band has dropped to about 0.37.
        const float dr = (r - std::max(1.18f * a + 900.0f, 3650.0f)) / std::max(0.22f * a + 520.0f, 960.0f);
        const float band = exp_f(-(dr * dr));
        // The sine makes six lobes around the circle. Its 0 to 1 value gives no mountain up to
        // 0.24 and a full one from 0.76, which leaves open gaps between the massifs.
        const float petal = smooth01(clamp01((0.5f * sin_f(6.0f * theta + 0.8f) + 0.5f - 0.24f) / 0.52f));
        const float fade = smooth01(clamp01((edge - (a + 16.0f)) / 404.0f));
        float j = band * petal * relief(seed, x, z, 0.0012f, 0.0034f, 165.0f, 95.0f);
        // Past the margin above, this can hold only when a is below 4048. For larger play squares
        // the map adds nothing and the ring is pure noise.
        if (std::fabs(x) <= kMapReach_m && std::fabs(z) <= kMapReach_m)
            j = std::max(j, std::max(continent_map_height(map, x, z, -6.0f, 6.0f) + 18.0f, 0.0f));
        // Where j is 0 and the fade complete, the result is -16, below both sea cuts, so the gaps
        // between massifs cost no triangles.
        return fade * (j + 6.0f) - 22.0f;
    }
    if (std::fabs(x) <= kMapReach_m && std::fabs(z) <= kMapReach_m) return continent_map_height(map, x, z, -24.0f, -12.0f);
    if (r > 6120.0f || r < 800.0f) return -18.0f;
    const float dr = (r - 2450.0f) / 620.0f;
    const float j = exp_f(-(dr * dr));
    const float petal = smooth01(clamp01((0.5f * sin_f(6.0f * theta + 0.8f) + 0.5f - 0.28f) / 0.5f));
    return j * petal * relief(seed, x, z, 0.0014f, 0.0038f, 145.0f, 85.0f) - 16.0f;
}

VistaBuild build_quadtree_horizon_vista(const ContinentMacroMap& map, const Vec3& eye, float material, int grid,
                                        uint32_t budget, float a) {
    VistaBuild out;
    // The origin moves in steps of 256, so small eye movements yield the same leaves and the same
    // mesh.
    out.origin = {vista_snap_256(eye.x), 0.0f, vista_snap_256(eye.z)};
    const VistaSizes sz = vista_sizes(a);
    const std::vector<QuadtreeVistaNode> leaves = vista_leaves(out.origin, sz, a);
    out.leaves = static_cast<int>(leaves.size());
    const size_t cap = std::min(budget, kVistaMaxTriangles);
    // Only a reservation: a build at the full 40000 triangles needs 120000 vertices and grows the
    // list past it.
    out.vertices.reserve(std::min(3 * cap, kVistaMaxReserve));
    const auto h = [&](float x, float z) { return vista_height(map, sz, a, x, z); };
    // Appends while the list holds fewer than `cap` triangles; false once
    // the budget is reached, which ends the whole build.
    const auto emit_vista_tri = [&](const Vec3& p0, const Vec3& n0, const Vec3& c0, const Vec3& p1, const Vec3& n1,
                                    const Vec3& c1, const Vec3& p2, const Vec3& n2, const Vec3& c2) {
        if (out.vertices.size() / 3 >= cap) return false;
        out.vertices.push_back(make_gpu_vertex(p0, n0, c0, material, Vec3{}));
        out.vertices.push_back(make_gpu_vertex(p1, n1, c1, material, Vec3{}));
        out.vertices.push_back(make_gpu_vertex(p2, n2, c2, material, Vec3{}));
        return true;
    };
    // At least 4, so the sparse step is never zero, and at most 16, which bounds a leaf to 17 by
    // 17 corners.
    const int n = std::clamp(grid, 4, 16);
    const size_t side = static_cast<size_t>(n) + 1;
    LeafCorners lc;
    lc.h.resize(side * side), lc.n.resize(side * side), lc.c.resize(side * side);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    for (const QuadtreeVistaNode& leaf : leaves) {
        const float cell = leaf.size / static_cast<float>(n);
        const auto cx = [&](int k) { return leaf.x + cell * static_cast<float>(k); };
        const auto cz = [&](int l) { return leaf.z + cell * static_cast<float>(l); };
        // The sparse test: a leaf whose samples are all sea is skipped.
        const int q = std::max(n / 4, 1);
        float top = -1e30f;
        for (int l = 0; l <= n; l += q)
            for (int k = 0; k <= n; k += q) top = std::max(top, h(cx(k), cz(l)));
        // Each corner below takes five height evaluations, so an all-sea leaf is dropped before
        // that work. A grid of 10 is judged on 36 samples instead of 121 corners.
        if (top < kLeafAllSea_m) continue;
        const float kk = std::max(0.5f * cell, kMinNormalOffset_m);
        for (int l = 0; l <= n; ++l)
            for (int k = 0; k <= n; ++k) {
                const float x = cx(k), z = cz(l);
                const size_t i = static_cast<size_t>(l) * side + static_cast<size_t>(k);
                lc.h[i] = h(x, z);
                // Central differences of the height function itself, not of the triangles, so
                // equal-sized neighbouring leaves get matching normals along their shared edge.
                // The y part is above zero, so flat ground points straight up.
                lc.n[i] = normalize_or_zero(
                    Vec3{-(h(x + kk, z) - h(x - kk, z)), 2.0f * kk, -(h(x, z + kk) - h(x, z - kk))});
                lc.c[i] = vista_colour(lc.h[i], lc.n[i].y);
            }
        for (int l = 0; l < n; ++l)
            for (int k = 0; k < n; ++k) {
                const float x0 = cx(k), x1 = x0 + cell, z0 = cz(l), z1 = z0 + cell;
                const float mid = hypot_f(x0 + 0.5f * cell - out.origin.x, z0 + 0.5f * cell - out.origin.z);
                // Leaves are kept when they merely touch the ring, so the hole and the rim are cut
                // here, by the cell's centre.
                if (mid < kInnerHole_m || mid > sz.outer) continue;
                const size_t i00 = static_cast<size_t>(l) * side + static_cast<size_t>(k), i10 = i00 + 1,
                             i01 = i00 + side, i11 = i01 + 1;
                const float h00 = lc.h[i00], h10 = lc.h[i10], h01 = lc.h[i01], h11 = lc.h[i11];
                if (h00 < kCellAllSea_m && h10 < kCellAllSea_m && h01 < kCellAllSea_m && h11 < kCellAllSea_m) continue;
                const Vec3 p00{x0, h00, z0}, p10{x1, h10, z0}, p01{x0, h01, z1}, p11{x1, h11, z1};
                // Both triangles share the diagonal from p00 to p11 and wind the same way, so
                // their face normals point up. A full budget returns the mesh built so far, a
                // valid list of whole triangles.
                if (!emit_vista_tri(p00, lc.n[i00], lc.c[i00], p01, lc.n[i01], lc.c[i01], p11, lc.n[i11], lc.c[i11]) ||
                    !emit_vista_tri(p00, lc.n[i00], lc.c[i00], p11, lc.n[i11], lc.c[i11], p10, lc.n[i10], lc.c[i10]))
                    return out;
                // A skirt hangs from the leaf's first row down below the sea.
                if (l == 0 && (h00 > kSkirtShore_m || h11 > kSkirtShore_m) && h00 > kSkirtTopMin_m &&
                    h10 > kSkirtTopMin_m && x1 - x0 > 0.1f) {
                    // The skirt closes the leaf's low-z edge. Its normals point up, so it is
                    // shaded like level ground rather than a wall, and its colour darkens toward
                    // the foot.
                    const Vec3 f0{x0, kSkirtFoot_m, z0}, f1{x1, kSkirtFoot_m, z0};
                    if (!emit_vista_tri(p00, up, lc.c[i00], p10, up, lc.c[i10], f1, up, kSkirtFoot) ||
                        !emit_vista_tri(p00, up, lc.c[i00], f1, up, kSkirtFoot, f0, up, kSkirtFoot))
                        return out;
                }
            }
    }
    return out;
}

}  // namespace tw::procgen

namespace tw {

void MeshBatch::add_horizon_vista_ring() {
    using namespace procgen;
    if (!filter_accepts()) return;
    if (detail_tier < 1 || vertex_budget < kVistaMinVertexBudget) return;
    static std::array<std::vector<GpuVertex>, kVistaTierSlots> s_vista_tier_cache;
    // Tiers of 3 and more share the last slot. Slot 0 stays empty, because tier 0 has already
    // returned.
    const int slot = std::min(detail_tier, kVistaTierSlots - 1);
    std::vector<GpuVertex>& list = s_vista_tier_cache[static_cast<size_t>(slot)];
    if (list.empty()) {
        const VistaTierSettings t = vista_tier_settings(slot);
        const ContinentMacroMap map = generate_continent_macro_map(kVistaMapSeed);
        // The eye is fixed at world zero, so the mesh does not depend on the camera and one build
        // per slot serves later calls, whichever batch makes them.
        list = build_quadtree_horizon_vista(map, Vec3{}, kVistaMaterial, t.grid, t.budget_tris, kVistaPlayHalf_m).vertices;
    }
    // The append may add no range. Without this count the flag below would land on another
    // object's range, or back() would be called on an empty list.
    const size_t ranges_before = shadow_ranges.size();
    append_cached_range(list, {0.0f, kVistaRangeCentreY_m, 0.0f}, kVistaRangeRadius_m, false, false);
    // The ring lies past the camera's far plane: the view pass draws its
    // range first, with a far depth range of its own.
    if (shadow_ranges.size() > ranges_before) shadow_ranges.back().beyond_far = 1;
}

}  // namespace tw
