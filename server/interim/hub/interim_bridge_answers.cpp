// Interim: the answers of services whose hub side is not built (guild
// fortresses, trade settlement, cross-instance chat): nothing in the hub
// waits on them yet, so they change nothing. Each is replaced by its
// service's own member when that service arrives.
#include "server/hub/region_manager.h"

namespace tw {

void RegionManager::apply_vesk_fortress_lookup(const FortressLookupResult&) {}
void RegionManager::apply_vesk_fortress_repair(uint64_t, bool) {}
void RegionManager::apply_vesk_trade_settle(uint32_t, uint32_t, bool, const std::string&) {}
void RegionManager::ingest_cross_instance_chat(uint8_t, const std::string&, const std::string&, const std::string&,
                                               const std::string&, const std::string&, const std::string&) {}

}  // namespace tw
