// The AI bot step: peaceful regions, replays, the feint and the standard input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "server/sim/core/slot_fields.h"
#include "server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;

// A hostile ownerless bot (disposition 2) standing at pos.
ArenaSim::CombatantSlot& place_bot(ArenaSim& sim, int slot, const Vec3& pos, float yaw) {
    ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(slot)];
    s.active = 1;
    // Ids start at 2000 and follow the slot, so bots placed in different slots never share one.
    s.state.entity_id = 2000u + static_cast<uint64_t>(slot);
    s.state.pos = pos;
    s.state.yaw = yaw;
    s.disposition = 2;
    // Even slots get +1 and odd slots -1, so neighbouring bots circle in opposite directions: slot
    // 2 gets +1, slot 3 gets -1.
    s.strafe_sign = (slot & 1) == 0 ? 1.0f : -1.0f;
    cf::status_flags(s.state) = static_cast<uint8_t>(cf::kStatusGrounded | cf::kStatusBot);
    // The reference points into sim.slots, so callers can go on to set team, phase or timers on
    // the live bot.
    return s;
}

std::unique_ptr<ArenaSim> courtyard() {
    auto sim = make_region();
    sim->arena = ArenaId::TempleCourtyard;
    // The arena was changed after the region was built, so the static world has to be rebuilt or
    // the bots would move against the previous arena's geometry.
    sim->rebuild_static_world();
    return sim;
}

TEST(AiStep, PeacefulRegionLeavesBotsStandingBesideATarget) {
    // The aggressive run is the control. It proves that the target is close enough to provoke the
    // bot, without which the idle result would mean nothing.
    for (uint8_t aggressive : {uint8_t{1}, uint8_t{0}}) {
        auto sim = courtyard();
        sim->bots_aggressive = aggressive;
        place_bot(*sim, 0, Vec3{0.0f, 0.0f, 0.0f}, 0.4f);
        place_bot(*sim, 1, Vec3{0.0f, 0.0f, -1.2f}, 0.0f);   // in reach, ahead
        sim->step_ai_bot(0);
        const ArenaSim::CombatantSlot& s = sim->slots[0];
        if (aggressive == 0) {
            EXPECT_EQ(s.last_input.yaw, 0.4f);
            EXPECT_EQ(s.last_input.move_forward, 0.0f);
            EXPECT_EQ(s.last_input.move_right, 0.0f);
            // The idle bot still gets a full input written: it keeps its own yaw, moves nowhere,
            // presses nothing, and holds 255, 255 and -1 in the fields that ask for no change.
            EXPECT_EQ(s.last_input.buttons, 0u);
            EXPECT_EQ(s.pending_attack, 0);
            EXPECT_EQ(s.last_input.loadout_switch, 255);
            EXPECT_EQ(s.last_input.hotbar_slot, 255);
            EXPECT_EQ(s.last_input.hand_aux, -1.0f);
        } else {
            // The same bot, aggressive: it turns on its target and swings or strafes.
            EXPECT_NE(s.last_input.yaw, 0.4f);
            // Any one of the three will do, since the choice between swing, kick and strafe is the
            // bot's own.
            EXPECT_TRUE(s.pending_attack != 0 || s.kick_request != 0 || s.last_input.move_right != 0.0f);
        }
    }
}

TEST(AiStep, EvenAndOddSlotsCircleToOppositeSides) {
    auto sim = courtyard();
    place_bot(*sim, 0, Vec3{-5.0f, 0.0f, 0.0f}, 0.0f);
    place_bot(*sim, 1, Vec3{5.0f, 0.0f, 0.0f}, 0.0f);
    // The second pair is on another team and stands 6 m along +z, so each of the first two has an
    // enemy straight beside its column, at the same distance.
    place_bot(*sim, 2, Vec3{-5.0f, 0.0f, 6.0f}, 0.0f).state.team = 3;
    place_bot(*sim, 3, Vec3{5.0f, 0.0f, 6.0f}, 0.0f).state.team = 3;
    sim->slots[0].state.team = 1;
    sim->slots[1].state.team = 1;
    // A long timer keeps the strafe sign set by place_bot from being picked again during the one
    // step under test.
    sim->slots[0].strafe_timer_s = sim->slots[1].strafe_timer_s = 10.0f;
    sim->step_ai_bot(0);
    sim->step_ai_bot(1);
    EXPECT_GT(sim->slots[0].last_input.move_right, 0.0f);
    EXPECT_LT(sim->slots[1].last_input.move_right, 0.0f);
}

