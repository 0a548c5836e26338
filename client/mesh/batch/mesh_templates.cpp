// Prebuilt meshes placed by the mesh batch: armour sculpts, world-kit meshes
// and the rigid skeleton bones, as triangles or as 64-byte instances.
#include "client/mesh/batch/mesh_batch.h"

#include "client/render/material_value.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Armour sculpt bands by surface class.
constexpr float kSculptSoftBand = 8.0f;
constexpr float kSculptWoodBand = 4.0f;
constexpr float kSculptHardBand = 2.0f;
constexpr float kTemplateMinShade = 0.06f;

// Inverse scale components at or below this count as 1.
constexpr float kMinKitScale = 1e-5f;

// Bone levels of detail by squared distance from the batch's origin.
constexpr float kBoneLevel1DistanceSq = 225.0f;   // 15 m
constexpr float kBoneLevel2DistanceSq = 1444.0f;  // 38 m
constexpr uint8_t kBoneLevelFine = 0, kBoneLevelReduced = 1, kBoneLevelCoarse = 2;

// The skull's glowing eyes: two small boxes either side of the brow.
constexpr Vec3 kEyeOffsetL{-0.043f, 0.024f, -0.098f};
constexpr Vec3 kEyeOffsetR{0.043f, 0.024f, -0.098f};
constexpr Vec3 kEyeHalfExtents{0.009f, 0.009f, 0.006f};

Vec3 mul(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 vec3(const float v[3]) { return {v[0], v[1], v[2]}; }

float inverse_scale(float s) { return std::fabs(s) <= kMinKitScale ? 1.0f : 1.0f / s; }

// Calls emit(i0, i1, i2) for each complete triangle of an indexed or plain
// vertex list; a triangle naming a vertex past the list is skipped.
template <typename Index, typename Emit>
void for_each_triangle(size_t vertex_count, const std::vector<Index>& indices, Emit&& emit) {
    if (indices.empty()) {
        for (size_t i = 0; i + 2 < vertex_count; i += 3) emit(i, i + 1, i + 2);
        return;
    }
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const size_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < vertex_count && b < vertex_count && c < vertex_count) emit(a, b, c);
    }
}

template <typename Index>
size_t triangle_vertex_count(size_t vertex_count, const std::vector<Index>& indices) {
    return (indices.empty() ? vertex_count : indices.size()) / 3 * 3;
}

}  // namespace

float armor_sculpt_material(const procgen::ArmorSculptVert& v) {
    const float band = v.mat == procgen::ArmorSculptMat::Soft   ? kSculptSoftBand
                       : v.mat == procgen::ArmorSculptMat::Wood ? kSculptWoodBand
                                                                : kSculptHardBand;
    float value = band + clampf(v.ao, kTemplateMinShade, 1.0f);
    if (v.wind_flex != 0 && value >= 0.0f)
        value += kFlexStep * static_cast<float>(std::min(v.wind_flex, kMaxFlexClass));
    return value;
}

void MeshBatch::add_sculpted_armor_template(const procgen::ArmorSculptMesh& mesh, const Transform& frame,
                                            float scale) {
    if (mesh.verts.empty() || !filter_accepts()) return;
    const auto emit = [&](const Transform& at, float k) {
        reserve_more(mesh.verts.size());
        for (const procgen::ArmorSculptVert& v : mesh.verts) {
            const Vec3 p = at.transform_point(v.pos * k);
            track_bounds(p);
            vertices.push_back(make_gpu_vertex(p, at.transform_vector(v.normal), vec3(v.color), armor_sculpt_material(v), v.pos));
        }
    };
    if (piece_instance_batch == nullptr) {
        emit(frame, scale);
        return;
    }
    // A still piece at unit scale; the sculpts live in the process-long
    // sculpt libraries, so their address names them. The scale and the
    // batch's instance scale about its pivot go to the instance.
    const uint64_t address = reinterpret_cast<uintptr_t>(&mesh);
    const uint64_t key = still_piece_key(StillPieceFamily::Sculpt,
                                         {static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32),
                                          static_cast<uint32_t>(mesh.verts.size())});
    if (piece_instance_batch->find(key) == kNoPiece && piece_instance_batch->has_library_room()) {
        const PieceBuildState saved = begin_piece_build();
        emit(Transform{}, 1.0f);
        end_piece_build(key, saved);
    }
    Transform placed = frame;
    float k = scale;
    if (std::fabs(instance_scale - 1.0f) > kInstanceScaleTolerance) {
        placed.pos = instance_pivot + (frame.pos - instance_pivot) * instance_scale;
        k = scale * instance_scale;
    }
    if (!place_still_piece(key, placed, k, kUntintedGlowGain)) emit(frame, scale);
}

