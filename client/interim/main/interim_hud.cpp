// Interim HUD (see interim_hud.h).
#include "client/interim/main/interim_hud.h"

#include "client/hud/body_doll.h"
#include "client/hud/hud_frame.h"
#include "client/hud/touch_hud.h"
#include "client/hud/vitals.h"
#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/hud_centre.h"
#include "client/main/hud_rts_overlay.h"
#include "client/main/hud_world_marks.h"
#include "client/main/input_routing.h"
#include "client/main/support_modal.h"
#include "client/main/voice_phase.h"
#include "client/platform/app.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"

#include <algorithm>
#include <cstdio>

namespace tw {

std::string lobby_status_line(const ClientSession& s) {
    if (s.connected) return "Connected";
    const std::string& why = s.last_failure;
    if (s.connection_wanted) return why.empty() ? "Connecting..." : "Connecting... (last attempt: " + why + ")";
    return why.empty() ? "Not connected" : "Not connected: " + why;
}

namespace {

void draw_lobby(ClientApp& a) {
    ImGui::SetNextWindowPos(ImVec2(kLobbyX_pt, kLobbyY_pt), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kLobbyWidth_pt, kLobbyHeight_pt), ImGuiCond_Always);
    if (ImGui::Begin("TarnWick", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                              ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::SeparatorText("Connect");
        ImGui::InputText("Name", a.player_name, sizeof a.player_name);
        ImGui::InputText("Host", a.host_input, sizeof a.host_input);
        if (ImGui::Button("Connect")) {
            a.tome_open = false;
            start_connection_to(a.host_input, a.server_port, a.auto_server);
        }
        ImGui::SameLine();
        if (ImGui::Button("Play solo")) {
            a.tome_open = false;
            a.solo = true;
            start_connection_to(kLoopbackHost, a.server_port, true);
        }
        ImGui::TextWrapped("%s", lobby_status_line(a.session).c_str());
    }
    ImGui::End();
}

void draw_feed(const ClientApp& a) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    float y = ImGui::GetIO().DisplaySize.y * 0.5f;
    for (const FeedEntry& e : a.feed) {
        const float alpha = std::clamp(e.life / kFeedFade_s, 0.0f, 1.0f);
        dl->AddText(ImVec2(kFeedMarginX_pt + 1, y + 1), ImGui::GetColorU32(ImVec4(0, 0, 0, alpha)), e.text.c_str());
        dl->AddText(ImVec2(kFeedMarginX_pt, y),
                    ImGui::GetColorU32(ImVec4(e.colour.x, e.colour.y, e.colour.z, alpha)), e.text.c_str());
        y += line;
    }
}

// The weapon hint banner, centred low on the screen while its timer runs
// (fading out over its last second).
void draw_weapon_hint(const ClientApp& a, float W, float H) {
    const WeaponHintBanner& b = a.weapon_hint;
    if (b.text.empty() || !(b.timer_s > 0.0f)) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float alpha = std::clamp(b.timer_s, 0.0f, 1.0f);
    const ImVec2 size = ImGui::CalcTextSize(b.text.c_str());
    const ImVec2 at(0.5f * (W - size.x), H * kWeaponHintHeightShare);
    dl->AddText(ImVec2(at.x + 1, at.y + 1), ImGui::GetColorU32(ImVec4(0, 0, 0, alpha)), b.text.c_str());
    dl->AddText(at, ImGui::GetColorU32(ImVec4(0.96f, 0.86f, 0.55f, alpha)), b.text.c_str());
}

// The last chat lines (system refusals among them) above the lower-left
// corner, until the chat window exists.
void draw_recent_chat(const ClientApp& a, float H) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const size_t n = std::min(a.chat_log.lines.size(), kRecentChatLines);
    float y = H - kRecentChatBottom_pt - line * static_cast<float>(n);
    for (size_t i = a.chat_log.lines.size() - n; i < a.chat_log.lines.size(); ++i) {
        const ChatLineEntry& e = a.chat_log.lines[i];
        std::string text = e.prefix.empty() ? std::string() : e.prefix + " ";
        if (!e.sender.empty()) text += e.sender + ": ";
        text += e.text;
        dl->AddText(ImVec2(kFeedMarginX_pt + 1, y + 1), IM_COL32(0, 0, 0, 200), text.c_str());
        dl->AddText(ImVec2(kFeedMarginX_pt, y), ImGui::GetColorU32(ImVec4(e.r, e.g, e.b, e.a)), text.c_str());
        y += line;
    }
}

