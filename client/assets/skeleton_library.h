// The skeleton asset library's numbers (the record and its functions are
// in client/render/world_kit_types.h, which the renderer's upload reads).
#pragma once

#include "client/render/world_kit_types.h"

namespace tw {

// Level 1 tries 13, 15 and 17 cells across the largest extent and keeps a
// result of at least 3 vertices; level 2 tries 6, 8 and 10 and asks for 18.
constexpr float kBoneLevel1Cells = 13.0f;
constexpr size_t kBoneLevel1MinVerts = 3;
constexpr float kBoneLevel2Cells = 6.0f;
constexpr size_t kBoneLevel2MinVerts = 18;
constexpr int kClusterAttempts = 3;
constexpr float kClusterMinExtent_m = 0.04f;
constexpr float kMinBoneBoundsRadius_m = 0.06f;

// The reduced levels of the left limbs are the right limbs' mirrored:
// (right source, left target).
constexpr BoneId kMirroredLimbs[4][2] = {
    {BoneId::UpperArmR, BoneId::UpperArmL},
    {BoneId::LowerArmR, BoneId::LowerArmL},
    {BoneId::UpperLegR, BoneId::UpperLegL},
    {BoneId::LowerLegR, BoneId::LowerLegL},
};

}  // namespace tw
