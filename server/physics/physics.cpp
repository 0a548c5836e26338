// Handles, body records, the broad phase and the queries of the physics
// layer. The rigid-body engine is reached only through the dynamics_* calls.
#include "server/physics/physics.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "server/physics/physics_world.h"

namespace tw::phys {

using detail::Body;
using detail::QueryBox;
using detail::World;

namespace {

// World slots are never freed: a World record outlives its world and is
// reused (with a new generation) by a later create_world, so a lookup from
// any thread reads a stable pointer.
constexpr int kMaxWorlds = 1024;
std::array<std::atomic<World*>, kMaxWorlds> g_worlds{};
std::mutex g_registry_mutex;

uint16_t next_generation(uint16_t g) { return g == 0xFFFF ? 1 : static_cast<uint16_t>(g + 1); }

Vec3 finite_or(Vec3 v, Vec3 fallback) { return finite3(v) ? v : fallback; }
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

Quat unit_or_identity(Quat q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!std::isfinite(len) || len <= 1e-6f) return Quat{};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

bool filter_passes(const QueryBox& qb, const QueryFilter& f) {
    return (qb.category & f.mask) != 0 && (f.category & qb.mask) != 0;
}

ShapeId shape_of(const World& w, uint32_t slot) {
    return {slot + 1u, w.index1, w.bodies[slot].generation};
}

bool in_queries(const Body& b) { return b.alive && b.enabled && b.has_shape; }

template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Raises a tree's mark (a rebuild covers a refit). Only mutators call it,
// and they never run beside queries.
void mark_tree(World& w, BodyType type, uint8_t need) {
    std::atomic<uint8_t>& state = type == BodyType::Static ? w.static_state : w.moving_state;
    if (state.load(std::memory_order_relaxed) < need) state.store(need, std::memory_order_release);
}

void update_query_box(World& w, uint32_t slot) {
    const Body& b = w.bodies[slot];
    QueryBox& qb = w.query_boxes[slot];
    qb.box = make_oriented_box(b.position, b.rotation, b.half_extents);
    oriented_box_bounds(qb.box, qb.bounds.lo, qb.bounds.hi);
    qb.category = b.shape.filter.category;
    qb.mask = b.shape.filter.mask;
}

// Brings a marked tree up to date. Queries call it before reading a tree;
// the first one that finds it marked does the work under the mutex and the
// others wait for it.
void ensure_tree(const World& w, bool moving) {
    std::atomic<uint8_t>& state = moving ? w.moving_state : w.static_state;
    if (state.load(std::memory_order_acquire) == detail::kTreeReady) return;
    std::lock_guard<std::mutex> lock(w.tree_mutex);
    const uint8_t need = state.load(std::memory_order_relaxed);
    if (need == detail::kTreeReady) return;
    BoundingTree& tree = moving ? w.moving_tree : w.static_tree;
    if (need == detail::kTreeRefit) {
        tree.refit([&](uint32_t slot) { return w.query_boxes[slot].bounds; });
    } else {
        tree.clear();
        auto stage = [&](uint32_t slot) {
            const Body& b = w.bodies[slot];
            if (in_queries(b) && (b.type == BodyType::Static) != moving) tree.add(slot, w.query_boxes[slot].bounds);
        };
        if (moving) {
            for (uint32_t slot : w.moving) stage(slot);
        } else {
            for (uint32_t slot = 0; slot < w.bodies.size(); ++slot) stage(slot);
        }
        tree.build();
    }
    state.store(detail::kTreeReady, std::memory_order_release);
}

// Visits both trees whose shapes the filter can see, static first.
template <class F>
void for_each_tree(const World& w, const QueryFilter& filter, F&& f) {
    if ((w.static_categories & filter.mask) != 0) {
        ensure_tree(w, false);
        if (!f(w.static_tree)) return;
    }
    if ((w.moving_categories & filter.mask) != 0) {
        ensure_tree(w, true);
        f(w.moving_tree);
    }
}

Aabb capsule_bounds(Vec3 a, Vec3 b, float grow) {
    const Vec3 g{grow, grow, grow};
    return {Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)} - g,
            Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} + g};
}

}  // namespace

