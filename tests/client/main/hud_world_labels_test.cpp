// The labels over heads as drawn from the application: a crowd of hostile
// bots gets at most three full tags and eight marks in all; a bark's bubble
// lasts as long as its line says and fades at its end; the own warrior's
// bubble shows only in the third-person camera; a muted speaker's bubble is
// left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "client/hud/hud_frame.h"
#include "client/hud/hud_world_marks.h"
#include "client/session/chat_log.h"
#include "client/world/camera_matrices.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {
namespace {

using hud::test::HudHarness;
using hud::test::Rgba;

constexpr uint64_t kSelf = 1;
constexpr uint8_t kHostile = 2;

// The application looking from (0, 2, 10) down -z, with the own warrior 4 m ahead.
void set_scene(ClientApp& a, const HudHarness& h) {
    a.session.entity_id = kSelf;
    a.session.current.held = true;
    a.speech_bubbles = true;
    a.third_person = true;
    const CameraMatrices m = build_camera_matrices({0.0f, 2.0f, 10.0f}, {0.0f, 2.0f, 0.0f}, 70.0f,
                                                   static_cast<int>(h.width()), static_cast<int>(h.height()), 200.0f,
                                                   false, false);
    a.world.matrices = m;
    CombatantState self;
    self.entity_id = kSelf;
    self.pos = {0.0f, 0.0f, 6.0f};
    a.session.current.snapshot.combatants = {self};
}

// A chat line over the own warrior's head.
void push_own_bubble(ClientApp& a, const char* text) {
    ChatRelayMsg m;
    m.flags = kChatRelayBubble;
    m.sender_entity_id = kSelf;
    m.text = text;
    push_chat_relay(a.chat_log, m, 0.0);
}

int shapes_of(const hud::test::DrawRecord& r, Rgba c) {
    int n = 0;
    for (const auto& s : r.shapes) n += s.colour == c;
    return n;
}

TEST(HudWorldLabels, TwentyHostileBotsGetAtMostThreeFullTagsAndEightMarks) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    for (int i = 0; i < 20; ++i) {  // from 3 m to 16 m ahead, spread across; all wounded
        CombatantState bot;
        bot.entity_id = 100 + static_cast<uint64_t>(i);
        bot.flags = cf::kStatusBot;
        bot.appearance_packed = kHostile;
        bot.hp = 40.0f;
        bot.pos = {1.2f * static_cast<float>(i % 5 - 2), 0.0f, 7.0f - 0.7f * static_cast<float>(i)};
        a.session.current.snapshot.combatants.push_back(bot);
    }
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    const hud::test::DrawRecord r = h.background();
    int full = 0;
    for (const auto& t : r.texts) full += t.text == "Skeleton" && t.colour == Rgba{242, 68, 80, 250};
    EXPECT_EQ(full, 3) << r.all_texts();
    EXPECT_EQ(shapes_of(r, {12, 15, 20, 210}), 8) << "bars: three under the tags, five alone";
}

// The health bars over a crowd are plain rectangles even on a list that
// anti-aliases its fills (as the client's does): no soft-edge vertices of
// the bar's background, and the list keeps its setting.
TEST(HudWorldLabels, HealthBarsAreFilledWithoutASoftEdge) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    for (int i = 0; i < 4; ++i) {
        CombatantState other;
        other.entity_id = 200 + static_cast<uint64_t>(i);
        other.player_id = other.entity_id;
        other.hp = 40.0f;
        other.pos = {1.5f * static_cast<float>(i) - 2.0f, 0.0f, 2.0f};
        a.session.current.snapshot.combatants.push_back(other);
    }
    h.new_frame();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    bg->Flags |= ImDrawListFlags_AntiAliasedFill;
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    EXPECT_NE(bg->Flags & ImDrawListFlags_AntiAliasedFill, 0);
    const hud::test::DrawRecord r = h.background();
    EXPECT_EQ(shapes_of(r, {12, 15, 20, 210}), 4) << r.all_texts();
    int soft = 0;
    for (const ImDrawVert& v : r.solid) soft += hud::test::unpack(v.col) == Rgba{12, 15, 20, 0};
    EXPECT_EQ(soft, 0);
}

