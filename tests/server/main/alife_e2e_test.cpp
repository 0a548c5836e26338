// End to end over the real server: the graveyard hub's wandering packs sleep
// while the player stands in the town, and wake, take slots and close in once
// the player climbs up to their beat in the southern highlands; a woken
// skeleton comes round an earth pillar raised across its way.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "server/main/e2e_clients.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/arena_floor.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

constexpr const char* kAlifeE2eHound = "Barrow Hound";

std::vector<Vec3> hounds_seen(const EnetClient& c) {
    std::vector<Vec3> out;
    for (const CombatantState& s : c.report.last_combatants)
        if (std::strncmp(s.name, kAlifeE2eHound, sizeof(s.name)) == 0) out.push_back(s.pos);
    return out;
}

TEST(AlifeEndToEnd, HubPacksSleepFarAwayAndWakeAsThePlayerClimbsToThem) {
    test::Child srv;
    const uint16_t port = test::free_port_pair();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(srv.start(TW_SERVER_BIN, {"--port", std::to_string(port), "--local-sandbox"}));
    ASSERT_TRUE(test::wait_started(srv, test::banner(port), "the server")) << srv.out();

    EnetClient c;
    c.report.keep_world = true;
    ASSERT_TRUE(c.connect("127.0.0.1", port, 3000));
    for (int k = 0; k < 200 && c.report.welcomes == 0; ++k) c.service(10);
    ASSERT_EQ(c.report.region_id, 1u);
    c.send(testclient::make_hello("Climber"), true);

    // In the town: snapshots flow, and no hound holds a slot anywhere.
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] { return c.report.snapshots > 120 && c.report.have_pos; }));
    EXPECT_TRUE(hounds_seen(c).empty()) << "asleep at tier 3 or walking unseen at tier 2";

    // Up to the hounds' beat on the western plateau.
    const float x = -65.0f, z = -130.0f;
    AdminTuningMsg tp{};
    tp.command = static_cast<uint8_t>(AdminCommand::Teleport);
    tp.teleport_pos = Vec3{x, arena_floor_height(ArenaId::GraveyardHub, x, z) + 0.3f, z};
    c.send(serialize_admin(tp), true);
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] { return hounds_seen(c).size() == 4; }))
        << "the pack wakes within a second of the player's arrival; seen " << hounds_seen(c).size();
    const std::vector<Vec3> woke = hounds_seen(c);
    for (const Vec3& p : woke) EXPECT_LT(std::hypot(p.x - x, p.z - z), 65.0f);

    // Awake, they move: at least one hound has closed in on the player.
    const auto nearest = [&](const std::vector<Vec3>& ps) {
        float best = 1e9f;
        for (const Vec3& p : ps) best = std::min(best, std::hypot(p.x - c.report.last_pos.x, p.z - c.report.last_pos.z));
        return best;
    };
    const float start = nearest(woke);
    EXPECT_TRUE(test::pump_with_inputs(c, 8000, [&] {
        const std::vector<Vec3> now = hounds_seen(c);
        return !now.empty() && nearest(now) < start - 2.0f;
    })) << "nearest hound stayed at " << start << " m";

    c.disconnect(1000);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0) << srv.out();
}


// The server starts the hub with its two Barrow Thralls standing guard at the
// barrows, one of loadout 0 and one of loadout 1.
TEST(AlifeEndToEnd, TheHubStartsWithItsTwoBarrowThralls) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient c;
    c.report.keep_world = true;
    ASSERT_TRUE(test::join_with_hello(c, port, "Visitor", 1));
    const float x = 35.0f, z = -110.0f;  // between the two barrows
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] { return c.report.snapshots > 30 && c.report.have_pos; }));
    test::send_admin(c, AdminCommand::Teleport, Vec3{x, arena_floor_height(ArenaId::GraveyardHub, x, z) + 0.3f, z});
    std::vector<const CombatantState*> thralls;
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] {
        thralls.clear();
        for (const CombatantState& s : c.report.last_combatants)
            if (std::strncmp(s.name, "Barrow Thrall", sizeof(s.name)) == 0) thralls.push_back(&s);
        return thralls.size() == 2;
    })) << "thralls seen: " << thralls.size();
    std::vector<int> loadouts;
    for (const CombatantState* t : thralls) loadouts.push_back(t->loadout);
    std::sort(loadouts.begin(), loadouts.end());
    EXPECT_EQ(loadouts, (std::vector<int>{0, 1}));
    c.disconnect(1000);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0) << srv.out();
}

constexpr const char* kAlifeE2eSkeleton = "Patrol Skeleton";
constexpr LoadoutId kAlifeE2eStaffLoadout = 3;   // the elemental great staff
constexpr uint8_t kAlifeE2eEarth = 0;
constexpr uint8_t kAlifeE2eOverhead = 3;          // with earth, raises a pillar ahead
constexpr float kAlifeE2eWallGrowth_m = 0.35f;    // the line test's growth of a barrier

const CombatantState* alife_e2e_by_id(const EnetClient& c, uint64_t id) {
    for (const CombatantState& s : c.report.last_combatants)
        if (s.entity_id == id) return &s;
    return nullptr;
}

