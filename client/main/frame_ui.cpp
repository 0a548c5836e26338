// The frame's UI pass (see frame_ui.h): the frame's set-up and gates come
// from client/hud, each row's drawing from the room of what it draws; here
// the application object is bound to each.
#include "client/main/frame_ui.h"

#include "client/hud/hud_centre.h"
#include "client/hud/hud_feed.h"
#include "client/hud/hud_frame.h"
#include "client/hud/hud_play_prompts.h"
#include "client/hud/hud_right_column.h"
#include "client/hud/hud_rts_overlay.h"
#include "client/hud/hud_steward_view.h"
#include "client/hud/hud_warrior_rows.h"
#include "client/hud/hud_world_marks.h"
#include "client/hud/world_finders.h"
#include "client/hud/top_banners.h"
#include "client/hud/update_banner.h"
#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/feed.h"
#include "client/main/frame.h"
#include "client/main/input_routing.h"
#include "client/platform/app.h"
#include "client/platform/platform_glue.h"
#include "client/session/reconcile.h"
#include "client/tome/inventory_rules.h"
#include "client/tome/trade_tile.h"
#include "shared/scene/sea_islands.h"
#include "client/windows/chat_window.h"
#include "client/windows/hud_station_windows.h"
#include "client/windows/map_modal_row.h"
#include "client/windows/panel_rows.h"
#include "client/windows/social_rows.h"
#include "client/windows/support_modal.h"

