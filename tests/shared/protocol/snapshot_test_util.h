/*
 * Builds random snapshot messages whose values survive encoding and decoding, and derives the
 * forms they should decode to. Records are first filled with raw random bytes, then their
 * enumerated, bounded and text fields are overwritten with values the decoder keeps.
 * random_snapshot fills the first half itself and hands the same generator to fill_second_half, so
 * a seed fixes the whole message and any added or reordered draw changes what follows. cut_to_caps
 * gives the expected result for lists that were made too long, while canonical obtains the decoded
 * form by running the codec itself.
 */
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
    // The record is overwritten as raw bytes, which would destroy members such as vectors that own
    // memory.
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char* p = reinterpret_cast<unsigned char*>(&t);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(rng());
    // Covers whole 4-byte words only; up to three bytes at the end of a record keep their raw
    // random value. Integer words that look like a NaN are changed as well, which does no harm to
    // random data.
    for (size_t i = 0; i + 4 <= sizeof(T); i += 4) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        // An exponent of all ones means infinity or NaN, and NaN never equals itself. Clearing the
        // top exponent bit turns 0xFF into 0x7F, so infinity, 0x7F800000, becomes 0x3F800000,
        // which is 1.0.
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

// Zeroes the whole buffer and copies at most cap - 1 characters, so the text is terminated: with
// cap 20 a text of 25 characters keeps 19. cap must be at least 1.
inline void set_text(char* dst, size_t cap, const char* s) {
    std::memset(dst, 0, cap);
    const size_t n = std::strlen(s);
    std::memcpy(dst, s, n < cap - 1 ? n : cap - 1);
}

// A name of 0 to cap - 1 characters, so both the empty and the longest
// form travel.
inline void random_text(char* dst, size_t cap, std::mt19937& rng) {
    std::memset(dst, 0, cap);
    const size_t n = rng() % cap;
    // Only letters are written, so no zero byte can end the name early and its length is exactly
    // n.
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<char>('a' + rng() % 26);
}

// Gives 0 to count - 1. count must not be 0, and above 256 the result would no longer fit the
// byte.
inline uint8_t pick(std::mt19937& rng, unsigned count) { return static_cast<uint8_t>(rng() % count); }

// The random fill covers the whole item, so the category has to be set after it. The range is 0 to
// 5, which the decoder leaves alone.
inline void valid_item(InventoryItem& it, std::mt19937& rng) {
    fill_random(it, rng);
    it.category = pick(rng, 6);
}

// The counts are those at which the decoder starts to fold. The sidearm has one value more than
// the main weapon, 24, which is also what an out-of-range sidearm turns into. The name is
// rewritten last because random bytes need not contain a terminator.
inline void valid_build(SavedBuildConfig& b, std::mt19937& rng) {
    fill_random(b, rng);
    b.mainWeapon = pick(rng, 24);
    b.offhand = pick(rng, 5);
    b.spellElement = pick(rng, 4);
    b.beltSidearm = pick(rng, 25);
    for (uint8_t& a : b.boneArmor) a = pick(rng, 5);
    random_text(b.standName, kStandNameCapacity, rng);
}

inline void valid_action(ActionSlotSpec& a, std::mt19937& rng) {
    fill_random(a, rng);
    a.kind = pick(rng, 5);
}

