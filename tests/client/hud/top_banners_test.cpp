// The header and play banners through the headless harness: boss bar or
// outlaw banner, result banner, hint or quest header, the naumachia
// scoreboard, the weapon tip's fade with truncated alphas, and the carried
// materials line.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "client/hud/support/hud_harness.h"
#include "client/hud/top_banners.h"
#include "shared/protocol/quest_messages.h"

namespace tw::hud {
namespace {

using test::DrawRecord;
using test::HudHarness;
using test::Rgba;

// HeaderInputs keeps a pointer to this map, so it lives at namespace scope and outlasts every
// test's inputs.
const input::Keymap kKeys;

// Reads the background list while the frame is still open and leaves it open; the next new_frame
// closes it. Checks that follow can therefore still measure text and look into the live draw list.
DrawRecord draw_header(HudHarness& h, ArenaId arena, const HeaderInputs& in) {
    h.new_frame();
    draw_top_banners(begin_hud_frame(ImVec2(h.width(), h.height()), false, arena, 0.0), in);
    return h.background();
}

// The baseline each header test changes: connected, with a snapshot and default keys. At x 500 the
// naumachia scoreboard stays away unless a team or match phase asks for it.
HeaderInputs playing() {
    HeaderInputs in;
    in.welcomed = in.has_snapshot = true;
    in.keymap = &kKeys;
    in.world_x = 500.0f;  // far from the colosseum
    return in;
}

TEST(HudBossBar, FirstLivingBossAndTexts) {
    // Kind 3 is no boss and the kind 6 record is out through its second value, 11. Kind 5 is then
    // taken, although a kind 7 further on is alive too.
    const std::vector<BossRecord> c = {{3, 0, 50, 0, 0}, {6, 11, 10, 0, 4}, {5, 0, 1234.5f, 1, 0}, {7, 0, 99, 0, 0}};
    const BossRecord* b = first_living_boss(c);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->creature_kind, 5) << "the shattered hydra is skipped, the next boss taken";
    // Health is rounded, not cut: 1234.5 is a tie and goes to the even 1234, while 99.6 becomes
    // 100 below.
    EXPECT_EQ(boss_bar_text(*b), "TALOS, BRONZE COLOSSUS   |   HP 1234   |   KNEELING WEAKSPOT!");
    EXPECT_EQ(boss_bar_text({5, 0, 99.6f, 0, 0}), "TALOS, BRONZE COLOSSUS   |   HP 100   |   Strike Ankle Ichor Plug");
    EXPECT_EQ(boss_bar_text({6, 0, 1, 0, 3}), "BONE HYDRA   |   3/7 Heads Alive");
    EXPECT_EQ(boss_bar_text({7, 0, 77.2f, 0, 0}), "THE LICH-EMPEROR   |   HP 77");
    EXPECT_EQ(first_living_boss(std::vector<BossRecord>{{6, 11, 1, 0, 0}}), nullptr);
}

TEST(HudHeader, BossBarOrOutlawBanner) {
    HudHarness h;
    const std::vector<BossRecord> bosses = {{7, 0, 300, 0, 0}};
    HeaderInputs in = playing();
    in.outlaw = 1;
    // Above 2147483647, the largest signed 32-bit value, so the banner has to print the bounty as
    // unsigned.
    in.bounty_gold = 4000000000u;
    in.combatants = bosses;
    DrawRecord r = draw_header(h, ArenaId::RaidSanctum, in);
    const test::DrawnText* boss = r.text("THE LICH-EMPEROR   |   HP 300");
    ASSERT_NE(boss, nullptr) << r.all_texts();
    EXPECT_EQ(boss->colour, (Rgba{220, 227, 236, 255}));
    EXPECT_EQ(r.text_containing("OUTLAW"), nullptr);
    const test::DrawnShape* box = r.shape({12, 15, 20, 225});
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->min.y, 18.0f);
    EXPECT_FLOAT_EQ(box->max.y, 46.0f);
    // The mean of the two edges is the box's centre, which must be the middle of the display.
    EXPECT_FLOAT_EQ((box->min.x + box->max.x) / 2, h.width() / 2);
    // In the raid arena a snapshot without a boss still suppresses the outlaw banner. Once
    // has_snapshot is cleared below, the same inputs show it.
    in.combatants = {};
    r = draw_header(h, ArenaId::RaidSanctum, in);
    EXPECT_TRUE(r.texts.empty()) << "no living boss, and still no outlaw banner: " << r.all_texts();
    in.has_snapshot = false;
    r = draw_header(h, ArenaId::RaidSanctum, in);
    const test::DrawnText* outlaw = r.text("CRIMSON OUTLAW (4000000000 Gold Bounty) - Safe Harbors Barred");
    ASSERT_NE(outlaw, nullptr) << r.all_texts();
    EXPECT_EQ(outlaw->colour, (Rgba{252, 196, 190, 255}));
    EXPECT_NE(r.shape({22, 12, 14, 228}), nullptr);
}

