// The chat window: its rules as tables (visibility, width, fade, tab filters,
// prefixes, the input line) and both presentations read back through the
// headless harness: links drawn by name and clickable, the passive overlay's
// age fade, the World tab's two filters, the tome gate and the help box.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/windows/chat_window.h"
#include "shared/protocol/social_messages.h"

namespace tw::chat {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

// ChatLineEntry keeps its channel as a raw byte, not as the enum, so a test can also store a value
// that the enum does not name, as `odd` does with 40.
constexpr uint8_t chn(ChatChannel c) { return static_cast<uint8_t>(c); }

// The sender id follows the name: 77 when there is one, 0 when it is empty. The click test later
// expects that 77 in its context request. The default time suits the rule tables, which do not
// look at age; the draw tests pass times close to ChatRun's clock of 100.
ChatLineEntry line(ChatChannel c, const std::string& from, const std::string& text, double time = 0.0) {
    ChatLineEntry e;
    e.channel = chn(c);
    e.sender_name = from;
    e.sender_player_id = from.empty() ? 0 : 77;
    e.text = text;
    e.time = time;
    return e;
}

// Pins the limits from both sides: 460 by 320 is shown, while a width of 459 or a height of 319 is
// not. The "too low" row has the input open, so focus does not override the size limit, though it
// does override the tome and the touch preview.
TEST(ChatWindowRules, VisibilityWidthAndFade) {
    struct Shown { const char* name; float W, H; bool tome, vr, touch, focused, want; };
    for (const Shown& c : std::initializer_list<Shown>{
             {"plain play", 800, 600, false, false, false, false, true},
             {"too narrow", 459, 800, false, false, false, false, false},
             {"too low", 800, 319, false, false, false, true, false},
             {"smallest shown", 460, 320, false, false, false, false, true},
             {"tome open, input closed", 800, 600, true, false, false, false, false},
             {"tome open, input open", 800, 600, true, false, false, true, true},
             {"stereo view", 800, 600, false, true, false, false, false},
             {"touch preview", 800, 600, false, false, true, false, false},
             {"touch preview, input open", 800, 600, false, false, true, true, true},
         })
        EXPECT_EQ(chat_shown(c.W, c.H, c.tome, c.vr, c.touch, c.focused), c.want) << c.name;

    // The narrow end is flat: 600 and 460 both give 220. Between the extremes the width follows
    // the screen, 304 at 1000, and it reaches 420 at 1360.
    struct Width { float W, want; };
    for (const Width& c : std::initializer_list<Width>{{1360, 420}, {1000, 304}, {600, 220}, {460, 220}})
        EXPECT_FLOAT_EQ(chat_width(c.W), c.want) << c.W;

    // `since` is the number of seconds after the last activity, which is fixed at 100. Full
    // strength lasts 4.8 s and the fade takes 1.2 s more, so 5.4 s gives (6.0 - 5.4) / 1.2 = 0.5.
    // Focus or hover alone brings a sleeping chat back to 1. The comparison has a tolerance
    // because sums such as 100 + 5.4 are not exact in binary.
    struct Fade { const char* name; bool focused, hovered; double since; float want; };
    for (const Fade& c : std::initializer_list<Fade>{
             {"just active", false, false, 0.0, 1.0f},
             {"end of the full stretch", false, false, 4.8, 1.0f},
             {"half faded", false, false, 5.4, 0.5f},
             {"asleep", false, false, 6.0, 0.0f},
             {"long asleep", false, false, 600.0, 0.0f},
             {"asleep but focused", true, false, 60.0, 1.0f},
             {"asleep but hovered", false, true, 60.0, 1.0f},
         })
        EXPECT_NEAR(chat_fade_alpha(c.focused, c.hovered, 100.0 + c.since, 100.0), c.want, 1e-5f) << c.name;
}

// The two presentations part on the World tab alone: the interactive window hides Say and Crew
// there, the passive overlay lets them through. The Combat tab accepts even a Say line, because
// what sets that tab apart is the log it reads, not a channel filter.
TEST(ChatWindowRules, TabFiltersDifferBetweenTheTwoPresentations) {
    struct Case { int tab; ChatChannel c; bool interactive, passive; };
    for (const Case& c : std::initializer_list<Case>{
             {kTabGeneral, ChatChannel::Yell, true, true},
             {kTabCombat, ChatChannel::Say, true, true},
             {kTabCrewGuild, ChatChannel::Crew, true, true},
             {kTabCrewGuild, ChatChannel::Raid, true, true},
             {kTabCrewGuild, ChatChannel::Guild, true, true},
             {kTabCrewGuild, ChatChannel::Whisper, true, true},
             {kTabCrewGuild, ChatChannel::System, true, true},
             {kTabCrewGuild, ChatChannel::Say, false, false},
             {kTabCrewGuild, ChatChannel::World, false, false},
             {kTabWorld, ChatChannel::Isle, true, true},
             {kTabWorld, ChatChannel::Trade, true, true},
             {kTabWorld, ChatChannel::World, true, true},
             {kTabWorld, ChatChannel::System, true, true},
             {kTabWorld, ChatChannel::Say, false, true},
             {kTabWorld, ChatChannel::Crew, false, true},
         }) {
        // The third argument picks the presentation: true for the interactive window, false for
        // the passive overlay.
        EXPECT_EQ(tab_shows_channel(c.tab, chn(c.c), true), c.interactive) << c.tab << " " << int(chn(c.c));
        EXPECT_EQ(tab_shows_channel(c.tab, chn(c.c), false), c.passive) << c.tab << " " << int(chn(c.c));
    }
}

TEST(ChatWindowRules, PrefixesColoursAndTheInputLine) {
    // Each of these entries differs from a plain line in one respect, so a failing row points at
    // the rule that broke. The tag goes before the name in angle brackets, and an outgoing whisper
    // puts "To" in front of the name.
    ChatLineEntry tagged = line(ChatChannel::Guild, "Ann", "x");
    tagged.sender_tag = "BONE";
    ChatLineEntry sent = line(ChatChannel::Whisper, "Bob", "x");
    sent.outgoing_whisper = true;
    // A system line that has both a sender and a colour of its own. Its prefix must stay empty,
    // and the 0.5 red must come back from line_colour in place of the channel's colour.
    ChatLineEntry forensic = line(ChatChannel::System, "Ann", "x");
    forensic.has_custom_color = true;
    forensic.custom_color[0] = 0.5f;
    ChatLineEntry coloured_say = line(ChatChannel::Say, "Ann", "x");
    coloured_say.has_custom_color = true;
    ChatLineEntry odd = line(ChatChannel::Say, "Cy", "x");
    odd.channel = 40;
    struct Case { const char* name; ChatLineEntry e; const char* want; };
    // An empty prefix has several separate causes here: the Roll or System channel, a custom
    // colour, or a missing sender name. coloured_say shows that the colour alone is enough, as the
    // same Say line without it gets "[Say] [Ann]: ".
    for (const Case& c : std::initializer_list<Case>{
             {"say", line(ChatChannel::Say, "Ann", "x"), "[Say] [Ann]: "},
             {"tagged guild line", tagged, "[Guild] <BONE> [Ann]: "},
             {"outgoing whisper", sent, "[Whisper] To [Bob]: "},
             {"isle", line(ChatChannel::Isle, "Ann", "x"), "[1. Isle] [Ann]: "},
             {"a roll never has one", line(ChatChannel::Roll, "Ann", "x"), ""},
             {"a system line never has one", line(ChatChannel::System, "Ann", "x"), ""},
             {"a forensic line never has one", forensic, ""},
             {"a custom colour drops it", coloured_say, ""},
             {"no sender", line(ChatChannel::Say, "", "x"), ""},
             {"unknown channel", odd, "[Chat] [Cy]: "},
         })
        EXPECT_EQ(line_prefix(c.e), c.want) << c.name;

    const ImVec4 own = line_colour(forensic);
    EXPECT_FLOAT_EQ(own.x, 0.5f);
    const ImVec4 yell = line_colour(line(ChatChannel::Yell, "Ann", "x"));
    EXPECT_FLOAT_EQ(yell.x, 0.95f);
    EXPECT_FLOAT_EQ(yell.y, 0.34f);
    EXPECT_FLOAT_EQ(yell.w, 1.0f);
    // A channel byte with no entry of its own still gets a usable colour, just as its prefix falls
    // back to "[Chat]".
    EXPECT_FLOAT_EQ(line_colour(odd).x, 0.72f);

    // composed_line joins the prefix and the text and swaps each valid token for the item's
    // bracketed name. The first number, 4242, shows in the name; the second, 7, does not.
    EXPECT_EQ(composed_line(line(ChatChannel::Say, "Ann", "see [item:4242:7]!")),
              "[Say] [Ann]: see [Catalog Relic #4242]!");
    // A token with item id 0 is not a link, so its characters stay as they were typed.
    EXPECT_EQ(composed_line(line(ChatChannel::Say, "Ann", "bad [item:0] token")), "[Say] [Ann]: bad [item:0] token");

    // The help shows while the input begins with a slash and has no space yet. "/w Bob" has moved
    // on to its argument, and "hi /w" does not start with the slash.
    struct Help { const char* input; bool shown; };
    for (const Help& c : std::initializer_list<Help>{{"/", true}, {"/w", true}, {"/w Bob", false}, {"hi /w", false},
                                                     {"", false}})
        EXPECT_EQ(slash_help_shown(c.input), c.shown) << c.input;
    // The last argument is a time that drives the blinking caret: at 0.2 the bar ends the line, at
    // 1.4 it is gone. An empty input still gets its channel label and caret.
    EXPECT_EQ(input_line_text(chn(ChatChannel::Say), "hi", 0.2), "[Say] hi|");
    EXPECT_EQ(input_line_text(chn(ChatChannel::Say), "hi", 0.9 + 0.5), "[Say] hi");
    EXPECT_EQ(input_line_text(chn(ChatChannel::Roll), "", 0.0), "[Roll] |");
    EXPECT_EQ(input_line_text(chn(ChatChannel::System), "x", 0.0), "[System] x|");
    // The line is cut at 319 characters, whatever the buffer holds.
    EXPECT_EQ(input_line_text(chn(ChatChannel::Say), std::string(400, 'a').c_str(), 0.0).size(), kInputLineChars);
}

// One chat frame through the harness; the mouse at `mouse`, pressed when `down`.
struct ChatRun {
    HudHarness h;
    // The view built in the constructor points at these two deques, and a copied ChatRun would
    // still point at those of the first one. Each test therefore makes its own and works on it in
    // place.
    std::deque<ChatLineEntry> general, combat;
    ChatView v;
    // The state lives on from frame to frame, so a tab change, a join or an activity time set in
    // one frame is seen by the next. The requests below do not: frame() empties them first.
    ChatState s;
    ChatRequests req;
    ChatMode mode = ChatMode::Hidden;
    bool captured = false;
    // Frames do not advance this clock; a test moves it by hand. A line stamped 99.0 is thus one
    // second old however many frames are drawn.
    double clock = 100.0;

