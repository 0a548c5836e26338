#pragma once
// The NPC quest card, the modal in which the player reads a quest an NPC
// offers or takes back, accepts it or completes it and picks a reward; its
// rewards block; and the banner that answers a crewmate's quest share. All
// read the last quest sync and send quest actions; the server's next sync
// shows the outcome.
#include <cstdint>
#include <string>
#include <vector>

#include "client/hud/hud_frame.h"
#include "client/input/keymap.h"
#include "client/platform/imgui_compat.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/quest_messages.h"
#include "shared/quests/quest_catalog.h"

namespace tw::quests {

inline constexpr float kCardWidth_px = 560.0f, kCardHeight_px = 420.0f;
inline constexpr float kShareTop_px = 118.0f, kShareWidth_px = 430.0f;

// "<npc>  [ESC]###npc_quest_card", "Quest Giver" for an empty name.
std::string quest_card_title(const std::string& npc_name);
// The quest the detail shows: the selected id when the catalogue knows it,
// else the first turn-in, else the first offer; null when none is known.
const QuestDef* quest_card_shown(const QuestSyncMsg& s, uint32_t selected);
// "Crewmate wants to share \"Quest\" with you." with the fallbacks.
std::string share_banner_text(const std::string& sharer, const QuestDef& def);

// The card's members in the application object.
struct QuestCardState {
    bool* open = nullptr;
    uint32_t* selected = nullptr;
    uint8_t* reward_choice = nullptr;
};

// Draws the card while open and the tome is closed; `icon_atlas` pictures
// the rewards (null while the atlas is not ready: the pictures are left
// out). Returns true when the card closed this frame (a button, its close
// box, or finding itself empty): input then returns to play.
bool draw_quest_card(const hud::HudFrame& f, const QuestSyncMsg& s, const input::Keymap& keymap, bool tome_open,
                     QuestCardState st, ImTextureID icon_atlas, std::vector<QuestActionMsg>& out);
// One bullet per step of the definition, its text with the player's keys;
// a step without text is an empty bullet.
void draw_quest_card_steps(const QuestDef& def, const input::Keymap& keymap);
// The rewards block into the current window; a click picks a reward only
// when `selectable`.
void draw_quest_rewards(const QuestDef& def, bool selectable, uint8_t& reward_choice, ImTextureID icon_atlas);
// The atlas tile that pictures a reward; false when its definition id is
// not a built-in item (the reward then shows no picture).
bool quest_reward_tile(const QuestReward& r, IconTileId& tile);

// The crew share banner; answers go to `out`.
void draw_quest_share_banner(const hud::HudFrame& f, const QuestSyncMsg& s, bool welcomed, bool tome_open,
                             bool received, std::vector<QuestActionMsg>& out);

}  // namespace tw::quests
