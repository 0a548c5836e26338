#pragma once
// The trade invite banner and the trade window over the latest trade sync:
// accept or decline an invite; offer items and gold, lock, wait out the
// review cooldown and confirm, or cancel. The server owns the trade; every
// action carries the revision of the sync it was made against.
#include <cstdint>
#include <string>
#include <vector>

#include "client/hud/hud_frame.h"
#include "client/platform/imgui_compat.h"
#include "shared/protocol/loot_trade_messages.h"

namespace tw::trade {

inline constexpr int32_t kGoldEntryCap = 2000000000;
inline constexpr int32_t kReagentSplitMax = 50;
inline constexpr float kBannerTop_px = 178.0f, kBannerWidth_px = 430.0f;
inline constexpr float kWindowWidth_px = 660.0f;
inline constexpr float kTicksPerSecond = 60.0f;
inline constexpr size_t kIntakePlaces = 10, kPackPlaces = 12, kLockableVaultPlaces = 64;

// The typed gold, clamped to 0 .. min(own gold, 2,000,000,000).
int32_t clamp_trade_gold(int64_t entry, uint32_t own_gold);
// The cooldown line ("Anti-Scam Review Cooldown: 1.5s before Confirm"), or
// empty when the revision line shows instead.
std::string cooldown_line(uint16_t review_ticks, float countdown_s);
// Confirm is enabled once both offers are locked, the sync's cooldown is 0
// and the player has not confirmed yet.
bool confirm_enabled(const TradeSyncMsg& s);
// The split an offer carries: the split for a reagent stack larger than
// it, otherwise 0 (the whole stack).
uint8_t offer_split(const InventoryItem& item, int32_t split);
// Whether the picker lists an item: a filled place whose lock bit is clear
// and whose definition may trade.
bool picker_lists(const InventoryItem& item, bool locked);

// A picker row: "[store #n] label" and " (xN)" for a stack of two or more,
// at most 159 characters; its ImGui id is the place OR the store shifted by 12.
inline constexpr size_t kPickRowMax = 159;
inline constexpr int kPickRowStoreShift = 12;
std::string trade_pick_row_text(const char* store_name, uint16_t index, const InventoryItem& item);

inline constexpr float kTradeTile_px = 68.0f;  // every offer tile's side

// Paints one offer tile at the cursor and answers whether it was clicked
// this frame: the icon atlas (null while not ready), whether the trade
// settles on safe ground, the widget id, the side, the item, the empty
// tile's label, and whether it is clickable and the inspect preview slot.
using TradeTilePainter = bool (*)(ImTextureID atlas, bool safe_ground, const char* id, float size,
                                  const InventoryItem& item, const char* empty_label, bool clickable, bool preview);

// The client-only trade state in the application object.
struct TradeUiState {
    int32_t gold_entry = 0;
    float review_countdown_s = 0.0f;
    uint8_t picker_slot = 0;
    bool picker_for_inspect = false;
    bool picker_open = false;
    int32_t reagent_split = 0;
};

// What the banner and the window read.
struct TradeView {
    bool welcomed = false;
    bool tome_open = false;
    bool received = false;
    const TradeSyncMsg* sync = nullptr;
    uint32_t own_gold = 0;
    // The stores the picker lists from; null when not known.
    const InventoryItem* intake = nullptr;  // kIntakePlaces
    const InventoryItem* pack = nullptr;    // kPackPlaces
    const std::vector<InventoryItem>* vault = nullptr;
    ImTextureID icon_atlas = nullptr;  // the item icon atlas; null while it is not ready
    // The tome's offer tile painter; null draws plain buttons naming the items.
    TradeTilePainter draw_slot_tile = nullptr;
};

// The invite banner while an invite is pending and no trade is active.
void draw_trade_invite_banner(const hud::HudFrame& f, const TradeView& v, std::vector<TradeActionMsg>& out);
// The trade window while a trade is active; its close sends the cancel.
void draw_trade_window(const hud::HudFrame& f, const TradeView& v, TradeUiState& ui, float dt_s,
                       std::vector<TradeActionMsg>& out);

}  // namespace tw::trade
