// The client's prediction of its own warrior and the region's mover step the
// same inputs to the same bits: on land in the hub, at the places where the
// two once parted (a box corner the walker grazes, a wall that stops it, a
// stretch of steps and props), and on the scripted walk through every arena
// the walker step serves, generated levels among them. Also the walker world
// the client builds holds the region's static boxes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/character_mover.h"
#include "shared/character/locomotion_prediction.h"
#include "shared/character/walker_sweep.h"
#include "shared/character/walker_world.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/collision/procgen_layout.h"
#include "shared/ecology/living_flora.h"
#include "shared/scene/support_floor.h"
#include "shared/scene/water_column.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

bool same_vec_bits(const Vec3& a, const Vec3& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

ClientLocomotionContext hub_prediction_context() {
    ClientLocomotionContext ctx;
    ctx.welcomed = true;
    ctx.welcome_arena = ArenaId::GraveyardHub;
    ctx.world_seed = kHubSeed;
    return ctx;
}

struct PartingPlace {
    const char* name;
    Vec3 toward;      // the place the walk heads for
    float from_m;     // starting this far from it
    float sprint;     // 1 = sprint held
};

// Places where a scripted hub walk saw its prediction corrected: a box corner
// grazed near the start, a face that stopped the warrior and zeroed a
// velocity axis, and stretches with a correction on every tick.
constexpr PartingPlace kPartingPlaces[] = {
    {"box corner graze", {-66.0f, 0.0f, -32.3f}, 3.0f, 0.0f},
    {"box corner graze sprinting", {-66.0f, 0.0f, -32.3f}, 4.0f, 1.0f},
    {"face that stops the walker", {-23.4f, 0.0f, -111.5f}, 3.0f, 0.0f},
    {"steps and props", {-19.5f, 0.0f, -157.0f}, 3.0f, 1.0f},
    {"run of corrections", {-28.0f, 0.0f, -138.0f}, 3.0f, 0.0f},
};
constexpr int kApproachHeadings = 8;
constexpr int kApproachTicks = 150;  // 2.5 s: past the place and on

TEST(WalkerPrediction, ClientAndRegionStepTheSameBitsThroughTheHub) {
    auto sim = make_region();
    ASSERT_EQ(sim->arena, ArenaId::GraveyardHub);
    sim->clear_flora_trunk_bodies();  // the client's flora clock is not the region's
    const ClientLocomotionContext ctx = hub_prediction_context();
    int diverged = 0;
    int moved_far = 0;
    for (const PartingPlace& w : kPartingPlaces) {
        for (int h = 0; h < kApproachHeadings; ++h) {
            SCOPED_TRACE(::testing::Message() << w.name << ", heading " << h);
            // Facing the place from a point on a circle around it.
            const float a = kTwoPi * static_cast<float>(h) / kApproachHeadings;
            const float x = w.toward.x + w.from_m * std::cos(a);
            const float z = w.toward.z + w.from_m * std::sin(a);
            const float y = arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, x, z,
                                                          60.0f, nullptr, 0, nullptr, 0, 0);
            const float yaw = std::atan2(-(w.toward.x - x), -(w.toward.z - z));  // forward is -z turned by yaw
            ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{x, y, z});
            s.state.vel = Vec3{};
            s.state.yaw = yaw;
            s.last_input = {};
            s.last_input.yaw = yaw;
            s.last_input.move_forward = 1.0f;
            s.last_input.buttons = w.sprint > 0.0f ? kButtonSprint : 0;
            s.was_grounded = 1;
            s.fall_peak_y = y;
            CombatantState client = s.state;
            ClientLocomotionState memory;
            const Vec3 start = s.state.pos;
            int first_bad = -1;
            for (int t = 0; t < kApproachTicks && first_bad < 0; ++t) {
                sim->step_world_mover(0);
                predict_step_self_locomotion(ctx, memory, sim->tuning, client, 0.0f, 1.0f, s.last_input.buttons, 0.0f,
                                             nullptr, &s.backpack, sim->pure_tourney_law, nullptr);
                const bool same = same_vec_bits(client.pos, s.state.pos) && same_vec_bits(client.vel, s.state.vel) &&
                                  cf::status_flags(client) == cf::status_flags(s.state);
                if (!same) first_bad = t;
            }
            if (first_bad >= 0) {
                ++diverged;
                ADD_FAILURE() << "parted on tick " << first_bad << ": server (" << s.state.pos.x << ", "
                              << s.state.pos.y << ", " << s.state.pos.z << ") client (" << client.pos.x << ", "
                              << client.pos.y << ", " << client.pos.z << ")";
            }
            if (length(s.state.pos - start) > 2.0f) ++moved_far;
        }
    }
    EXPECT_EQ(diverged, 0);
    // The walks really went somewhere (most of them past their place).
    EXPECT_GT(moved_far, static_cast<int>(std::size(kPartingPlaces)) * kApproachHeadings / 2);
}

