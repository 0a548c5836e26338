// The timed channels of the per-slot tick: the sack hearth and its exit,
// skull oil, the class shift, and the sidearm draw carried out when the equip
// channel ends, all driven through the real slot tick.
#include <gtest/gtest.h>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/session_messages.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::add_test_building;
using region_test::clear_test_buildings;
using region_test::place_player;

// Inside the hub's colosseum bowl, on its bed, away from the trenches.
constexpr Vec3 kBowlChannelStage{68.0f, 5.4f, 24.0f};

// Slot 0 is placed in the bowl with weapon 0 in hand, and the base build is saved last, once the
// loadout fields and the bot flag have been written. The reference returned points into the sim's
// own slot, so the tests can read it again after each tick, but only while the sim lives.
ArenaSim::CombatantSlot& idle_player(ArenaSim& sim, bool ai = false) {
    ArenaSim::CombatantSlot& s = place_player(sim, 0, kBowlChannelStage);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = 0;
    // Or-ing the bit in keeps whatever other status bits the placement has set.
    if (ai) cf::status_flags(s.state) |= cf::kStatusBot;
    sim.save_slot_base_build(0);
    return s;
}

// The tick count is rounded to the nearest whole number. At 60 ticks a second 0.15 s is 9 ticks,
// and a quotient of 8.9999 would be cut to 8 without the added half. Only slot 0 is stepped.
void run_s(ArenaSim& sim, float seconds) {
    const int n = static_cast<int>(seconds / kRegionDt + 0.5f);
    for (int i = 0; i < n; ++i) sim.step_mover_and_combat(0);
}

// One tick decides each row: phase 17 afterwards means that the hearth channel began. The 0.01 s
// row leaves less than one tick of cooldown when the stage looks, so a start that merely rounded
// to the nearest tick would be caught here.
TEST(ChannelStage, HearthStartNeedsTheCooldownAtZero) {
    struct Case {
        const char* name;
        float cooldown_at_check_s;  // left when the channel stage looks at it
        bool starts;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"cooldown over", 0.0f, true},
             {"0.01 s left is ignored", 0.01f, false},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        // The slot timers count down earlier in the same tick.
        s.hearth_cooldown_s = c.cooldown_at_check_s > 0.0f ? c.cooldown_at_check_s + kRegionDt : 0.0f;
        s.hearth_request = 1;
        // An attack pressed on the same tick gives a successful start something to drop. The
        // refused row makes no claim about it.
        s.pending_attack = 1;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state) == 17, c.starts) << c.name;
        EXPECT_EQ(s.hearth_request, 0) << c.name << ": the request never outlives its tick";
        if (c.starts) {
            EXPECT_EQ(s.pending_attack, 0) << c.name;
            // The full channel length is already in the state on the starting tick, so the timings
            // of the next test can count from there.
            EXPECT_FLOAT_EQ(s.state.phase_duration, 4.5f) << c.name;
        }
    }
}

// The hearth is followed through phase 17, the channel, then 18, the exit, and back to 0. A bot
// passes through the same phases at the same times, and the recall queue is the only place where
// its run differs from a player's.
TEST(ChannelStage, HearthRecallIsQueuedOnlyForAPlayer) {
    for (const bool ai : {false, true}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player(*sim, ai);
        s.hearth_request = 1;
        sim->step_mover_and_combat(0);
        ASSERT_EQ(sf::phase(s.state), 17);
        run_s(*sim, 4.4f);
        EXPECT_EQ(sf::phase(s.state), 17) << "still channelling at 4.4 s";
        EXPECT_TRUE(sim->completed_hearths.empty());
        // Together with the first run this makes 4.55 s, just past the 4.5 s channel, which leaves
        // nearly the whole 1.15 s exit still to play when the phase is read.
        run_s(*sim, 0.15f);
        EXPECT_EQ(sf::phase(s.state), 18) << "the chest pops after 4.5 s";
        EXPECT_FLOAT_EQ(s.state.phase_duration, 1.15f);
        EXPECT_EQ(sim->completed_hearths.size(), ai ? 0u : 1u) << "ai " << ai;
        // The exit has been running for a few ticks at most, so 1.2 s is enough to outlast its
        // 1.15 s.
        run_s(*sim, 1.2f);
        EXPECT_EQ(sf::phase(s.state), 0) << "back to Idle after the exit";
        EXPECT_EQ(sim->completed_hearths.size(), ai ? 0u : 1u) << "queued once";
    }
}

