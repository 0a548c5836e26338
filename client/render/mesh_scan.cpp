// The mesh anomaly scanner (see mesh_scan.h).
#include "client/render/mesh_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace tw::render_diag {
namespace {

constexpr float kPinMergeDistSq = 0.1225f;     // 0.35 m
constexpr float kTinySq = 1e-12f;
// Compared with squared lengths, so it stands for a normal shorter than 0.1.
constexpr float kUnlitNormalSq = 0.01f;
// Squared bounds again: a normal may be about 0.39 to 2.12 long before it counts as invalid.
constexpr float kMinNormalSq = 0.15f;
constexpr float kMaxNormalSq = 4.5f;
// Vertex normals must point about 130 degrees or more away from the winding normal to count as
// inverted, so strongly bent smooth shading passes.
constexpr float kInvertedDot = -0.65f;
constexpr float kMinZHalfEdge = 0.05f;
constexpr float kMaxZHalfEdge = 6.0f;
// Two planes count as parallel up to about 5 degrees apart.
constexpr float kParallelDot = 0.996f;
constexpr float kSharedEdgeDistSq = 1e-4f;
// These two factors scale the square of the smaller half edge, so the allowed centroid distance
// grows with the triangles.
constexpr float kOneSharedFactor = 0.12f;
constexpr float kNoneSharedFactor = 0.32f;
constexpr float kSameColourSum = 0.035f;
constexpr float kSameVertexSq = 1e-6f;
constexpr float kMinColumn = 1e-4f;
constexpr float kMinDeterminant = 1e-8f;
constexpr float kMaxTranslation = 100000.0f;
// Brackets the material values of class 3 from encode_kit_material, 6 plus a shade of 0.06 to 1,
// with some slack on both sides.
constexpr float kWaterLo = 5.6f, kWaterHi = 7.2f;
constexpr float kWaterMaxEdge = 2800.0f;
constexpr float kFarMaxEdge = 600.0f;
constexpr float kFarDistance = 180.0f;
constexpr float kFlexBase = 50.0f;
// Flat deep floors: at or below -24 m, edges up to 128 m, |normal.y| above 0.98.
constexpr float kDeepFloorTopY = -24.0f, kDeepFloorMaxEdge = 128.0f, kFlatNormalY = 0.98f;
// The flat sea and floor drawn out to the horizon (6.2 km each way): at or
// below the sea level, edges up to the diagonal of their 12.4 km square.
constexpr float kHorizonSeaTopY = -0.35f, kHorizonMaxEdge = 17600.0f;

Vec3 at(const float* v) { return {v[0], v[1], v[2]}; }

// Cuts src to cap - 1 characters and ends it with a zero, so strncmp and std::string can read it.
// cap must be at least 1, or cap - 1 wraps.
void copy_source(char* dst, size_t cap, std::string_view src) {
    const size_t n = std::min(src.size(), cap - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// The mask needs kZFightBuckets to be a power of two, and it also turns negative cell coordinates
// into valid indices. Different cells may share a bucket; the geometric tests in zfight_check sort
// them out.
int bucket_of(int x, int y, int z) { return ((93 * x) ^ (159 * y) ^ (183 * z)) & (kZFightBuckets - 1); }

// Swaps only the broken components for the probe's, so a pin for non-finite geometry still has a
// usable place.
Vec3 finite_or(const Vec3& p, const Vec3& probe) {
    return {std::isfinite(p.x) ? p.x : probe.x, std::isfinite(p.y) ? p.y : probe.y, std::isfinite(p.z) ? p.z : probe.z};
}

// The z-fight search and insertion of one triangle; true when it matched.
void zfight_check(MeshAnomalyReport& rep, const MeshScanParams& prm, const ZFightEntry& e, std::string_view source) {
    const int cx = static_cast<int>(std::floor(e.centroid.x));
    const int cy = static_cast<int>(std::floor(e.centroid.y));
    const int cz = static_cast<int>(std::floor(e.centroid.z));
    // Picks the neighbour cell on the nearer side of each axis: x = 3.2 searches cells 3 and 2, x
    // = 3.7 searches 3 and 4. The eight combinations cover everything within half a metre of the
    // centroid; partners farther away may go unseen.
    const int nx = (e.centroid.x - static_cast<float>(cx)) < 0.5f ? cx - 1 : cx + 1;
    const int ny = (e.centroid.y - static_cast<float>(cy)) < 0.5f ? cy - 1 : cy + 1;
    const int nz = (e.centroid.z - static_cast<float>(cz)) < 0.5f ? cz - 1 : cz + 1;
    const int xs[2] = {cx, nx}, ys[2] = {cy, ny}, zs[2] = {cz, nz};
    bool found = false;
    for (int xi = 0; xi < 2 && !found; ++xi)
        for (int yi = 0; yi < 2 && !found; ++yi)
            for (int zi = 0; zi < 2 && !found; ++zi) {
                for (const ZFightEntry& o : rep.zfight_hash[static_cast<size_t>(bucket_of(xs[xi], ys[yi], zs[zi]))]) {
                    // The absolute value lets back-to-back triangles match too. Both normals are
                    // unit length, as the caller divides by the length.
                    if (std::fabs(dot(o.normal, e.normal)) < kParallelDot) continue;
                    const float plane = std::fabs(dot(o.centroid - e.centroid, e.normal));
                    if (plane > prm.coplanar_tolerance) continue;
                    const int s = detail::count_shared_vertices(e.a, e.b, e.c, o.a, o.b, o.c);
                    const float d2 = length_sq(o.centroid - e.centroid);
                    const float h = std::min(o.half_edge, e.half_edge);
                    // Three shared corners mean the same triangle drawn twice, which matches
                    // whatever its source or colour.
                    bool match = s == 3;
                    // Neighbours in a flat mesh share an edge and are coplanar without
                    // overlapping, so here the centroids must lie within 1 cm. The halves of a
                    // unit square have centroids 0.47 apart and do not match.
                    if (s == 2) match = d2 <= kSharedEdgeDistSq;
                    else if (s == 1) match = d2 <= kOneSharedFactor * h * h;
                    else if (s == 0) match = d2 <= kNoneSharedFactor * h * h;
                    // Overlaps within one source whose colours are nearly equal would hardly show,
                    // so they are dropped. Sources are compared as stored, cut to 15 characters.
                    if (match && s != 3 && std::strncmp(o.source, e.source, kZFightSourceBytes) == 0) {
                        const float dc = std::fabs(o.colour[0] - e.colour[0]) + std::fabs(o.colour[1] - e.colour[1]) +
                                         std::fabs(o.colour[2] - e.colour[2]);
                        if (dc <= kSameColourSum) match = false;
                    }
                    if (!match) continue;
                    ++rep.coplanar_zfight_pairs;
                    std::string label(source);
                    if (std::strncmp(o.source, e.source, kZFightSourceBytes) != 0) label += std::string("/") + o.source;
                    // The metric of a ZFight pin is the plane distance in millimetres, and the pin
                    // sits midway between the two centroids.
                    detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::ZFight,
                                            (o.centroid + e.centroid) * 0.5f, plane * 1000.0f, label);
                    // Ends all the loops, so one triangle adds at most one to the pair count
                    // however many others it overlaps.
                    found = true;
                    break;
                }
            }
    // Stored after the search, so a triangle can't match itself, and only under its own cell, as
    // later triangles look into neighbour cells themselves. A full bucket drops the entry, which
    // bounds memory and search time.
    std::vector<ZFightEntry>& own = rep.zfight_hash[static_cast<size_t>(bucket_of(cx, cy, cz))];
    if (own.size() < kZFightBucketCap) own.push_back(e);
}

}  // namespace

const char* mesh_glitch_name(MeshGlitchKind k) {
    switch (k) {
        case MeshGlitchKind::NanInf: return "NAN_INF";
        case MeshGlitchKind::DegenTri: return "DEGEN_TRI";
        case MeshGlitchKind::StretchPoly: return "STRETCH_POLY";
        case MeshGlitchKind::BadNormal: return "BAD_NORMAL";
        case MeshGlitchKind::FlipNormal: return "FLIP_NORMAL";
        case MeshGlitchKind::ZFight: return "Z_FIGHT";
    }
    // Reached by values outside the enum, since the switch has no default.
    return "GLITCH";
}

namespace detail {

// Keeps a small set of pins per kind, favouring those near the probe. Callers raise their counters
// separately, so the counts stay complete when a pin is merged or dropped here.
void push_glitch_pin(MeshAnomalyReport& r, size_t capacity, const Vec3& probe, MeshGlitchKind kind, const Vec3& pos,
                     float metric, std::string_view source) {
    for (const GlitchPin& p : r.pins)
        if (p.kind == kind && length_sq(p.position - pos) < kPinMergeDistSq) return;
    GlitchPin pin;
    pin.kind = kind;
    pin.position = pos;
    pin.metric = std::isfinite(metric) ? metric : 0.0f;
    copy_source(pin.source, kPinSourceBytes, source);
    // Shares the capacity among the six kinds, rounded up, with at least four each: 24 gives 4, 60
    // gives 10. One frequent fault can't crowd out the others.
    const size_t limit = std::max<size_t>((capacity + 5) / 6, 4);
    size_t same = 0, farthest = r.pins.size();
    float far_d2 = -1.0f;
    for (size_t i = 0; i < r.pins.size(); ++i) {
        if (r.pins[i].kind != kind) continue;
        ++same;
        const float d2 = length_sq(r.pins[i].position - probe);
        if (d2 > far_d2) {
            far_d2 = d2;
            farthest = i;
        }
    }
    if (same >= limit) {
        // At the limit, a new pin gets in only by replacing the farthest of its kind, and only if
        // it is nearer to the probe.
        if (farthest < r.pins.size() && length_sq(pos - probe) < far_d2) r.pins[farthest] = pin;
        return;
    }
    // The overall bound matters for small capacities: with 5, the kinds could hold 24 pins
    // together, but only 10 are kept.
    if (r.pins.size() < 2 * capacity) r.pins.push_back(pin);
}

// Pairs corners that lie within 1 mm of each other, in whatever order they come. Each corner of b
// is used once, so a repeated corner in a can't count it twice.
int count_shared_vertices(const Vec3& a0, const Vec3& a1, const Vec3& a2, const Vec3& b0, const Vec3& b1, const Vec3& b2) {
    const Vec3 a[3] = {a0, a1, a2}, b[3] = {b0, b1, b2};
    bool used[3] = {false, false, false};
    int n = 0;
    for (const Vec3& p : a)
        for (int j = 0; j < 3; ++j)
            if (!used[j] && length_sq(p - b[j]) < kSameVertexSq) {
                used[j] = true;
                ++n;
                break;
            }
    return n;
}

}  // namespace detail

bool tarnwick_tri_span_and_zfight_exempt(const Vec3& probe, const Vec3& centroid, const Vec3& normal, float longest_edge,
                                         const float* first_vertex) {
    if (first_vertex != nullptr) {
        float m = first_vertex[9];
        // Strips the wind-flex class as decode_material does: 306.5 gives floor(3.07) = 3 and
        // leaves 6.5, inside the water band.
        if (m >= kFlexBase) m -= std::floor((m + 0.5f) / 100.0f) * 100.0f;
        if (m >= kWaterLo && m <= kWaterHi && longest_edge <= kWaterMaxEdge) return true;
    }
    const bool flat = std::fabs(normal.y) > kFlatNormalY;
    if (flat && centroid.y <= kDeepFloorTopY && longest_edge <= kDeepFloorMaxEdge) return true;
    if (flat && centroid.y <= kHorizonSeaTopY && longest_edge <= kHorizonMaxEdge) return true;
    // The distance is horizontal only; height above or below the probe does not count.
    const float dx = centroid.x - probe.x, dz = centroid.z - probe.z;
    return longest_edge <= kFarMaxEdge && dx * dx + dz * dz > kFarDistance * kFarDistance;
}

// The tests run from worst to mildest. A non-finite, degenerate or runaway triangle is counted
// once and left, because the later tests need a sound shape; the other findings can add up on one
// triangle.
void scan_strided_triangle_soup(const float* data, size_t vertex_count, size_t stride, std::string_view source,
                                const MeshScanParams& prm, MeshAnomalyReport& rep, bool detect_zfight) {
    constexpr size_t kVertexFloats = 10;
    if (data == nullptr || vertex_count < 3 || stride < kVertexFloats) return;
    // One or two vertices left over at the end are ignored.
    const size_t tris = vertex_count / 3;
    rep.scanned_tris += tris;
    const float zr2 = prm.zfight_radius * prm.zfight_radius;
    const float max_e2 = prm.max_edge * prm.max_edge;
    for (size_t i = 0; i < tris; ++i) {
        const float* v[3] = {data + stride * 3 * i, data + stride * (3 * i + 1), data + stride * (3 * i + 2)};
        bool finite = true;
        for (const float* p : v)
            for (size_t k = 0; k < kVertexFloats; ++k) finite = finite && std::isfinite(p[k]);
        // Must come before any arithmetic: comparisons with NaN are false, so a broken triangle
        // would slip past the checks below.
        if (!finite) {
            ++rep.nan_or_inf_tris;
            detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::NanInf, finite_or(at(v[0]), prm.probe),
                                    0.0f, source);
            continue;
        }
        const Vec3 a = at(v[0]), b = at(v[1]), c = at(v[2]);
        const Vec3 centroid = (a + b + c) / 3.0f;
        const float e2 = std::max({length_sq(b - a), length_sq(c - b), length_sq(a - c)});
        // All three corners coincide here, while the area test further down catches slivers whose
        // corners lie on a line. That second test also keeps the division by the normal's length
        // from dividing by zero.
        if (e2 < kTinySq) {
            ++rep.degenerate_tris;
            detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::DegenTri, centroid, 0.0f, source);
            continue;
        }
        const float edge = std::sqrt(e2);
        Vec3 fn = cross(b - a, c - a);
        if (length_sq(fn) < kTinySq) {
            ++rep.degenerate_tris;
            detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::DegenTri, centroid, edge, source);
            continue;
        }
        fn = fn / length(fn);
        // The callback sees the winding normal and the first vertex's raw floats. Exemption covers
        // the edge and z-fight checks; the normals are still tested.
        const bool exempt = prm.exempt != nullptr && prm.exempt(prm.probe, centroid, fn, edge, v[0]);
        if (!exempt) {
            rep.max_edge_m = std::max(rep.max_edge_m, edge);
            // With the default limits, a 100 m edge is a runaway and goes no further, while a 50 m
            // edge counts as a long span and still has its normals checked.
            if (e2 > max_e2) {
                ++rep.runaway_stretched_tris;
                detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::StretchPoly, centroid, edge, source);
                continue;
            }
            if (prm.long_edge > 0.0f && edge > prm.long_edge) {
                ++rep.long_span_tris;
                detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::StretchPoly, centroid, edge, source);
            }
        }
        const Vec3 n0{v[0][3], v[0][4], v[0][5]}, n1{v[1][3], v[1][4], v[1][5]}, n2{v[2][3], v[2][4], v[2][5]};
        const float l0 = length_sq(n0), l1 = length_sq(n1), l2 = length_sq(n2);
        // All three normals must be near zero to pass as unlit; a single missing one falls through
        // to the invalid count.
        if (prm.skip_unlit && l0 < kUnlitNormalSq && l1 < kUnlitNormalSq && l2 < kUnlitNormalSq) continue;
        if (std::min({l0, l1, l2}) < kMinNormalSq || std::max({l0, l1, l2}) > kMaxNormalSq) {
            ++rep.invalid_normal_tris;
            // The metric is the length of the first normal, which need not be the one out of
            // range.
            detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::BadNormal, centroid, std::sqrt(l0), source);
        } else {
            const float d = dot(normalize_or_zero(n0 + n1 + n2), fn);
            if (d < kInvertedDot) {
                ++rep.inverted_normal_tris;
                detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::FlipNormal, centroid, d, source);
            }
        }
        const float half = 0.5f * edge;
        // Triangles turned away here are not stored either, so nothing later can match them. The
        // half-edge limits admit longest edges from 0.1 to 12 m.
        if (!detect_zfight || exempt || length_sq(centroid - prm.probe) > zr2 || half < kMinZHalfEdge || half > kMaxZHalfEdge)
            continue;
        ZFightEntry e;
        e.a = a;
        e.b = b;
        e.c = c;
        e.centroid = centroid;
        e.normal = fn;
        // The first vertex's colour stands for the whole triangle.
        e.colour[0] = v[0][6];
        e.colour[1] = v[0][7];
        e.colour[2] = v[0][8];
        e.half_edge = half;
        e.index = static_cast<uint32_t>(i);
        copy_source(e.source, kZFightSourceBytes, source);
        zfight_check(rep, prm, e, source);
    }
}

