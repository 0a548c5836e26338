// The timber interaction: carried resources are turned in, a charred timber
// structure is patched with one Timber, a building is rebuilt or mended with
// carried Timber, Cut Stone or Iron, the owner's island foundation takes a
// unit of work, or a tree of the living flora is felled for its Timber.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fire/building_fires.h"
#include "server/sim/islands/island_rules.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/building_hit_test.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/ecology/living_flora.h"

namespace tw {

namespace {

constexpr float kPatchReachPad_m = 2.5f;
constexpr float kPatchBelowIntegrity = 0.99f;
constexpr uint8_t kMaterialTimber = 0;
constexpr float kMendedEventLift_m = 1.5f;
constexpr uint32_t kAllPartsIntact = 0xFFFFFFFFu;  // sixteen 2-bit levels of 3
constexpr uint16_t kBuildingWholeHp = 1000;
constexpr uint8_t kBuildingClearedWhenWhole = (1u << 0) | (1u << 1) | (1u << 4);

constexpr uint8_t kLastTreeSpecies = 4;
constexpr float kFellTrunkMin_m = 0.85f;
constexpr float kFellReachPad_m = 2.6f;
constexpr uint8_t kHarvestKindTimber = 7;
constexpr uint16_t kCarriedTimberCap = 65535;
constexpr float kGroveMinRegrowth = 0.15f;

// Building work: reach past the footprint, and what one unit of a rebuild does.
constexpr float kTrBuildReachPad_m = 2.85f;
constexpr float kTrIslandBuildReachPad_m = 2.8f;
constexpr uint8_t kTrMaterialCutStone = 1;
constexpr uint8_t kTrMaterialUnderground = 2;
constexpr int kTrRebuildPerUnit = 32;
constexpr uint16_t kTrNeedsMendingBelowHp = 1000;
constexpr uint8_t kTrDoorwaySlot = 4;
constexpr uint8_t kTrClearedWhenRebuilt =
    kBuildingFlagOnFire | kBuildingFlagDamaged | kBuildingFlagUnfinished | kBuildingFlagRuined;

enum class TrCarried : uint8_t { None, Timber, CutStone, Iron };

// The first of the materials in order that the slot carries.
TrCarried tr_first_carried(const ArenaSim::CombatantSlot& s, std::initializer_list<TrCarried> order) {
    for (TrCarried m : order) {
        if ((m == TrCarried::Timber && s.resource_counts.timber > 0) ||
            (m == TrCarried::CutStone && s.resource_counts.stone > 0) ||
            (m == TrCarried::Iron && s.resource_counts.ore > 0))
            return m;
    }
    return TrCarried::None;
}

void tr_spend(ArenaSim::CombatantSlot& s, TrCarried m) {
    if (m == TrCarried::Timber) s.resource_counts.timber -= 1;
    if (m == TrCarried::CutStone) s.resource_counts.stone -= 1;
    if (m == TrCarried::Iron) s.resource_counts.ore -= 1;
}

// The material a mend of part `slot` is paid with.
TrCarried tr_mend_material(const ArenaSim::CombatantSlot& s, const DestructibleBuildingNet& b, int slot) {
    if (slot == kTrDoorwaySlot && procgen::building_style_has_iron_door(b.spec_kind) && s.resource_counts.ore > 0)
        return TrCarried::Iron;
    const bool stone_part = slot != 4 && slot != 9 && slot != 10 && slot != 11 && slot != 14;
    if (stone_part && b.material == kTrMaterialCutStone && s.resource_counts.stone > 0) return TrCarried::CutStone;
    return tr_first_carried(s, {TrCarried::Timber, TrCarried::CutStone, TrCarried::Iron});
}

bool timber_felling_arena(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::BiomeIsland || a == ArenaId::GuildFortress ||
           a == ArenaId::PersonalIsland;
}

}  // namespace

bool ArenaSim::harvest_timber_or_repair(uint64_t player_id) {
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising || st.parent_ship_id != 0) return false;

    // 1. Turn-in.
    if (try_turn_in_carried_resources(player_id)) return true;
    const Vec3 me = combatant_world_pos(st);

