// The skeleton asset library: the 12 bone meshes at three levels of detail
// (see world_kit_types.h and skeleton_library.h).
#include "client/assets/skeleton_library.h"

#include "client/assets/glb_reader.h"
#include "client/assets/model_source.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace tw {
namespace {

Vec3 bone_scale(const GlbModel& m, size_t mesh) {
    const std::array<float, 3> s = glb_mesh_node_scale(m, mesh);
    return Vec3{s[0], s[1], s[2]};
}

constexpr float kClusterNormalMinSq = 1e-10f;
constexpr float kDegenerateCross = 1e-6f;
constexpr uint64_t kCellMask = 0xFFFFF;  // 20 bits a coordinate
constexpr float kWeldPosScale = 100000.0f;  // a 10 µm grid
constexpr float kWeldNormalScale = 4096.0f;
constexpr float kWeldColourScale = 512.0f;

Vec3 v3(const float* p) { return Vec3{p[0], p[1], p[2]}; }
void put3(float* p, const Vec3& v) {
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// A read counts only when every value it gives is finite.
bool read_finite(const GlbModel& m, const GlbAccessor* a, uint64_t i, float* out, size_t n) {
    // Any failure leaves out exactly as the caller filled it, which is how read_bone_vertex gets
    // its defaults without looking at the result. n may be at most 4, the size of tmp.
    if (a == nullptr) return false;
    // The fourth value is touched only when n asks for it, because positions and normals are
    // passed as arrays of three.
    float tmp[4] = {out[0], out[1], out[2], n > 3 ? out[3] : 0.0f};
    if (!glb_read_floats(m, *a, i, tmp, n)) return false;
    for (size_t k = 0; k < n; ++k)
        if (!std::isfinite(tmp[k])) return false;
    // Copying waits until all values have passed, so out never holds a mix of old and new
    // components.
    for (size_t k = 0; k < n; ++k) out[k] = tmp[k];
    return true;
}

// The first mesh of that name, or -1.
int64_t mesh_named(const GlbModel& m, const char* name) {
    for (size_t i = 0; i < m.meshes.size(); ++i)
        if (m.meshes[i].has_name && m.meshes[i].name == name) return static_cast<int64_t>(i);
    return -1;
}

// An attribute that cannot be read falls back to the origin, to a normal along +y, or to the
// colour a new BoneMeshVert starts with. The vertex is still returned, so the soup keeps three
// entries to a triangle.
BoneMeshVert read_bone_vertex(const GlbModel& m, const GlbPrimitive& p, uint32_t v, const Vec3& s, const Vec3& g) {
    float pos[3] = {0.0f, 0.0f, 0.0f};
    float nrm[3] = {0.0f, 1.0f, 0.0f};
    BoneMeshVert out;
    read_finite(m, glb_accessor(m, p.position), v, pos, 3);
    if (p.normal >= 0) read_finite(m, glb_accessor(m, p.normal), v, nrm, 3);
    if (p.color >= 0) read_finite(m, glb_accessor(m, p.color), v, out.rgba, 4);
    put3(out.pos, Vec3{s.x * pos[0], s.y * pos[1], s.z * pos[2]});
    // Normals are divided by the scale where positions are multiplied, which keeps them
    // perpendicular to a stretched surface: under a scale of (2, 1, 1) the normal (0.707, 0.707,
    // 0) becomes (0.447, 0.894, 0) once it is unit length again. The guarded scale serves for this
    // division alone.
    const Vec3 n{nrm[0] / g.x, nrm[1] / g.y, nrm[2] / g.z};
    put3(out.normal, length(n) > kMinNormalLength ? n * (1.0f / length(n)) : Vec3{});
    return out;
}

// Level 0 of one bone from its mesh's primitives; false when it stays empty.
bool read_bone_level0(const GlbModel& m, size_t mesh, std::vector<BoneMeshVert>& soup, uint64_t& reads_left) {
    const Vec3 s = bone_scale(m, mesh);
    const Vec3 g{glb_guarded_scale(s.x), glb_guarded_scale(s.y), glb_guarded_scale(s.z)};
    soup.clear();
    if (!glb_take_mesh_reads(m, m.meshes[mesh], reads_left)) return false;  // a missing bone
    for (const GlbPrimitive& p : m.meshes[mesh].primitives) {
        const GlbAccessor* idx = glb_accessor(m, p.indices);
        // Primitives without an index list are skipped here, whereas the kit loader reads theirs
        // in vertex order.
        if (p.position < 0 || idx == nullptr) continue;
        soup.reserve(soup.size() + static_cast<size_t>(idx->count));
        for (uint64_t i = 0; i < idx->count; ++i) {
            uint32_t v = 0;
            glb_read_index(m, *idx, i, v);
            // One vertex is written for each index, which flattens the mesh into a soup where
            // three entries in a row form a triangle. The clustering, mirroring and indexing below
            // all rely on that layout.
            soup.push_back(read_bone_vertex(m, p, v, s, g));
        }
    }
    return !soup.empty();
}

// A grid coordinate as a signed 64-bit integer; values outside any grid a
// finite model can give (an overflowed extent) fall to cell 0.
int64_t cell_of(float v) {
    const float f = std::floor(v);
    // The test is written as a negated range so that NaN, which fails every comparison, also takes
    // the early return; casting such a value to an integer would be undefined.
    if (!(f >= -1048576.0f && f <= 1048576.0f)) return 0;
    return static_cast<int64_t>(f);
}

struct Cluster {
    Vec3 pos{}, normal{};
    float rgba[4] = {0, 0, 0, 0};
    uint32_t count = 0;
};

// One clustering attempt at `inv` cells a metre into dst.
void cluster_once(const std::vector<BoneMeshVert>& src, const Vec3& lo, float inv, std::vector<BoneMeshVert>& dst) {
    std::unordered_map<uint64_t, uint32_t> cell_index;
    cell_index.reserve(src.size() / 3 + 1);
    std::vector<Cluster> clusters;
    std::vector<uint32_t> of(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const BoneMeshVert& v = src[i];
        // lo is the least corner of the bounds, so cells count up from 0, and the mask keeps each
        // one inside its own 20 bits of the key. Cell (3, 2, 1) becomes 3 * 2^40 + 2 * 2^20 + 1.
        const uint64_t x = static_cast<uint64_t>(cell_of((v.pos[0] - lo.x) * inv)) & kCellMask;
        const uint64_t y = static_cast<uint64_t>(cell_of((v.pos[1] - lo.y) * inv)) & kCellMask;
        const uint64_t z = static_cast<uint64_t>(cell_of((v.pos[2] - lo.z) * inv)) & kCellMask;
        const auto [it, fresh] = cell_index.emplace(x << 40 | y << 20 | z, static_cast<uint32_t>(clusters.size()));
        if (fresh) clusters.emplace_back();
        Cluster& c = clusters[it->second];
        // The soup repeats shared corners, so a vertex used by six triangles pulls the mean six
        // times as hard as one used once.
        c.pos = c.pos + v3(v.pos);
        c.normal = c.normal + v3(v.normal);
        for (int k = 0; k < 4; ++k) c.rgba[k] += v.rgba[k];
        ++c.count;
        of[i] = it->second;
    }
    std::vector<BoneMeshVert> rep(clusters.size());
    for (size_t c = 0; c < clusters.size(); ++c) {
        const float n = static_cast<float>(clusters[c].count > 0 ? clusters[c].count : 1);
        put3(rep[c].pos, clusters[c].pos * (1.0f / n));
        for (int k = 0; k < 4; ++k) rep[c].rgba[k] = clusters[c].rgba[k] / n;
        const Vec3 ns = clusters[c].normal;
        // Opposed normals, as on the two sides of a thin part within one cell, can cancel to
        // almost nothing; +y then stands in for a direction that cannot be normalised.
        put3(rep[c].normal, length_sq(ns) <= kClusterNormalMinSq ? Vec3{0.0f, 1.0f, 0.0f} : normalize_or_zero(ns));
    }
    dst.clear();
    dst.reserve(src.size() / 3);
    // The bound drops one or two leftover vertices that do not fill a triangle.
    for (size_t t = 0; 3 * t + 2 < src.size(); ++t) {
        const uint32_t a = of[3 * t], b = of[3 * t + 1], c = of[3 * t + 2];
        // A triangle with two corners in one cell has shrunk to a line or a point. Dropping these
        // is what reduces the mesh.
        if (a == b || b == c || a == c) continue;
        const Vec3 pa = v3(rep[a].pos);
        // Three different cells can still have means that lie on one line. The limit is on the
        // cross product's length, twice the area, and not on its square.
        if (length(cross(v3(rep[b].pos) - pa, v3(rep[c].pos) - pa)) <= kDegenerateCross) continue;
        dst.push_back(rep[a]);
        dst.push_back(rep[b]);
        dst.push_back(rep[c]);
    }
}

// The weld key: position, normal and colour on fixed grids, rounded to
// nearest with halves away from zero.
using WeldKey = std::array<int32_t, 10>;

int32_t weld_int(float v, float scale) {
    // On the position grid 0.123456 gives 12345.6 and so 12346. Rounding in double lets the range
    // be tested before the cast, which would be undefined for a value that does not fit.
    const double d = std::round(static_cast<double>(v * scale));
    if (!(d >= -2147483647.0)) return d > 0.0 ? 2147483647 : -2147483647;  // NaN and -inf alike
    return d > 2147483647.0 ? 2147483647 : static_cast<int32_t>(d);
}

struct WeldHash {
    size_t operator()(const WeldKey& k) const {
        // The map compares whole keys after hashing, so a collision costs time but never welds
        // different vertices. The arithmetic is unsigned because its overflow has to wrap.
        const uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(k[0])) * 0x9E3779B97F4A7C15ull ^
                           static_cast<uint64_t>(static_cast<int64_t>(k[1])) * 0xBF58476D1CE4E5B9ull ^
                           static_cast<uint64_t>(static_cast<int64_t>(k[2])) * 0x94D049BB133111EBull;
        const uint32_t n = static_cast<uint32_t>(k[3]) * 73856093u ^ static_cast<uint32_t>(k[4]) * 19349663u ^
                           static_cast<uint32_t>(k[5]) * 83492791u;
        const uint32_t c = static_cast<uint32_t>(k[6]) << 16 ^ static_cast<uint32_t>(k[7]) << 8 ^
                           static_cast<uint32_t>(k[9]) << 24 ^ static_cast<uint32_t>(k[8]);
        return static_cast<size_t>(p ^ n ^ c);
    }
};

constexpr const char* kStageLinesSkeleton[3] = {
    "[assets] cgltf_parse failed on Kestrelvane skeleton .glb\n",
    "[assets] cgltf_load_buffers failed on Kestrelvane skeleton .glb\n",
    "[assets] cgltf_validate failed on Kestrelvane skeleton .glb\n",
};

}  // namespace

