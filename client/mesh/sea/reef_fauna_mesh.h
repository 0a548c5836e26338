// The reef's small animals as world-space triangles: the giant clam's two
// scalloped valves (and its pearl while open), the octopus's mantle, arms
// and ink, the medusa's bell and tentacles, the crab and the shrimp, and the
// seahorse. Every builder only appends to a caller-owned list.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/scene/reef_fauna.h"

#include <cstddef>
#include <vector>

namespace tw {

// The cached range's radius as a share of each animal's size.
constexpr float kBivalveBoundShare = 0.95f;
constexpr float kOctopusBoundShare = 2.2f;
constexpr float kJellyBoundShare = 2.2f;
constexpr float kCrustaceanBoundShare = 0.85f;
constexpr float kSeahorseBoundShare = 0.55f;

constexpr float kBivalveValveMaterial = 30.88f;
constexpr float kBivalvePearlMaterial = 2.96f;
constexpr float kOctopusLoftMaterial = 42.0f;  // the loft adds its own share
constexpr float kOctopusArmMaterial = 42.88f;
constexpr float kOctopusInkMaterial = 16.72f;
constexpr float kJellyMaterial = 516.92f;
constexpr float kCrustaceanMaterial = 42.9f;
constexpr float kSeahorseMaterial = 42.9f;
constexpr float kSeahorseFinMaterial = 508.94f;

// A pearl shows only on a clam open wider than this.
constexpr float kPearlMinOpenness = 0.22f;
// Ink shows only while fleeing with a cloud larger than this.
constexpr float kInkMinScale = 0.1f;

// Triangle counts. A clam: 2 valves x 7 segments x 6, and 8 for the pearl.
constexpr size_t kBivalveTriangles = 84;
constexpr size_t kPearlTriangles = 8;
// An octopus: the mantle loft (2 x 4 stations x 7), eight arms of four
// four-sided segments (the last capped), and four ink octahedra.
constexpr size_t kOctopusMantleTriangles = 56;
constexpr size_t kOctopusArmTriangles = 8 * (3 * 8 + 12);
constexpr size_t kOctopusInkTriangles = 32;
// A medusa: 24 bell triangles, 8 open and 8 capped three-sided prisms.
constexpr size_t kJellyTriangles = 24 + 8 * 6 + 8 * 9;
// A crab: 16 carapace triangles; per side an open three-sided arm, a capped
// four-sided claw and three legs of an open and a capped three-sided prism.
constexpr size_t kCrabTriangles = 16 + 2 * (6 + 12 + 3 * (6 + 9));
// A shrimp: two open five-sided prisms, the tail fan's 2 triangles; per side
// a capped three-sided antenna and three capped three-sided legs.
constexpr size_t kShrimpTriangles = 2 * 10 + 2 + 2 * (9 + 3 * 9);
// A seahorse: 7 open and 1 capped five-sided spine prisms, the capped
// four-sided snout and coronet, and the fin's 2 triangles.
constexpr size_t kSeahorseTriangles = 7 * 10 + 15 + 2 * 12 + 2;

void build_reef_bivalve_mesh(const procgen::ReefBivalveInstance& clam, std::vector<GpuVertex>& out);
void build_octopus_mesh(const procgen::ReefOctopusInstance& octopus, std::vector<GpuVertex>& out);
void build_medusa_jelly_mesh(const procgen::MedusaJellyInstance& jelly, std::vector<GpuVertex>& out);
void build_crustacean_mesh(const procgen::BenthicCrustaceanInstance& animal, std::vector<GpuVertex>& out);
void build_seahorse_mesh(const procgen::SeahorseInstance& seahorse, std::vector<GpuVertex>& out);

}  // namespace tw
