/*
 * Draws the loot windows from the latest sync: a stack of roll cards rising from the bottom of the
 * screen, and one centred card for an opened corpse. The sync is only read; a click becomes a
 * LootActionMsg appended to the caller's list, so a vote or claim shows once a later sync carries
 * it. The one thing changed locally is the caller's set of dismissed rolls, which hides cards and
 * closes the gaps in the stack. Positions, texts, colours and bar fills come from small functions
 * that draw nothing themselves.
 */
#include "client/windows/loot_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/hud/chat_item_links.h"
#include "client/hud/tile_painter.h"
#include "client/windows/item_labels.h"
#include "shared/items/item_identity.h"

namespace tw::loot {
namespace {

constexpr ImGuiWindowFlags kRollFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings;
// The title bar stays on this card because it carries the close box.
constexpr ImGuiWindowFlags kCardFlags =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
const ImVec4 kGold(0.98f, 0.82f, 0.34f, 1.0f);
const ImVec4 kGreen(0.33f, 0.92f, 0.63f, 1.0f);
const ImVec4 kOwned(0.9f, 0.68f, 0.3f, 1.0f);
constexpr float kBarHeight_px = 6.0f;
constexpr float kGoldButton_px = 48.0f, kSlotButton_px = 52.0f;
constexpr float kOutlineRounding_px = 4.0f, kOutlineThickness_px = 1.5f;
// The roll card's item tile, and where the corpse card's rows picture the
// gold (the atlas's bag tile, drawn in white) and each item.
constexpr float kRollTile_px = 48.0f;
constexpr IconTileId kGoldRowTile = kIconTileFallback;
constexpr float kGoldIconX0_px = 6.0f, kGoldIconY0_px = 4.0f, kGoldIconX1_px = 44.0f, kGoldIconY1_px = 42.0f;
// Icons must end left of the row's text: the gold icon is 38 pixels square and ends at x 44 with
// text at 54, the item icon is 42 square and ends at 48 with text at 56.
constexpr float kSlotIconX0_px = 6.0f, kSlotIconY0_px = 4.0f, kSlotIconX1_px = 48.0f, kSlotIconY1_px = 46.0f;

// One atlas tile as an image quad from (x0, y0) to (x1, y1) of a row's corner.
void draw_row_icon(ImDrawList* dl, ImTextureID atlas, IconTileId tile, ImVec2 corner, float x0, float y0, float x1,
                   float y1) {
    ImVec2 uv0, uv1;
    inv::icon_tile_uv(tile, uv0, uv1);
    dl->AddImage(atlas, ImVec2(corner.x + x0, corner.y + y0), ImVec2(corner.x + x1, corner.y + y1), uv0, uv1);
}

// Fills the fields that claim, take-all and close need. A vote passes 0 for container and slot and
// adds its roll id and vote itself.
LootActionMsg action(LootActionKind kind, uint32_t container, uint8_t slot) {
    LootActionMsg m;
    m.action = kind;
    m.container_id = container;
    m.slot = slot;
    return m;
}

// Window contents of one roll: the item's tile once the atlas is ready,
// then its name and need line, the result or the bar and the votes.
void draw_roll_card(const LootRollCardNet& c, const LootView& v, std::set<uint32_t>& dismissed,
                    std::vector<LootActionMsg>& out) {
    if (v.icon_atlas != nullptr) {
        // The corner is read before Dummy moves the cursor. Dummy only reserves the space; the
        // tile is then painted over it straight on the draw list.
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(kRollTile_px, kRollTile_px));
        inv::TileLook look;
        look.filled = true;
        look.tile = icon_tile_for_inventory_item(c.item);
        look.tier = rarity_for_inventory_item(c.item);
        inv::paint_rpg_tile_visual(ImGui::GetWindowDrawList(), v.icon_atlas, p,
                                   ImVec2(p.x + kRollTile_px, p.y + kRollTile_px), look);
        ImGui::SameLine();
    }
    const ResolvedItemLinkInfo info = describe_item_def_link(resolve_intrinsic_item_def_id(c.item), c.item.itemSeed);
    // The group keeps both text lines to the right of the tile; without it the second line would
    // start again at the window's left edge.
    ImGui::BeginGroup();
    ImGui::TextColored(ImVec4(info.color[0], info.color[1], info.color[2], info.color[3]), "%s", info.name.c_str());
    if (c.already_owned) ImGui::TextColored(kOwned, "Already Owned (Lower Need Priority)");
    else ImGui::TextColored(kGreen, "Unowned Upgrade (Priority Need!)");
    ImGui::EndGroup();
    if (c.resolved) {
        ImVec4 colour;
        const std::string line = roll_result_line(c, colour);
        ImGui::TextColored(colour, "%s", line.c_str());
        ImGui::SameLine();
        // The positions for this frame are already worked out, so the card disappears on the next
        // frame and the cards above it move down.
        if (ImGui::SmallButton("Dismiss")) dismissed.insert(c.roll_id);
        return;
    }
    // The empty overlay text stops ImGui from writing its own percentage on the bar.
    ImGui::ProgressBar(roll_bar_fraction(c.time_left), ImVec2(-1.0f, kBarHeight_px), "");
    const std::string waiting = roll_waiting_line(c, v.player_id);
    // A non-empty line means the sync already holds this player's vote, so the buttons are left
    // out.
    if (!waiting.empty()) {
        ImGui::TextDisabled("%s", waiting.c_str());
        return;
    }
    struct Button { const char* label; float w; LootVote vote; const char* tip; };
    constexpr Button kButtons[] = {
        {"Need", 86.0f, LootVote::Need, "Unowned Need (Tier 3) beats Already Owned Need (Tier 2)"},
        {"Greed", 86.0f, LootVote::Greed, nullptr},
        {"Salvage", 94.0f, LootVote::Salvage, "Ties Greed; converts won gear into Bone-Dust + Iron"},
        {"Pass", 74.0f, LootVote::Pass, nullptr},
    };
    bool first = true;
    for (const Button& b : kButtons) {
        if (!first) ImGui::SameLine();
        first = false;
        if (ImGui::Button(b.label, ImVec2(b.w, 30.0f))) {
            LootActionMsg m = action(LootActionKind::Vote, 0, 0);
            m.roll_id = c.roll_id;
            m.vote = b.vote;
            out.push_back(m);
        }
        if (b.tip != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", b.tip);
    }
}

// Steps 3-4 of the card: the gold row and one row per item still to take.
void draw_card_rows(const LootRollSyncMsg& s, ImTextureID atlas, std::vector<LootActionMsg>& out) {
    const float full = ImGui::GetContentRegionAvail().x;
    if (s.gold != 0) {
        ImGui::PushID("corpse_gold");
        // The row's corner is taken before the button advances the cursor; outline, icon and text
        // are all placed from it.
        const ImVec2 p = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("##claim_gold_btn", ImVec2(full, kGoldButton_px)))
            out.push_back(action(LootActionKind::Claim, s.container_id, kLootClaimGoldSlot));
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRect(p, ImVec2(p.x + full, p.y + kGoldButton_px), IM_COL32(236, 188, 84, 230), kOutlineRounding_px, 0,
                    kOutlineThickness_px);
        if (atlas != nullptr)
            draw_row_icon(dl, atlas, kGoldRowTile, p, kGoldIconX0_px, kGoldIconY0_px, kGoldIconX1_px, kGoldIconY1_px);
        // The largest 32-bit amount makes 29 characters, so the text fits with its terminator.
        char text[48];
        std::snprintf(text, sizeof text, "+%u Gold (Crew Split)", static_cast<unsigned>(s.gold));
        dl->AddText(ImVec2(p.x + 54.0f, p.y + 15.0f), IM_COL32(252, 224, 128, 255), text);
        ImGui::PopID();
    }
    for (size_t i = 0; i < s.slots.size(); ++i) {
        const CorpseLootSlotNet& slot = s.slots[i];
        if (slot.claimed) continue;
        // Every row's button has the same label, so the index keeps their ImGui ids apart. The
        // claim itself sends slot.slot_index, not this list position.
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 p = ImGui::GetCursorScreenPos();
        if (ImGui::Button("##claim_slot_btn", ImVec2(full, kSlotButton_px)))
            out.push_back(action(LootActionKind::Claim, s.container_id, slot.slot_index));
        // Drawn after the button, so that outline, icon and text lie on top of its background.
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRect(p, ImVec2(p.x + full, p.y + kSlotButton_px),
                    corpse_slot_outline(slot.per_crewmate, rarity_for_inventory_item(slot.item)), kOutlineRounding_px,
                    0, kOutlineThickness_px);
        if (atlas != nullptr)
            draw_row_icon(dl, atlas, icon_tile_for_inventory_item(slot.item), p, kSlotIconX0_px, kSlotIconY0_px,
                          kSlotIconX1_px, kSlotIconY1_px);
        dl->AddText(ImVec2(p.x + 56.0f, p.y + 8.0f), IM_COL32(244, 246, 250, 255),
                    format_inventory_item_label(slot.item).c_str());
        if (slot.per_crewmate)
            dl->AddText(ImVec2(p.x + 56.0f, p.y + 28.0f), IM_COL32(84, 235, 160, 255), "Quest Item (Per-Crewmate)");
        else
            dl->AddText(ImVec2(p.x + 56.0f, p.y + 28.0f), IM_COL32(170, 180, 196, 235), "Click to Loot");
        ImGui::PopID();
    }
}

}  // namespace

