#include "server/physics/physics.h"
#include "server/physics/support/engine_counters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "shared/collision/mover_geometry.h"
#include "server/physics/physics_world.h"
#include "server/physics/support/body_records.h"

// Counts every allocation of the program, so a test can check that a warm
// world steps and answers queries without allocating.
namespace {
std::atomic<uint64_t> g_news{0};
}
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using tw::Quat;
using tw::Vec3;
using namespace tw::phys;

struct WorldGuard {
    WorldId id = create_world(default_world_def());
    ~WorldGuard() { destroy_world(id); }
};

BodyId add_box(WorldId w, BodyType type, Vec3 pos, Vec3 half, uint64_t category = 1, uint64_t mask = 13,
               Quat rot = {}, const void* user = nullptr) {
    BodyDef bd = default_body_def();
    bd.type = type;
    bd.position = pos;
    bd.rotation = rot;
    const BodyId b = create_body(w, bd);
    ShapeDef sd = default_shape_def();
    sd.filter.category = category;
    sd.filter.mask = mask;
    sd.user_data = user;
    create_hull_shape(b, sd, make_box_hull(half.x, half.y, half.z));
    return b;
}

QueryFilter mover_filter() {
    QueryFilter f = default_query_filter();
    f.category = 8;
    f.mask = 1;
    return f;
}

const Capsule kMover{{0, 0.36f, 0}, {0, 1.52f, 0}, 0.34f};

// ---- handles ----

