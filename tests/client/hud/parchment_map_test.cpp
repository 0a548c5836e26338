// The parchment maps: which parchment shows, the fire and clue rules and the
// explorer's level band and scale as tables, and through the harness the
// explorer's floors (a stair passage on the player's level with its up
// triangle, a chamber 2.2 m down drawn as a ghost with diagonals, 2.1 m down
// as current) and the clue parchment's hidden ink.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

#include "client/hud/parchment_map.h"
#include "client/hud/support/hud_harness.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::parchment {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

// Tests the parchment rules as plain function calls first, then draws whole parchments through a
// HUD harness and inspects the recorded texts and shapes. The drawing tests fill a ParchmentView
// with pointers to their own layout, snapshot, discovery lists and player, so changing one of
// those between draws changes the next picture. Shapes are found by exact colour, which makes the
// colour values part of what is tested. This helper builds a square chamber whose side is twice
// half, 4 m by default, with its centre height set to the floor height.
ChamberNode chamber(float x, float z, float floor, float half = 2.0f) {
    ChamberNode c;
    c.center = {x, floor, z};
    c.half_extents = {half, 2.0f, half};
    c.floor_y = floor;
    c.kind = 1;
    return c;
}

TEST(ParchmentRules, ChoiceFireCluesAndLevels) {
    WorldSnapshotMsg camp;
    camp.goal_flags = kQuestFlagBasecamp;
    const WorldSnapshotMsg plain;
    // One layout with a chamber and one without: a dungeon whose layout has no chambers shows no
    // parchment, the same as an unfit island.
    ProcgenLayout level;
    level.chambers = {chamber(0, 0, 0)};
    const ProcgenLayout empty;
    struct Case { bool pocket, welcomed; ArenaId arena; const WorldSnapshotMsg* snap; const ProcgenLayout* layout; Choice want; };
    // A pocket turns the open ocean's sea chart into the explorer. The island needs both the
    // basecamp flag in its snapshot and a welcomed player; dropping either gives nothing.
    for (const Case& c : std::initializer_list<Case>{
             {false, true, ArenaId::OpenOcean, nullptr, &level, Choice::SeaChart},
             {true, true, ArenaId::OpenOcean, nullptr, &level, Choice::Explorer},
             {false, true, ArenaId::BiomeIsland, &camp, nullptr, Choice::WeaversCrag},
             {false, true, ArenaId::BiomeIsland, &plain, nullptr, Choice::Nothing},
             {false, false, ArenaId::BiomeIsland, &camp, nullptr, Choice::Nothing},
             {false, true, ArenaId::DungeonEarth, nullptr, &empty, Choice::Nothing},
             {false, true, ArenaId::DungeonEarth, nullptr, &level, Choice::Explorer}})
        EXPECT_EQ(choose_parchment(c.pocket, c.welcomed, c.arena, c.snap, c.layout), c.want) << int(c.arena);

    CombatantState me;
    me.pos = {6.0f, 0.0f, 0.0f};
    EXPECT_TRUE(near_fire(&me, true, {}));          // exactly 6 m counts
    // Just past the limit, so together with the check above this fixes the radius at 6 m
    // inclusive.
    me.pos.x = 6.01f;
    EXPECT_FALSE(near_fire(&me, true, {}));
    // At 1 m the distance is no longer the obstacle, so the next result depends on the lit flag
    // alone. The loop further down keeps this position too.
    me.pos.x = 1.0f;
    EXPECT_FALSE(near_fire(&me, false, {})) << "never by an unlit basecamp";
    EXPECT_FALSE(near_fire(nullptr, true, {}));
    // The basecamp's place comes from the server: one that is not a number
    // is no fire within 6 m, and reveals no fire ink.
    for (const Vec3 camp : {Vec3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
                            Vec3{0.0f, std::numeric_limits<float>::infinity(), 0.0f}})
        EXPECT_FALSE(near_fire(&me, true, camp)) << camp.x << " " << camp.y;
    // The skull's remaining time counts by itself: the basecamp is unlit and 500 m away, yet the
    // player is near fire.
    me.blazing_skull_s = 40;
    me.pos.x = 500.0f;
    EXPECT_TRUE(near_fire(&me, false, {})) << "a burning skull carries fire anywhere";

    // Bit 0 is always shown, bit 2 (fire ink) near fire, bit 1 once inked.
    EXPECT_EQ(revealed_clues(0, false), 0x01);
    // The result is the stored ink mask with bits added: 0x01 | 0x04 = 0x05 near fire, and 0x02 |
    // 0x01 = 0x03 with stored ink. The 0x80 case shows that other stored bits pass through.
    EXPECT_EQ(revealed_clues(0, true), 0x05);
    EXPECT_EQ(revealed_clues(0x02, false), 0x03);
    EXPECT_EQ(revealed_clues(0x80, false), 0x81);

    // The level band ends between 2.1 m and 2.2 m of height difference, the same way up and down.
    // The drawing test below places its chambers on both sides of that edge.
    EXPECT_TRUE(on_level(2.1f, 0.0f));
    EXPECT_FALSE(on_level(-2.2f, 0.0f));
    EXPECT_FALSE(on_level(2.2f, 0.0f));

    // The scale is the smaller of the two fits, 300 / 8 = 37.5 against 800 / 8 = 100, so the map
    // fits both ways. Without the 8 m minimum a lone 4 m chamber would be blown up to twice that.
    const ExplorerFrame f = explorer_frame(level, ImVec2(0, 0), ImVec2(896, 420));
    EXPECT_FLOAT_EQ(f.k, std::min(300.0f / 8.0f, 800.0f / 8.0f)) << "a 4 m chamber spans the 8 m minimum";
}

