/*
 * Checks the per-player snapshot that RegionManager builds: which blocks go out on which tick,
 * what the viewer is shown of corpses, crew and quest markers, and how players with a proxied
 * route are served. The fixture adds player 1 to region 1 of an in-process hub; tests then edit
 * session, region or route state directly, set the tick and compare the message that comes back.
 * Building is not read-only: it clears vault_resend and counts down class_resend_countdown, so the
 * number and order of builds in a test matter. The forwarding test also runs two mesh buses over
 * loopback and polls for what arrives.
 */
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

// gtest constructs the fixture anew for each test, so every test begins with the resend state of a
// new session. home and s are borrowed from hub and are never freed here.
struct SnapshotFixture : ::testing::Test {
    RegionManager hub{0};
    ArenaSim* home = nullptr;
    RegionManager::PlayerSession* s = nullptr;
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with home and s
        // still null.
        ASSERT_NE(hub.add_player(1, 1, "Viewer", true).skeleton_id, 0u);
        home = hub.region_sim(1);
        s = &hub.sessions.at(1);
    }
    // Writes the tick by hand instead of stepping the simulation, so a test can jump to any tick
    // or build the same one twice.
    WorldSnapshotMsg at_tick(uint32_t tick, uint64_t cap = 64) {
        home->tick = tick;
        return hub.build_snapshot(1, cap);
    }
    // Requires player 1 to have a combatant in home, since the lookup result is dereferenced
    // directly.
    Vec3 viewer_pos() { return home->combatant_world_pos(*home->find_player_combatant(1)); }
    // Offsets the container along x only, so the size of dx is its distance from the viewer. It
    // starts without slots, so gold 0 gives a container with nothing to show.
    void add_container(uint32_t id, float dx, uint16_t gold, uint64_t region = 1) {
        RegionManager::CorpseLootContainer c{};
        c.container_id = id;
        c.region_id = region;
        const Vec3 p = viewer_pos();
        c.position = Vec3{p.x + dx, p.y, p.z};
        c.gold = gold;
        c.eligible = {1};
        hub.loot_containers.push_back(c);
    }
};

TEST_F(SnapshotFixture, VaultBlockOnEverySixthTickOrResendAndAtMost64Items) {
    struct Case { uint32_t tick; bool resend; uint8_t want; };
    // 70 items exceed the limit of 64, so the size check below proves the cut.
    s->vault.assign(70, InventoryItem{1, 0, 0, 1, 0xF001, 0});
    // 12 is a multiple of 6 and 13 is not, so only the resend flag brings the block out on 13.
    // Tick 0 counts as a multiple, and 17 lies just before the next one.
    for (const Case& c : {Case{12, false, 1}, Case{13, false, 0}, Case{13, true, 1}, Case{0, false, 1},
                          Case{17, false, 0}}) {
        s->vault_resend = c.resend;
        const WorldSnapshotMsg m = at_tick(c.tick);
        EXPECT_EQ(m.vault_included, c.want) << "tick " << c.tick << " resend " << c.resend;
        EXPECT_EQ(m.vault.size(), c.want ? 64u : 0u) << "tick " << c.tick;
        // Only the row with tick 13 and a resend shows the clearing; in the others the flag was
        // already false.
        EXPECT_FALSE(s->vault_resend) << "the flag is cleared once the block went out";
        if (c.want) EXPECT_EQ(m.armory_stands, s->armory_stands);
        else EXPECT_EQ(m.armory_stands, (std::array<SavedBuildConfig, kArmoryStandCount>{}));
    }
}

TEST_F(SnapshotFixture, NewSessionCarriesBothBlocksFirst) {
    // Tick 7 is on neither cadence (7 % 6 = 1, 7 % 30 = 7), so both blocks come from the resend
    // state of a new session.
    const WorldSnapshotMsg m = at_tick(7);
    EXPECT_EQ(m.vault_included, 1);
    EXPECT_EQ(m.vault.size(), 26u);
    EXPECT_EQ(m.classes_included, 1);
    EXPECT_EQ(m.custom_classes.size(), 5u);
}

