/*
 * Checks that a pet's activity and place follow from its uid, kind, food, the layout hash, the
 * time, the toys and the progress of a walk. Time picks a slot of 300000 ms, the slot with the uid
 * and hash gives a seed, the seed helps pick a toy, and the toy's kind decides the activity. Being
 * away or walking in comes before any toy. The pounce override runs afterwards on the finished
 * sample and may send the pet to a swinging toy instead. Expected values are worked out here from
 * the formulas.
 */
#include "client/world/pocket_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tw {
namespace {

constexpr uint64_t kUid = 0x1234567890abcdefull;
// With the epoch at 1763926800000 this is 123456 ms into slot 5879756, well clear of either slot
// edge.
constexpr int64_t kT = kPocketScheduleEpoch_ms + 123456;

PlacedPocketToy toy(uint32_t id, uint8_t kind, Vec3 pos) { return {id, PocketToyKind{kind}, 0, pos, 0.0f}; }

// The slot seed by the rule itself, to pin the constants.
uint64_t seed_by_rule(uint64_t uid, uint64_t hash, uint64_t slot) {
    // Unsigned arithmetic wraps modulo 2^64, which the rule counts on. Multiplying by an odd
    // constant and the xor-shifts below can each be undone, so for one uid and layout two
    // different slots never share a seed.
    uint64_t m = uid ^ (hash + 0x9e3779b97f4a7c15ull + (uid << 6) + (uid >> 2)) ^ (slot * 0xbf58476d1ce4e5b9ull);
    m ^= m >> 30;
    m *= 0xbf58476d1ce4e5b9ull;
    m ^= m >> 27;
    m *= 0x94d049bb133111ebull;
    return m ^ (m >> 31);
}

TEST(PocketSchedule, SlotsSeedsAwayAndTheWalkIn) {
    const std::vector<PlacedPocketToy> none;
    const PocketPetScheduleSample a = evaluate_pocket_pet_schedule(kUid, 0, true, 77, kT, none, -1.0f);
    EXPECT_EQ(a.slot_index, static_cast<uint64_t>(kT / 300000));
    EXPECT_EQ(a.slot_seed, seed_by_rule(kUid, 77, a.slot_index));
    const PocketPetScheduleSample neg = evaluate_pocket_pet_schedule(kUid, 0, true, 77, -5000, none, -1.0f);
    const PocketPetScheduleSample zero = evaluate_pocket_pet_schedule(kUid, 0, true, 77, 0, none, -1.0f);
    EXPECT_EQ(neg.slot_index, 0u);
    // C++ division truncates toward zero, so -5000 / 300000 is 0 even without a clamp. The
    // position is compared as well because it can depend on the time within the slot, where -5000
    // would still show.
    EXPECT_EQ(neg.position.x, zero.position.x) << "a negative time is time 0";
    // A cat without prime food waits beyond the grate, even while a walk runs.
    const PocketPetScheduleSample away = evaluate_pocket_pet_schedule(kUid, 3, false, 77, kT, none, 0.5f);
    EXPECT_EQ(away.activity, kPetAway);
    EXPECT_FALSE(away.present);
    EXPECT_TRUE(away.opens_grate);
    EXPECT_EQ(away.position.z, 2.25f);
    EXPECT_NE(evaluate_pocket_pet_schedule(kUid, 0, false, 77, kT, none, -1.0f).activity, kPetAway)
        << "a tomb spider never goes away";
    const PocketPetScheduleSample walk = evaluate_pocket_pet_schedule(kUid, 3, true, 77, kT, none, 0.5f);
    // The bob runs on seconds within the slot, here 123.456, not on the whole time, which a float
    // could not hold finely enough. It lifts y by about 0.042, to 0.107.
    const float t = static_cast<float>(kT % 300000) * 0.001f;
    EXPECT_EQ(walk.activity, kPetReunionWalk);
    EXPECT_TRUE(walk.opens_grate);
    EXPECT_NEAR(walk.position.x, 0.235f, 1e-6f);
    EXPECT_NEAR(walk.position.y, 0.065f + std::fabs(std::sin(8.0f * t)) * 0.045f, 1e-5f);
    EXPECT_NEAR(walk.position.z, 1.9f, 1e-6f);
    EXPECT_EQ(walk.yaw, 1.2836031f);
    EXPECT_FALSE(evaluate_pocket_pet_schedule(kUid, 3, true, 77, kT, none, 0.9f).opens_grate);
    // A walk has ended once its progress reaches 1, and a negative value means none is running,
    // which is why the other calls pass -1.
    for (const float p : {1.0f, 1.5f, -0.01f})
        EXPECT_NE(evaluate_pocket_pet_schedule(kUid, 3, true, 77, kT, none, p).activity, kPetReunionWalk) << p;
    // No toys: wandering an ellipse about (0, 0.4).
    const float ex = a.position.x / 1.45f, ez = (a.position.z - 0.4f) / 1.35f;
    EXPECT_EQ(a.activity, kPetWander);
    // Dividing by the half-widths 1.45 and 1.35 maps the ellipse onto the unit circle, so the
    // check holds wherever on the path the pet is.
    EXPECT_NEAR(ex * ex + ez * ez, 1.0f, 1e-5f);
    EXPECT_EQ(a.position.y, 0.02f);
    EXPECT_LE(std::fabs(a.yaw), 3.1415927f);
}

TEST(PocketSchedule, PlayByTheTargetsKind) {
    const Vec3 P{-1.0f, 0.5f, 2.0f};
    struct Case {
        uint8_t kind;
        uint8_t activity;
        float y;  // NaN: not pinned here
    };
    const float nan = std::nanf("");
    for (const Case& c : std::initializer_list<Case>{{0, kPetClimbPerch, nan},
                                                     {1, kPetRopeRun, nan},
                                                     {2, kPetSwatSkull, nan},
                                                     {3, kPetRest, 0.63f},
                                                     {4, kPetRest, 0.66f},
                                                     {5, kPetChaseSunbeam, nan},
                                                     {6, kPetScratchPost, nan},
                                                     {7, kPetLoungeHammock, 1.02f}}) {
        // With a single toy the seed modulo the list size is 0, so the target is fixed whatever
        // the seed. The pet has food and no walk is running, so neither of those states hides the
        // play.
        const std::vector<PlacedPocketToy> one = {toy(9, c.kind, P)};
        const PocketPetScheduleSample s = evaluate_pocket_pet_schedule(kUid, 3, true, 5, kT, one, -1.0f);
        EXPECT_EQ(s.activity, c.activity) << int(c.kind);
        EXPECT_EQ(s.target_toy_id, 9u) << "one toy: every pet targets it";
        EXPECT_TRUE(s.present && !s.opens_grate);
        // NaN never equals itself, so the unpinned rows are told apart with isnan. The pinned
        // heights sit 0.13, 0.16 and 0.52 above the toy's own 0.5.
        if (!std::isnan(c.y)) EXPECT_NEAR(s.position.y, c.y, 1e-6f) << int(c.kind);
        EXPECT_EQ(s.sculpt_pose, c.kind == 3 || c.kind == 4 || c.kind == 7 ? 1 : 0) << "a cat rests curled";
        if (c.kind == 0) {
            EXPECT_NEAR(s.position.x, P.x + 0.32f, 1e-6f) << "a wall at negative x";
            EXPECT_EQ(s.yaw, -1.5707964f);
        }
        if (c.kind == 6) {
            EXPECT_NEAR(s.position.x, P.x - 0.28f, 1e-6f);
            EXPECT_EQ(s.yaw, -0.95f);
        }
    }
    const std::vector<PlacedPocketToy> bed = {toy(9, 4, P)};
    EXPECT_EQ(evaluate_pocket_pet_schedule(kUid, 1, true, 5, kT, bed, -1.0f).sculpt_pose, 0) << "only a cat curls";
}

TEST(PocketSchedule, SamePetSameSlotSameSampleAndTheSearchKeepsToyI) {
    const std::vector<PlacedPocketToy> toys = {toy(1, 0, {-4.7f, 0, -1.8f}), toy(2, 2, {-0.9f, 3.2f, -0.7f}),
                                               toy(3, 7, {-2.3f, 0, 0.5f})};
    const uint64_t h = compute_pocket_layout_hash(toys);
    const PocketPetScheduleSample a = evaluate_pocket_pet_schedule(kUid, 4, true, h, kT, toys, -1.0f);
    const PocketPetScheduleSample b = evaluate_pocket_pet_schedule(kUid, 4, true, h, kT, toys, -1.0f);
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.target_toy_id, b.target_toy_id);
    // Over many pets, a cat picks a hanging skull unless its seed says roam,
    // and the choice changes only with a new slot or layout.
    int skull = 0, trials = 0;
    for (uint64_t uid = 1; uid <= 300; ++uid) {
        const PocketPetScheduleSample s = evaluate_pocket_pet_schedule(uid, 3, true, h, kT, toys, -1.0f);
        const uint64_t i = s.slot_seed % toys.size();
        // About two seeds in three search for the skull, and a roaming cat still lands on it one
        // time in three. That makes roughly 7 in 9, or 233 of 300 pets, comfortably past the half
        // required below.
        const bool search = (s.slot_seed >> 11) % 3 != 0;
        const uint32_t want = search ? 2u : toys[i].toy_id;
        EXPECT_EQ(s.target_toy_id, want) << uid;
        skull += s.target_toy_id == 2;
        ++trials;
    }
    EXPECT_GT(skull, trials / 2);
    const std::vector<PlacedPocketToy> perch = {toy(1, 0, {-4.7f, 0, -1.8f})};
    EXPECT_EQ(evaluate_pocket_pet_schedule(kUid, 3, true, 1, kT, perch, -1.0f).activity, kPetClimbPerch)
        << "a fruitless search keeps toy i";
}

