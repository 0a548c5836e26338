// Traps: placement with its cap, id counter, mechanism and layout rule; the
// walker and strike triggers of each kind; re-arm costs and rights; the
// pendulum's band and cooldown; the rolling boulder; the spiral tunnel boulder.
#include <gtest/gtest.h>

#include <memory>

#include "server/sim/core/region_zones.h"
#include "server/sim/islands/traps.h"
#include "server/sim/region_test_support.h"
#include "shared/collision/procgen_layout.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/spline.h"
#include "support/test_values.h"

namespace tw {
namespace {

using region_test::count_events;
using region_test::make_region;
using region_test::place_player;
using tw::testing::kDt;

// Takes traps through their whole life in a region: place_trap checks and charges, step_traps
// springs them on whoever stands there and runs their timers, try_trigger_trap_at_point springs
// them by a strike, and rearm_trap sets them back. The slots in traps hold the working state, and
// trap_nets holds an image that must match it after a change. Sprung traps can leave reports,
// which a drain call hands over once. Time passes only through step_traps, so the tests set
// positions, timers and states directly and count steps, about sixty to the second.
constexpr uint64_t kTrapIslandOwner = 5000;  // the player of slot 0
// Item subtypes for trap_reagent: dust pays for a re-arm, a mechanism pays for a placement or a
// re-arm.
constexpr uint8_t kTrapBoneDust = 0, kTrapMechanism = 3;
const Vec3 kTrapSpot{10.0f, 0.0f, -2.0f};

InventoryItem trap_reagent(uint8_t kind, uint8_t count) {
    InventoryItem it{};
    it.category = 4;
    it.subtype = kind;
    it.count = count;
    return it;
}

// The arena is switched and configured before the traps are cleared, so whatever the hub put there
// is gone. The id counter still stands at 1 afterwards: the first trap a test places gets id 1.
std::unique_ptr<ArenaSim> trap_island() {
    auto sim = make_region();
    sim->arena = ArenaId::PersonalIsland;
    sim->configure_personal_island(kTrapIslandOwner, "Cay", 0, 0);
    sim->clear_traps();  // the hub's tunnel boulder of the region's first arena
    return sim;
}

// With the defaults the trap has builder 0 and costs nothing, so no player need be present. A test
// that wants the cost checked passes both a builder and mechanism = true.
bool trap_place(ArenaSim& sim, TrapKind kind, const Vec3& at, std::string* reason = nullptr, uint64_t builder = 0,
           bool mechanism = false, const std::string& backend = {}) {
    return sim.place_trap(kind, at, 0.0f, reason, true, builder, mechanism, TrapState::Armed, backend);
}

// dock (0) - middle (1) - bunker (2), and a workshop node (3) off the middle.
ProcgenLayout trap_layout() {
    ProcgenLayout l;
    // The dock leg runs along z from 24 to 0, the workshop leg along x from 0 to 12, and the
    // bunker leg drops to -4.5. Each leg is the only way to its end, so one trap across it cuts
    // the route.
    l.nav.nodes = {{0, 0, {0, 0, 24}}, {1, 0, {0, 0, 0}}, {2, 0, {0, -4.5f, -19.5f}}, {3, 0, {12, 0, 0}}};
    l.nav.edges = {{0, 1}, {1, 2}, {1, 3}};
    l.spawn_pos = Vec3{0, 0.05f, 2};
    return l;
}

TEST(TrapPlacement, CapCounterAndMechanism) {
    auto sim = trap_island();
    std::string why;
    // One metre apart and with no builder, so nothing but the count can refuse the next one.
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(trap_place(*sim, TrapKind::WallBumper, Vec3{float(i), 0, -40}, &why))
            << why << " at " << i;
    EXPECT_EQ(sim->traps.back().net.id, 24);
    EXPECT_EQ(sim->trap_nets.size(), 24u);
    EXPECT_FALSE(trap_place(*sim, TrapKind::WallBumper, kTrapSpot, &why));
    EXPECT_EQ(why, "Trap cap reached");
    // The cap is tested before an id is drawn. The later refusals, for the builder and the
    // mechanism, come after the draw.
    EXPECT_EQ(sim->next_trap_id, 25) << "a refusal at the cap spends no id";
    sim->clear_traps();
    EXPECT_TRUE(sim->traps.empty() && sim->trap_nets.empty());

    // The mechanism: the builder must be present, must carry one, and loses exactly one.
    EXPECT_FALSE(trap_place(*sim, TrapKind::WallBumper, kTrapSpot, &why, kTrapIslandOwner, true));
    EXPECT_EQ(why, "Trap builder not present");
    ArenaSim::CombatantSlot& owner = place_player(*sim, 0, Vec3{});
    EXPECT_FALSE(trap_place(*sim, TrapKind::WallBumper, kTrapSpot, &why, kTrapIslandOwner, true));
    EXPECT_EQ(why, "No crafted TrapMechanism in backpack");
    // The dust lies in an earlier slot than the mechanism, so a search that took the first trap
    // reagent it met would spend the wrong item.
    owner.backpack[3] = trap_reagent(kTrapBoneDust, 5);
    owner.backpack[5] = trap_reagent(kTrapMechanism, 1);
    ASSERT_TRUE(trap_place(*sim, TrapKind::BoilingTarGrate, kTrapSpot, &why, kTrapIslandOwner, true));
    // The whole item is compared, so category and subtype must be cleared along with the count; a
    // leftover subtype with count 0 would fail here.
    EXPECT_EQ(owner.backpack[5], InventoryItem{}) << "the emptied stack is an empty item";
    EXPECT_EQ(owner.backpack[3].count, 5);
    const ArenaSim::TrapSlot& t = sim->traps.back();
    // Traced: the 24 bumpers took 1 to 24, the absent builder spent 25, the empty backpack spent
    // 26, and this grate gets 27.
    EXPECT_EQ(t.net.id, 27) << "the counter is never reset and refusals past the cap spend ids";
    EXPECT_EQ(t.owner, kTrapIslandOwner);
    EXPECT_EQ(trapf::half_extents(t.net), Vec3(1.2f, 0.9f, 1.2f));
    EXPECT_EQ(trapf::part_pos(t.net), kTrapSpot + Vec3(0, 1.25f, 0));
    EXPECT_EQ(t.net.trap_byte_a, 1);
    EXPECT_EQ(t.net.trap_byte_b, 1) << "the tar grate costs one extra";
    EXPECT_EQ(sim->trap_nets.back(), t.net);
    // A trap placed without a backend id and an id that belongs to no trap give the same empty
    // answer, so callers cannot tell the two apart by it.
    EXPECT_EQ(sim->trap_vesk_id(t.net.id), "");
    EXPECT_EQ(sim->trap_vesk_id(999), "");
}

TEST(TrapPlacement, IslandLayoutRule) {
    const ProcgenLayout l = trap_layout();
    const Vec3 dock = kPersonalIslandDockPos, bunker{0, -4.5f, -19.5f};
    // Makes a bare TrapNet with no region behind it, since the rule reads only the list it is
    // handed. The extents must be set by kind, as they decide how much of a path the trap covers.
    auto trap = [](const Vec3& p, TrapState s = TrapState::Armed, TrapKind k = TrapKind::WallBumper) {
        TrapNet n;
        n.pos = p;
        n.kind = static_cast<uint8_t>(k);
        n.state = static_cast<uint8_t>(s);
        trapf::set_half_extents(n, trap_half_extents(k));
        return n;
    };
    struct Case {
        const char* name;
        std::vector<TrapNet> traps;
        std::vector<Vec3> workshops;
        const char* reason;  // null: allowed
    };
    // Each refusal names the rule that failed. The dock buffer ignores height, as the trap at y =
    // 30 shows, while the path rule does not: 2.2 m above the path is clear. A trap at z = 12 cuts
    // the dock leg and so the bunker route; one at x = 6 leaves that route open and cuts only the
    // workshop. Sprung traps still block because they are not yet spent.
    const std::vector<Case> cases = {
        {"nowhere near a path", {trap({20, 0, -10})}, {{12, 0, 0}}, nullptr},
        {"non-finite", {trap({NAN, 0, 5})}, {}, "Trap coordinates must be finite"},
        {"4.4 m from the dock, high up", {trap({4.4f, 30, 24})}, {},
         "Dock landing buffer violation: trap too close to dock/spawn plank"},
        {"on the spawn plank", {trap({0, 0, 5})}, {}, "Dock landing buffer violation: trap too close to dock/spawn plank"},
        {"across the dock path", {trap({0, 0, 12})}, {}, "No untriggered walkable nav path from Harbor Dock to Underground Bunker"},
        {"a sprung trap blocks too", {trap({0, 0, 12}, TrapState::Sprung)}, {},
         "No untriggered walkable nav path from Harbor Dock to Underground Bunker"},
        {"a spent trap does not", {trap({0, 0, 12}, TrapState::Spent)}, {}, nullptr},
        {"far above the path", {trap({0, 2.2f, 12})}, {}, nullptr},
        {"across the workshop path", {trap({6, 0, 0})}, {{12, 0, 0}},
         "No untriggered walkable nav path from Harbor Dock to Surface Workshop"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a reason from the case before cannot pass for this
        // one's.
        std::string why;
        const bool ok = validate_island_trap_layout(l, c.traps, dock, bunker, c.workshops, &why);
        EXPECT_EQ(ok, c.reason == nullptr) << c.name;
        if (c.reason != nullptr) { EXPECT_EQ(why, c.reason) << c.name; }
    }
    std::string why;
    // Even with no traps at all an empty graph is refused, for there is no route that could be
    // shown to be open.
    EXPECT_FALSE(validate_island_trap_layout(ProcgenLayout{}, {}, dock, bunker, {}, &why));
    EXPECT_EQ(why, "ProcgenLayout nav-graph is empty");

    // In the region: a refusal by the layout spends an id; the mechanism stays in the bag.
    auto sim = trap_island();
    // Both the layout and its active flag are set, so that place_trap has a path to test the trap
    // against.
    sim->layout = l;
    sim->layout_active = 1;
    ArenaSim::CombatantSlot& owner = place_player(*sim, 0, Vec3{});
    owner.backpack[0] = trap_reagent(kTrapMechanism, 2);
    EXPECT_FALSE(trap_place(*sim, TrapKind::WallBumper, Vec3{0, 0, 12}, &why, kTrapIslandOwner, true));
    EXPECT_EQ(sim->next_trap_id, 2);
    // The mechanism is taken only once every check has passed; charging earlier would cost the
    // builder one for a trap that was never built.
    EXPECT_EQ(owner.backpack[0].count, 2);
    EXPECT_TRUE(sim->traps.empty());
}

TEST(TrapTriggers, TrapdoorCatchesTheLowerSlotAndReportsTheIsland) {
    auto sim = trap_island();
    ASSERT_TRUE(trap_place(*sim, TrapKind::HingedTrapdoor, kTrapSpot));
    // The higher slot is placed first and stands on the exact centre, while the lower one is 0.5 m
    // off on both axes. Neither arrival nor distance can thus explain why slot 3 is the one
    // caught.
    ArenaSim::CombatantSlot& b = place_player(*sim, 7, kTrapSpot);
    ArenaSim::CombatantSlot& a = place_player(*sim, 3, kTrapSpot + Vec3{0.5f, 0, 0.5f});
    sim->step_traps(kDt);
    // The fall costs 48 of 100 health and puts the victim 5 m below the trap's floor, already
    // moving down. The grounded flag must go too, or the state would claim a footing in mid-air.
    EXPECT_FLOAT_EQ(cf::health(a.state), 52.0f);
    EXPECT_FLOAT_EQ(a.state.pos.y, -5.0f);
    EXPECT_FLOAT_EQ(a.state.vel.y, -8.5f);
    EXPECT_EQ(cf::status_flags(a.state) & cf::kStatusGrounded, 0);
    EXPECT_FLOAT_EQ(cf::health(b.state), 100.0f) << "only the lower slot falls";
    EXPECT_EQ(sim->traps[0].state(), TrapState::Sprung);
    EXPECT_EQ(count_events(*sim, static_cast<uint8_t>(CombatEventKind::TrapSprung)), 1);
    EXPECT_EQ(count_events(*sim, static_cast<uint8_t>(CombatEventKind::VoidFall)), 1);
    // Draining returns the reports and empties the list, so a second drain with no step between
    // must come back empty.
    const auto first = sim->drain_personal_island_trap_triggers();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].backend_id, "") << "a walker on an island reports even a trap the backend never saw";
    EXPECT_EQ(first[0].kind, static_cast<uint8_t>(TrapKind::HingedTrapdoor));
    EXPECT_TRUE(sim->drain_personal_island_trap_triggers().empty());
    // 1.5 s later it is spent, and stays so.
    for (int i = 0; i < 95; ++i) sim->step_traps(kDt);
    // The 95 steps come to about 1.58 s, a little past the 1.5 s limit, so rounding in the timer
    // cannot decide the result.
    EXPECT_EQ(sim->traps[0].state(), TrapState::Spent);
    EXPECT_FLOAT_EQ(trapf::progress(sim->traps[0].net), 1.0f);
    // This change came from a timer, not a trigger, and the image must follow it all the same.
    EXPECT_EQ(sim->trap_nets[0], sim->traps[0].net);
}

TEST(TrapTriggers, StrikesSpringWithoutHurting) {
    auto sim = trap_island();
    ASSERT_TRUE(trap_place(*sim, TrapKind::PendulumScythe, kTrapSpot));
    ASSERT_TRUE(trap_place(*sim, TrapKind::HingedTrapdoor, kTrapSpot + Vec3{0, 0, 10}, nullptr, 0, false, "bk-2"));
    // Far from both traps, so the unchanged health below speaks for the shooter and not for
    // someone standing in the trap.
    ArenaSim::CombatantSlot& shooter = place_player(*sim, 4, Vec3{30, 0, 30});
    EXPECT_FALSE(sim->try_trigger_trap_at_point(kTrapSpot, shooter.state.entity_id)) << "a pendulum never fires on a strike";
    // Just inside the footprint grown by 0.55 m.
    EXPECT_TRUE(sim->try_trigger_trap_at_point(kTrapSpot + Vec3{1.74f, 1.8f, 10}, shooter.state.entity_id));
    EXPECT_EQ(sim->traps[1].state(), TrapState::Sprung);
    EXPECT_FLOAT_EQ(trapf::progress(sim->traps[1].net), 0.25f);
    EXPECT_FLOAT_EQ(cf::health(shooter.state), 100.0f);
    EXPECT_EQ(sim->events.back().actor_id, shooter.state.entity_id);
    const auto trig = sim->drain_personal_island_trap_triggers();
    // The one report is the trapdoor's; the strike on the pendulum left none.
    ASSERT_EQ(trig.size(), 1u);
    EXPECT_EQ(trig[0].backend_id, "bk-2");
    EXPECT_FALSE(sim->try_trigger_trap_at_point(kTrapSpot + Vec3{0, 0, 10}, 0)) << "a sprung trap fires no more";

    // A trap the backend never saw fires on a strike but records nothing.
    ASSERT_TRUE(trap_place(*sim, TrapKind::WallBumper, Vec3{-20, 0, -20}));
    // Unlike the walker on the trapdoor, a strike reports only a trap with a backend id; this one
    // has an empty id, so it springs and the drain below stays empty.
    EXPECT_TRUE(sim->try_trigger_trap_at_point(Vec3{-20, 0, -20}, 0));
    EXPECT_TRUE(sim->drain_personal_island_trap_triggers().empty());
}

TEST(TrapTriggers, PendulumBandAndCooldown) {
    auto sim = trap_island();
    ASSERT_TRUE(trap_place(*sim, TrapKind::PendulumScythe, kTrapSpot));
    // The blade sweeps along x; both stand where it passes at its first step.
    ArenaSim::CombatantSlot& crawler = place_player(*sim, 1, kTrapSpot);
    cf::status_flags(crawler.state) |= cf::kStatusCrawling;
    sim->step_traps(kDt);
    EXPECT_FLOAT_EQ(cf::health(crawler.state), 100.0f) << "the blade passes over a crawler";

    // Placed only after the crawler's step, so the first blow falls on a known step. The crawler
    // stays where it is.
    ArenaSim::CombatantSlot& a = place_player(*sim, 2, kTrapSpot);
    sim->step_traps(kDt);
    EXPECT_FLOAT_EQ(cf::health(a.state), 45.0f);
    sim->step_traps(kDt);
    // The blade still passes through the same spot, so only the cooldown keeps health at 45;
    // without it each step would take another 55.
    EXPECT_FLOAT_EQ(cf::health(a.state), 45.0f) << "not twice within 0.45 s";
    ArenaSim::CombatantSlot& b = place_player(*sim, 5, kTrapSpot);
    sim->step_traps(kDt);
    EXPECT_FLOAT_EQ(cf::health(b.state), 45.0f) << "a second combatant is struck at once";
    // The cooldown holds for the combatant struck, not for the blade: slot 5 is hit while slot 2
    // is still within its 0.45 s. The trap remembers the slot it struck last.
    EXPECT_EQ(sim->traps[0].last_struck_slot, 5u);
    // A pendulum stays armed through its blows, so it needs no re-arm and can go on striking.
    EXPECT_EQ(sim->traps[0].state(), TrapState::Armed);
}

TEST(TrapTriggers, RollingBoulderFlattensEveryoneAndRunsOut) {
    auto sim = trap_island();
    sim->traps.reserve(1);
    ASSERT_TRUE(trap_place(*sim, TrapKind::RollingBoulder, kTrapSpot, nullptr, kTrapIslandOwner));
    // The walker on the spot is what springs the boulder. The owner stands 3 m along -z, in the
    // way of the roll.
    ArenaSim::CombatantSlot& walker = place_player(*sim, 6, kTrapSpot);
    ArenaSim::CombatantSlot& owner = place_player(*sim, 0, kTrapSpot + Vec3{0, 0, -3});  // downhill of its facing
    sim->step_traps(kDt);
    EXPECT_EQ(sim->traps[0].state(), TrapState::Sprung);
    EXPECT_EQ(trapf::part_state(sim->traps[0].net), kTrapPartMoving);
    walker.state.pos = Vec3{50, 0, 50};  // it walks away
    int steps = 0;
    // The bound of 600 steps, about ten seconds, lets a boulder that does not stop fail the Spent
    // check below instead of hanging the test.
    while (sim->traps[0].state() != TrapState::Spent && steps < 600) {
        sim->step_traps(kDt);
        ++steps;
    }
    EXPECT_EQ(cf::health(owner.state), 0.0f) << "the owner is flattened too";
    EXPECT_EQ(sim->traps[0].state(), TrapState::Spent);
    // The roll ends on the step that passes 42 m, so it may run over by part of a step; hence a
    // range and not an exact figure. The 0.92 m of height counts in the length but adds only about
    // 0.01 m here.
    const Vec3 d = trapf::part_pos(sim->traps[0].net) - kTrapSpot;
    EXPECT_GT(length(d), 42.0f);
    EXPECT_LT(length(d), 43.0f);
    EXPECT_FLOAT_EQ(trapf::part_pos(sim->traps[0].net).y, 0.92f);
}

// A re-arm is paid with one mechanism if there is one, else with dust: two for the tar grate, one
// for the bumper. In the last case 3 dust and 2 mechanisms become 3 and 1. Too little dust takes
// nothing and leaves the trap sprung.
TEST(TrapRearm, CostsAndRights) {
    struct Case {
        const char* name;
        TrapKind kind;
        uint8_t dust, mechanisms;
        bool ok;
        uint8_t dust_left, mechanisms_left;
    };
    const Case cases[] = {
        {"tar grate takes two dust", TrapKind::BoilingTarGrate, 3, 0, true, 1, 0},
        {"tar grate with one dust", TrapKind::BoilingTarGrate, 1, 0, false, 1, 0},
        {"bumper takes one dust", TrapKind::WallBumper, 1, 0, true, 0, 0},
        {"a mechanism first", TrapKind::BoilingTarGrate, 3, 2, true, 3, 1},
    };
    for (const Case& c : cases) {
        auto sim = trap_island();
        ArenaSim::CombatantSlot& owner = place_player(*sim, 0, Vec3{40, 0, 40});
        ASSERT_TRUE(trap_place(*sim, c.kind, kTrapSpot, nullptr, kTrapIslandOwner));
        const uint16_t id = sim->traps[0].net.id;
        EXPECT_FALSE(sim->rearm_trap(id, kTrapIslandOwner, true)) << c.name << ": an armed trap";
        // Struck by nobody, so the trap is sprung without the owner walking into it or a step
        // running its timer.
        ASSERT_TRUE(sim->try_trigger_trap_at_point(kTrapSpot, 0));
        owner.backpack[2] = trap_reagent(kTrapBoneDust, c.dust);
        if (c.mechanisms > 0) owner.backpack[8] = trap_reagent(kTrapMechanism, c.mechanisms);
        EXPECT_EQ(sim->rearm_trap(id, kTrapIslandOwner, true), c.ok) << c.name;
        // Only the low seven bits are compared; the top bit of the count is left out of the check.
        EXPECT_EQ(owner.backpack[2].count & 0x7F, c.dust_left) << c.name;
        EXPECT_EQ(owner.backpack[8].count & 0x7F, c.mechanisms_left) << c.name;
        EXPECT_EQ(sim->traps[0].state(), c.ok ? TrapState::Armed : TrapState::Sprung) << c.name;
    }

    // Another player's right: the island's guild only.
    auto sim = trap_island();
    sim->fortress.guild_id = 77;
    ASSERT_TRUE(trap_place(*sim, TrapKind::WallBumper, kTrapSpot, nullptr, kTrapIslandOwner));
    ArenaSim::CombatantSlot& stranger = place_player(*sim, 9, Vec3{40, 0, 40});
    // The first attempt comes from another guild, the second from the island's own, and nothing
    // else changes between them, so the guild alone decides. This test puts no reagent in the
    // stranger's backpack.
    stranger.state.guild_id = 78;
    ASSERT_TRUE(sim->try_trigger_trap_at_point(kTrapSpot, 0));
    EXPECT_FALSE(sim->rearm_trap(sim->traps[0].net.id, stranger.state.player_id, false));
    stranger.state.guild_id = 77;
    EXPECT_TRUE(sim->rearm_trap(sim->traps[0].net.id, stranger.state.player_id, false));
    // Read from the image, not the slot: the re-arm must also carry the reset progress over there.
    EXPECT_EQ(trapf::progress(sim->trap_nets[0]), 0.0f);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::TrapRearmed);
}

