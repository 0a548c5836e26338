// End to end over the real server: a warrior with the elemental great staff
// lobs a fire bolt into the forest clearing's grass; the fire spreads only
// downwind, and the warrior's bucket puts out what burns around them; fire
// bolts at the hub's tavern set its timber burning, the bucket puts it out,
// and left to burn the fire wears its parts down.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/main/e2e_clients.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/ecology/living_flora.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/arena_floor.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;

// The loadout that carries the elemental great staff.
constexpr LoadoutId kFireE2eStaffLoadout = 3;
constexpr uint8_t kFireE2eFireElement = 2;
constexpr uint8_t kFireE2eOverhead = 3;        // an overhead swing lobs the staff's bolt
constexpr uint8_t kFireE2eSideSwing = 1;       // a side swing shoots a straight bolt (the lob smashes what it hits)
constexpr uint8_t kFireE2eDouse = 1;           // the tool action that empties the bucket
constexpr uint8_t kFireE2eStateMask = 3;       // burn state in a cell's fire bits
constexpr uint8_t kFireE2eHeating = 1;
constexpr uint8_t kFireE2eBurning = 2;
constexpr float kFireE2eCell_m = 2.0f;
constexpr float kFireE2eBucketReach_m = 4.8f;

Vec3 fire_e2e_centre(const FireCellNet& c) {
    return Vec3{(c.cell_x + 0.5f) * kFireE2eCell_m, 0.0f, (c.cell_z + 0.5f) * kFireE2eCell_m};
}

bool fire_e2e_alight(const FireCellNet& c) {
    const uint8_t s = c.fire_bits & kFireE2eStateMask;
    return c.ship_slot == 0 && (s == kFireE2eHeating || s == kFireE2eBurning);
}

// The first FireDoused event of the warrior kept from `from` on, or null.
const CombatEventMsg* fire_e2e_doused(const EnetClient& c, size_t from, CombatEventMsg& found) {
    for (size_t k = from; k < c.report.kept.size(); ++k) {
        const auto& raw = c.report.kept[k];
        MsgType kind{};
        if (!peek_msg_type(raw.data(), raw.size(), kind) || kind != MsgType::CombatEvent) continue;
        if (deserialize_event(raw.data(), raw.size(), found) && found.kind == CombatEventKind::FireDoused &&
            found.actor_id == c.report.skeleton_id)
            return &found;
    }
    return nullptr;
}

