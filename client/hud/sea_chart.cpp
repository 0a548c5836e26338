/*
 * Paints the sea chart back to front into one rectangle, so later marks cover earlier ones:
 * parchment, routes and islands first, then the chart X, the sky beacon, traffic, fauna and the
 * header. One ChartFrame, worked out at the start of the draw, gives the map marks a common scale
 * and centre. The snapshot is only read, and without one the parchment, islands, compass and
 * navigation bar still appear. What lasts between frames is the caller's target: the rings read it
 * early in the draw and the navigation bar may change it at the end, so a click shows its ring on
 * the next draw. The X and beacon helpers report whether they drew, which decides whether the bar
 * offers their buttons.
 */
#include "client/hud/sea_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <imgui_internal.h>

#include "client/hud/map_strokes.h"
#include "client/mesh/sea/sea_giants.h"
#include "shared/base/float_math.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/snapshot_flora_creatures.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/sea_islands.h"

namespace tw::seachart {
namespace {

// The islands are asked for with this fixed seed and do not come from the snapshot, so they can be
// drawn before one has arrived.
constexpr uint64_t kChartOceanSeed = 0x7E5EA1420001ull;
constexpr uint32_t kGuidedQuestId = 1;  // the Weaver's Crag quest
// Clockwise from north in steps of 45 degrees; the order is what gives a drift octant its meaning,
// so 2 reads as "E".
constexpr const char* kKrakenOctantLabels[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr float kRhumbLength_m = 4500.0f;
constexpr float kIslandRing_m = 46.0f, kHarbourRing_m = 96.0f;
constexpr float kKrakenRingBase_m = 36.0f, kKrakenRingGrowth = 0.24f;
// The floor and the faded alpha belong together: 210 * 0.22 is 46.2, which truncates to 46, so the
// ink reaches its lowest strength without a visible jump. Change one and the other must follow.
constexpr float kKrakenFadeFloor = 0.22f;
constexpr int kKrakenFadedAlpha = 46;
constexpr float kWhaleMawOpen = 0.5f;
constexpr float kSecondsPerHour = 3600.0f;
constexpr float kSecondsPerMinute = 60.0f;

const ImU32 kInk = IM_COL32(28, 24, 18, 235);
const ImU32 kChartRed = IM_COL32(182, 28, 22, 255);

struct Dash {
    float on_px, period_px;
};
constexpr Dash kDash{7.0f, 12.0f};
constexpr Dash kRouteDash{8.0f, 13.0f};

// The world origin lands on the frame's centre, x runs right and z runs down, with no rotation.
// With k = 0.1 and the centre at (400, 300), world (500, -200) becomes (450, 280). Nothing is
// clamped, so a distant position can land outside the parchment.
ImVec2 to_chart(const ChartFrame& f, float x, float z) { return ImVec2(f.centre.x + f.k * x, f.centre.y + f.k * z); }

void chart_dashed(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 col, float thickness, Dash d = kDash) {
    hud::dashed_line(dl, a, b, col, thickness, d.on_px, d.period_px);
}

void diamond(ImDrawList* dl, ImVec2 p, float r, ImU32 col) {
    dl->AddQuadFilled(ImVec2(p.x, p.y - r), ImVec2(p.x + r, p.y), ImVec2(p.x, p.y + r), ImVec2(p.x - r, p.y), col);
}

// 1-5: the frame, the rhumb lines, the island routes, home and the islands.
void draw_base(ImDrawList* dl, ImVec2 o, ImVec2 far, const ChartFrame& f, uint8_t target) {
    dl->AddRectFilled(o, far, IM_COL32(224, 206, 168, 246), 8.0f);
    dl->AddRectFilled(hud::offset(o, 6, 6), hud::offset(far, -6, -6), IM_COL32(204, 188, 152, 140), 6.0f);
    dl->AddRect(o, far, IM_COL32(62, 46, 32, 235), 8.0f, 0, 2.2f);
    dl->AddRect(hud::offset(o, 5, 5), hud::offset(far, -5, -5), IM_COL32(84, 64, 46, 175), 5.0f, 0, 1.0f);
    // Eight directions 45 degrees apart. Their length is in world metres, so the lines grow and
    // shrink with the chart.
    for (int i = 0; i < 8; ++i) {
        float s = 0.0f, c = 0.0f;
        sincos_f(static_cast<float>(i) * (kPi / 4.0f), s, c);
        const float len = kRhumbLength_m * f.k;
        chart_dashed(dl, f.centre, hud::offset(f.centre, c * len, s * len), IM_COL32(138, 114, 80, 70), 1.0f);
    }
    const ChartedSeaIslands islands = charted_sea_islands(kChartOceanSeed);
    // Routes and rings get a pass of their own before the home and island discs, so that no dashed
    // line runs across a disc or a name.
    for (const SeaIsland& is : islands) {
        const ImVec2 p = to_chart(f, is.pos.x, is.pos.z);
        chart_dashed(dl, f.centre, p, IM_COL32(74, 60, 44, 150), 1.6f);
        dl->AddCircle(p, kIslandRing_m * f.k, IM_COL32(34, 132, 92, 165), 24, 1.2f);
    }
    dl->AddCircle(f.centre, kHarbourRing_m * f.k, IM_COL32(34, 156, 102, 200), 28, 1.4f);
    dl->AddCircleFilled(f.centre, 9.0f, IM_COL32(42, 46, 48, 240));
    dl->AddCircleFilled(f.centre, 5.2f, IM_COL32(38, 224, 132, 250));
    if (target == kTargetHarbor) dl->AddCircle(f.centre, 14.0f, IM_COL32(28, 148, 96, 245), 20, 2.0f);
    dl->AddText(hud::offset(f.centre, 12, -8), kInk, "Home Fjord (0,0)");
    for (size_t j = 0; j < islands.size(); ++j) {
        const SeaIsland& is = islands[j];
        const ImVec2 p = to_chart(f, is.pos.x, is.pos.z);
        dl->AddCircleFilled(p, 8.5f, IM_COL32(44, 38, 32, 240));
        // Colour channels are expected in 0 to 1; 0.5 gives 115, and full brightness stops at 230.
        // IM_COL32 shifts its values without clamping, so a channel above 255 would spill into its
        // neighbour.
        const auto ch = [&](int i) { return static_cast<int>(is.beacon_color[i] * 230.0f); };
        dl->AddCircleFilled(p, 5.2f, IM_COL32(ch(0), ch(1), ch(2), 250));
        // Targets 1 to 4 stand for the first four islands in list order, so target 3 rings the
        // island at index 2. Any later island gets no ring.
        if (j <= 3 && target == j + 1) dl->AddCircle(p, 14.0f, IM_COL32(168, 42, 28, 245), 20, 2.2f);
        dl->AddText(hud::offset(p, 11, -7), IM_COL32(32, 24, 18, 235), is.name);
    }
}

// Finds the local player's ship, with id 0 meaning none. The result points into the snapshot's own
// list, so it holds only as long as that list is unchanged, and draw_traffic relies on this by
// comparing addresses. It is also null when the snapshot does not contain the ship.
const ShipState* own_ship(const SeaChartView& v) {
    if (v.snapshot == nullptr || !v.has_local_combatant || v.local_ship_id == 0) return nullptr;
    for (const ShipState& s : v.snapshot->ships)
        if (s.ship_id == v.local_ship_id) return &s;
    return nullptr;
}

// 6: the chart X; true when shown.
bool draw_chart_x(ImDrawList* dl, const ChartFrame& f, const SeaChartView& v, uint8_t target) {
    const WorldSnapshotMsg* s = v.snapshot;
    if (s == nullptr) return false;
    // The goal must be both this quest and active; the id alone would keep the X on the chart
    // after the quest ends.
    const bool quest = s->goal_id == kGuidedQuestId && s->goal_status == kGoalStatusActive;
    const bool pinned = s->chart_pin_active != 0;
    if (!quest && !pinned) return false;
    const QuestIslandSpec& pkg = weavers_crag_quest_package().island;
    // Only one X is drawn and a pin wins over the quest: with both present, the X, its route and
    // its label go to the pinned cell. These are cell numbers, not metres, until
    // seachart_island_pos converts them.
    const int32_t cx = pinned ? s->chart_pin_x : pkg.chart_q;
    const int32_t cz = pinned ? s->chart_pin_z : pkg.chart_r;
    const Vec3 w = seachart_island_pos(cx, cz);
    const ImVec2 p = to_chart(f, w.x, w.z);
    const ShipState* ship = own_ship(v);
    // The route starts at the own ship only on the open ocean, after the welcome and outside
    // pocket mode; otherwise it starts at Home Fjord.
    const bool from_ship = ship != nullptr && !v.pocket_mode && v.welcomed && v.arena == ArenaId::OpenOcean;
    chart_dashed(dl, from_ship ? to_chart(f, ship->pos.x, ship->pos.z) : f.centre, p, IM_COL32(182, 28, 22, 195), 2.0f,
           kRouteDash);
    dl->AddCircleFilled(p, 13.5f, IM_COL32(252, 212, 82, 115), 18);
    dl->AddLine(hud::offset(p, -9, -9), hud::offset(p, 9, 9), kChartRed, 2.8f);
    dl->AddLine(hud::offset(p, -9, 9), hud::offset(p, 9, -9), kChartRed, 2.8f);
    // An active quest keeps the ring on even while another target is chosen; a mere pin is ringed
    // only when it is the target.
    if (quest || target == kTargetChartX) dl->AddCircle(p, 14.5f, IM_COL32(182, 28, 22, 245), 18, 2.0f);
    char label[96];
    // The label follows the cell and not the quest's state: an active quest with a pin elsewhere
    // reads "SeaChart X", while a pin on the quest's own cell carries the quest's name.
    const bool quest_cell = cx == pkg.chart_q && cz == pkg.chart_r;
    std::snprintf(label, sizeof label, quest_cell ? "Weaver's Crag [QUEST] (%d,%d)" : "SeaChart X (%d,%d)", cx, cz);
    dl->AddText(hud::offset(p, 12, -7), IM_COL32(158, 20, 16, 255), label);
    return true;
}

// 7: the sky beacon; true when shown.
bool draw_sky_beacon(ImDrawList* dl, const ChartFrame& f, const SeaChartView& v) {
    const WorldSnapshotMsg* s = v.snapshot;
    if (s == nullptr || s->sky_beacon_active == 0) return false;
    // Beacon cells go through the same conversion as the chart X, so a beacon in the marked cell
    // sits exactly on the X and, being drawn later, covers its middle.
    const Vec3 w = seachart_island_pos(s->sky_beacon_cell_x, s->sky_beacon_cell_z);
    const ImVec2 p = to_chart(f, w.x, w.z);
    diamond(dl, p, 9.0f, IM_COL32(156, 36, 182, 245));
    dl->AddCircle(p, 13.0f, IM_COL32(236, 168, 42, 240), 18, 1.8f);
    char label[96];
    std::snprintf(label, sizeof label, "SKY-BEACON (%d,%d) [%us]", s->sky_beacon_cell_x, s->sky_beacon_cell_z,
                  static_cast<unsigned>(s->sky_beacon_seconds));
    dl->AddText(hud::offset(p, 12, -7), IM_COL32(128, 20, 152, 245), label);
    return true;
}

// 8.2-8.4: crates, ships and outlaws.
void draw_traffic(ImDrawList* dl, const ChartFrame& f, const SeaChartView& v, const ShipState* mine) {
    // Taken without a test, so the caller must have checked that there is a snapshot.
    const WorldSnapshotMsg& s = *v.snapshot;
    for (const FlotsamCrateNet& c : s.flotsam) diamond(dl, to_chart(f, c.pos.x, c.pos.z), 3.5f, IM_COL32(198, 128, 24, 240));
    for (const ShipState& ship : s.ships) {
        const ImVec2 P = to_chart(f, ship.pos.x, ship.pos.z);
        float sn = 0.0f, cs = 0.0f;
        sincos_f(ship.yaw, sn, cs);
        // The bow points along (-sin, -cos) of the yaw: yaw 0 points up the chart, and a quarter
        // turn points left. The 9.5 is in pixels, so ships keep their size at any chart scale.
        const ImVec2 T = hud::offset(P, -9.5f * sn, -9.5f * cs);
        // The stern's middle lies behind the position by 0.65 of the bow's length, about 6.2 px,
        // and `side` is at right angles to the heading. At yaw 0 the corners are 5.2 px to either
        // side and 6.2 px below the position.
        const ImVec2 B(P.x - 0.65f * (T.x - P.x), P.y - 0.65f * (T.y - P.y));
        const ImVec2 side(0.55f * 9.5f * cs, 0.55f * 9.5f * -sn);
        const ImVec2 b1(B.x + side.x, B.y + side.y), b2(B.x - side.x, B.y - side.y);
        // Blue covers the ship found by own_ship and also any ship the player owns. The test for
        // player id 0 keeps ships whose owner id is 0 from turning blue before the player has an
        // id.
        const bool ours = &ship == mine || (v.player_id != 0 && ship.owner_id == v.player_id);
        dl->AddTriangleFilled(T, b1, b2, ours ? IM_COL32(34, 108, 184, 250) : IM_COL32(174, 38, 28, 245));
        dl->AddTriangle(T, b1, b2, IM_COL32(28, 20, 14, 255), 1.3f);
        if (ship.cargo_crates > 0) {
            char n[16];
            std::snprintf(n, sizeof n, "[%u]", static_cast<unsigned>(ship.cargo_crates));
            dl->AddText(hud::offset(P, 10, -6), IM_COL32(138, 72, 16, 245), n);
        }
    }
    for (const OutlawPingNet& o : s.outlaw_pings) {
        const ImVec2 p = to_chart(f, o.pos.x, o.pos.z);
        dl->AddCircleFilled(p, 9.5f, IM_COL32(204, 24, 24, 240), 16);
        dl->AddCircle(p, 13.5f, IM_COL32(255, 72, 64, 235), 16, 2.0f);
        dl->AddLine(hud::offset(p, -4.75f, -4.75f), hud::offset(p, 4.75f, 4.75f), IM_COL32(255, 242, 232, 250), 1.8f);
        dl->AddLine(hud::offset(p, -4.75f, 4.75f), hud::offset(p, 4.75f, -4.75f), IM_COL32(255, 242, 232, 250), 1.8f);
        // The string is kept in a local so that its characters are still alive when AddText reads
        // them.
        const std::string label = outlaw_ping_label(o);
        dl->AddText(hud::offset(p, 12, -7), IM_COL32(182, 18, 18, 250), label.c_str());
    }
}

// 8.5-8.6: the kraken's report and the elder whale.
// The whale's maw opening is the one its mesh opens by, from its record.
void draw_fauna(ImDrawList* dl, ImVec2 o, const ChartFrame& f, const SeaChartView& v) {
    const WorldSnapshotMsg& s = *v.snapshot;
    // The bit says whether the snapshot carries this block; the kraken fields are looked at only
    // once it is set.
    if ((s.optional_blocks & kOptKraken) != 0) {
        const RoamingKrakenNet& kr = s.kraken;
        char text[128];
        // The report comes from the server: a grace, an age or a place that
        // is no number leaves its line or its sighting off.
        if (kr.slain != 0) {
            // Slain is tested before sighted, so a dead kraken's last sighting is not drawn. Its
            // line has a fixed place under the header, and a grace of 5400 s reads "1.5h".
            if (std::isfinite(kr.calm_seas_remaining)) {
                std::snprintf(text, sizeof text, "CALM SEAS \xe2\x80\x94 Roaming Kraken Slain (%.1fh grace)",
                              kr.calm_seas_remaining / kSecondsPerHour);
                dl->AddText(hud::offset(o, 16, 34), IM_COL32(28, 118, 72, 245), text);
            }
        } else if (kr.sighted != 0 && std::isfinite(kr.seconds_since_sighting) && std::isfinite(kr.sighting_x) &&
                   std::isfinite(kr.sighting_z)) {
            const float t = kr.seconds_since_sighting;
            const KrakenMark m = kraken_mark(t);
            const ImVec2 p = to_chart(f, kr.sighting_x, kr.sighting_z);
            // The ring is a distance in metres, which a small chart would shrink to a dot; 8 px is
            // the least it may be.
            dl->AddCircle(p, std::max(f.k * m.radius_m, 8.0f), IM_COL32(62, 24, 78, m.alpha), 24, 1.6f);
            const ImU32 stroke = IM_COL32(46, 18, 62, m.alpha);
            // Three upright strokes, the outer two leaning outwards at the top, share the ring's
            // fading alpha.
            dl->AddLine(hud::offset(p, -4.5f, 5.0f), hud::offset(p, -6.3f, -5.5f), stroke, 1.8f);
            dl->AddLine(hud::offset(p, 0.0f, 5.0f), hud::offset(p, 0.0f, -5.5f), stroke, 1.8f);
            dl->AddLine(hud::offset(p, 4.5f, 5.0f), hud::offset(p, 6.3f, -5.5f), stroke, 1.8f);
            // Masking with 7 keeps the octant inside the table of eight whatever number the
            // snapshot holds.
            std::snprintf(text, sizeof text, "KRAKEN: Spotted %dm ago, drifting %s",
                          kraken_minutes(t), kKrakenOctantLabels[kr.drift_octant & 7u]);
            dl->AddText(hud::offset(p, 11, -7), IM_COL32(54, 18, 74, m.alpha), text);
        }
    }
    if ((s.optional_blocks & kOptElderWhale) != 0) {
        const ImVec2 p = to_chart(f, s.elder_whale.position.x, s.elder_whale.position.z);
        dl->AddCircle(p, 7.5f, IM_COL32(34, 96, 132, 215), 16, 1.8f);
        dl->AddText(hud::offset(p, 10, -7), IM_COL32(28, 84, 118, 235),
                    elder_whale_maw(s.elder_whale) >= kWhaleMawOpen ? "ELDER WHALE [MAW OPEN!]" : "Elder Whale Song");
    }
}

// 9-10: the compass and the header.
void draw_compass_and_header(ImDrawList* dl, ImVec2 o, ImVec2 far, const ShipState* mine) {
    // The compass is a fixed ornament: "N" is at the top because to_chart puts smaller z higher
    // and never turns the chart.
    const ImVec2 c(far.x - 32.0f, o.y + 32.0f);
    dl->AddCircle(c, 14.0f, IM_COL32(58, 44, 30, 190), 16, 1.2f);
    dl->AddText(hud::offset(c, -4, -28), IM_COL32(150, 34, 26, 235), "N");
    char header[160];
    // Without an own ship in the snapshot there is no hull or cargo to show, so a general title
    // takes its place.
    if (mine != nullptr)
        std::snprintf(header, sizeof header,
                      "SEA CHART  |  Hull %.0f/%.0f  |  Cargo %u (Lockbox %u/%u)  |  Trim Sails to Wind", mine->hull_hp,
                      mine->hull_max_hp, static_cast<unsigned>(mine->cargo_crates),
                      static_cast<unsigned>(mine->aux_count), static_cast<unsigned>(kLockboxCapacity));
    else
        std::snprintf(header, sizeof header, "SEA CHART  |  Open Archipelago  |  Harbor (0,0) & Uncharted Quest Isles");
    dl->AddText(hud::offset(o, 16, 14), IM_COL32(34, 24, 16, 245), header);
}

// 11: the navigation bar.
void draw_nav_bar(ImVec2 o, ImVec2 far, bool chart_x, bool beacon, uint8_t& target) {
    // The buttons need a window of their own, as the chart itself is only draw-list shapes. It is
    // placed anew on each draw to follow the parchment's lower left corner.
    ImGui::SetNextWindowPos(ImVec2(o.x + 14.0f, far.y - 44.0f), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin("##seachart_nav_bar", nullptr, flags)) {
        // Over the modal that hosts the chart, even once the modal was clicked.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        struct Entry { const char* label; uint8_t target; bool shown; };
        // The last two buttons appear only when their mark was drawn on this same pass. Hiding a
        // button leaves the target as it is.
        const std::array<Entry, 7> entries = {{{"Harbor", kTargetHarbor, true},
                                               {"Earth", kTargetEarth, true},
                                               {"Wind", kTargetWind, true},
                                               {"Fire", kTargetFire, true},
                                               {"Aether", kTargetAether, true},
                                               {"Weaver's Crag / X", kTargetChartX, chart_x},
                                               {"Sky-Beacon", kTargetSkyBeacon, beacon}}};
        bool first = true;
        for (const Entry& e : entries) {
            if (!e.shown) continue;
            if (!first) ImGui::SameLine();
            first = false;
            // Remembered before the button because a click changes the target between the push and
            // the pop; testing the target again afterwards would unbalance the colour stack.
            const bool current = target == e.target;
            if (current) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.22f, 0.48f, 0.30f, 1.0f));
            if (ImGui::SmallButton(e.label)) target = e.target;
            if (current) ImGui::PopStyleColor();
        }
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(0.20f, 0.14f, 0.08f, 1.0f), "|  Steer by Compass & Wind  |  [M / Esc] Close");
    }
    // ImGui wants End after every Begin, even one that returned false, so this stays outside the
    // condition.
    ImGui::End();
}

}  // namespace

