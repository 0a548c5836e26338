/*
 * Lays worn paving stones on the roads of the hub and the biome islands, on an offset grid of rows
 * and columns where the integer pair (i, j) alone fixes a stone's place and its random bits. The
 * site functions say whether a point is paved, how worn it is and how far it lies from the road's
 * middle, and the keep probability turns that into present or missing stones. RoadPaverBatch
 * gathers the stones around the camera, caches the ground samples per grid cell, and ends with one
 * instance array packed by mesh variant plus slices into it. The point query repeats the grid and
 * presence rules without the batch, so both must change together.
 */
#include "client/render/road_pavers.h"

#include "client/render/grass_tiles.h"
#include "client/render/ground_grid.h"
#include "shared/base/hashing.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kMinPavedHeight_m = 0.25f;
// For a unit normal, 0.8 allows a gradient of at most 0.75, a rise of 3 in 4.
constexpr float kMinPavedNormalY = 0.8f;
// Only the point query uses this limit; the batch still tests each stone's presence at low wear.
constexpr float kSolidPavingBelowWear = 0.34f;

float ss01(float v) { return smoothstep(0.0f, 1.0f, std::clamp(v, 0.0f, 1.0f)); }
// Floor, not truncation, so that negative z falls in the right row: half a row below zero is row
// -1, not row 0.
int row_of(float z) { return static_cast<int>(std::floor(z / kPaverRow_m)); }
float row_shift(int i) { return (i & 1) != 0 ? kPaverOddShift_m : 0.0f; }

// The low 16 bits over 65535 give a value from 0 to 1, both ends included.
float lattice(int ix, int iz) {
    const uint64_t v = detail::splitmix64_mix(u32_lattice_mul(ix, detail::kXxPrime1) ^ 0x7E1629A7ull ^ u32_lattice_mul(iz, detail::kXxPrime2));
    return static_cast<float>(v & 0xFFFFu) / 65535.0f;
}

float value_noise(float x, float z) {
    const float fx = std::floor(x), fz = std::floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    const float tx = smoothstep(0.0f, 1.0f, x - fx), tz = smoothstep(0.0f, 1.0f, z - fz);
    const float a = lattice(ix, iz) + (lattice(ix + 1, iz) - lattice(ix, iz)) * tx;
    const float b = lattice(ix, iz + 1) + (lattice(ix + 1, iz + 1) - lattice(ix, iz + 1)) * tx;
    return a + (b - a) * tz;
}

// Share of the half width, 0 at the middle and capped at 1 at the edge; the 0.5 floor keeps the
// division away from zero.
float lateral_of(const RoadPaverSite& s) { return std::min(std::fabs(s.lateral) / std::max(s.half_width, 0.5f), 1.0f); }

// Rotation of angle a about x times rotation of b about z, as a 3x3 matrix (rows).
std::array<std::array<float, 3>, 3> rot_xz(float a, float b) {
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // Rx(a) = [1 0 0; 0 ca -sa; 0 sa ca], Rz(b) = [cb -sb 0; sb cb 0; 0 0 1]
    return {{{cb, -sb, 0.0f}, {ca * sb, ca * cb, -sa}, {sa * sb, sa * cb, ca}}};
}

}  // namespace

RoadPaverSite evaluate_biome_island_road_paver_site(IslandBiome biome, float x, float z) {
    if (biome == IslandBiome::HomeFjord) return evaluate_starter_road_paver_site(x, z);
    const IslandBiomeConfig& row = island_biome_config(biome);
    const float z0 = row.trail_start_z, z1 = row.trail_end_z;
    RoadPaverSite s;
    // The round plaza is tested first, so it wins where the trail runs into it. Its wear is 0.1
    // out to 3.8 from the centre and rises to 0.35 at the rim, and its lateral is a radial
    // distance, never negative.
    const float d = std::hypot(x, z - (z1 - 12.0f));
    if (d <= 6.5f) {
        s.on_paving = 1;
        s.is_plaza = 1;
        s.wear = 0.1f + 0.25f * ss01((d - 3.8f) / 2.7f);
        s.lateral = d;
        s.half_width = 6.5f;
        s.heading = 0.0f;
        return s;
    }
    if (z >= z0 - 1.0f && z <= z1 - 10.0f) {
        // t runs from 0 at z1 to pi at z0, so the sine brings the winding centre line back to x =
        // 0 at both ends, and the clamp holds it there for the stretch before z0.
        const auto centre = [&](float zz) {
            const float t = std::clamp((z1 - zz) / (z1 - z0), 0.0f, 1.0f) * kPi;
            return 12.0f * std::sin(t) * std::sin(1.85f * t);
        };
        const float e = x - centre(z);
        if (std::fabs(e) <= 2.25f) {
            s.on_paving = 1;
            const float span = std::max((z1 - 12.0f) - z0, 1.0f);
            // Wear grows away from the plaza: 0.22 at z1 - 12, and 0.92 at z0 where the clamped
            // ratio reaches 1.
            s.wear = 0.22f + 0.7f * std::pow(std::clamp(((z1 - 12.0f) - z) / span, 0.0f, 1.0f), 0.85f);
            s.lateral = e;
            s.half_width = 2.25f;
            // The direction of the centre line for a step of -1 in z; a straight stretch gives
            // atan2(0, -1), which is pi, facing -z.
            s.heading = std::atan2(centre(z - 1.0f) - centre(z), -1.0f);
            return s;
        }
    }
    return RoadPaverSite{};
}

