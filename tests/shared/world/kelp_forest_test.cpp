// Kelp stalks, the cut list and the climbing test.
#include "shared/world/kelp_forest.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace tw::procgen {
namespace {

using kelp_detail::lowbias32;

// Exposes the exact representation, so a constant can be pinned to its last bit.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Girth and sway phase are fixed; the phase of 1.0 is the last term in the sway expected of a cut
// piece further down.
KelpStalkAnchor stalk(uint16_t id, float x, float y, float z, float height) {
    KelpStalkAnchor s;
    s.id = id;
    s.pos = Vec3{x, y, z};
    s.height = height;
    s.girth = 0.5f;
    s.sway_phase = 1.0f;
    return s;
}

KelpCutRecord cut(uint16_t id, float x, float y, float z, float cut_height, float severed, float age = 0.0f) {
    KelpCutRecord r;
    r.stalk_id = id;
    r.base = Vec3{x, y, z};
    r.cut_height = cut_height;
    r.severed_length = severed;
    r.age = age;
    return r;
}

TEST(KelpHash, UnitScaleAndLowbias) {
    EXPECT_EQ(bits(kelp_detail::kUnit16), 0x37800080u);
    // (2^-16 + 2^-32) * 65535 = 1 - 2^-32 rounds to 1: the largest field is exactly 1.
    EXPECT_EQ(kelp_detail::kUnit16 * 65535.0f, 1.0f);
    // One step below the largest field gives about 1 - 0.000015, far enough from 1 that rounding
    // cannot lift it there.
    EXPECT_LT(kelp_detail::kUnit16 * 65534.0f, 1.0f);
    // Zero maps to itself, so a zero input gets no mixing from this hash.
    EXPECT_EQ(lowbias32(0), 0u);
}

TEST(KelpCutField, IsAFifoOf64) {
    CuttableKelpField f;
    // Ids run from 1 to 65 against 64 slots, so the last push drops id 1 and slot i then holds id
    // i + 2.
    for (uint16_t i = 1; i <= 65; ++i) f.push(cut(i, i, 0, 0, 1.0f, 1.0f));
    ASSERT_EQ(f.size(), 64u);
    // The 65th record pushed out the oldest; order stays oldest first.
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(f.records[i].stalk_id, i + 2) << i;
    f.push(cut(99, 0, 0, 0, 1.0f, 1.0f));
    EXPECT_EQ(f.records[0].stalk_id, 3);
    EXPECT_EQ(f.records[63].stalk_id, 99);
    // A count beyond the capacity never reads past the storage.
    f.count = 1000;
    EXPECT_EQ(f.size(), 64u);
    // Pushing with an oversized count must behave like pushing to a full list: the oldest goes and
    // the new record lands in slot 63.
    f.push(cut(7, 0, 0, 0, 1.0f, 1.0f));
    EXPECT_EQ(f.size(), 64u);
    EXPECT_EQ(f.records[63].stalk_id, 7);
}

// Each row applies one record to the same stalk and checks two separate results: the height left
// standing and whether a loose piece is listed. An expired or short piece vanishes while the stalk
// stays cut.
TEST(KelpCutField, ApplyingCuts) {
    struct Case {
        const char* name;
        KelpCutRecord rec;
        float want_height;
        bool piece;
    };
    // The stalk: id 5 at (10, -12, 20), 9 tall.
    const Case cases[] = {
        {"cut at 3", cut(5, 10, -12, 20, 3.0f, 6.0f), 3.0f, true},
        {"cut below 0.45 shows 0.45", cut(5, 10, -12, 20, 0.2f, 8.8f), 0.45f, true},
        {"cut exactly 0.45", cut(5, 10, -12, 20, 0.45f, 8.55f), 0.45f, true},
        {"cut above the top keeps the height", cut(5, 10, -12, 20, 12.0f, 0.0f), 9.0f, false},
        {"other id", cut(6, 10, -12, 20, 3.0f, 6.0f), 9.0f, false},
        {"base 0.24 off in x", cut(5, 10.24f, -12, 20, 3.0f, 6.0f), 3.0f, true},
        {"base 0.25 off in x", cut(5, 10.25f, -12, 20, 3.0f, 6.0f), 9.0f, false},
        {"base 0.25 off in z", cut(5, 10, -12, 19.75f, 3.0f, 6.0f), 9.0f, false},
        {"base y does not matter", cut(5, 10, 40, 20, 3.0f, 6.0f), 3.0f, true},
        {"piece of 0.59 not listed", cut(5, 10, -12, 20, 3.0f, 0.59f), 3.0f, false},
        {"piece of 0.6 listed", cut(5, 10, -12, 20, 3.0f, 0.6f), 3.0f, true},
        {"age 17.9 listed", cut(5, 10, -12, 20, 3.0f, 6.0f, 17.9f), 3.0f, true},
        {"age 18 expired", cut(5, 10, -12, 20, 3.0f, 6.0f, 18.0f), 3.0f, false},
    };
    for (const Case& c : cases) {
        CuttableKelpField f;
        f.push(c.rec);
        std::vector<KelpStalkAnchor> stalks{stalk(5, 10, -12, 20, 9.0f)};
        std::vector<KelpStalkAnchor> pieces{stalk(1, 0, 0, 0, 1)};  // stale content is cleared
        apply_cuttable_kelp_overrides(f, stalks, &pieces);
        EXPECT_EQ(stalks[0].height, c.want_height) << c.name;
        ASSERT_EQ(pieces.size(), c.piece ? 1u : 0u) << c.name;
        if (c.piece) {
            const KelpStalkAnchor& p = pieces[0];
            EXPECT_EQ(p.id, 5) << c.name;
            // The piece takes x from the stalk, not the record: with the record's base at 10.24 it
            // still stands at 10.0.
            EXPECT_EQ(p.pos.x, 10.0f) << c.name;
            // Height comes from the record, using the raw cut height. A cut at 0.2 puts the piece
            // at -12 + 0.2 + 0.05 = -11.75 although the stump shows 0.45, and a base y of 40 puts
            // it at 43.05.
            EXPECT_EQ(p.pos.y, (c.rec.cut_height + c.rec.base.y) + 0.05f) << c.name;
            EXPECT_EQ(p.height, c.rec.severed_length) << c.name;
            // Sway advances with age: 2.35 at age 0 and about 9.51 at 17.9. The grouping matters,
            // as the match is exact and float addition depends on order.
            EXPECT_EQ(p.sway_phase, (c.rec.age * 0.4f + 1.35f) + 1.0f) << c.name;
        }
        // Without a pieces list only the heights change.
        std::vector<KelpStalkAnchor> again{stalk(5, 10, -12, 20, 9.0f)};
        apply_cuttable_kelp_overrides(f, again, nullptr);
        EXPECT_EQ(again[0].height, c.want_height) << c.name;
    }
}

TEST(KelpCutField, FirstMatchingRecordWinsAndEmptyFieldChangesNothing) {
    CuttableKelpField f;
    f.push(cut(5, 10, -12, 20, 2.0f, 7.0f));
    // Only 0.1 off on each axis, so this record matches the stalk as well. The older one decides:
    // the height is 2, not 4.
    f.push(cut(5, 10.1f, -12, 20.1f, 4.0f, 5.0f));
    std::vector<KelpStalkAnchor> stalks{stalk(5, 10, -12, 20, 9.0f)};
    apply_cuttable_kelp_overrides(f, stalks, nullptr);
    EXPECT_EQ(stalks[0].height, 2.0f);

    const std::vector<KelpStalkAnchor> before{stalk(5, 10, -12, 20, 9.0f), stalk(6, 1, 2, 3, 4.0f)};
    std::vector<KelpStalkAnchor> after = before;
    std::vector<KelpStalkAnchor> pieces{stalk(1, 0, 0, 0, 1)};
    // An empty field must still clear the pieces list, or pieces from an earlier call would
    // linger.
    apply_cuttable_kelp_overrides(CuttableKelpField{}, after, &pieces);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(pieces.empty());
}

TEST(KelpClimb, BandsReachAndTies) {
    // Stalk 1 at the origin, base -10, 6 tall; stalk 2 at (2, 0), base -10, 6 tall.
    const std::vector<KelpStalkAnchor> two{stalk(1, 0, -10, 0, 6.0f), stalk(2, 2, -10, 0, 6.0f)};
    struct Case {
        const char* name;
        Vec3 pos;
        int want;
    };
    // The expected value is an index into the list, not a stalk id. Heights are tested from base
    // -10 to top -4, with the limit lying between 0.35 and 0.4 below and between 0.45 and 0.5
    // above. Halfway between the stalks both are 1.0 away, and the later index wins.
    const Case cases[] = {
        {"beside stalk 1", {0.5f, -8, 0}, 0},
        {"beside stalk 2", {1.5f, -8, 0}, 1},
        {"midway: the later stalk wins the tie", {1.0f, -8, 0}, 1},
        {"1.55 away in plan", {0, -8, 1.55f}, 0},
        {"1.56 away in plan", {-1.56f, -8, 0}, -1},
        {"0.35 below the base", {0, -10.35f, 0.5f}, 0},
        {"0.4 below the base", {0, -10.4f, 0.5f}, -1},
        {"0.45 above the top", {0, -3.55f, 0.5f}, 0},
        {"0.5 above the top", {0, -3.5f, 0.5f}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelp_detail::nearest_climbable_stalk(two, c.pos), c.want) << c.name;
    }
    // With no stalks the answer is -1, the same as when none is in reach, so callers must check
    // before indexing.
    EXPECT_EQ(kelp_detail::nearest_climbable_stalk({}, Vec3{}), -1);
}

}  // namespace
}  // namespace tw::procgen