// Returns one entry per card, in the same order, so the caller can index both lists together. A
// dismissed card gets -1 and takes no room: with the middle one of three dismissed, the result is
// y, -1, y - kRollStep_px.
std::vector<float> roll_window_bottoms(float H, const std::vector<LootRollCardNet>& cards,
                                       const std::set<uint32_t>& dismissed) {
    std::vector<float> out;
    float y = std::max(H - kRollFirstBottomFromFloor_px, kRollLowestBottom_px);
    for (const LootRollCardNet& c : cards) {
        if (dismissed.count(c.roll_id) != 0) {
            out.push_back(-1.0f);
            continue;
        }
        out.push_back(y);
        y -= kRollStep_px;
    }
    return out;
}

// The default covers Pass and also a value outside the enum.
const char* vote_label(LootVote v) {
    switch (v) {
        case LootVote::Need: return "Need";
        case LootVote::Greed: return "Greed";
        case LootVote::Salvage: return "Salvage";
        default: return "Pass";
    }
}

// The colour is set on every path. A Need win reads like "Ann won (Need: 87)". No winner, or a
// winning vote of Pass, falls through to the last line. A very long name is cut at the buffer's
// end.
std::string roll_result_line(const LootRollCardNet& c, ImVec4& colour) {
    char buf[160];
    if (c.winner_id != 0 && c.winning_vote == LootVote::Salvage) {
        std::snprintf(buf, sizeof buf, "%s won Salvage (%u) -> +%u Bone-Dust, +%u Iron", c.winner_name.c_str(),
                      static_cast<unsigned>(c.winning_roll), static_cast<unsigned>(c.salvage_bone_dust),
                      static_cast<unsigned>(c.salvage_iron));
        colour = kGold;
        return buf;
    }
    if (c.winner_id != 0 && (c.winning_vote == LootVote::Greed || c.winning_vote == LootVote::Need)) {
        std::snprintf(buf, sizeof buf, "%s won (%s: %u)", c.winner_name.c_str(), vote_label(c.winning_vote),
                      static_cast<unsigned>(c.winning_roll));
        colour = kGreen;
        return buf;
    }
    colour = ImGui::GetStyle().Colors[ImGuiCol_TextDisabled];
    return "All crewmates passed.";
}

