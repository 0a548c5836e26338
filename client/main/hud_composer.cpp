// The HUD composer (see hud_composer.h): the frame's set-up and gates come
// from client/hud; this reads the application object for each row. Rows that
// are not built yet are left out.
#include "client/main/hud_composer.h"

#include "client/hud/update_banner.h"

#include "client/hud/body_doll.h"
#include "client/hud/corner_readouts.h"
#include "client/hud/hud_frame.h"
#include "client/hud/pill_style.h"
#include "client/hud/top_banners.h"
#include "client/hud/touch_hud.h"
#include "client/hud/vitals.h"
#include "client/main/client_app.h"
#include "client/main/connection.h"
#include "client/main/feed.h"
#include "client/main/frame.h"
#include "client/hud/hud_centre.h"
#include "client/hud/hud_feed.h"
#include "client/hud/hud_play_prompts.h"
#include "client/hud/hud_rts_overlay.h"
#include "client/hud/hud_steward_view.h"
#include "client/hud/hud_world_marks.h"
#include "client/main/input_routing.h"
#include "client/windows/support_modal.h"
#include "client/tome/tome_host.h"
#include "client/windows/voice_phase.h"
#include "client/world/world_requests.h"
#include "client/tome/trade_tile.h"
#include "client/windows/chat_window.h"
#include "client/windows/loot_windows.h"
#include "client/windows/map_modal.h"
#include "client/windows/market_window.h"
#include "client/windows/player_popup.h"
#include "client/windows/quest_card.h"
#include "client/windows/quest_log.h"
#include "client/windows/social_tab.h"
#include "client/windows/trade_window.h"
#include "client/platform/app.h"
#include "client/platform/platform_glue.h"
#include "shared/character/equipment.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/scene/sea_islands.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Without the minimap (row 8: a narrow display or the command view) the
// status line starts at the feed's top margin.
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
                      a.auction_house.open;
    g.width = f.width;
    return g;
}

// The snapshot's tracked quest and the world around it, as the waypoint
// resolver reads them.
minimap::TrackedQuest tracked_quest_of(const ClientApp& a) {
    return minimap::tracked_quest_from(a.session.current.held ? &a.session.current.snapshot : nullptr,
                                       a.session.player_id,
                                       a.session.level.layout_present ? &a.session.level.layout : nullptr);
}

// Row 8: the minimap in the top-right corner. The observer's heading follows
// the travel direction (eased, above 0.45 m/s) and carries over frames.
constexpr float kMinimapMarginX = 18.0f, kMinimapMarginY = 16.0f;
constexpr float kHeadingFollowSpeed = 0.45f, kHeadingFollowRate = 8.5f;
float draw_minimap(ClientApp& a, const hud::HudFrame& f) {
    const float R = minimap::clamp_radius(a.minimap.minimap_radius);
    minimap::MinimapView v;
    v.arena = f.arena;
    v.keymap = &a.keymap;
    v.facing = a.aim_yaw;
    v.heading = a.minimap_heading;
    v.biome = static_cast<IslandBiome>(a.session.level.desc.palette % 5u);
    v.seed = a.session.level.desc.seed;
    v.player_id = a.session.player_id;
    v.entity_id = a.session.entity_id;
    v.snapshot = a.session.current.held ? &a.session.current.snapshot : nullptr;
    v.layout = a.session.level.layout_present ? &a.session.level.layout : nullptr;
    bool aboard = false;
    const ShipState* helm_ship = nullptr;
    if (a.session.welcomed && a.session.pred.valid) {
        const CombatantState& me = a.session.pred.state;
        v.position = me.pos;
        // Aboard a ship of the snapshot: the deck position carried through the
        // ship's pose, and the ship's heading.
        if (me.parent_ship_id != 0 && v.snapshot != nullptr)
            for (const ShipState& ship : v.snapshot->ships)
                if (ship.ship_id == me.parent_ship_id) {
                    v.position = ship_world_transform(ship).transform_point(me.pos);
                    v.facing = wrap_angle(a.aim_yaw + ship.yaw);
                    a.minimap_heading = ship.yaw;
                    a.minimap_heading_valid = true;
                    aboard = true;
                    if (ship.helmsman_id == a.session.entity_id) helm_ship = &ship;
                    break;
                }
        if (!aboard && !a.minimap_heading_valid) {
            a.minimap_heading = me.yaw;
            a.minimap_heading_valid = true;
        } else if (!aboard && std::hypot(me.vel.x, me.vel.z) > kHeadingFollowSpeed) {
            const float target = atan2_f(-me.vel.x, -me.vel.z);
            const float k = kHeadingFollowRate * std::clamp(ImGui::GetIO().DeltaTime, 0.001f, 0.1f);
            a.minimap_heading = wrap_angle(a.minimap_heading + wrap_angle(target - a.minimap_heading) * std::min(k, 1.0f));
        }
        v.heading = a.minimap_heading;
    }
    const minimap::QuestWaypointInfo waypoint =
        minimap::resolve_active_quest_waypoint(f.arena, v.position, v.heading, aboard, tracked_quest_of(a));
    v.waypoint = &waypoint;
    const float bottom = minimap::draw_overhead_minimap_hud(
        f.bg, ImVec2(f.width - R - kMinimapMarginX, R + kMinimapMarginY), a.minimap, a.minimap_terrain_cache, v);
    if (helm_ship != nullptr) minimap::draw_ship_helm_heading_banner(f.bg, f.width, helm_ship->yaw, &waypoint, &a.keymap);
    return bottom;
}

