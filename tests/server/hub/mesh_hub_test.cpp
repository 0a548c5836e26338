// Two hubs in one process, each a pod with its own halo bus on loopback and
// the same two-pod split (pod 1 west of x = 0, pod 2 east): ghosts across
// the border, a warrior handed over with its state, its player proxied,
// rollbacks and the operator's fence.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "server/hub/backend/sync_json.h"
#include "server/hub/travel/region_manager.h"
#include "server/mesh/mesh_control.h"
#include "server/sim/core/slot_fields.h"
#include "support/lossy_udp_link.h"

namespace tw {
namespace {

constexpr char kMeshTestKey[] = "mesh-test-key-0123456789";

struct Pod {
    ElasticQuadtreeMesh mesh;
    MeshHaloBus bus;
    std::unique_ptr<RegionManager> hub = std::make_unique<RegionManager>(0);
    ArenaSim& region() { return *hub->region_sim(kHubRegionId); }
};

// Starts both pods' buses with the test key.
bool start_buses(Pod& a, Pod& b) {
    for (Pod* p : {&a, &b}) p->bus.mesh_secret = kMeshTestKey;
    return a.bus.start(1, 0, "127.0.0.1") && b.bus.start(2, 0, "127.0.0.1");
}

// Both pods build the two-pod split, and each hub binds its pod (with its
// bus, or none).
void split_and_bind(Pod& a, Pod& b, bool with_buses) {
    for (Pod* p : {&a, &b}) {
        for (uint16_t id : {uint16_t{1}, uint16_t{2}}) {
            PodEndpoint e;
            e.pod_id = id;
            e.region_id = kHubRegionId;
            p->mesh.register_pod_endpoint(e);
        }
    }
    install_fixed_mesh_topology(a.mesh, 1);
    install_fixed_mesh_topology(b.mesh, 2);
    a.hub->configure_spatial_mesh(1, &a.mesh, with_buses ? &a.bus : nullptr, kHubRegionId);
    b.hub->configure_spatial_mesh(2, &b.mesh, with_buses ? &b.bus : nullptr, kHubRegionId);
}

// Each pod knows the other at the given port, then both split and bind.
bool bind_pods(Pod& a, Pod& b, uint16_t port_of_b, uint16_t port_of_a) {
    if (!a.bus.register_peer(2, "127.0.0.1", port_of_b) || !b.bus.register_peer(1, "127.0.0.1", port_of_a)) return false;
    split_and_bind(a, b, true);
    return true;
}

struct TwoPods : ::testing::Test {
    Pod a, b;
    void SetUp() override {
        ASSERT_TRUE(start_buses(a, b));
        ASSERT_TRUE(bind_pods(a, b, b.bus.bound_port, a.bus.bound_port));
    }
    void TearDown() override {
        a.hub.reset();
        b.hub.reset();
    }
    void step(int ticks, bool step_b = true) {
        for (int i = 0; i < ticks; ++i) {
            a.hub->step(0);
            if (step_b) b.hub->step(0);
        }
    }
    template <typename Pred>
    bool step_until(Pred done, int max_ticks, bool step_b = true) {
        for (int i = 0; i < max_ticks; ++i) {
            if (done()) return true;
            step(1, step_b);
        }
        return done();
    }
};

ArenaSim::CombatantSlot* slot_of(ArenaSim& r, uint64_t id) {
    for (ArenaSim::CombatantSlot& s : r.slots) {
        if (s.active == 1 && s.state.entity_id == id) return &s;
    }
    return nullptr;
}

void put_at_x(ArenaSim& r, uint64_t id, float x) {
    ArenaSim::CombatantSlot* s = slot_of(r, id);
    ASSERT_NE(s, nullptr);
    s->state.pos.x = x;
    s->state.vel = Vec3{};
}

int copies(Pod& a, Pod& b, uint64_t id) {
    return (slot_of(a.region(), id) != nullptr ? 1 : 0) + (slot_of(b.region(), id) != nullptr ? 1 : 0);
}

// Peers' reported loads are summed per cell; a sum past the range is held at
// its top, never wrapped into a quiet-looking cell.
TEST(MeshCellLoads, SumsAreHeldAtTheTopOfTheRange) {
    const struct {
        uint32_t sum, load, expected;
    } cases[] = {
        {3, 4, 7},
        {UINT32_MAX - 4, 4, UINT32_MAX},
        {UINT32_MAX - 4, 5, UINT32_MAX},
        {UINT32_MAX - 4, UINT32_MAX, UINT32_MAX},
        {UINT32_MAX, 1, UINT32_MAX},
    };
    for (const auto& c : cases) {
        uint32_t sum = c.sum;
        hub::add_cell_load(sum, c.load);
        EXPECT_EQ(sum, c.expected) << c.sum << " + " << c.load;
    }
}

TEST_F(TwoPods, AWarriorCrossesWithItsStateAndItsPlayerFollowsThroughTheHomePod) {
    const uint64_t player = 1000001;
    const WelcomeMsg w = a.hub->add_player(player, 1, "Walker", false);
    const uint64_t id = w.skeleton_id;
    ASSERT_NE(id, 0u);
    EXPECT_GT(id, 1000000u) << "pod 1's entity ids";
    put_at_x(a.region(), id, -5.0f);
    // Near the border: pod 2 sees it as a ghost owned by pod 1.
    ASSERT_TRUE(step_until([&] { return b.region().ghost_combatants.count(id) == 1; }, 30));
    EXPECT_EQ(b.region().ghost_combatants[id].owner_pod, 1);
    EXPECT_EQ(copies(a, b, id), 1);

    ArenaSim::CombatantSlot* s = slot_of(a.region(), id);
    s->state.hp = 63.0f;
    s->backpack[2].category = 1;
    s->backpack[2].itemDefId = 321;
    s->state.pos.x = 12.0f;  // beyond the 8 m margin into pod 2's cell
    ASSERT_TRUE(step_until([&] { return slot_of(b.region(), id) != nullptr; }, 60)) << "handed over";
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(copies(a, b, id), 1) << "never two live copies";
        step(1);
    }
    ArenaSim::CombatantSlot* there = slot_of(b.region(), id);
    ASSERT_NE(there, nullptr);
    EXPECT_NEAR(there->state.hp, 63.0f, 2.0f);
    EXPECT_EQ(there->backpack[2].itemDefId, 321);
    EXPECT_EQ(b.region().entity_authority_epoch(id), 2u);
    ASSERT_TRUE(a.region().ghost_combatants.count(id) == 1) << "pod 1 keeps a ghost";
    EXPECT_EQ(a.region().ghost_combatants[id].owner_pod, 2);
    EXPECT_TRUE(a.hub->staged_transfers.empty()) << "committed";
    EXPECT_TRUE(b.hub->prepared_transfers.empty());

