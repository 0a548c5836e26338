// Interim forms of the projectile pass's neighbours; see the header.
#include "server/interim/sim/interim_projectile_deps.h"

#include <algorithm>
#include <cmath>

namespace tw::interim {

namespace {
constexpr size_t kMaxSlicks = 24;
constexpr uint8_t kShipSunk = 1u << 2;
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
    const float h = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    s.spread_dir[0] = h > 1e-6f ? dir.x / h : 0.0f;
    s.spread_dir[1] = h > 1e-6f ? dir.z / h : 1.0f;
    s.strength = clamp01(strength);
    sim.surface_slicks.push_back(s);
}

bool damage_ship_hull(ArenaSim& sim, uint64_t ship_id, float damage, uint64_t attacker_ship) {
    ArenaSim::ShipSlot* ship = sim.find_ship(ship_id);
    if (ship == nullptr || (ship->net.flags & kShipSunk) != 0 || ship->sink_level != 0) return false;
    if (!std::isfinite(damage) || damage <= 0.0f) return false;
    ship->net.hull_hp = std::max(0.0f, ship->net.hull_hp - damage);
    sim.emit(CombatEventKind::RamImpact, attacker_ship, ship_id, ship->net.pos, 0, damage, "");
    if (ship->net.hull_hp <= 0.0f) ship->net.flags |= kShipSunk;
    return true;
}


}  // namespace tw::interim
