/*
 * Applies a server welcome to the client session. A repeat of the current welcome refreshes just
 * the sandbox value and the capability bits; a different one resets the region state first, then
 * copies identity, tuning and anatomy, syncs the level layout and may arm a waiting crew invite.
 */
#include "client/interim/session/interim_welcome.h"

namespace tw {

namespace {

constexpr uint8_t kCapabilityMask = 0x0F;
constexpr FeedColour kCrewArmedColour{0.42f, 0.98f, 0.78f, 1.0f};

}  // namespace

void handle_welcome(ClientSession& s, const WelcomeMsg& w) {
    if (s.welcomed && w.region_id == s.region_id && w.arrival_count == s.arrival_count &&
        w.skeleton_id == s.entity_id) {
        s.sandbox = w.sandbox;
        // The mask keeps the low four bits, so 0x35 is stored as 0x05.
        s.session_caps = static_cast<uint8_t>(w.session_caps & kCapabilityMask);
        return;
    }
    // Read before welcomed is set below, so a later region change does not arm the invite again.
    const bool first = !s.welcomed;
    reset_region_client_state(s);
    s.region_id = w.region_id;
    s.arrival_count = w.arrival_count;
    s.player_id = w.player_id;
    s.entity_id = w.skeleton_id;
    s.server_build = w.server_build;
    s.sandbox = w.sandbox;
    s.session_caps = static_cast<uint8_t>(w.session_caps & kCapabilityMask);
    s.tuning = w.tuning;
    s.anatomy = w.anatomy;
    s.layout_gates_open = false;
    const bool keep_ocean_map = !s.pocket_mode && w.tuning.arena == ArenaId::OpenOcean;
    sync_procgen_layout(s.level, w.procgen, keep_ocean_map);
    s.welcomed = true;
    if (first && s.crew.pending && !s.crew.code.empty()) {
        s.crew.attempts = 0;
        s.crew.next_attempt_s = 0.0;
        if (s.hooks.push_feed) {
            s.hooks.push_feed("Crew invite " + s.crew.code + " armed - joining after Grave-Rise...", kCrewArmedColour);
        }
    }
}

}  // namespace tw
