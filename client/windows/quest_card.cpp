/*
 * Draws the quest card and the share banner afresh each frame from the last quest sync, and turns
 * clicks into messages appended to the caller's `out`. The card runs its pills first, so a click
 * changes the selection before quest_card_shown resolves it to a definition; the steps, the
 * rewards and the action button then all use that definition. Membership in the turn-in list
 * decides both which action the button sends and whether a reward can be picked. The open flag,
 * selection and reward choice belong to the caller, so nothing is remembered here between frames.
 */
#include "client/windows/quest_card.h"

#include <algorithm>

#include "client/hud/pill_style.h"
#include "client/hud/tile_painter.h"
#include "client/input/hud_glyphs.h"
#include "client/windows/quest_log.h"

namespace tw::quests {
namespace {

constexpr float kRewardW_px = 244.0f, kRewardH_px = 62.0f, kRewardGap_px = 10.0f;
// The reward's picture from the button's corner, and its texts.
constexpr float kRewardIconFrom_px = 6.0f, kRewardIconTo_px = 56.0f;

bool has_text(const char* s) { return s != nullptr && s[0] != '\0'; }

bool listed(const std::vector<uint32_t>& ids, uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The pills: turn-ins ("[?]") first, then offers ("[!]").
void draw_pills(const QuestSyncMsg& s, uint32_t& selected) {
    // ImGui hides what follows "##" but hashes it into the button's id. The list's tag and the
    // quest id keep pills apart that read alike: quest 7 is "[?] Title##trn_7" as a turn-in and
    // "[!] Title##off_7" as an offer.
    struct List { const std::vector<uint32_t>* ids; const char* mark; const char* fallback; const char* tag; };
    for (const List& l : {List{&s.turn_ins, "[?]", "Turn-In", "##trn_"}, List{&s.offers, "[!]", "Offer", "##off_"}}) {
        for (uint32_t id : *l.ids) {
            const QuestDef* def = QuestCatalog::find(id);
            if (def == nullptr) continue;
            const std::string label = std::string(l.mark) + " " + (has_text(def->title) ? def->title : l.fallback) +
                                      l.tag + std::to_string(id);
            // The fill is chosen before the button can change `selected`, the rim after it, so on
            // the frame of a click the new pill already has its rim and gets its fill one frame
            // later.
            ui::push_tab_or_pill_style(id == selected, false);
            if (ImGui::Button(label.c_str())) selected = id;
            ui::draw_last_item_selected_rim(id == selected, ui::kPillRimRounding);
            ui::pop_tab_or_pill_style();
            ImGui::SameLine();
        }
    }
    // Each pill ends with SameLine, so the cursor is still on the pill row; this ends the row
    // before the separator.
    ImGui::NewLine();
    ImGui::Separator();
}

}  // namespace

std::string quest_card_title(const std::string& npc_name) {
    // ImGui takes the window's identity from the part after "###" alone, so the title can change
    // with the NPC while the window stays the same one.
    return (npc_name.empty() ? std::string("Quest Giver") : npc_name) + "  [ESC]###npc_quest_card";
}

const QuestDef* quest_card_shown(const QuestSyncMsg& s, uint32_t selected) {
    if (const QuestDef* d = QuestCatalog::find(selected)) return d;
    // Just the front id is tried: when the catalogue lacks the first turn-in, the result is null
    // even if an offer further on is known.
    const uint32_t first = !s.turn_ins.empty() ? s.turn_ins.front() : (!s.offers.empty() ? s.offers.front() : 0);
    return QuestCatalog::find(first);
}

std::string share_banner_text(const std::string& sharer, const QuestDef& def) {
    return (sharer.empty() ? std::string("Crewmate") : sharer) + " wants to share \"" +
           (has_text(def.title) ? def.title : "Quest") + "\" with you.";
}

bool quest_reward_tile(const QuestReward& r, IconTileId& tile) {
    InventoryItem item{};
    // On failure `tile` is left as the caller set it, so preset it to a fallback before the call.
    if (!decode_builtin_item_def_id(r.item_def_id, item)) return false;
    tile = icon_tile_for_inventory_item(item);
    return true;
}

void draw_quest_card_steps(const QuestDef& def, const input::Keymap& keymap) {
    // The card lists what the quest asks step by step: a step the catalogue
    // left without text stays an empty bullet (the tracker's habit of putting
    // the title in its place would repeat the heading just above).
    for (uint8_t i = 0; i < def.goal.step_count && i < goals::kGoalStepsMax; ++i) {
        const char* text = def.step_texts[i];
        ImGui::BulletText("%s", input::apply_dynamic_hud_glyphs(text != nullptr ? text : "", keymap).c_str());
    }
}

void draw_quest_rewards(const QuestDef& def, bool selectable, uint8_t& reward_choice, ImTextureID icon_atlas) {
    ImGui::TextColored(ImVec4(0.98f, 0.82f, 0.30f, 1.0f), "Rewards: +%u Gold   +%u Bone-Dust",
                       static_cast<unsigned>(def.reward_gold), static_cast<unsigned>(def.reward_bone_dust));
    if (def.reward_count == 0) return;
    ImGui::TextDisabled("%s", selectable ? "Select one reward gear piece:" : "Choice reward options:");
    for (uint8_t i = 0; i < def.reward_count && i < kQuestRewardsMax; ++i) {
        const QuestReward& r = def.rewards[i];
        if (i > 0) ImGui::SameLine(0.0f, kRewardGap_px);
        // The reward buttons share one label, so the index on the id stack is what tells them
        // apart.
        ImGui::PushID(i);
        const bool chosen = i == reward_choice;
        ui::push_tab_or_pill_style(chosen, false);
        // The button is drawn and reacts to the mouse in both modes; without `selectable` its
        // click is dropped here and `reward_choice` keeps its value.
        if (ImGui::Button("##reward_choice_btn", ImVec2(kRewardW_px, kRewardH_px)) && selectable) reward_choice = i;
        // This must directly follow the button, since it reads the last item's rectangle. The
        // outlines, picture and texts below are painted over that rectangle through the draw list
        // and take no layout space.
        const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (chosen) {
            dl->AddRect(ImVec2(lo.x - 0.5f, lo.y - 0.5f), ImVec2(hi.x + 0.5f, hi.y + 0.5f), IM_COL32(242, 242, 245, 225),
                        4.0f, 0, 1.5f);
            dl->AddRect(ImVec2(lo.x + 1.0f, lo.y + 1.0f), ImVec2(hi.x - 1.0f, hi.y - 1.0f), IM_COL32(255, 122, 130, 140),
                        3.0f, 0, 1.0f);
        }
        IconTileId tile = kIconTileFallback;
        if (icon_atlas != nullptr && quest_reward_tile(r, tile)) {
            ImVec2 uv0, uv1;
            inv::icon_tile_uv(tile, uv0, uv1);
            // The picture spans 6 to 56 px, a 50 px square with 6 px above and below it in the 62
            // px button; the texts start at 64 px, 8 px to its right.
            dl->AddImage(icon_atlas, ImVec2(lo.x + kRewardIconFrom_px, lo.y + kRewardIconFrom_px),
                         ImVec2(lo.x + kRewardIconTo_px, lo.y + kRewardIconTo_px), uv0, uv1);
        }
        dl->AddText(ImVec2(lo.x + 64.0f, lo.y + 10.0f), IM_COL32(246, 246, 250, 255), has_text(r.name) ? r.name : "Reward");
        dl->AddText(ImVec2(lo.x + 64.0f, lo.y + 30.0f), IM_COL32(168, 178, 194, 235),
                    r.short_text != nullptr ? r.short_text : "");
        ui::pop_tab_or_pill_style();
        ImGui::PopID();
    }
}

bool draw_quest_card(const hud::HudFrame& f, const QuestSyncMsg& s, const input::Keymap& keymap, bool tome_open,
                     QuestCardState st, ImTextureID icon_atlas, std::vector<QuestActionMsg>& out) {
    if (!*st.open || tome_open) return false;
    if (s.npc_id == 0 || (s.offers.empty() && s.turn_ins.empty())) {
        *st.open = false;  // the card empties itself
        return true;
    }
    ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, f.height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kCardWidth_px, kCardHeight_px), ImGuiCond_Always);
    bool closed = false;
    // The close box clears *st.open through this pointer, while the buttons below set `closed`;
    // the return value joins the two. End runs whatever Begin returns, as ImGui requires.
    if (ImGui::Begin(quest_card_title(s.npc_name).c_str(), st.open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        draw_pills(s, *st.selected);
        if (const QuestDef* def = quest_card_shown(s, *st.selected)) {
            // The test uses the shown definition's id, not *st.selected, because quest_card_shown
            // may have fallen back to another quest. An id in both lists counts as a turn-in.
            const bool turn_in = listed(s.turn_ins, def->goal.id);
            ImGui::TextColored(ImVec4(0.98f, 0.84f, 0.34f, 1.0f), "%s", def->title != nullptr ? def->title : "");
            if (has_text(def->subtitle)) ImGui::TextDisabled("%s", def->subtitle);
            ImGui::Spacing();
            ImGui::TextWrapped("%s", def->description != nullptr ? def->description : "");
            ImGui::Spacing();
            draw_quest_card_steps(*def, keymap);
            ImGui::Spacing();
            draw_quest_rewards(*def, turn_in, *st.reward_choice, icon_atlas);
            ImGui::Spacing();
            ui::push_tab_or_pill_style(true, true);
            const bool pressed = turn_in ? ImGui::Button("Complete & Claim Reward", ImVec2(230.0f, 38.0f))
                                         : ImGui::Button("Accept Quest", ImVec2(180.0f, 38.0f));
            ui::pop_tab_or_pill_style();
            if (pressed) {
                // The request is just queued, and the card closes at once without waiting for an
                // answer. An accept sends reward choice 0, whatever the player had picked.
                out.push_back(turn_in ? quest_request(QuestAction::TurnIn, def->goal.id, s.npc_id, *st.reward_choice)
                                      : quest_request(QuestAction::Accept, def->goal.id, s.npc_id, 0));
                closed = true;
            }
            ImGui::SameLine();
            if (ImGui::Button("Close", ImVec2(100.0f, 38.0f))) closed = true;
        }
    }
    ImGui::End();
    if (closed) *st.open = false;
    return closed || !*st.open;
}

void draw_quest_share_banner(const hud::HudFrame& f, const QuestSyncMsg& s, bool welcomed, bool tome_open,
                             bool received, std::vector<QuestActionMsg>& out) {
    // The banner keeps no dismissed flag: after an answer it goes on being drawn until one of
    // these inputs changes, such as a sync without a pending share.
    if (!welcomed || tome_open || !received || !s.share_pending) return;
    const QuestDef* def = QuestCatalog::find(s.share_quest_id);
    if (def == nullptr) return;
    ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, kShareTop_px), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    // A height of 0 lets ImGui fit the window to its contents, so a long wrapped title makes the
    // banner grow downwards from its fixed top edge.
    ImGui::SetNextWindowSize(ImVec2(kShareWidth_px, 0.0f), ImGuiCond_Always);
    if (ImGui::Begin("##quest_share_banner", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextColored(ImVec4(0.98f, 0.82f, 0.28f, 1.0f), "Crew Quest Shared");
        ImGui::TextWrapped("%s", share_banner_text(s.share_from, *def).c_str());
        if (ImGui::Button("Accept Share", ImVec2(138.0f, 32.0f)))
            out.push_back(quest_request(QuestAction::AcceptShare, s.share_quest_id, 0, 0));
        ImGui::SameLine();
        if (ImGui::Button("Decline", ImVec2(100.0f, 32.0f)))
            out.push_back(quest_request(QuestAction::DeclineShare, s.share_quest_id, 0, 0));
    }
    ImGui::End();
}

}  // namespace tw::quests
