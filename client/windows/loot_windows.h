#pragma once
// The loot windows of the latest loot-roll sync: one small window per open
// party roll (Need, Greed, Salvage or Pass), stacked upwards from the lower
// middle, and the centred corpse loot card with the container's gold and
// items. They send loot actions and change nothing themselves; the server's
// next sync shows the outcome.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "client/hud/hud_frame.h"
#include "shared/protocol/loot_trade_messages.h"

namespace tw::loot {

// Party roll windows, in pixels and seconds.
inline constexpr float kRollFirstBottomFromFloor_px = 250.0f;
inline constexpr float kRollLowestBottom_px = 140.0f;
inline constexpr float kRollStep_px = 124.0f;
inline constexpr float kRollWidth_px = 430.0f;
inline constexpr float kRollVoteFull_s = 18.0f;
// The corpse card.
inline constexpr float kCorpseWidth_px = 380.0f;
inline constexpr float kCorpseFull_s = 60.0f;

// The bottom edge of each shown roll window, in card order (a dismissed
// card takes no place and gets a negative value).
std::vector<float> roll_window_bottoms(float H, const std::vector<LootRollCardNet>& cards,
                                       const std::set<uint32_t>& dismissed);
// "Need", "Greed", "Salvage" or "Pass".
const char* vote_label(LootVote v);
// The result line of a resolved card and its colour.
std::string roll_result_line(const LootRollCardNet& c, ImVec4& colour);
// The waiting line once the player has voted; empty while it has not.
std::string roll_waiting_line(const LootRollCardNet& c, uint64_t player_id);
float roll_bar_fraction(float seconds_left);

// "Corpse Spoils  [ESC]###corpse_loot_card" for an empty title.
std::string corpse_window_title(const std::string& title);
float corpse_bar_fraction(float seconds_left);
// The outline of an item's button: quest items green, else by rarity.
ImU32 corpse_slot_outline(bool quest_item, uint8_t rarity);

// What the windows read.
struct LootView {
    bool welcomed = false;
    bool tome_open = false;
    bool received = false;                // a loot-roll sync has arrived
    const LootRollSyncMsg* sync = nullptr;
    uint64_t player_id = 0;
    ImTextureID icon_atlas = nullptr;     // the item icon atlas; null while it is not ready
};

// Party roll windows; votes go to `out`, dismissals into `dismissed`.
void draw_loot_roll_windows(const hud::HudFrame& f, const LootView& v, std::set<uint32_t>& dismissed,
                            std::vector<LootActionMsg>& out);
// The corpse loot card; claims, take-all and the close go to `out`. True
// when it was drawn.
bool draw_corpse_loot_card(const hud::HudFrame& f, const LootView& v, std::vector<LootActionMsg>& out);

}  // namespace tw::loot
