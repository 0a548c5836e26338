// The NPC quest card and the crew share banner: the card's choice of quest,
// its title and banner texts, and through the harness accepting an offer,
// picking a reward only on a turn-in, the card closing itself without an
// NPC, the banner's answers, each of the two quest rows drawing only its
// own window, the row holding the kept reward choice to the rewards, and
// each reward pictured by its item's tile of the icon atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/hud/tile_painter.h"
#include "client/windows/quest_card.h"
#include "client/windows/support/panel_rows_run.h"

namespace tw::quests {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

const QuestDef& quest(size_t i) { return builtin_quest_catalog_defs().at(i); }
constexpr uint32_t kUnknownQuest = 0xDEADBEEF;

TEST(QuestCardRules, TitlesChoicesAndTheShareLine) {
    EXPECT_EQ(quest_card_title(""), "Quest Giver  [ESC]###npc_quest_card");
    EXPECT_EQ(quest_card_title("Cartographer Morrow"), "Cartographer Morrow  [ESC]###npc_quest_card");

    QuestSyncMsg s;
    s.offers = {quest(1).goal.id, quest(2).goal.id};
    EXPECT_EQ(quest_card_shown(s, 0), &quest(1)) << "only offers: the first offer";
    s.turn_ins = {kUnknownQuest, quest(3).goal.id};
    EXPECT_EQ(quest_card_shown(s, kUnknownQuest), nullptr) << "the first turn-in is outside the catalogue";
    s.turn_ins = {quest(3).goal.id};
    EXPECT_EQ(quest_card_shown(s, 0), &quest(3)) << "both lists: the first turn-in";
    EXPECT_EQ(quest_card_shown(s, quest(2).goal.id), &quest(2)) << "a known selection stands";

    EXPECT_EQ(share_banner_text("", quest(0)), std::string("Crewmate wants to share \"") + quest(0).title + "\" with you.");
    EXPECT_EQ(share_banner_text("Ann", quest(0)), std::string("Ann wants to share \"") + quest(0).title + "\" with you.");
}

struct CardRun {
    HudHarness h;
    QuestSyncMsg sync;
    input::Keymap keys;
    bool open = true, welcomed = true, received = true, tome = false;
    uint32_t selected = 0;
    uint8_t choice = 0;
    bool closed = false;
    ImTextureID atlas = nullptr;
    std::vector<QuestActionMsg> out;

    CardRun() {
        sync.npc_id = 42;
        sync.npc_name = "Cartographer Morrow";
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const hud::HudFrame f = hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
        out.clear();
        draw_quest_share_banner(f, sync, welcomed, tome, received, out);
        closed = draw_quest_card(f, sync, keys, tome, {&open, &selected, &choice}, atlas, out);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    std::vector<QuestActionMsg> click(const DrawRecord& d, const std::string& label) {
        const hud::test::DrawnText* t = d.last_text(label);
        const ImVec2 at = t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 6, t->pos.y + 6);
        frame(at);
        frame(at, true);
        frame(at);
        return out;
    }
};

TEST(QuestCardDraw, AnOfferIsAcceptedAndItsRewardsStayFixed) {
    CardRun r;
    const QuestDef& q = quest(1);
    ASSERT_GE(q.reward_count, 2);
    r.sync.offers = {q.goal.id};
    r.selected = q.goal.id;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text("Cartographer Morrow  [ESC]"), nullptr) << d.all_texts();
    EXPECT_NE(d.text(std::string("[!] ") + q.title), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Choice reward options:"), nullptr);
    EXPECT_TRUE(r.click(d, q.rewards[1].name).empty());
    EXPECT_EQ(r.choice, 0) << "an offer's rewards are not chosen";
    const std::vector<QuestActionMsg> sent = r.click(d, "Accept Quest");
    ASSERT_EQ(sent.size(), 1u) << d.all_texts();
    EXPECT_EQ(sent[0], (QuestActionMsg{static_cast<uint8_t>(QuestAction::Accept), q.goal.id, 42, 0}));
    EXPECT_FALSE(r.open);
}

TEST(QuestCardDraw, ATurnInClaimsTheChosenReward) {
    CardRun r;
    const QuestDef& q = quest(2);
    ASSERT_GE(q.reward_count, 2);
    r.sync.turn_ins = {q.goal.id};
    r.sync.offers = {quest(1).goal.id};
    r.selected = q.goal.id;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text("Select one reward gear piece:"), nullptr) << d.all_texts();
    EXPECT_NE(d.text(std::string("[?] ") + q.title), nullptr) << d.all_texts();
    r.click(d, q.rewards[1].name);
    EXPECT_EQ(r.choice, 1);
    d = r.frame();
    const std::vector<QuestActionMsg> sent = r.click(d, "Complete & Claim Reward");
    ASSERT_EQ(sent.size(), 1u) << d.all_texts();
    EXPECT_EQ(sent[0], (QuestActionMsg{static_cast<uint8_t>(QuestAction::TurnIn), q.goal.id, 42, 1}));
    EXPECT_TRUE(r.closed);
}