void scan_strided_instance_matrices(const float* data, size_t count, size_t stride, std::string_view source,
                                    const MeshScanParams& prm, MeshAnomalyReport& rep, float max_scale) {
    constexpr size_t kMatrixFloats = 12, kMaxChecked = 16;
    // Unscaled instances pass even if the caller gives a smaller limit.
    max_scale = std::max(max_scale, 1.0f);
    if (data == nullptr || stride < kMatrixFloats) return;
    for (size_t i = 0; i < count; ++i) {
        const float* m = data + stride * i;
        ++rep.scanned_instances;
        const Vec3 pos = finite_or({m[3], m[7], m[11]}, prm.probe);
        bool finite = true;
        // With a stride of 16 or more, the four floats after the matrix must be finite as well.
        for (size_t k = 0; k < std::min(stride, kMaxChecked); ++k) finite = finite && std::isfinite(m[k]);
        if (!finite) {
            ++rep.nan_or_inf_instances;
            detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::NanInf, pos, 0.0f, source);
            continue;
        }
        // The columns are the images of the three axes, so their lengths are the scale along each.
        const Vec3 c0{m[0], m[4], m[8]}, c1{m[1], m[5], m[9]}, c2{m[2], m[6], m[10]};
        const float s0 = length(c0), s1 = length(c1), s2 = length(c2);
        const float scale = std::max({s0, s1, s2});
        rep.max_inst_scale = std::max(rep.max_inst_scale, scale);
        const float det = dot(c0, cross(c1, c2));
        // The determinant catches instances flattened by skew, whose columns are long but lie in
        // one plane. Its absolute value lets mirrored instances pass.
        if (std::min({s0, s1, s2}) < kMinColumn || std::fabs(det) < kMinDeterminant) {
            ++rep.degenerate_instances;
            detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::DegenTri, pos, scale, source);
        }
        // Not an else branch: an instance flat on one axis and oversized on another counts as
        // degenerate and as runaway.
        if (scale > max_scale || std::fabs(m[3]) > kMaxTranslation || std::fabs(m[7]) > kMaxTranslation ||
            std::fabs(m[11]) > kMaxTranslation) {
            ++rep.runaway_stretched_instances;
            detail::push_glitch_pin(rep, prm.pin_capacity, prm.probe, MeshGlitchKind::StretchPoly, pos, scale, source);
        }
    }
}

}  // namespace tw::render_diag
