// Interim familiar state (see the header).
#include "server/interim/hub/interim_familiar_state.h"

namespace tw::interim {

// Episodes keep their order in the list, and repeated ones stay separate entries with a repeat
// count of 1. A player with none gets an empty dream.
ConsolidatedPetDream dream_of_player(const std::vector<AdventureEpisode>& episodes, uint64_t player_id) {
    ConsolidatedPetDream d;
    for (const AdventureEpisode& e : episodes) {
        if (e.player_id != player_id) continue;
        PetEpisode p;
        p.kind = e.kind;
        p.place = e.place;
        // Episodes of kinds 0, 1 and 3 thus get 40, 20 and 40.
        p.salience = (e.kind == 0 || e.kind == 3) ? 40 : 20;
        p.repeats = 1;
        p.time_s = e.time_s;
        d.episodes.push_back(std::move(p));
    }
    return d;
}

std::string diegetic_pet_mood_line(uint8_t species, uint8_t mood) {
    const std::string name = pet_species_name(species);
    switch (mood) {
        case 2:
        case 3: return name + " settles down and ignores you for a moment.";
        case 4:
        case 5: return name + " has chattered enough for this hour and dozes off.";
        // The escapes spell a UTF-8 dash; the space after them ends the last one, since a hex
        // digit there would join it.
        case 6: return name + " is away foraging \xE2\x80\x94 feed it prime spirit to call it back.";
        default: return name + " regards you quietly.";
    }
}

}  // namespace tw::interim
