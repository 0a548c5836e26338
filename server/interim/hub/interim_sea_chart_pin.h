#pragma once
// Interim: pinning a sea chart, until the hub's travel operations are built.
// A signed chart ticket is the only way a public server pins a chart the
// player does not already hold.
#include <cstdint>

#include "shared/protocol/equipment_messages.h"

namespace tw {
class RegionManager;
}

namespace tw::interim {

// Pins the chart for the player, by the first case that applies: a signed
// chart ticket (the session's verified warrior must be its subject and its
// chart id must not be used yet); without a ticket in local sandbox mode, the
// message itself; otherwise a chart the player holds with the same tier, cell
// and seed. The new pin replaces the session's and is shown on the ocean.
// False, with the session unchanged, on any refusal. `now_s` 0 or less reads
// the system clock.
bool pin_sea_chart(RegionManager& hub, uint64_t player_id, const PinSeaChartMsg& msg, int64_t now_s);

}  // namespace tw::interim
