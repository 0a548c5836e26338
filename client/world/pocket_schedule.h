// What each pet of the pocket crypt does at any moment: a pure function of
// its identity, species, prime feed, the toy layout and the schedule clock.
// Each 300 s slot picks an activity and a toy from the slot's seed; within
// the slot the pet moves along that activity's path. A toy the player has
// just set swinging draws a pounce. Nothing is stored between frames.
#pragma once

#include "client/world/pocket_room.h"

#include <cstdint>
#include <span>

namespace tw {

inline constexpr Vec3 kPocketCellarGratePos{1.42f, 0.01f, 2.25f};
inline constexpr int64_t kPocketScheduleSlot_ms = 300000;
inline constexpr int64_t kPocketScheduleEpoch_ms = 1763926800000;  // the schedule clock at application time 0

enum PocketPetActivity : uint8_t {
    kPetWander = 0,
    kPetClimbPerch = 1,
    kPetRopeRun = 2,
    kPetSwatSkull = 3,
    kPetRest = 4,
    kPetChaseSunbeam = 5,
    kPetScratchPost = 6,
    kPetLoungeHammock = 7,
    kPetPounce = 8,
    kPetAway = 9,
    kPetReunionWalk = 10,
};

struct PocketPetScheduleSample {
    uint8_t activity = kPetWander;
    uint32_t target_toy_id = 0;  // 0: none
    uint8_t target_kind = 3;
    Vec3 position{};             // room metres
    float yaw = 0.0f;            // radians
    bool present = true;         // in the room and drawn
    uint8_t sculpt_pose = 0;     // 0 default, 1 resting
    bool opens_grate = false;    // at or coming through the grate
    uint64_t slot_index = 0;
    uint64_t slot_seed = 0;
};

PocketPetScheduleSample evaluate_pocket_pet_schedule(uint64_t uid, uint8_t species, bool prime_food_active,
                                                     uint64_t layout_hash, int64_t time_ms,
                                                     std::span<const PlacedPocketToy> toys, float reunion_progress);

PocketPetScheduleSample apply_pocket_jiggle_pounce_override(const PocketPetScheduleSample& sample, uint64_t uid,
                                                            std::span<const PlacedPocketToy> toys,
                                                            std::span<const PocketToyJiggleState> jiggles,
                                                            float time_s);

}  // namespace tw
