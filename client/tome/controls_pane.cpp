/*
 * Draws the key-binding screen: a weapon strip, then a capture or conflict line, then a scrolling
 * table of bindings; the overlay hosts the same pane in a full-display window. Capture state
 * (flag, action and slot) comes in by reference: a click on a table cell sets it, the strip's
 * buttons clear the flag, and the banner and table read it. Because the strip runs first, a reset
 * there shows in the banner and table of the same frame, while a click in the table reaches the
 * banner one frame later.
 */
#include "client/tome/controls_pane.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "client/tome/manual_diagrams.h"
#include "client/platform/imgui_compat.h"
#include "client/tome/manual_texts.h"

namespace tw::manual {

namespace {

using input::BindSlot;
using input::GameActionId;
using input::InputChord;
using input::InputDevice;

// Indexed by the low byte of a mouse chord's code. The array sizes here and below are repeated as
// literal bounds in chord_name, so change both together.
constexpr const char* kMouseLong[5] = {"Mouse Left (LMB)", "Mouse Right (RMB)", "Mouse Middle (MMB)",
                                       "Mouse 4 (Thumb)", "Mouse 5 (Thumb)"};
constexpr const char* kMouseShort[5] = {"LMB", "RMB", "MMB", "M4", "M5"};
constexpr const char* kWheelLong[2] = {"Wheel Up", "Wheel Down"};
constexpr const char* kWheelShort[2] = {"MWheelUp", "MWheelDn"};
constexpr const char* kPadNames[16] = {"PadA",  "PadB",  "PadX",   "PadY",   "PadL1",  "PadR1",    "PadL2",   "PadR2",
                                       "PadL3", "PadR3", "DPadUp", "DPadDn", "DPadLt", "DPadRt", "PadStart", "PadBack"};

const ImVec4 kBannerBg{0.16f, 0.12f, 0.05f, 0.96f}, kBannerBorder{0.96f, 0.78f, 0.32f, 0.95f},
    kBannerText{1.0f, 0.88f, 0.44f, 1.0f}, kConflictText{1.0f, 0.48f, 0.4f, 1.0f},
    kTableBg{0.039f, 0.039f, 0.055f, 0.88f}, kLabel{0.92f, 0.94f, 0.98f, 1.0f}, kLabelConflict{1.0f, 0.56f, 0.48f, 1.0f},
    kFixedLabel{0.86f, 0.89f, 0.94f, 1.0f}, kFaceCapturing{0.62f, 0.44f, 0.12f, 1.0f},
    kFaceBound{0.12f, 0.17f, 0.24f, 1.0f}, kFaceUnbound{0.07f, 0.09f, 0.12f, 0.85f},
    kSalmon{1.0f, 0.478f, 0.51f, 1.0f},  // the tome's salmon: the mode title and the group rows
    kBright{0.949f, 0.949f, 0.961f, 1.0f};
// Packed ImU32 values, because the table background and draw-list calls take that form; the ImVec4
// colours go to style pushes and coloured text.
constexpr ImU32 kGroupRowBg = IM_COL32(148, 28, 38, 102), kConflictRowBg = IM_COL32(96, 28, 24, 150);
constexpr float kCellHeight = 25.0f;

// One row of plain text. These rows are not looked up in the keymap, so a key that changes
// elsewhere has to be edited here by hand.
struct FixedRow {
    const char *label, *primary, *secondary, *details;
};
constexpr FixedRow kFixedRows[] = {
    {"Menu", "Esc", "Start (Pad)", "Open / Close Menu"},
    {"Chat / Commands", "Enter", "/", "Focus Chat or Slash Command"},
    {"Push-to-Talk", "Hold V", "-", "Proximity / Crew Voice"},
    {"Callout Wheel", "Z", "-", "Squad Orders"},
    {"Emote Wheel", "B", "-", "Jaw-Rattle & Boarding Callouts"},
    {"Battlecry", "C", "K", "War-Cry"},
    {"Sea Shanty", "J", "-", "Crew Shanty"},
    {"Secondary Ward / Mend", "Y", "-", "Rib-Wiring & Arcane Ward"},
};

// Turns an action into an index that is valid for kActionDescriptors: a value at or past
// kActionCount becomes 0, so the banner shows the first action's label instead of reading past the
// array.
size_t action_index(GameActionId a) {
    const size_t i = static_cast<size_t>(a);
    return i < input::kActionCount ? i : 0;
}

// Names a chord by its device. Keys are looked up by the whole code, the other devices by its low
// byte: a mouse chord with low byte 1 gives "Mouse Right (RMB)" in the long style and "RMB" in the
// short one. A low byte beyond the table gets a generic name.
std::string chord_name(InputChord c, bool long_style) {
    const unsigned low = c.code & 0xFFu;
    switch (c.device) {
        case InputDevice::Key: {
            // A null entry means the code has no name in the key table; it must be tested before
            // either name is read.
            const input::KeyNameEntry* e = input::key_name_entry(c.code);
            return e == nullptr ? "Key" : (long_style ? e->long_name : e->glyph);
        }
        case InputDevice::Mouse:
            if (low < 5) return long_style ? kMouseLong[low] : kMouseShort[low];
            return "Mouse";
        case InputDevice::Wheel:
            if (low < 2) return long_style ? kWheelLong[low] : kWheelShort[low];
            return long_style ? "Mouse Wheel" : "MWheel";
        // Pad names are the same in both styles.
        case InputDevice::Gamepad: return low < 16 ? kPadNames[low] : "Pad";
        default: return long_style ? "---" : "Unbound";
    }
}

// Matches either side of a pair, so both actions that share a chord get the conflict tint.
bool in_conflict(const std::vector<input::BindingConflict>& list, GameActionId a) {
    for (const input::BindingConflict& c : list)
        if (c.first == a || c.second == a) return true;
    return false;
}

// Draws one binding as a full-width button. A click just arms the capture for this action and
// slot; the keymap is read here and not changed.
void binding_cell(input::Keymap& keymap, GameActionId action, size_t row, BindSlot slot, int column, bool& capturing,
                  GameActionId& capture_action, BindSlot& capture_slot) {
    ImGui::TableSetColumnIndex(column);
    const input::Keymap::Pair& pair = keymap.of(action);
    const InputChord chord = slot == BindSlot::Primary ? pair.primary : pair.secondary;
    // The flag has to be tested too, since the action and slot keep their last values after a
    // capture ends.
    const bool armed = capturing && capture_action == action && capture_slot == slot;
    char id[48];
    // Everything after "##" is hidden but counts towards the ImGui ID. Without it two cells with
    // equal text, such as two unbound ones, would share an ID and clash. Row 3, column 2 gives
    // "##f1_kb_3_2".
    std::snprintf(id, sizeof id, "##f1_kb_%zu_%d", row, column);
    const std::string text = (armed ? std::string("[Press Input...]") : chord_long_name(chord)) + id;
    // Text and colour are settled before the button reports its click, so a newly armed cell shows
    // "[Press Input...]" from the next frame.
    ImGui::PushStyleColor(ImGuiCol_Button, armed ? kFaceCapturing : chord.bound() ? kFaceBound : kFaceUnbound);
    // A click overwrites the previous target, so arming a second cell moves the capture there and
    // at most one cell is armed.
    if (ImGui::Button(text.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, kCellHeight))) {
        capturing = true;
        capture_action = action;
        capture_slot = slot;
    }
    ImGui::PopStyleColor();
}

// Adds a tinted heading row of its own. The caller must start another row before drawing an
// action, or its cells would land in the heading.
void group_row(const char* group) {
    ImGui::TableNextRow();
    ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, kGroupRowBg);
    ImGui::TableSetColumnIndex(0);
    ImGui::TextColored(kSalmon, "%s", group);
    ImGui::TableSetColumnIndex(3);
    ImGui::TextDisabled("%s", "");
}