// Starting the hearth takes the cargo off the player and turns it into one flotsam record. The
// list holds at most 64: with 63 entries the record becomes the 64th, with 64 nothing is added.
TEST(ChannelStage, HearthStarterCargoFloatsUnlessTheListIsFull) {
    struct Case {
        const char* name;
        size_t flotsam_before;
        size_t flotsam_after;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"room for one more", 63, 64},
             {"a full list loses the cargo", 64, 64},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        // The filler records are default ones. Only their number matters, since it decides whether
        // there is room.
        sim->flotsam.resize(c.flotsam_before);
        cf::carried_cargo(s.state) = 5;
        s.hearth_request = 1;
        sim->step_mover_and_combat(0);
        ASSERT_EQ(sf::phase(s.state), 17) << c.name;
        // The player loses the cargo in both rows, even when the list cannot take it.
        EXPECT_EQ(cf::carried_cargo(s.state), 0) << c.name;
        ASSERT_EQ(sim->flotsam.size(), c.flotsam_after) << c.name;
        // The last record is the dropped cargo only if the list grew. In the full row it is still
        // one of the filler records.
        if (c.flotsam_before < c.flotsam_after) {
            EXPECT_EQ(sim->flotsam.back().net.crates, 5) << c.name;
            EXPECT_EQ(sim->flotsam.back().net.variant, 4) << c.name;
        }
    }
}

// A set bit in the mask means that the bone is gone. Bit 2 is the skull and bits 4 to 7 are the
// arm bones, so 0xF0 takes all four while 0x70 leaves bit 7, and that one remaining bone is enough
// to start the channel.
TEST(ChannelStage, SkullOilStartsOnlyWhereItMay) {
    struct Case {
        const char* name;
        uint16_t missing_bones;
        bool starts;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"whole skeleton", 0, true},
             {"skull severed", 1u << 2, false},
             {"all four arm bones severed", 0xF0, false},
             {"three arm bones severed", 0x70, true},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        s.state.missing_bones = c.missing_bones;
        s.special_action = 6;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state) == 19, c.starts) << c.name;
        // The press is used up whether or not the channel starts, so a refused one does not fire
        // later when the bones are back.
        EXPECT_EQ(s.special_action, 0) << c.name;
    }
}

// The channel lasts 1.1 s. After the starting tick and 1.0 s it is still running, and the further
// 0.15 s carries it past the end.
TEST(ChannelStage, SkullOilLightsTheSkullFor180s) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player(*sim);
    s.special_action = 6;
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), 19);
    run_s(*sim, 1.0f);
    EXPECT_EQ(sf::phase(s.state), 19) << "1.1 s channel";
    // Nothing is lit during the channel. The effect is applied only when it completes, so an
    // interrupted channel leaves no flame.
    EXPECT_EQ(sf::blazing_skull(s.state), 0);
    run_s(*sim, 0.15f);
    EXPECT_EQ(sf::phase(s.state), 0);
    // The state's value reads 127 while the slot's own timer still holds over 179 s, so the two
    // numbers must not be taken for the same count.
    EXPECT_EQ(sf::blazing_skull(s.state), 127);
    // Only a few ticks have passed since the channel ended, so the 180 s timer has lost well under
    // a second.
    EXPECT_GT(s.blazing_skull_s, 179.0f);
}

