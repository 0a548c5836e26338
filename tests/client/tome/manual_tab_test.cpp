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

// "Rebind Keys [5]" shares the header's line and only appears where the
// header leaves it room: at no strip width does it cover the kit's name
// and mode; where the header is short it shows.
TEST(ManualTab, TheRebindButtonNeverCoversTheHeader) {
    ManualTabRun r;
    r.me.custom_class = 1;
    r.me.main_weapon = 23;
    r.me.aux_byte_a = 1;  // sheathed: the long mode title
    float strip_width = 0.0f;
    r.body = [&r, &strip_width] {
        ImGui::BeginChild("narrow", ImVec2(strip_width, 0), false);
        draw_tome_manual_tab(r.subtab, r.me, r.k, &r.rebind);
        ImGui::EndChild();
    };
    const EquippedKitSummary kit = build_equipped_kit_summary(r.me, r.k);
    const std::string header = kit.weapon_name + "  |  " + kit.mode_title;  // as drawn, after its space
    int drawn = 0, whole = 0;
    for (float w = 420.0f; w <= 1200.0f; w += 20.0f) {
        strip_width = w;
        const DrawRecord d = r.frame();
        const hud::test::DrawnText* head = d.text(header);
        if (head == nullptr) continue;  // a strip too narrow wraps the header
        ++whole;
        const float head_end = head->pos.x + ImGui::CalcTextSize(header.c_str()).x;
        const hud::test::DrawnText* button = d.text_containing("Rebind Ke");
        if (button == nullptr) continue;
        ++drawn;
        EXPECT_FLOAT_EQ(button->pos.y, head->pos.y) << w << ": on the header's line";
        EXPECT_GT(button->pos.x, head_end) << w << ": the button covers the header";
    }
    EXPECT_GT(whole, 10) << "the header fits on one line in most strips";
    EXPECT_GT(drawn, 0) << "a wide strip shows the button";
}

}  // namespace
}  // namespace tw::manual
