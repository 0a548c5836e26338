// Interim: see interim_island_actions.h.
#include "server/interim/hub/interim_island_actions.h"

#include <algorithm>
#include <cmath>

namespace tw::interim {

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

void seed_wild_castaway_island(RegionExtras& x) { x.wild_ecology_seeded = 1; }


}  // namespace tw::interim