// The static boxes of a fixed arena as a walker world of their own, built the
// way the client's prediction builds its world.
void fill_arena_walker_boxes(StaticBoxShapes& shapes, ArenaId arena, IslandBiome biome, uint64_t seed) {
    shapes.clear();
    for (const ArenaBox& box : region_static_boxes(arena, biome, seed, nullptr, false))
        shapes.add_box(phys::make_oriented_box(box.center, box.rotation, box.half_extents), walker_shape_mark(box));
    shapes.seal();
}

// The client's walker world holds the boxes the region's physics world was
// built from: a cast and a collide from the same place give the same bits.
TEST(WalkerPrediction, ClientBoxWorldAnswersAsTheRegionWorld) {
    auto sim = make_region();
    sim->clear_flora_trunk_bodies();
    StaticBoxShapes boxes;
    fill_arena_walker_boxes(boxes, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0);
    ASSERT_GT(boxes.size(), 100u);
    CombatantState st;
    const phys::Capsule cap = walker_capsule(st);
    int hits = 0;
    for (const PartingPlace& w : kPartingPlaces) {
        for (int h = 0; h < kApproachHeadings; ++h) {
            const float a = kTwoPi * static_cast<float>(h) / kApproachHeadings;
            const float y = arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0,
                                                          w.toward.x, w.toward.z, 60.0f, nullptr, 0, nullptr, 0, 0);
            const Vec3 o{w.toward.x + 0.5f * std::cos(a), y + 0.02f, w.toward.z + 0.5f * std::sin(a)};
            const Vec3 d{2.0f * std::cos(a + 2.0f), 0.0f, 2.0f * std::sin(a + 2.0f)};
            MoverCastContext cc{o.y, 1};
            const float server_f =
                phys::world_cast_mover(sim->world, cap, mover_query_filter(), mover_cast_filter, &cc, o, d);
            EXPECT_EQ(std::bit_cast<uint32_t>(boxes.cast(cap, o, d, o.y, true)), std::bit_cast<uint32_t>(server_f));
            if (server_f < 1.0f) ++hits;
        }
    }
    EXPECT_GT(hits, 0);
}

// The scripted walk of the client (forward with a sprint, then a strafe, the
// aim swinging slowly), a minute of it from the hub's middle down to the
// southern shore and into the sea: every tick the same bits on land, in the
// shallows and swimming.
TEST(WalkerPrediction, AMinuteOfTheScriptedWalkIntoTheSea) {
    auto sim = make_region();
    sim->clear_flora_trunk_bodies();
    const ClientLocomotionContext ctx = hub_prediction_context();
    const Vec3 start{-27.186f, 15.618f, -140.317f};
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, start);
    s.was_grounded = 1;
    s.fall_peak_y = start.y;
    CombatantState client = s.state;
    ClientLocomotionState memory;
    int parted = 0;
    int first = -1;
    bool swam = false;
    constexpr int kMinute = 3600;
    for (int t = 0; t < kMinute; ++t) {
        const double ts = t / 60.0;
        const double phase = std::fmod(ts, 4.0);  // the walk script's cycle
        const float forward = phase < 2.5 ? 1.0f : 0.0f;
        const float right = phase >= 2.5 ? 1.0f : 0.0f;
        const uint16_t buttons = phase >= 1.0 && phase < 2.0 ? kButtonSprint : 0;
        const float yaw = static_cast<float>(std::sin(ts * 0.35) * 1.2);
        s.state.yaw = client.yaw = yaw;
        s.last_input.move_forward = forward;
        s.last_input.move_right = right;
        s.last_input.buttons = buttons;
        s.last_input.yaw = yaw;
        sim->step_world_mover(0);
        const float world_time = static_cast<float>(sim->tick) / 60.0f;
        predict_step_self_locomotion(ctx, memory, sim->tuning, client, right, forward, buttons, world_time, nullptr,
                                     &s.backpack, sim->pure_tourney_law, nullptr);
        swam = swam || (cf::stance_flags(s.state) & cf::kStanceSwimming) != 0;
        if (!same_vec_bits(client.pos, s.state.pos) || !same_vec_bits(client.vel, s.state.vel) ||
            cf::status_flags(client) != cf::status_flags(s.state)) {
            if (first < 0) first = t;
            ++parted;
            client = s.state;  // go on from the server's state
        }
    }
    EXPECT_EQ(parted, 0) << "first on tick " << first;
    EXPECT_TRUE(swam);  // the walk reached the sea
    EXPECT_GT(length(s.state.pos - start), 50.0f);
}