TEST_F(SnapshotFixture, ClassBlockOnEveryThirtiethTickPlusThreeResends) {
    // A fresh session resends three times; then only ticks that are multiples of 30.
    std::vector<uint32_t> included;
    for (uint32_t tick = 1; tick <= 61; ++tick) {
        if (at_tick(tick).classes_included) included.push_back(tick);
    }
    EXPECT_EQ(included, (std::vector<uint32_t>{1, 2, 3, 30, 60}));
    EXPECT_EQ(s->class_resend_countdown, 0);
    s->class_resend_countdown = 3;  // a class change
    // The countdown goes 3 to 2 on tick 29, to 1 on tick 30 and to 0 on tick 31, which leaves
    // nothing for tick 32.
    EXPECT_EQ(at_tick(29).classes_included, 1);
    EXPECT_EQ(at_tick(30).classes_included, 1);
    EXPECT_EQ(s->class_resend_countdown, 1) << "the cadence tick uses up a resend too";
    EXPECT_EQ(at_tick(31).classes_included, 1);
    EXPECT_EQ(at_tick(32).classes_included, 0);
    const WorldSnapshotMsg without = at_tick(33);
    EXPECT_TRUE(without.custom_classes.empty());
}

TEST_F(SnapshotFixture, ClassRuntimeFlagIsTheHalfDressedShiftNotTheActiveClass) {
    const uint64_t pid = 1;
    ArenaSim::CombatantSlot* found = nullptr;
    for (ArenaSim::CombatantSlot& c : home->slots) {
        if (c.active == 1 && c.state.player_id == pid) found = &c;
    }
    ASSERT_NE(found, nullptr);
    ArenaSim::CombatantSlot& slot = *found;
    slot.custom_class_active = 1;  // fighting in a class, dressed in full
    slot.class_shift_aborted = 0;
    slot.broken_armor_slots = 0x05;
    slot.class_shift_cooldown_s = 0.0f;
    WorldSnapshotMsg m = at_tick(7);
    EXPECT_EQ(m.class_runtime_bits & 1u, 0u) << "a dressed warrior shows no half-dressed button";
    // Bit 0 is the half-dressed flag and the broken armor mask sits above it, so 0x05 is carried
    // as 0x0A.
    EXPECT_EQ(m.class_runtime_bits >> 1, 0x05);
    home->import_player_class_runtime(pid, 0x05, true, 4.25f, true);
    m = at_tick(7);
    EXPECT_EQ(m.class_runtime_bits & 1u, 1u) << "an aborted shift left the warrior half-dressed";
    // 4.25 s is 42.5 tenths and rounds up to 43; cutting off the fraction would give 42.
    EXPECT_EQ(m.class_runtime_tenths, 43);
}

TEST_F(SnapshotFixture, CorpseMarkersNeedCap17AndAreNearestFirstAtMostEight) {
    // Ids go in from 20 down to 11, so insertion order cannot produce the ascending order expected
    // among equal distances.
    for (uint32_t id = 20; id >= 11; --id) add_container(id, static_cast<float>(id % 5), 5);
    add_container(30, 0.5f, 0);        // no gold and no open slot: not shown
    add_container(31, 0.5f, 9, 3);     // another region
    hub.loot_containers.back().region_id = 3;
    // 16 and 17 are the two sides of the limit: the same containers are left out at 16 and listed
    // at 17.
    EXPECT_TRUE(at_tick(1, 16).loot_corpses.empty()) << "reduced snapshots leave corpses out";
    const WorldSnapshotMsg m = at_tick(1, 17);
    ASSERT_EQ(m.loot_corpses.size(), 8u);
    std::vector<uint32_t> ids;
    for (const LootCorpseSummaryNet& c : m.loot_corpses) ids.push_back(c.container_id);
    // Distances 0,0,1,1,2,2,3,3,4,4 for ids 15,20,11,16,12,17,13,18,14,19; ties by id.
    EXPECT_EQ(ids, (std::vector<uint32_t>{15, 20, 11, 16, 12, 17, 13, 18}));
    EXPECT_EQ(m.loot_corpses[0].loot_flags, 1);
    EXPECT_EQ(m.loot_corpses[0].claimable_slots, 0);
}

TEST_F(SnapshotFixture, CorpseSlotsOpenToTheViewerSetTierAndCount) {
    add_container(40, 1.0f, 0);
    RegionManager::CorpseLootSlot mine{};
    mine.personal = 1;
    mine.visible_to = {1, 2};
    mine.item.category = 4;
    RegionManager::CorpseLootSlot shared_gear{};
    shared_gear.item.category = 1;
    // A slot with a roll_id does not count as claimable, so three slots give a count of 2.
    RegionManager::CorpseLootSlot rolled{};
    rolled.roll_id = 5;
    hub.loot_containers.back().slots = {mine, shared_gear, rolled};
    WorldSnapshotMsg m = at_tick(1);
    ASSERT_EQ(m.loot_corpses.size(), 1u);
    EXPECT_EQ(m.loot_corpses[0].claimable_slots, 2);
    // The value is 15. A container with gold alone has just bit 0, so bit 1 and the tier 3, stored
    // from bit 2 up, come with the slots.
    EXPECT_EQ(m.loot_corpses[0].loot_flags, 1 | 2 | (3 << 2));
    // A personal slot closes for one viewer through claimed_by, a shared one for everybody through
    // taken.
    hub.loot_containers.back().slots[0].claimed_by = {1};
    hub.loot_containers.back().slots[1].taken = 1;
    EXPECT_TRUE(at_tick(1).loot_corpses.empty()) << "gold 0 and nothing left for the viewer";
}

