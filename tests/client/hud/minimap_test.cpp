// The overhead minimap: octant labels, the radius and zoom clamps, the
// inside and edge rules of the three frame shapes, the facing wedge's
// threshold, the terrain cache's resampling rule and the island docks in it,
// the quest waypoint by step and arena, and the drawn frame's size
// through the headless harness.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "client/hud/minimap.h"
#include "shared/collision/hub_landmarks.h"
#include "client/hud/support/hud_harness.h"
#include "shared/scene/arena_floor.h"
#include <cmath>
#include <cstring>
#include <functional>
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/ground_queries.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw::minimap {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

// Each octant is 45 degrees wide and centred on its compass point, so N ends at 22.5. The lower
// limit belongs to the octant that starts there: 22.5 is already NE, 337.5 already N. Angles
// outside 0 to 360 are wrapped first: -45 becomes 315 (NW), 720 becomes 0 (N) and 405 becomes 45
// (NE).
TEST(MinimapRules, OctantsAndClamps) {
    struct Oct { float deg; const char* want; };
    for (const Oct& c : std::initializer_list<Oct>{{0, "N"},     {22.4f, "N"},   {22.5f, "NE"}, {90, "E"},
                                                    {135, "SE"},  {180, "S"},     {225, "SW"},   {270, "W"},
                                                    {315, "NW"},  {337.4f, "NW"}, {337.5f, "N"}, {-45, "NW"},
                                                    {-90, "W"},   {720, "N"},     {405, "NE"}})
        EXPECT_STREQ(bearing_octant_label(c.deg), c.want) << c.deg;

    struct Clamp { float in, radius, zoom; };
    // The radius is held to 44..116 pixels: 200 comes down to 116, 10 and 1 come up to 44, and 68
    // passes unchanged.
    for (const Clamp& c : std::initializer_list<Clamp>{{200, 116, 2.2f}, {10, 44, 0.5f}, {68, 68, 2.2f}, {1, 44, 1.0f}})
        EXPECT_FLOAT_EQ(clamp_radius(c.in), c.radius) << c.in;
    // The zoom has its own range, 0.5 to 2.2, and the view radius below depends on it.
    EXPECT_FLOAT_EQ(clamp_zoom(5.0f), 2.2f);
    EXPECT_FLOAT_EQ(clamp_zoom(0.1f), 0.5f);
    // The view radius shrinks as the zoom grows, and the zoom is clamped before the division. The
    // hub's figures fit 78 m at zoom 1: an asked 5.0 becomes 2.2 and gives 78 / 2.2 = 35.45, and
    // 0.1 becomes 0.5 and gives 78 / 0.5 = 156.
    EXPECT_NEAR(view_radius_m(ArenaId::GraveyardHub, 5.0f), 35.45f, 0.01f);
    EXPECT_FLOAT_EQ(view_radius_m(ArenaId::GraveyardHub, 0.1f), 156.0f);
    EXPECT_FLOAT_EQ(view_radius_m(ArenaId::OpenOcean, 1.0f), 850.0f);
}

// The frame's three outlines are checked twice, as an area that a mark must fall in and as the rim
// point that a direction reaches. The two have to agree on each shape's geometry, or marks pushed
// to the edge would leave the drawn frame.
TEST(MinimapRules, InsideEdgeAndWedge) {
    // With a radius of 54 and a margin of 4 the usable reach is 50, and a point exactly on it
    // counts as inside. Circle: (30, 40) is 50 away, (31, 40) is 50.6. Square: the larger of the
    // two offsets counts. Octagon: its flat sides stand at 50 x cos 22.5 = 46.19, so 46 fits and
    // 46.5 does not; (40, 40) reaches 56.6 towards the diagonal side and (30, 30) 42.4. That last
    // point lies within all three outlines, so it is inside whichever rule shape 7 gets.
    struct In { uint8_t shape; float dx, dy; bool want; };
    for (const In& c : std::initializer_list<In>{
             {kShapeCircle, 30, 40, true},  {kShapeCircle, 31, 40, false}, {kShapeSquare, 50, 50, true},
             {kShapeSquare, 50.5f, 0, false}, {kShapeOctagon, 46, 0, true}, {kShapeOctagon, 46.5f, 0, false},
             {kShapeOctagon, 40, 40, false}, {kShapeOctagon, 30, 30, true}, {7, 30, 30, true}})
        EXPECT_EQ(inside(c.shape, c.dx, c.dy, 54.0f, 4.0f), c.want) << int(c.shape) << " " << c.dx << "," << c.dy;

    const ImVec2 c(100, 100);
    // The direction is a unit vector, so on the circle the point is just centre plus direction
    // times radius: 100 + 0.6 x 10 and 100 + 0.8 x 10.
    ImVec2 p = edge_point(kShapeCircle, c, ImVec2(0.6f, 0.8f), 10);
    EXPECT_FLOAT_EQ(p.x, 106);
    EXPECT_FLOAT_EQ(p.y, 108);
    // On the square a diagonal runs on to the corner, 10 along both axes, and not to the 7.07 that
    // a circle would give.
    p = edge_point(kShapeSquare, c, ImVec2(0.70710678f, 0.70710678f), 10);
    EXPECT_NEAR(p.x, 110, 1e-4);
    EXPECT_NEAR(p.y, 110, 1e-4);
    // The octagon turns a flat side to each axis, so straight right the rim is at 10 x cos 22.5 =
    // 9.2388 and not at the full radius.
    p = edge_point(kShapeOctagon, c, ImVec2(1, 0), 10);
    EXPECT_NEAR(p.x, 109.238795, 1e-4);
    EXPECT_NEAR(p.y, 100, 1e-4);

    // With the map turning, the wedge appears once the two angles, in radians, differ by more than
    // a limit that lies between 0.06 and 0.07. Across the wrap, -3.1 and 3.1 are 6.2 apart as
    // plain numbers but 0.083 the short way round, which is still over the limit.
    EXPECT_FALSE(facing_wedge_shown(false, 1.06f, 1.0f));
    EXPECT_TRUE(facing_wedge_shown(false, 1.07f, 1.0f));
    EXPECT_TRUE(facing_wedge_shown(false, -3.1f, 3.1f) ) << "across the wrap";
    EXPECT_TRUE(facing_wedge_shown(true, 1.0f, 1.0f)) << "north-up always shows it";
}

// The calls below build on each other: one cache goes through the whole test, and the sampling
// count shows which call did the work. Moving or removing a call changes the counts expected after
// it.
TEST(MinimapRules, TheTerrainCacheResamplesOnlyWhenItMust) {
    MinimapTerrainCache cache;
    // Arena, biome, seed and z stay fixed here, so between two hub calls the x position and the
    // span are the only reasons to sample again.
    const auto hub = [&](float x, float span) { cache.ensure(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHubSeed, x, 0, span); };
    hub(0, 156);
    EXPECT_TRUE(cache.valid);
    EXPECT_EQ(cache.samplings, 1u);
    // Travel is measured from the centre last sampled, not from the last call. The step from 2.7
    // to 2.9 is just 0.2 m, yet it resamples because the grid was taken at x = 0. Half a cell of
    // this grid, 156 / 28 / 2 = 2.79 m, falls between the two distances.
    hub(2.7f, 156);
    EXPECT_EQ(cache.samplings, 1u) << "2.7 m of travel keeps the grid";
    hub(2.9f, 156);
    EXPECT_EQ(cache.samplings, 2u) << "2.9 m resamples";
    // The span is likewise compared with the one last sampled: 156.4 is 0.4 off and keeps the
    // grid, then 156.5 is exactly 0.5 off the stored 156 and resamples, although it is 0.1 from
    // the previous call.
    hub(2.9f, 156.4f);
    EXPECT_EQ(cache.samplings, 2u) << "a span change under 0.5 m keeps it";
    hub(2.9f, 156.5f);
    EXPECT_EQ(cache.samplings, 3u);
    // An arena without terrain clears the valid flag and takes no samples, so the count stays at
    // 3.
    cache.ensure(ArenaId::OpenOcean, IslandBiome::HomeFjord, kHubSeed, 2.9f, 0, 1700);
    EXPECT_FALSE(cache.valid) << "the ocean has no terrain";
    EXPECT_EQ(cache.samplings, 3u);
    // Position and span equal those of the third sampling; the cleared flag alone forces the
    // fourth. Without it the cache would hand back a grid it had already given up.
    hub(2.9f, 156.5f);
    EXPECT_EQ(cache.samplings, 4u) << "back on land the grid is sampled afresh";
    // Row i at z = centre - span/2 + i * span/28, column j at x likewise.
    EXPECT_FLOAT_EQ(cache.heights[0], arena_floor_height(ArenaId::GraveyardHub, 2.9f - 78.25f, -78.25f));
}

// On an island the map reads the docks' decks where they stand, not the
// heightfield under them (which is raised to -0.65 and would hide the pier).
TEST(MinimapRules, IslandDocksOverTheHeightfield) {
    constexpr uint64_t kSeed = 0x7E860001ull;
    for (const IslandBiome biome : {IslandBiome::HomeFjord, static_cast<IslandBiome>(3)}) {
        // The probe point comes from the dock mesh itself, so the test follows the docks if their
        // place changes. A deck triangle is one that collides, faces almost straight up and has
        // its first corner between 0.2 and 3 m high, which leaves out posts and sides. The last
        // match is kept.
        const procgen::LandmarkMeshAsset& docks = procgen::biome_island_dock_landmarks(biome);
        const procgen::LandmarkTri* deck = nullptr;
        for (const procgen::LandmarkTri& t : docks.tris)
            if (t.collide && t.normal.y > 0.95f && t.p0.y > 0.2f && t.p0.y < 3.0f) deck = &t;
        // The pointer is read just below, so a biome without a deck triangle has to end the test
        // here.
        ASSERT_NE(deck, nullptr) << "biome " << int(biome);
        // The mean of the three corners lies inside the triangle, and the mean height is the
        // triangle's own height at that point. A corner would sit on the deck's edge, where a
        // lookup could miss it.
        const float x = (deck->p0.x + deck->p1.x + deck->p2.x) / 3.0f;
        const float z = (deck->p0.z + deck->p1.z + deck->p2.z) / 3.0f;
        const float y = (deck->p0.y + deck->p1.y + deck->p2.y) / 3.0f;
        EXPECT_NEAR(island_ground_height(kSeed, biome, x, z), y, 0.12f) << "biome " << int(biome);
        // A span of 28 m over 28 steps makes cells of 1 m, so sample 14 in both directions lies at
        // centre - 14 + 14, the probe point itself. The grid is stored row by row, which gives the
        // index 14 * kGridSamples + 14.
        MinimapTerrainCache cache;
        cache.ensure(ArenaId::BiomeIsland, biome, kSeed, x, z, 28.0f);
        EXPECT_FLOAT_EQ(cache.heights[14 * kGridSamples + 14], island_ground_height(kSeed, biome, x, z));
    }
    // Away from the docks: the heightfield, never below -0.65.
    for (const float x : {-400.0f, 0.0f, 37.3f, 400.0f}) {
        // Ground lower than -0.65 is raised to that level. Taking the larger of the two covers
        // both cases, whether x falls on high ground or on deep sea floor.
        const float want = std::max(interpolated_island_height(kSeed, IslandBiome::HomeFjord, x, 300.0f), -0.65f);
        EXPECT_FLOAT_EQ(island_ground_height(kSeed, IslandBiome::HomeFjord, x, 300.0f), want) << x;
    }
}

// One asked radius lies above the range and one below it, so the frame is measured at both clamped
// sizes, 116 and 44 pixels. Expected sizes go through clamp_radius, which keeps them in step with
// the limits.
TEST(MinimapDraw, TheFrameTakesTheClampedRadius) {
    HudHarness h;
    input::Keymap keys;
    for (const float asked : {200.0f, 10.0f}) {
        MinimapSettings st;
        st.minimap_radius = asked;
        MinimapTerrainCache cache;
        MinimapView v;
        v.arena = ArenaId::OpenOcean;  // no terrain: the frame's fill shows whole
        // The view holds a pointer to the key map, so the map must outlive the draw. It supplies
        // the key glyph that the last check looks for.
        v.keymap = &keys;
        h.new_frame();
        const float bottom = draw_overhead_minimap_hud(ImGui::GetBackgroundDrawList(), ImVec2(400, 300), st, cache, v);
        const DrawRecord d = h.background();
        const float R = clamp_radius(asked);
        // The return value is the y where the drawing ends, for whatever is placed beneath.
        // Without a waypoint that is the frame's lower rim, 300 + R.
        EXPECT_FLOAT_EQ(bottom, 300 + R);
        const hud::test::DrawnShape* fill = d.shape(Rgba{10, 13, 18, 170});  // alpha round(236 x 0.72)
        ASSERT_NE(fill, nullptr) << asked;
        EXPECT_NEAR(fill->max.x - fill->min.x, 2 * R, 1.0f) << asked;
        const hud::test::DrawnText* north = d.text("N");
        ASSERT_NE(north, nullptr) << d.all_texts();
        // Screen y grows downwards, so 300 - R is the upper rim and the label must start less than
        // 12 pixels below it.
        EXPECT_LT(north->pos.y, 300 - R + 12) << "north at the top edge";
        EXPECT_NE(d.text(keys.bracketed_glyph(input::GameActionId::OpenSeaChart)), nullptr) << d.all_texts();
    }
}

// The ground layer's dots: a stamped disc gives the list exactly the
// vertices and indices of its own filled circle, with and without
// anti-aliasing, at whole and fractional centres; a clear colour or no
// radius draws nothing.
TEST(MinimapDraw, AStampedDiscIsTheListsOwnCircle) {
    HudHarness h;
    struct Disc { float radius; int segments; ImVec2 centre; };
    // The two lists take the same disc in the same frame, one through ImGui's circle and one
    // through the stamp. Both fill modes are run because the anti-aliased fill adds an outer ring
    // of vertices, and so changes the counts and the indices.
    for (const bool aa : {false, true}) {
        for (const Disc& c : std::initializer_list<Disc>{{2.75f, 6, {400, 300}},
                                                         {2.2f, 6, {123.37f, 77.91f}},
                                                         {1.5f, 6, {-3.25f, 810.5f}},
                                                         {1.0f, 4, {640.125f, 2.0f}},
                                                         {3.41f, 3, {17.6f, 19.2f}},
                                                         {5.9f, 12, {1000.3f, 501.7f}}}) {
            h.new_frame();
            ImDrawList* own = ImGui::GetBackgroundDrawList();
            ImDrawList* stamped = ImGui::GetForegroundDrawList();
            // The flag is set after the frame starts and before anything is drawn, on both lists:
            // ImGui puts a list's flags back to their initial state for a new frame, and a flag on
            // one list alone would make the vertex counts differ.
            for (ImDrawList* l : {own, stamped}) {
                l->Flags = aa ? (l->Flags | ImDrawListFlags_AntiAliasedFill) : (l->Flags & ~ImDrawListFlags_AntiAliasedFill);
            }
            // A list may already hold vertices when it is fetched, so both counts are taken first
            // and the comparison covers what the disc added.
            const int v0 = own->VtxBuffer.Size, i0 = own->IdxBuffer.Size;
            const int w0 = stamped->VtxBuffer.Size, j0 = stamped->IdxBuffer.Size;
            own->AddCircleFilled(c.centre, c.radius, IM_COL32(92, 84, 62, 140), c.segments);
            DiscStamp(c.radius, c.segments).draw(stamped, c.centre, IM_COL32(92, 84, 62, 140));
            const int n = own->VtxBuffer.Size - v0, m = own->IdxBuffer.Size - i0;
            // This keeps the loops below from passing on an empty disc, and the two count checks
            // keep them from reading past the end of the stamped list.
            ASSERT_GT(n, 0);
            ASSERT_EQ(stamped->VtxBuffer.Size - w0, n) << c.radius << " " << c.segments << " aa " << aa;
            ASSERT_EQ(stamped->IdxBuffer.Size - j0, m) << c.radius << " " << c.segments << " aa " << aa;
            for (int k = 0; k < n; ++k) {
                const ImDrawVert& a = own->VtxBuffer[v0 + k];
                const ImDrawVert& b = stamped->VtxBuffer[w0 + k];
                // Comparing bytes demands the same position, texture coordinate and colour to the
                // last bit. A stamp that rounds in another order than ImGui's circle fails here
                // even if the picture looks the same.
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                    << "vertex " << k << " of r " << c.radius << " n " << c.segments << " aa " << aa << ": (" << a.pos.x
                    << "," << a.pos.y << ") against (" << b.pos.x << "," << b.pos.y << ")";
            }
            // Indices relative to each list's first vertex of the disc.
            for (int k = 0; k < m; ++k)
                EXPECT_EQ(own->IdxBuffer[i0 + k] - own->IdxBuffer[i0], stamped->IdxBuffer[j0 + k] - stamped->IdxBuffer[j0])
                    << "index " << k;
        }
    }
    h.new_frame();
    // Three calls that must add nothing share one list and one count: a colour with alpha 0, a
    // radius of 0 and a negative radius. Drawing any of them would raise the count.
    ImDrawList* l = ImGui::GetForegroundDrawList();
    const int before = l->VtxBuffer.Size;
    DiscStamp(2.75f, 6).draw(l, ImVec2(50, 50), IM_COL32(92, 84, 62, 0));
    DiscStamp(0.0f, 6).draw(l, ImVec2(50, 50), IM_COL32(92, 84, 62, 255));
    DiscStamp(-1.0f, 6).draw(l, ImVec2(50, 50), IM_COL32(92, 84, 62, 255));
    EXPECT_EQ(l->VtxBuffer.Size, before);
}

}  // namespace
}  // namespace tw::minimap