// Chance that a stone is still there, from wear w and lateral share u. The three pieces join
// without a jump: 0.84 at w = 0.45 and 0.36 at 0.78, and halfway between, at 0.615, it is 0.60.
// Change one piece and its neighbour must follow.
float road_paver_keep_probability(float x, float z, float w, float u) {
    w = std::clamp(w, 0.0f, 1.0f);
    float p;
    if (w <= 0.45f) p = 0.985f - 0.145f * (w / 0.45f) * (w / 0.45f);
    else if (w <= 0.78f) p = 0.84f - 0.48f * (w - 0.45f) / 0.33f;
    else p = 0.36f - 0.27f * std::clamp((w - 0.78f) / 0.18f, 0.0f, 1.0f);
    // Smooth noise shifts the chance by up to 0.21 either way, so worn stretches lose stones in
    // patches rather than evenly; it fades in from w = 0.25 to 0.70.
    if (w > 0.25f) p += ss01((w - 0.25f) / 0.45f) * (value_noise(0.46f * x + 11.3f, 0.46f * z - 7.9f) - 0.5f) * 0.42f;
    // Stones near the road's edge go first, and more so with wear.
    p -= 0.58f * ss01((u - 0.58f) / 0.44f) * ss01((w - 0.2f) / 0.55f);
    return std::clamp(p, 0.03f, 0.99f);
}

// The bits are shared out: 0 to 15 decide presence, 16 to 23 the shift in x and 24 to 31 the shift
// in z. A new use of the presence bits would be tied to which stones survive.
uint32_t road_stone_hash(int i, int j) {
    return static_cast<uint32_t>(detail::splitmix64_mix(u32_lattice_mul(i, detail::kXxPrime2) ^ 0x7E1625EEDull ^ u32_lattice_mul(j, detail::kXxPrime1)));
}
float road_stone_z(int i) { return (static_cast<float>(i) + 0.5f) * kPaverRow_m; }
float road_stone_x(int i, int j) { return row_shift(i) + (static_cast<float>(j) + 0.5f) * kPaverColumn_m; }

// build_around_camera writes out the same comparison because it needs the hash again for
// placement; a change to one must be made in the other.
bool road_stone_present(int i, int j, float wear, float lateral) {
    const float keep = road_paver_keep_probability(road_stone_x(i, j), road_stone_z(i), wear, lateral);
    return static_cast<float>(road_stone_hash(i, j) & 0xFFFFu) / 65535.0f < keep;
}

bool is_point_covered_by_3d_road_stone(float x, float z, float w) {
    if (!world_point_in_reach({x, 0.0f, z})) return false;
    const RoadPaverSite site = evaluate_starter_road_paver_site(x, z);
    if (site.on_paving == 0) return false;
    const float e = w >= 0.0f ? std::clamp(w, 0.0f, 1.0f) : site.wear;
    if (e < kSolidPavingBelowWear) return true;
    const int i = row_of(z);
    // The row's shift comes off before dividing, the inverse of road_stone_x; otherwise odd rows
    // would pick the wrong column.
    const int j = static_cast<int>(std::floor((x - row_shift(i)) / kPaverColumn_m));
    if (!road_stone_present(i, j, e, lateral_of(site))) return false;
    const float D = 0.94f - 0.22f * e;
    return std::fabs(x - road_stone_x(i, j)) <= 0.33f * D + 0.03f && std::fabs(z - road_stone_z(i)) <= 0.26f * D + 0.03f;
}

