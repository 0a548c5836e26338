// The body status doll: its colours per bone state, where it stands, the
// jaw's shake, and the figure as drawn.
#include <gtest/gtest.h>

#include <initializer_list>

#include "client/hud/body_doll.h"
#include "client/hud/support/hud_harness.h"

namespace tw::hud {
namespace {

using test::HudHarness;
using test::Rgba;

TEST(BodyDollColours, FillByHealthOutlineByArmourSeveredDark) {
    struct Case {
        const char* name;
        bool severed;
        uint8_t health, armour;
        Rgba fill, outline;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"45: red, bare", false, 45, 0, {201, 64, 56, 245}, {42, 48, 58, 220}},
             {"46: amber, linen", false, 46, 1, {216, 158, 68, 240}, {84, 235, 160, 245}},
             {"80: amber, iron", false, 80, 2, {216, 158, 68, 240}, {126, 154, 182, 255}},
             {"81: pale, bronze", false, 81, 3, {220, 227, 236, 235}, {224, 178, 86, 255}},
             {"255: pale, gothic", false, 255, 4, {220, 227, 236, 235}, {182, 198, 224, 255}},
             {"unknown material: bare", false, 255, 5, {220, 227, 236, 235}, {42, 48, 58, 220}},
             {"severed, whatever its health", true, 255, 2, {28, 16, 18, 160}, {201, 64, 56, 210}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::unpack(bone_fill_colour(c.severed, c.health)), c.fill);
        EXPECT_EQ(test::unpack(bone_outline_colour(c.severed, c.armour)), c.outline);
    }
}

TEST(BodyDollPlace, BesideTheBarOrOnTheCentreLine) {
    const ImVec2 wide = body_doll_origin(1360, 820, 0);
    EXPECT_EQ(wide.x, 463.0f - 35.0f);
    EXPECT_EQ(wide.y, 806.0f - 78.0f);
    const ImVec2 narrow = body_doll_origin(500, 820, 0);
    EXPECT_EQ(narrow.x, 250.0f) << "on the screen's centre line";
    EXPECT_EQ(narrow.y, 806.0f - 164.0f);
    EXPECT_LT(narrow.y + 75.0f, 806.0f - 62.0f - 18.0f) << "above the vitals";
    EXPECT_EQ(body_doll_origin(40, 820, 0).x, 36.0f) << "kept 8 px in";
}

// Where the chat window reaches the bar's left end (1280 and 1360 wide) the
// doll stands at the bar's other end; where it leaves room (1920 wide) the
// doll keeps its place; a narrow doll moves right of the chat.
TEST(BodyDollPlace, KeepsClearOfTheChatWindow) {
    struct Case {
        const char* name;
        float w, h;
        HudBox chat;
        float want_x;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"1280 x 720", 1280, 720, {16, 490, 425.6f, 706}, 640 + (640 - 388)},
             {"1360 x 820", 1360, 820, {16, 590, 436, 806}, 680 + (680 - 428)},
             {"1920 x 1080", 1920, 1080, {16, 850, 436, 1066}, 960 - 217 - 35},
             {"500 x 820", 500, 820, {16, 590, 236, 806}, 236 + kDollClearGap_px + kDollHalfWidth_px},
             {"no chat", 1280, 720, {}, 640 - 217 - 35},
         }) {
        SCOPED_TRACE(c.name);
        const ImVec2 o = body_doll_origin(c.w, c.h, 0, c.chat);
        EXPECT_EQ(o.x, c.want_x);
        EXPECT_EQ(o.y, body_doll_origin(c.w, c.h, 0).y) << "the height is the bar's";
        if (c.chat.x1 > c.chat.x0) EXPECT_FALSE(boxes_cross(body_doll_box(o), c.chat));
        EXPECT_LE(body_doll_box(o).x1, c.w);
    }
}

TEST(BodyDollJaw, ShakesOnlyWhileRattling) {
    EXPECT_EQ(jaw_offset(false, 0.0872665), 0.0f);
    EXPECT_NEAR(jaw_offset(true, 3.14159265 / 36.0), 1.8f, 1e-5f);  // |sin(pi/2)|
    EXPECT_NEAR(jaw_offset(true, 0.0), 0.0f, 1e-6f);
    EXPECT_NEAR(jaw_offset(true, 100.0 + 3.14159265 / 18.0), jaw_offset(true, 100.0), 1e-4f) << "period pi/18";
}

TEST(BodyDollDraw, EachBoneTakesItsOwnColours) {
    HudHarness h;
    h.new_frame();
    BodyDollInputs in;
    in.width = h.width();
    in.height = h.height();
    in.health.fill(255);
    in.health[0] = 40;          // pelvis red
    in.armour[2] = 3;           // bronze helm
    in.severed_mask = 1u << 7;  // sword forearm gone
    draw_body_doll(ImGui::GetBackgroundDrawList(), in);
    const test::DrawRecord r = h.background();
    const float X = 428, Y = 728;
    auto within = [&](Rgba c, float x0, float y0, float x1, float y1) {
        for (const test::DrawnShape& s : r.shapes)
            if (s.colour == c && s.min.x >= X + x0 - 6 && s.max.x <= X + x1 + 6 && s.min.y >= Y + y0 - 6 &&
                s.max.y <= Y + y1 + 6)
                return true;
        return false;
    };
    EXPECT_TRUE(within({224, 178, 86, 255}, -6.5f, 1.5f, 6.5f, 14.5f)) << "the skull's bronze ring";
    EXPECT_TRUE(within({201, 64, 56, 245}, -7, 39.5f, 7, 39.5f)) << "the pelvis in red";
    EXPECT_TRUE(within({28, 16, 18, 160}, 16, 34, 19, 47)) << "the severed forearm, dark";
    EXPECT_TRUE(within({201, 64, 56, 210}, 16, 34, 19, 47)) << "with its red outline";
    int bare = 0;
    for (const test::DrawnShape& s : r.shapes)
        if (s.colour == Rgba{42, 48, 58, 220}) ++bare;
    // Ten bones outlined bare; the jaw's and the ribcage's outlines are drawn
    // one after the other and read back as one run.
    EXPECT_EQ(bare, 9);
    EXPECT_EQ(r.shape({126, 154, 182, 255}), nullptr) << "no armour outline on bare bones";
}

}  // namespace
}  // namespace tw::hud
