// End to end over the real server: in the graveyard hub a player struck in a
// fight finds the mausoleum gate barred until the fight is behind it, opens a
// door, harvests a plant into the intake, feeds a pet, grafts a severed
// skull back on and rides the mausoleum lift down to its crypt beside a
// trade partner, the ride ending their trade for both; and at the quest
// NPCs a player takes a quest, does its step and turns it in, while the
// quest state reaches the backend stand-in. Each step shows in the snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "server/hub/travel/region_ids.h"
#include "server/main/e2e_clients.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/quests/quest_site.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/quests/quest_catalog.h"
#include "shared/scene/ladders_doors.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr uint8_t kHwFirstDoor = 0;          // a hub door the interact key works
constexpr uint16_t kHwSkullBit = 1u << 2;    // the skull among the missing bones
constexpr uint8_t kHwHotbarGoods = 4;        // a hotbar cell set to goods of a kind
constexpr uint8_t kHwGoods = 4;              // the goods item category
constexpr uint8_t kHwCrumbs = 14;            // the goods kind pets eat
constexpr uint8_t kHwFoodCell = 8;
constexpr Vec3 kHwFamiliarSpot{-68.35f, 34.4f, -12.75f};  // where the starter familiar is met
constexpr uint8_t kHwHeadlessScene = 63;     // the martial scene: headless, the skull on the ground
constexpr uint32_t kHwFloraEpoch = 100000;   // the flora clock at region tick 0
constexpr uint8_t kHwGateDoor = 2;           // the mausoleum gate, the hub's one gate
constexpr uint8_t kHwRingDuelScene = 1;      // the martial scene: a ring duel with a bot that attacks

std::vector<CombatEventMsg> hw_events(const EnetClient& c) {
    return test::received<CombatEventMsg, deserialize_event>(c, MsgType::CombatEvent);
}

bool hw_saw_event(const EnetClient& c, CombatEventKind kind) {
    for (const CombatEventMsg& e : hw_events(c))
        if (e.kind == kind && e.actor_id == c.report.skeleton_id) return true;
    return false;
}

const CombatantState* hw_me(const EnetClient& c) {
    for (const CombatantState& s : c.report.last_snapshot.combatants)
        if (s.entity_id == c.report.skeleton_id) return &s;
    return nullptr;
}

bool hw_at(const EnetClient& c, const Vec3& p, float reach) {
    return std::hypot(c.report.last_pos.x - p.x, c.report.last_pos.z - p.z) < reach;
}

// Services both clients and keeps their (idle) inputs flowing every 16 ms
// until done() or the deadline; done()'s last answer.
template <typename Done>
bool hw_pump_pair(EnetClient& a, EnetClient& b, int ms, Done done) {
    const int64_t end = testclient::now_ms() + ms;
    int64_t next_input = 0;
    uint32_t seq = 0;
    while (testclient::now_ms() < end) {
        a.service(0);
        b.service(0);
        if (done()) return true;
        if (testclient::now_ms() >= next_input) {
            next_input = testclient::now_ms() + 16;
            ++seq;
            for (EnetClient* c : {&a, &b}) c->send(testclient::make_input(c->report, seq, 0.0f, 0.0f, 0.0f), false);
        }
        usleep(1000);
    }
    return done();
}

// The last trade view the client was sent.
TradeSyncMsg hw_last_trade(const EnetClient& c) {
    const auto v = test::received<TradeSyncMsg, deserialize_trade_sync>(c, MsgType::TradeSync);
    return v.empty() ? TradeSyncMsg{} : v.back();
}

// Teleports the player and waits until the snapshot has it there.
bool hw_go(EnetClient& c, const Vec3& to, float yaw = 0.0f, float within = 0.5f) {
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(AdminCommand::Teleport);
    m.teleport_pos = to;
    m.teleport_yaw = yaw;
    c.send(serialize_admin(m), true);
    return test::pump_with_inputs(c, 3000, [&] { return hw_at(c, to, within); });
}

