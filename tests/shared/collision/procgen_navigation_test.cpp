#include "shared/collision/procgen_layout.h"

#include <gtest/gtest.h>

#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_volumes.h"
#include "shared/collision/whale_belly_layout.h"

namespace tw {
namespace {

using procgen::add_nav_edge;
using procgen::add_nav_node;

// A line of nodes 0 - 1 - 2 along -z, 4 m apart.
ProcgenLayout line_graph(NavEdgeKind second) {
    ProcgenLayout l;
    add_nav_node(l.nav, 0, Vec3{0, 0, 0});
    add_nav_node(l.nav, 0, Vec3{0, 0, -4});
    add_nav_node(l.nav, 0, Vec3{0, 0, -8});
    add_nav_edge(l.nav, 0, 1, NavEdgeKind::Walk, true);
    add_nav_edge(l.nav, 1, 2, second, second != NavEdgeKind::Drop);
    return l;
}

TEST(NavWaypoint, EmptyAndSameNode) {
    ProcgenLayout l;
    Vec3 wp{7, 7, 7};
    bool drop = true;
    EXPECT_FALSE(l.find_next_nav_waypoint(Vec3{}, Vec3{1, 0, 1}, true, wp, drop));
    EXPECT_EQ(wp, (Vec3{7, 7, 7}));
    EXPECT_FALSE(drop);
    l = line_graph(NavEdgeKind::Walk);
    EXPECT_TRUE(l.find_next_nav_waypoint(Vec3{0.5f, 0, 0}, Vec3{-1, 0, 0.5f}, false, wp, drop));
    EXPECT_EQ(wp, (Vec3{-1, 0, 0.5f}));
}

TEST(NavWaypoint, GatesAndDrops) {
    ProcgenLayout g = line_graph(NavEdgeKind::Gate);
    Vec3 wp;
    bool drop = false;
    EXPECT_FALSE(g.find_next_nav_waypoint(Vec3{0, 0, 0}, Vec3{0, 0, -8}, false, wp, drop));
    EXPECT_TRUE(g.find_next_nav_waypoint(Vec3{0, 0, 0}, Vec3{0, 0, -8}, true, wp, drop));
    EXPECT_EQ(wp, (Vec3{0, 0, -4}));

    ProcgenLayout d = line_graph(NavEdgeKind::Drop);
    // Standing at the ledge node 1: the first hop is the drop.
    EXPECT_TRUE(d.find_next_nav_waypoint(Vec3{0, 0, -4.2f}, Vec3{0, 0, -8}, false, wp, drop));
    EXPECT_EQ(wp, (Vec3{0, 0, -8}));
    EXPECT_TRUE(drop);
    // Never walked backwards.
    EXPECT_FALSE(d.find_next_nav_waypoint(Vec3{0, 0, -8}, Vec3{0, 0, 0}, true, wp, drop));
}

TEST(NavWaypoint, ReachedRule) {
    const ProcgenLayout l = line_graph(NavEdgeKind::Walk);
    Vec3 wp;
    bool drop = false;
    struct Case {
        Vec3 from;
        Vec3 want;
    };
    const Case cases[] = {
        {{0.5f, 0, -1.0f}, {0, 0, -4}},   // 1 m from S along the line, 0.5 m aside: reached
        {{0, 0, 1.0f}, {0, 0, 0}},        // 1 m behind S (along -1): not reached, back to S
        {{0, 0, 0.85f}, {0, 0, -4}},      // within 0.9 m: reached whatever the direction
        {{1.2f, 0, -1.5f}, {0, 0, -4}},   // across 1.2 > 1.05 but ... nearest is still S, a = 1.92: not reached
        {{0, 1.6f, 0.3f}, {0, 0, 0}},     // too high above S
    };
    // Case 4 is not reached: fix its expectation here rather than in the table comment.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(l.find_next_nav_waypoint(c.from, Vec3{0, 0, -8}, false, wp, drop));
        const Vec3 want = i == 3 ? Vec3{0, 0, 0} : c.want;
        EXPECT_EQ(wp, want) << i;
    }
    // Standing 0.3 m behind the node along the line and 1 m away does not count.
    ASSERT_TRUE(l.find_next_nav_waypoint(Vec3{0.954f, 0, 0.3f}, Vec3{0, 0, -8}, false, wp, drop));
    EXPECT_EQ(wp, (Vec3{0, 0, 0}));
}

TEST(NavWaypoint, TiesAndHeightWeight) {
    ProcgenLayout l;
    add_nav_node(l.nav, 0, Vec3{1, 0, 0});
    add_nav_node(l.nav, 0, Vec3{-1, 0, 0});
    add_nav_node(l.nav, 0, Vec3{0, 0, -5});
    add_nav_edge(l.nav, 0, 2, NavEdgeKind::Walk, true);
    add_nav_edge(l.nav, 1, 2, NavEdgeKind::Walk, true);
    Vec3 wp;
    bool drop = false;
    // From (0, 0, 3): nodes 0 and 1 tie; the lower index is S, and a = 3.16 is not reached.
    ASSERT_TRUE(l.find_next_nav_waypoint(Vec3{0, 0, 3}, Vec3{0, 0, -5}, false, wp, drop));
    EXPECT_EQ(wp, (Vec3{1, 0, 0}));
    // Height counts three times: a node 1 m above is farther than one 2.5 m aside.
    ProcgenLayout h;
    add_nav_node(h.nav, 0, Vec3{0, 1, 0});
    add_nav_node(h.nav, 0, Vec3{2.5f, 0, 0});
    add_nav_node(h.nav, 0, Vec3{0, 0, -9});
    add_nav_edge(h.nav, 0, 2, NavEdgeKind::Walk, true);
    add_nav_edge(h.nav, 1, 2, NavEdgeKind::Walk, true);
    ASSERT_TRUE(h.find_next_nav_waypoint(Vec3{0, 0, 4}, Vec3{0, 0, -9}, false, wp, drop));
    EXPECT_EQ(wp, (Vec3{2.5f, 0, 0}));
}

// A square 0 (start) - 1 - 3 (goal) with a longer way 0 - 2 - 3 round it.
// Closing node 1 or the edge 1-3 sends the route round; a closed node is
// never taken as the start or the goal; short closure lists close nothing more.
TEST(NavWaypoint, ClosedNodesAndEdgesAreGoneRound) {
    ProcgenLayout l;
    add_nav_node(l.nav, 0, Vec3{0, 0, 0});
    add_nav_node(l.nav, 0, Vec3{0, 0, -4});
    add_nav_node(l.nav, 0, Vec3{6, 0, -2});
    add_nav_node(l.nav, 0, Vec3{0, 0, -8});
    add_nav_edge(l.nav, 0, 1, NavEdgeKind::Walk, true);
    add_nav_edge(l.nav, 1, 3, NavEdgeKind::Walk, true);
    add_nav_edge(l.nav, 0, 2, NavEdgeKind::Walk, true);
    add_nav_edge(l.nav, 2, 3, NavEdgeKind::Walk, true);
    const Vec3 start{0, 0, 0.2f}, goal{0, 0, -8};
    struct Case {
        const char* name;
        NavClosures closed;
        Vec3 from, want;
    };
    const Case cases[] = {
        {"nothing closed", {}, start, {0, 0, -4}},
        {"the short way's node", {{0, 1}, {}}, start, {6, 0, -2}},
        {"the short way's second edge", {{}, {0, 1}}, start, {6, 0, -2}},
        {"the list ends before node 1", {{0}, {}}, start, {0, 0, -4}},
        // Standing on the closed node: the nearest open one is the start.
        {"start on a closed node", {{0, 1}, {}}, Vec3{0, 0, -4}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 wp;
        bool drop = false;
        ASSERT_TRUE(l.find_next_nav_waypoint(c.from, goal, false, wp, drop, &c.closed)) << c.name;
        EXPECT_EQ(wp, c.want) << c.name;
    }
    // The goal's own node closed and no other way: no path.
    NavClosures shut;
    shut.nodes = {0, 0, 0, 1};
    Vec3 wp;
    bool drop = false;
    ASSERT_TRUE(l.find_next_nav_waypoint(start, goal, false, wp, drop, &shut)) << "the nearest open node stands in";
    shut.edges = {1, 0, 1, 0};
    EXPECT_FALSE(l.find_next_nav_waypoint(start, Vec3{6, 0, -2}, false, wp, drop, &shut));
}

TEST(NavWaypoint, WhaleBellyChainAndCryptGate) {
    const ProcgenLayout w = generate_procgen_layout(ProcgenDesc{7, 4, 3, 0, 0, 1});
    Vec3 at = w.nav.nodes[0].position;
    for (int hop = 1; hop < 6; ++hop) {
        Vec3 wp;
        bool drop = true;
        ASSERT_TRUE(w.find_next_nav_waypoint(at, w.nav.nodes[5].position, false, wp, drop));
        EXPECT_EQ(wp, w.nav.nodes[static_cast<size_t>(hop)].position);
        EXPECT_FALSE(drop);
        at = wp;
    }
    // Crypt: from the boss hall to the entrance, with and without the sealed gate.
    const ProcgenLayout c = generate_procgen_layout(ProcgenDesc{1, 2, 0, 0, 0, 2});
    Vec3 wp;
    bool drop = false;
    const Vec3 boss = c.chambers[7].center + Vec3{0, 0.05f, 0};
    const Vec3 entrance = c.chambers[0].center + Vec3{0, 0.05f, 0};
    ASSERT_TRUE(c.find_next_nav_waypoint(boss, entrance, true, wp, drop));
    const Vec3 gate_way = wp;
    ASSERT_TRUE(c.find_next_nav_waypoint(boss, entrance, false, wp, drop));
    EXPECT_NE(wp, gate_way);  // without the gate the path leaves through the antechamber
}

}  // namespace
}  // namespace tw
