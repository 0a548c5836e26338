#pragma once
// Interim form of the sling shot builder that the islands and combat-extras
// rules own (tiers, ammo spending, plane, spread): the least the sling driver
// needs until that rule is built.
#include <cstdint>

#include "shared/martial/sling_driver.h"

namespace tw::martial {

// Spends one ammo of the state's kind and fills the shot; unfired when
// nothing could be spent. `seed` is the step's 16-bit seed.
SlingThrowDischarge build_sling_shot(CombatantState& state, const SlingRuntimeState& rt, bool on_beat, bool sweet,
                                     bool timed, SlingBeatEdge edge, uint32_t seed);

}  // namespace tw::martial
