/*
 * Draws the command view's overlay each frame with ImGui, reading the current snapshot and
 * changing the view's own state in a.rts. draw_rts_overlay decides what shows: with the view
 * closed just the war table's prompt, with it open the world marks first and the windows after
 * them. World marks are projected through view_proj into the background draw list, while the
 * placement label and drag box go to the foreground list, above the windows. The resource bar,
 * tactical map and command card act on clicks while they are being drawn, so a button can change
 * state that later steps of the same frame read. The small functions at the end hold the choices
 * and the map arithmetic apart from the drawing.
 */
#include "client/hud/hud_rts_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/input/hud_glyphs.h"
#include "client/input/keymap.h"
#include "client/rts/rts_view.h"
#include "client/session/session.h"
#include "client/platform/imgui_compat.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ground_queries.h"

namespace tw::hud {

namespace {

// A combatant in this phase is passed over when hr_workers looks for a worker's body.
constexpr uint8_t kHrDeadPhase = 11;
// Buildings of this material are left out both in the world and on the tactical map.
constexpr uint8_t kHrGoneMaterial = 2;
// destructible_byte counts building progress from 0 to this value; below it the building is still
// rising.
constexpr uint8_t kHrComplete = 255;
// A selection ring is sampled at 20 points and drawn when at least 8 of them project to the
// screen.
constexpr int kHrRingPoints = 20, kHrRingMinPoints = 8;
constexpr float kHrRingRadius_m = 0.62f, kHrRingLift_m = 0.08f;
constexpr float kHrWorkerBarLift_m = 2.05f;
constexpr float kHrFootprintGrow_m = 0.35f;
// Half the side of the square the map covers: 36 means x and z from -36 to 36, so 72 m across.
constexpr float kHrHubMapExtent_m = 165.0f, kHrIslandMapExtent_m = 36.0f;
// The card is 32 px taller while placing, which makes room for the row of material and rotate
// buttons.
constexpr float kHrCardWidth = 246.0f, kHrCardHeightPlacing = 268.0f, kHrCardHeight = 236.0f, kHrMargin = 14.0f;
constexpr float kHrMapWindowW = 192.0f, kHrMapWindowH = 198.0f;
// Three buttons and two gaps take 3 * 72 + 2 * 6 = 228 px of the card's 246, leaving 18 for the
// window's side padding.
constexpr float kHrButtonW = 72.0f, kHrButtonH = 56.0f, kHrButtonGap = 6.0f;
// Just x and z of these count; hr_war_table_prompt overwrites y from the floor height.
const Vec3 kHrFortressTable{3.4f, 0.0f, -8.2f}, kHrIslandTable{-3.4f, 0.0f, 11.6f};
constexpr float kHrTableLabelLift_m = 1.38f;
constexpr float kHrMapFloorMin_m = -1.5f;

ImU32 hr_rgba(int r, int g, int b, int al) { return IM_COL32(r, g, b, al); }

ImVec2 hr_v(ScreenPoint p) { return ImVec2(p.x, p.y); }

// Either form of local play opens the overlay in the hub; see draw_rts_overlay.
bool hr_local_play(const RtsOverlayApp& a) { return a.auto_server || a.session.sandbox; }

// Step 1-4 of the prompt: over the war table, while the view is closed.
void hr_war_table_prompt(const RtsOverlayApp& a, ArenaId arena, const Mat4& vp, float W, float H) {
    // The prediction must be valid before its position is read below.
    if (!a.session.pred.valid || !can_enter_rts_command_view(a)) return;
    const ProcgenLayout* layout = a.session.level.layout_present ? &a.session.level.layout : nullptr;
    if (!is_near_rts_war_table(arena, a.session.pred.state.pos, layout)) return;
    Vec3 anchor = arena == ArenaId::GuildFortress ? kHrFortressTable : kHrIslandTable;
    // The label hangs above the first chamber's floor, or above height 0 without a layout or
    // chambers: a floor at 2.0 puts it at 3.38.
    anchor.y = kHrTableLabelLift_m + (layout != nullptr && !layout->chambers.empty() ? layout->chambers[0].floor_y : 0.0f);
    ScreenPoint s;
    if (!project_world_to_screen(vp, anchor, W, H, s)) return;
    // The keys the player has bound, not the default ones.
    const std::string shown = input::apply_dynamic_hud_glyphs(
        arena == ArenaId::GuildFortress ? kWarTablePromptFortress : kWarTablePromptIsland, a.keymap);
    // Points into `shown`, which must outlive the uses of `text` below.
    const char* text = shown.c_str();
    const ImVec2 sz = ImGui::CalcTextSize(text);
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const ImVec2 p0(s.x - sz.x / 2 - 10, s.y - sz.y / 2 - 5), p1(s.x + sz.x / 2 + 10, s.y + sz.y / 2 + 5);
    bg->AddRectFilled(p0, p1, hr_rgba(18, 24, 20, 220), 6.0f);
    bg->AddRect(p0, p1, hr_rgba(92, 232, 136, 220), 6.0f, 0, 1.5f);
    bg->AddText(ImVec2(s.x - sz.x / 2, s.y - sz.y / 2), hr_rgba(232, 250, 224, 255), text);
}

// Step 2: rings, bars and carried goods over the workers.
void hr_workers(const WorldSnapshotMsg& snap, const std::vector<uint16_t>& selection, const Mat4& vp, float W,
                float H) {
    // The background list lies behind the ImGui windows, so these marks never cover the map or the
    // card.
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    for (const RtsWorkerSnapshotNet& w : snap.rts_workers) {
        const CombatantState* c = nullptr;
        // A worker's row has no position or health of its own used here; both come from the
        // combatant with the same entity_id. Without such a body outside the dead phase, the
        // worker gets no ring, bar or label.
        for (const CombatantState& s : snap.combatants) {
            if (s.entity_id == w.entity_id && cf::phase_u8(s) != kHrDeadPhase) {
                c = &s;
                break;
            }
        }
        if (c == nullptr) continue;
        const Vec3 p = c->pos;
        // 100 hp counts as full: 45 hp gives 0.45, and anything above 100 is held at 1 so the fill
        // stays inside its bar.
        const float health = std::clamp(c->hp / 100.0f, 0.0f, 1.0f);
        // The selection holds worker ids, not entity ids.
        const bool selected = std::find(selection.begin(), selection.end(), w.id) != selection.end();
        if (selected) {
            ImVec2 ring[kHrRingPoints];
            int n = 0;
            // Points go round in the ground plane from +x toward +z; k = 5 is a quarter turn.
            // Those that fail to project are dropped, so n can end below 20 and the array is
            // filled without gaps.
            for (int k = 0; k < kHrRingPoints; ++k) {
                const float th = static_cast<float>(k) / kHrRingPoints * 6.2831853f;
                ScreenPoint s;
                if (project_world_to_screen(vp, p + Vec3{kHrRingRadius_m * std::cos(th), kHrRingLift_m,
                                                         kHrRingRadius_m * std::sin(th)},
                                            W, H, s))
                    ring[n++] = hr_v(s);
            }
            // The closed line joins whichever points are left, so with some missing it cuts
            // straight across the gap; with fewer than 8 it would no longer read as a ring.
            if (n >= kHrRingMinPoints) bg->AddPolyline(ring, n, hr_rgba(58, 248, 112, 235), ImDrawFlags_Closed, 2.4f);
        }
        ScreenPoint b;
        // The bar and the goods label share this anchor, so both are skipped when it does not
        // project; the ring is already drawn by then.
        if (!project_world_to_screen(vp, p + Vec3{0.0f, kHrWorkerBarLift_m, 0.0f}, W, H, b)) continue;
        if (worker_bar_shown(health, selected)) {
            bg->AddRectFilled(ImVec2(b.x - 17, b.y - 4), ImVec2(b.x + 17, b.y + 1), hr_rgba(14, 16, 18, 210), 2.0f);
            // A full bar is 32 px wide, inset by one pixel in its dark frame: health 0.5 fills 16
            // px.
            bg->AddRectFilled(ImVec2(b.x - 16, b.y - 3), ImVec2(b.x - 16 + 32 * health, b.y),
                              hr_rgba(62, 236, 108, 240), 1.5f);
        }
        // Both the kind and the amount must be non-zero. This test matters for the name too, since
        // carried_goods_name would call kind 0 "Water".
        if (w.cargo != 0 && w.worker_byte != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%s x%u", carried_goods_name(w.cargo), static_cast<unsigned>(w.worker_byte));
            const ImVec2 sz = ImGui::CalcTextSize(text);
            bg->AddRectFilled(ImVec2(b.x - sz.x / 2 - 4, b.y - 20), ImVec2(b.x + sz.x / 2 + 4, b.y - 6),
                              hr_rgba(24, 28, 34, 215), 3.0f);
            bg->AddText(ImVec2(b.x - sz.x / 2, b.y - 20), hr_rgba(248, 224, 142, 255), text);
        }
    }
}

// Step 3: the hovered footprint, bars and labels over the buildings.
void hr_buildings(const WorldSnapshotMsg& snap, uint16_t hovered, const Mat4& vp, float W, float H) {
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    for (const DestructibleBuildingNet& d : snap.destructible_buildings) {
        if (d.material == kHrGoneMaterial) continue;
        // Hovered id 0 stands for no building, so it never matches, even against a building whose
        // id is 0.
        const bool is_hovered = hovered != 0 && d.id == hovered;
        if (is_hovered) {
            const float hx = d.half_extents.x + kHrFootprintGrow_m, hz = d.half_extents.z + kHrFootprintGrow_m;
            const float c = std::cos(d.yaw), s = std::sin(d.yaw);
            // The corners follow the outline in order; another order would make the closed line
            // cross itself.
            const float corners[4][2] = {{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}};
            ImVec2 pts[4];
            bool all = true;
            // Stops at the first corner that does not project, and the outline is then left out
            // altogether rather than drawn from unset points.
            for (int i = 0; i < 4 && all; ++i) {
                const float a = corners[i][0], b = corners[i][1];
                ScreenPoint sp;
                // Turns the local corner by the yaw and adds the centre. At a quarter turn (c = 0,
                // s = 1) the corner (hx, hz) lands at (hz, -hx) from the centre. The 0.1 m lift
                // keeps the outline just above the building's base height.
                all = project_world_to_screen(
                    vp, Vec3{d.position.x + a * c + b * s, d.position.y + 0.1f, d.position.z - a * s + b * c}, W, H, sp);
                pts[i] = hr_v(sp);
            }
            if (all) bg->AddPolyline(pts, 4, hr_rgba(64, 250, 122, 235), ImDrawFlags_Closed, 2.6f);
        }
        const BuildingBar bar = building_bar(d, is_hovered);
        if (!bar.shown) continue;
        ScreenPoint b;
        // The bar floats above the position by 1.6 half-heights plus 1.2 m: a half-height of 2
        // puts it 4.4 m up.
        if (!project_world_to_screen(vp, Vec3{d.position.x, d.position.y + 1.6f * d.half_extents.y + 1.2f, d.position.z},
                                     W, H, b))
            continue;
        bg->AddRectFilled(ImVec2(b.x - 29, b.y - 4), ImVec2(b.x + 29, b.y + 3), hr_rgba(12, 14, 18, 220), 2.5f);
        // Same order of precedence as in building_bar, where a fire has already won over the
        // building's progress.
        const ImU32 fill = bar.look == BuildingBarLook::Burning    ? hr_rgba(255, 92, 42, 245)
                           : bar.look == BuildingBarLook::Complete ? hr_rgba(68, 232, 114, 245)
                                                                   : hr_rgba(244, 198, 68, 245);
        // The full width is 56 px, so a fraction of 0.25 fills 14.
        bg->AddRectFilled(ImVec2(b.x - 28, b.y - 3), ImVec2(b.x - 28 + 56 * bar.fraction, b.y + 2), fill, 2.0f);
        if (!bar.label) continue;
        char text[32];
        // The colour of the fire label; the progress branch below replaces it.
        ImU32 col = hr_rgba(255, 116, 68, 255);
        if (bar.look == BuildingBarLook::Burning) {
            std::snprintf(text, sizeof text, "ON FIRE!");
        } else {
            // Rounded to the nearest whole percent: a progress byte of 128 gives 128 / 255 = 0.502
            // and reads "Building 50%".
            std::snprintf(text, sizeof text, "Building %d%%", static_cast<int>(std::lround(100.0f * bar.fraction)));
            col = hr_rgba(252, 226, 138, 255);
        }
        bg->AddText(ImVec2(b.x - ImGui::CalcTextSize(text).x / 2, b.y - 18), col, text);
    }
}

// Steps 4 and 5: the placement label and the drag box, over everything.
void hr_placement_and_marquee(const RtsUiState& r, const Mat4& vp, float W, float H) {
    // The foreground list is drawn over the ImGui windows, so the label and the box stay visible
    // across the card and the map.
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    ScreenPoint s;
    // The projection comes last in the test, so `s` is read only after it has been filled.
    if (r.placement.active && r.ghost_shown &&
        project_world_to_screen(vp, r.placement.position + Vec3{0.0f, 0.45f, 0.0f}, W, H, s)) {
        // A valid spot shows the controls, an invalid one the reason it is refused; the text
        // colour below follows the same flag.
        const char* text = r.placement.valid ? "LMB: Place Foundation | [R] Rotate 45 deg | RMB: Cancel"
                                             : rts::placement_reject_reason_label(r.placement.reason);
        const ImVec2 sz = ImGui::CalcTextSize(text);
        fg->AddRectFilled(ImVec2(s.x - sz.x / 2 - 7, s.y + 14), ImVec2(s.x + sz.x / 2 + 7, s.y + 14 + sz.y + 6),
                          hr_rgba(14, 16, 20, 225), 4.0f);
        fg->AddText(ImVec2(s.x - sz.x / 2, s.y + 17),
                    r.placement.valid ? hr_rgba(106, 252, 148, 255) : hr_rgba(255, 108, 108, 255), text);
    }
    // Until the pointer has moved past the threshold the press is still a click, and no box is
    // drawn.
    if (r.marquee.is_drag(rts::kMarqueeDragPx)) {
        // A drag may run in any direction, so the corners are sorted: from (300, 200) to (100,
        // 250) the box spans (100, 200) to (300, 250).
        const ImVec2 p0(std::min(r.marquee.x0, r.marquee.x1), std::min(r.marquee.y0, r.marquee.y1));
        const ImVec2 p1(std::max(r.marquee.x0, r.marquee.x1), std::max(r.marquee.y0, r.marquee.y1));
        fg->AddRectFilled(p0, p1, hr_rgba(46, 228, 98, 42));
        fg->AddRect(p0, p1, hr_rgba(78, 255, 132, 245), 0.0f, 0, 2.0f);
    }
}

// The windows get their positions from the code every frame, so they cannot be moved or resized
// and keep nothing in ImGui's settings file.
constexpr ImGuiWindowFlags kHrWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings;

// Step 8.
void hr_resource_bar(const RtsOverlayApp& a, const rts::CommandCardContext& c, float W) {
    // The pivot (0.5, 0) centres the bar on W / 2 whatever width auto-resize gives it, so changing
    // numbers do not push it off centre.
    ImGui::SetNextWindowPos(ImVec2(W / 2, 10), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.9f);
    if (ImGui::Begin("##RtsTopResourceBar", nullptr, kHrWindowFlags | ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextColored(ImVec4(0.92f, 0.72f, 0.36f, 1), "Timber: %u", c.timber);
        ImGui::SameLine(0, 18);
        ImGui::TextColored(ImVec4(0.78f, 0.84f, 0.90f, 1), "Cut Stone: %u", c.cut_stone);
        ImGui::SameLine(0, 18);
        ImGui::TextColored(ImVec4(0.64f, 0.78f, 0.96f, 1), "Iron: %u", c.iron);
        ImGui::SameLine(0, 18);
        ImGui::TextColored(ImVec4(0.98f, 0.86f, 0.28f, 1), "Gold: %u", c.gold);
        ImGui::SameLine(0, 18);
        ImGui::TextColored(ImVec4(0.56f, 0.94f, 0.68f, 1), "Workers: %u/%u", static_cast<unsigned>(c.worker_count),
                           static_cast<unsigned>(c.worker_cap));
        if (c.raid_or_siege) {
            ImGui::SameLine(0, 16);
            ImGui::TextColored(ImVec4(1.0f, 0.34f, 0.28f, 1), "[SIEGE ACTIVE: 2%% Stakes]");
        }
        ImGui::SameLine(0, 18);
        // May close the view in the middle of the frame; draw_rts_overlay tests rig.active again
        // after this bar before it draws the other windows.
        if (ImGui::SmallButton("Exit Command View [O]")) exit_rts_command_view(a, false);
    }
    // ImGui wants End for each Begin, even when Begin returns false, so it stays outside the
    // block.
    ImGui::End();
}

// Step 9.
void hr_tactical_map(const RtsOverlayApp& a, ArenaId arena, const std::vector<rts::SelectableUnitView>& units,
                     float H) {
    ImGui::SetNextWindowPos(ImVec2(kHrMargin, H - kTacticalMapSize - 28), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kHrMapWindowW, kHrMapWindowH), ImGuiCond_Always);
    if (ImGui::Begin("##RtsTacticalMinimap", nullptr, kHrWindowFlags)) {
        const char* title = arena == ArenaId::GuildFortress  ? "Fortress Tactical Map"
                            : arena == ArenaId::GraveyardHub ? "Starter Isle Tactical Map"
                                                             : "Homestead Tactical Map";
        ImGui::TextColored(ImVec4(0.86f, 0.78f, 0.56f, 1), "%s", title);
        const ImVec2 o = ImGui::GetCursorScreenPos();
        // Taken after the title, so the map starts under it. Drawing into the list does not move
        // the cursor, and the hit button further down therefore lands on this same square.
        const ScreenPoint origin{o.x, o.y};
        const float E = tactical_map_extent(arena);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 end(o.x + kTacticalMapSize, o.y + kTacticalMapSize);
        dl->AddRectFilled(o, end, hr_rgba(14, 24, 32, 240), 4.0f);
        dl->AddRect(o, end, hr_rgba(138, 114, 64, 230), 4.0f, 0, 1.5f);
        // Both corners pass through the clamped mapping: a box that crosses the map's edge is cut
        // there, and one wholly outside shrinks to nothing on the border.
        const auto rect = [&](float x0, float z0, float x1, float z1, ImU32 col, float rounding) {
            dl->AddRectFilled(hr_v(tactical_map_point(origin, E, x0, z0)), hr_v(tactical_map_point(origin, E, x1, z1)),
                              col, rounding);
        };
        const ProcgenLayout* layout = a.session.level.layout_present ? &a.session.level.layout : nullptr;
        // Without a layout just the ground plan is missing; buildings, units and the camera frame
        // are still drawn.
        if (layout != nullptr) {
            for (const ChamberNode& ch : layout->chambers) {
                if (!tactical_map_shows_chamber(ch)) continue;
                rect(ch.center.x - ch.half_extents.x, ch.center.z - ch.half_extents.z, ch.center.x + ch.half_extents.x,
                     ch.center.z + ch.half_extents.z, hr_rgba(58, 66, 52, 225), 2.0f);
            }
        }
        // Read without a check here, because draw_rts_overlay has already required a held
        // snapshot.
        const WorldSnapshotMsg& snap = a.session.current.snapshot;
        for (const DestructibleBuildingNet& d : snap.destructible_buildings) {
            if (d.material == kHrGoneMaterial) continue;
            const TacticalBuildingLook look = tactical_building_look(d);
            const ImU32 col = look == TacticalBuildingLook::Burning    ? hr_rgba(255, 76, 42, 255)
                              : look == TacticalBuildingLook::Complete ? hr_rgba(84, 212, 112, 255)
                                                                       : hr_rgba(238, 192, 68, 255);
            rect(d.position.x - d.half_extents.x, d.position.z - d.half_extents.z, d.position.x + d.half_extents.x,
                 d.position.z + d.half_extents.z, col, 1.5f);
        }
        const std::vector<uint16_t>& sel = a.rts.selection.selection;
        for (const rts::SelectableUnitView& u : units) {
            const bool selected = std::find(sel.begin(), sel.end(), u.id) != sel.end();
            dl->AddCircleFilled(hr_v(tactical_map_point(origin, E, u.position.x, u.position.z)), selected ? 3.5f : 2.5f,
                                hr_rgba(92, 252, 152, 255));
        }
        // The own warrior is drawn after the units, so its larger dot stays on top.
        if (a.session.pred.valid)
            dl->AddCircleFilled(
                hr_v(tactical_map_point(origin, E, a.session.pred.state.pos.x, a.session.pred.state.pos.z)), 4.0f,
                hr_rgba(255, 224, 72, 255));
        const rts::RtsCameraRig& rig = a.rts.rig;
        // The camera's frame grows with its height, within limits that keep it readable: at 30 m
        // half is 9.6, giving a box 19.2 m by 14.4 m, and above 50 m it stays at 16.
        const float half = std::clamp(0.32f * rig.clamped_height(), 4.5f, 16.0f);
        dl->AddRect(hr_v(tactical_map_point(origin, E, rig.focus.x - half, rig.focus.z - 0.75f * half)),
                    hr_v(tactical_map_point(origin, E, rig.focus.x + half, rig.focus.z + 0.75f * half)),
                    hr_rgba(255, 255, 255, 210), 1.0f, 0, 1.3f);
        // Gives the drawn square an ImGui item, which the active and hover tests below refer to;
        // no other item may come between them.
        ImGui::InvisibleButton("##MinimapHit", ImVec2(kTacticalMapSize, kTacticalMapSize));
        const ImVec2 m = ImGui::GetIO().MousePos;
        float x = 0.0f, z = 0.0f;
        tactical_map_ground(origin, E, ScreenPoint{m.x, m.y}, x, z);
        // Called on a click or drag alone, so the terrain is not sampled on idle frames. A height
        // that is not finite, or lies below 0, becomes 0.
        const auto ground = [&] {
            const float h = sample_island_rts_terrain_height(layout, arena, x, z);
            return std::isfinite(h) ? std::max(h, 0.0f) : 0.0f;
        };
        // The item stays active while the button is held, so dragging keeps moving the camera,
        // also after the cursor leaves the square, where x and z run past the extent.
        if (ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) a.rts.rig.jump_to_xz(x, z, ground());
        // The invisible button answers to the left button by default, so the right click is read
        // from the mouse and limited to the map by the hover test.
        if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
            issue_client_rts_smart_order(a, Vec3{x, ground(), z}, rts::kGroundOrderNone);
    }
    ImGui::End();
}

// Step 10.
void hr_command_card(const RtsOverlayApp& a, const rts::CommandCardContext& c, float W, float H) {
    RtsUiState& r = a.rts;
    const float height = r.placement.active ? kHrCardHeightPlacing : kHrCardHeight;
    // Anchored at the bottom right corner, so the taller placing card grows upward and its lower
    // edge stays put.
    ImGui::SetNextWindowPos(ImVec2(W - kHrCardWidth - kHrMargin, H - height - kHrMargin), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kHrCardWidth, height), ImGuiCond_Always);
    if (ImGui::Begin("##RtsCommandCard3x3", nullptr, kHrWindowFlags)) {
        ImGui::TextColored(ImVec4(0.94f, 0.82f, 0.48f, 1), "%s",
                           r.card.page == 1 ? "Build Foundation (3x3)" : "Command Orders (3x3)");
        if (r.placement.active) {
            if (ImGui::SmallButton(r.placement.masonry_toggle ? "Mat: Cut Stone [Tab]" : "Mat: Timber [Tab]"))
                r.placement.masonry_toggle = !r.placement.masonry_toggle;
            ImGui::SameLine();
            if (ImGui::SmallButton("Rotate [R]")) r.placement.yaw = rts::rotate_placement_yaw_step(r.placement.yaw, true);
        }
        // Evaluated once, after the placing row and before the first slot button, so the loop does
        // not ask r.card again while a click may be changing it.
        const rts::CommandCard card = r.card.evaluate_slots(c);
        const bool shift = ImGui::GetIO().KeyShift;
        for (const rts::CommandCardSlot& slot : card) {
            // Slots whose index divides by 3 (0, 3, 6) start a row; the others continue the line.
            if (slot.index % 3 != 0) ImGui::SameLine(0, kHrButtonGap);
            // The index keeps the ImGui ids apart when two slots carry the same label.
            ImGui::PushID(slot.index);
            // Marks the blueprint now being placed; a disabled slot is not marked even when its
            // kind matches.
            const bool chosen = r.placement.active && slot.enabled && slot.action == rts::CardAction::Place &&
                                slot.blueprint == r.placement.kind;
            // Disabled slots differ here in colour alone: their button can still be pressed, and
            // the slot goes to execute_rts_card_slot_action with its `enabled` flag.
            const ImVec4 button = chosen         ? ImVec4(0.18f, 0.48f, 0.26f, 0.96f)
                                  : slot.enabled ? ImVec4(0.22f, 0.18f, 0.12f, 0.95f)
                                                 : ImVec4(0.16f, 0.15f, 0.15f, 0.72f);
            const ImVec4 text = chosen         ? ImVec4(0.96f, 1.0f, 0.94f, 1)
                                : slot.enabled ? ImVec4(0.96f, 0.90f, 0.74f, 1)
                                               : ImVec4(0.52f, 0.50f, 0.48f, 0.85f);
            ImGui::PushStyleColor(ImGuiCol_Button, button);
            ImGui::PushStyleColor(ImGuiCol_Text, text);
            const std::string label = card_button_label(slot);
            if (ImGui::Button(label.c_str(), ImVec2(kHrButtonW, kHrButtonH))) execute_rts_card_slot_action(a, slot, shift);
            // Popped before the tooltip so its plain text takes the normal colour. A pop adds no
            // item, so IsItemHovered still asks about the button.
            ImGui::PopStyleColor(2);
            if (ImGui::IsItemHovered() && slot.label[0] != '\0') {
                ImGui::BeginTooltip();
                ImGui::TextColored(ImVec4(0.98f, 0.86f, 0.46f, 1), "%s [%c]", slot.label, slot.hotkey != 0 ? slot.hotkey : '-');
                if (slot.tooltip[0] != '\0') {
                    // Wraps long text 260 px from the left of the tooltip, which would otherwise
                    // widen to fit one line.
                    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 260.0f);
                    ImGui::TextUnformatted(slot.tooltip);
                    ImGui::PopTextWrapPos();
                }
                const rts::RtsResourceCost& k = slot.cost;
                // Free slots get no cost line. Gold is listed here, while the button's short form
                // shows timber, stone and iron.
                if (k.timber != 0 || k.cut_stone != 0 || k.iron != 0 || k.gold != 0) {
                    ImGui::Separator();
                    ImGui::Text("Cost: %u Timber | %u Cut Stone | %u Iron | %u Gold", k.timber, k.cut_stone, k.iron,
                                k.gold);
                }
                ImGui::EndTooltip();
            }
            ImGui::PopID();
        }
    }
    ImGui::End();
}

}  // namespace

