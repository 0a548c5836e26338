/*
 * Lays out the steward's bar from a read-only BarView and reports clicks through BarOutput,
 * without changing the view's own state. draw_steward_bar places the window, writes the title and
 * stock line, then hands over to the action row and the palette, which append messages to sends or
 * set flags for the caller. A press therefore shows in the bar only once the caller passes in a
 * changed BarView. The text and rule helpers work on plain values and need no ImGui frame.
 */
#include "client/hud/steward_bar.h"

#include <cstdio>

namespace tw::steward {

namespace {

// The position in this table is the building kind, so 5 is Gatehouse and 25, the last, is War
// Standard Sanctum. A name inserted in the middle would relabel the palette buttons of the kinds
// after it.
constexpr const char* kBuildingNames[] = {
    "Harbor Dock",     "Master Forge",      "Shroud-Loom",     "Stone Watchtower",   "Warning Bell",
    "Gatehouse",       "Guard Barracks",    "Underground Vault Bunker", "Driftwood Shack", "Ossuary Pit",
    "Lumber Mill",     "Quarry Shed",       "Smithy",          "Skiff Jetty",        "Storehouse",
    "Timber Palisade", "Stone Keep",        "Tavern & Inn",    "Dueling Ring",       "Deep-Water Shipyard",
    "Island Bank",     "Auction House",     "Soul-Fire Lighthouse", "Guild Bastion", "War Room Table",
    "War Standard Sanctum",
};
constexpr size_t kBuildingNameCount = sizeof kBuildingNames / sizeof kBuildingNames[0];

constexpr float kBarBottomGap_px = 18.0f, kPivotCentre = 0.5f, kPivotBottom = 1.0f;
const ImVec2 kBarMin_px{680.0f, 108.0f}, kBarMax_px{980.0f, 150.0f};
const ImVec4 kBarBackground{0.05f, 0.05f, 0.07f, 0.94f};
const ImVec4 kBarBorder{0.82f, 0.16f, 0.22f, 0.85f};
const ImVec4 kStewardTitleColour{0.95f, 0.26f, 0.30f, 1.0f};
const ImVec4 kChosenButton{0.78f, 0.18f, 0.22f, 1.0f};

PersonalIslandActionMsg island_action(PersonalIslandAction kind) {
    PersonalIslandActionMsg m;
    m.action = static_cast<uint8_t>(kind);
    return m;
}

void draw_bar_row_buttons(const BarView& v, BarOutput& out) {
    if (ImGui::SmallButton("+ Peon (10T)")) {
        PersonalIslandActionMsg m = island_action(PersonalIslandAction::TrainWorker);
        m.worker_role = kRolePeon;
        out.sends.push_back(m);
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("+ Guard (15T)")) {
        PersonalIslandActionMsg m = island_action(PersonalIslandAction::TrainWorker);
        m.worker_role = kRoleGuard;
        out.sends.push_back(m);
    }
    ImGui::SameLine();
    if (ImGui::SmallButton(v.road_mode ? "[Road Mode ON]" : "Pave Slate Road")) out.road_toggled = true;
    ImGui::SameLine();
    if (ImGui::SmallButton("Toggle Gatehouse")) out.sends.push_back(island_action(PersonalIslandAction::ToggleGatehouse));
    // Zero hides the button at the top stage. The wanted stage travels in index: an island at
    // stage 2 sends 3.
    if (const uint8_t next = next_stage_offer(v); next != 0) {
        ImGui::SameLine();
        const std::string label = "Advance Stage " + std::to_string(next);
        if (ImGui::SmallButton(label.c_str())) {
            PersonalIslandActionMsg m = island_action(PersonalIslandAction::UpgradeTechStage);
            m.index = next;
            out.sends.push_back(m);
        }
    }
    ImGui::SameLine();
    if (ImGui::SmallButton(v.ring_mode == 0 ? "Ring: OpenRelic" : "Ring: Tourney"))
        out.sends.push_back(island_action(PersonalIslandAction::ToggleDuelingRing));
}

void draw_palette(const BarView& v, BarOutput& out) {
    for (int i = 0; i < kPaletteCount; ++i) {
        if (i % kPalettePerRow != 0) ImGui::SameLine();
        const uint8_t kind = kPalette[i];
        const bool chosen = v.place_kind == kind;
        // chosen is fixed before the button runs, so a press cannot unbalance this push and the
        // pop below.
        if (chosen) ImGui::PushStyleColor(ImGuiCol_Button, kChosenButton);
        ImGui::PushID(i);
        if (ImGui::SmallButton(island_building_name(kind))) {
            out.palette_pressed = true;
            out.place_kind = palette_choice_after(v.place_kind, kind);
        }
        ImGui::PopID();
        if (chosen) ImGui::PopStyleColor();
    }
}

}  // namespace

const char* island_building_name(uint8_t kind) { return kind < kBuildingNameCount ? kBuildingNames[kind] : "Workshop"; }

// Leave is tested before Eject, so a steward who loses authority during a siege gets the plain
// Leave. The siege counts only in the fortress arena; on an island the same facts give Keep.
Stay steward_view_verdict(const StayFacts& f) {
    if (f.pocket_mode) return Stay::Leave;
    if (f.arena != kStewardArenaFortress && f.arena != kStewardArenaIsland) return Stay::Leave;
    if (!f.has_snapshot || !f.authorized) return Stay::Leave;
    if (f.arena == kStewardArenaFortress && f.besieged && !f.at_war_table) return Stay::Eject;
    return Stay::Keep;
}

std::string steward_title(uint8_t stage) { return "ISLAND STEWARD [STAGE " + std::to_string(stage) + "]"; }

std::string steward_stock_line(const BarView& v) {
    char line[192];
    // The widest possible values give 125 characters plus the terminator, which leaves room in the
    // buffer; snprintf would cut longer wording.
    std::snprintf(line, sizeof line,
                  "| Timber: %u  Stone: %u  Iron: %u (Vein: %u)  Vault: %ug  Supply: %u/%u  Selected: %zu", v.timber,
                  v.stone, v.iron, v.iron_vein, v.vault_gold, v.supply_used, v.supply_cap, v.selected);
    return line;
}

uint8_t next_stage_offer(const BarView& v) {
    const uint8_t top = v.fortress ? kFortressTopStage : kIslandTopStage;
    return v.stage < top ? static_cast<uint8_t>(v.stage + 1) : 0;
}

int palette_choice_after(int current, uint8_t pressed) { return current == pressed ? kNoPlaceKind : pressed; }

void draw_steward_bar(const BarView& v, float display_w, float display_h, BarOutput& out) {
    // Position, size limits and colours must be set before Begin to affect this window. The pivot
    // pins its bottom centre, so on a 1080-pixel display it ends at 1062 and grows upwards.
    ImGui::SetNextWindowPos(ImVec2(display_w * kPivotCentre, display_h - kBarBottomGap_px), ImGuiCond_Always,
                            ImVec2(kPivotCentre, kPivotBottom));
    ImGui::SetNextWindowSizeConstraints(kBarMin_px, kBarMax_px);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kBarBackground);
    ImGui::PushStyleColor(ImGuiCol_Border, kBarBorder);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##StewardRtsBar", nullptr, flags)) {
        ImGui::TextColored(kStewardTitleColour, "%s", steward_title(v.stage).c_str());
        ImGui::SameLine();
        ImGui::TextUnformatted(steward_stock_line(v).c_str());
        ImGui::SameLine();
        const std::string exit_label = "Exit " + v.exit_glyph;
        if (ImGui::SmallButton(exit_label.c_str())) {
            // Leaving the view also gives up the war-room table, but only when the player holds
            // it. The rest of the bar is still drawn in this call.
            if (v.at_war_table) out.sends.push_back(island_action(PersonalIslandAction::ReleaseWarRoom));
            out.exit = true;
        }
        draw_bar_row_buttons(v, out);
        draw_palette(v, out);
        ImGui::TextDisabled("%s", kHelpLine);
    }
    // ImGui wants End after Begin even when Begin returned false, so it stands outside the branch;
    // the pop matches the two pushed colours.
    ImGui::End();
    ImGui::PopStyleColor(2);
}

}  // namespace tw::steward