// Fits the same span in metres into both directions and takes the smaller scale, so the chart is
// never stretched: 400 px of usable height against 800 px of usable width makes the height decide.
// The centre lies midway between the top and bottom margins, not midway down the whole rectangle.
// The size must exceed the margins for the scale to be positive.
ChartFrame chart_frame(ImVec2 origin, ImVec2 size) {
    const float usable = size.y - kChartTop_px - kChartBottom_px;
    ChartFrame f;
    f.k = std::min(usable / kChartSpan_m, (size.x - 84.0f) / kChartSpan_m);
    f.centre = ImVec2(origin.x + size.x * 0.5f, origin.y + kChartTop_px + usable * 0.5f);
    return f;
}

// Turns a sighting's age in seconds into ink strength and ring size. Halfway to kKrakenReportAge_s
// the alpha is 105; past 78 percent of it the alpha stays at 46, so an old report grows faint but
// does not vanish. The ring widens by 0.24 m a second, giving 60 m after 100 s, and stops growing
// at the report age. A negative age counts as fresh, with alpha 210 and 36 m. The age must be a
// number, which draw_fauna checks first.
KrakenMark kraken_mark(float t) {
    KrakenMark m;
    const float fade = 1.0f - t / kKrakenReportAge_s;
    m.alpha = fade < kKrakenFadeFloor ? kKrakenFadedAlpha : static_cast<int>(210.0f * std::min(fade, 1.0f));
    m.radius_m = t < 0.0f ? kKrakenRingBase_m : kKrakenRingGrowth * std::min(t, kKrakenReportAge_s) + kKrakenRingBase_m;
    return m;
}

