// Interim form of the naval subsystem's deck fire and the parts of its ship
// step that shot leaves behind (replaced when ships are built): a deck fire
// lit at a ship-local point, the pending yaw kick applied once, leaks that
// drain the hull, and the fire grid burning its cells down.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"

namespace tw {

namespace {
constexpr uint8_t kShipSafeZoneBit = 1u << 0;
// No deck fire starts in rain this heavy.
constexpr float kShipFireRainRefusal = 0.72f;
constexpr uint8_t kShipFireStart = 18;
constexpr uint8_t kShipFireMax = 100;
// A deck's fire cells lie within this half-width and half-length, whatever the hull.
constexpr float kDeckCellHalfX_m = 2.35f;
constexpr float kDeckCellHalfZ_m = 6.0f;
// Hull points a leak lets in per second.
constexpr float kLeakDrain_hp_per_s = 1.4f;
}  // namespace

bool ArenaSim::ignite_ship_fire(uint64_t ship_id, const Vec3& local, uint64_t igniter, uint64_t player) {
    ShipSlot* ship = find_ship(ship_id);
    if (ship == nullptr || !std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) return false;
    if (fire.weather >= kShipFireRainRefusal || (ship->state_flags & kShipSafeZoneBit) != 0) return false;
    const int16_t cx = fire_cell_of(std::clamp(local.x, -kDeckCellHalfX_m, kDeckCellHalfX_m));
    const int16_t cz = fire_cell_of(std::clamp(local.z, -kDeckCellHalfZ_m, kDeckCellHalfZ_m));
    if (!fire.ignite_cell_direct(cx, cz, ship_id, FireFuelKind::ShipDeck, local.y, tick, fire.weather, false, -1,
                                 igniter, player))
        return false;
    ship->fire_level = std::min(std::max(ship->fire_level, kShipFireStart), kShipFireMax);
    emit(CombatEventKind::FireIgnited, igniter, ship_id, ship_world_transform(ship->net).transform_point(local), 2,
         1.0f, "");
    return true;
}

void ArenaSim::step_ocean_ships() {
    for (ShipSlot& s : ships) {
        if (s.yaw_kick != 0.0f) {
            if (std::isfinite(s.yaw_kick)) s.net.yaw = wrap_angle(s.net.yaw + s.yaw_kick);
            s.yaw_kick = 0.0f;
        }
        if (s.leak_count == 0 || (s.net.flags & kShipFlagSinking) != 0 || s.sink_level != 0) continue;
        s.net.hull_hp = std::max(0.0f, s.net.hull_hp - kLeakDrain_hp_per_s * static_cast<float>(s.leak_count) * kRegionDt);
        if (s.net.hull_hp <= 0.0f) s.net.flags |= kShipFlagSinking;
    }
}

void ArenaSim::step_fire_and_regrowth() { fire.step_cells(tick, kRegionDt); }

}  // namespace tw
