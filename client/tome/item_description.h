#pragma once
// What the tome says about one item: its title, type line, badge, feature
// line, description and numbers, and how the warrior would change by wearing
// it instead of what is worn now. The bag search, the Upgrades filter, the
// tooltips and the turntable all read these two pure functions.
#include <array>
#include <cstdint>
#include <string>

#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"

namespace tw::inv {

struct InspectedItemTelemetry {
    std::string title, type_line, badge, feature_line, description;
    IconTileId icon_tile = 0;
    ItemRarity rarity = 0;
    float weight_kg = 0.0f;
    uint8_t weapon_stats = 0;   // reach, timings and damage apply
    uint8_t ward_stats = 0;     // ward and aether apply
    float reach_m = 0.0f;
    float windup_s = 0.0f, release_s = 0.0f, recovery_s = 0.0f;
    float slash = 0.0f, overhead = 0.0f, stab = 0.0f;
    float ward_pct = 0.0f;      // physical ward, percent
    float aether_pct = 0.0f;    // aether flow, percent
    uint8_t cleave_stop = 0;
};

struct ItemComparison {
    uint8_t valid = 0;   // weapons, off-hands and armour pieces only
    uint8_t same = 0;    // the candidate is what is worn
    uint8_t worn = 0;    // something is worn in that slot
    std::string slot_label;
    float mass_kg = 0.0f;
    float footwork_pts = 0.0f;  // percentage points
    float aether = 0.0f;
    float ward = 0.0f;
    float peak_damage = 0.0f;   // weapons only
    float reach_m = 0.0f;       // weapons only
};

InspectedItemTelemetry describe_item_for_turntable(const InventoryItem& item);
// Fills `equipped` with the worn item of the candidate's slot (all zero when
// nothing is worn or the result is not valid). `backpack` may be null.
ItemComparison evaluate_item_comparison_vs_equipped(const CombatantState& warrior,
                                                    const std::array<InventoryItem, 12>* backpack,
                                                    const InventoryItem& candidate, InventoryItem& equipped);

// The warrior's aether factor in percent (40-140) and footwork in percent
// (72-112) for a carried mass; shared by the comparison and the tab's header.
float aether_percent(const CombatantState& warrior);
float footwork_percent(float carried_kg);

}  // namespace tw::inv
