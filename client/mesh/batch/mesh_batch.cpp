// The mesh batch core (see mesh_batch.h): triangles, shadow ranges, cached
// ranges and checkpoints.
#include "client/mesh/batch/mesh_batch.h"

#include "client/render/render_pipeline.h"

#include <algorithm>

namespace tw {
namespace {

// A list shortened to its saved length; one already shorter stays.
template <typename List>
void shorten_to(List& list, uint64_t n) {
    // Growing the list here would add blank entries that nobody placed, so it is only ever cut.
    if (list.size() > n) list.resize(static_cast<size_t>(n));
}

}  // namespace

// The batch and the render pipeline each have their own constant for this cap; the build stops if
// they drift apart.
static_assert(kShadowProxyVertexCap == static_cast<size_t>(kPointShadowProxyVertices));

// The dynamic depth wins over the destructible one: at d = 1, s = 1 a triangle passes DynamicOnly
// and NoDestructible but not DestructibleOnly. StaticOnly, DynamicOnly and DestructibleOnly split
// the output with no overlap, so three passes under them keep each triangle once.
bool mesh_filter_accepts(MeshFilterMode mode, int32_t d, int32_t s) {
    switch (mode) {
        case MeshFilterMode::All: return true;
        case MeshFilterMode::StaticOnly: return d < 1 && s < 1;
        case MeshFilterMode::DynamicOnly: return d >= 1;
        case MeshFilterMode::DestructibleOnly: return d < 1 && s >= 1;
        case MeshFilterMode::NoDestructible: return d >= 1 || s <= 0;
    }
    // A mode byte outside the named modes keeps nothing.
    return false;
}

// Clearing keeps the vectors' storage for the next frame. The scope depths, the range recording
// switch, the bound pointers and the attached instance batches are left as they are, so their
// owner has to manage them.
void MeshBatch::reset() {
    vertices.clear();
    shadow_ranges.clear();
    shadow_proxy_vertices.clear();
    shadow_proxy_ranges.clear();
    open_range_first = 0;
    open_min = kOpenBoundsMin;
    open_max = kOpenBoundsMax;
    open_late_surface = 0;
    open_sun_shadow_only = 0;
    object_frame_active = 0;
    object_frame = Transform{};
    bone_wetness = 0.0f;
    filter_mode = static_cast<uint8_t>(MeshFilterMode::All);
    rollback_count = 0;
}

bool MeshBatch::filter_accepts() const {
    return mesh_filter_accepts(static_cast<MeshFilterMode>(filter_mode), dynamic_scope_depth,
                               destructible_scope_depth);
}

// Call it after the vertices are written, since it reads their positions back from the list; a
// `first` at the end of the list changes nothing.
void MeshBatch::grow_open_bounds(size_t first) {
    if (record_shadow_ranges != 1) return;
    // The bounds grow in locals, stored once at the end.
    Vec3 lo = open_min, hi = open_max;
    const GpuVertex* v = vertices.data();
    for (size_t i = first, n = vertices.size(); i < n; ++i) {
        const float* p = v[i].pos;
        lo = {std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
        hi = {std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
    }
    open_min = lo;
    open_max = hi;
}

// The returned pointer holds only until the list next grows. The start is kept as an index because
// reserving may move the storage.
GpuVertex* MeshBatch::append_vertices(size_t n) {
    if (vertices.capacity() - vertices.size() < n) reserve_more(n);
    const size_t at = vertices.size();
    vertices.resize(at + n);
    return vertices.data() + at;
}

void MeshBatch::push_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Vec3& colour,
                         float material) {
    if (!filter_accepts()) return;
    emit_tri(p0, p1, p2, normal, colour, material);
}

// Unlike push_tri it does not ask the filter, so a caller that skips the test puts triangles into
// passes that should leave them out.
void MeshBatch::emit_tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Vec3& colour,
                         float material) {
    if (record_shadow_ranges == 1) {
        open_min = {std::min({open_min.x, p0.x, p1.x, p2.x}), std::min({open_min.y, p0.y, p1.y, p2.y}),
                    std::min({open_min.z, p0.z, p1.z, p2.z})};
        open_max = {std::max({open_max.x, p0.x, p1.x, p2.x}), std::max({open_max.y, p0.y, p1.y, p2.y}),
                    std::max({open_max.z, p0.z, p1.z, p2.z})};
    }
    // Whole vertices pushed: growing the list by resize would zero each
    // one before it is written.
    reserve_more(3);
    put_tri(p0, p1, p2, normal, colour, material);
}

void MeshBatch::push_tri_n(const Vec3& p0, const Vec3& n0, const Vec3& c0, const Vec3& p1, const Vec3& n1,
                           const Vec3& c1, const Vec3& p2, const Vec3& n2, const Vec3& c2, float material) {
    // The filter comes before the bounds, so a rejected triangle cannot widen the open range's
    // culling sphere.
    if (!filter_accepts()) return;
    track_bounds(p0);
    track_bounds(p1);
    track_bounds(p2);
    reserve_more(3);
    vertices.push_back(make_gpu_vertex(p0, n0, c0, material, p0));
    vertices.push_back(make_gpu_vertex(p1, n1, c1, material, p1));
    vertices.push_back(make_gpu_vertex(p2, n2, c2, material, p2));
}

// The corners go round the outline in order; the quad is split from p0 to p2 and both halves share
// the one normal.
void MeshBatch::push_quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& normal,
                          const Vec3& colour, float material) {
    push_tri(p0, p1, p2, normal, colour, material);
    push_tri(p0, p2, p3, normal, colour, material);
}

