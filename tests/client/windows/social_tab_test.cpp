// The tome's social tab: the roster's weapon, name and trade-range rules as
// tables, and through the harness the crew row (leave forgets the codes at
// once and goes out before the welcome; hire and dismiss wait for it) and the
// roster's rows (own row, bots, the trade range and its tooltip, mute,
// ignore, report, whisper).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/windows/social_tab.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw::social {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// Makes a snapshot entry with both of its ids. They are different things: the own row is entity
// 100 and player 10 in the tests below, while trade, mute and report are checked against the
// player id.
CombatantState warrior(uint64_t entity, uint64_t player, const char* name, Vec3 pos = {}) {
    CombatantState c;
    c.entity_id = entity;
    c.player_id = player;
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.pos = pos;
    return c;
}

// Without the custom flag the weapon follows from the class and main_weapon is ignored, which is
// why it holds 9 in each row. Class 3 gives weapon 6 and class 4 gives 5, so the class number
// cannot stand in for the weapon; class 7 gives 1. With the flag set, the 9 itself comes back.
TEST(SocialTabRules, RosterWeaponByClassAndCustomLoadout) {
    struct Case { uint8_t loadout; uint8_t custom; uint8_t weapon; uint8_t want; };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, 9, 0}, {1, 0, 9, 1}, {2, 0, 9, 2}, {3, 0, 9, 6}, {4, 0, 9, 5}, {7, 0, 9, 1}, {2, 1, 9, 9}}) {
        CombatantState s;
        s.loadout = c.loadout;
        cf::custom_loadout(s) = c.custom;
        s.main_weapon = c.weapon;
        EXPECT_EQ(roster_weapon(s), c.want) << int(c.loadout) << "/" << int(c.custom);
    }
}

TEST(SocialTabRules, NamesRangeAndCompanionMessages) {
    CombatantState c = warrior(1, 2, "");
    // An empty name still needs something to show in the roster. A guild tag goes in front in
    // angle brackets.
    EXPECT_EQ(roster_name(c), "Skeleton");
    std::snprintf(c.name, sizeof c.name, "Ann");
    EXPECT_EQ(roster_name(c), "Ann");
    std::snprintf(c.guild_tag, sizeof c.guild_tag, "BON");
    EXPECT_EQ(roster_name(c), "<BON> Ann");

    struct Range { Vec3 other; bool ok; };
    // The limit of 4 m is inclusive and measured in all three axes. (2, 2, 2) is 3.46 m away and
    // passes; (2.4, 2.4, 2.4) is 4.16 m away and fails, though it would pass at 3.39 m if height
    // were left out. Any comparison with a NaN is false, so the range test has to ask whether the
    // distance is within the limit, not whether it is beyond it.
    for (const Range& r : std::initializer_list<Range>{{{4.0f, 0, 0}, true},
                                                       {{0, 0, 4.01f}, false},
                                                       {{2.0f, 2.0f, 2.0f}, true},
                                                       {{2.4f, 2.4f, 2.4f}, false},
                                                       // A place that is not a number (a broken snapshot) is never near.
                                                       {{NAN, 0, 0}, false},
                                                       {{0, INFINITY, 0}, false}})
        EXPECT_EQ(within_trade_range({}, r.other), r.ok) << r.other.x << "," << r.other.z;

    const HireMercenaryMsg hire = hire_message(3);
    EXPECT_EQ(hire.merc_class, MercenaryClass::Companion);
    EXPECT_EQ(hire.loadout, 3);
    EXPECT_EQ(hire.request, kMercRequestHire);
    EXPECT_TRUE(hire.name.empty());
    // Dismissing uses the same message type as hiring; the request field alone tells the two
    // apart, and the loadout stays 0.
    const HireMercenaryMsg dismiss = dismiss_all_message();
    EXPECT_EQ(dismiss.merc_class, MercenaryClass::Companion);
    EXPECT_EQ(dismiss.loadout, 0);
    EXPECT_EQ(dismiss.request, kMercRequestDismissAll);
}

// Owns everything the tab reads and changes, so that a test can look at it after a click. The tab
// keeps none of it: codes, mutes, ignores and the report target are changed through the pointers
// in st, while actions for the caller come back in req.
struct TabRun {
    HudHarness h;
    input::Keymap keys;
    std::vector<CombatantState> roster;
    bool has_snapshot = true;
    SocialTabView v;
    char code[kCrewCodeInputBytes] = {};
    std::string crew;
    int role = 0;
    std::vector<uint64_t> muted;
    std::set<std::string> ignored;
    uint64_t target_id = 0;
    std::string target_name;
    bool report_open = false;
    // These pointers lead into this very object. A copied TabRun would go on changing the one it
    // was copied from, so the tests build it in place and never pass it by value.
    SocialTabState st{code, &crew, &role, &muted, &ignored, &target_id, &target_name, &report_open};
    SocialTabRequests req;

