// The region's combat events and the output queues the hub drains once per
// tick, right after the step.
#include <utility>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

// Episode kinds of the pets' adventure memory.
constexpr uint8_t kEpisodeHazard = adventure_episode_kind::kFlattened;
constexpr uint8_t kEpisodeSplash = adventure_episode_kind::kSoaked;
constexpr uint8_t kEpisodeFell = adventure_episode_kind::kSkullLopped;
constexpr uint8_t kEpisodeParried = adventure_episode_kind::kTurnedBlade;

// Recorded from the fallen player towards the killer, and not the other way round.
constexpr int32_t kKillAffinity = -45;
constexpr int32_t kShantyAffinity = 20;
constexpr float kShantyAudienceRadius_m = 12.0f;

// Moves a queue out and leaves the member empty (a moved-from vector is only
// "valid but unspecified"; this one is guaranteed empty).
template <class T>
std::vector<T> take(std::vector<T>& queue) {
    // The caller receives the old buffer itself, so no elements are copied and the queue starts
    // again without its capacity.
    return std::exchange(queue, std::vector<T>{});
}

}  // namespace

// Queues one event for the hub, then turns certain kinds into pet memories in the same call. An id
// of 0 means no actor or no target. The text is copied, so the view only has to live as long as
// the call.
void ArenaSim::emit(CombatEventKind kind, uint64_t a, uint64_t b, const Vec3& pos, uint8_t code, float value,
                    std::string_view text) {
    CombatEventMsg ev;
    ev.tick = tick;
    ev.kind = kind;
    ev.actor_id = a;
    ev.target_id = b;
    ev.pos = pos;
    ev.detail = code;
    ev.value = value;
    ev.text.assign(text.data(), text.size());
    // The event goes out even when neither id names an occupied slot. It is moved from here on, so
    // the code below reads the parameters and not ev.
    events.push_back(std::move(ev));

    // Pet memories: the occupied slots whose combatants the ids name.
    const CombatantSlot* sa = nullptr;
    const CombatantSlot* sb = nullptr;
    // The first active slot with a matching entity id wins. A pointer stays null for id 0 or for a
    // combatant without a slot here, so each case tests it before use. When both ids are equal,
    // both pointers name the same slot.
    for (const CombatantSlot& s : slots) {
        if (s.active != 1) continue;
        if (a != 0 && sa == nullptr && s.state.entity_id == a) sa = &s;
        if (b != 0 && sb == nullptr && s.state.entity_id == b) sb = &s;
    }
    // Whole seconds at 60 ticks each, rounded down: tick 59 gives 0 and tick 150 gives 2.
    const int64_t time_s = tick / 60u;
    // The kinds the hub raises on its own list (the sky beacon, a brand, a
    // crew notice, the exit-chest arrival, banked spoils) never come this way.
    switch (static_cast<uint8_t>(kind)) {
        // The case labels are raw CombatEventKind values, so renumbering that enum would silently
        // attach these memories to other events. Here the target remembers, or the actor when the
        // target has no slot.
        case 17: {
            const CombatantSlot* who = sb != nullptr ? sb : sa;
            if (who != nullptr) record_player_adventure_episode(who->state.player_id, kEpisodeSplash, "cascade", time_s);
            break;
        }
        case 48:
            // Other codes of this kind are still queued as events but leave no memory.
            if (sb != nullptr && sb->state.player_id != 0 && (code == 6 || code == 0)) {
                record_player_adventure_episode(sb->state.player_id, kEpisodeHazard, "rolling_boulder", time_s);
            }
            break;
        case 51:
            if (sb != nullptr) record_player_adventure_episode(sb->state.player_id, kEpisodeHazard, "boulder", time_s);
            break;
        case 3:
            // The actor is the one who remembers; the target only supplies the name.
            if (sa != nullptr && sa->state.player_id != 0) {
                record_player_adventure_episode(sa->state.player_id, kEpisodeParried,
                                                sb != nullptr ? combatant_display_name(sb->state) : "foe", time_s);
            }
            break;
        case 8:
        case 9:
            // A Shattered event counts with any code, the other kind sharing this branch only with
            // code 2.
            if (sb != nullptr && (kind == CombatEventKind::Shattered || code == 2)) {
                record_player_adventure_episode(sb->state.player_id, kEpisodeFell,
                                                sa != nullptr ? combatant_display_name(sa->state) : "Deadite",
                                                time_s);
                // The fallen player's memory above is kept whoever struck, but the affinity needs
                // a killer with a player id other than the victim's own.
                if (sa != nullptr && sa->state.player_id != 0 && sa->state.player_id != sb->state.player_id) {
                    record_inter_player_pet_affinity(sb->state.player_id, sa->state.player_id, kKillAffinity, false);
                }
            }
            break;
        case 62:
            if (sa != nullptr && sa->state.player_id != 0) {
                // Squared once so the loop can compare without a square root: 12 m becomes 144,
                // and a listener at exactly 12 m still counts.
                const float r2 = kShantyAudienceRadius_m * kShantyAudienceRadius_m;
                for (int i = 0; i < kCombatantSlotCount; ++i) {
                    const CombatantSlot& s = slots[static_cast<size_t>(i)];
                    if (&s == sa || s.active != 1 || s.state.player_id == 0) continue;
                    // The same player may hold another slot, which must not count as audience.
                    if (s.state.player_id == sa->state.player_id) continue;
                    // A combatant aboard a ship keeps a deck-local position, so it is converted
                    // before being measured against the event's world position.
                    const Vec3 d = combatant_world_pos(s.state) - pos;
                    if (length_sq(d) <= r2) {
                        // Runs from the performer to each listener, once per listener in range;
                        // the last argument tells whether the performer is aboard a ship.
                        record_inter_player_pet_affinity(sa->state.player_id, s.state.player_id, kShantyAffinity,
                                                         sa->state.parent_ship_id != 0);
                    }
                }
            }
            break;
        default:
            break;
    }
}

