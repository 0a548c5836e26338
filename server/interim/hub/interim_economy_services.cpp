// Interim ship cargo cash-in (see the header).
#include "server/interim/hub/interim_economy_services.h"

namespace tw::interim {

namespace {
void (*g_cash_in_hook)(uint64_t, int) = nullptr;
}  // namespace

void cash_in_ship_cargo_at_dock(RegionManager&, uint64_t player_id, int dock) {
    if (g_cash_in_hook != nullptr) g_cash_in_hook(player_id, dock);
}

void set_cargo_cash_in_hook_for_test(void (*hook)(uint64_t, int)) { g_cash_in_hook = hook; }

}  // namespace tw::interim
