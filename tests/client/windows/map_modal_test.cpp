// The map modal: its size inside the insets, the map's arena, the choice of
// painter and the parchment toggle as tables, and through the harness the
// view switch (WORLD keeps the parchment choice), the close button, the
// quest line, nothing drawn while the tome is open, and the row's quest
// line measured from the ship's deck aboard.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "client/hud/support/hud_harness.h"
#include "client/input/keymap.h"
#include "client/session/session.h"
#include "client/windows/map_modal.h"
#include "client/windows/map_modal_row.h"
#include "shared/base/math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::mapmodal {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

TEST(MapModalRules, SizeArenaPainterAndToggle) {
    // The insets come off both sides: 800 - 20 - 20 = 760 wide and 600 - 20 - 20 = 560 high.
    ImVec2 s = modal_size(ImVec2(800, 600), SafeAreaInsets{20, 20, 20, 20});
    EXPECT_EQ(s.x, 760.0f);
    EXPECT_EQ(s.y, 560.0f);
    // On a display this small a floor wins over fitting: the size comes back as 340 by 300, larger
    // than the 300 by 200 it was given, so callers can't assume the modal stays inside the
    // display.
    s = modal_size(ImVec2(300, 200), SafeAreaInsets{});
    EXPECT_EQ(s.x, 340.0f);
    EXPECT_EQ(s.y, 300.0f);

    // The first flag wins over the second: with both set the answer is the crypt, not the arena
    // passed in. With just the second set that arena comes back unchanged.
    EXPECT_EQ(modal_arena(true, true, ArenaId::OpenOcean, 1), ArenaId::PersonalCrypt);
    EXPECT_EQ(modal_arena(false, true, ArenaId::OpenOcean, 1), ArenaId::OpenOcean);
    // With both flags off the arena argument is not the answer; the last number decides. It takes
    // any sign: 7 gives the hub and -3 the temple courtyard.
    EXPECT_EQ(modal_arena(false, false, ArenaId::OpenOcean, 7), ArenaId::GraveyardHub);
    EXPECT_EQ(modal_arena(false, false, ArenaId::OpenOcean, -3), ArenaId::TempleCourtyard);

    struct Case { uint32_t view; bool layout; ArenaId arena; bool parchment; Painter want; };
    // The rows are in order of precedence. The WORLD view gives the sea chart whatever else is
    // set; a generated layout gives the parchment even with the choice off, but not on the open
    // ocean; without a layout the choice counts on a biome island and is ignored at the hub.
    for (const Case& c : std::initializer_list<Case>{
             {kViewWorld, true, ArenaId::DungeonEarth, true, Painter::SeaChart},
             {kViewIsland, true, ArenaId::DungeonEarth, false, Painter::Parchment},  // inside a generated level
             {kViewIsland, true, ArenaId::OpenOcean, true, Painter::Terrain},
             {kViewIsland, false, ArenaId::BiomeIsland, true, Painter::Parchment},
             {kViewIsland, false, ArenaId::BiomeIsland, false, Painter::Terrain},
             {kViewIsland, false, ArenaId::GraveyardHub, true, Painter::Terrain}})
        EXPECT_EQ(choose_painter(c.view, c.layout, c.arena, c.parchment), c.want)
            << c.view << " " << c.layout << " " << int(c.arena) << " " << c.parchment;

    // The toggle needs three things at once: the ISLAND view, a biome island and a snapshot whose
    // goal flags hold the basecamp bit. The first check below meets them all and the others break
    // one each; a null snapshot counts as no basecamp.
    WorldSnapshotMsg camp;
    camp.goal_flags = kQuestFlagBasecamp;
    const WorldSnapshotMsg none;
    EXPECT_TRUE(parchment_toggle_shown(kViewIsland, ArenaId::BiomeIsland, &camp));
    EXPECT_FALSE(parchment_toggle_shown(kViewIsland, ArenaId::BiomeIsland, &none));
    EXPECT_FALSE(parchment_toggle_shown(kViewIsland, ArenaId::BiomeIsland, nullptr));
    EXPECT_FALSE(parchment_toggle_shown(kViewWorld, ArenaId::BiomeIsland, &camp));
    EXPECT_FALSE(parchment_toggle_shown(kViewIsland, ArenaId::GraveyardHub, &camp));
}