// The blocks after the outlaw pings, every one present, with values that
// the decoder keeps as they are (in range, names terminated, members off
// the wire at their defaults): they round-trip exactly. Lists hold `over`
// elements past their caps (over >= 0) or a quarter of the cap.
inline void fill_second_half(WorldSnapshotMsg& m, std::mt19937& rng, int over) {
    // With over = 2 a cap of 48 gives 50 elements; with over = -1 it gives (48 + 3) / 4 = 12.
    // Rounding up keeps at least one element for any non-zero cap.
    auto sz = [&](size_t cap) { return over >= 0 ? cap + static_cast<size_t>(over) : (cap + 3) / 4; };
    m.has_personal_island = 1;
    PersonalIslandNet& p = m.personal_island;
    // The first draw is widened to 64 bits before the shift, since shifting a 32-bit value by 32
    // is undefined.
    p.owner_id = (uint64_t{rng()} << 32) | rng();
    for (uint8_t* b : {&p.bunker_sealed, &p.alarm_raised, &p.intruder_count, &p.status, &p.dueling_ring_law})
        *b = static_cast<uint8_t>(rng());
    p.dock_skull_trophies = static_cast<uint16_t>(rng());
    p.vault_gold = rng();
    set_text(p.name, kIslandNameCapacity, "Marrowgate Skerries");  // 19 characters
    p.tech_stage = 3;
    for (uint16_t* c : {&p.starter_mine_iron, &p.timber, &p.cut_stone, &p.iron}) *c = static_cast<uint16_t>(rng());
    p.worker_count = 9;
    p.worker_supply_cap = 21;
    p.buildings = random_list<IslandBuildingNet>(sz(kMaxIslandBuildings), rng);
    // Elements start as random bytes, and the enumerated fields are then drawn within their
    // counts. Otherwise the decoder would fold them and the message would not compare equal.
    for (IslandBuildingNet& b : p.buildings) {
        b.kind = pick(rng, 26);
        b.material = pick(rng, 3);
    }
    p.workers = random_list<IslandWorkerNet>(sz(kMaxIslandWorkers), rng);
    for (IslandWorkerNet& w : p.workers) {
        w.role = pick(rng, 6);
        w.state = pick(rng, 10);
        w.order_kind = pick(rng, 7);
    }
    p.terraform_pads = random_list<IslandTerraformPadNet>(sz(kMaxIslandTerraformPads), rng);
    p.slate_roads = random_list<IslandSlateRoadNet>(sz(kMaxIslandSlateRoads), rng);

    m.action_ropes = random_list<ActionRopeNet>(sz(kMaxActionRopes), rng);
    for (ActionRopeNet& a : m.action_ropes) {
        a.kind = pick(rng, 5);
        // This timer does not travel. A random value here would come back as the default and break
        // the comparison; the same holds for the slicks' lifetime and the struts' shatter value
        // below.
        a.rearm_timer_s = 0.0f;
    }
    m.surface_slicks = random_list<SurfaceSlickNet>(sz(kMaxSurfaceSlicks), rng);
    for (SurfaceSlickNet& s : m.surface_slicks) {
        s.kind = pick(rng, 3);
        s.lifetime_s = 28.0f;
    }
    m.weak_struts = random_list<WeakStrutNet>(sz(kMaxWeakStruts), rng);
    for (WeakStrutNet& s : m.weak_struts) s.shatter_value = 0.0f;
    m.intensity = 128;
    m.crew = random_list<CrewMemberHudNet>(sz(kMaxCrewHud), rng);
    for (CrewMemberHudNet& c : m.crew) random_text(c.name, kCrewNameCapacity, rng);

    // Angles travel as one byte, so they are made from bytes: an arbitrary float would come back
    // rounded to the nearest step.
    for (int i = 0; i < kSnapshotDoorCount; ++i) m.door_angles[i] = byte_to_angle(static_cast<int8_t>(rng()));
    m.door_flags = 5;
    for (InventoryItem& it : m.intake) valid_item(it, rng);
    // Turns on the section that holds the vault and the armory stands.
    m.vault_included = 1;
    m.vault.resize(sz(kMaxVaultItems));
    for (InventoryItem& it : m.vault) valid_item(it, rng);
    for (SavedBuildConfig& b : m.armory_stands) valid_build(b, rng);

    m.flora_revision = rng();
    // The short form uses a fixed 300 bytes instead of a quarter of the cap, which would be 1024.
    m.flora_blob.resize(over >= 0 ? kMaxFloraBlobBytes + static_cast<size_t>(over) : 300);
    for (uint8_t& b : m.flora_blob) b = static_cast<uint8_t>(rng());
    m.grapples = random_list<martial::VerletGrappleNet>(sz(kMaxVerletGrapples), rng);
    for (martial::VerletGrappleNet& g : m.grapples) g.phase = pick(rng, 8);
    // Only these three bits are taken from the stored byte; the encoder works out the others from
    // the contents of the message.
    m.optional_blocks = kOptKraken | kOptElderWhale | kOptWhaleBelly;
    fill_random(m.kraken, rng);
    // Set after the random fill, which could leave 0 here and so keep the whole kraken body off
    // the wire.
    m.kraken.visible = 1;
    m.kraken.drift_octant = pick(rng, 8);
    m.kraken.health_pct = pick(rng, 101);
    for (KrakenTentacleNet& t : m.kraken.tentacles) {
        // 8 is a valid joint count, not one past the end, so the draw runs over nine values.
        t.joints = pick(rng, 9);
        t.tentacle_state = pick(rng, 4);
    }
    fill_random(m.elder_whale, rng);
    fill_random(m.whale_belly, rng);
    m.whale_belly.uvula_health_pct = pick(rng, 101);

    m.pet_roamers = random_list<GroundPetRoamerNet>(sz(kMaxGroundPetRoamers), rng);
    for (GroundPetRoamerNet& r : m.pet_roamers) {
        r.species = pick(rng, 6);
        r.pet_state = pick(rng, 9);
        r.pet_mode = pick(rng, 7);
    }
    m.mounts = random_list<SkeletalMountNet>(sz(kMaxSkeletalMounts), rng);
    for (InventoryItem& it : m.hotbar) valid_item(it, rng);
    // A hotbar without any category is not sent, so one slot is fixed to make sure the block is
    // present.
    m.hotbar[4].category = 1;
    m.viewer_mask = 0x10F;
    // Non-zero, as is the viewer value below, because each adds its block to the message only when
    // set.
    m.viewer_flags = 0x1234;
    m.viewer_value = 99;
    m.hub_value = 7;
    m.status_bits = 0x18;
    m.region_byte_a = 1;
    m.region_toggle = 1;
    m.region_byte_b = 2;
    m.region_byte_c = 3;
    m.region_mode = 2;
    m.region_level = 3;
    m.region_byte_d = 4;
    m.region_byte_e = 5;
    m.region_value = 2.5f;
    m.region_byte_f = 6;

    m.active_class = 3;
    m.class_runtime_bits = 0x2B;
    m.class_runtime_tenths = 200;
    m.class_value = rng();
    m.class_slots[0] = 255;
    m.class_slots[1] = 15;
    m.class_slots[2] = 0;
    m.classes_included = 1;
    for (ActionSlotSpec& a : m.active_class_actions) valid_action(a, rng);
    m.custom_classes.resize(sz(kMaxCustomClasses));
    for (CustomClassConfig& k : m.custom_classes) {
        k.enabled = pick(rng, 2);
        k.crest = pick(rng, 12);
        valid_build(k.build, rng);
        for (ActionSlotSpec& a : k.actions) valid_action(a, rng);
    }
    m.goal_id = 17;
    m.goal_step = 2;
    m.goal_step_count = 5;
    m.goal_status = 2;
    m.goal_ink_mask = 1;
    m.goal_flags = 3;
    m.marker_a = {1, 2, 3};
    m.marker_b = {-4, 5.5f, 6};
    for (uint32_t& v : m.structure_values) v = rng();
    m.structure_word = 0xBEEF;
    m.destructible_buildings = random_list<DestructibleBuildingNet>(sz(kMaxSnapshotDestructibleBuildings), rng);
    for (DestructibleBuildingNet& d : m.destructible_buildings) {
        d.spec_kind = pick(rng, 15);
        d.material = pick(rng, 3);
        // The limit itself is a valid heat, hence the + 1.
        d.fire_heat = pick(rng, kMaxBuildingFireHeat + 1);
    }
    m.rts_workers = random_list<RtsWorkerSnapshotNet>(sz(kMaxSnapshotRtsWorkers), rng);
    for (RtsWorkerSnapshotNet& w : m.rts_workers) {
        w.task = pick(rng, 12);
        w.cargo = pick(rng, 5);
    }
    // Three corpses in the short form, where the quarter rule would give (8 + 3) / 4 = 2.
    m.loot_corpses = random_list<LootCorpseSummaryNet>(over >= 0 ? kMaxLootCorpses + static_cast<size_t>(over) : 3, rng);
}