// True when the segment a-b crosses the barrier's footprint grown by g (x, z).
bool alife_e2e_crosses(const Vec3& a, const Vec3& b, const TempBarrierNet& w, float g) {
    float t0 = 0.0f, t1 = 1.0f;
    const float lo[2] = {w.pos.x - w.half_extents.x - g, w.pos.z - w.half_extents.z - g};
    const float hi[2] = {w.pos.x + w.half_extents.x + g, w.pos.z + w.half_extents.z + g};
    const float p[2] = {a.x, a.z}, d[2] = {b.x - a.x, b.z - a.z};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1e-6f) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        float u = (lo[k] - p[k]) / d[k], v = (hi[k] - p[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    return t0 <= t1;
}

TEST(AlifeEndToEnd, AWokenSkeletonComesRoundAnEarthPillarToItsFoe) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient c;
    c.report.keep_world = true;
    c.report.keep_snapshot = true;
    ASSERT_TRUE(test::join_with_hello(c, port, "Mason", kAlifeE2eStaffLoadout));
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] {
        const CombatantState* me = test::own_warrior(c);
        return me != nullptr && me->loadout == kAlifeE2eStaffLoadout;
    }));
    // The staff turned to earth on a quiet slope first (no element changes
    // with a foe close by).
    uint32_t seq = 0;
    const float qx = -20.0f, qz = -70.0f;
    test::send_admin(c, AdminCommand::Teleport, Vec3{qx, arena_floor_height(ArenaId::GraveyardHub, qx, qz) + 0.3f, qz});
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 5000, [](ClientInputMsg&) {}, [&] {
        const CombatantState* me = test::own_warrior(c);
        return me != nullptr && std::hypot(me->pos.x - qx, me->pos.z - qz) < 1.0f;
    }));
    ASSERT_TRUE(test::cycle_staff_element(c, seq, kAlifeE2eEarth));

    // Into the middle of the skeletons' beat on the lower plateau: they wake
    // and come for the warrior.
    const float x = 5.0f, z = -150.0f;
    test::send_admin(c, AdminCommand::Teleport, Vec3{x, arena_floor_height(ArenaId::GraveyardHub, x, z) + 0.3f, z});
    const auto nearest_skeleton = [&]() -> const CombatantState* {
        const CombatantState* me = test::own_warrior(c);
        const CombatantState* best = nullptr;
        float bd = 1e9f;
        for (const CombatantState& s : c.report.last_combatants) {
            if (std::strncmp(s.name, kAlifeE2eSkeleton, sizeof(s.name)) != 0 || me == nullptr) continue;
            const float d = std::hypot(s.pos.x - me->pos.x, s.pos.z - me->pos.z);
            if (d < bd) {
                bd = d;
                best = &s;
            }
        }
        return best;
    };
    const auto planar = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };

    // Facing the nearest skeleton, the warrior raises a pillar on the line
    // between them once it is 7-14 m off.
    uint64_t foe = 0;
    Vec3 foe_at{}, me_at{};
    bool cast = false;
    ASSERT_TRUE(test::pump_with_shaped_inputs(
        c, seq, 20000,
        [&](ClientInputMsg& in) {
            const CombatantState* me = test::own_warrior(c);
            const CombatantState* k = nearest_skeleton();
            if (me == nullptr || k == nullptr) return;
            in.yaw = std::atan2(-(k->pos.x - me->pos.x), -(k->pos.z - me->pos.z));
            const float d = planar(k->pos, me->pos);
            if (!cast && d >= 7.0f && d <= 14.0f && std::fabs(me->yaw - in.yaw) < 0.05f) {
                in.attack = kAlifeE2eOverhead;
                cast = true;
                foe = k->entity_id;
                foe_at = k->pos;
                me_at = me->pos;
            }
        },
        [&] { return cast && !c.report.last_snapshot.barriers.empty(); }))
        << "a skeleton came within reach and the pillar rose; cast " << cast;
    const TempBarrierNet pillar = c.report.last_snapshot.barriers.front();
    ASSERT_EQ(pillar.kind, kAlifeE2eEarth);
    ASSERT_TRUE(alife_e2e_crosses(foe_at, me_at, pillar, kAlifeE2eWallGrowth_m))
        << "the pillar stands across the skeleton's straight line";

    // The skeleton comes round the pillar and up to the warrior while it stands.
    bool inside = false;
    const bool reached = test::pump_with_shaped_inputs(
        c, seq, 6000, [](ClientInputMsg&) {},
        [&] {
            const CombatantState* k = alife_e2e_by_id(c, foe);
            const CombatantState* me = test::own_warrior(c);
            if (k == nullptr || me == nullptr || c.report.last_snapshot.barriers.empty()) return false;
            inside = inside || (std::fabs(k->pos.x - pillar.pos.x) < pillar.half_extents.x &&
                                std::fabs(k->pos.z - pillar.pos.z) < pillar.half_extents.z);
            return planar(k->pos, me->pos) < 3.0f;
        });
    EXPECT_TRUE(reached) << "the skeleton reached the warrior before the pillar fell";
    EXPECT_FALSE(inside) << "it went round the pillar, never through it";

    c.disconnect(1000);
    ASSERT_EQ(kill(srv.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.wait_exit(10000));
    EXPECT_EQ(srv.status, 0) << srv.out();
}

}  // namespace
}  // namespace tw