namespace tw::minimap {
namespace {

// The result is an active guided quest with nothing else known: no flags, ships, boss or chambers.
// Each case adds just the facts it needs, so a missing fact is a case of its own.
TrackedQuest guided(uint8_t step) {
    TrackedQuest q;
    q.present = true;
    q.quest_id = kGuidedQuestId;
    q.step = step;
    q.status = kQuestStatusActive;
    return q;
}

// With no tracked quest the hub still points to the cartographer, under a general label; a tracked
// quest other than the guided one gets no waypoint. Outside the hub, the case without a quest gets
// none either.
TEST(MinimapWaypoint, TheGuidedQuestInTheHub) {
    TrackedQuest none;
    struct Case { const char* name; TrackedQuest q; ArenaId arena; bool valid; Vec3 target; const char* label; };
    // At step 2 the player's own ship, once known, takes the place of the fixed point on the dock:
    // the target moves from (4.4, 68) to (9, 70) under the same label.
    TrackedQuest step2_ship = guided(2);
    step2_ship.has_own_ship = true;
    step2_ship.own_ship = {9, 0.5f, 70};
    TrackedQuest other = guided(0);
    other.quest_id = 4;
    for (const Case& c : std::initializer_list<Case>{
             {"no tracked quest", none, ArenaId::GraveyardHub, true, {-56.2f, 34, -23.2f}, "Quest: Cartographer Morrow"},
             {"step 0", guided(0), ArenaId::GraveyardHub, true, {-56.2f, 34, -23.2f}, "Speak to Cartographer Morrow"},
             {"step 1", guided(1), ArenaId::GraveyardHub, true, {2.8f, 0.8f, 66.5f}, "Speak to Dockmaster Briggs"},
             {"step 2, no skiff", guided(2), ArenaId::GraveyardHub, true, {4.4f, 0.8f, 68}, "Board Your OarSkiff"},
             {"step 2, own skiff", step2_ship, ArenaId::GraveyardHub, true, {9, 0.5f, 70}, "Board Your OarSkiff"},
             {"another quest", other, ArenaId::GraveyardHub, false, {}, ""},
             {"elsewhere", none, ArenaId::TempleCourtyard, false, {}, ""},
         }) {
        const QuestWaypointInfo w = resolve_active_quest_waypoint(c.arena, Vec3{0, 0, 0}, 0.0f, false, c.q);
        EXPECT_EQ(w.valid, c.valid) << c.name;
        // An invalid waypoint has no target or label worth comparing, so those rows end here.
        if (!c.valid) continue;
        // Target x and z are compared and the height is not, so the table's y values are there for
        // the reader.
        EXPECT_FLOAT_EQ(w.target.x, c.target.x) << c.name;
        EXPECT_FLOAT_EQ(w.target.z, c.target.z) << c.name;
        EXPECT_EQ(w.label, c.label) << c.name;
        EXPECT_FLOAT_EQ(w.offset.y, 0.0f);
    }
    // Bearing, octant, distance and the line: a target 30 m east and 40 m north.
    TrackedQuest q = guided(1);
    // North is -z, so an observer 40 m south of the target has the larger z, 66.5 + 40. The
    // distance is the 3-4-5 triangle's 50 m, and the bearing, clockwise from north, is atan(30 /
    // 40) = 36.87 degrees, printed as 37.
    const QuestWaypointInfo w = resolve_active_quest_waypoint(ArenaId::GraveyardHub, Vec3{2.8f - 30, 0, 66.5f + 40},
                                                              0.0f, false, q);
    EXPECT_NEAR(w.distance_m, 50.0f, 1e-3f);
    EXPECT_NEAR(w.bearing_deg, 36.87f, 0.01f);
    EXPECT_EQ(w.octant, "NE");
    EXPECT_GT(w.relative, 0.0f) << "to starboard of a north heading";
    EXPECT_EQ(waypoint_line(w), "Speak to Dockmaster Briggs  |  NE 37\xC2\xB0  |  50m");
}

// The guided quest past the hub: the sea route, the island's basecamp and
// barrow, the barrow's broodmother and chambers, the way home; the pinned
// chart at sea for anything else.
TEST(MinimapWaypoint, TheGuidedQuestBeyondTheHub) {
    // The quest island, its seed and its biome come from the quest package, so the expected points
    // follow the quest's data. The home fjord has fixed places for trail and shore; other biomes
    // take them from their configuration.
    const QuestIslandSpec& isle = weavers_crag_quest_package().island;
    const Vec3 crag = seachart_island_pos(isle.chart_q, isle.chart_r);
    const IslandBiomeConfig& cfg = island_biome_config(isle.biome);
    const bool home = isle.biome == IslandBiome::HomeFjord;
    const Vec3 trail = home ? Vec3{-6, 13.6f, 38}
                            : Vec3{0, sample_island_height(isle.island_seed, isle.biome, 0, cfg.trail_start_z), cfg.trail_start_z};
    const Vec3 shore = home ? Vec3{0, 0.05f, -40.5f} : Vec3{0, 0.65f, cfg.trail_end_z};
    // The quest is passed by value, so each variant is a changed copy and its source stays as it
    // was. The later ones build on the earlier: boss, then rooms without the boss, then out at
    // step 5 with the chambers still known.
    const auto with = [](TrackedQuest q, const std::function<void(TrackedQuest&)>& f) { f(q); return q; };
    const TrackedQuest camp = with(guided(2), [](TrackedQuest& q) { q.flags = kQuestFlagBasecamp; q.basecamp = {11, 2, 12}; });
    const TrackedQuest barrow = with(guided(3), [](TrackedQuest& q) { q.flags = kQuestFlagBarrow; q.barrow = {-20, 3, 44}; });
    const TrackedQuest boss = with(guided(4), [](TrackedQuest& q) {
        q.has_boss = true; q.boss = {3, 0, -30}; q.has_chambers = true; q.first_chamber = {0, 0, 2}; q.last_chamber = {5, 0, -60}; });
    const TrackedQuest rooms = with(boss, [](TrackedQuest& q) { q.has_boss = false; });
    const TrackedQuest out = with(rooms, [](TrackedQuest& q) { q.step = 5; });
    const TrackedQuest out_bare = guided(6);
    const TrackedQuest ship = with(guided(5), [](TrackedQuest& q) { q.has_ship = true; q.first_ship = {8, 0, -50}; });
    TrackedQuest pinned;
    pinned.chart_pinned = true;
    pinned.pin_q = 12;
    pinned.pin_r = -3;
    const TrackedQuest pinned_other = with(guided(0), [](TrackedQuest& q) { q.quest_id = 7; q.chart_pinned = true; q.pin_q = 12; q.pin_r = -3; });
    // At the 125 m a cell that the (1500, 375) of cell (12, -3) suggests, q = 200 would lie 25 km
    // out. The position is held in much closer, as the distance check after the table shows.
    const TrackedQuest pinned_far = with(pinned, [](TrackedQuest& q) { q.pin_q = 200; });
    // The chart column is true where the target is a place on the sea chart and not a point in the
    // current arena. The map drawing relies on it to keep sailing destinations off the land map.
    struct Case { const char* name; TrackedQuest q; ArenaId arena; bool aboard; bool valid; Vec3 target; const char* label; bool chart; };
    const ArenaId hub = ArenaId::GraveyardHub, sea = ArenaId::OpenOcean, island = ArenaId::BiomeIsland;
    // Where the player stands counts as much as the step. Step 2 in the hub means sailing once
    // aboard, and step 3 there means sailing even ashore. In a barrow at step 4 the living boss
    // comes first, then the last chamber, then nothing; from step 5 the first chamber is the way
    // out, and without a layout the route home is shown. A pin shows at sea if the guided quest
    // does not lead.
    for (const Case& c : std::initializer_list<Case>{
             {"step 2 aboard in the hub", guided(2), hub, true, true, crag, "Sail to Weaver's Crag", true},
             {"step 3 at sea", guided(3), sea, false, true, crag, "Sail to Weaver's Crag", true},
             {"step 2 at sea", guided(2), sea, false, true, crag, "Sail to Weaver's Crag", true},
             {"step 3 in the hub", guided(3), hub, false, true, crag, "Sail to Weaver's Crag", true},
             {"step 2 on the island, no basecamp", guided(2), island, false, false, {}, "", false},
             {"step 2 on the island", camp, island, false, true, {11, 2, 12}, "Light Basecamp Safe Haven", false},
             {"step 3 on the island, barrow unknown", guided(3), island, false, true,
              hillside_cave_mouth_pos(isle.island_seed, isle.biome), "Unseal Silk-Bound Barrow", false},
             {"step 3 on the island", barrow, island, false, true, {-20, 3, 44}, "Unseal Silk-Bound Barrow", false},
             {"step 3 in a dungeon", guided(3), ArenaId::DungeonEarth, false, false, {}, "", false},
             {"step 4 on the island", guided(4), island, false, true, trail, "Enter Silk-Bound Barrow", false},
             {"step 4, the broodmother", boss, ArenaId::DungeonAether, false, true, {3, 0, -30}, "Slay Skitter-Maw", false},
             {"step 4, no broodmother", rooms, ArenaId::DungeonWind, false, true, {5, 0, -60}, "Find Broodmother Sanctum", false},
             {"step 4, no layout", guided(4), ArenaId::DungeonFire, false, false, {}, "", false},
             {"step 5 in the barrow", out, ArenaId::DungeonFire, false, true, {0, 0, 2}, "Exit Barrow to Shore", false},
             {"step 6, barrow without layout", out_bare, ArenaId::DungeonEarth, false, true, {}, "Sail Home to Fjord Harbor", true},
             {"step 5 on the island, a ship", ship, island, false, true, {8, 0, -50}, "Board Skiff for Home Fjord", false},
             {"step 5 on the island, no ship", guided(5), island, false, true, shore, "Board Skiff for Home Fjord", false},
             {"step 5 at sea", guided(5), sea, false, true, {}, "Sail Home to Fjord Harbor", true},
             {"another quest, pinned at sea", pinned_other, sea, false, true, {1500, 0, 375}, "Pinned Sea Chart X", true},
             {"no quest, pinned at sea", pinned, sea, false, true, {1500, 0, 375}, "Pinned Sea Chart X", true},
             {"pinned far out", pinned_far, sea, false, true, seachart_island_pos(200, -3), "Pinned Sea Chart X", true},
             {"pinned, on land", pinned_other, island, false, false, {}, "", false},
             {"no quest at sea", TrackedQuest{}, sea, false, false, {}, "", false},
         }) {
        const QuestWaypointInfo w = resolve_active_quest_waypoint(c.arena, Vec3{0, 0, 0}, 0.0f, c.aboard, c.q);
        EXPECT_EQ(w.valid, c.valid) << c.name;
        if (!c.valid) continue;
        EXPECT_FLOAT_EQ(w.target.x, c.target.x) << c.name;
        EXPECT_FLOAT_EQ(w.target.z, c.target.z) << c.name;
        EXPECT_EQ(w.label, c.label) << c.name;
        EXPECT_EQ(w.chart_target, c.chart) << c.name;
    }
    EXPECT_LE(std::hypot(seachart_island_pos(200, -3).x, seachart_island_pos(200, -3).z), 10500.5f);
    // Sailing home from the island is measured from the quest island's place
    // on the chart; elsewhere from the observer.
    const QuestWaypointInfo home_leg = resolve_active_quest_waypoint(island, Vec3{1, 0, 2}, 0.0f, true, guided(5));
    // Being aboard turns step 5 on the island from boarding into sailing home. Positions there are
    // local to the island, so the observer's place on the chart is the island's place plus (1, 2),
    // and home is the chart's origin: the offset is 0 - (crag.x + 1) along x.
    ASSERT_TRUE(home_leg.valid);
    EXPECT_FLOAT_EQ(home_leg.offset.x, -(crag.x + 1));
    EXPECT_FLOAT_EQ(home_leg.offset.z, -(crag.z + 2));
    // At sea the observer's position is already a chart position, so nothing is added and the
    // offset to the origin is (-1, -2).
    const QuestWaypointInfo sea_leg = resolve_active_quest_waypoint(sea, Vec3{1, 0, 2}, 0.0f, false, guided(5));
    EXPECT_FLOAT_EQ(sea_leg.offset.x, -1.0f);
    EXPECT_FLOAT_EQ(sea_leg.offset.z, -2.0f);
}

// What the resolver reads from a snapshot and a layout.
TEST(MinimapWaypoint, TheTrackedQuestFromTheSnapshot) {
    // Without a snapshot there is no quest to track; the layout may be missing as well.
    EXPECT_FALSE(tracked_quest_from(nullptr, 5, nullptr).present);
    WorldSnapshotMsg snap;
    snap.goal_id = kGuidedQuestId;
    snap.goal_step = 3;
    snap.goal_status = kQuestStatusActive;
    snap.goal_flags = kQuestFlagBarrow;
    snap.marker_b = {4, 5, 6};
    snap.chart_pin_active = 1;
    snap.chart_pin_x = 7;
    snap.chart_pin_z = -2;
    ShipState other_ship, own_ship;
    // The other player's ship stands first in the list, so the first ship and the player's own
    // ship are different entries and cannot be confused unnoticed.
    other_ship.owner_id = 9;
    other_ship.pos = {1, 0, 1};
    own_ship.owner_id = 5;
    own_ship.pos = {2, 0, 2};
    snap.ships = {other_ship, own_ship};
    CombatantState dead_maw, maw;
    // The dead boss is put before the living one, so a search by body kind alone would stop at
    // (-1, -1) and fail the check below.
    dead_maw.body_kind = kSkitterMawBody;
    dead_maw.phase = CombatPhase::Shattered;
    dead_maw.pos = {-1, 0, -1};
    maw.body_kind = kSkitterMawBody;
    maw.pos = {3, 0, 3};
    snap.combatants = {dead_maw, maw};
    ProcgenLayout layout;
    // The layout's first and last chambers become the way out and the boss's room, so their order
    // in the list matters; the middle one is left without a place of its own.
    layout.chambers.resize(3);
    layout.chambers.front().center = {10, 0, 0};
    layout.chambers.back().center = {30, 0, 0};
    const TrackedQuest q = tracked_quest_from(&snap, 5, &layout);
    EXPECT_TRUE(q.present);
    EXPECT_EQ(q.step, 3);
    EXPECT_EQ(q.flags, kQuestFlagBarrow);
    EXPECT_FLOAT_EQ(q.barrow.z, 6.0f);
    EXPECT_TRUE(q.chart_pinned);
    EXPECT_EQ(q.pin_q, 7);
    EXPECT_EQ(q.pin_r, -2);
    EXPECT_FLOAT_EQ(q.first_ship.x, 1.0f) << "the first ship of all";
    EXPECT_FLOAT_EQ(q.own_ship.x, 2.0f) << "the first the player owns";
    ASSERT_TRUE(q.has_boss);
    EXPECT_FLOAT_EQ(q.boss.x, 3.0f) << "a dead broodmother is passed over";
    EXPECT_FLOAT_EQ(q.first_chamber.x, 10.0f);
    EXPECT_FLOAT_EQ(q.last_chamber.x, 30.0f);
    EXPECT_FALSE(tracked_quest_from(&snap, 0, nullptr).has_own_ship) << "player 0 owns nothing";
    // The goal's id, step and flags are still filled in. The status alone decides that no quest is
    // present.
    snap.goal_status = 0;
    EXPECT_FALSE(tracked_quest_from(&snap, 5, nullptr).present);
}

TEST(MinimapWaypoint, ADiamondInsideAnArrowOnTheEdge) {
    HudHarness h;
    MinimapSettings st;
    st.minimap_north_up = true;
    st.minimap_radius = 68;  // inner radius 62 px over the ocean's 850 m
    // Pixels per metre: 62 / 850 = 0.073. Dividing a wanted pixel distance by it gives the world
    // offset that lands there, so 54.5 pixels is about 747 m and 63 pixels about 864 m.
    const float s = 62.0f / 850.0f;
    // Inside the 7 px margin, within the frame but past the margin, and outside.
    for (const float px : {62.0f - 7.0f - 0.5f, 62.0f - 4.0f, 62.0f + 1.0f}) {
        // The waypoint is filled in by hand, without the resolver. The marker is placed from the
        // offset, not from the target, and the view keeps a pointer to it, so it has to live until
        // the draw is done.
        QuestWaypointInfo w;
        w.valid = true;
        w.label = "Go";
        w.octant = "E";
        w.offset = Vec3{px / s, 0, 0};
        MinimapTerrainCache cache;
        MinimapView v;
        v.arena = ArenaId::OpenOcean;
        v.waypoint = &w;
        h.new_frame();
        const float bottom = draw_overhead_minimap_hud(ImGui::GetBackgroundDrawList(), ImVec2(400, 300), st, cache, v);
        const DrawRecord d = h.background();
        const hud::test::DrawnShape* marker = d.shape(Rgba{255, 206, 64, 255});
        ASSERT_NE(marker, nullptr) << px;
        // The switch comes at 62 - 7 = 55 pixels: 54.5 still gets the diamond, while 58 and 63 get
        // the arrow.
        if (px < 55.0f) {
            EXPECT_NEAR((marker->min.x + marker->max.x) * 0.5f, 400 + px, 0.6f) << "the diamond on the point";
        } else {
            // Past the margin the distance no longer moves the marker. At 58 and at 63 pixels
            // alike the tip stands at 68 - 2.5 = 65.5 from the centre, on the rim in the target's
            // direction.
            EXPECT_NEAR(marker->max.x, 400 + 68 - 2.5f, 0.6f) << "the arrow's tip on the rim";
        }
        // With a waypoint the returned y moves down from the frame's rim, 368, to 396, so that
        // what is stacked beneath clears the line as well.
        EXPECT_FLOAT_EQ(bottom, 300 + 68 + 6 + 22) << "the line's box under the map";
        EXPECT_NE(d.text_containing("Go  |  E"), nullptr) << d.all_texts();
    }
}

}  // namespace
}  // namespace tw::minimap

