#pragma once
// The small animals of the coral reefs near the camera: giant clams that shut
// when a swimmer comes near, octopuses that flee a near swimmer in a jet pose
// behind an ink cloud, medusa jellyfish drifting in the water column, crabs
// and shrimps pacing the sea floor beside the coral, and seahorses clinging
// to branching corals and sea fans. Every animal of a frame is a pure
// function of the world, the time, the camera, the graphics tier and the
// swimmers: nothing is kept between frames.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::procgen {

// Clam kinds.
enum : uint8_t {
    kBivalveLargePale = 0,
    kBivalveSmallDark = 1,
};
// Crustacean kinds.
enum : uint8_t {
    kCrustaceanCrab = 0,
    kCrustaceanShrimp = 1,
};

struct ReefBivalveInstance {
    uint16_t id = 0;          // 1-based position in the list
    uint8_t kind = kBivalveLargePale;
    Vec3 position{};          // hinge point on the sea floor
    Quat rotation{};          // yaw only
    float size = 0.0f;
    float openness = 0.0f;    // valve gape: 0.025 shut, up to about 0.87
    Vec3 shell_colour{};
    Vec3 mantle_colour{};     // the inner faces
    uint8_t has_pearl = 0;    // 1: a pearl shows while the clam is open
};

struct ReefOctopusInstance {
    uint16_t id = 0;          // 1-based position in the list
    Vec3 position{};          // mantle origin
    Quat rotation{};          // yaw when calm; yaw then a pitch when fleeing
    float size = 0.0f;
    Vec3 base_colour{};
    Vec3 camo_colour{};       // the reef colour it mimics
    float camouflage = 0.0f;  // blend from base toward camouflage colour
    float arm_phase = 0.0f;   // radians
    float jet = 0.0f;         // 0 spread arms .. 1 trailing jet pose
    uint8_t fleeing = 0;
    Vec3 ink_origin{};        // the den; zero when calm
    float ink_scale = 0.0f;   // 0 when calm
};

struct MedusaJellyInstance {
    uint16_t id = 0;          // candidate index + 1: gaps where candidates were dropped
    Vec3 position{};          // bell centre
    Quat rotation{};          // yaw and a slow two-axis sway
    float size = 0.0f;        // bell diameter scale, 0.40..0.74
    float pulse_phase = 0.0f; // radians
    float pulse = 0.0f;       // 0.5 + 0.5 sin(pulse_phase)
    Vec3 bell_colour{};
    Vec3 glow_colour{};       // rim, apex and tentacle tips
};

struct BenthicCrustaceanInstance {
    uint16_t id = 0;          // 1-based position in the list
    uint8_t kind = kCrustaceanCrab;
    Vec3 position{};          // on the sea floor
    Quat rotation{};          // yaw only
    float size = 0.0f;
    Vec3 shell_colour{};      // shell and limbs
    Vec3 limb_colour{};       // claw tips, feet and belly
    float gait_phase = 0.0f;  // radians
    float alarm = 0.0f;       // 0..1: raises claws and antennae
};

struct SeahorseInstance {
    uint16_t id = 0;          // 1-based position in the list
    Vec3 position{};
    Quat rotation{};          // yaw and a small sway
    float size = 0.0f;
    Vec3 body_colour{};
    float fin_phase = 0.0f;   // radians, the dorsal fin's flutter
    float tail_curl = 0.0f;   // 0.46..0.90
};

// The reef life is drawn only while the camera is below this height.
inline constexpr float kReefLifeCameraCeiling_m = 28.0f;
// Coral fetched round the camera for each evaluator.
inline constexpr float kReefFaunaCoralRadius_m = 90.0f;
inline constexpr float kCrustaceanCoralRadius_m = 85.0f;
inline constexpr float kSeahorseCoralRadius_m = 75.0f;
// A swimmer nearer than these alarms an animal.
inline constexpr float kClamShutReach_m = 2.8f;
inline constexpr float kOctopusFleeReach_m = 3.2f;
inline constexpr float kCrustaceanAlarmReach_m = 3.4f;
// A point outside water puts a fleeing octopus (or a jellyfish) this high,
// far out of view, above the floor bound it clamps to.
inline constexpr float kReefNoWaterFloor_m = 100000.0f;
// Jellyfish farther than this from the camera are dropped.
inline constexpr float kJellyDrawRange_m = 110.0f;

// Caps by tier: clams 4 at Low or in VR, else 10 / 16 / 22; octopuses 2,
// else 4 / 6 / 9; jellyfish candidates 3 at Low or in VR, else 6 / 10 / 14;
// crustaceans 8 / 14 / 20 and seahorses 6 / 10 / 16 (none at Low or in VR).
size_t reef_bivalve_cap(GraphicsTier tier, bool vr_mode);
size_t reef_octopus_cap(GraphicsTier tier, bool vr_mode);
size_t medusa_jelly_candidates(GraphicsTier tier, bool vr_mode);
size_t benthic_crustacean_cap(GraphicsTier tier, bool vr_mode);
size_t reef_seahorse_cap(GraphicsTier tier, bool vr_mode);

// Each clears out and fills it. Nothing outside the sea-bearing arenas, and
// nothing for a non-finite time or camera; non-finite swimmers are ignored.
// Seed 0 stands for the default ocean seed.
void evaluate_reef_bivalves(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                            const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                            std::vector<ReefBivalveInstance>& out);
void evaluate_reef_octopuses(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                             const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                             std::vector<ReefOctopusInstance>& out);
void evaluate_medusa_jellyfish(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                               GraphicsTier tier, bool vr_mode, std::vector<MedusaJellyInstance>& out);
void evaluate_benthic_crustaceans(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                                  std::vector<BenthicCrustaceanInstance>& out);
void evaluate_reef_seahorses(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                             GraphicsTier tier, bool vr_mode, std::vector<SeahorseInstance>& out);

}  // namespace tw::procgen