void RoadPaverBatch::empty_lists() {
    for (auto& v : variants_) v.clear();
    packed_.clear();
    slices_.clear();
}

// Returns the cached ground sample for a stone, evaluating it on a miss. Arena, seed and biome are
// not part of the stored key, so the caller must reset the cache when they change. The reference
// holds only until a later call reuses the slot.
const RoadPaverBatch::CachedPaverCell& RoadPaverBatch::cell(int i, int j, ArenaId arena, uint64_t w, IslandBiome biome) {
    // A torus of rows and columns: every stone of the widest circle has a
    // cell of its own, so a moving camera evaluates only the stones it uncovers.
    const size_t index = (static_cast<size_t>(static_cast<uint32_t>(i) & (kPaverCacheSide - 1)) * kPaverCacheSide) |
                         (static_cast<uint32_t>(j) & (kPaverCacheSide - 1));
    // Masking the unsigned value also wraps negative indices, which needs a side that is a power
    // of two. Stones a whole side apart share a slot, so the stored i and j must be compared.
    CachedPaverCell& c = cells_[index];
    if (c.valid != 0 && c.i == i && c.j == j) return c;
    c = CachedPaverCell{};
    ++cell_evaluations_;
    c.i = i;
    c.j = j;
    // Set before the early return, so that stones off the paving are cached too and not evaluated
    // on each build.
    c.valid = 1;
    const float x = road_stone_x(i, j), z = road_stone_z(i);
    const bool hub = arena == ArenaId::GraveyardHub;
    c.site = hub ? evaluate_starter_road_paver_site(x, z) : evaluate_biome_island_road_paver_site(biome, x, z);
    if (c.site.on_paving == 0) return c;
    const auto h = [&](float u, float v) { return rendered_ground_height(arena, w, biome, u, v); };
    c.height = h(x, z);
    // Central differences: up has to stay twice the step, or the slope comes out scaled.
    const float step = hub ? 1.0f : 0.85f, up = hub ? 2.0f : 1.7f;
    c.normal = normalize_or_zero({h(x - step, z) - h(x + step, z), up, h(x, z - step) - h(x, z + step)});
    c.paved = c.height >= kMinPavedHeight_m && c.normal.y >= kMinPavedNormalY ? 1 : 0;
    return c;
}