TEST_F(SnapshotFixture, SandboxWardrobeLinkFlagsAndTrackedGoal) {
    hub.local_sandbox = true;
    s->starved_hint = 3;
    WorldSnapshotMsg m = at_tick(1);
    EXPECT_EQ(m.viewer_mask, 0x10F);
    EXPECT_EQ(m.viewer_flags, 0x7FFFu);
    EXPECT_EQ(m.status_bits, 0x08);
    EXPECT_EQ(m.region_id, 1u);
    EXPECT_EQ(m.goal_id, 0u);
    // With no goal tracked the id is 0, but the ink mask is 1 and not 0.
    EXPECT_EQ(m.goal_ink_mask, 1);
    goals::ActiveGoalState done{};
    done.id = 4;
    done.status = goals::kStatusCompleted;
    // Step 1 of 3 differs from the last step, so the 3 expected below can only come from
    // step_count.
    done.step = 1;
    done.step_count = 3;
    done.ink_mask = 2;
    s->goal_tracker.goals.push_back(done);
    m = at_tick(1);
    EXPECT_EQ(m.goal_id, 4u);
    EXPECT_EQ(m.goal_step, 3) << "a completed goal shows its last step";
}

TEST_F(SnapshotFixture, MissingRegionGivesTheEmptySnapshotAndEncodingMatches) {
    std::vector<uint8_t> buffer;
    const size_t n = hub.build_and_encode_snapshot(1, 64, buffer);
    home->tick = 0;  // same tick as the encode
    (void)n;
    s->region_id = 424242;
    // A region id without a simulation yields a default-constructed message, not an error.
    EXPECT_EQ(hub.build_snapshot(1, 64), WorldSnapshotMsg{});
    s->region_id = 1;
    s->vault_resend = true;
    s->class_resend_countdown = 3;
    const WorldSnapshotMsg direct = at_tick(5);
    // The build above used up both resends. They are set again so that the encoded build starts
    // from the same state on the same tick 5; otherwise the two would differ in their blocks.
    s->vault_resend = true;
    s->class_resend_countdown = 3;
    const size_t len = hub.build_and_encode_snapshot(1, 64, buffer);
    const std::vector<uint8_t> want = serialize_snapshot(direct);
    // The buffer has been used by an earlier encode, so the returned length, not the buffer's
    // size, says how many bytes belong to this snapshot.
    ASSERT_EQ(len, want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buffer.begin()));
}

TEST_F(SnapshotFixture, CrewRosterSkipsMembersWithoutSessionAndStopsAtEight) {
    RegionManager::CrewGroup crew{};
    crew.id = 1;
    crew.leader = 1;
    // The list ends up with 12 ids, 11 of them with a session, of which the first 8 are shown.
    // Player 2 at index 1 proves that 99 leaves no gap.
    crew.members = {1, 99};  // 99 has no session
    for (uint64_t id = 2; id <= 11; ++id) {
        hub.add_player(id, 1, "Mate", true);
        crew.members.push_back(id);
    }
    // Both maps are filled: one holds the crew by its id, the other leads from the player to that
    // id.
    hub.crews[1] = crew;
    hub.player_crews[1] = 1;
    const WorldSnapshotMsg m = at_tick(1);
    ASSERT_EQ(m.crew.size(), 8u);
    EXPECT_EQ(m.crew[0].player_id, 1u);
    EXPECT_EQ(m.crew[0].is_leader, 1);
    EXPECT_EQ(m.crew[1].player_id, 2u);
    EXPECT_EQ(m.crew[1].in_viewer_region, 1);
    EXPECT_STREQ(m.crew[1].name, "Mate");
}

