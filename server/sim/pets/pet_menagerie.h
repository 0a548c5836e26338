#pragma once
// A player's pets as the region keeps them: the four perch sockets, the pets
// that follow on the ground, the prime spirit that keeps the prime pets
// (cat, parrot, raven) at home, the pets' speech governors, their opinions of
// other players, their remembered adventures and the dream those fold into.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/protocol/pet_perch_slot.h"  // PackedPerchSlot, the perch sockets and bits
#include "shared/protocol/snapshot_pets_viewer.h"  // PetSpecies, kPetSpeciesCount, pet_species_display_name

namespace tw {

// The cat, the parrot and the raven stay only while the prime spirit lasts.
constexpr bool is_prime_pet(PetSpecies s) { return s >= kPetRibcageCat && s <= kPetGraveyardRaven; }

// Ground roamer states: companions (0-6) are rebuilt every pet step; a
// foraging (7) or returning (8) pet persists.
namespace pet_roamer_state {
constexpr uint8_t kFollowing = 0, kMeetingFriend = 1, kCatAndRat = 2, kCatAtPlay = 3, kGlaring = 4, kGuarding = 5,
                  kHiding = 6, kForaging = 7, kReturning = 8;
}
constexpr uint8_t kPetMoodForaging = 6;
constexpr uint8_t kPetRoamerFlagGlare = 1;
constexpr uint8_t kPetRoamerFlagPlayful = 4;

// ---- speech (the hub's pet chat) ----

// How a species talks: never, the Wharf Rat's glosses, the prime pets (awake only).
constexpr uint8_t kPetTierSilent = 0, kPetTierRat = 1, kPetTierSpirit = 2;

struct PetMoodGovernor {
    uint8_t burst_cap = 4;
    uint16_t hourly_cap = 36;
    int64_t burst_window_s = 60;
    int64_t burst_start_s = 0;
    int64_t hour_start_s = 0;
    uint8_t burst_count = 0;
    uint16_t hour_count = 0;

    // The verdict (0-1 may speak, 2-3 burst full, 4-5 hour full, 6 asleep); counts an allowed utterance.
    uint8_t evaluate_and_consume(int64_t now_s, bool awake, uint8_t tier, uint32_t seed);
    // The verdict without counting: 5 hour full, 2 burst full, else 0.
    uint8_t peek(int64_t now_s) const;
};

struct PackCandidatePet {
    uint16_t id = 0;        // perch socket 0-3, or 100 + ground roamer index
    uint8_t species = 0;
    uint8_t awake = 0;
    uint8_t daily_chatter = 0;
    uint8_t mood = 0;
};

struct PackTurnChoice {
    int32_t speaker_index = -1;
    uint8_t chosen[2] = {0, 0};
    std::vector<uint8_t> roles;
};

struct PackTurnCoordinator {
    uint16_t last_speaker_id = 0xFFFF;
    PackTurnChoice coordinate_event(const std::vector<PackCandidatePet>& candidates, uint8_t kind, bool flag);
};

// ---- memories and opinions ----

namespace adventure_episode_kind {
constexpr uint8_t kFlattened = 0, kSoaked = 1, kSurvivedDelve = 2, kSkullLopped = 3, kSailed = 4, kTurnedBlade = 5,
                  kSniffedStash = 6, kEscapedIntoSack = 7;
}

struct AdventureEpisode {
    uint8_t kind = 0;
    std::string who;         // who or what was involved (at most 32 characters when recorded)
    std::string place;
    uint16_t salience = 20;  // at most 1000
    uint32_t repeats = 1;
    int64_t time_s = 0;      // region seconds of the latest occurrence
    // The episode as a short clause (at most 159 characters).
    std::string format_compact_clause() const;
};

namespace pet_relation {
constexpr uint8_t kNeutral = 0, kShipmate = 1, kPlaymate = 2, kNemesis = 3, kTerrifiedOf = 4;
}
constexpr int kPetGrudgeAffinity = -35;   // at or below: a grudge
constexpr int kPetFriendAffinity = 25;    // at or above: friendship

struct PetSocialEntry {
    uint64_t key = 0;
    uint64_t other = 0;
    uint8_t species = kPetRibcageCat;
    int8_t affinity = 0;
    uint8_t relation = pet_relation::kNeutral;
    uint32_t stamp = 0;
};

struct PetSocialGraph {
    static constexpr int kCapacity = 32;
    std::array<PetSocialEntry, kCapacity> entries{};
    uint8_t count = 0;

    // One affinity change toward another player.
    void record_delta(PetSpecies own_species, uint64_t key, uint64_t other, PetSpecies other_species, int32_t delta,
                      bool shipmate, uint32_t stamp);
    // The used entry for a player id, or null.
    const PetSocialEntry* find(uint64_t key) const;
    // The affinity toward a player, 0 when there is no entry.
    int affinity_toward(uint64_t key) const;
};

struct ConsolidatedPetDream {
    std::string text;                     // at most 420 characters
    std::vector<AdventureEpisode> kept;   // merged and ranked, at most 24
    uint32_t consolidations = 0;
    uint32_t memories = 0;
};

// Folds fresh episodes into the dream and writes its summary; graph may be null.
void consolidate_pet_dreams(ConsolidatedPetDream& dream, const std::vector<AdventureEpisode>& fresh,
                            const PetSocialGraph* graph);

// The name of a pet relation ("neutral" for an unknown one).
const char* pet_relation_name(uint8_t relation);

// ---- the record ----

constexpr size_t kPetFreshEpisodesMax = 32;

struct PlayerPetMenagerieState {
    std::array<PackedPerchSlot, kPetPerchSocketCount> perches{};
    std::vector<PetSpecies> ground_roamers;
    std::vector<PetSpecies> away_roamers;
    int64_t prime_spirit_until_s = 0;  // pet clock; 0: never fed
    bool prime_spirit_expired = false;
    uint16_t sealed_feed_tins = 0;
    int64_t feed_day = -1;
    uint8_t feeds_today = 0;
    std::array<PetMoodGovernor, kPetSpeciesCount> mood_governors{};
    PetSocialGraph social_graph{};
    std::vector<AdventureEpisode> episodes;  // fresh, at most 32
    ConsolidatedPetDream dream{};
    PackTurnCoordinator pack_turn{};

    // The species on the first occupied socket, else the first ground roamer, else the Ribcage Cat.
    PetSpecies lead_species() const;
    bool any_perched() const;
};

}  // namespace tw
