// The physics layer against the hub's static world: mover capsule casts and
// contact-plane queries per second (budget: one cast <= 2 us; `of_budget` is
// the time of one query over 2 us), and the world step of a full region:
// 96 combatants' 12 kinematic bone boxes re-posed every tick and 20 loose
// props, against the 16.67 ms tick (`of_tick`).
//
// Queries run from walking positions: points scattered near the hub's spawn
// ground and over the whole hub, each raised onto the support floor there
// (feet on the ground), and points on the top faces of the boxes, with
// horizontal moves of 0.1-0.3 m and a little fall. `found` is the share of
// blocked casts, the planes per collide, the shapes per ray.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "server/physics/physics.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/world/arena_props.h"
#include "shared/base/ids.h"

namespace {

using tw::Vec3;
using namespace tw::phys;

constexpr double kCastBudget_s = 2e-6;
constexpr double kTick_s = 1.0 / 60.0;
constexpr float kDt = 0.016666668f;
const Capsule kMover{{0, 0.36f, 0}, {0, 1.52f, 0}, 0.34f};

struct Rng {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;  // [0, 1)
    }
    float in(float lo, float hi) { return lo + (hi - lo) * next(); }
};

float hub_floor(float x, float z) {
    return tw::arena_support_floor_y_raw_ext(tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, 0, x, z, 40.0f,
                                             nullptr, 0, nullptr, 0, 0);
}

// The region's static world of the hub: every arena box a static body with
// one box, category 1, mask 13.
struct HubWorld {
    WorldId id;
    std::vector<tw::ArenaBox> list =
        tw::build_arena_static_boxes_ext(tw::ArenaId::GraveyardHub, tw::IslandBiome::HomeFjord, 0, false);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};

    HubWorld() {
        WorldDef def = default_world_def();
        def.gravity = {0, -15, 0};
        id = create_world(def);
        for (const tw::ArenaBox& box : list) {
            BodyDef bd = default_body_def();
            bd.position = box.center;
            bd.rotation = box.rotation;
            const BodyId b = create_body(id, bd);
            ShapeDef sd = default_shape_def();
            sd.friction = 0.65f;
            sd.filter.category = 1;
            sd.filter.mask = 13;
            create_hull_shape(b, sd, make_box_hull(box.half_extents.x, box.half_extents.y, box.half_extents.z));
            lo = {std::fmin(lo.x, box.center.x), std::fmin(lo.y, box.center.y), std::fmin(lo.z, box.center.z)};
            hi = {std::fmax(hi.x, box.center.x), std::fmax(hi.y, box.center.y), std::fmax(hi.z, box.center.z)};
        }
        world_step(id, kDt, 4);  // builds the broad phase
    }
    ~HubWorld() { destroy_world(id); }
};

HubWorld& hub() {
    static HubWorld w;
    return w;
}

struct Move {
    Vec3 origin, d;
};

// Where the movers stand: 0 near the spawn ground, 1 anywhere over the hub,
// 2 on the top face of a random box (near edges, walls and neighbours).
std::vector<Move> moves(int64_t where, uint32_t seed) {
    const HubWorld& w = hub();
    Rng rng{seed};
    std::vector<Move> out(4096);
    for (Move& m : out) {
        if (where == 2) {
            const tw::ArenaBox& b = w.list[static_cast<size_t>(rng.next() * static_cast<float>(w.list.size()))];
            const Vec3 local{rng.in(-b.half_extents.x, b.half_extents.x), b.half_extents.y,
                             rng.in(-b.half_extents.z, b.half_extents.z)};
            m.origin = b.center + b.rotation.rotate(local);
        } else {
            if (where == 0) {
                const Vec3 c = tw::kGraveyardHumanSpawns[static_cast<size_t>(rng.next() * 8.0f) & 7u];
                m.origin = {c.x + rng.in(-12, 12), 0, c.z + rng.in(-12, 12)};
            } else {
                m.origin = {rng.in(w.lo.x, w.hi.x), 0, rng.in(w.lo.z, w.hi.z)};
            }
            m.origin.y = hub_floor(m.origin.x, m.origin.z);
        }
        const float len = rng.in(0.1f, 0.3f);
        const float a = rng.in(-3.14159f, 3.14159f);
        m.d = {len * std::cos(a), -0.004f, len * std::sin(a)};
    }
    return out;
}

QueryFilter mover_filter() {
    QueryFilter f = default_query_filter();
    f.category = 8;
    f.mask = 1;
    return f;
}

// The mover's own filter shape: reads the shape's user data.
bool mover_cast_filter(ShapeId shape, void*) { return shape_get_user_data(shape) == nullptr; }