TEST(PhysicsHandles, StaleIdsAnswerInvalidAndReadZeros) {
    WorldId w = create_world(default_world_def());
    ASSERT_TRUE(world_is_valid(w));
    const BodyId a = add_box(w, BodyType::Dynamic, {1, 2, 3}, {0.5f, 0.5f, 0.5f});
    const ShapeId sa{a.index1, a.world1, a.generation};
    ASSERT_TRUE(body_is_valid(a));
    ASSERT_TRUE(shape_is_valid_for_test(sa));
    EXPECT_EQ(world_body_count(w), 1);
    destroy_body(a);
    EXPECT_FALSE(body_is_valid(a));
    EXPECT_FALSE(shape_is_valid_for_test(sa));
    EXPECT_EQ(world_body_count(w), 0);
    // The slot is reused under a new generation; the old id stays dead.
    const BodyId b = add_box(w, BodyType::Dynamic, {4, 5, 6}, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(b.index1, a.index1);
    EXPECT_NE(b.generation, a.generation);
    EXPECT_FALSE(body_is_valid(a));
    EXPECT_EQ(body_get_position(a), Vec3{});
    body_set_transform(a, {9, 9, 9}, {});
    destroy_body(a);  // no-op on the stale id
    EXPECT_TRUE(body_is_valid(b));
    EXPECT_EQ(body_get_position(b), (Vec3{4, 5, 6}));

    destroy_world(w);
    EXPECT_FALSE(world_is_valid(w));
    EXPECT_FALSE(body_is_valid(b));
    EXPECT_EQ(body_get_position(b), Vec3{});
    EXPECT_EQ(body_get_user_data(b), 0u);
    EXPECT_EQ(world_body_count(w), 0);
    // A new world in the same slot does not revive the old handles.
    WorldId w2 = create_world(default_world_def());
    EXPECT_EQ(w2.index1, w.index1);
    EXPECT_NE(w2.generation, w.generation);
    const BodyId c = create_body(w2, default_body_def());
    EXPECT_TRUE(body_is_valid(c));
    EXPECT_FALSE(body_is_valid(b));
    EXPECT_FALSE(world_is_valid(w));
    destroy_world(w2);
    EXPECT_FALSE(body_is_valid(BodyId{}));
    EXPECT_FALSE(world_is_valid(WorldId{}));
}

TEST(PhysicsHandles, UserDataAndFiltersComeBackUnchanged) {
    WorldGuard g;
    static const int meta = 7;
    const BodyId b = add_box(g.id, BodyType::Static, {}, {1, 1, 1}, 0x8000000000000001ull, 0xF0F0F0F0F0F0F0F0ull, {},
                             &meta);
    const ShapeId s{b.index1, b.world1, b.generation};
    set_user_data_for_test(b, (3ull << 4) | 5ull | 0x8000ull);
    EXPECT_EQ(body_get_user_data(b), (3ull << 4) | 5ull | 0x8000ull);
    EXPECT_EQ(shape_get_user_data(s), &meta);
    EXPECT_EQ(shape_get_filter(s).category, 0x8000000000000001ull);
    EXPECT_EQ(shape_get_filter(s).mask, 0xF0F0F0F0F0F0F0F0ull);
    EXPECT_EQ(shape_get_body(s), b);
    // The callback sees the same pointer.
    struct Ctx { const void* seen = nullptr; } ctx;
    QueryFilter f = default_query_filter();
    f.category = 0x10;
    f.mask = 1;
    world_cast_ray(g.id, {0, 5, 0}, {0, -10, 0}, f,
                   [](ShapeId shape, Vec3, Vec3, float, void* c) {
                       static_cast<Ctx*>(c)->seen = shape_get_user_data(shape);
                       return 1.0f;
                   },
                   &ctx);
    EXPECT_EQ(ctx.seen, &meta);
}

// ---- queries through the world ----

struct RayLog {
    std::vector<ShapeId> shapes;
    std::vector<float> fractions;
    float answer = 1.0f;
};

float log_ray(ShapeId s, Vec3, Vec3, float fraction, void* c) {
    auto* log = static_cast<RayLog*>(c);
    log->shapes.push_back(s);
    log->fractions.push_back(fraction);
    return log->answer;
}

TEST(PhysicsQueries, MoverFilterSeesOnlyStaticWorld) {
    WorldGuard g;
    // Four boxes stacked along a ray: static world, bone, prop, and a static
    // box whose mask leaves out the queries.
    const BodyId world_box = add_box(g.id, BodyType::Static, {0, 0, -2}, {1, 1, 0.1f}, 1, 13);
    add_box(g.id, BodyType::Kinematic, {0, 0, -4}, {1, 1, 0.1f}, 2, 12);
    add_box(g.id, BodyType::Dynamic, {0, 0, -6}, {1, 1, 0.1f}, 4, 7);
    add_box(g.id, BodyType::Static, {0, 0, -8}, {1, 1, 0.1f}, 1, 5);
    RayLog log;
    world_cast_ray(g.id, {0, 0, 0}, {0, 0, -10}, mover_filter(), log_ray, &log);
    ASSERT_EQ(log.shapes.size(), 1u);
    EXPECT_EQ(shape_get_body(log.shapes[0]), world_box);
    EXPECT_NEAR(log.fractions[0], 0.19f, 1e-5f);
    // The blade filter (mask 3) also sees the bone.
    QueryFilter blade = mover_filter();
    blade.mask = 3;
    RayLog all;
    world_cast_ray(g.id, {0, 0, 0}, {0, 0, -10}, blade, log_ray, &all);
    EXPECT_EQ(all.shapes.size(), 2u);
}

TEST(PhysicsQueries, RayCallbackAnswers) {
    WorldGuard g;
    for (int i = 1; i <= 4; ++i) add_box(g.id, BodyType::Static, {0, 0, -2.0f * i}, {1, 1, 0.1f});
    struct Case { const char* name; float answer; size_t calls; };
    for (const Case& c : std::initializer_list<Case>{
             {"-1 ignores every shape", -1.0f, 4},
             {"1 goes on unclipped", 1.0f, 4},
             {"0 stops at the first", 0.0f, 1},
         }) {
        RayLog log;
        log.answer = c.answer;
        world_cast_ray(g.id, {0, 0, 0}, {0, 0, -10}, mover_filter(), log_ray, &log);
        EXPECT_EQ(log.shapes.size(), c.calls) << c.name;
    }
    // Clipping at the reported fraction: no later shape beyond the nearest hit.
    struct Clip {
        float best = 2.0f;
        int calls = 0;
    } clip;
    world_cast_ray(g.id, {0, 0, 0}, {0, 0, -10}, mover_filter(),
                   [](ShapeId, Vec3, Vec3, float fraction, void* c) {
                       auto* k = static_cast<Clip*>(c);
                       ++k->calls;
                       EXPECT_LE(fraction, k->best);
                       k->best = std::fmin(k->best, fraction);
                       return fraction;
                   },
                   &clip);
    EXPECT_NEAR(clip.best, 0.19f, 1e-5f);
    EXPECT_LE(clip.calls, 4);
}

TEST(PhysicsQueries, CastMoverAgainstWorld) {
    WorldGuard g;
    add_box(g.id, BodyType::Static, {0, -0.5f, 0}, {20, 0.5f, 20});                    // floor, top y = 0
    static const int low_marker = 1;
    add_box(g.id, BodyType::Static, {3, 0.2f, 0}, {0.5f, 0.2f, 2}, 1, 13, {}, &low_marker);  // kerb
    add_box(g.id, BodyType::Static, {6, 1.5f, 0}, {0.5f, 1.5f, 5});                     // wall face x = 5.5
    add_box(g.id, BodyType::Kinematic, {1.5f, 1, 0}, {0.2f, 1, 0.2f}, 2, 12);          // a bone in the way
    const Vec3 standing{0, 0, 0};  // feet on the floor, capsule bottom 0.02 above it
    auto skip_marked = [](ShapeId s, void*) { return shape_get_user_data(s) == nullptr; };
    struct Case { const char* name; Vec3 origin, d; bool skip_kerb; float want; };
    const float s = kMoverCastSlop_m;
    for (const Case& c : std::initializer_list<Case>{
             {"free walk", standing, {0.2f, 0, 0.1f}, false, 1.0f},
             {"into the kerb", {2, 0, 0}, {0.5f, 0, 0}, false, (0.5f - 0.34f - s) / 0.5f},
             {"kerb skipped by the filter, wall stops", {4.5f, 0, 0}, {1, 0, 0}, true, (1.0f - 0.34f - s) / 1.0f},
             {"fall onto the floor", {0, 1, 0}, {0, -2, 0}, false, (1.0f + 0.02f - s) / 2.0f},
             {"nothing moves on a NaN translation", standing, {NAN, 0, 0}, false, 0.0f},
             {"zero translation is free", standing, {}, false, 1.0f},
         }) {
        const float f = world_cast_mover(g.id, kMover, mover_filter(), c.skip_kerb ? +skip_marked : nullptr, nullptr,
                                         c.origin, c.d);
        EXPECT_NEAR(f, c.want, 1e-4f) << c.name;
    }
    EXPECT_EQ(world_cast_mover(WorldId{}, kMover, mover_filter(), nullptr, nullptr, standing, {1, 0, 0}), 1.0f);
}

struct Planes {
    int count = 0;
    CollisionPlane planes[32];
};

bool keep_planes(ShapeId, const PlaneResult* results, int n, void* c) {
    auto* p = static_cast<Planes*>(c);
    for (int i = 0; i < n && p->count < 32; ++i) {
        p->planes[p->count].plane = results[i].plane;
        p->planes[p->count].push_limit = 1e6f;
        p->planes[p->count].clip_velocity = true;
        ++p->count;
    }
    return true;
}

TEST(PhysicsQueries, CollideSolveAndClipInACorner) {
    WorldGuard g;
    add_box(g.id, BodyType::Static, {0, -0.5f, 0}, {20, 0.5f, 20});  // floor
    add_box(g.id, BodyType::Static, {1.5f, 2, 0}, {0.5f, 2, 20});    // wall face x = 1
    add_box(g.id, BodyType::Kinematic, {0, 1, 0}, {0.3f, 1, 0.3f}, 2, 12);  // bone: not seen
    Planes p;
    const Vec3 origin{0.7f, -0.05f, 0};  // 3 cm into the floor, 4 cm into the wall
    world_collide_mover(g.id, kMover, mover_filter(), keep_planes, &p, origin);
    ASSERT_EQ(p.count, 2);
    const PlaneSolverResult r = solve_planes({}, p.planes, p.count);
    // Out of both, to the 5 mm slop.
    EXPECT_NEAR(r.translation.x, -0.045f, 1e-5f);
    EXPECT_NEAR(r.translation.y, 0.035f, 1e-5f);
    EXPECT_NEAR(r.translation.z, 0.0f, 1e-6f);
    const Vec3 v = clip_vector({3, -2, 1}, p.planes, p.count);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 1.0f, 1e-6f);
    // After the push the capsule rests at the slop: a second collide still
    // sees both shapes (they are inside the skin) and asks no further push.
    Planes again;
    world_collide_mover(g.id, kMover, mover_filter(), keep_planes, &again, origin + r.translation);
    EXPECT_EQ(again.count, 2);
    for (int i = 0; i < again.count; ++i) EXPECT_LE(again.planes[i].plane.offset, 1e-5f);
    // A non-finite origin gives no planes.
    Planes none;
    world_collide_mover(g.id, kMover, mover_filter(), keep_planes, &none, {NAN, 0, 0});
    EXPECT_EQ(none.count, 0);
}