// The client's view of a region, as the session builds it from the welcome,
// the level message and the latest snapshot.
struct ClientView {
    ClientLocomotionContext ctx;
    std::vector<TempBarrierNet> barriers;  // the snapshot's
};
void view_region(const ArenaSim& sim, ClientView& v) {
    ClientLocomotionContext& c = v.ctx;
    c = ClientLocomotionContext{};
    c.welcomed = true;
    c.welcome_arena = sim.arena;
    c.welcome_biome = sim.procgen_desc.palette;
    c.region_seed = sim.procgen_desc.seed;
    c.world_seed = sim.arena == ArenaId::BiomeIsland
                       ? flora_effective_seed(sim.procgen_desc.seed, static_cast<uint8_t>(sim.procgen_desc.palette % 5))
                       : (sim.procgen_desc.seed != 0 ? sim.procgen_desc.seed : kHubSeed);
    c.have_snapshot = true;
    c.snapshot_tick = sim.tick;
    c.mausoleum_lift = sim.colosseum.lift_level;
    c.mausoleum_lift_prev = sim.colosseum.lift_level_prev;
    c.colosseum_pit = sim.colosseum.hypogeum_door;
    c.colosseum_flood = sim.colosseum.flood_level;
    c.layout_gates_open = sim.procgen_flag != 0;
    c.layout = sim.layout_active == 1 ? &sim.layout : nullptr;
    c.buildings = &sim.building_nets;
    c.weak_struts = &sim.weak_struts;
    c.flora = &sim.flora;
    v.barriers.clear();
    for (const ArenaSim::TempBarrierSlot& b : sim.barriers) v.barriers.push_back(b.net);
    c.barriers = &v.barriers;
}

// The walk script's inputs at tick t (forward with a sprint, then a strafe,
// the aim swinging slowly), turned by heading.
struct WalkInput {
    float forward = 0.0f, right = 0.0f, yaw = 0.0f;
    uint16_t buttons = 0;
};
// With acrobatics the walk also jumps (0.2 s held every 3 s) and crouches
// (the last second of every 5 s).
WalkInput scripted_walk(int t, float heading, bool acrobatics) {
    const double ts = t / 60.0;
    const double phase = std::fmod(ts, 4.0);
    WalkInput in;
    in.forward = phase < 2.5 ? 1.0f : 0.0f;
    in.right = phase >= 2.5 ? 1.0f : 0.0f;
    in.buttons = phase >= 1.0 && phase < 2.0 ? kButtonSprint : 0;
    if (acrobatics && std::fmod(ts, 3.0) < 0.2) in.buttons = static_cast<uint16_t>(in.buttons | kButtonJump);
    if (acrobatics && std::fmod(ts, 5.0) >= 4.0) in.buttons = static_cast<uint16_t>(in.buttons | kButtonCrouch);
    in.yaw = wrap_angle(heading + static_cast<float>(std::sin(ts * 0.35) * 1.2));
    return in;
}

struct WalkResult {
    int parted = 0;    // ticks the two differed (the client then goes on from the server's state)
    int first = -1;    // the first of them
    Vec3 server_at{};  // where the server had the warrior then
    float moved_m = 0.0f;
    bool died = false;  // the walk ended in the kill plane (the server's own verdict)
};

