// Voice relay: each frame goes to the players of the speaker's region within
// 28 m, or on the crew channel to the crew members among them. Sanctioned
// speakers are not heard, and every speaker has a one-second rate window.
#include <algorithm>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {
constexpr uint64_t kWindowMs = kVoiceWindow_ms;
constexpr uint16_t kFramesPerWindow = kVoiceFramesPerWindow;
constexpr float kRange2 = kVoiceProximityRange_m * kVoiceProximityRange_m;
}  // namespace

std::vector<RegionManager::VoiceRelayPacket> RegionManager::route_voice_frame(uint64_t speaker,
                                                                              const VoiceFrameMsg& frame,
                                                                              uint64_t now_ms) {
    std::vector<VoiceRelayPacket> out;
    // 1. Nothing to relay, or nobody may hear this speaker: not counted.
    if (speaker == 0 || frame.payload.empty() || frame.payload.size() > kVoicePayloadMax ||
        sanctioned_players.count(speaker) != 0) {
        return out;
    }
    // 2. Rate window.
    hub::VoiceRateState& rate = voice_rate[speaker];
    if (rate.window_start_ms == 0 || rate.window_start_ms > now_ms || now_ms - rate.window_start_ms >= kWindowMs) {
        rate.window_start_ms = now_ms;
        rate.count = 0;
    } else if (rate.count >= kFramesPerWindow) {
        return out;
    }
    ++rate.count;
    // 3. The speaker must stand, unshattered, in a live region.
    const uint64_t region_id = player_region(speaker);
    ArenaSim* region = region_sim(region_id);
    const CombatantState* me = region != nullptr ? region->find_player_combatant(speaker) : nullptr;
    if (me == nullptr || me->phase == CombatPhase::Shattered) return out;
    // 4. Shown as speaking for a moment.
    region->mark_player_voice_speaking(speaker);
    // 5-6. Listeners.
    const Vec3 here = region->combatant_world_pos(*me);
    const uint32_t crew = player_crew_id(speaker);
    const bool crew_only = (frame.flags & kVoiceFlagCrew) != 0;
    VoiceFrameMsg copy = frame;
    copy.speaker_id = speaker;
    for (const auto& [id, s] : sessions) {
        if (id == speaker || s.region_id != region_id) continue;
        if (crew_only && (crew == 0 || player_crew_id(id) != crew)) continue;
        const CombatantState* c = region->find_player_combatant(id);
        if (c == nullptr) continue;
        const Vec3 p = region->combatant_world_pos(*c);
        const float dx = p.x - here.x, dy = p.y - here.y, dz = p.z - here.z;
        if (dx * dx + dy * dy + dz * dz <= kRange2) out.push_back(VoiceRelayPacket{id, copy});
    }
    return out;
}

}  // namespace tw
