#pragma once
// Pets and mounts: menageries, episodes, roaming pets, steeds and their transits.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/interim/sim/interim_islands.h"
#include "server/interim/sim/interim_pet_menagerie.h"
#include "shared/protocol/snapshot_pets_viewer.h"

namespace tw {

struct RegionPetsMountsState {
    int64_t pet_epoch_override = 0;
    std::unordered_map<uint64_t, PlayerPetMenagerieState> menageries;
    uint8_t pet_perch_any_species = 0;  // 1: species 3-5 may perch at any time
    std::vector<AdventureEpisode> adventure_episodes;  // pet memories recorded by emit
    std::vector<GroundPetRoamerNet> pet_roamers;
    std::vector<SkeletalMountNet> mounts;
    std::unordered_map<uint64_t, MountTransitState> mount_transits;
    uint64_t next_mount_id = 900001;
};

}  // namespace tw
