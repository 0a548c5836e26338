/*
 * Draws the quest log from the last sync and builds the request messages that the log and the
 * quest card both send. Each frame draw_quest_log lays out a two-column table: the list may change
 * the caller's selection, and the detail pane, drawn after it, shows the new choice in the same
 * frame. Goals carry the player's progress and the catalogue carries texts and rewards; the two
 * are joined by quest id, and an id the catalogue lacks is skipped. Buttons append to `out` and
 * leave the sync untouched, so pins and steps look unchanged until a new sync arrives.
 */
#include "client/windows/quest_log.h"

#include <algorithm>
#include <cstdio>

#include "client/hud/tile_painter.h"
#include "client/input/hud_glyphs.h"
#include "client/windows/quest_card.h"

namespace tw::quests {
namespace {

constexpr float kPaneHeight_px = 340.0f;
constexpr float kListWidth_px = 250.0f;
constexpr float kRewardIcon_px = 44.0f;
const char* const kNoQuests = "No quests accepted yet. Speak with hub NPCs marked [!].";
const char* const kSelectHint = "Select a quest to view objectives and rewards.";

const char* title_or_quest(const QuestDef& def) { return def.title != nullptr && def.title[0] != '\0' ? def.title : "Quest"; }
const char* name_or_dash(const char* s) { return s != nullptr && s[0] != '\0' ? s : "-"; }

void draw_list(const QuestSyncMsg& s, uint32_t& selected) {
    for (const QuestGoalNet& g : s.goals) {
        const QuestDef* def = QuestCatalog::find(g.id);
        if (def == nullptr) continue;
        // Two quests may produce the same line of text, so the quest id, not the label, has to
        // make each row's ImGui id unique.
        ImGui::PushID(static_cast<int>(g.id));
        if (ImGui::Selectable(quest_list_line(g, *def).c_str(), g.id == selected)) selected = g.id;
        ImGui::PopID();
    }
    // The hint needs both lists empty: a player with completed quests but no active one sees the
    // Completed section without it.
    if (s.goals.empty() && s.completed.empty()) ImGui::TextDisabled("%s", kNoQuests);
    if (s.completed.empty()) return;
    ImGui::Spacing();
    ImGui::SeparatorText("Completed");
    for (uint32_t id : s.completed)
        if (const QuestDef* def = QuestCatalog::find(id)) ImGui::TextDisabled("[Done] %s", title_or_quest(*def));
}

// The rewards' pictures, only shown here (the card is where one is
// chosen): one 44 px tile a reward that names a built-in item, its name as
// the tooltip.
void draw_reward_icons(const QuestDef& def, ImTextureID icon_atlas) {
    if (def.reward_count == 0 || icon_atlas == nullptr) return;
    bool first = true;
    for (uint8_t i = 0; i < def.reward_count && i < kQuestRewardsMax; ++i) {
        const QuestReward& r = def.rewards[i];
        IconTileId tile = kIconTileFallback;
        if (!quest_reward_tile(r, tile)) continue;
        // A flag is used instead of i > 0 because rewards without a tile are skipped. If reward 0
        // is skipped, reward 1 must start its own row rather than join the gold line above.
        if (!first) ImGui::SameLine();
        first = false;
        ImGui::BeginGroup();
        // The dummy reserves the 44 px square in the layout. AddImage only paints, so the item
        // rectangle read below is still the dummy's, and the hover test after EndGroup covers the
        // whole group.
        ImGui::Dummy(ImVec2(kRewardIcon_px, kRewardIcon_px));
        ImVec2 uv0, uv1;
        inv::icon_tile_uv(tile, uv0, uv1);
        ImGui::GetWindowDrawList()->AddImage(icon_atlas, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), uv0, uv1);
        ImGui::EndGroup();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.name != nullptr ? r.name : "");
    }
}

