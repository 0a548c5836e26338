// The ship pass after physics: bodies read back into the ship records, then
// the world imposed on them (pool walls, piers, islands, waterfalls, safe
// water, harbour defences, ship against ship), and the corrected pose
// written back into the bodies.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/naval/coastal_collision.h"
#include "server/sim/naval/naval_rules.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr float kPitchLimit_rad = 0.32f;
constexpr float kRollLimit_rad = 0.35f;
constexpr float kOceanBound_m = 12000.0f;
constexpr float kCollPoolHalfX_m = 24.0f;
constexpr float kCollPoolHalfZ_m = 14.0f;
// Capping the hull's reach one metre short of the pool's half size on each axis leaves at least 1
// m of travel either side of the centre, so the low wall limit stays below the high one even for a
// hull longer than the pool.
constexpr float kCollPoolExtentCapX_m = 23.0f;
constexpr float kCollPoolExtentCapZ_m = 13.0f;
constexpr float kCollPoolWallSkin_m = 0.35f;
// The speed into a wall is reversed and cut to a quarter: 4 m/s towards it becomes 1 m/s away from
// it.
constexpr float kCollPoolBounce = -0.25f;
constexpr float kCollPoolFloorDock_m = -1.6f;
constexpr float kCollPoolFloorDockFlooded_m = -1.52f;
constexpr float kCollPoolFloor_m = 2.68f;
constexpr uint8_t kCollPoolDockFloodByte = 15;
// Squared lengths, compared with dot products to avoid a square root: 1e-8 stands for 0.1 mm of
// movement, and kVelChangedSq for 1 mm/s. Smaller differences count as rounding and are not
// written back.
constexpr float kMovedSq = 1e-8f;
constexpr float kTurned_rad = 1e-5f;
constexpr float kVelChangedSq = 1e-6f;

// Ramming.
constexpr float kRamGap_m = 1.6f;
constexpr float kRamSpeed = 4.5f;
// At a relative speed of 10 the ship struck takes 20 + 24 = 44 and the striker 12 + 14 = 26. A
// bow-on hit multiplies these by 1.45, to 63.8 and 37.7.
constexpr float kRamStruckBase = 20.0f;
constexpr float kRamStruckPerSpeed = 2.4f;
constexpr float kRamStrikerBase = 12.0f;
constexpr float kRamStrikerPerSpeed = 1.4f;
constexpr float kRamBowFactor = 1.45f;
// Cosine of about 49 degrees: a ship whose bow points within that angle of the other counts as
// ramming bow-on.
constexpr float kRamBowCos = 0.65f;
constexpr float kRamMomentum = 0.45f;

// Harbour defences.
constexpr uint32_t kDefenceEveryTicks = 60;
constexpr float kDefenceDockReach_m = 58.0f;
constexpr float kDefenceHarbourReach_m = 112.0f;
constexpr float kDefenceHarbourZ_m = 78.5f;
constexpr float kDefenceDamage = 28.0f;
constexpr float kDefenceRise_m = 3.0f;
constexpr float kDefenceSwimmerDamage = 22.0f;
constexpr float kDefenceSwimmerRise_m = 1.5f;
constexpr uint8_t kDefenceSwimmerByte = 1;   // the event's byte: 0 a ship, 1 a swimmer
constexpr float kDefenceSwimmerShatterForce = 5.5f;

// Waterfalls and the great whales.
constexpr float kDousedRise_m = 2.5f;
constexpr float kDouseReach_m = 25.0f;       // every deck cell lies within this of the deck origin
constexpr uint8_t kDousedBucketCharges = 2;
constexpr float kWhalePushMinRadius_m = 1.8f;

// Safe water round a biome island's dock.
constexpr float kDockSafeReach_m = 18.0f;

// Arenas whose places protect ships; in every other the pass clears the flag,
// whatever the ship brought with it from safe water.
bool coll_place_can_protect(ArenaId a) {
    // ship_protected_by_place falls back to the flag itself in other arenas, so without this gate
    // an old flag would keep renewing itself.
    return a == ArenaId::GraveyardHub || a == ArenaId::BiomeIsland || a == ArenaId::OpenOcean;
}

// Plunder aboard: a crew member carrying crates, or crates stowed from a
// carried load. Such a ship is never spared a ramming.
bool coll_plunder_aboard(const ArenaSim& sim, const ShipState& n) {
    if ((n.flags & shipf::kFlagCarriedCargo) != 0) return true;
    for (const ArenaSim::CombatantSlot& c : sim.slots) {
        if (c.active == 1 && c.state.parent_ship_id == n.ship_id && cf::carried_cargo(c.state) != 0) return true;
    }
    return false;
}

