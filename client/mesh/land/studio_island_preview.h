// The island studio's preview mesh (studio_island_preview.cpp, through
// MeshBatch::add_studio_island_preview): its grid and when it is drawn.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/scene/ground_queries.h"

namespace tw {

// The preview terrain's cells per side, and the rows of one shadow range.
constexpr int kStudioPreviewCells = 56;
constexpr int kStudioPreviewRowsPerRange = 8;

// Whether the preview is drawn at all: active, at least two samples a row
// and a finite half extent (a non-finite one would put every vertex at NaN).
bool studio_preview_drawable(const StudioIslandPreviewState& preview);

}  // namespace tw