TEST(PhysicsQueries, DisabledBodiesAndMovedBodies) {
    WorldGuard g;
    const BodyId wall = add_box(g.id, BodyType::Static, {0, 0, -2}, {1, 1, 0.1f});
    RayLog log;
    auto hits = [&]() {
        log = RayLog{};
        world_cast_ray(g.id, {0, 0, 0}, {0, 0, -10}, mover_filter(), log_ray, &log);
        return log.shapes.size();
    };
    EXPECT_EQ(hits(), 1u);
    body_disable(wall);
    EXPECT_FALSE(body_is_enabled(wall));
    EXPECT_EQ(hits(), 0u);
    body_enable(wall);
    EXPECT_EQ(hits(), 1u);
    body_set_transform(wall, {0, 0, -5}, {});
    ASSERT_EQ(hits(), 1u);
    EXPECT_NEAR(log.fractions[0], 0.49f, 1e-5f);
    // A moving body refits in place and is seen at its new pose.
    QueryFilter bones = mover_filter();
    bones.mask = 2;
    const BodyId bone = add_box(g.id, BodyType::Kinematic, {0, 0, -3}, {0.2f, 0.2f, 0.2f}, 2, 12);
    RayLog before;
    world_cast_ray(g.id, {0, 0, 0}, {0, 0, -10}, bones, log_ray, &before);
    ASSERT_EQ(before.shapes.size(), 1u);
    body_set_transform(bone, {5, 0, -3}, {});
    RayLog old_place;
    world_cast_ray(g.id, {0, 0, 0}, {0, 0, -10}, bones, log_ray, &old_place);
    EXPECT_EQ(old_place.shapes.size(), 0u);
    RayLog new_place;
    world_cast_ray(g.id, {5, 0, 0}, {0, 0, -10}, bones, log_ray, &new_place);
    EXPECT_EQ(new_place.shapes.size(), 1u);
}