// The hub gets the wide extent; every other arena shares the island's.
float tactical_map_extent(ArenaId arena) {
    return arena == ArenaId::GraveyardHub ? kHrHubMapExtent_m : kHrIslandMapExtent_m;
}

// Maps world x and z in [-e, e] onto the square, with +z downward. With e = 36, x = 0 falls in the
// middle and x = 18 at three quarters; x = 50 is clamped, so things beyond the extent sit on the
// border. `e` must not be zero.
ScreenPoint tactical_map_point(ScreenPoint o, float e, float x, float z) {
    return {o.x + kTacticalMapSize * std::clamp((e + x) / (2 * e), 0.0f, 1.0f),
            o.y + kTacticalMapSize * std::clamp((e + z) / (2 * e), 0.0f, 1.0f)};
}

// The inverse of tactical_map_point, but without its clamp: with e = 36, three quarters across
// gives 0.75 * 72 - 36 = 18, and a cursor outside the square gives a value beyond the extent.
void tactical_map_ground(ScreenPoint o, float e, ScreenPoint m, float& x, float& z) {
    x = (m.x - o.x) / kTacticalMapSize * 2 * e - e;
    z = (m.y - o.y) / kTacticalMapSize * 2 * e - e;
}

// A costed slot puts its key and name on one line and the cost below, such as "40T 0S 0I"; a free
// one puts the name on the second line. A missing hotkey shows as "-", and snprintf cuts text that
// exceeds the buffer.
std::string card_button_label(const rts::CommandCardSlot& s) {
    char text[64];
    const char key = s.hotkey != 0 ? s.hotkey : '-';
    const rts::RtsResourceCost& k = s.cost;
    if (k.timber == 0 && k.cut_stone == 0 && k.iron == 0 && k.gold == 0)
        std::snprintf(text, sizeof text, "[%c]\n%s", key, s.short_label);
    else
        std::snprintf(text, sizeof text, "[%c] %s\n%uT %uS %uI", key, s.short_label, k.timber, k.cut_stone, k.iron);
    // Converted to a std::string here, so the local buffer is copied before it goes away.
    return text;
}

