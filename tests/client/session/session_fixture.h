#pragma once
// A session welcomed into the temple courtyard with no network, for tests
// that feed it snapshots and inputs directly.
#include <string>
#include <vector>

#include "client/session/session.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::test {

constexpr uint64_t kOwnEntity = 42;

inline void welcome_offline(ClientSession& s, ArenaId arena = ArenaId::TempleCourtyard) {
    s.welcomed = true;
    s.connected = true;
    s.region_id = 1;
    s.entity_id = kOwnEntity;
    s.player_id = 1;
    s.tuning.arena = arena;
}

inline CombatantState own_at(const Vec3& pos) {
    CombatantState c;
    c.entity_id = kOwnEntity;
    c.player_id = 1;
    c.pos = pos;
    return c;
}

inline WorldSnapshotMsg snapshot_with(const CombatantState& own, uint32_t tick, uint32_t ack) {
    WorldSnapshotMsg s;
    s.region_id = 1;
    s.tick = tick;
    s.ack_input_seq = ack;
    s.combatants.push_back(own);
    return s;
}

}  // namespace tw::test
