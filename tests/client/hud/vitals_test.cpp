// The vitals column: its width and place over the action bar, the state
// line's order of rules, the bars' fills and the sheathe hint's timer.
#include <gtest/gtest.h>

#include <initializer_list>

#include "client/hud/support/hud_harness.h"
#include "client/hud/vitals.h"

namespace tw::hud {
namespace {

using test::HudHarness;
using test::Rgba;

// The span is centred on the middle of a 434-px bar that starts at x0, not on the screen, so left
// = x0 + 217 - length / 2. With x0 = 463 and length 288 that is 463 + 217 - 144 = 536.
TEST(VitalsSpan, ClampedCentredOverTheBar) {
    struct Case {
        float width, x0;
        float length, left;
    };
    // Length is the room right of x0 less 16, held between 180 and 288: 560 - 73 - 16 = 471 gives
    // 288, and 100 - 12 - 16 = 72 gives 180.
    for (const Case& c : std::initializer_list<Case>{
             {1360, 463, 288, 536},  // centred over the 434-px bar
             {560, 73, 288, 146},
             {300, 12, 272, 93},     // 300 - 12 - 16
             {100, 12, 180, 139},    // never narrower than 180
         }) {
        const VitalsSpan s = vitals_span(c.width, c.x0);
        EXPECT_EQ(s.length, c.length) << c.width;
        EXPECT_EQ(s.left, c.left) << c.width;
        EXPECT_EQ(s.right, c.left + c.length);
    }
}

// Several rows set two conditions at once, and the text that comes back shows which rule ranks
// higher. Reordering the rules in combat_state_line breaks those rows first: riposte before spear,
// beard hook before spear, spear before half-sword, release before sheathed, roll before slide,
// slide before mounted, jump coil before sheathed.
TEST(VitalsStateLine, FirstRuleThatHoldsWins) {
    using P = VitalsInputs;
    struct Case {
        const char* name;
        P in;
        const char* text;
        Rgba colour;
        bool bar;
        float fraction;
        Rgba bar_colour;
    };
    // Each row starts from default inputs and changes just the fields its lambda names, so it
    // relies on the defaults for the rest, such as weapons drawn.
    auto with = [](auto f) {
        P p;
        f(p);
        return p;
    };
    // The fraction of a timed phase is phase_time_s / phase_duration_s: 1 / 2 = 0.5 for
    // channelling. With a duration of 0 the divisor is 0.05, so 0.05 / 0.05 = 1 and nothing is
    // divided by zero. Charges are bytes out of 255, so a jump coil of 9 fills 9 / 255, while 8 is
    // still too small to show. The club line needs a nonzero value in the low three bits of
    // club_byte: (2 << 3) | 2 has 2 there, 3 << 3 has 0.
    for (const Case& c : std::initializer_list<Case>{
             {"riposte over spear brace", with([](P& p) { p.riposte_armed = p.spear_braced = true; }), "RIPOSTE ARMED",
              {84, 235, 160, 255}, false, 0, {}},
             {"beard hook over spear", with([](P& p) { p.beard_hooked = p.spear_braced = true; }),
              "GUARD BEARD-HOOKED OPEN!", {252, 132, 72, 255}, false, 0, {}},
             {"spear braced", with([](P& p) { p.spear_braced = p.half_sword = true; }), "SPEAR BRACED (1.8x Impale)",
              {250, 206, 118, 255}, false, 0, {}},
             {"half-sword", with([](P& p) { p.half_sword = true; }), "HALF-SWORD / MORDHAU [R]", {198, 224, 252, 255},
              false, 0, {}},
             {"bone club hits", with([](P& p) { p.effective_weapon = kLooseBoneClub; p.club_byte = (2 << 3) | 2; }),
              "Severed Tibia Club (2/3 HITS)", {240, 226, 186, 255}, false, 0, {}},
             {"bone club without hits falls through", with([](P& p) { p.effective_weapon = kLooseBoneClub; p.club_byte = 3 << 3; }),
              "", {}, false, 0, {}},
             {"idle with weapons drawn", P{}, "", {}, false, 0, {}},
             {"rib-wiring, no duration: divides by 0.05", with([](P& p) { p.phase = 14; p.phase_time_s = 0.05f; }),
              "RIB-WIRING (DON'T FLINCH!)", {220, 227, 236, 245}, true, 1.0f, {84, 235, 160, 245}},
             {"channelling half way", with([](P& p) { p.phase = 13; p.phase_time_s = 1; p.phase_duration_s = 2; }),
              "CHANNELING AETHER", {220, 227, 236, 245}, true, 0.5f, {220, 178, 84, 245}},
             {"sack-shift is timed", with([](P& p) { p.phase = 22; p.phase_duration_s = 1; }),
              "NAKED SACK-SHIFT... ([Q]/[SPACE] CANCEL)", {220, 227, 236, 245}, true, 0.0f, {220, 178, 84, 245}},
             {"release over sheathed", with([](P& p) { p.phase = 2; p.weapons_sheathed = true; }), "RELEASE (Drag / Accel!)",
              {201, 64, 56, 255}, false, 0, {}},
             {"recovery", with([](P& p) { p.phase = 3; }), "RECOVERY (Click to Combo!)", {124, 134, 148, 175}, false, 0, {}},
             {"parry stunned", with([](P& p) { p.phase = 10; }), "PARRY STUNNED", {124, 134, 148, 175}, false, 0, {}},
             {"blade clash, past the reticle's states", with([](P& p) { p.phase = 16; }), "BLADE CLASH! (CLASH-COMBO)",
              {220, 227, 236, 205}, false, 0, {}},
             {"parkour roll over slide", with([](P& p) { p.parkour_roll = p.momentum_slide = true; }), "PARKOUR ROLL",
              {84, 235, 160, 255}, false, 0, {}},
             {"momentum slide", with([](P& p) { p.momentum_slide = p.mounted = true; }), "MOMENTUM SLIDE",
              {250, 206, 118, 255}, false, 0, {}},
             {"mounted, leap charge 12", with([](P& p) { p.mounted = p.steed_leap_armed = true; p.steed_leap_charge = 12; p.interact_key = "[G]"; }),
              "MOUNTED DESTRIER  [G] Dismount", {214, 228, 244, 245}, false, 0, {}},
             {"mounted, leap charged", with([](P& p) { p.mounted = p.steed_leap_armed = true; p.steed_leap_charge = 255; }),
              "STEED LEAP PRELOAD (RELEASE TO LEAP)", {246, 214, 132, 250}, true, 1.0f, {246, 198, 92, 245}},
             {"jump coil 8: nothing", with([](P& p) { p.jump_coil = 8; }), "", {}, false, 0, {}},
             {"jump coil 9", with([](P& p) { p.jump_coil = 9; p.weapons_sheathed = true; }), "JUMP COIL (RELEASE TO SPRING)",
              {246, 214, 132, 250}, true, 9.0f / 255.0f, {246, 198, 92, 245}},
             {"sheathed", with([](P& p) { p.weapons_sheathed = true; p.sheathe_key = "[Z]"; }),
              "WEAPONS SHEATHED (+18% SPEED)  [Z] Draw", {182, 218, 196, 235}, false, 0, {}},
         }) {
        SCOPED_TRACE(c.name);
        const StateLine l = combat_state_line(c.in);
        EXPECT_EQ(l.text, c.text);
        // Without a text there is no line to show, so these rows leave their colour and bar
        // columns at zeros that are not compared.
        if (l.text.empty()) continue;
        EXPECT_EQ(test::unpack(l.colour), c.colour);
        EXPECT_EQ(l.bar, c.bar);
        if (c.bar) {
            EXPECT_FLOAT_EQ(l.fraction, c.fraction);
            EXPECT_EQ(test::unpack(l.bar_colour), c.bar_colour);
        }
    }
    // The phase after 23 must give an empty string and not a null pointer; EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ(phase_label(23), "COMMANDING WAR-ROOM TABLE (0 GUARD!)");
    EXPECT_STREQ(phase_label(24), "");
}

// The answer depends on the timer before the step: 0.1 s less 0.5 s is held at 0, yet the hint
// still shows for that step, while a timer already at 0 shows nothing. Drawn weapons hide the hint
// and zero the timer, so an old countdown does not resume.
TEST(VitalsSheatheHint, CountsDownAndClearsWithWeaponsDrawn) {
    struct Case {
        float timer, dt;
        bool sheathed;
        bool shown;
        float after;
    };
    for (const Case& c : std::initializer_list<Case>{
             {2.0f, 0.5f, true, true, 1.5f},
             {0.1f, 0.5f, true, true, 0.0f},
             {2.0f, 0.5f, false, false, 0.0f},
             {0.0f, 0.5f, true, false, 0.0f},
         }) {
        float t = c.timer;
        EXPECT_EQ(step_sheathe_hint(t, c.dt, c.sheathed), c.shown) << c.timer;
        EXPECT_FLOAT_EQ(t, c.after);
    }
}

// The first shape of a colour, with its bounds.
const test::DrawnShape& must(const test::DrawRecord& r, Rgba c) {
    // A missing colour is recorded as a failure and a default shape is returned, so the callers'
    // bounds checks go on without a null pointer. The fallback is static because a reference to it
    // leaves the function.
    const test::DrawnShape* s = r.shape(c);
    static const test::DrawnShape none{};
    EXPECT_NE(s, nullptr) << test::to_string(c);
    return s != nullptr ? *s : none;
}

TEST(VitalsDraw, BarsFillTheirShareAt1360) {
    HudHarness h;
    h.new_frame();
    VitalsInputs in;
    in.width = h.width();
    in.height = h.height();
    in.health = 60.0f;
    in.max_health = 120.0f;
    in.stamina = 100.0f;
    in.ward = 100.0f;
    in.breath = 60;  // below a quarter: red
    in.weapons_sheathed = true;
    draw_vitals(ImGui::GetBackgroundDrawList(), in, true);
    const test::DrawRecord r = h.background();
    // base 806: health row C = 744, stamina row B = 759; the column spans 536-824.
    const test::DrawnShape& health = must(r, {201, 64, 56, 245});
    EXPECT_NEAR(health.min.x, 536.0f, 0.01f);
    EXPECT_NEAR(health.max.x, 536.0f + 144.0f, 0.01f) << "half of 288";
    EXPECT_NEAR(health.min.y, 744.0f, 0.01f);
    const test::DrawnShape& stamina = must(r, {214, 174, 78, 240});
    EXPECT_NEAR(stamina.max.x - stamina.min.x, 288.0f, 0.01f);
    EXPECT_NEAR(stamina.min.y, 759.0f, 0.01f);
    // The box is worked out from width, height and bottom inset alone, and must match what
    // draw_vitals paints for a full stamina bar.
    const BarBox box = stamina_bar_box(in.width, in.height, in.bottom_inset);
    EXPECT_NEAR(stamina.min.x, box.left, 0.01f) << "the box a full bar fills";
    EXPECT_NEAR(stamina.max.x, box.right, 0.01f);
    EXPECT_NEAR(stamina.min.y, box.top, 0.01f);
    EXPECT_NEAR(stamina.max.y, box.bottom, 0.01f);
    const test::DrawnShape& ward = must(r, {84, 235, 160, 245});
    EXPECT_NEAR(ward.max.x - ward.min.x, 288.0f, 0.01f) << "a ward of 100 fills the strip";
    EXPECT_NEAR(ward.max.y, 747.0f, 0.01f);
    const test::DrawnShape& breath = must(r, {225, 45, 57, 250});
    // Breath is a byte out of 255, not a percentage: 288 x 60 / 255 is about 67.8 px, and 60 / 255
    // = 0.235 lies under the quarter.
    EXPECT_NEAR(breath.max.x - breath.min.x, 288.0f * 60.0f / 255.0f, 0.01f);
    EXPECT_NEAR(breath.min.y, 735.0f, 0.01f);
    const test::DrawnText* line = r.text("WEAPONS SHEATHED (+18% SPEED)  [X] Draw");
    ASSERT_NE(line, nullptr) << r.all_texts();
    EXPECT_NEAR(line->pos.x, 536.0f, 1.0f);
    const test::DrawnText* hint = r.text_containing("to Draw Steel");
    ASSERT_NE(hint, nullptr) << r.all_texts();
    EXPECT_EQ(hint->colour, (Rgba{250, 206, 118, 255}));
    EXPECT_NEAR(hint->pos.y, 0.56f * 820.0f, 1.0f);
}

TEST(VitalsDraw, HiddenBreathAndThinWardDrawNothing) {
    HudHarness h;
    h.new_frame();
    VitalsInputs in;
    in.width = h.width();
    in.height = h.height();
    in.health = 100.0f;
    in.max_health = 0.0f;  // divides by 1: full
    in.ward = 0.1f;
    in.breath = kBreathHidden;
    draw_vitals(ImGui::GetBackgroundDrawList(), in, false);
    const test::DrawRecord r = h.background();
    EXPECT_EQ(r.shape({84, 235, 160, 245}), nullptr) << "no ward strip";
    EXPECT_EQ(r.shape({10, 14, 22, 225}), nullptr) << "no breath bar";
    // 100 / 1 is far above a full bar and is held at 1, so the fill ends at 536 + 288 = 824.
    EXPECT_NEAR(must(r, {201, 64, 56, 245}).max.x, 824.0f, 0.01f);
    VitalsInputs blue = in;
    // 200 / 255 = 0.78 is over a quarter, so the bar is blue and not red.
    blue.breath = 200;
    h.new_frame();
    draw_vitals(ImGui::GetBackgroundDrawList(), blue, false);
    EXPECT_NE(h.background().shape({72, 206, 248, 245}), nullptr);
}

}  // namespace
}  // namespace tw::hud