TEST(TrapTriggers, PortcullisHoldsItsBarrierSixSeconds) {
    auto sim = trap_island();
    ASSERT_TRUE(trap_place(*sim, TrapKind::DropPortcullis, kTrapSpot));
    ArenaSim::CombatantSlot& w = place_player(*sim, 2, kTrapSpot);
    sim->step_traps(kDt);
    ASSERT_EQ(sim->traps[0].state(), TrapState::Sprung);
    EXPECT_TRUE(phys::body_is_valid(sim->traps[0].barrier_body));
    // The player leaves, so the barrier's time runs on with nobody under it.
    w.state.pos = Vec3{40, 0, 40};
    // With the springing step this makes 356 steps, about 5.93 s, just short of six. The ten that
    // follow reach about 6.1 s.
    for (int i = 0; i < 355; ++i) sim->step_traps(kDt);
    EXPECT_EQ(sim->traps[0].state(), TrapState::Sprung);
    for (int i = 0; i < 10; ++i) sim->step_traps(kDt);
    EXPECT_EQ(sim->traps[0].state(), TrapState::Spent);
    // The body must leave the physics world with the state change, or a spent portcullis would go
    // on blocking the way unseen.
    EXPECT_FALSE(phys::body_is_valid(sim->traps[0].barrier_body));
}