// A plant of the hub that the interact key gathers into the intake at the
// server's flora time and half a minute later: found on a copy of the hub
// made by the same code, away from every other thing the key works on.
bool hw_find_plant(uint32_t server_tick, Vec3& out) {
    ArenaSim hub;
    hub.set_arena(ArenaId::GraveyardHub);
    const uint32_t t0 = kHwFloraEpoch + server_tick / 60u;
    std::vector<Vec3> busy = {kMausoleumLiftCenter, kQuestNpcMorrowPos, kQuestNpcBriggsPos, kQuestNpcVancePos,
                              kPirateRefugeBarkeepPos, kQuestNpcFerrymanPos};
    for (const HingedDoorDef& d : arena_hinged_doors(ArenaId::GraveyardHub)) busy.push_back(d.hinge);
    for (const ResourceNodeNet& n : hub.island_nodes) busy.push_back(n.pos);
    for (const FloraPlantSlot& p : hub.flora.plants) {
        if (p.alive == 0 || p.node_id != 0 || flora_species_is_tree(p.species) || p.position.y < 1.0f) continue;
        bool ready = true;
        for (uint32_t t : {t0, t0 + 30u}) {
            const FloraPlantState s = evaluate_flora_plant_state(p, t, hub.flora.fast_growth != 0, hub.flora.time_scale);
            ready = ready && s.harvestable && s.timber_yield == 0 && s.second_yield + s.third_yield + s.fourth_yield > 0;
        }
        bool clear = true;
        for (const Vec3& b : busy) clear = clear && std::hypot(b.x - p.position.x, b.z - p.position.z) > 8.0f;
        for (const FloraPlantSlot& o : hub.flora.plants) {
            const bool other = o.id != p.id && o.alive != 0 && flora_species_is_tree(o.species);
            clear = clear && !(other && std::hypot(o.position.x - p.position.x, o.position.z - p.position.z) < 3.5f);
        }
        if (ready && clear) {
            out = p.position;
            return true;
        }
    }
    return false;
}