// The second half as the decoder must yield it: every list cut to its cap.
inline WorldSnapshotMsg cut_to_caps(WorldSnapshotMsg m) {
    // Only ever shortens: a list already within its cap keeps its size and isn't padded. The
    // message was taken by value, so the caller's long lists stay as they were.
    auto cut = [](auto& v, size_t cap) {
        if (v.size() > cap) v.resize(cap);
    };
    cut(m.personal_island.buildings, kMaxIslandBuildings);
    cut(m.personal_island.workers, kMaxIslandWorkers);
    cut(m.personal_island.terraform_pads, kMaxIslandTerraformPads);
    cut(m.personal_island.slate_roads, kMaxIslandSlateRoads);
    cut(m.action_ropes, kMaxActionRopes);
    cut(m.surface_slicks, kMaxSurfaceSlicks);
    cut(m.weak_struts, kMaxWeakStruts);
    cut(m.crew, kMaxCrewHud);
    cut(m.vault, kMaxVaultItems);
    cut(m.flora_blob, kMaxFloraBlobBytes);
    cut(m.grapples, kMaxVerletGrapples);
    cut(m.pet_roamers, kMaxGroundPetRoamers);
    cut(m.mounts, kMaxSkeletalMounts);
    cut(m.custom_classes, kMaxCustomClasses);
    cut(m.destructible_buildings, kMaxSnapshotDestructibleBuildings);
    cut(m.rts_workers, kMaxSnapshotRtsWorkers);
    cut(m.loot_corpses, kMaxLootCorpses);
    return m;
}

// Lists `over` elements past their caps (when over > 0) or at `n` elements.
inline WorldSnapshotMsg random_snapshot(std::mt19937& rng, int over, size_t combatants = 96) {
    WorldSnapshotMsg m;
    // Rounds down, unlike the helper of the same name in fill_second_half: a cap of 10 would give
    // 2 elements here and 3 there.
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
    // The combatants argument counts only when over is negative; otherwise the cap plus over
    // decides.
    m.combatants = random_list<CombatantState>(over >= 0 ? kMaxSnapshotCombatants + over : combatants, rng);
    m.loose_props = random_list<LoosePropNet>(sz(kMaxSnapshotLooseProps), rng);
    m.ships = random_list<ShipState>(sz(kMaxSnapshotShips), rng);
    // Keeps the low two bits, so the hull class lies between 0 and 3.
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
    // Runs last and goes on drawing from the same generator, so the second half depends on how
    // many draws were made above.
    fill_second_half(m, rng, over);
    return m;
}

// What a message decodes to: the canonical form of a message after folds.
inline WorldSnapshotMsg canonical(const WorldSnapshotMsg& m) {
    const std::vector<uint8_t> b = serialize_snapshot(m);
    // A fresh message, so members that don't travel come out at their defaults whatever m held.
    WorldSnapshotMsg out;
    deserialize_snapshot(b.data(), b.size(), out);
    return out;
}

}  // namespace tw::testing
