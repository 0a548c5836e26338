#pragma once
// Skeletal steeds: bone horses with tack, drawn every frame from the two
// latest snapshots' mount records and the shared mount rig, with the jaw,
// neck arch, tail swing, leg joints, reins to the rider's hands and hoof dust.
#include <cstdint>
#include <vector>

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/character/mount_rig.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_pets_viewer.h"

namespace tw {

class FxBatch;

inline constexpr float kMountDrawRange_m = 165.0f;   // steeds beyond are not built
inline constexpr float kMountBlendMaxJump_m = 4.0f;  // a farther previous record is not blended
inline constexpr float kMountPhaseBlendMax = 20.0f;  // gait phases further apart are not blended
inline constexpr float kMountProxyRadius_m = 1.85f;
inline constexpr uint8_t kMountFlagHoofDust = 1u << 0;

// The flags bit that raises hoof dust; the record carries it in bit 0.
inline bool mount_raises_dust(const SkeletalMountNet& m) { return (m.mount_flags & kMountFlagHoofDust) != 0; }

// The record a steed is drawn from: the current one blended from the
// previous one with the same id (not the local player's own steed, not
// across a jump of 4 m or more).
SkeletalMountNet blend_skeletal_mount(const SkeletalMountNet* previous, const SkeletalMountNet& current, float blend,
                                      uint64_t local_mount_id);

// The leap fraction 0..1: the leap the rider winds up by holding the leap
// control, the record's jump charge (0-255; 0 while standing, running or
// airborne). The jaw gapes and the rein hands lift and slacken with it.
float skeletal_mount_leap_fraction(const SkeletalMountNet& m);

// The jaw's turn about +X in degrees: sagging at rest, gaping in a leap and
// chomping with the gait at speed.
float skeletal_mount_jaw_deg(float leap_bump, float speed, float gait_phase);

// A tail segment's end in the body frame (k = 1..6) at a speed and phase.
Vec3 skeletal_mount_tail_point(int k, float speed, float gait_phase);

struct SkeletalMountFrameInputs {
    const std::vector<SkeletalMountNet>* previous = nullptr;
    const std::vector<SkeletalMountNet>* current = nullptr;
    float blend = 1.0f;  // clamped to 0..1
    Vec3 camera{};
    FxBatch* fx = nullptr;  // hoof dust; may be null
    Vec3 camera_right{1.0f, 0.0f, 0.0f};
    Vec3 camera_up{0.0f, 1.0f, 0.0f};
    const std::vector<CombatantState>* combatants = nullptr;  // riders' headings; may be null
    uint64_t local_mount_id = 0;
    float local_heading = 0.0f;
    bool local_rider = false;
    ArenaId arena = ArenaId::TempleCourtyard;
    IslandBiome biome = IslandBiome::HomeFjord;
    uint64_t seed = 0;
};

// Where the reins end and how far they sag: with a rider, two hands 0.032 m
// either side of a centre that follows the rider's turn and the leap; with
// none, 0.09 m either side of the rein anchor with a sag of 0.05456 m.
struct SkeletalMountReins {
    Vec3 hand[2];  // +x side, then -x
    Vec3 centre{};
    float sag = 0.0f;
    bool rider = false;
};
SkeletalMountReins skeletal_mount_reins(const SkeletalMountNet& mount, const SkeletalMountRigAnchors& rig,
                                        const SkeletalMountFrameInputs& in);

// Every steed within range, each in its own sun-shadow-only range.
void emit_sculpted_skeletal_mounts(MeshBatch& batch, const SkeletalMountFrameInputs& in);

}  // namespace tw