TEST(SpiralTunnelBoulder, WaitsWhileAPlayerIsInTheTunnel) {
    auto sim = make_region();  // the graveyard hub
    // Clearing first makes sure the trap armed next is the only one, so index 0 is the tunnel
    // boulder.
    sim->clear_traps();
    sim->arm_spiral_tunnel_boulder();
    ASSERT_EQ(sim->traps.size(), 1u);
    ArenaSim::TrapSlot& t = sim->traps[0];
    EXPECT_EQ(t.net.id, kSpiralBoulderTrapId);
    EXPECT_EQ(t.state(), TrapState::Armed);
    // The state and timer are set by hand to skip the roll and nearly a minute of waiting: 59.99 s
    // is less than one step short of 60.
    t.set_state(TrapState::Resetting);
    t.rearm_timer_s = 59.99f;
    place_player(*sim, 1, procgen::sample_sub_graveyard_tunnel_at_s(30.0f).point);
    for (int i = 0; i < 120; ++i) sim->step_traps(kDt);
    EXPECT_EQ(sim->traps[0].state(), TrapState::Resetting);
    // After 120 steps, about two seconds, the timer stands at exactly 56: it is pulled back and
    // held there while the tunnel is occupied, so the boulder waits about four more seconds once
    // the player has gone.
    EXPECT_FLOAT_EQ(sim->traps[0].rearm_timer_s, 56.0f);
    sim->slots[1].active = 0;
    // From 56 to 60 takes 240 steps; the extra one covers rounding in the sum.
    for (int i = 0; i < 241; ++i) sim->step_traps(kDt);
    EXPECT_EQ(sim->traps[0].state(), TrapState::Armed);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::TrapRearmed);
}