namespace detail {

World* find_world(WorldId id) {
    if (id.index1 == 0 || id.index1 > kMaxWorlds) return nullptr;
    World* w = g_worlds[id.index1 - 1u].load(std::memory_order_acquire);
    if (w == nullptr || !w->alive || w->generation != id.generation) return nullptr;
    return w;
}

Body* find_body(BodyId id, World** world_out) {
    if (id.index1 == 0 || id.world1 == 0 || id.world1 > kMaxWorlds) return nullptr;
    World* w = g_worlds[id.world1 - 1u].load(std::memory_order_acquire);
    if (w == nullptr || !w->alive || id.index1 > w->bodies.size()) return nullptr;
    Body& b = w->bodies[id.index1 - 1u];
    if (!b.alive || b.generation != id.generation) return nullptr;
    if (world_out != nullptr) *world_out = w;
    return &b;
}

}  // namespace detail

using detail::find_body;
using detail::find_world;

QueryFilter default_query_filter() { return QueryFilter{}; }
WorldDef default_world_def() { return WorldDef{}; }
BodyDef default_body_def() { return BodyDef{}; }
ShapeDef default_shape_def() { return ShapeDef{}; }
BoxHull make_box_hull(float hx, float hy, float hz) { return BoxHull{{hx, hy, hz}}; }

// ---- worlds ----

WorldId create_world(const WorldDef& def) {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    for (int i = 0; i < kMaxWorlds; ++i) {
        World* w = g_worlds[static_cast<size_t>(i)].load(std::memory_order_relaxed);
        if (w != nullptr && w->alive) continue;
        if (w == nullptr) {
            w = new World();  // lives for the rest of the program; see g_worlds
            w->index1 = static_cast<uint16_t>(i + 1);
        }
        w->def = def;
        w->def.gravity = finite_or(def.gravity, Vec3{});
        w->step_count = 0;
        // A reused slot starts the moving tree's rebuild schedule afresh, so
        // the new world's query order does not depend on the world before it.
        w->steps_since_moving_build = 0;
        w->live_bodies = 0;
        w->static_state.store(detail::kTreeRebuild);
        w->moving_state.store(detail::kTreeRebuild);
        detail::dynamics_create(*w);
        w->alive = true;
        g_worlds[static_cast<size_t>(i)].store(w, std::memory_order_release);
        return {w->index1, w->generation};
    }
    return {};
}

bool world_is_valid(WorldId id) { return find_world(id) != nullptr; }

void destroy_world(WorldId id) {
    World* w = find_world(id);
    if (w == nullptr) return;
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    w->free_slots.clear();
    for (uint32_t slot = static_cast<uint32_t>(w->bodies.size()); slot-- > 0;) {
        Body& b = w->bodies[slot];
        if (b.alive) {
            detail::dynamics_remove_body(*w, slot);
            b = Body{next_generation(b.generation)};
        }
        w->free_slots.push_back(slot);
    }
    w->moving.clear();
    w->static_tree.clear();
    w->moving_tree.clear();
    w->static_state.store(detail::kTreeRebuild);
    w->moving_state.store(detail::kTreeRebuild);
    w->live_bodies = 0;
    w->static_categories = 0;
    w->moving_categories = 0;
    detail::dynamics_destroy(*w);
    w->alive = false;
    w->generation = next_generation(w->generation);
}