// Lists the rebindable actions under category headings, then the fixed rows, in a scrolling child
// that takes the room left in the pane. It should therefore stay the last thing drawn.
void draw_binding_table(input::Keymap& keymap, bool& capturing, GameActionId& capture_action, BindSlot& capture_slot) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kTableBg);
    ImGui::BeginChild("##f1_all_keybindings_scroll", ImVec2(0, 0), true);
    if (ImGui::BeginTable("##f1_keymap_table", 4,
                          ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_SizingStretchProp)) {
        // The four stretch weights add up to 1.0, so each reads as a share of the width: about
        // 200, 144, 144 and 312 pixels of 800, before padding and borders.
        ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 0.25f);
        ImGui::TableSetupColumn("Primary", ImGuiTableColumnFlags_WidthStretch, 0.18f);
        ImGui::TableSetupColumn("Secondary", ImGuiTableColumnFlags_WidthStretch, 0.18f);
        ImGui::TableSetupColumn("Details", ImGuiTableColumnFlags_WidthStretch, 0.39f);
        ImGui::TableHeadersRow();
        // Compared by content, not by pointer. A heading is drawn at each change of category, so
        // descriptors of one category must sit next to each other or their heading repeats.
        std::string_view previous;
        // The index serves as descriptor position, action value and cell ID row at once, so
        // kActionDescriptors must follow the order of GameActionId.
        for (size_t i = 0; i < input::kActionCount; ++i) {
            const input::ActionDescriptor& d = input::kActionDescriptors[i];
            const GameActionId a = static_cast<GameActionId>(i);
            if (previous != d.category) group_row(d.category);
            previous = d.category;
            // Asked of the live keymap, so a reset pressed in the strip earlier in this frame
            // already clears or changes the tint.
            const bool conflict = in_conflict(keymap.find_binding_conflicts(), a);
            ImGui::TableNextRow();
            // Applies to the current row, so it must follow TableNextRow; it replaces the
            // alternating colour that the RowBg flag gives the row.
            if (conflict) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, kConflictRowBg);
            ImGui::TableSetColumnIndex(0);
            ImGui::TextColored(conflict ? kLabelConflict : kLabel, "%s", d.label);
            binding_cell(keymap, a, i, BindSlot::Primary, 1, capturing, capture_action, capture_slot);
            binding_cell(keymap, a, i, BindSlot::Secondary, 2, capturing, capture_action, capture_slot);
            ImGui::TableSetColumnIndex(3);
            ImGui::TextDisabled("%s", d.description);
        }
        group_row("Chat & Emotes");
        // Drawn as text without buttons, so these rows cannot arm a capture.
        for (const FixedRow& r : kFixedRows) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextColored(kFixedLabel, "%s", r.label);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextColored(kBright, "  %s", r.primary);
            ImGui::TableSetColumnIndex(2);
            ImGui::TextDisabled("  %s", r.secondary);
            ImGui::TableSetColumnIndex(3);
            ImGui::TextDisabled("%s", r.details);
        }
        // EndTable belongs inside the branch because it may be called only when BeginTable
        // returned true; EndChild below must run whatever BeginChild returned.
        ImGui::EndTable();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace

