// Blows that land on the world rather than a skeleton: building parts, a
// broadside brig's touch-holes, the starter mine's collapse and the island
// crimes the outlaw law reads.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/world/destructible_buildings.h"
#include "server/sim/world/building_hit_test.h"
#include "shared/collision/building_layout.h"
#include "shared/collision/building_wings.h"

namespace tw {

namespace {

// Resolves blows on structures in two stages: find the one part or touch-hole that was reached,
// then decide whether the blow may change it. For buildings, the nearest part across all
// candidates is chosen first, and permission, gate, material and damage rules then lead to a part
// loss, a whole removal or a refusal. The mine breach is a single sequence that opens the tunnel,
// wakes bats, may spawn mobs and queues an event. Crimes are queued through a throttle per
// offender, which the building path uses when a visitor razes something on a personal island.
constexpr float kGateHalfWidthM = 2.25f;
constexpr float kCrimeThrottleS = 12.0f;

// Touch-holes of the broadside brig's six cannons, ship frame (x, z) at 0.42 m.
constexpr float kTouchholeY_m = 0.42f;
constexpr float kTouchholeXZ_m[6][2] = {{-2.18f, -4.2f}, {-2.18f, 0.0f}, {-2.18f, 4.2f},
                                        {2.18f, -4.2f},  {2.18f, 0.0f},  {2.18f, 4.2f}};
constexpr float kTouchholeReach2 = 2.4025f;   // 1.55 m squared
constexpr uint8_t kFuseTicks = 60;

// The record's material byte selects the rule: 0 timber, 1 cut stone, 2
// underground (never struck).
uint8_t building_state(const DestructibleBuildingNet& b) { return b.material > 2 ? 0 : b.material; }

// Each slot owns two bits of the word, giving levels 0 to 3 for slots 0 to 15. A word of 13
// (binary 1101) reads as level 1 in slot 0 and level 3 in slot 1. A higher slot would shift past
// the word.
uint8_t part_level(uint32_t word, int slot) { return static_cast<uint8_t>((word >> (2u * slot)) & 3u); }

// Levels a biting blow removes (1-3).
uint8_t levels_removed(float damage, bool explosive, bool soft) {
    // Heavy or explosive damage takes all three levels whatever the material, so the softness
    // tests below matter only under 95.
    if (damage >= 95.0f || explosive) return 3;
    // Soft parts give way earlier: 50 damage removes two levels here but only one from a hard
    // part, whose second level starts at 52.
    if (soft) return damage >= 68.0f ? 3 : (damage >= 46.0f ? 2 : 1);
    return damage >= 52.0f ? 2 : 1;
}

}  // namespace

Vec3 starter_mine_face(ArenaId arena) {
    return arena == ArenaId::GuildFortress ? Vec3{11.5f, 4.2f, -11.0f} : Vec3{-11.0f, 3.5f, -7.5f};
}

// Returns true only when a part or the whole building was changed by the calls at the end; a blow
// that merely rings off stone returns false even though it emits an impact.
bool ArenaSim::damage_building_at_point(const Vec3& point, float damage, bool crushing, bool breaker,
                                        bool explosive, bool incendiary, uint64_t attacker_entity_id,
                                        uint64_t attacker_player_id) {
    // The negated comparison turns away NaN damage as well as zero and negative values.
    if (!(damage > 0.0f) || building_nets.empty()) return false;
    const float m = explosive ? 2.25f : 1.35f;

    int best = -1;
    int best_slot = -1;
    float best_d2 = 1e9f;
    uint32_t best_levels = 0;
    bool best_flammable = false;
    for (size_t i = 0; i < building_nets.size(); ++i) {
        const DestructibleBuildingNet& b = building_nets[i];
        if (building_state(b) == 2) continue;
        // A cheap box test that spares the layout solve for distant buildings. The longer half
        // extent is used on both axes because yaw is not considered here: half extents of 2 and 6
        // give 11 m each way.
        const float e = std::max(b.half_extents.x, b.half_extents.z) + 5.0f;
        if (std::fabs(point.x - b.position.x) > e || std::fabs(point.z - b.position.z) > e) continue;
        const procgen::BuildingSpec spec = region_building_spec(*this, b);
        const procgen::GeneratedBuildingLayout layout = procgen::solve_building_layout(spec);
        // The solved bounds are widened by the blow's margin sideways, and by more above than
        // below.
        if (point.x < layout.bounds_min.x - m || point.x > layout.bounds_max.x + m ||
            point.z < layout.bounds_min.z - m || point.z > layout.bounds_max.z + m ||
            point.y < layout.bounds_min.y - 0.9f || point.y > layout.bounds_max.y + 1.85f)
            continue;
        const int slot = procgen::hit_test_building_part_slot(spec, point, b.position, b.yaw);
        // Part levels are packed for 16 slots, so an index outside 0 to 15 has no level to read.
        if (slot < 0 || slot > 15) continue;
        const Vec3 c = procgen::building_part_world_center(spec, static_cast<uint8_t>(slot), b.position, b.yaw);
        const float dx = point.x - c.x, dy = point.y - c.y, dz = point.z - c.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // All buildings are compared, so where two stand close the nearer part centre wins, not
        // the first in the list; on an exact tie the earlier one stays. The levels and
        // flammability are kept with the winner to avoid solving it again.
        if (d2 < best_d2) {
            best_d2 = d2;
            best = static_cast<int>(i);
            best_slot = slot;
            best_levels = spec.damage.part_levels;
            best_flammable = is_building_slot_flammable(b, spec, static_cast<uint8_t>(slot));
        }
    }
    if (best < 0) return false;
    // A copy, not a reference: the gate damage below can change the list, and the copy's id is
    // what finds the building again.
    const DestructibleBuildingNet b = building_nets[static_cast<size_t>(best)];
    uint8_t state = building_state(b);
    if (state == 2) return false;
    if (!building_damage_allowed(*this, attacker_player_id)) return false;

    // Such a building goes as a whole, before any material rule is looked at, so a breaker blow is
    // enough here even on stone.
    if ((crushing || breaker || explosive) && (b.flags & 0x08u) != 0 && b.destructible_byte <= 10 &&
        b.destructible_word <= 80) {
        // The crime is recorded before the removal, for a known player who is not the island's
        // owner.
        if (arena == ArenaId::PersonalIsland && attacker_player_id != 0 &&
            attacker_player_id != personal_island.owner_id)
            record_personal_island_crime(attacker_player_id, personal_island.owner_id, 0, b.position);
        return remove_destructible_building_by_id(b.id, true, attacker_entity_id);
    }

    // The gate takes the raw damage first, and the blow then goes on to the building part. The
    // list is searched again because the building may be gone by then, in which case there is no
    // part left to strike.
    if (b.kind == kFortressGateKindCode && (fortress.gate_fallen & 1u) == 0 &&
        std::fabs(point.x - b.position.x) <= kGateHalfWidthM) {
        damage_fortress_gate(attacker_player_id, damage);
        bool found = false;
        for (const DestructibleBuildingNet& again : building_nets) {
            if (again.id != b.id) continue;
            state = building_state(again);
            found = true;
            break;
        }
        if (!found) return false;
    }

    // A flammable part of a stone building follows the timber rules, both for what can bite it and
    // for how many levels it loses.
    const bool flammable = state != 2 && best_flammable;
    if (state == 1 && !flammable) {
        // Stone yields only to crushing or explosive blows; being a breaker is not enough. A
        // refused blow shows an impact unless it was incendiary, which leaves no event.
        if (!crushing && !explosive) {
            if (!incendiary) emit(CombatEventKind::WorldImpact, attacker_entity_id, b.id, point, 0, 1.0f, {});
            return false;
        }
    } else if (!crushing && !breaker && !explosive && !incendiary) {
        return false;
    }

    const uint8_t levels = levels_removed(damage, explosive, state == 0 || flammable);
    int slot = best_slot;
    // A blast on a part with nothing left is passed on to the first of slots 0 to 3 that still has
    // levels. If those are empty too, the struck slot is kept.
    if (explosive && part_level(best_levels, slot) == 0) {
        for (int base = 0; base < 4; ++base) {
            if (part_level(best_levels, base) != 0) {
                slot = base;
                break;
            }
        }
    }
    return damage_building_part_by_id(b.id, static_cast<uint8_t>(slot), levels, attacker_entity_id,
                                      attacker_player_id);
}

// Lights at most one fuse per call and returns true when it did. Ships with flag 0x04 or a hull
// class other than 3 are refused.
bool ArenaSim::try_ignite_ship_cannon_touchhole(ShipSlot& ship, const Vec3& point, uint64_t igniter_entity_id) {
    if ((ship.net.flags & 0x04u) != 0 || ship.net.hull_class != 3) return false;
    const Quat rot = Quat::from_yaw_pitch_roll(ship.net.yaw, ship.net.pitch, ship.net.roll);
    for (int c = 0; c < 6; ++c) {
        // A cannon needs ordnance and an unlit fuse, so striking a burning one again cannot
        // restart its countdown.
        if (shipf::ordnance(ship.net)[c] == 0 || shipf::fuse(ship.net)[c] != 0) continue;
        // Neighbouring holes are at least 4.2 m apart and the reach is 1.55 m, so no point is in
        // reach of two and the loop order does not affect the result.
        const Vec3 local{kTouchholeXZ_m[c][0], kTouchholeY_m, kTouchholeXZ_m[c][1]};
        const Vec3 r = rot.rotate(local);
        const Vec3 hole{ship.net.pos.x + r.x, ship.net.pos.y + r.y, ship.net.pos.z + r.z};
        const float dx = hole.x - point.x, dy = hole.y - point.y, dz = hole.z - point.z;
        if (!(dx * dx + dy * dy + dz * dz <= kTouchholeReach2)) continue;
        shipf::fuse(ship.net)[c] = kFuseTicks;
        emit(CombatEventKind::ShipCannon, igniter_entity_id, ship.net.ship_id, hole, static_cast<uint8_t>(c), 1.0f,
             "Touchhole Ignited - Cannon Fuse Burning!");
        return true;
    }
    return false;
}

void ArenaSim::trigger_starter_mine_breach(uint64_t combatant_id, uint64_t player_id) {
    if (personal_island.active == 0) return;
    personal_island.starter_mine_iron = 0;
    for (ResourceNodeNet& n : island_nodes)
        if (n.kind == 1) n.remaining = 86400.0f;
    // Called after the iron and the node timers are set, so it runs against the collapsed state.
    sync_starter_mine_seal_body();
    const Vec3 f = starter_mine_face(arena);
    // The tunnel is level, starting and ending 1.5 m above the face height, and runs about 13.7 m,
    // mostly towards -z.
    terraform.add_carve_tube({Vec3{f.x, f.y + 1.5f, f.z + 0.4f}, Vec3{f.x + 4.648281f, f.y + 1.5f, f.z - 12.511028f}},
                             2.15f, 0.6f, 0.0f);
    emit(CombatEventKind::TrapSprung, combatant_id, 0, f, 6, 3.2f,
         "Starter Iron Mine collapsed \xE2\x80\x94 Subterranean Dungeon Unsealed!");
    CaveBatRoostNet* roost = nullptr;
    for (CaveBatRoostNet& r : cave_bat_roosts) {
        const float dx = r.pos.x - f.x, dy = r.pos.y - f.y, dz = r.pos.z - f.z;
        // The first roost within 8 m of the face (64 squared) is woken instead of adding another
        // beside it.
        if (dx * dx + dy * dy + dz * dz <= 64.0f) {
            roost = &r;
            break;
        }
    }
    if (roost != nullptr) {
        roost->state = 1;
        roost->state_time = 0.0f;
    } else {
        CaveBatRoostNet r;
        r.id = static_cast<uint16_t>(cave_bat_roosts.size() + 1);
        r.pos = Vec3{f.x, f.y + 2.75f, f.z - 0.75f};
        r.heading = 0.0f;
        r.count = 9;
        r.state = 1;
        r.state_time = 0.0f;
        cave_bat_roosts.push_back(r);
        // The pointer is taken after the insertion, since push_back may move the elements. From
        // here on roost is never null.
        roost = &cave_bat_roosts.back();
    }
    emit(CombatEventKind::WildlifeDisturbed, combatant_id, 0, roost->pos, roost->count, roost->heading, {});
    if (breach_mob == 1) {
        spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 0, Vec3{f.x - 0.75f, f.y + 0.05f, f.z + 1.35f},
                          "Breach Shambler");
        spawn_dungeon_mob(MobArchetype::DeaditeGuardian, 1, Vec3{f.x + 0.75f, f.y + 0.05f, f.z + 1.55f},
                          "Tunnel Marauder");
    }
    StarterMineBreachEvent ev;
    ev.combatant_id = combatant_id;
    ev.player_id = player_id;
    ev.landmass_id = landmass_id;
    ev.island_id = island_id;
    ev.owner_warrior_key = owner_warrior_id;
    ev.position = f;
    starter_mine_breaches.push_back(std::move(ev));
}

// Ignores offender 0 and the owner's own acts.
void ArenaSim::record_personal_island_crime(uint64_t offender_id, uint64_t owner_id, uint8_t kind,
                                            const Vec3& pos) {
    if (offender_id == 0 || offender_id == owner_id) return;
    auto it = island_crime_timers.find(offender_id);
    // The throttle is keyed by offender alone, so a crime of another kind within the window is
    // dropped too. An entry that has run down to 0 may stay in the map and is simply reused.
    if (it != island_crime_timers.end() && it->second > 0.0f) return;
    island_crime_timers[offender_id] = kCrimeThrottleS;
    island_crimes.push_back(PersonalIslandCrimeEvent{offender_id, owner_id, kind, pos});
}

}  // namespace tw
