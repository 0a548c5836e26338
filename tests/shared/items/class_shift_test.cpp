#include "shared/items/class_shift.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

using Armour = std::array<BoneArmorKind, kBuildBoneCount>;

// Every bone in one material.
Armour all(BoneArmorKind k) {
    Armour a{};
    a.fill(k);
    return a;
}

SavedBuildConfig build_in(BoneArmorKind k) {
    SavedBuildConfig b;
    b.has_build = 1;
    for (uint8_t& bone : b.boneArmor) bone = k;
    return b;
}

struct Step {
    uint8_t slot, kind;
    float time_s;
};

void expect_steps(const ClassShiftStep* got, uint8_t count, const std::vector<Step>& want, const char* what) {
    ASSERT_EQ(count, want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].slot, want[i].slot) << what << " " << i;
        EXPECT_EQ(got[i].kind, want[i].kind) << what << " " << i;
        EXPECT_NEAR(got[i].time_s, want[i].time_s, 1e-5f) << what << " " << i;
    }
}

void expect_times(const ClassShiftSchedule& c, float strip_end, float dress_start, float dress_end, float total) {
    EXPECT_FLOAT_EQ(c.strip_start_s, 0.28f);
    EXPECT_NEAR(c.strip_end_s, strip_end, 1e-5f);
    EXPECT_NEAR(c.dress_start_s, dress_start, 1e-5f);
    EXPECT_NEAR(c.dress_end_s, dress_end, 1e-5f);
    EXPECT_NEAR(c.total_s, total, 1e-5f);
}

TEST(ClassShift, NothingChangesStillTakesItsPauses) {
    const ClassShiftSchedule c = compute_class_shift_schedule_from_live(all(2), nullptr, build_in(2), 0);
    EXPECT_EQ(c.unchanged_mask, 0x3F);
    EXPECT_EQ(c.strip_count, 0);
    EXPECT_EQ(c.dress_count, 0);
    expect_times(c, 0.28f, 0.66f, 0.66f, 0.94f);
}

TEST(ClassShift, IronToGothicStripsHeadDownAndDressesLegsUp) {
    const ClassShiftSchedule c = compute_class_shift_schedule_from_live(all(2), nullptr, build_in(4), 0);
    EXPECT_EQ(c.unchanged_mask, 0);
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(c.from_kinds[s], 2) << s;
        EXPECT_EQ(c.to_kinds[s], 4) << s;
    }
    // Head, shoulders, arms, chest, hips, legs at 0.25 s each.
    expect_steps(c.strip_steps, c.strip_count,
                 {{0, 2, 0.53f}, {2, 2, 0.78f}, {3, 2, 1.03f}, {1, 2, 1.28f}, {4, 2, 1.53f}, {5, 2, 1.78f}}, "strip");
    // Legs, hips, chest, arms, shoulders, head at 0.31 s each.
    expect_steps(c.dress_steps, c.dress_count,
                 {{5, 4, 2.47f}, {4, 4, 2.78f}, {1, 4, 3.09f}, {3, 4, 3.40f}, {2, 4, 3.71f}, {0, 4, 4.02f}}, "dress");
    expect_times(c, 1.78f, 2.16f, 4.02f, 4.30f);
}

TEST(ClassShift, MaterialTimesAndBareSlots) {
    // A bare warrior dressing six linen slots: no strips, 0.12 s per dress.
    const ClassShiftSchedule linen = compute_class_shift_schedule_from_live(all(0), nullptr, build_in(1), 0);
    EXPECT_EQ(linen.strip_count, 0);
    ASSERT_EQ(linen.dress_count, 6);
    EXPECT_NEAR(linen.dress_steps[0].time_s, 0.78f, 1e-5f);
    EXPECT_NEAR(linen.dress_steps[5].time_s, 1.38f, 1e-5f);
    expect_times(linen, 0.28f, 0.66f, 1.38f, 1.66f);
    // Bronze off (0.19 s each), nothing on: the dress phase is empty.
    const ClassShiftSchedule bronze = compute_class_shift_schedule_from_live(all(3), nullptr, build_in(0), 0);
    EXPECT_EQ(bronze.dress_count, 0);
    expect_times(bronze, 0.28f + 6 * 0.19f, 0.66f + 6 * 0.19f, 0.66f + 6 * 0.19f, 0.94f + 6 * 0.19f);
    // A kind outside 1-4 strips in no time but still takes a step.
    const ClassShiftSchedule odd = compute_class_shift_schedule_from_live(all(7), nullptr, build_in(0), 0);
    EXPECT_EQ(odd.strip_count, 6);
    expect_times(odd, 0.28f, 0.66f, 0.66f, 0.94f);
}

