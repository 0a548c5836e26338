// Interim form of the quest and pet steppers and
// handlers (replaced when those features are built): no-op steppers, handlers
// that decline, and a pet memory that only keeps its episodes.
#include "server/sim/core/arena_sim.h"

namespace tw {

void ArenaSim::step_pet_menagerie(bool) {}

void ArenaSim::record_player_adventure_episode(uint64_t player_id, uint8_t episode_kind, std::string_view place,
                                               uint32_t time_s) {
    if (player_id == 0) return;  // no player, no pets to remember it
    constexpr size_t kKeptEpisodes = 64;  // the newest; the menagerie's own memory replaces this list
    if (adventure_episodes.size() >= kKeptEpisodes) adventure_episodes.erase(adventure_episodes.begin());
    adventure_episodes.push_back(AdventureEpisode{player_id, episode_kind, std::string(place), time_s});
}
void ArenaSim::record_inter_player_pet_affinity(uint64_t, uint64_t, int32_t, bool) {}


// Interim: the hub's five quest NPCs, friendly and tethered at the origin
// until the quest content places them. Each carries the town-NPC flag, so a
// player who finds no free slot takes one of theirs (alloc_slot): the hub
// keeps all 96 slots for players.
void ArenaSim::spawn_hub_town_npcs() {
    static const char* const kQuestNpcs[] = {"Rizezir Bones", "Cartographer Morrow", "Dockmaster Briggs",
                                             "Harbor Master Vance", "Risen Ferryman"};
    for (const char* name : kQuestNpcs) {
        const uint64_t id = spawn_tethered_bot(0, Vec3{}, 0.0f, name, 0.0f);
        if (id == 0) continue;
        set_combatant_disposition(id, NpcDisposition::Friendly);
        for (CombatantSlot& s : slots) {
            if (s.active == 1 && s.state.entity_id == id) s.reclaim_any = 1;
        }
    }
}

}  // namespace tw