TEST(AiStep, PlannedFeintSpentPastFiftyFivePercentOfTheWindup) {
    struct Case { float timer, duration; uint8_t want_feint; };
    // Progress is timer over duration. At 0.50 the plan is kept, at 0.56 it is past 0.55 and is
    // spent.
    for (const Case& c : {Case{0.5f, 1.0f, 0}, Case{0.56f, 1.0f, 1}}) {
        auto sim = courtyard();
        ArenaSim::CombatantSlot& b = place_bot(*sim, 0, Vec3{}, 0.0f);
        b.planned_feint = 1;
        cf::set_phase(b.state, sf::kPhaseWindup);
        b.state.phase_timer = c.timer;
        b.state.phase_duration = c.duration;
        sim->step_ai_bot(0);
        EXPECT_EQ(b.feint_request, c.want_feint) << c.timer;
        // Request and plan change together: once the feint is requested the plan is cleared, so
        // one plan cannot fire again on the next step.
        EXPECT_EQ(b.planned_feint, c.want_feint == 1 ? 0 : 1) << c.timer;
    }
}

TEST(AiStep, FallenBotsKeepTheirLastInput) {
    for (uint8_t ph : {sf::kPhaseDead, sf::kPhaseDowned, sf::kPhaseReviving}) {
        auto sim = courtyard();
        ArenaSim::CombatantSlot& b = place_bot(*sim, 0, Vec3{}, 0.0f);
        place_bot(*sim, 1, Vec3{0.0f, 0.0f, -1.0f}, 0.0f);
        cf::set_phase(b.state, ph);
        // A marker value. It survives only if the step leaves before writing any input, even
        // though an enemy stands 1 m away.
        b.last_input.move_forward = 0.33f;
        sim->step_ai_bot(0);
        EXPECT_EQ(b.last_input.move_forward, 0.33f);
        EXPECT_EQ(b.pending_attack, 0);
    }
}

TEST(AiStep, FlowWallLineTestGrowsBarriersBy35cm) {
    auto sim = courtyard();
    ArenaSim::TempBarrierSlot wall;
    wall.net.pos = Vec3{0.0f, 1.0f, 0.0f};
    // With the margin the wall reaches 1.35 in x and 0.55 in z. So a line at x 1.3 hits and one at
    // 1.4 misses, and along the other axis 0.5 hits and 0.6 misses. The last case ends at z -1,
    // short of the grown face at -0.55.
    wall.net.half_extents = Vec3{1.0f, 1.0f, 0.2f};
    sim->barriers.push_back(wall);
    struct Case { Vec3 from, to; bool hit; };
    for (const Case& c : {Case{{0, 0, -3}, {0, 0, 3}, true},      // straight through
                          Case{{1.3f, 0, -3}, {1.3f, 0, 3}, true},  // within the 0.35 m margin
                          Case{{1.4f, 0, -3}, {1.4f, 0, 3}, false}, // past it
                          Case{{-3, 0, 0.5f}, {3, 0, 0.5f}, true},
                          Case{{-3, 0, 0.6f}, {3, 0, 0.6f}, false},
                          Case{{0, 0, -3}, {0, 0, -1}, false}}) {   // stops short
        EXPECT_EQ(sim->is_direct_line_obstructed_by_flow_walls(c.from, c.to), c.hit)
            << c.from.x << "," << c.from.z;
    }
    // A removed barrier stays in the list, so the line test has to skip it by its flag.
    sim->barriers[0].removed = 1;
    EXPECT_FALSE(sim->is_direct_line_obstructed_by_flow_walls(Vec3{0, 0, -3}, Vec3{0, 0, 3}));
}

// Every AI input of a fight, tick by tick, as bytes.
std::vector<uint8_t> fight_inputs(int ticks) {
    auto sim = courtyard();
    for (int i = 0; i < 12; ++i) {
        // Lays the bots out in four columns and three rows, 2.5 m apart. Bot 5 is in column 1, row
        // 1, at x -1.5 and z -0.5.
        const float x = static_cast<float>(i % 4) * 2.5f - 4.0f;
        const float z = static_cast<float>(i / 4) * 2.5f - 3.0f;
        ArenaSim::CombatantSlot& b = place_bot(*sim, i, Vec3{x, 0.0f, z}, 0.3f * static_cast<float>(i));
        // Teams alternate by slot, so every bot has enemies right beside it and the fight starts
        // at once.
        b.state.team = static_cast<uint8_t>(1 + (i & 1));
        sim->create_bone_bodies(i);
    }
    std::vector<uint8_t> out;
    for (int t = 0; t < ticks; ++t) {
        sim->step();
        for (int i = 0; i < 12; ++i) {
            const ClientInputMsg& m = sim->slots[static_cast<size_t>(i)].last_input;
            // A record is four floats and two button bytes, 18 bytes in all. The replay test walks
            // the stream with that stride, so a change here must be made there too.
            const float f[4] = {m.yaw, m.pitch, m.move_right, m.move_forward};
            const uint8_t* p = reinterpret_cast<const uint8_t*>(f);
            out.insert(out.end(), p, p + sizeof f);
            // The low 16 button bits are written byte by byte, low byte first, so their order does
            // not depend on the machine.
            out.push_back(static_cast<uint8_t>(m.buttons & 0xFF));
            out.push_back(static_cast<uint8_t>(m.buttons >> 8));
        }
    }
    return out;
}

