/*
 * Builds triangle soup from rings of coloured points and turns it into a shaded mesh. Ring points
 * become vertices with a placeholder normal, and the loft, fan and plate methods choose a winding
 * for them and hand the triangles to add_tri, which stamps each with the builder's current group.
 * That group is the state the calls share: corners at the same place weld only under the same
 * group, so raising it between calls keeps two surfaces from smoothing into each other. finalize
 * reads the whole soup at once, so it comes after the last triangle is added; it derives the final
 * normals from position, winding and group alone.
 */
#include "client/assets/sculpt_builder.h"

#include "shared/base/float_math.h"

#include <cmath>
#include <unordered_map>

namespace tw::procgen::detail_armor {
namespace {

// The builders' placeholder normal; finalize replaces it.
constexpr Vec3 kPlaceholderNormal{0.0f, 1.0f, 0.0f};

// The weld hash's start value (not the usual 64-bit FNV basis) and prime.
constexpr uint64_t kWeldHashBasis = 1469598103934665603ull;
constexpr uint64_t kWeldHashPrime = 1099511628211ull;

// Ring ripple and shade.
constexpr float kRippleMin = 1e-5f;
constexpr float kShadeBase = 0.35f;
constexpr float kShadeWave = 0.65f;
constexpr float kRingAoBase = 0.82f;
constexpr float kRingAoWave = 0.22f;
constexpr float kRingAoMin = 0.14f;

// Slab shape and shading.
constexpr float kPlateBulge = 0.54f;
constexpr float kPlateBottomAo = 0.78f;
constexpr float kPlateTopAo = 1.04f;
constexpr float kPlateTopCapLift = 1.06f;
constexpr float kPlateTopCapAo = 1.05f;
constexpr float kPlateBottomCapDrop = 1.02f;
constexpr float kPlateBottomCapShade = 0.82f;
constexpr float kPlateBottomCapAo = 0.62f;

// Triangles and finalize.
constexpr float kDegenerateCrossSq = 1e-12f;
// Triangles that came through add_tri have a cross product longer than 1e-6, so this lower limit
// matters for triangles pushed straight into tris.
constexpr float kFaceNormalMin = 1e-8f;
constexpr float kThird = 0.33333334f;
constexpr float kCentroidGapMin = 1e-5f;
constexpr float kConcaveFacing = 0.08f;
constexpr float kConcaveWeight = 0.35f;
constexpr float kConcaveFactorMin = 0.42f;
constexpr float kSmoothNormalMin = 1e-6f;
constexpr float kFinalAoMin = 0.12f;

ArmorSculptVert vert_of(const RingPoint& p) {
    ArmorSculptVert v;
    v.pos = p.pos;
    v.normal = kPlaceholderNormal;
    v.color[0] = p.color[0];
    v.color[1] = p.color[1];
    v.color[2] = p.color[2];
    v.ao = p.ao;
    v.mat = p.mat;
    v.wind_flex = p.wind_flex;
    return v;
}

// Rounding to the nearest cell lets corners that were computed along different paths still meet:
// 0.1 m and 0.10003 m give 400 and 400.12, both cell 400, while 0.1002 m gives 400.8 and goes to
// cell 401.
int32_t weld_coord(float v) { return static_cast<int32_t>(std::round(v * kWeldCellsPerMetre)); }

}  // namespace

RingPoint make_ring_point(const Vec3& pos, const Vec3& color, float ao, ArmorSculptMat mat, uint8_t wind_flex) {
    RingPoint p;
    p.pos = pos;
    p.color[0] = color.x;
    p.color[1] = color.y;
    p.color[2] = color.z;
    p.ao = ao;
    p.mat = mat;
    p.wind_flex = wind_flex;
    return p;
}

WeldKey make_weld_key(const Vec3& pos, uint8_t group) {
    return WeldKey{weld_coord(pos.x), weld_coord(pos.y), weld_coord(pos.z), group};
}

void grow_bounds(ArmorSculptMesh& mesh, const Vec3& p) {
    // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves the bound
    // on that axis unchanged.
    mesh.bounds_min = {std::fmin(mesh.bounds_min.x, p.x), std::fmin(mesh.bounds_min.y, p.y),
                       std::fmin(mesh.bounds_min.z, p.z)};
    mesh.bounds_max = {std::fmax(mesh.bounds_max.x, p.x), std::fmax(mesh.bounds_max.y, p.y),
                       std::fmax(mesh.bounds_max.z, p.z)};
}

size_t WeldKeyHash::operator()(const WeldKey& k) const {
    uint64_t h = kWeldHashBasis;
    // The same four fields that operator== compares go in, so equal keys hash alike. Casting
    // through uint32_t stops a negative cell from being sign-extended to 64 bits: -1 enters as
    // 4294967295.
    for (const uint64_t field : {uint64_t{static_cast<uint32_t>(k.x)}, uint64_t{static_cast<uint32_t>(k.y)},
                                 uint64_t{static_cast<uint32_t>(k.z)}, uint64_t{k.group}}) {
        h = (h ^ field) * kWeldHashPrime;
    }
    return static_cast<size_t>(h);
}

std::vector<RingPoint> make_ellipse_ring_y(float y, float rx, float rz_neg, float rz_pos, const Vec3& centre,
                                           int segments, const Vec3& color_hi, const Vec3& color_lo, float ao,
                                           ArmorSculptMat mat, int lobes, float ripple, float a0, float a1,
                                           bool closed, uint8_t wind_flex) {
    std::vector<RingPoint> ring;
    // No segments is no arc: an open ring of one point would sit at 0/0.
    if (segments <= 0) return ring;
    // A closed ring leaves out its end point because the loft and the fan wrap from the last point
    // to the first. Sixteen segments give 16 points closed and 17 open.
    const int n = segments + (closed ? 0 : 1);
    ring.reserve(static_cast<size_t>(n));
    const bool rippled = std::fabs(ripple) > kRippleMin && lobes > 0;
    for (int i = 0; i < n; ++i) {
        // Dividing by segments and not by n puts the last point of an open ring exactly on a1: 4
        // segments from 0 to 180 degrees give 0, 45, 90, 135 and 180. A closed full turn of 4
        // stops at 270.
        const float a = a0 + (a1 - a0) * (static_cast<float>(i) / static_cast<float>(segments));
        float w = 0.5f;
        float r = 0.0f;
        if (rippled) {
            // The absolute sine of half the angle repeats every 360 / lobes degrees, so 8 lobes
            // give a crest every 45 degrees. Without a ripple w keeps 0.5, the middle shade, and
            // the radius is unchanged.
            w = std::fabs(sin_f(a * static_cast<float>(lobes) * 0.5f));
            // Maps w from 0..1 to -ripple..+ripple, so valleys cut in as far as crests stand out:
            // w = 0.75 with a ripple of 0.01 adds 0.005.
            r = (2.0f * w - 1.0f) * ripple;
        }
        float s, c;
        sincos_f(a, s, c);
        // The two half depths meet without a step, because where the sine is 0 the depth is
        // multiplied by 0 and either choice gives the same point.
        const float rz = s < 0.0f ? rz_neg : rz_pos;
        const Vec3 pos{centre.x + c * (rx + r), centre.y + y, centre.z + s * (rz + r)};
        // Valleys still sit 35 % of the way from color_lo to color_hi, crests reach color_hi, and
        // a plain ring takes 0.35 + 0.65 * 0.5 = 0.675.
        const float t = kShadeBase + kShadeWave * w;
        const Vec3 color = color_lo + t * (color_hi - color_lo);
        // The factor runs from 0.82 in a valley to 1.04 on a crest, so the upper clamp is needed;
        // a plain ring with ao 1 gets 0.93.
        const float point_ao = clampf((kRingAoBase + kRingAoWave * w) * ao, kRingAoMin, 1.0f);
        ring.push_back(make_ring_point(pos, color, point_ao, mat, wind_flex));
    }
    return ring;
}

// The outward side is decided for each quad by itself, so neither the order of the two rings nor
// the direction of their angles matters. The centres do matter: their midpoint has to lie inside
// the skin, or quads turn inwards.
void SculptBuilder::loft_rings(const std::vector<RingPoint>& ring_a, const std::vector<RingPoint>& ring_b,
                               const Vec3& centre_a, const Vec3& centre_b, bool closed) {
    const size_t n = ring_a.size();
    if (n < 2 || ring_b.size() != n) return;
    const size_t quads = n - (closed ? 0 : 1);
    const Vec3 m = (centre_a + centre_b) / 2.0f;
    for (size_t i = 0; i < quads; ++i) {
        // The wrap takes effect in a closed ring's last quad, which joins point n - 1 to point 0;
        // an open ring stops one quad earlier.
        const size_t j = (i + 1) % n;
        const ArmorSculptVert ai = vert_of(ring_a[i]);
        const ArmorSculptVert aj = vert_of(ring_a[j]);
        const ArmorSculptVert bi = vert_of(ring_b[i]);
        const ArmorSculptVert bj = vert_of(ring_b[j]);
        // The normal of the triangle ai, aj, bj stands for the whole quad. Both branches below
        // split along the same diagonal, ai to bj, and differ just in winding.
        const Vec3 face = cross(aj.pos - ai.pos, bj.pos - ai.pos);
        const Vec3 q = (ai.pos + aj.pos + bj.pos + bi.pos) / 4.0f;
        if (dot(face, q - m) >= 0.0f) {
            add_tri(ai, aj, bj);
            add_tri(ai, bj, bi);
        } else {
            add_tri(ai, bi, bj);
            add_tri(ai, bj, aj);
        }
    }
}

void SculptBuilder::cap_ring_fan(const std::vector<RingPoint>& ring, const RingPoint& centre, const Vec3& normal,
                                 bool closed) {
    const size_t n = ring.size();
    if (n < 2) return;
    const size_t fans = n - (closed ? 0 : 1);
    const ArmorSculptVert c = vert_of(centre);
    for (size_t i = 0; i < fans; ++i) {
        const size_t j = (i + 1) % n;
        const ArmorSculptVert ri = vert_of(ring[i]);
        const ArmorSculptVert rj = vert_of(ring[j]);
        const Vec3 a = ri.pos - c.pos;
        const Vec3 b = rj.pos - c.pos;
        // cross(b, a) is the normal of the triangle c, rj, ri, so a non-negative dot product means
        // that this order already faces along normal.
        if (dot(cross(b, a), normal) >= 0.0f) {
            add_tri(c, rj, ri);
        } else {
            add_tri(c, ri, rj);
        }
    }
}

// The origin pos lies in the plane of the middle band: the bottom face is lower.y below it and the
// top face upper.y above, along the rotated y axis. The group stays raised on return, so triangles
// added afterwards join the plate's group until the caller raises it again.
void SculptBuilder::add_faceted_plate(const Vec3& pos, const Quat& rot, const Vec3& lower, const Vec3& upper,
                                      const Vec3& face_color, const Vec3& edge_color, float ao, ArmorSculptMat mat,
                                      uint8_t wind_flex) {
    // The slab never smooths against what it lies on.
    group = static_cast<uint8_t>(group + 1);
    // The corners run round the rectangle, so neighbours in the array share an edge; any other
    // order would make the loft join diagonals.
    constexpr float kCornerSx[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    constexpr float kCornerSz[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    const auto place = [&](const Vec3& local) { return pos + rot.rotate(local); };
    // 0.54 times the sum is 1.08 times the mean: half widths of 0.10 and 0.08 give 0.0972 where
    // the mean is 0.09.
    const float mid_x = kPlateBulge * (lower.x + upper.x);
    const float mid_z = kPlateBulge * (lower.z + upper.z);
    std::vector<RingPoint> bottom, middle, top;
    bottom.reserve(4);
    middle.reserve(4);
    top.reserve(4);
    for (int k = 0; k < 4; ++k) {
        const float sx = kCornerSx[k];
        const float sz = kCornerSz[k];
        bottom.push_back(make_ring_point(place({sx * lower.x, -lower.y, sz * lower.z}), edge_color, ao * kPlateBottomAo,
                                    mat, wind_flex));
        middle.push_back(make_ring_point(place({sx * mid_x, 0.0f, sz * mid_z}), face_color, ao, mat, wind_flex));
        top.push_back(make_ring_point(place({sx * upper.x, upper.y, sz * upper.z}), edge_color,
                                 std::fmin(ao * kPlateTopAo, 1.0f), mat, wind_flex));
    }
    const Vec3 bottom_centre = place({0.0f, -lower.y, 0.0f});
    const Vec3 top_centre = place({0.0f, upper.y, 0.0f});
    loft_rings(bottom, middle, bottom_centre, pos, true);
    loft_rings(middle, top, pos, top_centre, true);
    // The fan's centre stands 6 % higher than the rim, which makes the cap a shallow pyramid whose
    // four faces catch light differently. The bottom cap does the same downwards by 2 %.
    cap_ring_fan(top,
                 make_ring_point(place({0.0f, kPlateTopCapLift * upper.y, 0.0f}), face_color,
                            std::fmin(ao * kPlateTopCapAo, 1.0f), mat, wind_flex),
                 rot.rotate({0.0f, 1.0f, 0.0f}), true);
    cap_ring_fan(bottom,
                 make_ring_point(place({0.0f, -kPlateBottomCapDrop * lower.y, 0.0f}), edge_color * kPlateBottomCapShade,
                            ao * kPlateBottomCapAo, mat, wind_flex),
                 rot.rotate({0.0f, -1.0f, 0.0f}), true);
}

void SculptBuilder::add_tri(const ArmorSculptVert& a, const ArmorSculptVert& b, const ArmorSculptVert& c) {
    // The cross product's length is twice the area, and the limit applies to its square. Legs of 2
    // mm and 1 mm at a right angle give 4e-12 and stay; 1 mm and 0.5 mm give 2.5e-13 and are
    // dropped without notice.
    if (length_sq(cross(b.pos - a.pos, c.pos - a.pos)) <= kDegenerateCrossSq) return;
    RawTri t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.group = group;
    tris.push_back(t);
}

// crease_cos is a cosine, so a larger value smooths less. An empty soup gives a default mesh.
ArmorSculptMesh SculptBuilder::finalize(float crease_cos) const {
    ArmorSculptMesh mesh;
    const size_t count = tris.size();
    if (count == 0) return mesh;

    // Step 1: face normals and centroids.
    std::vector<Vec3> face_n(count);
    std::vector<Vec3> centroid(count);
    for (size_t t = 0; t < count; ++t) {
        const Vec3& p0 = tris[t].v[0].pos;
        const Vec3& p1 = tris[t].v[1].pos;
        const Vec3& p2 = tris[t].v[2].pos;
        const Vec3 cr = cross(p1 - p0, p2 - p0);
        const float len = length(cr);
        face_n[t] = len > kFaceNormalMin ? cr / len : kPlaceholderNormal;
        centroid[t] = (p0 + p1 + p2) * kThird;
    }

    // Step 2: weld corners by cell and group; each weld lists its triangles,
    // once per corner that lands on it.
    std::unordered_map<WeldKey, uint32_t, WeldKeyHash> weld_of;
    weld_of.reserve(2 * count);
    std::vector<std::vector<uint32_t>> weld_tris;
    weld_tris.reserve(2 * count);
    std::vector<uint32_t> corner_weld(3 * count);
    for (size_t t = 0; t < count; ++t) {
        for (int k = 0; k < 3; ++k) {
            const WeldKey key = make_weld_key(tris[t].v[k].pos, tris[t].group);
            // The size is read before emplace_back, so a new weld's number is the slot that the
            // next line creates for it.
            const auto [it, fresh] = weld_of.try_emplace(key, static_cast<uint32_t>(weld_tris.size()));
            if (fresh) weld_tris.emplace_back();
            weld_tris[it->second].push_back(static_cast<uint32_t>(t));
            corner_weld[3 * t + static_cast<size_t>(k)] = it->second;
        }
    }

    // Step 3: per corner, smooth over the weld's faces within the crease
    // angle and darken by the faces that rise in front of this one.
    uint64_t creases = 0;
    mesh.verts.reserve(3 * count);
    for (size_t t = 0; t < count; ++t) {
        const Vec3 nt = face_n[t];
        for (int k = 0; k < 3; ++k) {
            const ArmorSculptVert& corner = tris[t].v[k];
            // Unit normals are summed, so a large face weighs no more than a small one.
            Vec3 acc = nt;
            int seen = 0;
            float sum = 0.0f;
            for (const uint32_t u : weld_tris[corner_weld[3 * t + static_cast<size_t>(k)]]) {
                if (u == t) continue;
                // Neighbours are compared with this face's own normal and not with the growing
                // sum, so which of them count does not depend on their order in the list.
                const float d = dot(nt, face_n[u]);
                if (d >= crease_cos) {
                    acc += face_n[u];
                } else {
                    ++creases;
                }
                const Vec3 e = centroid[u] - centroid[t];
                const float e_len = length(e);
                if (e_len > kCentroidGapMin) {
                    // s is positive when the neighbour's centre lies in front of this face, as in
                    // a fold; over a convex edge it is negative and adds nothing. A neighbour at a
                    // right angle with s = 0.7 adds 1 * 0.7 * 0.35 = 0.245.
                    const float s = dot(nt, e / e_len);
                    if (s > kConcaveFacing) sum += (1.0f - clampf(d, -1.0f, 1.0f)) * s * kConcaveWeight;
                }
                ++seen;
            }
            const float acc_len = length(acc);
            ArmorSculptVert out = corner;
            out.normal = acc_len > kSmoothNormalMin ? acc / acc_len : nt;
            float ao = corner.ao;
            if (seen > 0 && sum > 0.0f) {
                // The sum is averaged over all neighbours met, flat ones included: 0.245 from a
                // single neighbour scales ao by 0.755, and with one more coplanar neighbour by
                // 0.8775.
                ao *= clampf(1.0f - sum / static_cast<float>(seen), kConcaveFactorMin, 1.0f);
            }
            out.ao = clampf(ao, kFinalAoMin, 1.0f);
            grow_bounds(mesh, out.pos);
            mesh.verts.push_back(out);
        }
    }
    // Both faces of a crease count it, hence the halving. It is still counted once per shared
    // corner, so two triangles that meet at one sharp edge give 2.
    mesh.crease_pairs = creases / 2;
    return mesh;
}

}  // namespace tw::procgen::detail_armor
