// The warriors' procedural footwork (see combatant_locomotion.h).
#include "client/world/combatant_locomotion.h"

#include "client/world/combatant_cues.h"
#include "client/world/combatant_pass.h"
#include "client/world/creature_pass.h"
#include "client/world/world_set_pieces.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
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
motion::MotionProfile cl_profile(const CombatantState& s, const LocomotionPresets& presets,
                                 const motion::MorphologyDesc& body) {
    motion::MotionProfile p = presets.profile;
    const float v = std::max(combatant_speed_cap(s) * kFroudeSpeedShare, kFroudeMinSpeed);
    p.run_froude = v * v / std::max(kFroudeGravity * body.leg_length, kFroudeMinDenominator);
    const uint16_t severed = cf::severed_mask(s);
    if (((severed & kClLeftLeg) != 0) != ((severed & kClRightLeg) != 0)) p.limp_weight = kLimpOneLeg;
    return p;
}

// The mass of a lineage by its byte: 0 past the table.
float cl_lineage_mass_kg(uint8_t lineage) {
    return lineage < std::size(kLineageTraitsTable) ? kLineageTraitsTable[lineage].body_mass_kg : 0.0f;
}

// Whether this event was heard already; if not, it is remembered (the oldest of 128 forgotten).
bool cl_heard_before(CombatantLocomotion& m, const motion::KineticEvent& e) {
    const HeardKineticEvent key{e.actor_id, e.generation, e.tick, e.sequence};
    for (size_t i = 0; i < m.heard_count; ++i) {
        const HeardKineticEvent& h = m.heard[i];
        if (h.actor_id == key.actor_id && h.generation == key.generation && h.tick == key.tick &&
            h.sequence == key.sequence)
            return true;
    }
    m.heard[m.heard_next] = key;
    m.heard_next = static_cast<uint8_t>((m.heard_next + 1) % kHeardKineticEvents);
    if (m.heard_count < kHeardKineticEvents) ++m.heard_count;
    return false;
}

}  // namespace

void hear_kinetic_events(CombatantLocomotion& m, const motion::StepPoseOutput& out, const CombatantState& s,
                         const Vec3& root_velocity, bool local, bool on_ship, const CombatantPassInputs& in) {
    const float h = std::sqrt(root_velocity.x * root_velocity.x + root_velocity.z * root_velocity.z);
    const uint8_t status = cf::status_flags(s);
    const bool upright = (status & cf::kStatusGrounded) != 0 && (status & cf::kStatusCrouched) == 0;
    const bool footfall_heard = h > kFootstepMinSpeed && upright && s.phase != CombatPhase::Shattered &&
                                s.phase != CombatPhase::RisingFromGrave;
    const int count = std::min<int>(out.event_count, motion::kMaxKineticEvents);
    for (int i = 0; i < count; ++i) {
        const motion::KineticEvent& e = out.events[i];
        if (cl_heard_before(m, e)) continue;
        const Vec3 at = from_motion(e.position);
        // Dust where a foot comes down on land at a walk or faster.
        if (e.kind == motion::kKineticFootPlant && h > kKineticDustMinSpeed && !on_ship && in.particles != nullptr) {
            raise_footwork_dust(in, s.entity_id, at, root_velocity,
                                std::clamp(e.strength / kKineticDustStrengthDiv, 0.75f, 1.35f));
        }
        // The own head coming off is felt in both hands before it is heard.
        if (local && e.kind == motion::kKineticHeadSeparation && in.haptics != nullptr)
            in.haptics->push(vr::VrHand::Both, vr::VrHapticEvent::Motion, kVrHeadSeparationPulse);
        if (in.sounds == nullptr) continue;
        if (e.kind == motion::kKineticFootPlant && !footfall_heard) continue;
        const Vec3 q = at + Vec3{0.0f, kKineticSoundLift_m, 0.0f};
        if (!local && !(length(q - in.listener) < kFootstepRange_m)) continue;
        // Another warrior's sound is muffled by a wall or a hull between.
        const bool occluded =
            !local && is_sound_occluded_with_ships(in.arena, in.layout, drawn_ships(in), in.listener, q);
        WorldSound w;
        w.params = compute_spatial_audio_params(in.listener, in.listener_yaw, q, local, occluded, kFootstepRange_m,
                                                in.listener_enclosed);
        if (!local && w.params.gain <= kFootstepMinGain) continue;
        if (!local && e.kind == motion::kKineticFootPlant) mark_step_blip(w, at, s.entity_id);
        w.kind = WorldSoundKind::Kinetic;
        w.local = local;
        w.heavy = classify_armor_weight(s);
        w.kinetic = e;
        in.sounds->push(w);
    }
}

LineageBodies make_lineage_bodies() {
    LineageBodies bodies;
    for (size_t i = 0; i < bodies.size(); ++i)
        bodies[i] = motion::make_biped_morphology(cl_lineage_mass_kg(static_cast<uint8_t>(i)), false);
    return bodies;
}

const motion::MorphologyDesc& lineage_body(const LocomotionPresets& presets, const CombatantState& s) {
    return presets.lineage_bodies[std::min<size_t>(s.skull_variant, kLineageBodyCount - 1)];
}

bool combatant_takes_library_path(const CombatantState& s, bool footwork, bool local, const Vec3& world,
                                  const Vec3& listener) {
    if (!footwork || locomotion_overlay_excluded(s)) return false;
    return local || cl_distance_sq(world, listener) <= kLibraryRadius_m * kLibraryRadius_m;
}