    // The session moved; the home pod keeps a route and shows the owner's snapshot.
    EXPECT_EQ(a.hub->find_session(player), nullptr);
    ASSERT_EQ(a.hub->proxied_routes.count(player), 1u);
    const RegionManager::PlayerSession* bs = b.hub->find_session(player);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->home_pod, 1);
    EXPECT_EQ(bs->entity_id, id);
    EXPECT_EQ(bs->display_name, "Walker");
    ASSERT_TRUE(step_until([&] { return a.hub->proxied_routes[player].has_snapshot; }, 30));
    const WorldSnapshotMsg snap = a.hub->build_snapshot(player, 64);
    bool sees_self = false;
    for (const CombatantState& c : snap.combatants) sees_self = sees_self || c.entity_id == id;
    EXPECT_TRUE(sees_self) << "the player sees its warrior through pod 2's snapshot";
    const std::vector<RegionManager::MeshPlayerTransferNotice> na = a.hub->drain_mesh_player_transfers();
    const std::vector<RegionManager::MeshPlayerTransferNotice> nb = b.hub->drain_mesh_player_transfers();
    ASSERT_EQ(na.size(), 1u);
    ASSERT_EQ(nb.size(), 1u);
    EXPECT_EQ(na[0].from_pod, 1);
    EXPECT_EQ(na[0].to_pod, 2);
    EXPECT_EQ(nb[0].entity_id, id);

    // Inputs at the home pod reach the warrior on pod 2.
    ClientInputMsg in{};
    in.seq = 50;
    a.hub->apply_player_input(player, in);
    ASSERT_TRUE(step_until([&] { return b.hub->find_session(player)->last_input_seq == 50; }, 20));

    // Leaving at the home pod removes the warrior on pod 2.
    a.hub->remove_player(player);
    ASSERT_TRUE(step_until([&] { return b.hub->find_session(player) == nullptr; }, 30));
    EXPECT_EQ(slot_of(b.region(), id), nullptr);
    EXPECT_EQ(a.hub->proxied_routes.count(player), 0u);
}

// A backed, hydrated player with stores, classes, quests, a brand and a guild
// on pod 1, its warrior about to cross into pod 2's cell.
struct CarriedPlayer {
    uint64_t player = 0;
    uint64_t id = 0;
    std::string quest_doc;
};