TEST(AiStep, IdenticalStartsReplayIdenticalInputStreams) {
    const std::vector<uint8_t> a = fight_inputs(180);
    const std::vector<uint8_t> b = fight_inputs(180);
    ASSERT_EQ(a.size(), b.size());
    // Compares raw bytes, not values within a tolerance, so even a last-bit difference in one
    // float fails.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0);
    // The bots did something: not every input stood still.
    size_t moving = 0;
    for (size_t k = 0; k + 18 <= a.size(); k += 18) {
        float mz;
        // Offset 12 is the fourth float, move_forward. With 18-byte records it is often not
        // aligned for a float, hence the copy instead of a cast.
        std::memcpy(&mz, a.data() + k + 12, sizeof mz);
        moving += mz != 0.0f ? 1 : 0;
    }
    EXPECT_GT(moving, 0u);
}

// A hub fight of 48 duelists in four knots (four combat islands), stepped by
// a pool of `workers`; every slot's input and position, tick by tick, as bytes.
std::vector<uint8_t> hub_fight(size_t workers, int ticks) {
    auto sim = make_region();
    // The worker count is set before the first step, so the whole fight runs with the same pool
    // size.
    sim->island_pool.set_worker_count(workers);
    for (int i = 0; i < 48; ++i) {
        // Twelve bots make a knot. Bot 30 is number 6 of knot 2, so it stands at x -30 + 0 + 3.2 =
        // -26.8 and z -20 + 45 + 1.6 = 26.6. The 40 and 45 m between knots keep them apart as
        // separate islands.
        const int knot = i / 12, k = i % 12;
        const float x = -30.0f + 40.0f * static_cast<float>(knot % 2) + 1.6f * static_cast<float>(k % 4);
        const float z = -20.0f + 45.0f * static_cast<float>(knot / 2) + 1.6f * static_cast<float>(k / 4);
        ArenaSim::CombatantSlot& b =
            place_bot(*sim, i, Vec3{x, sim->eval_support_floor_y(x, 40.0f, z), z}, 0.2f * static_cast<float>(i));
        b.state.team = static_cast<uint8_t>(1 + (i & 1));
        b.ring_duelist = 1;   // a ring duelist without a ring takes any target in the hub
        sim->create_bone_bodies(i);
    }
    std::vector<uint8_t> out;
    auto put = [&out](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (int t = 0; t < ticks; ++t) {
        sim->step();
        for (int i = 0; i < 48; ++i) {
            const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
            const ClientInputMsg& m = s.last_input;
            // Positions are recorded as well as inputs, so a difference in the physics shows even
            // before it changes what a bot decides.
            const float f[7] = {m.yaw, m.pitch, m.move_right, m.move_forward, s.state.pos.x, s.state.pos.y,
                                s.state.pos.z};
            put(f, sizeof f);
            put(&m.buttons, sizeof m.buttons);
        }
    }
    // Stops the workers while the region they work on still exists.
    sim->island_pool.shutdown();
    return out;
}

TEST(AiStep, HubFightIsBitIdenticalWithOneAndFourWorkers) {
    const std::vector<uint8_t> one = hub_fight(1, 120);
    const std::vector<uint8_t> four = hub_fight(4, 120);
    ASSERT_EQ(one.size(), four.size());
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size()), 0);
    // A second run with four workers catches results that hang on thread timing and matched the
    // single worker only by luck.
    EXPECT_EQ(hub_fight(4, 120), four);
}


// The world direction of a bot's stored move (the local move under its yaw).
Vec3 ai_world_move(const ClientInputMsg& in) {
    // At yaw 0, moving forward gives (0, 0, -1) and moving right gives (1, 0, 0). This undoes the
    // turn into local axes, so a stored input can be compared with a world steer.
    const float sn = std::sin(in.yaw), c = std::cos(in.yaw);
    return Vec3{-sn * in.move_forward + c * in.move_right, 0.0f, -c * in.move_forward - sn * in.move_right};
}

