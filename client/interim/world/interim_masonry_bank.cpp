// Interim masonry stone bank (see interim_masonry_bank.h).
#include "client/interim/world/interim_masonry_bank.h"

#include "shared/base/hashing.h"

#include <cmath>

namespace tw::procgen {
namespace {

constexpr int kMasonryGrid = 4;  // quads per cube face side

// Maps the top 24 bits of a hash to 0 up to but not including 1; a float holds 24 bits exactly, so
// the result never rounds up to 1.
float masonry_unit(uint64_t h) { return static_cast<float>(h >> 40) / 16777216.0f; }

// A cube face grid pushed towards a rounded block: the point on the unit
// cube scaled so that its 6-norm is 1 (rounder for cobbles and crags),
// jittered per variant.
ProcRockMesh masonry_interim_stone(int kind, uint64_t seed) {
    ProcRockMesh m;
    // A higher power stays closer to the cube. The corner (1, 1, 1) is divided by the cube root of
    // 3, about 1.44, at power 3, but only by about 1.17 at power 7.
    const float power = kind == 2 ? 3.0f : (kind == 3 ? 2.5f : 7.0f);
    const float jitter = kind == 3 ? 0.12f : (kind == 2 ? 0.06f : 0.03f);
    static constexpr int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    static constexpr float kSigns[6] = {1, -1, 1, -1, 1, -1};
    for (int f = 0; f < 6; ++f) {
        // Each face adds its own 25 vertices, so its indices must be offset by the vertices
        // already stored. A stone ends with 150 vertices and 192 triangles.
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int j = 0; j <= kMasonryGrid; ++j)
            for (int i = 0; i <= kMasonryGrid; ++i) {
                float c[3];
                c[kAxes[f][0]] = -1.0f + 2.0f * static_cast<float>(i) / kMasonryGrid;
                c[kAxes[f][1]] = -1.0f + 2.0f * static_cast<float>(j) / kMasonryGrid;
                c[kAxes[f][2]] = kSigns[f];
                const float norm = std::pow(std::pow(std::fabs(c[0]), power) + std::pow(std::fabs(c[1]), power) +
                                                std::pow(std::fabs(c[2]), power),
                                            1.0f / power);
                // The same corner gets the same jitter on every face that shares it.
                const uint64_t key = static_cast<uint64_t>((c[0] + 2.0f) * 64.0f) * 73856093u ^
                                     static_cast<uint64_t>((c[1] + 2.0f) * 64.0f) * 19349663u ^
                                     static_cast<uint64_t>((c[2] + 2.0f) * 64.0f) * 83492791u;
                // The jitter only pulls inwards and the norm is at least 1, so the stone stays
                // within the unit cube and a caller's half extents bound it.
                const float r = 1.0f - jitter * masonry_unit(detail::splitmix64_mix(seed ^ key));
                ProcRockVertex v;
                v.position = Vec3{c[0], c[1], c[2]} * (r / norm);
                // Edge: the corner-ness of the cube point; cavity the other way.
                const float a = std::fabs(c[0]) * std::fabs(c[1]) + std::fabs(c[1]) * std::fabs(c[2]) +
                                std::fabs(c[0]) * std::fabs(c[2]);
                // The sum is 0 at a face centre, 1 at the middle of a cube edge and 3 at a corner,
                // so wear starts past the edge middle and reaches 1 at the corner.
                v.edge = clampf((a - 1.0f) * 0.5f, 0.0f, 1.0f);
                v.ao = clampf(0.7f + 0.3f * r + 0.1f * v.edge, 0.16f, 1.0f);
                m.vertices.push_back(v);
            }
        const uint32_t row = kMasonryGrid + 1;
        for (uint32_t j = 0; j < kMasonryGrid; ++j)
            for (uint32_t i = 0; i < kMasonryGrid; ++i) {
                const uint32_t a = base + j * row + i, b = a + 1, c = a + row, d = c + 1;
                const Vec3 n = cross(m.vertices[b].position - m.vertices[a].position,
                                     m.vertices[c].position - m.vertices[a].position);
                // The block surrounds the origin, so a corner's own position serves as the outward
                // direction for the test.
                const Vec3 mid = m.vertices[a].position;
                // Keep the winding counter-clockwise seen from outside.
                if (dot(n, mid) >= 0.0f) {
                    for (uint32_t k : {a, b, d, a, d, c}) m.indices.push_back(k);
                } else {
                    for (uint32_t k : {a, d, b, a, c, d}) m.indices.push_back(k);
                }
            }
    }
    // Smooth normals from the faces.
    for (ProcRockVertex& v : m.vertices) v.normal = Vec3{};
    // The cross product is left unnormalised, so larger triangles weigh more. Faces share no
    // vertices, so shading is smooth within a face and can crease along the cube's edges.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        ProcRockVertex& a = m.vertices[m.indices[t]];
        ProcRockVertex& b = m.vertices[m.indices[t + 1]];
        ProcRockVertex& c = m.vertices[m.indices[t + 2]];
        const Vec3 n = cross(b.position - a.position, c.position - a.position);
        a.normal += n, b.normal += n, c.normal += n;
    }
    for (ProcRockVertex& v : m.vertices) {
        v.normal = normalize_or_zero(v.normal);
        // A normalised vector has squared length near 1 or exactly 0, so this catches normals that
        // cancelled out and uses the direction from the centre.
        if (length_sq(v.normal) < 0.5f) v.normal = normalize_or_zero(v.position);
    }
    return m;
}

}  // namespace

MasonryStoneBank::MasonryStoneBank(uint64_t seed) {
    // Each mesh gets its own step of the seed sequence, 1 to 24: kind 2, variant 3 uses step 16.
    // The same seed therefore rebuilds the same bank.
    for (int i = 0; i < kMasonryKinds; ++i)
        for (int v = 0; v < kMasonryVariants; ++v)
            meshes[static_cast<size_t>(i)][static_cast<size_t>(v)] =
                masonry_interim_stone(i, detail::splitmix64_mix(seed + static_cast<uint64_t>(i * kMasonryVariants + v + 1) * detail::kSplitmix64Gamma));
}

const MasonryStoneBank& MasonryStoneBank::instance() {
    // A function-local static is initialised once even with several threads calling; the first
    // caller waits while all the meshes are built.
    static const MasonryStoneBank s_bank(kMasonryBankSeed);
    return s_bank;
}

}  // namespace tw::procgen