TEST(HubWalkEndToEnd, DoorLiftHarvestFeedingAndGraftOverTheRealServer) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient c;
    c.report.keep_snapshot = true;
    c.report.keep_other = true;
    ASSERT_TRUE(test::join_server(c, port));
    ASSERT_EQ(c.report.region_id, kHubRegionId);
    // A trade partner for the lift ride (step 5) rises from its grave meanwhile.
    EnetClient bob;
    bob.report.keep_snapshot = true;
    bob.report.keep_other = true;
    ASSERT_TRUE(test::join_with_hello(bob, port, "Bob", 0));

    // 0. The mausoleum gate is open to a newcomer. Struck by an attacking bot
    // in a ring duel, the player leaves the fight for the gate and finds it
    // barred, until the fight is behind it.
    const HingedDoorDef gate = arena_hinged_doors(ArenaId::GraveyardHub)[kHwGateDoor];
    ASSERT_TRUE(gate.auto_open);
    auto gate_barred = [&] { return (c.report.last_snapshot.door_flags & (1u << kHwGateDoor)) != 0; };
    hw_pump_pair(c, bob, 300, [] { return false; });
    EXPECT_FALSE(gate_barred()) << "a newcomer may pass";
    test::send_admin(c, AdminCommand::QaMartialScene, {}, kHwRingDuelScene);
    ASSERT_TRUE(hw_pump_pair(c, bob, 20000, gate_barred)) << "the bot never struck the player";
    ASSERT_TRUE(hw_go(c, gate.hinge + Vec3{0.5f * gate.width, 0.05f, 2.0f}));
    EXPECT_TRUE(gate_barred()) << "at the gate, fresh from the fight";
    test::send_admin(c, AdminCommand::ClearBots);
    EXPECT_TRUE(hw_pump_pair(c, bob, 12000, [&] { return !gate_barred(); })) << "the fight is long behind";

    // 1. A door of the town opens on the press.
    const HingedDoorDef door = arena_hinged_doors(ArenaId::GraveyardHub)[kHwFirstDoor];
    ASSERT_FALSE(door.auto_open);
    const Vec3 before_door = door.hinge + Vec3{0.5f * door.width, 0.0f, 1.2f};
    ASSERT_TRUE(hw_go(c, before_door)) << srv.out();
    test::pump_with_inputs(c, 200, [] { return false; });
    ASSERT_LT(std::fabs(c.report.last_snapshot.door_angles[kHwFirstDoor]), kDoorClosesAbove) << "closed at first";
    test::press_interact(c);
    EXPECT_TRUE(test::pump_with_inputs(c, 2000, [&] {
        return std::fabs(c.report.last_snapshot.door_angles[kHwFirstDoor]) > kDoorClosesAbove;
    })) << "door angle " << c.report.last_snapshot.door_angles[kHwFirstDoor];

    // 2. A ready plant gives its goods into the intake.
    Vec3 plant{};
    ASSERT_TRUE(hw_find_plant(c.report.last_snapshot_tick, plant)) << "no ready plant in the hub";
    ASSERT_TRUE(hw_go(c, plant + Vec3{0.0f, 0.05f, 0.0f}, 0.0f, 1.5f))
        << "plant at " << plant.x << "," << plant.y << "," << plant.z << "; the player at " << c.report.last_pos.x << ","
        << c.report.last_pos.y << "," << c.report.last_pos.z;
    ASSERT_EQ(c.report.last_intake_count, 0u);
    test::press_interact(c);
    EXPECT_TRUE(test::pump_with_inputs(c, 2000, [&] { return c.report.last_intake_count > 0; }))
        << "plant at " << plant.x << "," << plant.y << "," << plant.z;
    EXPECT_TRUE(hw_saw_event(c, CombatEventKind::Harvest));

    // 3. With a pet perched and crumbs on the hotbar, the press at the
    // familiar's spot feeds it: the crumbs are eaten.
    test::send_admin(c, AdminCommand::GrantStarterPet, {}, 0);
    EquipActionMsg crumbs;
    crumbs.action = static_cast<uint8_t>(EquipActionKind::SetHotbarSlot);
    crumbs.choice = kHwHotbarGoods;
    crumbs.source_slot = kHwCrumbs;
    crumbs.target_slot = kHwFoodCell;
    c.send(serialize_equip_action(crumbs), true);
    const InventoryItem& food = c.report.last_snapshot.hotbar[kHwFoodCell];
    ASSERT_TRUE(test::pump_with_inputs(c, 2000, [&] { return food.category == kHwGoods && food.subtype == kHwCrumbs; }));
    ASSERT_TRUE(hw_go(c, kHwFamiliarSpot));
    test::press_interact(c);
    EXPECT_TRUE(test::pump_with_inputs(c, 2000, [&] { return food.category == 0; })) << "the crumbs stay";
    bool fed = false;
    for (const CombatEventMsg& e : hw_events(c))
        fed = fed || (e.kind == CombatEventKind::FamiliarGreeted && e.actor_id == c.report.skeleton_id &&
                      e.text.rfind("Fed ", 0) == 0);
    EXPECT_TRUE(fed);

    // 4. Headless beside the fallen skull, the press grafts it back on and
    // the skull is used up.
    test::send_admin(c, AdminCommand::QaMartialScene, {}, kHwHeadlessScene);
    const LoosePropNet* skull = nullptr;
    ASSERT_TRUE(test::pump_with_inputs(c, 2000, [&] {
        skull = nullptr;
        for (const LoosePropNet& p : c.report.last_snapshot.loose_props)
            if (p.kind == kPropSeveredSkull) skull = &p;
        const CombatantState* me = hw_me(c);
        return skull != nullptr && me != nullptr && (me->missing_bones & kHwSkullBit) != 0;
    }));
    const uint64_t skull_id = skull->id;
    const Vec3 skull_at = skull->pos;
    ASSERT_TRUE(hw_go(c, Vec3{skull_at.x - 0.8f, c.report.last_pos.y, skull_at.z}));
    test::press_interact(c);
    EXPECT_TRUE(test::pump_with_inputs(c, 2000, [&] {
        const CombatantState* me = hw_me(c);
        bool gone = true;
        for (const LoosePropNet& p : c.report.last_snapshot.loose_props) gone = gone && p.id != skull_id;
        return me != nullptr && (me->missing_bones & kHwSkullBit) == 0 && gone;
    })) << "skull at " << skull_at.x << "," << skull_at.y << "," << skull_at.z;
    EXPECT_TRUE(hw_saw_event(c, CombatEventKind::LimbGrafted));

    // 5. The trade partner, risen, stands beside the player on the lift;
    // they open a trade.
    auto risen = [&] {
        for (const CombatantState& s : bob.report.last_snapshot.combatants)
            if (s.entity_id == bob.report.skeleton_id) return s.phase != CombatPhase::RisingFromGrave;
        return false;
    };
    ASSERT_TRUE(hw_pump_pair(c, bob, 10000, risen)) << "Bob stands up from his grave";
    const Vec3 on_lift = kMausoleumLiftCenter + Vec3{0.0f, 0.05f, 0.0f};
    const Vec3 beside = on_lift + Vec3{1.0f, 0.0f, 0.0f};
    test::send_admin(c, AdminCommand::Teleport, on_lift);
    test::send_admin(bob, AdminCommand::Teleport, beside);
    ASSERT_TRUE(hw_pump_pair(c, bob, 3000, [&] { return hw_at(c, on_lift, 0.5f) && hw_at(bob, beside, 0.5f); }));
    TradeActionMsg invite{};
    invite.action = TradeActionKind::Invite;
    invite.partner_id = c.report.player_id;
    bob.send(serialize_trade_action(invite), true);
    ASSERT_TRUE(hw_pump_pair(c, bob, 2000, [&] { return hw_last_trade(c).incoming_invite; }));
    TradeActionMsg accept{};
    accept.action = TradeActionKind::Accept;
    c.send(serialize_trade_action(accept), true);
    ASSERT_TRUE(hw_pump_pair(c, bob, 2000, [&] { return hw_last_trade(c).trade_open && hw_last_trade(bob).trade_open; }));

    // 6. The lift at the top takes the player who called it down: the rider
    // stands on its sinking floor.
    auto lift = [&] { return unpack_colosseum_view(c.report.last_snapshot.structure_values).lift_level; };
    ASSERT_EQ(lift(), 0) << "the lift waits at the top";
    test::press_interact(c);
    EXPECT_TRUE(hw_pump_pair(c, bob, 3000, [&] {
        return c.report.region_id == kHubRegionId && lift() > 64 && c.report.last_pos.y < kMausoleumLiftTopY - 0.5f &&
               std::fabs(c.report.last_pos.y - mausoleum_lift_floor_y(lift())) < 0.35f && hw_at(c, kMausoleumLiftCenter, 1.6f);
    })) << "level " << int(lift()) << " rider at y " << c.report.last_pos.y;
    // It sets both riders down in the caller's own crypt, and the move ends
    // their trade with the same word for both.
    EXPECT_TRUE(hw_pump_pair(c, bob, 4000, [&] {
        return c.report.region_id != kHubRegionId && bob.report.region_id == c.report.region_id;
    })) << c.report.region_id << " " << bob.report.region_id;
    EXPECT_TRUE(kPersonalCryptIds.contains(c.report.region_id)) << c.report.region_id;
    hw_pump_pair(c, bob, 300, [] { return false; });
    for (const EnetClient* p : {&c, &bob}) {
        EXPECT_EQ(hw_last_trade(*p).status_text, "Player changed region") << p->report.player_id;
        EXPECT_FALSE(hw_last_trade(*p).trade_open) << p->report.player_id;
    }

    EXPECT_TRUE(test::stop_server(srv, {&c, &bob})) << srv.out();
}