// Rows 8-9: the right-hand column under the minimap.
void draw_right_column(ClientApp& a, const hud::HudFrame& f) {
    hud::StatusInputs s;
    s.arena = f.arena;
    s.frame_ms = a.frame_ms;
    float rtt = 0.0f, var = 0.0f, loss = 0.0f;
    if (a.session.connected) peer_figures(a.session, rtt, var, loss);
    s.ping_ms = rtt > 0.0f && rtt < 4.0e9f ? static_cast<uint32_t>(rtt) : 0u;
    s.crew_members = a.session.current.held ? a.session.current.snapshot.crew.size() : 0;
    const bool map = f.width >= hud::kHudRightColumnMinWidth && !a.rts_view;
    const float status_bottom = hud::draw_status_line(f, s, map ? draw_minimap(a, f) : kNoMinimapBottom);
    if (a.touch_preview[0]) return;
    const hud::CornerTabInputs tabs{&a.keymap, a.combat_manual_open, a.tome_open, a.tome_tab, a.quest_log_open};
    const float tabs_bottom = hud::draw_corner_tabs(f, tabs, status_bottom);
    hud::draw_quest_tracker(f, a.session.panels.quests_received, a.session.panels.quests, a.keymap, tabs_bottom);
}

// Row 13: the chat window over the two logs; its requests land in the
// application for the tooltip and the popup later this frame.
void draw_chat(ClientApp& a, hud::HudFrame f) {
    // Alt frees the cursor over the chat ("[Alt] Cursor") while the game keeps its lock.
    f.captured_at_start = f.captured_at_start && !a.alt_held;
    chat::ChatView v;
    v.general = &a.chat_log.lines;
    v.combat = &a.combat.forensic;
    v.focused = a.chat_focused;
    v.input_channel = static_cast<uint8_t>(a.chat_channel);
    v.input_text = a.chat_line;
    v.tome_open = a.tome_open;
    v.vr_stereo = a.vr_stereo_preview || a.openxr_requested;
    v.touch_preview = a.touch_preview[0];
    chat::ChatState s{a.chat_tab, a.world_chat_joined, a.last_chat_activity};
    chat::ChatRequests req;
    chat::draw_chat_window(f, v, s, req);
    a.chat_tab = s.tab;
    a.world_chat_joined = s.world_joined;
    a.last_chat_activity = s.last_activity;
    if (req.open_context) {
        a.context_target_player_id = req.context_player_id;
        a.context_target_name = req.context_name;
        a.context_popup_request = true;
    }
    if (req.open_tooltip) {
        a.item_tooltip_open = true;
        a.item_tooltip_def_id = req.tooltip_def_id;
        a.item_tooltip_seed = req.tooltip_seed;
    }
}

