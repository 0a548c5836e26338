#pragma once
// A hub with players standing where a test puts them, out of combat, for the
// economy and social tests.
#include <gtest/gtest.h>

#include <string>

#include "server/hub/travel/region_manager.h"

namespace tw::test {

struct EconomyHub {
    RegionManager hub{0};

    ArenaSim& home() { return *hub.region_sim(1); }
    ArenaSim::CombatantSlot& slot(uint64_t p) { return *home().find_player_slot(p); }
    RegionManager::PlayerSession& session(uint64_t p) { return hub.sessions.at(p); }

    void join(uint64_t p, const Vec3& pos, const std::string& name = "") {
        const std::string n = name.empty() ? "P" + std::to_string(p) : name;
        ASSERT_NE(hub.add_player(p, 1, n.c_str(), false).skeleton_id, 0u);
        place(p, pos);
        slot(p).since_combat_s = 100.0f;
        slot(p).state.phase = CombatPhase::Ready;
    }
    void place(uint64_t p, const Vec3& pos) {
        slot(p).state.pos = pos;
        slot(p).state.parent_ship_id = 0;
    }
    void back(uint64_t p, const std::string& key) {
        session(p).vesk_backed = true;
        session(p).warrior_key = key;
        session(p).vault_loaded = true;
    }
    std::array<InventoryItem, 10>& intake(uint64_t p) { return *home().find_player_intake_mut(p); }
    std::array<InventoryItem, 12>& pack(uint64_t p) { return *home().find_player_backpack_mut(p); }
    // The system lines queued for a player, in order (the queue is left as it is).
    std::vector<std::string> lines(uint64_t p) const {
        std::vector<std::string> out;
        for (const auto& r : hub.chat_relays) {
            if (r.player_id == p && r.relay.channel == ChatChannel::System) out.push_back(r.relay.text);
        }
        return out;
    }
    // A hostile monster of the hub region, slain where it stands.
    const CombatantState& monster(const char* name, float scale = 1.0f) {
        const uint64_t id = home().spawn_tethered_bot(1, Vec3{0, 0, 0}, 5.0f, name, 100.0f);
        CombatantState* st = home().find_combatant(id);
        st->pose_rate = scale;
        return *st;
    }
};

}  // namespace tw::test