TEST(QuestCardDraw, WithoutAnNpcTheCardClosesItself) {
    CardRun r;
    r.sync.offers = {quest(1).goal.id};
    r.sync.npc_id = 0;
    const DrawRecord d = r.frame();
    EXPECT_FALSE(r.open);
    EXPECT_TRUE(r.closed) << "input goes back to play";
    EXPECT_EQ(d.text("Accept Quest"), nullptr);
}

// The card empties itself as soon as it has nothing to show: no NPC, or an
// NPC with neither an offer nor a turn-in left.
TEST(QuestCardDraw, ACardWithNothingToShowClosesItself) {
    struct Case { const char* name; uint64_t npc; bool offers, turn_ins; };
    for (const Case& c : std::initializer_list<Case>{{"no npc, an offer", 0, true, false},
                                                     {"no npc, a turn-in", 0, false, true},
                                                     {"an npc, both lists empty", 42, false, false}}) {
        SCOPED_TRACE(c.name);
        CardRun r;
        r.sync.npc_id = c.npc;
        if (c.offers) r.sync.offers = {quest(1).goal.id};
        if (c.turn_ins) r.sync.turn_ins = {quest(2).goal.id};
        const DrawRecord d = r.frame();
        EXPECT_FALSE(r.open);
        EXPECT_TRUE(r.closed) << "input goes back to play";
        EXPECT_EQ(d.text_containing("###npc_quest_card"), nullptr);
        EXPECT_EQ(d.text_containing("[ESC]"), nullptr) << d.all_texts();
    }
}

// The chosen reward, and only it, wears the two rims just outside and just
// inside its button; the names and short texts keep their colours.
TEST(QuestCardDraw, TheChosenRewardWearsTheTwoRims) {
    const hud::test::Rgba outer{242, 242, 245, 225}, inner{255, 122, 130, 140};
    const QuestDef& q = quest(2);
    ASSERT_GE(q.reward_count, 2);
    for (const uint8_t chosen : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(chosen));
        CardRun r;
        r.sync.turn_ins = {q.goal.id};
        r.selected = q.goal.id;
        r.choice = chosen;
        r.frame();
        const DrawRecord d = r.frame();
        for (uint8_t i = 0; i < 2; ++i) {
            const hud::test::DrawnText* name = d.last_text(q.rewards[i].name);
            ASSERT_NE(name, nullptr) << d.all_texts();
            EXPECT_EQ(name->colour, (hud::test::Rgba{246, 246, 250, 255}));
            const hud::test::DrawnText* brief = d.last_text(q.rewards[i].short_text);
            ASSERT_NE(brief, nullptr) << d.all_texts();
            EXPECT_EQ(brief->colour, (hud::test::Rgba{168, 178, 194, 235}));
            const ImVec2 lo(name->pos.x - 64.0f, name->pos.y - 10.0f), hi(lo.x + 244.0f, lo.y + 62.0f);
            // A rim's outline spans its rectangle and half its line either side.
            const auto rim_at = [&](hud::test::Rgba c, float grow) {
                for (const hud::test::DrawnShape& sh : d.shapes)
                    if (sh.colour == c && std::abs(sh.min.x - (lo.x - grow)) < 1.5f &&
                        std::abs(sh.min.y - (lo.y - grow)) < 1.5f && std::abs(sh.max.x - (hi.x + grow)) < 1.5f &&
                        std::abs(sh.max.y - (hi.y + grow)) < 1.5f)
                        return true;
                return false;
            };
            EXPECT_EQ(rim_at(outer, 0.5f + 0.75f), i == chosen) << "outer rim of reward " << int(i);
            EXPECT_EQ(rim_at(inner, -1.0f + 0.5f), i == chosen) << "inner rim of reward " << int(i);
        }
    }
}

// A step the catalogue gives no text is an empty bullet: the card's own
// title does not stand in for it, and each step still takes its line.
TEST(QuestCardDraw, StepsWithoutTextAreEmptyBullets) {
    HudHarness h;
    input::Keymap keys;
    QuestDef def;
    def.title = "Bone Ledger";
    float with_two = 0, with_none = 0;
    for (const uint8_t steps : {uint8_t{2}, uint8_t{0}}) {
        def.goal.step_count = steps;
        float advance = 0;
        const DrawRecord d = h.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::SetNextWindowSize(ImVec2(400, 300));
            ImGui::Begin("##steps_probe", nullptr, ImGuiWindowFlags_NoSavedSettings);
            const float top = ImGui::GetCursorPosY();
            draw_quest_card_steps(def, keys);
            advance = ImGui::GetCursorPosY() - top;
            ImGui::End();
        });
        EXPECT_EQ(d.text_containing("Bone Ledger"), nullptr) << d.all_texts();
        (steps == 2 ? with_two : with_none) = advance;
    }
    EXPECT_FLOAT_EQ(with_none, 0.0f);
    EXPECT_NEAR(with_two, 2.0f * (ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y), 0.5f)
        << "two steps, two bullet lines";
}