// Like every drain below, this hands over all entries in the order they were queued, so a second
// call before anything new is queued returns an empty vector and a dropped result is lost.
std::vector<CombatEventMsg> ArenaSim::drain_events() { return take(events); }
std::vector<ArenaSim::ResourceHarvestEvent> ArenaSim::drain_harvests() { return take(harvests); }
std::vector<std::pair<uint64_t, LootNoticeMsg>> ArenaSim::drain_loot_notices() { return take(loot_notices); }
std::vector<ArenaSim::DockDisembarkRequest> ArenaSim::drain_dock_disembarks() { return take(dock_disembarks); }
std::vector<ArenaSim::CompletedHearth> ArenaSim::drain_completed_hearths() { return take(completed_hearths); }
std::vector<std::pair<uint64_t, HearthBindKind>> ArenaSim::drain_chest_bind_interactions() {
    return take(chest_bind_interactions);
}
std::vector<ArenaSim::CompletedEquip> ArenaSim::drain_completed_equips() { return take(completed_equips); }
std::vector<ArenaSim::CompletedClassShift> ArenaSim::drain_completed_class_shifts() {
    return take(completed_class_shifts);
}
std::vector<ArenaSim::RelicTombClaimEvent> ArenaSim::drain_tomb_claims() { return take(tomb_claims); }
// An arena switch also clears this queue, so plunders not drained before it never reach the hub.
std::vector<ArenaSim::FortressPlunderEvent> ArenaSim::drain_fortress_plunders() { return take(fortress_plunders); }
std::vector<ArenaSim::StarterMineBreachEvent> ArenaSim::drain_starter_mine_breaches() {
    return take(starter_mine_breaches);
}
std::vector<ArenaSim::PersonalIslandCrimeEvent> ArenaSim::drain_island_crimes() { return take(island_crimes); }
std::vector<ArenaSim::OutlawDeathEvent> ArenaSim::drain_outlaw_deaths() { return take(outlaw_deaths); }
std::vector<ArenaSim::PersonalIslandTrapTriggerEvent> ArenaSim::drain_personal_island_trap_triggers() { return take(trap_triggers); }
std::vector<uint64_t> ArenaSim::drain_superseded_players() { return take(superseded_players); }
std::vector<ProjectileHandoffMsg> ArenaSim::drain_outbound_projectile_handoffs() {
    return take(outbound_projectile_handoffs);
}
std::vector<CrossCellHitClaimMsg> ArenaSim::drain_outbound_hit_claims() { return take(outbound_hit_claims); }

}  // namespace tw