// Looks for the player's own vote and returns an empty string when there is none, which
// draw_roll_card takes as the sign to offer the buttons. The figures at the end are votes cast and
// participants, such as (2/4).
std::string roll_waiting_line(const LootRollCardNet& c, uint64_t player_id) {
    for (const LootRollVoteNet& vote : c.votes) {
        if (vote.player_id != player_id) continue;
        char buf[160];
        std::snprintf(buf, sizeof buf, "Voted: %s (Roll %u) \xE2\x80\x94 Waiting for crew (%zu/%zu)",
                      vote_label(vote.vote), static_cast<unsigned>(vote.roll), c.votes.size(), c.participants.size());
        return buf;
    }
    return {};
}

namespace {
// A bar's fill from the server's seconds: a value that is not a number
// (a hostile or broken sync) fills nothing rather than reaching the draw list.
float loot_bar_fill(float seconds_left, float full_s) {
    const float f = seconds_left / full_s;
    // The NaN test has to come first: both comparisons inside std::clamp are false for NaN, so it
    // would be passed through. Negative time gives 0, and more than the full time gives 1.
    return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}
}  // namespace

float roll_bar_fraction(float seconds_left) { return loot_bar_fill(seconds_left, kRollVoteFull_s); }

std::string corpse_window_title(const std::string& title) {
    // ImGui takes the window's id from the part after "###" alone, so the card stays the same
    // window when the title changes.
    return (title.empty() ? std::string("Corpse Spoils") : title) + "  [ESC]###corpse_loot_card";
}

