// Draws a moving part with the batch's object frame set to the part's own
// placement (so its local positions stay fixed while it moves), restoring
// the batch's mode and frame on every way out.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

namespace tw {

struct ObjectFrameScope {
    MeshBatch& b;
    uint8_t active;
    Transform frame;
    ObjectFrameScope(MeshBatch& batch, const Transform& placement)
        : b(batch), active(batch.object_frame_active), frame(batch.object_frame) {
        b.object_frame_active = 1;
        b.object_frame = placement.inverse();
    }
    // Moves the open scope to another placement.
    void place(const Transform& placement) { b.object_frame = placement.inverse(); }
    ~ObjectFrameScope() {
        b.object_frame_active = active;
        b.object_frame = frame;
    }
    ObjectFrameScope(const ObjectFrameScope&) = delete;
    ObjectFrameScope& operator=(const ObjectFrameScope&) = delete;
};

}  // namespace tw
