/*
 * Draws the manual tab in Dear ImGui, rebuilding its content from the player state and keymap on
 * each call, so a rebound key shows up at the next draw. The entry point clamps the caller's
 * sub-tab, draws the strip and the pills, then picks one page for the child window below. Pages
 * are built from small helpers for headings, bullets and pictogram cards, with key names taken
 * from a glyph set made once per call. Sub-tab and rebind request live with the caller. Each
 * pushed style or wrap position is popped in the same function, so an early exit must keep those
 * pairs balanced.
 */
#include "client/tome/manual_tab.h"

#include <algorithm>

#include "client/hud/pill_style.h"
#include "client/tome/manual_texts.h"

namespace tw::manual {

namespace {

using input::GameActionId;

// The tome palette.
const ImVec4 kTomePanel{0.086f, 0.086f, 0.114f, 0.98f};
const ImVec4 kTomeCrimson{0.882f, 0.176f, 0.224f, 1.0f};
const ImVec4 kTomeAccent{0.949f, 0.267f, 0.314f, 1.0f};
const ImVec4 kTomeBright{0.949f, 0.949f, 0.961f, 1.0f};
const ImVec4 kTomeMuted{0.612f, 0.627f, 0.671f, 1.0f};
const ImVec4 kTomeHover{0.165f, 0.169f, 0.22f, 1.0f};
const ImVec4 kTomeSalmon{1.0f, 0.478f, 0.51f, 1.0f};
const ImVec4 kTomePage{0.039f, 0.039f, 0.055f, 0.75f};
const ImVec4 kTomeCardBorder{0.165f, 0.169f, 0.212f, 1.0f};
// Packed as ImU32 because TableSetBgColor takes that form, while the ImVec4 colours above go to
// style and text calls. The alpha of 133 lets the table's own background show through.
constexpr ImU32 kActiveRowBg = IM_COL32(148, 28, 38, 133);
// Text starts at x 110, clear of the weapon diagram, which ends at 98. The button starts 136 left
// of the content edge and is drawn only with more than 152 of room, so over 16 pixels stay free
// between header and button.
constexpr float kStripTextX = 110.0f, kRebindMinRoom = 152.0f, kRebindFromRight = 136.0f;
constexpr float kPillHeight = 32.0f, kPillGap = 8.0f, kPillMinWidth = 90.0f;
constexpr float kCardGap = 8.0f, kCardTextX = 64.0f;
// Indexed by sub-tab, so the order must match the switch in draw_tome_manual_tab. A new label
// needs a higher kManualSubtabCount and a page of its own.
constexpr const char* kPillLabels[kManualSubtabCount] = {"1. Directional Melee", "2. All 22 Weapons",
                                                         "3. Mounts, Doors & Sea", "4. Familiars & QA"};

// The text is passed as an argument to "%s", never as the format, so a percent sign in a sentence
// or a key glyph prints as it is. SameLine keeps the marker on the first line of the text.
void bullet(const std::string& text) {
    ImGui::TextColored(kTomeAccent, ">");
    ImGui::SameLine(0, 6);
    ImGui::TextWrapped("%s", text.c_str());
}

// Pass false for a heading that opens a page, where the extra gap above it would only push the
// page down.
void heading(const char* text, bool spacing = true) {
    if (spacing) ImGui::Spacing();
    ImGui::SeparatorText(text);
}

void draw_strip(const CombatantState& state, const EquippedKitSummary& kit, bool* open_rebind) {
    // The summary holds only texts, so the weapon and off-hand numbers for the diagram are worked
    // out again here. Both come from shown_kit, which keeps picture and title in agreement.
    const ShownKit shown = shown_kit(state);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kTomePanel);
    ImGui::PushStyleColor(ImGuiCol_Border, kTomeCrimson);
    // When BeginChild returns false the contents are skipped, but EndChild below must still run,
    // so it stands outside the if.
    if (ImGui::BeginChild("##tome_manual_equipped_strip", ImVec2(0, kManualStripHeight), true,
                          ImGuiWindowFlags_NoScrollbar)) {
        // Draw lists use screen coordinates, while SetCursorPos counts from the window's corner.
        // The window position is therefore added for the diagram only. Its box of 88 by 88 leaves
        // 10 pixels on the top, left and bottom of the 108-high strip.
        const ImVec2 p = ImGui::GetWindowPos();
        ui::draw_equipped_weapon_diagram(ImGui::GetWindowDrawList(), ImVec2(p.x + 10, p.y + 10),
                                         ImVec2(p.x + 98, p.y + 98), shown.weapon, shown.offhand,
                                         state.martial_flags);
        ImGui::SetCursorPos(ImVec2(kStripTextX, 10));
        // TextColored does not wrap on its own. A wrap position of 0 makes it break at the right
        // edge of the content region.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(kTomeAccent, "ACTIVE KIT");
        ImGui::SameLine();
        ImGui::TextColored(kTomeBright, " %s  |  %s", kit.weapon_name.c_str(), kit.mode_title.c_str());
        // The button shares the header's line, and only where the header
        // leaves it room: the room is measured after the header, not on the
        // empty line below it, so a long mode title is never covered.
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x <= kRebindMinRoom) {
            // Cancels the pending SameLine. Without it the controls line would be drawn on the
            // header's line instead of below it.
            ImGui::NewLine();
        } else {
            // A SameLine with an offset sets an absolute x within the window, which puts the
            // button at a fixed distance from the right edge however long the header is.
            ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - kRebindFromRight);
            ImGui::PushStyleColor(ImGuiCol_Button, kTomePanel);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kTomeHover);
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, kTomeCrimson);
            ImGui::PushStyleColor(ImGuiCol_Text, kTomeMuted);
            // The button is drawn even when the pointer is null; the click is then dropped. Only
            // true is written here, so resetting the flag is up to the caller.
            if (ImGui::SmallButton("Rebind Keys [5]") && open_rebind != nullptr) *open_rebind = true;
            ImGui::PopStyleColor(4);
        }
        // A new line starts at the window's left padding, which lies under the diagram, so x is
        // set again for each line of text.
        ImGui::SetCursorPosX(kStripTextX);
        ImGui::TextColored(kTomeMuted, "%s", kit.controls_line.c_str());
        // Only the first tip is shown. The summary puts the weapon's own tip first and appends the
        // off-hand and movement tips after it, so that order decides what the player reads here.
        if (!kit.tips.empty()) {
            ImGui::SetCursorPosX(kStripTextX);
            ImGui::TextWrapped("%s", kit.tips.front().c_str());
        }
        ImGui::PopTextWrapPos();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
    ImGui::Spacing();
}

