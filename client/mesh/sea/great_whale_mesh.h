// The great whale as world-space triangles from one evaluated instance: a
// twelve-ring body bending with the tail stroke, the pleated throat, the
// lower jaw and baleen, eyes, knobbed flippers, the dorsal fin, the tail
// stock's knuckles, the flukes and the head's knobs.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/scene/marine_fauna.h"

#include <cstddef>
#include <vector>

namespace tw {

constexpr size_t kGreatWhaleTriangles = 405;
constexpr float kGreatWhaleMaterial = 42.88f;
constexpr float kGreatWhaleTubercleMaterial = 30.84f;
// The cached range's radius as a share of the length.
constexpr float kGreatWhaleBoundShare = 0.58f;
// A whale's scratch list holds this many vertices without growing.
constexpr size_t kSeaGiantScratchVertices = 1400;

// The pose the builder reads besides the instance's place: the tail stroke
// phase (radians), the jaw opening (0 shut .. 1 open) and the static lift of
// the rear body (0..1).
struct GreatWhalePose {
    float swim_phase = 0.0f;
    float gape = 0.0f;
    float tail_lift = 0.0f;
};
// The pose of an evaluated whale: its stroke phase, its opening (the 4.2 s
// pulse scaled by its mood, kept in `blow`) as the jaw's gape, and its tail
// slap as the lift.
GreatWhalePose great_whale_pose(const procgen::GreatWhaleInstance& whale);

// Appends exactly kGreatWhaleTriangles triangles; nothing else is read.
void build_great_whale_mesh(const procgen::GreatWhaleInstance& whale, std::vector<GpuVertex>& out);
void build_great_whale_mesh(const procgen::GreatWhaleInstance& whale, const GreatWhalePose& pose,
                            std::vector<GpuVertex>& out);

}  // namespace tw
