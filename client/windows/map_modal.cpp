/*
 * Draws one frame of the map modal from the inputs in MapModalView and writes the player's choices
 * back through the pointers in MapModalState. draw_map_modal goes from top to bottom: the view
 * switch may change the view, the quest line may flip the parchment flag, and the canvas then
 * fills the room left. The painter is chosen last, so a click shows its map in the same frame. The
 * state's pointers are read without a check, so they must be set before the call.
 */
#include "client/windows/map_modal.h"

#include <algorithm>

#include "client/hud/pill_style.h"
#include "client/hud/sea_chart.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::mapmodal {
namespace {

constexpr float kPillHeight_px = 42.0f, kPillGap_px = 8.0f, kCloseWidth_px = 44.0f, kMinPill_px = 90.0f;
constexpr float kToggleFromRight_px = 210.0f;
constexpr int kPocketArena = 4;
constexpr int kLastSelectableArena = 2;

// 2. The view switch and the close button; true when closed.
bool draw_view_switch(MapModalState& st) {
    const float avail = ImGui::GetContentRegionAvail().x;
    // The two pills share what the close button and the two gaps leave. A row 600 wide gives (600
    // - 44 - 16) / 2 = 270 each; below 240 the 90 pixel minimum holds and the row runs wider than
    // its space.
    const float pill = std::max((avail - kCloseWidth_px - kPillGap_px - kPillGap_px) / 2.0f, kMinPill_px);
    struct Pill { const char* label; uint32_t view; };
    bool first = true;
    for (const Pill& p : {Pill{"ISLAND", kViewIsland}, Pill{"WORLD", kViewWorld}}) {
        if (!first) ImGui::SameLine(0.0f, kPillGap_px);
        first = false;
        // Read once before the button, so the pill's style and its rim agree even in the frame
        // whose click changes the view.
        const bool selected = *st.map_view == p.view;
        ui::push_tab_or_pill_style(selected, false);
        if (ui::fitted_button(p.label, ImVec2(pill, kPillHeight_px))) *st.map_view = p.view;
        ui::draw_last_item_selected_rim(selected, ui::kPillRimRounding);
        ui::pop_tab_or_pill_style();
    }
    ImGui::SameLine(0.0f, kPillGap_px);
    ui::push_tab_or_pill_style(false, false);
    const bool closed = ImGui::Button("X##close_map_modal", ImVec2(kCloseWidth_px, kPillHeight_px));
    ui::pop_tab_or_pill_style();
    ImGui::Separator();
    return closed;
}

// 4-5. The quest line and the parchment toggle.
void draw_quest_line(const MapModalView& v, MapModalState& st) {
    const minimap::QuestWaypointInfo* w = v.waypoint;
    if (w != nullptr && w->valid) {
        ImGui::TextColored(ImVec4(1.0f, 0.84f, 0.34f, 1.0f), "QUEST: %s   |   Heading %s (%.0f deg)   |   %.0fm",
                           w->label.c_str(), w->octant.c_str(), w->bearing_deg, w->distance_m);
    } else {
        // Without a keymap the hint falls back to the literal [M].
        const std::string key =
            v.keymap != nullptr ? v.keymap->bracketed_glyph(input::GameActionId::OpenSeaChart) : std::string("[M]");
        ImGui::TextDisabled("Press %s or [Esc] to return to game", key.c_str());
    }
    // Tested after the switch has run, with the view it may just have set. Returning before
    // SameLine leaves the next item on its own line.
    if (!parchment_toggle_shown(*st.map_view, v.arena, v.snapshot)) return;
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - kToggleFromRight_px);
    // The label names the view now shown, not the one a click brings.
    if (ImGui::SmallButton(*st.parchment_view ? "View: Parchment Clues" : "View: Overhead Terrain"))
        *st.parchment_view = !*st.parchment_view;
}

}  // namespace

// A 1280 x 720 display with 40 pixel insets left and right gives 1200 x 720. The minimums win over
// the insets, so 360 wide with 30 on both sides gives 340, not 300.
ImVec2 modal_size(ImVec2 display, const SafeAreaInsets& in) {
    return ImVec2(std::max(display.x - in.left - in.right, kMinModalWidth_px),
                  std::max(display.y - in.top - in.bottom, kMinModalHeight_px));
}

// Pocket mode wins even over a welcomed session. The selection counts only before a welcome, where
// 7 becomes 2 and -1 becomes 0.
ArenaId modal_arena(bool pocket_mode, bool welcomed, ArenaId current, int selected) {
    if (pocket_mode) return static_cast<ArenaId>(kPocketArena);
    if (welcomed) return current;
    return static_cast<ArenaId>(std::clamp(selected, 0, kLastSelectableArena));
}

// The order of the tests is the rule: WORLD ignores the rest, and a present layout decides by
// arena without looking at the parchment flag. That flag counts only on a biome island without a
// layout, so one left set does not affect other arenas.
Painter choose_painter(uint32_t view, bool layout_present, ArenaId arena, bool parchment_view) {
    if (view == kViewWorld) return Painter::SeaChart;
    if (layout_present) return arena == ArenaId::OpenOcean ? Painter::Terrain : Painter::Parchment;
    return parchment_view && arena == ArenaId::BiomeIsland ? Painter::Parchment : Painter::Terrain;
}

bool parchment_toggle_shown(uint32_t view, ArenaId arena, const WorldSnapshotMsg* snapshot) {
    return view == kViewIsland && arena == ArenaId::BiomeIsland && minimap::snapshot_has_basecamp(snapshot);
}

bool draw_map_modal(const MapModalView& v, MapModalState& st) {
    if (v.tome_open) return false;
    // 1. The window.
    ImGui::SetNextWindowPos(ImVec2(v.display.x * 0.5f, v.display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(modal_size(v.display, v.insets), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18.0f, 14.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.039f, 0.039f, 0.055f, 0.97f));
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.882f, 0.176f, 0.224f, 1.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    bool closed = false;
    // End and both pops stay outside this branch: ImGui needs End even when Begin returns false,
    // and the two colours and two style variables pushed above must come off in any case.
    if (ImGui::Begin("##tarnwick_standalone_map_modal", nullptr, flags)) {
        closed = draw_view_switch(st);
        draw_quest_line(v, st);
        // 6. The canvas and its painter.
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const ImVec2 size(std::max(avail.x, kMinCanvas_px), std::max(avail.y, kMinCanvas_px));
        // Taken before the Dummy, which reserves the canvas area and moves the cursor past it.
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImGui::Dummy(size);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Stands in for a null waypoint, since the terrain painter is handed the object and not a
        // pointer.
        static const minimap::QuestWaypointInfo kNoWaypoint{};
        switch (choose_painter(*st.map_view, v.layout_present, v.arena, *st.parchment_view)) {
            case Painter::SeaChart:
                seachart::draw_sea_chart_contents(dl, origin, size, v.parchment.chart, *st.chart_target);
                break;
            case Painter::Parchment:
                parchment::draw_parchment_map_contents(dl, origin, size, v.parchment, *st.chart_target);
                break;
            case Painter::Terrain:
                minimap::draw_overhead_island_map_canvas(dl, origin, size, v.arena, v.biome, v.seed, v.position,
                                                         v.heading, v.player_id, v.snapshot,
                                                         v.waypoint != nullptr ? *v.waypoint : kNoWaypoint);
                break;
        }
    }
    // 7. End the window and pop the style.
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(2);
    return closed;
}

}  // namespace tw::mapmodal