// ---- a random world against brute force, from many threads ----

struct RandomWorld {
    WorldId id = create_world(default_world_def());
    struct Entry { ShapeId shape; OrientedBox box; uint64_t category, mask; };
    std::vector<Entry> entries;
    uint32_t seed = 12345u;

    float uniform(float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (static_cast<float>(seed >> 8) / 16777216.0f);
    }
    Vec3 point(float span, float y0, float y1) { return {uniform(-span, span), uniform(y0, y1), uniform(-span, span)}; }
    Quat turn() {
        return tw::Quat::from_axis_angle(Vec3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}, uniform(-3.1f, 3.1f));
    }
    void add(BodyType type, uint64_t category, uint64_t mask) {
        const Vec3 pos = point(20, -1, 4);
        const Vec3 half{uniform(0.05f, 2), uniform(0.05f, 1.5f), uniform(0.05f, 2)};
        const Quat rot = uniform(0, 1) < 0.5f ? Quat{} : turn();
        const BodyId b = add_box(id, type, pos, half, category, mask, rot);
        entries.push_back({{b.index1, b.world1, b.generation},
                           make_oriented_box(body_get_position(b), body_get_rotation(b), half), category, mask});
    }
    ~RandomWorld() { destroy_world(id); }
};

struct Query {
    Vec3 origin, d;
    QueryFilter filter;
};

struct Answer {
    float cast = 1.0f;
    std::vector<uint32_t> ray_hits;      // body slots, sorted
    std::vector<uint32_t> touching;      // body slots, sorted
    bool operator==(const Answer&) const = default;
};

bool sees(const RandomWorld::Entry& e, const QueryFilter& f) {
    return (e.category & f.mask) != 0 && (f.category & e.mask) != 0;
}

Answer brute_force(const RandomWorld& rw, const Query& q) {
    Answer a;
    const Vec3 c1 = q.origin + kMover.center1;
    const Vec3 c2 = q.origin + kMover.center2;
    for (const auto& e : rw.entries) {
        if (!sees(e, q.filter)) continue;
        const float t = sweep_capsule_box(e.box, c1, c2, kMover.radius, q.d, 1.0f);
        if (t >= 0.0f) a.cast = std::min(a.cast, t);
        float ft = 0;
        Vec3 n{};
        if (ray_box(e.box, q.origin, q.d * 8.0f, 1.0f, ft, n)) a.ray_hits.push_back(e.shape.index1);
        float off = 0;
        Vec3 p{};
        if (capsule_box_plane(e.box, c1, c2, kMover.radius, n, off, p)) a.touching.push_back(e.shape.index1);
    }
    std::sort(a.ray_hits.begin(), a.ray_hits.end());
    std::sort(a.touching.begin(), a.touching.end());
    return a;
}

Answer through_world(WorldId w, const Query& q) {
    Answer a;
    a.cast = world_cast_mover(w, kMover, q.filter, nullptr, nullptr, q.origin, q.d);
    world_cast_ray(w, q.origin, q.d * 8.0f, q.filter,
                   [](ShapeId s, Vec3, Vec3, float, void* c) {
                       static_cast<std::vector<uint32_t>*>(c)->push_back(s.index1);
                       return 1.0f;
                   },
                   &a.ray_hits);
    world_collide_mover(w, kMover, q.filter,
                        [](ShapeId s, const PlaneResult*, int, void* c) {
                            static_cast<std::vector<uint32_t>*>(c)->push_back(s.index1);
                            return true;
                        },
                        &a.touching, q.origin);
    std::sort(a.ray_hits.begin(), a.ray_hits.end());
    std::sort(a.touching.begin(), a.touching.end());
    return a;
}

