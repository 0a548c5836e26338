// The centre of the screen: the callout wheels' toggles, pointing and picks;
// the reticle by combat phase; the bow and sling ammunition line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/input/keymap.h"
#include "client/hud/hud_centre.h"

namespace tw::hud {
namespace {

TEST(CalloutWheels, KeysOpenOneWheelAtATimeOnlyWhileWelcomedWithTheTomeClosed) {
    struct Case {
        bool crew, ship;
        CalloutWheel key;
        bool welcomed, tome;
        bool changed, crew_after, ship_after;
    };
    const Case cases[] = {
        {false, false, CalloutWheel::CrewOrders, true, false, true, true, false},
        {false, true, CalloutWheel::CrewOrders, true, false, true, true, false},   // the other closes
        {true, false, CalloutWheel::ShipCalls, true, false, true, false, true},
        {true, false, CalloutWheel::CrewOrders, true, false, true, false, false},  // the same key closes it
        {false, false, CalloutWheel::ShipCalls, false, false, false, false, false},  // not welcomed
        {false, false, CalloutWheel::CrewOrders, true, true, false, false, false},   // the tome is open
        {true, false, CalloutWheel::None, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        bool crew = c.crew, ship = c.ship;
        EXPECT_EQ(toggle_callout_wheel(crew, ship, c.key, c.welcomed, c.tome), c.changed);
        EXPECT_EQ(crew, c.crew_after);
        EXPECT_EQ(ship, c.ship_after);
    }
    // Both flags set: the crew order wheel is the one shown.
    EXPECT_EQ(open_wheel(true, true), CalloutWheel::CrewOrders);
    EXPECT_EQ(open_wheel(false, true), CalloutWheel::ShipCalls);
    EXPECT_EQ(open_wheel(false, false), CalloutWheel::None);
}

TEST(CalloutWheels, ThePointerPicksTheItemNearestInAngle) {
    struct Case {
        CalloutWheel w;
        float dx, dy;
        int item;
    };
    const Case cases[] = {
        {CalloutWheel::CrewOrders, 0, -60, 0},     // up: Follow Me
        {CalloutWheel::CrewOrders, 60, 10, 1},     // right: Hold Choke
        {CalloutWheel::CrewOrders, 5, 80, 2},      // down: Focus Target
        {CalloutWheel::CrewOrders, -70, -30, 3},   // left of the diagonal: Mend
        {CalloutWheel::CrewOrders, 23, 0, -1},     // inside the dead zone
        {CalloutWheel::CrewOrders, NAN, 50, -1},
        {CalloutWheel::ShipCalls, 100, -40, 1},    // Boarders Port!
        {CalloutWheel::ShipCalls, 100, 40, 2},     // Boarders Starboard!
        {CalloutWheel::ShipCalls, -100, -40, 5},   // Jaw-Rattle Taunt!
        {CalloutWheel::ShipCalls, -30, -100, 0},   // nearer up than upper left: Help!
        {CalloutWheel::None, 0, -60, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(wheel_item_at(c.w, c.dx, c.dy), c.item) << c.dx << "," << c.dy;
}

TEST(CalloutWheels, PicksSendCalloutsOrEmotesAndThePointerStaysNearTheRing) {
    // The crew order wheel sends the tactical callouts 1-4, the ship call wheel the rattle emotes 1-6.
    EXPECT_EQ(wheel_pick(CalloutWheel::CrewOrders, 2).callout, 3);
    EXPECT_EQ(wheel_pick(CalloutWheel::CrewOrders, 2).rattle_emote, 0);
    EXPECT_EQ(wheel_pick(CalloutWheel::ShipCalls, 5).rattle_emote, 6);
    EXPECT_EQ(wheel_pick(CalloutWheel::ShipCalls, 5).callout, 0);
    for (int bad : {-1, 4}) {
        const WheelPick p = wheel_pick(CalloutWheel::CrewOrders, bad);
        EXPECT_EQ(p.callout + p.rattle_emote, 0) << bad;
    }
    EXPECT_EQ(wheel_pick(CalloutWheel::ShipCalls, 6).rattle_emote, 0);
    EXPECT_EQ(wheel_items(CalloutWheel::CrewOrders).size(), 4u);
    EXPECT_EQ(std::string(wheel_items(CalloutWheel::ShipCalls)[3].label), "[4] Hold the Bridge!");
    float x = 0, y = 0;
    move_wheel_pointer(CalloutWheel::CrewOrders, x, y, 3000.0f, 0.0f);
    EXPECT_FLOAT_EQ(x, kCrewWheelRing + kWheelPointerReachMargin);
    move_wheel_pointer(CalloutWheel::CrewOrders, x, y, NAN, 5.0f);
    EXPECT_FLOAT_EQ(x, kCrewWheelRing + kWheelPointerReachMargin);
    EXPECT_FLOAT_EQ(y, 0.0f);
    move_wheel_pointer(CalloutWheel::CrewOrders, x, y, -x, -30.0f);  // back across the centre, then up
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, -30.0f);
    move_wheel_pointer(CalloutWheel::None, x, y, 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(y, -30.0f);
}

TEST(Reticle, SizeGapAndColourFollowTheCombatPhase) {
    struct Case {
        bool warrior;
        int phase;
        float arm, gap;
        uint8_t r, g, b, a;
    };
    const Case cases[] = {
        {true, 0, 9, 6, 220, 227, 236, 205},   {true, 1, 9, 11, 236, 188, 78, 245},
        {true, 2, 13, 4, 201, 64, 56, 255},    {true, 3, 9, 14, 124, 134, 148, 175},
        {true, 4, 9, 8, 84, 235, 160, 245},    {true, 6, 9, 8, 84, 235, 160, 245},
        {true, 8, 9, 6, 220, 227, 236, 205},   {true, 10, 9, 14, 124, 134, 148, 175},
        {true, 11, 9, 6, 220, 227, 236, 205},  {false, 2, 9, 6, 220, 227, 236, 205},
    };
    for (const Case& c : cases) {
        const ReticleStyle s = reticle_style(c.warrior, static_cast<CombatPhase>(c.phase));
        EXPECT_EQ(s.arm, c.arm) << c.phase;
        EXPECT_EQ(s.gap, c.gap) << c.phase;
        EXPECT_EQ(s.r, c.r) << c.phase;
        EXPECT_EQ(s.g, c.g) << c.phase;
        EXPECT_EQ(s.b, c.b) << c.phase;
        EXPECT_EQ(s.a, c.a) << c.phase;
    }
}

TEST(AmmoLine, OnlyTheOverrideWeaponIsRangedAndTheLineNamesItsAmmunition) {
    CombatantState c;
    c.main_weapon = kWeaponShortbow;
    c.custom_class = 0;
    EXPECT_FALSE(ranged_in_hand(c)) << "the default weapon path shows the reticle";
    c.custom_class = 1;
    EXPECT_TRUE(ranged_in_hand(c));
    c.main_weapon = 12;
    EXPECT_FALSE(ranged_in_hand(c));

    c.main_weapon = kWeaponSling;
    c.ranged_ammo_kind = 5;  // 5 mod 4: Field Stone
    c.ranged_quiver_count = 17;
    c.ranged_spare_bundles = 0x80 | 3;
    c.sling_plane = 4;       // 4 mod 3: the spiral
    EXPECT_EQ(ammo_line_text(c),
              "Field Stone (+Skull)  |  Pouch 17/24  |  Figure-8 Overhand (Spiral)  [R] Ammo  [E] Scoop");
    c.main_weapon = kWeaponWarbow;
    c.ranged_state_flags = 1u << 1;  // lit
    c.ranged_quiver_count = 9;
    EXPECT_EQ(ammo_line_text(c), "Pitch Fire-Arrow (LIT!)  |  Quiver 9/16 (+3 reserve)  [R] Munition  [Q] Relax");
    c.ranged_state_flags = 0;
    c.ranged_ammo_kind = 0;
    c.ranged_spare_bundles = 0;
    EXPECT_EQ(ammo_line_text(c), "Broadhead Shaft  |  Quiver 9/16 (+0 reserve)  [R] Munition  [Q] Relax");
    EXPECT_LE(ammo_line_text(c).size(), kAmmoLineMax);

    // As drawn, the keys are the player's: Interact sits on G by default,
    // WeaponSpecial and Feint rebound here.
    input::Keymap keys;
    keys.bindings[static_cast<size_t>(input::GameActionId::WeaponSpecial)] = {input::key_chord(input::kKeyCodeV), {}};
    EXPECT_EQ(ammo_line_shown(c, keys), "Broadhead Shaft  |  Quiver 9/16 (+0 reserve)  [V] Munition  [Q] Relax");
    c.main_weapon = kWeaponSling;
    EXPECT_EQ(ammo_line_shown(c, keys).substr(ammo_line_shown(c, keys).size() - 19), "[V] Ammo  [G] Scoop");
}

// The weapon tip gives way to a bow, the sling and the grappling hook, read
// from the custom weapon with a custom class, else from the preset.
TEST(WeaponTip, HeldBackByRangedWeaponsAndTheHook) {
    struct Case {
        uint8_t custom, weapon, loadout;
        bool held_back;
    };
    for (const Case& k : {Case{1, 13, 0, true}, Case{1, 14, 0, true}, Case{1, 15, 0, true}, Case{1, 22, 0, true},
                          Case{1, 12, 0, false}, Case{1, 23, 0, false}, Case{1, 0, 0, false},
                          Case{0, 22, 0, false},   // the preset's Arming Sword is what is held
                          Case{0, 0, 3, false}}) {
        CombatantState c;
        c.custom_class = k.custom;
        c.main_weapon = k.weapon;
        c.loadout = k.loadout;
        EXPECT_EQ(weapon_tip_held_back(c), k.held_back) << int(k.custom) << " " << int(k.weapon);
    }
}

}  // namespace
}  // namespace tw::hud
