/*
 * Draws the tuner with ImGui widgets that write straight into the fields they are handed, and
 * collects what the server must be told in TunerRequests. The sandbox and cadence sections report
 * whether something the server needs was edited; if so, one apply-tuning message follows the
 * frame's button commands. draw_tuner sees only pointers and sizes, while draw_tuner_for_app binds
 * them to the app and its session, draws, and then sends the requests. Edits in the preview
 * section and of the footwork switch request nothing.
 */
#include "client/qa/qa_tuner.h"

#include "client/main/client_app.h"
#include "client/main/input_routing.h"
#include "client/world/world_requests.h"
#include "client/platform/imgui_compat.h"
#include "client/session/session.h"

#include <algorithm>

namespace tw::qa {

namespace {

constexpr float kTunerMargin_px = 40.0f, kTunerMinW_px = 340.0f, kTunerMaxW_px = 580.0f;
constexpr float kTunerHeightShare = 0.85f, kTunerMinH_px = 300.0f, kTunerMaxH_px = 620.0f;
constexpr float kPivotCentre = 0.5f, kBackgroundAlpha = 0.96f;
constexpr float kLineageComboW_px = 160.0f;
constexpr uint8_t kFirstHiddenArena = 3, kLastHiddenArena = 8, kLastListedArena = 2;
// The sliders' ranges.
constexpr float kCadenceMax_fps = 30.0f, kTurnCapMin = 90.0f, kTurnCapMax = 320.0f;
constexpr float kSpineMin = 0.3f, kSpineMax = 1.05f, kParryMin_s = 0.2f, kParryMax_s = 0.65f;

// The chosen index is cast to ArenaId, so the order here must follow that enum, and the last index
// must equal kLastListedArena.
constexpr const char* kArenaItems[] = {"Argonaut Temple Courtyard", "Torchlit Forest Void", "Graveyard Hub Isle"};
constexpr const char* kRulesetItems[] = {"Regulated Tourney Duel Law", "Open Relic Pit (Anything Goes)"};
constexpr const char* kLineageItems[] = {"Risen Skeleton", "Mortal Human"};

// Steps 2-8: arena, ruleset, bots, familiar, lineage. True when the tuning changed.
bool draw_sandbox_section(const TunerFields& f, TunerRequests& out) {
    ReraTuning& t = *f.tuning;
    bool changed = false;
    // Builds the message at the press, so it carries the tuning, profile and bots flag as they
    // stand at that moment.
    const auto send = [&](AdminCommand c) { out.admin.push_back(tuner_admin(c, t, *f.anatomy, *f.bots_aggressive)); };
    ImGui::SeparatorText("Arena Map, Ruleset & Sandbox Bots");
    const uint8_t arena = static_cast<uint8_t>(t.arena);
    if (tuner_arena_combo_shown(arena)) {
        // A local copy, because the entry may be capped: the arena itself is written only on a
        // pick, so merely showing the window does not change it.
        int entry = tuner_arena_entry(arena);
        if (ImGui::Combo("Arena Map", &entry, kArenaItems, IM_ARRAYSIZE(kArenaItems))) {
            t.arena = static_cast<ArenaId>(entry);
            *f.selected_arena = entry;
            changed = true;
        }
    }
    // The cap keeps the index inside the list: a ruleset byte of 5 shows entry 1, and the byte
    // stays 5 until the user picks.
    int ruleset = std::min<int>(t.ruleset, IM_ARRAYSIZE(kRulesetItems) - 1);
    if (ImGui::Combo("Ruleset", &ruleset, kRulesetItems, IM_ARRAYSIZE(kRulesetItems))) {
        t.ruleset = static_cast<uint8_t>(ruleset);
        changed = true;
    }
    if (ImGui::Button("+ Spawn Bot")) send(AdminCommand::SpawnBot);
    ImGui::SameLine();
    if (ImGui::Button("Clear Bots")) send(AdminCommand::ClearBots);
    ImGui::SameLine();
    if (ImGui::Button("Reset Arena")) send(AdminCommand::ResetArena);
    // The flag lies outside the tuning but travels in the same message, so a change of it also
    // calls for an apply.
    if (ImGui::Checkbox("Bots Aggressive", f.bots_aggressive)) changed = true;
    if (ImGui::Button("Grant Starter Familiar")) send(AdminCommand::GrantStarterPet);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kLineageComboW_px);
    // With a local combatant the combo shows that combatant's lineage, so a pick becomes visible
    // here only once the combatant itself has changed.
    int lineage = tuner_lineage_entry(f.has_local_combatant, f.local_lineage, *f.player_lineage);
    if (ImGui::Combo("Lineage Race", &lineage, kLineageItems, IM_ARRAYSIZE(kLineageItems))) {
        *f.player_lineage = lineage;
        out.lineage = true;
        out.lineage_value = static_cast<uint8_t>(lineage);
    }
    return changed;
}

// Step 9: the footwork switch and the tuning sliders. True when the tuning changed.
bool draw_cadence_section(const TunerFields& f) {
    ReraTuning& t = *f.tuning;
    bool changed = false;
    ImGui::SeparatorText("Articulated Bone Cadence & Directional Melee");
    if (ImGui::Checkbox("Biomechanical & CMU Mocap Footwork [F5]", f.biomech_footwork))
        *f.footwork_banner_time = kTunerFootworkBanner_s;
    // The |= always evaluates its right side. With a short-circuiting || the sliders after a
    // changed one would not be drawn in that frame.
    changed |= ImGui::SliderFloat("Articulated Cadence FPS", &t.cadence_fps, 0.0f, kCadenceMax_fps,
                                  tuner_cadence_format(t.cadence_fps));
    changed |= ImGui::SliderFloat("Release Turn-Cap", &t.turn_cap_deg_s, kTurnCapMin, kTurnCapMax, "%.0f deg/s");
    changed |= ImGui::SliderFloat("Spine Pitch (Matrix/ROH)", &t.spine_pitch, kSpineMin, kSpineMax, "%.2f");
    changed |= ImGui::SliderFloat("Parry Window", &t.parry_window_s, kParryMin_s, kParryMax_s, "%.2f s");
    changed |= ImGui::Checkbox("Enable CFTP", &t.cftp_enabled);
    return changed;
}

void draw_preview_section(StudioPreviewLevels& p) {
    ImGui::SeparatorText("Fire & Regrowth Studio Preview");
    ImGui::Checkbox("Studio Burn & Growth Preview Override", &p.studio_preview_override);
    ImGui::SliderFloat("Burn Preview", &p.burn_preview, kStudioLevelMin, kStudioLevelMax, "%.2f");
    ImGui::SliderFloat("Growth Preview", &p.growth_preview, kStudioLevelMin, kStudioLevelMax, "%.2f");
}

}  // namespace