// Height is left out, so the rise and fall of a hull on the water does not change which reaches it
// is within.
float coll_hdist(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// Corrects only the record; the caller carries the result into the body. It runs twice per tick,
// before and after ship against ship, because the push between two hulls can drive one of them
// back into a wall or a shore.
void ArenaSim::keep_ship_off_coast(ShipSlot& s, bool last_pass) {
    ShipState& n = s.net;
    if (naval::is_sinking(n)) return;
    const ShipHullSpec& spec = ship_hull_spec(n.hull_class);
    // The last pass keeps the colosseum's two brigs in the pool wherever they drifted.
    const bool brig_of_pool =
        last_pass && n.ship_id != 0 && (n.ship_id == colosseum.red_brig_id || n.ship_id == colosseum.blue_brig_id);
    // The pool branch returns before the island code, so a ship in the basin meets the pool's
    // walls and floor and nothing else of the coast.
    if (arena == ArenaId::GraveyardHub &&
        (brig_of_pool || naval::in_ellipse(n.pos, naval::kColosseumBasinHalfX_m, naval::kColosseumBasinHalfZ_m))) {
        // The turned hull's box is projected onto the world axes. A hull of half length 12 and
        // half width 3 at yaw 0 reaches 3.35 in x and 12.35 in z, skin included, which leaves its
        // centre 20.65 m and 1.65 m of travel from the middle of the pool.
        const float sy = std::fabs(sin_f(n.yaw));
        const float cy = std::fabs(cos_f(n.yaw));
        const float ex = kCollPoolHalfX_m - std::min(sy * spec.half_length + cy * spec.half_width + kCollPoolWallSkin_m, kCollPoolExtentCapX_m);
        const float ez = kCollPoolHalfZ_m - std::min(cy * spec.half_length + sy * spec.half_width + kCollPoolWallSkin_m, kCollPoolExtentCapZ_m);
        // Only a velocity still heading into the wall is turned round; a ship already on its way
        // out keeps its speed.
        auto wall = [](float& p, float& v, float lo, float hi) {
            if (p < lo) {
                p = lo;
                if (v < 0.0f) v *= kCollPoolBounce;
            } else if (p > hi) {
                p = hi;
                if (v > 0.0f) v *= kCollPoolBounce;
            }
        };
        wall(n.pos.x, n.vel.x, naval::kColosseumX_m - ex, naval::kColosseumX_m + ex);
        wall(n.pos.z, n.vel.z, naval::kColosseumZ_m - ez, naval::kColosseumZ_m + ez);
        const bool slip =
            n.hull_class == static_cast<uint8_t>(ShipHullClass::BroadsideBrig) && naval::in_colosseum_dock_slip(n.pos);
        // The slip lets a brig sit far lower than the rest of the pool does. A flood level of
        // exactly 15 still counts as dry there.
        const float floor = slip ? (colosseum.flood_level > kCollPoolDockFloodByte ? kCollPoolFloorDockFlooded_m : kCollPoolFloorDock_m)
                                 : kCollPoolFloor_m;
        // A lower limit only: a ship above it floats freely, and one lifted to it loses its
        // downward speed but keeps any upward speed.
        if (n.pos.y < floor) {
            n.pos.y = floor;
            if (n.vel.y < 0.0f) n.vel.y = 0.0f;
        }
        return;
    }
    if (arena == ArenaId::OpenOcean) {
        int32_t pa = 0, pb = 0;
        const bool pinned = naval::owner_chart_pin(chart_pins, n.owner_id, pa, pb);
        collide_ship_with_islands(n, shipf::yaw_rate(n), pinned, pa, pb);
        // Clamped after the island collision, so the sea's edge has the last word on position.
        // Velocity is left as it is.
        n.pos.x = clampf(n.pos.x, -kOceanBound_m, kOceanBound_m);
        n.pos.z = clampf(n.pos.z, -kOceanBound_m, kOceanBound_m);
        return;
    }
    // The biome is asked for only in the biome island arena; elsewhere the coast is that of
    // HomeFjord.
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? active_island_biome() : IslandBiome::HomeFjord;
    collide_ship_with_coastal_island(n, arena, biome, world_seed());
}

// 3. The great whales of a sea arena push the hull (a sphere of its half
// beam, at least 1.8 m) out of their bodies.
void ArenaSim::push_ship_out_of_great_whales(ShipState& n) {
    const bool pool = arena == ArenaId::GraveyardHub &&
                      naval::in_ellipse(n.pos, naval::kColosseumBasinHalfX_m, naval::kColosseumBasinHalfZ_m);
    if (pool || !(arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland ||
                  arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland))
        return;
    const bool island = arena == ArenaId::BiomeIsland;
    // The whales are placed for this very tick, taking sixty ticks to the second, and gathered in
    // a member list that serves as scratch space. The list is emptied below, so the next ship
    // starts without this one's whales.
    procgen::evaluate_great_whales(arena, island ? active_island_biome() : IslandBiome::HomeFjord,
                                   island ? world_seed() : kHubWorldSeed, static_cast<float>(tick) / 60.0f, n.pos,
                                   static_cast<GraphicsTier>(3), false, mover_whales_, nullptr, nullptr, false);
    if (!mover_whales_.empty())
        procgen::collide_sphere_against_great_whales(
            n.pos, std::max(ship_hull_spec(n.hull_class).half_width, kWhalePushMinRadius_m), mover_whales_, &n.vel);
    mover_whales_.clear();
}

// 4. Under a waterfall a ship's fires go out and its crew are soaked.
void ArenaSim::douse_ship_under_waterfall(ShipState& n) {
    const IslandBiome biome = arena == ArenaId::BiomeIsland ? active_island_biome() : IslandBiome::HomeFjord;
    if (!is_ship_in_any_waterfall_curtain(n, arena, biome, world_seed())) return;
    // Read before the levels are zeroed. This also limits the event to the tick on which something
    // was burning, although a ship may lie under the curtain for many ticks.
    const bool burning = shipf::fire_level(n) != 0 || shipf::burning_cells(n) != 0;
    shipf::fire_level(n) = 0;
    shipf::burning_cells(n) = 0;
    // The centre is the deck's own origin, since the ship's id makes this a ship-local area, not a
    // place in the world.
    fire.douse_area(Vec3{}, kDouseReach_m, n.ship_id, tick);
    for (CombatantSlot& c : slots) {
        if (c.active != 1 || c.state.parent_ship_id != n.ship_id) continue;
        c.burn = 0;
        // Taking the larger value means a bucket holding more than two charges loses nothing.
        c.bucket_charges = std::max(c.bucket_charges, kDousedBucketCharges);
    }
    if (burning) emit(CombatEventKind::FireDoused, 0, n.ship_id, n.pos + Vec3{0.0f, kDousedRise_m, 0.0f}, 0, 1.0f, "");
}

// Judges the place alone. The outlaw mark and plunder aboard are weighed by the callers, each by
// its own rule.
bool ArenaSim::ship_protected_by_place(const ShipState& n) const {
    switch (arena) {
        // The whole hub is safe water except the colosseum basin, where ships are meant to fight.
        case ArenaId::GraveyardHub: return !naval::in_ellipse(n.pos, naval::kColosseumBasinHalfX_m, naval::kColosseumBasinHalfZ_m);
        case ArenaId::BiomeIsland: {
            const IslandBiome b = active_island_biome();
            // On this biome the whole island protects; on the others only the water within 18 m of
            // the dock does.
            if (b == IslandBiome::HomeFjord) return true;
            return coll_hdist(n.pos, Vec3{0.0f, 0.0f, biome_island_dock_z(b)}) <= kDockSafeReach_m;
        }
        case ArenaId::OpenOcean: return is_in_ocean_safe_zone(n.pos, naval::kOceanSeed);
        default: return (n.flags & shipf::kFlagProtected) != 0;
    }
}

// The first loop settles each ship against the world, then ships are settled against each other,
// and the last loop writes the final poses. The order matters: the defences need the safe-water
// flags of this tick, and ramming needs positions already clear of the coast.
void ArenaSim::sync_ocean_ships_post_step() {
    for (ShipSlot& s : ships) {
        if (!s.body || !phys::body_is_valid(s.body)) continue;
        ShipState& n = s.net;
        // 1. Read the body back.
        const Transform xf = phys::body_get_transform(s.body);
        n.pos = xf.pos;
        n.vel = phys::body_get_linear_velocity(s.body);
        // A hull points along its local -z, so yaw 0 looks down -z and a bow along -x reads as a
        // yaw of a quarter turn, matching what ship_rotation builds.
        const Vec3 bow = xf.rot.rotate(Vec3{0.0f, 0.0f, -1.0f});
        const Vec3 side = xf.rot.rotate(Vec3{1.0f, 0.0f, 0.0f});
        n.yaw = wrap_angle(atan2_f(-bow.x, -bow.z));
        // The inner clamp keeps rounding such as 1.0000001 from making the arcsine NaN. The outer
        // one holds the recorded pitch to about 18 degrees, as the next line holds roll to about
        // 20.
        n.pitch = clampf(asin_f(clampf(bow.y, -1.0f, 1.0f)), -kPitchLimit_rad, kPitchLimit_rad);
        n.roll = clampf(asin_f(clampf(side.y, -1.0f, 1.0f)), -kRollLimit_rad, kRollLimit_rad);
        // Snapshots taken before the corrections, so that only what the passes below change
        // triggers a write to the body.
        const Vec3 pos0 = n.pos;
        const Vec3 vel0 = n.vel;
        const float yaw0 = n.yaw;
        // 2-4. Coast, whales, waterfalls.
        keep_ship_off_coast(s, false);
        push_ship_out_of_great_whales(n);
        douse_ship_under_waterfall(n);
        // 5. Write back a moved or turned ship.
        const Vec3 d = n.pos - pos0;
        if (dot(d, d) > kMovedSq || std::fabs(n.yaw - yaw0) > kTurned_rad) {
            phys::body_set_transform(s.body, n.pos, naval::ship_rotation(n.yaw, n.pitch, n.roll));
            Vec3 w = phys::body_get_angular_velocity(s.body);
            // Only the turn about the vertical comes from the record; the body keeps its own
            // pitching and rolling rates.
            w.y = shipf::yaw_rate(n);
            phys::body_set_angular_velocity(s.body, w);
        }
        const Vec3 dv = n.vel - vel0;
        if (dot(dv, dv) > kVelChangedSq) phys::body_set_linear_velocity(s.body, n.vel);
        // 6. Safe water, for a crew that bears no outlaw mark.
        if (shipf::outlaw_crew(n) == 0 && coll_place_can_protect(arena) && ship_protected_by_place(n)) {
            n.flags |= shipf::kFlagProtected;
        } else {
            // Cleared anew each tick, so protection ends as soon as a ship leaves safe water or
            // its crew is marked.
            n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagProtected);
        }
    }
    // By the sixty ticks to a second used for the whales, this is one salvo a second.
    if (arena == ArenaId::OpenOcean && tick % kDefenceEveryTicks == 0) fire_harbour_defences();
    collide_ships_with_ships();
    for (ShipSlot& s : ships) {
        // Stands before the body check so that a ship without a valid body is still kept off walls
        // and shores.
        keep_ship_off_coast(s, true);
        if (!s.body || !phys::body_is_valid(s.body)) continue;
        // Written without the thresholds used above, because ramming may have moved any hull and
        // the clamped pitch and roll must reach the body too.
        phys::body_set_transform(s.body, s.net.pos, naval::ship_rotation(s.net.yaw, s.net.pitch, s.net.roll));
        phys::body_set_linear_velocity(s.body, s.net.vel);
        s.last_sync_pos = s.net.pos;
        s.last_sync_yaw = s.net.yaw;
    }
}

