// End to end over the real server: a newcomer talks to the Dockmaster and
// its skiff lies at the West Pier in the next snapshots; two players who
// form a crew are allies at once, in the region where they stand, and no
// longer once one of them leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "server/hub/travel/ocean_docks.h"
#include "server/hub/travel/region_ids.h"
#include "server/main/e2e_clients.h"
#include "server/sim/quests/quest_site.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr int kHcWaitMs = 20000;  // generous: the server may run slow on a loaded machine
constexpr uint8_t kHcSkiff = static_cast<uint8_t>(ShipHullClass::OarSkiff);
constexpr Vec3 kHcMeetingPoint{4.4f, 0.8f, 62.0f};  // the harbour landing, away from the fighting pits

const CombatantState* hc_player(const EnetClient& seen_by, uint64_t player) {
    for (const CombatantState& s : seen_by.report.last_combatants)
        if (s.player_id == player) return &s;
    return nullptr;
}

bool hc_standing(const EnetClient& c) {
    const CombatantState* me = test::own_warrior(c);
    return me != nullptr && me->phase != CombatPhase::RisingFromGrave;
}

const ShipState* hc_ship_of(const EnetClient& c, uint64_t owner) {
    for (const ShipState& s : c.report.last_snapshot.ships)
        if (s.owner_id == owner) return &s;
    return nullptr;
}

TEST(HarbourCrewEndToEnd, TheDockmasterMoorsTheNewcomersSkiffAtTheWestPier) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient c;
    c.report.keep_world = true;
    c.report.keep_snapshot = true;
    ASSERT_TRUE(test::join_with_hello(c, port, "Wren", LoadoutId{1}));
    const uint64_t me = c.report.player_id;
    uint32_t seq = 1u << 8;
    ASSERT_TRUE(test::pump_with_inputs(c, kHcWaitMs, [&] { return hc_standing(c); })) << srv.out();

    // At the pier by the Dockmaster: the harbour's own ships are there, none is ours.
    ASSERT_TRUE(test::teleport_and_wait(c, seq, kQuestNpcBriggsPos + Vec3{1.2f, 0.1f, 0.0f}, 0.6f, kHcWaitMs));
    auto named = [&](const char* name) {
        for (const ShipState& s : c.report.last_snapshot.ships)
            if (std::string(s.name) == name && s.owner_id == 0) return true;
        return false;
    };
    ASSERT_TRUE(test::pump_with_inputs(c, kHcWaitMs, [&] { return named("Fjord Skiff") && named("Argonaut Galley"); }))
        << "a fresh server's harbour holds its ships";
    EXPECT_EQ(hc_ship_of(c, me), nullptr) << "no ship before the Dockmaster grants it";

    test::press_interact(c);
    ASSERT_TRUE(test::pump_with_inputs(c, kHcWaitMs, [&] { return hc_ship_of(c, me) != nullptr; }))
        << "the granted skiff in the snapshot; " << srv.out();
    const ShipState& skiff = *hc_ship_of(c, me);
    EXPECT_EQ(skiff.hull_class, kHcSkiff);
    EXPECT_EQ(std::string(skiff.name), "Wren's Skiff");
    const Vec3 berth = harbor_player_berth(0);
    EXPECT_LT(std::hypot(skiff.pos.x - berth.x, skiff.pos.z - berth.z), 1.5f)
        << "moored beside the West Pier, at " << skiff.pos.x << ", " << skiff.pos.z;

    EXPECT_TRUE(test::stop_server(srv, {&c})) << srv.out();
}

