// The SETTINGS tab: the graphics preset's tier, governor and render scale,
// the status line's divisor, and through the harness controls that write
// the preference files at once (and one that does not), read back by a
// fresh application.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "client/hud/support/hud_harness.h"
#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "client/main/prefs.h"
#include "client/tome/settings_tab.h"
#include "temp_home.h"

namespace fs = std::filesystem;

namespace tw {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

TEST(SettingsTab, GraphicsPresetAndStatusLine) {
    struct Case { int index; bool vr; int tier; float scale; };
    for (const Case& c : {Case{0, false, 0, 0.7f}, Case{3, false, 3, 1.0f}, Case{3, true, 3, 0.85f},
                          Case{0, true, 0, 0.7f}, Case{9, false, 3, 1.0f}, Case{-2, false, 0, 0.7f}}) {
        ClientApp a;
        a.graphics.vr = c.vr;
        a.fps_governor.step = 5;
        a.fps_governor.over_s = 2.0f;
        apply_graphics_preset(settings_tab_refs(a), c.index);
        EXPECT_EQ(a.chosen_graphics.gfx_tier, c.tier) << c.index;
        EXPECT_EQ(a.applied_gfx_tier, c.tier) << c.index;
        EXPECT_FLOAT_EQ(a.render_scale, c.scale) << c.index << " vr " << c.vr;
        EXPECT_EQ(a.fps_governor.tier, c.tier);
        EXPECT_EQ(a.fps_governor.step, 0);
        EXPECT_FLOAT_EQ(a.fps_governor.over_s, 0.0f);
        EXPECT_FLOAT_EQ(a.fps_governor.smoothed_ms, 16.67f);
        EXPECT_TRUE(a.gfx_tier_chosen);
    }
    EXPECT_EQ(graphics_status_line(1, 1.0f, 0.5f), "Tier: Balanced (1.00x)  |  1000 FPS (0.5 ms)");
    EXPECT_EQ(graphics_status_line(7, 0.7f, 20.0f), "Tier: Ultra (0.70x)  |  50 FPS (20.0 ms)");
}

// The controls show the settings in force: a software renderer's start
// runs the governor from the lowest tier with the files silent, and the
// governor's box says so; with it off the tier line names the preset.
TEST(SettingsTab, PresetGovernorBoxAndTierLineAgree) {
    ClientApp a;
    a.chosen_graphics = GraphicsSettings{2, false, false, false};
    a.graphics = GraphicsSettings{2, true, false, false};  // the software start
    GraphicsControlsShown shown = graphics_controls_shown(a.graphics);
    EXPECT_EQ(shown.preset, 2);
    EXPECT_TRUE(shown.auto_fps) << "the governor is running, so its box is ticked";
    a.graphics.gfx_autofps = false;
    apply_graphics_preset(settings_tab_refs(a), 1);
    shown = graphics_controls_shown(a.graphics);
    EXPECT_EQ(shown.preset, 1);
    for (int i = 0; i < 30; ++i) {  // slow frames: with the governor off the tier holds
        const GovernorResult r = a.fps_governor.update(0.2f, a.graphics);
        a.applied_gfx_tier = static_cast<uint8_t>(r.tier);
    }
    EXPECT_EQ(a.applied_gfx_tier, shown.preset);
    EXPECT_EQ(graphics_status_line(a.applied_gfx_tier, a.render_scale, 20.0f).rfind("Tier: Balanced", 0), 0u);
    a.graphics.gfx_tier = 7;
    EXPECT_EQ(graphics_controls_shown(a.graphics).preset, 3);
}

TEST(SettingsTab, FieldOfViewRange) {
    EXPECT_FLOAT_EQ(ClientApp{}.camera_fov_deg, 104.0f);
    for (const auto& [in, want] : {std::pair{80.0f, 85.0f}, std::pair{85.0f, 85.0f}, std::pair{111.0f, 111.0f},
                                   std::pair{130.0f, 120.0f}, std::pair{NAN, 104.0f}})
        EXPECT_FLOAT_EQ(clamp_camera_fov(in), want) << in;
}

class SettingsTabFiles : public test::TempHome {
protected:
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    DrawRecord frame(ClientApp& a, ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h_.new_frame(1.0f / 60.0f, mouse);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(h_.width(), h_.height()));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_settings_tab(settings_tab_refs(a));
        ImGui::End();
        h_.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h_.rendered();
    }
    void click(ClientApp& a, const char* label) {
        const DrawRecord d = frame(a);
        const hud::test::DrawnText* t = d.text(label);
        ASSERT_NE(t, nullptr) << label << "\n" << d.all_texts();
        const ImVec2 at(t->pos.x + 4, t->pos.y + 4);
        frame(a, at);
        frame(a, at, true);
        frame(a, at);
    }
    HudHarness h_;
};