// The arguments describe the next range; the one being closed takes the flags stored when it was
// opened. An empty open range records nothing, yet the flags still change.
void MeshBatch::flush_shadow_range(bool late_surface, bool sun_shadow_only) {
    if (record_shadow_ranges != 1) return;
    const int32_t n = static_cast<int32_t>(vertices.size());
    if (n > open_range_first) {
        ShadowDrawRange r;
        r.first_vertex = open_range_first;
        r.vertex_count = n - open_range_first;
        // Vertices can be in the list without having grown the bounds; the sphere then keeps the
        // defaults of ShadowDrawRange.
        if (open_min.x <= open_max.x) {
            const Vec3 c = (open_min + open_max) * 0.5f;
            r.center[0] = c.x;
            r.center[1] = c.y;
            r.center[2] = c.z;
            // Half the box's diagonal plus a margin of 0.5: a box from (0, 0, 0) to (2, 4, 4) has
            // a diagonal of 6, so its centre is (1, 2, 2) and its radius 3.5.
            r.radius = length(open_max - open_min) * 0.5f + 0.5f;
        }
        r.late_surface = open_late_surface;
        r.sun_shadow_only = open_sun_shadow_only;
        shadow_ranges.push_back(r);
    }
    open_range_first = n;
    open_min = kOpenBoundsMin;
    open_max = kOpenBoundsMax;
    open_late_surface = late_surface ? 1 : 0;
    open_sun_shadow_only = sun_shadow_only ? 1 : 0;
}

// The flags are overwritten first because the flush stamps the closing range with the stored ones.
void MeshBatch::close_range(bool late_surface, bool sun_shadow_only) {
    if (record_shadow_ranges != 1) return;
    open_late_surface = late_surface ? 1 : 0;
    open_sun_shadow_only = sun_shadow_only ? 1 : 0;
    flush_shadow_range(false, false);
}

// The old flags are saved in the initialisers, before the flush in the body replaces them. The
// batch must outlive this object, which keeps a plain pointer to it.
MeshBatch::ScopedShadowRange::ScopedShadowRange(MeshBatch& batch, bool late_surface, bool sun_shadow_only)
    : batch_(&batch), saved_late_surface_(batch.open_late_surface),
      saved_sun_shadow_only_(batch.open_sun_shadow_only) {
    batch_->flush_shadow_range(late_surface, sun_shadow_only);
}

// This flush closes the bracketed vertices under the bracket's flags and hands the saved ones to
// what follows, so nested brackets return to the outer one's flags.
MeshBatch::ScopedShadowRange::~ScopedShadowRange() {
    batch_->flush_shadow_range(saved_late_surface_ != 0, saved_sun_shadow_only_ != 0);
}

void MeshBatch::append_cached_range(const std::vector<GpuVertex>& list, const Vec3& center, float radius,
                                    bool late_surface, bool sun_shadow_only) {
    append_cached_range(list.data(), list.size(), center, radius, late_surface, sun_shadow_only);
}

