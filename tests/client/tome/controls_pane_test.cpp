// The controls pane: chord names in both styles, the capture banner and the
// conflict line, and through the harness a click on a binding cell arming
// the capture for that action and slot, and "Reset Defaults".
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/tome/controls_pane.h"
#include "client/tome/manual_texts.h"
#include "client/tome/support/window_run.h"

namespace tw::manual {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using input::BindSlot;
using input::GameActionId;
using input::InputChord;
using input::InputDevice;

TEST(ControlsPane, ChordNames) {
    struct Case { InputChord c; const char *long_name, *short_name; };
    for (const Case& c : std::initializer_list<Case>{
             {InputChord{}, "---", "Unbound"},
             {InputChord{InputDevice::Key, 54}, "Left Shift", "LShift"},
             {InputChord{InputDevice::Key, 200}, "Key", "Key"},
             {InputChord{InputDevice::Mouse, 1}, "Mouse Right (RMB)", "RMB"},
             {InputChord{InputDevice::Mouse, 7}, "Mouse", "Mouse"},
             {InputChord{InputDevice::Mouse, 0x0104}, "Mouse 5 (Thumb)", "M5"},
             {InputChord{InputDevice::Wheel, 1}, "Wheel Down", "MWheelDn"},
             {InputChord{InputDevice::Wheel, 5}, "Mouse Wheel", "MWheel"},
             {InputChord{InputDevice::Gamepad, 15}, "PadBack", "PadBack"},
             {InputChord{InputDevice::Gamepad, 16}, "Pad", "Pad"},
         }) {
        EXPECT_EQ(chord_long_name(c.c), c.long_name) << c.long_name;
        EXPECT_EQ(chord_short_name(c.c), c.short_name) << c.short_name;
    }
}

TEST(ControlsPane, BannerAndConflictLine) {
    input::Keymap k;
    EXPECT_EQ(controls_banner_line(k, false, GameActionId::Jump, BindSlot::Primary), "");
    EXPECT_EQ(controls_banner_line(k, true, GameActionId::Jump, BindSlot::Secondary),
              "Rebinding Jump / Clamber (Secondary): Press Key, Mouse, Wheel, or Gamepad (Esc = cancel, Backspace = "
              "clear)...");
    EXPECT_EQ(controls_banner_line(k, true, static_cast<GameActionId>(200), BindSlot::Primary).rfind(
                  "Rebinding Move Forward (Primary)", 0),
              0u);
    // Kick takes Sprint's key.
    k.set_binding(GameActionId::Kick, BindSlot::Primary, k.of(GameActionId::Sprint).primary);
    const std::string line = controls_banner_line(k, false, GameActionId::Jump, BindSlot::Primary);
    EXPECT_EQ(line.rfind("Conflict (1): [", 0), 0u) << line;
    EXPECT_NE(line.find("'Sprint"), std::string::npos) << line;
    EXPECT_NE(line.find("Kick"), std::string::npos) << line;
}

// The pane in a window taller than the display, so every row is drawn.
struct PaneRun : inv::test::WindowRun {
    static constexpr float kPaneHeight = 2400.0f;
    input::Keymap k;
    bool capturing = false;
    GameActionId action = GameActionId::MoveForward;
    BindSlot slot = BindSlot::Primary;
    bool changed = false, manual_open = false;
    CombatantState me;
    PaneRun() {
        height = kPaneHeight;
        body = [this] {
            draw_controls_and_weapon_pane_contents(h.width(), kPaneHeight, me, k, capturing, action, slot, &changed,
                                                   &manual_open, nullptr);
        };
    }
};

TEST(ControlsPane, ClickingACellArmsTheCaptureAndResetRestoresDefaults) {
    PaneRun r;
    DrawRecord d = r.frame();
    const hud::test::DrawnText* jump = d.text("Jump / Clamber");
    ASSERT_NE(jump, nullptr) << d.all_texts();
    // The Secondary column lies right of Primary: the row's second binding button.
    const std::string primary = chord_long_name(r.k.of(GameActionId::Jump).primary);
    const std::string secondary = chord_long_name(r.k.of(GameActionId::Jump).secondary);
    float sec_x = -1;
    for (const hud::test::DrawnText& t : d.texts)
        if (std::abs(t.pos.y - jump->pos.y) < 6 && t.text == secondary && t.pos.x > sec_x) sec_x = t.pos.x;
    ASSERT_GT(sec_x, jump->pos.x) << secondary;
    r.click(ImVec2(sec_x + 4, jump->pos.y + 4));
    EXPECT_TRUE(r.capturing);
    EXPECT_EQ(r.action, GameActionId::Jump);
    EXPECT_EQ(r.slot, BindSlot::Secondary);
    d = r.frame();
    EXPECT_NE(d.text_containing("Rebinding Jump / Clamber (Secondary)"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("[Press Input...]"), nullptr);
    // The banner pushed the rows down; the row's Primary cell keeps its name.
    jump = d.text("Jump / Clamber");
    ASSERT_NE(jump, nullptr);
    bool primary_kept = false;
    for (const hud::test::DrawnText& t : d.texts)
        if (std::abs(t.pos.y - jump->pos.y) < 6 && t.text == primary) primary_kept = true;
    EXPECT_TRUE(primary_kept) << primary;
    // Reset Defaults ends the capture, restores every chord and asks the host to save.
    r.k.set_binding(GameActionId::Kick, BindSlot::Primary, InputChord{});
    r.click(ImVec2(d.text("Reset Defaults")->pos.x + 4, d.text("Reset Defaults")->pos.y + 4));
    EXPECT_FALSE(r.capturing);
    EXPECT_TRUE(r.changed);
    const auto defaults = input::Keymap::defaults();
    for (size_t i = 0; i < input::kActionCount; ++i) {
        EXPECT_EQ(r.k.bindings[i].primary.value(), defaults[i].primary.value()) << i;
        EXPECT_EQ(r.k.bindings[i].secondary.value(), defaults[i].secondary.value()) << i;
    }
    d = r.frame();
    EXPECT_EQ(d.text("Close [Esc]"), nullptr);  // the tome's pane has no close button
    r.click(ImVec2(d.text("Manual")->pos.x + 4, d.text("Manual")->pos.y + 4));
    EXPECT_TRUE(r.manual_open);
}

TEST(ControlsPane, WeaponStripShowsTheKitCuesAndTwoTips) {
    PaneRun r;
    r.me.custom_class = 1;
    r.me.main_weapon = 22;  // the grappling hook: two weapon tips and the movement tip
    r.k.set_binding(GameActionId::AttackSlash, BindSlot::Primary, input::mouse_chord(input::kMouseLeft));
    r.k.set_binding(GameActionId::Parry, BindSlot::Primary, input::mouse_chord(input::kMouseRight));
    const DrawRecord d = r.frame();
    EXPECT_NE(d.text("ACTIVE WEAPON"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing(weapon_row(22).name), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("2H VERLET GRAPPLE"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Hold LMB Spin -> Release"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Spin Hand + Trigger -> Release"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("Physical Arc Swing"), nullptr) << "no melee cue for the hook";
    const EquippedKitSummary kit = build_equipped_kit_summary(r.me, r.k);
    ASSERT_EQ(kit.tips.size(), 3u);
    EXPECT_NE(d.text_containing(kit.tips[0].substr(0, 24)), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing(kit.tips[2].substr(0, 24)), nullptr) << "the third tip is not shown";
}

// The strip's mode title and the table's group rows are in the tome's
// salmon, the colour the manual tab marks the active weapon's row with.
TEST(ControlsPane, ModeTitleAndGroupRowsAreInTheTomesSalmon) {
    PaneRun r;
    r.me.custom_class = 1;
    r.me.main_weapon = 22;
    const DrawRecord d = r.frame();
    const hud::test::Rgba salmon{255, 122, 130, 255};
    for (const char* t : {"2H VERLET GRAPPLE", "Locomotion", "Combat"}) {
        const hud::test::DrawnText* found = d.text(t);
        ASSERT_NE(found, nullptr) << t << ": " << d.all_texts();
        EXPECT_EQ(found->colour, salmon) << t << ": " << hud::test::to_string(found->colour);
    }
}

TEST(ControlsPane, OverlayCoversTheDisplayAndItsButtonsCloseIt) {
    HudHarness h;
    input::Keymap k;
    bool open = false, capturing = true, changed = false, manual = false;
    int subtab = 2;
    GameActionId action = GameActionId::Jump;
    BindSlot slot = BindSlot::Secondary;
    const auto frame = [&](ImVec2 mouse, bool down) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        draw_combat_manual_overlay(h.width(), h.height(), open, subtab, CombatantState{}, k, capturing, action, slot,
                                   &changed, &manual);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    };
    // Closed: nothing drawn, nothing touched.
    DrawRecord d = frame(ImVec2(-1, -1), false);
    EXPECT_TRUE(d.texts.empty()) << d.all_texts();
    EXPECT_TRUE(capturing);
    EXPECT_FALSE(changed || manual);
    // Open: the title names the manual's key; "Close [Esc]" ends the capture and the overlay.
    open = true;
    frame(ImVec2(-1, -1), false);
    d = frame(ImVec2(-1, -1), false);
    EXPECT_NE(d.text_containing("CONTROLS  [F1]"), nullptr) << d.all_texts();
    const hud::test::DrawnText* close = d.text("Close [Esc]");
    const hud::test::DrawnText* man = d.text("Manual");
    ASSERT_NE(close, nullptr) << d.all_texts();
    ASSERT_NE(man, nullptr);
    // Manual, Reset Defaults, Close [Esc] from left to right.
    const hud::test::DrawnText* reset = d.text("Reset Defaults");
    ASSERT_NE(reset, nullptr);
    EXPECT_GT(reset->pos.x, man->pos.x);
    EXPECT_GT(close->pos.x, reset->pos.x);
    const ImVec2 at(close->pos.x + 4, close->pos.y + 4);
    frame(at, false);
    frame(at, true);
    frame(at, false);
    EXPECT_FALSE(open);
    EXPECT_FALSE(capturing);
    EXPECT_EQ(subtab, 2);
    // "Manual" asks for the tome's manual and closes the overlay.
    open = true;
    d = frame(ImVec2(-1, -1), false);
    const ImVec2 m(d.text("Manual")->pos.x + 4, d.text("Manual")->pos.y + 4);
    frame(m, false);
    frame(m, true);
    frame(m, false);
    EXPECT_TRUE(manual);
    EXPECT_FALSE(open);
}

}  // namespace
}  // namespace tw::manual