TEST(SpiralTunnelBoulder, APlayerUpInTheTownDoesNotHoldItBack) {
    // Only a player down in the tunnel keeps the boulder out of its cradle;
    // one in the town above projects onto the tunnel's line too, but stands
    // nowhere in it.
    auto sim = make_region();  // the graveyard hub
    sim->clear_traps();
    sim->arm_spiral_tunnel_boulder();
    ArenaSim::TrapSlot& t = sim->traps[0];
    t.set_state(TrapState::Resetting);
    t.rearm_timer_s = 59.99f;
    const Vec3 town = kStarterTavernPos + Vec3{0.0f, 0.0f, 4.0f};
    float arc = 0.0f, lateral = 0.0f, floor_y = 0.0f;
    // The projection says no but still fills in arc. That arc lies within the tunnel's length, as
    // the next checks show, so a test of arc alone would take the player in town for one in the
    // tunnel.
    ASSERT_FALSE(procgen::project_onto_sub_graveyard_tunnel(town, arc, lateral, floor_y));
    ASSERT_GE(arc, 2.0f) << "the town's nearest tunnel point lies past the tunnel's mouth";
    ASSERT_LE(arc, procgen::forest_spiral_tunnel_spline().length);
    place_player(*sim, 1, town);
    // The first step already carries 59.99 past 60; the second leaves room for rounding. Had the
    // town player counted, the timer would have been pulled back and the boulder still be
    // resetting.
    for (int i = 0; i < 2; ++i) sim->step_traps(kDt);
    EXPECT_EQ(sim->traps[0].state(), TrapState::Armed);
    EXPECT_EQ(sim->events.back().kind, CombatEventKind::TrapRearmed);
}

}  // namespace
}  // namespace tw