// Bytes above 8 show the combo again; tuner_arena_entry then caps them, so 9 appears as entry 2.
bool tuner_arena_combo_shown(uint8_t arena) { return arena < kFirstHiddenArena || arena > kLastHiddenArena; }

int tuner_arena_entry(uint8_t arena) { return std::min<int>(arena, kLastListedArena); }

// The combatant's byte wins even over a different choice. Without one, a chosen lineage of -1
// gives 0 and 3 gives 1.
int tuner_lineage_entry(bool has_local_combatant, uint8_t local_lineage, int32_t player_lineage) {
    if (has_local_combatant) return local_lineage;
    return player_lineage >= 1 ? 1 : 0;
}

// The text goes to ImGui as the slider's format. "Smooth (Off)" has no number placeholder, so it
// replaces the value on the slider.
const char* tuner_cadence_format(float cadence_fps) {
    return cadence_fps < kCadenceSmoothBelow_fps ? "Smooth (Off)" : "%.0f fps";
}

AdminTuningMsg tuner_admin(AdminCommand command, const ReraTuning& tuning, const AnatomyProfile& anatomy,
                           bool bots_aggressive) {
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(command);
    m.tuning = tuning;
    m.anatomy = anatomy;
    m.bots_aggressive = bots_aggressive;
    m.param = command == AdminCommand::GrantStarterPet ? 0 : 1;
    return m;
}

void draw_tuner(const TunerFields& f, float display_w, float display_h, bool& open, TunerRequests& out) {
    if (!open) return;
    // The lower limit is applied before the upper one. A display 1280 wide gives 1240, capped to
    // 580; one 360 wide gives 320, raised to 340, which is more than the margin would leave.
    const float w = std::min(std::max(display_w - kTunerMargin_px, kTunerMinW_px), kTunerMaxW_px);
    const float h = std::min(std::max(kTunerHeightShare * display_h, kTunerMinH_px), kTunerMaxH_px);
    // Position, size and alpha apply to the next window, so they must come before Begin. Setting
    // them every frame with a centre pivot keeps the window centred when the display changes size.
    ImGui::SetNextWindowPos(ImVec2(display_w * kPivotCentre, display_h * kPivotCentre), ImGuiCond_Always,
                            ImVec2(kPivotCentre, kPivotCentre));
    ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(kBackgroundAlpha);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    // Begin clears open when the close box is pressed. End below must run whatever Begin returns,
    // so it stays outside the block.
    if (ImGui::Begin(kTunerTitle, &open, flags)) {
        bool changed = draw_sandbox_section(f, out);
        changed |= draw_cadence_section(f);
        draw_preview_section(*f.preview);
        // Comes after both sections, so the message holds the final values of the frame, and
        // several edits in one frame still make one message.
        if (changed) out.admin.push_back(tuner_admin(AdminCommand::ApplyTuning, *f.tuning, *f.anatomy, *f.bots_aggressive));
    }
    ImGui::End();
}

void draw_tuner_for_app(ClientApp& a, float display_w, float display_h) {
    if (!a.tuner_open || a.tome_open) return;
    ClientSession& s = a.session;
    // The drawing code follows these pointers without testing them, so each one has to be set here
    // before draw_tuner runs.
    TunerFields f;
    f.tuning = &s.tuning;
    f.anatomy = &s.anatomy;
    f.bots_aggressive = &a.bots_aggressive;
    f.selected_arena = &a.preferred_arena;
    f.player_lineage = &a.race;
    // The predicted state counts only once the session is welcomed and the prediction is valid;
    // until then the lineage copied below is ignored.
    f.has_local_combatant = s.welcomed && s.pred.valid;
    f.local_lineage = s.pred.state.skull_variant;
    f.biomech_footwork = &a.biomech_footwork;
    f.footwork_banner_time = &a.footwork_banner_time;
    f.preview = &a.studio_levels;
    TunerRequests out;
    draw_tuner(f, display_w, display_h, a.tuner_open, out);
    // Its close box gives the game its input back as the tuner's key does.
    if (!a.tuner_open) {
        // Reached only in the frame in which the close box was pressed, since a tuner already
        // closed returns at the top.
        release_all_input(a);
        relock_after_modal(a);
    }
    // Runs even when the window has just closed, so edits and presses of that last frame still go
    // out, in the order they were collected.
    for (const AdminTuningMsg& m : out.admin) send_message(s, serialize_admin(m), true);
    if (out.lineage) {
        EquipActionMsg m;
        m.action = kLineageEquipAction;
        m.choice = out.lineage_value;
        send_equip_action(s, m);
    }
}

}  // namespace tw::qa
