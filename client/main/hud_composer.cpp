// The HUD composer (see hud_composer.h): the frame's set-up and gates come
// from client/hud; this reads the application object for each row. Rows that
// are not built yet are left out; the interim forms stand in for the chat
// window, the tome and the action bar's support button.
#include "client/main/hud_composer.h"

#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/hud/top_banners.h"
#include "client/interim/main/interim_hud.h"
#include "client/main/client_app.h"
#include "client/main/hud_centre.h"
#include "client/main/hud_rts_overlay.h"
#include "client/main/hud_world_marks.h"
#include "client/main/voice_phase.h"
#include "client/platform/app.h"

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
    g.has_local_combatant = a.session.pred.valid;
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
    hud::HeaderInputs in;
    in.welcomed = a.session.welcomed;
    in.has_snapshot = a.session.current.held;
    in.keymap = &a.keymap;
    in.world_x = a.session.pred.state.pos.x;
    in.world_z = a.session.pred.state.pos.z;
    in.naumachia_team = 0;
    in.tracker_in_use = a.session.panels.quests_received && !a.session.panels.quests.pinned.empty();
    hud::draw_top_banners(f, in);
}

// Row 11, the parts built here: the weapon tip.
void draw_play_banners(const ClientApp& a, const hud::HudFrame& f) {
    const CombatantState& own = a.session.pred.state;
    hud::draw_weapon_tip(f, {a.touch_preview[0], a.weapon_hint.timer_s, a.weapon_hint.text, hud::ranged_in_hand(own)});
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
    if (rows.has(R::PromptsAndReadouts)) {
        draw_play_banners(a, f);
        if (a.session.welcomed && !a.rts_view) draw_interim_support_button(a, W, H);
    }
    if (rows.has(R::Chat)) draw_interim_recent_chat(a, H);
    if (rows.has(R::ItemTooltip)) hud::draw_item_tooltip(a, H);
    if (rows.has(R::CommandTome) && a.tome_open) draw_interim_lobby(a);
    if (rows.has(R::CombatManual)) draw_support_desk(a);
}

}  // namespace tw