namespace {

// A kinematic body at rest (a bone, moved only by teleports) takes part in
// the engine's step only while some dynamic body it can touch is within this
// reach of it (plus that body's travel in the step); far from every prop it
// costs the engine nothing.
constexpr float kEngineReach_m = 1.0f;

// The dynamic bodies and the moving kinematic bodies of this step, in the
// order of `moving` (see World::step_dynamic).
void sort_out_step_bodies(World& w) {
    w.step_dynamic.clear();
    w.step_kinematic_moving.clear();
    for (uint32_t slot : w.moving) {
        const Body& b = w.bodies[slot];
        if (b.type == BodyType::Dynamic) {
            w.step_dynamic.push_back(slot);
        } else if (b.enabled && (b.linear_velocity != Vec3{} || b.angular_velocity != Vec3{})) {
            w.step_kinematic_moving.push_back(slot);
        }
    }
}

void gate_resting_kinematics(World& w, float dt) {
    ensure_tree(w, true);
    const uint64_t stamp = w.step_count + 1;
    for (uint32_t slot : w.step_dynamic) {
        const Body& d = w.bodies[slot];
        if (!in_queries(d)) continue;
        const float grow = kEngineReach_m + length(d.linear_velocity) * dt;
        const Aabb& own = w.query_boxes[slot].bounds;
        const Aabb reach{own.lo - Vec3{grow, grow, grow}, own.hi + Vec3{grow, grow, grow}};
        const Filter& df = d.shape.filter;
        w.moving_tree.query(reach, [&](uint32_t k) {
            Body& kb = w.bodies[k];
            const Filter& kf = kb.shape.filter;
            if (kb.type == BodyType::Kinematic && (kf.category & df.mask) != 0 && (df.category & kf.mask) != 0) {
                kb.near_step = stamp;
            }
            return true;
        });
    }
    // In the order of `moving`: the order bodies join the engine's world is
    // the order the engine meets them in.
    for (uint32_t slot : w.moving) {
        const Body& b = w.bodies[slot];
        if (b.type != BodyType::Kinematic || b.engine == nullptr) continue;
        const bool moves = b.linear_velocity != Vec3{} || b.angular_velocity != Vec3{};
        detail::dynamics_set_present(w, slot, moves || b.near_step == stamp);
    }
}

// A body the engine's step moved gets its query box anew. The moving tree
// needs a refit only when some box's bounds changed: a resting prop comes
// back from the engine exactly where it was, and while the tree is ready it
// holds every item's current bounds (each change marks it).
void refresh_moved_box(World& w, uint32_t slot) {
    const Body& b = w.bodies[slot];
    if (!b.has_shape || !b.enabled) return;
    const Aabb before = w.query_boxes[slot].bounds;
    update_query_box(w, slot);
    if (!same_bits(before, w.query_boxes[slot].bounds)) mark_tree(w, b.type, detail::kTreeRefit);
}

// The moving tree keeps its shape over refits; it is built afresh this often
// so that bodies that wandered apart do not leave it loose.
constexpr int kMovingTreeRebuildSteps = 30;

}  // namespace

void world_step(WorldId id, float dt, int sub_steps) {
    World* w = find_world(id);
    if (w == nullptr) return;
    if (std::isfinite(dt) && dt > 0.0f) {
        sort_out_step_bodies(*w);
        gate_resting_kinematics(*w, dt);
        detail::dynamics_step(*w, dt, std::clamp(sub_steps, 1, 64));
        for (uint32_t slot : w->step_dynamic) refresh_moved_box(*w, slot);
        for (uint32_t slot : w->step_kinematic_moving) refresh_moved_box(*w, slot);
    }
    if (++w->steps_since_moving_build >= kMovingTreeRebuildSteps) mark_tree(*w, BodyType::Kinematic, detail::kTreeRebuild);
    if (w->moving_state.load(std::memory_order_relaxed) == detail::kTreeRebuild) w->steps_since_moving_build = 0;
    // Both trees up to date now, so the queries of the coming tick find them ready.
    ensure_tree(*w, false);
    ensure_tree(*w, true);
    ++w->step_count;
}

int world_body_count(WorldId id) {
    const World* w = find_world(id);
    return w != nullptr ? w->live_bodies : 0;
}

WorldStepFigures world_step_figures(WorldId id) {
    WorldStepFigures f;
    const World* w = find_world(id);
    if (w == nullptr) return f;
    f.bodies = w->live_bodies;
    f.dynamic_bodies = static_cast<int>(w->step_dynamic.size());
    dynamics_contacts(*w, f.contact_pairs, f.contact_points);
    return f;
}

// ---- bodies ----

