// The steward and pocket crypt views' window input (see overhead_input.h).
#include "client/rts/overhead_input.h"

#include "client/session/session.h"
#include "shared/collision/procgen_layout.h"
#include "client/world/world_requests.h"
#include "client/platform/imgui_compat.h"
#include "client/input/held_input.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Height is left out, so a point up on a ledge is as far away as the ground below it.
float ov_flat_dist_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// A world point's window position in points; false behind the eye.
bool ov_project(const Mat4& vp, const Vec3& p, float view_w, float view_h, float min_w, float& x, float& y) {
    const std::array<float, 4> c = transform_point(vp, p);
    // Written so that a NaN or infinite w is refused along with w at or below min_w. Dividing by a
    // w near zero or negative would throw the point far off screen or mirror it. On this early
    // return x and y are untouched.
    if (!std::isfinite(c[3]) || c[3] <= min_w) return false;
    // Clip x from -1 to 1 becomes 0 to view_w, and y is flipped because window y grows downward.
    // With c = (1, 1, _, 2) in an 800 by 600 view the point lands at (600, 150).
    x = (0.5f + 0.5f * c[0] / c[3]) * view_w;
    y = (0.5f - 0.5f * c[1] / c[3]) * view_h;
    return std::isfinite(x) && std::isfinite(y);
}

// An id that is not in the island's list counts as not busy, the same as a stood down worker.
bool ov_worker_listed_busy(const PersonalIslandNet& island, uint16_t id) {
    return std::any_of(island.workers.begin(), island.workers.end(), [id](const IslandWorkerNet& w) {
        return w.id == id && w.state != kWorkerStateStoodDown;
    });
}

// The floor of 1 also keeps the divisions by this scale away from zero.
float ov_view_scale() { return std::max(app::dpi_scale(), 1.0f); }
float ov_view_w_points() { return app::widthf() / ov_view_scale(); }
float ov_view_h_points() { return app::heightf() / ov_view_scale(); }

// A null result is a normal case: the ground pick then keeps the focus height.
const ProcgenLayout* ov_current_layout(const StewardViewApp& a) {
    return a.session.level.layout_present ? &a.session.level.layout : nullptr;
}

// The pointer reaches into the session's current snapshot, so use it within the event and don't
// store it. Null means that no snapshot is held or that it carries no island.
const PersonalIslandNet* ov_snapshot_island(const StewardViewApp& a) {
    const ClientSession& s = a.session;
    if (!s.current.held || s.current.snapshot.has_personal_island == 0) return nullptr;
    return &s.current.snapshot.personal_island;
}

Vec3 ov_ground_under_pointer(const StewardViewApp& a, float x, float y) {
    // Points both ways: the pick only uses the pointer's share of the window.
    return steward_view_ground_point(x, y, static_cast<int>(ov_view_w_points()), static_cast<int>(ov_view_h_points()),
                                     a.steward_focus, a.steward_zoom, ov_current_layout(a));
}

// The const app record holds references, so this still changes the caller's flag. set_mouse_lock
// has to be filled in by then, since calling an empty std::function throws.
void ov_leave_steward_view(const StewardViewApp& a) {
    a.steward_view = false;
    a.set_mouse_lock(true);
}

// Keys: Escape cancels a placement or a road, else leaves; a key-map key
// is held for the view's pan, and the view's own toggle key leaves it.
void sv_key_down(const StewardViewApp& a, const app::Event& e) {
    StewardViewInput& v = a.steward;
    if (e.key_code == app::kKeyEscape) {
        // With something pending, the first Escape drops it and stays in the view; a second one
        // leaves.
        if (v.placement_kind != kStewardNoPlacement || v.pave_mode) {
            v.cancel_placement();
        } else {
            ov_leave_steward_view(a);
        }
        return;
    }
    const uint16_t code = input::keycode_from_app(e.key_code);
    if (code == 0) return;
    const input::InputChord c = input::key_chord(code);
    // The chord is marked held before the repeat and toggle tests, so those early exits don't lose
    // it.
    a.held_input.set_chord(c, true);
    // Repeats stop here, so holding the toggle key down after it opened the view does not close
    // the view again.
    if (e.key_repeat) return;
    const auto& toggle = a.keymap.of(input::GameActionId::ToggleStewardView);
    if (input::same_chord(toggle.primary, c) || input::same_chord(toggle.secondary, c)) ov_leave_steward_view(a);
}

