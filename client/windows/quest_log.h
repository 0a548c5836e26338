#pragma once
// The quest log: a floating window listing the accepted and completed
// quests of the last quest sync, the selected quest's steps and rewards,
// and the requests to pin, unpin, share or abandon it. It shows only what
// the last sync says; every change waits for the server's next sync.
#include <cstdint>
#include <string>
#include <vector>

#include "client/hud/hud_frame.h"
#include "client/input/keymap.h"
#include "client/platform/imgui_compat.h"
#include "shared/protocol/quest_messages.h"
#include "shared/quests/quest_catalog.h"

namespace tw::quests {

inline constexpr size_t kPinLimit = 5;  // the server's goal tracker keeps as many
inline constexpr float kLogWidth_px = 660.0f, kLogHeight_px = 440.0f;

// One quest action as the windows send it.
QuestActionMsg quest_request(QuestAction a, uint32_t quest_id, uint64_t npc_id = 0, uint8_t choice = 0);

// "Quest Log  [L]  [ESC]###quest_log_win" with the key bound to OpenQuestLog.
std::string quest_log_title(const input::Keymap& keymap);
// "* [?] Title": the pin mark (or two blanks), "[?]" ready to turn in else "[!]", the title.
std::string quest_list_line(const QuestGoalNet& goal, const QuestDef& def);
// A step is done once the goal is ready to turn in, or below the current step.
bool quest_step_done(const QuestGoalNet& goal, uint8_t step);
// "[x] text" or "[ ] text", the key glyphs rewritten to the bound keys.
std::string quest_step_line(const QuestGoalNet& goal, const QuestDef& def, uint8_t step, const input::Keymap& keymap);

struct QuestLogView {
    const QuestSyncMsg* sync = nullptr;
    const input::Keymap* keymap = nullptr;
    bool tome_open = false;
    ImTextureID icon_atlas = nullptr;  // null while the atlas is not ready: no reward pictures
};

// Draws the log while `open` and the tome is closed; requests go to `out`.
// True when its close box closed it this frame.
bool draw_quest_log(const hud::HudFrame& f, const QuestLogView& v, bool& open, uint32_t& selected,
                    std::vector<QuestActionMsg>& out);

}  // namespace tw::quests
