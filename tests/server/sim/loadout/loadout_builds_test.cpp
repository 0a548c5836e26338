// Saved builds written into a combatant, the backend's authoritative build
// and its deferral, saved builds put on, and the pre-merchant copy.
#include <gtest/gtest.h>

#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// Neither a fighting ground nor a sanctuary of the hub: builds may go on here.
constexpr Vec3 kHubMiddleLoadoutBuilds{0.0f, 1.0f, 0.0f};

// A definition of 0 means the slot names none, so the weapon byte alone decides. Fields not set
// here keep their SavedBuildConfig defaults, and a test that cares about off-hand, belt or armour
// fills them in itself.
SavedBuildConfig build_with(uint8_t main, uint16_t main_def = 0) {
    SavedBuildConfig b;
    b.has_build = 1;
    b.mainWeapon = main;
    b.slotItemDefIds[0] = main_def;
    return b;
}

// Every row uses loadout 2, whose default weapon is also 2, so a wanted 2 means the fallback was
// taken. The definition is weighed before the weapon byte: 5 with 0xF060 becomes 17.
TEST(SavedBuild, MainWeaponFallsBackToTheLoadoutDefault) {
    struct Case {
        const char* name;
        uint8_t main;
        uint16_t def;
        uint8_t want;
    };
    // A built-in definition is a range start plus the weapon number: 0xF001 + 6 = 0xF007 gives 6
    // and 0xF036 + 20 = 0xF04A gives 20. 0xF036 + 6 = 0xF03C belongs to neither range, so the
    // saved 7 stands. The club's definition yields the default 2 rather than the saved 0.
    for (const Case& c : {
             Case{"plain weapon", 5, 0, 5},
             Case{"the club is never built", 21, 0, 2},
             Case{"24 means default", 24, 0, 2},
             Case{"past 24 means default", 200, 0, 2},
             Case{"23 is a weapon", 23, 0, 23},
             Case{"halberd definition wins", 5, 0xF060, 17},
             Case{"boarding-axe definition", 24, 0xF05E, 18},
             Case{"low built-in range", 0, 0xF001 + 6, 6},
             Case{"high built-in range", 0, 0xF036 + 20, 20},
             Case{"club definition falls back", 0, 0xF036 + 21, 2},
             Case{"foreign definition ignored", 7, 0x1234, 7},
             Case{"gap between the ranges ignored", 7, 0xF036 + 6, 7},
         }) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        apply_saved_build_to_state(st, 2, build_with(c.main, c.def));
        EXPECT_EQ(cf::weapon(st), c.want);
        // The flag is set even in the rows where the weapon fell back to the default.
        EXPECT_EQ(cf::custom_loadout(st), 1);
    }
}

// The table covers the off-hand, which depends on the main weapon as well as on its own range. The
// second half feeds out-of-range numbers to the other fields at once.
TEST(SavedBuild, OffhandElementSidearmAndArmourAreBroughtIntoRange) {
    struct Case {
        const char* name;
        uint8_t main;
        uint8_t off;
        uint16_t off_def;
        uint8_t want_off;
    };
    for (const Case& c : {
             Case{"two-handed drops the shield", 1, 2, 0, 0},
             Case{"sling refuses the kite shield", 15, 2, 0, 0},
             Case{"sling keeps a buckler", 15, 1, 0, 1},
             Case{"off-hand above 4 is none", 0, 9, 0, 0},
             Case{"definition supplies a missing off-hand", 0, 0, 0xF00C, 3},
             Case{"second buckler definition", 0, 0, 0xF064, 1},
             Case{"own off-hand beats the definition", 0, 4, 0xF00A, 4},
         }) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        SavedBuildConfig b = build_with(c.main);
        b.offhand = c.off;
        // Definition slots follow the hands: 0 is the main weapon, 1 the off-hand and 2 the
        // sidearm. The off-hand definition fills in for a saved 0 but does not replace a saved 4,
        // unlike the main weapon's, which wins.
        b.slotItemDefIds[1] = c.off_def;
        apply_saved_build_to_state(st, 0, b);
        EXPECT_EQ(st.offhand, c.want_off);
    }
    CombatantState st;
    SavedBuildConfig b = build_with(0);
    // Each field has its own way back into range: element 7 becomes 2, sidearm 30 becomes none,
    // and armour 9 becomes bare. Armour 3 is valid and must come through unchanged.
    b.spellElement = 7;
    b.beltSidearm = 30;
    b.boneArmor[2] = 9;
    b.boneArmor[4] = 3;
    apply_saved_build_to_state(st, 9, b);
    EXPECT_EQ(st.loadout, 1) << "a loadout above 4 reads as 1";
    EXPECT_EQ(cf::element(st), 2);
    EXPECT_EQ(cf::secondary_weapon(st), kNoSidearm);
    EXPECT_EQ(st.bone_armor[2], 0);
    EXPECT_EQ(st.bone_armor[4], 3);
    // One bit for each armour index, so only index 4 is set (16). The refused piece at index 2
    // must not leave its bit behind.
    EXPECT_EQ(st.worn_armor, 1u << 4);
    // beltSidearm is still 30 here, so the 4 can only come from 0xF001 + 4 = 0xF005.
    b.slotItemDefIds[2] = 0xF001 + 4;
    apply_saved_build_to_state(st, 1, b);
    EXPECT_EQ(cf::secondary_weapon(st), 4) << "a sidearm definition wins";
}

