// The VR forearm gauge's layout: when it shows, its fractions, the plate
// turned toward the eye, and the bars growing from the plate's lower edge.
#include <gtest/gtest.h>

#include <cmath>

#include "client/mesh/props/vr_forearm_bars.h"

namespace tw {
namespace {

// Index of the left forearm in both the bone and the visibility arrays of the pose.
constexpr int kFore = static_cast<int>(BoneId::LowerArmL);

// Sets just the forearm bone, the one these tests vary. The position is off the origin so that a
// layout ignoring the bone's place would fail.
SkeletonPose forearm_pose(const Quat& rot) {
    SkeletonPose p;
    p.bone_visible[kFore] = 1;
    p.bones[kFore] = Transform{{0.2f, 1.1f, -0.3f}, rot};
    return p;
}

TEST(VrForearmBars, VisibilityAndFractions) {
    struct Case {
        const char* name; bool visible_bone; CombatPhase phase; float hp, max_hp, ward, stamina;
        bool visible; float health, ward_f, stamina_f;
    };
    // Health divides by the maximum, ward by 50 and stamina by 100, and the results are clamped to
    // 0..1. The plain row gives 50 / 200 = 0.25, 10 / 50 = 0.2 and 25 / 100 = 0.25; ward 60 would
    // be 1.2 and is cut to 1. A hidden gauge reports full health, no ward and full stamina
    // whatever the combatant holds.
    const Case cases[] = {
        {"severed forearm", false, CombatPhase::Ready, 50, 100, 10, 50, false, 1, 0, 1},
        {"shattered", true, CombatPhase::Shattered, 50, 100, 10, 50, false, 1, 0, 1},
        {"plain", true, CombatPhase::Ready, 50, 200, 10, 25, true, 0.25f, 0.2f, 0.25f},
        {"max health 0 counts 1", true, CombatPhase::Ready, 0.5f, 0, 0, 0, true, 0.5f, 0, 0},
        {"max health not a number counts 1", true, CombatPhase::Ready, 0.5f, std::nanf(""), 0, 0, true, 0.5f, 0, 0},
        {"ward 60 fills", true, CombatPhase::Windup, 300, 100, 60, 150, true, 1, 1, 1},
        {"negative values empty", true, CombatPhase::Ready, -5, 100, -1, -3, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SkeletonPose p = forearm_pose(Quat{});
        p.bone_visible[kFore] = c.visible_bone ? 1 : 0;
        CombatantState s;
        s.phase = c.phase;
        s.hp = c.hp;
        s.ward_points = c.ward;
        s.stamina = c.stamina;
        const VrUlnaHudLayout l = build_vr_ulna_hud_bars(p, s, c.max_hp, {0.2f, 1.6f, 0.5f});
        EXPECT_EQ(l.visible, c.visible) << c.name;
        EXPECT_FLOAT_EQ(l.health_fraction, c.health) << c.name;
        EXPECT_FLOAT_EQ(l.ward_fraction, c.ward_f) << c.name;
        EXPECT_FLOAT_EQ(l.stamina_fraction, c.stamina_f) << c.name;
        // The plate keeps its size in the hidden rows too, so this check stands outside the
        // visibility condition.
        EXPECT_FLOAT_EQ(l.plate_half_extents.y, 0.088f) << c.name;
        if (!c.visible) EXPECT_TRUE(l.plate_frame == Transform{}) << c.name;
    }
}

// The plate's Y runs along the forearm, its Z toward the eye; it sits 4.6 cm
// toward the eye and 1.5 cm toward the wrist; each bar grows from y = -0.078.
TEST(VrForearmBars, PlateFacesTheEyeAndBarsGrowFromTheEdge) {
    // The roll of 0.4 rad tips the forearm's Y away from world up, so a plate aligned to the world
    // instead of the bone would fail.
    const SkeletonPose p = forearm_pose(Quat::from_axis_angle({0, 0, 1}, 0.4f));
    CombatantState s;
    s.hp = 100;
    s.ward_points = 0;
    s.stamina = 50;
    const Vec3 eye{1.5f, 1.4f, 0.8f};
    const VrUlnaHudLayout l = build_vr_ulna_hud_bars(p, s, 100, eye);
    ASSERT_TRUE(l.visible);
    const Vec3 Y = p.bones[kFore].rot.rotate({0, 1, 0});
    const Vec3 pY = l.plate_frame.rot.rotate({0, 1, 0});
    const Vec3 pZ = l.plate_frame.rot.rotate({0, 0, 1});
    EXPECT_NEAR(dot(pY, Y), 1.0f, 1e-5f);
    const Vec3 view = eye - p.bones[kFore].pos;
    // Taking away the part of the view that runs along the forearm leaves the direction nearest to
    // the eye that is still at right angles to Y. The plate can turn about the forearm to face the
    // eye but cannot tilt off it.
    const Vec3 across = view - Y * dot(view, Y);
    EXPECT_NEAR(dot(pZ, across / length(across)), 1.0f, 1e-5f);
    EXPECT_NEAR(length(l.plate_frame.pos - (p.bones[kFore].pos + pZ * 0.046f + Y * 0.015f)), 0.0f, 1e-6f);
    struct Bar { const char* name; Transform f; Vec3 half; float x, z, hx, hz, len; };
    // The last number is the half length: 0.078 times the fraction, with a floor of 0.002. Half
    // stamina gives 0.039, while an empty ward keeps the floor so its box does not collapse to
    // zero height.
    const Bar bars[] = {
        {"health full", l.health_frame, l.health_half_extents, -0.007f, 0.0045f, 0.0055f, 0.0028f, 0.078f},
        {"ward empty: a sliver", l.ward_frame, l.ward_half_extents, -0.007f, 0.0068f, 0.0032f, 0.0018f, 0.002f},
        {"stamina half", l.stamina_frame, l.stamina_half_extents, 0.008f, 0.0045f, 0.0048f, 0.0028f, 0.039f},
    };
    const Transform inv = l.plate_frame.inverse();
    for (const Bar& b : bars) {
        const Vec3 local = inv.transform_point(b.f.pos);
        EXPECT_NEAR(local.x, b.x, 1e-6f) << b.name;
        // The centre sits one half length above the lower edge. For half stamina that is 0.039 -
        // 0.078 = -0.039, so the bar spans -0.078 to 0 in the plate's frame.
        EXPECT_NEAR(local.y, b.len - 0.078f, 1e-6f) << b.name;
        EXPECT_NEAR(local.z, b.z, 1e-6f) << b.name;
        EXPECT_TRUE(b.f.rot == l.plate_frame.rot) << b.name;
        EXPECT_FLOAT_EQ(b.half.x, b.hx) << b.name;
        EXPECT_FLOAT_EQ(b.half.y, b.len) << b.name;
        EXPECT_FLOAT_EQ(b.half.z, b.hz) << b.name;
    }
    // The eye straight along the forearm: the forearm's own X axis, still a valid frame.
    const VrUlnaHudLayout along = build_vr_ulna_hud_bars(p, s, 100, p.bones[kFore].pos + Y * 0.5f);
    // With the view parallel to Y nothing is left across the forearm to normalise, so the frame
    // has to take its direction from the bone.
    const Vec3 aX = along.plate_frame.rot.rotate({1, 0, 0});
    EXPECT_NEAR(dot(aX, p.bones[kFore].rot.rotate({1, 0, 0})), 1.0f, 1e-5f);
    EXPECT_NEAR(length(along.plate_frame.rot.rotate({0, 1, 0}) - Y), 0.0f, 1e-5f);
    // The eye on the forearm's centre: the view counts as straight up.
    const VrUlnaHudLayout on = build_vr_ulna_hud_bars(p, s, 100, p.bones[kFore].pos);
    EXPECT_TRUE(on.visible);
    // World up with its part along the tilted Y removed and then normalised has a y of sin(0.4),
    // about 0.39, which clears the 0.3 bound.
    EXPECT_GT(on.plate_frame.rot.rotate({0, 0, 1}).y, 0.3f);
}

}  // namespace
}  // namespace tw
