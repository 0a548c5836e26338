// The world's living things beside the warriors: skeletal mounts (blended
// between the playout pair, the riders seated on them, the own steed's
// hoofbeats), ground pets and the wildlife of the snapshot (crow flocks and
// cave bats).
#pragma once

#include "client/audio/world_sounds.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/skeletal_mounts.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/scene/wildlife_instances.h"

#include <cstdint>
#include <vector>

namespace tw {

// A mount between the playout pair: the record of the same id in the older
// snapshot within 4 m gives position, velocity and lean linearly, the yaw by
// the shorter way, and the gait phase linearly unless the two differ by 20
// or more (it wrapped: the newer one stands).
constexpr float kMountBlendReach_m = 4.0f;
constexpr float kMountGaitWrap = 20.0f;
SkeletalMountNet interpolate_mount(const SkeletalMountNet& newer, const std::vector<SkeletalMountNet>* older,
                                   float alpha);
// The frame's mounts: the drawn snapshot's, each blended with the previous.
void interpolate_mounts(const WorldSnapshotMsg& drawn, const WorldSnapshotMsg* previous, float alpha,
                        std::vector<SkeletalMountNet>& out);

// The own steed is drawn where the prediction carries it, under the
// predicted rider, not where the snapshots left it a tick or more behind:
// when the predicted warrior rides the predicted steed, that steed's entry
// is replaced by the predicted state. Returns whether it was.
bool replace_predicted_mount(std::vector<SkeletalMountNet>& mounts, const CombatantState* rider,
                             const SkeletalMountNet* predicted);
// The own steed drawn between the prediction's last two input ticks: from
// the record the tick before left (when it is the same steed and lies
// within 2 m) to the newest, by the share of the next tick already elapsed
// (clamped to 0..1; not finite: the newest): position, velocity and lean
// linearly, the yaw the shorter way, the gait phase linearly unless the two
// differ by 20 or more (it wrapped: the newest stands).
constexpr float kPredictedMountBlendReach_m = 2.0f;
SkeletalMountNet blend_predicted_mount(const SkeletalMountNet& newest, const SkeletalMountNet* before, float fraction);
const SkeletalMountNet* find_mount(const std::vector<SkeletalMountNet>& mounts, uint64_t id);
// The seed the mount rig reads: the region's, or the hub's world seed for 0.
uint64_t mount_rig_seed(uint64_t region_seed);

// The own steed's hoofbeats: above 0.8 m/s on the ground, one beat each
// time the gait phase enters another quarter turn; the left hoof on an even
// quarter; strength v / 9.5 within 0.45..1.
constexpr float kHoofbeatMinSpeed = 0.8f;
constexpr float kHoofbeatFullSpeed = 9.5f;
constexpr uint8_t kMountGrounded = 0x01;
struct HoofbeatState {
    float last_phase = 0.0f;
};
struct Hoofbeat {
    bool left = false;
    float strength = 0.0f;
};
bool hoofbeat_due(HoofbeatState& st, float phase, float planar_speed, bool grounded, Hoofbeat& out);

struct CreatureInputs {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    const WorldSnapshotMsg* drawn = nullptr;
    const WorldSnapshotMsg* previous = nullptr;  // may equal drawn
    float alpha = 1.0f;
    float extrapolation_s = 0.0f;  // past the newest snapshot, 0..0.085 s
    const std::vector<ShipState>* ships = nullptr;
    const std::vector<SkeletalMountNet>* mounts = nullptr;  // the frame's blended mounts
    // The frame's focus point (the own warrior once drawn, else where the
    // camera looks): steeds, pets and wildlife are built and culled round it.
    Vec3 focus{};
    uint64_t own_entity = 0;
    // The own steed where the prediction carries it: its id (0 when the frame
    // put no predicted steed in place) and the predicted rider's heading, the
    // one the rein hands turn against.
    uint64_t predicted_mount_id = 0;
    float predicted_heading = 0.0f;
    // The own steed's prediction as the input ticks left it (unblended),
    // while it stands in the frame's list in place of the snapshots' record
    // (null otherwise): the hooves heard are its own.
    const SkeletalMountNet* predicted_mount = nullptr;
    Vec3 listener;
    float listener_yaw = 0.0f;
    bool enclosed = false;
    // The wildlife's wind, tier and headset.
    Vec3 wind{};
    GraphicsTier tier = GraphicsTier::Low;
    bool vr_mode = false;
};

struct CreatureState {
    HoofbeatState hooves;
    int mounts_drawn = 0, pets_drawn = 0, birds_drawn = 0;
    std::vector<WildlifeEvalInstance> animals;  // the frame's crows and bats, room kept
    uint64_t hoofbeats = 0;
};

// The wildlife clock's offset past the drawn snapshot's tick: the
// interpolation fraction (0-1) of a 60 Hz tick plus the extrapolation time
// (0-0.085 s); either one not finite counts as 0.
inline constexpr float kWildlifeMaxExtrapolation_s = 0.085f;
float wildlife_clock_offset(float alpha, float extrapolation_s);

// What the steed builder draws the frame's mounts with: the focus, the
// batch's effect basis, the drawn snapshot's riders and, for the own steed
// in its predicted place, the predicted rider's heading.
SkeletalMountFrameInputs mount_frame_inputs(const CreatureInputs& in, const MeshBatch& batch);

void add_creatures(CreatureState& st, const CreatureInputs& in, MeshBatch& batch, WorldSoundQueue* sounds);

}  // namespace tw
