// The placement ghost in the world batch: a blueprint's solved shape,
// recoloured, or nothing when the batch is too full.
#include <gtest/gtest.h>

#include "client/main/rts_view.h"
#include "client/mesh/mesh_batch.h"
#include "client/rts/rts_ghost.h"

namespace tw {
namespace {

TEST(RtsGhostMesh, TheBlueprintJoinsTheBatchRecolouredOrNotAtAll) {
    procgen::BuildingSpec spec = procgen::make_personal_island_building_spec(1, false, false, Vec3{2, 0, 3},
                                                                              Vec3{2.8f, 2.1f, 2.4f}, 0.0f, 0.0f, 1, 0.0f);
    spec.damage.build_progress = 10;  // the ghost shows the building whole all the same
    MeshBatch batch;
    batch.add_box(Transform{{0, 0, 0}, Quat{}}, {1, 1, 1}, {1, 1, 1}, false, kPlainMaterial);
    const size_t before = batch.vertices.size();
    add_rts_building_placement_ghost(batch, spec, false, 0.0f);
    ASSERT_GT(batch.vertices.size(), before + 36);
    for (size_t i = before; i < batch.vertices.size(); ++i) {
        ASSERT_FLOAT_EQ(batch.vertices[i].col[3], rts::kGhostMaterial);
        ASSERT_GT(batch.vertices[i].col[0], batch.vertices[i].col[1]) << "red when it may not be placed";
    }
    const size_t ghost = batch.vertices.size() - before;
    MeshBatch full;
    full.add_box(Transform{{0, 0, 0}, Quat{}}, {1, 1, 1}, {1, 1, 1}, false, kPlainMaterial);
    full.vertex_budget = before + ghost + rts::kGhostHeadroomVertices - 1;
    add_rts_building_placement_ghost(full, spec, true, 0.0f);
    EXPECT_EQ(full.vertices.size(), before);
    full.vertex_budget += 1;
    add_rts_building_placement_ghost(full, spec, true, 0.0f);
    EXPECT_EQ(full.vertices.size(), before + ghost);
}

}  // namespace
}  // namespace tw
