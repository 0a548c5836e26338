#pragma once
// The guild fortress as its region keeps it: the defending guild, the siege,
// the gate's breach and the two capture bytes.
#include <cstdint>

namespace tw {

struct GuildFortressState {
    uint32_t guild_id = 0;               // the defending guild; 0 none
    uint8_t siege_active = 0;            // 1 while a siege window is open
    uint8_t gate_fallen = 0;             // 1 once the gate is breached
    uint8_t vault_open = 0;
    uint8_t vault_plundered = 0;         // the hub's capture marker (already plundered this window)
    uint8_t standard_captured = 0;       // the capture byte: a siege runs only while it is not 1
};

// The stockpile a fortress starts with when its stockpile is empty.
inline constexpr uint32_t kFortressStartTimber = 80, kFortressStartCutStone = 50, kFortressStartIron = 30;

// Doorway level and integrity the gate building shows for a gate at `ratio`
// (hit points over maximum, 0..1) or breached.
uint8_t fortress_gate_doorway_level(float ratio, bool breached);
uint16_t fortress_gate_integrity(float ratio);

}  // namespace tw
