// Interim: see interim_hub_services.h.
#include "server/main/interim_hub_services.h"

#include <algorithm>
#include <cmath>

namespace tw::interim {

namespace {

float clamp_unit(float v) {
    if (!std::isfinite(v)) return 0.0f;
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

}  // namespace

WelcomeMsg HubServices::add_player(uint64_t player, uint8_t, const std::string* name, bool) {
    WelcomeMsg w;
    w.player_id = player;
    w.region_id = 1;
    w.sandbox = manager_.local_sandbox;
    if (players_.size() >= kHubPlayerCap || players_.count(player)) return w;  // skeleton 0: full
    InterimPlayer p;
    p.entity_id = 1'000'000 + player;
    // Spawn points on a ring so that warriors do not start inside one another.
    const float a = static_cast<float>(player % 16) * 0.3926991f;
    p.pos = Vec3{6.0f * std::cos(a), 0.0f, 6.0f * std::sin(a)};
    if (name) p.name = *name;
    players_.emplace(player, p);
    if (const ArenaSim* hub = manager_.region_sim(1)) {
        w.tuning = hub->tuning;
        w.anatomy = hub->anatomy;
        w.procgen = hub->procgen_desc;
    }
    w.skeleton_id = p.entity_id;
    return w;
}

void HubServices::remove_player(uint64_t player) { players_.erase(player); }

void HubServices::apply_player_input(uint64_t player, const ClientInputMsg& input) {
    auto it = players_.find(player);
    if (it == players_.end()) return;
    InterimPlayer& p = it->second;
    if (input.seq <= p.last_seq && p.last_seq != 0) return;  // late or repeated
    p.last_seq = input.seq;
    p.move_forward = clamp_unit(input.move_forward);
    p.move_right = clamp_unit(input.move_right);
    if (std::isfinite(input.yaw)) p.yaw = input.yaw;
}

void HubServices::set_player_ping(uint64_t player, uint16_t ms) {
    auto it = players_.find(player);
    if (it != players_.end()) it->second.ping_ms = ms;
}

void HubServices::update_player_identity(uint64_t player, const ClientHelloMsg& hello) {
    auto it = players_.find(player);
    if (it != players_.end() && !hello.name.empty()) it->second.name = hello.name;
}

uint8_t HubServices::player_session_caps(uint64_t) const { return 0; }

WelcomeMsg HubServices::build_player_welcome(uint64_t player) const {
    WelcomeMsg w;
    w.player_id = player;
    w.sandbox = manager_.local_sandbox;
    if (const InterimPlayer* p = find_player(player)) w.skeleton_id = p->entity_id;
    return w;
}

uint64_t HubServices::player_region(uint64_t) const { return 1; }

bool HubServices::apply_admin(uint64_t, const AdminTuningMsg&, uint64_t&) { return false; }

void HubServices::step() {
    if (ArenaSim* hub = manager_.region_sim(1)) hub->step();
    constexpr float dt = 1.0f / 60.0f;
    for (auto& [id, p] : players_) {
        const float s = std::sin(p.yaw), c = std::cos(p.yaw);
        // Forward is (-sin yaw, 0, -cos yaw); right is (cos yaw, 0, -sin yaw).
        const float vx = (-s * p.move_forward + c * p.move_right) * kInterimWalkSpeed_mps;
        const float vz = (-c * p.move_forward - s * p.move_right) * kInterimWalkSpeed_mps;
        p.pos.x = std::clamp(p.pos.x + vx * dt, -kInterimArenaHalf_m, kInterimArenaHalf_m);
        p.pos.z = std::clamp(p.pos.z + vz * dt, -kInterimArenaHalf_m, kInterimArenaHalf_m);
    }
    ++hub_tick_;
}

void HubServices::build_snapshot(uint64_t player, size_t max_combatants, WorldSnapshotMsg& out) const {
    out.region_id = 1;
    out.tick = hub_tick_;
    out.combatants.clear();
    const InterimPlayer* self = find_player(player);
    out.ack_input_seq = self ? self->last_seq : 0;
    auto push = [&](uint64_t id, const InterimPlayer& p) {
        if (out.combatants.size() >= max_combatants) return;
        CombatantState c;
        c.entity_id = p.entity_id;
        c.player_id = id;
        c.pos = p.pos;
        c.yaw = p.yaw;
        out.combatants.push_back(c);
    };
    if (self) push(player, *self);
    for (const auto& [id, p] : players_) {
        if (id != player) push(id, p);
    }
}

const InterimPlayer* HubServices::find_player(uint64_t player) const {
    auto it = players_.find(player);
    return it == players_.end() ? nullptr : &it->second;
}

}  // namespace tw::interim