std::string chord_long_name(InputChord c) { return chord_name(c, true); }
std::string chord_short_name(InputChord c) { return chord_name(c, false); }

// Capture takes precedence: while it is armed, conflicts are not even looked up. Both messages are
// cut to fit the 256-byte buffer, terminator included.
std::string controls_banner_line(const input::Keymap& keymap, bool capturing, GameActionId capture_action,
                                 BindSlot capture_slot) {
    char line[256];
    if (capturing) {
        std::snprintf(line, sizeof line,
                      "Rebinding %s (%s): Press Key, Mouse, Wheel, or Gamepad (Esc = cancel, Backspace = clear)...",
                      input::kActionDescriptors[action_index(capture_action)].label,
                      capture_slot == BindSlot::Primary ? "Primary" : "Secondary");
        return line;
    }
    // The number in the message counts all conflicts, but only the first is spelled out: two
    // conflicts, the first on the right mouse button, read "Conflict (2): [RMB] shared by ..."
    // with the two labels.
    const std::vector<input::BindingConflict> list = keymap.find_binding_conflicts();
    if (list.empty()) return {};
    const input::BindingConflict& c = list.front();
    std::snprintf(line, sizeof line, "Conflict (%zu): [%s] shared by '%s' and '%s'", list.size(),
                  chord_short_name(c.chord).c_str(), input::kActionDescriptors[action_index(c.first)].label,
                  input::kActionDescriptors[action_index(c.second)].label);
    return line;
}

