// The corner read-outs through the headless harness: the feed's three lines
// and fading, the status line, the Controls and Quests tabs with their keys
// and lit borders, and the pinned quest tracker's cards and limits.
#include <gtest/gtest.h>

#include <initializer_list>

#include "client/hud/corner_readouts.h"
#include "client/hud/support/hud_harness.h"

namespace tw::hud {
namespace {

using test::DrawRecord;
using test::HudHarness;
using test::Rgba;

// Draws the event feed, status line, corner tabs and quest tracker without a window and reads back
// the texts, colours and boxes they left on the background list. Each drawing test follows the
// same order: start a harness frame, draw with a HudFrame built from the harness's size, then read
// the record. The pieces take their top edge as an argument, and the feed, status line and tabs
// return the height where the next one can start, so the tests check both ends of that chain. Feed
// ageing, the status text and the feed's wrap width are also checked directly, with no drawing.
HudFrame frame_of(const HudHarness& h) {
    return begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0);
}

// New entries go in at the front and the count is cut at the back, so "one" is gone before any
// time has passed.
TEST(HudEventFeed, KeepsTheThreeNewestAndAgesFromTheBack) {
    std::deque<FeedEntry> feed;
    const ImVec4 white{1, 1, 1, 1};
    for (const char* t : {"one", "two", "three", "four"}) push_feed_entry(feed, t, white);
    ASSERT_EQ(feed.size(), 3u);
    EXPECT_EQ(feed.front().text, "four");
    EXPECT_EQ(feed.back().text, "two");
    // A line starts with 4 s, so these three have 1 s left. The next push still drops "two", since
    // the limit of three applies whatever life remains.
    age_feed_entries(feed, 3.0f);
    push_feed_entry(feed, "five", white);  // pushes "two" out at once
    EXPECT_EQ(feed.back().text, "three");
    age_feed_entries(feed, 1.0f);  // the older lines reach 0 and go; "five" has 3 s left
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_FLOAT_EQ(feed.front().life, 3.0f);
}

TEST(HudEventFeed, NewestOnTopFadingAndClampedColours) {
    HudHarness h;
    std::deque<FeedEntry> feed;
    push_feed_entry(feed, "Oldest line", ImVec4(0.2f, 0.4f, 0.6f, 1.0f));
    push_feed_entry(feed, "Fading line", ImVec4(1.5f, -0.3f, 0.5f, 1.0f));
    push_feed_entry(feed, "Newest line", ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    feed[1].life = 0.55f;  // half of the 1.1 s fade
    // Above the 1.1 s fade, so this line keeps full opacity and its colour can be checked without
    // rounding from the fade.
    feed[2].life = 2.0f;
    h.new_frame();
    // The result is the height just below the last line, checked further down as the top plus
    // three line steps.
    const float end = draw_event_feed(frame_of(h), feed, kFeedTopWithoutQa);
    const DrawRecord r = h.background();
    const test::DrawnText* newest = r.last_text("Newest line");  // the shadow comes first
    const test::DrawnText* fading = r.last_text("Fading line");
    const test::DrawnText* oldest = r.last_text("Oldest line");
    // The pointers are null when a text was not drawn; this must pass before they are read.
    ASSERT_TRUE(newest && fading && oldest) << r.all_texts();
    EXPECT_EQ(newest->pos.x, 18.0f);
    EXPECT_EQ(newest->pos.y, 16.0f);
    EXPECT_LT(newest->pos.y, fading->pos.y);
    EXPECT_LT(fading->pos.y, oldest->pos.y);
    // One step is the text's own height plus 4 px, taken from the font at run time so the test
    // does not depend on its size.
    const float line = ImGui::CalcTextSize("Newest line").y + 4.0f;
    EXPECT_FLOAT_EQ(end, 16.0f + 3.0f * line);
    // Half opacity truncates 127.5 to 127; the shadow is 105; components clamp, never wrap.
    EXPECT_EQ(fading->colour, (Rgba{255, 0, 127, 127}));
    // 0.2, 0.4 and 0.6 of 255 give 51, 102 and 153.
    EXPECT_EQ(oldest->colour, (Rgba{51, 102, 153, 255}));
    int shadows = 0;
    for (const test::DrawnText& t : r.texts)
        if (t.text == "Fading line" && t.colour == Rgba{0, 0, 0, 105}) {
            ++shadows;
            // The shadow is the same text drawn 1 px right and 1 px down, so it is told from the
            // line itself by its black colour.
            EXPECT_EQ(t.pos.x, 19.0f);
            EXPECT_EQ(t.pos.y, fading->pos.y + 1.0f);
        }
    EXPECT_EQ(shadows, 1);
}

TEST(HudStatusLine, TextAndBox) {
    struct Case {
        StatusInputs in;
        const char* text;
    };
    // The inputs are arena, frame time in ms, ping and crew. The rate is 1000 / frame time, so 25
    // ms gives 40; the tiny 0.05 ms shows 60 instead of 20000. Crew appears from 2 upwards, and an
    // arena value outside the enum falls back to the Graveyard Isle name.
    for (const Case& c : std::initializer_list<Case>{
             {{ArenaId::GraveyardHub, 16.6667f, 42, 0}, "Graveyard Isle   |   60 FPS   |   42 ms"},
             {{ArenaId::RaidSanctum, 0.05f, 0, 0}, "Raid Sanctum   |   60 FPS   |   0 ms"},
             {{ArenaId::DungeonFire, 25.0f, 7, 1}, "Crypt Stratum   |   40 FPS   |   7 ms"},
             {{ArenaId::WhaleBelly, 10.0f, 7, 3}, "Leviathan Belly   |   100 FPS   |   7 ms   |   Crew 3/4"},
             {{ArenaId::IslandRuins, 10.0f, 7, 2}, "Graveyard Isle   |   100 FPS   |   7 ms   |   Crew 2/4"},
             {{ArenaId::EmptyCryptCell, 10.0f, 1, 0}, "Crypt Cell   |   100 FPS   |   1 ms"},
             {{ArenaId::PersonalCrypt, 10.0f, 1, 0}, "Personal Crypt   |   100 FPS   |   1 ms"},
             {{ArenaId::OpenOcean, 10.0f, 1, 0}, "Archipelago Sea   |   100 FPS   |   1 ms"},
             {{ArenaId::BiomeIsland, 10.0f, 1, 0}, "Outer Isle   |   100 FPS   |   1 ms"},
             {{ArenaId::GuildFortress, 10.0f, 1, 0}, "Guild Fortress   |   100 FPS   |   1 ms"},
             {{ArenaId::PersonalIsland, 10.0f, 1, 0}, "Deed Island   |   100 FPS   |   1 ms"},
             {{static_cast<ArenaId>(99), 10.0f, 1, 0}, "Graveyard Isle   |   100 FPS   |   1 ms"},
         }) {
        EXPECT_EQ(status_line_text(c.in), c.text);
    }
    HudHarness h;
    h.new_frame();
    const StatusInputs in{ArenaId::GraveyardHub, 16.6667f, 42, 0};
    // The box starts 6 px below the given top, at 206, and the next piece may start 28 px below
    // it, at 228.
    EXPECT_FLOAT_EQ(draw_status_line(frame_of(h), in, 200.0f), 228.0f);
    const DrawRecord r = h.background();
    const test::DrawnShape* box = r.shape({12, 15, 20, 205});
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->max.x, h.width() - 16.0f);
    EXPECT_FLOAT_EQ(box->min.y, 206.0f);
    const test::DrawnText* t = r.text(status_line_text(in));
    ASSERT_NE(t, nullptr) << r.all_texts();
    EXPECT_EQ(t->colour, (Rgba{180, 190, 204, 235}));
    // The box is pinned at its right edge and its left edge depends on the text's width, so the
    // text is measured from the box with 1 px of slack.
    EXPECT_NEAR(t->pos.x, box->min.x + 9.0f, 1.0f);
}

TEST(HudCornerTabs, KeysFromTheKeymapAndLitBorders) {
    HudHarness h;
    const Rgba idle{74, 85, 101, 150}, controls_lit{84, 235, 160, 225}, quests_lit{252, 206, 68, 235};
    struct Case {
        const char* name;
        CornerTabInputs in;
        Rgba controls_border, quests_border;
    };
    // The default map supplies F1 and L; the second map changes one action only.
    input::Keymap k;
    input::Keymap rebound;
    rebound.bindings[static_cast<size_t>(input::GameActionId::CombatManual)] = {input::key_chord(input::kKeyCodeK), {}};
    // Controls lights for the open manual, or for the open tome on tab 0. The tab number alone
    // lights nothing, as "closed" has tab 0 too, and it does not matter while the manual is open,
    // as the second case has tab 3.
    for (const Case& c : std::initializer_list<Case>{
             {"closed", {&k, false, false, 0, false}, idle, idle},
             {"manual open", {&k, true, false, 3, false}, controls_lit, idle},
             {"tome on the controls tab", {&k, false, true, 0, false}, controls_lit, idle},
             {"tome on another tab", {&k, false, true, 2, false}, idle, idle},
             {"quest log open", {&k, false, false, 0, true}, idle, quests_lit},
         }) {
        SCOPED_TRACE(c.name);
        h.new_frame();
        EXPECT_FLOAT_EQ(draw_corner_tabs(frame_of(h), c.in, 100.0f), 123.0f);
        const DrawRecord r = h.background();
        const test::DrawnText* controls = r.text("[F1] Controls");
        const test::DrawnText* quests = r.text("[L] Quests");
        ASSERT_TRUE(controls && quests) << r.all_texts();
        EXPECT_EQ(controls->colour, (Rgba{168, 184, 204, 225}));
        EXPECT_EQ(quests->colour, (Rgba{236, 220, 168, 230}));
        EXPECT_LT(quests->pos.x, controls->pos.x);
        // The checks below rely on the draw order: Controls' box and border are shapes 0 and 1,
        // Quests' are 2 and 3. Drawing another shape before or between them shifts these indices.
        ASSERT_GE(r.shapes.size(), 4u);
        EXPECT_EQ(r.shapes[1].colour, c.controls_border);
        EXPECT_EQ(r.shapes[3].colour, c.quests_border);
        // Controls' right edge at W - 16, Quests' 6 px left of Controls' box.
        EXPECT_FLOAT_EQ(r.shapes[0].max.x, h.width() - 16.0f);
        EXPECT_FLOAT_EQ(r.shapes[2].max.x, r.shapes[0].min.x - 6.0f);
        EXPECT_FLOAT_EQ(r.shapes[0].min.y, 104.0f);
    }
    h.new_frame();
    // The label takes its key from the map passed in, so the rebound action shows K in place of
    // F1.
    draw_corner_tabs(frame_of(h), {&rebound, false, false, 0, false}, 100.0f);
    EXPECT_NE(h.background().text("[K] Controls"), nullptr) << h.background().all_texts();
}

// Pins and goals are separate lists matched by id, so a test can pin a quest that has no goal, or
// give a goal for one that is not pinned.
QuestSyncMsg sync_with(std::initializer_list<uint32_t> pinned, std::initializer_list<QuestGoalNet> goals) {
    QuestSyncMsg s;
    s.pinned = pinned;
    s.goals = goals;
    return s;
}

// Fields not set here keep the message's own defaults. The tests use status 2 for a goal that is
// still active.
QuestGoalNet goal(uint32_t id, uint8_t status, uint8_t step = 0) {
    QuestGoalNet g;
    g.id = id;
    g.status = status;
    g.step = step;
    return g;
}

// A card is recognised by its background fill. If the tracker's fill colour changes, this count
// drops to 0 and the direct lookups of the same colour below need the new value too.
size_t cards(const DrawRecord& r) {
    size_t n = 0;
    for (const test::DrawnShape& s : r.shapes)
        if (s.colour == Rgba{10, 12, 17, 198}) ++n;
    return n;
}

TEST(HudQuestTracker, CardsTitlesAndReadyToTurnIn) {
    HudHarness h;
    const input::Keymap k;
    h.new_frame();
    // Quest 2 is pinned first and therefore takes the top card, although its id is the higher one.
    draw_quest_tracker(frame_of(h), true, sync_with({2, 1}, {goal(2, kGoalStatusReadyToTurnIn), goal(1, 2)}), k, 100);
    const DrawRecord r = h.background();
    EXPECT_EQ(cards(r), 2u);
    const test::DrawnText* ready = r.text("[?] Harbor Customs & Timber Tally");
    ASSERT_NE(ready, nullptr) << r.all_texts();
    EXPECT_EQ(ready->colour, (Rgba{255, 218, 92, 255}));
    const float width = 276.0f;  // 0.22 x 1360 = 299 capped
    // The card's left edge is 1360 - 276 - 16 = 1068 and its text starts 9 px inside, at 1077.
    EXPECT_FLOAT_EQ(ready->pos.x, h.width() - width - 16.0f + 9.0f);
    // The card starts 10 px below the given top of 100, and the title 5 px below that.
    EXPECT_FLOAT_EQ(ready->pos.y, 115.0f);
    const test::DrawnText* objective = r.text_containing("Return to Harbor Master Vance");
    ASSERT_NE(objective, nullptr) << r.all_texts();
    EXPECT_NE(r.all_texts().find("[G]"), std::string::npos) << "the interact token through the key map";
    EXPECT_EQ(objective->colour, (Rgba{180, 248, 206, 240}));
    EXPECT_NE(r.shape({252, 206, 68, 225}), nullptr) << "the ready card's border";
    // A quest in progress is marked [!] and drawn near white; one ready to turn in is marked [?]
    // and drawn in gold.
    const test::DrawnText* active = r.text_containing("[!] ");
    ASSERT_NE(active, nullptr) << r.all_texts();
    EXPECT_EQ(active->colour, (Rgba{242, 242, 245, 248}));
}

TEST(HudQuestTracker, GatesSkipsAndLimits) {
    const input::Keymap k;
    const QuestSyncMsg six = sync_with({1, 2, 3, 4, 5, 6}, {goal(1, 2), goal(2, 2), goal(3, 2), goal(4, 2), goal(5, 2),
                                                            goal(6, 2)});
    // Quest 1 stays pinned but loses its goal, which shows whether a skipped pin still counts
    // towards the limit of five.
    QuestSyncMsg first_missing = six;
    first_missing.goals.erase(first_missing.goals.begin());
    struct Case {
        const char* name;
        float height;
        bool received;
        QuestSyncMsg sync;
        size_t cards;
    };
    // The limit covers the first five pins, not five drawn cards: with quest 1 skipped, quest 6
    // does not move up and four cards remain. Quest 99 has a goal and is skipped all the same. At
    // 2000 px the bottom limit is 1856, far enough down that only the count limit cuts the list.
    for (const Case& c : std::initializer_list<Case>{
             {"six pinned show five", 2000, true, six, 5},
             {"first without a goal: ids 2-5", 2000, true, first_missing, 4},
             {"unknown quest skipped", 2000, true, sync_with({99, 2}, {goal(99, 2), goal(2, 2)}), 1},
             {"no sync yet", 2000, false, six, 0},
             {"nothing pinned", 2000, true, sync_with({}, {goal(1, 2)}), 0},
             {"display not above 360", 360, true, six, 0},
             {"first card would cross the limit", 600, true, six, 0},
         }) {
        SCOPED_TRACE(c.name);
        // The display height is given when the harness is built, so each case needs its own.
        HudHarness h(1360, c.height);
        h.new_frame();
        // On a 600 px display the limit is 456: a card from 420 does not fit.
        draw_quest_tracker(frame_of(h), c.received, c.sync, k, c.height == 600 ? 410.0f : 100.0f);
        EXPECT_EQ(cards(h.background()), c.cards);
    }
    // A skipped id leaves no gap: the second card starts where the first would have.
    HudHarness h;
    h.new_frame();
    draw_quest_tracker(frame_of(h), true, sync_with({7, 2}, {goal(2, 2)}), k, 100);
    const DrawRecord r = h.background();
    ASSERT_EQ(cards(r), 1u);
    // The count above ensures that a shape of this colour exists, so the pointer can be used. The
    // top is 100 + 10, as for a first card.
    EXPECT_FLOAT_EQ(r.shape({10, 12, 17, 198})->min.y, 110.0f);
    // Cards stop at the first that would cross H - 144.
    HudHarness low(1360, 600);
    low.new_frame();
    // The first card starts at 310, leaving 146 px before the limit of 456: room for at least one
    // card.
    draw_quest_tracker(frame_of(low), true, six, k, 300.0f);
    const DrawRecord lr = low.background();
    // Without this the loop below would pass when nothing is drawn.
    EXPECT_GE(cards(lr), 1u);
    for (const test::DrawnShape& s : lr.shapes)
        if (s.colour == Rgba{10, 12, 17, 198}) {
            EXPECT_LE(s.max.y, 456.0f);
        }
}

// A banner the last frame drew to the right of the feed, within its zone
// below the feed's top, pulls the wrap short of it, never below the floor;
// a box that only touches the zone's edges, or lies left of the feed or past
// its wrap, leaves the width alone.
TEST(HudEventFeed, WrapStopsShortOfABannerInItsZoneOnly) {
    const float top = kFeedTopWithoutQa;
    const float full = feed_wrap_width(1000.0f);  // 36 % of 1000
    ASSERT_FLOAT_EQ(full, 360.0f);
    // Must agree with the x at which the feed draws its lines, which the fading test above expects
    // to be 18.
    constexpr float kFeedLeft = 18.0f;  // where the feed's lines start
    struct Case {
        const char* name;
        HudBox banner;
        float wrap;
    };
    // The feed spans x 18 to 378 here. The first case cuts the width so that the gap stays free
    // before the banner at 200. In the second, at most 100 - 18 = 82 px would be left, so the
    // floor applies. The other four put an edge exactly on a boundary, where the comparisons must
    // be strict and the full 360 px remain.
    for (const Case& c : std::initializer_list<Case>{
             {"banner in the zone", {200.0f, top + 4.0f, 500.0f, top + 40.0f}, 200.0f - kFeedBannerGap_px - kFeedLeft},
             {"banner close to the feed: the floor", {100.0f, top + 4.0f, 500.0f, top + 40.0f}, kFeedWrapFloor_px},
             {"bottom edge on the feed's top", {200.0f, top - 30.0f, 500.0f, top}, full},
             {"top edge on the zone's bottom", {200.0f, top + kFeedBannerZone_px, 500.0f, top + 260.0f}, full},
             {"starting where the feed starts", {kFeedLeft, top + 4.0f, 500.0f, top + 40.0f}, full},
             {"starting where the feed wraps", {kFeedLeft + full, top + 4.0f, 900.0f, top + 40.0f}, full},
         }) {
        SCOPED_TRACE(c.name);
        HudPanelBoxes panels;
        // The box goes into the previous frame's list, so the feed gives way to where a banner was
        // last drawn, not to one drawn later in the same frame.
        panels.previous.push_back(c.banner);
        EXPECT_FLOAT_EQ(feed_wrap_width(1000.0f, &panels, top), c.wrap);
    }
    // A null panel list means there is nothing to avoid.
    EXPECT_FLOAT_EQ(feed_wrap_width(1000.0f, nullptr, top), full);
}

}  // namespace
}  // namespace tw::hud