CarriedPlayer make_backed_player(Pod& a, uint64_t player) {
    CarriedPlayer c;
    c.player = player;
    c.id = a.hub->add_player(player, 1, "Keeper", false).skeleton_id;
    RegionManager::PlayerSession& s = a.hub->sessions.at(player);
    s.vesk_backed = true;
    s.warrior_key = "warrior-7f3a";
    s.personal_crypt_region = 12345;
    s.session_ticket = "tw1.ticket";
    s.session_caps = 0x5;
    s.session_key = "nonce:1000021:2";
    s.session_generation = 2;
    s.hydrated = true;
    s.vault_loaded = true;
    s.build_applied = true;
    s.vault.assign(200, InventoryItem{1, 2, 0, 1, 0xF003, 77});
    s.vault[199] = InventoryItem{4, 8, 0, 3, 0xF035, 9};
    s.vault_lock_mask = 0x8001;
    s.bound_ossuary.push_back(BoundOssuaryEntry{InventoryItem{3, 4, 0x81, 1, 0xF018, 5}, 1, 0, 42});
    s.mythic_cleanse_counter = 2;
    s.unbound_custody[static_cast<size_t>(UnboundCustodyKind::IslandBank)].assign(3, InventoryItem{4, 1, 0, 5, 0, 0});
    s.custody_on_backend = true;
    s.delivery_queue.push_back(InventoryItem{2, 3, 0, 1, 0xF00C, 0});
    std::strncpy(s.armory_stands[2].standName, "My Knight", kStandNameCapacity - 1);
    s.armory_stands[2].has_build = 1;
    s.custom_classes.resize(3);
    for (CustomClassConfig& k : s.custom_classes) {
        k.enabled = 1;
        k.build.has_build = 1;
    }
    s.custom_classes[2].crest = 7;
    s.class_slots = {2, 0, 255};
    s.active_class = 2;
    s.owned_cosmetics = 0x103;
    s.vanity.crownWireId = 2;
    s.vanity.mantleWireId = 1;
    s.first_rise_done = true;
    EXPECT_TRUE(a.hub->apply_hydrated_quest_state_json(
        s, "{\"v\":1,\"pinned\":[1],\"goals\":[{\"id\":1,\"status\":1,\"step\":2,\"inkMask\":3,\"progress\":[4]}]}"));
    c.quest_doc = a.hub->serialize_session_quest_state_json(s);
    a.hub->hub_clock = 1000.0;
    a.hub->set_player_outlaw(player, kOutlawBranded, 250, 60'000, false);  // 60 s left on pod 1's clock
    a.hub->set_player_guild_context(player, "guild-k", guild_id_of_key("guild-k"), "KEEP", kGuildRankOfficer);
    s.stored_crates = 4;
    s.sea_chart_pin.active = 1;
    s.sea_chart_pin.tier = 2;
    s.sea_chart_pin.island_q = 3;
    s.sea_chart_pin.island_r = -4;
    s.sea_chart_pin.chart_id = "chart-9";
    s.sea_chart_pin.expires_at = 1'900'000'000;
    s.held_charts.push_back(s.sea_chart_pin);
    s.relic_pickups.push_back(VeskSyncEvent::RegionalRelicPickup{"market-2", 123456});
    s.megadungeon_max_depth = 5;
    return c;
}

// Crossing pods keeps the player whole: the backend identity and its sync,
// every store, the classes, quest progress, the brand with its time left and
// the guild all arrive on the pod that takes the warrior in, and its region
// shows them.
TEST_F(TwoPods, APlayersWholeSessionCrossesWithItsWarrior) {
    const CarriedPlayer c = make_backed_player(a, 1000021);
    ASSERT_NE(c.id, 0u);
    const RegionManager::PlayerSession before = a.hub->sessions.at(c.player);
    b.hub->hub_clock = 5.0;  // each pod keeps its own clock
    put_at_x(a.region(), c.id, 12.0f);
    ASSERT_TRUE(step_until([&] { return b.hub->find_session(c.player) != nullptr; }, 60)) << "handed over";
    const RegionManager::PlayerSession& s = *b.hub->find_session(c.player);

    EXPECT_TRUE(s.vesk_backed);
    EXPECT_EQ(s.warrior_key, "warrior-7f3a");
    EXPECT_EQ(s.personal_crypt_region, 12345u);
    EXPECT_EQ(s.session_ticket, "tw1.ticket");
    EXPECT_EQ(s.session_caps, 0x5);
    EXPECT_EQ(s.session_key, "nonce:1000021:2");
    EXPECT_TRUE(s.hydrated);
    EXPECT_TRUE(s.vault_loaded);
    EXPECT_TRUE(s.build_applied);
    EXPECT_EQ(s.vault, before.vault);
    EXPECT_EQ(s.vault_lock_mask, 0x8001u);
    EXPECT_EQ(s.bound_ossuary, before.bound_ossuary);
    EXPECT_EQ(s.mythic_cleanse_counter, 2u);
    EXPECT_EQ(s.unbound_custody, before.unbound_custody);
    EXPECT_TRUE(s.custody_on_backend);
    EXPECT_EQ(s.delivery_queue, before.delivery_queue);
    EXPECT_EQ(s.armory_stands, before.armory_stands);
    EXPECT_EQ(s.custom_classes, before.custom_classes);
    EXPECT_EQ(s.class_slots, before.class_slots);
    EXPECT_EQ(s.active_class, 2);
    EXPECT_EQ(s.owned_cosmetics, 0x103);
    EXPECT_EQ(s.vanity.crownWireId, 2);
    EXPECT_EQ(s.vanity.mantleWireId, 1);
    EXPECT_TRUE(s.first_rise_done);
    EXPECT_EQ(b.hub->serialize_session_quest_state_json(s), c.quest_doc) << "quest progress";
    EXPECT_EQ(s.outlaw_level, kOutlawBranded);
    EXPECT_EQ(s.outlaw_bounty, 250u);
    EXPECT_NEAR(s.outlaw_expiry, b.hub->hub_clock + (before.outlaw_expiry - a.hub->hub_clock), 0.5)
        << "the brand keeps its time left, not pod 1's clock reading";
    EXPECT_EQ(s.guild_id, "guild-k");
    EXPECT_EQ(s.guild_tag, "KEEP");
    EXPECT_EQ(s.guild_rank, kGuildRankOfficer);
    EXPECT_EQ(s.stored_crates, 4);
    EXPECT_EQ(s.sea_chart_pin.chart_id, "chart-9");
    EXPECT_EQ(s.sea_chart_pin.island_r, -4);
    EXPECT_EQ(s.sea_chart_pin.expires_at, 1'900'000'000);
    ASSERT_EQ(s.held_charts.size(), 1u);
    EXPECT_EQ(s.held_charts[0].tier, 2);
    ASSERT_EQ(s.relic_pickups.size(), 1u);
    EXPECT_EQ(s.relic_pickups[0].region, "market-2");
    EXPECT_EQ(s.relic_pickups[0].before_ms, 123456);
    EXPECT_EQ(s.megadungeon_max_depth, 5);

    // Pod 2's region shows what the session names.
    ArenaSim::CombatantSlot* there = slot_of(b.region(), c.id);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->custom_classes, before.custom_classes);
    EXPECT_EQ(there->outlaw_state, kOutlawBranded);
    EXPECT_EQ(there->outlaw_bounty, 250u);

    // An item banked on pod 2 reaches the backend under the warrior's key,
    // with the carried vault around it.
    b.hub->sync_events.clear();
    RegionManager::PlayerSession& live = b.hub->sessions.at(c.player);
    ASSERT_TRUE(b.hub->append_to_session_vault(live, &b.region(), InventoryItem{1, 5, 0, 1, 0xF006, 1}));
    ASSERT_FALSE(b.hub->sync_events.empty()) << "the backend binding crossed";
    EXPECT_EQ(b.hub->sync_events.back().warrior_id, "warrior-7f3a");
    EXPECT_EQ(live.vault.size(), 201u);
}

// The fullest session a player can have still goes in one offer: every store
// at its cap, sixteen named classes, the longest ticket, every held chart and
// a quest log of 32 goals.
TEST_F(TwoPods, AFullSessionStillCrossesInOneOffer) {
    CarriedPlayer c = make_backed_player(a, 1000024);
    ASSERT_NE(c.id, 0u);
    RegionManager::PlayerSession& s = a.hub->sessions.at(c.player);
    s.session_ticket.assign(kSessionTicketMax, 'k');
    s.vault.assign(hub::kSessionVaultCap, InventoryItem{1, 2, 0, 1, 0xF003, 77});
    s.bound_ossuary.assign(kMeshCarryOssuaryMax, BoundOssuaryEntry{InventoryItem{3, 4, 0x81, 1, 0xF018, 5}, 1, 0, ~0ull});
    for (size_t i = 0; i < kUnboundCustodyStoreCount; ++i)
        s.unbound_custody[i].assign(kUnboundCustodyItemCaps[i], InventoryItem{4, 1, 0, 5, 0, 0});
    s.delivery_queue.assign(kMeshCarryDeliveriesMax, InventoryItem{2, 3, 0, 1, 0xF00C, 0});
    for (SavedBuildConfig& b : s.armory_stands) std::memset(b.standName, 'n', kStandNameCapacity - 1);
    s.custom_classes.assign(kMaxCustomClasses, s.custom_classes[0]);
    for (CustomClassConfig& k : s.custom_classes) std::memset(k.build.standName, 'c', kStandNameCapacity - 1);
    s.held_charts.assign(kMeshCarryChartsMax, s.sea_chart_pin);
    for (hub::ActiveSeaChartPin& h : s.held_charts) h.unlock_seed.assign(32, 's');
    s.goal_tracker.goals.resize(kQuestDocGoalsMax);
    for (size_t i = 0; i < s.goal_tracker.goals.size(); ++i) {
        goals::ActiveGoalState& g = s.goal_tracker.goals[i];
        g.id = 4'000'000'000u + static_cast<uint32_t>(i);
        g.step_count = static_cast<uint8_t>(g.progress.size());
        g.progress.fill(65535);
    }
    put_at_x(a.region(), c.id, 12.0f);
    ASSERT_TRUE(step_until([&] { return b.hub->find_session(c.player) != nullptr; }, 60)) << "handed over whole";
    const RegionManager::PlayerSession& there = *b.hub->find_session(c.player);
    EXPECT_EQ(there.vault.size(), hub::kSessionVaultCap);
    EXPECT_EQ(there.bound_ossuary.size(), kMeshCarryOssuaryMax);
    EXPECT_EQ(there.unbound_custody[4].size(), kUnboundCustodyItemCaps[4]);
    EXPECT_EQ(there.custom_classes.size(), kMaxCustomClasses);
    EXPECT_EQ(there.held_charts.size(), kMeshCarryChartsMax);
    EXPECT_EQ(there.session_ticket.size(), kSessionTicketMax);
}

// A read of the warrior's stored state that pod 1 was waiting for answers
// pod 1, which no longer holds the session: pod 2 asks again.
TEST_F(TwoPods, AStoredStateReadInFlightIsAskedAgainByTheNewOwner) {
    const uint64_t player = 1000022;
    const uint64_t id = a.hub->add_player(player, 1, "Reader", false).skeleton_id;
    ASSERT_NE(id, 0u);
    RegionManager::PlayerSession& s = a.hub->sessions.at(player);
    s.vesk_backed = true;
    s.warrior_key = "warrior-reader";
    s.crypt_fetch_in_flight = true;
    s.crypt_fetch_attempts = 1;
    put_at_x(a.region(), id, 12.0f);
    ASSERT_TRUE(step_until([&] { return b.hub->find_session(player) != nullptr; }, 60));
    bool asked = false;
    for (int i = 0; i < 5 && !asked; ++i) {
        step(1);
        for (const RegionManager::CryptFetchRequest& r : b.hub->drain_crypt_fetch_requests())
            asked = asked || (r.player_id == player && r.warrior_key == "warrior-reader");
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(b.hub->find_session(player)->vault_loaded) << "the vault stays frozen until the answer";
}

// A session taken in without a session key is keyed as a join keys it, with
// the taking pod's own instance nonce.
TEST_F(TwoPods, ASessionTakenInWithoutAKeyIsKeyedAsAJoinKeysIt) {
    const uint64_t player = 1000025;
    const uint64_t id = a.hub->add_player(player, 1, "Keyless", false).skeleton_id;
    ASSERT_NE(id, 0u);
    a.hub->sessions.at(player).session_key.clear();
    put_at_x(a.region(), id, 12.0f);
    ASSERT_TRUE(step_until([&] { return b.hub->find_session(player) != nullptr; }, 60));
    EXPECT_EQ(b.hub->find_session(player)->session_key, b.hub->server_instance_id + ":1000025:0");
}

// A session too large for one offer is not sent: the warrior stays home,
// whole, and is offered again later rather than arriving without its stores.
TEST_F(TwoPods, ASessionTooLargeToCarryKeepsTheWarriorHome) {
    const uint64_t player = 1000023;
    const uint64_t id = a.hub->add_player(player, 1, "Hoard", false).skeleton_id;
    ASSERT_NE(id, 0u);
    RegionManager::PlayerSession& s = a.hub->sessions.at(player);
    s.delivery_queue.assign(kMeshCarryDeliveriesMax + 1, InventoryItem{4, 1, 0, 1, 0, 0});
    put_at_x(a.region(), id, 12.0f);
    step(3);
    EXPECT_EQ(b.hub->find_session(player), nullptr);
    EXPECT_EQ(slot_of(b.region(), id), nullptr);
    ASSERT_NE(slot_of(a.region(), id), nullptr) << "rolled back at once";
    ASSERT_NE(a.hub->find_session(player), nullptr);
    EXPECT_EQ(a.hub->find_session(player)->delivery_queue.size(), kMeshCarryDeliveriesMax + 1);
    EXPECT_TRUE(a.hub->staged_transfers.empty());
}

TEST_F(TwoPods, AnUnansweredOfferRollsBackAndTheFenceRestoresAnAbandonedOne) {
    const uint64_t player = 1000002;
    const uint64_t id = a.hub->add_player(player, 1, "Stay", false).skeleton_id;
    ASSERT_NE(id, 0u);
    // Pod 2 never steps: the bus gives the offer up and the warrior comes home.
    put_at_x(a.region(), id, 12.0f);
    step(1, false);
    ASSERT_EQ(a.hub->staged_transfers.size(), 1u);
    EXPECT_EQ(slot_of(a.region(), id), nullptr) << "detached while offered";
    EXPECT_EQ(a.region().mesh_reserved_slots, 1u);
    ASSERT_TRUE(step_until([&] { return a.hub->staged_transfers.empty(); }, 40, false));
    ASSERT_NE(slot_of(a.region(), id), nullptr);
    ASSERT_NE(a.hub->find_session(player), nullptr) << "the session is restored";
    EXPECT_EQ(a.hub->find_session(player)->entity_id, id);
    EXPECT_EQ(a.hub->proxied_routes.count(player), 0u);
    EXPECT_GE(a.region().entity_authority_epoch(id), 4u) << "the offer's epoch + 2";
    EXPECT_EQ(a.region().mesh_reserved_slots, 0u);

    // Offered again after the cooldown; the operator fences the silent pod.
    ASSERT_TRUE(step_until([&] { return !a.hub->staged_transfers.empty(); }, 200, false));
    EXPECT_EQ(slot_of(a.region(), id), nullptr);
    EXPECT_FALSE(a.hub->apply_mesh_control_command("fence 70000"));
    EXPECT_FALSE(a.hub->apply_mesh_control_command("FENCE 2"));
    EXPECT_TRUE(a.hub->apply_mesh_control_command("fence 2\n"));
    EXPECT_TRUE(a.hub->staged_transfers.empty());
    EXPECT_NE(slot_of(a.region(), id), nullptr);
    EXPECT_NE(a.hub->find_session(player), nullptr);
    EXPECT_TRUE(a.bus.registered_peer_ids().empty()) << "the fenced pod is no peer any more";
    EXPECT_EQ(a.hub->fence_terminated_peer(0), 0);
    EXPECT_EQ(a.hub->fence_terminated_peer(1), 0);
}

TEST_F(TwoPods, ATargetKilledMidCommitLeavesTheTransferAbortingUntilTheFence) {
    const uint64_t player = 1000003;
    const uint64_t id = a.hub->add_player(player, 1, "Caught", false).skeleton_id;
    ASSERT_NE(id, 0u);
    put_at_x(a.region(), id, 12.0f);
    // Pod 2 prepares the offer, then dies before the commit reaches it.
    ASSERT_TRUE(step_until([&] { return !b.hub->prepared_transfers.empty(); }, 10));
    ASSERT_TRUE(step_until([&] {
        return !a.hub->staged_transfers.empty() && a.hub->staged_transfers.begin()->second.state == hub::kTransferCommitting;
    }, 10, false));
    ASSERT_TRUE(step_until([&] { return a.hub->aborting_commit_count() == 1; }, 60, false)) << "the commit was given up";
    EXPECT_EQ(copies(a, b, id), 0) << "in flight: neither pod runs it";
    EXPECT_EQ(a.region().ghost_combatants.count(id), 1u) << "its ghost is kept fresh while it is in flight";
    EXPECT_TRUE(a.hub->stuck_aborting_target_pods(180).empty());
    step(181, false);
    EXPECT_EQ(a.hub->stuck_aborting_target_pods(180), std::vector<uint16_t>{2});
    EXPECT_EQ(a.region().ghost_combatants.count(id), 1u);
    EXPECT_EQ(a.hub->process_mesh_control_file(""), 0u);
    EXPECT_TRUE(a.hub->apply_mesh_control_command("fence 2"));
    EXPECT_EQ(copies(a, b, id), 1);
    ASSERT_NE(a.hub->find_session(player), nullptr);
    EXPECT_EQ(a.hub->find_session(player)->entity_id, id);
    EXPECT_EQ(a.hub->aborting_commit_count(), 0u);
}

// A player who leaves its home pod while its warrior's offer is still on the
// way: the disconnect can overtake the offer. Pod 2 files the transfer as
// disconnected all the same, so the late offer and its commit are answered
// accepted (pod 1 lets go) but bring no warrior and no session with them; a
// body nobody plays would otherwise stand in pod 2's world for good.
TEST_F(TwoPods, ADisconnectThatOvertakesItsOfferLeavesNoWarriorBehind) {
    const uint64_t player = 1000004;
    const uint64_t transfer = 777;
    const uint64_t entity = 1000777;
    auto deliver = [&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            b.hub->step(0);
        }
    };
    ProxiedPlayerDisconnectMsg gone;
    gone.target_pod = 2;
    gone.player_id = player;
    gone.authority_epoch = 2;
    gone.transfer_id = transfer;
    ASSERT_TRUE(a.bus.send_proxied_player_disconnect(gone));
    deliver();

    AuthorityTransferMsg offer;
    offer.transfer_id = transfer;
    offer.target_pod = 2;
    offer.home_pod = 1;
    offer.authority_epoch = 2;
    offer.topology_version = 0;
    offer.is_player = true;
    offer.player_id = player;
    offer.name = "Gone";
    offer.state.entity_id = entity;
    offer.state.player_id = player;
    offer.state.pos = Vec3{12.0f, 0.0f, 0.0f};
    offer.pos = WorldPosMm10::from_vec3(offer.state.pos);
    ASSERT_TRUE(a.bus.send_authority_transfer(offer, 1));
    deliver();
    EXPECT_TRUE(b.hub->prepared_transfers.empty()) << "nothing is prepared for a player already gone";
    ASSERT_TRUE(a.bus.send_authority_transfer_commit(AuthorityTransferCommitMsg{transfer, 0, 2, entity, 2}, 1));
    deliver();

    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    a.bus.poll(0);
    const std::vector<AuthorityTransferAckMsg> acks = a.bus.drain_transfer_acks();
    ASSERT_EQ(acks.size(), 1u) << "the offer is answered accepted";
    const std::vector<AuthorityTransferCommitAckMsg> commit_acks = a.bus.drain_transfer_commit_acks();
    ASSERT_EQ(commit_acks.size(), 1u);
    EXPECT_TRUE(commit_acks[0].accepted);
    EXPECT_EQ(slot_of(b.region(), entity), nullptr) << "no warrior imported";
    EXPECT_EQ(b.hub->find_session(player), nullptr) << "no session made";
    EXPECT_TRUE(b.hub->drain_mesh_player_transfers().empty());
}

// An offer that is never committed is dropped 180 ticks after its last copy
// arrived (a copy resent while it waits starts the count again), and its
// commit is refused from then on.
TEST_F(TwoPods, APreparedOfferLastsOneHundredEightyTicksFromItsLastCopy) {
    AuthorityTransferMsg offer;
    offer.transfer_id = 779;
    offer.target_pod = 2;
    offer.authority_epoch = 2;
    offer.topology_version = 0;
    offer.state.entity_id = 1000779;
    offer.state.pos = Vec3{12.0f, 0.0f, 0.0f};
    offer.pos = WorldPosMm10::from_vec3(offer.state.pos);
    // Pod 2 steps alone; pod 1's bus only takes in what pod 2 sends (its halo
    // would fill the socket otherwise), and its hub never answers.
    auto b_steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            b.hub->step(0);
            a.bus.poll(0);
            a.bus.drain_halo_snapshots();
        }
    };
    ASSERT_TRUE(a.bus.send_authority_transfer(offer, 1));
    b_steps(1);
    ASSERT_EQ(b.hub->prepared_transfers.size(), 1u);
    b_steps(100);
    ASSERT_TRUE(a.bus.send_authority_transfer(offer, 1));  // the copy a resend would bring
    b_steps(1);
    const uint32_t refreshed = b.hub->prepared_transfers.begin()->second.prepared_tick;
    // The inbound step reads the region's tick before the region steps it.
    while (b.region().tick < refreshed + 179u) b_steps(1);
    b_steps(1);
    EXPECT_EQ(b.hub->prepared_transfers.size(), 1u) << "179 ticks after the last copy";
    b_steps(1);
    EXPECT_TRUE(b.hub->prepared_transfers.empty()) << "180 ticks after the last copy";
    ASSERT_TRUE(a.bus.send_authority_transfer_commit(AuthorityTransferCommitMsg{779, 0, 2, 1000779, 2}, 1));
    b_steps(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    a.bus.poll(0);
    const std::vector<AuthorityTransferCommitAckMsg> acks = a.bus.drain_transfer_commit_acks();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_FALSE(acks[0].accepted);
    EXPECT_EQ(slot_of(b.region(), 1000779), nullptr);
}

