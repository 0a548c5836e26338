/*
 * Draws the overhead minimap and the ship's heading banner into an ImGui draw list, and works out
 * where the tracked quest's waypoint lies. World x and z are taken relative to the observer,
 * turned onto the screen axes and scaled to pixels; marks that fall outside the frame are dropped,
 * while the waypoint becomes an arrow on the edge. The passes run back to front, so a later one
 * covers an earlier one. Ground heights sit in a cache the caller owns, which has to be brought up
 * to date before it is drawn. Quest state flows from snapshot and layout to a TrackedQuest, then
 * to a QuestWaypointInfo, which both the map and the banner read.
 */
#include "client/hud/minimap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui_internal.h>  // IM_PI, as the draw list takes it

#include "client/hud/hud_frame.h"
#include "client/hud/interaction_prompts.h"
#include "client/hud/name_tags.h"
#include "shared/base/float_math.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"
#include "shared/scene/ground_queries.h"

namespace tw::minimap {
namespace {

// Cosine of 22.5 degrees: the distance from an octagon's centre to its sides when its corners lie
// at distance 1. It ties the clip test and the edge points to the corners that
// draw_minimap_frame_shape places at the full radius.
constexpr float kOctagonInset = 0.9238795f;
constexpr float kSqrt2 = 1.4142135f;
// Lengths and direction components at or below this count as zero, so that nothing is divided by
// them.
constexpr float kTiny = 0.00001f;
constexpr float kIslandFloor = -0.65f;   // the island heightfield is never drawn lower
// Spacing of the height samples that interpolated_island_height blends between.
constexpr float kIslandLattice_m = 2.0f;
// The dock floor probe: a column from 2 m reaching 1.5 m up, on surfaces
// flatter than a normal of 0.52.
constexpr float kDockProbeY_m = 2.0f, kDockProbeReach_m = 1.5f, kDockFloorMinNormalY = 0.52f;

// Tests an inclusive range of enumerator values, so it depends on the order in ArenaId: an arena
// inserted between these two gets no height cache.
bool no_terrain(ArenaId a) {
    const uint8_t n = static_cast<uint8_t>(a);
    return n >= static_cast<uint8_t>(ArenaId::EmptyCryptCell) && n <= static_cast<uint8_t>(ArenaId::OpenOcean);
}

// The quest island's place on the sea chart, in world metres.
Vec3 crag_position() {
    const QuestIslandSpec& isle = weavers_crag_quest_package().island;
    return seachart_island_pos(isle.chart_q, isle.chart_r);
}

}  // namespace

// A dock floor found by the probe wins over the terrain, so a pier shows as ground even where the
// land under it lies below water. Elsewhere the interpolated height is used, raised to the floor
// constant.
float island_ground_height(uint64_t seed, IslandBiome biome, float sx, float sz) {
    float floor = 0.0f;
    if (procgen::biome_island_dock_landmarks(biome).grid.sample_floor_and_ceiling(
            sx, sz, kDockProbeY_m, kDockProbeReach_m, floor, nullptr, kDockFloorMinNormalY))
        return floor;
    return std::max(interpolated_island_height(seed, biome, sx, sz), kIslandFloor);
}

namespace {

// The alpha may be any finite float and is clamped and rounded here. The colour channels are
// packed as they come, so they must already lie in 0 to 255.
ImU32 rgba(int r, int g, int b, float a) { return IM_COL32(r, g, b, static_cast<int>(std::lround(std::clamp(a, 0.0f, 255.0f)))); }

// The screen axes of the ground plane: right r and forward u (step 4).
struct Axes {
    // Unit vectors in world x and z: (rx, rz) points to screen right, (ux, uz) to screen up.
    float rx, rz, ux, uz;
};
// North is -z. A heading of 0 faces north and a growing heading turns left: at 90 degrees forward
// is (-1, 0), west, and right is (0, -1), north. With h = 0 both branches give the same axes.
Axes axes_for(bool north_up, float h) {
    if (north_up) return {1.0f, 0.0f, 0.0f, -1.0f};
    return {cos_f(h), -sin_f(h), -sin_f(h), -cos_f(h)};
}
// Takes an offset from the observer in metres and a scale s in pixels per metre. The up component
// is subtracted because screen y grows downward: north up with s = 0.5, the offset (10, -20) lands
// 5 px right of c and 10 px above it.
ImVec2 to_screen(const Axes& ax, ImVec2 c, float s, float dx, float dz) {
    return ImVec2(c.x + (dx * ax.rx + dz * ax.rz) * s, c.y - (dx * ax.ux + dz * ax.uz) * s);
}

// Step 6 for the terrain arenas: one dot per cell by its mean height, and a
// shore or contour dot where the cell crosses one. The dots are plain
// polygons (4 triangles for six sides, 16 with the soft edge); neighbouring
// dots overlap, so the edge would show only along the map's rim.
constexpr int kCellDotSegments = 6, kShoreDotSegments = 6, kContourDotSegments = 4;
// Radii in pixels, so shore and contour lines keep their thickness at any zoom.
constexpr float kShoreDot_px = 1.5f, kContourDot_px = 1.0f;
void draw_terrain(ImDrawList* dl, const MinimapTerrainCache& cache, const Axes& ax, ImVec2 c, float s, float Ri,
                  uint8_t shape, const Vec3& p, float ta, float f) {
    const hud::PlainFill plain(dl);
    // A row of kGridSamples heights spans one cell fewer. This must match the step in
    // MinimapTerrainCache::ensure, or the picture would stretch against the world.
    const float cell = cache.span / static_cast<float>(kGridSamples - 1);
    // Neighbouring dots lie cell * s apart, so a radius of 0.62 of that makes them overlap along
    // rows and columns. The 2.2 px minimum keeps them visible when zoomed far out.
    const float m = std::max(cell * s * 0.62f, 2.2f);
    const DiscStamp cell_dot(m, kCellDotSegments), shore_dot(kShoreDot_px, kShoreDotSegments),
        contour_dot(kContourDot_px, kContourDotSegments);
    // The grid hangs on the centre it was sampled around, not on the player. Subtracting the
    // current position p below lets the ground scroll smoothly between two samplings.
    const float left = cache.centre_x - cache.span * 0.5f, top = cache.centre_z - cache.span * 0.5f;
    for (int i = 0; i < kGridSamples - 1; ++i) {
        for (int j = 0; j < kGridSamples - 1; ++j) {
            const float wx = left + cell * (static_cast<float>(j) + 0.5f), wz = top + cell * (static_cast<float>(i) + 0.5f);
            const ImVec2 q = to_screen(ax, c, s, wx - p.x, wz - p.z);
            // The dot's own radius is the margin, because nothing here clips the draw list to the
            // frame: a dot centred closer to the rim would spill over it.
            if (!inside(shape, q.x - c.x, q.y - c.y, Ri, m)) continue;
            // Rows run along z and columns along x, the order in which ensure fills them. The
            // loops stop one short of the grid because the next row and column are read here.
            const float h00 = cache.heights[i * kGridSamples + j], h01 = cache.heights[i * kGridSamples + j + 1];
            const float h10 = cache.heights[(i + 1) * kGridSamples + j];
            const float mean = (h00 + h01 + h10) / 3.0f;
            ImU32 col = 0;
            // Bands from high ground down to shallow water. Corners of 7, 6 and 8 m average 7 and
            // take the second colour. At -1.3 m or lower the colour stays 0, no dot is drawn and
            // the frame's inner fill shows as deep water.
            if (mean > 22.0f) col = rgba(78, 86, 72, ta);
            else if (mean > 6.5f) col = rgba(56, 70, 54, ta);
            else if (mean > 0.15f) col = rgba(92, 84, 62, ta);
            else if (mean > -1.3f) col = rgba(28, 62, 78, ta);
            if (col != 0) cell_dot.draw(dl, q, col);
            // A corner at 0.08 m or lower counts as water. The cell holds shore when its first
            // corner differs in this from the one beside it or the one in the next row.
            const bool w00 = h00 <= 0.08f;
            if (w00 != (h01 <= 0.08f) || w00 != (h10 <= 0.08f)) {
                shore_dot.draw(dl, q, rgba(198, 186, 152, std::max(f, 155.0f)));
            } else if (h00 > 2.0f && (std::trunc(h00 / 8.0f) != std::trunc(h01 / 8.0f) ||
                                      std::trunc(h00 / 8.0f) != std::trunc(h10 / 8.0f))) {
                // Contours lie 8 m apart: corners at 15 m and 17 m truncate to 1 and 2, so the
                // line at 16 m runs between them. A shore dot takes precedence, and ground at 2 m
                // or lower gets no contour.
                contour_dot.draw(dl, q, rgba(132, 142, 124, std::max(ta, 95.0f)));
            }
        }
    }
}

// Replaces the top byte and keeps the other three. The ocean discs carry an alpha of 0 and get
// their real one here, at draw time.
ImU32 with_alpha(ImU32 rgb, float a) {
    return (rgb & 0x00FFFFFFu) | (static_cast<ImU32>(std::lround(std::clamp(a, 0.0f, 255.0f))) << IM_COL32_A_SHIFT);
}

// Step 6 on the open ocean: the harbour and the islands as world discs.
void draw_ocean(ImDrawList* dl, const Axes& ax, ImVec2 c, float s, float Ri, uint8_t shape, const Vec3& o, float ta) {
    for (const OceanDisc& d : ocean_discs()) {
        const ImVec2 p = to_screen(ax, c, s, d.x - o.x, d.z - o.z);
        // Islands keep at least 3.5 px, so that they remain visible on the wide ocean view. The
        // clip margin below is a quarter of this size, which lets a disc lap over the rim instead
        // of vanishing as soon as it touches it.
        const float x = std::max(s * d.radius_m, 3.5f);
        if (!inside(shape, p.x - c.x, p.y - c.y, Ri, x / 4.0f)) continue;
        // Caps a near island at 0.45 of the inner radius: with Ri = 100, a disc that would measure
        // 57 px is drawn at 45.
        const float r = std::min(0.45f * Ri, x);
        dl->AddCircleFilled(p, r, with_alpha(d.colour, ta), 18);
        dl->AddCircle(p, r, IM_COL32(214, 196, 152, 185), 18, 1.3f);
    }
}

// Step 6 in a dungeon: the layout's chambers as discs and its passages as lines.
void draw_dungeon(ImDrawList* dl, const ProcgenLayout& L, const Axes& ax, ImVec2 c, float s, float Ri, uint8_t shape,
                  const Vec3& o, float ta) {
    for (const ChamberNode& ch : L.chambers) {
        const ImVec2 p = to_screen(ax, c, s, ch.center.x - o.x, ch.center.z - o.z);
        if (!inside(shape, p.x - c.x, p.y - c.y, Ri, 4.0f)) continue;
        // Two opposite corners of the chamber, whose distance on screen does not change as the map
        // turns. With half extents of 5 by 5 m at 2 px per metre the diagonal is 28.3 px and the
        // disc's radius 10.2 px.
        const ImVec2 a = to_screen(ax, c, s, ch.center.x + ch.half_extents.x - o.x, ch.center.z + ch.half_extents.z - o.z);
        const ImVec2 b = to_screen(ax, c, s, ch.center.x - ch.half_extents.x - o.x, ch.center.z - ch.half_extents.z - o.z);
        const float r = std::max(0.36f * hypot_f(a.x - b.x, a.y - b.y), 3.0f);
        dl->AddCircleFilled(p, r, rgba(54, 48, 42, ta), 12);
    }
    // Passages come after the chambers, so their lines stay visible across the discs.
    for (const GraphEdge& e : L.edges) {
        const ImVec2 a = to_screen(ax, c, s, e.port_a.x - o.x, e.port_a.z - o.z);
        const ImVec2 b = to_screen(ax, c, s, e.port_b.x - o.x, e.port_b.z - o.z);
        // Lines are not cut at the frame: a passage with either end outside is left out whole.
        if (!inside(shape, a.x - c.x, a.y - c.y, Ri, 2.0f) || !inside(shape, b.x - c.x, b.y - c.y, Ri, 2.0f)) continue;
        dl->AddLine(a, b, rgba(158, 138, 106, std::max(ta, 120.0f)), std::max(e.width * s * 0.65f, 2.0f));
    }
}

// Step 8: ships, loot corpses and the other warriors of the snapshot.
void draw_snapshot_marks(ImDrawList* dl, const MinimapView& v, const Axes& ax, ImVec2 c, float s, float Ri,
                         uint8_t shape) {
    // The snapshot must not be null; draw_overhead_minimap_hud checks that before it calls.
    const WorldSnapshotMsg& snap = *v.snapshot;
    const Vec3& o = v.position;
    for (const ShipState& ship : snap.ships) {
        const ImVec2 p = to_screen(ax, c, s, ship.pos.x - o.x, ship.pos.z - o.z);
        if (!inside(shape, p.x - c.x, p.y - c.y, Ri, 4.0f)) continue;
        const float fx = -sin_f(ship.yaw), fz = -cos_f(ship.yaw);
        // The same projection as to_screen without centre and scale. The axes are unit vectors at
        // right angles, so d keeps length 1 and the ship's triangle has a fixed size in pixels at
        // any zoom.
        const ImVec2 d(fx * ax.rx + fz * ax.rz, -(fx * ax.ux + fz * ax.uz));
        const ImVec2 n(-d.y, d.x);
        // A player id of 0 means no player here; without that test, ships whose owner id is 0
        // would be painted as the player's own.
        const bool own = v.player_id != 0 && ship.owner_id == v.player_id;
        // The bow lies 5.2 px ahead of the position, the stern corners 3.12 px behind it and 2.6
        // px to either side.
        dl->AddTriangleFilled(ImVec2(p.x + 5.2f * d.x, p.y + 5.2f * d.y),
                              ImVec2(p.x - 3.12f * d.x + 2.6f * n.x, p.y - 3.12f * d.y + 2.6f * n.y),
                              ImVec2(p.x - 3.12f * d.x - 2.6f * n.x, p.y - 3.12f * d.y - 2.6f * n.y),
                              own ? IM_COL32(72, 198, 255, 250) : IM_COL32(214, 152, 82, 235));
    }
    for (const LootCorpseSummaryNet& k : snap.loot_corpses) {
        if (!corpse_holds_loot(k.gold, k.claimable_slots)) continue;
        const ImVec2 p = to_screen(ax, c, s, k.position.x - o.x, k.position.z - o.z);
        if (inside(shape, p.x - c.x, p.y - c.y, Ri, 3.0f)) dl->AddCircleFilled(p, 3.6f, IM_COL32(84, 235, 160, 250), 10);
    }
    for (const CombatantState& w : snap.combatants) {
        // The observer is left out because the arrow at the map's centre already marks that place;
        // shattered combatants are not shown.
        if (w.entity_id == v.entity_id || cf::phase_u8(w) == combat_phase::kShattered) continue;
        // A sailor's position is on its ship's deck; the map shows the world.
        Vec3 at = w.pos;
        if (w.parent_ship_id != 0)
            for (const ShipState& ship : snap.ships)
                if (ship.ship_id == w.parent_ship_id) at = ship_world_transform(ship).transform_point(w.pos);
        const ImVec2 p = to_screen(ax, c, s, at.x - o.x, at.z - o.z);
        if (!inside(shape, p.x - c.x, p.y - c.y, Ri, 3.0f)) continue;
        const uint8_t k = hud::quest_mark_of(cf::hud_bits(w));
        if (k >= 1 && k <= 4) {
            // Marks 1 and 3 are gold, 4 is blue and 2 is grey; 1 and 4 show an exclamation mark, 2
            // and 3 a question mark. Any other value falls through to the plain dot.
            const ImU32 ring = k == 1 || k == 3 ? IM_COL32(255, 214, 72, 255)
                               : k == 4         ? IM_COL32(96, 204, 255, 255)
                                                : IM_COL32(196, 204, 216, 240);
            dl->AddCircleFilled(p, 6.2f, IM_COL32(10, 12, 18, 225), 12);
            dl->AddCircle(p, 6.2f, ring, 12, 1.3f);
            const char* glyph = k == 1 || k == 4 ? "!" : "?";
            const ImVec2 ts = ImGui::CalcTextSize(glyph);
            dl->AddText(ImVec2(p.x - ts.x * 0.5f, p.y - ts.y * 0.5f), ring, glyph);
        } else {
            // A plain octagon: 6 triangles, 22 with the soft edge, for each
            // of a crowd.
            const hud::PlainFill plain(dl);
            dl->AddCircleFilled(p, 2.5f, hud::is_bot(w) ? IM_COL32(214, 168, 96, 200) : IM_COL32(226, 234, 246, 240), 8);
        }
    }
}

// Step 12: the waypoint as a diamond inside the frame or an arrow on its
// edge, and its line in a box under the map; returns the box's bottom.
float draw_waypoint(ImDrawList* dl, const QuestWaypointInfo& w, const Axes& ax, ImVec2 c, float s, float R, float Ri,
                    uint8_t shape) {
    // The offset is already measured from the observer, so no position is subtracted here.
    const ImVec2 p = to_screen(ax, c, s, w.offset.x, w.offset.z);
    const ImU32 fill = IM_COL32(255, 206, 64, 255), edge = IM_COL32(34, 22, 8, 250);
    if (inside(shape, p.x - c.x, p.y - c.y, Ri, 7.0f)) {
        const ImVec2 d[4] = {ImVec2(p.x, p.y - 5.5f), ImVec2(p.x + 5.5f, p.y), ImVec2(p.x, p.y + 5.5f), ImVec2(p.x - 5.5f, p.y)};
        dl->AddConvexPolyFilled(d, 4, fill);
        dl->AddPolyline(d, 4, edge, ImDrawFlags_Closed, 1.5f);
    } else {
        const float len = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
        // A waypoint at the centre has no direction; pointing up avoids a division by zero.
        const ImVec2 e = len > kTiny ? ImVec2((p.x - c.x) / len, (p.y - c.y) / len) : ImVec2(0.0f, -1.0f);
        const ImVec2 n(-e.y, e.x);
        // The tip lies at R - 2.5, beyond the inner radius, so the arrow sits over the rim and
        // stays clear of the marks inside. Its base is 11 px back towards the centre and 12.4 px
        // wide.
        const ImVec2 P = edge_point(shape, c, e, R - 2.5f);
        const ImVec2 a(P.x - 11.0f * e.x + 6.2f * n.x, P.y - 11.0f * e.y + 6.2f * n.y);
        const ImVec2 b(P.x - 11.0f * e.x - 6.2f * n.x, P.y - 11.0f * e.y - 6.2f * n.y);
        dl->AddTriangleFilled(P, a, b, fill);
        dl->AddTriangle(P, a, b, edge, 1.6f);
    }
    const std::string line = waypoint_line(w);
    const ImVec2 size = ImGui::CalcTextSize(line.c_str());
    // The box lines up with the frame's right edge and grows to the left with its text, 9 px of
    // padding on each side. It begins 6 px under the frame and is 22 px high, so the returned
    // bottom is 28 px below the frame.
    const float right = c.x + R, top = c.y + R + 6.0f, left = right - (size.x + 18.0f);
    dl->AddRectFilled(ImVec2(left, top), ImVec2(right, top + 22.0f), IM_COL32(14, 16, 22, 224), 5.0f);
    dl->AddRect(ImVec2(left, top), ImVec2(right, top + 22.0f), IM_COL32(238, 188, 62, 235), 5.0f, 0, 1.2f);
    dl->AddText(ImVec2(left + 9.0f, top + (22.0f - size.y) * 0.5f), IM_COL32(255, 232, 168, 252), line.c_str());
    return top + 22.0f;
}

}  // namespace

// Slot 0 is the harbour at the chart's origin, the charted islands follow from slot 1, and slot 7
// is the quest island. The charted islands must therefore number six at most. Colours carry an
// alpha of 0, which draw_ocean fills in.
std::array<OceanDisc, 8> ocean_discs() {
    std::array<OceanDisc, 8> d{};
    d[0] = {0.0f, 0.0f, 95.0f, IM_COL32(46, 78, 58, 0)};
    const ChartedSeaIslands islands = charted_sea_islands(kDefaultOceanSeed);
    for (size_t i = 0; i < islands.size(); ++i)
        d[i + 1] = {islands[i].pos.x, islands[i].pos.z, islands[i].radius, IM_COL32(58, 72, 54, 0)};
    const Vec3 crag = crag_position();
    d[7] = {crag.x, crag.z, 85.0f, IM_COL32(84, 68, 48, 0)};
    return d;
}

bool corpse_holds_loot(uint16_t gold, uint8_t claimable_slots) { return gold != 0 || claimable_slots != 0; }

// Builds text and colour without drawing. A null or invalid waypoint gives the shorter text that
// tells how to open the chart.
HelmBanner ship_helm_heading_banner(float yaw, const QuestWaypointInfo* w, const std::string& key) {
    constexpr float kSteerDeg = 10.0f;
    const ImU32 on_course = IM_COL32(84, 235, 160, 235), steer = IM_COL32(242, 192, 68, 245);
    // Yaw grows to the left but a compass grows to the right, hence the negated sine. A yaw of 90
    // degrees gives -90, which the next line turns into 270, west.
    float c = atan2_f(-sin_f(yaw), cos_f(yaw)) * (180.0f / kPi);
    if (c < 0.0f) c += 360.0f;
    else if (c == 0.0f) c = 0.0f;  // a due-north -0 reads "0", not "-0"
    // snprintf cuts the text to fit, so a very long label loses the end of the line and cannot
    // overrun the buffer.
    char buf[196];
    HelmBanner b;
    if (w != nullptr && w->valid) {
        // Positive is to starboard. Exactly 10 degrees either way still counts as on course: -12
        // asks for port, 10 for nothing. Hint and colour use the same limits and must change
        // together.
        const float rel = w->relative * (180.0f / kPi);
        const char* hint = rel < -kSteerDeg ? "<< STEER PORT [A]" : rel > kSteerDeg ? "STEER STARBOARD [D] >>" : "ON COURSE";
        b.colour = rel < -kSteerDeg || rel > kSteerDeg ? steer : on_course;
        std::snprintf(buf, sizeof buf,
                      "SHIP HEADING: %s %.0f\xc2\xb0   |   DEST: %s (%s %.0f\xc2\xb0, %.0fm)   |   %s   |   %s Map",
                      bearing_octant_label(c), c, w->label.c_str(), w->octant.c_str(), w->bearing_deg, w->distance_m, hint,
                      key.c_str());
    } else {
        b.colour = on_course;
        std::snprintf(buf, sizeof buf, "SHIP HEADING: %s %.0f\xc2\xb0   |   Press %s to Open Sea Chart & Pin Destination",
                      bearing_octant_label(c), c, key.c_str());
    }
    b.text = buf;
    return b;
}

void draw_ship_helm_heading_banner(ImDrawList* dl, float W, float yaw, const QuestWaypointInfo* w,
                                   const input::Keymap* keymap) {
    const std::string key = keymap != nullptr ? keymap->bracketed_glyph(input::GameActionId::OpenSeaChart) : std::string();
    const HelmBanner b = ship_helm_heading_banner(yaw, w, key);
    const ImVec2 size = ImGui::CalcTextSize(b.text.c_str());
    // Centres the box in a width of W: the text plus 14 px on either side, between y = 16 and y =
    // 46.
    const float left = (W - (size.x + 28.0f)) * 0.5f;
    dl->AddRectFilled(ImVec2(left, 16.0f), ImVec2(left + size.x + 28.0f, 46.0f), IM_COL32(10, 14, 20, 236), 6.0f);
    dl->AddRect(ImVec2(left, 16.0f), ImVec2(left + size.x + 28.0f, 46.0f), b.colour, 6.0f, 0, 1.6f);
    dl->AddText(ImVec2(left + 14.0f, 16.0f + (30.0f - size.y) * 0.5f), IM_COL32(244, 248, 252, 255), b.text.c_str());
}

// Splits each 2 m lattice square into two triangles and returns the height on the plane through
// three corners, at the cost of three height samples per call.
float interpolated_island_height(uint64_t seed, IslandBiome biome, float sx, float sz) {
    const auto h = [&](float x, float z) { return sample_island_height(seed, biome, x, z); };
    // floor, unlike a cast to int, also rounds down for negative positions: sx = -1 gives gx = -2
    // and fx = 0.5.
    const float gx = kIslandLattice_m * std::floor(sx / kIslandLattice_m);
    const float gz = kIslandLattice_m * std::floor(sz / kIslandLattice_m);
    const float fx = clampf((sx - gx) / kIslandLattice_m, 0.0f, 1.0f);
    const float fz = clampf((sz - gz) / kIslandLattice_m, 0.0f, 1.0f);
    const float A = h(gx, gz), C = h(gx + kIslandLattice_m, gz + kIslandLattice_m);
    // The split runs from corner A to the opposite corner C; B is the third corner of the triangle
    // that holds the point. With A = 0, B = 2, C = 4, fx = 0.25 and fz = 0.5 the height is 0 + 1 +
    // 0.5 = 1.5. On the diagonal both formulas reduce to A + t * (C - A), so there is no step
    // between the triangles.
    if (fz >= fx) {
        const float B = h(gx, gz + kIslandLattice_m);
        return A + fz * (B - A) + fx * (C - B);
    }
    const float B = h(gx + kIslandLattice_m, gz);
    return A + fx * (B - A) + fz * (C - B);
}

// Either pointer may be null. The chambers are filled in before the snapshot is checked, so a
// layout alone still yields them.
TrackedQuest tracked_quest_from(const WorldSnapshotMsg* snap, uint64_t player_id, const ProcgenLayout* layout) {
    TrackedQuest q;
    if (layout != nullptr && !layout->chambers.empty()) {
        q.has_chambers = true;
        q.first_chamber = layout->chambers.front().center;
        q.last_chamber = layout->chambers.back().center;
    }
    if (snap == nullptr) return q;
    // A quest counts as present when both its id and its status are non-zero.
    q.present = snap->goal_id != 0 && snap->goal_status != 0;
    q.quest_id = snap->goal_id;
    q.step = snap->goal_step;
    q.status = snap->goal_status;
    q.flags = snap->goal_flags;
    q.basecamp = snap->marker_a;
    q.barrow = snap->marker_b;
    q.chart_pinned = snap->chart_pin_active != 0;
    q.pin_q = snap->chart_pin_x;
    q.pin_r = snap->chart_pin_z;
    if (!snap->ships.empty()) {
        q.has_ship = true;
        // The first ship in the list, whoever owns it. The resolver uses it for the way home, and
        // own_ship for boarding at the hub.
        q.first_ship = snap->ships.front().pos;
    }
    for (const ShipState& ship : snap->ships)
        if (player_id != 0 && ship.owner_id == player_id) {
            q.has_own_ship = true;
            q.own_ship = ship.pos;
            break;
        }
    // Takes the first boss that has not shattered; once it has, has_boss stays false and the
    // waypoint falls back to the last chamber.
    for (const CombatantState& c : snap->combatants)
        if (c.body_kind == kSkitterMawBody && cf::phase_u8(c) != combat_phase::kShattered) {
            q.has_boss = true;
            q.boss = c.pos;
            break;
        }
    return q;
}

namespace {

// The guided quest's target by step and arena (steps 1-3 of the resolver);
// false when this case has none.
struct WaypointTarget {
    Vec3 target{};
    const char* label = "";
    bool chart = false;
    Vec3 origin_shift{};  // added to the observer before measuring
};

// Four consecutive enumerators starting at DungeonEarth; the test depends on their order in
// ArenaId.
bool dungeon_arena(ArenaId a) {
    const uint8_t n = static_cast<uint8_t>(a);
    return n >= static_cast<uint8_t>(ArenaId::DungeonEarth) && n <= static_cast<uint8_t>(ArenaId::DungeonEarth) + 3;
}

// Leaves t untouched when it returns false, so the next resolver can be tried with the same
// object. The order of cases matters: at step 2 in the hub a player ashore is sent to a ship
// first, and once aboard falls through to the sailing target.
bool hub_and_sea_target(ArenaId arena, bool aboard, const TrackedQuest& q, WaypointTarget& t) {
    const bool hub = arena == ArenaId::GraveyardHub;
    if (hub && q.step == 0) t = {Vec3{-56.2f, 34.0f, -23.2f}, "Speak to Cartographer Morrow"};
    else if (hub && q.step == 1) t = {Vec3{2.8f, 0.8f, 66.5f}, "Speak to Dockmaster Briggs"};
    else if (hub && q.step == 2 && !aboard)
        t = {q.has_own_ship ? q.own_ship : Vec3{4.4f, 0.8f, 68.0f}, "Board Your OarSkiff"};
    else if ((q.step == 2 || q.step == 3) && (hub || arena == ArenaId::OpenOcean))
        t = {crag_position(), "Sail to Weaver's Crag", true};
    else return false;
    return true;
}

// Tried after hub_and_sea_target has found nothing, and likewise writes t only when it returns
// true.
bool island_and_barrow_target(ArenaId arena, bool aboard, const TrackedQuest& q, WaypointTarget& t) {
    const QuestIslandSpec& isle = weavers_crag_quest_package().island;
    const IslandBiomeConfig& cfg = island_biome_config(isle.biome);
    const bool home_biome = isle.biome == IslandBiome::HomeFjord;
    const bool island = arena == ArenaId::BiomeIsland;
    if (q.step == 2 && island) {
        // Until the snapshot flags the basecamp, its position is not used and this step shows no
        // waypoint on the island.
        if ((q.flags & kQuestFlagBasecamp) == 0) return false;
        t = {q.basecamp, "Light Basecamp Safe Haven"};
    } else if (q.step == 3 && island) {
        // Uses the marked barrow once its flag is set, and until then the cave mouth computed from
        // the island's seed and biome.
        t = {(q.flags & kQuestFlagBarrow) != 0 ? q.barrow : hillside_cave_mouth_pos(isle.island_seed, isle.biome),
             "Unseal Silk-Bound Barrow"};
    } else if (q.step == 4 && island) {
        const float d = cfg.trail_start_z;
        t = {home_biome ? Vec3{-6.0f, 13.6f, 38.0f} : Vec3{0.0f, sample_island_height(isle.island_seed, isle.biome, 0.0f, d), d},
             "Enter Silk-Bound Barrow"};
    } else if (q.step == 4 && dungeon_arena(arena) && q.has_boss) {
        t = {q.boss, "Slay Skitter-Maw"};
    } else if (q.step == 4 && dungeon_arena(arena) && q.has_chambers) {
        t = {q.last_chamber, "Find Broodmother Sanctum"};
    } else if (q.step >= 5 && dungeon_arena(arena) && q.has_chambers) {
        t = {q.first_chamber, "Exit Barrow to Shore"};
    } else if (q.step >= 5 && island && !aboard) {
        const Vec3 shore = home_biome ? Vec3{0.0f, 0.05f, -40.5f} : Vec3{0.0f, 0.65f, cfg.trail_end_z};
        t = {q.has_ship ? q.first_ship : shore, "Board Skiff for Home Fjord"};
    } else if (q.step >= 5) {
        // The harbour is the sea chart's origin, while positions on the island are local to it.
        // Adding the island's chart position to the observer puts both in one frame: with the
        // island at (800, -600) and the observer at (10, 20), the offset is (-810, 580), about 996
        // m. Elsewhere the shift is zero.
        t = {Vec3{}, "Sail Home to Fjord Harbor", true, island ? crag_position() : Vec3{}};
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Targets are tried in order: the first quest giver when no quest is present in the hub, then the
// guided quest, then the pin on the sea chart. The first one found wins.
QuestWaypointInfo resolve_active_quest_waypoint(ArenaId arena, const Vec3& o, float h, bool aboard,
                                                const TrackedQuest& q) {
    QuestWaypointInfo w;
    WaypointTarget t;
    const bool guided = q.present && q.quest_id == kGuidedQuestId && q.status == kQuestStatusActive;
    bool found = false;
    if (!q.present && arena == ArenaId::GraveyardHub) {
        t = {Vec3{-56.2f, 34.0f, -23.2f}, "Quest: Cartographer Morrow"};
        found = true;
    } else if (guided) {
        found = hub_and_sea_target(arena, aboard, q, t) || island_and_barrow_target(arena, aboard, q, t);
    }
    // The pin is a fallback on the open ocean, so an active guided quest with a target there hides
    // it.
    if (!found && arena == ArenaId::OpenOcean && q.chart_pinned) {
        t = {seachart_island_pos(q.pin_q, q.pin_r), "Pinned Sea Chart X", true};
        found = true;
    }
    // The returned value has not been marked valid here; callers test that before drawing.
    if (!found) return w;
    w.target = t.target;
    w.label = t.label;
    w.chart_target = t.chart;
    const float dx = t.target.x - (o.x + t.origin_shift.x), dz = t.target.z - (o.z + t.origin_shift.z);
    // Height is dropped: distance and direction are measured on the ground plane, so a target on a
    // cliff straight above reads 0 m.
    w.offset = Vec3{dx, 0.0f, dz};
    w.distance_m = std::hypot(dx, dz);
    // Compass degrees, clockwise from north at -z: an offset of (10, 0) gives 90, east. Negative
    // results are lifted into 0 to 360 on the next line.
    w.bearing_deg = atan2_f(dx, -dz) * 180.0f / kPi;
    if (w.bearing_deg < 0.0f) w.bearing_deg += 360.0f;
    w.octant = bearing_octant_label(w.bearing_deg);
    // The angle from the heading to the target in radians, positive to the right: the offset's
    // share along the right axis against its share along forward, the same axes as axes_for. With
    // h = 0, the offset (10, -10) gives 45 degrees to starboard.
    w.relative = atan2_f(cos_f(h) * dx - sin_f(h) * dz, -cos_f(h) * dz - sin_f(h) * dx);
    w.valid = w.offset_valid = true;
    return w;
}

std::string waypoint_line(const QuestWaypointInfo& w) {
    char buf[128];
    // Cuts a long label's line to the buffer instead of overrunning it.
    std::snprintf(buf, sizeof buf, "%s  |  %s %.0f\xC2\xB0  |  %.0fm", w.label.c_str(), w.octant.c_str(), w.bearing_deg,
                  w.distance_m);
    return buf;
}

const char* bearing_octant_label(float degrees) {
    static const char* const kOctants[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // The second fmod brings negative angles into range: -10 becomes 350.
    const float d = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
    // Adding half a sector centres each label on its direction. 350 gives 372.5 / 45, floored to
    // 8, and the modulo brings that back to 0, north.
    const int k = static_cast<int>(std::floor((d + 22.5f) / 45.0f)) % 8;
    return kOctants[k];
}

float clamp_radius(float radius_px) { return clampf(radius_px, kRadiusMin_px, kRadiusMax_px); }
float clamp_zoom(float zoom) { return clampf(zoom, kZoomMin, kZoomMax); }

// A larger zoom shows less ground: doubling it within its limits halves the radius.
float view_radius_m(ArenaId arena, float zoom) {
    return (arena == ArenaId::OpenOcean ? kViewOcean_m : kViewLand_m) / clamp_zoom(zoom);
}

// dx and dy are pixels from the map's centre; margin is how far the mark reaches around its own
// point. A shape value that is neither circle nor square is treated as an octagon, here as in
// edge_point and the frame drawing.
bool inside(uint8_t shape, float dx, float dy, float inner_radius, float margin) {
    const float t = inner_radius - margin;
    if (shape == kShapeCircle) return dx * dx + dy * dy <= t * t;
    if (shape == kShapeSquare) return std::fabs(dx) <= t && std::fabs(dy) <= t;
    const float o = kOctagonInset * t;
    // The first two tests are the four straight sides, the sum is the four slanted ones. With a
    // limit of 100, o is 92.4 and the sum may reach 130.7, so (70, 70) is outside although each
    // part alone would pass.
    return std::fabs(dx) <= o && std::fabs(dy) <= o && std::fabs(dx) + std::fabs(dy) <= kSqrt2 * o;
}

// Finds where a ray from c along q meets the frame shape of radius e. q must have length 1, since
// the circle uses it unscaled.
ImVec2 edge_point(uint8_t shape, ImVec2 c, ImVec2 q, float e) {
    if (shape == kShapeCircle) return ImVec2(c.x + e * q.x, c.y + e * q.y);
    const float ax = std::fabs(q.x), ay = std::fabs(q.y);
    if (shape == kShapeSquare) {
        const float m = std::max(ax, ay);
        // Stretches q until its larger part reaches e: for (0.6, 0.8) and e = 100, k is 125 and
        // the point lies at (75, 100) from c.
        const float k = m <= kTiny ? e : e / m;
        return ImVec2(c.x + k * q.x, c.y + k * q.y);
    }
    const float o = kOctagonInset * e;
    // Starts beyond any side and shrinks to the nearest one the ray meets. For (0.6, 0.8) and e =
    // 100 the sides lie at 154.0, 115.5 and 93.3, so the slanted side wins. Parts near zero are
    // skipped, as the ray never reaches those sides.
    float k = 1e9f;
    if (ax > kTiny) k = std::min(k, o / ax);
    if (ay > kTiny) k = std::min(k, o / ay);
    if (ax + ay > kTiny) k = std::min(k, kSqrt2 * o / (ax + ay));
    return ImVec2(c.x + k * q.x, c.y + k * q.y);
}

// On a turning map the wedge would merely repeat the arrow while facing and heading agree, so it
// waits for a minimum turn. wrap_angle keeps two angles on either side of the half turn from
// counting as far apart.
bool facing_wedge_shown(bool north_up, float facing, float heading) {
    return north_up || std::fabs(wrap_angle(facing - heading)) > kWedgeMinTurn;
}

// Call before reading heights or valid. It returns at once while the stored grid still fits;
// otherwise it samples kGridSamples squared heights around the new centre.
void MinimapTerrainCache::ensure(ArenaId a, IslandBiome b, uint64_t s, float x, float z, float span_m) {
    if (no_terrain(a)) {
        // Clearing valid keeps the old arena's ground off the map and forces a fresh sampling on
        // the return to an arena with terrain.
        valid = false;
        arena = a;
        return;
    }
    // Movement is measured from the centre of the last sampling, not from the last frame, so slow
    // walking adds up and does trigger a new one.
    const float mx = x - centre_x, mz = z - centre_z;
    if (valid && arena == a && biome == b && seed == s && std::fabs(span - span_m) < kResampleSpan_m &&
        mx * mx + mz * mz < kResampleMove_m * kResampleMove_m)
        return;
    arena = a;
    biome = b;
    seed = s;
    centre_x = x;
    centre_z = z;
    span = span_m;
    valid = true;
    ++samplings;
    const float step = span_m / static_cast<float>(kGridSamples - 1);
    for (int i = 0; i < kGridSamples; ++i) {
        for (int j = 0; j < kGridSamples; ++j) {
            // Column 0 lies at x - span / 2 and the last column at x + span / 2; rows do the same
            // along z.
            const float sx = x - span_m * 0.5f + step * static_cast<float>(j);
            const float sz = z - span_m * 0.5f + step * static_cast<float>(i);
            heights[i * kGridSamples + j] =
                a == ArenaId::BiomeIsland ? island_ground_height(s, b, sx, sz) : arena_floor_height(a, sx, sz);
        }
    }
}

// Computes the rim once, so that draw needs additions alone for each of the many terrain dots. The
// negated test also turns away a radius that is not a number.
DiscStamp::DiscStamp(float radius, int segments) {
    if (!(radius > 0.0f)) return;
    // As the list's filled circle: the rim is an open arc of segments - 1
    // steps from angle 0 to 2 pi (segments - 1) / segments, each point's
    // angle, cosine and sine taken as the list takes them.
    const int n = std::clamp(segments, 3, kMaxSegments);
    // For six segments the last angle is 300 degrees, reached in five steps of 60. Going on to 360
    // would repeat the first point.
    const float a_max = (IM_PI * 2.0f) * (static_cast<float>(n) - 1.0f) / static_cast<float>(n);
    const int steps = n - 1;
    points_ = n;
    for (int i = 0; i <= steps; ++i) {
        const float a = 0.0f + (static_cast<float>(i) / static_cast<float>(steps)) * (a_max - 0.0f);
        offsets_[static_cast<size_t>(i)] = ImVec2(std::cos(a) * radius, std::sin(a) * radius);
    }
}

void DiscStamp::draw(ImDrawList* dl, ImVec2 centre, ImU32 colour) const {
    // A fully transparent colour or an empty stamp adds nothing to the list.
    if ((colour & IM_COL32_A_MASK) == 0 || points_ == 0) return;
    std::array<ImVec2, kMaxSegments> rim;
    for (int i = 0; i < points_; ++i) {
        const ImVec2& o = offsets_[static_cast<size_t>(i)];
        rim[static_cast<size_t>(i)] = ImVec2(centre.x + o.x, centre.y + o.y);
    }
    dl->AddConvexPolyFilled(rim.data(), points_, colour);
}

// Lays down the outer fill, a smaller inner fill and then the rim line, so the fill shows as a
// border between the two.
void draw_minimap_frame_shape(ImDrawList* dl, uint8_t shape, ImVec2 c, float R, ImU32 fill, ImU32 inner, ImU32 rim) {
    if (shape == kShapeCircle) {
        dl->AddCircleFilled(c, R, fill, 40);
        dl->AddCircleFilled(c, std::max(R - 4.0f, 4.0f), inner, 40);
        dl->AddCircle(c, R, rim, 40, 2.0f);
        return;
    }
    if (shape == kShapeSquare) {
        dl->AddRectFilled(ImVec2(c.x - R, c.y - R), ImVec2(c.x + R, c.y + R), fill, 6.0f);
        dl->AddRectFilled(ImVec2(c.x - R + 4, c.y - R + 4), ImVec2(c.x + R - 4, c.y + R - 4), inner, 4.0f);
        dl->AddRect(ImVec2(c.x - R, c.y - R), ImVec2(c.x + R, c.y + R), rim, 6.0f, 0, 2.0f);
        return;
    }
    const auto octagon = [&](float rho, ImVec2* pts) {
        for (int k = 0; k < 8; ++k) {
            // The half-sector start gives the octagon flat sides at top, bottom, left and right,
            // as inside and edge_point assume. With y pointing down the points run clockwise, the
            // winding ImGui expects for the soft edge of filled shapes.
            const float th = (22.5f + 45.0f * static_cast<float>(k)) * kPi / 180.0f;
            pts[k] = ImVec2(c.x + rho * cos_f(th), c.y + rho * sin_f(th));
        }
    };
    ImVec2 outer[8], in[8];
    octagon(R, outer);
    octagon(std::max(R - 4.5f, 4.0f), in);
    dl->AddConvexPolyFilled(outer, 8, fill);
    dl->AddConvexPolyFilled(in, 8, inner);
    dl->AddPolyline(outer, 8, rim, ImDrawFlags_Closed, 2.0f);
}

// Returns the lowest y it has used, frame or waypoint box, so that the caller can place more below
// it.
float draw_overhead_minimap_hud(ImDrawList* dl, ImVec2 c, const MinimapSettings& st, MinimapTerrainCache& cache,
                                const MinimapView& v) {
    // 1-3: size, alphas, frame and scale.
    const float R = clamp_radius(st.minimap_radius);
    const float a = clampf(st.minimap_alpha, kAlphaMin, 1.0f);
    // f is the frame's alpha and ta the terrain's, on the 0 to 255 scale: a setting of 0.5 gives
    // 118 and 98. The terrain does not fade below 0.32, or 62, so the map stays readable on a
    // faint frame.
    const float f = std::round(236.0f * a), ta = std::round(195.0f * std::max(a, 0.32f));
    const uint8_t shape = st.minimap_shape;
    draw_minimap_frame_shape(dl, shape, c, R, rgba(10, 13, 18, f), rgba(16, 24, 34, std::round(220.0f * a)),
                             rgba(84, 98, 118, std::max(f, 145.0f)));
    const float V = view_radius_m(v.arena, st.minimap_zoom);
    // Leaves 6 px for the rim. The view radius V then maps onto Ri: with R = 106 and V = 50 m, Ri
    // is 100 and the scale 2 px per metre.
    const float Ri = std::max(R - 6.0f, 12.0f);
    const float s = Ri / V;
    const Axes ax = axes_for(st.minimap_north_up, v.heading);
    // 6: the ground from the height cache (the hub on its own seed).
    const bool hub = v.arena == ArenaId::GraveyardHub;
    const IslandBiome biome = hub ? IslandBiome::HomeFjord : v.biome;
    // Outside the hub a seed of 0 counts as not set, and one is derived from the biome, so
    // different biomes still get different seeds.
    const uint64_t seed = hub ? kHubSeed
                              : (v.seed != 0 ? v.seed : static_cast<uint64_t>(biome) * 977u + 0x7E860001u);
    // Runs in every arena and before cache.valid is read below, since this call is also what
    // clears it. The span of 2 * V covers the view from edge to edge.
    cache.ensure(v.arena, biome, seed, v.position.x, v.position.z, 2.0f * V);
    if (v.arena == ArenaId::OpenOcean) draw_ocean(dl, ax, c, s, Ri, shape, v.position, ta);
    const uint8_t arena_n = static_cast<uint8_t>(v.arena);
    const bool dungeon = arena_n >= static_cast<uint8_t>(ArenaId::DungeonEarth) &&
                         arena_n <= static_cast<uint8_t>(ArenaId::DungeonAether);
    if (dungeon && v.layout != nullptr) draw_dungeon(dl, *v.layout, ax, c, s, Ri, shape, v.position, ta);
    else if (cache.valid) draw_terrain(dl, cache, ax, c, s, Ri, shape, v.position, ta, f);
    // 7: range ring.
    dl->AddCircle(c, 0.55f * Ri, IM_COL32(94, 108, 128, 72), 28, 1.0f);
    // 8: what the snapshot holds.
    if (v.snapshot != nullptr) draw_snapshot_marks(dl, v, ax, c, s, Ri, shape);
    // 9: compass letters on the edge.
    struct Letter { float dx, dz; const char* text; ImU32 colour; };
    // Directions in world x and z, north being -z. Projected through the axes, the letters travel
    // round the rim as the map turns.
    const Letter letters[] = {{0, -1, "N", IM_COL32(232, 72, 62, 255)},
                              {1, 0, "E", IM_COL32(194, 204, 218, 225)},
                              {0, 1, "S", IM_COL32(158, 170, 186, 205)},
                              {-1, 0, "W", IM_COL32(194, 204, 218, 225)}};
    for (const Letter& l : letters) {
        const ImVec2 d(l.dx * ax.rx + l.dz * ax.rz, -(l.dx * ax.ux + l.dz * ax.uz));
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        const ImVec2 at = len < kTiny ? ImVec2(c.x, c.y - (R - 9.0f))
                                      : edge_point(shape, c, ImVec2(d.x / len, d.y / len), R - 9.0f);
        const ImVec2 size = ImGui::CalcTextSize(l.text);
        dl->AddText(ImVec2(at.x - size.x * 0.5f, at.y - size.y * 0.5f), l.colour, l.text);
    }
    // 10: the facing wedge.
    if (facing_wedge_shown(st.minimap_north_up, v.facing, v.heading)) {
        const float L = std::min(0.42f * Ri, 24.0f);
        const float gx = -sin_f(v.facing), gz = -cos_f(v.facing);
        // Brings the facing onto the screen as for the ships; n is the same direction turned by a
        // right angle.
        ImVec2 q = ImVec2(gx * ax.rx + gz * ax.rz, -(gx * ax.ux + gz * ax.uz));
        const ImVec2 n(-q.y, q.x);
        // The sides leave the centre about 27.6 degrees to either side of the facing (0.46 against
        // 0.88), a wedge some 55 degrees wide.
        dl->AddTriangleFilled(c, ImVec2(c.x + L * (0.88f * q.x + 0.46f * n.x), c.y + L * (0.88f * q.y + 0.46f * n.y)),
                              ImVec2(c.x + L * (0.88f * q.x - 0.46f * n.x), c.y + L * (0.88f * q.y - 0.46f * n.y)),
                              IM_COL32(180, 214, 255, 38));
    }
    // 11: the warrior's arrow.
    const ImU32 arrow = IM_COL32(240, 246, 255, 255);
    // With north up the map stands still and the arrow turns: its tip lies along (-sin, -cos) of
    // the heading, straight up at 0. Otherwise the map turns beneath an arrow that points up.
    if (st.minimap_north_up) {
        const float sh = sin_f(v.heading), ch = cos_f(v.heading);
        dl->AddTriangleFilled(ImVec2(c.x - 6.5f * sh, c.y - 6.5f * ch), ImVec2(c.x + 4.5f * sh + 4.2f * ch, c.y + 4.5f * ch - 4.2f * sh),
                              ImVec2(c.x + 4.5f * sh - 4.2f * ch, c.y + 4.5f * ch + 4.2f * sh), arrow);
    } else {
        dl->AddTriangleFilled(ImVec2(c.x, c.y - 6.0f), ImVec2(c.x - 4.4f, c.y + 4.4f), ImVec2(c.x + 4.4f, c.y + 4.4f), arrow);
    }
    // 12: the waypoint.
    float bottom = c.y + R;
    if (v.waypoint != nullptr && v.waypoint->valid) bottom = draw_waypoint(dl, *v.waypoint, ax, c, s, R, Ri, shape);
    // 13: the sea chart's key.
    if (v.keymap != nullptr) {
        const std::string key = v.keymap->bracketed_glyph(input::GameActionId::OpenSeaChart);
        const ImVec2 size = ImGui::CalcTextSize(key.c_str());
        // An 18 px high box in the frame's lower left corner, as wide as the key's text plus 5 px
        // on either side. It is drawn last, so it covers any mark beneath it.
        const ImVec2 lo(c.x - R, c.y + R - 18.0f), hi(c.x - R + size.x + 10.0f, c.y + R);
        dl->AddRectFilled(lo, hi, IM_COL32(12, 15, 20, 210), 4.0f);
        dl->AddRect(lo, hi, IM_COL32(94, 108, 128, 185), 4.0f, 0, 1.0f);
        dl->AddText(ImVec2(c.x - R + 5.0f, c.y + R - 18.0f + (18.0f - size.y) * 0.5f), IM_COL32(212, 222, 236, 240),
                    key.c_str());
    }
    return bottom;
}

}  // namespace tw::minimap