// Full health of the own warrior: the record starts at it and the bars divide by it.
constexpr float kFullHealth = 100.0f;
constexpr int kSkullBone = 2;

// The own warrior's vitals as the column reads them.
hud::VitalsInputs vitals_inputs(const ClientApp& a, const CombatantState& c, float W, float H) {
    hud::VitalsInputs v;
    v.width = W;
    v.height = H;
    v.bottom_inset = a.safe_area.bottom;
    v.riposte_armed = (cf::status_flags(c) & cf::kStatusClashCombo) != 0;
    v.spear_braced = (cf::stance_flags(c) & cf::kStanceSpearBrace) != 0;
    v.half_sword = (cf::stance_flags(c) & cf::kStanceHalfSword) != 0;
    v.effective_weapon = effective_weapon(c);
    v.club_byte = c.bone_club;
    v.phase = cf::phase_u8(c);
    v.phase_time_s = cf::phase_time(c);
    v.phase_duration_s = c.phase_duration;
    v.parkour_roll = cf::roll_timer(c) != 0;
    v.momentum_slide = cf::slide_level(c) != 0;
    v.mounted = c.mount_id != 0;
    v.jump_coil = cf::jump_coil(c);
    v.weapons_sheathed = pose_fields::weapons_sheathed(c);
    v.health = cf::health(c);
    v.max_health = kFullHealth;
    v.ward = c.ward_points;
    v.stamina = c.stamina;
    v.interact_key = a.keymap.bracketed_glyph(input::GameActionId::Interact);
    v.sheathe_key = a.keymap.bracketed_glyph(input::GameActionId::ToggleSheathe);
    return v;
}

hud::BodyDollInputs doll_inputs(const ClientApp& a, const CombatantState& c, float W, float H) {
    hud::BodyDollInputs d;
    d.width = W;
    d.height = H;
    d.bottom_inset = a.safe_area.bottom;
    d.severed_mask = cf::severed_mask(c);
    for (int b = 0; b < hud::kDollBones; ++b) {
        d.health[static_cast<size_t>(b)] = cf::bone_integrity(c)[b];
        d.armour[static_cast<size_t>(b)] = effective_bone_armor(c, static_cast<uint8_t>(b));
    }
    d.jaw_rattle = pose_fields::jaw_rattle(c) != 0;
    d.clock_s = a.client_clock;
    return d;
}

hud::ActionBarInputs action_bar_inputs(const ClientApp& a, const CombatantState& c, float W, float H) {
    hud::ActionBarInputs in;
    in.width = W;
    in.height = H;
    in.bottom_inset = a.safe_area.bottom;
    const bool snap = a.session.current.held;
    const WorldSnapshotMsg& m = a.session.current.snapshot;
    in.items = hud::effective_hotbar(snap ? &m.hotbar : nullptr, effective_weapon(c), cf::secondary_weapon(c));
    for (size_t k = 0; k < hud::kHotbarSlotCount; ++k) in.class_action[k] = snap && m.active_class_actions[k].kind != 0;
    in.has_custom_classes = snap && !m.custom_classes.empty();
    in.selected_slot = c.hotbar_slot;
    in.weapons_sheathed = pose_fields::weapons_sheathed(c);
    const uint8_t phase = cf::phase_u8(c);
    const bool head_gone = (cf::severed_mask(c) >> kSkullBone & 1u) != 0;
    in.skull_fire = c.blazing_skull_s != 0 && phase != combat_phase::kShattered && phase != combat_phase::kDowned &&
                    phase != combat_phase::kReassembling &&
                    (lineage_traits(pose_fields::race(c)).flame_outlives_skull || !head_gone);
    in.slot_keys = hud::hotbar_key_labels(a.keymap);
    in.hearth_key = a.keymap.short_glyph(input::GameActionId::SackHearth);
    in.bag_key = a.keymap.short_glyph(input::GameActionId::OpenInventory);
    in.support_key = a.keymap.short_glyph(input::GameActionId::OpenSupport);
    in.hearth_cooldown_tenths = cf::hearth_cooldown(c);
    in.support_unread = a.support_ui.unread_count;
    in.support_open = a.support_modal_open || a.support_second_window_open || a.support_ui.open_requested;
    in.mouse_locked = a.mouse_locked;
    in.mouse = ImGui::GetIO().MousePos;
    in.left_clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    in.font_size = ImGui::GetFontSize();
    in.support_icon = support::draw_support_ant_icon;
    return in;
}

