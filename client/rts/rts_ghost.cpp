/*
 * Copies a building's vertices into the world batch as a pulsing tinted shape; the fit test runs
 * before the first append, so a refusal leaves `target` untouched.
 */
#include "client/rts/rts_ghost.h"

#include <algorithm>
#include <cmath>

namespace tw::rts {

Vec3 placement_ghost_tint(bool valid, float time) {
    // The sine swings this between 0.76 and 1.0, so the ghost dims but never goes dark.
    const float pulse = kGhostPulseBase + kGhostPulseAmplitude * std::sin(kGhostPulseRate * time);
    return (valid ? kGhostValidTint : kGhostInvalidTint) * pulse;
}

bool append_placement_ghost(const std::vector<GpuVertex>& emitted, std::vector<GpuVertex>& target, int vertex_limit,
                            bool valid, float time) {
    if (vertex_limit > 0 &&
        target.size() + emitted.size() + kGhostHeadroomVertices > static_cast<size_t>(vertex_limit))
        return false;
    const Vec3 tint = placement_ghost_tint(valid, time);
    target.reserve(target.size() + emitted.size());
    for (const GpuVertex& v : emitted) {
        GpuVertex g = v;
        const float luma = 0.299f * v.col[0] + 0.587f * v.col[1] + 0.114f * v.col[2];
        // Keeps some of the building's own shading under the tint: black gives 0.38, white 1.0.
        const float shade = std::clamp(0.62f * luma + 0.38f, kGhostShadeMin, kGhostShadeMax);
        g.col[0] = tint.x * shade;
        g.col[1] = tint.y * shade;
        g.col[2] = tint.z * shade;
        g.col[3] = kGhostMaterial;
        target.push_back(g);
    }
    return true;
}

}  // namespace tw::rts