TEST(SavedBuild, RangedCountsFollowTheWeapon) {
    for (const auto& [w, quiver, spare] : {std::tuple{13, 16, 16}, std::tuple{14, 16, 16}, std::tuple{15, 24, 3},
                                            std::tuple{0, 0, 0}}) {
        CombatantState st;
        // A leftover count that matches no row. It proves that the quiver is written for every
        // weapon, and cleared to 0 for one that shoots nothing.
        st.ranged_quiver_count = 9;
        apply_saved_build_to_state(st, 1, build_with(static_cast<uint8_t>(w)));
        EXPECT_EQ(st.ranged_quiver_count, quiver) << w;
        EXPECT_EQ(st.ranged_spare_bundles, spare) << w;
    }
}

struct AuthoritativeFixture : ::testing::Test {
    std::unique_ptr<ArenaSim> sim;
    // Points into the region owned by sim, so it dangles once sim is replaced. SetUp refreshes it
    // together with pid.
    ArenaSim::CombatantSlot* s = nullptr;
    uint64_t pid = 0;
    // A fresh region each time, so a table of cases can start over.
    void SetUp() override {
        sim = make_region();
        s = &place_player(*sim, 3, kHubMiddleLoadoutBuilds);
        pid = s->state.player_id;
        // Taken after placing and for the same slot 3, so base_build starts out as the outfit the
        // player stands in.
        sim->save_slot_base_build(3);
    }
};

// Full health is 100 and the tolerance includes its edge: 99.5 is exactly half a point short and
// passes, 99.4 does not.
TEST_F(AuthoritativeFixture, HealthWithinHalfAPointIsApplied) {
    struct Case {
        float hp;
        bool applied;
    };
    for (const Case& c : {Case{100.0f, true}, Case{99.6f, true}, Case{99.5f, true}, Case{99.4f, false}}) {
        SCOPED_TRACE(c.hp);
        // Run by hand for each row, because an applied build sets authoritative_build_applied and
        // would colour the next row.
        SetUp();
        s->state.hp = c.hp;
        // A null build is accepted: the loadout number alone is enough for the call to succeed.
        EXPECT_EQ(sim->apply_authoritative_build(pid, 2, nullptr), c.applied);
        EXPECT_EQ(s->authoritative_build_applied, c.applied ? 1 : 0);
        if (!c.applied) { EXPECT_TRUE(sim->can_defer_authoritative_build(pid)) << "wounded only: retried later"; }
    }
}

// Unlike a wound, these marks make both calls return false, so the build is given up and not kept
// for a later try.
TEST_F(AuthoritativeFixture, RecordsOnTheCombatantDropTheBuild) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*set)(ArenaSim::CombatantSlot&);
    };
    for (const Case& c : {
             Case{"severed part", [](ArenaSim::CombatantSlot& x) { x.state.missing_bones = 1u << 5; }},
             Case{"a kill", [](ArenaSim::CombatantSlot& x) { sf::kills(x.state) = 1; }},
             Case{"a death", [](ArenaSim::CombatantSlot& x) { sf::deaths(x.state) = 1; }},
             Case{"changed build", [](ArenaSim::CombatantSlot& x) { x.build_modified = 1; }},
         }) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.set(*s);
        EXPECT_FALSE(sim->apply_authoritative_build(pid, 2, nullptr));
        EXPECT_FALSE(sim->can_defer_authoritative_build(pid));
    }
}

