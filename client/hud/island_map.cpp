/*
 * Paints a height map of a biome island or the home harbour into an ImGui draw list, then lays
 * landmarks, ships, the quest waypoint and the player's arrow over it.
 * draw_overhead_island_map_canvas computes one IslandMapFrame from the arena and canvas, and the
 * drawing helpers turn world x and z into pixels through to_map with that frame, so the layers
 * stay aligned. cell_colour picks a height source by arena and passes the height to the band
 * functions. Nothing is kept between calls, so the 4096 cells are sampled anew each time.
 */
#include "client/hud/island_map.h"

#include <algorithm>
#include <array>

#include "shared/base/float_math.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw::minimap {
namespace {

constexpr int kBiomeCount = 5;
// Added to a cell's side, so neighbouring squares overlap and no background shows between them at
// fractional cell sizes.
constexpr float kCellOverlap_px = 0.8f;
constexpr float kWaterBelow_m = -0.65f;  // interpolated island heights below this are open water
constexpr float kUndrawnAtOrBelow_m = -1.4f;
// The collider probe of a cell: from 2 m up, reaching 1.5 m, floors at least this steep.
constexpr float kProbeY_m = 2.0f, kProbeReach_m = 1.5f, kProbeMinNormalY = 0.52f;

struct Band {
    float above_m;
    ImU32 colour;
};
// Highest first; a height takes the first band it lies above.
const std::array<Band, 5> kBands = {{{26.0f, IM_COL32(94, 102, 86, 245)},
                                     {14.0f, IM_COL32(72, 86, 68, 245)},
                                     {4.0f, IM_COL32(54, 72, 52, 245)},
                                     {0.12f, IM_COL32(126, 112, 82, 245)},
                                     {kUndrawnAtOrBelow_m, IM_COL32(28, 66, 86, 245)}}};
// Equal to the lowest band's colour, so no seam shows at -0.65, where the water test hands over to
// the bands. Change both together.
const ImU32 kWater = IM_COL32(28, 66, 86, 245);

struct NamedPoint {
    const char* name;
    float x, z;
    ImU32 colour;
};
const std::array<NamedPoint, 6> kHomeLandmarks = {{
    {"Graveyard Bluff", -78.0f, -32.0f, IM_COL32(168, 184, 204, 245)},
    {"Cartographer Morrow", -56.2f, -23.2f, IM_COL32(252, 206, 68, 255)},
    {"Mid-Hill Plaza", 26.2f, 3.4f, IM_COL32(218, 174, 82, 245)},
    {"Port Town", -6.2f, 54.6f, IM_COL32(142, 214, 176, 245)},
    {"Dockmaster Briggs (Harbor Pier)", 2.8f, 66.5f, IM_COL32(84, 235, 160, 255)},
    {"Pirate's Cove", -47.2f, 41.6f, IM_COL32(214, 122, 96, 245)},
}};
// Biome 0's pier and barrow sit off its trail's ends; elsewhere the pier
// stands at the trail's +z end and the barrow's mouth at its -z end.
constexpr float kFjordPierZ = -40.5f;
constexpr Vec3 kFjordBarrow{-6.0f, 0.0f, 38.0f};

const ImU32 kMarkerOutline = IM_COL32(12, 14, 18, 240);
const ImU32 kLabel = IM_COL32(238, 242, 248, 248);
const ImU32 kOwnShip = IM_COL32(72, 198, 255, 255);
const ImU32 kOwnShipLabel = IM_COL32(146, 224, 255, 255);
const ImU32 kOtherShip = IM_COL32(214, 152, 82, 235);
const ImU32 kWaypointRing = IM_COL32(255, 206, 64, 245);
const ImU32 kWaypointDiamond = IM_COL32(255, 214, 78, 255);
const ImU32 kArrowRing = IM_COL32(84, 235, 160, 225);
const ImU32 kTitle = IM_COL32(236, 242, 248, 250);

// World (0, 0) falls on the canvas centre. With k = 2, the point (26.2, 3.4) lands 52.4 px right
// of it and 6.8 px below. Nothing is clamped to the map's square.
ImVec2 to_map(const IslandMapFrame& f, float x, float z) { return ImVec2(f.centre.x + f.k * x, f.centre.y + f.k * z); }

void marker(ImDrawList* dl, ImVec2 p, ImU32 colour, const char* name) {
    dl->AddCircleFilled(p, 5.5f, colour, 14);
    dl->AddCircle(p, 5.5f, kMarkerOutline, 14, 1.4f);
    dl->AddText(ImVec2(p.x + 8.0f, p.y - 7.0f), kLabel, name);
}

// 2. One cell's colour, or false when it is not drawn.
bool cell_colour(ArenaId arena, IslandBiome biome, uint64_t seed, float x, float z,
                 ImU32& out) {
    if (arena == ArenaId::BiomeIsland) {
        float floor = 0.0f;
        // The landmark grid is asked first, and a floor it finds replaces the island's own height.
        // Only without one is the interpolated height computed, which may then be painted as
        // water.
        if (procgen::biome_island_dock_landmarks(biome).grid.sample_floor_and_ceiling(
                x, z, kProbeY_m, kProbeReach_m, floor, nullptr, kProbeMinNormalY))
            return island_cell_colour(true, floor, out);
        return island_cell_colour(false, interpolated_island_height(seed, biome, x, z), out);
    }
    // The open ocean borrows the hub's floor, to match the home span and landmarks it is given
    // elsewhere.
    const ArenaId a = arena == ArenaId::OpenOcean ? ArenaId::GraveyardHub : arena;
    return height_band_colour(arena_floor_height(a, x, z), out);
}

void draw_map_terrain(ImDrawList* dl, const IslandMapFrame& f, ArenaId arena, IslandBiome biome, uint64_t seed) {
    const float cell = f.span_m / static_cast<float>(kIslandMapCells);
    // Half a drawn square's side. On the home map at k = 2, a cell is 340 / 64 = 5.3125 m or
    // 10.625 px, so half is (10.625 + 0.8) / 2 = 5.7125 px.
    const float half = (cell * f.k + kCellOverlap_px) * 0.5f;
    for (int row = 0; row < kIslandMapCells; ++row) {
        const float z = -f.span_m * 0.5f + cell * (static_cast<float>(row) + 0.5f);
        for (int col = 0; col < kIslandMapCells; ++col) {
            const float x = -f.span_m * 0.5f + cell * (static_cast<float>(col) + 0.5f);
            ImU32 c = 0;
            if (!cell_colour(arena, biome, seed, x, z, c)) continue;
            const ImVec2 p = to_map(f, x, z);
            dl->AddRectFilled(ImVec2(p.x - half, p.y - half), ImVec2(p.x + half, p.y + half), c);
        }
    }
}

void draw_landmarks(ImDrawList* dl, const IslandMapFrame& f, ArenaId arena, IslandBiome biome,
                    const WorldSnapshotMsg* snap) {
    if (f.home) {
        for (const NamedPoint& n : kHomeLandmarks) marker(dl, to_map(f, n.x, n.z), n.colour, n.name);
        return;
    }
    if (arena != ArenaId::BiomeIsland) return;
    const Vec3 pier = island_pier_point(biome);
    marker(dl, to_map(f, pier.x, pier.z), IM_COL32(142, 214, 176, 250), "South Landing Pier");
    // This test also covers a null snapshot, so the reads of snap below must stay inside the
    // branch.
    if (snapshot_has_basecamp(snap)) {
        const bool lit = (snap->goal_flags & kQuestFlagBasecampLit) != 0;
        marker(dl, to_map(f, snap->marker_a.x, snap->marker_a.z),
               lit ? IM_COL32(255, 164, 52, 255) : IM_COL32(214, 188, 128, 245),
               lit ? "Basecamp [Safe Haven]" : "Unlit Basecamp");
    }
    const Vec3 barrow = island_barrow_point(biome);
    marker(dl, to_map(f, barrow.x, barrow.z), IM_COL32(232, 74, 62, 255), "Silk-Bound Barrow Entrance");
}

void draw_ships(ImDrawList* dl, const IslandMapFrame& f, uint64_t player_id, const WorldSnapshotMsg& snap) {
    for (const ShipState& s : snap.ships) {
        const ImVec2 p = to_map(f, s.pos.x, s.pos.z);
        // Without the first test, a player_id of 0 would claim every ship whose owner_id is 0.
        const bool own = player_id != 0 && s.owner_id == player_id;
        dl->AddCircleFilled(p, 6.0f, own ? kOwnShip : kOtherShip, 12);
        if (own) dl->AddText(ImVec2(p.x + 8.0f, p.y - 7.0f), kOwnShipLabel, "Your Skiff");
    }
}

void draw_map_waypoint(ImDrawList* dl, const IslandMapFrame& f, const QuestWaypointInfo& w) {
    const ImVec2 p = to_map(f, w.target.x, w.target.z);
    dl->AddCircle(p, 11.5f, kWaypointRing, 18, 2.2f);
    constexpr float d = 6.0f;
    // Top, right, bottom, left: clockwise on screen, the order ImGui's anti-aliased fills expect.
    dl->AddQuadFilled(ImVec2(p.x, p.y - d), ImVec2(p.x + d, p.y), ImVec2(p.x, p.y + d), ImVec2(p.x - d, p.y),
                      kWaypointDiamond);
}

void draw_arrow(ImDrawList* dl, const IslandMapFrame& f, const Vec3& position, float heading) {
    float sx = 0.0f, sy = 0.0f;
    sincos_f(heading, sx, sy);
    const ImVec2 P = to_map(f, position.x, position.z);
    // With sx = 0 and sy = 1 this is (0, -8.5), so the arrow points up, to the north.
    const ImVec2 d(-8.5f * sx, -8.5f * sy);  // tip - P
    const ImVec2 T(P.x + d.x, P.y + d.y);
    const ImVec2 Q(P.x - 0.65f * d.x, P.y - 0.65f * d.y);
    // The base corners are Q plus and minus 0.58 times d turned by a quarter. For d = (0, -8.5)
    // they lie 4.93 px right and left of Q. T, c1, c2 run clockwise, and swapping the signs would
    // reverse that.
    const ImVec2 c1(Q.x - 0.58f * (-8.5f * sy), Q.y + 0.58f * (-8.5f * sx));
    const ImVec2 c2(Q.x + 0.58f * (-8.5f * sy), Q.y - 0.58f * (-8.5f * sx));
    dl->AddTriangleFilled(T, c1, c2, IM_COL32(255, 255, 255, 255));
    dl->AddCircle(P, 12.0f, kArrowRing, 18, 1.6f);
}

}  // namespace