BodyId create_body(WorldId world, const BodyDef& def) {
    World* w = find_world(world);
    if (w == nullptr) return {};
    uint32_t slot;
    if (!w->free_slots.empty()) {
        slot = w->free_slots.back();
        w->free_slots.pop_back();
    } else {
        if (w->bodies.size() >= 0xFFFFFFF0u) return {};
        slot = static_cast<uint32_t>(w->bodies.size());
        w->bodies.emplace_back();
        w->query_boxes.emplace_back();
    }
    Body& b = w->bodies[slot];
    b = Body{b.generation};
    b.alive = true;
    b.enabled = def.enabled;
    b.type = def.type <= BodyType::Dynamic ? def.type : BodyType::Static;
    b.position = finite_or(def.position, Vec3{});
    b.rotation = unit_or_identity(def.rotation);
    if (b.type != BodyType::Static) {
        b.linear_velocity = finite_or(def.linear_velocity, Vec3{});
        b.angular_velocity = finite_or(def.angular_velocity, Vec3{});
        w->moving.push_back(slot);
    }
    b.linear_damping = std::max(finite_or(def.linear_damping, 0.0f), 0.0f);
    b.angular_damping = std::max(finite_or(def.angular_damping, 0.0f), 0.0f);
    b.gravity_scale = finite_or(def.gravity_scale, 1.0f);
    b.user_data = def.user_data;
    ++w->live_bodies;
    return {slot + 1u, w->index1, b.generation};
}

bool body_is_valid(BodyId id) { return find_body(id) != nullptr; }

void destroy_body(BodyId id) {
    World* w = nullptr;
    Body* b = find_body(id, &w);
    if (b == nullptr) return;
    const uint32_t slot = id.index1 - 1u;
    if (in_queries(*b)) mark_tree(*w, b->type, detail::kTreeRebuild);
    detail::dynamics_remove_body(*w, slot);
    if (b->type != BodyType::Static) {
        auto it = std::find(w->moving.begin(), w->moving.end(), slot);
        if (it != w->moving.end()) {
            *it = w->moving.back();
            w->moving.pop_back();
        }
    }
    *b = Body{next_generation(b->generation)};
    w->free_slots.push_back(slot);
    --w->live_bodies;
}

namespace {
// A field of a live body, or `none` for a stale handle.
template <class T, class F>
T read_body(BodyId id, T none, F&& f) {
    const Body* b = find_body(id);
    return b != nullptr ? f(*b) : none;
}
}  // namespace

void body_set_transform(BodyId id, Vec3 position, Quat rotation) {
    World* w = nullptr;
    Body* b = find_body(id, &w);
    if (b == nullptr || !finite3(position)) return;
    const uint32_t slot = id.index1 - 1u;
    b->position = position;
    b->rotation = unit_or_identity(rotation);
    if (b->has_shape) {
        update_query_box(*w, slot);
        // A moving box is refitted in place before the next query that needs
        // it; a static box waits for a build of the static tree.
        if (in_queries(*b)) {
            mark_tree(*w, b->type, b->type == BodyType::Static ? detail::kTreeRebuild : detail::kTreeRefit);
        }
    }
    detail::dynamics_sync_pose(*w, slot);
}