// The ocean layer's discs, the snapshot's marks (ships, loot corpses, the
// other warriors with their quest marks) and a dungeon's chambers.
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/sea_islands.h"

namespace tw::minimap {
namespace {

// The order of the discs is fixed: the harbour at the origin first, the charted islands from slot
// 1 on, in their own order, and the quest island in the last slot. Code that reads the array by
// index depends on it.
TEST(MinimapLayers, OceanDiscsAndLoot) {
    const std::array<OceanDisc, 8> d = ocean_discs();
    EXPECT_EQ(d[0].radius_m, 95.0f);
    EXPECT_EQ(d[0].x, 0.0f);
    const ChartedSeaIslands islands = charted_sea_islands(kDefaultOceanSeed);
    for (size_t i = 0; i < islands.size(); ++i) {
        EXPECT_EQ(d[i + 1].x, islands[i].pos.x);
        EXPECT_EQ(d[i + 1].radius_m, islands[i].radius);
    }
    const QuestIslandSpec& q = weavers_crag_quest_package().island;
    EXPECT_EQ(d[7].x, seachart_island_pos(q.chart_q, q.chart_r).x);
    EXPECT_EQ(d[7].radius_m, 85.0f);
    // Either argument above zero is enough for loot; both at zero make the corpse empty.
    EXPECT_TRUE(corpse_holds_loot(5, 0));
    EXPECT_TRUE(corpse_holds_loot(0, 1));
    EXPECT_FALSE(corpse_holds_loot(0, 0));
}

// The view points at this object's own snapshot, so a copied LayerRun would still draw the first
// one's data. Tests fill the snapshot in place between draws, and the terrain cache is kept from
// one draw to the next.
struct LayerRun {
    HudHarness h;
    MinimapSettings st;
    MinimapTerrainCache cache;
    WorldSnapshotMsg snap;
    MinimapView v;
    LayerRun() {
        // North-up makes +x the right of the screen and +z the bottom, so expected positions need
        // no rotation. Full opacity leaves the layers' alpha values as the tests state them.
        st.minimap_north_up = true;
        st.minimap_alpha = 1.0f;
        v.arena = ArenaId::DungeonEarth;  // no terrain under the marks
        v.player_id = 7;
        v.entity_id = 70;
        v.snapshot = &snap;
    }
    // The shapes are read before the frame ends and returned by value, so a test may keep one
    // record while it draws the next.
    DrawRecord draw() {
        h.new_frame();
        draw_overhead_minimap_hud(ImGui::GetBackgroundDrawList(), ImVec2(400, 300), st, cache, v);
        DrawRecord d = h.background();
        h.end_frame();
        return d;
    }
};

TEST(MinimapLayers, ShipsCorpsesAndWarriors) {
    LayerRun r;
    ShipState own, other;
    own.owner_id = 7;
    own.pos = {10, 0, 0};
    other.owner_id = 8;
    other.pos = {-10, 0, 0};
    r.snap.ships = {own, other};
    // Both corpses are in view and differ, apart from their place, in the gold alone, so a count
    // of one shows that the empty corpse was left out.
    LootCorpseSummaryNet empty, full;
    empty.position = {0, 0, 10};
    full.position = {0, 0, -10};
    full.gold = 3;
    r.snap.loot_corpses = {empty, full};
    // Each warrior stands for one rule: the observer's own entity, a bot, another player, a quest
    // giver and a dead one. Their places are well apart, so no dot hides another.
    CombatantState me, bot, player, giver, dead;
    me.entity_id = 70;
    bot.entity_id = 71;
    bot.pos = {20, 0, 20};
    cf::status_flags(bot) |= cf::kStatusBot;
    player.entity_id = 72;
    player.pos = {-20, 0, 20};
    giver.entity_id = 73;
    giver.pos = {20, 0, -20};
    // The quest mark is kept in the HUD bits from bit 2 upwards, so a mark of 1 is written as 1 <<
    // 2.
    cf::hud_bits(giver) = 1u << 2;  // quest mark 1: a quest to take
    dead.entity_id = 74;
    dead.pos = {-20, 0, -20};
    dead.phase = CombatPhase::Shattered;
    r.snap.combatants = {me, bot, player, giver, dead};
    const DrawRecord d = r.draw();
    EXPECT_NE(d.shape(Rgba{72, 198, 255, 250}), nullptr) << "the own ship";
    EXPECT_NE(d.shape(Rgba{214, 152, 82, 235}), nullptr) << "another's ship";
    // Comparisons add 0 or 1. The player count of one also shows that the quest giver has no
    // player dot: its mark is drawn instead, and a bot has a colour of its own.
    size_t corpses = 0, players = 0;
    for (const auto& s : d.shapes) {
        corpses += s.colour == Rgba{84, 235, 160, 250};
        players += s.colour == Rgba{226, 234, 246, 240};
    }
    EXPECT_EQ(corpses, 1u) << "only the corpse that still holds loot";
    EXPECT_EQ(players, 1u) << "neither the own warrior nor the dead";
    EXPECT_NE(d.shape(Rgba{214, 168, 96, 200}), nullptr) << "the bot";
    const hud::test::DrawnText* mark = d.text("!");
    ASSERT_NE(mark, nullptr) << d.all_texts();
    EXPECT_EQ(mark->colour, (Rgba{255, 214, 72, 255}));
}

// A sailor's place is on its ship's deck: its dot stands where the deck point
// is in the world, not at the deck offset read as a world point.
TEST(MinimapLayers, AWarriorAboardShowsWhereItsShipCarriesIt) {
    LayerRun r;
    // The deck offset is added to the ship's position, so the dot belongs at (-30, 2). Read as a
    // world point, the offset would put it at x = 0, beside the observer.
    ShipState ship;
    ship.ship_id = 90;
    ship.owner_id = 8;
    ship.pos = {-30, 0, 0};  // 30 m west of the observer at the origin
    r.snap.ships = {ship};
    CombatantState sailor;
    sailor.entity_id = 75;
    sailor.player_id = 75;
    sailor.parent_ship_id = ship.ship_id;
    sailor.pos = {0, 0, 2};  // 2 m aft of the mast
    r.snap.combatants = {sailor};
    const DrawRecord d = r.draw();
    const hud::test::DrawnShape* dot = d.shape(Rgba{226, 234, 246, 240});
    ASSERT_NE(dot, nullptr);
    // The expected pixels use the map's own scale: the clamped radius less 6 pixels of rim,
    // divided by the metres in view. Settings and arena are read from the run, so the check holds
    // if their defaults change.
    const float V = view_radius_m(r.v.arena, r.st.minimap_zoom);
    const float s = (clamp_radius(r.st.minimap_radius) - 6.0f) / V;
    EXPECT_NEAR((dot->min.x + dot->max.x) / 2, 400 - 30 * s, 1.0f) << "west with the ship";
    EXPECT_NEAR((dot->min.y + dot->max.y) / 2, 300 + 2 * s, 1.0f);
}

// Vertices of this colour whose alpha is 0: the soft outer edge a list
// gives its filled shapes when anti-aliasing is on.
size_t soft_edge_vertices(const DrawRecord& d, Rgba rgb) {
    // The parameter's alpha is ignored and just red, green and blue are matched, which is why
    // callers can pass colours with an alpha of 0.
    size_t n = 0;
    for (const ImDrawVert& v : d.solid) {
        const Rgba c = hud::test::unpack(v.col);
        n += c.r == rgb.r && c.g == rgb.g && c.b == rgb.b && c.a == 0;
    }
    return n;
}

// The ground dots and the warriors' dots, drawn by the hundred, are plain
// polygons even on a list that anti-aliases its fills (as the client's
// does); the frame around them keeps its soft edge and the list its flag.
TEST(MinimapLayers, CrowdDotsAreFilledWithoutASoftEdge) {
    LayerRun r;
    r.v.arena = ArenaId::GraveyardHub;
    CombatantState bot, player;
    bot.entity_id = 71;
    bot.pos = {20, 0, 20};
    cf::status_flags(bot) |= cf::kStatusBot;
    player.entity_id = 72;
    player.pos = {-20, 0, 20};
    r.snap.combatants = {bot, player};
    // The frame is run by hand here because the flag must be set between its start and the
    // drawing, a point that LayerRun::draw gives no access to.
    r.h.new_frame();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    bg->Flags |= ImDrawListFlags_AntiAliasedFill;
    draw_overhead_minimap_hud(bg, ImVec2(400, 300), r.st, r.cache, r.v);
    EXPECT_NE(bg->Flags & ImDrawListFlags_AntiAliasedFill, 0) << "the list's own setting comes back";
    const DrawRecord d = r.h.background();
    r.h.end_frame();
    // Counting the vertices that do have alpha proves that the ground was drawn. Without it, zero
    // soft edges would also be the result of drawing no ground at all.
    size_t ground = 0;
    for (const Rgba rgb : {Rgba{78, 86, 72, 0}, Rgba{56, 70, 54, 0}, Rgba{92, 84, 62, 0}, Rgba{28, 62, 78, 0},
                           Rgba{198, 186, 152, 0}, Rgba{132, 142, 124, 0}}) {
        for (const ImDrawVert& v : d.solid) {
            const Rgba c = hud::test::unpack(v.col);
            ground += c.r == rgb.r && c.g == rgb.g && c.b == rgb.b && c.a != 0;
        }
        EXPECT_EQ(soft_edge_vertices(d, rgb), 0u) << to_string(rgb);
    }
    EXPECT_GT(ground, 100u) << "the hub's ground is drawn";
    for (const Rgba rgb : {Rgba{214, 168, 96, 0}, Rgba{226, 234, 246, 0}}) {
        // Both dots must be present before their missing edge means anything. The red value picks
        // the alpha: 200 for the bot's colour, 240 for the player's.
        EXPECT_NE(d.shape(Rgba{rgb.r, rgb.g, rgb.b, rgb.r == 214 ? uint8_t{200} : uint8_t{240}}), nullptr);
        EXPECT_EQ(soft_edge_vertices(d, rgb), 0u) << to_string(rgb);
    }
    // The frame is the counter-check: it shows that anti-aliasing was in force during this draw
    // and that the count does find soft edges.
    EXPECT_GT(soft_edge_vertices(d, Rgba{10, 13, 18, 0}), 0u) << "the frame's fill keeps its soft edge";
}

TEST(MinimapLayers, OceanDiscsAndDungeonChambers) {
    LayerRun r;
    r.snap = WorldSnapshotMsg{};
    r.v.arena = ArenaId::OpenOcean;
    // The observer is at the origin, where the harbour disc lies, so its colour must be in view.
    DrawRecord d = r.draw();
    EXPECT_NE(d.shape(Rgba{46, 78, 58, 195}), nullptr) << "the harbour disc under the observer";
    r.v.arena = ArenaId::DungeonEarth;
    // The view only points to this local layout, so the layout must stay alive through the draw
    // that uses it, and the pointer is set to null before the last one.
    ProcgenLayout layout;
    ChamberNode room;
    room.center = {5, 0, 5};
    room.half_extents = {3, 2, 3};
    layout.chambers = {room};
    // A passage is drawn from its two ports and its width. This one runs from the room's centre to
    // x = 8, the room's edge at 5 + 3.
    GraphEdge passage;
    passage.width = 2.0f;
    passage.port_a = {5, 0, 5};
    passage.port_b = {8, 0, 5};
    layout.edges = {passage};
    r.v.layout = &layout;
    d = r.draw();
    EXPECT_NE(d.shape(Rgba{54, 48, 42, 195}), nullptr) << d.shapes.size();
    EXPECT_NE(d.shape(Rgba{158, 138, 106, 195}), nullptr) << "the passage";
    // Without a layout the dungeon has no chambers to draw, and the null pointer must be accepted.
    r.v.layout = nullptr;
    d = r.draw();
    EXPECT_EQ(d.shape(Rgba{54, 48, 42, 195}), nullptr);
}

}  // namespace
}  // namespace tw::minimap

