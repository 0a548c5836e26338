// Interim: see interim_island_actions.h.
#include "server/interim/hub/interim_island_actions.h"

#include <algorithm>
#include <cmath>

namespace tw::interim {

namespace {

constexpr size_t kIslandWorkerCap = 32;
constexpr uint8_t kWorkerRoleMax = 5;

bool is_active_command_region(const ArenaSim& sim) {
    return sim.arena == ArenaId::GuildFortress || (sim.arena == ArenaId::PersonalIsland && sim.personal_island.active != 0);
}

}  // namespace

bool can_issue_overhead_rts_command(const ArenaSim& sim, uint64_t player_id, uint32_t guild_id, bool steward,
                                    bool guild_members_allowed) {
    if (player_id == 0 || !is_active_command_region(sim)) return false;
    if (guild_id == 0) {
        if (const CombatantState* c = sim.find_player_combatant(player_id)) guild_id = c->guild_id;
    }
    const uint32_t region_guild = sim.fortress.guild_id;
    const bool same_guild = region_guild != 0 && guild_id == region_guild;
    if (sim.arena == ArenaId::PersonalIsland && sim.personal_island.owner_id == player_id) return true;
    if (same_guild && steward) return true;
    return same_guild && guild_members_allowed;
}

bool place_trap(ArenaSim& sim, uint8_t kind, const Vec3& pos, float yaw, std::string* reason, uint64_t,
                uint8_t state, const std::string& backend_id) {
    auto refuse = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return false;
    };
    if (sim.arena != ArenaId::PersonalIsland && sim.arena != ArenaId::GuildFortress)
        return refuse("Traps need a PersonalIsland or GuildFortress");
    if (kind >= kTrapKindCount) return refuse("Unknown trap kind");
    if (!finite3(pos) || !std::isfinite(yaw)) return refuse("Invalid non-finite trap coordinates");
    uint16_t next = 1;
    for (const TrapSlotRecord& t : sim.traps) next = std::max<uint16_t>(next, static_cast<uint16_t>(t.net.id + 1));
    if (next == 0) return refuse("No free trap slot");
    TrapSlotRecord t{};
    t.net.id = next;
    t.net.kind = kind;
    t.net.state = state;
    t.net.pos = pos;
    t.net.yaw = yaw;
    t.backend_id = backend_id;
    sim.trap_nets.push_back(t.net);
    sim.traps.push_back(std::move(t));
    return true;
}

const TrapSlotRecord* find_trap(const ArenaSim& sim, uint16_t slot_id) {
    for (const TrapSlotRecord& t : sim.traps) {
        if (t.net.id == slot_id) return &t;
    }
    return nullptr;
}

bool rearm_trap(ArenaSim& sim, uint16_t slot_id) {
    for (size_t k = 0; k < sim.traps.size(); ++k) {
        TrapSlotRecord& t = sim.traps[k];
        if (t.net.id != slot_id) continue;
        if (t.net.state == kTrapStatePlaced) return false;
        t.net.state = kTrapStatePlaced;
        if (k < sim.trap_nets.size()) sim.trap_nets[k] = t.net;
        return true;
    }
    return false;
}

std::string trap_vesk_id(const ArenaSim& sim, uint16_t slot_id) {
    const TrapSlotRecord* t = find_trap(sim, slot_id);
    return t != nullptr ? t->backend_id : std::string();
}

void seal_underground_bunker(ArenaSim& sim) { sim.personal_island.bunker_sealed = 1; }

bool hire_island_worker(ArenaSim& sim, uint8_t role, const std::string&) {
    std::vector<IslandWorkerNet>& workers = sim.personal_island.workers;
    if (role > kWorkerRoleMax || workers.size() >= kIslandWorkerCap) return false;
    IslandWorkerNet w{};
    w.id = static_cast<uint16_t>(workers.size() + 1);
    w.role = role;
    workers.push_back(w);
    return true;
}

void set_player_guild_rank(RegionExtras& x, uint64_t player_id, uint8_t rank) { x.guild_ranks[player_id] = rank; }

void seed_wild_castaway_island(RegionExtras& x) { x.wild_ecology_seeded = 1; }

bool apply_island_rule_not_built(ArenaSim&, uint64_t, PersonalIslandAction, uint16_t) { return false; }

bool handle_island_rts_command(ArenaSim&, uint64_t, const IslandRtsCommandMsg&, std::string* reason, uint32_t*) {
    if (reason != nullptr) *reason = "RTS commands are not available on this server yet";
    return false;
}

}  // namespace tw::interim
