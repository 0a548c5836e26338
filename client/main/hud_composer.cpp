// The HUD composer (see hud_composer.h): the frame's set-up and gates come
// from client/hud; this reads the application object for each row. Rows that
// are not built yet are left out; the interim forms stand in for the chat
// window and the tome.
#include "client/main/hud_composer.h"

#include "client/hud/body_doll.h"
#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/hud/top_banners.h"
#include "client/hud/touch_hud.h"
#include "client/hud/vitals.h"
#include "client/interim/main/interim_tome_and_chat.h"
#include "client/main/client_app.h"
#include "client/main/hud_centre.h"
#include "client/main/hud_feed.h"
#include "client/main/hud_play_prompts.h"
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

namespace tw {
namespace {

// Without the minimap (row 8) the status line starts at the feed's top margin.
constexpr float kNoMinimapBottom = hud::kFeedTopWithoutQa - 6.0f;

hud::HudGates gates_of(const ClientApp& a, const hud::HudFrame& f) {
    hud::HudGates g;
    g.pocket_mode = a.pocket_mode;
    g.has_snapshot = a.session.current.held;
    g.tome_open = a.tome_open;
    g.vr_stereo = a.vr_stereo_preview || a.openxr_requested;
    g.has_local_combatant = a.session.welcomed && a.session.pred.valid;
    g.rts_overlay_arena = f.arena == ArenaId::GuildFortress || f.arena == ArenaId::PersonalIsland ||
                          (f.arena == ArenaId::GraveyardHub && (a.auto_server || a.session.sandbox));
    g.rts_command_view_active = a.rts_view;
    g.touch_preview = a.touch_preview[0];
    g.touch_blocked = a.account_auth_open || a.merchant_open || a.stratum_lift_open || a.sea_registrar_open ||
                      a.auction_house_open;
    g.width = f.width;
    return g;
}

// Rows 8-9: the right-hand column under the (not yet built) minimap.
void draw_right_column(const ClientApp& a, const hud::HudFrame& f) {
    hud::StatusInputs s;
    s.arena = f.arena;
    s.frame_ms = a.frame_ms;
    float rtt = 0.0f, var = 0.0f, loss = 0.0f;
    if (a.session.connected) peer_figures(a.session, rtt, var, loss);
    s.ping_ms = rtt > 0.0f && rtt < 4.0e9f ? static_cast<uint32_t>(rtt) : 0u;
    s.crew_members = a.session.current.held ? a.session.current.snapshot.crew.size() : 0;
    const float status_bottom = hud::draw_status_line(f, s, kNoMinimapBottom);
    if (a.touch_preview[0]) return;
    const hud::CornerTabInputs tabs{&a.keymap, a.combat_manual_open, a.tome_open, a.tome_tab, a.quest_log_open};
    const float tabs_bottom = hud::draw_corner_tabs(f, tabs, status_bottom);
    hud::draw_quest_tracker(f, a.session.panels.quests_received, a.session.panels.quests, a.keymap, tabs_bottom);
}

// Row 10: the header banners.
void draw_header(const ClientApp& a, const hud::HudFrame& f) {
    static std::vector<hud::BossRecord> bosses;  // reused from frame to frame
    hud::draw_top_banners(f, header_inputs(a, bosses));
}

constexpr int kSkullBone = 2;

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
    in.bag_count = hud_bag_count(a);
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

// Row 11, the banners: the weapon tip, then the carried materials outside the command view.
void draw_play_banners(const ClientApp& a, const hud::HudFrame& f) {
    const CombatantState& own = a.session.pred.state;
    hud::draw_weapon_tip(f, {a.touch_preview[0], a.weapon_hint.timer_s, a.weapon_hint.text, hud::ranged_in_hand(own)});
    if (a.rts_view) return;
    const CarriedMaterials m = carried_materials(a);
    hud::draw_carried_materials(f, m.timber, m.cut_stone, m.iron, a.keymap);
}

}  // namespace

void draw_ui_overlays() {
    ClientApp& a = g_app;
    // Set-up: size, captured flag, lists, arena, clock.
    const ImVec2 size = hud::hud_display_size(ImGui::GetIO().DisplaySize, app::widthf(), app::heightf(), app::dpi_scale());
    const ArenaId arena = hud::hud_arena(a.session.welcomed, session_current_arena(a.session), a.preferred_arena);
    const hud::HudFrame f = hud::begin_hud_frame(size, a.mouse_locked, arena, a.client_clock);
    const hud::HudRows rows = hud::hud_rows(gates_of(a, f));
    const float W = f.width, H = f.height;
    using R = hud::HudRow;
    if (rows.has(R::PocketScreen)) return;
    if (rows.has(R::RtsOverlay)) hud::draw_rts_overlay(a, W, H);
    if (rows.has(R::WorldLabels)) hud::draw_speech_bubbles(a, W, H);
    if (rows.has(R::StereoPreview)) hud::draw_stereo_preview_frame(f.bg, W, H, 0.0f, false);
    if (rows.has(R::Reticle)) {
        hud::draw_callout_wheel(a, W, H);
        hud::draw_reticle_or_ammo(a, W, H);
        hud::draw_sound_arcs(a, W, H);
        hud::draw_damage_edge(a, W, H);
    }
    if (rows.has(R::EventFeed)) hud::draw_event_feed(f, a.feed, hud::kFeedTopWithoutQa);
    if (rows.has(R::StatusAndTabs)) draw_right_column(a, f);
    if (rows.has(R::TopBanners)) draw_header(a, f);
    a.action_bar_drawn = false;
    if (rows.has(R::PromptsAndReadouts)) {
        draw_play_prompts(a, W, H);
        draw_play_banners(a, f);
        draw_warrior_readouts(a, W, H, ImGui::GetIO().DeltaTime);
    }
    if (rows.has(R::TouchHud)) draw_touch_controls(a, W, H);
    if (rows.has(R::Chat)) draw_interim_recent_chat(a, H);
    if (rows.has(R::ItemTooltip)) hud::draw_item_tooltip(a, H);
    if (rows.has(R::CommandTome) && a.tome_open) draw_interim_lobby(a);
    if (rows.has(R::CombatManual)) draw_support_desk(a);
}

}  // namespace tw
