/*
 * Decides in each HUD frame whether the overhead steward view may stay open, then closes it or
 * draws its rings, drag box and bar. draw_steward_view_for_app gathers the facts from the session,
 * asks for a verdict and returns early when the view has to end. Otherwise it draws, and only then
 * applies what the bar reported: actions to send, mode changes, the exit. The modes belong to the
 * application and are changed through the references in StewardHudApp, so a press shows on the bar
 * from the next frame.
 */
#include "client/hud/hud_steward_view.h"

#include "client/hud/hud_frame.h"
#include "client/input/gameplay_chords.h"
#include "client/input/keymap.h"
#include "client/rts/overhead_input.h"
#include "client/rts/rts_view.h"
#include "client/world/world_requests.h"
#include "client/render/render_math.h"
#include "client/session/session.h"
#include "client/hud/steward_bar.h"
#include "shared/protocol/combatant_fields.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

const ImVec4 kFeedEjected{1.0f, 0.34f, 0.28f, 1.0f};
constexpr ImU32 kRingColour = IM_COL32(84, 238, 152, 235);
constexpr ImU32 kStewardBoxFill = IM_COL32(84, 238, 152, 34);
constexpr ImU32 kBoxOutline = IM_COL32(84, 238, 152, 220);

// Reads the predicted state, so the answer need not wait for a snapshot. Without a valid
// prediction the player counts as away from the table.
bool at_war_table(const StewardHudApp& a) {
    return a.session.pred.valid && cf::phase_u8(a.session.pred.state) == input::kMoveStateWarTable;
}

// Leaves the view; the bar's Exit keeps the drag box as it was.
void leave_steward_view(const StewardHudApp& a, bool clear_marquee) {
    a.steward_view = false;
    if (clear_marquee) a.steward.marquee.active = false;
    // Both modes end with the view, so reopening it does not start with a building or a road still
    // in hand.
    a.steward.placement_kind = kStewardNoPlacement;
    a.steward.pave_mode = false;
    if (a.session.welcomed && !a.touch_preview[0]) a.set_mouse_lock(true);
}

void draw_rings_and_box(const StewardHudApp& a, const hud::HudFrame& f) {
    ImDrawList* fg = f.fg != nullptr ? f.fg : ImGui::GetForegroundDrawList();
    const Mat4& vp = a.view_proj;
    const std::vector<uint16_t>& sel = a.steward.selected_workers;
    for (const IslandWorkerNet& w : a.session.current.snapshot.personal_island.workers) {
        if (std::find(sel.begin(), sel.end(), w.id) == sel.end()) continue;
        const std::array<float, 4> c =
            transform_point(vp, Vec3{w.position.x, w.position.y + kStewardRingLift_m, w.position.z});
        // Drops points behind the camera or too close to it before the divisions below; the
        // negated test drops a NaN w as well.
        if (!(c[3] > kStewardMinClipW)) continue;
        // Clip space to screen, with y turned over: x/w = 0.5 lands at 0.75 of the width, y/w =
        // 0.5 at 0.25 of the height.
        const float x = (c[0] / c[3] * 0.5f + 0.5f) * f.width, y = (0.5f - c[1] / c[3] * 0.5f) * f.height;
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        fg->AddCircle(ImVec2(x, y), kStewardRingRadius_px, kRingColour, kStewardRingSegments, kStewardRingThickness_px);
    }
    const rts::MarqueeBox& m = a.steward.marquee;
    if (!m.active) return;
    const ImVec2 lo(std::min(m.x0, m.x1), std::min(m.y0, m.y1)), hi(std::max(m.x0, m.x1), std::max(m.y0, m.y1));
    fg->AddRectFilled(lo, hi, kStewardBoxFill);
    fg->AddRect(lo, hi, kBoxOutline, 0.0f, 0, kStewardBoxThickness_px);
}

}  // namespace

steward::BarView steward_bar_view(const StewardHudApp& a, bool fortress) {
    const PersonalIslandNet& isle = a.session.current.snapshot.personal_island;
    steward::BarView v;
    v.fortress = fortress;
    v.stage = isle.tech_stage;
    v.ring_mode = isle.dueling_ring_law;
    v.iron_vein = isle.starter_mine_iron;
    v.timber = isle.timber;
    v.stone = isle.cut_stone;
    v.iron = isle.iron;
    v.vault_gold = isle.vault_gold;
    v.supply_used = isle.worker_count;
    v.supply_cap = isle.worker_supply_cap;
    v.selected = a.steward.selected_workers.size();
    v.exit_glyph = a.keymap.bracketed_glyph(input::GameActionId::ToggleStewardView);
    v.place_kind = a.steward.placement_kind;
    v.road_mode = a.steward.pave_mode;
    v.at_war_table = at_war_table(a);
    return v;
}

bool steward_authorized(const StewardHudApp& a) {
    return a.session.current.held && may_command_island(island_command_facts(a));
}

void draw_steward_view_for_app(const StewardHudApp& a, const hud::HudFrame& f) {
    // While the tome is open the verdict is not asked for either, so the view cannot end behind
    // it.
    if (!a.steward_view || a.tome_open) return;
    const ClientSession& s = a.session;
    steward::StayFacts x;
    x.pocket_mode = a.pocket_mode;
    x.arena = static_cast<int>(f.arena);
    x.has_snapshot = s.current.held;
    x.authorized = steward_authorized(a);
    // The command view's siege: the flags' siege or raiders ashore.
    x.besieged = fortress_siege_active(s);
    x.at_war_table = at_war_table(a);
    const steward::Stay stay = steward::steward_view_verdict(x);
    if (stay != steward::Stay::Keep) {
        // Only an ejection is told in the feed; any other verdict but Keep closes the view
        // silently.
        if (stay == steward::Stay::Eject) a.push_feed(steward::kEjectLine, kFeedEjected);
        leave_steward_view(a, true);
        return;
    }
    draw_rings_and_box(a, f);
    steward::BarOutput out;
    steward::draw_steward_bar(steward_bar_view(a, x.arena == steward::kStewardArenaFortress), f.width, f.height, out);
    for (const PersonalIslandActionMsg& m : out.sends) send_personal_island_action(a.session, m);
    if (out.road_toggled) {
        a.steward.pave_mode = !a.steward.pave_mode;
        a.steward.pave_first_set = false;
        a.steward.placement_kind = kStewardNoPlacement;
    }
    // Handled after the road toggle: if both came in one frame, the chosen building would win and
    // road mode would end.
    if (out.palette_pressed) {
        a.steward.placement_kind = out.place_kind;
        a.steward.pave_mode = false;
    }
    if (out.exit) {
        leave_steward_view(a, false);
        a.set_mouse_lock(true);
    }
}

}  // namespace tw
