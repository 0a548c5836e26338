#pragma once
// Helpers shared by the snapshot codec tests.
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "shared/protocol/world_snapshot.h"

namespace tw::testing {

// Random bytes over a plain record, with every 4-byte word that would be a
// NaN or infinity nudged finite so records compare with ==.
template <class T>
void fill_random(T& t, std::mt19937& rng) {
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char* p = reinterpret_cast<unsigned char*>(&t);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(rng());
    for (size_t i = 0; i + 4 <= sizeof(T); i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        if (((w >> 23) & 0xFFu) == 0xFFu) w &= ~(1u << 30);
        std::memcpy(p + i, &w, 4);
    }
}

template <class T>
std::vector<T> random_list(size_t n, std::mt19937& rng) {
    std::vector<T> v(n);
    for (T& t : v) fill_random(t, rng);
    return v;
}

// Lists `over` elements past their caps (when over > 0) or at `n` elements.
inline WorldSnapshotMsg random_snapshot(std::mt19937& rng, int over, size_t combatants = 96) {
    WorldSnapshotMsg m;
    auto sz = [&](size_t cap) { return over >= 0 ? cap + static_cast<size_t>(over) : cap / 4; };
    m.region_id = rng();
    m.tick = rng();
    m.ack_input_seq = rng();
    m.region_flags = static_cast<uint8_t>(rng());
    m.chart_pin_active = 1;
    m.chart_pin_kind = 3;
    m.chart_pin_x = -17;
    m.chart_pin_z = 44;
    m.wind_dir_x = 0.25f;
    m.wind_dir_z = -0.5f;
    m.wind_speed = 13.0f;
    m.sky_beacon_active = 1;
    m.sky_beacon_state = 2;
    m.sky_beacon_kind = 1;
    m.sky_beacon_cell_x = -3;
    m.sky_beacon_cell_z = 9;
    m.sky_beacon_seconds = 600;
    m.fortress_gate_hp = 40;
    m.fortress_gate_max_hp = 900;
    m.fortress_flags = 0x0F;
    m.unlocked_stratum = 5;
    m.lift_stratum = 3;
    m.blood_unsealed = 1;
    m.procgen = ProcgenDesc{2, 7, 1, 9, 1234, 0x1122334455667788ull};
    m.combatants = random_list<CombatantState>(over >= 0 ? kMaxSnapshotCombatants + over : combatants, rng);
    m.loose_props = random_list<LoosePropNet>(sz(kMaxSnapshotLooseProps), rng);
    m.ships = random_list<ShipState>(sz(kMaxSnapshotShips), rng);
    for (ShipState& s : m.ships) s.hull_class &= 3;
    m.flotsam = random_list<FlotsamCrateNet>(sz(kMaxSnapshotFlotsam), rng);
    m.resource_nodes = random_list<ResourceNodeNet>(sz(kMaxSnapshotResourceNodes), rng);
    m.projectiles = random_list<ProjectileNet>(sz(kMaxSnapshotProjectiles), rng);
    for (ProjectileNet& p : m.projectiles) p.kind %= kProjectileKindCount;
    m.barriers = random_list<TempBarrierNet>(sz(kMaxSnapshotBarriers), rng);
    for (InventoryItem& it : m.equipped_items) fill_random(it, rng);
    m.fire_cells = random_list<FireCellNet>(sz(kMaxSnapshotFireCells), rng);
    m.felled_groves = random_list<FelledGroveNet>(sz(kMaxSnapshotFelledGroves), rng);
    m.structure_fires = random_list<StructureFireNet>(sz(kMaxSnapshotStructureFires), rng);
    m.crow_murders = random_list<CrowMurderNet>(sz(kMaxSnapshotCrowMurders), rng);
    m.bat_roosts = random_list<CaveBatRoostNet>(sz(kMaxSnapshotBatRoosts), rng);
    m.weather_wetness = 77;
    m.weather_intensity = 201;
    m.traps = random_list<TrapNet>(sz(kMaxSnapshotTraps), rng);
    m.outlaw_pings = random_list<OutlawPingNet>(sz(kMaxSnapshotOutlawPings), rng);
    // Tail blocks carried so far.
    m.intensity = 128;
    m.door_angles[0] = 1.0f;
    m.door_angles[3] = -2.0f;
    m.door_flags = 5;
    for (InventoryItem& it : m.intake) fill_random(it, rng);
    m.flora_revision = 9;
    m.flora_blob.assign(300, 0xAB);
    for (InventoryItem& it : m.hotbar) fill_random(it, rng);
    m.viewer_mask = 0x10F;
    m.viewer_flags = 0x1234;
    m.viewer_value = 99;
    m.hub_value = 7;
    m.region_toggle = 1;
    m.region_mode = 2;
    m.region_level = 3;
    m.region_value = 2.5f;
    m.active_class = 3;
    m.class_slots[0] = 255;
    m.goal_id = 17;
    m.goal_ink_mask = 1;
    m.marker_a = {1, 2, 3};
    m.structure_values[2] = 5;
    m.loot_corpses = random_list<LootCorpseSummaryNet>(over >= 0 ? 8 + over : 3, rng);
    return m;
}

// What a message decodes to: the canonical form of a message after folds.
inline WorldSnapshotMsg canonical(const WorldSnapshotMsg& m) {
    const std::vector<uint8_t> b = serialize_snapshot(m);
    WorldSnapshotMsg out;
    deserialize_snapshot(b.data(), b.size(), out);
    return out;
}

}  // namespace tw::testing
