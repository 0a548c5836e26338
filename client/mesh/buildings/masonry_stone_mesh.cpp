// Masonry stones of the batch: a stone of the procedural bank, scaled,
// placed and coloured by wear and moss.
#include "client/mesh/batch/mesh_batch.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr uint32_t kMasonryHashMul = 0x9E3779B1u;
constexpr uint32_t kMasonryHashAdd = 0x85EBCA6Bu;
// Floor for the stone's half extents, since normals are divided by them: a half height of 0
// becomes 0.1 mm.
constexpr float kMasonryMinHalf_m = 1e-4f;
constexpr float kMasonryMossCap = 1.5f;
constexpr float kMasonryMossMax = 0.92f;
constexpr float kRockBandLow = 25.5f, kRockBandHigh = 37.5f;

// The cubic 3u² − 2u³ of u = (t − a)/(b − a) clamped to 0..1 (the span
// rounded to a float first).
float masonry_smoothstep(float a, float b, float t) {
    const float u = clampf((t - a) / (b - a), 0.0f, 1.0f);
    return 3.0f * u * u - 2.0f * u * u * u;
}

// The moss amount of one vertex (world position p, world normal n, cavity L).
float masonry_moss(float moss, const Vec3& p, const Vec3& n, float L) {
    // Written as negated tests so that NaN also gives no moss. Sides and undersides, with n.y at
    // or below 0.04, stay bare.
    if (!(moss > 1e-4f) || !(n.y > 0.04f)) return 0.0f;
    // The second term lets moss onto steeper faces, but only in cavities: at n.y 0.35 the first
    // term is 0, and L 0.16 still gives about 0.31, while L 1 gives nothing.
    const float k = clampf(masonry_smoothstep(0.35f, 0.84f, n.y) + masonry_smoothstep(0.08f, 0.42f, n.y) * (1.0f - L) * 0.42f,
                           0.0f, 1.0f);
    if (!(k > 1e-4f)) return 0.0f;
    const float wave = clampf(0.71f + 0.19f * sin_f(0.67f * p.y + 1.13f * p.x + 0.89f * p.z) +
                                  0.1f * cos_f(1.53f * p.y + 2.47f * p.x - 2.11f * p.z),
                              0.42f, 1.0f);
    // Moss thins with world height between 0.5 m and 9.5 m: the factor falls from 1.38 through
    // 1.19 at 5 m to 1.
    const float u = clampf((std::max(p.y, 0.0f) - 0.5f) / 9.0f, 0.0f, 1.0f);
    const float height = u * u * (3.0f - 2.0f * u);
    const float m = std::min(moss, kMasonryMossCap) * wave * ((1.0f - L) * 0.68f + 0.76f) * ((1.0f - height) * 0.38f + 1.0f) * k;
    return clampf(m, 0.0f, kMasonryMossMax);
}

}  // namespace

int masonry_variant_of(uint32_t variant_seed) {
    // Unsigned arithmetic wraps, so a seed keeps its variant; the shift mixes high bits into the
    // low ones before the remainder.
    uint32_t h = variant_seed * kMasonryHashMul + kMasonryHashAdd;
    h ^= h >> 15;
    return static_cast<int>(h % procgen::kMasonryVariants);
}

// Expands the indexed bank mesh into one batch vertex per index, because wear and moss are worked
// out from the placed position and normal.
void MeshBatch::add_masonry_stone(procgen::MasonryStoneKind kind, const Transform& xf, const Vec3& half_extents,
                                  const Vec3& tint, uint32_t variant_seed, float moss, float material_band) {
    if (!filter_accepts()) return;
    const int k = std::min(static_cast<int>(kind), procgen::kMasonryKinds - 1);
    const procgen::ProcRockMesh& mesh =
        procgen::MasonryStoneBank::instance().meshes[static_cast<size_t>(k)][static_cast<size_t>(masonry_variant_of(variant_seed))];
    if (mesh.vertices.empty() || mesh.indices.size() < 3) return;
    reserve_more(mesh.indices.size());
    const Vec3 s{std::max(half_extents.x, kMasonryMinHalf_m), std::max(half_extents.y, kMasonryMinHalf_m),
                 std::max(half_extents.z, kMasonryMinHalf_m)};
    const bool rock_band = material_band >= kRockBandLow && material_band < kRockBandHigh;
    for (uint32_t index : mesh.indices) {
        if (index >= mesh.vertices.size()) continue;
        const procgen::ProcRockVertex& rv = mesh.vertices[index];
        const Vec3 p = xf.transform_point({s.x * rv.position.x, s.y * rv.position.y, s.z * rv.position.z});
        // Normals take the inverse of the scale to stay perpendicular to stretched faces: with s =
        // (2, 1, 1), (1, 1, 0) turns towards (0.5, 1, 0).
        Vec3 n = normalize_or_zero(Vec3{rv.normal.x / s.x, rv.normal.y / s.y, rv.normal.z / s.z});
        n = normalize_or_zero(xf.transform_vector(n));
        if (length_sq(n) < 1e-6f) n = {0.0f, 1.0f, 0.0f};
        const float L = clampf(rv.ao, 0.16f, 1.0f);
        const float m = masonry_moss(moss, p, n, L);
        Vec3 rgb = tint;
        const float w = rv.edge * 0.45f;
        // Worn edges brighten: with edge 1 the weight is 0.45, so a red of 0.5 becomes about
        // 0.544.
        rgb += (rgb * 1.15f + Vec3{0.022f, 0.021f, 0.018f} - rgb) * w;
        if (m > 1e-4f) {
            const Vec3 lo{0.13f, 0.23f, 0.10f}, hi{0.23f, 0.35f, 0.15f};
            const Vec3 target = lo + (hi - lo) * L;
            rgb += (target - rgb) * m * 0.82f;
        }
        GpuVertex v{};
        v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        // The fourth channel carries two values in one: band 26 with L 0.5 is stored as 26.5.
        v.col[0] = rgb.x, v.col[1] = rgb.y, v.col[2] = rgb.z, v.col[3] = material_band + L;
        if (rock_band) {
            // In the rock band local_pos holds wear, moss and a constant instead of a position.
            v.local_pos[0] = rv.edge, v.local_pos[1] = m, v.local_pos[2] = 0.74f;
        } else {
            // Like every primitive: the object's own frame while one is set.
            const Vec3 local = object_frame_active == 1 ? object_frame.transform_point(p) : p;
            v.local_pos[0] = local.x, v.local_pos[1] = local.y, v.local_pos[2] = local.z;
        }
        track_bounds(p);
        vertices.push_back(v);
    }
}

}  // namespace tw
