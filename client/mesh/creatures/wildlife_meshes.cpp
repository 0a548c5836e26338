// Wildlife and pet roamers (see wildlife_meshes.h).
#include "client/mesh/creatures/wildlife_meshes.h"

#include "client/assets/pet_sculpt_library.h"
#include "client/render/fx_batch.h"
#include "client/render/instance_batch.h"
#include "shared/base/float_math.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/building_spec.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// The gait: its phase per id and speed, the lift while walking and the roll.
constexpr float kGaitIdPhase = 0.91f;
constexpr float kGaitRatePerSpeed = 1.4f, kGaitRateBase = 4.5f;
constexpr float kGaitWalking_mps = 0.25f;
constexpr float kGaitLift_m = 0.032f;
constexpr float kGaitRoll = 0.08f;
// Pets in these two states get the gait's lift even at a standstill; the roll still needs walking
// speed.
constexpr uint8_t kPetStateFollow1 = 1, kPetStateFollow2 = 2;
// The cat that carries the rat: the rat sits here, scaled down.
constexpr PetSpecies kCarrierSpecies = static_cast<PetSpecies>(3);
constexpr PetSpecies kCarriedSpecies = static_cast<PetSpecies>(2);
// Given in the cat's own frame and rotated with it, so the rat keeps its place when the cat turns,
// rolls or stands on a tilted deck.
constexpr Vec3 kCarriedOffset{0.0f, 0.215f, -0.128f};
constexpr float kCarriedScale = 0.76f;
constexpr int kStandingPose = 0, kRestingPose = 2;
constexpr float kTicksPerSecond = 60.0f;

// The crab's parts, in units of its scale.
constexpr Vec3 kCrabShellTone{0.64f, 0.24f, 0.16f}, kCrabClawTone{0.78f, 0.32f, 0.18f};
constexpr Vec3 kCrabEyeColour{0.06f, 0.06f, 0.08f};
constexpr float kCrabShellMaterial = 42.94f, kCrabClawMaterial = 42.96f, kCrabLegMaterial = 42.92f;
constexpr float kCrabEyeMaterial = 10.96f;
constexpr int kCrabEyeRings = 3, kCrabEyeSegments = 5;
constexpr float kUpperFingerShade = 1.08f, kLowerLegShade = 0.9f;
constexpr int kCoastalCrabLegs = 3;
constexpr float kCrabLegZ[kCoastalCrabLegs] = {-0.015f, 0.017f, 0.049f};
// Radians between the leg rows, so the three legs of a side do not swing in step.
constexpr float kCrabLegPhase[kCoastalCrabLegs] = {0.0f, 1.4f, 2.8f};