bool tactical_map_shows_chamber(const ChamberNode& c) {
    // A chamber open to the sky (a courtyard, a rampart walk) is part of the
    // ground plan whatever its floor height; a sunken hall is not.
    return c.floor_y >= kHrMapFloorMin_m || c.has_skylight != 0;
}

TacticalBuildingLook tactical_building_look(const DestructibleBuildingNet& b) {
    // The map marks a building red while any of its parts burns.
    if (b.burning_parts != 0) return TacticalBuildingLook::Burning;
    // Without a fire the progress byte decides: 255 is complete, 254 still rising.
    return b.destructible_byte == kHrComplete ? TacticalBuildingLook::Complete : TacticalBuildingLook::Rising;
}

BuildingBar building_bar(const DestructibleBuildingNet& b, bool hovered) {
    // Returned unchanged for a sound, finished building that is not hovered, so the defaults of
    // BuildingBar have to mean hidden.
    BuildingBar bar;
    // The on-fire flag or any burning part: the server counts either as a fire.
    const bool burning = (b.flags & kBuildingBurningFlag) != 0 || b.burning_parts != 0;
    const bool complete = b.destructible_byte == kHrComplete;
    // No task value travels with the building: it counts as idle.
    if (!hovered && complete && !burning && b.destructible_word >= kIntegrityBarBelow) return bar;
    bar.shown = true;
    // The fraction changes meaning on completion: progress while rising (51 of 255 is 0.2), then
    // remaining integrity, held at 1.
    bar.fraction = complete ? std::min(1.0f, b.destructible_word / static_cast<float>(kIntegrityFull))
                            : b.destructible_byte / 255.0f;
    // Fire wins over progress, so a burning unfinished building has the fire's look and label
    // while its bar still shows progress.
    bar.look = burning ? BuildingBarLook::Burning : complete ? BuildingBarLook::Complete : BuildingBarLook::Rising;
    bar.label = burning || !complete;
    return bar;
}

