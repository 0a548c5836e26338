// Lighting fires: a flame held to tar, grass or the whale belly's powder,
// and a gust that fans what already burns.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/world/fire_lighting.h"

namespace tw {

namespace {

// Tar catches from a flame this far beyond its rim (horizontally) and this high.
constexpr float kTarCatchReach_m = 1.4f;
constexpr float kTarCatchHeight_m = 2.4f;
// A lit slick burns on no longer than this.
constexpr float kLitTarLife_s = 8.0f;
// The whale belly's powder barrels catch from a flame within this reach.
constexpr float kBellyPowderReach_m = 3.6f;
// A gust fans flames this far around where it leaves the caster.
constexpr float kGustFanRadius_m = 8.0f;

bool barrier_covers(const void* ctx, float x, float z, float margin) {
    const auto& barriers = *static_cast<const std::vector<ArenaSim::TempBarrierSlot>*>(ctx);
    for (const ArenaSim::TempBarrierSlot& b : barriers) {
        if (b.removed != 0 || b.net.kind != 0) continue;
        if (std::fabs(x - b.net.pos.x) <= b.net.half_extents.x + margin &&
            std::fabs(z - b.net.pos.z) <= b.net.half_extents.z + margin)
            return true;
    }
    return false;
}

}  // namespace

FireContext fire_context(const ArenaSim& sim, uint64_t player_id) {
    FireContext c;
    c.biome = sim.active_island_biome();
    c.seed = sim.world_seed();
    if (sim.arena == ArenaId::GuildFortress) {
        // The fortress burns only under siege, and never by its own guild's hand.
        c.allowed = sim.fortress.siege_active != 0;
        if (c.allowed && player_id != 0 && sim.fortress.guild_id != 0) {
            for (const ArenaSim::CombatantSlot& s : sim.slots)
                if (s.active == 1 && s.state.player_id == player_id) {
                    if (s.state.guild_id == sim.fortress.guild_id) c.allowed = false;
                    break;
                }
        }
    }
    return c;
}

FireBarrierTest fire_barriers(const ArenaSim& sim) { return FireBarrierTest{&sim.barriers, &barrier_covers}; }

FireLocation fire_location(const ArenaSim& sim) {
    FireLocation at;
    at.arena = sim.arena;
    at.biome = sim.active_island_biome();
    at.seed = sim.world_seed();
    at.obstacles = &sim.island_obstacles;
    at.barriers = fire_barriers(sim);
    return at;
}

bool light_tar_slick(ArenaSim& sim, SurfaceSlickNet& slick, uint64_t igniter, uint64_t player) {
    slick.ignited = 1;
    slick.lifetime_s = std::min(slick.lifetime_s, kLitTarLife_s);
    return sim.ignite_tar_patch_at(slick.center, slick.radius, igniter, player);
}

bool ArenaSim::ignite_fire_at(const Vec3& point, uint64_t igniter, uint64_t player, bool force) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    const FireContext c = fire_context(*this, player);
    if (arena == ArenaId::WhaleBelly && whale_belly.state != 0) {
        if (length(point - kWhaleBellyPowderBarrelLPos) <= kBellyPowderReach_m ||
            length(point - kWhaleBellyPowderBarrelRPos) <= kBellyPowderReach_m) {
            // The powder burning is the delve's reaction, started once.
            whale_belly.powder_lit = 1;
            if (whale_belly.arm_reaction())
                emit(CombatEventKind::FireBurst, igniter, 0, point, 1, kWhaleBellyReaction_s, "");
            emit(CombatEventKind::FireIgnited, igniter, 0, point, 0, 1.0f, "");
            return true;
        }
    }
    bool lit = false;
    for (SurfaceSlickNet& s : surface_slicks) {
        if (s.kind != 2 || s.ignited != 0) continue;
        const float h = std::hypot(s.center.x - point.x, s.center.z - point.z);
        if (h > s.radius + kTarCatchReach_m || std::fabs(s.center.y - point.y) > kTarCatchHeight_m) continue;
        light_tar_slick(*this, s, igniter, player);
        lit = true;
    }
    // A building part at the point, else the structures and the ground
    // under it, where the arena lets this player set fires. A forced flame
    // (a contraption's) sets a building alight in the wet as well.
    if (ignite_building_part_at(point, igniter, player, force)) {
        emit(CombatEventKind::FireIgnited, igniter, 0, point, 0, 1.0f, "");
        return true;
    }
    if (c.allowed && fire.ignite_world_point(fire_location(*this), point, tick, fire.weather, igniter, player,
                                             false, true)) {
        emit(CombatEventKind::FireIgnited, igniter, 0, point, 0, 1.0f, "");
        return true;
    }
    return lit;
}

int fan_flames_from_gust(ArenaSim& sim, uint64_t caster_id, uint64_t player, const Vec3& origin, const Vec3& dir) {
    const FireContext c = fire_context(sim, player);
    if (!c.allowed) return 0;
    const int n = sim.fire.fan_flames_with_wind(fire_location(sim), origin, dir, kGustFanRadius_m, sim.tick,
                                                sim.fire.weather, caster_id, player, c.allowed);
    if (n >= 1) sim.emit(CombatEventKind::FireIgnited, caster_id, 0, origin + dir * 3.0f, 0, static_cast<float>(n), "");
    return n;
}

bool quench_ship_fire(ArenaSim& sim, ArenaSim::ShipSlot& ship, uint64_t actor, const Vec3& at) {
    if (shipf::fire_level(ship.net) == 0) return false;
    shipf::fire_level(ship.net) = shipf::fire_level(ship.net) < kShipFireQuench + 1 ? 0 : static_cast<uint8_t>(shipf::fire_level(ship.net) - kShipFireQuench);
    sim.emit(CombatEventKind::FireDoused, actor, ship.net.ship_id, at, 1, 1.0f, "");
    return true;
}

}  // namespace tw
