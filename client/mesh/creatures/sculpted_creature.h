#pragma once
// The smooth-shaded pieces creatures are modelled from (the skeletal steeds,
// the arachnid, the barrow hound): ellipsoids, elliptical tapered tubes, a
// knobbed long bone of four tubes, and the two-bone solver that places knees
// and elbows. Each vertex carries its own normal, colour and material; the
// material's shade follows the surface's slope toward the sky.
#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"

namespace tw::sculpted_creature_detail {

// Detail limits: rings 4-12 and segments 6-20 for an ellipsoid, 3-20 segments for a tube.
inline constexpr int kEllipsoidMinRings = 4, kEllipsoidMaxRings = 12;
inline constexpr int kEllipsoidMinSegments = 6, kEllipsoidMaxSegments = 20;
inline constexpr int kTubeMinSegments = 3, kTubeMaxSegments = 20;

// A material value reshaped by the shade factor q: bone (negative) values
// scale and hold to -0.12..-1; others keep their hundreds family and even
// sub-kind and shade only the fraction (0.08..1 first, then 0.1..1).
float shade_material(float material, float q);

// One triangle with a normal, colour and material per vertex; nothing when
// its doubled area squared is 1e-13 or less. It does not test the filter.
void push_smooth_vert_tri(MeshBatch& b, const Vec3& p0, const Vec3& n0, const Vec3& c0, float m0, const Vec3& p1,
                          const Vec3& n1, const Vec3& c1, float m1, const Vec3& p2, const Vec3& n2, const Vec3& c2,
                          float m2);

// A latitude-longitude ellipsoid about a frame-local centre; ring 0 is the bottom pole.
void emit_smooth_ellipsoid(MeshBatch& b, const Transform& frame, const Vec3& centre, const Vec3& radii,
                           const Vec3& colour, int rings, int segments, float material);

// A tube of elliptical section from frame-local `a` to `b`: radius 1 along
// u1 = d x r, radius 2 along u2 = d x u1, each end with its own radii,
// colour and material; caps optional.
void emit_smooth_tube(MeshBatch& b, const Transform& frame, const Vec3& a, const Vec3& bpt, float a_r1, float a_r2,
                      float b_r1, float b_r2, const Vec3& a_colour, const Vec3& b_colour, int segments,
                      float a_material, float b_material, bool capped);

// A long bone between two world points: a capped head at each end and a
// two-piece shaft waisted at the middle; sections are 1.08 times as deep as wide.
void emit_anatomical_long_bone(MeshBatch& b, const Vec3& a, const Vec3& bpt, float head_a, float shaft,
                               float head_b, const Vec3& shaft_colour, const Vec3& head_colour, int segments);

// Places the middle joint of a two-bone chain bent toward the pole; the
// reach is held to [|upper - lower| + 0.04, 0.985 (upper + lower)]. `end`
// receives the lower bone's end.
Vec3 solve_two_bone_ik(const Vec3& root, const Vec3& target, const Vec3& pole, float upper, float lower, Vec3& end);

// A creature's point-shadow proxy card, while ranges are recorded and the
// proxy list has room: the flat quad centre +- side plus the front and rear
// offsets, as (front left, front right, rear right) and (front left, rear
// right, rear left), and its proxy range about the centre.
void add_creature_proxy_card(MeshBatch& b, const Vec3& centre, const Vec3& side, const Vec3& front, const Vec3& rear,
                             float radius);

// The unit yaw-pitch-roll rotation of a creature's body (identity when degenerate).
Quat creature_body_rotation(float yaw, float pitch, float roll);

}  // namespace tw::sculpted_creature_detail