// What the platform's haptic call was last given.
struct PlayedPulse {
    int count = 0;
    uint8_t profile = 0;
    uint32_t duration = 0;
    float intensity = 0.0f, sharpness = 0.0f;
} g_played;
void record_pulse(uint8_t p, uint32_t d, float i, float s) { g_played = {g_played.count + 1, p, d, i, s}; }

// Every tap on the pairing keypad pulses the keypad's profile (7: intensity
// 0.30, sharpness 0.75, 10 long) through the platform, at most once per
// 0.025 s; with haptics off the recorder stays quiet.
TEST_F(SettingsTabFiles, PairingKeypadTapsPulse) {
    ClientApp a;
    g_played = {};
    a.session.haptics.platform_pulse = record_pulse;
    a.client_clock = 3.0;
    click(a, "6-Digit Device Pairing...");
    click(a, "5");
    EXPECT_STREQ(a.pairing_pad.digits, "5");
    EXPECT_EQ(a.session.haptics.fire_counts[kHapticKeypad], 1u);
    EXPECT_EQ(g_played.count, 1);
    EXPECT_EQ(g_played.profile, kHapticKeypad);
    EXPECT_EQ(g_played.duration, 10u);
    EXPECT_FLOAT_EQ(g_played.intensity, 0.30f);
    EXPECT_FLOAT_EQ(g_played.sharpness, 0.75f);
    click(a, "DEL");  // the same instant: inside the keypad's interval
    EXPECT_EQ(a.pairing_pad.digit_count, 0u);
    EXPECT_EQ(g_played.count, 1);
    a.client_clock = 3.03;
    click(a, "CLR");
    EXPECT_EQ(g_played.count, 2);
    click(a, "Haptics: ON");
    a.client_clock = 4.0;
    click(a, "7");
    EXPECT_EQ(g_played.count, 2) << "haptics turned off";
}

TEST_F(SettingsTabFiles, ControlsWriteThePreferenceFilesAndAFreshStartReadsThem) {
    ClientApp a;
    click(a, "Square");
    EXPECT_EQ(a.minimap.minimap_shape, 1);
    ASSERT_TRUE(fs::exists(settings_cfg_path()));
    EXPECT_NE(read(settings_cfg_path()).find("mm_shape=1"), std::string::npos) << read(settings_cfg_path());
    // The touch HUD lasts for the run: pressing it writes nothing.
    fs::remove(settings_cfg_path());
    fs::remove(prefs_file_path());
    click(a, "Touch HUD: OFF");
    EXPECT_TRUE(a.touch_preview[0]);
    EXPECT_FALSE(fs::exists(settings_cfg_path()));
    EXPECT_FALSE(fs::exists(prefs_file_path()));
    // Haptics are saved.
    click(a, "Haptics: ON");
    EXPECT_EQ(a.haptics, 0);
    EXPECT_NE(read(settings_cfg_path()).find("haptics=0"), std::string::npos);
    click(a, "Always");
    EXPECT_EQ(a.gyro_mode, 2);
    EXPECT_NE(read(prefs_file_path()).find("gyro_mode=2"), std::string::npos);

    ClientApp fresh;
    load_player_prefs(fresh);
    EXPECT_EQ(fresh.minimap.minimap_shape, 1);
    EXPECT_EQ(fresh.haptics, 0);
    EXPECT_EQ(fresh.gyro_mode, 2);
    EXPECT_FALSE(fresh.touch_preview[0]);

    // The footwork switch and the field of view last for the run: the box
    // starts the footwork banner and writes nothing.
    fs::remove(settings_cfg_path());
    fs::remove(prefs_file_path());
    a.footwork_banner_time = 0.0f;
    click(a, "Biomechanical Footwork [F5]");
    EXPECT_FALSE(a.biomech_footwork);
    EXPECT_FLOAT_EQ(a.footwork_banner_time, 2.6f);
    EXPECT_FALSE(fs::exists(settings_cfg_path()));
    EXPECT_FALSE(fs::exists(prefs_file_path()));
    const DrawRecord d = frame(a);
    const std::string texts = d.all_texts();
    const size_t fov = texts.find(" FOV\"");
    ASSERT_NE(fov, std::string::npos) << texts;
    EXPECT_NE(texts.rfind("\"104 deg ", fov), std::string::npos) << "the slider reads the default 104 degrees";
}