TEST_F(SnapshotFixture, ProxiedPlayerSeesTheStoredSnapshotOnceOneHasArrived) {
    RegionManager::ProxiedPlayerRoute route;
    route.owner_pod = 2;
    route.region_id = 1;
    // Tick 4242 and region 77 occur nowhere else in this hub, so the stored snapshot is easy to
    // tell from a built one.
    route.snapshot.tick = 4242;
    route.snapshot.region_id = 77;
    hub.proxied_routes[9] = route;
    // No snapshot yet: the normal path, in the route's region, without a session overlay.
    home->tick = 12;
    WorldSnapshotMsg m = hub.build_snapshot(9, 64);
    EXPECT_EQ(m.region_id, 1u);
    EXPECT_EQ(m.vault_included, 0) << "no session, no vault block";
    hub.proxied_routes[9].has_snapshot = true;
    m = hub.build_snapshot(9, 64);
    EXPECT_EQ(m.tick, 4242u);
    EXPECT_EQ(m.region_id, 77u) << "the stored snapshot is returned as it came";
    std::vector<uint8_t> a, b;
    // The encoding path must make the same choice as build_snapshot and send the stored snapshot.
    hub.build_and_encode_snapshot(9, 64, a);
    encode_snapshot(hub.proxied_routes[9].snapshot, b);
    EXPECT_EQ(a, b);
    // A player with a session here is never shown a proxied snapshot.
    hub.proxied_routes[1] = hub.proxied_routes[9];
    EXPECT_NE(hub.build_snapshot(1, 64).tick, 4242u);
}