    // Last activity equal to the clock means a run starts awake, at full strength.
    ChatRun() {
        v.general = &general;
        v.combat = &combat;
        s.last_activity = clock;
    }
    // The button state must be set before new_frame, because ImGui compares it with the frame
    // before to find presses and releases. It is cleared at the end, so the next plain frame()
    // counts as the release. The default mouse position lies off the screen and hovers nothing.
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        const hud::HudFrame f =
            hud::begin_hud_frame(ImVec2(h.width(), h.height()), captured, ArenaId::GraveyardHub, clock);
        // Starting from empty requests means that `req` tells what this one frame asked for, not
        // what is left from an earlier click.
        req = ChatRequests{};
        mode = draw_chat_window(f, v, s, req);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Hovers `at` for a frame, then presses there (a text reacts now, a
    // button on the release that follows).
    DrawRecord press(ImVec2 at) {
        // The result and `req` both belong to the pressed frame. A test that clicks a button must
        // call frame() once more at the same spot to let go.
        frame(at);
        return frame(at, true);
    }
};

// The combat tab reads the combat log, the general tab the general one.
TEST(ChatWindowDraw, TheCombatTabShowsTheCombatLog) {
    ChatRun r;
    r.general.push_back(line(ChatChannel::Say, "Mira", "fair winds", 99.0));
    r.combat.push_back(line(ChatChannel::Say, "Bosun", "struck for nine", 99.0));
    for (const int tab : {int(kTabGeneral), int(kTabCombat)}) {
        // The tab is set directly in the state, without a click. Both logs are filled throughout,
        // so each text must appear under its own tab and be missing under the other.
        r.s.tab = tab;
        const DrawRecord d = r.frame();
        const bool combat = tab == kTabCombat;
        EXPECT_EQ(d.text_containing("struck for nine") != nullptr, combat) << "tab " << tab << "\n" << d.all_texts();
        EXPECT_EQ(d.text_containing("fair winds") != nullptr, !combat) << "tab " << tab;
    }
}

TEST(ChatWindowDraw, InteractiveLinksAndSenderNamesAreClickable) {
    ChatRun r;
    r.general.push_back(line(ChatChannel::Say, "Mira", "look [item:4242:7] here", 99.0));
    DrawRecord d = r.frame();
    ASSERT_EQ(r.mode, ChatMode::Interactive);
    // The pointers found here belong to `d`, so `d` is left alone until both clicks are done; the
    // records that press() returns are dropped.
    const hud::test::DrawnText* link = d.last_text("[Catalog Relic #4242]");
    ASSERT_NE(link, nullptr) << d.all_texts();
    EXPECT_EQ(link->colour, (Rgba{235, 189, 92, 255})) << "the catalogue link colour";
    const hud::test::DrawnText* prefix = d.last_text("[Say] [Mira]: look");  // the reader joins touching runs
    ASSERT_NE(prefix, nullptr) << d.all_texts();
    EXPECT_EQ(prefix->colour, (Rgba{235, 240, 247, 255}));
    EXPECT_NE(d.text("here"), nullptr);
    EXPECT_EQ(d.text_containing("[item:"), nullptr) << "a link shows by name, never as its token";

    // A drawn text's position is its top left corner, so the small offsets move the mouse onto the
    // letters. The request carries both numbers of the token: 4242 as the item and 7 as the seed.
    r.press(ImVec2(link->pos.x + 20, link->pos.y + 6));
    EXPECT_TRUE(r.req.open_tooltip);
    EXPECT_EQ(r.req.tooltip_def_id, 4242);
    EXPECT_EQ(r.req.tooltip_seed, 7);
    EXPECT_FALSE(r.req.open_context);

    // Ten pixels in lies at the start of the run, over the channel tag rather than the name, so
    // the whole prefix answers the click. The checks on the opposite flag here and above show that
    // one click opens one thing.
    r.press(ImVec2(prefix->pos.x + 10, prefix->pos.y + 6));
    EXPECT_TRUE(r.req.open_context);
    EXPECT_EQ(r.req.context_player_id, 77u);
    EXPECT_EQ(r.req.context_name, "Mira");
    EXPECT_FALSE(r.req.open_tooltip);
}

TEST(ChatWindowDraw, TheWorldTabFiltersOnlyInTheInteractiveWindow) {
    ChatRun r;
    r.s.tab = kTabWorld;
    // The join is set by hand here; the last test of this file goes through the click itself.
    r.s.world_joined = true;
    r.general.push_back(line(ChatChannel::Say, "Ann", "local words", 99.0));
    r.general.push_back(line(ChatChannel::Trade, "Bo", "selling bones", 99.0));
    DrawRecord d = r.frame();
    ASSERT_EQ(r.mode, ChatMode::Interactive);
    EXPECT_NE(d.text_containing("selling bones"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("local words"), nullptr);
    // Tab, join state and log stay the same and the mode alone changes, so the Say line that now
    // appears is due to the passive filter.
    r.captured = true;  // gameplay holds the cursor: the passive overlay
    d = r.frame();
    ASSERT_EQ(r.mode, ChatMode::Passive);
    EXPECT_NE(d.text_containing("selling bones"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("local words"), nullptr) << d.all_texts();
}

TEST(ChatWindowDraw, TheSleepingOverlayShowsYoungLinesFadingOut) {
    ChatRun r;
    r.captured = true;
    r.s.last_activity = r.clock - 6.0;  // asleep: fade alpha 0
    // With the chat asleep, each line lives by its own age. The line of 7.4 s has 0.6 s left of a
    // 1.2 s fade, so lines are gone at 8.0 s: the one of 9.0 s is already past that, the one of
    // 1.0 s is untouched.
    r.general.push_back(line(ChatChannel::Say, "Ann", "too old", r.clock - 9.0));
    r.general.push_back(line(ChatChannel::Say, "Ann", "fading", r.clock - 7.4));
    r.general.push_back(line(ChatChannel::Say, "Ann", "fresh", r.clock - 1.0));
    DrawRecord d = r.frame();
    ASSERT_EQ(r.mode, ChatMode::Passive);
    EXPECT_EQ(d.text_containing("too old"), nullptr) << d.all_texts();
    const hud::test::DrawnText* fresh = d.last_text("[Say] [Ann]: fresh");
    const hud::test::DrawnText* fading = d.last_text("[Say] [Ann]: fading");
    ASSERT_NE(fresh, nullptr) << d.all_texts();
    ASSERT_NE(fading, nullptr) << d.all_texts();
    // 252 is the overlay's full text alpha, and the half-faded line gets 252 * 0.5 = 126.
    EXPECT_EQ(fresh->colour.a, 252);
    EXPECT_EQ(fading->colour.a, 126) << "half of its last 1.2 s left";
    EXPECT_LT(fading->pos.y, fresh->pos.y) << "newest at the bottom";
    EXPECT_EQ(d.text_containing("[Enter] Chat"), nullptr) << "no input box while asleep";
    EXPECT_EQ(d.text("General"), nullptr) << "no pills while asleep";

    // The clock stands still, so the lines are exactly as old as before. The 9 s line returns and
    // the fading one is back at 252 because of the activity time alone.
    r.s.last_activity = r.clock;  // awake: every line, no fade, pills and hint
    d = r.frame();
    EXPECT_NE(d.text_containing("too old"), nullptr) << d.all_texts();
    EXPECT_EQ(d.last_text("[Say] [Ann]: fading")->colour.a, 252);
    EXPECT_NE(d.text("Crew/Guild"), nullptr);
    EXPECT_NE(d.text("+"), nullptr) << "the World pill reads '+' until joined";
    EXPECT_NE(d.text(kInputHint), nullptr);
}

TEST(ChatWindowDraw, TheTomeGateAndTheSlashHelp) {
    ChatRun r;
    // The first frame has the tome open and the input closed, which hides the chat; opening the
    // input below brings it back over the tome.
    r.v.tome_open = true;
    r.general.push_back(line(ChatChannel::Say, "Ann", "hello", 99.0));
    DrawRecord d = r.frame();
    EXPECT_EQ(r.mode, ChatMode::Hidden);
    EXPECT_EQ(d.text_containing("hello"), nullptr);
    r.v.focused = true;
    r.v.input_text = "/w";
    r.frame();
    ASSERT_EQ(r.mode, ChatMode::Interactive);
    // With the tome open the chat is read from the foreground record, so the one that frame()
    // returns is ignored here.
    d = r.h.foreground();
    EXPECT_NE(d.text(kSlashHelp), nullptr) << "the tome's open: the chat draws above it";
    EXPECT_NE(d.text_containing("[Say] /w"), nullptr) << d.all_texts();
    // The space after the command ends the help, while the input line goes on showing the text.
    r.v.input_text = "/w Bob";
    r.frame();
    d = r.h.foreground();
    EXPECT_EQ(d.text(kSlashHelp), nullptr);
    EXPECT_NE(d.text_containing("[Say] /w Bob"), nullptr) << d.all_texts();
}

TEST(ChatWindowDraw, TheFourthTabJoinsTheWorldChannels) {
    ChatRun r;
    r.general.push_back(line(ChatChannel::Say, "Ann", "hello", 99.0));
    DrawRecord d = r.frame();
    const hud::test::DrawnText* plus = d.last_text("+");
    ASSERT_NE(plus, nullptr) << d.all_texts();
    // Moving the clock from 100 to 102 makes the later check meaningful: the last activity must
    // have been set anew to 102, not left at its start value. Two seconds is still well inside the
    // awake stretch.
    r.clock += 2.0;
    // The press arms the tab button and the extra frame at the same spot releases it, which is
    // when the join happens. `plus` points into `d`, so `d` is read again after both.
    r.press(ImVec2(plus->pos.x + 3, plus->pos.y + 6));
    r.frame(ImVec2(plus->pos.x + 3, plus->pos.y + 6));
    EXPECT_TRUE(r.s.world_joined);
    EXPECT_EQ(r.s.tab, kTabWorld);
    EXPECT_DOUBLE_EQ(r.s.last_activity, r.clock);
    d = r.frame();
    EXPECT_NE(d.last_text("World"), nullptr) << d.all_texts();
}

}  // namespace
}  // namespace tw::chat
