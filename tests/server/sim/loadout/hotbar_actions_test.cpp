// The default hotbar, using a cell, and the custom class's action slots.
#include <gtest/gtest.h>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// The rope test also uses this height to work out where the rope's nodes should hang.
constexpr Vec3 kSpotHotbarActions{0.0f, 1.0f, 0.0f};

// Cells that would repeat the main weapon offer a substitute. Cell 2 holds the sidearm; 24 means
// there is none, and a sidearm equal to the main weapon does not count either. Main and side both
// 5 therefore give dagger 3, while a custom dagger with no sidearm gives sword 0.
TEST(DefaultHotbar, CellsAvoidRepeatingTheMainWeapon) {
    struct Case {
        const char* name;
        uint8_t custom;
        uint8_t main;
        uint8_t side;
        int cell;
        uint8_t want;
    };
    for (const Case& c : {Case{"lance main gives halberd", 1, 23, 24, 1, 17},
                          Case{"hook main gives zweihander", 1, 22, 24, 3, 1},
                          Case{"shortbow main gives spear", 1, 13, 24, 4, 16},
                          Case{"custom dagger, no sidearm", 1, 3, 24, 2, 0},
                          Case{"preset, no sidearm", 0, 3, 24, 2, 3},
                          Case{"sidearm equal to main", 1, 5, 5, 2, 3},
                          Case{"own sidearm", 1, 5, 7, 2, 7}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotHotbarActions);
        cf::custom_loadout(s.state) = c.custom;
        cf::weapon(s.state) = c.main;
        cf::secondary_weapon(s.state) = c.side;
        // Runs after the three writes above, because the cells are chosen from them.
        sim->init_default_hotbar(0);
        EXPECT_EQ(s.hotbar[static_cast<size_t>(c.cell)].subtype, c.want);
        EXPECT_EQ(s.hotbar[6].itemDefId, 0xF035);
        EXPECT_EQ(s.hotbar[8].category, 0);
    }
}

// Recovery normally blocks a cell, but a grapple that is out lifts that block. It does not help a
// downed or dead player. A refusal must leave special_action at 0.
TEST(HotbarUse, PhasesAndTheGrapple) {
    struct Case {
        const char* name;
        CombatPhase phase;
        bool grapple_out;
        bool ok;
    };
    for (const Case& c : {Case{"flask in windup", static_cast<CombatPhase>(1), false, true},
                          Case{"recovery refuses", static_cast<CombatPhase>(3), false, false},
                          Case{"recovery with the grapple out", static_cast<CombatPhase>(3), true, true},
                          Case{"downed refuses", CombatPhase::Downed, true, false},
                          Case{"dead refuses", CombatPhase::Shattered, true, false}}) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotHotbarActions);
        s.state.phase = c.phase;
        s.verlet_grapple.phase = c.grapple_out ? 2 : 0;
        EXPECT_EQ(sim->activate_hotbar_slot(0, 6), c.ok);
        EXPECT_EQ(s.special_action, c.ok ? 6 : 0);
    }
    auto sim = make_region();
    place_player(*sim, 0, kSpotHotbarActions);
    // Cells run from 0 to 8, so 9 is refused, and so is a slot index of 96.
    EXPECT_FALSE(sim->activate_hotbar_slot(0, 9));
    EXPECT_FALSE(sim->activate_hotbar_slot(96, 0));
}

// The kite shield is set in the base build, yet what is held depends on the weapon taken up and on
// the arm: the sling turns off-hand 2 into 1, and the sword gets none once bone 4 is missing.
TEST(HotbarUse, OffhandRulesOfTheTakeUp) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotHotbarActions);
    s.base_build.offhand = 2;
    sim->init_default_hotbar(0);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 5));  // the sling
    EXPECT_EQ(cf::weapon(s.state), 15);
    EXPECT_EQ(s.state.offhand, 1) << "a sling takes no kite shield";
    EXPECT_EQ(s.state.ranged_quiver_count, 24);
    // Cell 8 is empty by default, so a sword can be put there without replacing a default item.
    s.hotbar[8] = InventoryItem{1, 0, 0, 1, 0xF001, 0};
    s.state.missing_bones = 1u << 4;
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 8));
    EXPECT_EQ(s.state.offhand, 0) << "a severed shield arm";
    EXPECT_EQ(sf::active_hotbar_index(s.state), 8);
}

