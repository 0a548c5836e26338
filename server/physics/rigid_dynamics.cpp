// Rigid-body dynamics of the physics layer on Bullet. Every body with a box
// takes part: static boxes and kinematic bodies as immovable colliders that
// dynamic bodies rest on and are pushed by, dynamic bodies as rigid bodies.
// Our records stay the truth for poses and velocities outside a step; the
// engine's poses of dynamic bodies are copied back after each step.
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "server/physics/physics_world.h"

namespace tw::phys::detail {

std::atomic<uint64_t> g_engine_allocations{0};  // system allocations only

namespace {

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 tw_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The engine's collision margin sits inside a box's extents; a thin box gets
// a thinner margin so the margin never exceeds a fifth of its smallest extent.
constexpr float kBoxMargin_m = 0.04f;

// Our damping c takes velocity v to v exp(-c t); the engine's d takes it to
// v (1 - d)^t, so d = 1 - exp(-c).
float engine_damping(float c) { return 1.0f - std::exp(-c); }

}  // namespace

// Pairs are decided by our 64-bit category/mask filter, and only pairs with a
// dynamic body are worth a contact.
struct RigidPairFilter final : btOverlapFilterCallback {
    const World* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const Body& b0 = world->bodies[static_cast<size_t>(o0->getUserIndex())];
        const Body& b1 = world->bodies[static_cast<size_t>(o1->getUserIndex())];
        if (b0.type != BodyType::Dynamic && b1.type != BodyType::Dynamic) return false;
        const Filter& f0 = b0.shape.filter;
        const Filter& f1 = b1.shape.filter;
        return (f0.category & f1.mask) != 0 && (f1.category & f0.mask) != 0;
    }
};

namespace {

// The engine allocates and frees small blocks as bodies move between the
// sets of its broad phase. Blocks of up to 512 bytes are recycled through
// per-size free lists (under one mutex: worlds may step on several threads),
// so a warm world reaches the system allocator only for a new high-water
// mark. Every block is preceded by a 16-byte header: its size class (0 =
// unpooled) and, for an unpooled block, the pointer the system returned.
constexpr size_t kPoolStep = 16;
constexpr size_t kPoolClasses = 32;
constexpr size_t kBlockHeader = 16;
struct BlockHeader {
    size_t cls;
    void* raw;
};
static_assert(sizeof(BlockHeader) <= kBlockHeader);
struct FreeBlock {
    FreeBlock* next;
};
std::mutex g_pool_mutex;
FreeBlock* g_pool[kPoolClasses] = {};

void* engine_alloc(size_t size, int alignment) {
    const size_t align = alignment > 16 ? static_cast<size_t>(alignment) : 16;
    const size_t cls = (size + kPoolStep - 1) / kPoolStep;
    if (align == 16 && cls >= 1 && cls <= kPoolClasses) {
        {
            std::lock_guard<std::mutex> lock(g_pool_mutex);
            if (FreeBlock* b = g_pool[cls - 1]) {
                g_pool[cls - 1] = b->next;
                char* head = reinterpret_cast<char*>(b);  // the link overwrote the header
                *reinterpret_cast<BlockHeader*>(head) = {cls, head};
                return head + kBlockHeader;
            }
        }
        g_engine_allocations.fetch_add(1, std::memory_order_relaxed);
        char* raw = static_cast<char*>(std::malloc(kBlockHeader + cls * kPoolStep));
        if (raw == nullptr) return nullptr;
        *reinterpret_cast<BlockHeader*>(raw) = {cls, raw};
        return raw + kBlockHeader;
    }
    g_engine_allocations.fetch_add(1, std::memory_order_relaxed);
    char* raw = static_cast<char*>(std::malloc(size + align + kBlockHeader));
    if (raw == nullptr) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kBlockHeader + align - 1) & ~(uintptr_t{align} - 1);
    char* block = reinterpret_cast<char*>(at);
    *reinterpret_cast<BlockHeader*>(block - kBlockHeader) = {0, raw};
    return block;
}