namespace {

// A unit quaternion per lane, as unit_or_identity makes one, from the lanes'
// components (a lane whose length is not finite or is 1e-6 or less gets the
// identity). Each lane takes unit_or_identity's operations in its order;
// with SSE four lanes go through each instruction (packed square roots and
// quotients are rounded exactly as single ones), the rest one by one.
template <int N>
void unit_lanes(const float (&x)[N], const float (&y)[N], const float (&z)[N], const float (&w)[N], int m,
                float (&ux)[N], float (&uy)[N], float (&uz)[N], float (&uw)[N]) {
    int k = 0;
#if defined(__SSE2__)
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    const __m128 tiny = _mm_set1_ps(1e-6f);
    const __m128 one = _mm_set1_ps(1.0f);
    for (; k + 4 <= m; k += 4) {
        const __m128 qx = _mm_loadu_ps(x + k), qy = _mm_loadu_ps(y + k), qz = _mm_loadu_ps(z + k),
                     qw = _mm_loadu_ps(w + k);
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)), _mm_mul_ps(qz, qz)),
                                      _mm_mul_ps(qw, qw));
        const __m128 len = _mm_sqrt_ps(sum);
        // Finite (the length is never negative: no more than the largest
        // float, false for NaN) and above 1e-6.
        const __m128 ok = _mm_and_ps(_mm_cmple_ps(len, largest), _mm_cmpgt_ps(len, tiny));
        _mm_storeu_ps(ux + k, _mm_and_ps(ok, _mm_div_ps(qx, len)));
        _mm_storeu_ps(uy + k, _mm_and_ps(ok, _mm_div_ps(qy, len)));
        _mm_storeu_ps(uz + k, _mm_and_ps(ok, _mm_div_ps(qz, len)));
        _mm_storeu_ps(uw + k, _mm_or_ps(_mm_and_ps(ok, _mm_div_ps(qw, len)), _mm_andnot_ps(ok, one)));
    }
#endif
    for (; k < m; ++k) {
        const Quat u = unit_or_identity(Quat{x[k], y[k], z[k], w[k]});
        ux[k] = u.x;
        uy[k] = u.y;
        uz[k] = u.z;
        uw[k] = u.w;
    }
}

}  // namespace

void body_set_transforms(const BodyId* ids, const Transform* poses, int count) {
    // Bodies in runs of this many. First the boxes of the whole run are
    // worked out from their inputs alone, lane by lane (the rotation made
    // unit, the box's own unit rotation and axes, its bounds: the operations
    // of body_set_transform, make_oriented_box and oriented_box_bounds, each
    // lane on its own); then each body takes its results in the callers'
    // order with the marks and the engine's pose exactly as
    // body_set_transform leaves them, so a body named twice ends as the
    // later call leaves it.
    constexpr int kRun = 16;
    for (int first = 0; first < count; first += kRun) {
        const int n = std::min(count - first, kRun);
        World* worlds[kRun];
        Body* bodies[kRun];
        uint32_t slots[kRun];
        int given[kRun];                                 // index into ids / poses
        float qx[kRun], qy[kRun], qz[kRun], qw[kRun];    // the rotations given
        float rx[kRun], ry[kRun], rz[kRun], rw[kRun];    // the records' unit rotations
        float ux[kRun], uy[kRun], uz[kRun], uw[kRun];    // the boxes' unit rotations
        float cx[kRun], cy[kRun], cz[kRun];              // box centres
        float hx[kRun], hy[kRun], hz[kRun];              // half extents
        float axis[9][kRun];                             // box axes, x y z of each
        float lo[3][kRun], hi[3][kRun];                  // bounds
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const BodyId id = ids[first + i];
            Body* b = find_body(id, &worlds[m]);
            if (b == nullptr || !finite3(poses[first + i].pos)) continue;
            bodies[m] = b;
            slots[m] = id.index1 - 1u;
            given[m] = first + i;
            const Transform& t = poses[first + i];
            qx[m] = t.rot.x;
            qy[m] = t.rot.y;
            qz[m] = t.rot.z;
            qw[m] = t.rot.w;
            cx[m] = t.pos.x;
            cy[m] = t.pos.y;
            cz[m] = t.pos.z;
            hx[m] = std::fabs(b->half_extents.x);
            hy[m] = std::fabs(b->half_extents.y);
            hz[m] = std::fabs(b->half_extents.z);
            ++m;
        }
        unit_lanes(qx, qy, qz, qw, m, rx, ry, rz, rw);
        unit_lanes(rx, ry, rz, rw, m, ux, uy, uz, uw);
        for (int k = 0; k < m; ++k) {
            const Quat u{ux[k], uy[k], uz[k], uw[k]};
            OrientedBox box;
            box.center = {cx[k], cy[k], cz[k]};
            box.half = {hx[k], hy[k], hz[k]};
            box.axis[0] = u.rotate({1, 0, 0});
            box.axis[1] = u.rotate({0, 1, 0});
            box.axis[2] = u.rotate({0, 0, 1});
            Vec3 l, h;
            oriented_box_bounds(box, l, h);
            for (int a = 0; a < 3; ++a) {
                axis[3 * a][k] = box.axis[a].x;
                axis[3 * a + 1][k] = box.axis[a].y;
                axis[3 * a + 2][k] = box.axis[a].z;
            }
            lo[0][k] = l.x;
            lo[1][k] = l.y;
            lo[2][k] = l.z;
            hi[0][k] = h.x;
            hi[1][k] = h.y;
            hi[2][k] = h.z;
        }
        for (int k = 0; k < m; ++k) {
            Body& b = *bodies[k];
            World& w = *worlds[k];
            b.position = poses[given[k]].pos;
            b.rotation = Quat{rx[k], ry[k], rz[k], rw[k]};
            if (b.has_shape) {
                QueryBox& qb = w.query_boxes[slots[k]];
                qb.box.center = b.position;
                qb.box.half = {hx[k], hy[k], hz[k]};
                for (int a = 0; a < 3; ++a) qb.box.axis[a] = {axis[3 * a][k], axis[3 * a + 1][k], axis[3 * a + 2][k]};
                qb.bounds = {{lo[0][k], lo[1][k], lo[2][k]}, {hi[0][k], hi[1][k], hi[2][k]}};
                qb.category = b.shape.filter.category;
                qb.mask = b.shape.filter.mask;
                if (in_queries(b)) {
                    mark_tree(w, b.type, b.type == BodyType::Static ? detail::kTreeRebuild : detail::kTreeRefit);
                }
            }
            detail::dynamics_sync_pose(w, slots[k]);
        }
    }
}