namespace tw::minimap {
namespace {

TEST(MinimapHelm, HeadingAndSteeringHints) {
    // Without a waypoint the banner ends in the prompt to open the chart. The key's glyph is
    // passed in, so the text follows the player's key binding.
    EXPECT_EQ(ship_helm_heading_banner(0.0f, nullptr, "[M]").text,
              "SHIP HEADING: N 0\xc2\xb0   |   Press [M] to Open Sea Chart & Pin Destination");
    // Yaw +pi/2 turns the bow to -x: west, 270 degrees.
    EXPECT_EQ(ship_helm_heading_banner(1.5707964f, nullptr, "[M]").text.rfind("SHIP HEADING: W 270", 0), 0u);
    // Bearing and octant are shown as given, while the steering hint comes from the relative
    // angle. That is why the bearing can stay at 180 through all the cases below.
    QuestWaypointInfo w;
    w.valid = true;
    w.label = "Sail Home to Fjord Harbor";
    w.octant = "S";
    w.bearing_deg = 180.0f;
    w.distance_m = 1200.0f;
    struct Case { float rel_deg; const char* hint; Rgba colour; };
    // Within 10 degrees either way the ship counts as on course, limits included; half a degree
    // more brings the hint. Negative angles mean port, positive ones starboard, and the colour
    // changes together with the text.
    for (const Case& c : std::initializer_list<Case>{{-10.5f, "<< STEER PORT [A]", {242, 192, 68, 245}},
                                                    {-10.0f, "ON COURSE", {84, 235, 160, 235}},
                                                    {10.0f, "ON COURSE", {84, 235, 160, 235}},
                                                    {10.5f, "STEER STARBOARD [D] >>", {242, 192, 68, 245}}}) {
        // The relative angle is kept in radians. The 10-degree rows pass through this float
        // conversion and must still land on course, so the limit has to be worked out in a way
        // that rounds alike.
        w.relative = c.rel_deg * kPi / 180.0f;
        const HelmBanner b = ship_helm_heading_banner(0.0f, &w, "[M]");
        EXPECT_EQ(b.text, std::string("SHIP HEADING: N 0\xc2\xb0   |   DEST: Sail Home to Fjord Harbor (S 180\xc2\xb0, 1200m)   |   ") +
                              c.hint + "   |   [M] Map")
            << c.rel_deg;
        EXPECT_EQ(hud::test::unpack(b.colour), c.colour) << c.rel_deg;
    }
}

}  // namespace
}  // namespace tw::minimap
