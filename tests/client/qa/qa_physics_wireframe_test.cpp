/*
 * Tests the debug drawing of skeletons, blades and support contacts from two sides. The helpers
 * for colour, reach, arrow end and ship-to-world conversion are called directly and compared with
 * fixed values. The drawing itself runs inside a HUD harness frame and is judged by counting the
 * foreground vertices of one colour, so the bone colours fixed in the first test are the keys the
 * skeleton test searches for. Each draw needs a new frame first, and its counts are read before
 * that harness opens another. The overlay state outlives the frame, which lets the blade trail
 * build up.
 */
#include "client/qa/qa_physics_wireframe.h"

#include "client/hud/support/hud_harness.h"
#include "shared/character/skeleton_pose.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/sea_islands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tw::qa_hud {
namespace {

using hud::test::HudHarness;

TEST(QaPhysicsWireframe, ColoursReachAndTheNormalArrow) {
    // Integrity 45 and 46, and 80 and 81, stand on either side of a colour change. Up to 80 these
    // rows expect the same colour scheme for the own and the other skeleton; at 81 they part,
    // 0xcda0eb54 for self and 0xc3ffc66e for another.
    const std::tuple<uint8_t, bool, uint32_t> bones[] = {
        {0, true, 0xe64048ee},   {45, false, 0xe64048ee}, {46, true, 0xdc4cbaf2}, {80, false, 0xdc4cbaf2},
        {81, true, 0xcda0eb54},  {81, false, 0xc3ffc66e}, {100, false, 0xc3ffc66e}};
    for (const auto& [integrity, self, want] : bones) EXPECT_EQ(bone_box_colour(integrity, self), want) << int(integrity);
    // Windup shares one style with channelling, and an active parry shares one with the shield
    // guard, so a change to one of a pair shows up here.
    const std::tuple<CombatPhase, uint32_t, float> blades[] = {
        {CombatPhase::Windup, 0xf584f540, 2.6f},      {CombatPhase::ChannellingAether, 0xf584f540, 2.6f},
        {CombatPhase::Release, 0xff2456ff, 3.2f},     {CombatPhase::ParryActive, 0xebffd660, 2.2f},
        {CombatPhase::ShieldGuard, 0xebffd660, 2.2f}, {CombatPhase::Recovery, 0xaacdaf96, 1.8f}};
    for (const auto& [phase, colour, width] : blades) {
        const BladeStyle s = blade_style(static_cast<uint8_t>(phase));
        EXPECT_EQ(s.colour, colour) << int(phase);
        EXPECT_EQ(s.thickness, width) << int(phase);
    }
    CombatantState self, other;
    self.entity_id = 1;
    other.entity_id = 2;
    other.pos = Vec3{28.0f, 0.0f, 0.0f};
    EXPECT_TRUE(wireframe_draws_other(self, other)) << "28.0 m is within reach";
    other.pos.x = 28.01f;
    EXPECT_FALSE(wireframe_draws_other(self, other));
    // One metre is well within reach, so only the equal entity id can cause the refusal.
    other.pos.x = 1.0f;
    other.entity_id = 1;
    EXPECT_FALSE(wireframe_draws_other(self, other)) << "the own record is drawn as self only";
    const Vec3 p{1.0f, 2.0f, 3.0f};
    // The arrow has a fixed length of 0.65 along the unit normal: 2.0 + 0.65 = 2.65. Scaling the
    // raw normal of length 4 would give 2.0 + 4 * 0.65 = 4.6 instead.
    const Vec3 up = support_normal_arrow_end(p, Vec3{0.0f, 4.0f, 0.0f});
    EXPECT_FLOAT_EQ(up.y, 2.65f);
    // This normal is only 0.005 long and lies along x. The arrow must ignore that direction, so x
    // stays at 1.0 and y rises by the full 0.65.
    const Vec3 flat = support_normal_arrow_end(p, Vec3{0.005f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(flat.x, 1.0f);
    EXPECT_FLOAT_EQ(flat.y, 2.65f) << "a normal too short to trust points up";
    // An exactly zero normal is a case apart from a short one: the end falls on the start point,
    // and no upward arrow is substituted.
    const Vec3 none = support_normal_arrow_end(p, Vec3{});
    EXPECT_EQ(none.y, 2.0f) << "no normal, no offset";
}

// One window and a fixed camera at (0, 1, 4) looking along -z, with the tuning and overlay state
// that the draw call takes. Calls on one rig continue the same trail; a second rig starts with a
// state of its own.
struct WireRig {
    HudHarness h{800.0f, 600.0f};
    Mat4 vp = perspective(1.0f, 800.0f / 600.0f, 0.1f, 500.0f, false) *
              Mat4::look_at(Vec3{0.0f, 1.0f, 4.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
    ReraTuning tuning{};
    QaOverlayState state;
    // The number of line and dot vertices of one colour drawn this frame.
    size_t drawn(uint32_t colour) {
        const hud::test::DrawRecord r = h.foreground();
        // Vertices are summed rather than shapes, so two draws can be compared by amount. A colour
        // that was not drawn gives 0.
        size_t n = 0;
        for (const hud::test::DrawnShape& s : r.shapes)
            if (s.colour == hud::test::unpack(colour)) n += s.vertices;
        return n;
    }
};

TEST(QaPhysicsWireframe, SkeletonsTrailAndContactAreDrawnOnlyWhenSwitchedOn) {
    WireRig r;
    CombatantState self;
    self.entity_id = 1;
    self.pos = Vec3{0.0f, 0.0f, 0.0f};
    r.h.new_frame();
    draw_qa_physics_wireframe_overlay(ImGui::GetForegroundDrawList(), r.vp, 800, 600, r.state, r.tuning, self, {},
                                      Vec3{}, Vec3{0, 1, 0});
    EXPECT_TRUE(r.h.foreground().shapes.empty()) << "off: nothing";
    r.state.qa_physics_debug = true;
    // All three start as copies of self, so each differs from it only in the fields set below.
    CombatantState near = self, far = self, dead = self;
    near.entity_id = 2;
    near.pos = Vec3{1.0f, 0.0f, 0.0f};
    // 40 falls in the band up to 45, so this bone takes 0xe64048ee while the others keep the
    // intact colour.
    near.armor_condition[0] = 40;  // one weak bone
    far.entity_id = 3;
    // 29 m is past the 28 m reach.
    far.pos = Vec3{0.0f, 0.0f, -29.0f};
    dead.entity_id = 4;
    // Only 1 m away, so distance cannot be what keeps this one out; the phase must.
    dead.pos = Vec3{-1.0f, 0.0f, 0.0f};
    dead.phase = CombatPhase::Shattered;
    r.h.new_frame();
    draw_qa_physics_wireframe_overlay(ImGui::GetForegroundDrawList(), r.vp, 800, 600, r.state, r.tuning, self,
                                      {near, far, dead}, Vec3{}, Vec3{0, 1, 0});
    EXPECT_GT(r.drawn(0xcda0eb54), 0u) << "own bones";
    EXPECT_GT(r.drawn(0xc3ffc66e), 0u) << "the near skeleton's intact bones";
    EXPECT_GT(r.drawn(0xe64048ee), 0u) << "its weak bone";
    EXPECT_GT(r.drawn(0xf5ffec40), 0u) << "the contact dot";
    EXPECT_GT(r.drawn(0xfaffec40), 0u) << "the normal arrow";
    // The other way round: the first frame's own skeleton, now another's,
    // draws as many vertices as it did as self; the far and the shattered
    // skeletons add none.
    WireRig lone;
    // With near as self, its intact bones take the own colour. Whatever is drawn in 0xc3ffc66e
    // must then come from the others, and an extra skeleton would raise that count.
    lone.state.qa_physics_debug = true;
    lone.h.new_frame();
    draw_qa_physics_wireframe_overlay(ImGui::GetForegroundDrawList(), lone.vp, 800, 600, lone.state, lone.tuning, near,
                                      {self, far, dead}, Vec3{}, Vec3{0, 1, 0});
    EXPECT_EQ(lone.drawn(0xc3ffc66e), r.drawn(0xcda0eb54)) << "the far and the shattered skeletons are not drawn";

    // The own blade's trail grows through the swing and is cleared after it.
    self.phase = CombatPhase::Windup;
    // Eight frames are two more than the trail holds, so the count must stop at the limit.
    for (int i = 0; i < 8; ++i) {
        r.h.new_frame();
        draw_qa_physics_wireframe_overlay(ImGui::GetForegroundDrawList(), r.vp, 800, 600, r.state, r.tuning, self, {},
                                          Vec3{}, Vec3{0, 1, 0});
    }
    EXPECT_EQ(r.state.blade_trail_count, kBladeTrailSamples) << "at most six samples";
    EXPECT_EQ(r.state.blade_trail_phase, static_cast<uint8_t>(CombatPhase::Windup));
    // Recovery has a blade style of its own, so it is the trail that ends here, not the blade's
    // drawing.
    self.phase = CombatPhase::Recovery;
    r.h.new_frame();
    draw_qa_physics_wireframe_overlay(ImGui::GetForegroundDrawList(), r.vp, 800, 600, r.state, r.tuning, self, {},
                                      Vec3{}, Vec3{0, 1, 0});
    EXPECT_EQ(r.state.blade_trail_count, 0u);
    r.h.end_frame();
    lone.h.end_frame();
}

// Records standing on a listed ship reach the wireframe in the world: the
// position through the ship's transform, the ship's yaw added to their own
// and wrapped; a record in the world frame, or on a ship the snapshot does
// not list, is drawn where it stands.
TEST(QaPhysicsWireframe, RecordsAboardAListedShipAreCarriedIntoTheWorld) {
    ShipState ship;
    ship.ship_id = 900;
    ship.pos = {30.0f, 1.0f, 60.0f};
    ship.yaw = 1.5707964f;
    const std::vector<ShipState> ships{ship};
    CombatantState aboard;
    aboard.parent_ship_id = 900;
    aboard.pos = {2.0f, 0.5f, -1.0f};
    aboard.yaw = 3.0f;
    const CombatantState w = wireframe_world_record(aboard, ships);
    const Vec3 want = ship_world_transform(ship).transform_point(aboard.pos);
    EXPECT_NEAR(w.pos.x, want.x, 1e-4f);
    EXPECT_NEAR(w.pos.y, want.y, 1e-4f);
    EXPECT_NEAR(w.pos.z, want.z, 1e-4f);
    EXPECT_GT(std::fabs(w.pos.x - aboard.pos.x), 20.0f) << "out on the ship, not at the deck's coordinates";
    // 3.0 + 1.5708 = 4.5708 lies past pi, so one full turn comes off and leaves about -1.7124.
    EXPECT_NEAR(w.yaw, 3.0f + 1.5707964f - 6.2831853f, 1e-5f) << "wrapped into [-pi, pi]";
    struct Case {
        const char* name;
        uint64_t ship_id;
    };
    // Neither 0 nor 901 matches the listed ship 900. The record must come back unchanged, hence
    // the exact comparisons.
    for (const Case& c : {Case{"in the world frame", 0}, Case{"on a ship not listed", 901}}) {
        CombatantState r = aboard;
        r.parent_ship_id = c.ship_id;
        const CombatantState same = wireframe_world_record(r, ships);
        EXPECT_TRUE(same.pos == r.pos) << c.name;
        EXPECT_EQ(same.yaw, r.yaw) << c.name;
    }
}

TEST(QaPhysicsWireframe, ABoxEdgeTouchingAPointBehindTheCameraIsLeftOut) {
    WireRig r;
    r.h.new_frame();
    // Camera at z 4 looking at -z: a box reaching from z 2 to z 6 has four
    // corners behind the eye; only the four edges of its front face remain.
    draw_qa_obb_wireframe(ImGui::GetForegroundDrawList(), r.vp, 800, 600, Transform{Vec3{0, 1, 4}, Quat{}},
                          Vec3{0.5f, 0.5f, 2.0f}, 0xff00ff00, 1.0f);
    const size_t partial = r.drawn(0xff00ff00);
    r.h.new_frame();
    draw_qa_obb_wireframe(ImGui::GetForegroundDrawList(), r.vp, 800, 600, Transform{Vec3{0, 1, 0}, Quat{}},
                          Vec3{0.5f, 0.5f, 0.5f}, 0xff00ff00, 1.0f);
    const size_t whole = r.drawn(0xff00ff00);
    EXPECT_GT(partial, 0u);
    // Edges of equal thickness add equal numbers of vertices, so the ratio of the counts is the
    // ratio of the edges drawn.
    EXPECT_EQ(partial * 3, whole) << "4 of 12 edges";
    r.h.end_frame();
}

}  // namespace
}  // namespace tw::qa_hud
