// Mounts, pets and wildlife of the world frame (see creature_pass.h).
#include "client/world/creature_pass.h"

#include "client/mesh/creatures/wildlife_meshes.h"
#include "client/render/grass_tiles.h"
#include "shared/character/ship_frames.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kQuarterTurn = 0.5f * kPi;

Vec3 lerp3(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// The newer record with its motion blended from the older by `fraction`
// (held to 0..1, 1 when not a number): position, velocity and lean straight,
// the yaw the short way round, the gait phase only when it has not wrapped.
SkeletalMountNet blend_mount_fields(const SkeletalMountNet& older, const SkeletalMountNet& newer, float fraction) {
    const float t = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;
    SkeletalMountNet m = newer;
    m.position = lerp3(older.position, newer.position, t);
    m.velocity = lerp3(older.velocity, newer.velocity, t);
    m.yaw = lerp_angle(older.yaw, newer.yaw, t);
    m.lean = older.lean + (newer.lean - older.lean) * t;
    if (std::fabs(newer.gait_phase - older.gait_phase) < kMountGaitWrap)
        m.gait_phase = older.gait_phase + (newer.gait_phase - older.gait_phase) * t;
    return m;
}

}  // namespace

SkeletalMountNet interpolate_mount(const SkeletalMountNet& newer, const std::vector<SkeletalMountNet>* older,
                                   float alpha) {
    if (older == nullptr) return newer;
    const SkeletalMountNet* old = find_mount(*older, newer.mount_id);
    if (old == nullptr || !(length_sq(newer.position - old->position) <= kMountBlendReach_m * kMountBlendReach_m))
        return newer;
    return blend_mount_fields(*old, newer, alpha);
}

void interpolate_mounts(const WorldSnapshotMsg& drawn, const WorldSnapshotMsg* previous, float alpha,
                        std::vector<SkeletalMountNet>& out) {
    out.clear();
    const std::vector<SkeletalMountNet>* older = previous != nullptr && previous != &drawn ? &previous->mounts : nullptr;
    for (const SkeletalMountNet& m : drawn.mounts) out.push_back(interpolate_mount(m, older, alpha));
}

bool replace_predicted_mount(std::vector<SkeletalMountNet>& mounts, const CombatantState* rider,
                             const SkeletalMountNet* predicted) {
    if (rider == nullptr || predicted == nullptr || predicted->mount_id == 0 || rider->mount_id != predicted->mount_id)
        return false;
    for (SkeletalMountNet& m : mounts)
        if (m.mount_id == predicted->mount_id) {
            m = *predicted;
            return true;
        }
    return false;
}

SkeletalMountNet blend_predicted_mount(const SkeletalMountNet& newest, const SkeletalMountNet* before, float fraction) {
    if (before == nullptr || before->mount_id != newest.mount_id ||
        !(length_sq(newest.position - before->position) <
          kPredictedMountBlendReach_m * kPredictedMountBlendReach_m))
        return newest;
    return blend_mount_fields(*before, newest, fraction);
}

const SkeletalMountNet* find_mount(const std::vector<SkeletalMountNet>& mounts, uint64_t id) {
    if (id == 0) return nullptr;
    for (const SkeletalMountNet& m : mounts)
        if (m.mount_id == id) return &m;
    return nullptr;
}

uint64_t mount_rig_seed(uint64_t region_seed) { return region_seed != 0 ? region_seed : kHubWorldSeed; }

bool hoofbeat_due(HoofbeatState& st, float phase, float v, bool grounded, Hoofbeat& out) {
    if (!(v > kHoofbeatMinSpeed) || !grounded || !std::isfinite(phase)) return false;
    const float q_new = std::floor(phase / kQuarterTurn), q_old = std::floor(st.last_phase / kQuarterTurn);
    st.last_phase = phase;
    if (q_new == q_old) return false;
    out.left = std::fmod(q_new, 2.0f) == 0.0f;
    out.strength = std::clamp(v / kHoofbeatFullSpeed, 0.45f, 1.0f);
    return true;
}

float wildlife_clock_offset(float alpha, float extrapolation_s) {
    const float a = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
    const float e = std::isfinite(extrapolation_s) ? std::clamp(extrapolation_s, 0.0f, kWildlifeMaxExtrapolation_s) : 0.0f;
    return a / 60.0f + e;
}

