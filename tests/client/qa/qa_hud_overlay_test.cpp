/*
 * Checks the QA read-out in two stages: the text of its two telemetry lines, then the drawing of
 * those lines and the marker banner. The text tests feed a hand-filled combatant record and
 * network snapshot to the formatter and compare strings. The drawing test runs ImGui frames in a
 * harness and reads back the recorded texts, positions and colours. The draw call returns the y at
 * which the next element of the left column may start, so its result matters as much as what it
 * paints.
 */
#include "client/qa/qa_hud_overlay.h"

#include "client/hud/support/hud_harness.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/combatant_state.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::qa_hud {
namespace {

using hud::test::HudHarness;
using hud::test::Rgba;

TEST(QaHudOverlay, TelemetryLinesAndTheLabelScrub) {
    CombatantState self;
    self.phase = CombatPhase::Windup;
    self.phase_timer = 0.25f;
    self.phase_duration = 0.5f;
    telemetry::ClientNetTelemetrySnapshot net;
    net.transport = telemetry::ClientTransportKind::ENetUDP;
    net.rtt_ms = 41.6f;
    net.server_tick_us = 16667;
    // The formatter converts units as it prints: 0.25 s of 0.5 s becomes 250/500ms, -pi/2 wraps to
    // a yaw of 270.0, 0.1 rad becomes +5.7 deg, 41.6 ms rounds to 42 and 16667 us reads as
    // 16.67ms.
    const QaTelemetryLines l = format_qa_telemetry_lines(61.25, 7, 1, ArenaId::GraveyardHub, self, Vec3{1.5f, 2.0f, -3.25f},
                                                         -1.5707964f, 0.1f, 3.0f, 60.0f, 16.67f, net);
    EXPECT_EQ(l.line1, "TC 01:01.2 | Tick #7 | Region 1 (GraveyardHub) | Pos (+1.50, 2.00, -3.25) | Yaw 270.0 deg Pitch +5.7 deg");
    EXPECT_NE(l.line2.find(" Windup 250/500ms | Ground dY 3.0mm | 60 FPS (16.7ms) | Net: UDP RTT 42+/-0ms"),
              std::string::npos)
        << l.line2;
    EXPECT_NE(l.line2.find("SrvTick=16.67ms"), std::string::npos) << l.line2;
    // The replacement follows the case of the word it finds, so capitals stay capitals.
    EXPECT_EQ(scrub_qa_ui_label("ARGONAUT Argonaut DYNAMATION Dynamation"), "ANCIENT Ancient ULTRA Ultra");
    EXPECT_STREQ(transport_short_name(0), "Solo");
    // A number with no transport of its own falls back to UDP.
    EXPECT_STREQ(transport_short_name(9), "UDP");
}

// The second line names the weapon in hand (the picked-up loose bone while
// the own weapon is gone and the bone has hits left) and tags the stance
// the record's stance flags hold, the first of them that matches.
TEST(QaHudOverlay, TheSecondLineNamesTheBoneInHandAndTheStance) {
    struct Case {
        const char* name;
        uint16_t stance;
        bool empty_handed;
        uint8_t bone_hits;
        const char* want;  // the start of line 2
    };
    // The rows with two flags fix the precedence: half-sword wins over brace, and both brace and
    // sea floor win over swimming. The last three rows show that the club needs the empty-handed
    // flag and a non-zero hit count together.
    for (const Case& c : std::initializer_list<Case>{
             {"plain", 0, false, 0, "Zweihander Idle |"},
             {"half-sword", cf::kStanceHalfSword | cf::kStanceSpearBrace, false, 0, "Zweihander [HalfSword] Idle |"},
             {"braced spear", cf::kStanceSpearBrace | cf::kStanceSwimming, false, 0, "Zweihander [Braced] Idle |"},
             {"on the sea floor", cf::kStanceSeaFloor | cf::kStanceSwimming, false, 0, "Zweihander [Seafloor] Idle |"},
             {"swimming", cf::kStanceSwimming, false, 0, "Zweihander [Swim] Idle |"},
             {"a loose bone in hand", 0, true, 2, "Loose-Bone Club Idle |"},
             {"weapon gone, no bone", 0, true, 0, "Zweihander Idle |"},
             {"a bone count, weapon held", 0, false, 2, "Zweihander Idle |"},
         }) {
        CombatantState self;
        self.main_weapon = 1;
        cf::stance_flags(self) = c.stance;
        // The status bit is added with an OR, so other status bits in the record stay as they are,
        // while the stance flags above are replaced as a whole.
        if (c.empty_handed) cf::status_flags(self) |= cf::kStatusEmptyHanded;
        self.bone_club = c.bone_hits;
        const QaTelemetryLines l = format_qa_telemetry_lines(0.0, 0, 1, ArenaId::GraveyardHub, self, Vec3{}, 0.0f,
                                                             0.0f, 0.0f, 60.0f, 16.67f, {});
        // rfind at position 0 is a prefix test. As each wanted text runs on to the phase, a stray
        // tag between weapon and phase would fail it.
        EXPECT_EQ(l.line2.rfind(c.want, 0), 0u) << c.name << ": " << l.line2;
    }
}

TEST(QaHudOverlay, TheRibbonAndTheBannerStackAndFade) {
    HudHarness h(1280.0f, 720.0f);
    QaOverlayState s;
    const QaTelemetryLines lines{"line one", "line two"};
    h.new_frame();
    // The lines are passed in even here, so it is the qa_hud flag that holds them back, and the
    // start height comes back unchanged.
    EXPECT_EQ(draw_qa_hud_and_marker_banner(ImGui::GetForegroundDrawList(), 1280.0f, s, &lines), kQaHudTop)
        << "nothing while off";
    EXPECT_TRUE(h.foreground().texts.empty());
    s.qa_hud = true;
    s.banner_seconds = 3.0f;
    s.banner_text = "[QA MARK #M01 SAVED]";
    h.new_frame();
    const float y = draw_qa_hud_and_marker_banner(ImGui::GetForegroundDrawList(), 1280.0f, s, &lines);
    // The pointers returned by text() lead into this record, so it is kept in a named variable for
    // as long as they are used.
    const hud::test::DrawRecord r = h.foreground();
    const hud::test::DrawnText* l1 = r.text("line one");
    const hud::test::DrawnText* banner = r.text("[QA MARK #M01 SAVED]");
    ASSERT_NE(l1, nullptr) << r.all_texts();
    ASSERT_NE(banner, nullptr) << r.all_texts();
    EXPECT_EQ(l1->pos.x, 26.0f);
    EXPECT_EQ(l1->colour, (Rgba{0xf2, 0xf2, 0xf5, 0xff}));
    EXPECT_GT(banner->pos.y, l1->pos.y) << "the banner sits under the ribbon";
    EXPECT_LT(y, banner->pos.y) << "a centred banner clear of the left column leaves it alone";
    h.new_frame();
    // At 600 px the centred banner reaches into the left column, so the returned y has to clear
    // it. At 1280 px it did not.
    const float narrow = draw_qa_hud_and_marker_banner(ImGui::GetForegroundDrawList(), 600.0f, s, &lines);
    const hud::test::DrawRecord narrow_record = h.foreground();
    const hud::test::DrawnText* over = narrow_record.text("[QA MARK #M01 SAVED]");
    ASSERT_NE(over, nullptr);
    EXPECT_GT(narrow, over->pos.y) << "a banner over the left column pushes the next element below it";
    s.banner_seconds = 0.175f;  // half way through the fade
    h.new_frame();
    draw_qa_hud_and_marker_banner(ImGui::GetForegroundDrawList(), 1280.0f, s, &lines);
    const hud::test::DrawRecord faded_record = h.foreground();
    const hud::test::DrawnText* faded = faded_record.text("[QA MARK #M01 SAVED]");
    ASSERT_NE(faded, nullptr);
    // Half of 255 is 127.5, which is cut to 127. With 0.175 s as the half-way point, the fade
    // takes up the last 0.35 s of the banner.
    EXPECT_EQ(faded->colour.a, 127);
    h.end_frame();
}

}  // namespace
}  // namespace tw::qa_hud
