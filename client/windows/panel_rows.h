#pragma once
// The windows over the server's panel syncs: the corpse loot card and the
// party roll windows, the quest log, the crew share banner and the NPC quest
// card, the trade invite banner and the trade window. Each draws in its own
// row of the HUD; what they ask goes to the server at once.
#include <cstdint>
#include <functional>
#include <set>

#include "client/hud/hud_frame.h"
#include "client/windows/trade_window.h"

namespace tw {

struct ClientSession;
namespace input {
struct Keymap;
}

// What the panel windows read and keep of the application, and the shell's
// return of the input to play after a window closed (the held input reset
// and the pointer captured, when no other window keeps it).
struct PanelRowsRefs {
    ClientSession& session;
    const input::Keymap& keymap;
    std::set<uint32_t>& dismissed_loot_rolls;  // party rolls whose result was dismissed
    bool& quest_log_open;
    bool& quest_dialog_open;  // the application's copy of the card's flag, for the input layer
    trade::TradeUiState& trade_ui;
    bool tome_open = false;
    ImTextureID icon_atlas = nullptr;  // null while the atlas is not ready
    trade::TradeTilePainter draw_slot_tile = nullptr;
    std::function<void()> return_input_after_modal;
};

// The rows LootRoll and CorpseLoot.
void draw_loot_row(const PanelRowsRefs& r, const hud::HudFrame& f, hud::HudRow row);
// The row QuestLog; closing it hands the input back to play.
void draw_quest_log_row(const PanelRowsRefs& r, const hud::HudFrame& f);
// The rows QuestShareBanner and QuestCard.
void draw_quest_card_row(const PanelRowsRefs& r, const hud::HudFrame& f, hud::HudRow row);
// The rows TradeInvite and TradeWindow.
void draw_trade_row(const PanelRowsRefs& r, const hud::HudFrame& f, hud::HudRow row);

}  // namespace tw