// The mesh clock is each region's 32-bit tick counter; the ledger's ages and
// cooldowns count ticks passed in its own wrapping arithmetic. A warrior that
// crosses just before the counter wraps crosses on its first offer (the
// prepared offer is not dropped as 180 ticks old), and one whose offer went
// unanswered rests its full 120 ticks across the wrap before it is offered
// again.
TEST_F(TwoPods, TransfersKeepTheirTimingWhileTheTickCounterWraps) {
    const uint64_t player = 1000005;
    const uint64_t id = a.hub->add_player(player, 1, "Wrap", false).skeleton_id;
    ASSERT_NE(id, 0u);
    a.region().tick = b.region().tick = 0xFFFFFFF0u;
    put_at_x(a.region(), id, 12.0f);
    ASSERT_TRUE(step_until([&] { return slot_of(b.region(), id) != nullptr && a.hub->staged_transfers.empty(); }, 60));
    EXPECT_EQ(b.region().entity_authority_epoch(id), 2u) << "no rollback on the way";

    const uint64_t player2 = 1000006;
    const uint64_t id2 = a.hub->add_player(player2, 1, "Rest", false).skeleton_id;
    ASSERT_NE(id2, 0u);
    a.region().tick = 0xFFFFFF90u;
    put_at_x(a.region(), id2, 12.0f);
    ASSERT_TRUE(step_until([&] { return !a.hub->staged_transfers.empty(); }, 5, false));
    ASSERT_TRUE(step_until([&] { return a.hub->staged_transfers.empty(); }, 40, false)) << "given up, rolled back";
    // The rollback ran in the inbound step, before the region's step raised
    // its counter.
    const uint32_t back = a.region().tick - 1u;
    ASSERT_TRUE(step_until([&] { return !a.hub->staged_transfers.empty(); }, 300, false));
    EXPECT_EQ(static_cast<uint32_t>(a.region().tick - back), 120u) << "offered again after exactly its rest";
}