// One obstacle is raised and lifted at a time on the same combatant. The last call succeeds, which
// shows that the earlier refusals left nothing behind.
TEST_F(AuthoritativeFixture, PlaceAndPhaseDeferTheBuild) {
    s->state.phase = static_cast<CombatPhase>(sf::kPhaseWindup);
    EXPECT_FALSE(sim->apply_authoritative_build(pid, 2, nullptr));
    EXPECT_TRUE(sim->can_defer_authoritative_build(pid));
    // Lifted before the move, so that the next refusal can only come from the place.
    s->state.phase = CombatPhase::Ready;
    s->state.pos = Vec3{-20.0f, 60.0f, -70.0f};  // the hub's fighting grounds
    EXPECT_FALSE(sim->apply_authoritative_build(pid, 2, nullptr));
    EXPECT_TRUE(sim->can_defer_authoritative_build(pid));
    // One point of wear on a single piece is enough to refuse the build: 99 fails and 100 passes.
    s->state.armor_condition[4] = 99;
    s->state.pos = kHubMiddleLoadoutBuilds;
    EXPECT_FALSE(sim->apply_authoritative_build(pid, 2, nullptr));
    s->state.armor_condition[4] = 100;
    SavedBuildConfig b = build_with(17);
    EXPECT_TRUE(sim->apply_authoritative_build(pid, 3, &b));
    EXPECT_EQ(cf::weapon(s->state), 17);
    EXPECT_EQ(s->wears_owned_gear, 1);
    // The build goes into the base build as well as the live state, so both must show weapon 17.
    EXPECT_EQ(cf::weapon(s->base_build), 17);
    EXPECT_EQ(sf::first_rise_stage(s->state), 5);
}

TEST_F(AuthoritativeFixture, AnAbsentPlayerIsRefused) {
    // The region holds one player, so pid + 1 belongs to nobody, and all three queries answer
    // false.
    EXPECT_FALSE(sim->apply_authoritative_build(pid + 1, 2, nullptr));
    EXPECT_FALSE(sim->can_defer_authoritative_build(pid + 1));
    EXPECT_FALSE(sim->player_has_modified_build(pid + 1));
    // The id is valid this time and only the bot flag stands in the way. It comes last because the
    // flag is not cleared again.
    cf::status_flags(s->state) |= cf::kStatusBot;
    EXPECT_FALSE(sim->apply_authoritative_build(pid, 2, nullptr)) << "an AI slot is nobody's build";
}

TEST_F(AuthoritativeFixture, KeepConditionKeepsAKnockedOffHelmetOff) {
    // Broken slot 0 covers armour indices 2 and 3, which is why both stay bare below and why the
    // worn_armor mask is 0xC (bits 2 and 3).
    s->broken_armor_slots = 1u << 0;  // head
    s->state.hp = 40.0f;
    s->state.missing_bones = 1u << 4;
    SavedBuildConfig b = build_with(0);
    b.offhand = 1;
    // The same piece everywhere, so a 0 afterwards can only come from the broken slot. Index 1
    // shows that the rest still goes on.
    for (uint8_t& a : b.boneArmor) a = 2;
    ASSERT_TRUE(sim->apply_player_saved_build(pid, b, true));
    EXPECT_EQ(s->state.bone_armor[2], 0);
    EXPECT_EQ(s->state.bone_armor[3], 0);
    EXPECT_EQ(s->state.worn_armor & 0xCu, 0u);
    EXPECT_EQ(s->state.bone_armor[1], 2);
    EXPECT_FLOAT_EQ(s->state.hp, 40.0f);
    EXPECT_EQ(s->state.offhand, 0) << "a severed shield arm holds nothing";
    // This mark makes apply_authoritative_build refuse from now on, so a late backend build cannot
    // overwrite what the player chose.
    EXPECT_EQ(s->build_modified, 1);
    ASSERT_TRUE(sim->apply_player_saved_build(pid, b, false));
    EXPECT_EQ(s->state.bone_armor[2], 2) << "a fresh put-on heals and clears the broken slots";
    EXPECT_FLOAT_EQ(s->state.hp, 100.0f);
    EXPECT_EQ(s->state.missing_bones, 0);
}

