/*
 * Draws the SOCIAL tab in immediate mode, the crew row first and the roster table below it, and
 * turns clicks into two kinds of result. What needs the server or the shell is written into the
 * request struct, which the caller carries out after drawing. Mutes, ignores, the role choice, the
 * crew code and the report target are changed at once through the state's pointers, which must all
 * be set. The small functions below the drawing code supply weapon, name, position and messages,
 * and hold no state.
 */
#include "client/windows/social_tab.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/hud/name_tags.h"
#include "client/platform/imgui_compat.h"
#include "client/windows/player_popup.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw::social {

namespace {

constexpr std::array<uint8_t, 5> kClassDefaultWeapon = {0, 1, 2, 6, 5};
constexpr uint8_t kOtherClassWeapon = 1;
// Comparing squares spares a root: 4.0 m gives 16.
constexpr float kTradeRangeSq_m2 = kTradeRange_m * kTradeRange_m;

const ImVec4 kCrewCodeColour(0.33f, 0.92f, 0.63f, 1.0f);
constexpr float kCodeInputWidth_px = 140.0f;
constexpr float kRoleComboWidth_px = 148.0f;
constexpr float kRoleGap_px = 20.0f;
constexpr float kRowButtonHeight_px = 38.0f;
constexpr float kActionHeight_px = 44.0f;
// Must equal the number of columns set up and the cells filled per row in draw_roster.
constexpr int kRosterColumns = 6;

bool muted(const std::vector<uint64_t>& ids, uint64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// 1-8: the crew and companion row.
void draw_crew_row(const SocialTabView& v, SocialTabState& st, SocialTabRequests& out) {
    ImGui::SeparatorText("Crew Party & Retinue");
    ImGui::SetNextItemWidth(kCodeInputWidth_px);
    ImGui::InputTextWithHint("##social_crew_code", "6-char code", st.code_input, kCrewCodeInputBytes);
    ImGui::SameLine();
    // The button stands before the welcome test so that it is drawn in either case; until the
    // welcome a click does nothing. The other buttons tested this way follow the same order.
    if (ImGui::Button("Join Crew", ImVec2(118.0f, kRowButtonHeight_px)) && v.welcomed) {
        out.crew_action = true;
        out.crew_kind = CrewActionKind::JoinByCode;
        // The length is bounded by the buffer, so the read cannot run past its 16 bytes.
        out.crew_code.assign(st.code_input, strnlen(st.code_input, kCrewCodeInputBytes));
    }
    ImGui::SameLine();
    if (ImGui::Button("Create Invite", ImVec2(132.0f, kRowButtonHeight_px)) && v.welcomed) {
        out.crew_action = true;
        out.crew_kind = CrewActionKind::CreateInvite;
    }
    if (!st.crew_code->empty()) {
        ImGui::SameLine();
        // Leaving is sent even before the welcome, and forgets the codes at once.
        const bool leave = ImGui::Button("Leave Crew", ImVec2(112.0f, kRowButtonHeight_px));
        ImGui::SameLine();
        ImGui::TextColored(kCrewCodeColour, "Code: %s", st.crew_code->c_str());
        // The click is acted on only after the code has been drawn, because clearing it earlier
        // would show an empty code for this frame.
        if (leave) {
            out.crew_action = true;
            out.crew_kind = CrewActionKind::Leave;
            st.crew_code->clear();
            st.code_input[0] = '\0';
        }
    }
    ImGui::SameLine(0.0f, kRoleGap_px);
    ImGui::SetNextItemWidth(kRoleComboWidth_px);
    *st.merc_role = std::clamp(*st.merc_role, 0, static_cast<int>(kMercRoles.size()) - 1);
    // The combo writes the picked index straight into the application's value; the clamp before it
    // keeps the index inside kMercRoles.
    ImGui::Combo("##merc_role", st.merc_role, kMercRoles.data(), static_cast<int>(kMercRoles.size()));
    ImGui::SameLine();
    if (ImGui::Button("Hire Companion", ImVec2(142.0f, kRowButtonHeight_px)) && v.welcomed) {
        out.hire = true;
        out.hire_msg = hire_message(*st.merc_role);
    }
    ImGui::SameLine();
    if (ImGui::Button("Dismiss", ImVec2(92.0f, kRowButtonHeight_px)) && v.welcomed) {
        // A dismissal travels by the same flag as a hire; the message's request field tells them
        // apart.
        out.hire = true;
        out.hire_msg = dismiss_all_message();
    }
    ImGui::SameLine();
    // Built anew each frame so that the label follows the key binding. Without a keymap it is just
    // the words.
    const std::string quest_label =
        (v.keymap != nullptr ? v.keymap->bracketed_glyph(input::GameActionId::OpenQuestLog) : std::string()) +
        " Quest Log";
    if (ImGui::Button(quest_label.c_str(), ImVec2(132.0f, kRowButtonHeight_px)) && v.welcomed)
        out.open_quest_log = true;
}

// The actions of a human row other than the player's own.
void draw_row_actions(const SocialTabView& v, SocialTabState& st, const CombatantState& c, const std::string& name,
                      SocialTabRequests& out) {
    // Both points are world positions here; raw deck coordinates would measure a false distance
    // between a ship and the quay.
    const bool in_range = within_trade_range(v.own_position, roster_world_position(c, v.ships));
    ImGui::BeginDisabled(!in_range || v.trade_active);
    if (ImGui::Button("Trade", ImVec2(62.0f, kActionHeight_px))) {
        out.trade_invite = true;
        out.trade_partner = c.player_id;
        out.close_tome = true;
    }
    ImGui::EndDisabled();
    // A disabled item reports no hover without this flag. The test refers to the last item drawn,
    // so it must stay ahead of the next button. An open trade also disables the button but shows
    // no tooltip.
    if (!in_range && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("Move within 4.0 m of %s to trade.", name.c_str());
    ImGui::SameLine();
    if (ImGui::Button("Whisper", ImVec2(68.0f, kActionHeight_px))) {
        out.whisper = true;
        out.whisper_text = whisper_prefill(name);
        out.close_tome = true;
    }
    ImGui::SameLine();
    // Voice mutes go by player id, while the ignore list below goes by name. The state is read
    // before the button, so the label turns over on the next frame.
    std::vector<uint64_t>& ids = *st.muted_voice_player_ids;
    const bool is_muted = muted(ids, c.player_id);
    if (ImGui::Button(is_muted ? "Unmute" : "Mute", ImVec2(64.0f, kActionHeight_px))) {
        // An id is added only when absent, and the removal takes out every copy of it.
        if (is_muted) ids.erase(std::remove(ids.begin(), ids.end(), c.player_id), ids.end());
        else ids.push_back(c.player_id);
    }
    ImGui::SameLine();
    const bool is_ignored = st.ignored_names->count(name) != 0;
    if (ImGui::Button(is_ignored ? "Unignore" : "Ignore", ImVec2(72.0f, kActionHeight_px))) {
        if (is_ignored) st.ignored_names->erase(name);
        else st.ignored_names->insert(name);
    }
    ImGui::SameLine();
    // Reporting raises no request: target and dialog flag are written directly, and the report
    // dialog reads them when it is drawn.
    if (ImGui::Button("Report", ImVec2(64.0f, kActionHeight_px))) {
        *st.context_target_player_id = c.player_id;
        *st.context_target_name = name;
        *st.report_dialog_open = true;
    }
}

// The table of the snapshot's warriors.
void draw_roster(const SocialTabView& v, SocialTabState& st, SocialTabRequests& out) {
    ImGui::SeparatorText("Region Warriors");
    // Null means no snapshot; an empty list still draws the table with its header.
    if (v.combatants == nullptr) {
        ImGui::TextDisabled("No active region snapshot.");
        return;
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                  ImGuiTableFlags_SizingStretchProp;
    // EndTable may be called only when BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("##tome_roster_tbl", kRosterColumns, flags)) return;
    ImGui::TableSetupColumn("Warrior", ImGuiTableColumnFlags_WidthStretch, 1.3f);
    ImGui::TableSetupColumn("Weapon / Build", ImGuiTableColumnFlags_WidthStretch, 1.1f);
    ImGui::TableSetupColumn("K", ImGuiTableColumnFlags_WidthFixed, 36.0f);
    ImGui::TableSetupColumn("D", ImGuiTableColumnFlags_WidthFixed, 36.0f);
    ImGui::TableSetupColumn("Ping", ImGuiTableColumnFlags_WidthFixed, 58.0f);
    // The five buttons take 62 + 68 + 64 + 72 + 64 = 330 px, which leaves 30 px for the four gaps.
    ImGui::TableSetupColumn("Actions", ImGuiTableColumnFlags_WidthFixed, 360.0f);
    ImGui::TableHeadersRow();
    for (size_t i = 0; i < v.combatants->size(); ++i) {
        const CombatantState& c = (*v.combatants)[i];
        // Each row repeats the same button labels, so the row index keeps their ids apart. Every
        // path through the loop must reach PopID.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow(ImGuiTableRowFlags_None, kRosterRowHeight_px);
        const std::string label = roster_name(c);
        const bool bot = hud::is_bot(c);
        ImGui::TableNextColumn();
        // Names are printed as plain text, so a percent sign in one is not read as a format.
        ImGui::TextUnformatted(label.c_str());
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", weapon_row(roster_weapon(c)).name);
        ImGui::TableNextColumn();
        ImGui::Text("%u", static_cast<unsigned>(cf::kills(c)));
        ImGui::TableNextColumn();
        ImGui::Text("%u", static_cast<unsigned>(cf::deaths(c)));
        ImGui::TableNextColumn();
        if (bot) ImGui::TextDisabled("BOT");
        else ImGui::Text("%u ms", static_cast<unsigned>(cf::ping_ms(c)));
        ImGui::TableNextColumn();
        // Actions need a human with a nonzero player id that is not the player's own. They get the
        // name without its tag, since whisper and ignore work on the bare name.
        if (!bot && c.player_id != 0 && c.player_id != v.player_id)
            draw_row_actions(v, st, c, combatant_display_name(c), out);
        else if (c.entity_id == v.entity_id)
            ImGui::TextDisabled("(You)");
        ImGui::PopID();
    }
    ImGui::EndTable();
}

}  // namespace

uint8_t roster_weapon(const CombatantState& c) {
    if (cf::custom_loadout(c) != 0) return c.main_weapon;
    // Loadout 3 gives weapon 6; loadout 7 lies beyond the five entries and gives weapon 1.
    return c.loadout < kClassDefaultWeapon.size() ? kClassDefaultWeapon[c.loadout] : kOtherClassWeapon;
}

std::string roster_name(const CombatantState& c) {
    const std::string name = combatant_display_name(c);
    // A tag may fill its whole array without a closing zero, so its length is bounded by the
    // array. Tag "ABC" and name "Mira" give "<ABC> Mira".
    const size_t tag_len = strnlen(c.guild_tag, sizeof c.guild_tag);
    if (tag_len == 0) return name;
    return "<" + std::string(c.guild_tag, tag_len) + "> " + name;
}

bool within_trade_range(const Vec3& a, const Vec3& b) {
    // Written so that a place that is not a number reads as out of range.
    const Vec3 d = a - b;
    // The limit itself is in range. Offsets 2, 2, 2 give 12 and pass; 3, 3, 0 give 18 and fail.
    // Height counts like the other axes.
    return d.x * d.x + d.y * d.y + d.z * d.z <= kTradeRangeSq_m2;
}

Vec3 roster_world_position(const CombatantState& c, const std::vector<ShipState>* ships) {
    // When no ship is found for the parent id, the position is returned unchanged as a world
    // position.
    const ShipState* ship = find_ship(ships, c.parent_ship_id);
    return ship != nullptr ? ship_world_transform(*ship).transform_point(c.pos) : c.pos;
}

HireMercenaryMsg hire_message(int role) {
    HireMercenaryMsg m;
    m.merc_class = MercenaryClass::Companion;
    // Roles are held within 0..4: -1 becomes 0 and 9 becomes 4.
    m.loadout = static_cast<LoadoutId>(std::clamp(role, 0, static_cast<int>(kMercRoles.size()) - 1));
    m.request = kMercRequestHire;
    return m;
}

HireMercenaryMsg dismiss_all_message() {
    HireMercenaryMsg m;
    m.merc_class = MercenaryClass::Companion;
    // Loadout 0 is also a valid role, so only the request value marks this as a dismissal.
    m.loadout = 0;
    m.request = kMercRequestDismissAll;
    return m;
}

// The caller passes fresh requests each frame; flags are only set here, so a reused struct would
// repeat old clicks.
void draw_social_tab(const SocialTabView& v, SocialTabState& st, SocialTabRequests& out) {
    draw_crew_row(v, st, out);
    draw_roster(v, st, out);
}

}  // namespace tw::social
