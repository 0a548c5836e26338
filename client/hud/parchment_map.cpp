/*
 * Chooses one of three paper maps and draws it into a rectangle of the screen. choose_parchment
 * looks at the arena, snapshot and layout, and draw_parchment_map_contents hands over to the
 * matching drawer, which relies on that choice for the pointers it follows. The quest map samples
 * the island's heights and places landmarks and clues; the explorer map fits the layout's chambers
 * to the page and draws what is discovered, split by the player's height. Both of these put +x to
 * the right and +z downwards, so north is up. Nothing is cached here between calls.
 */
#include "client/hud/parchment_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/hud/action_bar.h"
#include "client/hud/island_map.h"
#include "client/hud/map_strokes.h"
#include "shared/base/float_math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/quests/quest_package.h"
#include "shared/world/great_isle.h"

namespace tw::parchment {
namespace {

constexpr float kBoundsStart = 1000000.0f;
constexpr float kStairRise_m = 0.5f;
constexpr uint8_t kPassageStairs = 3, kPassageSealedGate = 4;
constexpr uint8_t kChamberBridge = 2, kChamberLinenVault = 6, kChamberChestVault = 7, kChamberAltarVault = 8,
                  kChamberBossHall = 9;
constexpr uint8_t kClueScoutNote = 1, kClueFireInk = 2;
constexpr float kCoastBelow_m = 0.05f, kContourAbove_m = 4.0f, kContourStep_m = 6.0f;
constexpr int kCoastReach = 96, kCoastStep = 6;

const ImU32 kDashGhost = IM_COL32(88, 74, 54, 118);
const ImU32 kCharcoal = IM_COL32(30, 24, 18, 240);
const ImU32 kInkDark = IM_COL32(34, 24, 16, 245);

using hud::offset;

void parchment_dashed(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 col, float thickness) { hud::dashed_line(dl, a, b, col, thickness); }

void parchment_frame(ImDrawList* dl, ImVec2 o, ImVec2 far) {
    dl->AddRectFilled(o, far, IM_COL32(226, 207, 166, 246), 8.0f);
    dl->AddRectFilled(offset(o, 6, 6), offset(far, -6, -6), IM_COL32(214, 192, 148, 140), 6.0f);
    dl->AddRect(o, far, IM_COL32(62, 46, 32, 235), 8.0f, 0, 2.2f);
}

void compass(ImDrawList* dl, ImVec2 o, ImVec2 far) {
    const ImVec2 c(far.x - 32.0f, o.y + 32.0f);
    dl->AddCircle(c, 14.0f, IM_COL32(58, 44, 30, 190), 16, 1.2f);
    dl->AddText(offset(c, -4, -28), IM_COL32(150, 34, 26, 235), "N");
}

bool basecamp_lit(const WorldSnapshotMsg& s) { return (s.goal_flags & kQuestFlagBasecampLit) != 0; }

// --- The Weaver's Crag parchment ---

void draw_weavers_crag(ImDrawList* dl, ImVec2 o, ImVec2 size, const ParchmentView& v) {
    const ImVec2 far = offset(o, size.x, size.y);
    const WorldSnapshotMsg& snap = *v.snapshot;
    // 1-2. Frame and scale.
    parchment_frame(dl, o, far);
    const QuestPackage& pkg = weavers_crag_quest_package();
    // One scale for both axes keeps the island's shape: 210 m must fit the height less 64 px and
    // the width less 40 px. On an 800 by 600 page that is min(2.55, 3.62), so 2.55 px per metre.
    const float s = std::min((size.y - 64.0f) / 210.0f, (size.x - 40.0f) / 210.0f);
    const auto at = [&](float x, float z) { return ImVec2(o.x + size.x * 0.5f + s * x, o.y + 0.52f * size.y + s * z); };
    // 3. Coast and contour dots.
    const uint64_t seed = pkg.island.island_seed;
    const IslandBiome biome = pkg.island.biome;
    // Walks a 33 by 33 lattice over -96 to 96 m and compares each point with its neighbour 6 m to
    // the east. That is two height samples per point on every call.
    for (int zi = -kCoastReach; zi <= kCoastReach; zi += kCoastStep) {
        for (int xi = -kCoastReach; xi <= kCoastReach; xi += kCoastStep) {
            const float x = static_cast<float>(xi), z = static_cast<float>(zi);
            const float h1 = sample_island_height(seed, biome, x, z);
            const float h2 = sample_island_height(seed, biome, x + kCoastStep, z);
            // A dot marks a pair with the shoreline between its heights. Otherwise it marks a pair
            // in different 6 m bands: heights 11.5 and 12.3 fall in bands 1 and 2 and give a dot,
            // while 9.5 and 10.5 share band 1 and give none.
            if ((h1 <= kCoastBelow_m) != (h2 <= kCoastBelow_m))
                dl->AddCircleFilled(at(x, z), 1.8f, IM_COL32(48, 36, 24, 215));
            else if (h1 > kContourAbove_m && std::floor(h1 / kContourStep_m) != std::floor(h2 / kContourStep_m))
                dl->AddCircleFilled(at(x, z), 1.1f, IM_COL32(112, 88, 60, 145));
        }
    }
    // 4. Landmarks.
    const Vec3 pier = minimap::island_pier_point(biome);
    const ImVec2 pp = at(pier.x, pier.z);
    dl->AddRectFilled(offset(pp, -4, -6), offset(pp, 4, 6), IM_COL32(72, 50, 30, 235));
    dl->AddText(offset(pp, 8, -6), IM_COL32(42, 30, 20, 230), "Landing Pier");
    const bool lit = basecamp_lit(snap);
    const ImVec2 bp = at(snap.marker_a.x, snap.marker_a.z);
    dl->AddCircle(bp, 6.5f, lit ? IM_COL32(216, 108, 24, 245) : IM_COL32(58, 44, 30, 220), 14, 2.0f);
    dl->AddText(offset(bp, 9, -6), lit ? IM_COL32(178, 76, 16, 245) : IM_COL32(52, 38, 26, 225),
                lit ? "Basecamp [Safe Haven]" : "Old Basecamp Ring");
    const Vec3 barrow = minimap::island_barrow_point(biome);
    const ImVec2 xp = at(barrow.x, barrow.z);
    dl->AddLine(offset(xp, -7.5f, -7.5f), offset(xp, 7.5f, 7.5f), IM_COL32(168, 28, 22, 245), 2.4f);
    dl->AddLine(offset(xp, -7.5f, 7.5f), offset(xp, 7.5f, -7.5f), IM_COL32(168, 28, 22, 245), 2.4f);
    dl->AddText(offset(xp, 10, -7), IM_COL32(148, 22, 18, 245), "Silk-Bound Barrow");
    // 5-6. Near fire and the revealed clues.
    const uint8_t clues = revealed_clues(snap.goal_ink_mask, near_fire(v.local, lit, snap.marker_a));
    // 7-8. The clues.
    if ((clues >> kClueFireInk & 1u) != 0) {
        // The ring at marker_b is tied to this clue, so the map does not show that spot before the
        // clue is revealed.
        dl->AddCircle(at(snap.marker_b.x, snap.marker_b.z), 5.5f, IM_COL32(208, 92, 18, 240), 12, 1.8f);
        dl->AddText(ImVec2(o.x + 16.0f, far.y - 46.0f), IM_COL32(182, 68, 14, 245),
                    "[Fire-Ink Revealed]: Sever Hoist Rope -> Brazier Ignites Oil Chute -> Boulder RINGS GONG!");
    }
    if ((clues >> kClueScoutNote & 1u) != 0)
        dl->AddText(ImVec2(o.x + 16.0f, far.y - 26.0f), IM_COL32(28, 118, 78, 245),
                    "[Scout Pelleas Note]: Crack Skitter-Maw's chitin legs to collapse her & strike the Fang-Sabre!");
    // 9. Title.
    dl->AddText(offset(o, 14, 12), kInkDark,
                "WEAVER'S CRAG PARCHMENT  |  Navigate by Landmarks & Compass (Hold Near Fire for Hidden Ink)");
}

// --- The explorer parchment ---

struct Explorer {
    ImDrawList* dl;
    ExplorerFrame f;
    float elevation;
    bool gate_open;
    bool key;
    ImVec2 to(float x, float z) const {
        return ImVec2(f.screen_centre.x + f.k * (x - f.centre_x), f.screen_centre.y + f.k * (z - f.centre_z));
    }
};

// The marks run parallel to the layout's own list by index. No list, or one shorter than the
// layout, reads as undiscovered instead of being read past its end.
bool discovered(const std::vector<uint8_t>* marks, size_t i) {
    return marks != nullptr && i < marks->size() && (*marks)[i] != 0;
}

// 5. One passage in the pass it belongs to.
void draw_passage(const Explorer& e, const GraphEdge& p, bool current_pass) {
    // A passage belongs to the player's level when its midpoint does, so a stair from 0 to 6 m is
    // drawn solid for a player at 3 m. The caller runs both passes, and each discovered passage
    // gets through in exactly one of them.
    const float E = e.elevation;
    bool current;
    if (on_level((p.port_a.y + p.port_b.y) * 0.5f, E)) current = true;
    else if (on_level(p.port_a.y, E)) current = on_level(p.port_b.y, E);
    else current = false;
    if (current != current_pass) return;
    const ImVec2 a = e.to(p.port_a.x, p.port_a.z), b = e.to(p.port_b.x, p.port_b.z);
    const float len = hypot_f(b.x - a.x, b.y - a.y);
    // Ports that land on nearly the same pixel are dropped here, before the division by len below.
    if (len < 1.0f) return;
    const ImVec2 u((b.x - a.x) / len, (b.y - a.y) / len), n(-u.y, u.x);
    // The floor keeps narrow passages visible at small scales: a width of 1.5 m at 4 px per metre
    // gives 3 px, raised to 3.5.
    const float hw = std::max(e.f.k * p.width * 0.5f, 3.5f);
    const ImVec2 a1 = offset(a, n.x * hw, n.y * hw), a2 = offset(a, -n.x * hw, -n.y * hw);
    const ImVec2 b1 = offset(b, n.x * hw, n.y * hw), b2 = offset(b, -n.x * hw, -n.y * hw);
    if (current) {
        e.dl->AddQuadFilled(a1, b1, b2, a2, p.bridge != 0 ? IM_COL32(194, 170, 126, 185) : IM_COL32(204, 184, 144, 165));
        e.dl->AddLine(a1, b1, kCharcoal, 2.0f);
        e.dl->AddLine(a2, b2, kCharcoal, 2.0f);
        if (p.bridge == 1) {
            // Ticks stand about 6 px apart with at least three gaps: 60 px gives 10 gaps and 9
            // ticks a side, 20 px gives 3 gaps and 2 ticks. The loop leaves out both ends, where
            // the passage meets its ports.
            const int steps = static_cast<int>(std::floor(len / 6.0f));
            const int m = steps < 4 ? 3 : steps;
            for (int j = 1; j < m; ++j) {
                const float t = static_cast<float>(j) / static_cast<float>(m);
                const ImVec2 c = offset(a, u.x * len * t, u.y * len * t);
                const ImVec2 e1 = offset(c, n.x * hw, n.y * hw), e2 = offset(c, -n.x * hw, -n.y * hw);
                e.dl->AddLine(e1, offset(e1, n.x * 4.0f, n.y * 4.0f), kCharcoal, 1.2f);
                e.dl->AddLine(e2, offset(e2, -n.x * 4.0f, -n.y * 4.0f), kCharcoal, 1.2f);
            }
        }
    } else {
        parchment_dashed(e.dl, a1, b1, kDashGhost, 1.4f);
        parchment_dashed(e.dl, a2, b2, kDashGhost, 1.4f);
    }
    const ImVec2 mid = offset(a, (b.x - a.x) * 0.5f, (b.y - a.y) * 0.5f);
    // Height counts as well as kind, so a passage rising more than 0.5 m gets treads and an arrow
    // whatever its kind.
    if (p.kind == kPassageStairs || std::fabs(p.port_a.y - p.port_b.y) > kStairRise_m) {
        const ImU32 tick = current ? IM_COL32(34, 26, 20, 235) : IM_COL32(86, 72, 54, 140);
        for (float t : {0.2f, 0.4f, 0.6f, 0.8f}) {
            const ImVec2 c = offset(a, u.x * len * t, u.y * len * t);
            e.dl->AddLine(offset(c, n.x * hw * 0.7f, n.y * hw * 0.7f), offset(c, -n.x * hw * 0.7f, -n.y * hw * 0.7f), tick,
                          1.2f);
        }
        constexpr float hs = 5.2f;
        // The arrow is relative to the player, so it can flip as they climb. With ports at 0 and 4
        // m it points up from 0 m, where 1 is below 4, and down from 3.5 m, where 4.5 is not.
        if (E + 1.0f < std::max(p.port_a.y, p.port_b.y))
            e.dl->AddTriangleFilled(offset(mid, 0, -hs), offset(mid, hs, hs), offset(mid, -hs, hs), IM_COL32(32, 88, 56, 240));
        else
            e.dl->AddTriangleFilled(offset(mid, -hs, -hs), offset(mid, hs, -hs), offset(mid, 0, hs), IM_COL32(142, 58, 28, 240));
    }
    // One flag covers every sealed gate in the layout, so all their dots change colour together.
    if (p.kind == kPassageSealedGate)
        e.dl->AddCircleFilled(mid, 5.0f, e.gate_open ? IM_COL32(42, 138, 98, 240) : IM_COL32(158, 36, 30, 240));
}

// Called in both passes, so a vault or the boss hall keeps its full-strength marker even on a
// ghost floor; other kinds get none.
void chamber_marker(const Explorer& e, const ChamberNode& c, ImVec2 p) {
    if (c.kind == kChamberLinenVault || c.kind == kChamberChestVault) {
        e.dl->AddRectFilled(offset(p, -5.0f, -3.5f), offset(p, 5.0f, 3.5f), IM_COL32(142, 92, 28, 230));
    } else if (c.kind == kChamberAltarVault) {
        e.dl->AddQuadFilled(offset(p, 0, -5.5f), offset(p, 5.5f, 0), offset(p, 0, 5.5f), offset(p, -5.5f, 0),
                            IM_COL32(168, 62, 24, 230));
    } else if (c.kind == kChamberBossHall) {
        const ImU32 col = e.key ? IM_COL32(28, 142, 108, 240) : IM_COL32(166, 28, 24, 240);
        e.dl->AddCircle(p, 8.5f, col, 14, 2.0f);
        e.dl->AddLine(offset(p, -5.1f, -5.1f), offset(p, 5.1f, 5.1f), col, 1.8f);
        e.dl->AddLine(offset(p, -5.1f, 5.1f), offset(p, 5.1f, -5.1f), col, 1.8f);
    }
}

// 6. One chamber in the pass it belongs to.
void draw_chamber(const Explorer& e, const ChamberNode& c, bool current_pass) {
    const bool current = on_level(c.floor_y, e.elevation);
    if (current != current_pass) return;
    const ImVec2 lo = e.to(c.center.x - c.half_extents.x, c.center.z - c.half_extents.z);
    const ImVec2 hi = e.to(c.center.x + c.half_extents.x, c.center.z + c.half_extents.z);
    if (current) {
        const ImU32 fill = c.has_skylight != 0            ? IM_COL32(212, 188, 132, 195)
                           : c.kind == kChamberBossHall ? IM_COL32(210, 174, 138, 200)
                                                        : IM_COL32(204, 184, 142, 185);
        e.dl->AddRectFilled(lo, hi, fill, 2.0f);
        e.dl->AddRect(lo, hi, IM_COL32(26, 20, 16, 245), 2.0f, 0, 2.6f);
        e.dl->AddRect(offset(lo, 2.5f, 2.5f), offset(hi, -2.5f, -2.5f), IM_COL32(62, 48, 34, 120), 1.0f, 0, 1.0f);
        if (c.kind == kChamberBridge) {
            for (float x = lo.x + 4.0f; x <= hi.x - 3.0f; x += 6.0f) {
                e.dl->AddLine(ImVec2(x, lo.y), ImVec2(x, lo.y - 4.0f), IM_COL32(26, 20, 16, 245), 1.2f);
                e.dl->AddLine(ImVec2(x, hi.y), ImVec2(x, hi.y + 4.0f), IM_COL32(26, 20, 16, 245), 1.2f);
            }
        }
    } else {
        // on_level is strict, so a ghost chamber lies at least kSameLevel_m away, and one that is
        // not below must be above. Floors below are filled more faintly and crossed from corner to
        // corner.
        const bool below = c.floor_y <= e.elevation - kSameLevel_m;
        e.dl->AddRectFilled(lo, hi, below ? IM_COL32(182, 162, 126, 65) : IM_COL32(196, 174, 136, 95), 2.0f);
        const ImU32 side = below ? IM_COL32(94, 78, 58, 122) : IM_COL32(72, 58, 42, 148);
        parchment_dashed(e.dl, lo, ImVec2(hi.x, lo.y), side, 1.4f);
        parchment_dashed(e.dl, ImVec2(hi.x, lo.y), hi, side, 1.4f);
        parchment_dashed(e.dl, hi, ImVec2(lo.x, hi.y), side, 1.4f);
        parchment_dashed(e.dl, ImVec2(lo.x, hi.y), lo, side, 1.4f);
        if (below) {
            e.dl->AddLine(lo, hi, IM_COL32(96, 80, 58, 55), 1.0f);
            e.dl->AddLine(ImVec2(hi.x, lo.y), ImVec2(lo.x, hi.y), IM_COL32(96, 80, 58, 55), 1.0f);
        }
    }
    chamber_marker(e, c, e.to(c.center.x, c.center.z));
    // Only chambers on the player's level are named, which keeps the labels of stacked floors from
    // overprinting each other.
    if (current && !c.name.empty()) {
        const ImVec2 ts = ImGui::CalcTextSize(c.name.c_str());
        e.dl->AddText(ImVec2((lo.x + hi.x - ts.x) * 0.5f, hi.y + 2.0f), IM_COL32(48, 36, 24, 210), c.name.c_str());
    }
}

// Paints from the bottom up: paper, ghost floors, the player's floor, the arrow, then compass and
// texts. The layout must be present, which choose_parchment has checked. Without a local player
// the elevation is taken as 0 and the arrow is left out.
void draw_explorer(ImDrawList* dl, ImVec2 o, ImVec2 size, const ParchmentView& v) {
    const ImVec2 far = offset(o, size.x, size.y);
    const ProcgenLayout& L = *v.layout;
    // 1. Frame, inner outline and axis lines.
    parchment_frame(dl, o, far);
    dl->AddRect(offset(o, 5, 5), offset(far, -5, -5), IM_COL32(84, 64, 46, 175), 5.0f, 0, 1.0f);
    dl->AddLine(ImVec2(o.x + 12.0f, o.y + size.y * 0.5f), ImVec2(far.x - 12.0f, o.y + size.y * 0.5f),
                IM_COL32(148, 120, 84, 38), 1.0f);
    dl->AddLine(ImVec2(o.x + size.x * 0.5f, o.y + 12.0f), ImVec2(o.x + size.x * 0.5f, far.y - 12.0f),
                IM_COL32(148, 120, 84, 38), 1.0f);
    // 2-3. Scale and elevation.
    const Explorer e{dl, explorer_frame(L, o, size), v.local != nullptr ? v.local->pos.y : 0.0f, v.layout_gate_open,
                     v.chamber_key};
    // 4-6. Ghost floors first, then the player's.
    for (bool current_pass : {false, true}) {
        // Passages go down before chambers in each pass, so the rooms cover any passage ends that
        // reach into them.
        for (size_t i = 0; i < L.edges.size(); ++i)
            if (discovered(v.passage_discovered, i)) draw_passage(e, L.edges[i], current_pass);
        for (size_t i = 0; i < L.chambers.size(); ++i)
            if (discovered(v.room_discovered, i)) draw_chamber(e, L.chambers[i], current_pass);
    }
    // 7. The player's arrow.
    if (v.local != nullptr) {
        float s = 0.0f, c = 0.0f;
        sincos_f(v.view_yaw, s, c);
        float dx = -s, dy = -c;
        const float dl_len = hypot_f(dx, dy);
        // A length that is tiny or not a number fails this test and the arrow falls back to north,
        // so nothing is divided by zero.
        if (dl_len > 0.000001f) {
            dx /= dl_len;
            dy /= dl_len;
        } else {
            dx = 0.0f;
            dy = -1.0f;
        }
        const ImVec2 P = e.to(v.local->pos.x, v.local->pos.z);
        const ImVec2 tip = offset(P, 9.0f * dx, 9.0f * dy);
        const ImVec2 B = offset(P, -0.65f * 9.0f * dx, -0.65f * 9.0f * dy);
        const ImVec2 c1 = offset(B, 0.58f * 9.0f * -dy, 0.58f * 9.0f * dx), c2 = offset(B, -0.58f * 9.0f * -dy, -0.58f * 9.0f * dx);
        dl->AddTriangleFilled(tip, c1, c2, IM_COL32(168, 32, 24, 250));
        dl->AddTriangle(tip, c1, c2, IM_COL32(28, 18, 14, 255), 1.4f);
    }
    // 8-10. Compass, header and legend.
    compass(dl, o, far);
    int found = 0;
    // Counts over the layout's chambers rather than over the marks, so the number found cannot
    // exceed the total printed beside it.
    for (size_t i = 0; i < L.chambers.size(); ++i) found += discovered(v.room_discovered, i) ? 1 : 0;
    char header[160];
    std::snprintf(header, sizeof header, "EXPLORER PARCHMENT  |  Chamber %u/4  |  Discovered %d/%zu  |  Elev %.1fm",
                  static_cast<unsigned>(v.chamber_number), found, L.chambers.size(), e.elevation);
    dl->AddText(offset(o, 16, 14), kInkDark, header);
    dl->AddText(ImVec2(o.x + 16.0f, far.y - 26.0f), IM_COL32(58, 44, 30, 225),
                "Bold Charcoal: Current Level  |  Dashed Ghost: Underpass / Overhang  |  Triangles: Stairs Up/Down  |  "
                "[N / ESC] Close");
}

}  // namespace

// The sea and quest maps need a welcomed player outside pocket mode; failing that, or on an island
// without a basecamp, the layout is tried. So pocket mode at sea still gives the explorer map when
// a layout has chambers. Both layout checks matter: draw_explorer follows the pointer, and
// explorer_frame needs a chamber to measure.
Choice choose_parchment(bool pocket_mode, bool welcomed, ArenaId arena, const WorldSnapshotMsg* snapshot,
                        const ProcgenLayout* layout) {
    if (!pocket_mode && welcomed) {
        if (arena == ArenaId::OpenOcean) return Choice::SeaChart;
        if (arena == ArenaId::BiomeIsland && minimap::snapshot_has_basecamp(snapshot)) return Choice::WeaversCrag;
    }
    if (layout != nullptr && !layout->chambers.empty()) return Choice::Explorer;
    return Choice::Nothing;
}

bool near_fire(const CombatantState* local, bool lit, const Vec3& basecamp) {
    if (local == nullptr) return false;
    // A burning skull fire counts anywhere, even with the basecamp unlit, so it is tested before
    // both the flag and the distance.
    if (hud::skull_fire_burning(*local)) return true;
    if (!lit) return false;
    // At most 6 m, exactly 6 included; a place that is not a number is no
    // fire nearby.
    const Vec3 d = local->pos - basecamp;
    return d.x * d.x + d.y * d.y + d.z * d.z <= kNearFire_m * kNearFire_m;
}

// Starts from the incoming mask and only adds bits, so a clue already inked stays shown whatever
// its rule. With a mask of 0 beside a fire, a near-fire entry with ink_bit 2 yields 4, which shows
// the fire-ink text. The result is not stored here: away from the fire that bit is gone again
// unless the snapshot's mask holds it.
uint8_t revealed_clues(uint8_t bits, bool fire) {
    const QuestPackage& pkg = weavers_crag_quest_package();
    const uint8_t had = bits;
    for (size_t i = 0; i < pkg.legend_count && i < pkg.legend.size(); ++i) {
        const QuestMapLegendEntry& c = pkg.legend[i];
        if (c.ink_bit > 7) continue;
        const uint8_t bit = static_cast<uint8_t>(1u << c.ink_bit);
        if (c.reveal_rule == kLegendAlwaysShown) bits |= bit;
        else if (c.reveal_rule == kLegendNearFire && fire) bits |= bit;
        else if (c.reveal_rule == kLegendInked && (had & bit) != 0) bits |= bit;
    }
    return bits;
}

bool on_level(float height, float elevation) { return std::fabs(height - elevation) < kSameLevel_m; }

ExplorerFrame explorer_frame(const ProcgenLayout& L, ImVec2 o, ImVec2 size) {
    // The bounds start reversed, so the first chamber replaces all four. Every chamber counts,
    // discovered or not, which keeps the scale and centre still as the player explores.
    float x0 = kBoundsStart, x1 = -kBoundsStart, z0 = kBoundsStart, z1 = -kBoundsStart;
    for (const ChamberNode& c : L.chambers) {
        x0 = std::min(x0, c.center.x - c.half_extents.x);
        x1 = std::max(x1, c.center.x + c.half_extents.x);
        z0 = std::min(z0, c.center.z - c.half_extents.z);
        z1 = std::max(z1, c.center.z + c.half_extents.z);
    }
    // The header keeps 62 px at the top and the legend 58 px at the bottom. A 900 by 600 page
    // leaves 480 px; chambers spanning 60 m in x and 80 m in z then get min(480 / 80, 804 / 60),
    // so 6 px per metre, if both spans exceed kMinSpan_m.
    const float usable = size.y - 62.0f - 58.0f;
    ExplorerFrame f;
    // kMinSpan_m holds the divisors up, so a layout of one tiny chamber is not blown up to fill
    // the page.
    f.k = std::min(usable / std::max(z1 - z0, kMinSpan_m), (size.x - 96.0f) / std::max(x1 - x0, kMinSpan_m));
    f.centre_x = (x0 + x1) * 0.5f;
    f.centre_z = (z0 + z1) * 0.5f;
    f.screen_centre = ImVec2(o.x + size.x * 0.5f, o.y + 62.0f + usable * 0.5f);
    return f;
}

// chart_target is passed on to the sea chart alone; the other maps leave it as it was.
void draw_parchment_map_contents(ImDrawList* dl, ImVec2 o, ImVec2 size, const ParchmentView& v,
                                 uint8_t& chart_target) {
    switch (choose_parchment(v.pocket_mode, v.welcomed, v.arena, v.snapshot, v.layout)) {
        case Choice::SeaChart: seachart::draw_sea_chart_contents(dl, o, size, v.chart, chart_target); return;
        case Choice::WeaversCrag: draw_weavers_crag(dl, o, size, v); return;
        case Choice::Explorer: draw_explorer(dl, o, size, v); return;
        case Choice::Nothing: return;
    }
}

}  // namespace tw::parchment
