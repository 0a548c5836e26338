// The map modal's terrain view: the height bands, the water and undrawn
// rules of a biome-island cell, the seed and the frame's scale as tables, and
// through the harness what each map draws (the harbour map on the open ocean
// without ships, waypoint or arrow; the island's landmarks and basecamp, on
// every biome where the collision world puts the pier and the barrow).
#include <gtest/gtest.h>

#include <initializer_list>

#include "client/hud/island_map.h"
#include "client/hud/support/hud_harness.h"
#include "shared/base/float_math.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::minimap {
namespace {

using hud::test::DrawRecord;
using hud::test::DrawnText;
using hud::test::HudHarness;
using hud::test::Rgba;
using hud::test::unpack;

TEST(IslandMapRules, HeightBandsWaterAndUndrawnCells) {
    const Rgba water{28, 66, 86, 245}, sand{126, 112, 82, 245}, low{54, 72, 52, 245}, mid{72, 86, 68, 245},
               high{94, 102, 86, 245};
    struct Case { bool landmark; float h; bool drawn; Rgba colour; };
    for (const Case& c : std::initializer_list<Case>{
             {true, 26.01f, true, high}, {true, 26.0f, true, mid}, {true, 14.0f, true, low}, {true, 4.0f, true, sand},
             {true, 0.12f, true, water}, {true, -1.39f, true, water}, {true, -1.4f, false, {}},
             {true, -2.0f, false, {}},  // a landmark floor this low is left undrawn
             {false, -2.0f, true, water},  // open water around the island is painted
             {false, -0.66f, true, water}, {false, -0.65f, true, water}, {false, 0.5f, true, sand}}) {
        ImU32 out = 0;
        EXPECT_EQ(island_cell_colour(c.landmark, c.h, out), c.drawn) << c.landmark << " " << c.h;
        if (c.drawn) EXPECT_EQ(unpack(out), c.colour) << c.landmark << " " << c.h;
    }
    ImU32 out = 0;
    EXPECT_FALSE(height_band_colour(-1.4f, out));
    EXPECT_EQ(island_map_seed(0, IslandBiome::Fire), 3u * 977u + 0x7E860001ull);
    EXPECT_EQ(island_map_seed(1234, IslandBiome::Fire), 1234u);
}

TEST(IslandMapRules, FrameFitsTheSmallerAxis) {
    struct Case { ArenaId arena; bool home; float span, k; };
    for (const Case& c : std::initializer_list<Case>{{ArenaId::BiomeIsland, false, 230.0f, 300.0f / 230.0f},
                                                    {ArenaId::GraveyardHub, true, 340.0f, 300.0f / 340.0f},
                                                    {ArenaId::OpenOcean, true, 340.0f, 300.0f / 340.0f},
                                                    {ArenaId::GuildFortress, false, 230.0f, 300.0f / 230.0f}}) {
        const IslandMapFrame f = island_map_frame(c.arena, ImVec2(10, 20), ImVec2(656, 356));
        EXPECT_EQ(f.home, c.home);
        EXPECT_EQ(f.span_m, c.span);
        EXPECT_FLOAT_EQ(f.k, c.k);
        EXPECT_FLOAT_EQ(f.centre.x, 338.0f);
        EXPECT_FLOAT_EQ(f.centre.y, 198.0f);
    }
    EXPECT_EQ(island_pier_point(IslandBiome::HomeFjord).z, -40.5f);
    EXPECT_EQ(island_barrow_point(IslandBiome::HomeFjord).x, -6.0f);
    EXPECT_EQ(island_barrow_point(IslandBiome::HomeFjord).z, 38.0f);
}

const ImVec2 kMapOrigin{20, 20}, kMapSize{900, 700};

struct MapRun {
    HudHarness h;
    WorldSnapshotMsg snap;
    QuestWaypointInfo wp;
    MapRun() {
        ShipState own, other;
        own.owner_id = 7;
        own.pos = {20, 0, 20};
        other.owner_id = 8;
        other.pos = {-20, 0, 20};
        snap.ships = {own, other};
        wp.valid = true;
        wp.target = {10, 0, -10};
    }
    DrawRecord draw(ArenaId arena, bool with_snapshot = true, IslandBiome biome = IslandBiome::HomeFjord) {
        h.new_frame();
        draw_overhead_island_map_canvas(ImGui::GetBackgroundDrawList(), kMapOrigin, kMapSize, arena, biome, 0,
                                        Vec3{5, 0, 5}, 0.3f, 7, with_snapshot ? &snap : nullptr, wp);
        DrawRecord d = h.background();
        h.end_frame();
        return d;
    }
};

TEST(IslandMapDraw, OpenOceanShowsTheHarbourWithoutShipsWaypointOrArrow) {
    MapRun r;
    const Rgba arrow_ring{84, 235, 160, 225}, own_ship{72, 198, 255, 255}, waypoint{255, 214, 78, 255};
    DrawRecord d = r.draw(ArenaId::OpenOcean);
    for (const char* name : {"Graveyard Bluff", "Cartographer Morrow", "Mid-Hill Plaza", "Port Town",
                             "Dockmaster Briggs (Harbor Pier)", "Pirate's Cove"})
        EXPECT_NE(d.text(name), nullptr) << name << "\n" << d.all_texts();
    EXPECT_NE(d.text_containing("Home Fjord & Graveyard Harbor (N = Up)"), nullptr);
    EXPECT_EQ(d.text("Your Skiff"), nullptr);
    EXPECT_EQ(d.shape(arrow_ring), nullptr);
    EXPECT_EQ(d.shape(own_ship), nullptr);
    EXPECT_EQ(d.shape(waypoint), nullptr);

    d = r.draw(ArenaId::GraveyardHub);
    EXPECT_NE(d.text("Your Skiff"), nullptr) << d.all_texts();
    EXPECT_NE(d.shape(arrow_ring), nullptr);
    EXPECT_NE(d.shape(own_ship), nullptr);
    EXPECT_NE(d.shape(waypoint), nullptr);
    r.wp.chart_target = true;  // a sailing destination is not marked on the island
    d = r.draw(ArenaId::GraveyardHub);
    EXPECT_EQ(d.shape(waypoint), nullptr);
}

TEST(IslandMapDraw, BiomeIslandLandmarksBasecampAndWater) {
    MapRun r;
    DrawRecord d = r.draw(ArenaId::BiomeIsland, false);
    EXPECT_NE(d.text("South Landing Pier"), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Silk-Bound Barrow Entrance"), nullptr);
    EXPECT_EQ(d.text("Unlit Basecamp"), nullptr);
    EXPECT_NE(d.text_containing("Current Expedition Island"), nullptr);
    // The island's corners are open water.
    const hud::test::DrawnShape* water = d.shape(Rgba{28, 66, 86, 245});
    ASSERT_NE(water, nullptr);

    r.snap.goal_flags = kQuestFlagBasecamp;
    d = r.draw(ArenaId::BiomeIsland);
    EXPECT_NE(d.text("Unlit Basecamp"), nullptr) << d.all_texts();
    EXPECT_NE(d.shape(Rgba{214, 188, 128, 245}), nullptr) << "the unlit camp's dot";
    r.snap.goal_flags = kQuestFlagBasecamp | kQuestFlagBasecampLit;
    d = r.draw(ArenaId::BiomeIsland);
    EXPECT_NE(d.text("Basecamp [Safe Haven]"), nullptr);
    EXPECT_NE(d.shape(Rgba{255, 164, 52, 255}), nullptr) << "the lit camp's dot";
    EXPECT_EQ(d.text("Graveyard Bluff"), nullptr);
}

// The world (x, z) a marker's label names: the label sits 8 px right of and
// 7 px above the marker's centre.
Vec3 labelled_point(const DrawnText& t, const IslandMapFrame& f) {
    return {(t.pos.x - 8.0f - f.centre.x) / f.k, 0.0f, (t.pos.y + 7.0f - f.centre.y) / f.k};
}

float ground_distance(const Vec3& a, const Vec3& b) { return hypot_f(a.x - b.x, a.z - b.z); }

// On every biome the pier's label stands on the pier the collision world
// lays (its first box, a floor; the home fjord's pier off its landing at
// z = -40.5) and the barrow's label at the barrow's mouth, where the throat's
// first wall stands within a few metres (the home fjord's mouth at (-6, 38)).
TEST(IslandMapDraw, PierAndBarrowLabelsStandWhereTheCollisionWorldPutsThemOnEveryBiome) {
    MapRun r;
    const IslandMapFrame f = island_map_frame(ArenaId::BiomeIsland, kMapOrigin, kMapSize);
    const float px = 1.0f / f.k;  // labels sit on whole pixels
    constexpr size_t kPierBox = 0, kFirstThroatWall = 2;  // after the pier and the jetty
    for (uint8_t b = 0; b < 5; ++b) {
        SCOPED_TRACE(static_cast<int>(b));
        const IslandBiome biome = static_cast<IslandBiome>(b);
        const DrawRecord d = r.draw(ArenaId::BiomeIsland, false, biome);
        const DrawnText* pier = d.text("South Landing Pier");
        const DrawnText* barrow = d.text("Silk-Bound Barrow Entrance");
        ASSERT_NE(pier, nullptr) << d.all_texts();
        ASSERT_NE(barrow, nullptr) << d.all_texts();
        const Vec3 pier_at = labelled_point(*pier, f), barrow_at = labelled_point(*barrow, f);
        if (b == 0) {
            EXPECT_LE(ground_distance(pier_at, Vec3{0.0f, 0.0f, -40.5f}), px);
            EXPECT_LE(ground_distance(barrow_at, Vec3{-6.0f, 0.0f, 38.0f}), px);
            continue;
        }
        const std::vector<ArenaBox> boxes =
            build_arena_static_boxes_ext(ArenaId::BiomeIsland, biome, island_map_seed(0, biome), false);
        ASSERT_GT(boxes.size(), kFirstThroatWall);
        ASSERT_EQ(boxes[kPierBox].is_floor, 1);
        EXPECT_LE(ground_distance(pier_at, boxes[kPierBox].center), px) << "the pier label off the pier";
        EXPECT_LE(ground_distance(barrow_at, boxes[kFirstThroatWall].center), 5.0f) << "the barrow label off its mouth";
        EXPECT_GT(ground_distance(pier_at, barrow_at), 100.0f) << "the trail runs between them";
    }
}

}  // namespace
}  // namespace tw::minimap