TEST_F(SnapshotFixture, ProxiedInputIsForwardedOnlyThroughAMeshToAnotherPodAndLeavingTellsThatPod) {
    // Pod 1 (this hub) and pod 2 on loopback; pod 2's bus shows what arrived.
    MeshHaloBus bus, owner;
    // Port 0 lets the system pick a free port, so both buses must be started before either can be
    // registered with its bound_port.
    ASSERT_TRUE(bus.start(1, 0, "127.0.0.1"));
    ASSERT_TRUE(owner.start(2, 0, "127.0.0.1"));
    ASSERT_TRUE(bus.register_peer(2, "127.0.0.1", owner.bound_port));
    ASSERT_TRUE(owner.register_peer(1, "127.0.0.1", bus.bound_port));
    // Polls up to 200 times with 2 ms pauses, about 0.4 s in all, and returns at the first
    // arrival. On a timeout the result is empty, so the size check fails instead of the test
    // hanging.
    auto arrived = [&owner]() {
        std::vector<ProxiedClientInputMsg> got;
        for (int i = 0; i < 200 && got.empty(); ++i) {
            owner.poll(0);
            got = owner.drain_proxied_inputs();
            if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return got;
    };
    RegionManager::ProxiedPlayerRoute route;
    route.owner_pod = 2;
    route.entity_id = 555;
    route.authority_epoch = 3;
    route.region_id = 40;
    route.region_generation = 3;
    hub.proxied_routes[9] = route;
    hub.mesh_pod_id = 1;
    ClientInputMsg in{};
    in.seq = 8;
    in.move_forward = 1.0f;
    hub.apply_player_input(9, in);  // no mesh bus: dropped
    hub.mesh_bus = &bus;
    struct Case { uint64_t region; uint32_t generation; uint16_t route_pod; bool forwarded; };
    // The route is region 40, generation 3. Region 41 and generation 4 contradict it, and pods 1
    // (this hub) and 0 are no other pod to send to. A region or generation of 0 in the input is
    // not held against the route, so 0/0 passes just as 40/3 does.
    for (const Case& c : {Case{41, 0, 2, false}, Case{0, 4, 2, false}, Case{0, 0, 1, false}, Case{0, 0, 0, false},
                          Case{0, 0, 2, true}, Case{40, 3, 2, true}}) {
        hub.proxied_routes[9].owner_pod = c.route_pod;
        in.region_id = c.region;
        in.arrival_count = c.generation;
        hub.apply_player_input(9, in);
        // Refused inputs are not waited for. Had one been sent, it would raise the count in the
        // next forwarded case, which is why the refused rows come first.
        if (!c.forwarded) continue;
        const std::vector<ProxiedClientInputMsg> got = arrived();
        ASSERT_EQ(got.size(), 1u) << c.region << " " << c.generation << " " << c.route_pod
                                  << ": only this input, none of the refused ones before it";
        const ProxiedClientInputMsg& m = got[0];
        EXPECT_EQ(m.source_pod, 1);
        EXPECT_EQ(m.target_pod, 2);
        EXPECT_EQ(m.player_id, 9u);
        EXPECT_EQ(m.authority_epoch, 3u);
        EXPECT_EQ(m.input.seq, 8u);
        EXPECT_EQ(m.input.move_forward, 1.0f);
    }
    EXPECT_EQ(hub.player_region(9), 40u) << "a proxied player's region is its route's";
    // The cases above rewrite owner_pod; setting it here keeps the disconnect aimed at pod 2
    // whatever row ran last.
    hub.proxied_routes[9].owner_pod = 2;
    hub.remove_player(9);
    std::vector<ProxiedPlayerDisconnectMsg> gone;
    for (int i = 0; i < 200 && gone.empty(); ++i) {
        owner.poll(0);
        gone = owner.drain_proxied_disconnects();
        if (gone.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].player_id, 9u);
    EXPECT_EQ(gone[0].authority_epoch, 3u);
    EXPECT_EQ(gone[0].transfer_id, 0u);
    EXPECT_EQ(hub.proxied_routes.count(9), 0u);
    EXPECT_EQ(hub.player_region(9), 1u) << "neither a session nor a route: the hub";
    // hub belongs to the fixture and outlives the local bus, so it must let go of the pointer
    // before the bus is destroyed.
    hub.mesh_bus = nullptr;
}

TEST_F(SnapshotFixture, QuestMarkersOnNpcsInView) {
    // An NPC of the hub in view, whatever its name.
    WorldSnapshotMsg m = at_tick(1);
    std::string npc;
    for (const CombatantState& c : m.combatants) {
        // Taken from the snapshot and not from the slots, so the chosen NPC is known to be in the
        // viewer's view.
        if (sf::is_ai(c) && sf::phase(c) != sf::kPhaseDead) {
            npc = c.name;
            break;
        }
    }
    ASSERT_FALSE(npc.empty()) << "the hub shows at least one NPC";
    // The snapshot holds copies. The marker byte has to be changed in the region's own slot to
    // reach the next build.
    CombatantState* in_region = nullptr;
    for (auto& slot : home->slots) {
        if (slot.active && npc == slot.state.name) in_region = &slot.state;
    }
    ASSERT_NE(in_region, nullptr);

    // The Risen Ferryman gives quests 4 and 7 and takes them back: the hub's
    // own, or the NPC in view renamed.
    npc = "Risen Ferryman";
    CombatantState* ferryman = nullptr;
    for (auto& slot : home->slots) {
        if (slot.active && npc == slot.state.name) ferryman = &slot.state;
    }
    if (ferryman == nullptr) std::snprintf(in_region->name, sizeof in_region->name, "%s", npc.c_str());
    else in_region = ferryman;
    struct Goal { uint32_t id; uint8_t status; };
    struct Case { const char* what; std::vector<Goal> goals; uint8_t byte_before; uint8_t want; };
    // The marker sits in bits 2 and 3: 4 is an offer, 8 talk, 12 hand in. In the row with bit 5,
    // 0x6C becomes 0x24: 0x20 stays, 0x40 and the old marker go, and the offer is added.
    const std::vector<Case> cases = {
        {"nothing tracked: offer", {}, 0, 4},
        {"both taken and active: talk to their turn-in NPC", {{4, 2}, {7, 2}}, 0, 8},
        {"ready to hand in", {{4, 5}, {7, 2}}, 0, 12},
        {"hand-in wins over offer", {{4, 5}}, 0, 12},
        {"both completed: nothing", {{4, 3}, {7, 3}}, 0, 0},
        {"bit 5 is kept, other bits cleared", {}, 0x20 | 0x40 | 0x0C, 0x20 | 4},
        {"low bits set: someone else's marker, untouched", {}, 0x01, 0x01},
    };
    for (const Case& c : cases) {
        s->goal_tracker.goals.clear();
        for (const Goal& g : c.goals) {
            goals::ActiveGoalState st;
            st.id = g.id;
            st.status = g.status;
            s->goal_tracker.goals.push_back(st);
        }
        // Written anew for each row, so no result depends on the row before.
        sf::timed_marker(*in_region) = c.byte_before;
        m = at_tick(1);
        bool seen = false;
        for (const CombatantState& sc : m.combatants) {
            if (npc != sc.name) continue;
            seen = true;
            EXPECT_EQ(sf::timed_marker(sc), c.want) << c.what;
        }
        // Without this check a row would pass unnoticed if the NPC were absent from the snapshot.
        EXPECT_TRUE(seen) << c.what;
    }
}

}  // namespace
}  // namespace tw