void engine_free(void* block) {
    if (block == nullptr) return;
    char* head = static_cast<char*>(block) - kBlockHeader;
    const BlockHeader h = *reinterpret_cast<BlockHeader*>(head);
    if (h.cls == 0) {
        std::free(h.raw);
        return;
    }
    std::lock_guard<std::mutex> lock(g_pool_mutex);
    auto* b = reinterpret_cast<FreeBlock*>(head);
    b->next = g_pool[h.cls - 1];
    g_pool[h.cls - 1] = b;
}
std::once_flag g_allocator_once;

}  // namespace

struct EngineBody {
    std::unique_ptr<btBoxShape> box;
    std::unique_ptr<btCompoundShape> offset;  // dynamic bodies whose centre of mass is off the box centre
    std::unique_ptr<btRigidBody> rigid;
    bool in_world = false;
};

struct Dynamics {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    RigidPairFilter filter;
    // Engine records of removed bodies, kept for the next body: props come and
    // go every few seconds and a warm world must not allocate for them.
    std::vector<std::unique_ptr<EngineBody>> spare;
};


namespace {

// The engine places a dynamic body at its centre of mass.
btTransform engine_pose(const Body& b) {
    const Vec3 com = b.position + b.rotation.rotate(b.mass.center);
    return btTransform(btQuaternion(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w), bt(com));
}

// Both read the record's mirror of the engine's flag first, so a pass over
// hundreds of bodies that stay where they are never touches their engine
// records.
void add_to_world(World& w, Body& b) {
    if (b.in_engine_world) return;
    EngineBody& e = *b.engine;
    if (b.engine_pose_pending) {
        const btTransform t = engine_pose(b);
        e.rigid->setWorldTransform(t);
        e.rigid->setInterpolationWorldTransform(t);
        b.engine_pose_pending = false;
    }
    w.dynamics->world.addRigidBody(e.rigid.get(), 1, -1);  // the pair filter decides
    if (b.type == BodyType::Dynamic) {
        e.rigid->setGravity(bt(w.def.gravity * b.gravity_scale));
        e.rigid->activate(true);
    }
    e.in_world = true;
    b.in_engine_world = true;
}

void remove_from_world(World& w, Body& b) {
    if (!b.in_engine_world) return;
    EngineBody& e = *b.engine;
    w.dynamics->world.removeRigidBody(e.rigid.get());
    e.in_world = false;
    b.in_engine_world = false;
}

// Shape, mass and inertia of a dynamic body from its record.
void apply_mass(Body& b) {
    EngineBody& e = *b.engine;
    btCollisionShape* shape = e.box.get();
    if (b.mass.center == Vec3{}) {
        e.offset.reset();
    } else {
        if (!e.offset) e.offset = std::make_unique<btCompoundShape>(false, 1);
        while (e.offset->getNumChildShapes() > 0) e.offset->removeChildShapeByIndex(0);
        btTransform child;
        child.setIdentity();
        child.setOrigin(bt(-b.mass.center));
        e.offset->addChildShape(child, e.box.get());
        shape = e.offset.get();
    }
    e.rigid->setCollisionShape(shape);
    e.rigid->setMassProps(b.mass.mass, bt(b.mass.rotational_inertia));
    e.rigid->updateInertiaTensor();
}

void read_back(Body& b) {
    const btRigidBody& r = *b.engine->rigid;
    const btTransform& t = r.getWorldTransform();
    const btQuaternion q = t.getRotation();
    b.rotation = Quat{q.x(), q.y(), q.z(), q.w()};
    b.position = tw_vec(t.getOrigin()) - b.rotation.rotate(b.mass.center);
    b.linear_velocity = tw_vec(r.getLinearVelocity());
    b.angular_velocity = tw_vec(r.getAngularVelocity());
}

// One explicit step of a kinematic pose by its velocities.
void integrate_kinematic(Body& b, float h) {
    b.position += b.linear_velocity * h;
    const Vec3 w = b.angular_velocity * (0.5f * h);
    const Quat spin = quat_mul(Quat{w.x, w.y, w.z, 0.0f}, b.rotation);
    Quat q{b.rotation.x + spin.x, b.rotation.y + spin.y, b.rotation.z + spin.z, b.rotation.w + spin.w};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    b.rotation = len > 1e-6f ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : Quat{};
}

}  // namespace