TEST(FireEndToEnd, AStaffBoltLightsGrassThatSpreadsDownwindUntilABucketPutsItOut) {
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    EnetClient c;
    c.report.keep_world = true;
    c.report.keep_snapshot = true;
    c.report.keep_other = true;
    ASSERT_TRUE(test::join_with_hello(c, srv.port, "Pyre", kFireE2eStaffLoadout));
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] { return c.report.have_pos && test::own_warrior(c) != nullptr; }));

    // The region becomes the forest clearing (grass within 15.5 m of its
    // centre), and the warrior stands at its south edge facing north.
    AdminTuningMsg arena{};
    arena.command = static_cast<uint8_t>(AdminCommand::ApplyTuning);
    arena.tuning.arena = ArenaId::ForestVoid;
    c.send(serialize_admin(arena), true);
    test::send_admin(c, AdminCommand::ClearBots);
    ASSERT_TRUE(test::pump_with_inputs(c, 5000, [&] {
        for (const AdminTuningMsg& r : test::received<AdminTuningMsg, deserialize_admin>(c, MsgType::AdminTuning))
            if (r.command == 0 && r.tuning.arena == ArenaId::ForestVoid) return true;
        return false;
    }));
    const Vec3 stand{0.0f, arena_floor_height(ArenaId::ForestVoid, 0.0f, 13.0f) + 0.3f, 13.0f};
    test::send_admin(c, AdminCommand::Teleport, stand);
    uint32_t seq = 0;
    const auto idle = [](ClientInputMsg&) {};
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 5000, idle, [&] {
        const CombatantState* me = test::own_warrior(c);
        return me != nullptr && std::hypot(me->pos.x - stand.x, me->pos.z - stand.z) < 1.0f;
    }));

    // The staff turned to fire.
    ASSERT_TRUE(test::cycle_staff_element(c, seq, kFireE2eFireElement));

    // The overhead swing lobs the bolt about twenty metres ahead, into the grass.
    // One press a second: a press while the warrior is still busy is not taken.
    int swing_ticks = 0;
    std::vector<FireCellNet> lit;
    ASSERT_TRUE(test::pump_with_shaped_inputs(
        c, seq, 5000,
        [&](ClientInputMsg& in) {
            if (swing_ticks++ % 60 == 0) in.attack = kFireE2eOverhead;
        },
        [&] {
            lit.clear();
            for (const FireCellNet& f : c.report.last_snapshot.fire_cells)
                if (fire_e2e_alight(f)) lit.push_back(f);
            return !lit.empty();
        }))
        << "the bolt's landing lights the grass";
    // A bolt sets one cell burning; the first snapshot that shows it may
    // already show the cells it heats (the spread can start the tick after
    // the landing), but those only heat.
    std::vector<FireCellNet> burning;
    for (const FireCellNet& f : lit)
        if ((f.fire_bits & kFireE2eStateMask) == kFireE2eBurning) burning.push_back(f);
    ASSERT_EQ(burning.size(), 1u) << "a bolt sets one cell burning";
    const FireCellNet origin = burning.front();
    for (const FireCellNet& f : lit) {
        EXPECT_LE(std::max(std::abs(f.cell_x - origin.cell_x), std::abs(f.cell_z - origin.cell_z)), 1)
            << "only the burning cell's neighbours heat at first";
    }
    const Vec3 o = fire_e2e_centre(origin);
    EXPECT_LT(std::hypot(o.x, o.z), 15.5f);

    // The fire spreads, and only downwind of where it started.
    std::vector<FireCellNet> seen;
    const auto note = [&] {
        for (const FireCellNet& f : c.report.last_snapshot.fire_cells) {
            if (f.ship_slot != 0 || (f.cell_x == origin.cell_x && f.cell_z == origin.cell_z)) continue;
            bool known = false;
            for (const FireCellNet& s : seen) known = known || (s.cell_x == f.cell_x && s.cell_z == f.cell_z);
            if (!known) seen.push_back(f);
        }
        return seen.size() >= 3;
    };
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 10000, idle, note)) << "spread to " << seen.size() << " cells";
    const Vec3 wind = flora_region_wind(c.report.last_snapshot_tick);
    for (const FireCellNet& f : seen) {
        const Vec3 d = fire_e2e_centre(f) - o;
        EXPECT_GT(d.x * wind.x + d.z * wind.z, 0.5f)
            << "cell (" << f.cell_x << ", " << f.cell_z << ") lies beside or upwind of (" << origin.cell_x << ", "
            << origin.cell_z << ")";
    }

    // The warrior steps to the fire's upwind edge and empties the bucket:
    // every cell alight within its reach goes out at once.
    const FireCellNet* edge = nullptr;
    float edge_w = 1e9f;
    for (const FireCellNet& f : c.report.last_snapshot.fire_cells) {
        if ((f.fire_bits & kFireE2eStateMask) != kFireE2eBurning || f.ship_slot != 0) continue;
        const Vec3 p = fire_e2e_centre(f);
        const float w = p.x * wind.x + p.z * wind.z;
        if (w < edge_w) {
            edge_w = w;
            edge = &f;
        }
    }
    ASSERT_NE(edge, nullptr) << "something still burns";
    const Vec3 at = fire_e2e_centre(*edge);
    const Vec3 douse_at{at.x, arena_floor_height(ArenaId::ForestVoid, at.x, at.z) + 0.3f, at.z};
    test::send_admin(c, AdminCommand::Teleport, douse_at);
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 5000, idle, [&] {
        const CombatantState* me = test::own_warrior(c);
        return me != nullptr && std::hypot(me->pos.x - at.x, me->pos.z - at.z) < 0.8f;
    }));
    const auto alight_near = [&](float r) {
        int n = 0;
        for (const FireCellNet& f : c.report.last_snapshot.fire_cells) {
            const Vec3 p = fire_e2e_centre(f);
            if (fire_e2e_alight(f) && std::hypot(p.x - at.x, p.z - at.z) <= r) ++n;
        }
        return n;
    };
    ASSERT_GE(alight_near(kFireE2eBucketReach_m - 1.0f), 1) << "fire burns where the warrior stands";
    const size_t events_before = c.report.kept.size();
    bool doused = false;
    CombatEventMsg found{};
    const auto douse_event = [&] { return fire_e2e_doused(c, events_before, found); };
    const uint32_t douse_tick = c.report.last_snapshot_tick;
    ASSERT_TRUE(test::pump_with_shaped_inputs(
        c, seq, 3000,
        [&](ClientInputMsg& in) {
            if (!doused) in.*kInputToolAction = kFireE2eDouse;
            doused = true;
        },
        [&] { return douse_event() != nullptr; }))
        << "the bucket is emptied";
    EXPECT_GE(douse_event()->value, 1.0f) << "it put out at least the cell underfoot";
    // Within a few ticks nothing burns within the bucket's reach any more.
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 1000, idle, [&] {
        return c.report.last_snapshot_tick > douse_tick + 6 && alight_near(kFireE2eBucketReach_m - 0.5f) == 0;
    })) << alight_near(kFireE2eBucketReach_m - 0.5f) << " cells still alight near the warrior";

    c.disconnect(1000);
    ASSERT_EQ(kill(srv.child.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.child.wait_exit(10000));
    EXPECT_EQ(srv.child.status, 0) << srv.child.out();
}


// The hub's tavern in the last kept snapshot, or null.
const DestructibleBuildingNet* fire_e2e_tavern(const EnetClient& c) {
    for (const DestructibleBuildingNet& b : c.report.last_snapshot.destructible_buildings)
        if (b.kind == kHubTavernKindCode) return &b;
    return nullptr;
}