TEST(HudHeader, ResultBanner) {
    HudHarness h;
    HeaderInputs in = playing();
    in.result_seconds = 2.0f;
    in.result_title = "SPOILS LOST";
    // Channels are multiplied by 255 and cut: 0.999 gives 254.7, so 254, and 0.5 gives 127.5, so
    // 127. The 1.7 is clamped to 255.
    in.result_r = 0.999f;
    in.result_g = 0.5f;
    in.result_b = 1.7f;
    DrawRecord r = draw_header(h, ArenaId::GraveyardHub, in);
    const test::DrawnText* t = r.text("SPOILS LOST");
    ASSERT_NE(t, nullptr) << r.all_texts();
    EXPECT_EQ(t->colour, (Rgba{254, 127, 255, 255})) << "channels truncated, clamped";
    const test::DrawnShape* box = r.shape({12, 15, 20, 232});
    ASSERT_NE(box, nullptr);
    // Measured with the harness's own font, so the expected width follows whichever font was
    // loaded.
    const float w = ImGui::CalcTextSize("SPOILS LOST").x + 28.0f;
    EXPECT_NEAR(box->max.x - box->min.x, w, 1e-3f);
    EXPECT_FLOAT_EQ(box->min.y, 50.0f);
    EXPECT_NEAR(t->pos.x, std::floor(box->min.x + 13.0f), 1.0f);
    // With the icon atlas ready the box widens by 32 and the title moves to x + 45.
    int atlas_tag = 0;
    // The address just serves as a distinct texture id. With no renderer behind the harness it is
    // compared, not read through.
    in.icon_atlas = static_cast<ImTextureID>(&atlas_tag);
    r = draw_header(h, ArenaId::GraveyardHub, in);
    // `r` was assigned anew, so the earlier pointers into it are stale and the box has to be
    // looked up again.
    box = r.shape({12, 15, 20, 232});
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->max.x - box->min.x, w + 32.0f, 1e-3f);
    bool from_atlas = false;
    // A DrawRecord keeps no texture ids, so the commands of the still open frame are read
    // directly. A command without elements would not prove that the picture was drawn.
    for (const ImDrawCmd& c : ImGui::GetBackgroundDrawList()->CmdBuffer)
        from_atlas = from_atlas || (c.TextureId == in.icon_atlas && c.ElemCount > 0);
    EXPECT_TRUE(from_atlas) << "the picture is drawn from the atlas";
    EXPECT_NEAR(r.text("SPOILS LOST")->pos.x, std::floor(box->min.x + 45.0f), 1.0f);
    // Zero seconds left means no banner, even with title and colour still set.
    in.result_seconds = 0.0f;
    EXPECT_EQ(draw_header(h, ArenaId::GraveyardHub, in).shape({12, 15, 20, 232}), nullptr);
}

