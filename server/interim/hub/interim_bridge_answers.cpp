// Interim: the answers of services whose hub side is not built (guild
// fortresses): nothing in the hub
// waits on them yet, so they change nothing. Each is replaced by its
// service's own member when that service arrives.
#include "server/hub/region_manager.h"

namespace tw {

void RegionManager::apply_vesk_fortress_lookup(const FortressLookupResult&) {}
void RegionManager::apply_vesk_fortress_repair(uint64_t, bool) {}

}  // namespace tw