// The shift is entered directly in phase 22 rather than requested, so the very first tick already
// meets a running channel and can abort it. An abort is marked on the slot and queues nothing,
// while a shift that runs out is queued once.
TEST(ChannelStage, ClassShiftEndsByJumpFeintOrTime) {
    struct Case {
        const char* name;
        uint16_t buttons;
        bool feint;
        bool aborted;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"runs to its end", 0, false, false},
             {"jump aborts half dressed", kButtonJump, false, true},
             {"feint aborts half dressed", 0, true, true},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        // The duration comes from the slot's own schedule, and the run below uses the same value,
        // so the test follows the schedule if its length changes.
        cf::enter_phase(s.state, 22, s.class_shift_schedule.total_s);
        // The buttons are written straight into the stored input, without an input message, so the
        // tick sees them as held.
        s.last_input.buttons = c.buttons;
        s.feint_request = c.feint ? 1 : 0;
        sim->step_mover_and_combat(0);
        if (c.aborted) {
            EXPECT_EQ(sf::phase(s.state), 0) << c.name;
            EXPECT_EQ(s.class_shift_aborted, 1) << c.name;
            // The feint that aborts the shift is consumed by it and cannot act again once the
            // combatant is back in phase 0. In the jump row there was no feint to begin with.
            EXPECT_EQ(s.feint_request, 0) << c.name;
            EXPECT_TRUE(sim->completed_class_shifts.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(sf::phase(s.state), 22) << c.name;
        // One tick has already been spent, so running the full length again is certain to pass the
        // end.
        run_s(*sim, s.class_shift_schedule.total_s);
        EXPECT_EQ(sf::phase(s.state), 0) << c.name;
        EXPECT_EQ(s.class_shift_aborted, 0) << c.name;
        EXPECT_EQ(sim->completed_class_shifts.size(), 1u) << c.name;
    }
}

// The press is only stored at first: the tick opens the equip channel and keeps the wanted action
// in the pending equip. The weapons trade places when the channel ends, and the completed equip is
// queued then, under the player's id.
TEST(ChannelStage, SidearmDrawRequestIsCarriedOutWhenTheChannelEnds) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player(*sim);
    cf::secondary_weapon(s.state) = 3;
    s.special_action = 3;
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), sf::kPhaseEquipChannel);
    EXPECT_EQ(s.equip_pending, 1);
    EXPECT_EQ(s.pending_equip.action, 3);
    EXPECT_EQ(cf::weapon(s.state), 0) << "nothing changes hands before the channel ends";
    // One second is longer than the equip channel, so the phase, the cleared pending flag and the
    // swapped weapons can be read together.
    run_s(*sim, 1.0f);
    EXPECT_EQ(sf::phase(s.state), 0);
    EXPECT_EQ(s.equip_pending, 0);
    EXPECT_EQ(cf::weapon(s.state), 3) << "the sidearm is in the hand";
    // The 0 here is the sword's own weapon number, not an empty belt: weapon 0 was in the hand and
    // weapon 3 on the belt, and they have changed places.
    EXPECT_EQ(cf::secondary_weapon(s.state), 0) << "the sword went to the belt";
    ASSERT_EQ(sim->completed_equips.size(), 1u);
    EXPECT_EQ(sim->completed_equips[0].player_id, s.state.player_id);
}

