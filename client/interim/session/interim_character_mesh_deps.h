#pragma once
// Interim forms of the character-mesh rules that the client's posing code
// calls, replaced when the mesh batch and character meshes are built: the
// locomotion environment adapter (ships, water and supports under probe
// points from the shared world queries), the two-joint leg solver, and the
// VR blade lag and first-person arm solver.
#include <cstdint>
#include <span>
#include <vector>

#include "client/motion/motion_state.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

// The world as the locomotion step sees it around one combatant.
struct TarnWickEnvironmentAdapter {
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome{};
    uint64_t seed = 0;
    float clock_s = 0.0f;
    uint8_t deck_probe = 0;
    uint8_t lift = 0;                   // the hub's mausoleum lift byte
    const ProcgenLayout* layout = nullptr;
    const ShipState* ships = nullptr;
    size_t ship_count = 0;

    // The ship with that id among the drawn ones as a moving frame (false: none).
    bool platform_frame(uint64_t platform_id, motion::ParentFrame& out) const;
    // The water surface and current at each probe point.
    void sample_media(std::span<const motion::MediumProbe> probes, std::span<motion::MediumSample> out) const;
    // The highest floor under each probe's origin within its reach.
    void probe_supports(std::span<const motion::SupportProbe> probes, std::span<motion::SupportHit> out) const;
    Quat ship_orientation(const ShipState& ship) const;
};

// Two-joint leg from hip toward foot, bending toward hip + pole; the frames
// of thigh and shin, their roll set by the forward hint.
void solve_tarnwick_leg_ik(const Vec3& hip, const Vec3& foot, const Vec3& pole, float upper_m, float lower_m,
                           const Vec3& forward, Transform& thigh, Transform& shin);

// The drawn blade of a VR hand trailing its target with a weight-dependent lag.
struct VrBladeLagState {
    uint8_t active = 0;
    Vec3 lagged_position{};
    Quat lagged_rotation{};
    float follow = 0.0f;   // 0..1, pulled from the lagged frame to the hand frame
};
struct VrBladeLagResult {
    Transform frame{};
    float follow = 0.0f;
    float lag_angle_deg = 0.0f;
};
VrBladeLagResult evaluate_vr_visual_blade_lag(const CombatantState& state, const Transform& hand,
                                              const Transform& target, VrBladeLagState& lag, float dt);

// The first-person arm (upper arm 0.33 m, forearm 0.31 m) from the shoulder
// toward the target; returns the hand point reached.
inline constexpr float kVrUpperArm_m = 0.33f;
inline constexpr float kVrForearm_m = 0.31f;
inline constexpr float kVrArmReachMin_m = 0.04f;
inline constexpr float kVrArmReachMax_m = 0.63488f;
Vec3 solve_vr_arm_two_bone(const Vec3& shoulder, const Vec3& target, const Vec3& pole, const Vec3& hint,
                           Transform& upper, Transform& forearm);

}  // namespace tw