namespace {
void set_velocity(BodyId id, Vec3 v, Vec3 Body::*field) {
    World* w = nullptr;
    Body* b = find_body(id, &w);
    if (b == nullptr || b->type == BodyType::Static || !finite3(v)) return;
    b->*field = v;
    detail::dynamics_sync_velocity(*w, id.index1 - 1u);
}
}  // namespace

void body_set_linear_velocity(BodyId id, Vec3 v) { set_velocity(id, v, &Body::linear_velocity); }
void body_set_angular_velocity(BodyId id, Vec3 w) { set_velocity(id, w, &Body::angular_velocity); }

Vec3 body_get_position(BodyId id) { return read_body(id, Vec3{}, [](const Body& b) { return b.position; }); }
Quat body_get_rotation(BodyId id) { return read_body(id, Quat{}, [](const Body& b) { return b.rotation; }); }
Transform body_get_transform(BodyId id) {
    return read_body(id, Transform{}, [](const Body& b) { return Transform{b.position, b.rotation}; });
}
Vec3 body_get_linear_velocity(BodyId id) {
    return read_body(id, Vec3{}, [](const Body& b) { return b.linear_velocity; });
}
Vec3 body_get_angular_velocity(BodyId id) {
    return read_body(id, Vec3{}, [](const Body& b) { return b.angular_velocity; });
}

Vec3 body_get_world_point(BodyId id, Vec3 local_point) {
    const Body* b = find_body(id);
    if (b == nullptr) return {};
    return b->position + b->rotation.rotate(local_point);
}

Vec3 body_get_world_point_velocity(BodyId id, Vec3 world_point) {
    const Body* b = find_body(id);
    if (b == nullptr || !finite3(world_point)) return {};
    const Vec3 com = b->position + b->rotation.rotate(b->mass.center);
    return b->linear_velocity + cross(b->angular_velocity, world_point - com);
}

void body_apply_force(BodyId id, Vec3 force, Vec3 world_point, bool wake) {
    World* w = nullptr;
    Body* b = find_body(id, &w);
    if (b == nullptr || b->type != BodyType::Dynamic || !finite3(force) || !finite3(world_point)) return;
    const Vec3 com = b->position + b->rotation.rotate(b->mass.center);
    b->force += force;
    b->torque += cross(world_point - com, force);
    if (wake) detail::dynamics_wake(*w, id.index1 - 1u);
}