// The press takes two steps. Applying the input only records which cell was chosen, and the next
// tick looks into the cell and starts what it holds. The two rows use the same item fields apart
// from the category, so the category alone decides the outcome.
TEST(ChannelStage, InputSelectsTheOilFlaskCellAndTheTickLightsTheSkull) {
    struct Case {
        const char* name;
        uint8_t cell_category;
        bool lights;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"skull-oil flask in the cell", 4, true},
             {"empty cell", 0, false},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        sim->step_mover_and_combat(0);  // the default hotbar is laid out on first use
        s.hotbar_ready = 1;
        // The cell is filled after the first tick. Written before it, the item would be replaced
        // when the default hotbar is laid out.
        s.hotbar[4] = InventoryItem{c.cell_category, 8, 0, 2, 0xF035, 0};
        ClientInputMsg in;
        in.seq = 1;
        in.hotbar_slot = 4;
        sim->apply_player_input(s.state.player_id, in);
        ASSERT_EQ(s.hotbar_request, 4) << c.name;
        sim->step_mover_and_combat(0);
        // 255 stands for no request. It is restored for the empty cell as well, so a press on
        // nothing is also used up.
        EXPECT_EQ(s.hotbar_request, 255) << c.name;
        EXPECT_EQ(sf::phase(s.state) == 19, c.lights) << c.name << ": the cell's special starts the oil channel";
        // This is longer than the 1.1 s oil channel, so the skull is either lit by now or will not
        // be.
        run_s(*sim, 1.2f);
        EXPECT_EQ(sf::phase(s.state), 0) << c.name;
        EXPECT_EQ(sf::blazing_skull(s.state), c.lights ? 127 : 0) << c.name;
    }
}

// The request is set on the slot directly, and one tick must clear it even though the cell gives
// no result. Otherwise the same press would be tried again on each following tick.
TEST(ChannelStage, FailedHotbarCellIsNotRetried) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player(*sim);
    s.hotbar_request = 8;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(s.hotbar_request, 255);
}

// Two rules are tested in turn: water breaks a channel that is already running, and it also keeps
// a new one from starting. The dry row goes through the same steps, which shows that the place
// makes the difference.
TEST(ChannelStage, FallingWaterQuenchesTheOil) {
    // Under the hub's home waterfall sheet.
    constexpr Vec3 kUnderFall{-120.13f, 15.75f, 34.0f};
    for (const bool wet : {false, true}) {
        SCOPED_TRACE(wet ? "under the fall" : "dry");
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        cf::enter_phase(s.state, 19, 1.1f);
        if (wet) s.state.pos = kUnderFall;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), wet ? 0 : 19);
        bool quench_event = false;
        // The tick may send other events too, so the list is searched for kind 94 instead of being
        // compared as a whole.
        for (const CombatEventMsg& e : sim->events) quench_event = quench_event || static_cast<int>(e.kind) == 94;
        EXPECT_EQ(quench_event, wet);
        // Nor does the oil start there.
        cf::clear_to_ready(s.state);
        // The phase has just been cleared because the dry row was still in 19. Without that, the
        // check below would see the old channel and prove nothing about a new start.
        s.special_action = 6;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state) == 19, !wet);
    }
}