// A player whose own pod takes its warrior in without a route (the offer
// names this pod as home) gets a new welcome, which names the region's own
// arena as every region move's welcome does, whatever the region's tuning
// record says.
TEST_F(TwoPods, AWarriorTakenInAtHomeIsWelcomedIntoTheRegionsOwnArena) {
    const uint64_t player = 1000007;
    const uint64_t transfer = 778;
    const uint64_t entity = 1000778;
    b.region().tuning.arena = ArenaId::TempleCourtyard;  // stale: the region is the hub
    AuthorityTransferMsg offer;
    offer.transfer_id = transfer;
    offer.target_pod = 2;
    offer.home_pod = 2;
    offer.authority_epoch = 2;
    offer.topology_version = 0;
    offer.is_player = true;
    offer.player_id = player;
    offer.state.entity_id = entity;
    offer.state.player_id = player;
    offer.state.pos = Vec3{12.0f, 0.0f, 0.0f};
    offer.pos = WorldPosMm10::from_vec3(offer.state.pos);
    ASSERT_TRUE(a.bus.send_authority_transfer(offer, 1));
    ASSERT_TRUE(a.bus.send_authority_transfer_commit(AuthorityTransferCommitMsg{transfer, 0, 2, entity, 2}, 1));
    ASSERT_TRUE(step_until([&] { return b.hub->find_session(player) != nullptr; }, 20));
    std::vector<RegionTransfer> moves = b.hub->drain_transfers();
    auto it = std::find_if(moves.begin(), moves.end(), [&](const RegionTransfer& t) { return t.player_id == player; });
    ASSERT_NE(it, moves.end());
    EXPECT_EQ(it->to_region, kHubRegionId);
    EXPECT_EQ(it->entity_id, entity);
    EXPECT_EQ(it->tuning.arena, b.region().arena);
}