float corpse_bar_fraction(float seconds_left) { return loot_bar_fill(seconds_left, kCorpseFull_s); }

// A quest item's colour wins over its rarity. Rarity 0 and anything above 6 get the grey default.
ImU32 corpse_slot_outline(bool quest_item, uint8_t rarity) {
    if (quest_item) return IM_COL32(84, 235, 160, 240);
    switch (rarity) {
        case 1: return IM_COL32(148, 198, 245, 220);
        case 2: return IM_COL32(76, 228, 158, 220);
        case 3: return IM_COL32(102, 196, 242, 220);
        case 4: return IM_COL32(236, 188, 84, 220);
        case 5: return IM_COL32(196, 136, 250, 220);
        case 6: return IM_COL32(224, 72, 64, 220);
        default: return IM_COL32(112, 126, 148, 220);
    }
}

void draw_loot_roll_windows(const hud::HudFrame& f, const LootView& v, std::set<uint32_t>& dismissed,
                            std::vector<LootActionMsg>& out) {
    if (!v.welcomed || v.tome_open || !v.received || v.sync == nullptr || v.sync->rolls.empty()) return;
    const std::vector<LootRollCardNet>& cards = v.sync->rolls;
    const std::vector<float> bottoms = roll_window_bottoms(f.height, cards, dismissed);
    for (size_t i = 0; i < cards.size(); ++i) {
        // Besides dismissed cards, this leaves out a card that a tall stack has pushed wholly past
        // the top of the screen.
        if (bottoms[i] < 0.0f) continue;
        const LootRollCardNet& c = cards[i];
        // The pivot puts the given point at the middle of the card's bottom edge, so a taller card
        // grows upward.
        ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, bottoms[i]), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
        ImGui::SetNextWindowSize(ImVec2(kRollWidth_px, 0.0f), ImGuiCond_Always);
        // The id comes from the roll and not from the list position, so a card remains the same
        // window when others leave the list.
        const std::string id = "##party_loot_roll_" + std::to_string(c.roll_id);
        if (ImGui::Begin(id.c_str(), nullptr, kRollFlags)) draw_roll_card(c, v, dismissed, out);
        // ImGui needs End after every Begin, even when Begin returns false.
        ImGui::End();
    }
}

// Returns true whenever the card was drawn, including the frame in which it is closed, and false
// when there was no card to show.
bool draw_corpse_loot_card(const hud::HudFrame& f, const LootView& v, std::vector<LootActionMsg>& out) {
    if (!v.welcomed || v.tome_open || !v.received || v.sync == nullptr) return false;
    const LootRollSyncMsg& s = *v.sync;
    if (!s.window_open || s.container_id == 0) return false;
    ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, f.height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kCorpseWidth_px, 0.0f), ImGuiCond_Always);
    bool open = true;
    // The title bar's box clears open and the Close button sets closed; either one leads to a
    // single Close message. The card is not hidden here and goes once the sync no longer reports
    // the window open.
    bool closed = false;
    if (ImGui::Begin(corpse_window_title(s.title).c_str(), &open, kCardFlags)) {
        ImGui::ProgressBar(corpse_bar_fraction(s.time_left), ImVec2(-1.0f, kBarHeight_px), "");
        draw_card_rows(s, v.icon_atlas, out);
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.882f, 0.176f, 0.224f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.949f, 0.267f, 0.314f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.949f, 0.267f, 0.314f, 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.949f, 0.949f, 0.961f, 1.0f));
        if (ImGui::Button("Take All  [Space]", ImVec2(210.0f, 36.0f)))
            out.push_back(action(LootActionKind::TakeAll, s.container_id, 0));
        // The count must match the four pushes above. Popping here also leaves the Close button in
        // the normal colours.
        ImGui::PopStyleColor(4);
        ImGui::SameLine();
        if (ImGui::Button("Close", ImVec2(110.0f, 36.0f))) closed = true;
    }
    ImGui::End();
    if (closed || !open) out.push_back(action(LootActionKind::Close, s.container_id, 0));
    return true;
}

}  // namespace tw::loot