std::vector<Query> random_queries(RandomWorld& rw, int n) {
    std::vector<Query> qs;
    for (int i = 0; i < n; ++i) {
        Query q;
        q.origin = rw.point(21, -1.5f, 3);
        q.d = Vec3{rw.uniform(-0.4f, 0.4f), rw.uniform(-0.4f, 0.4f), rw.uniform(-0.4f, 0.4f)};
        q.filter = mover_filter();
        if (i % 3 == 1) q.filter.mask = 3;
        if (i % 3 == 2) q.filter.mask = 2;
        qs.push_back(q);
    }
    return qs;
}

TEST(PhysicsQueries, BroadPhaseMatchesBruteForce) {
    RandomWorld rw;
    for (int i = 0; i < 600; ++i) rw.add(BodyType::Static, 1, 13);
    for (int i = 0; i < 300; ++i) rw.add(BodyType::Kinematic, 2, 12);
    int hits = 0;
    for (const Query& q : random_queries(rw, 3000)) {
        const Answer want = brute_force(rw, q);
        ASSERT_EQ(through_world(rw.id, q), want);
        hits += want.cast < 1.0f;
    }
    EXPECT_GT(hits, 100);  // the sample does reach the boxes
}

// A world made in a slot that an earlier world used answers its queries in the
// same order as one made in a fresh slot: the moving tree is rebuilt on the
// new world's own schedule, not on the count the old world left behind.
TEST(PhysicsQueries, QueryOrderDoesNotDependOnWhatTheSlotHeld) {
    const WorldId old = create_world(default_world_def());
    for (int i = 0; i < 17; ++i) world_step(old, 1.0f / 60.0f, 1);
    destroy_world(old);
    struct Scatter {
        WorldId id;
        std::vector<BodyId> bones;
        uint32_t seed = 99u;
        float uniform(float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * (static_cast<float>(seed >> 8) / 16777216.0f);
        }
        void teleport_all() {
            for (BodyId b : bones) body_set_transform(b, {uniform(-3, 3), uniform(-3, 3), uniform(-40, 0)}, {});
        }
    };
    Scatter reused{create_world(default_world_def()), {}};
    Scatter fresh{create_world(default_world_def()), {}};
    ASSERT_EQ(reused.id.index1, old.index1) << "the first free slot is taken again";
    for (Scatter* s : {&reused, &fresh}) {
        for (int i = 0; i < 120; ++i) s->bones.push_back(add_box(s->id, BodyType::Kinematic, {}, {0.6f, 0.6f, 0.6f}, 2, 12));
    }
    QueryFilter bones = mover_filter();
    bones.mask = 2;
    auto order = [&](WorldId w) {
        std::vector<uint32_t> slots;
        world_cast_ray(w, {0, 0, 1}, {0, 0, -45}, bones,
                       [](ShapeId s, Vec3, Vec3, float, void* c) {
                           static_cast<std::vector<uint32_t>*>(c)->push_back(s.index1);
                           return 1.0f;
                       },
                       &slots);
        return slots;
    };
    for (int step = 0; step < 40; ++step) {
        reused.teleport_all();
        fresh.teleport_all();
        world_step(reused.id, 1.0f / 60.0f, 1);
        world_step(fresh.id, 1.0f / 60.0f, 1);
        const std::vector<uint32_t> a = order(reused.id);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a, order(fresh.id)) << "step " << step;
    }
    destroy_world(reused.id);
    destroy_world(fresh.id);
}

