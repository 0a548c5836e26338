// The vertex and instance records the renderer uploads, laid out exactly as
// the shaders read them.
#pragma once

#include "shared/base/math.h"

#include <cstddef>
#include <cstdint>

namespace tw {

// One lit vertex (52 bytes): position, normal, colour with the material
// value in the fourth component, and the object-local position.
struct GpuVertex {
    float pos[3];
    float normal[3];
    float col[4];
    float local_pos[3];
};
static_assert(sizeof(GpuVertex) == 52);

// One kit instance (64 bytes): three rows of a 3x4 affine matrix (rotation
// times scale; translation in the fourth column), then tint RGB and the
// material value.
struct GpuInstanceData {
    float m0[4];
    float m1[4];
    float m2[4];
    float tint[4];
};
static_assert(sizeof(GpuInstanceData) == 64);

// One rigid bone instance (64 bytes): the same matrix rows, then tint RGB
// and the glow 0..1.
struct GpuBoneInstance {
    float m0[4];
    float m1[4];
    float m2[4];
    float tint_glow[4];
};
static_assert(sizeof(GpuBoneInstance) == 64);

// An effect vertex (36 bytes).
struct FxVertex {
    float pos[3];
    float uv[2];
    float col[4];
};
static_assert(sizeof(FxVertex) == 36);

// The grass blade's vertex (24 bytes): position (unused by the shader), then
// side, height fraction and 0.002.
struct GrassBladeVertex {
    float pos[3];
    float side_height[3];
};
static_assert(sizeof(GrassBladeVertex) == 24);

// One grass blade instance (32 bytes): root position and yaw; height scale,
// width, a random value and the wind phase.
struct GrassInstance {
    float pos_yaw[4];
    float props[4];
};
static_assert(sizeof(GrassInstance) == 32);

// A contiguous run of a mesh's vertices with its bounding sphere.
struct ShadowDrawRange {
    int32_t first_vertex = 0;
    int32_t vertex_count = 0;
    float center[3] = {0, 0, 0};  // of the run's bounding sphere
    float radius = 0.0f;          // 0: no bounds, never culled
    uint8_t late_surface = 0;     // a water surface: drawn by the later water step only, never a caster
    uint8_t sun_shadow_only = 0;  // casts no point-light or sky-occlusion shadow
    uint8_t beyond_far = 0;       // lies past the camera's far plane: drawn first, with a far depth range of its own
};

// The most vertices the point-shadow proxy list holds (and its buffer).
constexpr size_t kShadowProxyVertexCap = 8192;

// One warrior's (or creature's) run of the point-shadow proxy list: the
// coarse boxes that cast its shadow into the point-light faces, with a
// sphere to test against each face.
struct ShadowProxyRange {
    int32_t first_vertex = 0;
    int32_t vertex_count = 0;
    Vec3 center{};
    float radius = 0.0f;
};

}  // namespace tw