TEST(HudWorldLabels, BarkBubblesLastByTheirLengthAndFadeAtTheEnd) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    const auto bubble_fill = [&](int alpha) {
        h.new_frame();
        hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
        return shapes_of(h.background(), {12, 15, 20, static_cast<uint8_t>(alpha)});
    };
    ChatRelayMsg m;
    m.flags = kChatRelayBubble;
    m.sender_entity_id = kSelf;
    m.text = std::string(200, 'a');
    push_chat_relay(a.chat_log, m, 0.0);
    step_speech_bubbles(a.chat_log, 7.2f);  // 0.3 s left of 7.5
    EXPECT_EQ(bubble_fill(static_cast<int>(232.0f * (0.3f / 0.65f))), 2) << "box and tail at about 46 % opacity";
    step_speech_bubbles(a.chat_log, 0.31f);
    EXPECT_EQ(bubble_fill(232), 0);
    EXPECT_EQ(bubble_fill(static_cast<int>(232.0f * (0.3f / 0.65f))), 0) << "gone after 7.5 s";

    m.text = "hi";
    push_chat_relay(a.chat_log, m, 0.0);
    step_speech_bubbles(a.chat_log, 2.5f);
    EXPECT_EQ(bubble_fill(232), 2) << "still full at 0.7 s left of 3.2";
    step_speech_bubbles(a.chat_log, 0.71f);
    EXPECT_EQ(a.chat_log.bubbles.count(kSelf), 0u) << "a short line lasts 3.2 s";
}

TEST(HudWorldLabels, TheOwnBubbleOnlyInTheThirdPersonCamera) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    push_own_bubble(a, "aye");
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    hud::test::DrawRecord r = h.background();
    EXPECT_EQ(shapes_of(r, {12, 15, 20, 232}), 2) << "the bubble's box and tail";
    EXPECT_EQ(r.text("Skeleton"), nullptr) << "never a tag over the own head";
    a.third_person = false;
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    r = h.background();
    EXPECT_EQ(shapes_of(r, {12, 15, 20, 232}), 0) << r.all_texts();
}

// Aboard a ship the own warrior's place is on the deck: its bubble rides over
// the ship's deck point carried into the world, as any other speaker's, not
// over the deck offset read as a world point.
TEST(HudWorldLabels, TheOwnBubbleAboardRidesWithTheShip) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    ShipState ship;
    ship.ship_id = 40;
    ship.pos = {1.0f, 0.0f, 6.0f};
    a.session.current.snapshot.ships = {ship};
    CombatantState& self = a.session.current.snapshot.combatants[0];
    self.parent_ship_id = ship.ship_id;
    self.pos = {0.0f, 0.0f, 0.0f};  // at the ship's origin
    a.session.pred.valid = true;
    a.session.pred.state = self;
    push_own_bubble(a, "aye");
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    const hud::test::DrawRecord r = h.background();
    const hud::test::DrawnShape* box = r.shape({12, 15, 20, 232});
    ASSERT_NE(box, nullptr) << r.all_texts();
    hud::ScreenPoint head;
    ASSERT_TRUE(hud::project_world_to_screen(a.world.matrices.view_proj, Vec3{1.0f, 2.06f, 6.0f}, h.width(), h.height(), head));
    EXPECT_NEAR((box->min.x + box->max.x) / 2, head.x, 2.0f) << "centred over the deck point in the world";
    EXPECT_NEAR(box->max.y, head.y - 26.0f, 2.0f);
}

