// The sculpt builder: the small mesh kit the armour and pet sculpts are made
// with. A sculpt is elliptical rings of points lofted into skins, closed with
// fans and decorated with bevelled slabs; finalize welds the triangle soup,
// smooths normals within each smoothing group up to a crease angle and darkens
// concave folds, and returns an ArmorSculptMesh. Pure CPU work, no files;
// each builder is owned by one sculpt call on one thread.
#pragma once

#include "client/assets/armor_sculpt_mesh.h"
#include "shared/base/math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw::procgen {

// The crease cosine every armour sculpt finalizes with: faces meeting at more
// than 22 degrees inside one group stay faceted.
constexpr float kSculptCreaseCos = 0.927184f;

namespace detail_armor {

// One point of a ring before lofting.
struct RingPoint {
    Vec3 pos{};
    float color[3] = {0.0f, 0.0f, 0.0f};  // linear RGB
    float ao = 1.0f;                      // 1 = unoccluded
    ArmorSculptMat mat = ArmorSculptMat::Hard;
    uint8_t wind_flex = 0;
};

RingPoint make_ring_point(const Vec3& pos, const Vec3& color, float ao, ArmorSculptMat mat = ArmorSculptMat::Hard,
                          uint8_t wind_flex = 0);

// One triangle of the soup, corners in winding order, with the smoothing
// group it was added under.
struct RawTri {
    ArmorSculptVert v[3];
    uint8_t group = 0;
};

// The weld cell of a corner: each coordinate times 4000, rounded half away
// from zero (a 0.25 mm grid), and the smoothing group. Corners weld only when
// all four fields agree.
struct WeldKey {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t group = 0;
    bool operator==(const WeldKey&) const = default;
};
constexpr float kWeldCellsPerMetre = 4000.0f;

WeldKey make_weld_key(const Vec3& pos, uint8_t group);

// Grows a mesh's bounds by one position.
void grow_bounds(ArmorSculptMesh& mesh, const Vec3& p);

// FNV-1a over x, y, z (as unsigned 32-bit values) and the group byte.
struct WeldKeyHash {
    size_t operator()(const WeldKey& k) const;
};

// One horizontal ring at height y above centre: n = segments (+1 when open)
// points from angle a0 towards a1; a closed ring does not repeat its first
// point. The half depth is rz_neg where sin a < 0 (the front, -z) and rz_pos
// elsewhere. With lobes > 0 and a ripple, the radius and shade wave lobes
// times around a full turn. A ring of no segments is empty.
std::vector<RingPoint> make_ellipse_ring_y(float y, float rx, float rz_neg, float rz_pos, const Vec3& centre,
                                           int segments, const Vec3& color_hi, const Vec3& color_lo, float ao,
                                           ArmorSculptMat mat, int lobes, float ripple, float a0, float a1,
                                           bool closed, uint8_t wind_flex);

struct SculptBuilder {
    std::vector<RawTri> tris;
    uint8_t group = 1;  // the current smoothing group; callers raise it to start a new one

    // Skins ring_a to ring_b, two triangles a segment, every quad facing away
    // from the axis through the two centres. Rings of unequal length or of
    // fewer than two points add nothing.
    void loft_rings(const std::vector<RingPoint>& ring_a, const std::vector<RingPoint>& ring_b, const Vec3& centre_a,
                    const Vec3& centre_b, bool closed);
    // Fans the ring to one centre point, each triangle facing along normal.
    void cap_ring_fan(const std::vector<RingPoint>& ring, const RingPoint& centre, const Vec3& normal, bool closed);
    // A bevelled slab of three rings of four corners in a new smoothing
    // group: lower and upper are the half extents of its bottom and top
    // faces, its middle band bulges 8 % beyond their mean.
    void add_faceted_plate(const Vec3& pos, const Quat& rot, const Vec3& lower, const Vec3& upper,
                           const Vec3& face_color, const Vec3& edge_color, float ao, ArmorSculptMat mat,
                           uint8_t wind_flex);
    // Appends one triangle under the current group unless its area is zero.
    void add_tri(const ArmorSculptVert& a, const ArmorSculptVert& b, const ArmorSculptVert& c);

    // Welds, smooths and shades the soup into a mesh; the builder is left as
    // it was. Triangle order and winding are kept, vertices are not merged.
    ArmorSculptMesh finalize(float crease_cos) const;
};

}  // namespace detail_armor
}  // namespace tw::procgen
