// The death and respawn panel: its states (title and countdown, help line,
// bar, prompt), who counts as help by arena, the panel as drawn, and the
// skull-fire glow.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "client/hud/death_panel.h"
#include "client/hud/support/hud_harness.h"

namespace tw::hud {
namespace {

using test::HudHarness;

// Checks how a hand-built panel state becomes a view of title, help line, prompt and bar fraction,
// and how that view is drawn. This helper fixes a 30 s duration and sets the elapsed time so that
// left_s remains; the cases copy its result and change a field or two. Whether help is near is
// worked out by a separate function, and the view receives just the yes or no. The draw test takes
// one view through the harness and reads the recorded shapes and texts back. The skull-fire glow
// is tested apart, from plain arguments.
DeathPanelState downed(float left_s) {
    DeathPanelState s;
    s.phase = kDeathPhaseDowned;
    s.state_duration_s = 30.0f;
    s.state_time_s = 30.0f - left_s;
    return s;
}

TEST(DeathPanel, States) {
    struct Case {
        const char* name;
        DeathPanelState s;
        bool help;
        const char* title;
        const char* help_line;
        const char* prompt;
        float bar;
    };
    // While reassembling, the bar follows reassembly_u8 out of 255 and not the clock: 51 / 255 =
    // 0.2, where 5 s left on the downed scale would give 5 / 18, about 0.28.
    DeathPanelState reassembling = downed(5.0f);
    reassembling.phase = kDeathPhaseReassembling;
    reassembling.reassembly_u8 = 51;
    reassembling.companion_revive = kReviveByCompanion;
    DeathPanelState crew = reassembling;
    crew.companion_revive = kReviveByCrewmate;
    crew.reassembly_u8 = 255;
    // Lineage 1 changes the title alone; the bar still runs on the 18 s scale. 4.25 is exact in
    // binary, and the title is expected to show it as 4.2, not 4.3.
    DeathPanelState human = downed(4.25f);
    human.lineage = 1;
    // 40 s elapsed of 30 leaves -10 s, so both the printed countdown and the bar have to stop at
    // zero.
    DeathPanelState overrun = downed(0.0f);
    overrun.state_time_s = 40.0f;
    // The help flag alone picks between these two prompts. The crew case passes false and so
    // expects the short one, although a crewmate is already at work.
    constexpr const char* kAlone = "[Space] Rise at Graveyard";
    constexpr const char* kHelped = "[Space] Rise at Graveyard   |   Hold for Crew [E] Revive";
    // For a downed warrior the bar is the time left over 18 s, held at 1: 20 s gives a full bar
    // and 9 s gives 0.5.
    for (const Case& c : std::initializer_list<Case>{
             {"20 s left: a full bar", downed(20.0f), false, "BONES SCATTERED  (20.0s)",
              "Press [Space] to rise cleanly at the Graveyard", kAlone, 1.0f},
             {"9 s left: half", downed(9.0f), true, "BONES SCATTERED  (9.0s)", "Awaiting crewmate [E] or fed companion...",
              kHelped, 0.5f},
             {"past its time", overrun, false, "BONES SCATTERED  (0.0s)", "Press [Space] to rise cleanly at the Graveyard",
              kAlone, 0.0f},
             {"a companion gathers the bones", reassembling, true, "BONES SCATTERED  (5.0s)",
              "[COMPANION] Gathering scattered bones...", kHelped, 0.2f},
             {"a crewmate reassembles", crew, false, "BONES SCATTERED  (5.0s)", "[CREWMATE] Reassembling on the spot...",
              kAlone, 1.0f},
             {"a human bleeds out", human, false, "WOUNDED \xE2\x80\x94 BLEEDING OUT  (4.2s)",
              "Press [Space] to rise cleanly at the Graveyard", kAlone, 4.25f / 18.0f},
         }) {
        SCOPED_TRACE(c.name);
        const DeathPanelView v = death_panel_view(c.s, c.help);
        EXPECT_EQ(v.title, c.title);
        // These two are C strings, so STREQ compares their characters; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(v.help_line, c.help_line);
        EXPECT_STREQ(v.prompt, c.prompt);
        EXPECT_NEAR(v.bar_fraction, c.bar, 1e-5f);
    }
    EXPECT_TRUE(death_panel_shown(kDeathPhaseDowned));
    EXPECT_TRUE(death_panel_shown(kDeathPhaseReassembling));
    EXPECT_FALSE(death_panel_shown(kDeathPhaseShattered));
    EXPECT_FALSE(death_panel_shown(kDeathPhaseRising));
}

TEST(DeathPanel, WhoCountsAsHelp) {
    DeathPanelState me = downed(10.0f);
    me.crew_id = 7;
    HelpCandidate stranger;
    HelpCandidate mate;
    mate.crew_id = 7;
    HelpCandidate outlaw;
    outlaw.outlaw = true;
    // Copied from the crewmate with one field changed, so a refusal can come from the phase alone.
    // The marked mate below is built the same way for its flag.
    HelpCandidate down_mate = mate;
    down_mate.phase = kDeathPhaseDowned;
    HelpCandidate marked_mate = mate;
    marked_mate.status_flags = kNeverHelpFlag;
    struct Case {
        const char* name;
        ArenaId arena;
        bool in_ring;
        std::vector<HelpCandidate> others;
        bool near;
    };
    // The arena sets the rule: in the hub a stranger counts outside the ring, in the ocean crew is
    // needed, and in the dungeon, crypt cell and whale belly even a non-crewmate will do. The
    // never-help flag overrules the most open of these.
    for (const Case& c : std::initializer_list<Case>{
             {"hub: a stranger outside the ring", ArenaId::GraveyardHub, false, {stranger}, true},
             {"hub: a stranger while in the ring", ArenaId::GraveyardHub, true, {stranger}, false},
             {"hub: an outlaw never", ArenaId::GraveyardHub, false, {outlaw}, false},
             {"hub: a crewmate even in the ring", ArenaId::GraveyardHub, true, {mate}, true},
             {"ocean: a stranger is no help", ArenaId::OpenOcean, false, {stranger}, false},
             {"ocean: a crewmate", ArenaId::OpenOcean, false, {mate}, true},
             {"dungeon: anyone", ArenaId::DungeonFire, false, {outlaw}, true},
             {"crypt cell: anyone", ArenaId::EmptyCryptCell, false, {stranger}, true},
             {"whale belly: anyone", ArenaId::WhaleBelly, false, {stranger}, true},
             {"a downed crewmate is not considered", ArenaId::OpenOcean, false, {down_mate}, false},
             {"the never-help flag", ArenaId::DungeonFire, false, {marked_mate}, false},
             {"no snapshot: nobody", ArenaId::DungeonFire, false, {}, false},
         }) {
        EXPECT_EQ(death_help_near(c.arena, me, c.in_ring, c.others), c.near) << c.name;
    }
    DeathPanelState no_crew = me;
    no_crew.crew_id = 0;
    HelpCandidate crewless;  // crew 0 equals crew 0, but no crew is no crewmate
    EXPECT_FALSE(death_help_near(ArenaId::OpenOcean, no_crew, false, std::vector<HelpCandidate>{crewless}));
    // The brand works in both directions: this is the hub stranger from the first row, who stops
    // counting once the downed warrior is the outlaw.
    DeathPanelState outlaw_me = me;
    outlaw_me.outlaw = true;
    EXPECT_FALSE(death_help_near(ArenaId::GraveyardHub, outlaw_me, false, std::vector<HelpCandidate>{stranger}));
}

TEST(DeathPanelDraw, BoxTextsAndBar) {
    HudHarness h;
    const float W = h.width(), H = h.height();
    h.new_frame();
    const DeathPanelView v = death_panel_view(downed(9.0f), false);
    draw_death_panel(begin_hud_frame(ImVec2(W, H), false, ArenaId::GraveyardHub, 0.0), v, v.prompt);
    const test::DrawRecord r = h.background();
    // Shapes are found by their exact fill colour, so a colour changed in the drawing code shows
    // up here as null, and the ASSERT stops before the pointer is used.
    const test::DrawnShape* box = r.shape({10, 10, 14, 242});
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->min.x, W / 2 - 198);
    EXPECT_FLOAT_EQ(box->max.x, W / 2 + 198);
    EXPECT_FLOAT_EQ(box->min.y, H - 208);
    EXPECT_FLOAT_EQ(box->max.y, H - 122);
    const test::DrawnShape* fill = r.shape({225, 45, 57, 250});
    ASSERT_NE(fill, nullptr);
    // A full bar is 368 wide, the 396 wide box less 14 on each side, so half of it is 184.
    EXPECT_NEAR(fill->max.x - fill->min.x, 368.0f * 0.5f, 0.5f) << "9 s of 18: half the bar";
    EXPECT_FLOAT_EQ(fill->min.y, H - 208 + 48);
    const test::DrawnText* title = r.text("BONES SCATTERED  (9.0s)");
    ASSERT_NE(title, nullptr) << r.all_texts();
    EXPECT_EQ(title->colour, (test::Rgba{244, 244, 248, 255}));
    const test::DrawnText* help = r.text("Press [Space] to rise cleanly at the Graveyard");
    ASSERT_NE(help, nullptr) << r.all_texts();
    EXPECT_EQ(help->colour, (test::Rgba{225, 45, 57, 255}));
    EXPECT_NE(r.text("[Space] Rise at Graveyard"), nullptr) << r.all_texts();
}

TEST(DeathPanel, SkullFireGlow) {
    // The lit baseline; each row that expects false changes one argument of it.
    EXPECT_TRUE(skull_fire_glow_shown(true, true, 0, 0, false));
    EXPECT_FALSE(skull_fire_glow_shown(false, true, 0, 0, false)) << "third person";
    EXPECT_FALSE(skull_fire_glow_shown(true, true, 0, 1, false)) << "a human never";
    EXPECT_FALSE(skull_fire_glow_shown(true, true, 0, 0, true)) << "the head severed";
    EXPECT_FALSE(skull_fire_glow_shown(true, true, kDeathPhaseDowned, 0, false));
    EXPECT_TRUE(skull_fire_glow_shown(true, true, kDeathPhaseRising, 0, false)) << "rising still glows";
    // At time 0 the product is 18.7, and the alpha drops the fraction instead of rounding to 19.
    EXPECT_EQ(skull_fire_glow_alpha(0.0), 18) << "trunc(0.85 x 22)";
    // A quarter cycle of a sine running at 9.5 radians per second, about 0.165 s, where the pulse
    // is highest.
    const double peak = (3.14159265358979 / 2) / 9.5;
    EXPECT_EQ(skull_fire_glow_alpha(peak), 22) << "the top of the pulse";
}

}  // namespace
}  // namespace tw::hud
