// Which floor props a thrall is built from, and what it still lacks.
#include "shared/martial/thrall_assembly.h"

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "shared/character/weapons.h"

namespace tw::martial {
namespace {

// A floor prop in the candidates' order: kind and the byte its kind reads.
struct Floor { uint8_t kind; uint8_t value = 12; };

// A limb bone with id and order zero, for calls where only the pointer and the count matter.
FloorPropCandidate limb(uint8_t bone) { return {0, 0, bone, 0, 0, 0}; }

// Turns short prop notes into candidates. Ids run from 100 and order from 0 by position, so a test
// can tell from an id which entry was taken.
std::vector<FloorPropCandidate> floor_of(std::initializer_list<Floor> props) {
    std::vector<FloorPropCandidate> out;
    for (const Floor& f : props) {
        FloorPropCandidate c;
        c.prop_id = static_cast<uint32_t>(out.size()) + 100;
        c.prop_kind = f.kind;
        // The kind decides where the value goes: kind 0 names a bone, kinds 3, 14 and 15 an
        // off-hand, and the rest land in weapon. A skull or rib thus carries 12 there, which must
        // not arm the thrall.
        if (f.kind == 0) c.bone = f.value;
        if (f.kind == 3 || f.kind == 14 || f.kind == 15) c.offhand = f.value;
        if (f.kind != 0 && f.kind != 3 && f.kind != 14 && f.kind != 15) c.weapon = f.value;
        c.order = static_cast<uint32_t>(out.size());
        out.push_back(c);
    }
    return out;
}

constexpr Floor kSkull{1};
constexpr Floor kJaw{2};
constexpr Floor kRib{7};
Floor bone(uint8_t b) { return Floor{0, b}; }
// The value 12 lies outside the limb bones 4 to 11, so this bone belongs to no pair and can fill
// whichever group is still open.
Floor spare() { return Floor{0, 12}; }

// Mask bit n stands for bone n, so 0x30 is the pair 4 and 5, 0x300 is 8 and 9, and 0xC00 is 10 and
// 11. Health starts at 88 and each marked limb pair takes 12: one gives 76, two give 64. The jaw
// bit, 8, is set when there is a skull without a jaw and costs no health, which is why 0x38 still
// means 76.
TEST(ThrallAssembly, TableOfFloors) {
    struct Case {
        const char* name;
        std::vector<FloorPropCandidate> floor;
        uint8_t assembled; uint16_t mask; uint8_t weapon; uint8_t offhand; float hp; int used;
    };
    const Floor shield{3, 2};
    const Floor sword{4, kWeaponArmingSword};
    const Floor zweihander{5, kWeaponZweihander};
    // One bone from each pair is enough for a whole body.
    const Floor limbs[] = {bone(4), bone(6), bone(8), bone(10)};
    // Spares go to the legs before the shield arm: with bone 6 and two spares, both legs stand and
    // 0x30 is still marked. At most four spares are taken, even when nothing needs them, so four
    // limbs and five spares use 8 props. The used count also includes a shield that is not
    // carried: four limbs, a two-handed weapon and a shield make 6, although the off-hand stays 0.
    const Case cases[] = {
        {"empty floor: conjured defaults", {}, 0, 0, 0, 1, 85.0f, 0},
        {"a weapon and a shield are no bones", floor_of({sword, shield}), 0, 0, 0, 1, 85.0f, 0},
        {"skull alone lacks the shield arm and jaw", floor_of({kSkull}), 1, 0x38, kWeaponOssuaryDagger, 0, 76.0f, 1},
        {"sword arm, skull and two spares stand on both legs",
         floor_of({bone(6), kSkull, spare(), spare()}), 1, 0x38, kWeaponOssuaryDagger, 0, 76.0f, 4},
        {"whole body with skull and jaw",
         floor_of({limbs[0], limbs[1], limbs[2], limbs[3], kSkull, kJaw}), 1, 0, kWeaponOssuaryDagger, 0, 88.0f, 6},
        {"whole body takes a sword and a shield",
         floor_of({limbs[0], limbs[1], limbs[2], limbs[3], sword, shield}), 1, 0, kWeaponArmingSword, 2, 88.0f, 6},
        {"a two-handed weapon leaves the shield",
         floor_of({limbs[0], limbs[1], limbs[2], limbs[3], zweihander, shield}), 1, 0, kWeaponZweihander, 0, 88.0f, 6},
        {"a one-armed thrall leaves the shield", floor_of({bone(6), bone(8), bone(10), sword, shield}), 1, 0x30,
         kWeaponArmingSword, 0, 76.0f, 5},
        {"leg A missing", floor_of({bone(4), bone(6), bone(11)}), 1, 0x300, kWeaponOssuaryDagger, 0, 76.0f, 3},
        {"leg B missing", floor_of({bone(5), bone(7), bone(9)}), 1, 0xC00, kWeaponOssuaryDagger, 0, 76.0f, 3},
        {"both legs missing: neither marked", floor_of({bone(4), bone(6)}), 1, 0, kWeaponOssuaryDagger, 0, 88.0f, 2},
        {"one leg only: both arm groups and leg B", floor_of({bone(8)}), 1, 0x30 | 0xC00, kWeaponOssuaryDagger, 0,
         64.0f, 1},
        {"a second bone of a filled pair is a spare",
         floor_of({bone(6), bone(7)}), 1, 0x30 | 0xC00, kWeaponOssuaryDagger, 0, 64.0f, 2},
        {"four spares fill every group; the fifth stays",
         floor_of({spare(), spare(), spare(), spare(), spare()}), 1, 0, kWeaponOssuaryDagger, 0, 88.0f, 4},
        {"bones past four spares stay on the floor", floor_of({bone(4), bone(6), bone(8), bone(10), spare(), spare(),
                                                        spare(), spare(), spare()}),
         1, 0, kWeaponOssuaryDagger, 0, 88.0f, 8},
        {"second skull, jaw and weapon stay", floor_of({kSkull, kSkull, kJaw, kJaw, sword, zweihander}), 1, 0x30,
         kWeaponArmingSword, 0, 76.0f, 3},
        {"an off-hand of kind 0 counts as 1", floor_of({limbs[0], limbs[1], limbs[2], limbs[3], Floor{15, 0}}), 1, 0,
         kWeaponOssuaryDagger, 1, 88.0f, 5},
        {"other props are skipped", floor_of({Floor{19}, Floor{27}, Floor{40}, kSkull}), 1, 0x38,
         kWeaponOssuaryDagger, 0, 76.0f, 1},
    };
    for (const Case& c : cases) {
        const ThrallAssembly a = assemble_thrall_from_floor_props(c.floor.data(), static_cast<int>(c.floor.size()));
        EXPECT_EQ(a.ok, c.assembled) << c.name;
        EXPECT_EQ(a.missing_mask, c.mask) << c.name;
        EXPECT_EQ(a.weapon, c.weapon) << c.name;
        EXPECT_EQ(a.offhand, c.offhand) << c.name;
        EXPECT_FLOAT_EQ(a.health, c.hp) << c.name;
        EXPECT_EQ(a.prop_count, static_cast<uint32_t>(c.used)) << c.name;
        // Entries past the count must hold the marker, so a reader of the whole array never meets
        // a stale id.
        for (uint32_t i = a.prop_count; i < kThrallMaxProps; ++i) EXPECT_EQ(a.props[i], kNoThrallProp) << c.name;
    }
}

TEST(ThrallAssembly, TakesPropsInTheOrderGivenAndAtMostFourteen) {
    // Ribcages are all taken, so only the cap stops them.
    std::vector<FloorPropCandidate> ribs = floor_of({kRib, kRib, kRib, kRib, kRib, kRib, kRib, kRib, kRib, kRib,
                                                     kRib, kRib, kRib, kRib, kRib, kRib, kRib, kRib});
    // Eighteen ribs go in, and the last four must stay behind.
    ThrallAssembly a = assemble_thrall_from_floor_props(ribs.data(), static_cast<int>(ribs.size()));
    ASSERT_EQ(a.prop_count, static_cast<uint32_t>(kThrallMaxProps));
    // Ids 100 to 113 in sequence show that the list is filled in candidate order with no gaps.
    for (int i = 0; i < kThrallMaxProps; ++i) EXPECT_EQ(a.props[i], static_cast<uint32_t>(100 + i));

    // The first skull in the order is the one used.
    std::vector<FloorPropCandidate> two = floor_of({kSkull, kSkull});
    // Both skulls are alike except for their ids, so 100 rather than 101 shows which one was used.
    a = assemble_thrall_from_floor_props(two.data(), 2);
    ASSERT_EQ(a.prop_count, 1u);
    EXPECT_EQ(a.props[0], 100u);

    // A weapon found after the cap is not taken.
    std::vector<FloorPropCandidate> late = ribs;
    // The sword stands behind eighteen ribs, so the list is full before it is reached. The thrall
    // then keeps the default dagger, which shows that a weapon is not wielded unless its prop was
    // also recorded.
    late.push_back(FloorPropCandidate{7, 4, 12, kWeaponArmingSword, 0, 99});
    a = assemble_thrall_from_floor_props(late.data(), static_cast<int>(late.size()));
    EXPECT_EQ(a.weapon, kWeaponOssuaryDagger);
}

// A valid pointer with a count of zero or below, and a null pointer with a positive count, must
// both end as a failed assembly before any candidate is read.
TEST(ThrallAssembly, NoCandidatesOrANegativeCount) {
    const FloorPropCandidate one = limb(6);
    for (int n : {0, -3}) {
        const ThrallAssembly a = assemble_thrall_from_floor_props(&one, n);
        EXPECT_EQ(a.ok, 0);
        EXPECT_EQ(a.prop_count, 0u);
    }
    EXPECT_EQ(assemble_thrall_from_floor_props(nullptr, 4).ok, 0);
}

}  // namespace
}  // namespace tw::martial
