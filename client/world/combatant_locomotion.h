// The warriors' procedural footwork inside the combatant pass: which warriors
// the locomotion library drives this frame, and for each of them the step of
// its motion state toward the snapshot's root against the world (the ship
// under it, the water, the floor) and the overlay of the step's result on
// the poses that are drawn.
#pragma once

#include "client/mesh/land/locomotion_environment.h"
#include "client/motion/morphology_presets.h"
#include "client/motion/snapshot_correction.h"
#include "client/session/posing_bridge.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/snapshot_props_ships.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace tw {

struct CombatantPassInputs;

// A warrior's locomotion record, kept in its pose cache.
// One kinetic event as heard: (actor id, correction generation, tick, sequence).
struct HeardKineticEvent {
    uint64_t actor_id = 0;
    uint32_t generation = 0;
    uint32_t tick = 0;
    uint16_t sequence = 0;
};
inline constexpr size_t kHeardKineticEvents = 128;

struct CombatantLocomotion {
    motion::MotionStateHot hot;
    motion::Ring0Extension ring0;
    // The events already heard, so that one reported on several frames sounds once.
    HeardKineticEvent heard[kHeardKineticEvents] = {};
    uint8_t heard_next = 0;   // write index, modulo 128
    uint8_t heard_count = 0;  // saturates at 128
    uint64_t ship_id = 0;   // the root's ship, 0 on land
    bool aboard = false;    // that ship is in the drawn snapshot
    Vec3 previous_root{};   // the world position of the last step
    bool initialised = false;
};

// The library drives the own warrior and others within 28 m of the
// listener; full fidelity (with the jaw extension) within 6.5 m.
constexpr float kLibraryRadius_m = 28.0f;
constexpr float kFullFidelityRadius_m = 6.5f;
// A root that moved as its velocity says (within 0.085 m across, 0.55 m up
// or down) is taken as it is; a larger jump is blended in by the library.
constexpr float kRootFollowAcrossSq_m2 = 0.0072250003f;
constexpr float kRootFollowUpDown_m = 0.55f;
// The walking body's Froude limit: max(cap x 1.12, 2.1)^2 / max(g x leg, 0.5).
constexpr float kFroudeSpeedShare = 1.12f;
constexpr float kFroudeMinSpeed = 2.1f;
constexpr float kFroudeGravity = 9.81f;
constexpr float kFroudeMinDenominator = 0.5f;
constexpr float kLimpOneLeg = 1.0f;

inline constexpr float kSkeletonBodyMass_kg = 11.0f;

// Kinetic events: dust under a footfall above 0.55 m/s (size strength / 9
// within 0.75..1.35); the sound point 0.42 m above the event.
constexpr float kKineticDustMinSpeed = 0.55f;
constexpr float kKineticDustStrengthDiv = 9.0f;
constexpr float kKineticSoundLift_m = 0.42f;
// The strength of the own head's separation felt in VR.
constexpr float kVrHeadSeparationPulse = 0.55f;

// The walking bodies, one per lineage and the last for an unknown one.
inline constexpr size_t kLineageBodyCount = std::size(kLineageTraitsTable) + 1;
using LineageBodies = std::array<motion::MorphologyDesc, kLineageBodyCount>;
// Each lineage's biped body at its mass, made once (as the step would make it).
LineageBodies make_lineage_bodies();

// The application's locomotion presets: the biped body, the profile and the
// limits, and the body each lineage walks with.
struct LocomotionPresets {
    motion::MorphologyDesc morphology = motion::make_biped_morphology(kSkeletonBodyMass_kg, false);
    motion::MotionProfile profile = motion::make_default_motion_profile();
    motion::EnforcementLimits limits = motion::make_default_enforcement_limits();
    LineageBodies lineage_bodies = make_lineage_bodies();
};

// The presets' body for this warrior's lineage: the biped at its lineage's
// body mass (11 kg a skeleton, 74 kg a human), at mass 0 for an unknown one.
const motion::MorphologyDesc& lineage_body(const LocomotionPresets& presets, const CombatantState& s);

// Whether the library drives this warrior this frame: the footwork switch
// on, a body on its own feet (not excluded from the overlay), and the own
// warrior or one within 28 m of the listener.
bool combatant_takes_library_path(const CombatantState& s, bool footwork, bool local, const Vec3& world,
                                  const Vec3& listener);

// The world as the library's step sees it around warrior `s`: the region's
// arena, biome, seed and clock, the slick the warrior stands in, the drawn
// snapshot's mausoleum lift stop and ships, and the generated level.
TarnWickEnvironmentAdapter combatant_environment(const CombatantState& s, const CombatantPassInputs& in);

// The library's step for one warrior and its overlay on the articulated pose
// (planted feet only while the articulation holds the pose) and, when given,
// on the smooth pose. `world` is the warrior's feet in the world, `ship`
// the drawn snapshot's ship it stands on (null on land).
void step_combatant_locomotion(CombatantLocomotion& m, const CombatantState& s, const Vec3& world,
                               const ShipState* ship, bool local, const LocomotionPresets& presets,
                               const CombatantPassInputs& in, float articulation_interval, SkeletonPose* smooth,
                               SkeletonPose& articulated);

// The step's kinetic events not heard before (by actor, generation, tick and
// sequence, over the last 128): footfall dust on land and their sounds; the
// own head's separation is also felt in both hands when pulses are asked for.
void hear_kinetic_events(CombatantLocomotion& m, const motion::StepPoseOutput& out, const CombatantState& s,
                         const Vec3& root_velocity, bool local, bool on_ship, const CombatantPassInputs& in);

}  // namespace tw
