// The world-kit asset library: the 54 kit meshes from the kit model (see
// world_kit_types.h and world_kit_library.h).
#include "client/assets/world_kit_library.h"

#include "client/assets/glb_reader.h"
#include "client/assets/model_source.h"
#include "client/assets/nature_kits.h"

#include <cmath>
#include <cstdio>

namespace tw {
namespace {

Vec3 kit_scale(const GlbModel& m, size_t mesh) {
    const std::array<float, 3> s = glb_mesh_node_scale(m, mesh);
    return Vec3{s[0], s[1], s[2]};
}

// The box starts inside out, so the first vertex replaces all six values. Coordinates beyond 1e9
// would break this.
constexpr float kBoundsStart = 1e9f;

// A material coordinate × 255, rounded half away from zero, clamped to a byte.
uint8_t material_code(float t) {
    // 0.5 gives 127.5 and so 128; 1.2 gives 306 and is held at 255.
    const float r = std::round(t * 255.0f);
    if (!(r >= 0.0f)) return 0;  // NaN too
    return r >= 255.0f ? 255 : static_cast<uint8_t>(r);
}

// Vertex `i` of a primitive; false on a position that is not finite.
bool read_kit_vertex(const GlbModel& m, const GlbPrimitive& p, uint64_t i, const Vec3& s, const Vec3& g,
                     WorldKitVert& out) {
    // These values stand when an attribute is absent: a normal along +y, white, and material codes
    // of 0.
    float pos[3] = {0.0f, 0.0f, 0.0f}, nrm[3] = {0.0f, 1.0f, 0.0f}, uv[2] = {0.0f, 0.0f};
    out = WorldKitVert{};
    out.rgba[0] = out.rgba[1] = out.rgba[2] = out.rgba[3] = 1.0f;
    // The accessor is dereferenced without a test, so the caller must have checked that the
    // primitive has positions, as extract_cgltf_mesh does.
    glb_read_floats(m, *glb_accessor(m, p.position), i, pos, 3);
    if (const GlbAccessor* a = glb_accessor(m, p.normal)) glb_read_floats(m, *a, i, nrm, 3);
    if (const GlbAccessor* a = glb_accessor(m, p.color)) glb_read_floats(m, *a, i, out.rgba, 4);
    if (const GlbAccessor* a = glb_accessor(m, p.texcoord)) glb_read_floats(m, *a, i, uv, 2);
    for (float c : pos)
        if (!std::isfinite(c)) return false;
    const Vec3 n{nrm[0] / g.x, nrm[1] / g.y, nrm[2] / g.z};
    const float len = length(n);
    // A normal that is too short or not finite becomes +y and does not reject the vertex, unlike a
    // bad position.
    const Vec3 unit = len > kMinNormalLength && std::isfinite(len) ? n * (1.0f / len) : Vec3{0.0f, 1.0f, 0.0f};
    out.normal[0] = unit.x, out.normal[1] = unit.y, out.normal[2] = unit.z;
    out.pos[0] = s.x * pos[0], out.pos[1] = s.y * pos[1], out.pos[2] = s.z * pos[2];
    // The texture coordinates carry two material codes here and no place in an image.
    out.mat_kind = material_code(uv[0]);
    out.mat_aux = material_code(uv[1]);
    return true;
}

void widen(WorldKitMeshTemplate& t, const WorldKitVert& v) {
    t.bounds_min = Vec3{std::fmin(t.bounds_min.x, v.pos[0]), std::fmin(t.bounds_min.y, v.pos[1]),
                        std::fmin(t.bounds_min.z, v.pos[2])};
    t.bounds_max = Vec3{std::fmax(t.bounds_max.x, v.pos[0]), std::fmax(t.bounds_max.y, v.pos[1]),
                        std::fmax(t.bounds_max.z, v.pos[2])};
}

// The primitive's triangles onto the kit's indices and soup; false on an
// index past the primitive's own vertices.
bool append_primitive_indices(const GlbModel& m, const GlbPrimitive& p, size_t base, uint64_t c,
                              WorldKitMeshTemplate& out) {
    const GlbAccessor* idx = glb_accessor(m, p.indices);
    // Without an index list the vertices are taken in order, three to a triangle, and leftovers
    // are ignored: 8 vertices give 6 indices.
    const uint64_t n = idx != nullptr ? idx->count : c / 3 * 3;
    out.indices.reserve(out.indices.size() + static_cast<size_t>(n));
    out.soup.reserve(out.soup.size() + static_cast<size_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t v = static_cast<uint32_t>(i);
        // The index is checked against this primitive's own count before base is added; otherwise
        // it could reach another primitive's vertices or run past the end of verts.
        if (idx != nullptr && (!glb_read_index(m, *idx, i, v) || v >= c)) return false;
        const size_t at = base + v;
        // With 100 vertices already stored, index 4 becomes 104. The cast keeps the value only up
        // to 65535, so it leans on the caller's kMaxKitVertices check.
        out.indices.push_back(static_cast<uint16_t>(at));
        out.soup.push_back(out.verts[at]);
    }
    return true;
}

constexpr const char* kStageLinesKits[3] = {
    "[assets] cgltf_parse failed on world_kits.glb\n",
    "[assets] cgltf_load_buffers failed on world_kits.glb\n",
    "[assets] cgltf_validate failed on world_kits.glb\n",
};

}  // namespace

// Merges all primitives of a mesh into one vertex list with shared bounds. On false, out may hold
// part of the mesh and must not be used.
bool WorldKitAssetLibrary::extract_cgltf_mesh(const GlbModel& m, const GlbMesh& mesh, WorldKitMeshTemplate& out) {
    // The index is worked out from the address, so mesh has to be an element of m.meshes and not a
    // copy; an index out of range takes unit scale.
    const size_t mesh_index = static_cast<size_t>(&mesh - m.meshes.data());
    const Vec3 s = mesh_index < m.meshes.size() ? kit_scale(m, mesh_index) : Vec3{1.0f, 1.0f, 1.0f};
    const Vec3 g{glb_guarded_scale(s.x), glb_guarded_scale(s.y), glb_guarded_scale(s.z)};
    out.verts.clear();
    out.indices.clear();
    out.soup.clear();
    out.bounds_min = Vec3{kBoundsStart, kBoundsStart, kBoundsStart};
    out.bounds_max = Vec3{-kBoundsStart, -kBoundsStart, -kBoundsStart};
    // One mesh alone may read as many vertices as the file has bytes (the
    // loader's budget for all kits of a model is the same).
    if (mesh.primitives.empty() || glb_mesh_vertex_reads(m, mesh) > m.input_bytes) return false;
    for (const GlbPrimitive& p : mesh.primitives) {
        const GlbAccessor* pos = glb_accessor(m, p.position);
        if (pos == nullptr || pos->count == 0) continue;
        const size_t base = out.verts.size();
        const uint64_t c = pos->count;
        // The limit covers the primitives together and is tested before any vertex of this one is
        // read.
        if (base + c > kMaxKitVertices) return false;
        out.verts.reserve(base + static_cast<size_t>(c));
        for (uint64_t i = 0; i < c; ++i) {
            WorldKitVert v;
            if (!read_kit_vertex(m, p, i, s, g, v)) return false;
            widen(out, v);
            out.verts.push_back(v);
        }
        if (!append_primitive_indices(m, p, base, c, out)) return false;
    }
    // Skipped primitives are no error by themselves, but a mesh that yields no triangle at all is.
    return !out.indices.empty();
}

bool WorldKitAssetLibrary::load_from_bytes(const uint8_t* data, size_t size) {
    GlbModel model;
    if (!read_model_or_report(data, size, model, kStageLinesKits)) return false;
    if (model.images > 0 || model.textures > 0) {
        std::fprintf(stderr, "[assets] world_kits.glb violates zero-bitmap rule (images=%zu, textures=%zu)\n",
                     model.images, model.textures);
        return false;
    }
    if (model.meshes.empty()) {
        loaded = false;
        return false;
    }
    int successes = 0;
    uint64_t reads_left = model.input_bytes;  // the kits' vertex reads together
    for (int k = 0; k < kWorldKitLibraryKits; ++k)
        for (const GlbMesh& mesh : model.meshes) {
            if (!mesh.has_name || mesh.name != kKitNames[k]) continue;
            // The order matters: the mesh is charged to the shared budget first, and its vertices
            // are read only if that succeeds.
            if (!mesh.primitives.empty() && glb_take_mesh_reads(model, mesh, reads_left) &&
                extract_cgltf_mesh(model, mesh, kits[static_cast<size_t>(k)]))
                ++successes;
            // The first mesh with the name settles the kit. If it fails, a later mesh of the same
            // name is not tried, and the count below falls short.
            break;
        }
    loaded = successes == kWorldKitLibraryKits;
    // The nature kits are rebuilt with default tuning, and only after the full set has been read.
    if (loaded) rebuild_procedural_nature_kits(StudioNatureTuning{});
    return loaded;
}

bool WorldKitAssetLibrary::load() {
    std::error_code ec;
    // A working directory that cannot be found yields an empty path here and no exception.
    const ModelSource src =
        choose_model_source(std::filesystem::current_path(ec), kWorldKitsModelFile, kWorldKitsGlb, kWorldKitsGlbSize);
    return load_from_bytes(src.data, src.size);
}

}  // namespace tw
