// The pets' speech limits and the choice of which pet of a pack speaks; the
// hub's pet chat uses both, the menagerie record keeps their state.
#include "server/sim/pets/pet_menagerie.h"

namespace tw {

namespace {

constexpr int64_t kPtHour_s = 3600;
constexpr uint8_t kPtRatDailyChatterMax = 11;

}  // namespace

uint8_t PetMoodGovernor::evaluate_and_consume(int64_t now, bool awake, uint8_t tier, uint32_t seed) {
    if (tier == kPetTierSilent) return 0;
    if (tier == kPetTierSpirit && !awake) return kPetMoodForaging;
    // Each window opens at the first call after the old one ran out, not on a fixed grid: with a
    // start of 100 and 60 seconds, a call at 159 still counts, one at 160 starts afresh.
    if (now - burst_start_s >= burst_window_s) {
        burst_start_s = now;
        burst_count = 0;
    }
    if (now - hour_start_s >= kPtHour_s) {
        hour_start_s = now;
        hour_count = 0;
    }
    // The hour is tested first, so it wins when both are full. The seed's low bit only picks
    // between two equivalent codes, and a refusal uses up nothing.
    if (hour_count >= hourly_cap) return (seed & 1u) == 0 ? 5 : 4;
    if (burst_count >= burst_cap) return (seed & 1u) == 0 ? 2 : 3;
    // Taken before the increment, so allowed calls in a burst return 0, 1, 0, 1.
    const uint8_t b = burst_count;
    ++burst_count;
    ++hour_count;
    return b % 2;
}

uint8_t PetMoodGovernor::peek(int64_t now) const {
    // An elapsed window counts as empty here, but its reset is left to evaluate_and_consume.
    if (now - hour_start_s <= kPtHour_s - 1 && hour_count >= hourly_cap) return 5;
    if (now - burst_start_s < burst_window_s && burst_count >= burst_cap) return 2;
    return 0;
}

PackTurnChoice PackTurnCoordinator::coordinate_event(const std::vector<PackCandidatePet>& candidates, uint8_t kind,
                                                     bool flag) {
    PackTurnChoice out;
    int best_score = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const PackCandidatePet& c = candidates[i];
        // Pushed before the qualifying test, so roles stays parallel to candidates.
        out.roles.push_back(static_cast<uint8_t>(c.species < 6 ? c.species + 1 : 9));
        int score = 0;
        bool qualifies = false;
        if (c.species == kPetWharfRat) {
            qualifies = ((c.awake & 1u) != 0 || c.daily_chatter <= kPtRatDailyChatterMax) && c.mood <= 1;
            score = 55;
            if (kind == 6) score += 70;
        } else if (is_prime_pet(c.species)) {
            qualifies = c.awake == 1 && c.mood <= 1;
            score = 100;
            if (c.species == kPetRibcageCat && (flag || kind == 1 || kind == 5)) score += 45;
            if (c.species == kPetPirateParrot && kind == 4) score += 60;
            if (c.species == kPetGraveyardRaven && (kind == 3 || kind == 0)) score += 55;
        }
        if (!qualifies) continue;
        // A cat that spoke last drops from 100 to 75: it yields to a raven at 100 but still beats
        // a rat at 55.
        if (c.id == last_speaker_id) score -= 25;
        // The strict comparison gives ties to the earlier candidate.
        if (out.speaker_index < 0 || score > best_score) {
            out.speaker_index = static_cast<int32_t>(i);
            best_score = score;
        }
    }
    if (out.speaker_index >= 0) {
        out.chosen[0] = out.chosen[1] = 1;
        // When nobody qualifies, the previous speaker stays remembered.
        last_speaker_id = candidates[static_cast<size_t>(out.speaker_index)].id;
    }
    return out;
}

}  // namespace tw