// Taking up the hook readies the rope at once. With the player at height 1, the first node lies at
// 2.16 and node 27 at 2.24, and the rope must be at least 0.65 long.
TEST(HotbarUse, TheHookLaysTheRopeIntoTheHands) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotHotbarActions);
    sim->init_default_hotbar(0);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 3));
    EXPECT_EQ(cf::weapon(s.state), 22);
    EXPECT_EQ(s.verlet_grapple.phase, 1);
    EXPECT_EQ(s.state.grapple_whirl_u8, 1);
    EXPECT_GE(s.verlet_grapple.rope_length, 0.65f);
    EXPECT_NEAR(s.verlet_grapple.node_pos[0].y, kSpotHotbarActions.y + 1.16f, 1e-5f);
    EXPECT_NEAR(s.verlet_grapple.node_pos[27].y, kSpotHotbarActions.y + 1.24f, 1e-5f);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 0));
    EXPECT_EQ(s.verlet_grapple.phase, 0) << "another weapon stows the rope";
}

// Stowing the rope must also clear the attachment and the swing angle. Left set, they would keep
// the player swinging on a rope that is no longer out.
TEST(HotbarUse, AnotherWeaponEndsTheSwingOnTheOwnRope) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotHotbarActions);
    sim->init_default_hotbar(0);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 3));
    s.verlet_grapple.phase = 4;  // hooked and swinging
    // The value only has to be nonzero, since 0 means attached to nothing.
    s.state.attached_rope_id = 9000;
    cf::rope_swing_angle(s.state) = 0.6f;
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 0));
    EXPECT_EQ(s.state.attached_rope_id, 0);
    EXPECT_EQ(cf::rope_swing_angle(s.state), 0.0f) << "a stowed rope holds nobody swinging";
}

// A class action replaces the plain cell of the same index. Kind 0 falls through to that cell,
// kind 1 takes up a class weapon, kind 3 runs a command chosen by paramA, and an unknown kind is
// refused.
TEST(ClassActions, KindZeroIsThePlainCellAndCommandsAct) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotHotbarActions);
    CustomClassConfig c;
    c.enabled = 1;
    c.build.has_build = 1;
    c.build.mainWeapon = 17;
    c.actions[0].kind = 1;                        // the class's main weapon
    c.actions[2].kind = 3;
    c.actions[2].paramA = 21;                     // 21 mod 20: element 1
    c.actions[3].kind = 3;
    c.actions[3].paramA = 10;                     // fire arrows need bit 7 of the spares
    c.actions[4].kind = 9;                        // no such kind
    s.custom_classes = {c};
    // The active class counts from one, so 1 selects the only entry in the list.
    s.custom_class_active = 1;
    sim->init_default_hotbar(0);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 0));
    EXPECT_EQ(cf::weapon(s.state), 17);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 6)) << "kind 0: the plain flask cell";
    EXPECT_EQ(s.special_action, 6);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 2));
    EXPECT_EQ(cf::element(s.state), 1);
    // The element must reach the base build too, not just the live state.
    EXPECT_EQ(cf::element(s.base_build), 1);
    EXPECT_FALSE(sim->activate_hotbar_slot(0, 3));
    // 0x80 is bit 7 alone. With it set, the fire arrow command that was refused a moment ago
    // succeeds.
    s.state.ranged_spare_bundles = 0x80;
    EXPECT_TRUE(sim->activate_hotbar_slot(0, 3));
    EXPECT_EQ(s.state.ranged_ammo_kind, 3);
    EXPECT_FALSE(sim->activate_hotbar_slot(0, 4));
    s.hotbar_custom = 1;
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 0)) << "an edited hotbar ignores the class";
    EXPECT_EQ(cf::weapon(s.state), s.hotbar[0].subtype);
    EXPECT_TRUE(sim->activate_player_hotbar_slot(s.state.player_id, 6));
    EXPECT_FALSE(sim->activate_player_hotbar_slot(s.state.player_id + 1, 6));
}

// The plane steps through 0, 1 and 2 and then starts again, so from 2 two uses give 0 and then 1.
// The choice is also held for 3 s.
TEST(ClassActions, PlaneCommandCyclesThePlaneAndHoldsIt) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, kSpotHotbarActions);
    CustomClassConfig c;
    c.enabled = 1;
    c.actions[1].kind = 3;
    c.actions[1].paramA = 11;
    s.custom_classes = {c};
    s.custom_class_active = 1;
    sim->init_default_hotbar(0);
    s.state.sling_plane = 2;
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 1));
    EXPECT_EQ(s.state.sling_plane, 0) << "2 wraps to 0";
    EXPECT_FLOAT_EQ(s.sling_runtime.plane_hold_s, 3.0f);
    ASSERT_TRUE(sim->activate_hotbar_slot(0, 1));
    EXPECT_EQ(s.state.sling_plane, 1);
}

}  // namespace
}  // namespace tw