// Holds a small explorer level together with the view that points into it. The view keeps
// addresses of this object's own members, so a copied or moved ExplorerRun would still look at the
// old one; use it in place.
struct ExplorerRun {
    HudHarness h;
    ProcgenLayout layout;
    std::vector<uint8_t> rooms, passages;
    CombatantState me;
    ParchmentView v;
    uint8_t target = 0;
    ExplorerRun() {
        // With the player at height 0 the three chambers are level, 2.2 m down (a ghost) and 2.1 m
        // down (still current).
        layout.chambers = {chamber(0, 0, 0.0f), chamber(12, 0, -2.2f), chamber(0, 12, -2.1f)};
        GraphEdge stairs;
        stairs.kind = 3;
        stairs.width = 2.0f;
        // The ports are at heights 0 and 3, so the passage's middle is at 1.5, which is what its
        // level and its triangle are judged by.
        stairs.port_a = {2, 0, 0};
        stairs.port_b = {10, 3, 0};
        layout.edges = {stairs};
        // Entries run parallel to layout.chambers, and passages to layout.edges, so the lengths
        // must match when either changes.
        rooms = {1, 1, 1};
        passages = {1};
        v.welcomed = true;
        v.arena = ArenaId::DungeonEarth;
        v.layout = &layout;
        v.room_discovered = &rooms;
        v.passage_discovered = &passages;
        v.local = &me;
        v.chamber_number = 2;
    }
    // Runs one complete frame and returns its record by value. The record is taken between drawing
    // and end_frame, while the frame's background list is still filled.
    DrawRecord draw() {
        h.new_frame();
        draw_parchment_map_contents(ImGui::GetBackgroundDrawList(), ImVec2(20, 20), ImVec2(900, 700), v, target);
        DrawRecord d = h.background();
        h.end_frame();
        return d;
    }
};

