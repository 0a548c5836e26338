// INTERIM body, proxies and hero list (see interim_skeleton_body.h).
#include "client/interim/mesh/interim_skeleton_body.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {
namespace {

constexpr Vec3 kBladeColour{0.72f, 0.74f, 0.78f};
constexpr Vec3 kOffhandColour{0.45f, 0.33f, 0.2f};
constexpr float kBoneMaterial = -0.96f;
constexpr float kMetalMaterial = 2.96f;
constexpr float kBladeHalfWidth_m = 0.035f, kBladeHalfDepth_m = 0.012f;
constexpr size_t kProxyStartCap = 7592;

// The skull and jaw are hidden whatever the torso flag says; the spine and upper arms are hidden
// only when no first-person torso is shown.
bool hidden_in_first_person(int bone, bool torso) {
    const auto b = static_cast<BoneId>(bone);
    if (b == BoneId::Skull || b == BoneId::Jaw) return true;
    return !torso && (b == BoneId::Spine || b == BoneId::UpperArmL || b == BoneId::UpperArmR);
}

// One proxy box of 36 vertices; nothing past the list's cap.
void proxy_box(MeshBatch& batch, const Transform& f, const Vec3& h) {
    // Tested before the first push, so a box goes in whole or not at all and the list stays a
    // multiple of whole triangles.
    if (batch.shadow_proxy_vertices.size() + 36 > kShadowProxyVertexCap) return;
    Vec3 c[8];
    // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is therefore
    // (+x, -y, +z).
    for (int i = 0; i < 8; ++i)
        c[i] = f.transform_point({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    // Corner indices of each face, counter-clockwise seen from outside. The loop below splits a
    // face into triangles 0-1-2 and 0-2-3, so reordering a row can turn its face inside out.
    constexpr int kFaces[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {2, 6, 7, 3}, {0, 1, 5, 4}, {5, 1, 3, 7}, {0, 4, 6, 2}};
    for (const auto& q : kFaces)
        for (const int v : {q[0], q[1], q[2], q[0], q[2], q[3]})
            batch.shadow_proxy_vertices.push_back(make_gpu_vertex(c[v], {0, 1, 0}, {1, 1, 1}, -0.9f, {}));
}

}  // namespace

bool interim_emit_skeleton_body(MeshBatch& batch, const InterimSkeletonBody& body, bool procedural, bool reduced,
                                bool primitives_only) {
    // Taken before anything is added, so a body that passes the budget can be removed whole.
    const MeshBatch::BatchCheckpoint cp = batch.capture_checkpoint();
    const uint8_t saved_primitives = batch.force_primitive_meshes;
    if (primitives_only) batch.force_primitive_meshes = 1;
    const SkeletonPose& pose = *body.pose;
    // Sculpted bones need both a non-procedural request and loaded skeleton meshes; otherwise the
    // boxes are drawn.
    const bool sculpted = !procedural && batch.skeletons().loaded != 0;
    for (int i = 0; i < kBoneCount; ++i) {
        if (pose.bone_visible[i] == 0 || (body.first_person && hidden_in_first_person(i, batch.first_person_torso != 0)))
            continue;
        if (sculpted)
            batch.add_sculpted_glb_bone(pose.bones[i], static_cast<BoneId>(i), body.bone_colour, false, body.eye_colour,
                                        reduced, body.body_scale, !reduced);
        else
            batch.add_box(pose.bones[i], pose.bone_half_extents[i], body.bone_colour, false, kBoneMaterial);
    }
    if (pose.weapon_attached) {
        const float half = pose.weapon_length * 0.5f;
        // The box is centred half a length along the grip's +y, so one end stays at the grip: a 1
        // m blade runs from 0 to 1 m.
        const Transform blade{pose.weapon_grip.transform_point(Vec3{0.0f, half, 0.0f}), pose.weapon_grip.rot};
        batch.add_box(blade, Vec3{kBladeHalfWidth_m, half, kBladeHalfDepth_m}, kBladeColour, false, kMetalMaterial);
    }
    if (pose.offhand_attached) batch.add_box(pose.offhand_frame, pose.offhand_half_extents, kOffhandColour, false, 0.9f);
    // Put back before the budget check, so both return paths leave the caller's setting in force.
    batch.force_primitive_meshes = saved_primitives;
    if (batch.vertices.size() > batch.vertex_budget) {
        batch.restore_checkpoint(cp);
        return false;
    }
    return true;
}

void interim_emit_skeleton_shadow_proxies(MeshBatch& batch, const InterimSkeletonBody& body) {
    // This limit is only on where a body may start. One that starts below it can still lose its
    // later boxes to the cap in proxy_box.
    if (batch.record_shadow_ranges == 0 || batch.shadow_proxy_vertices.size() > kProxyStartCap) return;
    const size_t first = batch.shadow_proxy_vertices.size();
    const SkeletonPose& pose = *body.pose;
    for (int i = 0; i < kBoneCount; ++i)
        if (pose.bone_visible[i] != 0) proxy_box(batch, pose.bones[i], pose.bone_half_extents[i]);
    if (pose.weapon_attached) {
        // A blade shorter than 0.35 m casts as if it were 0.35 m long, and its proxy is thicker
        // than the drawn blade.
        const float half = std::max(pose.weapon_length, 0.35f) * 0.5f;
        const Transform blade{pose.weapon_grip.transform_point(Vec3{0.0f, half, 0.0f}), pose.weapon_grip.rot};
        proxy_box(batch, blade, Vec3{0.035f, half, 0.025f});
    }
    if (pose.offhand_attached) proxy_box(batch, pose.offhand_frame, pose.offhand_half_extents * 0.9f);
    const size_t added = batch.shadow_proxy_vertices.size() - first;
    // No range is recorded when no box went in, so the range list holds no empty entries.
    if (added == 0) return;
    const float s = body.body_scale;
    // This is 1.85 times the scale held between 0.7 and 3: scale 0.5 gives 1.295, scale 1 gives
    // 1.85 and scale 5 gives 5.55.
    batch.shadow_proxy_ranges.push_back({static_cast<int32_t>(first), static_cast<int32_t>(added), pose.chest_point,
                                         s < 0.7f ? 1.295f : 1.85f * std::min(s, 3.0f)});
}

void interim_select_hero_lod0_candidates(MeshBatch& batch, std::span<const std::pair<float, uint64_t>> candidates,
                                         float radius) {
    // Old ids are cleared first, so unused slots read 0. The list is marked valid even when no
    // candidate is kept.
    batch.hero_lod0_ids.fill(0);
    batch.hero_lod0_count = 0;
    batch.hero_list_valid = 1;
    // Kept between calls to reuse its memory, one per thread; it must be cleared each time.
    static thread_local std::vector<std::pair<int64_t, uint64_t>> kept;
    kept.clear();
    for (const auto& [d2, id] : candidates) {
        // Id 0 is skipped because it marks an empty slot. NaN must go before the sort, where it
        // would have no order.
        if (id == 0 || !std::isfinite(d2) || d2 > radius * radius) continue;
        // Rounding to thousandths makes near-equal distances tie, so 2.0001 and 2.0004 both become
        // 2000 and the lower id comes first. The clamp bounds the rounded value at 1e11, well
        // within 64 bits.
        kept.emplace_back(static_cast<int64_t>(std::llround(static_cast<double>(std::clamp(d2, 0.0f, 1e8f)) * 1000.0)),
                          id);
    }
    const size_t k = std::min(kept.size(), kHeroLod0Max);
    // Only the k smallest pairs need to be in order.
    std::partial_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(k), kept.end());
    for (size_t i = 0; i < k; ++i) batch.hero_lod0_ids[i] = kept[i].second;
    batch.hero_lod0_count = k;
}

}  // namespace tw
