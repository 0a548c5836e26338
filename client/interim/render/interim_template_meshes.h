// Interim: the paving stone variants and the kelp stalk and reef fish as
// plain indexed boxes, until the asset libraries build the real templates.
// The frame uploads them once so that the instanced paver and underwater
// steps have something to draw.
#pragma once

#include "client/render/gpu_types.h"
#include "client/render/render_pipeline.h"

#include <cstdint>
#include <vector>

namespace tw {

struct InterimTemplateMeshes {
    std::vector<GpuVertex> paver_verts, underwater_verts;
    std::vector<uint32_t> paver_indices, underwater_indices;
    std::vector<TemplateRange> paver_ranges, underwater_ranges;
};
// Eight stone slabs (one per paver variant), then a kelp stalk and a fish.
void build_interim_template_meshes(InterimTemplateMeshes& m);

}  // namespace tw