// One modal with everything it reads and writes. The view and the state hold pointers to this
// object's own members, so a test changes a member and the next frame sees it; a copied run would
// still point into the first one.
struct ModalRun {
    HudHarness h;
    input::Keymap keys;
    WorldSnapshotMsg snap;
    minimap::QuestWaypointInfo wp;
    MapModalView v;
    uint32_t view = kViewIsland;
    bool parchment = true;
    uint8_t target = 0;
    MapModalState st{&view, &parchment, &target};
    bool closed = false;
    ModalRun() {
        v.display = ImVec2(h.width(), h.height());
        v.arena = ArenaId::GraveyardHub;
        v.keymap = &keys;
        v.snapshot = &snap;
        v.waypoint = &wp;
    }
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        // ImGui works out presses and releases in its new frame by comparing the button with the
        // frame before, so the button is set ahead of it. It is let go again at the end so that no
        // press leaks into a later frame. The default mouse position lies outside the display and
        // hovers nothing.
        ImGui::GetIO().MouseDown[0] = down;
        h.new_frame(1.0f / 60.0f, mouse);
        closed = draw_map_modal(v, st);
        h.end_frame();
        ImGui::GetIO().MouseDown[0] = false;
        return h.rendered();
    }
    // Finds the label in a fresh frame, then plays hover, press and release as three frames.
    // Returns whether the modal asked to close during the press or the release.
    bool click(const char* label) {
        const DrawRecord d = frame();
        const hud::test::DrawnText* t = d.text(label);
        // A fatal assertion can't be used in a function that returns a value, so a missing label
        // is reported here and the pointer goes off the display, where the click hits nothing.
        EXPECT_NE(t, nullptr) << label << "\n" << d.all_texts();
        const ImVec2 at = t == nullptr ? ImVec2(-100, -100) : ImVec2(t->pos.x + 4, t->pos.y + 4);
        frame(at);
        frame(at, true);
        // The release frame overwrites the close flag, so the press frame's answer is kept first.
        const bool got = closed;
        frame(at);
        return got || closed;
    }
};

TEST(MapModalDraw, SwitchCloseQuestLineAndTheTomeGate) {
    ModalRun r;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text_containing("Home Fjord & Graveyard Harbor"), nullptr) << d.all_texts();
    // The hint is built from the keymap, not written out, so the check holds whatever key is bound
    // to the chart.
    const std::string hint = "Press " + r.keys.bracketed_glyph(input::GameActionId::OpenSeaChart) + " or [Esc] to return to game";
    EXPECT_NE(d.text(hint), nullptr) << d.all_texts();

    r.click("WORLD");
    EXPECT_EQ(r.view, kViewWorld);
    EXPECT_TRUE(r.parchment) << "the parchment choice is kept for the return to ISLAND";
    // The click's own frames are thrown away, so the new view's title needs another frame to be
    // read.
    d = r.frame();
    EXPECT_NE(d.text_containing("SEA CHART  |"), nullptr) << d.all_texts();
    r.click("ISLAND");
    EXPECT_EQ(r.view, kViewIsland);

    r.wp.valid = true;
    r.wp.label = "Speak with Cartographer Morrow";
    r.wp.octant = "NW";
    // Both numbers round to the nearest whole: 312.4 reads as 312 degrees and 41.6 as 42m.
    r.wp.bearing_deg = 312.4f;
    r.wp.distance_m = 41.6f;
    d = r.frame();
    EXPECT_NE(d.text("QUEST: Speak with Cartographer Morrow   |   Heading NW (312 deg)   |   42m"), nullptr)
        << d.all_texts();

    EXPECT_TRUE(r.click("X"));

    r.v.tome_open = true;
    d = r.frame();
    EXPECT_EQ(d.text_containing("ISLAND MAP"), nullptr) << "never over the tome";
    EXPECT_EQ(d.text("WORLD"), nullptr);
}

