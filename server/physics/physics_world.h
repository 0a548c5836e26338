#pragma once
// The records behind the physics layer's handles: one World per world slot,
// its bodies in a slot vector with a free list, the query data of their boxes
// apart from the bookkeeping, and the two broad-phase trees. Internal to the
// layer; the rigid-body engine stays behind the opaque Dynamics record.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "server/physics/bounding_tree.h"
#include "shared/collision/mover_geometry.h"
#include "server/physics/physics.h"

namespace tw::phys::detail {

struct Dynamics;     // the engine world of one World (rigid_dynamics.cpp)
struct EngineBody;   // the engine objects of one body

// What a query reads of one body's box, kept apart from the bookkeeping.
struct QueryBox {
    OrientedBox box;
    Aabb bounds;
    uint64_t category = 0;
    uint64_t mask = 0;
};

// The fields the per-step passes over every moving body read (type, flags,
// engine presence, velocities) come first: such a pass reads the first 48
// bytes of a body it leaves alone, not fields strewn over four cache lines.
struct Body {
    uint16_t generation = 1;         // bumped when the slot dies; never 0
    bool alive = false;
    bool enabled = true;
    bool has_shape = false;
    BodyType type = BodyType::Static;
    bool in_engine_world = false;    // the engine record is in the engine's world (mirrored here)
    bool engine_pose_pending = false;  // kinematic, out of the world: the engine's pose waits for it to rejoin
    uint64_t near_step = 0;          // last step a dynamic body came within reach (kinematic bodies)
    EngineBody* engine = nullptr;    // null until the body has a shape
    Vec3 linear_velocity{};          // of the centre of mass
    Vec3 angular_velocity{};
    Vec3 position{};
    Quat rotation{};
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
    float gravity_scale = 1.0f;
    uint64_t user_data = 0;
    ShapeDef shape{};
    Vec3 half_extents{};
    MassData mass{};
    Vec3 force{};                    // accumulated until the end of the next step
    Vec3 torque{};
};

enum : uint8_t { kTreeReady = 0, kTreeRefit = 1, kTreeRebuild = 2 };

struct World {
    uint16_t index1 = 0;             // world slot + 1
    uint16_t generation = 1;         // of the world slot; bumped on destroy
    bool alive = false;
    WorldDef def{};
    uint64_t step_count = 0;
    uint64_t engine_substeps = 0;    // engine sub-steps taken, all the slot's worlds together
    int live_bodies = 0;

    std::vector<Body> bodies;
    std::vector<QueryBox> query_boxes;   // parallel to bodies
    std::vector<uint32_t> free_slots;
    std::vector<uint32_t> moving;        // live kinematic and dynamic slots, unordered
    // Sorted out of `moving` once at the start of each step, in its order:
    // every dynamic body, and the enabled kinematic bodies with a velocity.
    // Neither set changes within a step (velocities, types and the enabled
    // flag are the caller's, and the caller does not run during a step), so
    // the sub-steps and the passes after the engine's step read these lists
    // instead of every moving body.
    std::vector<uint32_t> step_dynamic;
    std::vector<uint32_t> step_kinematic_moving;

    // Broad phase: static boxes and moving boxes. A change marks a tree for a
    // refit (poses moved) or a rebuild (membership changed); the next query
    // that reads a marked tree brings it up to date under the mutex, and
    // world_step does both eagerly. Queries check the state first, so
    // concurrent queries never build twice.
    mutable std::mutex tree_mutex;
    mutable BoundingTree static_tree;
    mutable BoundingTree moving_tree;
    mutable std::atomic<uint8_t> static_state{kTreeRebuild};
    mutable std::atomic<uint8_t> moving_state{kTreeRebuild};
    int steps_since_moving_build = 0;
    // Union of the categories of every shape ever added to each tree (a
    // superset once shapes go): a query whose mask misses it skips the tree
    // without building it.
    uint64_t static_categories = 0;
    uint64_t moving_categories = 0;

    std::unique_ptr<Dynamics, void (*)(Dynamics*)> dynamics{nullptr, nullptr};
};

// Live body of a handle, or null.
Body* find_body(BodyId id, World** world_out = nullptr);
World* find_world(WorldId id);

// Engine side (rigid_dynamics.cpp).
void dynamics_create(World& w);
void dynamics_destroy(World& w);
void dynamics_add_body(World& w, uint32_t slot);     // body just got its shape
void dynamics_remove_body(World& w, uint32_t slot);  // before the slot dies
void dynamics_set_enabled(World& w, uint32_t slot);  // after `enabled` changed
// Puts an enabled body into the engine's world or takes it out (kinematic
// bodies that no dynamic body can reach this step stay out).
void dynamics_set_present(World& w, uint32_t slot, bool present);
void dynamics_sync_pose(World& w, uint32_t slot);    // teleport to the record's pose
void dynamics_sync_velocity(World& w, uint32_t slot);
void dynamics_sync_mass(World& w, uint32_t slot);
void dynamics_wake(World& w, uint32_t slot);
// Moves kinematic bodies, steps the engine in `sub_steps` steps and reads the
// dynamic bodies' poses and velocities back into their records.
void dynamics_step(World& w, float dt, int sub_steps);
// The engine's touching pairs (manifolds with a point) and their points.
void dynamics_contacts(const World& w, int& pairs, int& points);
// Allocations the engine has made so far, all worlds together.
extern std::atomic<uint64_t> g_engine_allocations;

}  // namespace tw::phys::detail
