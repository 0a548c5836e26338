#pragma once
// Small records that travel inside several messages: the region's combat
// tuning, its body profile, the generated-level descriptor and one item.
#include <cstdint>

#include "shared/protocol/wire.h"
#include "shared/base/ids.h"

namespace tw {

// Combat and movement tuning of a region (45 bytes on the wire).
struct ReraTuning {
    float cadence_fps = 0.0f;          // poses per second; strictly within (0.5, 59) quantises motion phase
    float turn_cap_deg_s = 185.0f;     // melee aim turn cap, degrees per second
    float spine_pitch = 0.88f;         // spine pitch factor of the pose
    float parry_window_s = 0.45f;      // seconds
    float tuning_scalar_a = 0.42f;     // carried unchanged
    float defence_cone_cos = 0.38f;    // cosine between defender facing and incoming blow
    float feint_stamina_cost = 14.0f;  // stamina per feint or combo-feint-to-parry
    float jump_stamina_cost = 10.0f;   // stamina per jump (charged: up to 1.3x)
    float tuning_scalar_b = 9.0f;      // carried unchanged
    float stamina_regen_per_s = 16.0f; // stamina per second before the weight factor
    bool cftp_enabled = true;          // combo-feint-to-parry allowed
    bool tuning_flag_b = true;         // carried unchanged
    bool tuning_flag_c = true;         // the region's melee-ring switch (AI attackers take turns)
    uint8_t ruleset = 0;               // 0 regulated tourney duel, 1 open rules
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;  // never on the wire; set from the region
};

constexpr size_t kTuningWireBytes = 45;

// Body proportions and fall rules of a region's warriors (22 bytes).
struct AnatomyProfile {
    float anatomy_scalar_a = 100.0f;    // carried unchanged
    float anatomy_scalar_b = 22.0f;     // carried unchanged
    float anatomy_scalar_c = 0.55f;     // carried unchanged
    float fall_break_fraction = 0.42f;  // health fraction at or below which a hard landing cripples or kills
    uint8_t body_kind = 0;              // 0, 1 or 2
    bool anatomy_flag = true;           // carried unchanged
    float anatomy_scalar_d = 2.5f;      // carried unchanged
};

constexpr size_t kAnatomyWireBytes = 22;

// Descriptor of a generated level (16 bytes).
struct ProcgenDesc {
    uint8_t kind = 0;     // 0 none, 1 crypt dungeon, 2 karst mega cavern, 4-6 further layouts, 7 whale belly
    uint8_t depth = 1;    // depth or stratum
    uint8_t palette = 0;  // palette variant (low two bits used)
    uint8_t spare = 0;    // carried unchanged
    uint32_t variant = 0; // mixed into the seed by the generator
    uint64_t seed = 0;
    bool operator==(const ProcgenDesc&) const = default;
};

constexpr size_t kProcgenWireBytes = 16;

// One item; 8 bytes on the wire. Member names follow the backend's vault records.
struct InventoryItem {
    uint8_t category = 0;     // 0 empty, 1 weapon, 2 off-hand, 3 armour piece, 4 goods and consumables, 5 pet
    uint8_t subtype = 0;      // kind within its category
    uint8_t targetBone = 0;   // armour bone or slot byte
    uint8_t count = 0;        // stack count
    uint16_t itemDefId = 0;   // 0 = derive from category and subtype
    uint16_t itemSeed = 0;    // roll seed of this item instance
    bool operator==(const InventoryItem&) const = default;
};

constexpr uint8_t kMaxItemCategory = 5;

void write_loot_inv_item(ByteWriter& w, const InventoryItem& item);
// Loot-roll and trade sync rule: false for a category above 5.
bool read_inv_item_strict(ByteReader& r, InventoryItem& out);

}  // namespace tw