void RoadPaverBatch::build_around_camera(ArenaId arena, uint64_t seed, IslandBiome biome, const Vec3& camera,
                                         const Vec3& forward_in, float cone_cos, GraphicsTier tier, bool vr_mode,
                                         float wear_override) {
    // 1. Only the hub and the islands pave, from tier 1 and never in VR.
    if (tier == GraphicsTier::Low || static_cast<int>(tier) > 3 || vr_mode || !world_point_in_reach(camera) ||
        (arena != ArenaId::GraveyardHub && arena != ArenaId::BiomeIsland)) {
        if (valid_ || !packed_.empty()) empty_lists();
        // Forces a fresh build the next time the conditions allow paving.
        valid_ = false;
        return;
    }
    // 2. Keep the last result while nothing that matters moved.
    const Vec3 fwd = length(forward_in) > 1e-6f ? forward_in / length(forward_in) : Vec3{0, 0, -1};
    const uint64_t w = grass_world_seed(arena, seed, biome);
    // last_ is written only by a build, so slow movement adds up against the last built view until
    // it passes a limit. The 0.999 allows a turn of about 2.6 degrees.
    if (valid_ && last_.arena == arena && last_.seed == w && last_.biome == biome && last_.tier == tier && !vr_mode &&
        std::fabs(last_.wear - wear_override) < 1e-4f && length(camera - last_.camera) < 0.35f &&
        dot(fwd, last_.forward) > 0.999f && std::fabs(cone_cos - last_.cone_cos) < 0.005f)
        return;
    // 3. A fresh build.
    empty_lists();
    if (cells_.size() != static_cast<size_t>(kPaverCellCache) || cells_arena_ != arena || cells_seed_ != w ||
        cells_biome_ != biome) {
        cells_.assign(kPaverCellCache, CachedPaverCell{});
        cells_arena_ = arena, cells_seed_ = w, cells_biome_ = biome;
    }
    last_ = {arena, w, biome, tier, vr_mode, wear_override, camera, fwd, cone_cos};
    valid_ = true;
    ++rebuilds_;
    // 4. The stones within R.
    const bool wide = tier != GraphicsTier::Balanced;
    const float R = wide ? 28.0f : 20.0f;
    // The larger count equals kPaverGpuInstances in render_pipeline.h; keep the two in step.
    const size_t max_stones = wide ? 1800 : 950;
    const float F0 = std::max(R - 4.0f, 8.0f);
    candidates_.clear();
    candidates_.reserve(max_stones + 512);
    const int i0 = row_of(camera.z - R) - 2, i1 = row_of(camera.z + R) + 2;
    for (int i = i0; i <= i1; ++i) {
        const float sz = road_stone_z(i);
        const int j0 = static_cast<int>(std::floor((camera.x - R - row_shift(i)) / kPaverColumn_m)) - 2;
        const int j1 = static_cast<int>(std::floor((camera.x + R - row_shift(i)) / kPaverColumn_m)) + 2;
        for (int j = j0; j <= j1; ++j) {
            const float sx = road_stone_x(i, j);
            // A flat distance test first, so corner stones of the square never reach the cache.
            if ((sx - camera.x) * (sx - camera.x) + (sz - camera.z) * (sz - camera.z) > R * R) continue;
            // 5-6. The cell and the stone's presence.
            const CachedPaverCell& c = cell(i, j, arena, w, biome);
            if (c.paved == 0) continue;
            const float e = wear_override >= 0.0f ? std::clamp(wear_override, 0.0f, 1.0f) : std::clamp(c.site.wear, 0.0f, 1.0f);
            const uint32_t s = road_stone_hash(i, j);
            if (static_cast<float>(s & 0xFFFFu) / 65535.0f >= road_paver_keep_probability(sx, sz, e, lateral_of(c.site)))
                continue;
            // 7. Placement.
            const float J = 0.012f + 0.063f * e;
            const float r1 = static_cast<float>((s >> 16) & 0xFFu) / 255.0f - 0.5f;
            const float r2 = static_cast<float>(s >> 24) / 255.0f - 0.5f;
            const Vec3 n = c.normal;
            const float x1 = sx + r1 * J, z1 = sz + r2 * J;
            const float ny = std::max(n.y, 0.8f);
            // Follows the tangent plane so the shifted stone stays on the slope: with normal
            // (-0.6, 0.8, 0), a shift of 0.03 in x lifts it by 0.0225.
            const float y1 = c.height - (x1 - sx) * n.x / ny - (z1 - sz) * n.z / ny;
            if (y1 < kMinPavedHeight_m) continue;
            const Vec3 d{x1 - camera.x, y1 - camera.y, z1 - camera.z};
            const float dl = length(d);
            // This distance includes height, so a raised camera sees a smaller circle: 10 above
            // the ground with R = 20, it reaches about 17.3.
            if (dl > R) continue;
            // Stones within 4 are kept whatever the view direction. Beyond that the 1.15 is slack
            // for stone size and for the small camera moves that do not rebuild.
            if (dl > 4.0f && dot(fwd, d) + 1.15f < dl * cone_cos) continue;
            // 8. Shape.
            const uint32_t H = static_cast<uint32_t>(
                detail::splitmix64_mix(u32_lattice_mul(11 * i + 5, detail::kXxPrime2) ^ 0x9E3779B9ull ^ u32_lattice_mul(7 * j + 13, detail::kXxPrime1)));
            const float b1 = static_cast<float>(H & 0xFFu) / 255.0f - 0.5f;
            const float b2 = static_cast<float>((H >> 8) & 0xFFu) / 255.0f - 0.5f;
            // Runs from 0 at F0 to 1 at R. Toward the rim stones sink, flatten to 0.28 of their
            // height and lose most of their tilt, which softens their appearing and vanishing as
            // the camera moves.
            const float G = ss01((dl - F0) / (R - F0));
            float t0 = 0.0f, sink = 0.0f;
            // Wheel-rut strength: none below wear 0.16, full from 0.36 to 0.68, gone again by
            // 0.92.
            const float g = ss01((e - 0.16f) / 0.2f) * (1.0f - ss01((e - 0.68f) / 0.24f));
            if (c.site.is_plaza == 0 && g > 0.01f) {
                const float q = std::fabs(c.site.lateral) - 0.72f;
                const float K = std::exp(-q * q / 0.1024f);
                t0 = (c.site.lateral < 0.0f ? -1.0f : 1.0f) * g * (-0.14f * q * K);
                sink = g * K * -0.021f;
            }
            const float y2 = y1 + sink - 0.02f * e * e - 0.056f * G;
            uint8_t variant;
            // Variants 0 to 3 for low wear, 2 to 6 for middling and 4 to 7 for heavy, overlapping
            // so the change is gradual. The result indexes variants_ directly and must stay below
            // kPaverVariants.
            if (e < 0.25f) variant = static_cast<uint8_t>((H >> 16) & 3u);
            else if (e < 0.62f) variant = static_cast<uint8_t>(((H >> 18) % 5u) + 2u);
            else variant = static_cast<uint8_t>(((H >> 16) & 3u) + 4u);
            const float psi = b1 * (0.5f * e + 0.05f) + c.site.heading;
            // X, the normal and Z form a right-handed frame, with Z along the heading laid onto
            // the slope.
            Vec3 X = cross(n, Vec3{std::sin(psi), 0.0f, std::cos(psi)});
            X = length_sq(X) < 1e-5f ? Vec3{1, 0, 0} : X / length(X);
            const Vec3 Z = normalize_or_zero(cross(X, n));
            const float fade = 1.0f - 0.75f * G;
            const auto L = rot_xz(fade * b2 * (0.145f * e + 0.015f), fade * (r1 * (0.135f * e + 0.015f) + t0));
            const float scale[3] = {(0.94f + 0.12f * (b1 + 0.5f)) * (1.02f - 0.22f * e), (0.95f + 0.23f * e) * (1.0f - 0.72f * G),
                                    (0.94f + 0.12f * (b2 + 0.5f)) * (1.02f - 0.22f * e)};
            const Vec3 F[3] = {X, n, Z};  // the frame's columns
            const float k = 0.9f + 0.2f * static_cast<float>(H >> 24) / 255.0f;
            Candidate cand;
            cand.dist_sq = dl * dl;
            cand.variant = variant;
            float* rows[3] = {cand.instance.m0, cand.instance.m1, cand.instance.m2};
            const float t[3] = {x1, y2, z1};
            for (int r = 0; r < 3; ++r) {
                for (int col = 0; col < 3; ++col) {
                    // (F L)[r][col] = sum_m F[m][r] L[m][col]
                    const float fr[3] = {r == 0 ? F[0].x : r == 1 ? F[0].y : F[0].z, r == 0 ? F[1].x : r == 1 ? F[1].y : F[1].z,
                                         r == 0 ? F[2].x : r == 1 ? F[2].y : F[2].z};
                    // Scale multiplies whole columns, so it acts along the stone's own axes before
                    // tilt and heading turn it.
                    rows[r][col] = (fr[0] * L[0][static_cast<size_t>(col)] + fr[1] * L[1][static_cast<size_t>(col)] +
                                    fr[2] * L[2][static_cast<size_t>(col)]) *
                                   scale[col];
                }
                rows[r][3] = t[r];
            }
            const bool plaza = c.site.is_plaza != 0;
            cand.instance.tint[0] = 1.01f * k * (plaza ? 1.03f : 1.0f);
            cand.instance.tint[1] = 0.99f * k * (plaza ? 1.02f : 1.0f);
            cand.instance.tint[2] = 0.96f * k;
            cand.instance.tint[3] = e;
            candidates_.push_back(cand);
        }
    }
    // 9. The nearest within the tier's count.
    if (candidates_.size() > max_stones) {
        // Partitions without sorting: the first max_stones entries are the nearest, in no set
        // order, which is enough before the resize.
        std::nth_element(candidates_.begin(), candidates_.begin() + static_cast<ptrdiff_t>(max_stones), candidates_.end(),
                         [](const Candidate& a, const Candidate& b) { return a.dist_sq < b.dist_sq; });
        candidates_.resize(max_stones);
    }
    // 10. Per variant, then packed.
    for (const Candidate& c : candidates_) variants_[c.variant].push_back(c.instance);
    for (int v = 0; v < kPaverVariants; ++v) {
        const auto& list = variants_[static_cast<size_t>(v)];
        if (list.empty()) continue;
        // The slice is recorded before the insert, while packed_.size() is still its first index.
        // Lists of 3, 0 and 5 stones give slices (0, 0, 3) and (2, 3, 5).
        slices_.push_back({static_cast<uint8_t>(v), static_cast<uint32_t>(packed_.size()), static_cast<uint32_t>(list.size())});
        packed_.insert(packed_.end(), list.begin(), list.end());
    }
}

}  // namespace tw