TEST(HudHeader, HintOrQuestHeader) {
    HudHarness h;
    input::Keymap rebound;
    // Binds the primary slot and leaves the second empty, so the hint has a single key to name.
    rebound.bindings[static_cast<size_t>(input::GameActionId::Parry)] = {input::key_chord(input::kKeyCodeC), {}};
    struct Case {
        const char* name;
        uint8_t hint;
        const input::Keymap* keys;
        bool tracker;
        uint32_t quest;
        uint8_t status;
        const char* shown;  // nullptr: no hint and no header
    };
    // The hint and the quest header exclude each other: a shown hint wins, and without one the
    // header needs a tracked quest that is not completed and a tracker that is not in use.
    // Bracketed keys come from the keymap, so a rebound parry turns [RMB] into [C].
    for (const Case& c : std::initializer_list<Case>{
             {"hint 1, default keys", 1, &kKeys, false, 2, 2,
              "FIRST-RISE SPAR - Hold [RMB] to Parry the Ferryman's strike"},
             {"hint 1, parry rebound", 1, &rebound, false, 0, 0,
              "FIRST-RISE SPAR - Hold [C] to Parry the Ferryman's strike"},
             {"hint 2 hides the quest header", 2, &kKeys, false, 2, 2, "PARRIED - Strike back NOW with [LMB] to Riposte!"},
             {"hint 4 rewrites [E]", 4, &kKeys, false, 0, 0, "[G] Account Shrine   |   [I] Inventory   |   [H] Sack-Hearth"},
             {"quest header", 0, &kKeys, false, 2, kGoalStatusReadyToTurnIn,
              "QUEST: Return to Harbor Master Vance at Port Exchange Pier [G]"},
             {"completed quest", 0, &kKeys, false, 2, kGoalStatusCompleted, nullptr},
             {"tracker in use", 0, &kKeys, true, 2, 2, nullptr},
             {"no tracked quest", 0, &kKeys, false, 0, 2, nullptr},
             {"hint step 5 is none", 5, &kKeys, false, 0, 2, nullptr},
         }) {
        SCOPED_TRACE(c.name);
        HeaderInputs in = playing();
        in.keymap = c.keys;
        in.hint_step = c.hint;
        in.tracker_in_use = c.tracker;
        in.tracked_quest_id = c.quest;
        in.tracked_status = c.status;
        const DrawRecord r = draw_header(h, ArenaId::GraveyardHub, in);
        if (c.shown == nullptr) {
            // Asks for no text at all, so a different banner appearing in place of the expected
            // one fails too.
            EXPECT_TRUE(r.texts.empty()) << r.all_texts();
            continue;
        }
        // Exactly one text proves that the hint 2 row, which also tracks quest 2, does not draw
        // the quest header as well.
        ASSERT_EQ(r.texts.size(), 1u) << r.all_texts();
        EXPECT_EQ(r.texts[0].text, c.shown);
        // Step 5 counts as true here too, but its row expects nothing and has left the loop
        // already.
        const bool hint = c.hint != 0;
        const test::DrawnShape* box = r.shape(hint ? Rgba{12, 15, 20, 228} : Rgba{14, 17, 22, 212});
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->min.y, hint ? 52.0f : 84.0f);
        EXPECT_FLOAT_EQ(box->max.y, hint ? 80.0f : 110.0f);
        EXPECT_NE(r.shape(hint ? Rgba{84, 235, 160, 235} : Rgba{198, 156, 62, 220}), nullptr);
    }
}

