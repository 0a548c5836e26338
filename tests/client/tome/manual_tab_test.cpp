// The manual tab through the harness: the sub-tab index clamped and written
// back, the pills switching pages, the active weapon's row marked, and the
// rebind button raising its flag.
#include <gtest/gtest.h>

#include <initializer_list>

#include "client/hud/support/hud_harness.h"
#include "support/window_run.h"
#include "client/tome/manual_tab.h"
#include "client/tome/manual_texts.h"

namespace tw::manual {
namespace {

using hud::test::DrawRecord;

struct ManualTabRun : inv::test::WindowRun {
    input::Keymap k;
    CombatantState me;
    int subtab = 0;
    bool rebind = false;
    ManualTabRun() {
        body = [this] { draw_tome_manual_tab(subtab, me, k, &rebind); };
    }
};

ImVec2 inside(const hud::test::DrawnText* t) { return ImVec2(t->pos.x + 4, t->pos.y + 4); }

TEST(ManualTab, SubtabClampedAndPillsSwitchPages) {
    ManualTabRun r;
    for (const auto& [given, want] : {std::pair{-5, 0}, std::pair{9, 3}, std::pair{2, 2}}) {
        r.subtab = given;
        r.frame();
        EXPECT_EQ(r.subtab, want) << given;
    }
    r.subtab = 0;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text_containing("Directional Martial Blade Tracer"), nullptr) << d.all_texts();
    r.click(inside(d.text("2. All 22 Weapons")));
    EXPECT_EQ(r.subtab, 1);
    d = r.frame();
    EXPECT_NE(d.text_containing("Mechanic"), nullptr) << d.all_texts();
}

TEST(ManualTab, ActiveWeaponRowAndRebindButton) {
    ManualTabRun r;
    r.me.custom_class = 1;
    r.me.main_weapon = 3;
    r.me.flags |= kDisarmedFlag;
    r.me.bone_club = 2;  // a snatched club in hand
    r.subtab = 1;
    DrawRecord d = r.frame();
    const std::string club = std::string(weapon_row(kLooseBoneClub).name) + " [ACTIVE]";
    EXPECT_NE(d.text_containing(club), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing(std::string(weapon_row(3).name) + " [ACTIVE]"), nullptr);
    const hud::test::DrawnText* button = d.text_containing("Rebind Ke");
    ASSERT_NE(button, nullptr) << d.all_texts();
    EXPECT_FALSE(r.rebind);
    r.click(inside(button));
    EXPECT_TRUE(r.rebind);
}

}  // namespace
}  // namespace tw::manual