// Both sides step the scripted walk from slot 0's place; flora and barriers
// as the client sees them in the snapshot of each tick.
WalkResult walk_both(ArenaSim& sim, float heading, int ticks, bool acrobatics = false) {
    ArenaSim::CombatantSlot& s = sim.slots[0];
    s.was_grounded = 1;
    s.fall_peak_y = s.state.pos.y;
    CombatantState client = s.state;
    ClientLocomotionState memory;
    memory.fall_peak_y = s.fall_peak_y;
    ClientView view;
    WalkResult r;
    const Vec3 start = s.state.pos;
    for (int t = 0; t < ticks; ++t) {
        const WalkInput in = scripted_walk(t, heading, acrobatics);
        s.state.yaw = client.yaw = in.yaw;
        s.last_input.move_forward = in.forward;
        s.last_input.move_right = in.right;
        s.last_input.buttons = in.buttons;
        s.last_input.yaw = in.yaw;
        view_region(sim, view);
        const float world_time = static_cast<float>(sim.tick) / 60.0f;
        sim.step_world_mover(0);
        if (!predicts_locomotion(s.state)) {
            r.died = true;
            break;
        }
        predict_step_self_locomotion(view.ctx, memory, sim.tuning, client, in.right, in.forward, in.buttons,
                                     world_time, nullptr, &s.backpack, sim.pure_tourney_law, nullptr);
        if (!same_vec_bits(client.pos, s.state.pos) || !same_vec_bits(client.vel, s.state.vel) ||
            cf::status_flags(client) != cf::status_flags(s.state)) {
            if (r.first < 0) {
                r.first = t;
                r.server_at = s.state.pos;
            }
            ++r.parted;
            client = s.state;
        }
    }
    r.moved_m = length(s.state.pos - start);
    return r;
}

// A region in an arena (a generated level when the arena has one), the
// player at its spawn point.
struct ArenaRow {
    const char* name;
    ArenaId arena;
    uint8_t palette;   // the biome island's biome
    uint64_t seed;     // 0: the arena's own descriptor
    bool level;        // a generated level is expected
};
constexpr ArenaRow kArenaRows[] = {
    {"temple courtyard", ArenaId::TempleCourtyard, 0, 0, false},
    {"forest void", ArenaId::ForestVoid, 0, 0, false},
    {"empty crypt cell", ArenaId::EmptyCryptCell, 0, 0, false},
    {"personal crypt", ArenaId::PersonalCrypt, 0, 0, false},
    {"earth dungeon level", ArenaId::DungeonEarth, 0, 0, true},
    {"fire dungeon level", ArenaId::DungeonFire, 0, 0, true},
    {"island ruins", ArenaId::IslandRuins, 0, 0, false},
    {"biome island, earth", ArenaId::BiomeIsland, 1, 0x5EED0001ull, false},
    {"biome island, wind", ArenaId::BiomeIsland, 2, 0x5EED0002ull, false},
    {"biome island, fire", ArenaId::BiomeIsland, 3, 0x5EED0003ull, false},
    {"biome island, aether", ArenaId::BiomeIsland, 4, 0x5EED0004ull, false},
    {"raid sanctum", ArenaId::RaidSanctum, 0, 0, false},
    {"guild fortress", ArenaId::GuildFortress, 0, 0, false},
    {"personal island", ArenaId::PersonalIsland, 0, 0, false},
    {"whale belly", ArenaId::WhaleBelly, 0, 0, true},
};

std::unique_ptr<ArenaSim> region_for(const ArenaRow& row) {
    auto sim = make_region();
    if (row.arena == ArenaId::BiomeIsland) {
        ProcgenDesc d{};
        d.kind = 3;
        d.palette = row.palette;
        d.seed = row.seed;
        sim->set_arena_procgen(row.arena, d);
    } else {
        sim->set_arena(row.arena);
    }
    const Vec3 spawn = sim->pick_spawn_point(0, false);
    float ceiling = 1000.0f;
    const float y = sim->eval_support_floor_y(spawn.x, spawn.y + 1.0f, spawn.z, &ceiling);
    cf::clear_to_ready(place_player(*sim, 0, Vec3{spawn.x, y > -24.0f ? y : spawn.y, spawn.z}).state);
    return sim;
}

constexpr int kArenaWalkTicks = 1800;  // half a minute
struct WalkWay {
    float heading;
    bool acrobatics;
};
constexpr WalkWay kArenaWalks[] = {{0.0f, false}, {2.1f, false}, {-2.1f, true}, {1.0f, true}};

