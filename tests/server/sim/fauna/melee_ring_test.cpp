// The melee ring: who attacks, who circles, and how circlers steer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "server/sim/fauna/melee_ring.h"

namespace tw {
namespace {

MeleeRingCandidate ring_cand(int32_t slot, uint64_t id, float x, float z, uint64_t target = 7) {
    MeleeRingCandidate c;
    c.slot = slot;
    c.entity_id = id;
    c.target_id = target;
    c.pos = Vec3{x, 3.0f, z};
    c.target_pos = Vec3{};
    c.ring = 1;
    return c;
}

TEST(MeleeRing, TwelveAttackHoweverFarAndTheThirteenthFarthestCircles) {
    std::vector<MeleeRingCandidate> cands;
    for (int i = 0; i < 11; ++i) cands.push_back(ring_cand(i, 100 + i, 2.0f + 0.1f * i, 0.0f));
    cands.push_back(ring_cand(11, 111, 30.0f, 0.0f));
    cands.push_back(ring_cand(12, 112, 31.0f, 0.0f));
    KestrelvaneMeleeRing ring;
    MeleeRingDirectives d;
    ring.update(cands, 1, d);
    ASSERT_EQ(d.size(), 13u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d[i].attack, 1) << i;
    EXPECT_EQ(d[12].attack, 0);
    EXPECT_EQ(d[12].circling, 1);
    EXPECT_EQ(ring.assignments[7].size(), 12u);
}

TEST(MeleeRing, KeptAttackersStayAheadUntilTheyDriftBeyondSevenPointTwoMetres) {
    KestrelvaneMeleeRing ring;
    ring.max_attackers_per_target = 1;
    MeleeRingDirectives d;
    // Equal distance: the smaller id ranks first.
    ring.update({ring_cand(0, 51, 5.0f, 0.0f), ring_cand(1, 50, -5.0f, 0.0f)}, 1, d);
    EXPECT_EQ(d[1].attack, 1);
    EXPECT_EQ(d[0].circling, 1);
    // Id 50 attacked: it keeps its place at 7 m against a newcomer at 2 m...
    ring.update({ring_cand(0, 51, 2.0f, 0.0f), ring_cand(1, 50, -7.0f, 0.0f)}, 2, d);
    EXPECT_EQ(d[1].attack, 1);
    // ...but not at 7.3 m.
    ring.update({ring_cand(0, 51, 2.0f, 0.0f), ring_cand(1, 50, -7.3f, 0.0f)}, 3, d);
    EXPECT_EQ(d[0].attack, 1);
    EXPECT_EQ(d[1].circling, 1);
    // No candidates: all history is forgotten.
    ring.update({}, 4, d);
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(ring.assignments.empty());
}

TEST(MeleeRing, OnlyRingMembersWithATargetGetADirective) {
    MeleeRingCandidate off = ring_cand(0, 10, 1.0f, 0.0f);
    off.ring = 2;
    MeleeRingCandidate none = ring_cand(1, 11, 1.0f, 0.0f, 0);
    KestrelvaneMeleeRing ring;
    MeleeRingDirectives d;
    ring.update({off, none, ring_cand(2, 12, 1.0f, 0.0f)}, 1, d);
    EXPECT_EQ(d.size(), 1u);
    EXPECT_EQ(d.count(2), 1u);
}

TEST(MeleeRing, CirclersPushOutPullInAndTurnByTheirIdsParity) {
    const std::vector<MeleeRingCandidate> none;
    const std::vector<std::pair<uint64_t, size_t>> alone;
    struct Case {
        const char* name;
        uint64_t id;
        float x;
        Vec3 want;
    };
    // Out from 5 m: radial 3.89 against a tangent of 0.45.
    const float out = 3.89f;
    const float n = std::sqrt(out * out + 0.45f * 0.45f);
    const float in = std::sqrt(1.0f + 0.45f * 0.45f);
    const Case cases[] = {
        {"5 m even", 2, 5.0f, Vec3{out / n, 0.0f, 0.45f / n}},
        {"5 m odd", 3, 5.0f, Vec3{out / n, 0.0f, -0.45f / n}},
        {"12 m pulled in, capped at 1", 2, 12.0f, Vec3{-1.0f / in, 0.0f, 0.45f / in}},
        {"8 m only round", 3, 8.0f, Vec3{0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        const Vec3 s = melee_ring_circle_steer(ring_cand(0, c.id, c.x, 0.0f), none, alone, nullptr);
        EXPECT_NEAR(s.x, c.want.x, 1e-5f) << c.name;
        EXPECT_EQ(s.y, 0.0f) << c.name;
        EXPECT_NEAR(s.z, c.want.z, 1e-5f) << c.name;
    }
    // A neighbour within 1.35 m pushes it away.
    const std::vector<MeleeRingCandidate> pair{ring_cand(0, 2, 8.0f, 0.0f), ring_cand(1, 4, 8.0f, 1.0f)};
    const std::vector<std::pair<uint64_t, size_t>> group{{7, 0}, {7, 1}};
    const Vec3 apart = melee_ring_circle_steer(pair[0], pair, group, nullptr);
    EXPECT_LT(apart.z, 0.0f);
}

// The push apart is the unit offset times (1.35 - |e|) times 1.4, summed with
// the radial and round terms in that order, so the server's steer is the same
// to the last bit wherever it runs.
TEST(MeleeRing, ThePushApartSumsInItsOwnOrderToTheBit) {
    struct Case { const char* name; float ox, oz; };
    for (const Case& c : std::initializer_list<Case>{
             {"close behind", 0.0434f, 0.0f},
             {"close aside", 0.0f, 0.0465f},
             {"a metre off", 0.6f, 0.8f},
         }) {
        const std::vector<MeleeRingCandidate> pair{ring_cand(0, 3, 5.0f, 0.0f), ring_cand(1, 4, 5.0f - c.ox, -c.oz)};
        const std::vector<std::pair<uint64_t, size_t>> group{{7, 0}, {7, 1}};
        // Radial out from 5 m, round for an odd id, then the neighbour's push.
        float sx = 1.0f * ((6.8f - 5.0f) * 1.8f + 0.65f);
        float sz = 0.0f;
        sx += -1.0f * -0.0f * 0.45f;
        sz += -1.0f * 1.0f * 0.45f;
        const float ex = pair[0].pos.x - pair[1].pos.x, ez = pair[0].pos.z - pair[1].pos.z;
        const float e = std::sqrt(ex * ex + ez * ez);
        sx += (ex / e) * (1.35f - e) * 1.4f;
        sz += (ez / e) * (1.35f - e) * 1.4f;
        const float len = std::sqrt(sx * sx + sz * sz);
        const Vec3 steer = melee_ring_circle_steer(pair[0], pair, group, nullptr);
        EXPECT_EQ(steer.x, sx / len) << c.name;
        EXPECT_EQ(steer.z, sz / len) << c.name;
    }
}

TEST(MeleeRing, ACirclerIsCuedOnceEvery120TicksAndNeverBeyond25Metres) {
    KestrelvaneMeleeRing ring;
    ring.max_attackers_per_target = 0;
    std::vector<int> near_cues;
    int far_cues = 0;
    MeleeRingDirectives d;
    for (uint32_t t = 0; t < 360; ++t) {
        ring.update({ring_cand(0, 5, 10.0f, 0.0f), ring_cand(1, 6, 25.5f, 0.0f)}, t, d);
        if (d[0].pulse == 1) near_cues.push_back(static_cast<int>(t));
        far_cues += d[1].pulse;
    }
    ASSERT_EQ(near_cues.size(), 3u);
    EXPECT_EQ(near_cues[1] - near_cues[0], 120);
    EXPECT_EQ((near_cues[0] + 37 * 5) % 120, 0);
    EXPECT_EQ(far_cues, 0);
}

}  // namespace
}  // namespace tw
