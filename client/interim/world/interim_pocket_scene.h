// Interim: the pocket crypt's toys, its companions' schedule and its room,
// until the account and backend panels bring the companion mode's own
// schedule and sculpted scene. The layout hash is the real rule; the pet
// schedule, the pounce and the scene are simple stand-ins with the same
// inputs and outputs.
#pragma once

#include "shared/base/math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tw {

constexpr int kPocketToyKinds = 8;
constexpr uint8_t kPocketHangingSkullKind = 2;  // hangs from the vault and swings

// The wobble length (metres) of a toy kind of the catalogue; 1.45 for none.
float pocket_toy_wobble_length(int kind);

struct PlacedPocketToy {
    uint64_t id = 0;
    uint8_t kind = 0;  // 0..7, the toy catalogue
    uint8_t slot = 0;
    Vec3 pos{};        // metres in the crypt
    float yaw = 0;     // radians
};

// A toy's swing after a tap.
struct PocketToyWobble {
    float angle = 0;             // radians, within +-0.88
    float angular_velocity = 0;  // radians per second
    float cooldown_s = 0;
    float tap_tone = 0;      // the tone of the last tap
    float attention_s = 0;   // how long the companions keep looking at it
    uint32_t tap_count = 0;
};

// What a companion does in its 300 s slot of the day.
enum class PocketPetPose : uint8_t { Resting = 0, Attending = 1, Pouncing = 2 };

struct PocketPetScheduleSample {
    Vec3 pos{};          // metres in the crypt
    float yaw = 0.0f;    // radians
    PocketPetPose pose = PocketPetPose::Resting;
    uint64_t toy_id = 0; // the toy it attends or pounces on; 0 none
    bool pounce = false;
};

constexpr int64_t kPocketScheduleSlot_ms = 300000;
// A toy swinging further than this (radians) draws a companion within reach.
constexpr float kPocketPounceAngle = 0.12f;
constexpr float kPocketPounceReach_m = 2.6f;

// FNV-1a (64-bit) over the toy count and each toy's id, kind, slot, position
// and yaw, the floats rounded to hundredths.
uint64_t compute_pocket_layout_hash(std::span<const PlacedPocketToy> toys);

// The companion's sample for the 300 s slot holding unix_ms: it attends one
// of the toys or rests on its own spot by the walls; an unfed companion
// rests. `phase` (seconds) sways it gently.
PocketPetScheduleSample evaluate_pocket_pet_schedule(uint64_t pet, uint8_t species, bool fed, uint64_t layout_hash,
                                                     int64_t unix_ms, std::span<const PlacedPocketToy> toys,
                                                     float phase);

// The sample replaced by a pounce on the most jiggled toy within reach (one
// swinging past the pounce angle); unchanged when there is none. Jiggle
// states are by toy index.
PocketPetScheduleSample apply_pocket_jiggle_pounce_override(const PocketPetScheduleSample& sample, uint64_t pet,
                                                            std::span<const PlacedPocketToy> toys,
                                                            std::span<const PocketToyWobble> jiggles);

// One companion of the scene: its id, species, pose and sample.
struct PocketPetDrawn {
    uint64_t id = 0;
    uint8_t species = 0;
    PocketPetPose pose = PocketPetPose::Resting;
    PocketPetScheduleSample sample;
};

}  // namespace tw