// ---- a quest taken and turned in, with the backend stand-in ----

constexpr uint32_t kHwQuest = 3;                 // Rizezir's cask: talk to Vance, back to Rizezir
constexpr const char* kHwQuestKey = "w-quest-walk";

std::vector<QuestSyncMsg> hw_syncs(const EnetClient& c) {
    return test::received<QuestSyncMsg, deserialize_quest_sync>(c, MsgType::QuestSync);
}

const QuestGoalNet* hw_goal(const QuestSyncMsg& m, uint32_t id) {
    for (const QuestGoalNet& g : m.goals)
        if (g.id == id) return &g;
    return nullptr;
}

bool hw_has(const std::vector<uint32_t>& ids, uint32_t id) {
    for (uint32_t v : ids)
        if (v == id) return true;
    return false;
}

// Waits for a quest sync that has the quest in this status.
bool hw_goal_reaches(EnetClient& c, uint8_t status) {
    return test::pump_with_inputs(c, 2000, [&] {
        const std::vector<QuestSyncMsg> all = hw_syncs(c);
        const QuestGoalNet* g = all.empty() ? nullptr : hw_goal(all.back(), kHwQuest);
        return g != nullptr && g->status == status;
    });
}

// Presses the interact key at an NPC's talk spot and waits for the quest
// sync that names the NPC; its id, or 0.
uint64_t hw_talk(EnetClient& c, const Vec3& spot, const char* npc) {
    if (!hw_go(c, spot + Vec3{1.2f, 0.1f, 0.0f})) return 0;
    const size_t seen = hw_syncs(c).size();
    test::press_interact(c);
    uint64_t npc_id = 0;
    test::pump_with_inputs(c, 2000, [&] {
        const std::vector<QuestSyncMsg> all = hw_syncs(c);
        for (size_t i = seen; i < all.size(); ++i)
            if (all[i].npc_name == npc) npc_id = all[i].npc_id;
        return npc_id != 0;
    });
    return npc_id;
}