TEST(WalkerPrediction, TheScriptedWalkAgreesInEveryArena) {
    for (const ArenaRow& row : kArenaRows) {
        for (const WalkWay& way : kArenaWalks) {
            SCOPED_TRACE(::testing::Message() << row.name << ", heading " << way.heading
                                              << (way.acrobatics ? ", jumping and crouching" : ""));
            auto sim = region_for(row);
            ASSERT_EQ(sim->arena, row.arena);
            ASSERT_EQ(sim->layout_active == 1, row.level);
            const WalkResult r = walk_both(*sim, way.heading, kArenaWalkTicks, way.acrobatics);

            EXPECT_EQ(r.parted, 0) << "first on tick " << r.first << " near (" << r.server_at.x << ", "
                                   << r.server_at.y << ", " << r.server_at.z << ")";
            EXPECT_GT(r.moved_m, 3.0f);  // the walk went somewhere
        }
    }
}

// Walks straight at a point from `from_m` away on each of kApproachHeadings
// sides: the number of walks that parted, and of those that were stopped
// short of the point (something stood in the way).
struct ApproachResult {
    int parted = 0;
    int stopped = 0;
};
ApproachResult approach_both(ArenaSim& sim, const Vec3& target, float from_m, int ticks) {
    ApproachResult out;
    for (int h = 0; h < kApproachHeadings; ++h) {
        SCOPED_TRACE(::testing::Message() << "heading " << h);
        const float a = kTwoPi * static_cast<float>(h) / kApproachHeadings;
        const float x = target.x + from_m * std::cos(a);
        const float z = target.z + from_m * std::sin(a);
        float ceiling = 1000.0f;
        const float y = sim.eval_support_floor_y(x, target.y + 1.0f, z, &ceiling);
        ArenaSim::CombatantSlot& s = place_player(sim, 0, Vec3{x, y, z});
        s.state.vel = Vec3{};
        cf::clear_to_ready(s.state);
        const float yaw = std::atan2(-(target.x - x), -(target.z - z));
        const float heading = yaw;
        ClientLocomotionState memory;
        s.was_grounded = 1;
        s.fall_peak_y = y;
        memory.fall_peak_y = y;
        CombatantState client = s.state;
        ClientView view;
        bool parted = false;
        for (int t = 0; t < ticks && !parted; ++t) {
            s.state.yaw = client.yaw = heading;
            s.last_input = {};
            s.last_input.move_forward = 1.0f;
            s.last_input.yaw = heading;
            view_region(sim, view);
            sim.step_world_mover(0);
            predict_step_self_locomotion(view.ctx, memory, sim.tuning, client, 0.0f, 1.0f, 0, 0.0f, nullptr,
                                         &s.backpack, sim.pure_tourney_law, nullptr);
            parted = !same_vec_bits(client.pos, s.state.pos) || !same_vec_bits(client.vel, s.state.vel) ||
                     cf::status_flags(client) != cf::status_flags(s.state);
        }
        if (parted) {
            ++out.parted;
            ADD_FAILURE() << "parted near (" << s.state.pos.x << ", " << s.state.pos.y << ", " << s.state.pos.z << ")";
        }
        const float left = std::hypot(s.state.pos.x - target.x, s.state.pos.z - target.z);
        if (left > 1.0f && left < from_m - 0.5f) ++out.stopped;
    }
    return out;
}

