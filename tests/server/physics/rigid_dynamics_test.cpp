/*
 * Checks the rigid-body engine through its handles: each test builds a world of its own, adds
 * boxes, steps it at a fixed tick and compares positions, velocities and counts with values worked
 * out by hand. Bodies live in their world, so they are read before it is destroyed. Tolerances
 * leave room for the solver, while exact position checks mark bodies that must not move at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "server/physics/physics.h"
#include "server/physics/support/engine_counters.h"
#include "server/physics/physics_world.h"
#include "server/physics/support/body_records.h"

namespace {

using tw::Quat;
using tw::Vec3;
using namespace tw::phys;

// One sixtieth of a second, so 60 ticks make one second; the distances expected below are worked
// out from that.
constexpr float kDt = 0.016666668f;

WorldId region_world(Vec3 gravity = {0, -15, 0}) {
    WorldDef def = default_world_def();
    def.gravity = gravity;
    return create_world(def);
}

// half holds half extents, so a box resting on y = 0 has its centre at half.y. Two shapes meet
// only if each one's mask holds the other's category: a static box of category 1 and mask 13 (1 +
// 4 + 8) meets a prop of category 4 and mask 7 (1 + 2 + 4), but no box of category 2.
BodyId add_box_rigid_dynamics(WorldId w, BodyType type, Vec3 pos, Vec3 half, uint64_t category, uint64_t mask, float density = 1.0f,
               float friction = 0.6f) {
    BodyDef bd = default_body_def();
    bd.type = type;
    bd.position = pos;
    const BodyId b = create_body(w, bd);
    ShapeDef sd = default_shape_def();
    sd.density = density;
    sd.friction = friction;
    sd.filter.category = category;
    sd.filter.mask = mask;
    create_hull_shape(b, sd, make_box_hull(half.x, half.y, half.z));
    return b;
}

void run(WorldId w, int ticks) {
    for (int i = 0; i < ticks; ++i) world_step(w, kDt, 4);
}

TEST(RigidDynamics, DroppedPropComesToRestOnAStaticBox) {
    const WorldId w = region_world();
    add_box_rigid_dynamics(w, BodyType::Static, {0, -0.5f, 0}, {5, 0.5f, 5}, 1, 13);
    // The floor's top is at y = 0, so the prop falls 2.75 units in about 0.6 s; the remaining 2.4
    // s let it settle.
    const BodyId prop = add_box_rigid_dynamics(w, BodyType::Dynamic, {0.3f, 3, -0.2f}, {0.25f, 0.25f, 0.25f}, 4, 7, 400.0f);
    run(w, 180);
    EXPECT_EQ(world_step_count_for_test(w), 180u);
    const Vec3 p = body_get_position(prop);
    EXPECT_NEAR(p.y, 0.25f, 0.02f);
    EXPECT_NEAR(p.x, 0.3f, 0.02f);
    EXPECT_NEAR(p.z, -0.2f, 0.02f);
    EXPECT_LT(tw::length(body_get_linear_velocity(prop)), 0.05f);
    EXPECT_LT(tw::length(body_get_angular_velocity(prop)), 0.05f);
    // What the slow-step report reads: the two bodies, one of them dynamic,
    // touching as one pair on the box's face (four corners at rest).
    const WorldStepFigures f = world_step_figures(w);
    EXPECT_EQ(f.bodies, 2);
    EXPECT_EQ(f.dynamic_bodies, 1);
    EXPECT_EQ(f.contact_pairs, 1);
    EXPECT_EQ(f.contact_points, 4);
    destroy_world(w);
    EXPECT_EQ(world_step_figures(w).bodies, 0);
}

TEST(RigidDynamics, PairsFollowTheCategoryFilter) {
    struct Case { const char* name; uint64_t floor_mask; bool rests; };
    for (const Case& c : std::initializer_list<Case>{
             {"static world sees props", 13, true},
             {"floor mask without props", 8, false},
         }) {
        const WorldId w = region_world();
        // The prop's mask 7 admits the floor's category 1 in both cases; only the floor's side
        // changes. 13 holds the prop's bit 4 and 8 does not, so one refusal is enough to drop the
        // pair.
        add_box_rigid_dynamics(w, BodyType::Static, {0, -0.5f, 0}, {5, 0.5f, 5}, 1, c.floor_mask);
        const BodyId prop = add_box_rigid_dynamics(w, BodyType::Dynamic, {0, 1, 0}, {0.25f, 0.25f, 0.25f}, 4, 7);
        run(w, 60);
        // After one second a prop without support has fallen about 7.5 units, to about -6.5, while
        // a held one rests near 0.25, so the sign of y tells them apart.
        EXPECT_EQ(body_get_position(prop).y > 0.0f, c.rests) << c.name;
        destroy_world(w);
    }
}

TEST(RigidDynamics, ForceActsOverEverySubStep) {
    // A force that cancels gravity holds the body still only if it acts in
    // all four sub-steps of the tick.
    const WorldId w = region_world();
    const BodyId b = add_box_rigid_dynamics(w, BodyType::Dynamic, {0, 10, 0}, {0.5f, 0.5f, 0.5f}, 4, 7, 2.0f);
    const float m = mass_data_for_test(b).mass;
    EXPECT_NEAR(m, 2.0f, 1e-6f);
    for (int i = 0; i < 30; ++i) {
        // The force lasts for one world_step, so it is given again before each tick. If only one
        // of the four sub-steps felt it, the body would be falling at about 5.6 units per second
        // after 30 ticks.
        body_apply_force(b, {0, 15.0f * m, 0}, body_get_position(b), true);
        world_step(w, kDt, 4);
    }
    EXPECT_NEAR(body_get_position(b).y, 10.0f, 1e-3f);
    EXPECT_NEAR(body_get_linear_velocity(b).y, 0.0f, 1e-3f);
    // Off-centre, the same force also turns the body.
    body_apply_force(b, {0, 15.0f * m, 0}, body_get_world_point(b, {0.5f, 0, 0}), true);
    world_step(w, kDt, 4);
    EXPECT_GT(body_get_angular_velocity(b).z, 0.01f);
    destroy_world(w);
}

TEST(RigidDynamics, EachStepTakesItsSubSteps) {
    const WorldId w = region_world();
    const BodyId k = add_box_rigid_dynamics(w, BodyType::Kinematic, {}, {0.2f, 0.2f, 0.2f}, 2, 12);
    body_set_linear_velocity(k, {6, 0, 0});
    const detail::World& rec = *detail::find_world(w);
    struct Case { int sub_steps; uint64_t engine_steps; };
    // A request for 0 sub-steps still runs one. The mixed order, with 4 again at the end, shows
    // that each call's count stands alone and nothing carries over from the call before.
    for (const Case& c : std::initializer_list<Case>{{4, 4}, {3, 3}, {1, 1}, {0, 1}, {8, 8}, {5, 5}, {4, 4}}) {
        const uint64_t before = detail::engine_substeps_for_test(rec);
        const float x = body_get_position(k).x;
        world_step(w, kDt, c.sub_steps);
        EXPECT_EQ(detail::engine_substeps_for_test(rec) - before, c.engine_steps) << c.sub_steps;
        // Sub-steps divide the tick rather than lengthen it, so 6 units per second covers 0.1 per
        // tick whatever their number.
        EXPECT_NEAR(body_get_position(k).x - x, 0.1f, 1e-5f) << c.sub_steps;
    }
    destroy_world(w);
}

TEST(RigidDynamics, DampingAndTorque) {
    const WorldId w = region_world({0, 0, 0});
    BodyDef bd = default_body_def();
    bd.type = BodyType::Dynamic;
    bd.linear_damping = 0.5f;
    bd.linear_velocity = {4, 0, 0};
    const BodyId b = create_body(w, bd);
    create_hull_shape(b, default_shape_def(), make_box_hull(0.5f, 0.5f, 0.5f));
    run(w, 60);
    // Damping decays speed exponentially: after one second at 0.5 it is 4 * e^-0.5, about 2.43.
    // The margin covers a decay worked out step by step.
    EXPECT_NEAR(body_get_linear_velocity(b).x, 4.0f * std::exp(-0.5f), 0.02f);
    body_apply_torque(b, {0, 3, 0}, true);
    world_step(w, kDt, 4);
    EXPECT_GT(body_get_angular_velocity(b).y, 0.0f);
    destroy_world(w);
}

TEST(RigidDynamics, MassDataWithOffsetCentre) {
    const WorldId w = region_world({0, 0, 0});
    const BodyId b = add_box_rigid_dynamics(w, BodyType::Dynamic, {1, 2, 3}, {2, 0.5f, 4}, 4, 7);
    MassData md;
    md.mass = 1000.0f;
    md.center = {0, -0.25f, 0};
    md.rotational_inertia = {500, 600, 700};
    // Set after the hull is attached, since the hull alone would give a mass of 4 * 1 * 8 = 32 at
    // density 1; the values given here replace it.
    body_set_mass_data(b, md);
    EXPECT_EQ(mass_data_for_test(b).mass, 1000.0f);
    EXPECT_EQ(mass_data_for_test(b).center, md.center);
    world_step(w, kDt, 4);
    const Vec3 p = body_get_position(b);
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    // A force through the centre of mass does not turn the body.
    body_apply_force(b, {0, 0, 5000}, body_get_world_point(b, md.center), true);
    world_step(w, kDt, 4);
    // Were the arm measured from the origin, the 0.25 offset would give a torque of 1250 and, over
    // an inertia of 500, a spin of about 0.04 in one tick, far above this margin.
    EXPECT_NEAR(tw::length(body_get_angular_velocity(b)), 0.0f, 1e-5f);
    EXPECT_NEAR(body_get_linear_velocity(b).z, 5000.0f / 1000.0f * kDt, 1e-4f);
    // Spinning about y, the world point velocity is w x r about the centre.
    body_set_angular_velocity(b, {0, 1, 0});
    // Clears the speed left by the push, so that the point's velocity comes from the spin alone:
    // (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    body_set_linear_velocity(b, {});
    const Vec3 com = body_get_world_point(b, md.center);
    const Vec3 v = body_get_world_point_velocity(b, com + Vec3{1, 0, 0});
    EXPECT_NEAR(v.z, -1.0f, 1e-5f);
    destroy_world(w);
}

TEST(RigidDynamics, KinematicMovesStaticStaysDisabledSleeps) {
    const WorldId w = region_world();
    const BodyId k = add_box_rigid_dynamics(w, BodyType::Kinematic, {0, 5, 0}, {0.2f, 0.2f, 0.2f}, 2, 12);
    body_set_linear_velocity(k, {6, 0, 0});
    const BodyId s = add_box_rigid_dynamics(w, BodyType::Static, {3, 0, 0}, {1, 1, 1}, 1, 13);
    body_set_linear_velocity(s, {6, 0, 0});  // ignored: static bodies never move
    const BodyId off = add_box_rigid_dynamics(w, BodyType::Dynamic, {9, 5, 0}, {0.2f, 0.2f, 0.2f}, 4, 7);
    body_disable(off);
    run(w, 60);
    EXPECT_NEAR(body_get_position(k).x, 6.0f, 1e-3f);
    EXPECT_EQ(body_get_position(s), (Vec3{3, 0, 0}));
    EXPECT_EQ(body_get_position(off), (Vec3{9, 5, 0}));
    body_enable(off);
    run(w, 10);
    EXPECT_LT(body_get_position(off).y, 5.0f);
    destroy_world(w);
}

// Every sub-step moves each enabled kinematic body with a velocity, linear
// or angular alone, and no disabled one.
TEST(RigidDynamics, KinematicBodiesMoveByEitherVelocityWhileEnabled) {
    const WorldId w = region_world();
    const BodyId sliding = add_box_rigid_dynamics(w, BodyType::Kinematic, {0, 5, 0}, {0.2f, 0.2f, 0.2f}, 2, 12);
    const BodyId turning = add_box_rigid_dynamics(w, BodyType::Kinematic, {3, 5, 0}, {0.2f, 0.2f, 0.2f}, 2, 12);
    const BodyId off = add_box_rigid_dynamics(w, BodyType::Kinematic, {6, 5, 0}, {0.2f, 0.2f, 0.2f}, 2, 12);
    body_set_linear_velocity(sliding, {1, 0, 0});
    body_set_angular_velocity(turning, {0, 2, 0});
    body_set_linear_velocity(off, {1, 0, 0});
    // Disabled after it got its velocity, so it is the disabled state that holds it still, not a
    // lack of speed.
    body_disable(off);
    run(w, 30);  // half a second
    EXPECT_NEAR(body_get_position(sliding).x, 0.5f, 1e-4f);
    EXPECT_NEAR(body_get_rotation(turning).y, std::sin(0.5f), 1e-3f);  // turned by 1 rad about y
    EXPECT_EQ(body_get_position(turning), (Vec3{3, 5, 0}));
    EXPECT_EQ(body_get_position(off), (Vec3{6, 5, 0}));
    EXPECT_EQ(body_get_rotation(off), Quat{});
    destroy_world(w);
}

TEST(RigidDynamics, KinematicBodyPushesAProp) {
    const WorldId w = region_world();
    add_box_rigid_dynamics(w, BodyType::Static, {0, -0.5f, 0}, {20, 0.5f, 20}, 1, 13);
    const BodyId prop = add_box_rigid_dynamics(w, BodyType::Dynamic, {1, 0.25f, 0}, {0.25f, 0.25f, 0.25f}, 4, 7, 100.0f);
    // The bone's front face starts at x = 0.2 and the prop's near face at 0.75, so they touch
    // after about 0.28 s. By the end that face is at 2.2, with the prop pushed ahead of it.
    const BodyId bone = add_box_rigid_dynamics(w, BodyType::Kinematic, {0, 0.3f, 0}, {0.2f, 0.3f, 0.5f}, 2, 12);
    body_set_linear_velocity(bone, {2, 0, 0});
    run(w, 60);
    EXPECT_GT(body_get_position(prop).x, 1.5f);
    destroy_world(w);
}

// Bones at rest join the engine only near a prop: a prop still lands on a
// bone it starts far above, and a bone teleported from far away into a
// resting prop still shoves it.
TEST(RigidDynamics, RestingBonesMeetPropsThatComeNear) {
    const WorldId w = region_world();
    const BodyId bone = add_box_rigid_dynamics(w, BodyType::Kinematic, {0, 0, 0}, {0.5f, 0.1f, 0.5f}, 2, 12);
    const BodyId prop = add_box_rigid_dynamics(w, BodyType::Dynamic, {0, 6, 0}, {0.2f, 0.2f, 0.2f}, 4, 7, 100.0f);
    run(w, 120);
    EXPECT_NEAR(body_get_position(prop).y, 0.3f, 0.02f);

    add_box_rigid_dynamics(w, BodyType::Static, {20, -0.5f, 0}, {3, 0.5f, 3}, 1, 13);
    const BodyId resting = add_box_rigid_dynamics(w, BodyType::Dynamic, {20, 0.2f, 0}, {0.2f, 0.2f, 0.2f}, 4, 7, 100.0f);
    const BodyId far_bone = add_box_rigid_dynamics(w, BodyType::Kinematic, {-20, 0, 0}, {0.3f, 0.15f, 0.3f}, 2, 12);
    run(w, 240);  // long enough for the prop to fall asleep
    const float rest_y = body_get_position(resting).y;
    // The bone now spans y from 0 to 0.3 and the prop's footprint lies wholly inside its own, so
    // the prop is expected to come out upwards. It must also wake: asleep, it would stay at
    // rest_y.
    body_set_transform(far_bone, {20, 0.15f, 0}, {});
    run(w, 30);
    EXPECT_GT(body_get_position(resting).y, rest_y + 0.1f);
    (void)bone;
    destroy_world(w);
}

}  // namespace
