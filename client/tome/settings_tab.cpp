/*
 * Draws the settings page as a two-column table and carries each change into the running client in
 * the frame it is made. The sections share one SettingsTabRefs whose members are mostly
 * references, so even a const parameter lets a widget write the application's own variables.
 * Graphics choices go into two records, the one this run uses and the player's own choice, and a
 * preset also restarts the frame-rate governor and sets the render scale. Connecting, closing the
 * tome, writing the files and submitting a pairing code are left to the shell's callbacks.
 */
#include "client/tome/settings_tab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/hud/pill_style.h"
#include "client/input/gameplay_chords.h"
#include "client/platform/app.h"
#include "client/platform/imgui_compat.h"
#include "client/session/local_server.h"

namespace tw {

namespace {

// The position in this list is the tier number: the combo's index goes straight to
// apply_graphics_preset, so the order must agree with kTierShortNames and the tiers.
constexpr const char* kPresetNames[kGraphicsPresetCount] = {
    "0: Potato (0.70x Fast Forward)", "1: Balanced (1.0x PCF Shadows + HDR Bloom)",
    "2: Argonaut (4x MSAA, 2048px Shadows, dFdx Normals, Cloth)",
    "3: Dynamation (Ultra PCSS, Fresnel, Shafts, Halation)"};
constexpr const char* kTierShortNames[kGraphicsPresetCount] = {"Low", "Balanced", "High", "Ultra"};
constexpr const char* kRadialNames[3] = {"Off (Pure Audio)", "PvP Only (Default: Pit / Ocean / Contested)",
                                         "Always On (All Dungeons & PvP)"};
constexpr const char* kShapeNames[3] = {"Circle", "Square", "Octagon"};
constexpr const char* kGyroNames[3] = {"Gyro Off", "Combat", "Always"};
constexpr const char* kPadKeys[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "CLR", "0", "DEL"};
// Positions in kPadKeys: 9 is CLR, 11 is DEL and the rest are digits, with 0 at position 10.
// Reordering the keys means changing these as well.
constexpr int kPadKeyIdBase = 900, kPadClear = 9, kPadDelete = 11;
constexpr const char* kPairingDomain = "tarnwick.net";
constexpr float kGovernorRestart_ms = 16.67f;
constexpr float kSettingsPillGap = 8.0f;
constexpr size_t kSliderValueChars = 31;
constexpr const char* kSliderValueColumn = "120 deg";  // the widest value the tab's sliders show

// A slider whose value is written beside its track, before its label,
// instead of over the track's middle: there the handle of a mid-range
// value (the field of view's 104 of 85-120) would stand on the text. The
// value is rounded to its format as the UI's own slider does.
bool settings_slider(const char* label, float* v, float lo, float hi, const char* format) {
    const auto shown = [format](float x, char (&out)[kSliderValueChars + 1]) {
        std::snprintf(out, sizeof out, format, static_cast<double>(x));
    };
    char lo_text[kSliderValueChars + 1], hi_text[kSliderValueChars + 1], now[kSliderValueChars + 1];
    shown(lo, lo_text);
    shown(hi, hi_text);
    const ImGuiStyle& st = ImGui::GetStyle();
    // One value column for every slider of the tab, so that the tracks
    // end and the labels start at the same x down the column.
    const float value_w = std::max({ImGui::CalcTextSize(lo_text).x, ImGui::CalcTextSize(hi_text).x,
                                    ImGui::CalcTextSize(kSliderValueColumn).x});
    // Every slider uses the same hidden track label, so the visible label goes on the ID stack to
    // keep them apart. Two sliders with one label in the same scope would clash.
    ImGui::PushID(label);
    // The track gives up room for the value column and one gap: an item width of 300 with a 60 px
    // column and an 8 px gap leaves 232. It never gets narrower than 40 px.
    ImGui::SetNextItemWidth(std::max(ImGui::CalcItemWidth() - value_w - st.ItemInnerSpacing.x, 40.0f));
    const bool changed = ImGui::SliderFloat("##track", v, lo, hi, "");
    if (changed) {
        shown(*v, now);
        // Reading the printed text back makes the stored value equal the shown one: 103.6 with
        // "%.0f deg" prints "104 deg", strtof stops after the number and 104 is stored. The clamp
        // keeps rounding from leaving the range.
        const float rounded = std::strtof(now, nullptr);
        if (std::isfinite(rounded)) *v = std::clamp(rounded, lo, hi);
    }
    shown(*v, now);
    ImGui::SameLine(0.0f, st.ItemInnerSpacing.x + value_w - ImGui::CalcTextSize(now).x);  // right-aligned
    ImGui::TextUnformatted(now);
    ImGui::SameLine(0.0f, st.ItemInnerSpacing.x);
    ImGui::TextUnformatted(label);
    ImGui::PopID();
    return changed;
}

// Replaces the whole governor state, so earlier frame times do not count against the new tier. The
// average restarts at 16.67 ms, under the 20 ms step-down named on the checkbox.
void restart_governor(AutoFpsGovernor& governor, int tier) {
    governor = AutoFpsGovernor{};
    governor.tier = static_cast<uint8_t>(tier);
    governor.smoothed_ms = kGovernorRestart_ms;
}

// One row of pills; returns the index pressed, or -1.
int settings_pill_row(const char* const* labels, int count, int current, float min_w, float h) {
    int pressed = -1;
    // The width is shared out after the gaps are removed: 400 px and three pills give (400 - 16) /
    // 3 = 128 px each. A share smaller than min_w is raised to it.
    const float w = std::max((ImGui::GetContentRegionAvail().x - kSettingsPillGap * (count - 1)) / count, min_w);
    for (int i = 0; i < count; ++i) {
        if (i > 0) ImGui::SameLine(0, kSettingsPillGap);
        const bool sel = i == current;
        ui::push_tab_or_pill_style(sel, false);
        if (ui::fitted_button(labels[i], ImVec2(w, h))) pressed = i;
        ui::draw_last_item_selected_rim(sel, ui::kPillRimRounding);
        ui::pop_tab_or_pill_style();
    }
    return pressed;
}

void draw_minimap_section(const SettingsTabRefs& a) {
    ImGui::SeparatorText("Minimap");
    minimap::MinimapSettings& m = a.minimap;
    bool save = false;
    // A stored shape above 2 lights the last pill but is not rewritten; only a press changes it.
    const int shape = settings_pill_row(kShapeNames, 3, std::min<int>(m.minimap_shape, 2), 72.0f, 36.0f);
    if (shape >= 0) {
        m.minimap_shape = static_cast<uint8_t>(shape);
        save = true;
    }
    // The |= operator always evaluates its right side, so the later widgets are still drawn after
    // an earlier one changed; || would make them vanish for that frame. The flag also folds the
    // changes into one write.
    save |= settings_slider("Size", &m.minimap_radius, 44.0f, 112.0f, "%.0f px");
    save |= settings_slider("Transparency", &m.minimap_alpha, 0.15f, 1.0f, "%.2f");
    save |= settings_slider("Zoom", &m.minimap_zoom, 0.5f, 2.2f, "%.2fx");
    save |= ImGui::Checkbox("Lock North-Up", &m.minimap_north_up);
    if (save) a.save_prefs();
    ImGui::Spacing();
}

void draw_graphics_quality_controls(const SettingsTabRefs& a) {
    bool save = false;
    const GraphicsControlsShown shown = graphics_controls_shown(a.graphics);
    int tier = shown.preset;
    if (ImGui::Combo("Graphics Preset", &tier, kPresetNames, kGraphicsPresetCount)) {
        apply_graphics_preset(a, tier);
        save = true;
    }
    bool autofps = shown.auto_fps;
    if (ImGui::Checkbox("Auto-FPS Governor (>20ms step-down)", &autofps)) {
        a.chosen_graphics.gfx_autofps = a.graphics.gfx_autofps = autofps;
        // Switching the governor off discards the tier it had reached and puts it back at the
        // player's chosen one.
        if (!autofps) restart_governor(a.fps_governor, a.chosen_graphics.gfx_tier);
        save = true;
    }
    ImGui::SameLine();
    bool technicolor = a.chosen_graphics.technicolor;
    if (ImGui::Checkbox("1963 Technicolor Grade", &technicolor)) {
        a.chosen_graphics.technicolor = a.graphics.technicolor = technicolor;
        save = true;
    }
    int radial = std::min<int>(a.radial_sound, 2);
    if (ImGui::Combo("Radial Sound Arc", &radial, kRadialNames, 3)) {
        a.radial_sound = static_cast<uint8_t>(std::clamp(radial, 0, 2));
        save = true;
    }
    if (save) a.save_prefs();
}

void draw_camera_audio_section(const SettingsTabRefs& a) {
    ImGui::SeparatorText("Camera & Audio");
    ImGui::Checkbox("3rd-Person Camera [P]", &a.third_person);
    ImGui::SameLine();
    if (ImGui::Checkbox("Speech Bubbles", &a.speech_bubbles)) a.save_prefs();
    if (ImGui::Checkbox("Auto-Loot Spoils (Hold Shift to Invert)", &a.auto_loot)) a.save_prefs();
    // The field of view and the footwork switch last for the run.
    settings_slider("FOV", &a.camera_fov_deg, kFovMin_deg, kFovMax_deg, "%.0f deg");
    // Runs every frame, not only after a drag, so a value set elsewhere is corrected too: 130
    // becomes 120.
    a.camera_fov_deg = clamp_camera_fov(a.camera_fov_deg);
    if (settings_slider("SFX Volume", &a.sfx_volume, 0.0f, 1.0f, "%.3f")) {
        a.sfx.set_sfx_volume(a.sfx_volume);
        a.save_prefs();
    }
    if (settings_slider("Music Volume", &a.music_volume, 0.0f, 1.0f, "%.3f")) {
        a.sfx.set_music_volume(a.music_volume);
        a.save_prefs();
    }
    if (ImGui::Checkbox("Biomechanical Footwork [F5]", &a.biomech_footwork))
        a.footwork_banner_time = input::kFootworkBannerS;
}

void draw_session_section(const SettingsTabRefs& a) {
    ImGui::SeparatorText("Session & Realm");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Name");
    ImGui::SameLine(72.0f);
    ImGui::SetNextItemWidth(220.0f);
    if (ImGui::InputText("##settings_warrior_name", a.player_name.data(), a.player_name.size())) a.save_prefs();
    if (ImGui::Button("Solo Sandbox", ImVec2(156, 40))) {
        a.connect_solo();
        a.close_tome();
    }
    ImGui::SameLine();
    if (ImGui::Button("Public Arena", ImVec2(164, 40))) {
        // The public host and port replace the ones in force before connecting. snprintf cuts a
        // name that is too long and keeps the terminating NUL.
        std::snprintf(a.host_input.data(), a.host_input.size(), "%s", kPublicGameHost);
        a.server_port = kPublicGamePort;
        a.connect_to(kPublicGameHost, kPublicGamePort);
        a.close_tome();
    }
    ImGui::SameLine();
    if (ImGui::Button("Quit", ImVec2(96, 40))) app::request_quit();
    ImGui::Spacing();
}

void draw_pairing_pad(const SettingsTabRefs& a) {
    AccountPairingPad& pad = a.pairing_pad;
    ImGui::TextDisabled("Enter 6-digit pairing code from %s:", kPairingDomain);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    // The dummy reserves the 42 px strip in the layout; the frame and the digits are then painted
    // over it through the draw list, which takes no layout space itself.
    ImGui::Dummy(ImVec2(w, 42));
    ImDrawList* d = ImGui::GetWindowDrawList();
    d->AddRectFilled(p, ImVec2(p.x + w, p.y + 42), IM_COL32(10, 13, 19, 245), 5.0f);
    d->AddRect(p, ImVec2(p.x + w, p.y + 42), pad.paired ? IM_COL32(84, 235, 160, 245) : IM_COL32(118, 136, 164, 215),
               5.0f, 0, 1.8f);
    const std::string slots = pad.formatted_slots();
    const float fs = 1.35f * ImGui::GetFontSize();
    const ImVec2 ts = ImGui::GetFont()->CalcTextSizeA(fs, FLT_MAX, 0.0f, slots.c_str());
    d->AddText(ImGui::GetFont(), fs, ImVec2(p.x + (w - ts.x) * 0.5f, p.y + (42 - ts.y) * 0.5f),
               pad.paired ? IM_COL32(118, 250, 184, 255) : IM_COL32(240, 244, 250, 255), slots.c_str());
    // The 16 is the two 8 px gaps between three keys in a row.
    const float kw = std::max((ImGui::GetContentRegionAvail().x - 16) / 3, 56.0f);
    for (int i = 0; i < 12; ++i) {
        if (i % 3 != 0) ImGui::SameLine(0, kSettingsPillGap);
        ImGui::PushID(kPadKeyIdBase + i);
        if (ImGui::Button(kPadKeys[i], ImVec2(kw, 40))) {
            a.pulse_key_tap();
            if (i == kPadClear) pad.clear();
            else if (i == kPadDelete) pad.backspace();
            else pad.append_digit(kPadKeys[i][0]);
        }
        ImGui::PopID();
    }
    if (ImGui::Button("PAIR CODE", ImVec2(ImGui::GetContentRegionAvail().x, 40))) a.submit_pairing();
}

void draw_touch_gyro_section(const SettingsTabRefs& a) {
    ImGui::SeparatorText("Touch & Gyro");
    const int gyro = settings_pill_row(kGyroNames, 3, std::min<int>(a.gyro_mode, 2), 68.0f, 38.0f);
    if (gyro >= 0) {
        a.gyro_mode = static_cast<uint8_t>(gyro);
        // Combat and Always both switch the gyro on; only mode 0 switches it off.
        app::set_gamepad_gyro_enabled(gyro != 0);
        a.save_prefs();
    }
    if (settings_slider("Gyro Sensitivity", &a.gyro_sensitivity, 0.25f, 2.8f, "%.2fx")) a.save_prefs();
    const float bw = std::max((ImGui::GetContentRegionAvail().x - kSettingsPillGap) / 2, 96.0f);
    if (ImGui::Button(a.touch_preview[0] ? "Touch HUD: ON" : "Touch HUD: OFF", ImVec2(bw, 38)))
        a.touch_preview[0] = !a.touch_preview[0];
    ImGui::SameLine(0, kSettingsPillGap);
    if (ImGui::Button(a.haptics != 0 ? "Haptics: ON" : "Haptics: OFF", ImVec2(bw, 38))) {
        a.haptics = a.haptics != 0 ? 0 : 1;
        a.session.haptics.enabled = a.haptics != 0;  // the recorder follows the setting at once
        a.save_prefs();
    }
    ImGui::Spacing();
    if (ImGui::Button(a.pairing_pad_open ? "Hide Device Pairing" : "6-Digit Device Pairing...",
                      ImVec2(ImGui::GetContentRegionAvail().x, 36)))
        a.pairing_pad_open = !a.pairing_pad_open;
    // The button above has already flipped the flag, so the pad appears or goes in the frame of
    // the press.
    if (a.pairing_pad_open) draw_pairing_pad(a);
}

}  // namespace

GraphicsControlsShown graphics_controls_shown(const GraphicsSettings& graphics) {
    // The clamp keeps the index inside the preset names whatever tier is stored: -1 shows as 0 and
    // 7 as 3.
    return {std::clamp<int>(graphics.gfx_tier, 0, kGraphicsPresetCount - 1), graphics.gfx_autofps};
}

float clamp_camera_fov(float deg) {
    // Finiteness is tested first because std::clamp hands NaN back unchanged. An infinity also
    // gives the default, not the nearer limit.
    return std::isfinite(deg) ? std::clamp(deg, kFovMin_deg, kFovMax_deg) : kFovDefault_deg;
}

// Writes no files itself; the graphics combo calls save_prefs afterwards to keep the choice.
void apply_graphics_preset(const SettingsTabRefs& a, int index) {
    const int tier = std::clamp(index, 0, kGraphicsPresetCount - 1);
    a.chosen_graphics.gfx_tier = a.graphics.gfx_tier = tier;
    a.gfx_tier_chosen = true;
    restart_governor(a.fps_governor, tier);
    a.applied_gfx_tier = static_cast<uint8_t>(tier);
    float scale = tier == 0 ? kLowTierScale : 1.0f;
    // VR caps the scale and does not replace it: tier 2 drops from 1.0 to 0.85, while tier 0 stays
    // at 0.7.
    if (a.graphics.vr) scale = std::min(scale, kVrScaleCap);
    a.render_scale = scale;
}

std::string graphics_status_line(int tier, float scale, float frame_ms) {
    char line[96];
    // Tier 1 at scale 1.0 and 16.7 ms reads "Tier: Balanced (1.00x)  |  60 FPS (16.7 ms)". A frame
    // time of 0 reads 1000 FPS.
    std::snprintf(line, sizeof line, "Tier: %s (%.2fx)  |  %.0f FPS (%.1f ms)",
                  kTierShortNames[std::clamp(tier, 0, kGraphicsPresetCount - 1)], scale,
                  1000.0f / std::max(frame_ms, 1.0f), frame_ms);
    return line;
}

void draw_settings_tab(const SettingsTabRefs& a) {
    // EndTable may only follow a BeginTable that returned true, hence the early return.
    if (!ImGui::BeginTable("##settings_clean_2col", 2,
                           ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_BordersInnerV))
        return;
    ImGui::TableSetupColumn("Minimap, Graphics & Audio", ImGuiTableColumnFlags_WidthStretch, 1.15f);
    ImGui::TableSetupColumn("Session & Mobile", ImGuiTableColumnFlags_WidthStretch, 0.95f);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    draw_minimap_section(a);
    ImGui::SeparatorText("Graphics");
    draw_graphics_quality_controls(a);
    // Comes after the controls, so a preset picked this frame already shows its tier and scale.
    ImGui::TextDisabled("%s", graphics_status_line(a.applied_gfx_tier, a.render_scale, a.frame_ms).c_str());
    ImGui::Spacing();
    draw_camera_audio_section(a);
    ImGui::TableSetColumnIndex(1);
    draw_session_section(a);
    draw_touch_gyro_section(a);
    ImGui::EndTable();
}

}  // namespace tw