void ArenaSim::fire_harbour_defences() {
    const ChartedSeaIslands& isles = charted_sea_islands(naval::kOceanSeed);
    for (size_t i = 0; i < ships.size(); ++i) {
        ShipState& n = ships[i].net;
        if (naval::is_sinking(n)) continue;
        // Plunder carried aboard marks the ship for good (the outlaw law alone clears it).
        if (shipf::outlaw_crew(n) == 0) {
            // Crates still in a crew member's hands set the mark. Stowing them afterwards does not
            // lift it.
            for (const CombatantSlot& c : slots) {
                if (c.active == 1 && cf::carried_cargo(c.state) != 0 && c.state.parent_ship_id == n.ship_id) {
                    shipf::outlaw_crew(n) = 1;
                    break;
                }
            }
        }
        if (shipf::outlaw_crew(n) == 0) continue;
        // The home harbour is covered to 112 m and each charted island's dock to 58 m.
        bool near = coll_hdist(n.pos, Vec3{0.0f, 0.0f, kDefenceHarbourZ_m}) <= kDefenceHarbourReach_m;
        for (const SeaIsland& isle : isles) near = near || coll_hdist(n.pos, isle.dock) <= kDefenceDockReach_m;
        if (!near) continue;
        // A ship marked just above may still bear the flag from the safe-water step, and
        // ignite_ship_fire would refuse to burn it while the flag stands.
        n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagProtected);
        emit(CombatEventKind::LighthouseArtillery, 0, n.ship_id, n.pos + Vec3{0.0f, kDefenceRise_m, 0.0f}, 0,
             kDefenceDamage, "");
        // Attacker 0, so no ship is credited. The call may sink the ship, but sink_ship leaves its
        // slot in the list, so the loop's index stays good.
        damage_ship_hull(n.ship_id, kDefenceDamage, 0);
    }
    // A swimmer carrying plunder through safe waters is shelled too.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& c = slots[static_cast<size_t>(i)];
        if (c.active != 1 || cf::carried_cargo(c.state) == 0 || c.state.parent_ship_id != 0) continue;
        if (sf::phase(c.state) == sf::kPhaseDead) continue;
        // Copied, so the event and the shattering use the place where the shell struck whatever
        // the calls between do to the state.
        const Vec3 at = c.state.pos;
        if (!is_in_ocean_safe_zone(at, naval::kOceanSeed)) continue;
        interrupt_active_channels(i, 0, at);
        // Stops at zero, the value tested below: 30 hp falls to 8 on the first shell and to 0 on
        // the second, which shatters the swimmer.
        c.state.hp = std::max(c.state.hp - kDefenceSwimmerDamage, 0.0f);
        emit(CombatEventKind::LighthouseArtillery, 0, c.state.entity_id, at + Vec3{0.0f, kDefenceSwimmerRise_m, 0.0f},
             kDefenceSwimmerByte, kDefenceSwimmerDamage, "");
        if (c.state.hp <= 0.0f) shatter_skeleton(i, at, Vec3{0.0f, 1.0f, 0.0f}, kDefenceSwimmerShatterForce);
    }
}