TEST(FireEndToEnd, AFireBoltSetsTheTavernsTimberBurningUntilABucketPutsItOut) {
    test::RunningServer srv;
    ASSERT_TRUE(srv.start(TW_SERVER_BIN)) << srv.child.out();
    EnetClient c;
    c.report.keep_world = true;
    c.report.keep_snapshot = true;
    c.report.keep_other = true;
    ASSERT_TRUE(test::join_with_hello(c, srv.port, "Torch", kFireE2eStaffLoadout));
    ASSERT_TRUE(test::pump_with_inputs(c, 10000, [&] {
        const CombatantState* me = test::own_warrior(c);
        return me != nullptr && me->loadout == kFireE2eStaffLoadout && fire_e2e_tavern(c) != nullptr;
    })) << "the hello's loadout dresses the new warrior";
    const DestructibleBuildingNet tavern = *fire_e2e_tavern(c);
    ASSERT_EQ(tavern.flags & kBuildingFlagOnFire, 0);

    // Ten metres south of the tavern, facing it, the staff turned to fire.
    const float sx = tavern.position.x, sz = tavern.position.z - tavern.half_extents.z - 8.0f;
    const float wx = tavern.position.x, wz = tavern.position.z - tavern.half_extents.z - 1.2f;
    uint32_t seq = 0;
    const auto idle = [](ClientInputMsg&) {};
    const auto go_to = [&](float x, float z) {
        AdminTuningMsg tp{};
        tp.command = static_cast<uint8_t>(AdminCommand::Teleport);
        tp.teleport_pos = Vec3{x, arena_floor_height(ArenaId::GraveyardHub, x, z) + 0.3f, z};
        tp.teleport_yaw = kPi;   // facing +z, the tavern
        c.send(serialize_admin(tp), true);
        return test::pump_with_shaped_inputs(c, seq, 5000, idle, [&] {
            const CombatantState* me = test::own_warrior(c);
            return me != nullptr && std::hypot(me->pos.x - x, me->pos.z - z) < 1.0f;
        });
    };
    const auto burning = [&] {
        const DestructibleBuildingNet* b = fire_e2e_tavern(c);
        return b != nullptr && (b->flags & kBuildingFlagOnFire) != 0;
    };
    // Side swings shoot fire bolts at the tavern's wall until its timber burns
    // (an overhead lob would smash the part it hits before it could burn).
    const auto set_alight = [&] {
        int ticks = 0;
        return go_to(sx, sz) && test::pump_with_shaped_inputs(
                                    c, seq, 8000,
                                    [&](ClientInputMsg& in) {
                                        in.yaw = kPi;
                                        if (ticks++ % 60 == 0) in.attack = kFireE2eSideSwing;
                                    },
                                    burning);
    };
    ASSERT_TRUE(go_to(sx, sz));
    ASSERT_TRUE(test::cycle_staff_element(c, seq, kFireE2eFireElement));

    // Alight, then at its wall the bucket puts it out. A small fire may die
    // (or the weather's rain put it out) while the warrior walks to the wall:
    // then it is set alight again.
    bool burning_at_wall = false;
    for (int attempt = 0; attempt < 3 && !burning_at_wall; ++attempt) {
        ASSERT_TRUE(set_alight()) << "a bolt sets the tavern alight";
        ASSERT_TRUE(go_to(wx, wz));
        burning_at_wall = burning();
    }
    ASSERT_TRUE(burning_at_wall) << "still burning when the bucket comes";
    const size_t from = c.report.kept.size();
    bool doused = false;
    CombatEventMsg ev{};
    ASSERT_TRUE(test::pump_with_shaped_inputs(
        c, seq, 3000,
        [&](ClientInputMsg& in) {
            if (!doused) in.*kInputToolAction = kFireE2eDouse;
            doused = true;
        },
        [&] { return fire_e2e_doused(c, from, ev) != nullptr; }))
        << "the bucket is emptied";
    EXPECT_GE(ev.value, 1.0f);
    ASSERT_TRUE(test::pump_with_shaped_inputs(c, seq, 500, idle, [&] { return !burning(); }))
        << "the tavern no longer burns";

    // Alight again and left to burn: the fire eats its parts, a part losing a level.
    // A fire that dies before a part gives way is lit again.
    const uint32_t before = fire_e2e_tavern(c)->destructible_value;
    const auto worn = [&] {
        const DestructibleBuildingNet* b = fire_e2e_tavern(c);
        return b != nullptr && b->destructible_value != before;
    };
    for (int attempt = 0; attempt < 3 && !worn(); ++attempt) {
        ASSERT_TRUE(set_alight()) << "a bolt sets it alight again";
        test::pump_with_shaped_inputs(c, seq, 10000, idle, worn);
    }
    EXPECT_TRUE(worn()) << "the burning parts wear down";

    c.disconnect(1000);
    ASSERT_EQ(kill(srv.child.pid, SIGTERM), 0);
    ASSERT_TRUE(srv.child.wait_exit(10000));
    EXPECT_EQ(srv.child.status, 0) << srv.child.out();
}

}  // namespace
}  // namespace tw
