#pragma once
// Pets and mounts: menageries, roaming pets, steeds and their runs.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/base/math.h"
#include "server/sim/pets/pet_menagerie.h"
#include "shared/protocol/snapshot_pets_viewer.h"

namespace tw {

// A steed running in to its owner or sent away: where the run began and how
// long it has lasted (seconds); the riderless-steed step drives it.
struct MountTransitState {
    Vec3 anchor{};          // where the current run began, world metres
    float elapsed = 0.0f;   // seconds since the run began
};

struct RegionPetsMountsState {
    using PlayerPetMenagerieState = tw::PlayerPetMenagerieState;
    using MountTransitState = tw::MountTransitState;
    // One combatant as the pet step's census saw it.
    struct PetCensusEntry {
        uint64_t player = 0;
        uint8_t phase = 0;
        Vec3 world{};
    };

    uint8_t pet_follower_cap = 3;         // companions shown per player in ordinary places
    uint8_t pet_follower_cap_safe = 24;   // aboard a ship and in the crypts and personal islands
    float pet_threat_radius = 12.0f;      // metres of the fight check
    uint8_t pet_step_hz = 15;             // below 1 counts as 1
    int64_t pet_epoch_override = 0;     // the pet clock (unix seconds) while positive
    std::unordered_map<uint64_t, PlayerPetMenagerieState> menageries;
    uint8_t pet_perch_any_species = 0;  // 1: species 3-5 may perch at any time
    std::vector<GroundPetRoamerNet> pet_roamers;  // at most 48
    uint16_t next_pet_roamer_id = 0;              // numbers foraging pets; wraps
    // The pet step's working lists, kept so that a warm step allocates nothing.
    std::vector<GroundPetRoamerNet> pet_roamers_next;
    std::vector<uint64_t> pet_order;
    std::vector<uint64_t> pet_due;
    std::vector<PetCensusEntry> pet_census;
    std::vector<SkeletalMountNet> mounts;
    // The riderless-steed table: the run of each steed heeling or bolting, by id.
    std::unordered_map<uint64_t, MountTransitState> mount_transits;
    uint64_t next_mount_id = 900001;
};

}  // namespace tw
