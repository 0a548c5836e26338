#include "shared/collision/procgen_navigation.h"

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

CombatantState body_at(const Vec3& p, const Vec3& v, bool grounded) {
    CombatantState s;
    s.pos = p;
    s.vel = v;
    s.flags = grounded ? 1 : 0;
    return s;
}

ProcgenLayout one_slab(float top) {
    ProcgenLayout l;
    l.desc.kind = 1;
    procgen::add_floor_slab(l.volumes, 0, 0, top, 0, 5, 0.3f, 5, Vec3{}, false, false);
    return l;
}

TEST(ProcgenCollision, FloorSnap) {
    BuildingLayoutCache layouts;
    const ProcgenLayout l = one_slab(1.0f);
    CombatantState s = body_at(Vec3{0, 0.7f, 0}, Vec3{0, -1, 0}, false);
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
    EXPECT_EQ(s.pos.y, 1.0f);
    EXPECT_EQ(s.vel.y, 0.0f);
    EXPECT_EQ(s.flags & 1, 1);
    s = body_at(Vec3{0, 0.3f, 0}, Vec3{0, -1, 0}, false);  // 0.7 below: not lifted
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
    EXPECT_EQ(s.pos.y, 0.3f);
    // Grounded, floor drops away: by 0.2 it stays, by 0.3 it leaves the ground.
    const ProcgenLayout low2 = one_slab(0.8f), low3 = one_slab(0.7f);
    s = body_at(Vec3{0, 1.0f, 0}, Vec3{}, true);
    predict_procgen_collision(low2, s, 0.0f, false, nullptr, layouts);
    EXPECT_EQ(s.pos.y, 0.8f);
    EXPECT_EQ(s.flags & 1, 1);
    s = body_at(Vec3{0, 1.0f, 0}, Vec3{}, true);
    predict_procgen_collision(low3, s, 0.0f, false, nullptr, layouts);
    EXPECT_EQ(s.pos.y, 1.0f);
    EXPECT_EQ(s.flags & 1, 0);
    // Integration over the step.
    s = body_at(Vec3{0, 3, 0}, Vec3{1, 0, 0}, false);
    predict_procgen_collision(l, s, 0.5f, false, nullptr, layouts);
    EXPECT_EQ(s.pos.x, 0.5f);
}

TEST(ProcgenCollision, HeadAndDecks) {
    BuildingLayoutCache layouts;
    ProcgenLayout l = one_slab(0.0f);
    procgen::add_floor_slab(l.volumes, 0, 0, 2.5f, 0, 2, 0.25f, 2, Vec3{}, false, false);  // underside at 2.25
    CombatantState s = body_at(Vec3{0, 1.0f, 0}, Vec3{0, 3, 0}, false);
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
    EXPECT_FLOAT_EQ(s.pos.y + 1.72f, 2.0f);
    EXPECT_EQ(s.vel.y, 0.0f);
    l.volumes[1].floor_only = 1;  // a bridge deck lets the head through
    s = body_at(Vec3{0, 1.0f, 0}, Vec3{0, 3, 0}, false);
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
    EXPECT_EQ(s.pos.y, 1.0f);
    EXPECT_EQ(s.vel.y, 3.0f);
}

TEST(ProcgenCollision, WallsAndGates) {
    BuildingLayoutCache layouts;
    ProcgenLayout l = one_slab(0.0f);
    procgen::add_wall_box(l.volumes, 0, Vec3{1, 1.5f, 0}, Vec3{0.2f, 1.5f, 3}, Vec3{}, ArenaObstacleKind::Block, true,
                          true, false);
    CombatantState s = body_at(Vec3{0.9f, 0, 0}, Vec3{}, true);
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
    EXPECT_FLOAT_EQ(s.pos.x, 1.0f - 0.2f - 0.34f);  // pushed out along the shallower axis, to its side
    s = body_at(Vec3{0.9f, 0, 0}, Vec3{}, true);
    predict_procgen_collision(l, s, 0.0f, true, nullptr, layouts);  // gate bars open
    EXPECT_EQ(s.pos.x, 0.9f);
    // A larger body pushes out further.
    s = body_at(Vec3{1.1f, 0, 0}, Vec3{}, true);
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts, 2.0f);
    EXPECT_FLOAT_EQ(s.pos.x, 1.0f + 0.2f + 0.68f);
}

TEST(ProcgenCollision, WhaleBellyUsesMeshOnly) {
    BuildingLayoutCache layouts;
    const ProcgenLayout w = generate_procgen_layout(ProcgenDesc{7, 4, 3, 0, 0, 1});
    // Inside the flesh wall box at x = 14.6 the volumes would push; the mesh does not.
    CombatantState s = body_at(Vec3{0, -2.5f, 0}, Vec3{0, -1, 0}, false);
    predict_procgen_collision(w, s, 0.0f, false, nullptr, layouts);
    EXPECT_NEAR(s.pos.y, -2.4f, 1e-5);
    EXPECT_EQ(s.flags & 1, 1);
    // Standing on the raft at (2.4, 0.5): the bone raft's top.
    s = body_at(Vec3{2.4f, 0.5f, 0.5f}, Vec3{0, -1, 0}, false);
    predict_procgen_collision(w, s, 0.0f, false, nullptr, layouts);
    EXPECT_NEAR(s.pos.y, 0.55f, 1e-5);
    // The level's wall volumes never act: only the mesh moves a body by the flank.
    s = body_at(Vec3{-14.0f, -2.4f, 0}, Vec3{}, true);
    predict_procgen_collision(w, s, 0.0f, false, nullptr, layouts);
    // The vault's triangles push it in a little; the wall box would have put it at -13.66.
    EXPECT_GT(s.pos.x, -14.0f);
    EXPECT_LT(s.pos.x, -13.7f);
}

}  // namespace
}  // namespace tw