// Aboard a turned ship a sound straight ahead of the warrior in the world
// shows at the top of the ring: the ears stand where the deck place is in the
// world and face as the view turned with the ship.
TEST(HudWorldLabels, SoundArcsAboardPointFromTheShipsPlaceInTheWorld) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    ShipState ship;
    ship.ship_id = 41;
    ship.pos = {60.0f, 0.0f, 0.0f};
    ship.yaw = 1.5707963f;  // bow towards -x
    a.session.current.snapshot.ships = {ship};
    a.session.pred.valid = true;
    a.session.pred.state.parent_ship_id = ship.ship_id;
    a.session.pred.state.pos = {0.0f, 0.0f, 0.0f};
    a.session.pred.aim_yaw = 0.0f;  // looking along the deck, towards the bow
    a.radial_sound = 1;
    hud::SoundArc arc;
    arc.source = {52.0f, 0.0f, 0.0f};  // 8 m off the bow
    arc.strength = 1.0f;
    arc.seconds = arc.duration = 0.65f;
    arc.r = 250;
    arc.g = 10;
    arc.b = 10;
    a.sound_arcs = {arc};
    h.new_frame();
    hud::draw_sound_arcs(world_marks_refs(a), h.width(), h.height());
    const hud::test::DrawRecord r = h.background();
    const hud::test::DrawnShape* core = r.shape({250, 10, 10, 245});
    ASSERT_NE(core, nullptr);
    EXPECT_LT(core->max.y, h.height() / 2 - 50.0f) << "above the centre";
    EXPECT_NEAR((core->min.x + core->max.x) / 2, h.width() / 2, 2.0f);
}

// Far out at sea another player aboard a ship is outside every safe zone and
// its tag is red: the zone is judged where the ship carries it, not at its
// deck place (which lies by the origin, inside the home harbour's zone).
TEST(HudWorldLabels, APlayerAboardFarAtSeaIsJudgedWhereTheShipIs) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    a.session.welcomed = true;
    a.session.tuning.arena = ArenaId::OpenOcean;
    const Vec3 sea{-2600.0f, 0.0f, 2900.0f};
    ASSERT_FALSE(is_in_ocean_safe_zone(sea, kDefaultOceanSeed));
    a.world.matrices = build_camera_matrices(sea + Vec3{0.0f, 2.0f, 10.0f}, sea + Vec3{0.0f, 2.0f, 0.0f}, 70.0f,
                                             static_cast<int>(h.width()), static_cast<int>(h.height()), 200.0f, false,
                                             false);
    ShipState ship;
    ship.ship_id = 42;
    ship.pos = sea;
    a.session.current.snapshot.ships = {ship};
    CombatantState other;
    other.entity_id = 300;
    other.player_id = 300;
    other.parent_ship_id = ship.ship_id;
    other.pos = {0.0f, 0.0f, 2.0f};
    std::snprintf(other.name, sizeof other.name, "%s", "Corsair");
    a.session.current.snapshot.combatants.push_back(other);
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    const hud::test::DrawRecord r = h.background();
    int red = 0, green = 0;
    for (const auto& t : r.texts) {
        red += t.text == "Corsair" && t.colour == Rgba{242, 68, 80, 250};
        green += t.text == "Corsair" && t.colour == Rgba{74, 222, 128, 250};
    }
    EXPECT_EQ(red, 1) << r.all_texts();
    EXPECT_EQ(green, 0);
}

TEST(HudWorldLabels, AMutedSpeakersBubbleIsLeftOut) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    push_own_bubble(a, "aye");
    struct Case { std::set<std::string> muted; int shapes; };
    for (const Case& c : {Case{{}, 2}, Case{{"Someone"}, 2}, Case{{"Skeleton"}, 0}, Case{{"Someone", "Skeleton"}, 0}}) {
        a.chat_log.muted_names = c.muted;
        h.new_frame();
        hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
        EXPECT_EQ(shapes_of(h.background(), {12, 15, 20, 232}), c.shapes) << c.muted.size() << " muted";
    }
}

