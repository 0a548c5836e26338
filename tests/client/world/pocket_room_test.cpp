/*
 * Pins the pocket room's layout hash to its word size, rounding and hashed fields, and checks that
 * taking over a snapshot's toys carries swing state across by toy id.
 */
#include "client/world/pocket_room.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(PocketRoom, LayoutHashFeedsEightByteWordsInHundredths) {
    // An empty room hashes its zero count: FNV-1a over eight zero bytes.
    uint64_t h = 0xcbf29ce484222325ull;
    // Xor with a zero byte changes nothing, so each FNV-1a step comes down to its multiplication.
    for (int i = 0; i < 8; ++i) h *= 0x100000001b3ull;
    EXPECT_EQ(compute_pocket_layout_hash({}), h);
    const auto at = [](float x) {
        const PlacedPocketToy t{3, PocketToyKind::SpareHelmBed, 4, {x, 0.0f, 1.7f}, 0.0f};
        return compute_pocket_layout_hash(std::span<const PlacedPocketToy>(&t, 1));
    };
    // 100.4 and 100.49 both round to 100, while 100.6 rounds to 101.
    EXPECT_EQ(at(1.004f), at(1.0049f));
    EXPECT_NE(at(1.004f), at(1.006f));
    // In float, -1.005f times 100 comes to exactly -100.5 and rounds to -101; a double product
    // would stop just short of the half and give -100.
    EXPECT_EQ(at(-1.005f), at(-1.01f)) << "halves round away from zero";
    PlacedPocketToy a{3, PocketToyKind::SpareHelmBed, 4, {1, 0, 1}, 0.0f}, b = a, c = a, d = a;
    b.yaw = 2.0f;
    c.slot_index = 5;
    d.toy_id = 4;
    const auto one = [](const PlacedPocketToy& t) { return compute_pocket_layout_hash(std::span<const PlacedPocketToy>(&t, 1)); };
    EXPECT_EQ(one(a), one(b)) << "the yaw is not hashed";
    EXPECT_NE(one(a), one(c));
    EXPECT_NE(one(a), one(d));
}

TEST(PocketRoom, SnapshotToysKeepTheSwingsOfToysThatStay) {
    // Toy 1 stays but moves from index 0 to 1, toy 2 goes and toy 5 is new, so swings matched by
    // index would fail here.
    std::vector<PlacedPocketToy> toys = {{1, PocketToyKind{0}, 0, {}, 0}, {2, PocketToyKind{1}, 1, {}, 0}};
    std::vector<PocketToyJiggleState> jig = {{1, 0.3f, 1.0f, 0.5f, 2.0f, 4}, {2, 0.1f, 0, 0, 0, 1}};
    const std::vector<PlacedPocketToy> snap = {{5, PocketToyKind{2}, 0, {}, 0}, {1, PocketToyKind{0}, 3, {}, 0}};
    apply_authoritative_pocket_toys(snap, toys, jig);
    ASSERT_EQ(toys.size(), 2u);
    EXPECT_EQ(toys[1].slot_index, 3);
    ASSERT_EQ(jig.size(), 2u);
    EXPECT_EQ(jig[0].toy_id, 5u);
    EXPECT_EQ(jig[0].tap_count, 0u) << "a new toy starts still";
    EXPECT_EQ(jig[1].toy_id, 1u);
    EXPECT_EQ(jig[1].angle, 0.3f);
    EXPECT_EQ(jig[1].tap_count, 4u);
    apply_authoritative_pocket_toys({}, toys, jig);
    EXPECT_TRUE(toys.empty() && jig.empty());
    PocketToyKind k{};
    EXPECT_TRUE(parse_pocket_toy_kind("leviathan_ambergris_hammock", k));
    EXPECT_EQ(k, PocketToyKind::LeviathanAmbergrisHammock);
    EXPECT_FALSE(parse_pocket_toy_kind("Spare_helm_bed", k));
    // A kind as high as 200 still gets a spec with a slug.
    EXPECT_STREQ(pocket_toy_spec(PocketToyKind{200}).slug, "wall_perch_steps");
}

}  // namespace
}  // namespace tw
