// The client's prediction of its own warrior and the region's mover step the
// same inputs to the same bits on land in the hub, at the places where the
// two once parted: a box corner the walker grazes, a wall that stops it, and
// a stretch of steps and props. Also the walker world the client builds holds
// the region's static boxes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/character_mover.h"
#include "shared/character/locomotion_prediction.h"
#include "shared/character/walker_sweep.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/support_floor.h"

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
            const float y = arena_support_floor_y_raw_ext(ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0, x, 60.0f,
                                                          z, nullptr, 0, nullptr, 0, 0);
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
                                                          w.toward.x, 60.0f, w.toward.z, nullptr, 0, nullptr, 0, 0);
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

}  // namespace
}  // namespace tw