TEST(PocketSchedule, APounceNeedsAScoreAboveTheThreshold) {
    const std::vector<PlacedPocketToy> toys = {toy(4, 3, {1, 0, 1}), toy(5, 1, {0, 2.52f, -2.4f})};
    PocketPetScheduleSample s = evaluate_pocket_pet_schedule(kUid, 0, true, 3, kT, toys, -1.0f);
    // Only the toy ids are given, so every other field starts at its default and both toys hang
    // still.
    std::vector<PocketToyJiggleState> jig = {{4}, {5}};
    EXPECT_EQ(apply_pocket_jiggle_pounce_override(s, kUid, toys, jig, 2.0f).activity, s.activity) << "at rest";
    jig[0].angle = 0.08f;
    EXPECT_EQ(apply_pocket_jiggle_pounce_override(s, kUid, toys, jig, 2.0f).activity, s.activity) << "0.08 is not above";
    jig[1].attention_s = 6.5f;  // just tapped
    const PocketPetScheduleSample p = apply_pocket_jiggle_pounce_override(s, kUid, toys, jig, 2.0f);
    EXPECT_EQ(p.activity, kPetPounce);
    EXPECT_EQ(p.target_toy_id, 5u);
    EXPECT_EQ(p.slot_seed, s.slot_seed);
    // Taking the maximum with zero cuts off the lower half of the sine, so y stays between 2.52
    // and 2.78. The uid has to be converted to float here too, or the phase would differ.
    const float hop = 0.26f * std::max(std::sin(6.2f * 2.0f + static_cast<float>(kUid)), 0.0f);
    EXPECT_NEAR(p.position.y, hop + 2.52f, 1e-5f) << "on the rope run the hop starts at the rope";
    // Both toys now pass the threshold and the higher score wins: 0.58 for toy 4 against 0.35 for
    // the tapped toy 5.
    jig[0].angular_velocity = 2.0f;  // 0.08 + 0.5 beats 0.35
    EXPECT_EQ(apply_pocket_jiggle_pounce_override(s, kUid, toys, jig, 2.0f).target_toy_id, 4u);
    jig = {{9, 0.5f}};
    EXPECT_EQ(apply_pocket_jiggle_pounce_override(s, kUid, toys, jig, 2.0f).activity, s.activity)
        << "a swing without its toy draws nothing";
    jig = {{4, 0.5f}};
    const std::vector<PlacedPocketToy> none;
    const PocketPetScheduleSample walk = evaluate_pocket_pet_schedule(kUid, 3, true, 3, kT, none, 0.2f);
    const PocketPetScheduleSample away = evaluate_pocket_pet_schedule(kUid, 3, false, 3, kT, none, -1.0f);
    // Toy 4 swings at 0.5, far above the threshold, yet a pet that is walking in or away keeps its
    // activity.
    EXPECT_EQ(apply_pocket_jiggle_pounce_override(walk, kUid, toys, jig, 2.0f).activity, kPetReunionWalk);
    EXPECT_EQ(apply_pocket_jiggle_pounce_override(away, kUid, toys, jig, 2.0f).activity, kPetAway);
}

}  // namespace
}  // namespace tw
