#pragma once
// Snapshot records of crow flocks, bat roosts, traps and outlaw pings.
#include <cstdint>
#include <string>

#include "shared/base/math.h"

namespace tw {

constexpr uint8_t kTrapKindCount = 7;
// A trap record's state byte: armed, sprung (its part on the move), resetting, spent.
constexpr uint8_t kTrapNetArmed = 0, kTrapNetSprung = 1, kTrapNetResetting = 2, kTrapNetSpent = 3;
constexpr int kOutlawNameCapacity = 20;  // bytes, NUL included

struct CrowMurderNet {
    uint16_t id = 0;              // seeds the birds' idle circling
    Vec3 pos{};                   // flock centre, metres
    uint8_t count = 0;            // birds; 2-8 are drawn
    uint8_t state = 0;            // 0 idle, 1 flushed (scatter along heading), 2 third state
    float state_time = 0.0f;      // seconds since the state began
    float heading = 0.0f;         // flight direction, radians
    bool operator==(const CrowMurderNet&) const = default;
};

// Field order differs from the crow record: heading before count on the wire.
struct CaveBatRoostNet {
    uint16_t id = 0;              // seeds the bats' idle motion
    Vec3 pos{};                   // metres
    float heading = 0.0f;         // direction disturbed bats leave in, radians
    uint8_t count = 0;            // bats; 3-10 are drawn
    uint8_t state = 0;            // 0 roosting, 1 disturbed, 2 third state
    float state_time = 0.0f;      // seconds since the state began
    bool operator==(const CaveBatRoostNet&) const = default;
};

struct TrapNet {
    uint16_t id = 0;
    uint8_t kind = 0;             // trap kind 0-6
    uint8_t state = 0;            // kTrapNetArmed .. kTrapNetSpent
    Vec3 pos{};                   // metres
    float yaw = 0.0f;             // facing, radians
    float trap_values[4] = {};    // carried bit for bit
    Vec3 link_pos{};              // second point of the trap, metres
    Vec3 trap_extra{};            // carried bit for bit
    uint8_t linked = 0;           // not 0: drawn at link_pos instead of pos
    uint8_t trap_byte_a = 0;
    uint8_t trap_byte_b = 0;
    bool operator==(const TrapNet&) const = default;
};

struct OutlawPingNet {
    uint64_t player_id = 0;
    Vec3 pos{};                   // last broadcast position; the chart uses x and z
    uint32_t bounty_gold = 0;
    uint8_t at_sea = 0;           // not 0 while at sea
    char name[kOutlawNameCapacity] = {};
    bool operator==(const OutlawPingNet&) const = default;
};

// Birds and bats the client draws for a record's count.
inline int crow_draw_count(uint8_t count) { return count < 2 ? 2 : (count > 8 ? 8 : count); }
inline int bat_draw_count(uint8_t count) { return count < 3 ? 3 : (count > 10 ? 10 : count); }

// Sea-chart label "%s (%u Gold)%s": the name or "OUTLAW", the bounty, " [SEA]" at sea.
std::string outlaw_ping_label(const OutlawPingNet& ping);

}  // namespace tw