IslandMapFrame island_map_frame(ArenaId arena, ImVec2 origin, ImVec2 size) {
    IslandMapFrame f;
    f.home = arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean;
    f.span_m = f.home ? kHomeMapSpan_m : kIslandMapSpan_m;
    // The tighter side sets one scale for both axes, so the map is not stretched. A 736 x 900
    // canvas gives the home map min(680 / 340, 844 / 340) = 2. Both sides must exceed the margin
    // for k to be positive.
    f.k = std::min((size.x - kIslandMapMargin_px) / f.span_m, (size.y - kIslandMapMargin_px) / f.span_m);
    f.centre = ImVec2(origin.x + size.x * 0.5f, origin.y + size.y * 0.5f);
    return f;
}

bool snapshot_has_basecamp(const WorldSnapshotMsg* s) {
    return s != nullptr && (s->goal_flags & kQuestFlagBasecamp) != 0;
}

uint64_t island_map_seed(uint64_t seed, IslandBiome biome) { return island_effective_seed(seed, biome); }

// Relies on kBands running from high to low. The comparison is strict, so 4.0 takes the 0.12 band.
// On false, out is left unset and the caller must skip the cell.
bool height_band_colour(float h, ImU32& out) {
    for (const Band& b : kBands) {
        if (h > b.above_m) {
            out = b.colour;
            return true;
        }
    }
    return false;
}

