// A player's rattle emotes and shanty instruments, asked for from the hub.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/social_messages.h"

namespace tw {

namespace {

constexpr float kRattleCooldown_s = 0.85f;
// Longer than the 0.85 s cooldown, so a second emote can replace one whose show time is still
// running.
constexpr float kRattleShow_s = 3.2f;
constexpr float kRattleEventLift_m = 1.85f;
constexpr float kShantyCooldown_s = 0.5f;
// Indexed by the emote kind. Entry 0 stays empty because kind 0 is refused before the lookup.
constexpr const char* kRattleTexts[kRattleEmoteCount] = {
    "", "Help!", "Boarders Port!", "Boarders Starboard!", "Hold the Bridge!", "Need a Bone-Mender!",
    "Jaw-Rattle Taunt!"};
constexpr const char* kShantyNames[kShantyInstrumentCount] = {"None", "Ribcage Xylophone", "Skull War-Drum",
                                                              "Hurdy-Gurdy", "Bone Flute"};

}  // namespace

// Kind, slot and cooldown are all tested before anything is written, so a refused call changes no
// state and sends no event. The range test also guards the later index into kRattleTexts.
bool ArenaSim::trigger_rattle_emote(uint64_t player_id, RattleEmoteKind kind) {
    const uint8_t k = static_cast<uint8_t>(kind);
    if (k < 1 || k >= kRattleEmoteCount) return false;
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.rattle_emote_cooldown_s > 0.0f) return false;
    s.rattle_emote_cooldown_s = kRattleCooldown_s;
    s.rattle_emote_kind = k;
    s.rattle_emote_s = kRattleShow_s;
    const CombatantState& st = s.state;
    emit(CombatEventKind::RattleEmote, st.entity_id, 0, combatant_world_pos(st) + Vec3{0.0f, kRattleEventLift_m, 0.0f},
         k, 1.0f, kRattleTexts[k]);
    return true;
}

// A nonzero cycle steps to the next instrument and ignores the one in the message. A direct pick
// must be in range and differ from the current one; a refused pick does not start the cooldown.
bool ArenaSim::handle_shanty_action(uint64_t player_id, const ShantyActionMsg& msg) {
    const int slot = slot_of_player(player_id);
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising || s.shanty_cooldown_s > 0.0f) return false;
    // The remainder brings a stored value past the end back into the range of the name table.
    const uint8_t current = sf::shanty_instrument(st) % kShantyInstrumentCount;
    uint8_t next = static_cast<uint8_t>(msg.instrument);
    if (msg.cycle != 0) {
        // Wraps after the last instrument: if the five names above are the full set, 4 gives (4 +
        // 1) % 5 = 0, which is None.
        next = static_cast<uint8_t>((current + 1) % kShantyInstrumentCount);
    } else if (next >= kShantyInstrumentCount || next == current) {
        return false;
    }
    s.shanty_cooldown_s = kShantyCooldown_s;
    sf::shanty_instrument(st) = next;
    emit(CombatEventKind::ShantyPlayed, st.entity_id, 0, combatant_world_pos(st), next, 1.0f, kShantyNames[next]);
    return true;
}

}  // namespace tw
