#pragma once
// Interim: ship cargo cash-in at docks, until the ship record carries the
// special crates the cash-in counts. Stands for the RegionManager member of
// the same name; tests watch the calls through the hook.
#include <cstdint>

#include "server/hub/region_manager.h"

namespace tw::interim {

void cash_in_ship_cargo_at_dock(RegionManager& hub, uint64_t player_id, int dock);
void set_cargo_cash_in_hook_for_test(void (*hook)(uint64_t player_id, int dock));

}  // namespace tw::interim
