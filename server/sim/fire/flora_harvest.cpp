// Gathering by hand: the nearest ready plant within reach (timber to the
// warrior's load; arrow shafts, kindling and herbs to the player's intake),
// else the charcoal of a stump.
#include <algorithm>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/equipment.h"
#include "shared/ecology/living_flora.h"
#include "shared/martial/ranged_inventory.h"

namespace tw {

namespace {

constexpr float kFloraGatherReach_m = 3.0f;
constexpr uint16_t kFloraCarriedTimberCap = 65535;
constexpr uint8_t kFloraHarvestKindCharcoal = 8;
constexpr uint8_t kGoodsCategory = 4;
// The goods a plant or stump gives: kind within the goods category and item definition.
struct FloraGood {
    uint8_t subtype;
    uint16_t def_id;
};
constexpr FloraGood kFloraCharcoal{4, 0xF031};
constexpr FloraGood kFloraArrowShafts{5, 0xF032};
constexpr FloraGood kFloraKindling{6, 0xF033};
constexpr FloraGood kFloraHerb{7, 0xF034};
constexpr WeaponKind kFloraShortbow = 13;
constexpr WeaponKind kFloraWarbow = 14;

InventoryItem flora_good(const FloraGood& g, int32_t count) {
    InventoryItem it;
    it.category = kGoodsCategory;
    it.subtype = g.subtype;
    it.count = static_cast<uint8_t>(std::clamp<int32_t>(count, 0, 255));
    it.itemDefId = g.def_id;
    return it;
}

// The player's own warrior: any of the region's slots, not a bot.
int flora_slot_of_player(const ArenaSim& sim, uint64_t player_id) {
    if (player_id == 0) return -1;
    for (int i = 0; i < kRegionSlotCount; ++i) {
        const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) return i;
    }
    return -1;
}

}  // namespace

bool ArenaSim::harvest_living_flora_or_charcoal(uint64_t player_id) {
    // 1. A standing warrior on foot, where flora grows.
    const int slot = flora_slot_of_player(*this, player_id);
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising || st.parent_ship_id != 0) return false;
    if (arena != ArenaId::BiomeIsland && arena != ArenaId::GraveyardHub) return false;
    // 2. The fire step's wind and the flora clock.
    const Vec3 wind = flora_region_wind(tick);
    const uint32_t now = flora_now_sec();
    const Vec3 me = combatant_world_pos(st);
    // 3. The nearest ready plant.
    const FloraDisturbance d = flora.harvest_nearest_ready_plant(me, kFloraGatherReach_m, false, false, now, wind);
    if (d.disturbed != 0) {
        if (d.timber > 0) {
            s.resource_counts.timber = static_cast<uint16_t>(
                std::min<int32_t>(s.resource_counts.timber + d.timber, kFloraCarriedTimberCap));
            sync_flora_trunk_bodies();
        }
        if (d.arrow_shafts > 0) {
            push_player_intake_item(player_id, flora_good(kFloraArrowShafts, d.arrow_shafts));
            const WeaponKind w = effective_weapon(st);
            if (w == kFloraShortbow || w == kFloraWarbow)
                martial::claim_quiver_bundle_arrows(st, s.ranged_inventory,
                                                    static_cast<uint8_t>(std::clamp<int32_t>(d.arrow_shafts, 0, 255)));
        }
        if (d.dry_kindling > 0) push_player_intake_item(player_id, flora_good(kFloraKindling, d.dry_kindling));
        if (d.botanical_herbs > 0) push_player_intake_item(player_id, flora_good(kFloraHerb, d.botanical_herbs));
        const uint8_t kind = flora_harvest_kind(d);
        const int32_t count = flora_harvest_count(d);
        harvests.push_back(ResourceHarvestEvent{player_id, kind, d, count, d.position});
        emit(CombatEventKind::Harvest, st.entity_id, 0, d.position, kind, static_cast<float>(count), {});
        return true;
    }
    // 4. Otherwise the charcoal of a stump.
    Vec3 stump{};
    const int32_t charcoal = flora.claim_nearest_charcoal(me, kFloraGatherReach_m, now, &stump);
    if (charcoal <= 0) return false;
    push_player_intake_item(player_id, flora_good(kFloraCharcoal, charcoal));
    harvests.push_back(ResourceHarvestEvent{player_id, kFloraHarvestKindCharcoal, FloraDisturbance{}, charcoal, stump});
    emit(CombatEventKind::Harvest, st.entity_id, 0, stump, kFloraHarvestKindCharcoal, static_cast<float>(charcoal), {});
    return true;
}

}  // namespace tw