SkeletalMountFrameInputs mount_frame_inputs(const CreatureInputs& in, const MeshBatch& batch) {
    // The frame has blended the steeds already (the own one predicted).
    SkeletalMountFrameInputs mi;
    mi.current = in.mounts;
    mi.camera = in.focus;
    mi.fx = batch.fx_batch;
    mi.camera_right = batch.fx_right;
    mi.camera_up = batch.fx_up;
    mi.arena = in.arena;
    mi.biome = in.arena == ArenaId::BiomeIsland ? in.biome : IslandBiome::HomeFjord;
    mi.seed = mount_rig_seed(in.seed);
    if (in.drawn != nullptr) mi.combatants = &in.drawn->combatants;
    // The own steed drawn from the prediction carries the predicted rider,
    // who turns ahead of the snapshot's row; any other steed's rider, the own
    // one on a steed left where the snapshots put it, is found by id.
    if (in.predicted_mount_id != 0) {
        mi.local_rider = true;
        mi.local_mount_id = in.predicted_mount_id;
        mi.local_heading = in.predicted_heading;
    }
    return mi;
}

void add_creatures(CreatureState& st, const CreatureInputs& in, MeshBatch& batch, WorldSoundQueue* sounds) {
    st.mounts_drawn = st.pets_drawn = st.birds_drawn = 0;
    if (in.drawn == nullptr) return;
    const WorldSnapshotMsg& snap = *in.drawn;
    static const std::vector<ShipState> kNoShips;
    const std::vector<ShipState>& ships = in.ships != nullptr ? *in.ships : kNoShips;
    // Mounts: drawn from the frame's blend.
    if (in.mounts != nullptr) {
        emit_sculpted_skeletal_mounts(batch, mount_frame_inputs(in, batch));
        for (const SkeletalMountNet& m : *in.mounts)
            if (length_sq(m.position - in.focus) <= kMountDrawRange_m * kMountDrawRange_m) ++st.mounts_drawn;
    }
    // The own steed is heard only while its prediction carries it, from the
    // prediction itself: the snapshots' record lags a tick or more behind and
    // would beat a second time, out of step with the steed the rider feels.
    const SkeletalMountNet* own = in.predicted_mount_id != 0 ? in.predicted_mount : nullptr;
    if (own != nullptr && own->mount_id == in.predicted_mount_id && sounds != nullptr) {
        Hoofbeat beat;
        if (hoofbeat_due(st.hooves, own->gait_phase, std::hypot(own->velocity.x, own->velocity.z),
                         (own->mount_flags & kMountGrounded) != 0, beat)) {
            WorldSound s;
            s.kind = WorldSoundKind::Footstep;
            // The left hoof is the lower step (foot parity 0); a steed's
            // hooves fall as heavy as plate.
            s.variant = beat.left ? 0 : 1;
            s.heavy = ArmorWeightClass::Heavy;
            s.local = true;
            s.surface = classify_footstep_surface(in.arena, own->position, 0);
            s.volume = beat.strength;
            s.params = compute_spatial_audio_params(in.listener, in.listener_yaw, own->position, true, false, 1.0f,
                                                    in.enclosed);
            sounds->push(s);
            ++st.hoofbeats;
        }
    }
    // Pets, on their ship's deck when aboard one that is listed; crow
    // flocks and bat roosts.
    static const std::vector<GroundPetRoamerNet> kNoPets;
    const std::vector<GroundPetRoamerNet>& older =
        in.previous != nullptr && in.previous != in.drawn ? in.previous->pet_roamers : kNoPets;
    // The pets' gait runs on the world's clock (the drawn tick and the time
    // past it), so every client shows a pet at the same step of its gait.
    const float world_s = static_cast<float>(static_cast<double>(snap.tick) / 60.0) +
                          wildlife_clock_offset(in.alpha, in.extrapolation_s);
    st.pets_drawn = add_ground_pet_roamers(batch, older, snap.pet_roamers, ships, in.alpha, world_s, in.focus);
    WildlifeScene ws;
    ws.arena = in.arena;
    ws.biome = in.biome;
    ws.world_seed = kHubSeed;
    ws.island_seed = in.seed;  // the region's; 0 stands for the biome's default
    ws.crates = &snap.flotsam;
    ws.ships = &ships;
    ws.wind = in.wind;
    ws.tick = snap.tick;
    ws.tick_offset = wildlife_clock_offset(in.alpha, in.extrapolation_s);
    ws.camera = in.focus;
    ws.tier = in.tier;
    ws.vr_mode = in.vr_mode;
    st.birds_drawn = add_wildlife_instances(batch, ws, snap.crow_murders, snap.bat_roosts, st.animals);
    batch.flush_shadow_range(false, false);
}

}  // namespace tw