// Each attempt uses a finer grid than the one before, since more cells leave more triangles
// standing. The first result with min_verts vertices wins; after the last attempt a smaller result
// is kept as it is, and only an empty one is replaced by the full source.
void SkeletonAssetLibrary::build_clustered_lod(const std::vector<BoneMeshVert>& src, std::vector<BoneMeshVert>& dst,
                                               float cells, size_t min_verts) {
    dst.clear();
    if (src.size() < 3) return;
    Vec3 lo = v3(src[0].pos), hi = lo;
    for (const BoneMeshVert& v : src) {
        lo = Vec3{std::fmin(lo.x, v.pos[0]), std::fmin(lo.y, v.pos[1]), std::fmin(lo.z, v.pos[2])};
        hi = Vec3{std::fmax(hi.x, v.pos[0]), std::fmax(hi.y, v.pos[1]), std::fmax(hi.z, v.pos[2])};
    }
    // The largest side sets the cell size for all three axes, so cells are cubes: 13 cells over
    // 0.26 m are 2 cm wide. The lower limit keeps the division finite when all vertices coincide.
    const float extent = std::fmax(std::fmax(std::fmax(hi.x - lo.x, hi.y - lo.y), hi.z - lo.z), kClusterMinExtent_m);
    for (int a = 0; a < kClusterAttempts; ++a) {
        cluster_once(src, lo, (cells + 2.0f * static_cast<float>(a)) / extent, dst);
        if (dst.size() >= min_verts) return;
    }
    if (dst.empty()) dst = src;
}

