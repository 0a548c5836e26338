// The marks floating over quest NPCs: an exclamation mark (a quest to take)
// and a question mark (a quest to hand in). Both are solid, lit triangles in
// the mark's frame, local y up, the mark in the local x-y plane facing +z.
#pragma once

#include "client/mesh/mesh_batch.h"

namespace tw {

// Every length is multiplied by scale; the material value is the fourth
// colour component of every vertex. Nothing is appended for a scale of
// 0.0001 or less, or when the batch's filter rejects the current pass.
void build_quest_exclamation_mesh(MeshBatch& batch, const Transform& frame, const Vec3& colour, float scale,
                                  float material);
void build_quest_question_mesh(MeshBatch& batch, const Transform& frame, const Vec3& colour, float scale,
                               float material);

}  // namespace tw