// The commander's place is checked on the tick itself, and any one failed condition sends him back
// to phase 0. The rows bracket the limits: 4.1 m stays and 4.3 m does not, a stick at 0.2 is
// tolerated and at 0.3 counts as walking. Rows that leave for another reason stand at 1 m, so
// distance cannot be the cause.
TEST(ChannelStage, TheCommanderStaysAtTheWarTableOnlyStandingStillBesideIt) {
    struct Case {
        const char* name;
        float table_at_m;
        uint8_t table_flags;
        float stick;
        uint16_t buttons;
        bool stays;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"beside the table", 4.1f, 0, 0.0f, 0, true},
             {"a little stick drift", 4.1f, 0, 0.2f, 0, true},
             {"beyond 4.2 m", 4.3f, 0, 0.0f, 0, false},
             {"walking off", 1.0f, 0, 0.3f, 0, false},
             {"jumping", 1.0f, 0, 0.0f, kButtonJump, false},
             {"the table is ruined", 1.0f, 1u << 4, 0.0f, 0, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->arena = ArenaId::GuildFortress;
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        DestructibleBuildingNet table;
        table.kind = 24;
        table.flags = c.table_flags;
        table.position = s.state.pos + Vec3{c.table_at_m, 0.0f, 0.0f};
        add_test_building(*sim, table);
        // A duration of zero gives this phase no timed end. It lasts for as long as the conditions
        // hold.
        cf::enter_phase(s.state, 23, 0.0f);
        // Starting from 1 s shows that a stay lets the timer run on by one tick, where entering
        // the phase anew would set it back.
        s.state.phase_timer = 1.0f;
        s.last_input.move_forward = c.stick;
        s.last_input.buttons = c.buttons;
        // The attack is dropped in the rows that leave as well, so stepping away does not release
        // a swing pressed at the table.
        s.pending_attack = 1;
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), c.stays ? 23 : 0);
        EXPECT_EQ(s.pending_attack, 0) << "no swing from the table";
        if (c.stays) {
            EXPECT_FLOAT_EQ(s.state.phase_timer, 1.0f + kRegionDt);
        }
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A finished War-Room Table on the island, its footing 0.55 m below the
// point its reach is measured from.
IslandBuildingNet war_table(const Vec3& reach_from) {
    IslandBuildingNet table;
    table.kind = 24;
    table.construction_stage = 1;
    table.destructible_value = 0xFFFFFFFFu;
    // Lowering the footing puts the table's reach point level with the given one, so the distances
    // in the rows are purely horizontal: 4.1 m in a row is 4.1 m of reach.
    table.position = reach_from + Vec3{0.0f, -0.55f, 0.0f};
    table.half_extents = Vec3{2.0f, 1.5f, 2.0f};
    return table;
}

// On a personal island the table is a War-Room Table of the island's own
// building list, and only a constructed one that still stands counts.
TEST(ChannelStage, OnAPersonalIslandTheCommanderNeedsAStandingWarRoomTable) {
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t stage;
        uint8_t flags;
        float table_at_m;
        bool stays;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a constructed table beside him", 24, 1, 0, 4.1f, true},
             {"beyond 4.2 m", 24, 1, 0, 4.3f, false},
             {"still a foundation", 24, 0, 0, 1.0f, false},
             {"ruined", 24, 1, 1u << 4, 1.0f, false},
             {"a Guild Bastion is no table", 23, 1, 0, 1.0f, false},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        sim->arena = ArenaId::PersonalIsland;
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        sim->configure_personal_island(s.state.player_id, "Cay", 0, 0);
        IslandBuildingNet table = war_table(s.state.pos + Vec3{c.table_at_m, 0.0f, 0.0f});
        table.kind = c.kind;
        table.construction_stage = c.stage;
        table.status_flags = c.flags;
        // An island that refused the building would leave the commander without a table, and the
        // rows that expect him to leave would then pass for the wrong reason.
        ASSERT_TRUE(sim->add_island_building(table));
        cf::enter_phase(s.state, 23, 0.0f);
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), c.stays ? 23 : 0);
    }
}

// The hub configures a guild fortress as an island of its deed's owner too,
// so the fortress carries an active island record with no buildings of its
// own: the commander still stands at the fortress's tables, tick after tick,
// the War Room Table building and, where there is none, the strategy table.
TEST(ChannelStage, AFortressCommanderStaysAtItsTableThoughTheFortressHasAnIslandRecord) {
    {
        SCOPED_TRACE("a War Room Table building");
        auto sim = make_region();
        sim->arena = ArenaId::GuildFortress;
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        // The owner id 777 is not the commander's, and no island building is added, so a lookup in
        // the island's own list would find no table for him.
        sim->configure_personal_island(777, "Bastion", 0, 0);
        ASSERT_EQ(sim->personal_island.active, 1);
        DestructibleBuildingNet table;
        table.kind = 24;
        table.position = s.state.pos + Vec3{2.0f, 0.0f, 0.0f};
        add_test_building(*sim, table);
        cf::enter_phase(s.state, 23, 0.0f);
        // The table is looked for again on each tick, so a single good tick would not show that he
        // can remain there.
        for (int tick = 0; tick < 5; ++tick) {
            sim->step_mover_and_combat(0);
            ASSERT_EQ(sf::phase(s.state), 23) << "tick " << tick;
        }
    }
    {
        SCOPED_TRACE("the built-in strategy table");
        auto sim = make_region();
        sim->arena = ArenaId::GuildFortress;
        ArenaSim::CombatantSlot& s = idle_player(*sim);
        sim->configure_personal_island(777, "Bastion", 0, 0);
        clear_test_buildings(*sim);  // no War Room Table and no fallen hall: the built-in table serves
        s.state.pos = Vec3{3.4f, 0.0f, -7.0f};
        cf::enter_phase(s.state, 23, 0.0f);
        sim->step_mover_and_combat(0);
        EXPECT_EQ(sf::phase(s.state), 23);
    }
}

