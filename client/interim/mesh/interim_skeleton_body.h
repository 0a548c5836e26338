// INTERIM: stands in for the skeleton body routine, its point-shadow proxies
// and the hero list until the body assembly lands; add_skeleton calls these
// three and nothing else of the body. The body here is one box per visible
// bone (or the sculpted bone when asked and loaded), the blade and the
// off-hand item, rolled back whole when it passes the budget.
#pragma once

#include "client/mesh/mesh_batch.h"

#include <span>
#include <utility>

namespace tw {

// What add_skeleton prepared for the body.
struct InterimSkeletonBody {
    const SkeletonPose* pose = nullptr;
    const CombatantState* state = nullptr;
    bool is_local = false;
    bool first_person = false;
    float body_scale = 1.0f;
    bool bones_instanced = false;
    Vec3 bone_colour{}, eye_colour{};
};

// True when the body fits the budget; else the batch is as before the call.
bool interim_emit_skeleton_body(MeshBatch& batch, const InterimSkeletonBody& body, bool procedural, bool reduced,
                                bool primitives_only);
// One box per visible bone, the blade and the off-hand item on the proxy list.
void interim_emit_skeleton_shadow_proxies(MeshBatch& batch, const InterimSkeletonBody& body);
// Up to 8 nearest ids within radius, by rounded squared distance then id.
void interim_select_hero_lod0_candidates(MeshBatch& batch, std::span<const std::pair<float, uint64_t>> candidates,
                                         float radius);

}  // namespace tw
