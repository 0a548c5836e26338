// The social rows (see social_rows.h).
#include "client/windows/social_rows.h"

#include "client/session/session.h"
#include "client/windows/chat_window.h"
#include "client/windows/player_popup.h"
#include "client/windows/social_tab.h"
#include "client/world/world_requests.h"

#include <cstring>

namespace tw {
namespace {

// The popup and the SOCIAL tab both invite through here. Fields other than the action and the
// partner keep their message defaults.
void send_trade_invite(ClientSession& s, uint64_t partner_id) {
    TradeActionMsg m;
    m.action = TradeActionKind::Invite;
    m.partner_id = partner_id;
    send_trade_action(s, m);
}

// The player's own warrior as the tome takes it: the predicted one once
// welcomed, else the snapshot's record of the welcomed entity; null when
// there is none.
const CombatantState* own_warrior(const ClientSession& s) {
    if (s.welcomed && s.pred.valid) return &s.pred.state;
    // An entity id of 0 counts as no warrior, and the snapshot is read only while it is held. The
    // returned pointer reaches into the session, so use it before the session changes.
    if (!s.current.held || s.entity_id == 0) return nullptr;
    for (const CombatantState& c : s.current.snapshot.combatants)
        if (c.entity_id == s.entity_id) return &c;
    return nullptr;
}

}  // namespace

void draw_chat_row(const ChatRowRefs& r, const hud::HudFrame& frame) {
    // The frame is copied so that the freed cursor applies to the chat window alone and the
    // caller's frame stays as it was.
    hud::HudFrame f = frame;
    // Alt frees the cursor over the chat ("[Alt] Cursor") while the game keeps its lock.
    f.captured_at_start = f.captured_at_start && !r.alt_held;
    chat::ChatView v;
    v.general = &r.general;
    v.combat = &r.combat;
    v.focused = r.focused;
    v.input_channel = r.input_channel;
    v.input_text = r.input_text;
    v.tome_open = r.tome_open;
    v.vr_stereo = r.vr_stereo;
    v.touch_preview = r.touch_preview;
    // The chat works on a copy of the three lasting values; they must be written back after the
    // call or a tab change would be lost.
    chat::ChatState s{r.tab, r.world_joined, r.last_activity};
    chat::ChatRequests req;
    chat::draw_chat_window(f, v, s, req);
    r.tab = s.tab;
    r.world_joined = s.world_joined;
    r.last_activity = s.last_activity;
    // The popup and tooltip flags are only raised here, never lowered, so a frame without a click
    // leaves an earlier request standing.
    if (req.open_context) {
        r.context_target_player_id = req.context_player_id;
        r.context_target_name = req.context_name;
        r.context_popup_request = true;
    }
    if (req.open_tooltip) {
        r.item_tooltip_open = true;
        r.item_tooltip_def_id = req.tooltip_def_id;
        r.item_tooltip_seed = req.tooltip_seed;
    }
}

void draw_player_popup_row(const SocialRefs& r, const hud::HudFrame& f) {
    social::PopupState st;
    st.target_id = r.context_target_player_id;
    st.target_name = &r.context_target_name;
    st.own_player_id = r.session.player_id;
    st.open_request = &r.context_popup_request;
    st.ignored = &r.muted_names;
    st.report_open = &r.report_window_open;
    st.reason = r.report_reason;
    social::PopupRequests req;
    // Popup and dialog share one state and one request set. With the popup first, whatever it
    // changes there reaches the dialog in the same frame.
    social::draw_player_context_popup(st, req);
    social::draw_report_dialog(f, r.session.welcomed, st, req);
    if (req.whisper) r.set_chat_focus(true, req.whisper_text.c_str());
    if (req.crew_invite) send_crew_action(r.session, CrewActionKind::CreateInvite, "");
    if (req.trade_invite) send_trade_invite(r.session, req.trade_partner);
    if (req.report) send_player_report(r.session, req.report_msg);
}

void draw_social_tab_for_app(const SocialRefs& r) {
    ClientSession& s = r.session;
    social::SocialTabView v;
    v.welcomed = s.welcomed;
    v.combatants = s.current.held ? &s.current.snapshot.combatants : nullptr;
    v.player_id = s.player_id;
    v.entity_id = s.entity_id;
    v.ships = s.current.held ? &s.current.snapshot.ships : nullptr;
    // Needs the ships set just above, since a warrior on deck is placed through its ship's pose.
    if (const CombatantState* me = own_warrior(s)) v.own_position = social::roster_world_position(*me, v.ships);
    v.trade_active = s.panels.trade_received && s.panels.trade.trade_open;
    v.keymap = &r.keymap;
    char code[social::kCrewCodeInputBytes] = {};
    // At most 15 of the 16 zeroed bytes are offered for filling, so the last one still ends the
    // text.
    s.crew.entry.copy(code, sizeof code - 1);
    // Filled by position: the order must follow the fields of SocialTabState.
    social::SocialTabState st{code, &s.crew.active_code, &r.merc_role, &s.voice.muted,
                              &r.muted_names, &r.context_target_player_id, &r.context_target_name,
                              &r.report_window_open};
    social::SocialTabRequests req;
    social::draw_social_tab(v, st, req);
    // The buffer lives for one frame only, so typed text, or its clearing on leaving a crew, lasts
    // through this write.
    s.crew.entry.assign(code, strnlen(code, sizeof code));
    if (req.crew_action) send_crew_action(s, req.crew_kind, req.crew_code.c_str());
    if (req.hire) send_hire_mercenary(s, req.hire_msg);
    if (req.trade_invite) send_trade_invite(s, req.trade_partner);
    // Opening the quest log implies closing the tome, which comes before the log's flag is set and
    // before the chat takes the focus.
    if (req.close_tome || req.open_quest_log) r.close_tome();
    if (req.open_quest_log) r.quest_log_open = true;
    if (req.whisper) r.set_chat_focus(true, req.whisper_text.c_str());
}

}  // namespace tw