// Runs query(move) over the position set of range(0); query returns how much
// it found (blocked casts, planes), reported per query as `found`.
template <class Q>
void run_queries(benchmark::State& state, uint32_t seed, Q&& query) {
    const std::vector<Move> ms = moves(state.range(0), seed);
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) found += query(ms[i++ & 4095u]);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["of_budget"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCastBudget_s,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_CastMover(benchmark::State& state) {
    const HubWorld& w = hub();
    const QueryFilter f = mover_filter();
    run_queries(state, 11, [&](const Move& m) {
        return world_cast_mover(w.id, kMover, f, mover_cast_filter, nullptr, m.origin, m.d) < 1.0f ? 1 : 0;
    });
}
BENCHMARK(BM_CastMover)->DenseRange(0, 2)->ArgName("spawn0_hub1_tops2");

bool count_planes(ShapeId, const PlaneResult*, int count, void* c) {
    *static_cast<int*>(c) += count;
    return true;
}

// The grounded probe's form: the capsule 5 cm below the feet.
void BM_CollideMover(benchmark::State& state) {
    const HubWorld& w = hub();
    const QueryFilter f = mover_filter();
    run_queries(state, 12, [&](const Move& m) {
        int planes = 0;
        world_collide_mover(w.id, kMover, f, count_planes, &planes, m.origin + Vec3{0, -0.05f, 0});
        return planes;
    });
}
BENCHMARK(BM_CollideMover)->DenseRange(0, 2)->ArgName("spawn0_hub1_tops2");

float count_hits(ShapeId, Vec3, Vec3, float, void* c) {
    ++*static_cast<int*>(c);
    return 1.0f;
}

// A 1.5 m blade ray through the static world and the bones.
void BM_CastRay(benchmark::State& state) {
    const HubWorld& w = hub();
    QueryFilter f = mover_filter();
    f.mask = 3;
    run_queries(state, 13, [&](const Move& m) {
        int hits = 0;
        world_cast_ray(w.id, m.origin + Vec3{0, 1.2f, 0}, m.d * (1.5f / tw::length(m.d)), f, count_hits, &hits);
        return hits;
    });
}
BENCHMARK(BM_CastRay)->DenseRange(0, 2)->ArgName("spawn0_hub1_tops2");

// A full region's step: the hub's static world, 96 x 12 kinematic bone boxes
// re-posed every tick (as the pose pass does) and 20 props dropped among
// them. range(0) = 1 times the bone re-posing together with the step.
void BM_WorldStep(benchmark::State& state) {
    HubWorld& w = hub();
    std::vector<BodyId> bones;
    std::vector<Vec3> bone_home;
    Rng rng{21};
    for (int c = 0; c < 96; ++c) {
        const Vec3 spawn = tw::kGraveyardHumanSpawns[static_cast<size_t>(c) & 7u];
        Vec3 feet{spawn.x + rng.in(-10, 10), 0, spawn.z + rng.in(-10, 10)};
        feet.y = hub_floor(feet.x, feet.z);
        for (int k = 0; k < 12; ++k) {
            BodyDef bd = default_body_def();
            bd.type = BodyType::Kinematic;
            bd.position = feet + Vec3{0, 0.15f * static_cast<float>(k) + 0.1f, 0};
            bd.user_data = (static_cast<uint64_t>(c) << 4) | static_cast<uint64_t>(k) | 0x8000u;
            const BodyId b = create_body(w.id, bd);
            ShapeDef sd = default_shape_def();
            sd.friction = 0.5f;
            sd.filter.category = 2;
            sd.filter.mask = 12;
            create_hull_shape(b, sd, make_box_hull(0.08f, 0.12f, 0.08f));
            bones.push_back(b);
            bone_home.push_back(bd.position);
        }
    }
    std::vector<BodyId> props;
    for (int p = 0; p < 20; ++p) {
        const Vec3 spawn = tw::kGraveyardHumanSpawns[static_cast<size_t>(p) & 7u];
        Vec3 at{spawn.x + rng.in(-4, 4), 0, spawn.z + rng.in(-4, 4)};
        at.y = hub_floor(at.x, at.z) + rng.in(0.5f, 3.0f);
        BodyDef bd = default_body_def();
        bd.type = BodyType::Dynamic;
        bd.position = at;
        const BodyId b = create_body(w.id, bd);
        ShapeDef sd = default_shape_def();
        sd.density = 300.0f;
        sd.filter.category = 4;
        sd.filter.mask = 7;
        create_hull_shape(b, sd, make_box_hull(0.2f, 0.15f, 0.25f));
        props.push_back(b);
    }
    const bool repose = state.range(0) == 1;
    uint32_t tick = 0;
    for (auto _ : state) {
        if (repose) {
            const float sway = 0.02f * std::sin(0.1f * static_cast<float>(tick));
            for (size_t i = 0; i < bones.size(); ++i) {
                body_set_transform(bones[i], bone_home[i] + Vec3{sway, 0, 0}, tw::Quat{});
            }
        }
        world_step(w.id, kDt, 4);
        ++tick;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["of_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTick_s,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (BodyId b : bones) destroy_body(b);
    for (BodyId b : props) destroy_body(b);
    world_step(w.id, kDt, 4);
}
BENCHMARK(BM_WorldStep)->Arg(0)->Arg(1)->ArgName("repose_bones")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