// Checks just the components the crab's parts are built from: of scale and tint only x is read, so
// y and z may hold anything.
bool finite_crab(const WildlifeEvalInstance& w) {
    const float v[] = {w.position.x, w.position.y, w.position.z, w.rotation.x, w.rotation.y, w.rotation.z,
                       w.rotation.w, w.scale.x,    w.tint.x,     w.phase};
    for (const float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

// Builds one side of the crab. F is -1 or 1 and mirrors the x of the points, while radii stay
// unsigned. Points and radii are multiplied by s here because the frame carries only position and
// rotation.
void add_crab_side(MeshBatch& b, const Transform& frame, float F, float s, float time, float phase, const Vec3& C1,
                   const Vec3& C2) {
    constexpr float kNoV = 0.0f;
    // The claw's opening runs from 0.04 to 0.32 and never reaches zero. The fingertips stand 0.022
    // * k * s apart in height, so at scale 1 the gap goes from about 0.9 mm to 7 mm. Both claws
    // share the phase and open together.
    const float k = 0.18f + 0.14f * sin_f(5.2f * time + phase);
    b.add_local_tube(frame, Vec3{0.03f * F, 0.042f, -0.055f} * s, Vec3{0.036f * F, 0.078f, -0.068f} * s, 0.006f * s,
                     0.005f * s, C1, 4, kCrabShellMaterial, kNoV, true);
    b.add_local_ellipsoid(frame, Vec3{0.037f * F, 0.082f, -0.07f} * s, Vec3{0.009f, 0.009f, 0.009f} * s,
                          kCrabEyeColour, kCrabEyeRings, kCrabEyeSegments, kCrabEyeMaterial);
    // Elbow and palm are shared end points: the arm ends where the palm begins, and both fingers
    // start at the palm. Moving one here keeps the tubes joined.
    const Vec3 elbow = Vec3{0.105f * F, 0.032f, -0.058f} * s, palm = Vec3{0.095f * F, 0.034f, -0.125f} * s;
    b.add_local_tube(frame, Vec3{0.058f * F, 0.03f, -0.032f} * s, elbow, 0.014f * s, 0.016f * s, C1, 5,
                     kCrabShellMaterial, kNoV, true);
    b.add_local_tube(frame, elbow, palm, 0.02f * s, 0.015f * s, C2, 5, kCrabClawMaterial, kNoV, true);
    b.add_local_tube(frame, palm, Vec3{0.077f * F, 0.034f + 0.012f * k, -0.163f} * s, 0.01f * s, 0.003f * s,
                     C2 * kUpperFingerShade, 4, kCrabClawMaterial, kNoV, true);
    b.add_local_tube(frame, palm, Vec3{0.103f * F, 0.034f - 0.01f * k, -0.161f} * s, 0.009f * s, 0.003f * s, C2, 4,
                     kCrabClawMaterial, kNoV, true);
    for (int j = 0; j < kCoastalCrabLegs; ++j) {
        const float z = kCrabLegZ[j] * s;
        // F enters the angle as a phase too, which sets the two sides 2 radians apart so the legs
        // do not move as mirror images.
        const float w = sin_f(F + 9.0f * time + phase + kCrabLegPhase[j]);
        // The hip stays fixed while knee and foot swing along z, the foot 1.2 times as far: 0.014
        // and 0.0168 at scale 1. Heights do not change, so the foot slides at 0.002 * s instead of
        // stepping.
        const Vec3 hip{0.062f * F * s, 0.024f * s, z}, knee{0.112f * F * s, 0.048f * s, z + 0.014f * s * w},
            foot{0.148f * F * s, 0.002f * s, z + 0.014f * s * w * 1.2f};
        b.add_local_tube(frame, hip, knee, 0.008f * s, 0.006f * s, C1, 4, kCrabLegMaterial, kNoV, true);
        b.add_local_tube(frame, knee, foot, 0.006f * s, 0.0025f * s, C1 * kLowerLegShade, 4, kCrabLegMaterial, kNoV,
                         true);
    }
}

// Id 0 means no ship and is never looked up. The pointer refers into the caller's vector, so it
// holds only while that vector is unchanged.
const ShipState* ship_by_id(const std::vector<ShipState>& ships, uint64_t id) {
    if (id == 0) return nullptr;
    for (const ShipState& s : ships)
        if (s.ship_id == id) return &s;
    return nullptr;
}

// Ids are matched by a linear search and the first match wins; null means the roamer was not in
// that list.
const GroundPetRoamerNet* namesake(const std::vector<GroundPetRoamerNet>& list, uint16_t id) {
    for (const GroundPetRoamerNet& p : list)
        if (p.id == id) return &p;
    return nullptr;
}

}  // namespace

void add_coastal_crab_parts(MeshBatch& b, const WildlifeEvalInstance& crab, float time) {
    // One non-finite value would spread through the sines and products into the vertices, so the
    // crab is dropped before anything is appended.
    if (!finite_crab(crab) || !std::isfinite(time)) return;
    const Transform frame{crab.position, crab.rotation};
    // A crab of scale 0.4 gets parts sized for 0.65; one of scale 1 keeps its own size.
    const float s = std::max(crab.scale.x, kCrabDetailMinScale);
    const float t = crab.tint.x;
    const Vec3 C1 = kCrabShellTone * t, C2 = kCrabClawTone * t;
    add_crab_side(b, frame, -1.0f, s, time, crab.phase, C1, C2);
    add_crab_side(b, frame, 1.0f, s, time, crab.phase, C1, C2);
}

int add_nearest_crab_parts(MeshBatch& b, const std::vector<WildlifeEvalInstance>& animals, const Vec3& camera,
                           float time) {
    int detailed = 0;
    for (const WildlifeEvalInstance& w : animals) {
        if (detailed >= kCrabDetailBudget) break;
        if (w.kind != WildlifeInstanceKind::CoastalCrab) continue;
        // Written as a negated less-than so that a NaN distance also counts as out of reach; a
        // plain >= would let it through.
        if (!(length_sq(w.position - camera) < kCrabDetailReach_m * kCrabDetailReach_m)) continue;
        add_coastal_crab_parts(b, w, time);
        ++detailed;
    }
    return detailed;
}

int add_wildlife_instances(MeshBatch& b, const WildlifeScene& scene, const std::vector<CrowMurderNet>& crows,
                           const std::vector<CaveBatRoostNet>& bat_roosts, std::vector<WildlifeEvalInstance>& animals) {
    static const std::vector<FlotsamCrateNet> kNoCrates;
    static const std::vector<ShipState> kNoShips;
    // Seconds from the tick and the part past it: tick 90 with an offset of 0.01 gives 1.51. Crab
    // legs and glow pulse run on this same clock.
    const float time = static_cast<float>(scene.tick) / kTicksPerSecond + scene.tick_offset;
    animals.clear();
    animals.reserve(kWildlifeReserve);
    for (const CrowMurderNet& f : crows) evaluate_crow_murder_instances(f, time, animals);
    for (const CaveBatRoostNet& r : bat_roosts) evaluate_cave_bat_instances(r, time, animals);
    evaluate_seagull_instances(scene.arena, scene.crates != nullptr ? *scene.crates : kNoCrates,
                               scene.ships != nullptr ? *scene.ships : kNoShips, scene.wind, time, scene.tier,
                               scene.vr_mode, animals);
    // Wrapped to 0..4 before both the seed lookup and the cast back to the enum, so a byte of 7 is
    // treated as biome 2 in both.
    const uint8_t biome = static_cast<uint8_t>(scene.biome) % 5u;
    const uint64_t island_seed = scene.island_seed != 0 ? scene.island_seed : procgen::default_island_seed(biome);
    evaluate_coastal_microlife(scene.world_seed, scene.arena, static_cast<IslandBiome>(biome), island_seed, scene.tick,
                               scene.tick_offset, scene.camera, scene.tier, scene.vr_mode, animals);
    // Comes after the evaluation on purpose: the caller still gets the filled list and its count
    // when nothing can be drawn.
    if (b.instance_batch == nullptr || !b.kits().loaded || !b.filter_accepts()) return static_cast<int>(animals.size());
    // The crabs' parts are the only triangles written here (the animals go
    // to the instance batch, the glows to the effect batch).
    add_nearest_crab_parts(b, animals, scene.camera, time);
    for (const WildlifeEvalInstance& w : animals) {
        const int kind = static_cast<int>(w.kind);
        // A kind past the known ones falls back to the first kit rather than indexing beyond the
        // wildlife kits; kind 3 gives kit 25.
        const int kit = kWildlifeFirstKit + (kind < kWildlifeKinds ? kind : 0);
        b.instance_batch->add_instance(static_cast<WorldKitId>(kit), w.position, w.rotation, w.scale, w.tint, w.phase);
        if (b.fx_batch == nullptr || (w.flags & kWildlifeGlows) == 0) continue;
        // One pulse between 0.3 and 1 drives both size and strength: the quad's factor goes from
        // 0.114 to 0.38 and its strength from 0.126 to 0.42. The animal's phase keeps neighbours
        // from pulsing together.
        const float g = 0.65f + 0.35f * sin_f(3.5f * time + w.phase);
        const float A = 0.38f * g;
        b.fx_batch->add_quad_uv_range(w.position + Vec3{0.0f, 0.08f, 0.0f}, b.fx_right * A, b.fx_up * A, 0.0f, 1.0f,
                                      kWildlifeGlowColour, 0.42f * g);
    }
    return static_cast<int>(animals.size());
}

int add_ground_pet_roamers(MeshBatch& b, const std::vector<GroundPetRoamerNet>& previous,
                           const std::vector<GroundPetRoamerNet>& current, const std::vector<ShipState>& ships,
                           float alpha, float time, const Vec3& camera) {
    const procgen::PetSculptLibrary& lib = procgen::PetSculptLibrary::instance();
    // At tier 0 the budget starts empty, so every pet takes its compact mesh. Otherwise the slots
    // go in list order to pets within reach, without sorting by distance.
    int budget = b.detail_tier >= 1 ? kPetFullDetailBudget : 0;
    int drawn = 0;
    for (const GroundPetRoamerNet& cur : current) {
        // 1. The hidden, and the rat while it is carried.
        if (cur.pet_state == kPetStateHidden) continue;
        // Tested on the current record, before blending. A carried rat whose pet_word is 0 is not
        // skipped and is drawn at its own position.
        if (cur.pet_state == kPetStateCarried && cur.species == static_cast<uint8_t>(kCarriedSpecies) && cur.pet_word != 0)
            continue;
        // 2. The blend with its namesake.
        const GroundPetRoamerNet* old = namesake(previous, cur.id);
        // A roamer that has just appeared has nothing to blend from and is drawn where the current
        // record puts it.
        const GroundPetRoamerNet p = old != nullptr ? interpolate_ground_roamer(*old, cur, alpha) : cur;
        // 3. Its frame, on its ship's deck when the ship is listed.
        Transform frame{p.position, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, p.heading)};
        // With a listed ship the position is read as an offset in the ship's axes; without one the
        // same numbers are used as world coordinates. The heading is applied first and the ship's
        // attitude over it, so the pet turns about the deck's up axis.
        if (const ShipState* ship = ship_by_id(ships, p.parent_ship_id)) {
            const Quat S = Quat::from_yaw_pitch_roll(ship->yaw, ship->pitch, ship->roll);
            frame.pos = ship->pos + S.rotate(p.position);
            frame.rot = (S * frame.rot).normalized();
        }
        // 4. The gait.
        const float v = hypot_f(p.velocity.x, p.velocity.z);
        // The phase in radians. Id 2 at 1 m/s and time 1 gives 1.82 + 5.9 = 7.72; the id term
        // keeps pets side by side out of step.
        const float a = kGaitIdPhase * static_cast<float>(p.id) + (kGaitRatePerSpeed * v + kGaitRateBase) * time;
        const bool walking = v > kGaitWalking_mps;
        if (walking || p.pet_state == kPetStateFollow1 || p.pet_state == kPetStateFollow2) {
            const float s = sin_f(a);
            // Only the positive half of the sine lifts, so the pet spends half of each cycle on
            // the ground. The lift follows the frame's up axis, which on a heeling deck is the
            // deck's, and is applied before the roll so the roll cannot tilt it.
            frame.pos = frame.pos + frame.rot.rotate({0.0f, kGaitLift_m * (s > 0.0f ? s : 0.0f), 0.0f});
        }
        // Multiplied on the right, so it rolls about the pet's own z axis, by at most 0.08 rad
        // (about 4.6 degrees). The cosine puts the greatest roll where the lift is zero.
        if (walking) frame.rot = frame.rot * Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, kGaitRoll * cos_f(a));
        // 5-6. The detail and the mesh.
        const bool full = budget > 0 && length_sq(frame.pos - camera) <= kPetFullDetailReach_m * kPetFullDetailReach_m;
        if (full) --budget;
        // Wrapped so that an unknown species byte still indexes a mesh within the tables.
        const size_t species = p.species % kPetSpeciesCount;
        const bool resting = (p.variant_flags & kPetRestingFlag) != 0 || p.pet_state == kPetStateResting;
        // Only the full meshes have poses; a resting pet drawn compact looks the same as a
        // standing one.
        b.add_sculpted_armor_template(full ? lib.posed[species][resting ? kRestingPose : kStandingPose]
                                           : lib.compact[species],
                                      frame, 1.0f);
        // 7. The cat carrying the rat: by its own species byte, not the
        // wrapped index of its mesh.
        if (p.pet_state == kPetStateCarried && p.species == static_cast<uint8_t>(kCarrierSpecies)) {
            const size_t rat = static_cast<size_t>(kCarriedSpecies);
            // Uses the frame after lift and roll, so the rat bobs with the cat. It shares the
            // cat's detail choice, takes no budget slot and is not counted in the result.
            const Transform at{frame.pos + frame.rot.rotate(kCarriedOffset), frame.rot};
            b.add_sculpted_armor_template(full ? lib.posed[rat][kStandingPose] : lib.compact[rat], at, kCarriedScale);
        }
        ++drawn;
    }
    return drawn;
}

}  // namespace tw
