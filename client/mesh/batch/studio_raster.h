// The studio rasteriser: draws a mesh batch's vertex list on the CPU into an
// RGBA8 block with 2x2 supersampling, a fixed three-light studio rig, an
// optional painted backdrop with a pedestal glow and an optional dark
// outline. The icon atlas bakes its tiles with it on several threads at once
// and the tome's previews render with it on the main thread; it keeps no
// state of its own, only the caller's scratch buffers.
//
// View space: the display rotation is applied to positions and normals; x
// points right, y up and z away from the viewer (smaller z is nearer).
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "client/render/gpu_types.h"
#include "shared/base/math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

// A renderer's reusable buffers: the batch a model is built in and one
// element per supersample of the last raster size in the three vectors.
struct StudioRasterScratch {
    MeshBatch batch;
    std::vector<float> depth;      // smaller is nearer
    std::vector<Vec3> color;       // linear 0-1
    std::vector<uint8_t> coverage; // 255 where depth and colour hold a sample, else 0
};

namespace detail_icon {

// Depth of an empty supersample.
constexpr float kStudioFarDepth = 1e9f;
// The largest picture side the rasteriser draws; anything larger is refused.
constexpr int kStudioMaxSide = 4096;
// The outline pixel beside a covered one (transparent mode with outline).
constexpr uint8_t kStudioOutlineRgba[4] = {10, 13, 18, 165};
// The backdrop's base colour before the vignette.
constexpr Vec3 kStudioBackdrop{0.075f, 0.09f, 0.122f};

// Where a vertex's material value puts it on the studio's shading scale.
struct StudioMaterial {
    float response = 0.92f;   // r, 0.14-1
    float metalness = 0.12f;  // mu
};
// The response and metalness of a material value (not 0).
StudioMaterial studio_material_of(float material);

// Repairs the normals of every complete triangle in place: zero normals take
// the face normal, and normals more than 22 degrees off the face are shaded
// flat. Triangles whose three normals are all zero keep them (drawn unlit).
void ensure_studio_normals(std::vector<GpuVertex>& vertices);

// Draws `vertices` (three a triangle; a trailing partial one is ignored)
// into the width x height block at `out` (rows `stride` bytes apart).
// zoom <= 0 fits the mesh to the picture, above 0 frames it at a fixed
// scale. `transparent`: no backdrop, alpha from coverage, only the touched
// rectangle written and its coverage cleared afterwards; `outline` (with
// `transparent`) rings covered pixels; `pedestal` (without) adds the floor
// glow to the backdrop. A size outside 1..kStudioMaxSide draws nothing.
void rasterize_studio_mesh_ssaa2x(const std::vector<GpuVertex>& vertices, const Quat& rotation, float zoom,
                                  int width, int height, uint8_t* out, size_t stride, bool transparent, bool outline,
                                  bool pedestal, std::vector<float>& depth, std::vector<Vec3>& color,
                                  std::vector<uint8_t>& coverage);

}  // namespace detail_icon
}  // namespace tw
