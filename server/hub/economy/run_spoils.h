#pragma once
// What a dungeon run's spoils become when the run ends: the loot notice's
// amounts and the durable sync event of a backed warrior, filled from the
// run's satchel in one place for every kind of run.
#include <algorithm>
#include <cstdint>
#include <string>

#include "server/hub/travel/dungeon_records.h"
#include "server/sync/sync_event.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/loot_trade_messages.h"

namespace tw::hub {

// A mercenary the backend booked for the run's warrior: a named hire with
// its contract id. Only these hear how a run ended; a companion hired on the
// spot has no contract the backend keeps.
inline bool booked_mercenary(uint8_t merc_class, const std::string& contract_id) {
    return merc_class == static_cast<uint8_t>(MercenaryClass::NamedHire) && !contract_id.empty();
}

// The notice's eight amounts from the satchel's loot counters.
inline void fill_notice_loot(LootNoticeMsg& n, const DungeonSatchel& sat) {
    n.gold = sat.loot[0];
    n.linen = sat.loot[1];
    n.bone_dust = sat.loot[2];
    n.iron = sat.loot[3];
    n.earth = sat.loot[4];
    n.wind = sat.loot[5];
    n.fire = sat.loot[6];
    n.aether = sat.loot[7];
}

// Adds the notice's eight amounts to the satchel's loot, each counter stopping at 65535.
inline void add_notice_loot(DungeonSatchel& sat, const LootNoticeMsg& n) {
    const uint16_t amounts[8] = {n.gold, n.linen, n.bone_dust, n.iron, n.earth, n.wind, n.fire, n.aether};
    for (size_t i = 0; i < 8; ++i) sat.loot[i] = static_cast<uint16_t>(std::min<uint32_t>(sat.loot[i] + amounts[i], 0xFFFF));
}

// The blood lever: every amount shifted left by `by`, stopping at 65535.
inline void shift_notice_loot(LootNoticeMsg& n, uint8_t by) {
    if (by == 0) return;
    for (uint16_t* v : {&n.gold, &n.linen, &n.bone_dust, &n.iron, &n.earth, &n.wind, &n.fire, &n.aether})
        *v = static_cast<uint16_t>(std::min<uint32_t>(static_cast<uint32_t>(*v) << by, 0xFFFF));
}

// The run's sync event: the warrior, the eight deltas, kills and trophy skulls, the bloodied mark.
inline VeskSyncEvent run_spoils_event(std::string key, const std::string& warrior_key, const std::string& name,
                                      const DungeonSatchel& sat) {
    VeskSyncEvent e;
    e.idempotency_key = std::move(key);
    e.warrior_id = warrior_key;
    e.warrior_name = name;
    e.gold = sat.loot[0];
    e.linen = sat.loot[1];
    e.bone_dust = sat.loot[2];
    e.iron = sat.loot[3];
    e.earth = sat.loot[4];
    e.wind = sat.loot[5];
    e.fire = sat.loot[6];
    e.aether = sat.loot[7];
    e.kills = e.trophy_skulls = sat.run_kills;
    e.mark_equipped_bloodied = true;
    return e;
}

}  // namespace tw::hub