void hw_quest_action(EnetClient& c, QuestAction a, uint64_t npc_id) {
    QuestActionMsg m;
    m.action = static_cast<uint8_t>(a);
    m.quest_id = kHwQuest;
    m.npc_id = npc_id;
    c.send(serialize_quest_action(m), true);
}

// The quest state the stand-in was sent, as the escaped text of one goal.
std::string hw_synced_goal(uint32_t id, uint8_t status) {
    return "\\\"id\\\":" + std::to_string(id) + ",\\\"status\\\":" + std::to_string(status);
}

TEST(HubWalkEndToEnd, AQuestTakenAndTurnedInReachesTheBackend) {
    test::StandInBackend b;
    ASSERT_TRUE(b.stand_in.start(0, b.internal));
    const test::PrivateDir dir;
    ASSERT_FALSE(dir.path.empty());
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_backed_server(b, srv, port, dir.path + "/spool.jsonl")) << srv.out();
    EnetClient c;
    c.report.keep_snapshot = true;
    c.report.keep_other = true;
    ASSERT_TRUE(test::join_with_ticket(b, c, port, kHwQuestKey, "Quill", 20301)) << srv.out();
    std::string reads;
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] {
        for (const std::string& f : b.stand_in.take_fetch_requests()) reads += f;
        return reads.find(kHwQuestKey) != std::string::npos;
    })) << "the backend read the warrior";
    std::string durable;
    auto backend_saw = [&](const std::string& text) {
        return test::pump_with_inputs(c, 5000, [&] {
            for (const std::string& r : b.stand_in.take_raw_requests()) durable += r + "\n";
            return durable.find(text) != std::string::npos;
        });
    };

    // 1. Rizezir offers the quest and the player takes it: the player's quest
    // sync and the backend have it active.
    uint64_t rizezir = hw_talk(c, kPirateRefugeBarkeepPos, "Rizezir Bones");
    ASSERT_NE(rizezir, 0u) << srv.out();
    ASSERT_TRUE(hw_has(hw_syncs(c).back().offers, kHwQuest));
    hw_quest_action(c, QuestAction::Accept, rizezir);
    EXPECT_TRUE(hw_goal_reaches(c, kGoalStatusActive));
    EXPECT_TRUE(backend_saw(hw_synced_goal(kHwQuest, kGoalStatusActive))) << durable;

    // 2. Talking to Vance finishes its step: ready to turn in.
    ASSERT_NE(hw_talk(c, kQuestNpcVancePos, "Harbor Master Vance"), 0u);
    EXPECT_TRUE(hw_goal_reaches(c, kGoalStatusReadyToTurnIn));
    EXPECT_TRUE(backend_saw(hw_synced_goal(kHwQuest, kGoalStatusReadyToTurnIn))) << durable;

    // 3. Back at Rizezir the quest is turned in: completed, its gold paid,
    // and the backend told both.
    rizezir = hw_talk(c, kPirateRefugeBarkeepPos, "Rizezir Bones");
    ASSERT_NE(rizezir, 0u);
    EXPECT_TRUE(hw_has(hw_syncs(c).back().turn_ins, kHwQuest));
    const uint32_t gold = c.report.last_wallet_gold;
    hw_quest_action(c, QuestAction::TurnIn, rizezir);
    EXPECT_TRUE(test::pump_with_inputs(c, 2000, [&] {
        const std::vector<QuestSyncMsg> all = hw_syncs(c);
        return !all.empty() && hw_has(all.back().completed, kHwQuest) && hw_goal(all.back(), kHwQuest) == nullptr;
    }));
    const QuestDef* quest = QuestCatalog::find(kHwQuest);
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(test::pump_with_inputs(c, 2000, [&] { return c.report.last_wallet_gold == gold + quest->reward_gold; }))
        << c.report.last_wallet_gold;
    EXPECT_TRUE(backend_saw(hw_synced_goal(kHwQuest, kGoalStatusCompleted))) << durable;
    EXPECT_NE(durable.find("\"gold\":" + std::to_string(quest->reward_gold)), std::string::npos) << durable;

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
    b.stand_in.stop();
}

}  // namespace
}  // namespace tw