// dst is cleared before src is read, so the two must be different vectors. A normal too short to
// normalise becomes zero.
void SkeletonAssetLibrary::mirror_tri_soup_x(const std::vector<BoneMeshVert>& src, std::vector<BoneMeshVert>& dst) {
    dst.clear();
    if (src.size() < 3) return;
    dst.reserve(src.size());
    for (size_t t = 0; 3 * t + 2 < src.size(); ++t)
        for (size_t corner : {size_t{0}, size_t{2}, size_t{1}}) {  // A, C, B: outward winding after the reflection
            BoneMeshVert v = src[3 * t + corner];
            v.pos[0] = -v.pos[0];
            const Vec3 n{-v.normal[0], v.normal[1], v.normal[2]};
            put3(v.normal, length(n) > kMinNormalLength ? n * (1.0f / length(n)) : Vec3{});
            dst.push_back(v);
        }
}

// indices gets one entry for each soup vertex, in soup order, so triangles and their winding
// survive. The first vertex of a weld is stored unchanged and later ones are not averaged in.
// Normal and colour belong to the key, so corners that share a place but differ in either stay
// separate and hard edges remain hard.
void SkeletonAssetLibrary::build_indexed_submesh(const std::vector<BoneMeshVert>& soup,
                                                 std::vector<BoneMeshVert>& verts, std::vector<uint32_t>& indices) {
    verts.clear();
    indices.clear();
    if (soup.empty()) return;
    std::unordered_map<WeldKey, uint32_t, WeldHash> seen;
    seen.reserve(soup.size() / 2 + 8);
    verts.reserve(soup.size() / 2 + 8);
    indices.reserve(soup.size());
    for (const BoneMeshVert& v : soup) {
        WeldKey k;
        for (int i = 0; i < 3; ++i) {
            k[static_cast<size_t>(i)] = weld_int(v.pos[i], kWeldPosScale);
            k[static_cast<size_t>(3 + i)] = weld_int(v.normal[i], kWeldNormalScale);
        }
        for (int i = 0; i < 4; ++i) k[static_cast<size_t>(6 + i)] = weld_int(v.rgba[i], kWeldColourScale);
        const auto [it, fresh] = seen.emplace(k, static_cast<uint32_t>(verts.size()));
        if (fresh) verts.push_back(v);
        indices.push_back(it->second);
    }
}

