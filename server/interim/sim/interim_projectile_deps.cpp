// Interim forms of the projectile pass's neighbours; see the header.
#include "server/interim/sim/interim_projectile_deps.h"

#include <algorithm>
#include <cmath>

namespace tw::interim {

namespace {
// Adds slicks to the region's list, oldest first, dropping the front one at the cap. Each new id
// follows that of the last slick in the list.
constexpr size_t kMaxSlicks = 24;
}  // namespace


void spawn_surface_slick(ArenaSim& sim, uint8_t kind, const Vec3& point, float radius, const Vec3& dir,
                         float strength) {
    if (kind == 0 || kind >= kSlickKindCount) return;
    if (sim.surface_slicks.size() >= kMaxSlicks) sim.surface_slicks.erase(sim.surface_slicks.begin());
    SurfaceSlickNet s;
    s.id = static_cast<uint16_t>(sim.surface_slicks.empty() ? 1 : sim.surface_slicks.back().id + 1);
    s.kind = kind;
    s.center = point;
    s.radius = clampf(radius, 1.0f, 6.0f);
    // Only the horizontal part of the direction counts, scaled to unit length. A vertical or zero
    // direction would divide by nearly nothing, so it spreads along +z.
    const float h = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    s.spread_dir[0] = h > 1e-6f ? dir.x / h : 0.0f;
    s.spread_dir[1] = h > 1e-6f ? dir.z / h : 1.0f;
    s.strength = clamp01(strength);
    sim.surface_slicks.push_back(s);
}



}  // namespace tw::interim