TEST(MeshFaults, LossDuplicatesAndReorderNeverLoseOrDoubleAWarrior) {
    Pod a, b;
    test::LossyLink link;
    link.drop = 0.2;
    link.dup = 0.3;
    ASSERT_TRUE(start_buses(a, b));
    link.a_port = a.bus.bound_port;
    link.b_port = b.bus.bound_port;
    ASSERT_TRUE(bind_pods(a, b, link.to_b.port, link.to_a.port));
    std::vector<uint64_t> ids;
    for (uint64_t player = 1000001; player <= 1000006; ++player) {
        const uint64_t id = a.hub->add_player(player, 1, "Crosser", false).skeleton_id;
        ASSERT_NE(id, 0u);
        put_at_x(a.region(), id, 12.0f + static_cast<float>(ids.size()));
        ids.push_back(id);
    }
    for (int tick = 0; tick < 400; ++tick) {
        a.hub->step(0);
        link.pump();
        b.hub->step(0);
        link.pump();
        for (uint64_t id : ids) ASSERT_LE(copies(a, b, id), 1) << "tick " << tick << " entity " << id;
        bool settled = a.hub->staged_transfers.empty() && b.hub->prepared_transfers.empty();
        for (uint64_t id : ids) settled = settled && copies(a, b, id) == 1;
        if (settled && tick > 60) break;
    }
    EXPECT_GT(link.dropped, 0u);
    for (uint64_t id : ids) EXPECT_EQ(copies(a, b, id), 1) << "entity " << id << " exactly once";
    EXPECT_TRUE(a.hub->staged_transfers.empty());
    EXPECT_TRUE(b.hub->prepared_transfers.empty());
    // Every player has exactly one session, with the pod that runs its warrior.
    for (uint64_t player = 1000001; player <= 1000006; ++player) {
        const int sessions = (a.hub->find_session(player) != nullptr ? 1 : 0) + (b.hub->find_session(player) != nullptr ? 1 : 0);
        EXPECT_EQ(sessions, 1) << "player " << player;
    }
    a.hub.reset();
    b.hub.reset();
}