void sv_right_down(const StewardViewApp& a, bool shift) {
    StewardViewInput& v = a.steward;
    // A right click that cancels something is used up by that and sends no order.
    if (v.placement_kind != kStewardNoPlacement || v.pave_mode) {
        v.cancel_placement();
        return;
    }
    const PersonalIslandNet* island = ov_snapshot_island(a);
    if (island == nullptr) return;
    const Vec3 point = ov_ground_under_pointer(a, v.mouse_x, v.mouse_y);
    send_personal_island_action(a.session,
                                steward_order_at(*island, a.session.current.snapshot.traps, point, v.selected_workers,
                                                 shift));
}

// One press has three possible meanings, tried in order: placing a building, marking a road end,
// starting a marquee. The first two return early, so no marquee is active when their button is
// released.
void sv_left_down(const StewardViewApp& a, bool shift) {
    StewardViewInput& v = a.steward;
    if (v.placement_kind != kStewardNoPlacement) {
        PersonalIslandActionMsg m;
        m.action = static_cast<uint8_t>(PersonalIslandAction::PlaceBuilding);
        m.building_kind = static_cast<uint8_t>(v.placement_kind);
        m.pos = ov_ground_under_pointer(a, v.mouse_x, v.mouse_y);
        m.yaw = v.placement_yaw;
        send_personal_island_action(a.session, m);
        // Shift keeps the building kind armed, so several can be placed in a row. The yaw is kept
        // either way and applies to the next placement.
        if (!shift) v.placement_kind = kStewardNoPlacement;
        return;
    }
    if (v.pave_mode) {
        const Vec3 point = ov_ground_under_pointer(a, v.mouse_x, v.mouse_y);
        // The first click only stores the road's start; the second sends both ends. pave_mode
        // stays on afterwards, so a third click starts another road.
        if (!v.pave_first_set) {
            v.pave_first_set = true;
            v.pave_first = point;
            return;
        }
        PersonalIslandActionMsg m;
        m.action = static_cast<uint8_t>(PersonalIslandAction::PaveRoad);
        m.pos = v.pave_first;
        m.end_pos = point;
        send_personal_island_action(a.session, m);
        v.pave_first_set = false;
        return;
    }
    // Both corners start at the pointer, so a press and release without movement has zero size and
    // is treated as a click.
    v.marquee = {true, v.mouse_x, v.mouse_y, v.mouse_x, v.mouse_y};
}

void sv_left_up(const StewardViewApp& a) {
    StewardViewInput& v = a.steward;
    // Releases after a placement or road click end here and leave the selection as it was.
    if (!v.marquee.active) return;
    const PersonalIslandNet* island = ov_snapshot_island(a);
    if (island == nullptr) return;
    // The far corner is taken from the release itself, so the box is right even if no move event
    // came just before it.
    v.marquee.x1 = v.mouse_x;
    v.marquee.y1 = v.mouse_y;
    v.marquee.active = false;
    // The result replaces the old selection, so a marquee that catches nobody clears it.
    v.selected_workers =
        steward_marquee_select(*island, v.marquee, a.view_proj, ov_view_w_points(), ov_view_h_points());
}

void sv_scroll(const StewardViewApp& a, float scroll, bool shift) {
    StewardViewInput& v = a.steward;
    // The negated test drops a NaN scroll as well as a tiny one.
    if (!(std::fabs(scroll) > kStewardScrollMin)) return;
    // Turning goes one fixed step per event, whatever the scroll's size; only its sign counts.
    // Without Shift the wheel zooms even during a placement.
    if (shift && v.placement_kind != kStewardNoPlacement) {
        v.placement_yaw = wrap_angle(v.placement_yaw + (scroll > 0.0f ? kStewardPlacementYawStep_rad
                                                                       : -kStewardPlacementYawStep_rad));
        return;
    }
    // Positive scroll lowers the zoom value: one unit at zoom 26 gives 23.6.
    a.steward_zoom = std::clamp(a.steward_zoom - kStewardZoomPerScroll * scroll, kStewardZoomMin, kStewardZoomMax);
}

// The context is tested first because ImGui::GetIO needs one to exist.
bool ov_imgui_wants_mouse() { return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureMouse; }

}  // namespace

