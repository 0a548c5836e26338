#pragma once
// Interim: the hub services the server program calls (admission, input,
// identity, the hub step, per-player snapshots and the outbound queues),
// until the hub's own step and player operations exist. Players are kept
// here as simple kinematic warriors in the hub region; the region itself is
// the real `tw::RegionManager` and its hub region is stepped every tick.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/hub/region_manager.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::interim {

constexpr size_t kHubPlayerCap = 96;          // players the hub region admits
constexpr float kInterimWalkSpeed_mps = 4.0f; // speed of a warrior at full stick
constexpr float kInterimArenaHalf_m = 200.0f; // warriors stay within this square

struct InterimPlayer {
    uint64_t entity_id = 0;
    Vec3 pos{};
    float yaw = 0.0f;
    float move_forward = 0.0f;   // latest input, -1..1
    float move_right = 0.0f;
    uint32_t last_seq = 0;
    uint16_t ping_ms = 0;
    std::string name = "Argonaut";
};

class HubServices {
public:
    explicit HubServices(int bots) : manager_(bots) {}

    RegionManager& manager() { return manager_; }
    const RegionManager& manager() const { return manager_; }

    WelcomeMsg add_player(uint64_t player, uint8_t loadout, const std::string* name, bool flag);
    void remove_player(uint64_t player);
    void apply_player_input(uint64_t player, const ClientInputMsg& input);
    void set_player_ping(uint64_t player, uint16_t ms);
    void update_player_identity(uint64_t player, const ClientHelloMsg& hello);
    uint8_t player_session_caps(uint64_t player) const;
    WelcomeMsg build_player_welcome(uint64_t player) const;
    uint64_t player_region(uint64_t player) const;
    // Declines every tuning change (no admin rights without verified tickets).
    bool apply_admin(uint64_t player, const AdminTuningMsg& msg, uint64_t& region_out);
    // No voice relay yet: nobody hears anything.
    std::vector<std::pair<uint64_t, VoiceFrameMsg>> route_voice_frame(uint64_t, const VoiceFrameMsg&, uint64_t) {
        return {};
    }
    // The remaining client kinds (equipment, chat, quests, trade, ...) are
    // accepted and ignored until their hub operations exist.
    template <typename Msg>
    void act_on(uint64_t, const Msg&) {}
    bool handle_crew_action(uint64_t, const CrewActionMsg&, std::string&) { return false; }
    uint32_t player_crew_id(uint64_t) const { return 0; }

    // One hub tick of 1/60 s: the hub region steps, the warriors walk.
    void step();
    uint32_t hub_tick() const { return hub_tick_; }
    // Fills out (reused from call to call) with the player's view, own warrior first.
    void build_snapshot(uint64_t player, size_t max_combatants, WorldSnapshotMsg& out) const;

    // Outbound queues; empty in this interim form.
    std::vector<std::pair<uint64_t, CombatEventMsg>> drain_events() { return {}; }
    std::vector<std::pair<uint64_t, CombatEventMsg>> drain_private_events() { return {}; }

    size_t player_count() const { return players_.size(); }
    const InterimPlayer* find_player(uint64_t player) const;

private:
    RegionManager manager_;
    std::unordered_map<uint64_t, InterimPlayer> players_;
    uint32_t hub_tick_ = 0;
};

}  // namespace tw::interim