// The corpse loot card and the party roll windows over the latest
// loot-roll sync; what they ask goes to the server at once.
void draw_loot(ClientApp& a, const hud::HudFrame& f, hud::HudRow row) {
    loot::LootView v;
    v.welcomed = a.session.welcomed;
    v.tome_open = a.tome_open;
    v.received = a.session.panels.loot_roll_received;
    v.sync = &a.session.panels.loot_roll;
    v.player_id = a.session.player_id;
    std::vector<LootActionMsg> out;
    if (row == hud::HudRow::CorpseLoot) loot::draw_corpse_loot_card(f, v, out);
    if (row == hud::HudRow::LootRoll) loot::draw_loot_roll_windows(f, v, a.dismissed_loot_rolls, out);
    for (const LootActionMsg& m : out) send_loot_action(a.session, m);
}

// The quest log over the last quest sync; closing it hands input back to play.
void draw_quest_log_window(ClientApp& a, const hud::HudFrame& f) {
    const quests::QuestLogView v{&a.session.panels.quests, &a.keymap, a.tome_open};
    std::vector<QuestActionMsg> out;
    const bool closed = quests::draw_quest_log(f, v, a.quest_log_open, a.session.panels.quest_log_selected, out);
    for (const QuestActionMsg& m : out) send_quest_action(a.session, m);
    if (closed) relock_after_modal(a);
}

// The crew share banner and the NPC quest card over the last quest sync.
// The card's open flag is the session's (a sync with an NPC opens it); the
// application's copy tells the input layer a modal is up.
void draw_quest_card_and_share(ClientApp& a, const hud::HudFrame& f, hud::HudRow row) {
    ServerPanelState& p = a.session.panels;
    std::vector<QuestActionMsg> out;
    if (row == hud::HudRow::QuestShareBanner)
        quests::draw_quest_share_banner(f, p.quests, a.session.welcomed, a.tome_open, p.quests_received, out);
    if (row == hud::HudRow::QuestCard) {
        uint8_t choice = static_cast<uint8_t>(std::clamp(p.quest_dialog_index, 0, int(kQuestRewardsMax) - 1));
        const bool closed = quests::draw_quest_card(f, p.quests, a.keymap, a.tome_open,
                                                    {&p.quest_dialog_open, &p.quest_dialog_selected, &choice}, out);
        p.quest_dialog_index = choice;
        a.quest_dialog_open = p.quest_dialog_open;
        if (closed) relock_after_modal(a);
    }
    for (const QuestActionMsg& m : out) send_quest_action(a.session, m);
}

// The trade invite banner and the trade window over the latest trade sync.
// The session resets the typed gold and the review countdown on each sync;
// the picker lists the unbanked intake and the vault of the latest snapshot.
void draw_trade(ClientApp& a, const hud::HudFrame& f, hud::HudRow row) {
    ServerPanelState& p = a.session.panels;
    const WorldSnapshotMsg& snap = a.session.current.snapshot;
    trade::TradeView v;
    v.welcomed = a.session.welcomed;
    v.tome_open = a.tome_open;
    v.received = p.trade_received;
    v.sync = &p.trade;
    v.own_gold = p.registrar.wallet_gold;
    v.icon_atlas = a.icon_atlas.atlas_texture();
    v.draw_slot_tile = inv::draw_trade_slot_tile;
    if (a.session.current.held) {
        v.intake = snap.intake.data();
        v.vault = &snap.vault;
    }
    trade::TradeUiState& ui = a.trade_ui;
    ui.gold_entry = static_cast<int32_t>(std::min<uint32_t>(p.trade_gold_entry, trade::kGoldEntryCap));
    ui.review_countdown_s = p.trade_review_cooldown_s;
    ui.picker_open = p.trade_offer_picker;
    std::vector<TradeActionMsg> out;
    if (row == hud::HudRow::TradeInvite) trade::draw_trade_invite_banner(f, v, out);
    if (row == hud::HudRow::TradeWindow) trade::draw_trade_window(f, v, ui, ImGui::GetIO().DeltaTime, out);
    p.trade_gold_entry = static_cast<uint32_t>(ui.gold_entry);
    p.trade_review_cooldown_s = ui.review_countdown_s;
    p.trade_offer_picker = ui.picker_open;
    for (const TradeActionMsg& m : out) send_trade_action(a.session, m);
}

