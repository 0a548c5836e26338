// Crows and bats from their flock and roost records, and the ground
// roamer's blend between two snapshots.
#include "shared/scene/wildlife_instances.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace tw {
namespace {

std::vector<WildlifeEvalInstance> crows(uint8_t count, uint8_t state, float age, float heading = 0.0f,
                                        uint16_t id = 0, float time = 0.0f) {
    CrowMurderNet f;
    f.id = id;
    f.pos = {10.0f, 5.0f, -3.0f};
    f.count = count;
    f.state = state;
    f.state_time = age;
    f.heading = heading;
    std::vector<WildlifeEvalInstance> out(1);  // appended to, never cleared
    evaluate_crow_murder_instances(f, time, out);
    out.erase(out.begin());
    return out;
}

std::vector<WildlifeEvalInstance> bats(uint8_t count, uint8_t state, float age, float heading = 0.0f) {
    CaveBatRoostNet r;
    r.pos = {-4.0f, 8.0f, 2.0f};
    r.count = count;
    r.state = state;
    r.state_time = age;
    r.heading = heading;
    std::vector<WildlifeEvalInstance> out;
    evaluate_cave_bat_instances(r, 0.0f, out);
    return out;
}

TEST(WildlifeInstances, FlockAndRoostCountsAreClamped) {
    struct Case { uint8_t count; size_t crows, bats; };
    for (const Case& c : {Case{0, 2, 3}, Case{1, 2, 3}, Case{2, 2, 3}, Case{5, 5, 5}, Case{8, 8, 8},
                          Case{10, 8, 10}, Case{12, 8, 10}, Case{255, 8, 10}}) {
        EXPECT_EQ(crows(c.count, 0, 0.0f).size(), c.crows) << int(c.count);
        EXPECT_EQ(bats(c.count, 0, 0.0f).size(), c.bats) << int(c.count);
    }
}

TEST(WildlifeInstances, ScatteredCrowsFlyByTheirAge) {
    const Vec3 flock{10.0f, 5.0f, -3.0f};
    // Age 0: 0.8 m out at the flock's height.
    for (const WildlifeEvalInstance& w : crows(4, kCrowScattered, 0.0f)) {
        EXPECT_NEAR(std::hypot(w.position.x - flock.x, w.position.z - flock.z), 0.8f, 1e-5f);
        EXPECT_EQ(w.position.y, flock.y);
        EXPECT_GE(w.phase, 0.0f);
    }
    // Age 1: the first crow 5 m out and 8.5 m up, turned by o = 0.75 - 0.63.
    const std::vector<WildlifeEvalInstance> one = crows(4, kCrowScattered, 1.0f);
    const float o = 0.75f - 0.63f;
    EXPECT_NEAR(one[0].position.x - flock.x, 5.0f * std::sin(o), 1e-5f);
    EXPECT_NEAR(one[0].position.z - flock.z, 5.0f * std::cos(o), 1e-5f);
    EXPECT_NEAR(one[0].position.y - flock.y, 8.5f, 1e-5f);
    EXPECT_NEAR(one[2].position.y - flock.y, 8.5f + 1.8f, 1e-5f);
    EXPECT_FLOAT_EQ(one[3].phase, 3.9f);
    // Turned about +y by o, pitched by -0.35 about its own x.
    const Vec3 fwd = one[0].rotation.rotate({0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(std::atan2(fwd.x, fwd.z), o, 0.2f);
    EXPECT_NEAR(fwd.y, std::sin(0.35f), 0.01f);
    // The clock does not move a scattered flock.
    EXPECT_EQ(crows(4, kCrowScattered, 1.0f, 0.0f, 0, 30.0f)[1].position, one[1].position);
}

TEST(WildlifeInstances, PerchedCrowsSitInTwoRings) {
    // State 2 sits like state 0.
    for (uint8_t state : {uint8_t{0}, uint8_t{2}}) {
        const std::vector<WildlifeEvalInstance> c = crows(6, state, 3.0f, 0.0f, 7, 2.0f);
        for (size_t i = 0; i < c.size(); ++i) {
            const bool odd = (i % 2) != 0;
            const float r = std::hypot(c[i].position.x - 10.0f, c[i].position.z + 3.0f);
            EXPECT_NEAR(r, odd ? 0.7f : 0.35f, 1e-5f) << i;
            EXPECT_EQ(c[i].position.y, 5.0f + (odd ? 0.05f : 0.0f)) << i;
            EXPECT_FLOAT_EQ(c[i].phase, -1.0f - 0.4f * static_cast<float>(i)) << i;
            EXPECT_EQ(c[i].kind, WildlifeKind::Crow);
            EXPECT_EQ(c[i].tint, (Vec3{0.95f, 0.96f, 1.0f}));
        }
        // The ring turns with the flock id: 1.73 rad per id.
        const std::vector<WildlifeEvalInstance> c0 = crows(6, state, 3.0f, 0.0f, 0, 2.0f);
        EXPECT_NEAR(std::atan2(c0[0].position.z + 3.0f, c0[0].position.x - 10.0f), 0.0f, 1e-5f);
    }
}

TEST(WildlifeInstances, BatsHangOrFlee) {
    const Vec3 roost{-4.0f, 8.0f, 2.0f};
    // Disturbed at age 0, heading 0: the first bat at (0, -0.3, 0) from the roost.
    const std::vector<WildlifeEvalInstance> d = bats(3, kBatsDisturbed, 0.0f);
    EXPECT_NEAR(d[0].position.x - roost.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d[0].position.y - roost.y, -0.3f, 1e-6f);
    EXPECT_NEAR(d[0].position.z - roost.z, 0.0f, 1e-6f);
    // Heading 0 flies toward -z: 9 m a second for the first bat.
    EXPECT_NEAR(bats(3, kBatsDisturbed, 2.0f)[0].position.z - roost.z, -18.0f, 1.4f);
    EXPECT_NEAR(bats(3, kBatsDisturbed, 2.0f, kPi / 2)[0].position.x - roost.x, -18.0f, 1.4f);
    // Roosting (and state 2): hanging upside down under the roost.
    for (uint8_t state : {uint8_t{0}, uint8_t{2}}) {
        const std::vector<WildlifeEvalInstance> r = bats(4, state, 1.0f);
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_NEAR(std::hypot(r[i].position.x - roost.x, r[i].position.z - roost.z), 0.55f, 1e-5f);
            EXPECT_NEAR(r[i].position.y - roost.y, -0.15f - 0.12f * static_cast<float>(i % 3), 1e-5f);
            EXPECT_LT(r[i].rotation.rotate({0.0f, 1.0f, 0.0f}).y, -0.99f);
            EXPECT_LT(r[i].phase, 0.0f);
            EXPECT_EQ(r[i].scale, (Vec3{0.95f, 0.95f, 0.95f}));
            EXPECT_EQ(r[i].kind, WildlifeKind::CaveBat);
        }
    }
}

TEST(WildlifeInstances, RoamerBlend) {
    GroundPetRoamerNet a;
    a.id = 1001;
    a.species = 2;
    a.position = {0.0f, 0.0f, 0.0f};
    a.velocity = {1.0f, 0.0f, 0.0f};
    a.heading = 3.0f;
    GroundPetRoamerNet b = a;
    b.position = {4.0f, 0.0f, 0.0f};
    b.velocity = {3.0f, 0.0f, 0.0f};
    b.heading = -3.0f;
    b.pet_state = 5;
    const GroundPetRoamerNet m = interpolate_ground_roamer(a, b, 0.25f);
    EXPECT_FLOAT_EQ(m.position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.velocity.x, 1.5f);
    // 3.0 towards -3.0 the short way through pi: about 3.07, not 1.5.
    EXPECT_NEAR(m.heading, 3.0f + 0.25f * (kTwoPi - 6.0f), 1e-4f);
    EXPECT_EQ(m.pet_state, 5);  // the rest is the current record's
    struct Case { const char* name; float moved; float alpha; bool blended; float want_x; };  // velocity kept 1
    for (const Case& c : {Case{"exactly 8 m", 8.0f, 0.5f, true, 4.0f}, Case{"8.01 m", 8.01f, 0.5f, false, 8.01f},
                          Case{"alpha below 0", 4.0f, -1.0f, true, 0.0f}, Case{"alpha above 1", 4.0f, 3.0f, true, 4.0f},
                          Case{"NaN alpha", 4.0f, std::nanf(""), true, 0.0f},
                          Case{"NaN position", std::nanf(""), 0.5f, false, std::nanf("")}}) {
        GroundPetRoamerNet to = a;
        to.position.x = c.moved;
        const GroundPetRoamerNet r = interpolate_ground_roamer(a, to, c.alpha);
        if (std::isnan(c.want_x)) EXPECT_TRUE(std::isnan(r.position.x)) << c.name;
        else EXPECT_FLOAT_EQ(r.position.x, c.want_x) << c.name;
        // Velocity blends with the position (the same 1 to 1 here).
        if (c.blended) EXPECT_FLOAT_EQ(r.velocity.x, a.velocity.x) << c.name;
    }
    // Another id, or another deck frame: the current record unchanged.
    GroundPetRoamerNet other = b;
    other.id = 1002;
    EXPECT_EQ(interpolate_ground_roamer(a, other, 0.5f), other);
    other = b;
    other.parent_ship_id = 77;
    EXPECT_EQ(interpolate_ground_roamer(a, other, 0.5f), other);
    // A non-finite heading: no turn; a non-finite result reads 0.
    other = b;
    other.heading = std::nanf("");
    EXPECT_EQ(interpolate_ground_roamer(a, other, 0.5f).heading, 3.0f);
    GroundPetRoamerNet bad = a;
    bad.heading = INFINITY;
    EXPECT_EQ(interpolate_ground_roamer(bad, b, 0.5f).heading, 0.0f);
}

}  // namespace
}  // namespace tw