bool island_cell_colour(bool landmark_floor, float h, ImU32& out) {
    // Without this test, open water at or below -1.4 would match no band and stay undrawn.
    if (!landmark_floor && h < kWaterBelow_m) {
        out = kWater;
        return true;
    }
    return height_band_colour(h, out);
}

// The index wraps, so 7 is read as biome 2 and the config lookup sees just 1 to 4.
// island_barrow_point wraps the same way, which keeps both points on one biome.
Vec3 island_pier_point(IslandBiome biome) {
    const uint8_t b = static_cast<uint8_t>(biome) % kBiomeCount;
    if (b == 0) return {0.0f, 0.0f, kFjordPierZ};
    // The trail climbs from the pier at its far (+z) end to the barrow.
    return {0.0f, 0.0f, island_biome_config(static_cast<IslandBiome>(b)).trail_end_z};
}

Vec3 island_barrow_point(IslandBiome biome) {
    const uint8_t b = static_cast<uint8_t>(biome) % kBiomeCount;
    if (b == 0) return kFjordBarrow;
    return {0.0f, 0.0f, island_biome_config(static_cast<IslandBiome>(b)).trail_start_z};
}

void draw_overhead_island_map_canvas(ImDrawList* dl, ImVec2 origin, ImVec2 size, ArenaId arena,
                                     IslandBiome biome, uint64_t seed, const Vec3& position, float heading,
                                     uint64_t player_id, const WorldSnapshotMsg* snap,
                                     const QuestWaypointInfo& waypoint) {
    const IslandMapFrame f = island_map_frame(arena, origin, size);
    const ImVec2 far(origin.x + size.x, origin.y + size.y);
    // 1. Background.
    dl->AddRectFilled(origin, far, IM_COL32(18, 34, 48, 250), 8.0f);
    dl->AddRect(origin, far, IM_COL32(84, 98, 118, 235), 8.0f, 0, 2.0f);
    // 2-3. Terrain and landmarks.
    const IslandBiome map_biome =
        static_cast<uint8_t>(biome) >= kBiomeCount ? IslandBiome::HomeFjord : biome;
    // Terrain goes before the other layers because the draw list paints in call order. The seed is
    // resolved for biome islands alone, as cell_colour ignores it for other arenas.
    draw_map_terrain(dl, f, arena, map_biome, arena == ArenaId::BiomeIsland ? island_map_seed(seed, biome) : seed);
    draw_landmarks(dl, f, arena, map_biome, snap);
    // 4-6. What moves, never on the open ocean's harbour map.
    if (arena != ArenaId::OpenOcean) {
        // On the open ocean the terrain is the hub's, so positions from the current arena would be
        // set against the wrong ground.
        if (snap != nullptr) draw_ships(dl, f, player_id, *snap);
        if (waypoint.valid && !waypoint.chart_target) draw_map_waypoint(dl, f, waypoint);
        draw_arrow(dl, f, position, heading);
    }
    // 7. Title.
    dl->AddText(ImVec2(origin.x + 16.0f, origin.y + 12.0f), kTitle,
                f.home ? "ISLAND MAP  \xe2\x80\x94  Home Fjord & Graveyard Harbor (N = Up)"
                       : "ISLAND MAP  \xe2\x80\x94  Current Expedition Island (N = Up)");
}

}  // namespace tw::minimap