// While the command tome is open the banner and the card are hidden, and
// neither the share offer nor the card is dropped: both show again once the
// tome closes.
TEST(QuestShareBanner, TheTomeHidesTheBannerAndTheOfferWaits) {
    CardRun r;
    r.sync.offers = {quest(1).goal.id};
    r.selected = quest(1).goal.id;
    r.sync.share_pending = true;
    r.sync.share_quest_id = quest(0).goal.id;
    r.tome = true;
    r.frame();
    DrawRecord d = r.frame();
    EXPECT_EQ(d.text("Crew Quest Shared"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text("Accept Quest"), nullptr) << d.all_texts();
    EXPECT_TRUE(r.open) << "the card waits under the tome";
    EXPECT_FALSE(r.closed);
    r.tome = false;
    r.frame();
    d = r.frame();
    EXPECT_NE(d.text("Crew Quest Shared"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Accept Quest"), nullptr) << d.all_texts();
}

TEST(QuestShareBanner, AnswersAndGates) {
    CardRun r;
    r.open = false;
    r.sync.share_pending = true;
    r.sync.share_quest_id = kUnknownQuest;
    DrawRecord d = r.frame();
    EXPECT_EQ(d.text("Crew Quest Shared"), nullptr) << "a quest outside the catalogue shows no banner";
    r.sync.share_quest_id = quest(0).goal.id;
    r.frame();
    d = r.frame();
    EXPECT_NE(d.text("Crew Quest Shared"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Crewmate wants to share"), nullptr) << d.all_texts();
    for (int i = 0; i < 2; ++i) {
        const std::vector<QuestActionMsg> sent = r.click(d, "Accept Share");
        ASSERT_EQ(sent.size(), 1u) << "each press sends; the banner waits for the sync";
        EXPECT_EQ(sent[0], (QuestActionMsg{static_cast<uint8_t>(QuestAction::AcceptShare), quest(0).goal.id, 0, 0}));
    }
    const std::vector<QuestActionMsg> sent = r.click(d, "Decline");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, static_cast<uint8_t>(QuestAction::DeclineShare));
    r.received = false;
    d = r.frame();
    EXPECT_EQ(d.text("Crew Quest Shared"), nullptr);
}

// The quads of the last rendered frame drawn with `texture`: their bounds
// on screen and in the texture.
struct TexturedQuad {
    ImVec2 min, max, uv_min, uv_max;
};
std::vector<TexturedQuad> textured_quads(ImTextureID texture) {
    std::vector<TexturedQuad> quads;
    const ImDrawData* dd = ImGui::GetDrawData();
    for (int i = 0; dd != nullptr && i < dd->CmdListsCount; ++i) {
        const ImDrawList* l = dd->CmdLists[i];
        for (const ImDrawCmd& cmd : l->CmdBuffer) {
            if (cmd.GetTexID() != texture) continue;
            for (unsigned q = 0; q + 6 <= cmd.ElemCount; q += 6) {
                TexturedQuad t{ImVec2(1e9f, 1e9f), ImVec2(-1e9f, -1e9f), ImVec2(1e9f, 1e9f), ImVec2(-1e9f, -1e9f)};
                for (unsigned k = 0; k < 6; ++k) {
                    const ImDrawVert& v = l->VtxBuffer[cmd.VtxOffset + l->IdxBuffer[cmd.IdxOffset + q + k]];
                    t.min = ImVec2(std::min(t.min.x, v.pos.x), std::min(t.min.y, v.pos.y));
                    t.max = ImVec2(std::max(t.max.x, v.pos.x), std::max(t.max.y, v.pos.y));
                    t.uv_min = ImVec2(std::min(t.uv_min.x, v.uv.x), std::min(t.uv_min.y, v.uv.y));
                    t.uv_max = ImVec2(std::max(t.uv_max.x, v.uv.x), std::max(t.uv_max.y, v.uv.y));
                }
                quads.push_back(t);
            }
        }
    }
    return quads;
}

// Each reward shows its item's picture, from 6 to 56 px inside its button:
// the tile of the decoded item, as the bag pictures it. Without the atlas
// the pictures are left out and the texts stay.
TEST(QuestCardDraw, EachRewardShowsItsItemsPicture) {
    static int atlas_pixel = 0;
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready);
        CardRun r;
        r.atlas = ready ? static_cast<ImTextureID>(&atlas_pixel) : ImTextureID{};
        const QuestDef& q = quest(0);
        ASSERT_EQ(q.reward_count, 2);
        r.sync.offers = {q.goal.id};
        r.selected = q.goal.id;
        r.frame();
        const DrawRecord d = r.frame();
        const std::vector<TexturedQuad> quads = textured_quads(&atlas_pixel);
        ASSERT_EQ(quads.size(), ready ? size_t{q.reward_count} : size_t{0}) << d.all_texts();
        for (uint8_t i = 0; i < q.reward_count && ready; ++i) {
            const hud::test::DrawnText* name = d.last_text(q.rewards[i].name);
            ASSERT_NE(name, nullptr) << d.all_texts();
            const ImVec2 button(name->pos.x - 64.0f, name->pos.y - 10.0f);
            IconTileId tile = 0;
            ASSERT_TRUE(quest_reward_tile(q.rewards[i], tile));
            InventoryItem item{};
            ASSERT_TRUE(decode_builtin_item_def_id(q.rewards[i].item_def_id, item));
            EXPECT_EQ(tile, icon_tile_for_inventory_item(item));
            ImVec2 uv0, uv1;
            inv::icon_tile_uv(tile, uv0, uv1);
            const TexturedQuad& t = quads[i];
            EXPECT_NEAR(t.min.x, button.x + 6.0f, 1.0f);
            EXPECT_NEAR(t.min.y, button.y + 6.0f, 1.0f);
            EXPECT_NEAR(t.max.x, button.x + 56.0f, 1.0f);
            EXPECT_NEAR(t.max.y, button.y + 56.0f, 1.0f);
            EXPECT_FLOAT_EQ(t.uv_min.x, uv0.x);
            EXPECT_FLOAT_EQ(t.uv_min.y, uv0.y);
            EXPECT_FLOAT_EQ(t.uv_max.x, uv1.x);
            EXPECT_FLOAT_EQ(t.uv_max.y, uv1.y);
        }
        EXPECT_NE(d.last_text(q.rewards[1].short_text), nullptr) << d.all_texts();
    }
    // A reward whose id is no built-in item has no tile.
    IconTileId tile = 0;
    EXPECT_FALSE(quest_reward_tile(QuestReward{}, tile));
}

// Each of the two quest rows draws its own window and not the other's.
TEST(QuestCardDraw, EachRowDrawsItsOwnWindow) {
    for (const hud::HudRow row : {hud::HudRow::QuestShareBanner, hud::HudRow::QuestCard}) {
        test::PanelRowsRun r;
        ServerPanelState& p = r.s->panels;
        p.quest_sync_received = true;
        p.quests.npc_id = 42;
        p.quests.offers = {quest(1).goal.id};
        p.quests.share_pending = true;
        p.quests.share_quest_id = quest(0).goal.id;
        p.quest_card_open = true;
        const DrawRecord d = r.frames(draw_quest_card_row, row);
        const bool card = row == hud::HudRow::QuestCard;
        EXPECT_EQ(d.text("Accept Quest") != nullptr, card) << d.all_texts();
        EXPECT_EQ(d.text("Crew Quest Shared") != nullptr, !card) << d.all_texts();
        EXPECT_EQ(r.quest_dialog_open, card) << "the card row keeps the application's copy of its flag";
    }
}

// The card's row holds the kept reward choice to the card's rewards: below
// the first it is the first, past the last it is the last.
TEST(QuestCardDraw, TheRowHoldsTheKeptChoiceToTheRewards) {
    constexpr int kLast = kQuestRewardsMax - 1;
    const QuestDef& q = quest(2);
    struct Case { int kept, want; };
    for (const Case& c : std::initializer_list<Case>{
             {-4, 0}, {0, 0}, {1, 1}, {kLast, kLast}, {kLast + 1, kLast}, {200, kLast}}) {
        test::PanelRowsRun r;
        ServerPanelState& p = r.s->panels;
        p.quest_sync_received = true;
        p.quests.npc_id = 42;
        p.quests.turn_ins = {q.goal.id};
        p.quest_card_open = true;
        p.quest_card_selected_id = q.goal.id;
        p.quest_card_reward_choice = c.kept;
        const DrawRecord d = r.frames(draw_quest_card_row, hud::HudRow::QuestCard);
        ASSERT_NE(d.text("Complete & Claim Reward"), nullptr) << d.all_texts();
        EXPECT_EQ(p.quest_card_reward_choice, c.want) << c.kept;
    }
}

}  // namespace
}  // namespace tw::quests
