#pragma once
// The region's physics layer: one world per region with static, kinematic and
// dynamic box bodies, and the exact queries the character mover, the AI and the
// blade code ask of it.
//
// Queries (ray cast, mover cast, mover collide) are our own code over the box
// shapes of the world, through a broad phase so a query touches only nearby
// boxes. They are const: any number of threads may query one world at once
// while nobody mutates it. Rigid-body dynamics of dynamic bodies (loose props,
// ships) run on a rigid-body engine behind this header; no engine type leaks out.
//
// Handles carry a generation: a handle whose body or world has been destroyed
// answers invalid, and every accessor taking a stale handle does nothing (or
// returns zeros, the identity rotation, a null pointer). A default-constructed
// handle (all zero) is "none". Values that are not finite (positions,
// velocities, forces, extents, masses) are refused: the call changes nothing,
// and create_body takes the default in place of each such field.
//
// Query callbacks must not change the world they are called from.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/collision/mover_geometry.h"

namespace tw::phys {

struct WorldId {
    uint16_t index1 = 0;      // world slot + 1; 0 = none
    uint16_t generation = 0;
    constexpr bool operator==(const WorldId&) const = default;
    constexpr explicit operator bool() const { return index1 != 0; }
};

struct BodyId {
    uint32_t index1 = 0;      // body slot + 1 within its world; 0 = none
    uint16_t world1 = 0;      // world slot + 1
    uint16_t generation = 0;  // body slot generation at creation
    constexpr bool operator==(const BodyId&) const = default;
    constexpr explicit operator bool() const { return index1 != 0; }
};

// Every body carries at most one box shape, so a shape is named by its body.
struct ShapeId {
    uint32_t index1 = 0;
    uint16_t world1 = 0;
    uint16_t generation = 0;
    constexpr bool operator==(const ShapeId&) const = default;
    constexpr explicit operator bool() const { return index1 != 0; }
};

// Collision filter: shapes A and B touch when (A.category & B.mask) and
// (B.category & A.mask) are both non-zero. Queries use the same test with the
// query filter standing in for one side.
struct Filter {
    uint64_t category = 1;
    uint64_t mask = ~uint64_t{0};
    int32_t group = 0;  // reserved; 0 = no group rule
};
struct QueryFilter {
    uint64_t category = 1;
    uint64_t mask = ~uint64_t{0};
};
QueryFilter default_query_filter();

struct WorldDef {
    Vec3 gravity{0.0f, -10.0f, 0.0f};
};
WorldDef default_world_def();

enum class BodyType : uint8_t { Static = 0, Kinematic = 1, Dynamic = 2 };

struct BodyDef {
    BodyType type = BodyType::Static;
    Vec3 position{};
    Quat rotation{};                 // identity by default
    Vec3 linear_velocity{};
    Vec3 angular_velocity{};
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
    float gravity_scale = 1.0f;
    uint64_t user_data = 0;          // opaque to the layer
    bool enabled = true;
};
BodyDef default_body_def();

struct ShapeDef {
    float density = 1.0f;            // kg/m^3, dynamic bodies only
    float friction = 0.6f;
    float restitution = 0.0f;
    Filter filter{};
    const void* user_data = nullptr; // opaque to the layer; handed back in callbacks
};
ShapeDef default_shape_def();

// A box hull centred on its body's origin.
struct BoxHull {
    Vec3 half_extents{};
};
BoxHull make_box_hull(float hx, float hy, float hz);

struct MassData {
    float mass = 0.0f;
    Vec3 center{};                   // body-local centre of mass
    Vec3 rotational_inertia{};       // principal moments about the centre
};

// ---- worlds ----
WorldId create_world(const WorldDef& def);
bool world_is_valid(WorldId id);
void destroy_world(WorldId id);      // destroys every body of the world
// Advances dynamic bodies by dt in `sub_steps` equal steps (clamped to
// 1..64); kinematic bodies move by their velocities; static bodies never
// move. Forces applied since the last step act over every sub-step and are
// then cleared. Damping c takes a velocity v to v exp(-c t). A dt that is not
// finite or not positive moves nothing; the step still counts.
void world_step(WorldId id, float dt, int sub_steps);
// Live bodies in the world (tests and diagnostics).
int world_body_count(WorldId id);
// What the last step worked on, for the slow-step report: live bodies, the
// dynamic ones, the engine's touching pairs and their contact points.
struct WorldStepFigures {
    int bodies = 0;
    int dynamic_bodies = 0;
    int contact_pairs = 0;
    int contact_points = 0;
};
WorldStepFigures world_step_figures(WorldId id);

// ---- bodies ----
BodyId create_body(WorldId world, const BodyDef& def);
bool body_is_valid(BodyId id);
void destroy_body(BodyId id);
void body_set_transform(BodyId id, Vec3 position, Quat rotation);
// body_set_transform(ids[i], poses[i].pos, poses[i].rot) for i = 0..count-1,
// in that order and with the same result, with the boxes of the bodies
// worked out side by side (a combatant's bones every tick).
void body_set_transforms(const BodyId* ids, const Transform* poses, int count);
void body_set_linear_velocity(BodyId id, Vec3 v);
void body_set_angular_velocity(BodyId id, Vec3 w);
Vec3 body_get_position(BodyId id);
Quat body_get_rotation(BodyId id);
Transform body_get_transform(BodyId id);
Vec3 body_get_linear_velocity(BodyId id);
Vec3 body_get_angular_velocity(BodyId id);
Vec3 body_get_world_point(BodyId id, Vec3 local_point);
Vec3 body_get_world_point_velocity(BodyId id, Vec3 world_point);
void body_apply_force(BodyId id, Vec3 force, Vec3 world_point, bool wake);
void body_apply_torque(BodyId id, Vec3 torque, bool wake);
void body_set_mass_data(BodyId id, const MassData& data);
void body_enable(BodyId id);
void body_disable(BodyId id);        // a disabled body takes part in nothing
bool body_is_enabled(BodyId id);
uint64_t body_get_user_data(BodyId id);

// ---- shapes ----
// One box per body: a second shape on the same body answers none. A dynamic
// body's mass is density x box volume (a box of no mass weighs 1 kg), its
// centre of mass the box centre, until body_set_mass_data says otherwise.
ShapeId create_hull_shape(BodyId body, const ShapeDef& def, const BoxHull& hull);
BodyId shape_get_body(ShapeId id);
Filter shape_get_filter(ShapeId id);
const void* shape_get_user_data(ShapeId id);

// ---- queries (const; safe from several threads while the world is not mutated) ----

// Ray callback: return -1 to ignore the shape and go on, 0 to stop, the
// fraction to clip the ray there, or 1 to go on without clipping. Shapes come
// in no particular order; a clip hides every later shape beyond it. `point`
// and `normal` are the entry point and the outward normal of the face
// entered; `fraction` is along the whole translation. A ray starting inside a
// box does not hit it; faces are closed (a ray grazing a face hits it).
using CastResultFn = float (*)(ShapeId shape, Vec3 point, Vec3 normal, float fraction, void* context);
void world_cast_ray(WorldId world, Vec3 origin, Vec3 translation, QueryFilter filter,
                    CastResultFn fn, void* context);

// Mover cast filter: true = the shape blocks the cast.
using MoverFilterFn = bool (*)(ShapeId shape, void* context);
// Sweeps the capsule (local to `origin`) along `translation`; returns the free
// fraction 0..1 of the translation, 1 when nothing blocks. The capsule stops
// 5 mm short of touching. A shape the capsule already touches (within the
// skin) or overlaps stops only a translation that brings the two closer, and
// then at true contact (fraction 0 when already there); one that
// holds the capsule's core segment never blocks, so a mover can always leave
// it (collide_mover and solve_planes push it out). `fn` (null: every shape
// blocks) is asked only about shapes that would block sooner than any found
// so far. Input that is not finite gives 0.
float world_cast_mover(WorldId world, const Capsule& mover, QueryFilter filter,
                       MoverFilterFn fn, void* context, Vec3 origin, Vec3 translation);

// Plane callback: receives the contact planes of one touching shape (one
// plane per box; shapes within the 6.25 mm skin of the capsule count); return
// true to go on, false to stop. A plane is relative to the capsule at
// `origin`: moving the capsule by p with n·p >= offset leaves it 5 mm clear of
// the shape (offset < 0 while the gap is wider). Input that is not finite
// gives no planes.
using PlaneResultFn = bool (*)(ShapeId shape, const PlaneResult* planes, int count, void* context);
void world_collide_mover(WorldId world, const Capsule& mover, QueryFilter filter,
                         PlaneResultFn fn, void* context, Vec3 origin);

}  // namespace tw::phys