// Whole minutes, rounded down: 150 s gives 2, and a negative age gives 0.
int kraken_minutes(float t) {
    const float minutes = std::max(t / kSecondsPerMinute, 0.0f);
    // 2^31 as a float: every float below it converts to an int.
    constexpr float kIntRange = 2147483648.0f;
    // Converting a float outside int's range is undefined, so such an age gives the largest int.
    // The negated comparison sends an age that is no number the same way.
    if (!(minutes < kIntRange)) return std::numeric_limits<int>::max();
    return static_cast<int>(minutes);
}

void draw_sea_chart_contents(ImDrawList* dl, ImVec2 o, ImVec2 size, const SeaChartView& v, uint8_t& target) {
    const ImVec2 far(o.x + size.x, o.y + size.y);
    const ChartFrame f = chart_frame(o, size);
    draw_base(dl, o, far, f, target);
    const bool chart_x = draw_chart_x(dl, f, v, target);
    const bool beacon = draw_sky_beacon(dl, f, v);
    const ShipState* mine = own_ship(v);
    // Both helpers dereference the snapshot straight away, so this test guards them; the ones
    // outside it either check for themselves or do not use it.
    if (v.snapshot != nullptr) {
        draw_traffic(dl, f, v, mine);
        draw_fauna(dl, o, f, v);
    }
    draw_compass_and_header(dl, o, far, mine);
    draw_nav_bar(o, far, chart_x, beacon, target);
}

}  // namespace tw::seachart