TEST(MeshLedger, TransferKeysAndTheirBoundedSets) {
    EXPECT_EQ(RegionManager::pack_mesh_transfer_key(2, 7), (uint64_t{2} << 48) + 7);
    EXPECT_EQ(RegionManager::pack_mesh_transfer_key(2, (uint64_t{1} << 50) | 7), (uint64_t{2} << 48) + 7);
    RegionManager::BoundedTransferKeySet set;
    for (uint64_t k = 1; k <= 1024; ++k) RegionManager::remember_bounded_transfer_key(set, k);
    RegionManager::remember_bounded_transfer_key(set, 1);  // already held: keeps its age
    EXPECT_EQ(set.fifo.front(), 1u);
    RegionManager::remember_bounded_transfer_key(set, 1025);
    EXPECT_EQ(set.keys.size(), 1024u);
    EXPECT_FALSE(set.contains(1)) << "the 1025th key evicts the oldest";
    EXPECT_TRUE(set.contains(2));
    EXPECT_TRUE(set.contains(1025));
}

// Both pods' hubs seed the same wandering packs; once bound, each pack lives
// on the pod owning its home cell and on no other (the hounds west of x = 0,
// the raiders east; the skeletons' route starts west and straddles the border).
TEST(MeshPacks, EachSeededPackLivesOnTheOnePodOwningItsHome) {
    Pod a, b;
    const auto live = [](ArenaSim& r) {
        std::vector<uint8_t> kinds;
        for (const Tier3PackState& p : r.alife.packs)
            if (p.members != 0) kinds.push_back(p.kind);
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    };
    ASSERT_EQ(live(a.region()).size(), 3u) << "a hub seeds three packs";
    ASSERT_EQ(live(a.region()), live(b.region()));
    split_and_bind(a, b, false);
    const auto k = [](MonsterPackKind kind) { return static_cast<uint8_t>(kind); };
    EXPECT_EQ(live(a.region()), (std::vector<uint8_t>{k(MonsterPackKind::PatrolSkeleton), k(MonsterPackKind::BarrowHound)}));
    EXPECT_EQ(live(b.region()), (std::vector<uint8_t>{k(MonsterPackKind::CinderRaider)}));
    // Binding again changes nothing, and the emptied packs stay for adoption.
    a.hub->configure_spatial_mesh(1, &a.mesh, nullptr, kHubRegionId);
    EXPECT_EQ(live(a.region()).size(), 2u);
    EXPECT_EQ(b.region().alife.packs.size(), 3u);
}

}  // namespace
}  // namespace tw
