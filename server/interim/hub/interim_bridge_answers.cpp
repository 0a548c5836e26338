// Interim: the answers of services whose hub side is not built (island traps,
// guild fortresses): nothing in the hub
// waits on them yet, so they change nothing. Each is replaced by its
// service's own member when that service arrives.
#include "server/hub/region_manager.h"

namespace tw {

void RegionManager::apply_vesk_trap_action(uint64_t, uint64_t, bool, bool, uint8_t, const Vec3&, float, uint16_t,
                                           const std::string&) {}
void RegionManager::apply_vesk_fortress_lookup(const FortressLookupResult&) {}
void RegionManager::apply_vesk_fortress_repair(uint64_t, bool) {}

}  // namespace tw