TEST(PhysicsQueries, EightThreadsQueryOneWorld) {
    RandomWorld rw;
    for (int i = 0; i < 400; ++i) rw.add(BodyType::Static, 1, 13);
    for (int i = 0; i < 200; ++i) rw.add(BodyType::Kinematic, 2, 12);
    world_step(rw.id, 0.016666668f, 4);
    const std::vector<Query> qs = random_queries(rw, 600);
    std::vector<Answer> want;
    for (const Query& q : qs) want.push_back(brute_force(rw, q));
    // One more box of each kind leaves both trees to be built by whichever
    // query comes first.
    rw.add(BodyType::Static, 1, 13);
    rw.add(BodyType::Kinematic, 2, 12);
    for (size_t i = 0; i < qs.size(); ++i) want[i] = brute_force(rw, qs[i]);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < qs.size(); ++k) {
                const size_t i = (k + static_cast<size_t>(t) * 71u) % qs.size();
                if (!(through_world(rw.id, qs[i]) == want[i])) mismatches.fetch_add(1);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(PhysicsQueries, WarmWorldStepsAndQueriesWithoutAllocating) {
    RandomWorld rw;
    for (int i = 0; i < 300; ++i) rw.add(BodyType::Static, 1, 13);
    for (int i = 0; i < 100; ++i) rw.add(BodyType::Kinematic, 2, 12);
    for (int i = 0; i < 10; ++i) {
        const BodyId prop = add_box(rw.id, BodyType::Dynamic, rw.point(10, 6, 9), {0.2f, 0.2f, 0.2f}, 4, 7);
        body_set_linear_velocity(prop, {1, 0, 0});
    }
    const std::vector<Query> qs = random_queries(rw, 200);
    Planes planes;
    RayLog sink;
    int ticks = 0;
    auto tick = [&]() {
        // Bones sway by teleport (5 cm each tick, enough to leave the engine's
        // fattened bounds), then the step, then the queries of a tick.
        const float sway = (ticks++ & 1) != 0 ? 0.05f : -0.05f;
        for (const auto& e : rw.entries) {
            if (e.category != 2) continue;
            const BodyId b{e.shape.index1, e.shape.world1, e.shape.generation};
            body_set_transform(b, body_get_position(b) + Vec3{sway, 0, 0}, body_get_rotation(b));
        }
        world_step(rw.id, 0.016666668f, 4);
        for (const Query& q : qs) {
            world_cast_mover(rw.id, kMover, q.filter, nullptr, nullptr, q.origin, q.d);
            world_cast_ray(rw.id, q.origin, q.d * 8.0f, q.filter, [](ShapeId, Vec3, Vec3, float, void*) { return 1.0f; },
                           nullptr);
            planes.count = 0;
            world_collide_mover(rw.id, kMover, q.filter, keep_planes, &planes, q.origin);
            solve_planes({}, planes.planes, planes.count);
            clip_vector({1, -1, 0}, planes.planes, planes.count);
        }
    };
    // Props fall, settle and slide into their contacts; the engine's pools
    // reach their high-water marks.
    for (int i = 0; i < 240; ++i) tick();
    const uint64_t news = g_news.load();
    const uint64_t engine = detail::engine_allocations_for_test();
    for (int i = 0; i < 60; ++i) tick();
    EXPECT_EQ(g_news.load() - news, 0u);
    EXPECT_EQ(detail::engine_allocations_for_test() - engine, 0u);
    (void)sink;
}

}  // namespace

namespace {

// Input that is not finite never lands in a record or reaches the engine.
TEST(PhysicsHandles, NonFiniteInputIsRefused) {
    WorldGuard g;
    BodyDef bd = default_body_def();
    bd.type = BodyType::Dynamic;
    bd.position = {NAN, 1, 2};
    bd.rotation = {0, 0, 0, 0};
    bd.linear_velocity = {INFINITY, 0, 0};
    bd.linear_damping = NAN;
    const BodyId b = create_body(g.id, bd);
    ASSERT_TRUE(body_is_valid(b));
    EXPECT_EQ(body_get_position(b), Vec3{});
    EXPECT_EQ(body_get_rotation(b), Quat{});
    EXPECT_EQ(body_get_linear_velocity(b), Vec3{});
    EXPECT_FALSE(shape_is_valid_for_test(create_hull_shape(b, default_shape_def(), make_box_hull(NAN, 1, 1))));
    ASSERT_TRUE(shape_is_valid_for_test(create_hull_shape(b, default_shape_def(), make_box_hull(0.5f, 0.5f, 0.5f))));
    body_set_transform(b, {1, NAN, 0}, {});
    body_set_linear_velocity(b, {0, NAN, 0});
    body_apply_force(b, {INFINITY, 0, 0}, {}, true);
    body_apply_torque(b, {0, NAN, 0}, true);
    MassData md;
    md.mass = NAN;
    body_set_mass_data(b, md);
    world_step(g.id, NAN, 4);
    world_step(g.id, 0.016666668f, 4);
    const Vec3 p = body_get_position(b);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_LT(p.y, 0.0f);  // it fell under gravity and nothing else
    EXPECT_GT(mass_data_for_test(b).mass, 0.0f);
}

// ---- batched poses ----

// One region's scene in its own world: a floor, three combatants of four
// kinematic bones, props dropped among and onto them, a static post and a
// prop that are re-posed as well, a bone with no box.
struct BatchScene {
    WorldId id = create_world(default_world_def());
    std::vector<BodyId> bones, props, posed;
    BatchScene() {
        add_box(id, BodyType::Static, {0, -0.5f, 0}, {12, 0.5f, 12});
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 4; ++k) {
                const Vec3 at{2.5f * static_cast<float>(c), 0.3f + 0.35f * static_cast<float>(k), 0};
                bones.push_back(add_box(id, BodyType::Kinematic, at, {0.25f, 0.12f, 0.2f}, 2, 12));
            }
        }
        for (int p = 0; p < 4; ++p) {
            const Vec3 at{2.5f * static_cast<float>(p % 3) + 0.1f, 2.2f + 0.6f * static_cast<float>(p), 0.05f};
            props.push_back(add_box(id, BodyType::Dynamic, at, {0.15f, 0.1f, 0.15f}, 4, 7));
        }
        props.push_back(add_box(id, BodyType::Dynamic, {-6, 0.1f, 0}, {0.2f, 0.1f, 0.2f}, 4, 7));  // re-posed below
        posed = bones;
        BodyDef bd = default_body_def();
        bd.type = BodyType::Kinematic;
        posed.push_back(create_body(id, bd));                                                      // no box
        posed.push_back(add_box(id, BodyType::Static, {-3, 0.5f, 3}, {0.2f, 0.5f, 0.2f}));        // a post
        posed.push_back(props.back());
        posed.push_back(bones[5]);                                                                 // named twice
        posed.push_back(BodyId{9999, bones[0].world1, 1});                                         // stale
        body_disable(bones[7]);
    }
    ~BatchScene() { destroy_world(id); }
};