// Row 11's read-outs: the body doll, the vitals column and the action bar,
// which publishes its slots and a clicked slot for the input code.
void draw_warrior_readouts(ClientApp& a, float W, float H, float dt) {
    const CombatantState& c = a.session.pred.state;
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    hud::draw_body_doll(bg, doll_inputs(a, c, W, H));
    const hud::VitalsInputs v = vitals_inputs(a, c, W, H);
    hud::draw_vitals(bg, v, hud::step_sheathe_hint(a.sheathe_hint_s, dt, v.weapons_sheathed));
    hud::ActionBarOutputs out;
    hud::draw_action_bar(bg, ImGui::GetForegroundDrawList(), action_bar_inputs(a, c, W, H), out);
    a.action_bar_drawn = out.drawn;
    a.hotbar_slot_rects = out.slot_rects;
    a.hotbar_slot1_rect = out.slot1_rect;
    a.hotbar_slot3_rect = out.slot3_rect;
    if (out.select_pending) a.hotbar_select_request = {out.select_slot, true};
    if (out.toggle_support) toggle_support_modal(a);
}

void draw_touch_controls(const ClientApp& a, float W, float H) {
    hud::TouchHudInputs t;
    t.layout = compute_mobile_hud_layout(W, H, a.safe_area);
    t.touch = &a.touch;
    t.third_person = a.third_person;
    t.has_local_combatant = a.session.welcomed && a.session.pred.valid;
    t.phase = cf::phase_u8(a.session.pred.state);
    t.riposte_armed = (cf::status_flags(a.session.pred.state) & cf::kStatusClashCombo) != 0;
    t.keymap = &a.keymap;
    hud::draw_touch_hud(ImGui::GetBackgroundDrawList(), t);
}

}  // namespace

void draw_ui_overlays() {
    ClientApp& a = g_app;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float scale = std::max(app::dpi_scale(), 1.0f);
    const float W = display.x > 1.0f ? display.x : app::widthf() / scale;
    const float H = display.y > 1.0f ? display.y : app::heightf() / scale;
    if (!a.pocket_mode) {
        hud::draw_rts_overlay(a, W, H);
        if (a.session.current.held && !a.tome_open) hud::draw_speech_bubbles(a, W, H);
        if (!a.tome_open) {
            if (!a.vr_stereo_preview && !a.openxr_requested) {
                hud::draw_callout_wheel(a, W, H);
                hud::draw_reticle_or_ammo(a, W, H);
            }
            hud::draw_sound_arcs(a, W, H);
        }
        hud::draw_damage_edge(a, W, H);
    }
    if (a.tome_open) draw_lobby(a);
    hud::HudGates g;
    g.pocket_mode = a.pocket_mode;
    g.has_snapshot = a.session.current.held;
    g.tome_open = a.tome_open;
    g.vr_stereo = a.vr_stereo_preview || a.openxr_requested;
    g.has_local_combatant = a.session.welcomed && a.session.pred.valid;
    g.touch_preview = a.touch_preview[0];
    g.touch_blocked = a.account_auth_open || a.merchant_open || a.stratum_lift_open || a.sea_registrar_open ||
                      a.auction_house_open;
    g.width = W;
    const hud::HudRows rows = hud::hud_rows(g);
    a.action_bar_drawn = false;
    if (rows.has(hud::HudRow::PromptsAndReadouts)) draw_warrior_readouts(a, W, H, ImGui::GetIO().DeltaTime);
    if (rows.has(hud::HudRow::TouchHud)) draw_touch_controls(a, W, H);
    draw_support_desk(a);
    draw_feed(a);
    if (!a.pocket_mode && !a.tome_open) draw_weapon_hint(a, W, H);
    draw_recent_chat(a, H);
    hud::draw_item_tooltip(a, H);
}

}  // namespace tw