    // 2. Patch a charred timber structure.
    if (s.resource_counts.timber > 0) {
        for (FlammableStructure& f : fire.structures) {
            if (f.material != kMaterialTimber || f.burning != 0) continue;
            if (!(f.integrity < kPatchBelowIntegrity) && f.scorched == 0) continue;
            const float reach = std::max(f.half_extents.x, f.half_extents.z) + kPatchReachPad_m;
            if (!(length(f.center - me) <= reach)) continue;
            f.heat = 0.0f;
            f.integrity = 1.0f;
            f.scorched = 0;
            // The house itself is made whole only once no part of it burns:
            // while one still does, the patch covers the charred frame alone.
            for (DestructibleBuildingSlot& slot : buildings) {
                DestructibleBuildingNet& b = slot.net;
                if (b.id != f.id || b.burning_parts != 0) continue;
                b.destructible_value = kAllPartsIntact;
                b.destructible_word = kBuildingWholeHp;
                b.layout_fraction = 0;  // its scorch
                b.flags = static_cast<uint8_t>(b.flags & ~kBuildingClearedWhenWhole);
                sync_personal_island_from_destructible_slot(b);
                sync_dirty_destructible_buildings(true);
                break;
            }
            s.resource_counts.timber -= 1;
            emit(CombatEventKind::TimberRepaired, st.entity_id, f.id, f.center + Vec3{0.0f, kMendedEventLift_m, 0.0f},
                 static_cast<uint8_t>(f.id % 256), 1.0f, {});
            return true;
        }
    }

    // 3. Rebuild or mend a building with carried materials.
    if (build_with_carried_materials(s, me)) return true;

    // 4. A unit of work on the owner's island foundation; nothing is spent.
    if (personal_island.active == 1 && is_island_steward_authorized(player_id, 0, false)) {
        for (IslandBuildingNet& ib : personal_island.buildings) {
            if (ib.construction_stage != kIslandStageFoundation) continue;
            const float reach = std::max(ib.half_extents.x, ib.half_extents.z) + kTrIslandBuildReachPad_m;
            if (!(length(ib.position - me) <= reach)) continue;
            const uint16_t id = ib.id;
            deliver_island_crate(id, 1, false);
            // A finished building counts at once: the crate delivery recounts
            // the supply cap, and the tech stage it may lift follows here.
            if (ib.construction_stage == kIslandStageConstructed)
                personal_island.tech_stage =
                    compute_island_effective_tech_stage(personal_island.tech_stage, personal_island.buildings);
            emit(CombatEventKind::TimberRepaired, st.entity_id, id, ib.position + Vec3{0.0f, kMendedEventLift_m, 0.0f},
                 static_cast<uint8_t>(id % 256), 1.0f, {});
            return true;
        }
    }

    // 5. Fell a tree of the living flora.
    if (!timber_felling_arena(arena)) return false;
    const uint32_t now = flora_now_sec();
    const Vec3 wind = flora_region_wind(tick);
    const FloraPlantSlot* tree = nullptr;
    int32_t amount = 0;
    float best = 0.0f;
    for (const std::vector<FloraPlantSlot>* list : {&flora.plants, &flora.daughters}) {
        for (const FloraPlantSlot& p : *list) {
            if (p.alive == 0 || p.species > kLastTreeSpecies) continue;
            const FloraPlantState ps = evaluate_flora_plant_state(p, now, flora.fast_growth != 0, flora.time_scale);
            if (ps.timber_yield <= 0) continue;
            const float dx = p.position.x - me.x;
            const float dz = p.position.z - me.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (!(d <= std::max(ps.trunk_radius, kFellTrunkMin_m) + kFellReachPad_m)) continue;
            if (tree == nullptr || d < best) {  // only a strictly nearer tree replaces it
                tree = &p;
                best = d;
                amount = ps.timber_yield;
            }
        }
    }
    if (tree == nullptr || amount < 1) return false;
    const int16_t grove = tree->obstacle_index;
    if (grove >= 0) {
        // Below this regrowth no grown tree stands in the grove yet.
        if (!(fire.grove_growth(static_cast<uint16_t>(grove), tick) >= kGroveMinRegrowth)) return false;
        fire.mark_grove_felled(static_cast<uint16_t>(grove), tick);
    }
    const Vec3 at = tree->position;
    const FloraDisturbance dist = flora.disturb_slot(tree->id, FloraDisturbanceCause::FellTree, now, wind);
    sync_flora_trunk_bodies();
    s.resource_counts.timber = static_cast<uint16_t>(
        std::min<int32_t>(s.resource_counts.timber + amount, kCarriedTimberCap));
    // On one's own island the felled timber goes into the island's stock as well.
    if (personal_island.active == 1 && is_island_steward_authorized(player_id, 0, false)) {
        personal_island.timber =
            static_cast<uint16_t>(std::min<int32_t>(personal_island.timber + amount, kIslandStockMax));
    }
    harvests.push_back(ResourceHarvestEvent{player_id, kHarvestKindTimber, dist, amount, at});
    emit(CombatEventKind::Harvest, st.entity_id, 0, at, kHarvestKindTimber, static_cast<float>(amount), {});
    return true;
}

