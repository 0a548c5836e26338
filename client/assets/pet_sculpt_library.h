// The pet sculpt library: the sculpted meshes of the six pet familiars, each
// in three full-detail poses and one compact form, and the cobweb that hangs
// in a skeleton's ribcage. Built once on first use from the sculpt builder
// and two helpers of the pets' own (a lofted tube through elliptical stops
// and a tapered four-sided prism), read-only afterwards; mesh batches append
// the meshes with a frame and a uniform scale.
//
// Sculpt frame: metres, y up with the feet at y ~ 0, -z the head (front),
// +x the pet's right.
#pragma once

#include "client/assets/armor_sculpt_mesh.h"
#include "client/assets/sculpt_builder.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_pets_viewer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tw::procgen {

// Only the Ribcage Cat has poses of its own; any other value builds as
// Standing.
enum class PetSculptPose : uint8_t {
    Standing = 0,
    Curled = 1,
    Arched = 2,
};
constexpr int kPetSculptPoseCount = 3;

// The Tomb Spider's chitin stays faceted up to 32 degrees (every other pet
// sculpt uses the builder's 22 degrees).
constexpr float kTombSpiderCreaseCos = 0.848048f;

struct PetSculptLibrary {
    std::array<std::array<ArmorSculptMesh, kPetSculptPoseCount>, kPetSpeciesCount> posed;  // [species][pose]
    std::array<ArmorSculptMesh, kPetSpeciesCount> compact;  // [species], low detail, pose Standing
    ArmorSculptMesh rib_cobweb;

    // The process-wide library, built by the first caller (concurrent first
    // callers wait for it) and shared, unchanged, by every later one.
    static const PetSculptLibrary& instance();
};

// One pet's sculpt: 0 Tomb Spider, 1 Crypt Mouse, 2 Wharf Rat, 4 Pirate
// Parrot, 5 Graveyard Raven; 3 and any other value the Ribcage Cat, the only
// one the pose changes (and only in full detail).
ArmorSculptMesh build_pet_species_sculpt(PetSpecies species, bool compact, PetSculptPose pose);

// The ribcage cobweb: six radial strands from a hub and a ring of spiral
// strands between them.
ArmorSculptMesh build_rib_cobweb_mesh();

namespace pet_sculpt_detail {
// How many times the library has been built in this process.
extern std::atomic<int> g_library_builds;
}  // namespace pet_sculpt_detail

namespace detail_pet {

// One stop of a lofted body.
struct TubeStop {
    Vec3 centre{};
    Vec3 radii{};  // x: half width across the tube, y: half height across it, z: end-cap bulge
    Vec3 color{};  // linear RGB
    float ao = 1.0f;
};

// A tube through the stops, `sides` points a ring, capped at both ends with
// fans that bulge by each end stop's radii.z. Nothing for two sides or fewer
// or for fewer than two stops; otherwise opens a new smoothing group first
// when new_group is set.
void add_lofted_body(detail_armor::SculptBuilder& builder, const std::vector<TubeStop>& stops, int sides,
                     ArmorSculptMat mat, uint8_t wind_flex, bool new_group);

// A four-sided pyramid from a base (half_width along the side vector nearest
// `up`, half_depth across it) to a point at the tip, with a shallow point
// closing the base, in a new smoothing group. A base that coincides with the
// tip adds nothing (the group is still opened).
void add_tapered_prism(detail_armor::SculptBuilder& builder, const Vec3& base, const Vec3& tip, const Vec3& up,
                       float half_width, float half_depth, const Vec3& color, const Vec3& tip_color, float ao,
                       float tip_ao, ArmorSculptMat mat, uint8_t wind_flex);

}  // namespace detail_pet
}  // namespace tw::procgen