// This is a linear estimate around the focus, not a ray cast. The window's centre gives the focus
// itself. In a 1000 by 500 window at zoom 26, the right edge is 26 * 2 * 0.62 = 32.24 m along +x
// and the top edge 0.72 * 26 = 18.72 m along -z.
Vec3 steward_view_ground_point(float px, float py, int width_px, int height_px, const Vec3& focus, float zoom,
                               const ProcgenLayout* layout) {
    const float w = static_cast<float>(std::max(width_px, 1)), h = static_cast<float>(std::max(height_px, 1));
    // Non-finite zoom is replaced before the clamp, because std::clamp would let a NaN through.
    const float z = std::clamp(std::isfinite(zoom) ? zoom : kStewardZoomDefault, kStewardZoomMin, kStewardZoomMax);
    const float fx = std::isfinite(px) ? px : 0.0f, fy = std::isfinite(py) ? py : 0.0f;
    Vec3 p{focus.x + (2.0f * fx / w - 1.0f) * z * (w / h) * kStewardPickAcross, focus.y,
           focus.z - kStewardPickDepth * z * (1.0f - 2.0f * fy / h)};
    // The floor query is given a height 2 m above the focus, at the x and z already picked.
    if (layout != nullptr) p.y = layout->support_floor_y(p.x, focus.y + kStewardFloorProbe_m, p.z, nullptr);
    return p;
}

// Targets are tried in a fixed order and the first match returns. Within a list the earliest entry
// in reach wins, not the nearest one.
PersonalIslandActionMsg steward_order_at(const PersonalIslandNet& island, const std::vector<TrapNet>& traps,
                                         const Vec3& point, const std::vector<uint16_t>& selected, bool shift) {
    PersonalIslandActionMsg m;
    m.action = static_cast<uint8_t>(PersonalIslandAction::OrderUnits);
    m.pos = point;
    // Selected workers beyond the message's limit are dropped from the end.
    const size_t sent = std::min(selected.size(), kIslandActionUnitsMax);
    m.unit_ids.assign(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(sent));
    // The message is returned by value, so the unit ids must be filled in before this is called.
    // It also moves the order from the clicked point to the target's own position.
    const auto aim = [&m](StewardOrderTarget t, uint16_t index, const Vec3& at) {
        m.order_kind = static_cast<uint8_t>(t);
        m.index = index;
        m.pos = at;
        return m;
    };
    const float foundation_sq = kStewardFoundationReach_m * kStewardFoundationReach_m;
    for (const IslandBuildingNet& b : island.buildings) {
        // Reach is measured in all three axes: 3 m across and 3 m down gives 18, over the limit of
        // 17.64.
        if (b.construction_stage == kIslandStageStaked && length_sq(b.position - point) <= foundation_sq)
            return aim(StewardOrderTarget::Foundation, b.id, b.position);
    }
    const float trap_sq = kStewardTrapReach_m * kStewardTrapReach_m;
    for (const TrapNet& t : traps) {
        // Traps of other kinds in reach don't end the search; a rack or snare later in the list
        // can still match.
        if (length_sq(t.pos - point) > trap_sq) continue;
        if (t.kind == kStewardTrapKindRack) return aim(StewardOrderTarget::RackTrap, t.id, t.pos);
        if (t.kind == kStewardTrapKindSnare) return aim(StewardOrderTarget::SnareTrap, t.id, t.pos);
    }
    const bool none_busy = std::none_of(selected.begin(), selected.end(),
                                        [&island](uint16_t id) { return ov_worker_listed_busy(island, id); });
    // An empty selection must be excluded here, since none_of is true for it. One busy worker
    // among those selected is enough to turn the click into a ground order.
    if (!selected.empty() && (island.workers.empty() || none_busy))
        return aim(StewardOrderTarget::SelectionStoodDown, 0, point);
    // Squares are compared: (5, 5) gives 50 against 42.25 and is far, while (4, 5) gives 41 and is
    // not.
    const bool far = ov_flat_dist_sq(point, Vec3{}) > kStewardFarOrderReach_m * kStewardFarOrderReach_m;
    return aim(!shift && far ? StewardOrderTarget::FarGround : StewardOrderTarget::Ground, 0, point);
}

std::vector<uint16_t> steward_marquee_select(const PersonalIslandNet& island, const rts::MarqueeBox& box,
                                             const Mat4& view_proj, float view_w, float view_h) {
    std::vector<uint16_t> out;
    // Both axes must be small, so a thin drag of 40 by 2 points is still a box.
    const bool click = std::fabs(box.x1 - box.x0) < kStewardMarqueeClickPx &&
                       std::fabs(box.y1 - box.y0) < kStewardMarqueeClickPx;
    // Sorting the corners lets a drag run in any direction.
    const float lo_x = std::min(box.x0, box.x1), hi_x = std::max(box.x0, box.x1);
    const float lo_y = std::min(box.y0, box.y1), hi_y = std::max(box.y0, box.y1);
    for (const IslandWorkerNet& w : island.workers) {
        if (w.state == kWorkerStateStoodDown || w.state == kWorkerStateFirstOrder) continue;
        float x = 0.0f, y = 0.0f;
        if (!ov_project(view_proj, w.position + Vec3{0.0f, kStewardWorkerLift_m, 0.0f}, view_w, view_h,
                        kStewardMinClipW, x, y))
            continue;
        if (click) {
            const float dx = x - box.x1, dy = y - box.y1;
            // A worker 20 points off in both axes gives 800 against 784 and is missed.
            if (dx * dx + dy * dy <= kStewardWorkerPickPx * kStewardWorkerPickPx) return {w.id};
            continue;
        }
        if (x >= lo_x && x <= hi_x && y >= lo_y && y <= hi_y) out.push_back(w.id);
    }
    return out;
}

