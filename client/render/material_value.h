// The material value in the fourth colour component of every lit vertex:
// a wind-flex class in the hundreds (values of 50 or more) and a band whose
// fractional position is the vertex's occlusion ("shade"). Mesh conversion
// writes it; the shaders decode it (glsl_common.cpp), with band edges 0.4
// below each even integer so that band + shade stays inside its band.
#pragma once

#include <cstdint>

namespace tw {

constexpr float kMinKitShade = 0.06f;
constexpr float kMinBoneShade = 0.08f;
constexpr uint8_t kMaxFlexClass = 5;   // kits carry classes 1-5 (6, cloth, comes from other builders)
constexpr float kFlexStep = 100.0f;
constexpr float kFlexThreshold = 50.0f;

// A kit vertex's material value from its shade, material class and wind-flex byte.
float encode_kit_material(float shade, uint8_t material_class, uint8_t wind_flex);
// A skeleton bone vertex's material value (negative: the bone band).
float encode_bone_material(float shade);

// The decoding the shaders do, for tests and tools: the flex class and the rest.
struct DecodedMaterial {
    int flex = 0;
    float rest = 0.0f;
};
DecodedMaterial decode_material(float value);

}  // namespace tw