TEST(HudHeader, NaumachiaScoreboard) {
    // The edge itself counts as inside, while half a pixel-free unit further, at 116.5, is out.
    // The next two calls show that a team or a non-zero last argument brings the scoreboard up
    // outside the ellipse.
    EXPECT_TRUE(naumachia_shown(116.0f, 24.0f, 0, 0)) << "on the ellipse's edge";
    EXPECT_FALSE(naumachia_shown(116.5f, 24.0f, 0, 0));
    EXPECT_TRUE(naumachia_shown(116.5f, 24.0f, kTeamBlue, 0));
    EXPECT_TRUE(naumachia_shown(500.0f, 24.0f, 0, 1));
    struct Case {
        uint8_t phase, team;
        const char* text;
        Rgba border;
    };
    HudHarness h;
    // The inputs stay at x 500, so team or phase alone makes each row appear. Phase 9 has no
    // wording of its own and falls back to that of phase 0; team 0 drops the "YOU:" part.
    for (const Case& c : std::initializer_list<Case>{
             {0, 1, "NAUMACHIA ARENA   RED 3  -  4 BLUE | YOU: RED", {228, 178, 64, 240}},
             {1, 2, "NAUMACHIA LIVE   RED 3  -  4 BLUE | YOU: BLUE", {228, 178, 64, 240}},
             {2, 1, "RED VICTORY!   RED 3  -  4 BLUE | YOU: RED", {225, 45, 57, 245}},
             {3, 0, "BLUE VICTORY!   RED 3  -  4 BLUE", {58, 152, 238, 245}},
             {9, 1, "NAUMACHIA ARENA   RED 3  -  4 BLUE | YOU: RED", {228, 178, 64, 240}},
         }) {
        HeaderInputs in = playing();
        in.match_phase = c.phase;
        in.naumachia_team = c.team;
        in.red_score = 3;
        in.blue_score = 4;
        const DrawRecord r = draw_header(h, ArenaId::GraveyardHub, in);
        const test::DrawnText* t = r.text(c.text);
        ASSERT_NE(t, nullptr) << r.all_texts();
        EXPECT_EQ(t->colour, (Rgba{246, 242, 230, 255}));
        const test::DrawnShape* border = r.shape(c.border);
        ASSERT_NE(border, nullptr) << c.text;
        // An outline's vertices lie to both sides of its path by half the line's thickness, hence
        // the tolerance of a pixel.
        EXPECT_NEAR(border->min.y, 20.0f, 1.0f);
        // Same inputs, other arena. This opens a new frame, which `r` survives because it holds
        // copies of the vertices.
        EXPECT_TRUE(draw_header(h, ArenaId::RaidSanctum, in).texts.empty()) << "only in the graveyard hub";
    }
}

TEST(HudWeaponTip, FadesWithTruncatedAlphasAndHides) {
    HudHarness h;
    struct Case {
        float seconds;
        bool touch, ranged;
        bool shown;
        uint8_t fill, border, text;
    };
    // The fade factor is seconds / 0.6, at most 1. At 0.59 it is 0.983: 215 becomes 211.4 and is
    // cut to 211, and 250 becomes 245.8 and is cut to 245, where rounding would give 246. Touch
    // input or a ranged weapon hides the tip whatever time is left.
    for (const Case& c : std::initializer_list<Case>{
             {2.0f, false, false, true, 215, 220, 250},
             {0.3f, false, false, true, 107, 110, 125},  // a = 0.5: 107.5 truncates to 107
             {0.59f, false, false, true, 211, 216, 245},
             {0.0f, false, false, false, 0, 0, 0},
             {2.0f, true, false, false, 0, 0, 0},
             {2.0f, false, true, false, 0, 0, 0},
         }) {
        SCOPED_TRACE(c.seconds);
        h.new_frame();
        draw_weapon_tip(begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0),
                        {c.touch, c.seconds, "Drew [E] Warbow", c.ranged});
        const DrawRecord r = h.background();
        if (!c.shown) {
            EXPECT_TRUE(r.texts.empty()) << r.all_texts();
            continue;
        }
        // Unlike hint 4 and the carried materials banner, the tip keeps its [E] as it was passed
        // in.
        const test::DrawnText* t = r.text("Drew [E] Warbow");
        ASSERT_NE(t, nullptr) << "drawn as stored: " << r.all_texts();
        EXPECT_EQ(t->colour, (Rgba{220, 227, 236, c.text}));
        const test::DrawnShape* fill = r.shape({12, 15, 20, c.fill});
        ASSERT_NE(fill, nullptr);
        // Placed from the bottom edge: 820 - 110 = 710 at the default height.
        EXPECT_FLOAT_EQ(fill->min.y, h.height() - 110.0f);
        EXPECT_NE(r.shape({74, 85, 101, c.border}), nullptr);
    }
}

