// The instanced template meshes as the renderer uploads them: the eight
// paving-stone variants converted to lit vertices in one list, and the
// kelp stalk then the reef fish in another, each with its index range.
#pragma once

#include "client/shapes/underwater_templates.h"
#include "client/render/gpu_types.h"
#include "client/render/render_pipeline.h"

#include <cstdint>
#include <vector>

namespace tw {

struct TemplateMeshes {
    std::vector<GpuVertex> paver_verts, underwater_verts;
    std::vector<uint32_t> paver_indices, underwater_indices;
    std::vector<TemplateRange> paver_ranges, underwater_ranges;
};

// Variants 0-7 (shape values 1 and 1), each variant's indices offset by its
// base vertex; then the underwater library built and appended, kelp first,
// its templates' first index and count written back into it.
void build_template_meshes(TemplateMeshes& m, UnderwaterAssetLibrary& underwater);

}  // namespace tw
