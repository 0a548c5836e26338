// The party roll windows and the corpse loot card: placement, bar timings,
// result and waiting lines, outlines, and through the harness the votes,
// claims and the one close a closing card sends.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/hud/tile_painter.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "client/windows/loot_windows.h"
#include "client/windows/panel_rows.h"

namespace tw::loot {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

// An open roll without votes, shared by most tests here. The three participants supply the "3" in
// the waiting lines, and LootRun plays as number 2 of them. The corpse tests borrow its item
// through card(0).item.
LootRollCardNet card(uint32_t id) {
    LootRollCardNet c;
    c.roll_id = id;
    c.item.category = 1;
    c.item.itemDefId = 4242;
    c.time_left = 9.0f;
    c.participants = {1, 2, 3};
    return c;
}

TEST(LootRules, RollPlacementAndBarTimings) {
    const std::vector<LootRollCardNet> three = {card(1), card(2), card(3)};
    // The first bottom edge is 250 above the screen's, 820 - 250 = 570, and each further window
    // sits 124 higher: 446, then 322.
    EXPECT_EQ(roll_window_bottoms(820.0f, three, {}), (std::vector<float>{570.0f, 446.0f, 322.0f}));
    // 300 - 250 = 50 is raised to 140. The limit holds for the first window alone; the others
    // still step up by 124, so the third ends above the screen at -108.
    EXPECT_EQ(roll_window_bottoms(300.0f, three, {}), (std::vector<float>{140.0f, 16.0f, -108.0f}))
        << "the first bottom edge never rises above 140";
    // The result keeps one entry per roll in the order given, and -1 marks a card that has no
    // window. Callers can thus match entries to rolls by index.
    EXPECT_EQ(roll_window_bottoms(820.0f, three, {1}), (std::vector<float>{-1.0f, 570.0f, 446.0f}))
        << "a dismissed card takes no place: the others move down";

    // The same seconds feed two scales: the roll bar is full at 18 s and the corpse bar at 60 s.
    // So 9 s gives 9 / 18 = 0.5 and 9 / 60 = 0.15, and values outside the range are held between 0
    // and 1. NaN needs its own row because it compares false with every number, so a plain clamp
    // may let it through.
    struct Bar { float seconds, roll, corpse; };
    for (const Bar& b : std::initializer_list<Bar>{
             {27.0f, 1.0f, 0.45f}, {18.0f, 1.0f, 0.3f}, {9.0f, 0.5f, 0.15f}, {30.0f, 1.0f, 0.5f},
             {90.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {-4.0f, 0.0f, 0.0f},
             // The seconds come from the server: one that is not a number shows an empty bar.
             {NAN, 0.0f, 0.0f}, {INFINITY, 1.0f, 1.0f}, {-INFINITY, 0.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(roll_bar_fraction(b.seconds), b.roll) << b.seconds;
        EXPECT_FLOAT_EQ(corpse_bar_fraction(b.seconds), b.corpse) << b.seconds;
    }
}

TEST(LootRules, ResultAndWaitingLines) {
    HudHarness h;  // the greyed colour comes from the UI style
    // Two separate things lead to "All crewmates passed.": a winner id of 0, even with a Need
    // vote, and a winning Pass, even with a winner. The name, roll and salvage amounts are the
    // same in each row, so the vote decides whether the materials are listed.
    struct Case { const char* name; uint64_t winner; LootVote vote; const char* want; };
    for (const Case& c : std::initializer_list<Case>{
             {"salvage", 9, LootVote::Salvage, "Ann won Salvage (77) -> +12 Bone-Dust, +3 Iron"},
             {"greed", 9, LootVote::Greed, "Ann won (Greed: 77)"},
             {"need", 9, LootVote::Need, "Ann won (Need: 77)"},
             {"no winner", 0, LootVote::Need, "All crewmates passed."},
             {"a winning pass", 9, LootVote::Pass, "All crewmates passed."},
         }) {
        LootRollCardNet r = card(5);
        r.resolved = true;
        r.winner_id = c.winner;
        r.winner_name = "Ann";
        r.winning_vote = c.vote;
        r.winning_roll = 77;
        r.salvage_bone_dust = 12;
        r.salvage_iron = 3;
        // Filled in by the call next to the returned text; this table compares the text alone.
        ImVec4 colour;
        EXPECT_EQ(roll_result_line(r, colour), c.want) << c.name;
    }

    LootRollCardNet r = card(5);
    // An empty string means that this player still has to choose, and the roll window then shows
    // its vote buttons.
    EXPECT_EQ(roll_waiting_line(r, 2), "") << "not voted yet";
    // The line quotes the vote of the player asked for, here number 2, and counts votes against
    // participants: two votes of three gives (2/3).
    r.votes = {{1, "Ann", LootVote::Need, 50, false}, {2, "Bo", LootVote::Greed, 42, false}};
    EXPECT_EQ(roll_waiting_line(r, 2), "Voted: Greed (Roll 42) \xE2\x80\x94 Waiting for crew (2/3)");
    // A pass is a vote like the others: it is named in the line and the count stays at 2.
    r.votes[1].vote = LootVote::Pass;
    r.votes[1].roll = 0;
    EXPECT_EQ(roll_waiting_line(r, 2), "Voted: Pass (Roll 0) \xE2\x80\x94 Waiting for crew (2/3)");
}

TEST(LootRules, CorpseTitleAndOutlines) {
    // ImGui takes a window's identity from the part after "###". The visible name can change from
    // corpse to corpse while the window keeps its position and state.
    EXPECT_EQ(corpse_window_title(""), "Corpse Spoils  [ESC]###corpse_loot_card");
    EXPECT_EQ(corpse_window_title("Barrow Skeleton"), "Barrow Skeleton  [ESC]###corpse_loot_card");
    struct Case { bool quest; uint8_t rarity; Rgba want; };
    // The quest flag wins over rarity: the first row has rarity 4 but not that rarity's colour.
    // Rarities 0 and 7 lie outside the coloured range of 1 to 6 and share one fallback.
    for (const Case& c : std::initializer_list<Case>{
             {true, 4, {84, 235, 160, 240}},   {false, 1, {148, 198, 245, 220}}, {false, 2, {76, 228, 158, 220}},
             {false, 3, {102, 196, 242, 220}}, {false, 4, {236, 188, 84, 220}},  {false, 5, {196, 136, 250, 220}},
             {false, 6, {224, 72, 64, 220}},   {false, 0, {112, 126, 148, 220}}, {false, 7, {112, 126, 148, 220}},
         })
        EXPECT_EQ(hud::test::unpack(corpse_slot_outline(c.quest, c.rarity)), c.want) << int(c.rarity);
}

// One frame of both loot windows through the harness.
struct LootRun {
    HudHarness h;
    // The view holds a pointer to this message, so a test changes `sync` in place and the next
    // frame draws it, much as a new server message would. Copying a LootRun would leave the copy's
    // view on the old message.
    LootRollSyncMsg sync;
    LootView v;
    // Kept across frames, as the roll windows record their dismissed ids here. `out` is the
    // opposite and holds one frame's actions.
    std::set<uint32_t> dismissed;
    std::vector<LootActionMsg> out;
    bool card_drawn = false;

    // Both flags must be true or neither window is drawn. Player 2 is among the participants of
    // card().
    LootRun() {
        v.welcomed = v.received = true;
        v.sync = &sync;
        v.player_id = 2;
    }
    // Both windows append to the same list, which is emptied first, so `out` tells what this frame
    // sent. The button state goes in before new_frame, where ImGui looks for presses and releases.
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const hud::HudFrame f = hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
        out.clear();
        card_drawn = draw_corpse_loot_card(f, v, out);
        draw_loot_roll_windows(f, v, dismissed, out);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Hover, press and release on a button; the actions of the release frame.
    std::vector<LootActionMsg> click(ImVec2 at) {
        // ImGui buttons act on release, and the pointer must be over them already when the press
        // comes, hence three frames. The list is returned as a copy because the next frame clears
        // the member.
        frame(at);
        frame(at, true);
        frame(at);
        return out;
    }
    // Gives a point just inside the label's top left corner, which is enough to hit the button. A
    // missing label gives a point off the screen, so the click sends nothing and the caller's size
    // check fails instead of a null pointer being read. When a label is drawn several times, the
    // last one is taken.
    static ImVec2 centre_of(const DrawRecord& d, const char* label) {
        const hud::test::DrawnText* t = d.last_text(label);
        return t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 8, t->pos.y + 7);
    }
};

TEST(LootDraw, RollWindowsStackVoteAndWait) {
    LootRun r;
    r.sync.rolls = {card(11), card(12), card(13)};
    // Just the middle card is owned, so both priority texts must show up in the same frame.
    r.sync.rolls[1].already_owned = true;
    r.frame();  // an auto-sizing window shows from its second frame
    DrawRecord d = r.frame();
    float bottoms[3];
    for (int i = 0; i < 3; ++i) {
        // The window's name is built from the roll id, here 11 to 13, so each roll keeps its own
        // ImGui window when the stack moves.
        const ImGuiWindow* w = ImGui::FindWindowByName(("##party_loot_roll_" + std::to_string(11 + i)).c_str());
        ASSERT_NE(w, nullptr) << i;
        // The stack is fixed by its bottom edges, and the height depends on the content, so the
        // test adds position and size.
        bottoms[i] = w->Pos.y + w->Size.y;
        EXPECT_FLOAT_EQ(w->Size.x, kRollWidth_px);
        EXPECT_FLOAT_EQ(w->Pos.x + w->Size.x * 0.5f, r.h.width() * 0.5f);
    }
    // The same 250 and 124 as in the placement test, now measured on real windows.
    EXPECT_FLOAT_EQ(bottoms[0], r.h.height() - 250.0f);
    EXPECT_FLOAT_EQ(bottoms[1], bottoms[0] - 124.0f);
    EXPECT_FLOAT_EQ(bottoms[2], bottoms[0] - 248.0f);
    EXPECT_NE(d.text("Already Owned (Lower Need Priority)"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Unowned Upgrade (Priority Need!)"), nullptr);
    EXPECT_NE(d.text("Catalog Relic #4242"), nullptr);

    // With one card left there is one Greed button, so the label lookup cannot hit another roll's.
    // The layout is drawn twice again before its positions are used.
    r.sync.rolls = {card(11)};
    r.frame();
    d = r.frame();
    const std::vector<LootActionMsg> sent = r.click(LootRun::centre_of(d, "Greed"));
    ASSERT_EQ(sent.size(), 1u) << d.all_texts();
    EXPECT_EQ(sent[0].action, LootActionKind::Vote);
    EXPECT_EQ(sent[0].roll_id, 11u);
    EXPECT_EQ(sent[0].vote, LootVote::Greed);
    // A vote names its roll and leaves the container at 0; corpse actions below carry the
    // container instead.
    EXPECT_EQ(sent[0].container_id, 0u);

    // The server's next sync holds the vote: the buttons give way to the waiting line.
    r.sync.rolls[0].votes = {{2, "Bo", LootVote::Greed, 42, false}};
    d = r.frame();
    // Player 2 is the viewer, so the vote in the sync takes the buttons away, and one vote of
    // three participants reads (1/3).
    EXPECT_EQ(d.text("Need"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Waiting for crew (1/3)"), nullptr) << d.all_texts();

    // Resolved: the result stays until dismissed, and a dismissed card is gone.
    r.sync.rolls[0].resolved = true;
    r.frame();  // the window takes its new size, then stands still
    d = r.frame();
    // The card holds a Greed vote but no winner was set, and the result line goes by the winner.
    EXPECT_NE(d.text("All crewmates passed."), nullptr) << d.all_texts();
    r.click(LootRun::centre_of(d, "Dismiss"));
    // The roll is still in the sync, so it is the id in this set that keeps the card from being
    // drawn again.
    EXPECT_EQ(r.dismissed.count(11), 1u);
    d = r.frame();
    EXPECT_EQ(d.text("All crewmates passed."), nullptr);
}

TEST(LootDraw, CorpseCardClaimsAndClosesOnce) {
    LootRun r;
    r.sync.window_open = true;
    r.sync.container_id = 77;
    r.sync.time_left = 30.0f;
    // Slot numbers 3, 4 and 5 differ from the list positions 0, 1 and 2, so a claim that sent the
    // position would be caught. The first is a plain item, the second a quest item, the third
    // already taken.
    r.sync.slots = {{card(0).item, 3, false, false, 0}, {card(0).item, 4, true, false, 0},
                    {card(0).item, 5, false, true, 0}};
    r.frame();  // an auto-sizing window shows from its second frame
    DrawRecord d = r.frame();
    ASSERT_TRUE(r.card_drawn);
    EXPECT_NE(d.text("Corpse Spoils  [ESC]"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("Gold (Crew Split)"), nullptr) << "no gold, no gold row";
    EXPECT_NE(d.text("Quest Item (Per-Crewmate)"), nullptr);
    int rows = 0;
    // The quest row has its own caption, so of the three slots just the plain one counts here.
    for (const hud::test::DrawnText& t : d.texts) rows += t.text == "Click to Loot";
    EXPECT_EQ(rows, 1) << "the taken slot is not shown";

    std::vector<LootActionMsg> sent = r.click(LootRun::centre_of(d, "Quest Item (Per-Crewmate)"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, LootActionKind::Claim);
    EXPECT_EQ(sent[0].slot, 4);
    EXPECT_EQ(sent[0].container_id, 77u);

    // The gold row changes the card's layout, so two frames pass and `d` is read again before the
    // next click; old positions could hit the wrong row.
    r.sync.gold = 25;
    r.frame();
    d = r.frame();
    const hud::test::DrawnText* gold = d.text("+25 Gold (Crew Split)");
    ASSERT_NE(gold, nullptr) << d.all_texts();
    EXPECT_EQ(gold->colour, (Rgba{252, 224, 128, 255}));
    sent = r.click(ImVec2(gold->pos.x, gold->pos.y + 4));
    ASSERT_EQ(sent.size(), 1u);
    // Gold is claimed like an item, with a reserved slot number in place of a real one.
    EXPECT_EQ(sent[0].slot, kLootClaimGoldSlot);

    // Clicks do not alter the sync, so the card keeps its layout and the positions in `d` hold for
    // this button and for Close.
    sent = r.click(LootRun::centre_of(d, "Take All  [Space]"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].action, LootActionKind::TakeAll);

    sent = r.click(LootRun::centre_of(d, "Close"));
    ASSERT_EQ(sent.size(), 1u) << "one close action";
    EXPECT_EQ(sent[0].action, LootActionKind::Close);
    EXPECT_EQ(sent[0].container_id, 77u);
    // The open flag is still set at this point. The card must remember that it has asked, or it
    // would send a close on each frame until the answer arrives.
    r.frame();
    EXPECT_TRUE(r.out.empty()) << "nothing more until the server answers";
    EXPECT_TRUE(r.card_drawn) << "the card stays until a sync clears the open flag";
    r.sync.window_open = false;
    r.frame();
    EXPECT_FALSE(r.card_drawn);
}

// The screen rectangles of the last rendered frame's quads drawn with `texture`.
std::vector<std::pair<ImVec2, ImVec2>> loot_atlas_quads(ImTextureID texture) {
    // Quads come out in drawing order, which lets the caller treat the first as the gold row and
    // the second as the item row.
    std::vector<std::pair<ImVec2, ImVec2>> quads;
    // ImGui returns null until a frame has been rendered, and the loop condition covers that by
    // giving an empty list.
    const ImDrawData* dd = ImGui::GetDrawData();
    for (int i = 0; dd != nullptr && i < dd->CmdListsCount; ++i) {
        const ImDrawList* l = dd->CmdLists[i];
        for (const ImDrawCmd& cmd : l->CmdBuffer) {
            if (cmd.GetTexID() != texture) continue;
            // ImGui draws a rectangle as two triangles, so six indices make one quad. The
            // condition q + 6 <= ElemCount keeps the inner loop within this command's indices.
            for (unsigned q = 0; q + 6 <= cmd.ElemCount; q += 6) {
                // The corners start inside out, so the first vertex replaces both and the box then
                // grows to hold the rest.
                ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
                for (unsigned k = 0; k < 6; ++k) {
                    // Indices count from the command's own vertex offset, so both offsets are
                    // needed to find the vertex when a list holds several commands.
                    const ImDrawVert& vx = l->VtxBuffer[cmd.VtxOffset + l->IdxBuffer[cmd.IdxOffset + q + k]];
                    lo = ImVec2(std::min(lo.x, vx.pos.x), std::min(lo.y, vx.pos.y));
                    hi = ImVec2(std::max(hi.x, vx.pos.x), std::max(hi.y, vx.pos.y));
                }
                quads.emplace_back(lo, hi);
            }
        }
    }
    return quads;
}

// Once the icon atlas is ready the corpse card pictures its gold row and each
// item row, and a roll card its item; before it, no picture is drawn.
TEST(LootDraw, TheRowsArePicturedOnceTheAtlasIsReady) {
    // The address of this variable serves as a texture id that nothing else uses. It is compared
    // and not read as an image, and being static it stays valid for both passes.
    static int atlas_pixel = 0;
    for (const bool ready : {false, true}) {
        SCOPED_TRACE(ready);
        LootRun r;
        r.v.icon_atlas = ready ? static_cast<ImTextureID>(&atlas_pixel) : ImTextureID{};
        r.sync.window_open = true;
        r.sync.container_id = 5;
        r.sync.gold = 12;
        r.sync.slots = {{card(0).item, 3, false, false, 0}};
        r.frame();
        DrawRecord d = r.frame();
        std::vector<std::pair<ImVec2, ImVec2>> quads = loot_atlas_quads(&atlas_pixel);
        // Exactly one picture for the gold row and one for the single item row, or none at all
        // while the view has no atlas.
        ASSERT_EQ(quads.size(), ready ? 2u : 0u) << d.all_texts();
        if (ready) {
            const hud::test::DrawnText* gold = d.text("+12 Gold (Crew Split)");
            const hud::test::DrawnText* item = d.text("Click to Loot");
            ASSERT_NE(gold, nullptr);
            ASSERT_NE(item, nullptr);
            // The rows' corners are worked back from the text positions. From there the gold
            // picture spans 6 to 44 across and 4 to 42 down, 38 pixels square; the item picture
            // spans 6 to 48 and 4 to 46, 42 square.
            const ImVec2 gold_corner(gold->pos.x - 54.0f, gold->pos.y - 15.0f);
            const ImVec2 item_corner(item->pos.x - 56.0f, item->pos.y - 28.0f);
            EXPECT_NEAR(quads[0].first.x, gold_corner.x + 6.0f, 1.0f);
            EXPECT_NEAR(quads[0].first.y, gold_corner.y + 4.0f, 1.0f);
            EXPECT_NEAR(quads[0].second.x, gold_corner.x + 44.0f, 1.0f);
            EXPECT_NEAR(quads[0].second.y, gold_corner.y + 42.0f, 1.0f);
            EXPECT_NEAR(quads[1].first.x, item_corner.x + 6.0f, 1.0f);
            EXPECT_NEAR(quads[1].first.y, item_corner.y + 4.0f, 1.0f);
            EXPECT_NEAR(quads[1].second.x, item_corner.x + 48.0f, 1.0f);
            EXPECT_NEAR(quads[1].second.y, item_corner.y + 46.0f, 1.0f);
        }

        // The corpse card is closed before the roll is added, so the quads found next belong to
        // the roll window.
        r.sync.window_open = false;
        r.sync.rolls = {card(31)};
        r.frame();
        d = r.frame();
        // The helper reads ImGui's latest draw data, so it must run after the frames above and
        // before another one starts.
        quads = loot_atlas_quads(&atlas_pixel);
        ASSERT_EQ(quads.empty(), !ready) << d.all_texts();
        if (ready) {
            const hud::test::DrawnText* name = d.text("Catalog Relic #4242");
            ASSERT_NE(name, nullptr) << d.all_texts();
            // The tile's exact place is left open: some quad must end at or before the name's left
            // edge and be more than 20 and at most 48.5 pixels wide.
            bool tile_left_of_name = false;
            for (const auto& q : quads)
                tile_left_of_name |= q.second.x <= name->pos.x && q.second.x - q.first.x <= 48.5f &&
                                     q.second.x - q.first.x > 20.0f;
            EXPECT_TRUE(tile_left_of_name) << "the item's tile stands before its name";
        }
    }
}

TEST(LootDraw, NothingWithTheTomeOpenOrBeforeTheWelcome) {
    // Each pass spoils one condition and leaves the other two good, with data for both windows
    // present, so each gate must be able to hold everything back by itself.
    for (int gate = 0; gate < 3; ++gate) {
        LootRun r;
        r.sync.window_open = true;
        r.sync.container_id = 77;
        r.sync.rolls = {card(1)};
        if (gate == 0) r.v.tome_open = true;
        if (gate == 1) r.v.welcomed = false;
        if (gate == 2) r.v.received = false;
        const DrawRecord d = r.frame();
        EXPECT_FALSE(r.card_drawn) << gate;
        EXPECT_EQ(d.text("Need"), nullptr) << gate;
    }
}

// Each of the two loot rows draws its own window and not the other's.
TEST(LootDraw, EachRowDrawsItsOwnWindow) {
    for (const hud::HudRow row : {hud::HudRow::CorpseLoot, hud::HudRow::LootRoll}) {
        HudHarness h;
        auto s = std::make_unique<ClientSession>();
        s->welcomed = true;
        // This flag and the welcome above are the session's side of what LootRun sets directly in
        // its view; here the row code has to build the view itself.
        s->panels.loot_roll_received = true;
        // A reference into the session, so the lines below fill the very message that the row
        // draws from.
        LootRollSyncMsg& sync = s->panels.loot_roll;
        sync.window_open = true;
        sync.container_id = 77;
        sync.time_left = 30.0f;
        sync.slots = {{card(0).item, 3, false, false, 0}};
        sync.rolls = {card(11)};
        input::Keymap keymap;
        std::set<uint32_t> dismissed;
        bool quest_log_open = false, quest_dialog_open = false;
        trade::TradeUiState trade_ui;
        // Bundles the objects declared above for the row code; they live in the same pass of the
        // loop and so outlast both frames.
        const PanelRowsRefs refs{*s, keymap, dismissed, quest_log_open, quest_dialog_open, trade_ui};
        DrawRecord d;
        for (int n = 0; n < 2; ++n) {  // an auto-sizing window shows from its second frame
            h.new_frame(1.0f / 60.0f, ImVec2(-1, -1));
            // The session has an open corpse and an unvoted roll in both passes, so the row
            // argument alone decides which window appears.
            draw_loot_row(refs, hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0),
                          row);
            h.end_frame();
            d = h.rendered();
        }
        // The title stands for the corpse card and the Need button for the roll window. Checking
        // both each time catches a row that draws the other's window as well as one that draws
        // nothing.
        const bool corpse = row == hud::HudRow::CorpseLoot;
        EXPECT_EQ(d.text("Corpse Spoils  [ESC]") != nullptr, corpse) << d.all_texts();
        EXPECT_EQ(d.text("Need") != nullptr, !corpse) << d.all_texts();
    }
}

}  // namespace
}  // namespace tw::loot