void dynamics_create(World& w) {
    std::call_once(g_allocator_once, [] { btAlignedAllocSetCustomAligned(engine_alloc, engine_free); });
    w.dynamics = std::unique_ptr<Dynamics, void (*)(Dynamics*)>(new Dynamics(), [](Dynamics* d) { delete d; });
    w.dynamics->filter.world = &w;
    w.dynamics->spare.reserve(256);
    w.dynamics->world.getPairCache()->setOverlapFilterCallback(&w.dynamics->filter);
    w.dynamics->world.setGravity(bt(w.def.gravity));
    // Only active bodies get new bounds each step; every teleport refreshes
    // its body's bounds itself (dynamics_sync_pose).
    w.dynamics->world.setForceUpdateAllAabbs(false);
}

void dynamics_destroy(World& w) { w.dynamics.reset(); }

void dynamics_add_body(World& w, uint32_t slot) {
    Body& b = w.bodies[slot];
    if (!w.dynamics || !b.has_shape || b.engine != nullptr) return;
    EngineBody* e = nullptr;
    if (!w.dynamics->spare.empty()) {
        e = w.dynamics->spare.back().release();
        w.dynamics->spare.pop_back();
    } else {
        e = new EngineBody();
    }
    b.engine = e;
    b.engine_pose_pending = false;
    const Vec3 h = b.half_extents;
    e->box = std::make_unique<btBoxShape>(bt(h));
    const float smallest = std::fmin(h.x, std::fmin(h.y, h.z));
    e->box->setMargin(std::fmax(std::fmin(kBoxMargin_m, 0.2f * smallest), 0.001f));
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, e->box.get());
    info.m_startWorldTransform = engine_pose(b);
    info.m_friction = b.shape.friction;
    info.m_restitution = b.shape.restitution;
    e->rigid = std::make_unique<btRigidBody>(info);
    btRigidBody& r = *e->rigid;
    r.setUserIndex(static_cast<int>(slot));
    if (b.type == BodyType::Dynamic) {
        apply_mass(b);
        r.setDamping(engine_damping(b.linear_damping), engine_damping(b.angular_damping));
        r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        r.setLinearVelocity(bt(b.linear_velocity));
        r.setAngularVelocity(bt(b.angular_velocity));
    } else if (b.type == BodyType::Kinematic) {
        r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.setActivationState(DISABLE_DEACTIVATION);
    } else {
        r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    }
    if (b.enabled) add_to_world(w, b);
}

void dynamics_remove_body(World& w, uint32_t slot) {
    Body& b = w.bodies[slot];
    if (b.engine == nullptr) return;
    EngineBody* e = b.engine;
    b.engine = nullptr;
    b.in_engine_world = false;
    b.engine_pose_pending = false;
    if (!w.dynamics) {
        delete e;
        return;
    }
    if (e->in_world) {
        w.dynamics->world.removeRigidBody(e->rigid.get());
        e->in_world = false;
    }
    e->rigid.reset();
    e->offset.reset();
    e->box.reset();
    w.dynamics->spare.emplace_back(e);
}

void dynamics_set_enabled(World& w, uint32_t slot) {
    Body& b = w.bodies[slot];
    if (b.engine == nullptr) return;
    if (b.enabled) add_to_world(w, b);
    else remove_from_world(w, b);
}

void dynamics_set_present(World& w, uint32_t slot, bool present) {
    Body& b = w.bodies[slot];
    if (b.engine == nullptr) return;
    if (present && b.enabled) add_to_world(w, b);
    else remove_from_world(w, b);
}

void dynamics_sync_pose(World& w, uint32_t slot) {
    Body& b = w.bodies[slot];
    if (b.engine == nullptr) return;
    // A kinematic body out of the engine's world has its pose written when
    // it rejoins (add_to_world): nothing in the engine reads it before then,
    // and hundreds of bone boxes move every tick while only the few near a
    // loose body are in the world. Read from the body, so a moved bone does
    // not touch its engine record at all.
    if (!b.in_engine_world && b.type == BodyType::Kinematic) {
        b.engine_pose_pending = true;
        return;
    }
    btRigidBody& r = *b.engine->rigid;
    const btTransform t = engine_pose(b);
    r.setWorldTransform(t);
    r.setInterpolationWorldTransform(t);  // a teleport: no velocity from the jump
    if (b.engine->in_world) {
        w.dynamics->world.updateSingleAabb(&r);
        if (b.type == BodyType::Dynamic) r.activate(true);
    }
}