namespace {

// The strip's colours: the tome palette, the device badges and the diagram's double rim.
const ImVec4 kStripPanel{0.086f, 0.086f, 0.114f, 0.98f}, kStripCrimson{0.882f, 0.176f, 0.224f, 1.0f},
    kStripAccent{0.949f, 0.267f, 0.314f, 1.0f}, kStripMuted{0.612f, 0.627f, 0.671f, 1.0f},
    kStripHover{0.165f, 0.169f, 0.22f, 1.0f};
const ImVec4 kOverlayBg{0.039f, 0.039f, 0.055f, 0.97f};
constexpr ImU32 kBadgeLine = IM_COL32(242, 242, 245, 255), kBadgeAccent = IM_COL32(242, 68, 80, 255);
constexpr ImU32 kRimOuter = IM_COL32(242, 242, 245, 225), kRimInner = IM_COL32(255, 122, 130, 140);
// The strip shows this many of the kit's tips.
constexpr size_t kStripTips = 2;

// The buttons at the right edge when there is room for them.
void draw_pane_buttons(input::Keymap& keymap, bool& capturing, bool* keymap_changed, bool* open_manual,
                       bool* window_open) {
    // Button widths plus the 8-pixel gaps, with 2 pixels to spare: 116 + 8 + 138 = 262 without the
    // close button, and 8 + 138 more = 408 with it. Change these when a button width in the header
    // changes.
    const float cluster = window_open == nullptr ? 264.0f : 410.0f;
    // With too little room none of the buttons is drawn. The overlay can still be closed by its
    // title bar box.
    if (ImGui::GetContentRegionAvail().x <= cluster) return;
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - cluster);
    ImGui::PushStyleColor(ImGuiCol_Button, kStripPanel);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kStripHover);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kStripCrimson);
    ImGui::PushStyleColor(ImGuiCol_Text, kStripMuted);
    // Leaving for the manual also drops the capture, so that an armed cell does not stay waiting
    // behind it, and closes the hosting window if there is one.
    if (ImGui::Button("Manual", ImVec2(kManualButtonWidth, 26))) {
        if (open_manual != nullptr) *open_manual = true;
        capturing = false;
        if (window_open != nullptr) *window_open = false;
    }
    ImGui::SameLine(0, 8);
    // The defaults take effect at once. The flag is raised here and not lowered, so the host has
    // to clear it after saving.
    if (ImGui::Button("Reset Defaults", ImVec2(kResetButtonWidth, 26))) {
        capturing = false;
        keymap.bindings = input::Keymap::defaults();
        if (keymap_changed != nullptr) *keymap_changed = true;
    }
    ImGui::PopStyleColor(4);
    // A null window_open means the pane is not in a closable window, so the third button is left
    // out and the narrower cluster above applies.
    if (window_open != nullptr) {
        ImGui::SameLine(0, 8);
        ImGui::PushStyleColor(ImGuiCol_Button, kStripCrimson);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kStripAccent);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, kStripAccent);
        ImGui::PushStyleColor(ImGuiCol_Text, kBright);
        if (ImGui::Button("Close [Esc]", ImVec2(kCloseButtonWidth, 26))) {
            capturing = false;
            *window_open = false;
        }
        ImGui::PopStyleColor(4);
    }
}