TEST(ParchmentDraw, ExplorerFloorsAroundThePlayer) {
    ExplorerRun r;
    DrawRecord d = r.draw();
    EXPECT_NE(d.text("EXPLORER PARCHMENT  |  Chamber 2/4  |  Discovered 3/3  |  Elev 0.0m"), nullptr) << d.all_texts();
    const Rgba up{32, 88, 56, 240}, down{142, 58, 28, 240}, ghost_diagonal{96, 80, 58, 55};
    EXPECT_NE(d.shape(up), nullptr) << "mid height 1.5 is on the level: stairs going up";
    EXPECT_EQ(d.shape(down), nullptr);
    // The pointer refers into d, so it must be used before d is overwritten by the next draw.
    const hud::test::DrawnShape* diag = d.shape(ghost_diagonal);
    ASSERT_NE(diag, nullptr) << "the chamber 2.2 m down is a ghost";
    const ExplorerFrame f = explorer_frame(r.layout, ImVec2(20, 20), ImVec2(900, 700));
    // The frame is recomputed from the same layout and corners as the draw. The middle of the
    // diagonal must then land on the ghost chamber's centre at x = 12, within 2 px, whatever the
    // scale is.
    EXPECT_NEAR((diag->min.x + diag->max.x) * 0.5f, f.screen_centre.x + f.k * (12.0f - f.centre_x), 2.0f);
    // Only one ghost: the chamber 2.1 m down is on the player's level.
    size_t diagonals = 0;
    // shape() reports a single match, so a second ghost would go unnoticed without counting the
    // whole record.
    for (const auto& s : d.shapes) diagonals += s.colour == ghost_diagonal;
    EXPECT_EQ(diagonals, 1u);

    // From height 3 the passage's middle is 1.5 m below, still inside the level band, so it stays
    // drawn and just the triangle flips.
    r.me.pos.y = 3.0f;  // up the stairs: they now lead down
    d = r.draw();
    EXPECT_NE(d.shape(down), nullptr);
    // Assigning new contents keeps the vectors at the same address, so the view sees them without
    // being set up again.
    r.rooms = {1, 0, 0};
    r.passages = {0};
    d = r.draw();
    EXPECT_NE(d.text_containing("Discovered 1/3"), nullptr) << d.all_texts();
    EXPECT_EQ(d.shape(down), nullptr) << "an undiscovered passage is not drawn";
}

// Walks one scene through three states: by the lit camp, too far from it, and with the camp unlit
// but one clue inked.
TEST(ParchmentDraw, CluesShowNearTheLitBasecamp) {
    HudHarness h;
    WorldSnapshotMsg snap;
    snap.goal_flags = kQuestFlagBasecamp | kQuestFlagBasecampLit;
    snap.marker_a = {10, 0, 10};
    CombatantState me;
    // The player is 4 m from the camp along z, inside the 6 m fire radius. Moving to z = 30 makes
    // it 20 m.
    me.pos = {10, 0, 14};
    ParchmentView v;
    v.welcomed = true;
    v.arena = ArenaId::BiomeIsland;
    v.snapshot = &snap;
    v.local = &me;
    uint8_t target = 0;
    const auto draw = [&] {
        h.new_frame();
        draw_parchment_map_contents(ImGui::GetBackgroundDrawList(), ImVec2(20, 20), ImVec2(1300, 760), v, target);
        DrawRecord d = h.background();
        h.end_frame();
        return d;
    };
    DrawRecord d = draw();
    const hud::test::DrawnText* camp = d.text("Basecamp [Safe Haven]");
    // Stops the test here when the label is missing, since the next line reads through the
    // pointer.
    ASSERT_NE(camp, nullptr) << d.all_texts();
    EXPECT_EQ(camp->colour, (Rgba{178, 76, 16, 245}));
    EXPECT_NE(d.shape(Rgba{216, 108, 24, 245}), nullptr) << "the lit camp's ring";
    EXPECT_NE(d.text_containing("[Fire-Ink Revealed]"), nullptr);
    // This note belongs to ink bit 1, which is not stored yet; being near fire does not reveal it.
    EXPECT_EQ(d.text_containing("[Scout Pelleas Note]"), nullptr);
    me.pos = {10, 0, 30};
    d = draw();
    EXPECT_EQ(d.text_containing("[Fire-Ink Revealed]"), nullptr) << "too far from the fire";
    // Bit 1 brings the note back without any fire. Clearing the lit flag while keeping the
    // basecamp flag leaves the parchment chosen but changes the camp's label and its colour.
    snap.goal_ink_mask = 0x02;
    snap.goal_flags = kQuestFlagBasecamp;
    d = draw();
    const hud::test::DrawnText* ring = d.text("Old Basecamp Ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->colour, (Rgba{52, 38, 26, 225}));
    EXPECT_NE(d.text_containing("[Scout Pelleas Note]"), nullptr);
}

}  // namespace
}  // namespace tw::parchment