// The sphere is centred on level 0's box and reaches its corners: a box of 0.1 by 0.3 by 0.1 m has
// a radius of about 0.166 m. If level 0 is empty the bounds keep their former values.
void SkeletonAssetLibrary::finalize_indexed_lods(BoneMeshTemplate& t) {
    const std::vector<BoneMeshVert>& l0 = t.lod_soups[0];
    if (!l0.empty()) {
        Vec3 lo = v3(l0[0].pos), hi = lo;
        for (const BoneMeshVert& v : l0) {
            lo = Vec3{std::fmin(lo.x, v.pos[0]), std::fmin(lo.y, v.pos[1]), std::fmin(lo.z, v.pos[2])};
            hi = Vec3{std::fmax(hi.x, v.pos[0]), std::fmax(hi.y, v.pos[1]), std::fmax(hi.z, v.pos[2])};
        }
        t.bounds_center = (lo + hi) * 0.5f;
        t.bounds_radius = std::fmax(length(hi - lo) * 0.5f, kMinBoneBoundsRadius_m);
    }
    for (size_t l = 0; l < kKitDetailLevels; ++l) build_indexed_submesh(t.lod_soups[l], t.lod_verts[l], t.lod_indices[l]);
}

// loaded is cleared first and set again only when every bone was read. A failure part way leaves
// the soups read so far in bones, so callers have to go by loaded or the return value.
bool SkeletonAssetLibrary::load_from_bytes(const uint8_t* data, size_t size) {
    loaded = false;
    GlbModel model;
    if (!read_model_or_report(data, size, model, kStageLinesSkeleton)) return false;
    int found = 0;
    uint64_t reads_left = model.input_bytes;  // the bones' vertex reads together
    for (int b = 0; b < kSkeletonLibraryBones; ++b) {
        BoneMeshTemplate& bone = bones[static_cast<size_t>(b)];
        const int64_t mesh = mesh_named(model, kBoneNames[b]);
        if (mesh < 0 || model.meshes[static_cast<size_t>(mesh)].primitives.empty()) continue;
        if (!read_bone_level0(model, static_cast<size_t>(mesh), bone.lod_soups[0], reads_left)) continue;
        // Both reduced levels start from level 0, so the coarser one does not inherit the rounding
        // of the finer one.
        build_clustered_lod(bone.lod_soups[0], bone.lod_soups[1], kBoneLevel1Cells, kBoneLevel1MinVerts);
        build_clustered_lod(bone.lod_soups[0], bone.lod_soups[2], kBoneLevel2Cells, kBoneLevel2MinVerts);
        ++found;
    }
    loaded = found == kSkeletonLibraryBones;
    if (!loaded) return false;
    // This waits for the loop above because the right limbs' reduced levels must exist first. It
    // overwrites the levels just clustered for the left limbs; level 0 is left out, so up close
    // each left limb still shows its own mesh.
    for (const auto& pair : kMirroredLimbs) {
        const BoneMeshTemplate& src = bones[static_cast<size_t>(pair[0])];
        BoneMeshTemplate& dst = bones[static_cast<size_t>(pair[1])];
        for (size_t l = 1; l < kKitDetailLevels; ++l)
            if (!src.lod_soups[l].empty()) mirror_tri_soup_x(src.lod_soups[l], dst.lod_soups[l]);
    }
    // Indexing comes last because it copies from the soups, and the mirroring has just changed
    // some of them.
    for (BoneMeshTemplate& bone : bones) finalize_indexed_lods(bone);
    return true;
}

bool SkeletonAssetLibrary::load() {
    std::error_code ec;
    // With an error code, current_path returns an empty path on failure where the other overload
    // would throw.
    const ModelSource src = choose_model_source(std::filesystem::current_path(ec), kSkeletonModelFile,
                                                kKestrelvaneSkeletonGlb, kKestrelvaneSkeletonGlbSize);
    return load_from_bytes(src.data, src.size);
}

}  // namespace tw