TEST(ClassShift, EachSlotReadsItsOwnBone) {
    // Head by the skull, chest by the ribcage, shoulders by the right upper
    // arm, arms by the right forearm, hips by the pelvis, legs by the right shin.
    Armour live{};
    live[2] = 1;   // skull
    live[3] = 4;   // the jaw is not read
    live[1] = 2;   // ribcage
    live[4] = 3;   // left upper arm: not read
    live[6] = 4;   // right upper arm
    live[7] = 1;   // right forearm
    live[0] = 3;   // pelvis
    live[11] = 2;  // right shin
    const ClassShiftSchedule c = compute_class_shift_schedule_from_live(live, nullptr, build_in(0), 0);
    const BoneArmorKind want[6] = {1, 2, 4, 1, 3, 2};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(c.from_kinds[s], want[s]) << s;
}

TEST(ClassShift, KeptSlotsAndDifferentPieces) {
    // Keep bits for head and shoulders: from and to 0, unchanged, no steps.
    const ClassShiftSchedule kept = compute_class_shift_schedule_from_live(all(2), nullptr, build_in(4), 0b000101);
    EXPECT_EQ(kept.unchanged_mask, 0b000101);
    for (int s : {0, 2}) {
        EXPECT_EQ(kept.from_kinds[s], 0) << s;
        EXPECT_EQ(kept.to_kinds[s], 0) << s;
    }
    EXPECT_EQ(kept.strip_count, 4);
    EXPECT_EQ(kept.dress_count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(kept.strip_steps[i].slot, 0);
        EXPECT_NE(kept.strip_steps[i].slot, 2);
    }

    // Same material, another piece: a change only when both ids are given,
    // non-zero and differ, and the slot is not bare.
    SavedBuildConfig target = build_in(2);
    std::array<uint16_t, kBuildSlotCount> worn{};
    target.slotItemDefIds[3 + 1] = 0x0222;  // the chest
    worn[3 + 1] = 0x0111;
    target.slotItemDefIds[3 + 5] = 0x0333;  // the legs: nothing recorded as worn
    const ClassShiftSchedule piece = compute_class_shift_schedule_from_live(all(2), &worn, target, 0);
    EXPECT_EQ(piece.unchanged_mask, 0x3F & ~(1u << 1));
    expect_steps(piece.strip_steps, piece.strip_count, {{1, 2, 0.53f}}, "strip");
    expect_steps(piece.dress_steps, piece.dress_count, {{1, 2, 1.16f}}, "dress");
    EXPECT_EQ(compute_class_shift_schedule_from_live(all(2), nullptr, target, 0).unchanged_mask, 0x3F)
        << "without worn ids the pieces are not compared";
    SavedBuildConfig bare = build_in(0);
    bare.slotItemDefIds[3 + 1] = 0x0222;
    EXPECT_EQ(compute_class_shift_schedule_from_live(all(0), &worn, bare, 0).unchanged_mask, 0x3F)
        << "a bare slot has no piece to change";
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(ClassShift, ADefaultScheduleChangesNothing) {
    const ClassShiftSchedule none = compute_class_shift_schedule_from_live({}, nullptr, SavedBuildConfig{}, 0);
    const ClassShiftSchedule d{};
    EXPECT_EQ(d.unchanged_mask, none.unchanged_mask);
    EXPECT_EQ(d.strip_count + d.dress_count, 0);
    for (float ClassShiftSchedule::*t : {&ClassShiftSchedule::strip_start_s, &ClassShiftSchedule::strip_end_s,
                                         &ClassShiftSchedule::dress_start_s, &ClassShiftSchedule::dress_end_s,
                                         &ClassShiftSchedule::total_s}) {
        EXPECT_FLOAT_EQ(d.*t, none.*t);
    }
}

}  // namespace
}  // namespace tw
