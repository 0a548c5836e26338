#pragma once
// Resources, items and gold: resource nodes and ore veins, the harvest,
// equip, hearth and class-shift queues, the sealed tomb, wallets and loot notices.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/base/math.h"
#include "shared/ecology/living_flora.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/scene/arena_stations.h"

namespace tw {

struct RegionEconomyState {
    struct ResourceHarvestEvent {
        uint64_t player_id = 0;
        uint8_t resource_kind = 0;
        FloraDisturbance flora{};
        int32_t amount = 0;
        Vec3 position{};                 // world metres of the struck node, tree, plant or mine face
    };
    struct CompletedEquip { uint64_t player_id = 0; EquipActionMsg action{}; };
    struct CompletedHearth { uint64_t player_id = 0; };
    struct CompletedClassShift { uint64_t player_id = 0; uint8_t class_index = 0; };
    struct RelicTombClaimEvent { uint64_t player_id = 0; std::string a, b, c; };

    std::vector<ResourceNodeNet> island_nodes;
    // An ore seam a crushing blade may strike: a vertical cylinder of radius
    // and height about its position.
    struct OreVein {
        Vec3 position{};
        float radius = 0.0f;             // metres
        float height = 0.0f;             // metres
        uint8_t active = 0;
    };
    std::vector<OreVein> ore_veins;
    std::vector<float> ore_vein_cooldowns_s;  // per vein index, as many as ore_veins
    std::vector<ResourceHarvestEvent> harvests;
    std::vector<CompletedEquip> completed_equips;
    std::vector<CompletedHearth> completed_hearths;
    std::vector<CompletedClassShift> completed_class_shifts;
    std::vector<std::pair<uint64_t, HearthBindKind>> chest_bind_interactions;
    std::string sealed_tomb_a;
    std::string sealed_tomb_b;
    std::string sealed_tomb_c;
    uint8_t sealed_tomb_claimed = 0;
    std::vector<RelicTombClaimEvent> tomb_claims;
    std::unordered_map<uint64_t, uint32_t> wallet_gold;
    std::vector<std::pair<uint64_t, LootNoticeMsg>> loot_notices;
    uint16_t starter_mine_yield = 0;     // ore taken by blows, saturating
};

}  // namespace tw
