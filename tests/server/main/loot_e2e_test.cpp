// End to end over the real server: two players form a crew, one of them
// fights a monster down, both see its corpse container, and the party roll
// over its gear is decided by the dice both players see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "server/sim/core/region_constants.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "server/main/e2e_clients.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;
using test::pump_clients;
using test::received;

std::vector<uint8_t> admin(AdminCommand command, const Vec3& to = {}, float yaw = 0.0f) {
    AdminTuningMsg m{};
    m.command = static_cast<uint8_t>(command);
    m.teleport_pos = to;
    m.teleport_yaw = yaw;
    return serialize_admin(m);
}

// The rolls the client was last shown, by roll id.
std::vector<LootRollCardNet> latest_rolls(const EnetClient& c) {
    std::vector<LootRollCardNet> out;
    for (const LootRollSyncMsg& m : received<LootRollSyncMsg, deserialize_loot_roll_sync>(c, MsgType::LootRollSync)) {
        for (const LootRollCardNet& r : m.rolls) {
            auto same = std::find_if(out.begin(), out.end(), [&](const LootRollCardNet& x) { return x.roll_id == r.roll_id; });
            if (same != out.end()) *same = r;
            else out.push_back(r);
        }
    }
    return out;
}

TEST(LootEndToEnd, AMonsterSlainByACrewLeavesACorpseAndAPartyRoll) {
    test::Child srv;
    const uint16_t port = test::free_port_pair();
    ASSERT_TRUE(srv.start(TW_SERVER_BIN, {"--port", std::to_string(port), "--local-sandbox", "--bots", "0"}));
    ASSERT_TRUE(test::wait_started(srv, test::banner(port), "the server")) << srv.out();
    EnetClient ann, bob;
    std::vector<EnetClient*> all{&ann, &bob};
    for (EnetClient* c : all) {
        c->report.keep_other = true;
        c->report.keep_world = true;
        ASSERT_TRUE(c->connect("127.0.0.1", port, 3000));
        for (int k = 0; k < 200 && c->report.welcomes == 0; ++k) c->service(10);
    }
    ann.send(testclient::make_hello("Ann"), true);
    bob.send(testclient::make_hello("Bob"), true);
    pump_clients(all, 2500);
    ASSERT_TRUE(ann.report.have_pos && bob.report.have_pos);

    // A new warrior rises from its grave for 3 s of server time, and a rising
    // warrior can neither lead nor join (the join is refused, not retried):
    // both must stand first. On a busy machine the server's clock lags, so
    // waiting a fixed time is not enough.
    auto standing = [](const EnetClient& c) {
        for (const CombatantState& s : c.report.last_combatants) {
            if (s.player_id == c.report.player_id) return s.phase != CombatPhase::RisingFromGrave;
        }
        return false;
    };
    for (int waited = 0; waited < 10000 && !(standing(ann) && standing(bob)); waited += 100) pump_clients(all, 100);
    ASSERT_TRUE(standing(ann) && standing(bob)) << "both warriors stand up from their graves";

    // A crew of two: Ann's code, Bob joins beside her.
    CrewActionMsg create{};
    create.action = CrewActionKind::CreateInvite;
    ann.send(serialize_crew_action(create), true);
    pump_clients(all, 500);
    std::string code;
    for (const CrewActionMsg& m : received<CrewActionMsg, deserialize_crew_action>(ann, MsgType::CrewAction)) {
        if (m.action == CrewActionKind::Answer && !m.code.empty()) code = m.code;
    }
    ASSERT_FALSE(code.empty());
    CrewActionMsg join{};
    join.action = CrewActionKind::JoinByCode;
    join.code = code;
    bob.send(serialize_crew_action(join), true);
    // Joining moves Bob beside Ann; on a busy machine that can take a while.
    auto bob_beside_ann = [&] {
        float d = 1e9f;
        for (const CombatantState& a : ann.report.last_combatants) {
            if (a.player_id != ann.report.player_id) continue;
            for (const CombatantState& b : ann.report.last_combatants) {
                if (b.player_id == bob.report.player_id) d = std::hypot(a.pos.x - b.pos.x, a.pos.z - b.pos.z);
            }
        }
        return d < 8.0f;
    };
    for (int waited = 0; waited < 8000 && !bob_beside_ann(); waited += 200) pump_clients(all, 200);
    ASSERT_TRUE(bob_beside_ann()) << "joining the crew by code brings Bob beside Ann";

    // A monster that does not fight back; Ann stands beside it and swings
    // until a corpse container shows. However it dies after her blows (a head
    // taken off, a fall), the kill is hers and leaves a container.
    ann.send(admin(AdminCommand::ToggleBotsAggressive), true);
    std::set<uint64_t> before;
    for (const CombatantState& c : ann.report.last_combatants) before.insert(c.entity_id);
    ann.send(admin(AdminCommand::SpawnBot), true);
    pump_clients(all, 800);
    uint64_t monster = 0;
    for (const CombatantState& c : ann.report.last_combatants) {
        // Not a guide that came for a newcomer meanwhile.
        const bool guide = std::strncmp(c.name, kGuideName, sizeof c.name) == 0;
        if (c.player_id == 0 && c.owner_id == 0 && !guide && before.count(c.entity_id) == 0) monster = c.entity_id;
    }
    ASSERT_NE(monster, 0u) << "the spawned bot is in Ann's snapshot";
    uint32_t seq = 1;
    const int64_t give_up = test::now_ms() + 30000;
    while (ann.report.last_loot_corpses.empty() && test::now_ms() < give_up) {
        auto m = std::find_if(ann.report.last_combatants.begin(), ann.report.last_combatants.end(),
                              [&](const CombatantState& c) { return c.entity_id == monster; });
        if (m != ann.report.last_combatants.end() && m->phase != CombatPhase::Shattered && seq % 20 == 1) {
            ann.send(admin(AdminCommand::Teleport, Vec3{m->pos.x + 1.2f, m->pos.y, m->pos.z}, 1.5707964f), true);
        }
        ClientInputMsg in{};
        in.region_id = ann.report.region_id;
        in.arrival_count = ann.report.arrival_count;
        in.seq = seq++;
        in.yaw = 1.5707964f;  // facing -x, towards the monster
        in.attack = (seq / 3) % 2 == 0 ? static_cast<uint8_t>(1 + (seq / 6) % 5) : 0;
        ann.send(serialize_input(in), false);
        pump_clients(all, 30);
    }
    ASSERT_FALSE(ann.report.last_loot_corpses.empty()) << "the monster fell and left a corpse container";
    pump_clients(all, 300);
    ASSERT_FALSE(bob.report.last_loot_corpses.empty()) << "the crewmate sees it too";
    EXPECT_EQ(bob.report.last_loot_corpses[0].container_id, ann.report.last_loot_corpses[0].container_id);
    EXPECT_GT(ann.report.last_loot_corpses[0].gold, 0);

    // Its gear goes to a roll for both; both roll Need, the higher die wins.
    const auto rolls = latest_rolls(ann);
    ASSERT_EQ(rolls.size(), 1u);
    const uint32_t roll_id = rolls[0].roll_id;
    EXPECT_EQ(rolls[0].participants.size(), 2u);
    LootActionMsg vote{};
    vote.action = LootActionKind::Vote;
    vote.roll_id = roll_id;
    vote.vote = LootVote::Need;
    ann.send(serialize_loot_action(vote), true);
    bob.send(serialize_loot_action(vote), true);
    pump_clients(all, 1000);
    for (EnetClient* c : all) {
        const auto seen = latest_rolls(*c);
        ASSERT_EQ(seen.size(), 1u);
        const LootRollCardNet& r = seen[0];
        ASSERT_TRUE(r.resolved);
        ASSERT_EQ(r.votes.size(), 2u);
        const LootRollVoteNet& high = r.votes[0].roll >= r.votes[1].roll ? r.votes[0] : r.votes[1];
        for (const LootRollVoteNet& v : r.votes) {
            EXPECT_EQ(v.vote, LootVote::Need);
            EXPECT_GE(v.roll, 1);
            EXPECT_LE(v.roll, 100);
        }
        EXPECT_EQ(r.winning_vote, LootVote::Need);
        EXPECT_EQ(r.winning_roll, high.roll);
        if (r.votes[0].roll != r.votes[1].roll) { EXPECT_EQ(r.winner_id, high.player_id); }
        EXPECT_TRUE(r.winner_id == ann.report.player_id || r.winner_id == bob.report.player_id);
    }
    EXPECT_EQ(latest_rolls(ann)[0].winner_id, latest_rolls(bob)[0].winner_id);

    for (EnetClient* c : all) c->disconnect(500);
    kill(srv.pid, SIGTERM);
    EXPECT_TRUE(srv.wait_exit(10000));
}

}  // namespace
}  // namespace tw