// Detail steps 1-6.
void draw_detail(const QuestSyncMsg& s, const input::Keymap& keymap, uint32_t selected, ImTextureID icon_atlas,
                 std::vector<QuestActionMsg>& out) {
    // The selection is looked up among the active goals, so a quest that has left them, by
    // completion for instance, falls back to the hint even while its id is still selected.
    const auto it = std::find_if(s.goals.begin(), s.goals.end(), [&](const QuestGoalNet& g) { return g.id == selected; });
    const QuestDef* def = it == s.goals.end() ? nullptr : QuestCatalog::find(it->id);
    if (def == nullptr) {
        ImGui::TextDisabled("%s", kSelectHint);
        return;
    }
    const QuestGoalNet& g = *it;
    ImGui::TextColored(ImVec4(0.98f, 0.84f, 0.34f, 1.0f), "%s", title_or_quest(*def));
    ImGui::TextDisabled("Giver: %s   |   Turn-In: %s", name_or_dash(def->giver_name), name_or_dash(def->turnin_name));
    ImGui::Spacing();
    ImGui::TextWrapped("%s", def->description != nullptr ? def->description : "");
    ImGui::Spacing();
    for (uint8_t i = 0; i < def->goal.step_count && i < goals::kGoalStepsMax; ++i) {
        // Done steps are green and open ones near white. Each pushed colour must be popped in the
        // same pass, or it would tint everything drawn after it.
        const ImVec4 colour = quest_step_done(g, i) ? ImVec4(0.34f, 0.92f, 0.62f, 1.0f) : ImVec4(0.92f, 0.94f, 0.96f, 1.0f);
        // Wrapped at the pane's edge: a long objective reads whole.
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextWrapped("%s", quest_step_line(g, *def, i, keymap).c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Spacing();
    ImGui::TextColored(ImVec4(0.98f, 0.82f, 0.30f, 1.0f), "Rewards: +%u Gold   +%u Bone-Dust",
                       static_cast<unsigned>(def->reward_gold), static_cast<unsigned>(def->reward_bone_dust));
    draw_reward_icons(*def, icon_atlas);
    ImGui::Spacing();
    if (g.pinned) {
        if (ImGui::Button("Unpin", ImVec2(96.0f, 34.0f))) out.push_back(quest_request(QuestAction::Unpin, g.id));
    } else {
        // With five quests pinned, 5 >= 5 disables this button. Unpin sits in the other branch and
        // stays usable, so a full set can still be reduced. The count is the sync's, not that of
        // requests still queued.
        ImGui::BeginDisabled(s.pinned.size() >= kPinLimit);
        if (ImGui::Button("Pin to HUD", ImVec2(112.0f, 34.0f))) out.push_back(quest_request(QuestAction::Pin, g.id));
        ImGui::EndDisabled();
    }
    ImGui::SameLine();
    if (ImGui::Button("Share with Crew", ImVec2(142.0f, 34.0f)))
        out.push_back(quest_request(QuestAction::ShareWithCrew, g.id));
    ImGui::SameLine();
    if (ImGui::Button("Abandon", ImVec2(96.0f, 34.0f))) out.push_back(quest_request(QuestAction::Abandon, g.id));
}

}  // namespace

// Fills in a whole message, so callers without an NPC or a reward choice, such as the log's own
// buttons, send 0 for both.
QuestActionMsg quest_request(QuestAction a, uint32_t quest_id, uint64_t npc_id, uint8_t choice) {
    QuestActionMsg m;
    m.action = static_cast<uint8_t>(a);
    m.quest_id = quest_id;
    m.npc_id = npc_id;
    m.reward_choice = choice;
    return m;
}

std::string quest_log_title(const input::Keymap& keymap) {
    // The bracketed key changes when the player rebinds it; the fixed part after "###" keeps the
    // window's ImGui identity the same.
    return "Quest Log  " + keymap.bracketed_glyph(input::GameActionId::OpenQuestLog) + "  [ESC]###quest_log_win";
}

std::string quest_list_line(const QuestGoalNet& goal, const QuestDef& def) {
    std::string line = goal.pinned ? "* " : "  ";
    // Any status other than ready to turn in gets "[!]", the mark the card also uses for offers.
    line += goal.status == kGoalStatusReadyToTurnIn ? "[?]" : "[!]";
    line += " ";
    line += title_or_quest(def);
    return line;
}

bool quest_step_done(const QuestGoalNet& goal, uint8_t step) {
    // With goal.step at 2, steps 0 and 1 are done and step 2 is open. A goal ready to turn in
    // counts each step as done, whatever goal.step says.
    return goal.status == kGoalStatusReadyToTurnIn || step < goal.step;
}

std::string quest_step_line(const QuestGoalNet& goal, const QuestDef& def, uint8_t step, const input::Keymap& keymap) {
    // The size test must come first, as it guards the index. A step out of range or without text
    // leaves just the check mark.
    const char* text = step < def.step_texts.size() && def.step_texts[step] != nullptr ? def.step_texts[step] : "";
    return std::string(quest_step_done(goal, step) ? "[x] " : "[ ] ") + input::apply_dynamic_hud_glyphs(text, keymap);
}

bool draw_quest_log(const hud::HudFrame& f, const QuestLogView& v, bool& open, uint32_t& selected,
                    std::vector<QuestActionMsg>& out) {
    // Sync and keymap are dereferenced below, so a null one ends the call here. False means the
    // log was not closed this frame, not that it is open.
    if (!open || v.tome_open || v.sync == nullptr || v.keymap == nullptr) return false;
    const QuestSyncMsg& s = *v.sync;
    ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, f.height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kLogWidth_px, kLogHeight_px), ImGuiCond_Always);
    if (ImGui::Begin(quest_log_title(*v.keymap).c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::Text("Pinned on HUD: %zu / %zu", s.pinned.size(), kPinLimit);
        ImGui::Separator();
        // EndTable may be called only when BeginTable returned true, so it stays inside this
        // block; EndChild must follow BeginChild in either case, so it stands outside each `if`.
        if (ImGui::BeginTable("##quest_log_split", 2, ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV)) {
            ImGui::TableSetupColumn("Quests", ImGuiTableColumnFlags_WidthFixed, kListWidth_px);
            ImGui::TableSetupColumn("Details", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            if (ImGui::BeginChild("##ql_list", ImVec2(0.0f, kPaneHeight_px))) draw_list(s, selected);
            ImGui::EndChild();
            ImGui::TableSetColumnIndex(1);
            if (ImGui::BeginChild("##ql_detail", ImVec2(0.0f, kPaneHeight_px))) draw_detail(s, *v.keymap, selected, v.icon_atlas, out);
            ImGui::EndChild();
            ImGui::EndTable();
        }
    }
    ImGui::End();
    // `open` was true on entry and only the close box can clear it in between, so false here means
    // it closed this frame.
    return !open;
}

}  // namespace tw::quests