// At 1280 x 720 no slider's handle stands on the value it shows: the field
// of view at its default 104 degrees (past the middle of 85-120), the
// minimap's, the gyro's and the volumes at theirs.
TEST(SettingsTabLayout, NoSliderHandleCoversItsValue) {
    HudHarness h(1280.0f, 720.0f);
    ClientApp a;
    DrawRecord d;
    for (int n = 0; n < 2; ++n) {
        h.new_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(h.width(), h.height()));
        ImGui::Begin("settings", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_settings_tab(settings_tab_refs(a));
        ImGui::End();
        h.end_frame();
        d = h.rendered();
    }
    const hud::test::Rgba grab = hud::test::unpack(ImGui::GetColorU32(ImGuiCol_SliderGrab));
    int grabs = 0;
    for (const hud::test::DrawnShape& s : d.shapes) grabs += s.colour == grab;
    ASSERT_GE(grabs, 7) << "the seven sliders' handles";
    for (const char* value : {"104 deg", "68 px", "0.72", "1.00x", "0.700", "0.520", "1.15x"}) {
        const hud::test::DrawnText* t = d.text_containing(value);
        ASSERT_NE(t, nullptr) << value << "\n" << d.all_texts();
        const ImVec2 sz = ImGui::CalcTextSize(value);
        for (const hud::test::DrawnShape& s : d.shapes) {
            if (!(s.colour == grab)) continue;
            const bool crosses = t->pos.x < s.max.x && s.min.x < t->pos.x + sz.x && t->pos.y < s.max.y &&
                                 s.min.y < t->pos.y + sz.y;
            EXPECT_FALSE(crosses) << "the handle (" << s.min.x << ", " << s.min.y << ")-(" << s.max.x << ", "
                                  << s.max.y << ") over \"" << value << "\" at (" << t->pos.x << ", " << t->pos.y
                                  << ")";
        }
    }
}

// PAIR CODE turns a complete code into the account ticket, saved with the
// preferences, and the session presents it in its next Hello.
TEST_F(SettingsTabFiles, PairCodeMakesTheTicketTheSessionPresents) {
    ClientApp a;
    a.pairing_pad_open = true;
    fs::remove(prefs_file_path());
    a.pairing_pad.clear();
    for (char c : std::string("24681")) a.pairing_pad.append_digit(c);
    click(a, "PAIR CODE");
    EXPECT_FALSE(a.auth_ticket_given) << "five digits form no ticket";
    EXPECT_TRUE(a.session.session_ticket.empty());
    a.pairing_pad.append_digit('3');
    click(a, "PAIR CODE");
    EXPECT_STREQ(a.auth_ticket, "tw1p.246813");
    EXPECT_TRUE(a.auth_ticket_given);
    EXPECT_EQ(a.session.session_ticket, "tw1p.246813") << "the Hello carries the new ticket";
    EXPECT_TRUE(fs::exists(prefs_file_path())) << "the preferences are saved";
}

}  // namespace
}  // namespace tw
