#pragma once
// What a quest instance is fitted out with: its Brood Spiderlings, the
// guardian leashed to the exit and the captive waiting in her cocoon.
#include <cstdint>

#include "server/sim/core/region_constants.h"
#include "shared/protocol/combat_kinds.h"

namespace tw {

struct QuestInstanceSpec {
    uint8_t captive = 0;                    // 1: a rescuable captive waits in a cocoon
    const char* captive_name = nullptr;     // null: kDefaultCaptiveName
    const char* thanks_text = nullptr;      // null: kDefaultCaptiveThanks
    MobArchetype mob_archetype = MobArchetype::BroodSpiderling;
    uint8_t mob_count = 0;
    MobArchetype guardian_archetype = MobArchetype::Broodmother;
    LoadoutId guardian_loadout = 0;
    float guardian_scale = 1.0f;            // body scale written into its state
    float guardian_health = 100.0f;         // its health and its slot's maximum
    const char* guardian_name = "";
};

inline constexpr const char* kDefaultCaptiveName = "Scout Pelleas";
inline constexpr const char* kDefaultCaptiveThanks = "Thank the bones!";
inline constexpr const char* kBroodSpiderlingName = "Brood Spiderling";
inline constexpr float kQuestGuardianLeash_m = 9.5f;

}  // namespace tw
