#include "shared/character/procgen_collision.h"

#include <gtest/gtest.h>

#include "shared/collision/crypt_dungeon.h"
#include "shared/collision/procgen_volumes.h"

namespace tw {
namespace {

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
    s.pose_rate = 2.0f;  // the record's body scale
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
    EXPECT_FLOAT_EQ(s.pos.x, 1.0f + 0.2f + 0.68f);
}

// The body's size comes from the record it moves: a combatant twice the size
// (the record's body scale, 2) is pushed twice as far from a wall, and a
// scale of 0.1 or less reads as 1.
TEST(ProcgenCollision, BodyScaleFromTheRecord) {
    BuildingLayoutCache layouts;
    ProcgenLayout l = one_slab(0.0f);
    procgen::add_wall_box(l.volumes, 0, Vec3{1, 1.5f, 0}, Vec3{0.2f, 1.5f, 3}, Vec3{}, ArenaObstacleKind::Block, false,
                          false, false);
    struct Case { float scale; float want_x; };
    for (const Case& c : {Case{2.0f, 1.0f + 0.2f + 0.68f}, Case{0.05f, 1.0f + 0.2f + 0.34f},
                          Case{5.0f, 1.0f + 0.2f + 0.34f * 2.8f}}) {
        CombatantState s = body_at(Vec3{1.1f, 0, 0}, Vec3{}, true);
        s.pose_rate = c.scale;  // the record's body scale
        predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
        EXPECT_FLOAT_EQ(s.pos.x, c.want_x) << "scale " << c.scale;
    }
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

// Rising under the whale belly's first bone beam, whose underside is 4.73 m
// up over the bone raft: the head stops at the beam in that column.
TEST(ProcgenCollision, WhaleBellyBeamStopsARisingHead) {
    BuildingLayoutCache layouts;
    ProcgenLayout l;
    l.desc.kind = static_cast<uint8_t>(ProcgenKind::WhaleBelly);
    CombatantState s = body_at(Vec3{2.4f, 3.5f, 0.5f}, Vec3{0, 3, 0}, false);
    predict_procgen_collision(l, s, 0.0f, false, nullptr, layouts);
    EXPECT_NEAR(s.pos.y + 1.72f, 4.729135f, 1e-4f);
    EXPECT_EQ(s.vel.y, 0.0f);
}

}  // namespace
}  // namespace tw