// The pocket crypt screen; "Rise From Grave" leaves for the game: play's
// frame rate, the tome shut, and a connection to the configured server
// unless one is already made or under way.
void draw_pocket_screen(ClientApp& a, const hud::HudFrame& f) {
    pocket::PocketScreenRefs r = pocket_screen_refs(a);
    if (!pocket::draw_pocket_crypt_hud(r, f.width, f.height)) return;
    a.pocket_swap_interval = 1;
    tw_set_presentation_fps(a.pocket_fps);
    a.tome_open = false;
    a.auto_server = true;
    if (!a.session.connected && !a.session.has_peer) start_connection_to(a.server_host, a.server_port, true);
}

// The auction house window while its station is open. The market's replies
// are applied every frame, so an answer that comes after closing still lands.
void draw_auction_house(ClientApp& a, const hud::HudFrame& f) {
    market_ui::market_pump(a.market, a.auction_house);
    if (!a.auction_house.open || a.tome_open) return;  // kept open beneath the tome
    market_ui::MarketBackend& m = a.market;
    m.base_url = resolve_support_api_base_url(a);
    m.auth_ticket = a.auth_ticket[0] != '\0' ? std::string(a.auth_ticket) : a.pocket_auth_ticket;
    m.world_id = a.world_id;
    market_ui::render_auction_house_modal(a.auction_house, f.width, f.height, a.session.panels.registrar.wallet_gold,
                                          market_ui::market_callbacks(m, a.auction_house));
    if (!a.auction_house.open) return_input_after_station(a);
}

// The sea registrar's window while its station is open (the interaction
// that opened it asked the server for the cadastre); every action goes to
// the server.
void draw_sea_registrar(ClientApp& a, const hud::HudFrame& f) {
    registrar::SeaRegistrarModalState& st = a.sea_registrar_ui;
    if (!a.sea_registrar_open) {
        st.open = false;
        return;
    }
    if (a.tome_open) return;  // kept open beneath the tome
    st.open = true;
    registrar::render_sea_registrar_modal(
        st, a.session.panels.registrar, f.width, f.height, 0,
        [&a](const SeaRegistrarActionMsg& m) { send_sea_registrar_action(a.session, m); },
        [&a](int q, int r) { plot_registrar_course(a, q, r); });
    if (!st.open) {
        a.sea_registrar_open = false;
        return_input_after_station(a);
    }
}

// The player context popup and the report dialog; what they ask is sent here.
void draw_player_popup(ClientApp& a, const hud::HudFrame& f) {
    social::PopupState st;
    st.target_id = a.context_target_player_id;
    st.target_name = &a.context_target_name;
    st.own_player_id = a.session.player_id;
    st.open_request = &a.context_popup_request;
    st.ignored = &a.chat_log.muted_names;
    st.report_open = &a.report_window_open;
    st.reason = a.report_reason_text;
    social::PopupRequests req;
    social::draw_player_context_popup(st, req);
    social::draw_report_dialog(f, a.session.welcomed, st, req);
    if (req.whisper) set_chat_focus(true, req.whisper_text.c_str());
    if (req.crew_invite) send_crew_action(a.session, CrewActionKind::CreateInvite, "");
    if (req.trade_invite) {
        TradeActionMsg m;
        m.action = TradeActionKind::Invite;
        m.partner_id = req.trade_partner;
        send_trade_action(a.session, m);
    }
    if (req.report) send_player_report(a.session, req.report_msg);
}