void ArenaSim::collide_ships_with_ships() {
    for (size_t i = 0; i < ships.size(); ++i) {
        // Each pair is met once. Pushes take effect at once, so a later pair sees the positions an
        // earlier pair left.
        for (size_t j = i + 1; j < ships.size(); ++j) {
            ShipState& a = ships[i].net;
            ShipState& b = ships[j].net;
            // Tested per pair and not once per ship, since an earlier pair in this same pass may
            // have sunk one of them.
            if (naval::is_sinking(a) || naval::is_sinking(b)) continue;
            // Hulls are treated as circles of their half beam plus a margin. With half widths 2.5
            // and 3 the gap is 7.1 m, and at a distance of 6.1 m each ship is moved 0.5 m.
            const float gap = ship_hull_spec(a.hull_class).half_width + ship_hull_spec(b.hull_class).half_width + kRamGap_m;
            const float dx = b.pos.x - a.pos.x;
            const float dz = b.pos.z - a.pos.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            // Written as a negation so that a NaN distance also skips the pair; the speed test
            // below does the same.
            if (!(d < gap)) continue;
            // Ships at the same spot have no direction between them, so the x axis stands in and
            // the division by zero is avoided.
            const Vec3 nrm = d <= 1e-4f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{dx / d, 0.0f, dz / d};
            const float push = (gap - d) * 0.5f;
            a.pos = a.pos - nrm * push;
            b.pos = b.pos + nrm * push;
            const bool spared_a = ship_protected_by_place(a) && !coll_plunder_aboard(*this, a);
            const bool spared_b = ship_protected_by_place(b) && !coll_plunder_aboard(*this, b);
            // One spared ship calls off the blows for both. They have been pushed apart by then,
            // since safe water does not let hulls overlap.
            if (spared_a || spared_b) continue;
            const Vec3 rel = a.vel - b.vel;
            const float g = length(rel);
            if (!(g > kRamSpeed)) continue;
            const uint64_t id_a = a.ship_id;
            const uint64_t id_b = b.ship_id;
            const float to_b = kRamStruckBase + kRamStruckPerSpeed * g;
            const float to_a = kRamStrikerBase + kRamStrikerPerSpeed * g;
            // The normal runs from a to b, so a's bow on b gives a positive product and b's bow on
            // a a negative one, hence the opposite signs in the two tests.
            const float hit_b = dot(naval::bow_of(a.yaw), nrm) > kRamBowCos ? to_b * kRamBowFactor : to_b;
            const float hit_a = dot(naval::bow_of(b.yaw), nrm) < -kRamBowCos ? to_a * kRamBowFactor : to_a;
            // The blows first: a hull they sink throws its crew overboard with
            // the motion it had when struck. Then the hulls trade momentum.
            damage_ship_hull(id_b, hit_b, id_a);
            damage_ship_hull(id_a, hit_a, id_b);
            // Uses the speed measured before the blows. At 10 each ship's velocity changes by 4.5
            // along the normal, away from the other.
            a.vel = a.vel - nrm * (kRamMomentum * g);
            b.vel = b.vel + nrm * (kRamMomentum * g);
        }
    }
}

}  // namespace tw