TEST(MapModalDraw, ParchmentToggleOnABasecampIsland) {
    ModalRun r;
    r.v.arena = ArenaId::BiomeIsland;
    r.v.parchment.welcomed = true;
    // The parchment's own arena and snapshot are set beside the modal's arena. Its snapshot is the
    // run's, so the basecamp flag set below reaches it without further wiring.
    r.v.parchment.arena = ArenaId::BiomeIsland;
    r.v.parchment.snapshot = &r.snap;
    r.parchment = false;
    DrawRecord d = r.frame();
    EXPECT_EQ(d.text("View: Overhead Terrain"), nullptr) << "no basecamp record: no toggle";
    r.snap.goal_flags = kQuestFlagBasecamp;
    d = r.frame();
    EXPECT_NE(d.text("View: Overhead Terrain"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("Current Expedition Island"), nullptr);
    // The label names the view now shown, not the one a click leads to: it reads Overhead Terrain
    // while the choice is off, and Parchment Clues after the click has turned it on.
    r.click("View: Overhead Terrain");
    EXPECT_TRUE(r.parchment);
    d = r.frame();
    EXPECT_NE(d.text("View: Parchment Clues"), nullptr);
    EXPECT_NE(d.text_containing("WEAVER'S CRAG PARCHMENT"), nullptr) << d.all_texts();
}

// The row measures the quest line from the warrior's place in the world:
// aboard a ship of the snapshot the deck position is carried through the
// ship's pose, on foot (or on a ship the snapshot does not hold) it is the
// warrior's own. Morrow stands at (-56.2, -23.2); the deck point (0, 0, 10)
// of a ship at (-86.2, 26.8) turned half round lies at (-86.2, 16.8).
TEST(MapModalDraw, TheRowMeasuresFromTheShipsDeck) {
    constexpr uint64_t kDeckShipId = 17;
    struct Case { uint64_t parent; const char* line; };
    // From the deck point Morrow is 30 along x and -40 along z: 50m, and with north at -z a
    // bearing of 37 degrees. From the warrior's own (0, 10) the offset is -56.2 and -33.2: 65m at
    // 301 degrees. The third row names a ship id that the snapshot lacks, so it must read like the
    // second.
    for (const Case& c : std::initializer_list<Case>{
             {kDeckShipId, "QUEST: Quest: Cartographer Morrow   |   Heading NE (37 deg)   |   50m"},
             {0, "QUEST: Quest: Cartographer Morrow   |   Heading NW (301 deg)   |   65m"},
             {kDeckShipId + 1, "QUEST: Quest: Cartographer Morrow   |   Heading NW (301 deg)   |   65m"}}) {
        HudHarness h;
        auto s = std::make_unique<ClientSession>();
        s->welcomed = s->pred.valid = true;
        s->pred.state.pos = Vec3{0.0f, 0.0f, 10.0f};
        s->pred.state.parent_ship_id = c.parent;
        ShipState ship;
        ship.ship_id = kDeckShipId;
        ship.pos = Vec3{-86.2f, 0.0f, 26.8f};
        // Half a turn flips the deck's z, so 10 along the deck becomes 26.8 - 10 = 16.8 in the
        // world.
        ship.yaw = kPi;
        s->current.held = true;
        s->current.snapshot.ships = {ship};
        input::Keymap keys;
        const std::vector<uint8_t> explored;
        uint32_t view = kViewIsland;
        bool parchment = false;
        uint8_t target = 0;
        const MapRowRefs refs{*s, keys, explored, explored, view, parchment, target, SafeAreaInsets{}, false, false, 0, 0.0f,
                              [] {}};
        DrawRecord d;
        // The second frame is the one read: an ImGui window can still be settling its size in the
        // frame where it first appears.
        for (int n = 0; n < 2; ++n) {
            h.new_frame();
            draw_map_modal_row(refs, hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0));
            h.end_frame();
            d = h.rendered();
        }
        EXPECT_NE(d.text(c.line), nullptr) << c.parent << "\n" << d.all_texts();
    }
}