TEST(HudCarriedMaterials, TextAndBanner) {
    const char* tail = "   -   [E] Turn in at Quartermaster / Keep / Storehouse for Gold, or [E] at Building to Construct/Repair";
    // The text builder leaves out materials with a count of zero and writes [E] as it stands;
    // putting in the bound key is left to draw_carried_materials.
    EXPECT_EQ(carried_materials_text(5, 0, 0), std::string("Carrying:  Timber x5") + tail);
    EXPECT_EQ(carried_materials_text(0, 2, 9), std::string("Carrying:  Cut Stone x2  Iron x9") + tail);
    EXPECT_EQ(carried_materials_text(65535, 255, 1), std::string("Carrying:  Timber x65535  Cut Stone x255  Iron x1") + tail);
    // Nothing carried gives an empty string, without the tail.
    EXPECT_EQ(carried_materials_text(0, 0, 0), "");
    HudHarness h;
    h.new_frame();
    draw_carried_materials(begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0), 5, 0,
                           0, kKeys);
    const DrawRecord r = h.background();
    ASSERT_EQ(r.texts.size(), 1u) << r.all_texts();
    // rfind with position 0 can match just at the start, so this is a prefix test. Both [E] marks
    // have to become [G], the default Interact key; the line after checks the second.
    EXPECT_EQ(r.texts[0].text.rfind("Carrying:  Timber x5   -   [G] Turn in", 0), 0u) << r.texts[0].text;
    EXPECT_NE(r.texts[0].text.find("or [G] at Building"), std::string::npos);
    EXPECT_EQ(r.texts[0].colour, (Rgba{252, 242, 204, 255}));
    const test::DrawnShape* fill = r.shape({14, 18, 22, 228});
    ASSERT_NE(fill, nullptr);
    // 820 - 176 = 644 at the default height.
    EXPECT_FLOAT_EQ(fill->min.y, h.height() - 176.0f);
}

}  // namespace
}  // namespace tw::hud

namespace tw::hud {
namespace {

// F5's banner: its two texts, its box 14 px round the text from y 54, and the
// last sliver of time shown once more before it stops.
TEST(HudFootworkBanner, TextBoxAndCountdown) {
    test::HudHarness h;
    for (const bool on : {true, false}) {
        h.new_frame();
        const HudFrame f = begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
        // Passed by reference: the banner counts its own time down, here 2.6 - 0.016 = 2.584.
        float left = 2.6f;
        draw_footwork_banner(f, left, 0.016f, on);
        EXPECT_FLOAT_EQ(left, 2.584f);
        // This banner goes to the foreground list, whereas the header banners are read from the
        // background.
        const test::DrawRecord r = h.foreground();
        const std::string want = on ? "BIOMECHANICAL + CMU MOCAP MOTION (#185): ON  [F5 to A/B toggle]"
                                    : "BIOMECHANICAL + CMU MOCAP MOTION (#185): OFF (Legacy Sine Walk)  [F5 to A/B toggle]";
        const test::DrawnText* t = r.text(want);
        ASSERT_NE(t, nullptr) << r.all_texts();
        EXPECT_EQ(t->colour, (test::Rgba{242, 242, 245, 255}));
        const test::DrawnShape* box = r.shape(test::Rgba{10, 10, 14, 238});
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(box->min.y, 54.0f, 0.5f);
        EXPECT_NEAR(box->max.y - box->min.y, ImGui::CalcTextSize(want.c_str()).y + 12.0f, 0.5f);
        EXPECT_NEAR(t->pos.x - box->min.x, 14.0f, 1.0f);
        // The two edges add up to twice the centre, which equals the display width when the box is
        // centred.
        EXPECT_NEAR(box->min.x + box->max.x, h.width(), 1.0f) << "centred";
        EXPECT_NE(r.shape(test::Rgba{225, 45, 57, 230}), nullptr) << "the outline";
    }
    // Less than one step of 0.016 is left, so the subtraction would end at -0.006 and has to stop
    // at 0. The banner still shows, as the time on entry decides.
    float left = 0.01f;
    h.new_frame();
    draw_footwork_banner(begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0), left,
                         0.016f, true);
    EXPECT_EQ(left, 0.0f) << "clamped at 0";
    EXPECT_NE(h.foreground().text_containing("MOCAP"), nullptr) << "shown once more";
    // The same `left`, now 0, goes in again; a new frame clears the list, so any text found would
    // come from this call.
    h.new_frame();
    draw_footwork_banner(begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0), left,
                         0.016f, true);
    EXPECT_EQ(h.foreground().text_containing("MOCAP"), nullptr) << "then stops";
}

}  // namespace
}  // namespace tw::hud