TEST(ChannelStage, ATableStruckToRuinSendsTheCommanderAway) {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    ArenaSim::CombatantSlot& s = idle_player(*sim);
    sim->configure_personal_island(s.state.player_id, "Cay", 0, 0);
    IslandBuildingNet table = war_table(s.state.pos + Vec3{2.0f, 0.0f, 0.0f});
    // The damage calls below find the building by this id.
    table.id = 3;
    ASSERT_TRUE(sim->add_island_building(table));
    cf::enter_phase(s.state, 23, 0.0f);
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), 23);
    // Five parts down leave it standing; the sixth ruins it.
    for (uint8_t part : {4, 12, 13, 14, 15}) ASSERT_TRUE(sim->damage_building_part_by_id(3, part, 3, 0, 0));
    // The damage call alone does not move the commander. A tick has to run before the phase tells
    // whether the table still counts.
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), 23);
    // Part 0 is the sixth to fall, after 4, 12, 13, 14 and 15, so this one strike separates a
    // standing table from a ruin.
    ASSERT_TRUE(sim->damage_building_part_by_id(3, 0, 3, 0, 0));
    sim->step_mover_and_combat(0);
    EXPECT_EQ(sf::phase(s.state), 0);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Getting up from the grave swallows the fighting presses made meanwhile,
// but a special action pressed while rising is still there once the
// combatant stands: the skull oil pressed on the way up is lit afterwards.
TEST(ChannelStage, RisingDropsTheFightingPressesButKeepsTheSpecial) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = idle_player(*sim);
    // The phase is set to last 3 s, so the single tick below is still well inside it when the
    // presses are checked.
    cf::enter_phase(s.state, sf::kPhaseRising, 3.0f);
    s.special_action = 6;
    s.pending_attack = 1;
    s.queued_attack = 1;
    s.parry_request = 1;
    s.feint_request = 1;
    s.kick_request = 1;
    s.rune_stroke = 2;
    s.hearth_request = 1;
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sf::phase(s.state), sf::kPhaseRising);
    EXPECT_EQ(s.special_action, 6);
    EXPECT_EQ(s.pending_attack, 0);
    EXPECT_EQ(s.queued_attack, 0);
    EXPECT_EQ(s.parry_request, 0);
    EXPECT_EQ(s.feint_request, 0);
    EXPECT_EQ(s.kick_request, 0);
    EXPECT_EQ(s.rune_stroke, 0);
    EXPECT_EQ(s.hearth_request, 0);
    // Standing up, the oil channel begins from the kept press.
    run_s(*sim, 4.3f);
    // The 4.3 s cover the 3 s of rising and the 1.1 s oil channel, 4.1 s in all, with 0.2 s to
    // spare. A lit skull here is possible only if the press outlived the rise.
    EXPECT_NE(sf::phase(s.state), sf::kPhaseRising);
    EXPECT_EQ(sf::blazing_skull(s.state), 127);
}

}  // namespace
}  // namespace tw
