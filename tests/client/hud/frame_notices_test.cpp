// The frame's notices: the account panel's closing and fade, and the weapon
// hint banner.
#include "client/hud/frame_notices.h"
#include "shared/character/weapons.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Calls the notice functions directly with made-up times, with no drawing. The account panel is
// covered by a yes or no on closing and by a fade value that the caller keeps and passes back in.
// The weapon hint keeps its text, timer and last weapon in a banner struct that is carried from
// step to step, so the order of the calls in that test matters.
TEST(FrameNotices, AccountPanelClosesOutsideTheHubAndFades) {
    struct Case {
        ArenaId arena;
        bool tome, shattered, pocket, close;
    };
    const Case cases[] = {{ArenaId::GraveyardHub, false, false, false, false},
                          {ArenaId::OpenOcean, false, false, false, true},
                          {ArenaId::GraveyardHub, true, false, false, true},
                          {ArenaId::GraveyardHub, false, true, false, true},
                          {ArenaId::GraveyardHub, false, false, true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(account_panel_must_close(true, c.arena, c.tome, c.shattered, c.pocket), c.close) << int(c.arena);
    // A panel that is not open has nothing to close, even with all the reasons present at once.
    EXPECT_FALSE(account_panel_must_close(false, ArenaId::OpenOcean, true, true, true));
    // Opening adds 4.5 per second, so 0.1 s gives 0.45. From 0.9 the sum would be 1.35 and is held
    // at 1, and the way down stops at 0.
    EXPECT_FLOAT_EQ(step_account_fade(0.0f, true, 0.1f), 0.45f);
    EXPECT_FLOAT_EQ(step_account_fade(0.9f, true, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(step_account_fade(0.3f, false, 0.1f), 0.0f);
}

TEST(FrameNotices, WeaponHintShownOnEachChangeAndClearedForRangedWeapons) {
    EXPECT_EQ(weapon_hint_text(1), std::string(kWeapons[1].name) + " (2H)  -  " +
                                       "[R] Toggle Half-Sword (+45% Stab Pen) & Flipped Mordhau Skull-Hammer");
    EXPECT_NE(weapon_hint_text(18).find("Beard-Hook"), std::string::npos);
    EXPECT_NE(weapon_hint_text(17).find("Spear-Brace"), std::string::npos);
    EXPECT_NE(weapon_hint_text(0).find("LMB Slash"), std::string::npos);
    WeaponHintBanner b;
    step_weapon_hint(b, true, 0, 0.016f);  // the first weapon comes after none: nothing shown
    EXPECT_TRUE(b.text.empty());
    EXPECT_EQ(b.last_weapon, 0);
    step_weapon_hint(b, true, 3, 0.016f);
    // The full 3 s, not 2.984: the step that notices a change does not also age the new hint.
    EXPECT_FLOAT_EQ(b.timer_s, 3.0f);
    EXPECT_NE(b.text.find("Joint-Gap"), std::string::npos);
    step_weapon_hint(b, true, 3, 1.0f);
    EXPECT_FLOAT_EQ(b.timer_s, 2.0f);  // ageing, no change
    step_weapon_hint(b, true, 0, 0.0f);
    EXPECT_FLOAT_EQ(b.timer_s, 3.0f);  // shown again
    // A ranged weapon wipes the text and the timer but is still recorded as the last weapon, which
    // the check after the next step relies on.
    step_weapon_hint(b, true, kWeaponHeavyYewWarbow, 0.0f);
    EXPECT_TRUE(b.text.empty());
    EXPECT_FLOAT_EQ(b.timer_s, 0.0f);
    step_weapon_hint(b, false, 5, 0.0f);  // not active: the change waits
    EXPECT_EQ(b.last_weapon, kWeaponHeavyYewWarbow);
    b.last_weapon = kNoWeaponShown;
    step_weapon_hint(b, true, 5, 0.0f);  // coming from no weapon: nothing shown
    EXPECT_TRUE(b.text.empty());
    EXPECT_EQ(b.last_weapon, 5);
}

}  // namespace
}  // namespace tw