// What the client learns only from the snapshot: the live buildings' walls
// (the fortress's), the standing pillar a spell raised, a slowing field and a
// weak strut's deck.
TEST(WalkerPrediction, SnapshotBuildingsAndBarriersAgree) {
    {
        SCOPED_TRACE("fortress buildings");
        auto sim = make_region();
        sim->set_arena(ArenaId::GuildFortress);
        ASSERT_FALSE(sim->building_nets.empty());
        int stopped = 0;
        for (const DestructibleBuildingNet& b : std::vector<DestructibleBuildingNet>(sim->building_nets)) {
            SCOPED_TRACE(::testing::Message() << "building " << b.id);
            stopped += approach_both(*sim, b.position, 9.0f, 240).stopped;
        }
        EXPECT_GT(stopped, 0);  // walls stood in the way
    }
    {
        SCOPED_TRACE("pillar and slowing field");
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        const Vec3 at = sim->pick_spawn_point(0, false);
        float ceiling = 1000.0f;
        const float floor = sim->eval_support_floor_y(at.x, at.y + 1.0f, at.z, &ceiling);
        ArenaSim::TempBarrierSlot pillar;
        pillar.net.id = 1;
        pillar.net.variant = kBarrierStandable;
        pillar.net.pos = Vec3{at.x, floor + 1.35f, at.z};
        pillar.net.half_extents = Vec3{0.65f, 1.35f, 0.65f};
        pillar.ttl_s = 600.0f;
        sim->raise_pillar_barrier(pillar);
        ArenaSim::TempBarrierSlot field;
        field.net.id = 2;
        field.net.variant = kBarrierSlowField;
        field.net.pos = Vec3{at.x + 3.0f, floor, at.z};
        field.net.half_extents = Vec3{1.5f, 0.3f, 6.0f};
        field.ttl_s = 600.0f;
        sim->barriers.push_back(field);
        ASSERT_EQ(sim->barriers.size(), 2u);
        EXPECT_GT(approach_both(*sim, pillar.net.pos - Vec3{0.0f, 1.35f, 0.0f}, 6.0f, 240).stopped, 0);
    }
    {
        SCOPED_TRACE("a weak strut's deck, knee high");
        auto sim = make_region();
        sim->set_arena(ArenaId::TempleCourtyard);
        const Vec3 at = sim->pick_spawn_point(0, false);
        float ceiling = 1000.0f;
        const float floor = sim->eval_support_floor_y(at.x, at.y + 1.0f, at.z, &ceiling);
        const Vec3 deck{at.x, floor + 0.6f, at.z};
        ASSERT_NE(sim->spawn_weak_strut(deck - Vec3{0.0f, 0.6f, 0.0f}, deck), 0);
        EXPECT_GT(approach_both(*sim, deck, 6.0f, 240).stopped, 0);
    }
}

// Swimmers beside the hub's quays and banks hold jump and the stick toward
// the land: the server pulls them out (the land mantle), and the client's
// prediction does the same to the bit, the ticks after it included.
TEST(WalkerPrediction, TheLandMantleAgrees) {
    auto sim = make_region();
    sim->clear_flora_trunk_bodies();
    const ClientLocomotionContext ctx = hub_prediction_context();
    constexpr int kSpotsWanted = 6;
    constexpr int kTicks = 90;
    int spots = 0;
    int parted = 0;
    for (float x = -150.0f; x <= 150.0f && spots < kSpotsWanted; x += 3.0f) {
        for (float z = -150.0f; z <= 150.0f && spots < kSpotsWanted; z += 3.0f) {
            const IslandWaterColumn col =
                sample_island_water_column(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, Vec3{x, 0.0f, z}, 0);
            if (!col.in_water || col.depth < 0.6f || col.depth > 1.7f) continue;
            for (int h = 0; h < 4 && spots < kSpotsWanted; ++h) {
                const float yaw = kTwoPi * static_cast<float>(h) / 4.0f;
                ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{x, col.floor_y, z});
                cf::status_flags(s.state) = 0;
                s.state.yaw = yaw;
                s.last_input = {};
                s.last_input.yaw = yaw;
                s.last_input.move_forward = 1.0f;
                s.last_input.buttons = kButtonJump;
                s.was_grounded = 0;
                s.fall_peak_y = s.state.pos.y;
                CombatantState client = s.state;
                ClientLocomotionState memory;
                memory.fall_peak_y = s.fall_peak_y;
                bool mantled = false;
                int first = -1;
                for (int t = 0; t < kTicks; ++t) {
                    const bool swimming_before = s.was_grounded == 0 && s.state.vel.y != 1.2f;
                    sim->step_world_mover(0);
                    predict_step_self_locomotion(ctx, memory, sim->tuning, client, 0.0f, 1.0f, kButtonJump, 0.0f,
                                                 nullptr, &s.backpack, sim->pure_tourney_law, nullptr);
                    mantled = mantled || (swimming_before && s.state.vel.y == 1.2f && s.was_grounded == 0 &&
                                          std::fabs(std::hypot(s.state.vel.x, s.state.vel.z) - 2.95f) < 0.01f);
                    if (first < 0 && (!same_vec_bits(client.pos, s.state.pos) ||
                                      !same_vec_bits(client.vel, s.state.vel) ||
                                      cf::status_flags(client) != cf::status_flags(s.state)))
                        first = t;
                }
                if (!mantled) continue;
                ++spots;
                if (first >= 0) {
                    ++parted;
                    ADD_FAILURE() << "a mantle at (" << x << ", " << z << "), yaw " << yaw << " parted on tick "
                                  << first;
                }
            }
        }
    }
    EXPECT_EQ(spots, kSpotsWanted);
    EXPECT_EQ(parted, 0);
}

}  // namespace
}  // namespace tw