// The tome's SOCIAL tab over the latest snapshot; what it asks is sent here.
void draw_social(ClientApp& a);
// The HUD's reads of the own warrior: their hold on the application. Only
// the interaction prompt writes (its two flags), from the frame's own call.
HudFeedApp hud_feed_app(const ClientApp& a) {
    ClientApp& frame_app = const_cast<ClientApp&>(a);
    HudFeedApp f{a.session, a.keymap, frame_app.interact_prompt_visible, frame_app.pickup_prompt_visible};
    f.safe_area = a.safe_area;
    f.pocket_mode = a.pocket_mode;
    f.account_auth_open = a.account_auth_open;
    f.auto_loot = a.auto_loot;
    f.sprint_held = a.sprint_held;
    f.mouse_locked = a.mouse_locked;
    f.third_person = a.third_person;
    f.client_clock = a.client_clock;
    f.view_proj = a.world.matrices.view_proj;
    return f;
}

// The steward view's HUD's hold on the application.
StewardHudApp steward_hud_app(ClientApp& a) {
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

}  // namespace
void draw_social_tab_for_app(ClientApp& a) { draw_social(a); }
namespace {
void draw_social(ClientApp& a) {
    ClientSession& s = a.session;
    social::SocialTabView v;
    v.welcomed = s.welcomed;
    v.combatants = s.current.held ? &s.current.snapshot.combatants : nullptr;
    v.player_id = s.player_id;
    v.entity_id = s.entity_id;
    v.own_position = s.pred.state.pos;
    v.trade_active = s.panels.trade_received && s.panels.trade.trade_open;
    v.keymap = &a.keymap;
    char code[social::kCrewCodeInputBytes] = {};
    s.crew.entry.copy(code, sizeof code - 1);
    social::SocialTabState st{code, &s.crew.active_code, &a.social_merc_role, &s.voice.muted,
                              &a.chat_log.muted_names, &a.context_target_player_id, &a.context_target_name,
                              &a.report_window_open};
    social::SocialTabRequests req;
    social::draw_social_tab(v, st, req);
    s.crew.entry.assign(code, strnlen(code, sizeof code));
    if (req.crew_action) send_crew_action(s, req.crew_kind, req.crew_code.c_str());
    if (req.hire) send_hire_mercenary(s, req.hire_msg);
    if (req.trade_invite) {
        TradeActionMsg m;
        m.action = TradeActionKind::Invite;
        m.partner_id = req.trade_partner;
        send_trade_action(s, m);
    }
    if (req.close_tome || req.open_quest_log) close_command_tome(false);
    if (req.open_quest_log) a.quest_log_open = true;
    if (req.whisper) set_chat_focus(true, req.whisper_text.c_str());
}

// The map modal over the latest snapshot and the generated level; its close
// button toggles it as the map key does.
void draw_map(ClientApp& a, const hud::HudFrame& f) {
    ClientSession& s = a.session;
    const bool snap_held = s.current.held;
    const WorldSnapshotMsg* snap = snap_held ? &s.current.snapshot : nullptr;
    const bool local = s.welcomed && s.pred.valid;
    mapmodal::MapModalView v;
    v.display = ImVec2(f.width, f.height);
    v.insets = a.safe_area;
    v.tome_open = a.tome_open;
    v.arena = mapmodal::modal_arena(a.pocket_mode, s.welcomed, session_current_arena(s), a.preferred_arena);
    v.biome = static_cast<IslandBiome>(s.level.desc.palette % 5u);
    v.seed = s.level.desc.seed;
    v.player_id = s.player_id;
    v.snapshot = snap;
    v.layout_present = s.level.layout_present;
    v.keymap = &a.keymap;
    // Position and heading: a warrior aboard a ship of the snapshot is
    // carried through the ship's pose and takes its heading.
    v.heading = a.aim_yaw;
    bool aboard = false;
    if (local) {
        const CombatantState& me = s.pred.state;
        v.position = me.pos;
        if (me.parent_ship_id != 0 && snap != nullptr)
            for (const ShipState& ship : snap->ships)
                if (ship.ship_id == me.parent_ship_id) {
                    v.position = ship_world_transform(ship).transform_point(me.pos);
                    v.heading = ship.yaw;
                    aboard = true;
                    break;
                }
    }
    const minimap::QuestWaypointInfo waypoint =
        minimap::resolve_active_quest_waypoint(v.arena, v.position, v.heading, aboard, tracked_quest_of(a));
    v.waypoint = &waypoint;
    parchment::ParchmentView& p = v.parchment;
    p.pocket_mode = a.pocket_mode;
    p.welcomed = s.welcomed;
    p.arena = session_current_arena(s);
    p.snapshot = snap;
    p.local = local ? &s.pred.state : nullptr;
    p.view_yaw = a.aim_yaw;
    p.layout = s.level.layout_present ? &s.level.layout : nullptr;
    p.room_discovered = &a.world.explored.chambers;
    p.passage_discovered = &a.world.explored.passages;
    p.chart.snapshot = snap;
    p.chart.has_local_combatant = local;
    p.chart.local_ship_id = local ? s.pred.state.parent_ship_id : 0;
    p.chart.welcomed = s.welcomed;
    p.chart.arena = p.arena;
    p.chart.pocket_mode = a.pocket_mode;
    p.chart.player_id = s.player_id;
    mapmodal::MapModalState st{&a.map_view, &a.parchment_view, &a.held.chart_target};
    if (mapmodal::draw_map_modal(v, st)) toggle_world_map_modal(a);
}

// Row 10: the header banners.
void draw_header(const ClientApp& a, const hud::HudFrame& f) {
    static std::vector<hud::BossRecord> bosses;  // reused from frame to frame
    hud::draw_top_banners(f, header_inputs(hud_feed_app(a), bosses));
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
    in.icon_atlas = a.icon_atlas.atlas_texture();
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
    in.skull_fire = hud::skull_fire_burning(c);
    in.slot_keys = hud::hotbar_key_labels(a.keymap);
    in.hearth_key = a.keymap.short_glyph(input::GameActionId::SackHearth);
    in.bag_key = a.keymap.short_glyph(input::GameActionId::OpenInventory);
    in.support_key = a.keymap.short_glyph(input::GameActionId::OpenSupport);
    in.hearth_cooldown_tenths = cf::hearth_cooldown(c);
    in.bag_count = hud_bag_count(hud_feed_app(a));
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
    const hud::VitalsInputs v = vitals_inputs(hud_feed_app(a), c, W, H);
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
    hud::draw_weapon_tip(f, {a.touch_preview[0], a.weapon_hint.timer_s, a.weapon_hint.text, hud::weapon_tip_held_back(own)});
    if (a.rts_view) return;
    const CarriedMaterials m = carried_materials(hud_feed_app(a));
    hud::draw_carried_materials(f, m.timber, m.cut_stone, m.iron, a.keymap);
}

// The update banner from a copy of the updater's state taken under its
// lock; "Later" and "Dismiss" set the dismissed flag under the same lock.
void draw_update_banner_for_app(ClientApp& a, float W) {
    platform::AutoUpdaterSnapshot snap;
    {
        std::lock_guard<std::mutex> lock(a.updater.mutex);
        snap = a.updater.snapshot;
    }
    const hud::UpdateBannerRequests r = hud::draw_update_banner(snap, W);
    if (r.install_or_download) a.updater.trigger_install_or_download_async();
    if (r.dismiss) {
        std::lock_guard<std::mutex> lock(a.updater.mutex);
        a.updater.snapshot.dismissed = true;
    }
}

// One of rows 13-33, the windows over the play view.
void draw_window_row(ClientApp& a, const hud::HudFrame& f, hud::HudRow row) {
    using R = hud::HudRow;
    const float W = f.width, H = f.height;
    switch (row) {
    case R::Chat: draw_chat(a, f); break;
    case R::UpdateBanner: draw_update_banner_for_app(a, W); break;
    case R::ItemTooltip: hud::draw_item_tooltip(world_marks_refs(a), H); break;
    case R::PlayerPopup: draw_player_popup(a, f); break;
    case R::CommandTome:
        if (a.tome_open) draw_command_tome_for_app(a);
        break;
    case R::MapModal:
        if (a.world_map_open) draw_map(a, f);
        break;
    case R::CombatManual:
        draw_combat_manual_overlay_for_app(a);
        draw_support_desk(a);
        hud::draw_footwork_banner(f, a.footwork_banner_time, ImGui::GetIO().DeltaTime, a.biomech_footwork);
        break;
    case R::Tuner:
        if (a.tuner_open && !a.tome_open && a.qa_hooks.draw_tuner) a.qa_hooks.draw_tuner(W, H);
        break;
    case R::QaInspector:
        if (a.qa_hooks.draw_inspector) a.qa_hooks.draw_inspector();
        break;
    case R::AccountAltar: draw_account_altar_for_app(a, f); break;
    case R::TestingArmory: draw_testing_armory_for_app(a, f); break;
    case R::LiftModal: draw_stratum_lift_for_app(a, f); break;
    case R::RegistrarAuction:
        draw_sea_registrar(a, f);
        draw_auction_house(a, f);
        break;
    case R::StewardView: draw_steward_view_for_app(steward_hud_app(a), f); break;
    case R::QuestShareBanner:
    case R::QuestCard: draw_quest_card_and_share(a, f, row); break;
    case R::QuestLog: draw_quest_log_window(a, f); break;
    case R::LootRoll:
    case R::CorpseLoot: draw_loot(a, f, row); break;
    case R::TradeInvite:
    case R::TradeWindow: draw_trade(a, f, row); break;
    default: break;  // rows 1-12 are drawn above
    }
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
    if (rows.has(R::PocketScreen)) {
        draw_pocket_screen(a, f);
        return;
    }
    if (rows.has(R::RtsOverlay)) hud::draw_rts_overlay(rts_overlay_app(a), W, H);
    if (rows.has(R::WorldLabels)) hud::draw_speech_bubbles(world_marks_refs(a), W, H);
    if (rows.has(R::StereoPreview))
        hud::draw_stereo_preview_frame(f.bg, W, H, a.world.camera.comfort_out.vignette, false);
    if (rows.has(R::Reticle)) {
        hud::draw_callout_wheel(a.hud_centre, a.session.welcomed, W, H);
        hud::draw_reticle_or_ammo(a.session, a.keymap, W, H);
        hud::draw_sound_arcs(world_marks_refs(a), W, H);
        hud::draw_damage_edge(world_marks_refs(a), W, H);
    }
    float feed_top = hud::kFeedTopWithoutQa;
    if (rows.has(R::QaOverlays) && a.qa_hooks.draw_overlays) feed_top = a.qa_hooks.draw_overlays(f.fg, W);
    if (rows.has(R::EventFeed)) hud::draw_event_feed(f, a.feed, feed_top);
    if (rows.has(R::StatusAndTabs)) draw_right_column(a, f);
    if (rows.has(R::TopBanners)) draw_header(a, f);
    a.action_bar_drawn = false;
    if (rows.has(R::PromptsAndReadouts)) {
        draw_play_prompts(hud_feed_app(a), W, H);
        draw_play_banners(a, f);
        draw_death_and_glow(hud_feed_app(a), W, H);
        draw_warrior_readouts(a, W, H, ImGui::GetIO().DeltaTime);
    }
    if (rows.has(R::TouchHud)) draw_touch_controls(a, W, H);
    // Rows 13-33, the windows, in their row order.
    for (int n = static_cast<int>(R::Chat); n <= hud::kHudRowCount; ++n) {
        const R row = static_cast<R>(n);
        if (rows.has(row)) draw_window_row(a, f, row);
    }
}

}  // namespace tw