void steward_view_event(const StewardViewApp& a, const app::Event& e) {
    StewardViewInput& v = a.steward;
    const bool shift = (e.modifiers & app::kModShift) != 0;
    if (e.type == app::EventType::MouseDown || e.type == app::EventType::MouseUp ||
        e.type == app::EventType::MouseMove) {
        // Refreshed before the switch because the button handlers and the marquee read the stored
        // pointer, not the event.
        v.mouse_x = a.mouse_x_pt;
        v.mouse_y = a.mouse_y_pt;
    }
    switch (e.type) {
        case app::EventType::KeyDown: sv_key_down(a, e); break;
        case app::EventType::MouseDown:
            if (e.mouse_button == app::kMouseRight) sv_right_down(a, shift);
            else if (e.mouse_button == app::kMouseLeft) sv_left_down(a, shift);
            break;
        case app::EventType::MouseUp:
            if (e.mouse_button == app::kMouseLeft) sv_left_up(a);
            break;
        case app::EventType::MouseScroll: sv_scroll(a, e.scroll_y, shift); break;
        case app::EventType::MouseMove:
            if (v.marquee.active) {
                v.marquee.x1 = v.mouse_x;
                v.marquee.y1 = v.mouse_y;
            }
            break;
        default: break;
    }
}

// ---- Pocket crypt view ----

float pocket_view_yaw_after_drag(float yaw, float dx_points) {
    // A bad delta leaves the yaw alone. Dragging 100 points right from 0 gives -0.4, and 200
    // points would give -0.8 but stops at -0.65.
    if (!std::isfinite(dx_points)) return yaw;
    return std::clamp(yaw - kPocketYawPerPoint * dx_points, -kPocketYawLimit_rad, kPocketYawLimit_rad);
}

// There is no distance limit, so a tap on bare wall still picks the nearest toy that projects. On
// a tie the earlier toy stays.
uint64_t pocket_toy_under_pointer(const std::vector<PlacedPocketToy>& toys, const Mat4& view_proj, float view_w,
                                  float view_h, float x, float y) {
    uint64_t best = kPocketFallbackToyId;
    float best_sq = 0.0f;
    bool found = false;
    for (const PlacedPocketToy& t : toys) {
        // The hanging toy's offset is negative, so the tested point lies below its stored
        // position.
        const float lift = t.kind == PocketToyKind::HangingSkullPendulum ? kPocketHangingToyDrop_m : kPocketToyLift_m;
        float sx = 0.0f, sy = 0.0f;
        if (!ov_project(view_proj, t.pos + Vec3{0.0f, lift, 0.0f}, view_w, view_h, kStewardMinClipW, sx, sy)) continue;
        const float d = (sx - x) * (sx - x) + (sy - y) * (sy - y);
        // The found flag is needed because best_sq starts at 0, which no distance could beat.
        if (!found || d < best_sq) {
            best = t.toy_id;
            best_sq = d;
            found = true;
        }
    }
    return best;
}

void pocket_view_event(const PocketViewApp& a, const app::Event& e) {
    if (ov_imgui_wants_mouse()) return;
    const uint8_t right = static_cast<uint8_t>(1u << app::kMouseRight);
    if (e.type == app::EventType::MouseMove && (a.mouse_buttons_down & right) != 0) {
        // The event's delta is divided by the window scale to get points, so a drag turns the view
        // equally at different pixel densities.
        a.pocket_view_yaw = pocket_view_yaw_after_drag(a.pocket_view_yaw, e.mouse_dx / ov_view_scale());
        return;
    }
    if (e.type == app::EventType::MouseDown && e.mouse_button == app::kMouseLeft) {
        const uint64_t id = pocket_toy_under_pointer(a.pocket_toys, a.view_proj, ov_view_w_points(),
                                                     ov_view_h_points(), a.mouse_x_pt, a.mouse_y_pt);
        pocket_tap_toy_by_id(a.pocket_toy_jiggles, static_cast<uint32_t>(id));
    }
}

}  // namespace tw