TEST_F(AuthoritativeFixture, SavedBuildsKeepTheArrowsOfTheBowLaidAside) {
    SavedBuildConfig bow = build_with(kWeaponSkirmishShortbow);
    SavedBuildConfig sword = build_with(kWeaponArmingSword);
    ASSERT_TRUE(sim->apply_player_saved_build(pid, bow, false));
    // None of these three numbers is what a fresh bow would get, so finding them again after the
    // sword proves they were kept outside the live state, whose quiver reads 0 meanwhile.
    s->state.ranged_quiver_count = 5;  // shot down from 16, spares drawn from
    s->state.ranged_spare_bundles = 7;
    s->state.ranged_ammo_kind = 2;
    ASSERT_TRUE(sim->apply_player_saved_build(pid, sword, false));
    EXPECT_EQ(s->state.ranged_quiver_count, 0) << "a sword shows no quiver";
    ASSERT_TRUE(sim->apply_player_saved_build(pid, bow, false));
    EXPECT_EQ(s->state.ranged_quiver_count, 5) << "the arrows left in the quiver come back with the bow";
    EXPECT_EQ(s->state.ranged_spare_bundles, 7);
    EXPECT_EQ(s->state.ranged_ammo_kind, 2);
}

TEST_F(AuthoritativeFixture, PreMerchantCopyOfAPresetGivesTheDefaultsBack) {
    apply_preset_to_state(s->state, 4, true);
    // SetUp saved the base build before the preset was put on, so it is saved again to match.
    sim->save_slot_base_build(3);
    // Must come before the edits below, since the restore gives back what was worn at this moment:
    // preset 4 with weapon 5, off-hand 4 and no armour at index 1.
    sim->take_pre_merchant_copy(3);
    cf::weapon(s->state) = 17;
    cf::custom_loadout(s->state) = 1;
    s->state.bone_armor[1] = 4;
    EXPECT_TRUE(sim->player_has_merchant_test_gear(pid));
    ASSERT_TRUE(sim->restore_player_from_pre_merchant(pid));
    EXPECT_EQ(cf::weapon(s->state), 5);
    EXPECT_EQ(s->state.offhand, 4);
    EXPECT_EQ(cf::custom_loadout(s->state), 0);
    EXPECT_EQ(s->state.bone_armor[1], 0);
    EXPECT_FALSE(sim->player_has_merchant_test_gear(pid));
    // The copy is spent by the first restore, so a second one has nothing to give back.
    EXPECT_FALSE(sim->restore_player_from_pre_merchant(pid));
}

// Test gear taken off over a bow build that has no saved arrows: the bow gets
// a fresh quiver, and the loose arrows gathered before are added as to any
// bow taken up.
TEST_F(AuthoritativeFixture, TestGearOffGivesABowItsFreshQuiverAndTheLooseArrows) {
    ASSERT_TRUE(sim->apply_player_saved_build(pid, build_with(kWeaponHeavyYewWarbow), false));
    s->ranged_inventory = martial::RangedFamilyInventory{};
    s->ranged_inventory.loose_arrows = 20;
    sim->take_pre_merchant_copy(3);
    s->pre_merchant_ranged_inventory.bow_valid = 0;  // no bow family laid aside
    // The copy carries its own inventory, so the arrows are set there as well as on the slot.
    s->pre_merchant_ranged_inventory.loose_arrows = 20;
    cf::weapon(s->state) = kWeaponArmingSword;  // the test gear
    ASSERT_TRUE(sim->restore_player_from_pre_merchant(pid));
    EXPECT_EQ(cf::weapon(s->state), kWeaponHeavyYewWarbow);
    EXPECT_EQ(s->state.ranged_quiver_count, 16);
    // 16 fresh spares plus the 20 loose arrows make 36. The loose count then drops to 0, so the
    // arrows are not counted twice.
    EXPECT_EQ(s->state.ranged_spare_bundles, 36);
    EXPECT_EQ(s->ranged_inventory.loose_arrows, 0);
}

// Either sack_class_eligible or wears_owned_gear is enough, but a pre-merchant copy overrules
// them. Each flag is reset before the next is tried, so that it is tested alone.
TEST_F(AuthoritativeFixture, GearValueNeedsOwnGearAndNoTestGear) {
    EXPECT_FALSE(sim->player_gear_value_eligible(pid));
    s->sack_class_eligible = 1;
    EXPECT_TRUE(sim->player_gear_value_eligible(pid));
    s->has_pre_merchant_build = 1;
    EXPECT_FALSE(sim->player_gear_value_eligible(pid)) << "test gear is never worth anything";
    s->has_pre_merchant_build = 0;
    s->sack_class_eligible = 0;
    s->wears_owned_gear = 1;
    EXPECT_TRUE(sim->player_gear_value_eligible(pid));
}

}  // namespace
}  // namespace tw
