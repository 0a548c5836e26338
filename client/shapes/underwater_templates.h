// The two fixed meshes the renderer instances under water, in unit size: a
// giant kelp stalk one unit tall and a reef fish about one unit long with
// its nose to −z. Flat-shaded, every triangle three new vertices, each
// vertex's local position its own position.
#pragma once

#include "client/render/gpu_types.h"
#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw {

struct UnderwaterSubmeshTemplate {
    std::vector<GpuVertex> verts;
    std::vector<uint32_t> indices;   // the running vertex numbers
    uint32_t gpu_first_index = 0;    // written by the renderer's upload
    uint32_t gpu_index_count = 0;
};

// Kelp material values lie in 612..613; the fish's body and fins.
constexpr float kKelpMaterialBase = 612.0f;
constexpr float kFishBodyMaterial = 502.88f;
constexpr float kFishFinMaterial = 502.95f;
constexpr size_t kKelpTemplateTriangles = 130;
constexpr size_t kFishTemplateTriangles = 18;

struct UnderwaterAssetLibrary {
    UnderwaterSubmeshTemplate kelp;
    UnderwaterSubmeshTemplate fish;
    bool built = false;

    // Builds both templates once; later calls leave them as they are.
    void build();
    static UnderwaterSubmeshTemplate build_giant_kelp_stalk_template();
    static UnderwaterSubmeshTemplate build_reef_fish_template();
    // One flat triangle: the face normal ((0, 1, 0) when degenerate), the
    // three vertices in the order given, three sequential indices.
    static void push_tri_idx(UnderwaterSubmeshTemplate& t, const Vec3& p0, const Vec3& p1, const Vec3& p2,
                             const Vec3& c0, const Vec3& c1, const Vec3& c2, float m0, float m1, float m2,
                             const Vec3& l0, const Vec3& l1, const Vec3& l2);
};

}  // namespace tw
