// The panel windows' rows (see panel_rows.h).
#include "client/windows/panel_rows.h"

#include "client/session/session.h"
#include "client/windows/loot_windows.h"
#include "client/windows/quest_card.h"
#include "client/windows/quest_log.h"
#include "client/world/world_requests.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace tw {

// The corpse loot card and the party roll windows over the latest
// loot-roll sync.
void draw_loot_row(const PanelRowsRefs& r, const hud::HudFrame& f, hud::HudRow row) {
    ClientSession& s = r.session;
    loot::LootView v;
    v.welcomed = s.welcomed;
    v.tome_open = r.tome_open;
    v.received = s.panels.loot_roll_received;
    v.sync = &s.panels.loot_roll;
    v.player_id = s.player_id;
    v.icon_atlas = r.icon_atlas;
    std::vector<LootActionMsg> out;
    if (row == hud::HudRow::CorpseLoot) loot::draw_corpse_loot_card(f, v, out);
    if (row == hud::HudRow::LootRoll) loot::draw_loot_roll_windows(f, v, r.dismissed_loot_rolls, out);
    for (const LootActionMsg& m : out) send_loot_action(s, m);
}

// The quest log over the last quest sync.
void draw_quest_log_row(const PanelRowsRefs& r, const hud::HudFrame& f) {
    ClientSession& s = r.session;
    const quests::QuestLogView v{&s.panels.quests, &r.keymap, r.tome_open, r.icon_atlas};
    std::vector<QuestActionMsg> out;
    const bool closed = quests::draw_quest_log(f, v, r.quest_log_open, s.panels.quest_log_selected, out);
    for (const QuestActionMsg& m : out) send_quest_action(s, m);
    if (closed) r.return_input_after_modal();
}

// The crew share banner and the NPC quest card over the last quest sync.
// The card's open flag is the session's (a sync with an NPC opens it); the
// application's copy tells the input layer a modal is up.
void draw_quest_card_row(const PanelRowsRefs& r, const hud::HudFrame& f, hud::HudRow row) {
    ServerPanelState& p = r.session.panels;
    std::vector<QuestActionMsg> out;
    if (row == hud::HudRow::QuestShareBanner)
        quests::draw_quest_share_banner(f, p.quests, r.session.welcomed, r.tome_open, p.quest_sync_received, out);
    if (row == hud::HudRow::QuestCard) {
        uint8_t choice = static_cast<uint8_t>(std::clamp(p.quest_card_reward_choice, 0, int(kQuestRewardsMax) - 1));
        const bool closed = quests::draw_quest_card(f, p.quests, r.keymap, r.tome_open,
                                                    {&p.quest_card_open, &p.quest_card_selected_id, &choice}, r.icon_atlas,
                                                    out);
        p.quest_card_reward_choice = choice;
        r.quest_dialog_open = p.quest_card_open;
        if (closed) r.return_input_after_modal();
    }
    for (const QuestActionMsg& m : out) send_quest_action(r.session, m);
}

// The trade invite banner and the trade window over the latest trade sync.
// The session resets the typed gold and the review countdown on each sync;
// the picker lists the unbanked intake, the pack and the vault of the latest
// snapshot.
void draw_trade_row(const PanelRowsRefs& r, const hud::HudFrame& f, hud::HudRow row) {
    static_assert(std::tuple_size_v<decltype(WorldSnapshotMsg::intake)> == trade::kIntakePlaces);
    static_assert(std::tuple_size_v<decltype(WorldSnapshotMsg::equipped_items)> == trade::kPackPlaces);
    ServerPanelState& p = r.session.panels;
    const WorldSnapshotMsg& snap = r.session.current.snapshot;
    trade::TradeView v;
    v.welcomed = r.session.welcomed;
    v.tome_open = r.tome_open;
    v.received = p.trade_received;
    v.sync = &p.trade;
    v.icon_atlas = r.icon_atlas;
    v.draw_slot_tile = r.draw_slot_tile;
    // The gold the player may offer and the three stores the picker lists
    // are the player's own, as the latest snapshot carries them: the wallet
    // in the viewer value (the registrar's copy arrives only with a
    // registrar reply), the backpack in the 12-place list.
    if (r.session.current.held) {
        v.own_gold = snap.viewer_value;
        v.intake = snap.intake.data();
        v.pack = snap.equipped_items.data();
        v.vault = &snap.vault;
    }
    trade::TradeUiState& ui = r.trade_ui;
    ui.gold_entry = static_cast<int32_t>(std::min<uint32_t>(p.trade_gold_entry, trade::kGoldEntryCap));
    ui.review_countdown_s = p.trade_review_cooldown_s;
    ui.picker_open = p.trade_offer_picker;
    std::vector<TradeActionMsg> out;
    if (row == hud::HudRow::TradeInvite) trade::draw_trade_invite_banner(f, v, out);
    if (row == hud::HudRow::TradeWindow) trade::draw_trade_window(f, v, ui, ImGui::GetIO().DeltaTime, out);
    p.trade_gold_entry = static_cast<uint32_t>(ui.gold_entry);
    p.trade_review_cooldown_s = ui.review_countdown_s;
    p.trade_offer_picker = ui.picker_open;
    for (const TradeActionMsg& m : out) {
        send_trade_action(r.session, m);
        p.trade_last_sent = m;
    }
}

}  // namespace tw
