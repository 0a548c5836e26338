// The placement ghost in the world batch: a blueprint's solved shape,
// recoloured, or nothing when the batch is too full; and the view's snap
// back to the warrior.
#include <gtest/gtest.h>

#include "client/rts/rts_view.h"
#include "client/render/render_math.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/buildings/building_mesh.h"
#include "client/rts/rts_ghost.h"
#include "client/session/session.h"
#include "client/input/gameplay_chords.h"
#include "shared/protocol/combatant_fields.h"

#include "shared/scene/ground_queries.h"
#include "client/platform/app.h"
#include <algorithm>
#include <utility>
#include <cmath>
#include <string>
#include <vector>

namespace tw {
namespace {

TEST(RtsGhostMesh, TheBlueprintJoinsTheBatchRecolouredOrNotAtAll) {
    procgen::BuildingSpec spec = procgen::make_personal_island_building_spec(1, false, false, Vec3{2, 0, 3},
                                                                              Vec3{2.8f, 2.1f, 2.4f}, 0.0f, 0.0f, 1, 0.0f);
    spec.damage.build_progress = 10;  // the ghost shows the building whole all the same
    MeshBatch batch;
    batch.add_box(Transform{{0, 0, 0}, Quat{}}, {1, 1, 1}, {1, 1, 1}, false, kPlainMaterial);
    const size_t before = batch.vertices.size();
    add_rts_building_placement_ghost(batch, spec, false, 0.0f);
    ASSERT_GT(batch.vertices.size(), before + 36);
    for (size_t i = before; i < batch.vertices.size(); ++i) {
        ASSERT_FLOAT_EQ(batch.vertices[i].col[3], rts::kGhostMaterial);
        ASSERT_GT(batch.vertices[i].col[0], batch.vertices[i].col[1]) << "red when it may not be placed";
    }
    const size_t ghost = batch.vertices.size() - before;
    MeshBatch full;
    full.add_box(Transform{{0, 0, 0}, Quat{}}, {1, 1, 1}, {1, 1, 1}, false, kPlainMaterial);
    full.vertex_budget = before + ghost + rts::kGhostHeadroomVertices - 1;
    add_rts_building_placement_ghost(full, spec, true, 0.0f);
    EXPECT_EQ(full.vertices.size(), before);
    full.vertex_budget += 1;
    add_rts_building_placement_ghost(full, spec, true, 0.0f);
    EXPECT_EQ(full.vertices.size(), before + ghost);
}

// The ghost is the building's own mesh (walls, roof and trim as it will
// stand), emitted whole at a detail level of at least 1, only recoloured.
TEST(RtsGhostMesh, TheGhostIsTheFinishedBuildingsOwnMesh) {
    procgen::BuildingSpec spec = procgen::make_personal_island_building_spec(3, true, false, Vec3{0, 0, 4},
                                                                              Vec3{2.5f, 3.2f, 2.5f}, 0.0f, 0.0f, 1, 0.0f);
    procgen::BuildingSpec whole = spec;
    whole.damage.part_levels = 0xFFFFFFFFu;
    whole.damage.burning_mask = 0;
    whole.damage.build_progress = 255;
    whole.damage.integrity_hp = 1000;
    spec.damage.build_progress = 30;
    spec.damage.burning_mask = 0xFFFFu;
    MeshBatch target;  // detail level 0: the ghost still takes level 1
    MeshBatch reference;
    reference.detail_tier = 1;
    procgen::emit_building(reference, whole);
    ASSERT_FALSE(reference.vertices.empty());
    add_rts_building_placement_ghost(target, spec, true, 0.0f);
    ASSERT_EQ(target.vertices.size(), reference.vertices.size());
    for (size_t i = 0; i < target.vertices.size(); ++i) {
        ASSERT_EQ(target.vertices[i].pos[0], reference.vertices[i].pos[0]) << i;
        ASSERT_EQ(target.vertices[i].pos[1], reference.vertices[i].pos[1]) << i;
        ASSERT_EQ(target.vertices[i].pos[2], reference.vertices[i].pos[2]) << i;
        ASSERT_FLOAT_EQ(target.vertices[i].col[3], rts::kGhostMaterial);
    }
}

TEST(RtsSnapBack, AHealthDropOfMoreThanAQuarterOrAFallenWarrior) {
    struct Row {
        float previous, health;
        CombatPhase phase;
        bool snaps;
    };
    const Row rows[] = {
        {80.0f, 79.75f, CombatPhase::Ready, false},  // exactly 0.25 is no snap
        {80.0f, 79.7f, CombatPhase::Ready, true},
        {80.0f, 85.0f, CombatPhase::Ready, false},   // healing
        {0.0f, -5.0f, CombatPhase::Ready, false},    // no health seen yet
        {-1.0f, 50.0f, CombatPhase::Ready, false},
        {80.0f, 80.0f, CombatPhase::Shattered, true},
        {80.0f, 80.0f, CombatPhase::Downed, true},
        {80.0f, 80.0f, CombatPhase::Reassembling, true},
        {80.0f, 80.0f, CombatPhase::RisingFromGrave, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rts_snap_back_due(r.previous, r.health, r.phase), r.snaps)
            << r.previous << " " << r.health << " " << int(r.phase);
}

// The frame compares with the last frame's health, not the health at entry:
// small hurts add up without a snap, one larger hurt snaps with its line.
TEST(RtsSnapBack, TheFrameLeavesTheViewWithItsFeedLine) {
    // The command view's hold on a session, its state and view flag, with the feed's lines kept.
    ClientSession session;
    RtsUiState rts;
    bool rts_view = false;
    std::vector<std::string> feed;
    RtsViewApp a{session, rts, rts_view};
    a.push_feed = [&feed](const std::string& text, ImVec4) { feed.insert(feed.begin(), text); };
    a.release_all_input = [] {};
    a.set_mouse_lock = [](bool) {};
    a.rts = RtsUiState{};
    a.rts.rig.active = true;
    a.rts_view = true;
    a.session.pred.valid = true;
    a.session.pred.state = CombatantState{};
    a.rts.previous_health = 80.0f;
    const Mat4 vp = Mat4::identity();
    for (const float hp : {79.8f, 79.6f, 79.4f}) {
        a.session.pred.state.hp = hp;
        step_rts_view_frame(a, 1.0f / 60.0f, vp, 800.0f, 600.0f, false);
        ASSERT_TRUE(a.rts.rig.active) << hp;
        EXPECT_EQ(a.rts.previous_health, hp);
    }
    a.session.pred.state.hp = 79.0f;
    step_rts_view_frame(a, 1.0f / 60.0f, vp, 800.0f, 600.0f, false);
    EXPECT_FALSE(a.rts.rig.active);
    EXPECT_FALSE(a.rts_view);
    EXPECT_EQ(a.rts.previous_health, -1.0f);
    ASSERT_FALSE(feed.empty());
    EXPECT_EQ(feed.front(), kRtsSnapBackLine);
    a.rts = RtsUiState{};
    a.session.pred = PredictionState{};
    feed.clear();
}

// A guild fortress outside local play is under siege while its siege flag
// stands (and its standard is not taken) or raiders are counted on the
// island: then only a warrior at the war-room table may take command.
TEST(RtsEntry, RaidersOrASiegeAdmitOnlyTheWarRoomCommander) {
    ClientSession session;
    RtsUiState rts;
    bool rts_view = false;
    RtsViewApp a{session, rts, rts_view};
    session.server_host = "fortress.example";
    session.welcomed = true;
    session.tuning.arena = ArenaId::GuildFortress;
    session.pred.valid = true;
    session.pred.state.guild_id = 7;
    session.current.held = true;
    session.current.snapshot.has_personal_island = 1;
    struct Row {
        const char* what;
        uint8_t fortress_flags, intruders;
        bool at_table;
        bool allowed;
    };
    const Row rows[] = {
        {"calm", 0, 0, false, true},
        {"siege", kSnapshotFortressSiege, 0, false, false},
        {"siege, standard taken", kSnapshotFortressSiege | kSnapshotFortressStandardCaptured, 0, false, true},
        {"raiders", 0, 2, false, false},
        {"raiders, at the table", 0, 2, true, true},
    };
    for (const Row& r : rows) {
        session.current.snapshot.fortress_flags = r.fortress_flags;
        session.current.snapshot.personal_island.intruder_count = r.intruders;
        cf::set_phase(session.pred.state, r.at_table ? input::kMoveStateWarTable : input::kMoveStateIdle);
        EXPECT_EQ(can_enter_rts_command_view(a), r.allowed) << r.what;
    }
}

// The hub takes foundations only from a solo player or on a local sandbox
// server: elsewhere the command view's cursor finds no ground there, so no
// ghost stands where the server refuses to build. A loopback host alone
// (someone else's server on this machine) is not enough. Islands and
// fortresses always find their ground.
TEST(RtsPlacement, TheHubPreviewWantsSoloPlayOrALocalSandbox) {
    struct Row {
        const char* what;
        ArenaId arena;
        bool solo, sandbox;
        bool ground;
    };
    const Row rows[] = {
        {"hub, loopback host only", ArenaId::GraveyardHub, false, false, false},
        {"hub, solo", ArenaId::GraveyardHub, true, false, true},
        {"hub, local sandbox", ArenaId::GraveyardHub, false, true, true},
        {"fortress, loopback host only", ArenaId::GuildFortress, false, false, true},
    };
    // Straight down from 100 m over the origin, the cursor at the window's centre.
    const Mat4 vp = ortho_shadow_projection(50.0f, 0.1f, 200.0f, false) *
                    Mat4::look_at({0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    for (const Row& r : rows) {
        ClientSession session;
        session.welcomed = true;
        session.tuning.arena = r.arena;
        session.server_host = "127.0.0.1";
        session.solo = r.solo;
        session.sandbox = r.sandbox;
        RtsUiState rts;
        bool rts_view = true;
        RtsViewApp a{session, rts, rts_view};
        a.push_feed = [](const std::string&, ImVec4) {};
        a.release_all_input = [] {};
        a.set_mouse_lock = [](bool) {};
        rts.rig.active = true;
        a.mouse_x_pt = 400.0f;
        a.mouse_y_pt = 300.0f;
        step_rts_view_frame(a, 1.0f / 60.0f, vp, 800.0f, 600.0f, false);
        EXPECT_EQ(rts.placement.ground_known, r.ground) << r.what;
    }
}

// The ghost is tested against the buildings of the snapshot the frame
// draws, the newer of its pair: a forge standing there blocks the site even
// before the newest snapshot (which may already have lost it, or not yet
// hold it) is drawn; without a drawn snapshot the newest one's buildings
// count.
TEST(RtsPlacement, TheGhostMeetsTheBuildingsOfTheDrawnSnapshot) {
    const float x = 0.0f, z = 10.0f;
    const float ground = sample_island_rts_terrain_height(nullptr, ArenaId::PersonalIsland, x, z);
    ASSERT_TRUE(std::isfinite(ground));
    DestructibleBuildingNet forge;
    forge.id = 7;
    forge.kind = 1;
    forge.position = {x, ground, z};
    forge.half_extents = {2.8f, 2.1f, 2.4f};
    forge.destructible_byte = 255;
    forge.hit_points = 1000;
    const Mat4 vp = ortho_shadow_projection(50.0f, 0.1f, 200.0f, false) *
                    Mat4::look_at({x, 100.0f, z}, {x, 0.0f, z}, {0.0f, 0.0f, -1.0f});
    struct Row {
        const char* what;
        bool newest_has, drawn_has, drawn_held;
        bool overlaps;
    };
    const Row rows[] = {
        {"only the drawn snapshot holds it", false, true, true, true},
        {"only the newest holds it", true, false, true, false},
        {"nothing drawn yet, the newest holds it", true, false, false, true},
    };
    for (const Row& r : rows) {
        ClientSession session;
        session.welcomed = true;
        session.tuning.arena = ArenaId::PersonalIsland;
        session.current.held = true;
        if (r.newest_has) session.current.snapshot.destructible_buildings.push_back(forge);
        WorldSnapshotMsg drawn;
        if (r.drawn_has) drawn.destructible_buildings.push_back(forge);
        RtsUiState rts;
        bool rts_view = true;
        RtsViewApp a{session, rts, rts_view};
        a.push_feed = [](const std::string&, ImVec4) {};
        a.release_all_input = [] {};
        a.set_mouse_lock = [](bool) {};
        a.drawn_snapshot = r.drawn_held ? &drawn : nullptr;
        rts.rig.active = true;
        rts.placement.active = true;
        rts.placement.kind = 1;
        a.mouse_x_pt = 400.0f;
        a.mouse_y_pt = 300.0f;
        step_rts_view_frame(a, 1.0f / 60.0f, vp, 800.0f, 600.0f, false);
        ASSERT_TRUE(rts.placement.ground_known) << r.what;
        EXPECT_EQ(rts.placement.reason == rts::PlacementRejectReason::OverlapsStructure, r.overlaps) << r.what;
    }
}

// The pointer at the window's edge scrolls the view, but not while the
// interface holds it (the command card and the map sit by the edges) nor
// while a marquee is dragged.
TEST(RtsEdgeScroll, NotUnderTheInterfaceNorWhileDraggingAMarquee) {
    struct Row {
        const char* what;
        bool interface_owns_mouse, marquee;
        bool scrolls;
    };
    const Row rows[] = {
        {"free pointer", false, false, true},
        {"over the interface", true, false, false},
        {"dragging a marquee", false, true, false},
    };
    for (const Row& r : rows) {
        ClientSession session;
        RtsUiState rts;
        bool rts_view = true;
        RtsViewApp a{session, rts, rts_view};
        a.push_feed = [](const std::string&, ImVec4) {};
        a.release_all_input = [] {};
        a.set_mouse_lock = [](bool) {};
        rts.rig.active = true;
        rts.marquee.active = r.marquee;
        a.mouse_x_pt = 400.0f;
        a.mouse_y_pt = 599.0f;  // on the bottom edge of an 800 x 600 window
        a.interface_owns_mouse = r.interface_owns_mouse;
        step_rts_view_frame(a, 0.1f, Mat4::identity(), 800.0f, 600.0f, false);
        EXPECT_EQ(rts.rig.focus.z > 0.5f, r.scrolls) << r.what << " " << rts.rig.focus.z;
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

struct RigFixture {
    ClientSession session;
    RtsUiState rts;
    bool rts_view = true;
    RtsViewApp a{session, rts, rts_view};
    int locks = 0;
    RigFixture() {
        a.push_feed = [](const std::string&, ImVec4) {};
        a.release_all_input = [] {};
        a.set_mouse_lock = [this](bool on) { locks += on ? 1 : 0; };
        rts.rig.active = true;
    }
};

// Carried off the island with the view up (a voyage, a portal, a region
// change), the command view lets go of the camera at once: the glide, the
// drag box, the selection and the pending order go, and the mouse turns the
// view again.
TEST(RtsRegion, TheCommandViewDoesNotOutliveTheIslandItCommands) {
    struct Row {
        ArenaId arena;
        bool solo;
        const char* host;
        bool keeps;
    };
    const Row rows[] = {
        {ArenaId::PersonalIsland, false, "10.0.0.5", true},  {ArenaId::GuildFortress, false, "10.0.0.5", true},
        {ArenaId::GraveyardHub, true, "10.0.0.5", true},     {ArenaId::GraveyardHub, false, "127.0.0.1", true},
        {ArenaId::GraveyardHub, false, "10.0.0.5", false},   {ArenaId::OpenOcean, false, "127.0.0.1", false},
        {ArenaId::BiomeIsland, true, "127.0.0.1", false},
    };
    for (const Row& r : rows) {
        for (const bool gliding_back : {false, true}) {
            RigFixture f;
            f.session.welcomed = true;
            f.session.tuning.arena = r.arena;
            f.session.solo = r.solo;
            f.session.server_host = r.host;
            f.rts.rig.active = !gliding_back;
            f.rts_view = !gliding_back;
            f.rts.rig.blend = 0.6f;
            f.rts.selection.selection = {7, 9};
            f.rts.marquee.active = true;
            f.rts.pending_order = 1;
            f.rts.previous_health = 50.0f;
            step_rts_view_frame(f.a, 1.0f / 60.0f, Mat4::identity(), 800.0f, 600.0f, false);
            const std::string what = std::to_string(static_cast<int>(r.arena)) + (gliding_back ? " gliding" : " on");
            if (r.keeps) {
                EXPECT_GT(f.rts.rig.blend, 0.0f) << what;
                EXPECT_EQ(f.rts.rig.active, !gliding_back) << what;
                continue;
            }
            EXPECT_FALSE(f.rts.rig.active) << what;
            EXPECT_FALSE(f.rts_view) << what;
            EXPECT_EQ(f.rts.rig.blend, 0.0f) << what;
            EXPECT_TRUE(f.rts.selection.selection.empty()) << what;
            EXPECT_FALSE(f.rts.marquee.active) << what;
            EXPECT_EQ(f.rts.pending_order, rts::kGroundOrderNone) << what;
            EXPECT_EQ(f.rts.previous_health, -1.0f) << what;
            EXPECT_EQ(f.locks, 1) << what;
        }
    }
}

// The focus settles onto the ground under it (never below the sea) at ten
// times the frame's step, and goes on settling while the view glides back.
TEST(RtsFocus, TheFocusEasesOntoTheGroundAtTenTimesTheStep) {
    for (const bool gliding_back : {false, true}) {
        RigFixture f;
        f.rts.rig.active = !gliding_back;
        f.rts_view = !gliding_back;
        f.rts.rig.blend = 0.5f;
        f.rts.rig.focus = {3.0f, 40.0f, -5.0f};
        const float ground = std::max(sample_island_rts_terrain_height(nullptr, ArenaId::GraveyardHub, 3.0f, -5.0f), 0.0f);
        ASSERT_TRUE(std::isfinite(ground));
        step_rts_view_frame(f.a, 0.05f, Mat4::identity(), 800.0f, 600.0f, false);
        EXPECT_NEAR(f.rts.rig.focus.y, 40.0f + (ground - 40.0f) * 0.5f, 1e-3f) << gliding_back;
    }
    // A long frame (a hitch over a tenth of a second) lands the focus on the
    // ground and never carries it past: the ease is at most the whole gap.
    RigFixture f;
    f.rts.rig.active = false;  // gliding back: no panning moves the focus
    f.rts_view = false;
    f.rts.rig.blend = 0.5f;
    f.rts.rig.focus = {3.0f, 40.0f, -5.0f};
    const float ground = std::max(sample_island_rts_terrain_height(nullptr, ArenaId::GraveyardHub, 3.0f, -5.0f), 0.0f);
    step_rts_view_frame(f.a, 0.25f, Mat4::identity(), 800.0f, 600.0f, false);
    EXPECT_NEAR(f.rts.rig.focus.y, ground, 1e-3f);
}

// The arrow keys pan the command view as W, A, S and D do.
TEST(RtsPanKeys, TheArrowsPanAsTheLettersDo) {
    RigFixture f;
    const std::pair<int32_t, uint8_t> keys[] = {{app::kKeyUp, kPanForward},
                                                {app::kKeyLeft, kPanLeft},
                                                {app::kKeyDown, kPanBack},
                                                {app::kKeyRight, kPanRight}};
    for (const auto& [key, bit] : keys) {
        f.rts.pan_keys = 0;
        EXPECT_TRUE(handle_rts_pan_key(f.a, key, true)) << key;
        EXPECT_EQ(f.rts.pan_keys, bit) << key;
        EXPECT_TRUE(handle_rts_pan_key(f.a, key, false)) << key;
        EXPECT_EQ(f.rts.pan_keys, 0) << key;
    }
}

}  // namespace
}  // namespace tw