// The centre and radius are taken as given and the vertices are not measured, so the sphere must
// already enclose them. `list` must not point into this batch's own vertices, which may move when
// room is reserved.
void MeshBatch::append_cached_range(const GpuVertex* list, size_t count, const Vec3& center, float radius,
                                    bool late_surface, bool sun_shadow_only) {
    if (count == 0 || !filter_accepts()) return;
    reserve_more(count);
    if (record_shadow_ranges != 1) {
        vertices.insert(vertices.end(), list, list + count);
        return;
    }
    // Close what is open, keeping its flags; they stay open after the list.
    flush_shadow_range(open_late_surface != 0, open_sun_shadow_only != 0);
    const int32_t first = static_cast<int32_t>(vertices.size());
    vertices.insert(vertices.end(), list, list + count);
    ShadowDrawRange r;
    r.first_vertex = first;
    r.vertex_count = static_cast<int32_t>(count);
    r.center[0] = center.x;
    r.center[1] = center.y;
    r.center[2] = center.z;
    r.radius = radius;
    r.late_surface = late_surface ? 1 : 0;
    r.sun_shadow_only = sun_shadow_only ? 1 : 0;
    shadow_ranges.push_back(r);
    // The open range skips the list, so those vertices are not counted twice. With 30 open
    // vertices and a list of 12, the ranges are 0 to 30 and 30 to 42, and the next opens at 42.
    open_range_first = static_cast<int32_t>(vertices.size());
}

// Only lengths are saved for the lists, not contents, so a checkpoint is good only while the lists
// are appended to. The has_ fields record which instance batches were attached.
MeshBatch::BatchCheckpoint MeshBatch::capture_checkpoint() const {
    BatchCheckpoint cp;
    cp.vertex_count = vertices.size();
    cp.range_count = shadow_ranges.size();
    cp.open_range_first = open_range_first;
    cp.open_min = open_min;
    cp.open_max = open_max;
    cp.open_late_surface = open_late_surface;
    if (instance_batch) {
        cp.has_instance_counts = 1;
        for (size_t k = 0; k < cp.instance_counts.size(); ++k) cp.instance_counts[k] = instance_batch->per_kit[k].size();
    }
    if (bone_instance_batch) {
        cp.has_bone_counts = 1;
        cp.bone_counts = bone_instance_batch->capture_checkpoint();
    }
    if (piece_instance_batch) {
        cp.has_piece_count = 1;
        cp.piece_count = piece_instance_batch->instances.size();
    }
    return cp;
}

// Expects the vertex and range lists to be at least as long as at the capture, since resize would
// otherwise pad them.
void MeshBatch::restore_checkpoint(const BatchCheckpoint& cp) {
    ++rollback_count;
    vertices.resize(static_cast<size_t>(cp.vertex_count));
    shadow_ranges.resize(static_cast<size_t>(cp.range_count));
    // A flush since the capture may have moved the open range's start past the cut, so the start
    // goes back along with the bounds.
    open_range_first = cp.open_range_first;
    open_min = cp.open_min;
    open_max = cp.open_max;
    open_late_surface = cp.open_late_surface;
    // Both tests are needed: a batch attached after the capture has no saved counts, and one
    // detached since cannot be reached.
    if (cp.has_instance_counts == 1 && instance_batch)
        for (size_t k = 0; k < cp.instance_counts.size(); ++k) shorten_to(instance_batch->per_kit[k], cp.instance_counts[k]);
    // The saved counts are one flat array, kBoneLevels entries per bone: bone 2 at level 1 is
    // entry 2 * kBoneLevels + 1.
    if (cp.has_bone_counts == 1 && bone_instance_batch)
        for (size_t b = 0; b < bone_instance_batch->lists.size(); ++b)
            for (size_t l = 0; l < bone_instance_batch->lists[b].size(); ++l)
                shorten_to(bone_instance_batch->lists[b][l], cp.bone_counts[b * kBoneLevels + l]);
    if (cp.has_piece_count == 1 && piece_instance_batch) shorten_to(piece_instance_batch->instances, cp.piece_count);
}

}  // namespace tw