// Two friends standing side by side: the second tag, which would cross the
// first, is lifted above it and both names read whole; a tag whose place
// lies under a panel the HUD noted in the frame before is left out, bar
// and all, while the panel stays.
TEST(HudWorldLabels, TagsStandClearOfEachOtherAndOfTheFixedPanels) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    a.third_person = false;
    const auto friend_at = [](uint64_t id, const char* name, float x) {
        CombatantState c;
        c.entity_id = id;
        c.player_id = id;
        c.crew_id = 9;
        c.hp = 100.0f;
        c.pos = {x, 0.0f, 0.0f};
        std::snprintf(c.name, sizeof c.name, "%s", name);
        return c;
    };
    a.session.current.snapshot.combatants[0].crew_id = 9;
    a.session.current.snapshot.combatants.push_back(friend_at(200, "Dockmaster Briggs", -0.2f));
    a.session.current.snapshot.combatants.push_back(friend_at(201, "Harbor Master Vance", 0.2f));
    const auto tag_box = [](const hud::test::DrawnText& t) {
        const ImVec2 sz = ImGui::CalcTextSize(t.text.c_str());
        return hud::HudBox{t.pos.x, t.pos.y, t.pos.x + sz.x, t.pos.y + sz.y};
    };
    a.hud_panel_boxes.begin_frame();
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    hud::test::DrawRecord r = h.background();
    const hud::test::DrawnText* briggs = r.last_text("Dockmaster Briggs");
    const hud::test::DrawnText* vance = r.last_text("Harbor Master Vance");
    ASSERT_NE(briggs, nullptr) << r.all_texts();
    ASSERT_NE(vance, nullptr) << r.all_texts();
    EXPECT_FALSE(hud::boxes_cross(tag_box(*briggs), tag_box(*vance)));
    EXPECT_LT(vance->pos.y, briggs->pos.y) << "the later tag is the lifted one";

    // A panel over the left end of Briggs's tag, noted in the last frame.
    a.hud_panel_boxes.note(hud::HudBox{briggs->pos.x - 4, briggs->pos.y - 4, briggs->pos.x + 10, briggs->pos.y + 30});
    a.hud_panel_boxes.begin_frame();
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    r = h.background();
    EXPECT_EQ(r.last_text("Dockmaster Briggs"), nullptr) << r.all_texts();
    ASSERT_NE(r.last_text("Harbor Master Vance"), nullptr) << r.all_texts();
    EXPECT_EQ(shapes_of(r, {12, 15, 20, 210}), 1) << "only the shown tag's bar";
}

// A tag spans its whole text: a panel of the last frame over the right end of
// the text hides the tag just as one over its left end does.
TEST(HudWorldLabels, APanelOverATagsRightEndHidesIt) {
    HudHarness h;
    ClientApp a;
    set_scene(a, h);
    a.third_person = false;
    a.session.current.snapshot.combatants[0].crew_id = 9;
    CombatantState c;
    c.entity_id = 200;
    c.player_id = 200;
    c.crew_id = 9;
    c.hp = 100.0f;
    c.pos = {0.0f, 0.0f, 0.0f};
    std::snprintf(c.name, sizeof c.name, "%s", "Dockmaster Briggs");
    a.session.current.snapshot.combatants.push_back(c);
    a.hud_panel_boxes.begin_frame();
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    hud::test::DrawRecord r = h.background();
    const hud::test::DrawnText* briggs = r.last_text("Dockmaster Briggs");
    ASSERT_NE(briggs, nullptr) << r.all_texts();
    const ImVec2 sz = ImGui::CalcTextSize("Dockmaster Briggs");
    // The last eight pixels of the text, clear of the health bar below it.
    const float right = briggs->pos.x + sz.x;
    a.hud_panel_boxes.note(hud::HudBox{right - 8.0f, briggs->pos.y, right + 4.0f, briggs->pos.y + sz.y - 2.0f});
    a.hud_panel_boxes.begin_frame();
    h.new_frame();
    hud::draw_speech_bubbles(world_marks_refs(a), h.width(), h.height());
    r = h.background();
    EXPECT_EQ(r.last_text("Dockmaster Briggs"), nullptr) << r.all_texts();
}

}  // namespace
}  // namespace tw