void draw_pills(int& subtab) {
    // The 24 is three gaps of kPillGap between four pills: 824 pixels of room give (824 - 24) / 4
    // = 200 each. Below 384 the minimum of 90 takes over and the row grows wider than the room.
    const float w = std::max((ImGui::GetContentRegionAvail().x - 24.0f) * 0.25f, kPillMinWidth);
    for (int i = 0; i < kManualSubtabCount; ++i) {
        if (i > 0) ImGui::SameLine(0, kPillGap);
        // Read before the button, because a click changes subtab halfway through the loop. The
        // pushed style and the rim then use the same answer for this pill.
        const bool was = subtab == i;
        ui::push_tab_or_pill_style(was, false);
        if (ui::fitted_button(kPillLabels[i], ImVec2(w, kPillHeight))) subtab = i;
        ui::draw_last_item_selected_rim(was, ui::kPillRimRounding);
        ui::pop_tab_or_pill_style();
    }
}

void page_melee(const ManualGlyphs& g) {
    // Four cards with three gaps of kCardGap, the same sum as for the pills but with a minimum of
    // 120. Change the 24 along with the gap or the number of cards.
    const float w = std::max((ImGui::GetContentRegionAvail().x - 24.0f) * 0.25f, 120.0f);
    draw_stroke_tile_card("##st_slash", w, ui::kStrokeSlash, "SLASH", g.slash + " / Alt");
    ImGui::SameLine(0, kCardGap);
    draw_stroke_tile_card("##st_ovh", w, ui::kStrokeOverhead, "OVERHEAD", g.overhead);
    ImGui::SameLine(0, kCardGap);
    draw_stroke_tile_card("##st_stab", w, ui::kStrokeThrust, "THRUST", g.stab);
    ImGui::SameLine(0, kCardGap);
    draw_stroke_tile_card("##st_parry", w, ui::kStrokeParry, "PARRY", g.parry + " -> Riposte");
    heading("Directional Martial Blade Tracer & Phase Law");
    bullet("Windup -> Release -> Recovery: Active Release sweeps a 6-point physical blade tracer with turn-cap "
           "discipline.");
    bullet("Accel & Drag: Steer hips into the swing arc for early impact (Accel), or pull aim back to delay past an "
           "early Parry (Drag).");
    bullet("Feint & CFTP: Tap " + g.feint + " in Windup to cancel, or " + g.feint + " -> " + g.parry +
           " for Combo-Feint-To-Parry.");
    bullet("Guard-Break & Duck: " + g.kick + " shatters held Parry/Shields; hold " + g.crouch +
           " + look down to duck high horizontal swings.");
    heading("12-Bone Anatomical Osteology");
    bullet("Each skeleton comprises 12 independent armored bones. Severing a weapon-arm disarms; severing a leg "
           "forces floor-crawling.");
    bullet("Soul-Censer Bone-Menders wire damaged ribs ([Y]) and graft severed floor limbs (" + g.interact +
           ") onto allied stumps.");
}

