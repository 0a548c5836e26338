// The pets' answers in a running server. Without the speech thread a pet
// answers at once with its fixed and remembered lines. With it, the pet the
// pack turn chose is handed to the familiar planner on that thread (its words
// may wait seconds for the language model) and its answer reaches the player
// on a later tick, on the Familiar channel, with the pet's speech governor
// written back. While one answer of a player's pets is under way, further
// lines of that player get none.
#include <cstring>

#include "server/hub/speech/familiar_replies.h"
#include "server/hub/speech/pet_speech_worker.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

constexpr uint8_t kPsCueSurvivedDelve = 2;

}  // namespace

bool RegionManager::answer_familiar(uint64_t player_id, ArenaSim& region, const CombatantState& speaker,
                                    const std::string& text, ChatRelayMsg& reply) {
    if (pet_speech != nullptr && pet_speech_players_.count(player_id) != 0) return false;
    const FamiliarTurn turn = take_familiar_turn(*this, player_id, region, speaker, text);
    if (pet_speech == nullptr || turn.speaker < 0 ||
        turn.candidates[static_cast<size_t>(turn.speaker)].species >= kPetSpeciesCount) {
        reply = fixed_familiar_reply(*this, player_id, speaker, turn, text);
        return true;
    }
    const PackCandidatePet& pet = turn.candidates[static_cast<size_t>(turn.speaker)];
    PetSpeechJob job;
    job.player_id = player_id;
    job.speaker_entity_id = speaker.entity_id;
    job.region_id = player_region(player_id);
    job.now_s = turn.now;
    agent::PetFamiliarNpcAiContext& c = job.context;
    c.species = pet.species;
    c.master_name.assign(speaker.name, strnlen(speaker.name, sizeof speaker.name));
    c.present = pet.awake != 0 || pet.species == kPetWharfRat;
    c.cue_kind = kPsCueSurvivedDelve;
    c.cue = text;
    c.dream = turn.menagerie->dream;
    c.variety_seed = turn.seed;
    job.governor = turn.menagerie->mood_governors[pet.species];
    if (!pet_speech->submit(std::move(job))) return false;  // the thread is busy: the pet keeps quiet
    pet_speech_players_.insert(player_id);
    return false;
}

void RegionManager::step_pet_speech() {
    if (pet_speech == nullptr) return;
    for (PetSpeechReply& r : pet_speech->take()) {
        pet_speech_players_.erase(r.player_id);
        const PlayerSession* s = find_session(r.player_id);
        if (s == nullptr) continue;  // gone meanwhile
        if (s->region_id == r.region_id) {
            if (ArenaSim* region = region_sim(r.region_id)) {
                region->ensure_player_menagerie(r.player_id).first.mood_governors[r.species] = r.governor;
            }
        }
        if (r.plan.text.empty()) continue;  // a kind that never speaks
        ChatRelayMsg m{};
        m.channel = ChatChannel::Familiar;
        m.sender_id = r.player_id;
        m.sender_entity_id = r.speaker_entity_id;
        m.sender_region_id = s->region_id;
        m.sender_name = pet_species_name(r.species);
        m.text = std::move(r.plan.text);
        chat_relays.push_back(PlayerChatRelay{r.player_id, std::move(m)});
        ++pet_lines_relayed;
        if (r.plan.from_model) ++pet_model_lines;
    }
}

}  // namespace tw