// An unselected worker near full health stays unmarked: 98 hp shows the bar, 100 hp only when
// selected.
bool worker_bar_shown(float health, bool selected) { return health < 0.99f || selected; }

// Every kind outside 1 to 3 reads as water, 0 included, so callers test for empty hands first.
const char* carried_goods_name(uint8_t kind) {
    switch (kind) {
        case 1: return "Timber";
        case 2: return "Stone";
        case 3: return "Iron";
        default: return "Water";
    }
}

// Drops ids that are no longer among the selectable units, keeping the order of the rest; with no
// units the selection becomes empty.
void prune_rts_selection(std::vector<uint16_t>& selection, const std::vector<rts::SelectableUnitView>& units) {
    std::erase_if(selection, [&](uint16_t id) {
        return std::none_of(units.begin(), units.end(), [id](const rts::SelectableUnitView& u) { return u.id == id; });
    });
}

void draw_rts_overlay(const RtsOverlayApp& a, float W, float H) {
    const ClientSession& s = a.session;
    const ArenaId arena = session_current_arena(s);
    // The hub counts only in local play; the fortress and the personal island always do.
    const bool arena_ok = arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland ||
                          (arena == ArenaId::GraveyardHub && hr_local_play(a));
    // The held test protects the snapshot reads in all the steps below.
    if (!arena_ok || !s.current.held || a.tome_open) return;
    const Mat4& vp = a.view_proj;
    if (!a.rts.rig.active) {
        hr_war_table_prompt(a, arena, vp, W, H);
        return;
    }
    const WorldSnapshotMsg& snap = s.current.snapshot;
    const std::vector<rts::SelectableUnitView> units = rts::collect_selectable_units(&snap);
    // Done before anything is drawn, so the worker rings and the map's larger dots work from the
    // same current selection.
    prune_rts_selection(a.rts.selection.selection, units);
    hr_workers(snap, a.rts.selection.selection, vp, W, H);
    hr_buildings(snap, a.rts.hovered_building, vp, W, H);
    hr_placement_and_marquee(a.rts, vp, W, H);
    // One context serves both the bar and the card, so they agree on the stocks within a frame.
    const rts::CommandCardContext c = build_client_rts_card_context(a);
    // The two colours and two style variables pushed here must match the pop counts at the end;
    // the pops stand outside the test below so that leaving the view keeps ImGui's stacks
    // balanced.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.09f, 0.08f, 0.07f, 0.94f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.56f, 0.46f, 0.24f, 0.92f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 7.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.5f);
    hr_resource_bar(a, c, W);
    if (a.rts.rig.active) {  // the bar's Exit may have closed the view
        hr_tactical_map(a, arena, units, H);
        hr_command_card(a, c, W, H);
    }
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
}

}  // namespace tw::hud
