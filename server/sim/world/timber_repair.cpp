// The timber interaction: carried resources are turned in, a charred timber
// structure is patched with one Timber, or a tree of the living flora is
// felled for its Timber.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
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
    if (s.resource_timber > 0) {
        for (FlammableStructure& f : fire.flammable_structures) {
            if (f.material != kMaterialTimber || f.burning != 0) continue;
            if (!(f.integrity < kPatchBelowIntegrity) && f.scorched == 0) continue;
            const float reach = std::max(f.half_extents.x, f.half_extents.z) + kPatchReachPad_m;
            if (!(length(f.center - me) <= reach)) continue;
            f.heat = 0.0f;
            f.integrity = 1.0f;
            f.scorched = 0;
            for (DestructibleBuildingNet& b : building_nets) {
                if (b.id != f.id) continue;
                b.destructible_value = kAllPartsIntact;
                b.destructible_word = kBuildingWholeHp;
                b.flags = static_cast<uint8_t>(b.flags & ~kBuildingClearedWhenWhole);
                sync_personal_island_from_destructible_slot(b);
                break;
            }
            s.resource_timber -= 1;
            emit(CombatEventKind::TimberRepaired, st.entity_id, f.id, f.center + Vec3{0.0f, kMendedEventLift_m, 0.0f},
                 static_cast<uint8_t>(f.id % 256), 1.0f, {});
            return true;
        }
    }

    // 3. Fell a tree of the living flora.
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
    s.resource_timber = static_cast<uint16_t>(std::min<int32_t>(s.resource_timber + amount, kCarriedTimberCap));
    harvests.push_back(ResourceHarvestEvent{player_id, kHarvestKindTimber, dist, amount, at});
    emit(CombatEventKind::Harvest, st.entity_id, 0, at, kHarvestKindTimber, static_cast<float>(amount), {});
    return true;
}

}  // namespace tw