// The device cues beside the first two tips.
void draw_cues_and_tips(const ActiveDeviceCue& cue, const EquippedKitSummary& kit) {
    // The cues take 44% of the width within 230 to 450 pixels: 352 of 800, but 450 of 1200, where
    // 44% would be 528. The tips get the rest.
    ImGui::BeginChild("##f1_dev_cues", ImVec2(std::clamp(0.44f * ImGui::GetContentRegionAvail().x, 230.0f, 450.0f), 0),
                      false, ImGuiWindowFlags_NoScrollbar);
    // The order matters: the index is also the badge number passed to the icon drawer, and entry
    // 0, keyboard and mouse, is the bright one.
    const std::string* texts[3] = {&cue.keyboard_mouse, &cue.gamepad, &cue.motion_controller};
    for (int r = 0; r < 3; ++r) {
        // The icon goes straight to the draw list and takes no layout room, so its position is
        // read first and the Dummy then reserves 24 by 18 pixels for it.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ui::draw_device_badge_icon(ImGui::GetWindowDrawList(), ImVec2(at.x + 10, at.y + 9), 8.5f, r, kBadgeLine,
                                   kBadgeAccent);
        ImGui::Dummy(ImVec2(24, 18));
        ImGui::SameLine(0, 4);
        ImGui::TextColored(r == 0 ? kBright : kStripMuted, "%s", texts[r]->c_str());
    }
    ImGui::EndChild();
    ImGui::SameLine(0, 14);
    ImGui::BeginChild("##f1_wep_tips", ImVec2(0, 0), false, ImGuiWindowFlags_NoScrollbar);
    ImGui::PushTextWrapPos(0.0f);
    // Bounded by the list's own size as well, so a kit with one tip or none is fine.
    for (size_t i = 0; i < std::min<size_t>(kit.tips.size(), kStripTips); ++i) {
        ImGui::TextColored(kStripAccent, "*");
        ImGui::SameLine(0, 6);
        ImGui::TextWrapped("%s", kit.tips[i].c_str());
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
}

// The strip over the table: the weapon's diagram and mode, its name and
// off-hand, the buttons, the device cues and the first two tips.
void draw_weapon_strip(float width, float height, const CombatantState& state, input::Keymap& keymap,
                       bool& capturing, bool* keymap_changed, bool* open_manual, bool* window_open) {
    // These three are built before the buttons run, so after a reset the strip's cues and tips
    // still show the old bindings for one frame.
    const ShownKit shown = shown_kit(state);
    const EquippedKitSummary kit = build_equipped_kit_summary(state, keymap);
    const ActiveDeviceCue cue = build_active_device_cue(shown.weapon, keymap);
    // Strip height and diagram width scale with the pane between fixed bounds: a height of 700
    // gives 154, and 900 gives 168 because 198 is over the bound.
    const float strip = std::clamp(0.22f * height, 134.0f, 168.0f);
    const float diagram = std::clamp(0.16f * width, 120.0f, 164.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kStripPanel);
    ImGui::PushStyleColor(ImGuiCol_Border, kStripCrimson);
    ImGui::BeginChild("##f1_top_weapon_strip", ImVec2(0, strip), true, ImGuiWindowFlags_NoScrollbar);
    ImGui::BeginChild("##f1_vector_diagram", ImVec2(diagram, strip - 18), false, ImGuiWindowFlags_NoScrollbar);
    // The child's top-left corner in screen coordinates, which the draw list expects; SetCursorPos
    // below is relative to the child instead.
    const ImVec2 p = ImGui::GetWindowPos();
    // Leaves the child's lower part for the mode title. With a strip of 154 the child is 136 high,
    // the diagram ends at 114 and the title starts at 118.
    const ImVec2 q(p.x + diagram, p.y + strip - 40);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ui::draw_equipped_weapon_diagram(dl, p, q, shown.weapon, shown.offhand, state.martial_flags);
    dl->AddRect(ImVec2(p.x - 0.5f, p.y - 0.5f), ImVec2(q.x + 0.5f, q.y + 0.5f), kRimOuter, 5.0f, 0, 1.5f);
    dl->AddRect(ImVec2(p.x + 1, p.y + 1), ImVec2(q.x - 1, q.y - 1), kRimInner, 4.0f, 0, 1.0f);
    ImGui::SetCursorPos(ImVec2(2, strip - 36));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(kSalmon, "%s", kit.mode_title.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::SameLine(0, 14);
    ImGui::BeginChild("##f1_active_details", ImVec2(0, strip - 18), false, ImGuiWindowFlags_NoScrollbar);
    ImGui::TextColored(kStripAccent, "ACTIVE WEAPON");
    ImGui::SameLine();
    ImGui::TextColored(kBright, " %s", kit.weapon_name.c_str());
    ImGui::SameLine();
    ImGui::TextColored(kStripMuted, " + %s", kit.offhand_name.c_str());
    // Must come right after the name line, since SameLine puts the buttons on it, and before the
    // separator.
    draw_pane_buttons(keymap, capturing, keymap_changed, open_manual, window_open);
    ImGui::Separator();
    draw_cues_and_tips(cue, kit);
    ImGui::EndChild();
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
    ImGui::Spacing();
}

}  // namespace