void MeshBatch::add_sculpted_kit_mesh(WorldKitId kit, const Transform& frame, const Vec3& scale, const Vec3& tint,
                                      bool mirror) {
    // 1: the template.
    if (!filter_accepts()) return;
    const WorldKitAssetLibrary& lib = kits();
    if (lib.loaded != 1) return;
    const size_t id = static_cast<size_t>(kit) % kMeshKitCount;
    const WorldKitMeshTemplate& t = lib.kits[id];
    if (t.verts.empty()) return;
    // 2: one instance, pulled toward the batch's pivot by its uniform scale.
    if (bone_instance_batch && instance_batch && !mirror) {
        Vec3 p = frame.pos, s = scale;
        if (std::fabs(instance_scale - 1.0f) > kInstanceScaleTolerance) {
            p = instance_pivot + (p - instance_pivot) * instance_scale;
            s = s * instance_scale;
        }
        instance_batch->add_instance(static_cast<WorldKitId>(id), p, frame.rot, s, tint, 0.0f);
        return;
    }
    // 3: the triangles, scaled per axis; a mirrored copy flips x and the winding.
    Vec3 s = scale;
    if (mirror) s.x = -s.x;
    const Vec3 k{inverse_scale(s.x), inverse_scale(s.y), inverse_scale(s.z)};
    reserve_more(triangle_vertex_count(t.verts.size(), t.indices));
    const auto put = [&](const WorldKitVert& v) {
        const Vec3 pos = vec3(v.pos);
        const Vec3 p = frame.transform_point(mul(pos, s));
        track_bounds(p);
        vertices.push_back(make_gpu_vertex(p, frame.transform_vector(normalize_or_zero(mul(vec3(v.normal), k))),
                   mul(vec3(v.rgba), tint), encode_kit_material(v.rgba[3], v.mat_kind, v.mat_aux),
                   v.has_local_pos ? vec3(v.local_pos) : pos));
    };
    for_each_triangle(t.verts.size(), t.indices, [&](size_t a, size_t b, size_t c) {
        put(t.verts[a]);
        put(t.verts[mirror ? c : b]);
        put(t.verts[mirror ? b : c]);
    });
}

void MeshBatch::add_sculpted_glb_bone(const Transform& frame, BoneId bone, const Vec3& tint, bool glow_eyes,
                                      const Vec3& eye_colour, bool reduced, float scale, bool full_detail) {
    if (!filter_accepts()) return;
    const size_t b = static_cast<size_t>(bone);
    // The library holds bones 0-11 only.
    if (b >= static_cast<size_t>(kBoneCount)) return;
    const SkeletonAssetLibrary& lib = skeletons();
    const bool eyes = bone == BoneId::Skull && glow_eyes;
    const auto add_eyes = [&](float k) {
        for (const Vec3& offset : {kEyeOffsetL, kEyeOffsetR})
            add_box(frame * Transform{offset * k, Quat{}}, kEyeHalfExtents * k, eye_colour, true, kGlowMaterial);
    };
    // 2: one instance at a level of detail.
    if (bone_instance_batch && lib.loaded == 1) {
        const uint8_t coarse_floor = detail_tier < 1 ? kBoneLevelCoarse : kBoneLevelReduced;
        const uint8_t base = full_detail ? kBoneLevelFine
                             : detail_tier < 1 ? kBoneLevelCoarse
                             : reduced ? kBoneLevelReduced
                                       : kBoneLevelFine;
        const MeshFilterMode mode = static_cast<MeshFilterMode>(filter_mode);
        uint8_t level;
        if (mode == MeshFilterMode::StaticOnly || mode == MeshFilterMode::DestructibleOnly) {
            level = std::max(base, coarse_floor);
        } else {
            const float d2 = length_sq(frame.pos - lod_origin);
            const uint8_t by_distance = d2 >= kBoneLevel2DistanceSq   ? kBoneLevelCoarse
                                        : d2 >= kBoneLevel1DistanceSq ? kBoneLevelReduced
                                                                      : kBoneLevelFine;
            level = std::max(base, by_distance);
        }
        bone_instance_batch->add_bone(bone, frame.pos, frame.rot, {scale, scale, scale}, tint, bone_wetness, level);
        if (eyes) add_eyes(scale);
        return;
    }
    // 3: the triangles of the reduced or the full soup (the scale is not
    // applied), with the bone material of the uploaded bone meshes: a shade
    // outside 0.08..1 would otherwise read as another surface (0 is not
    // negative) or as a wet bone, where the instanced bone stays dry bone.
    const BoneMeshTemplate& t = lib.bones[b];
    const std::vector<BoneMeshVert>& reduced_soup = t.lod_soups[kBoneLevelReduced];
    const std::vector<BoneMeshVert>& soup =
        reduced && !reduced_soup.empty() ? reduced_soup : t.lod_soups[kBoneLevelFine];
    const size_t whole = soup.size() - soup.size() % 3;  // a trailing partial triangle is dropped
    if (whole == 0) return;
    reserve_more(whole);
    for (size_t i = 0; i < whole; ++i) {
        const BoneMeshVert& v = soup[i];
        const Vec3 pos = vec3(v.pos);
        const Vec3 p = frame.transform_point(pos);
        track_bounds(p);
        vertices.push_back(make_gpu_vertex(p, frame.transform_vector(vec3(v.normal)),
                                           mul(tint, Vec3{v.rgba[0], v.rgba[1], v.rgba[2]}),
                                           encode_bone_material(v.rgba[3]), pos));
    }
    if (eyes) add_eyes(1.0f);
}

}  // namespace tw
