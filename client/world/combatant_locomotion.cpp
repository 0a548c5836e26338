// The warriors' procedural footwork (see combatant_locomotion.h).
#include "client/world/combatant_locomotion.h"

#include "client/world/combatant_pass.h"
#include "client/world/creature_pass.h"
#include "client/world/world_set_pieces.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tw {
namespace {

constexpr uint16_t kClLeftLeg = (1u << 8) | (1u << 9);
constexpr uint16_t kClRightLeg = (1u << 10) | (1u << 11);
constexpr double kClTicksPerSecond = 120.0;

float cl_distance_sq(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The client clock as the library's 120 Hz tick, truncated to 32 bits.
uint32_t cl_tick(float clock_s) {
    const double t = static_cast<double>(clock_s) * kClTicksPerSecond;
    if (!(t >= 0.0 && t < 9.0e18)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(t));
}

// The profile of this warrior: its Froude limit from its speed cap, and a
// full limp with exactly one leg severed.
motion_interim::MotionProfile cl_profile(const CombatantState& s, const LocomotionPresets& presets,
                                 const motion_interim::MorphologyDesc& body) {
    motion_interim::MotionProfile p = presets.profile;
    const float v = std::max(combatant_speed_cap(s) * kFroudeSpeedShare, kFroudeMinSpeed);
    p.froude_limit = v * v / std::max(kFroudeGravity * body.leg_length_m, kFroudeMinDenominator);
    const uint16_t severed = cf::severed_mask(s);
    if (((severed & kClLeftLeg) != 0) != ((severed & kClRightLeg) != 0)) p.limp_weight = kLimpOneLeg;
    return p;
}

}  // namespace

float lineage_body_mass_kg(const CombatantState& s) {
    const uint8_t lineage = s.skull_variant;
    return lineage < std::size(kLineageTraitsTable) ? kLineageTraitsTable[lineage].body_mass_kg : 0.0f;
}

bool combatant_takes_library_path(const CombatantState& s, bool footwork, bool local, const Vec3& world,
                                  const Vec3& listener) {
    if (!footwork || locomotion_overlay_excluded(s)) return false;
    return local || cl_distance_sq(world, listener) <= kLibraryRadius_m * kLibraryRadius_m;
}

void step_combatant_locomotion(CombatantLocomotion& m, const CombatantState& s, const Vec3& world,
                               const ShipState* ship, bool local, const LocomotionPresets& presets,
                               const CombatantPassInputs& in, float articulation_interval, SkeletonPose* smooth,
                               SkeletonPose& articulated) {
    // 1. The root in the world: on a ship its velocity and yaw turn with it.
    Vec3 velocity = s.vel;
    float root_yaw = s.yaw;
    if (ship != nullptr) {
        velocity = ship_world_transform(*ship).rot.rotate(s.vel);
        root_yaw = s.yaw + ship->yaw;
    }
    const motion_interim::Pose root{world, root_yaw};
    const Vec3 facing{-std::sin(root_yaw), 0.0f, -std::cos(root_yaw)};
    // 2. A fresh record starts at the root; a kept one follows it, or is
    // blended toward it after a jump.
    if (!m.initialised) {
        m.hot = motion_interim::MotionStateHot{};
        m.ring0 = motion_interim::Ring0Extension{};
        m.hot.actor_id = s.entity_id;
        m.hot.position = world;
        m.hot.yaw = root_yaw;
        m.initialised = true;
    } else {
        const Vec3 err = world - (m.previous_root + velocity * in.dt);
        if (err.x * err.x + err.z * err.z <= kRootFollowAcrossSq_m2 && std::fabs(err.y) <= kRootFollowUpDown_m) {
            m.hot.position = world;
            m.hot.yaw = root_yaw;
            m.hot.velocity = velocity;
        } else {
            motion_interim::apply_snapshot_correction(m.hot, &m.ring0, presets.morphology, presets.profile, root, velocity);
        }
    }
    m.previous_root = world;
    m.ship_id = s.parent_ship_id;
    m.aboard = ship != nullptr;
    m.hot.ship_id = m.ship_id;
    m.hot.aboard = m.aboard;
    // 3-4. What the warrior wants and what it carries. No VR tracking state
    // exists in this client, so no tracked targets are passed.
    CombatantState rooted = s;
    rooted.pos = world;
    rooted.vel = velocity;
    rooted.yaw = root_yaw;
    const motion_interim::MotorIntent intent = build_motor_intent_from_combatant(rooted, cl_tick(in.clock_s), nullptr, nullptr, nullptr);
    // The record's one hand-load byte is the thing in hand.
    const motion_interim::LoadoutInertiaDesc inertia = build_loadout_inertia_from_combatant(rooted, s.carry_kind == 0);
    // 5. The world around it. Neither the record nor the snapshot carries a
    // deck-probe or lift-position byte: both read 0 (the lift's top stop, as
    // every other floor query of both programs reads it).
    TarnWickEnvironmentAdapter world_adapter;
    world_adapter.arena = in.arena;
    world_adapter.biome = static_cast<IslandBiome>(static_cast<uint8_t>(in.biome) % kRegionBiomeCount);
    world_adapter.seed = mount_rig_seed(in.seed);
    world_adapter.clock_s = in.clock_s;
    world_adapter.deck_probe = 0;
    world_adapter.lift = 0;
    world_adapter.layout = in.layout;
    if (in.drawn != nullptr) {
        world_adapter.ships = in.drawn->ships.data();
        world_adapter.ship_count = in.drawn->ships.size();
    }
    // 6-8. Fidelity, body and profile.
    const bool full = local || cl_distance_sq(world, in.listener) <= kFullFidelityRadius_m * kFullFidelityRadius_m;
    motion_interim::Ring0Extension* ring0 = full ? &m.ring0 : nullptr;
    const motion_interim::MorphologyDesc body = motion_interim::make_biped_morphology(lineage_body_mass_kg(s), false);
    const motion_interim::MotionProfile profile = cl_profile(rooted, presets, body);
    // 9. The step.
    motion_interim::StepPoseOutput out;
    motion_interim::step_actor(world_adapter, m.hot, ring0, body, profile, inertia, presets.limits, intent, in.dt,
                       full ? motion_interim::RingFidelity::Full : motion_interim::RingFidelity::Reduced, out);
    // 10. The deck it stands on moves the feet kept in its frame.
    motion_interim::ParentFrame frame;
    for (size_t i = 0; i < world_adapter.ship_count; ++i) {
        const ShipState& sh = world_adapter.ships[i];
        if (m.hot.ship_id == 0 || sh.ship_id != m.hot.ship_id) continue;
        frame.active = true;
        frame.translation = sh.pos;
        frame.rotation = world_adapter.ship_orientation(sh);
        frame.linear_velocity = sh.vel;
        frame.angular_velocity = {0.0f, 0.0f, 0.0f};  // the ship record carries no yaw rate
        break;
    }
    // 11. The interim library reports no kinetic events: footsteps stay on
    // the gait phase's zero crossings.
    // 12. The overlays: the smooth pose in full, the articulated pose on its
    // planted feet only while the articulation holds it.
    if (smooth != nullptr)
        apply_biomechanical_locomotion_overlay(rooted, m.hot, ring0, out, frame, world, facing, false, *smooth);
    apply_biomechanical_locomotion_overlay(rooted, m.hot, ring0, out, frame, world, facing, articulation_interval > 0.0f,
                                           articulated);
}

}  // namespace tw