void body_apply_torque(BodyId id, Vec3 torque, bool wake) {
    World* w = nullptr;
    Body* b = find_body(id, &w);
    if (b == nullptr || b->type != BodyType::Dynamic || !finite3(torque)) return;
    b->torque += torque;
    if (wake) detail::dynamics_wake(*w, id.index1 - 1u);
}

void body_set_mass_data(BodyId id, const MassData& data) {
    World* w = nullptr;
    Body* b = find_body(id, &w);
    if (b == nullptr || b->type != BodyType::Dynamic) return;
    if (!std::isfinite(data.mass) || data.mass <= 0.0f || !finite3(data.center) ||
        !finite3(data.rotational_inertia) || data.rotational_inertia.x < 0.0f ||
        data.rotational_inertia.y < 0.0f || data.rotational_inertia.z < 0.0f) {
        return;
    }
    b->mass = data;
    detail::dynamics_sync_mass(*w, id.index1 - 1u);
}

namespace {
void set_enabled(BodyId id, bool on) {
    World* w = nullptr;
    Body* b = find_body(id, &w);
    if (b == nullptr || b->enabled == on) return;
    b->enabled = on;
    if (b->has_shape) mark_tree(*w, b->type, detail::kTreeRebuild);
    detail::dynamics_set_enabled(*w, id.index1 - 1u);
}
}  // namespace

void body_enable(BodyId id) { set_enabled(id, true); }
void body_disable(BodyId id) { set_enabled(id, false); }

bool body_is_enabled(BodyId id) { return read_body(id, false, [](const Body& b) { return b.enabled; }); }

uint64_t body_get_user_data(BodyId id) {
    return read_body(id, uint64_t{0}, [](const Body& b) { return b.user_data; });
}

// ---- shapes ----

namespace {
Body* find_shape_body(ShapeId id, World** w = nullptr) {
    Body* b = find_body(BodyId{id.index1, id.world1, id.generation}, w);
    return b != nullptr && b->has_shape ? b : nullptr;
}
}  // namespace

ShapeId create_hull_shape(BodyId body, const ShapeDef& def, const BoxHull& hull) {
    World* w = nullptr;
    Body* b = find_body(body, &w);
    // One box per body; extents must be finite.
    if (b == nullptr || b->has_shape || !finite3(hull.half_extents)) return {};
    const uint32_t slot = body.index1 - 1u;
    b->has_shape = true;
    b->shape = def;
    b->shape.density = std::max(finite_or(def.density, 0.0f), 0.0f);
    b->shape.friction = std::max(finite_or(def.friction, 0.0f), 0.0f);
    b->shape.restitution = std::max(finite_or(def.restitution, 0.0f), 0.0f);
    b->half_extents = {std::fabs(hull.half_extents.x), std::fabs(hull.half_extents.y),
                       std::fabs(hull.half_extents.z)};
    if (b->type == BodyType::Dynamic) {
        const Vec3 h = b->half_extents;
        float m = b->shape.density * 8.0f * h.x * h.y * h.z;
        if (!std::isfinite(m) || m <= 0.0f) m = 1.0f;  // a massless box still weighs 1 kg
        b->mass.mass = m;
        b->mass.center = {};
        b->mass.rotational_inertia = {m * (h.y * h.y + h.z * h.z) / 3.0f, m * (h.x * h.x + h.z * h.z) / 3.0f,
                                      m * (h.x * h.x + h.y * h.y) / 3.0f};
    }
    update_query_box(*w, slot);
    (b->type == BodyType::Static ? w->static_categories : w->moving_categories) |= b->shape.filter.category;
    if (in_queries(*b)) mark_tree(*w, b->type, detail::kTreeRebuild);
    detail::dynamics_add_body(*w, slot);
    return {body.index1, body.world1, body.generation};
}

BodyId shape_get_body(ShapeId id) {
    if (find_shape_body(id) == nullptr) return {};
    return {id.index1, id.world1, id.generation};
}

Filter shape_get_filter(ShapeId id) {
    const Body* b = find_shape_body(id);
    return b != nullptr ? b->shape.filter : Filter{0, 0, 0};
}