namespace tw {

// Pure read: f must already hold its arena and width, so begin_hud_frame comes first.
// run_frame_ui_pass evaluates this once, before the first row is drawn, so a flag that one row
// changes reaches the gates on the next frame, while rows that test a.tome_open themselves see the
// change at once.
hud::HudGates hud_gates_of(const ClientApp& a, const hud::HudFrame& f) {
    hud::HudGates g;
    g.pocket_mode = a.pocket_mode;
    g.has_snapshot = a.session.current.held;
    g.tome_open = a.tome_open;
    g.vr_stereo = a.vr_stereo_preview || a.openxr_requested;
    // Both halves are needed: a welcome alone does not give a predicted state to draw from.
    g.has_local_combatant = a.session.welcomed && a.session.pred.valid;
    // The fortress and the personal island count unconditionally; the graveyard hub needs
    // auto_server or a sandbox session. With both false the hub gives false, with sandbox alone
    // true it gives true.
    g.rts_overlay_arena = f.arena == ArenaId::GuildFortress || f.arena == ArenaId::PersonalIsland ||
                          (f.arena == ArenaId::GraveyardHub && (a.auto_server || a.session.sandbox));
    g.rts_command_view_active = a.rts_view;
    g.touch_preview = a.touch_preview[0];
    // One open station or the account window is enough to block touch. A new full-screen station
    // has to be added to this list to have the same effect.
    g.touch_blocked = a.account_auth_open || a.merchant_open || a.stratum_lift_open || a.sea_registrar_open ||
                      a.auction_house.open;
    g.width = f.width;
    return g;
}

namespace {

// The HUD's reads of the own warrior: their hold on the application. Only
// the interaction prompt writes (its two flags).
HudFeedApp hud_feed_app(ClientApp& a) {
    // The braces fill the leading members in declaration order, with the two prompt flags last.
    // run_frame_ui_pass clears both flags before the rows run, so a true value afterwards was set
    // in the current frame.
    HudFeedApp f{a.session, a.keymap, a.interact_prompt_visible, a.pickup_prompt_visible};
    f.safe_area = a.safe_area;
    f.pocket_mode = a.pocket_mode;
    f.account_auth_open = a.account_auth_open;
    f.auto_loot = a.auto_loot;
    f.shift_held = shift_key_held(a);
    // A jump key still down while input is blocked is reported as not held.
    f.jump_held = a.held.jump && !a.held.input_blocked;
    f.mouse_locked = a.mouse_locked;
    f.third_person = a.third_person;
    f.client_clock = a.client_clock;
    // Copied at this moment, so the world's camera must have set its matrices for the frame before
    // the UI pass runs; otherwise marks would be projected with the previous view.
    f.view_proj = a.world.matrices.view_proj;
    return f;
}

// The action bar's share of the HUD's drag: for each bar slot, whether the
// running payload may land there by the tome's drop rules, on the ground the
// warrior stands on (safe auto-bank ground or not) in its movement state.
std::array<bool, kHotbarSlotCount> hud_drag_drop_targets(const ClientApp& a) {
    // Starts all false, so the early return below means that no slot accepts a drop.
    std::array<bool, kHotbarSlotCount> targets{};
    const inv::RpgInventoryUiState& ui = a.inventory_ui;
    if (ui.hud_dragging == 0 || !a.session.pred.valid) return targets;
    const ClientSession& s = a.session;
    const InteractView v = interact_view(s, a.pocket_mode);
    // Without an own entry in the interaction view, the predicted position stands in for the world
    // position.
    const Vec3 at = v.self != nullptr ? interact_world_pos(v) : s.pred.state.pos;
    // The outlaw listing and the ships come from the snapshot, so both are read only while one is
    // held; otherwise the warrior counts as no outlaw and the ship list is null.
    const bool outlaw = s.current.held && outlaw_listing(s.current.snapshot, s.player_id) != nullptr;
    const std::vector<ShipState>* ships = s.current.held ? &s.current.snapshot.ships : nullptr;
    constexpr uint8_t kBiomeCount = 5;  // the welcome's biome byte is read modulo 5
    const ClientLocomotionContext ctx = build_locomotion_context(s);
    // The modulo keeps the cast within 0..4 whatever byte arrived: 7 becomes 2, and 4 stays 4.
    const auto biome = static_cast<IslandBiome>(ctx.welcome_biome % kBiomeCount);
    // Worked out once ahead of the loop, since the ground under the warrior is the same for each
    // slot.
    const bool safe =
        is_in_safe_auto_bank_zone(session_current_arena(s), at, outlaw, ships, s.player_id, ctx.world_seed, biome);
    // Slot k is tested as kind kSlotBarFirst + k, so slot 2 is kSlotBarFirst + 2. This relies on
    // the bar's slot kinds being consecutive and in bar order; inserting another kind among them
    // would shift the answers.
    for (size_t k = 0; k < kHotbarSlotCount; ++k)
        targets[k] = inv::can_drop_payload_on_slot(ui.hud_drag, static_cast<inv::UiSlotKind>(inv::kSlotBarFirst + k),
                                                   safe, s.pred.state.phase);
    return targets;
}

// Counts the staged items that are not empty: three entries of which one is empty give 2. With the
// staged flag at 0 the result is 0, even if the list still holds items.
size_t staged_qa_spoils_count(const ClientApp& a) {
    if (a.inventory_ui.qa_spoils_staged == 0) return 0;
    size_t n = 0;
    for (const InventoryItem& it : a.inventory_ui.qa_spoils) n += it.category != kItemCategoryEmpty ? 1 : 0;
    return n;
}

// Built afresh for each of the three rows that take it (header, prompts and read-outs, touch
// controls), so the drop targets and the spoils count are recomputed each time. The designated
// initialisers must follow the struct's declaration order, as C++ requires, so a new field has to
// go in at its declared place.
hud::WarriorRowsRefs warrior_rows_refs(ClientApp& a, const hud::HudFrame& f) {
    return hud::WarriorRowsRefs{
        .feed = hud_feed_app(a),
        .touch = a.touch,
        .weapon_hint = a.weapon_hint,
        .sheathe_hint_s = a.sheathe_hint_s,
        .action_bar_drawn = a.action_bar_drawn,
        .hotbar_slot_rects = a.hotbar_slot_rects,
        .hotbar_slot1_rect = a.hotbar_slot1_rect,
        .hotbar_slot3_rect = a.hotbar_slot3_rect,
        .hotbar_select_request = a.hotbar_select_request,
        .icon_atlas = a.item_icon_atlas.atlas_texture(),
        .touch_preview = a.touch_preview[0],
        .rts_view = a.rts_view,
        .chat_box = chat::chat_panel_box(f.width, f.height),
        .support_unread = a.support.unread_count,
        .support_open = a.support_modal_open || a.support_second_window_open || a.support.open_requested,
        .support_icon = support::draw_support_ant_icon,
        .toggle_support = [&a] { toggle_support_modal(a); },
        .hud_dragging = a.inventory_ui.hud_dragging != 0,
        .drop_targets = hud_drag_drop_targets(a),
        .qa_spoils_count = staged_qa_spoils_count(a),
    };
}

// Serves the minimap together with the status line and tabs below it, since one call draws that
// whole column.
hud::RightColumnRefs right_column_refs(ClientApp& a) {
    return hud::RightColumnRefs{
        .session = a.session,
        .keymap = a.keymap,
        .minimap = a.minimap,
        .terrain_cache = a.minimap_terrain,
        .heading = a.minimap_heading,
        .heading_valid = a.minimap_heading_valid,
        .aim_yaw = a.aim_yaw,
        .frame_ms = a.frame_ms,
        .rts_view = a.rts_view,
        .touch_preview = a.touch_preview[0],
        .combat_manual_open = a.combat_manual_open,
        .tome_open = a.tome_open,
        .quest_log_open = a.quest_log_open,
        .tome_tab = a.tome_tab,
    };
}

// The steward view's HUD's hold on the application.
StewardHudApp steward_hud_app(ClientApp& a) {
    // The command view's bindings come from rts_view_app, the same source rts_overlay_app uses, so
    // the steward view and the command overlay work on the same view state.
    StewardHudApp v{rts_view_app(a), a.steward, a.steward_view, a.keymap};
    v.view_proj = a.world.matrices.view_proj;
    return v;
}

// The command view's HUD's hold on the application.
hud::RtsOverlayApp rts_overlay_app(ClientApp& a) {
    hud::RtsOverlayApp o{rts_view_app(a), a.keymap};
    o.view_proj = a.world.matrices.view_proj;
    o.auto_server = a.auto_server;
    return o;
}

// The context target id, name and popup request are the same application fields that social_refs
// binds, so a player picked in the chat reaches the popup row through the application object. The
// tooltip fields carry a clicked item in the same way.
ChatRowRefs chat_row_refs(ClientApp& a) {
    return ChatRowRefs{
        .general = a.chat_log.lines,
        .combat = a.combat.forensic,
        .tab = a.chat_tab,
        .world_joined = a.world_chat_joined,
        .last_activity = a.last_chat_activity,
        .context_target_player_id = a.context_target_player_id,
        .context_target_name = a.context_target_name,
        .context_popup_request = a.context_popup_request,
        .item_tooltip_open = a.item_tooltip_open,
        .item_tooltip_def_id = a.item_tooltip_def_id,
        .item_tooltip_seed = a.item_tooltip_seed,
        .input_text = a.chat_line,
        .input_channel = static_cast<uint8_t>(a.chat_channel),
        .focused = a.chat_focused,
        .alt_held = a.alt_held,
        .tome_open = a.tome_open,
        .vr_stereo = a.vr_stereo_preview || a.openxr_requested,
        .touch_preview = a.touch_preview[0],
    };
}

// Used by both the player popup row and the tome's social tab. The two lambdas capture nothing
// because set_chat_focus and close_command_tome take no application argument; they do not act
// through a, unlike the session and flags bound here.
SocialRefs social_refs(ClientApp& a) {
    return SocialRefs{
        .session = a.session,
        .keymap = a.keymap,
        .muted_names = a.chat_log.muted_names,
        .context_target_player_id = a.context_target_player_id,
        .context_target_name = a.context_target_name,
        .context_popup_request = a.context_popup_request,
        .report_window_open = a.report_window_open,
        .report_reason = a.report_reason,
        .merc_role = a.social_merc_role,
        .quest_log_open = a.quest_log_open,
        .set_chat_focus = [](bool focus, const char* prefill) { set_chat_focus(focus, prefill); },
        .close_tome = [] { close_command_tome(false); },
    };
}

// Shared by the quest card, quest log, loot and trade rows. Handing input back after one of these
// modals goes through the same function the stations use.
PanelRowsRefs panel_rows_refs(ClientApp& a) {
    return PanelRowsRefs{
        .session = a.session,
        .keymap = a.keymap,
        .dismissed_loot_rolls = a.dismissed_loot_rolls,
        .quest_log_open = a.quest_log_open,
        .quest_dialog_open = a.quest_dialog_open,
        .trade_ui = a.trade_ui,
        .tome_open = a.tome_open,
        .icon_atlas = a.item_icon_atlas.atlas_texture(),
        .draw_slot_tile = inv::draw_trade_slot_tile,
        .return_input_after_modal = [&a] { return_input_after_station(a); },
    };
}

// Each of the two station windows gets its own copy of these bindings. The backend address is
// passed as a callable, so it is resolved when the window asks for it and not merely because the
// row is drawn.
MarketStationRefs market_station_refs(ClientApp& a) {
    return MarketStationRefs{
        .session = a.session,
        .auction_house = a.auction_house,
        .market = a.market,
        .sea_registrar_open = a.sea_registrar_open,
        .sea_registrar_ui = a.sea_registrar_ui,
        .world_id = a.world_id,
        .auth_ticket = a.auth_ticket,
        .pocket_auth_ticket = a.pocket_auth_ticket,
        .tome_open = a.tome_open,
        .backend_base_url = [&a] { return resolve_support_api_base_url(a); },
        .return_input_after_station = [&a] { return_input_after_station(a); },
        .plot_course = [&a](int q, int r) { plot_registrar_course(a, q, r); },
    };
}

// Built only while the world map is open, as draw_window_row tests that first. Closing from inside
// the modal goes through toggle_world_map_modal, which flips the state, so it must be called once
// per close request.
MapRowRefs map_row_refs(ClientApp& a) {
    return MapRowRefs{
        .session = a.session,
        .keymap = a.keymap,
        .chambers_explored = a.world.explored.chambers,
        .passages_explored = a.world.explored.passages,
        .map_view = a.map_view,
        .parchment_view = a.parchment_view,
        .chart_target = a.held.chart_target,
        .safe_area = a.safe_area,
        .tome_open = a.tome_open,
        .pocket_mode = a.pocket_mode,
        .preferred_arena = a.preferred_arena,
        .aim_yaw = a.aim_yaw,
        .toggle_modal = [&a] { toggle_world_map_modal(a); },
    };
}

// "Rise From Grave" on the pocket crypt screen leaves for the game: play's
// frame rate, the tome shut, and a connection to the configured server
// unless one is already made or under way.
void leave_pocket_for_game(ClientApp& a) {
    a.pocket_swap_interval = 1;
    tw_set_presentation_fps(a.pocket_fps);
    a.tome_open = false;
    // This frame's gates are already computed, so auto_server and the shut tome affect which rows
    // run from the next frame on; in the graveyard hub auto_server also admits the command
    // overlay.
    a.auto_server = true;
    // has_peer covers an attempt that is under way but not yet connected; testing connected alone
    // would start a second connection on top of it.
    if (!a.session.connected && !a.session.has_peer) start_connection_to(a.server_host, a.server_port, true);
}

// One of rows 13-33, the windows over the play view.
void draw_window_row(ClientApp& a, const hud::HudFrame& f, hud::HudRow row) {
    using R = hud::HudRow;
    const float W = f.width, H = f.height;
    switch (row) {
    case R::Chat: draw_chat_row(chat_row_refs(a), f); break;
    case R::UpdateBanner: hud::draw_update_banner_of(a.updater, W); break;
    case R::ItemTooltip: hud::draw_item_tooltip(world_marks_refs(a), H); break;
    case R::PlayerPopup: draw_player_popup_row(social_refs(a), f); break;
    case R::CommandTome:
        // The open test stands here for the tome and the map, whereas the stations further down
        // are called without one.
        if (a.tome_open) draw_command_tome_for_app(a);
        break;
    case R::MapModal:
        if (a.world_map_open) draw_map_modal_row(map_row_refs(a), f);
        break;
    case R::CombatManual:
        // Three separate things share this row, so a gate that drops the row drops the manual, the
        // support desk and the footwork banner together.
        draw_combat_manual_overlay_for_app(a);
        draw_support_desk(a);
        hud::draw_footwork_banner(f, a.footwork_banner_time, ImGui::GetIO().DeltaTime, a.biomech_footwork);
        break;
    case R::Tuner:
        // The hook may be unset, so it is tested before the call. The tuner stays open beneath the
        // tome but is not drawn there.
        if (a.tuner_open && !a.tome_open && a.qa_hooks.draw_tuner) a.qa_hooks.draw_tuner(W, H);
        break;
    case R::QaInspector:
        if (a.qa_hooks.draw_inspector) a.qa_hooks.draw_inspector();
        break;
    case R::AccountAltar: draw_account_altar_for_app(a, f); break;
    case R::TestingArmory: draw_testing_armory_for_app(a, f); break;
    case R::LiftModal: draw_stratum_lift_for_app(a, f); break;
    case R::RegistrarAuction:
        // Neither call is guarded by its open flag here; both run whenever the row does, the
        // registrar first.
        draw_sea_registrar_for_app(market_station_refs(a), f);
        draw_auction_house_for_app(market_station_refs(a), f);
        break;
    case R::StewardView: draw_steward_view_for_app(steward_hud_app(a), f); break;
    case R::QuestShareBanner:
    // Two rows share one function, which is told by the row argument which of them to draw. The
    // loot and trade pairs below work the same way.
    case R::QuestCard: draw_quest_card_row(panel_rows_refs(a), f, row); break;
    case R::QuestLog: draw_quest_log_row(panel_rows_refs(a), f); break;
    case R::LootRoll:
    case R::CorpseLoot: draw_loot_row(panel_rows_refs(a), f, row); break;
    case R::TradeInvite:
    case R::TradeWindow: draw_trade_row(panel_rows_refs(a), f, row); break;
    default: break;  // rows 1-12 are the play view's
    }
}

}  // namespace

// Not a recursion: the inner call picks the overload that takes SocialRefs.
void draw_social_tab_for_app(ClientApp& a) { draw_social_tab_for_app(social_refs(a)); }

void run_frame_ui_pass(ClientApp& a) {
    // Set-up: size, captured flag, lists, arena, clock.
    const ImVec2 size = hud::hud_display_size(ImGui::GetIO().DisplaySize, app::widthf(), app::heightf(), app::dpi_scale());
    // The preferred arena is passed along for the time before the welcome, when the session has no
    // arena to go by.
    const ArenaId arena = hud::hud_arena(a.session.welcomed, session_current_arena(a.session), a.preferred_arena);
    hud::HudFrame f = hud::begin_hud_frame(size, a.mouse_locked, arena, a.client_clock);
    // Must come before the first row, so that the boxes gathered in this frame start afresh. The
    // frame only points at the application's object, so the boxes outlive f.
    a.hud_panel_boxes.begin_frame();
    f.panels = &a.hud_panel_boxes;
    const float W = f.width, H = f.height;
    float feed_top = hud::kFeedTopWithoutQa;  // row 6 ends where row 7 begins
    // Cleared before the rows run, so a frame in which the action bar is not drawn leaves it false
    // and the slot rectangles kept from an earlier frame are not taken as current.
    a.action_bar_drawn = false;
    // The prompt pass writes these when it runs; a frame without a warrior
    // in the world (or behind the tome) shows no prompt and publishes none,
    // so the touch buttons and the next frame's input never act on an old one.
    a.interact_prompt_visible = false;
    a.pickup_prompt_visible = false;
    using R = hud::HudRow;
    // The lambda holds a, f and feed_top by reference, which lets one row pass a value to a later
    // one.
    hud::run_hud_rows(hud::hud_rows(hud_gates_of(a, f)), [&](R row) {
        switch (row) {
        case R::PocketScreen: {
            pocket::PocketScreenRefs r = pocket_screen_refs(a);
            // A true result is the request to leave for the game, so it is acted on once, in the
            // frame that reports it.
            if (pocket::draw_pocket_crypt_hud(r, W, H)) leave_pocket_for_game(a);
            break;
        }
        case R::RtsOverlay: hud::draw_rts_overlay(rts_overlay_app(a), W, H); break;
        case R::WorldLabels: hud::draw_speech_bubbles(world_marks_refs(a), W, H); break;
        case R::StereoPreview:
            hud::draw_stereo_preview_frame(f.bg, W, H, a.world.camera.comfort_out.vignette,
                                           a.world.camera.vr_decap_stabilized);
            break;
        case R::Reticle:
            hud::draw_callout_wheel(a.hud_centre, a.session.welcomed, W, H);
            hud::draw_reticle_or_ammo(a.session, a.keymap, W, H);
            hud::draw_sound_arcs(world_marks_refs(a), W, H);
            hud::draw_damage_edge(world_marks_refs(a), W, H);
            break;
        case R::QaOverlays: {
            const ClientSession& s = a.session;
            // Runs before the overlays are drawn and whether or not the drawing hook is set, so
            // the wireframe setting is checked against the current session even when nothing else
            // is drawn here.
            qa_hud::gate_physics_wireframe(
                a.qa_overlay,
                qa_hud::qa_acting_allowed(s.auto_server, is_loopback_host(s.server_host), s.welcomed, s.sandbox));
            // The hook returns where the event feed may begin. This row must run before EventFeed
            // for that to count; without the hook or the row, the feed keeps its default top.
            if (a.qa_hooks.draw_overlays) feed_top = a.qa_hooks.draw_overlays(f.fg, W);
            break;
        }
        case R::EventFeed: hud::draw_event_feed(f, a.feed, feed_top); break;
        // Rows 8 and 9 are one block: the status line and tabs stand under the minimap.
        case R::Minimap: hud::draw_right_column(right_column_refs(a), f); break;
        // Left empty on purpose: the Minimap case has already drawn this row's content, and
        // drawing it here too would double it.
        case R::StatusAndTabs: break;
        case R::TopBanners: hud::draw_header_row(warrior_rows_refs(a, f), f); break;
        case R::PromptsAndReadouts:
            // The frame's time step is passed in because this row also ages timers, such as the
            // sheathe hint.
            hud::draw_prompts_and_readouts(warrior_rows_refs(a, f), f, ImGui::GetIO().DeltaTime);
            break;
        case R::TouchHud: hud::draw_touch_controls(warrior_rows_refs(a, f), W, H); break;
        default: draw_window_row(a, f, row); break;  // rows 13-33, the windows
        }
    });
}

}  // namespace tw