void page_weapons(const input::Keymap& keymap, WeaponKind active) {
    // Built anew on each draw, so the Input column follows the current bindings without any cache
    // to refresh.
    const std::vector<WeaponSpecialRow> rows = build_all_22_weapons_table(keymap);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders | ImGuiTableFlags_SizingStretchProp;
    // EndTable may be called only when BeginTable returned true, unlike the child windows, so
    // leaving here without it is correct.
    if (!ImGui::BeginTable("##all_22_weapons_tbl", 4, flags)) return;
    // The four weights add up to 1, so each one reads as the column's share of the table width.
    ImGui::TableSetupColumn("Weapon", ImGuiTableColumnFlags_WidthStretch, 0.23f);
    ImGui::TableSetupColumn("Class", ImGuiTableColumnFlags_WidthStretch, 0.14f);
    ImGui::TableSetupColumn("Mechanic", ImGuiTableColumnFlags_WidthStretch, 0.41f);
    ImGui::TableSetupColumn("Input", ImGuiTableColumnFlags_WidthStretch, 0.22f);
    ImGui::TableHeadersRow();
    for (const WeaponSpecialRow& r : rows) {
        ImGui::TableNextRow();
        // Rows are matched by weapon number, not by position. A number that has no row leaves the
        // table without a highlight.
        const bool on = r.kind == active;
        if (on) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, kActiveRowBg);
        ImGui::TableSetColumnIndex(0);
        // Lets a long name with " [ACTIVE]" behind it break inside its cell, since TextColored
        // alone would run on and be clipped.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(on ? kTomeSalmon : kTomeBright, "%s%s", weapon_row(r.kind).name, on ? " [ACTIVE]" : "");
        ImGui::PopTextWrapPos();
        ImGui::TableSetColumnIndex(1);
        ImGui::TextDisabled("%s", r.class_tag);
        ImGui::TableSetColumnIndex(2);
        ImGui::TextWrapped("%s", r.mechanic.c_str());
        ImGui::TableSetColumnIndex(3);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(kTomeBright, "%s", r.input.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::EndTable();
}

void page_sea(const ManualGlyphs& g) {
    // Three cards have two gaps of 8, hence 16: a width of 616 gives (616 - 16) / 3 = 200 for each
    // card.
    const float w = std::max((ImGui::GetContentRegionAvail().x - 16.0f) / 3.0f, 140.0f);
    draw_stroke_tile_card("##st_grap", w, ui::kStrokeGrapple, "GRAPPLE", g.grapple + " + " + g.slash);
    ImGui::SameLine(0, kCardGap);
    draw_stroke_tile_card("##st_mount", w, ui::kStrokeSteed, "STEED", g.mount + " Call / " + g.interact);
    ImGui::SameLine(0, kCardGap);
    // The enum has no pictogram for mantling; this card draws the bow one.
    draw_stroke_tile_card("##st_bow", w, ui::kStrokeBow, "MANTLE", g.jump + " at Dock");
    heading("Skeletal Steeds, Hinged Doors & Parkour");
    bullet(g.mount + " whistles your Skeletal Steed in from behind to halt beside you (" + g.interact +
           " Mount); tap " + g.mount + " unmounted to send it galloping away.");
    bullet("Hinged Tavern & Village Doors swing crisply +90 deg away on " + g.interact + " Open/Close (or " + g.kick +
           " Kick to blast open).");
    bullet(g.grapple + " 2H Grappling Hook: spin & release " + g.slash + " over yardarms; " + g.skull +
           " Blazing Skull-Oil lights 16m hands-free torchlight; " + g.hearth + " Sack-Hearth recalls.");
    heading("6-DOF Swimming, Dock Mantle & Ships");
    bullet("Press " + g.jump + " while surface-swimming beside any pier, low hull, or shoreline ledge to mantle "
                               "cleanly onto dry boards.");
    bullet("Pitch camera + WASD for 6-DOF breaststroke or ballasted Seafloor March; steer ships with " + g.interact +
           " at the Helm ([X] Anchor).");
}

// Takes the keymap besides the glyph set, because the three hotkeys of the last bullet are not
// part of ManualGlyphs.
void page_familiars(const input::Keymap& k, const ManualGlyphs& g) {
    heading("Familiar Perches, Personal Crypt & Vault", false);
    bullet("Equip up to 4 anatomical Pet Perch familiars (Spider, Mouse, Wharf Rat, Ribcage Cat, Parrot, Raven); "
           "chat via '/cat <msg>'.");
    bullet("Press " + g.interact + " at the Mausoleum bronze door for your Personal Crypt, or at any Vault Chest to "
                                   "bank your 10-slot Intake Throat.");
    heading("Playtest Telemetry & Video Sync Hotkeys");
    bullet(k.bracketed_glyph(GameActionId::ToggleQaHud) + " Telemetry Ribbon  |  " +
           k.bracketed_glyph(GameActionId::TogglePhysicsDebug) + " Solo Hitbox/Tracer Wireframe  |  " +
           k.bracketed_glyph(GameActionId::DropQaMarker) + " Save Synced JSONL Bookmark.");
}

}  // namespace

