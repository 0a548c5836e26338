// The sea chart: its frame and the kraken report's fade and ring as tables,
// and through the harness what the chart shows without a snapshot, the chart
// X of a pin and of the quest (a far cell pulled in to the 10500 circle),
// outlaw labels, the ship header and the navigation bar's destinations.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

#include "client/hud/sea_chart.h"
#include "client/hud/support/hud_harness.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/sea_islands.h"

namespace tw::seachart {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

TEST(SeaChartRules, FrameAndKrakenReport) {
    ChartFrame f = chart_frame(ImVec2(10, 20), ImVec2(1000, 726));
    EXPECT_FLOAT_EQ(f.k, 600.0f / 9600.0f);
    EXPECT_FLOAT_EQ(f.centre.x, 510.0f);
    EXPECT_FLOAT_EQ(f.centre.y, 20.0f + 58.0f + 300.0f);
    f = chart_frame(ImVec2(0, 0), ImVec2(484, 726));
    EXPECT_FLOAT_EQ(f.k, 400.0f / 9600.0f) << "the narrower axis sets the scale";

    struct Case { float age; int alpha; float radius; };
    for (const Case& c : std::initializer_list<Case>{{2000.0f, 46, 295.2f},
                                                    {0.0f, 210, 36.0f},
                                                    {-5.0f, 210, 36.0f},
                                                    {540.0f, 105, 165.6f},
                                                    {842.4f, 46, 238.176f},   // f = 0.22 - a hair below
                                                    {842.3f, 46, 238.152f}}) {
        const KrakenMark m = kraken_mark(c.age);
        EXPECT_NEAR(m.radius_m, c.radius, 1e-3f) << c.age;
        if (c.age == 842.3f) {
            EXPECT_GE(m.alpha, 46) << c.age;  // 0.22 or just above: 210 x f, truncated
        } else {
            EXPECT_EQ(m.alpha, c.alpha) << c.age;
        }
    }
}

struct ChartRun {
    HudHarness h;
    WorldSnapshotMsg snap;
    SeaChartView v;
    uint8_t target = kTargetNone;
    const ImVec2 origin{20, 20}, size{1000, 700};
    bool warm = false;
    DrawRecord frame(bool with_snapshot, ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        // The auto-sized navigation bar takes its new width a frame late.
        if (!warm) {
            warm = true;
            frame(with_snapshot);
            warm = mouse.x >= 0.0f;
        }
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        v.snapshot = with_snapshot ? &snap : nullptr;
        draw_sea_chart_contents(ImGui::GetBackgroundDrawList(), origin, size, v, target);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
};

TEST(SeaChartDraw, WithoutASnapshotOnlyTheFixedChart) {
    ChartRun r;
    DrawRecord d = r.frame(false);
    EXPECT_NE(d.text("SEA CHART  |  Open Archipelago  |  Harbor (0,0) & Uncharted Quest Isles"), nullptr)
        << d.all_texts();
    EXPECT_NE(d.text("Home Fjord (0,0)"), nullptr);
    EXPECT_NE(d.text("N"), nullptr);
    for (const SeaIsland& is : charted_sea_islands(kDefaultOceanSeed)) EXPECT_NE(d.text(is.name), nullptr) << is.name;
    for (const char* b : {"Harbor", "Earth", "Wind", "Fire", "Aether"}) EXPECT_NE(d.text(b), nullptr) << b;
    // (The harness reads a 'g' or a 'y' next to a blank as a break: the
    // buttons are found by their first letters.)
    EXPECT_EQ(d.text_containing("Weaver's Cra"), nullptr);
    EXPECT_EQ(d.text_containing("Beacon"), nullptr);

    // A destination button sets the target.
    const hud::test::DrawnText* wind = d.text("Wind");
    ASSERT_NE(wind, nullptr);
    const ImVec2 at(wind->pos.x + 4, wind->pos.y + 4);
    r.frame(false, at);
    r.frame(false, at, true);
    r.frame(false, at);
    EXPECT_EQ(r.target, kTargetWind);
}

TEST(SeaChartDraw, ChartXPinsOutlawsAndTheShipHeader) {
    ChartRun r;
    // A pin far out: drawn on the 10500 circle, labelled with its cell.
    r.snap.chart_pin_active = 1;
    r.snap.chart_pin_x = 100;
    r.snap.chart_pin_z = 0;
    DrawRecord d = r.frame(true);
    const hud::test::DrawnText* x = d.text("SeaChart X (100,0)");
    ASSERT_NE(x, nullptr) << d.all_texts();
    const ChartFrame f = chart_frame(r.origin, r.size);
    EXPECT_NEAR(x->pos.x, std::floor(f.centre.x + f.k * 10500.0f + 12.0f), 1.0f);
    EXPECT_NE(d.text_containing("Weaver's Cra"), nullptr) << d.all_texts();

    // The pin on the quest's own cell takes the quest's label without the quest.
    const QuestIslandSpec& pkg = weavers_crag_quest_package().island;
    r.snap.chart_pin_x = pkg.chart_q;
    r.snap.chart_pin_z = pkg.chart_r;
    char want[64];
    std::snprintf(want, sizeof want, "Weaver's Crag [QUEST] (%d,%d)", pkg.chart_q, pkg.chart_r);
    d = r.frame(true);
    EXPECT_NE(d.text(want), nullptr) << d.all_texts();
    r.snap.chart_pin_active = 0;
    d = r.frame(true);
    EXPECT_EQ(d.text(want), nullptr) << "no pin and no quest under way: no X";
    r.snap.goal_id = 1;
    r.snap.goal_status = kGoalStatusActive;
    d = r.frame(true);
    EXPECT_NE(d.text(want), nullptr);

    OutlawPingNet o;
    o.bounty_gold = 50;
    o.at_sea = 1;
    OutlawPingNet named;
    std::snprintf(named.name, sizeof named.name, "Grimm");
    named.bounty_gold = 7;
    r.snap.outlaw_pings = {o, named};
    ShipState ship;
    ship.ship_id = 44;
    ship.hull_hp = 150.0f;
    ship.cargo_crates = 3;
    ship.aux_count = 1;
    r.snap.ships = {ship};
    r.v.has_local_combatant = true;
    r.v.local_ship_id = 44;
    r.snap.sky_beacon_active = 1;
    r.snap.sky_beacon_cell_x = 4;
    r.snap.sky_beacon_cell_z = -3;
    r.snap.sky_beacon_seconds = 90;
    d = r.frame(true);
    EXPECT_NE(d.text("OUTLAW (50 Gold) [SEA]"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Grimm (7 Gold)"), nullptr);
    EXPECT_NE(d.text("SEA CHART  |  Hull 150/200  |  Cargo 3 (Lockbox 1/2)  |  Trim Sails to Wind"), nullptr);
    EXPECT_NE(d.text("[3]"), nullptr);
    EXPECT_NE(d.text("SKY-BEACON (4,-3) [90s]"), nullptr);
    EXPECT_NE(d.text_containing("Beacon"), nullptr) << d.all_texts();
}

// The elder whale's label follows the maw its record opens (the feeding
// gape the server writes in `dive`, as the whale's mesh opens it): open
// from one half on.
TEST(SeaChartDraw, TheWhaleLabelFollowsItsMaw) {
    ChartRun r;
    r.snap.optional_blocks |= kOptElderWhale;
    r.snap.elder_whale.position = {800.0f, 0.0f, -600.0f};
    struct Case { float dive; bool open; };
    for (const Case c : {Case{0.0f, false}, Case{0.49f, false}, Case{0.5f, true}, Case{0.93f, true}}) {
        r.snap.elder_whale.dive = c.dive;
        DrawRecord d = r.frame(true);
        EXPECT_EQ(d.text("ELDER WHALE [MAW OPEN!]") != nullptr, c.open) << c.dive << d.all_texts();
        EXPECT_EQ(d.text_containing("Elder Whale Son") != nullptr, !c.open) << c.dive;
    }
    r.snap.optional_blocks &= ~kOptElderWhale;
    DrawRecord d = r.frame(true);
    EXPECT_EQ(d.text_containing("Elder Whale"), nullptr);
    EXPECT_EQ(d.text("ELDER WHALE [MAW OPEN!]"), nullptr);
}

}  // namespace
}  // namespace tw::seachart

namespace tw::seachart {
namespace {

// The kraken's report comes from the server: an age no number can date
// draws no sighting at all, and an age too old for the minutes' counter
// reads its largest count instead of wrapping below zero.
TEST(SeaChartDraw, AKrakenReportOutOfRangeStaysSound) {
    ChartRun r;
    r.snap.optional_blocks |= kOptKraken;
    r.snap.kraken.sighted = 1;
    r.snap.kraken.sighting_x = 300.0f;
    r.snap.kraken.sighting_z = -200.0f;
    r.snap.kraken.drift_octant = 2;
    struct Case { float age; const char* label; };
    for (const Case c : {Case{600.0f, "KRAKEN: Spotted 10m ago, drifting E"},
                         Case{1.0e30f, "KRAKEN: Spotted 2147483647m ago, drifting E"},
                         // 2^31 minutes exactly: the first count an int cannot hold.
                         Case{128849018880.0f, "KRAKEN: Spotted 2147483647m ago, drifting E"},
                         Case{std::numeric_limits<float>::infinity(), nullptr},
                         Case{std::numeric_limits<float>::quiet_NaN(), nullptr}}) {
        r.snap.kraken.seconds_since_sighting = c.age;
        DrawRecord d = r.frame(true);
        if (c.label != nullptr) {
            EXPECT_NE(d.text(c.label), nullptr) << c.age << d.all_texts();
        } else {
            EXPECT_EQ(d.text_containing("KRAKEN:"), nullptr) << c.age << d.all_texts();
        }
    }
    // A sighting that cannot be placed is not drawn either.
    r.snap.kraken.seconds_since_sighting = 60.0f;
    r.snap.kraken.sighting_x = std::numeric_limits<float>::quiet_NaN();
    DrawRecord d = r.frame(true);
    EXPECT_EQ(d.text_containing("KRAKEN:"), nullptr) << d.all_texts();
    // The calm seas' line says its grace in hours, or is left off when the
    // grace is no number.
    r.snap.kraken.slain = 1;
    r.snap.kraken.calm_seas_remaining = 5400.0f;
    d = r.frame(true);
    EXPECT_NE(d.text("CALM SEAS \xe2\x80\x94 Roaming Kraken Slain (1.5h grace)"), nullptr) << d.all_texts();
    r.snap.kraken.calm_seas_remaining = std::numeric_limits<float>::quiet_NaN();
    d = r.frame(true);
    EXPECT_EQ(d.text_containing("CALM SEAS"), nullptr) << d.all_texts();
}


// The chart X's route starts at the player's ship, which the server places:
// a ship out of all reach leaves no route, and the chart draws on.
TEST(SeaChartDraw, ARouteFromAShipOutOfAllReachIsLeftOff) {
    ChartRun r;
    r.snap.chart_pin_active = 1;
    r.snap.chart_pin_x = 8;
    r.snap.chart_pin_z = 4;
    ShipState ship;
    ship.ship_id = 9;
    r.snap.ships = {ship};
    r.v.has_local_combatant = true;
    r.v.local_ship_id = 9;
    r.v.welcomed = true;
    r.v.arena = ArenaId::OpenOcean;
    for (const float x : {1.0e9f, std::numeric_limits<float>::infinity()}) {
        r.snap.ships[0].pos = {x, 0.0f, 0.0f};
        const DrawRecord d = r.frame(true);
        EXPECT_NE(d.text("SeaChart X (8,4)"), nullptr) << x << d.all_texts();
        EXPECT_LT(d.solid.size(), 20000u) << x;
    }
}

}  // namespace
}  // namespace tw::seachart