// The scene's poses at tick t: the bones sway and turn (a quaternion that is
// not unit length, one of zero length), the second listing of bone 5 and one
// position are not finite on some ticks, the post and the prop jump.
std::vector<tw::Transform> batch_poses(const BatchScene& s, int t) {
    std::vector<tw::Transform> out;
    const float ft = static_cast<float>(t);
    for (size_t i = 0; i < s.posed.size(); ++i) {
        const float fi = static_cast<float>(i);
        tw::Transform x;
        x.pos = {2.5f * static_cast<float>(i / 4) + 0.3f * std::sin(0.11f * ft + fi), 0.3f + 0.35f * static_cast<float>(i % 4),
                 0.2f * std::cos(0.07f * ft * fi)};
        x.rot = Quat{0.1f * std::sin(0.05f * ft + fi), 0.3f * fi, 0.02f * ft, 1.0f + 0.5f * fi};
        out.push_back(x);
    }
    out[2].rot = Quat{0, 0, 0, 0};
    out[13].pos = {-3, 0.5f + 0.01f * ft, 3};                         // the post
    out[14].pos = {-6, 0.1f + (t % 20 == 0 ? 1.0f : 0.0f), 0};       // the prop
    if (t % 7 == 3) out[15].pos.x = NAN;
    if (t % 11 == 5) out[4].pos.y = INFINITY;
    return out;
}