TarnWickEnvironmentAdapter combatant_environment(const CombatantState& s, const CombatantPassInputs& in) {
    // The slick it stands in is its own byte; the mausoleum lift's stop is
    // the drawn snapshot's.
    TarnWickEnvironmentAdapter world_adapter;
    world_adapter.arena = in.arena;
    world_adapter.biome = static_cast<IslandBiome>(static_cast<uint8_t>(in.biome) % kRegionBiomeCount);
    world_adapter.seed = mount_rig_seed(in.seed);
    world_adapter.wave_time_s = in.clock_s;
    world_adapter.slick = cf::slick_kind(s);
    world_adapter.layout = in.layout;
    if (in.drawn != nullptr) {
        world_adapter.lift = unpack_colosseum_view(in.drawn->structure_values).lift_level;
        world_adapter.ships = in.drawn->ships.data();
        world_adapter.ship_count = in.drawn->ships.size();
    }
    return world_adapter;
}

void step_combatant_locomotion(CombatantLocomotion& m, const CombatantState& s, const Vec3& world,
                               const ShipState* ship, bool local, const LocomotionPresets& presets,
                               const CombatantPassInputs& in, float articulation_interval, SkeletonPose* smooth,
                               SkeletonPose& articulated) {
    // 1. The root in the world: on a ship its velocity and yaw turn with it,
    // and the deck's own velocity under the feet (the ship's turn included)
    // is added, so that a warrior standing on a sailing or turning deck
    // stands still over it rather than striding against the ship.
    Vec3 walk = s.vel;  // over the ground or the deck, in world axes
    Vec3 velocity = s.vel;
    float root_yaw = s.yaw;
    if (ship != nullptr) {
        walk = ship_world_transform(*ship).rot.rotate(s.vel);
        velocity = walk + shipf::deck_velocity_at(*ship, world);
        root_yaw = s.yaw + ship->yaw;
    }
    const Quat root_rot = Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, root_yaw);
    const motion::Pose root{to_motion(world), to_motion(root_rot)};
    const Vec3 facing{-std::sin(root_yaw), 0.0f, -std::cos(root_yaw)};
    // 2. A fresh record starts at the root; a kept one follows it, or is
    // blended toward it after a jump.
    if (!m.initialised) {
        m.hot = motion::make_motion_state(s.entity_id, root.position, root.rotation);
        m.ring0 = motion::Ring0Extension{};
        m.initialised = true;
    } else {
        const Vec3 err = world - (m.previous_root + velocity * in.dt);
        if (err.x * err.x + err.z * err.z <= kRootFollowAcrossSq_m2 && std::fabs(err.y) <= kRootFollowUpDown_m) {
            m.hot.position = root.position;
            m.hot.orientation = root.rotation;
            m.hot.velocity = to_motion(velocity);
        } else {
            motion::apply_snapshot_correction(m.hot, &m.ring0, presets.morphology, presets.profile, root,
                                              to_motion(velocity));
        }
    }
    m.previous_root = world;
    m.ship_id = s.parent_ship_id;
    m.aboard = ship != nullptr;
    // The library keeps the platform id in two halves; 0 on land.
    motion::set_support_id(m.hot.platform_id, m.ship_id);
    // 3-4. What the warrior wants and what it carries. The own warrior in VR
    // with the headset tracked takes the head and the hands as its targets.
    CombatantState rooted = s;
    rooted.pos = world;
    rooted.vel = velocity;
    rooted.yaw = root_yaw;
    motion::TrackedEffectorTarget targets[3];
    const bool tracked = local && in.vr_head_tracked;
    if (tracked) vr_tracked_targets(world, root_rot, in.vr_head, in.vr_hands, targets);
    const motion::MotorIntent intent =
        build_motor_intent_from_combatant(rooted, cl_tick(in.clock_s), tracked ? &targets[0] : nullptr,
                                          tracked ? &targets[1] : nullptr, tracked ? &targets[2] : nullptr);
    // The record's one hand-load byte is the thing in hand.
    const motion::LoadoutInertiaDesc inertia = build_loadout_inertia_from_combatant(rooted, s.carry_kind == 0);
    // 5. The world around it.
    const TarnWickEnvironmentAdapter world_adapter = combatant_environment(s, in);
    // 6-8. Fidelity, body and profile.
    const bool full = local || cl_distance_sq(world, in.listener) <= kFullFidelityRadius_m * kFullFidelityRadius_m;
    motion::Ring0Extension* ring0 = full ? &m.ring0 : nullptr;
    const motion::MorphologyDesc& body = lineage_body(presets, s);
    const motion::MotionProfile profile = cl_profile(rooted, presets, body);
    // 9. The step.
    motion::StepPoseOutput out;
    motion::step_actor(world_adapter, m.hot, ring0, body, profile, inertia, presets.limits, intent, in.dt,
                       full ? motion::RingFidelity::Ring0 : motion::RingFidelity::Ring1, out);
    // 10. The deck it stands on moves the feet kept in its frame.
    motion::ParentFrame frame;
    if (!world_adapter.platform_frame(motion::support_id_of(m.hot.platform_id), frame)) frame = motion::ParentFrame{};
    // 11. Footfalls and other body impacts become dust and sound, each once.
    hear_kinetic_events(m, out, s, walk, local, ship != nullptr, in);
    // 12. The overlays: the smooth pose in full, the articulated pose on its
    // planted feet only while the articulation holds it.
    if (smooth != nullptr)
        apply_biomechanical_locomotion_overlay(rooted, m.hot, ring0, out, frame, world, facing, false, *smooth);
    apply_biomechanical_locomotion_overlay(rooted, m.hot, ring0, out, frame, world, facing, articulation_interval > 0.0f,
                                           articulated);
}

}  // namespace tw