// The explorer parchment reads the session's crypt state: the chamber of the
// last loot notice, its unsealed portal (the boss hall's key ring turns
// green) and the level's open gates (the gate dot turns green).
TEST(MapModalDraw, TheRowHandsTheCryptStateToTheParchment) {
    struct Case { uint8_t chamber; bool key, gates; const char* header; };
    // Shapes are looked up by exact colour, so these must match what the painter draws; a change
    // to its palette has to be made here as well.
    const Rgba key_ring{28, 142, 108, 240}, sealed_ring{166, 28, 24, 240};
    const Rgba open_gate{42, 138, 98, 240}, shut_gate{158, 36, 30, 240};
    for (const Case& c : std::initializer_list<Case>{
             {3, true, true, "EXPLORER PARCHMENT  |  Chamber 3/4  |  Discovered 1/1  |  Elev 0.0m"},
             {0, false, false, "EXPLORER PARCHMENT  |  Chamber 0/4  |  Discovered 1/1  |  Elev 0.0m"}}) {
        HudHarness h;
        auto s = std::make_unique<ClientSession>();
        s->welcomed = s->pred.valid = true;
        // A dungeon arena with a layout present selects the parchment even though the choice below
        // is off. The hub arena given to the HUD frame does not change that.
        s->tuning.arena = ArenaId::DungeonEarth;
        s->level.layout_present = true;
        ChamberNode hall;
        hall.kind = 9;
        hall.half_extents = {6.0f, 2.0f, 6.0f};
        GraphEdge gate;
        gate.kind = 4;
        gate.width = 2.0f;
        gate.port_a = {-4.0f, 0.0f, 0.0f};
        gate.port_b = {4.0f, 0.0f, 0.0f};
        // One chamber, with one explored mark below, gives Discovered 1/1. The 4 in the header's
        // chamber count is therefore not the number of chambers in this layout.
        s->level.layout.chambers = {hall};
        s->level.layout.edges = {gate};
        s->panels.chamber = c.chamber;
        s->panels.banner.chamber_cleared = c.key;
        s->layout_gates_open = c.gates;
        input::Keymap keys;
        const std::vector<uint8_t> explored{1};
        uint32_t view = kViewIsland;
        bool parchment = false;
        uint8_t target = 0;
        const MapRowRefs refs{*s, keys, explored, explored, view, parchment, target, SafeAreaInsets{}, false, false, 0, 0.0f,
                              [] {}};
        DrawRecord d;
        for (int n = 0; n < 2; ++n) {
            h.new_frame();
            draw_map_modal_row(refs, hud::begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0));
            h.end_frame();
            d = h.rendered();
        }
        EXPECT_NE(d.text(c.header), nullptr) << d.all_texts();
        // The wanted colour must be there and the other one absent, so a ring or dot drawn in both
        // states, or in neither, fails.
        EXPECT_NE(d.shape(c.key ? key_ring : sealed_ring), nullptr) << int(c.chamber);
        EXPECT_EQ(d.shape(c.key ? sealed_ring : key_ring), nullptr) << int(c.chamber);
        EXPECT_NE(d.shape(c.gates ? open_gate : shut_gate), nullptr) << int(c.chamber);
        EXPECT_EQ(d.shape(c.gates ? shut_gate : open_gate), nullptr) << int(c.chamber);
    }
}

}  // namespace
}  // namespace tw::mapmodal
