// Interim template meshes (see interim_template_meshes.h).
#include "client/interim/render/interim_template_meshes.h"

#include <cmath>

namespace tw {
namespace {

// An indexed box of four vertices per face, material value 1.
void indexed_box(std::vector<GpuVertex>& v, std::vector<uint32_t>& idx, Vec3 half, Vec3 col) {
    static constexpr float kN[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : kN) {
        const Vec3 N{n[0], n[1], n[2]};
        // U must not be parallel to N, or the cross product would vanish; the top and bottom faces
        // therefore use x and the others y.
        const Vec3 U = std::fabs(N.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 W = cross(N, U);
        // Indices are offset by the vertices already present, so several boxes can share one pair
        // of arrays.
        const uint32_t base = static_cast<uint32_t>(v.size());
        for (int k = 0; k < 4; ++k) {
            // The corners run round the face as (-,-), (+,-), (+,+), (-,+), which lets 0-1-2 and
            // 0-2-3 cover it.
            const float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sw = k >= 2 ? 1.0f : -1.0f;
            // N, U and W lie on separate axes, so each sum is 1 or -1 before the half size scales
            // it.
            const Vec3 p{(N.x + su * U.x + sw * W.x) * half.x, (N.y + su * U.y + sw * W.y) * half.y,
                         (N.z + su * U.z + sw * W.z) * half.z};
            GpuVertex g{};
            g.pos[0] = p.x, g.pos[1] = p.y, g.pos[2] = p.z;
            g.normal[0] = N.x, g.normal[1] = N.y, g.normal[2] = N.z;
            g.col[0] = col.x, g.col[1] = col.y, g.col[2] = col.z, g.col[3] = 1.0f;
            g.local_pos[0] = p.x, g.local_pos[1] = p.y, g.local_pos[2] = p.z;
            v.push_back(g);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + i);
        // Both windings, so the box shows whatever the face order.
        for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) idx.push_back(base + i);
    }
}

}  // namespace

void build_interim_template_meshes(InterimTemplateMeshes& m) {
    // Starts from empty arrays, so a second call rebuilds the meshes and does not append to them.
    m = InterimTemplateMeshes{};
    for (int k = 0; k < kPaverTemplates; ++k) {
        const uint32_t first = static_cast<uint32_t>(m.paver_indices.size());
        // Each variant is 0.02 smaller in half width and half depth; variant 7 has half sizes 0.16
        // by 0.09.
        const float g = 0.02f * static_cast<float>(k);
        indexed_box(m.paver_verts, m.paver_indices, {0.3f - g, 0.07f, 0.23f - g}, {0.1f, 0.09f, 0.085f});
        // A range is a first index and a count: 72 per box, from six faces of four triangles.
        m.paver_ranges.push_back({first, static_cast<uint32_t>(m.paver_indices.size()) - first});
    }
    indexed_box(m.underwater_verts, m.underwater_indices, {0.08f, 1.5f, 0.08f}, {0.2f, 0.5f, 0.2f});
    m.underwater_ranges.push_back({0, static_cast<uint32_t>(m.underwater_indices.size())});
    // The fish follows the stalk in the same arrays, so its range starts at index 72.
    const uint32_t fish = static_cast<uint32_t>(m.underwater_indices.size());
    indexed_box(m.underwater_verts, m.underwater_indices, {0.06f, 0.1f, 0.2f}, {0.8f, 0.6f, 0.2f});
    m.underwater_ranges.push_back({fish, static_cast<uint32_t>(m.underwater_indices.size()) - fish});
}

}  // namespace tw