    TabRun() {
        v.welcomed = true;
        v.player_id = 10;
        v.entity_id = 100;
        v.keymap = &keys;
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        // Set anew for each frame, so that a test can take the snapshot away or give it back by
        // changing has_snapshot alone.
        v.combatants = has_snapshot ? &roster : nullptr;
        // Position and size apply to the next window begun and must come before Begin. The window
        // fills the whole display to give the rows room to be drawn and clicked.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(h.width(), h.height()));
        ImGui::Begin("tome", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        // Emptied before each draw, so req holds the requests of the last frame only; click
        // depends on this.
        req = SocialTabRequests{};
        draw_social_tab(v, st, req);
        ImGui::End();
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // The n-th text equal to label (0 first), or null.
    static const hud::test::DrawnText* nth(const DrawRecord& d, const char* label, int n) {
        // The count goes down only on a match, because && skips the decrement otherwise: with n =
        // 1 the first Trade is passed over and the second returned. The pointer leads into the
        // record, which must outlive it.
        for (const hud::test::DrawnText& t : d.texts)
            if (t.text == label && n-- == 0) return &t;
        return nullptr;
    }
    // Clicks the n-th button with this label and returns what the tab asked for. It draws a frame
    // of its own first, so the place is right for the current state. Requests made through st,
    // such as a mute, are not in the result and are read from the fields.
    SocialTabRequests click(const char* label, int n = 0) {
        const DrawRecord d = frame();
        const hud::test::DrawnText* t = nth(d, label, n);
        EXPECT_NE(t, nullptr) << label << "\n" << d.all_texts();
        // A function that returns a value cannot use ASSERT, so a missing label is reported and
        // the click goes off screen, where it hits nothing.
        const ImVec2 at = t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 4, t->pos.y + 6);
        frame(at);
        frame(at, true);
        // The release frame overwrites req, so the press frame's requests are kept here. A Dear
        // ImGui button normally fires on release; if the press asked for nothing, the release
        // frame's answer is returned instead.
        SocialTabRequests got = req;
        frame(at);
        if (!got.crew_action && !got.hire && !got.trade_invite && !got.whisper && !got.open_quest_log) got = req;
        return got;
    }
};

TEST(SocialTabDraw, CrewRowLeaveClearsAtOnceAndHireWaitsForTheWelcome) {
    TabRun r;
    DrawRecord d = r.frame();
    EXPECT_EQ(d.text("Leave Crew"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("Code:"), nullptr);
    // The label contains the key bound to the quest log, so it is built from the keymap and not
    // written out.
    const std::string quest_log = r.keys.bracketed_glyph(input::GameActionId::OpenQuestLog) + " Quest Log";
    EXPECT_NE(d.text(quest_log), nullptr) << d.all_texts();

    // Writes straight into the buffer behind the input field, in place of typing.
    std::snprintf(r.code, sizeof r.code, "QX7PLM");
    SocialTabRequests q = r.click("Join Crew");
    EXPECT_TRUE(q.crew_action);
    EXPECT_EQ(q.crew_kind, CrewActionKind::JoinByCode);
    EXPECT_EQ(q.crew_code, "QX7PLM");
    q = r.click("Hire Companion");
    ASSERT_TRUE(q.hire);
    EXPECT_EQ(q.hire_msg.request, kMercRequestHire);
    q = r.click("Dismiss");
    // Dismiss comes back through the hire flag as well; only the request inside the message
    // differs.
    ASSERT_TRUE(q.hire);
    EXPECT_EQ(q.hire_msg.request, kMercRequestDismissAll);

    r.v.welcomed = false;
    // The buttons are still drawn before the welcome, so each click finds its label and what is
    // checked is that nothing is asked for.
    for (const char* label : {"Join Crew", "Create Invite", "Hire Companion", "Dismiss", quest_log.c_str()}) {
        q = r.click(label);
        EXPECT_FALSE(q.crew_action || q.hire || q.open_quest_log) << label << ": nothing before the welcome";
    }
    r.crew = "QX7PLM";
    d = r.frame();
    EXPECT_NE(d.text("Code: QX7PLM"), nullptr) << d.all_texts();
    q = r.click("Leave Crew");
    EXPECT_TRUE(q.crew_action) << "leaving is sent before the welcome";
    EXPECT_EQ(q.crew_kind, CrewActionKind::Leave);
    // The code buffer still held QX7PLM from the join above, so both the crew and the typed code
    // are seen to be cleared by the one click.
    EXPECT_TRUE(r.crew.empty());
    EXPECT_EQ(r.code[0], '\0');
}

TEST(SocialTabDraw, RosterRowsAndTheirActions) {
    TabRun r;
    r.has_snapshot = false;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text("No active region snapshot."), nullptr) << d.all_texts();
    r.has_snapshot = true;

    CombatantState me = warrior(100, 10, "Me");
    CombatantState bot = warrior(101, 0, "Rattler", {1, 0, 0});
    cf::status_flags(bot) |= cf::kStatusBot;
    // Exactly on the limit of 4 m, with Bob just beyond it. Both are measured from the view's own
    // position, which the test leaves at its default.
    CombatantState near = warrior(102, 20, "Ann", {4.0f, 0, 0});
    near.loadout = 7;
    cf::kills(near) = 12;
    cf::deaths(near) = 3;
    cf::ping_ms(near) = 48;
    CombatantState far = warrior(103, 30, "Bob", {0, 0, 4.01f});
    r.roster = {me, bot, near, far};
    d = r.frame();
    EXPECT_NE(d.text("(You)"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("BOT"), nullptr);
    const hud::test::DrawnText* figures = d.text_containing("48 ms");
    ASSERT_NE(figures, nullptr) << d.all_texts();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the kills.
    EXPECT_EQ(figures->text.rfind("12 ", 0), 0u) << "kills, then deaths, then the ping: " << figures->text;
    EXPECT_NE(figures->text.find(" 3 "), std::string::npos) << figures->text;
    EXPECT_NE(d.text(weapon_row(1).name), nullptr) << "class 7 shows weapon 1";
    // Four rows but two Trade buttons. Index 0 therefore means Ann and index 1 Bob in the clicks
    // that follow, as the own row and the bot are passed over.
    int trades = 0;
    for (const auto& t : d.texts) trades += t.text == "Trade";
    EXPECT_EQ(trades, 2) << "no buttons on the own row or a bot's";
    EXPECT_LT(TabRun::nth(d, "Trade", 1)->colour.a, TabRun::nth(d, "Trade", 0)->colour.a) << "out of range: disabled";

    // Exactly 4 m: tradeable; 4.01 m: disabled, with the tooltip on hover.
    SocialTabRequests q = r.click("Trade", 0);
    EXPECT_TRUE(q.trade_invite);
    EXPECT_EQ(q.trade_partner, 20u);
    EXPECT_TRUE(q.close_tome);
    q = r.click("Trade", 1);
    EXPECT_FALSE(q.trade_invite);
    d = r.frame();
    const hud::test::DrawnText* far_trade = TabRun::nth(d, "Trade", 1);
    ASSERT_NE(far_trade, nullptr);
    // The first frame brings the mouse over the button; the tooltip is read from the second.
    r.frame(ImVec2(far_trade->pos.x + 4, far_trade->pos.y + 6));
    d = r.frame(ImVec2(far_trade->pos.x + 4, far_trade->pos.y + 6));
    EXPECT_NE(d.text("Move within 4.0 m of Bob to trade."), nullptr) << d.all_texts();
    r.v.trade_active = true;
    q = r.click("Trade", 0);
    EXPECT_FALSE(q.trade_invite) << "a trade is already active";
    r.v.trade_active = false;

    q = r.click("Whisper", 0);
    EXPECT_TRUE(q.whisper);
    EXPECT_EQ(q.whisper_text, "/w Ann ");
    EXPECT_TRUE(q.close_tome);

    // Mutes are kept by player id but ignores by name, as the two checks on the lists show. The
    // button's label changes with the state, and since labels are compared whole, Unmute is never
    // taken for Mute.
    r.click("Mute", 1);
    EXPECT_EQ(r.muted, std::vector<uint64_t>{30});
    d = r.frame();
    EXPECT_NE(d.text("Unmute"), nullptr);
    r.click("Unmute");
    EXPECT_TRUE(r.muted.empty());

    r.click("Ignore", 0);
    EXPECT_EQ(r.ignored.count("Ann"), 1u);
    r.click("Unignore");
    EXPECT_TRUE(r.ignored.empty());

    r.click("Report", 1);
    EXPECT_TRUE(r.report_open);
    EXPECT_EQ(r.target_id, 30u);
    EXPECT_EQ(r.target_name, "Bob");
}

// Aboard a ship the positions of the snapshot are deck positions: the range
// is measured in the world, both ends carried through their ships, as the
// server measures it. Ship 7 lies at (100, 0, 50) turned a quarter round.
TEST(SocialTabDraw, TradeRangeIsMeasuredInTheWorldAboardShips) {
    std::vector<ShipState> ships(1);
    ships[0].ship_id = 7;
    ships[0].pos = {100.0f, 0.0f, 50.0f};
    ships[0].yaw = 1.5707964f;
    CombatantState on_deck = warrior(1, 2, "Deck");
    on_deck.parent_ship_id = 7;
    on_deck.pos = {3.0f, 1.0f, 0.0f};
    const Vec3 w = roster_world_position(on_deck, &ships);
    // The expected place comes from the ship's own transform, so the test does not settle for
    // itself which way a positive yaw turns.
    const Vec3 want = ship_world_transform(ships[0]).transform_point(on_deck.pos);
    EXPECT_FLOAT_EQ(w.x, want.x);
    EXPECT_FLOAT_EQ(w.z, want.z);
    // Whichever way the quarter turn goes, the 3 m deck offset keeps the sum at about 3; it would
    // be 0 if the offset were lost.
    EXPECT_GT(std::abs(w.x - 100.0f) + std::abs(w.z - 50.0f), 2.9f) << "the deck offset is turned and kept";
    on_deck.parent_ship_id = 8;  // a ship the snapshot does not hold: taken as it stands
    EXPECT_FLOAT_EQ(roster_world_position(on_deck, &ships).x, 3.0f);
    EXPECT_FLOAT_EQ(roster_world_position(on_deck, nullptr).x, 3.0f);

    // The player stands on the quay 2 m from a crewmate's deck spot: in
    // range, although the crewmate's deck numbers lie 100 m away.
    TabRun r;
    CombatantState mate = warrior(102, 20, "Ann", {1.0f, 1.0f, 0.0f});
    mate.parent_ship_id = 7;
    const Vec3 mate_world = ship_world_transform(ships[0]).transform_point(mate.pos);
    r.v.ships = &ships;
    // The own place comes from the view, not from the own row: that row stands at the origin, more
    // than 100 m from the mate, and the trade is still allowed.
    r.v.own_position = {mate_world.x + 2.0f, mate_world.y, mate_world.z};
    r.roster = {warrior(100, 10, "Me"), mate};
    r.frame();
    SocialTabRequests q = r.click("Trade", 0);
    EXPECT_TRUE(q.trade_invite) << "2 m apart in the world";
    // And a warrior on the quay whose world numbers equal the deck numbers
    // is far away.
    r.v.own_position = mate.pos;
    q = r.click("Trade", 0);
    EXPECT_FALSE(q.trade_invite) << "the deck numbers are not a world position";
}

TEST(SocialTabDraw, ButtonSizes) {
    TabRun r;
    // Leave Crew is drawn only with a crew set. The single other player is enough to bring up the
    // roster's buttons.
    r.crew = "QX7PLM";
    r.roster = {warrior(100, 10, "Me"), warrior(102, 20, "Ann", {1.0f, 0, 0})};
    const std::string quest_log = r.keys.bracketed_glyph(input::GameActionId::OpenQuestLog) + " Quest Log";
    struct Size { std::string label; float w, h; };
    const std::vector<Size> sizes = {
        {"Join Crew", 118, 38}, {"Create Invite", 132, 38}, {"Leave Crew", 112, 38}, {"Hire Companion", 142, 38},
        {"Dismiss", 92, 38},    {quest_log, 132, 38},       {"Trade", 62, 44},       {"Whisper", 68, 44},
        {"Mute", 64, 44},       {"Ignore", 72, 44},         {"Report", 64, 44}};
    const DrawRecord d = r.frame();
    for (const Size& s : sizes) {
        const hud::test::DrawnText* t = d.text(s.label);
        ASSERT_NE(t, nullptr) << s.label << "\n" << d.all_texts();
        // Measures the frame drawn around the label, not the text, so the size is that of the
        // button itself. Crew row buttons are 38 high and roster buttons 44.
        const hud::test::DrawnShape* f = d.frame_around(*t);
        ASSERT_NE(f, nullptr) << s.label;
        EXPECT_FLOAT_EQ(f->max.x - f->min.x, s.w) << s.label;
        EXPECT_FLOAT_EQ(f->max.y - f->min.y, s.h) << s.label;
    }
}

}  // namespace
}  // namespace tw::social