// Any int is accepted: -1 becomes 0 and 7 becomes 3.
int clamp_manual_subtab(int subtab) { return std::clamp(subtab, 0, kManualSubtabCount - 1); }

// The id names the child window, so cards drawn in the same parent need different ids. The width
// is the caller's choice, while the height is fixed, which keeps a row of cards level.
void draw_stroke_tile_card(const char* id, float width, ui::StrokeDiagramKind kind, const char* title,
                           const std::string& input) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kTomePanel);
    ImGui::PushStyleColor(ImGuiCol_Border, kTomeCardBorder);
    if (ImGui::BeginChild(id, ImVec2(width, kTileCardHeight), true, ImGuiWindowFlags_NoScrollbar)) {
        const ImVec2 p = ImGui::GetWindowPos();
        // The picture's box is 48 by 66 in screen coordinates and ends at x 56, which leaves 8
        // pixels before the text column at 64.
        ui::draw_stroke_diagram(ImGui::GetWindowDrawList(), ImVec2(p.x + 8, p.y + 8), ImVec2(p.x + 56, p.y + 74), kind,
                                ui::kDiagramBone, ui::kDiagramCrimson);
        ImGui::SetCursorPos(ImVec2(kCardTextX, 12));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(kTomeBright, "%s", title);
        ImGui::SetCursorPosX(kCardTextX);
        ImGui::TextColored(kTomeSalmon, "%s", input.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
}

void draw_tome_manual_tab(int& subtab, const CombatantState& state, const input::Keymap& keymap, bool* open_rebind) {
    // 1. The index in range, the kit and what is in hand.
    subtab = clamp_manual_subtab(subtab);
    // Built before the pills run, which is harmless, as the summary depends on the state and the
    // keymap but not on the sub-tab.
    const EquippedKitSummary kit = build_equipped_kit_summary(state, keymap);
    // 2-3. The equipped strip and the pills.
    draw_strip(state, kit, open_rebind);
    // May write subtab. It runs before the switch below, so a clicked pill shows its page in the
    // same frame.
    draw_pills(subtab);
    // 4. The page of the current sub-tab.
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kTomePage);
    // A size of 0 by 0 fills whatever room is left, so this child has to come after the strip and
    // the pills. One id serves the four pages, which therefore share one scroll position.
    if (ImGui::BeginChild("##tome_manual_subtab_scroll", ImVec2(0, 0), true)) {
        ImGui::PushTextWrapPos(0.0f);
        const ManualGlyphs g(keymap);
        switch (subtab) {
        case 0: page_melee(g); break;
        case 1: page_weapons(keymap, shown_kit(state).weapon); break;
        case 2: page_sea(g); break;
        // After the clamp only 3 can arrive here, as the pills write nothing but 0 to 3.
        default: page_familiars(keymap, g); break;
        }
        ImGui::PopTextWrapPos();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace tw::manual
