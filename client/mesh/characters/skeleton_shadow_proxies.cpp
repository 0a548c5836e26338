// The coarse boxes that cast a warrior's point-light shadows in place of its
// full mesh, and the pick of the few nearest warriors drawn at full detail.
#include "client/mesh/characters/skeleton_body.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {

namespace {

// Corner signs of a proxy box, then its faces as corner quadruples.
constexpr float kCornerSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
constexpr int kProxyFaces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {3, 7, 6, 2},
                                   {0, 1, 5, 4}, {5, 1, 2, 6}, {0, 4, 7, 3}};

void push_proxy_vertex(std::vector<GpuVertex>& out, const Vec3& p) {
    out.push_back(GpuVertex{{p.x, p.y, p.z}, {0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, kProxyMaterial}, {0.0f, 0.0f, 0.0f}});
}

// A hero candidate's sort key: its squared distance in thousandths of a
// square metre, up to 1e11, so it needs 64 bits.
int64_t hero_key(float d2) {
    const double clamped = static_cast<double>(clampf(d2, 0.0f, kHeroDistanceSqCap_m2));
    return std::llround(clamped * 1000.0);
}

}  // namespace

void MeshBatch::append_point_shadow_proxy_box(const Transform& frame, const Vec3& h) {
    if (shadow_proxy_vertices.size() > kShadowProxyVertexCap - kProxyBoxVertices) return;
    Vec3 c[8];
    for (int k = 0; k < 8; ++k)
        c[k] = frame.transform_point(Vec3{kCornerSigns[k][0] * h.x, kCornerSigns[k][1] * h.y, kCornerSigns[k][2] * h.z});
    for (const auto& f : kProxyFaces)
        for (int corner : {f[0], f[1], f[2], f[0], f[2], f[3]}) push_proxy_vertex(shadow_proxy_vertices, c[corner]);
}

void MeshBatch::select_hero_lod0_candidates(std::span<const std::pair<float, uint64_t>> candidates, float radius) {
    hero_lod0_ids.fill(0);
    hero_lod0_count = 0;
    hero_list_valid = 1;
    // Insertion into the first kHeroLod0Max by (key, id): nothing allocated,
    // and only the kept few are ever ordered.
    std::array<std::pair<int64_t, uint64_t>, kHeroLod0Max> best{};
    size_t n = 0;
    const float r2 = radius * radius;
    for (const auto& [d2, id] : candidates) {
        if (id == 0 || !std::isfinite(d2) || !(d2 <= r2)) continue;
        const std::pair<int64_t, uint64_t> entry{hero_key(d2), id};
        if (n == kHeroLod0Max && !(entry < best[n - 1])) continue;
        size_t at = n < kHeroLod0Max ? n++ : n - 1;
        while (at > 0 && entry < best[at - 1]) {
            best[at] = best[at - 1];
            --at;
        }
        best[at] = entry;
    }
    for (size_t i = 0; i < n; ++i) hero_lod0_ids[i] = best[i].second;
    hero_lod0_count = n;
}

template <class Batch>
void emit_skeleton_shadow_proxies(Batch& batch, const SkeletonBodyInputs& in) {
    if (batch.record_shadow_ranges != 1 || batch.shadow_proxy_vertices.size() > kProxyWarriorStartCap) return;
    const size_t first = batch.shadow_proxy_vertices.size();
    const SkeletonPose& pose = in.pose;
    for (int i = 0; i < kBoneCount; ++i)
        if (pose.bone_visible[i] != 0)
            batch.append_point_shadow_proxy_box(pose.bones[i], pose.bone_half_extents[i] * kProxyBoneShrink);
    if (pose.weapon_attached) {
        const float half = std::max(pose.weapon_length, kProxyWeaponMinLength_m) / 2.0f;
        batch.append_point_shadow_proxy_box(pose.weapon_grip * Transform{Vec3{0.0f, half, 0.0f}, Quat{}},
                                            Vec3{0.035f, half, 0.025f});
    }
    if (pose.offhand_attached && pose.offhand_is_shield)
        batch.append_point_shadow_proxy_box(pose.offhand_frame, pose.offhand_half_extents * kProxyShieldShrink);
    const size_t added = batch.shadow_proxy_vertices.size() - first;
    if (added == 0) return;
    const float scale = in.body_scale > kBodyScaleUnset ? in.body_scale : 1.0f;
    batch.shadow_proxy_ranges.push_back(ShadowProxyRange{static_cast<int32_t>(first), static_cast<int32_t>(added),
                                                         pose.chest_point,
                                                         kProxyRadiusPerScale_m * clampf(scale, 0.7f, 3.0f)});
}

template void emit_skeleton_shadow_proxies<MeshBatch>(MeshBatch&, const SkeletonBodyInputs&);

}  // namespace tw