const void* shape_get_user_data(ShapeId id) {
    const Body* b = find_shape_body(id);
    return b != nullptr ? b->shape.user_data : nullptr;
}

// ---- queries ----

void world_cast_ray(WorldId world, Vec3 origin, Vec3 translation, QueryFilter filter, CastResultFn fn,
                    void* context) {
    const World* w = find_world(world);
    if (w == nullptr || fn == nullptr || !finite3(origin) || !finite3(translation)) return;
    float max_t = 1.0f;
    bool stopped = false;
    auto visit = [&](uint32_t slot) -> float {
        const QueryBox& qb = w->query_boxes[slot];
        if (!filter_passes(qb, filter)) return max_t;
        float t = 0.0f;
        Vec3 n{};
        if (!ray_box(qb.box, origin, translation, max_t, t, n)) return max_t;
        const float answer = fn(shape_of(*w, slot), origin + translation * t, n, t, context);
        if (answer < 0.0f) return max_t;  // ignore this shape
        if (answer == 0.0f) {
            stopped = true;
            return -1.0f;
        }
        if (answer < max_t) max_t = answer;  // 1 (or NaN) goes on unclipped
        return max_t;
    };
    for_each_tree(*w, filter, [&](const BoundingTree& tree) {
        tree.ray_query(origin, translation, max_t, visit);
        return !stopped;
    });
}

float world_cast_mover(WorldId world, const Capsule& mover, QueryFilter filter, MoverFilterFn fn, void* context,
                       Vec3 origin, Vec3 translation) {
    const World* w = find_world(world);
    if (w == nullptr) return 1.0f;
    // Nothing moves on input that is not finite.
    if (!finite3(origin) || !finite3(translation) || !finite3(mover.center1) || !finite3(mover.center2) ||
        !std::isfinite(mover.radius)) {
        return 0.0f;
    }
    if (translation == Vec3{}) return 1.0f;
    const float r = std::max(mover.radius, 0.0f);
    const Vec3 a = origin + mover.center1;
    const Vec3 b = origin + mover.center2;
    const Aabb sweep = aabb_union(capsule_bounds(a, b, r + kMoverSkin_m),
                                  capsule_bounds(a + translation, b + translation, r + kMoverSkin_m));
    float best = 1.0f;
    auto visit = [&](uint32_t slot) {
        const QueryBox& qb = w->query_boxes[slot];
        if (!filter_passes(qb, filter)) return true;
        const float t = sweep_capsule_box(qb.box, a, b, r, translation, best);
        if (t >= 0.0f && t < best && (fn == nullptr || fn(shape_of(*w, slot), context))) best = t;
        return best > 0.0f;
    };
    for_each_tree(*w, filter, [&](const BoundingTree& tree) {
        tree.query(sweep, visit);
        return best > 0.0f;
    });
    return best;
}

void world_collide_mover(WorldId world, const Capsule& mover, QueryFilter filter, PlaneResultFn fn, void* context,
                         Vec3 origin) {
    const World* w = find_world(world);
    if (w == nullptr || fn == nullptr || !finite3(origin) || !finite3(mover.center1) || !finite3(mover.center2) ||
        !std::isfinite(mover.radius)) {
        return;
    }
    const float r = std::max(mover.radius, 0.0f);
    const Vec3 a = origin + mover.center1;
    const Vec3 b = origin + mover.center2;
    const Aabb near = capsule_bounds(a, b, r + kMoverSkin_m);
    bool go_on = true;
    auto visit = [&](uint32_t slot) {
        const QueryBox& qb = w->query_boxes[slot];
        if (!filter_passes(qb, filter)) return true;
        PlaneResult result;
        if (!capsule_box_plane(qb.box, a, b, r, result.plane.normal, result.plane.offset, result.point)) return true;
        result.hit = true;
        go_on = fn(shape_of(*w, slot), &result, 1, context);
        return go_on;
    };
    for_each_tree(*w, filter, [&](const BoundingTree& tree) {
        tree.query(near, visit);
        return go_on;
    });
}

}  // namespace tw::phys