// One unit of carried material on the first building in reach that needs it:
// a rebuild under way goes 32 steps on, else the next part is mended.
bool ArenaSim::build_with_carried_materials(CombatantSlot& s, const Vec3& me) {
    if (s.resource_counts.timber == 0 && s.resource_counts.stone == 0 && s.resource_counts.ore == 0) return false;
    for (size_t i = 0; i < buildings.size(); ++i) {
        DestructibleBuildingNet& b = buildings[i].net;
        if (b.material == kTrMaterialUnderground || (b.flags & kBuildingFlagOnFire) != 0 || b.burning_parts != 0) continue;
        const float reach = std::max(b.half_extents.x, b.half_extents.z) + kTrBuildReachPad_m;
        if (!(length(b.position - me) <= reach)) continue;
        const uint16_t id = b.id;
        if (b.destructible_byte < kBuildingRepairIdle) {
            // A rebuild under way: the building's own material first.
            const TrCarried m = b.material == kTrMaterialCutStone
                                    ? tr_first_carried(s, {TrCarried::CutStone, TrCarried::Timber, TrCarried::Iron})
                                    : tr_first_carried(s, {TrCarried::Timber, TrCarried::CutStone, TrCarried::Iron});
            if (m == TrCarried::None) continue;
            tr_spend(s, m);
            b.destructible_byte = static_cast<uint8_t>(std::min<int>(b.destructible_byte + kTrRebuildPerUnit, kBuildingRepairIdle));
            const uint16_t floor_hp = static_cast<uint16_t>(kBuildingStruckIntegrityFloor +
                                                            b.destructible_byte * 900 / kBuildingRepairIdle);
            b.destructible_word = std::max(b.destructible_word, floor_hp);
            if (b.destructible_byte == kBuildingRepairIdle) {
                b.flags = static_cast<uint8_t>(b.flags & ~kTrClearedWhenRebuilt);
                b.destructible_word = kBuildingMaxHp;
                if (arena == ArenaId::PersonalIsland) complete_island_building_rebuild(id);
            }
        } else {
            const bool needs = (b.flags & (kBuildingFlagDamaged | kBuildingFlagRuined)) != 0 ||
                               b.destructible_value != kBuildingAllPartsIntact || b.layout_fraction > 0 ||
                               b.destructible_word < kTrNeedsMendingBelowHp;
            if (!needs) continue;
            const int part = rts::select_next_repair_part_slot(b.destructible_value);
            const TrCarried m = tr_mend_material(s, b, part);
            if (m == TrCarried::None) continue;
            tr_spend(s, m);
            if (part >= 0) {
                b.destructible_value = building_with_part_level(b.destructible_value, part, 3);
                b.destructible_word = recompute_building_integrity_hp(b.destructible_value, kBuildingMaxHp);
            }
            if (b.destructible_value == kBuildingAllPartsIntact) {
                const bool gate = arena == ArenaId::GuildFortress && b.kind == kFortressGateKindCode;
                repair_destructible_building(id);
                if (gate) restore_fortress_gate_whole();
            }
        }
        if (DestructibleBuildingNet* again = i < buildings.size() ? &buildings[i].net : nullptr) {
            // The island record and the solid parts follow the unit at once.
            sync_personal_island_from_destructible_slot(*again);
            sync_dirty_destructible_buildings(true);
            emit(CombatEventKind::TimberRepaired, s.state.entity_id, id,
                 again->position + Vec3{0.0f, kMendedEventLift_m, 0.0f}, static_cast<uint8_t>(id % 256), 1.0f, {});
        }
        return true;
    }
    return false;
}

}  // namespace tw
