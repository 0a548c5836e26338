#pragma once
// The defaults and reaches of a fitted-out quest instance: its Brood
// Spiderlings, the guardian leashed to the exit and the captive in her cocoon.
#include <cstdint>

#include "shared/quests/quest_package.h"

namespace tw {

inline constexpr const char* kDefaultCaptiveName = "Scout Pelleas";
inline constexpr const char* kDefaultCaptiveThanks = "Thank the bones!";
inline constexpr const char* kBroodSpiderlingName = "Brood Spiderling";
inline constexpr float kQuestGuardianLeash_m = 9.5f;

}  // namespace tw