void draw_controls_and_weapon_pane_contents(float width, float height, const CombatantState& state,
                                            input::Keymap& keymap, bool& capturing, GameActionId& capture_action,
                                            BindSlot& capture_slot, bool* keymap_changed, bool* open_manual,
                                            bool* window_open) {
    // Runs before the banner text is made, because its buttons can clear the capture or replace
    // the bindings.
    draw_weapon_strip(width, height, state, keymap, capturing, keymap_changed, open_manual, window_open);
    // The capture banner, or the first conflict.
    const std::string line = controls_banner_line(keymap, capturing, capture_action, capture_slot);
    if (capturing) {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, kBannerBg);
        ImGui::PushStyleColor(ImGuiCol_Border, kBannerBorder);
        ImGui::BeginChild("##f1_rebind_banner", ImVec2(0, 32), true, ImGuiWindowFlags_NoScrollbar);
        ImGui::TextColored(kBannerText, "%s", line.c_str());
        ImGui::EndChild();
        ImGui::PopStyleColor(2);
    } else if (!line.empty()) {
        ImGui::TextColored(kConflictText, "%s", line.c_str());
    }
    draw_binding_table(keymap, capturing, capture_action, capture_slot);
}

void draw_combat_manual_overlay(float display_width, float display_height, bool& open, int& /*subtab*/,
                                const CombatantState& state, input::Keymap& keymap, bool& capturing,
                                GameActionId& capture_action, BindSlot& capture_slot, bool* keymap_changed,
                                bool* open_manual) {
    if (!open) return;
    // Placed and sized every frame, so it covers the display and cannot move.
    ImGui::SetNextWindowPos(ImVec2(display_width * 0.5f, display_height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // The style values must be pushed before Begin to affect this window; the pops after End match
    // them, two colours and two variables.
    ImGui::SetNextWindowSize(ImVec2(display_width, display_height), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(18, 14));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kOverlayBg);
    ImGui::PushStyleColor(ImGuiCol_Border, kStripCrimson);
    // The part after "###" keeps the window's identity while the glyph changes.
    const std::string title = "CONTROLS  " + keymap.bracketed_glyph(GameActionId::CombatManual) + "###combat_manual_f1";
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        // Measured inside the window, so padding and title bar are already taken off: a 1920-wide
        // display leaves 1920 - 2 * 18 = 1884.
        const ImVec2 room = ImGui::GetContentRegionAvail();
        draw_controls_and_weapon_pane_contents(room.x, room.y, state, keymap, capturing, capture_action, capture_slot,
                                               keymap_changed, open_manual, &open);
    }
    // End must be called even when Begin returned false, so it stays outside the branch.
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(2);
}

}  // namespace tw::manual