TEST(AiStep, ACirclerOfTheMeleeRingMovesAlongItsSteerAndHoldsItsSwing) {
    struct Case {
        const char* what;
        bool ring_on;
        bool wall;       // a barrier between the bot and its target, the target 5 m off
        bool circling;
    };
    // Only a circling directive with the ring switched on holds the bot back. The attacker and
    // ring-off cases are the controls, in which the same bot must strike.
    for (const Case& c : {Case{"circling", true, false, true}, Case{"attacker", true, false, false},
                          Case{"ring off", false, false, true}, Case{"behind a wall", true, true, true}}) {
        auto sim = courtyard();
        const Vec3 player{0.0f, 0.0f, 0.0f};
        region_test::place_player(*sim, 0, player);
        const float gap = c.wall ? 5.0f : 1.2f;
        ArenaSim::CombatantSlot& b = place_bot(*sim, 1, Vec3{0.0f, 0.0f, gap}, 0.0f);
        sim->melee_ring.enabled = c.ring_on ? 1 : 0;
        if (c.wall) {
            ArenaSim::TempBarrierSlot w;
            w.net.pos = Vec3{0.0f, 1.0f, gap * 0.5f};
            w.net.half_extents = Vec3{2.0f, 1.0f, 0.3f};
            w.ttl_s = 5.0f;
            sim->barriers.push_back(w);
            sim->tick = 1;
            sim->step_monster_alife_and_flow_fields();   // the player's cluster field around the wall
        }
        // Written after the flow field step, because that step fills melee_directives itself and
        // could replace a directive set earlier.
        MeleeRingDirective d;
        d.attack = c.circling ? 0 : 1;
        d.circling = c.circling ? 1 : 0;
        // The steer points toward +z, away from the player, who is at z 0 with the bot at 1.2. A
        // bot that ignored it and closed in would move toward -z.
        d.steer = c.circling ? Vec3{0.6f, 0.0f, 0.8f} : Vec3{};
        d.pulse = 1;
        sim->melee_directives[1] = d;
        sim->step_ai_bot(1);
        const Vec3 m = ai_world_move(b.last_input);
        const bool held = c.ring_on && c.circling;
        if (held && !c.wall) {
            EXPECT_NEAR(m.x, 0.6f, 1e-4f) << c.what;
            EXPECT_NEAR(m.z, 0.8f, 1e-4f) << c.what;
        }
        if (held && c.wall) {
            Vec3 field{};
            // With the wall in the way the plain steer would run the circler into it, so the move
            // must follow the flow field sampled at the bot's place instead.
            ASSERT_TRUE(sim->flow_clusters.sample_steering_for_pos(b.state.pos, field));
            EXPECT_NEAR(m.x, field.x, 1e-4f) << c.what;
            EXPECT_NEAR(m.z, field.z, 1e-4f) << c.what;
        }
        // The comparison works both ways: a held bot may neither swing nor kick, and a bot that is
        // not held must do at least one of them.
        EXPECT_EQ(b.pending_attack == 0 && b.kick_request == 0, held) << c.what;
        // The directive's pulse is 1 in all four cases, yet it becomes a war cry only for a held
        // circler.
        EXPECT_EQ(b.war_cry_request, held ? 1 : 0) << c.what << ": the circler's cue";
    }
}

TEST(AiStep, TheRingHoldsBackEveryPresserPastTwelve) {
    auto sim = courtyard();
    region_test::place_player(*sim, 0, Vec3{});
    for (int i = 1; i <= 14; ++i) {
        // The bots form a spiral, each 0.45 rad further round and 0.25 m further out. Slot 1 is at
        // 1.85 m, slot 12 at 4.6 and slot 14 at 5.1, so no two are equally far and the order of
        // pressing is clear.
        const float a = 0.45f * static_cast<float>(i);
        const float r = 1.6f + 0.25f * static_cast<float>(i);
        place_bot(*sim, i, Vec3{r * std::sin(a), 0.0f, r * std::cos(a)}, 0.0f).state.team = 3;
    }
    sim->tick = 1;
    sim->step_monster_alife_and_flow_fields();
    int circlers = 0;
    for (int i = 1; i <= 14; ++i) {
        const auto it = sim->melee_directives.find(i);
        // Stops the test if a bot was given no directive, since the iterator is read just below.
        ASSERT_NE(it, sim->melee_directives.end()) << i;
        ArenaSim::CombatantSlot& b = sim->slots[static_cast<size_t>(i)];
        sim->step_ai_bot(i);
        if (it->second.circling == 1) {
            ++circlers;
            const Vec3 m = ai_world_move(b.last_input);
            EXPECT_NEAR(m.x, it->second.steer.x, 1e-4f) << i;
            EXPECT_NEAR(m.z, it->second.steer.z, 1e-4f) << i;
            EXPECT_EQ(b.pending_attack, 0) << i;
        }
    }
    // Fourteen bots less the twelve who may press leaves two, and by distance these are slots 13
    // and 14.
    EXPECT_EQ(circlers, 2) << "twelve press the player, the two farthest circle";
    EXPECT_EQ(sim->melee_directives.at(13).circling, 1);
    EXPECT_EQ(sim->melee_directives.at(14).circling, 1);
}

}  // namespace
}  // namespace tw