bool same_bits_of(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// A ray's hits as (body slot, fraction bits), sorted: hits come in no
// particular order, and the two worlds may sit in world slots whose trees
// were last rebuilt at different steps.
std::vector<std::pair<uint32_t, uint32_t>> batch_hits(const RayLog& log) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t k = 0; k < log.shapes.size(); ++k) {
        uint32_t bits = 0;
        std::memcpy(&bits, &log.fractions[k], sizeof bits);
        out.emplace_back(log.shapes[k].index1, bits);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One call for a run of bodies leaves every record, query and engine input
// exactly as one call per body: both worlds step alike, bit for bit, with
// props resting on bones, bones in and out of the engine's world, a body
// listed twice, a stale handle, refused positions and disabled bones.
TEST(PhysicsBatch, PosesInOneCallMatchOneCallEach) {
    BatchScene one, each;
    size_t ray_hits = 0;
    for (int t = 0; t < 150; ++t) {
        const std::vector<tw::Transform> poses = batch_poses(one, t);
        body_set_transforms(one.posed.data(), poses.data(), static_cast<int>(poses.size()));
        for (size_t i = 0; i < poses.size(); ++i) body_set_transform(each.posed[i], poses[i].pos, poses[i].rot);
        if (t == 60) {
            body_enable(one.bones[7]);
            body_enable(each.bones[7]);
        }
        // Rays across the bones before the step: the broad phase must see
        // every new pose.
        for (int r = 0; r < 6; ++r) {
            QueryFilter f = mover_filter();
            f.mask = 3;
            const Vec3 from{-1.0f + 0.1f * static_cast<float>(t % 10), 0.2f + 0.25f * static_cast<float>(r), -2};
            RayLog a, b;
            world_cast_ray(one.id, from, {2, 0, 4}, f, log_ray, &a);
            world_cast_ray(each.id, from, {2, 0, 4}, f, log_ray, &b);
            ASSERT_EQ(batch_hits(a), batch_hits(b)) << "tick " << t << " ray " << r;
            ray_hits += a.shapes.size();
        }
        world_step(one.id, 0.016666668f, 4);
        world_step(each.id, 0.016666668f, 4);
        for (size_t i = 0; i < one.props.size(); ++i) {
            const tw::Transform a = body_get_transform(one.props[i]);
            const tw::Transform b = body_get_transform(each.props[i]);
            const Vec3 va = body_get_linear_velocity(one.props[i]);
            const Vec3 vb = body_get_linear_velocity(each.props[i]);
            ASSERT_TRUE(same_bits_of(&a, &b, sizeof a) && same_bits_of(&va, &vb, sizeof va)) << "tick " << t << " prop " << i;
        }
        for (size_t i = 0; i < one.posed.size(); ++i) {
            const tw::Transform a = body_get_transform(one.posed[i]);
            const tw::Transform b = body_get_transform(each.posed[i]);
            ASSERT_TRUE(same_bits_of(&a, &b, sizeof a)) << "tick " << t << " body " << i;
        }
    }
    // The scene did what it is for: the bones knocked the dropped props
    // out of the columns they fell in.
    int knocked = 0;
    for (size_t i = 0; i + 1 < one.props.size(); ++i) {
        const Vec3 p = body_get_position(one.props[i]);
        const float dropped_x = 2.5f * static_cast<float>(i % 3) + 0.1f;
        knocked += std::fabs(p.x - dropped_x) + std::fabs(p.z - 0.05f) > 0.3f;
    }
    EXPECT_GE(knocked, 2);
    EXPECT_GT(ray_hits, 150u);  // and the rays did cross the bones
}

// A prop the step moves is found where it is after every step, also after
// resting (asleep, the step hands back the very same pose) and being set
// going again between two rebuilds of the moving tree.
TEST(PhysicsQueries, APropIsFoundWhereEachStepLeavesIt) {
    WorldDef def = default_world_def();
    def.gravity = {};
    const WorldId w = create_world(def);
    const BodyId prop = add_box(w, BodyType::Dynamic, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, 4, 7);
    QueryFilter props = default_query_filter();
    props.category = 1;
    props.mask = 4;
    for (int t = 0; t < 400; ++t) {
        if (t % 200 == 170) body_set_linear_velocity(prop, {30, 0, (t % 400 == 170) ? 12.0f : -12.0f});
        if (t % 200 == 174) body_set_linear_velocity(prop, {});
        world_step(w, 0.016666668f, 4);
        const Vec3 at = body_get_position(prop);
        RayLog log;
        world_cast_ray(w, at + Vec3{0, 2, 0}, {0, -4, 0}, props, log_ray, &log);
        ASSERT_EQ(log.shapes.size(), 1u) << "tick " << t;
    }
    EXPECT_GT(body_get_position(prop).x, 3.0f);  // it did go places
    destroy_world(w);
}

// A dynamic body in the static world's category (a deck) is world to the
// mover: its planes come from where the last step left it.
TEST(PhysicsQueries, MoverSeesADeckWhereTheStepLeftIt) {
    WorldDef def = default_world_def();
    def.gravity = {};
    const WorldId w = create_world(def);
    BodyDef bd = default_body_def();
    bd.type = BodyType::Dynamic;
    bd.position = {0, -0.5f, 0};
    bd.linear_velocity = {0, 0, 6};
    const BodyId deck = create_body(w, bd);
    ShapeDef sd = default_shape_def();
    sd.filter = {1, 13, 0};
    create_hull_shape(deck, sd, make_box_hull(2, 0.5f, 4));
    auto planes_at = [&](Vec3 feet) {
        Planes p;
        world_collide_mover(w, kMover, mover_filter(), keep_planes, &p, feet + Vec3{0, -0.05f, 0});
        return p.count;
    };
    EXPECT_EQ(planes_at({0, 0, 0}), 1);
    EXPECT_EQ(planes_at({0, 0, 5}), 0);
    for (int i = 0; i < 60; ++i) world_step(w, 0.016666668f, 4);  // 6 m along z
    EXPECT_NEAR(body_get_position(deck).z, 6.0f, 1e-3f);
    EXPECT_EQ(planes_at({0, 0, 0}), 0);
    EXPECT_EQ(planes_at({0, 0, 5}), 1);
    EXPECT_LT(world_cast_mover(w, kMover, mover_filter(), nullptr, nullptr, {0, 1, 6}, {0, -2, 0}), 1.0f);
    destroy_world(w);
}

}  // namespace