void dynamics_sync_velocity(World& w, uint32_t slot) {
    (void)w;
    Body& b = w.bodies[slot];
    if (b.engine == nullptr || b.type != BodyType::Dynamic) return;
    btRigidBody& r = *b.engine->rigid;
    r.setLinearVelocity(bt(b.linear_velocity));
    r.setAngularVelocity(bt(b.angular_velocity));
    r.activate(true);
}

void dynamics_sync_mass(World& w, uint32_t slot) {
    Body& b = w.bodies[slot];
    if (b.engine == nullptr || b.type != BodyType::Dynamic) return;
    // The engine wants a body out of the world while its shape changes.
    const bool was_in = b.engine->in_world;
    remove_from_world(w, b);
    apply_mass(b);
    const btTransform t = engine_pose(b);
    b.engine->rigid->setWorldTransform(t);
    b.engine->rigid->setInterpolationWorldTransform(t);
    if (was_in) add_to_world(w, b);
}

void dynamics_wake(World& w, uint32_t slot) {
    (void)w;
    Body& b = w.bodies[slot];
    if (b.engine != nullptr && b.engine->in_world) b.engine->rigid->activate(true);
}

namespace {

// Kinematic motion of one engine sub-step, run by the engine before each of
// its sub-steps: our velocities move the pose, and the engine's contacts see
// the body's own velocity (it would read none off a pose set this late).
// Only the enabled kinematic bodies with a velocity move, and that set is
// sorted out once per step (World::step_kinematic_moving).
void before_substep(btDynamicsWorld* engine, btScalar h) {
    World& w = *static_cast<World*>(engine->getWorldUserInfo());
    ++w.engine_substeps;
    for (uint32_t slot : w.step_kinematic_moving) {
        Body& b = w.bodies[slot];
        integrate_kinematic(b, h);
        if (b.engine == nullptr) continue;
        btRigidBody& r = *b.engine->rigid;
        const btTransform t = engine_pose(b);
        r.setWorldTransform(t);
        r.setInterpolationWorldTransform(t);
        r.setLinearVelocity(bt(b.linear_velocity));
        r.setAngularVelocity(bt(b.angular_velocity));
    }
}

void apply_forces(World& w) {
    for (uint32_t slot : w.step_dynamic) {
        Body& b = w.bodies[slot];
        if (!b.in_engine_world) continue;
        if (b.force != Vec3{}) b.engine->rigid->applyCentralForce(bt(b.force));
        if (b.torque != Vec3{}) b.engine->rigid->applyTorque(bt(b.torque));
    }
}

}  // namespace

void dynamics_contacts(const World& w, int& pairs, int& points) {
    pairs = points = 0;
    if (!w.dynamics) return;
    btDispatcher& d = w.dynamics->dispatcher;
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        const int n = d.getManifoldByIndexInternal(i)->getNumContacts();
        pairs += n > 0 ? 1 : 0;
        points += n;
    }
}

void dynamics_step(World& w, float dt, int sub_steps) {
    if (!w.dynamics) return;
    btDiscreteDynamicsWorld& engine = w.dynamics->world;
    engine.setInternalTickCallback(before_substep, &w, true);
    const float h = dt / static_cast<float>(sub_steps);
    if ((sub_steps & (sub_steps - 1)) == 0) {
        // A power of two divides dt exactly, so the engine's own fixed
        // stepping takes exactly sub_steps steps of h and leaves no remainder
        // behind; the forces act over all of them and are cleared at the end.
        apply_forces(w);
        engine.stepSimulation(dt, sub_steps, h);
    } else {
        // Otherwise one engine call per sub-step; each call clears the forces.
        for (int step = 0; step < sub_steps; ++step) {
            apply_forces(w);
            engine.stepSimulation(h, 0, h);
        }
    }
    // Only dynamic bodies take forces (the layer refuses them on others).
    for (uint32_t slot : w.step_dynamic) {
        Body& b = w.bodies[slot];
        if (b.in_engine_world) read_back(b);
        b.force = {};
        b.torque = {};
    }
}

}  // namespace tw::phys::detail