TEST(HarbourCrewEndToEnd, TwoPlayersWhoFormACrewAreAlliesAtOnce) {
    test::Child srv;
    const uint16_t port = test::free_port_pair();
    ASSERT_TRUE(srv.start(TW_SERVER_BIN, {"--port", std::to_string(port), "--local-sandbox", "--bots", "0"}));
    ASSERT_TRUE(test::wait_started(srv, test::banner(port), "the server")) << srv.out();
    EnetClient ann, bob;
    for (EnetClient* c : {&ann, &bob}) {
        c->report.keep_other = true;
        c->report.keep_world = true;
    }
    ASSERT_TRUE(test::join_with_hello(ann, port, "Ann", LoadoutId{1}));
    ASSERT_TRUE(test::join_with_hello(bob, port, "Bob", LoadoutId{1}));
    const std::vector<EnetClient*> both{&ann, &bob};
    ASSERT_TRUE(test::pump_clients_until(both, kHcWaitMs, [&] { return hc_standing(ann) && hc_standing(bob); }));
    const uint64_t ann_id = ann.report.player_id, bob_id = bob.report.player_id;
    uint32_t ann_seq = 1u << 8, bob_seq = 1u << 8;
    ASSERT_TRUE(test::teleport_and_wait(ann, ann_seq, kHcMeetingPoint, 1.0f, kHcWaitMs));
    ASSERT_TRUE(test::teleport_and_wait(bob, bob_seq, kHcMeetingPoint + Vec3{12.0f, 0.0f, 0.0f}, 1.0f, kHcWaitMs));

    // Ann makes a crew; Bob joins by its code and is brought beside her.
    CrewActionMsg create{};
    create.action = CrewActionKind::CreateInvite;
    ann.send(serialize_crew_action(create), true);
    std::string code;
    ASSERT_TRUE(test::pump_clients_until(both, kHcWaitMs, [&] {
        for (const CrewActionMsg& m : test::received<CrewActionMsg, deserialize_crew_action>(ann, MsgType::CrewAction))
            if (m.action == CrewActionKind::Answer && !m.code.empty()) code = m.code;
        return !code.empty();
    }));
    auto crew_of = [&](const EnetClient& seen_by, uint64_t p) {
        const CombatantState* s = hc_player(seen_by, p);
        return s != nullptr ? s->crew_id : 0u;
    };
    ASSERT_TRUE(test::pump_clients_until(both, kHcWaitMs, [&] { return crew_of(bob, ann_id) != 0; }))
        << "the leader carries the crew from its creation";
    EXPECT_EQ(crew_of(bob, bob_id), 0u) << "Bob is no crewmate yet";

    CrewActionMsg join{};
    join.action = CrewActionKind::JoinByCode;
    join.code = code;
    bob.send(serialize_crew_action(join), true);
    uint32_t answered_crew = 0;
    ASSERT_TRUE(test::pump_clients_until(both, kHcWaitMs, [&] {
        for (const CrewActionMsg& m : test::received<CrewActionMsg, deserialize_crew_action>(bob, MsgType::CrewAction))
            if (m.action == CrewActionKind::Answer && m.code == code) answered_crew = m.crew_id;
        return answered_crew != 0;
    })) << srv.out();

    // At once: both players see one crew on both warriors, with nobody moved
    // to another region, and Bob stands beside Ann.
    auto allies_in = [&](const EnetClient& c) {
        return crew_of(c, ann_id) == answered_crew && crew_of(c, bob_id) == answered_crew;
    };
    ASSERT_TRUE(test::pump_clients_until(both, 2000, [&] { return allies_in(ann) && allies_in(bob); }))
        << "allies in the next snapshots: " << crew_of(ann, ann_id) << " " << crew_of(ann, bob_id);
    EXPECT_EQ(ann.report.region_id, kHubRegionId);
    EXPECT_EQ(bob.report.region_id, kHubRegionId);
    const CombatantState* b = hc_player(ann, bob_id);
    ASSERT_NE(b, nullptr);
    EXPECT_LT(std::hypot(b->pos.x - kHcMeetingPoint.x, b->pos.z - kHcMeetingPoint.z), 3.0f) << "beside Ann";

    // Bob leaves: no longer her ally in the next snapshots.
    bob.send(serialize_crew_action(CrewActionMsg{CrewActionKind::Leave, {}, {}}), true);
    EXPECT_TRUE(test::pump_clients_until(both, 2000, [&] { return crew_of(ann, bob_id) == 0 && crew_of(ann, ann_id) != 0; }));

    EXPECT_TRUE(test::stop_server(srv, {&ann, &bob})) << srv.out();
}

}  // namespace
}  // namespace tw
