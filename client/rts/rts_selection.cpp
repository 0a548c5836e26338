/*
 * Builds the list of pickable units from a world snapshot and edits the local selection from
 * clicks, marquee drags and control-group recalls. Picking projects a point on each unit through
 * the view projection and compares it in window pixels, so the matrix and view size must belong to
 * the picture the player clicked on. Units and a building exclude each other: each path that puts
 * a unit in the selection also zeroes selected_building. Id 0 means no unit throughout, and the
 * click and tap times are kept between calls to recognise doubles.
 */
#include "client/rts/rts_selection.h"

#include <algorithm>
#include <cmath>

#include "shared/protocol/combatant_fields.h"

namespace tw::rts {

namespace {

constexpr uint8_t kRsPhaseDead = 11;
// The two marquee sample points: the first is metres above the unit's position, the second a share
// of its height. At the default 1.68 m the upper point sits at about 1.09 m.
constexpr float kRsBaseLift_m = 0.15f, kRsTopLift = 0.65f;

}  // namespace

std::vector<SelectableUnitView> collect_selectable_units(const WorldSnapshotMsg* snap) {
    std::vector<SelectableUnitView> out;
    if (snap == nullptr) return out;
    // The RTS workers are what the server's orders name by id; a fortress
    // sends them without an island record.
    for (const RtsWorkerSnapshotNet& w : snap->rts_workers) {
        Vec3 pos = w.position;
        // A worker without a matching combatant is still listed, at its own snapshot position;
        // only a matched one can be dropped as dead.
        const auto it = std::find_if(snap->combatants.begin(), snap->combatants.end(),
                                     [&](const CombatantState& c) { return c.entity_id == w.entity_id; });
        if (it != snap->combatants.end()) {
            if (cf::phase_u8(*it) == kRsPhaseDead) continue;
            pos = it->pos;
        }
        if (pos.y < kUnitLowestY) continue;
        out.push_back({w.id, w.role, pos, kUnitHeight_m, kUnitPickRadiusPx});
    }
    return out;
}

bool project_to_window(const Mat4& vp, const Vec3& p, float vw, float vh, float& x, float& y) {
    const std::array<float, 4> c = transform_point(vp, p);
    const float w = c[3];
    // A point behind or almost at the eye would divide by a negative or tiny w and land mirrored
    // or far away. On false, x and y are left as they were.
    if (!std::isfinite(w) || w <= kMinClipW) return false;
    const float nx = c[0] / w, ny = c[1] / w;
    // The limit reaches past the window edge: at 1.35 in a 1000 px wide view x can be 1175.
    // Callers that need a point strictly inside test x and y themselves. The negated form also
    // refuses NaN.
    if (!(std::fabs(nx) <= kOffscreenNdc) || !(std::fabs(ny) <= kOffscreenNdc)) return false;
    x = (0.5f + 0.5f * nx) * vw;
    // Window y grows downwards, so ny = 1 maps to 0, the top edge.
    y = (0.5f - 0.5f * ny) * vh;
    return true;
}

bool RtsSelectionSet::is_selected(uint16_t id) const {
    return std::find(selection.begin(), selection.end(), id) != selection.end();
}

// Returns the id of the unit hit, or 0 for a miss. A plain miss clears the units but leaves
// selected_building alone, and handle_rts_mouse then looks for a building.
uint16_t RtsSelectionSet::select_click_at_screen(float x, float y, const Mat4& vp, float vw, float vh,
                                                 const std::vector<SelectableUnitView>& units, bool additive,
                                                 double now, float same_role_radius, double window) {
    const SelectableUnitView* best = nullptr;
    float best_d = 0.0f;
    if (!units.empty() && vw > 1.0f && vh > 1.0f) {
        for (const SelectableUnitView& u : units) {
            if (u.id == 0) continue;
            float sx = 0, sy = 0;
            if (!project_to_window(vp, u.position + Vec3{0, kUnitPickHeightShare * u.height, 0}, vw, vh, sx, sy)) continue;
            const float d = std::hypot(sx - x, sy - y);
            if (d > std::max(u.pick_radius, kUnitMinPickPx)) continue;
            // The nearest unit on screen wins, and at equal distance the one earlier in the list.
            if (best == nullptr || d < best_d) {
                best = &u;
                best_d = d;
            }
        }
    }
    if (best == nullptr) {
        if (!additive) selection.clear();
        last_clicked = 0;
        return 0;
    }
    selected_building = 0;
    // A negative time never counts as a double click. Forgetting the unit here makes a third click
    // start a new pair: with a 0.35 s window, clicks at 10.0, 10.2 and 10.3 act as single, double,
    // single.
    if (now >= 0.0 && best->id == last_clicked && now - last_click_time <= window) {
        last_clicked = 0;
        last_click_time = -10.0;
        select_same_role_nearby(best->role, best->position, same_role_radius, vp, vw, vh, units, additive);
        return best->id;
    }
    last_clicked = best->id;
    last_click_time = now;
    // An additive click toggles the unit. If it was already selected, the first click of a double
    // removes it and the second can add it back with its neighbours.
    if (additive) {
        const auto it = std::find(selection.begin(), selection.end(), best->id);
        if (it != selection.end()) selection.erase(it);
        else selection.push_back(best->id);
    } else {
        selection.assign(1, best->id);
    }
    return best->id;
}

// Returns how many units were newly added. A plain call clears the selection before the view size
// is checked, so a view without size leaves it empty.
size_t RtsSelectionSet::select_same_role_nearby(uint8_t role, const Vec3& centre, float radius, const Mat4& vp,
                                                float vw, float vh, const std::vector<SelectableUnitView>& units,
                                                bool additive) {
    if (!additive) selection.clear();
    if (units.empty() || !(vw > 1.0f) || !(vh > 1.0f)) return 0;
    size_t added = 0;
    for (const SelectableUnitView& u : units) {
        if (u.id == 0 || u.role != role) continue;
        // Distance is taken on the ground plane, so a height difference does not count.
        if (std::hypot(u.position.x - centre.x, u.position.z - centre.z) > radius) continue;
        float sx = 0, sy = 0;
        if (!project_to_window(vp, u.position + Vec3{0, kUnitPickHeightShare * u.height, 0}, vw, vh, sx, sy)) continue;
        if (sx < 0.0f || sx > vw || sy < 0.0f || sy > vh || is_selected(u.id)) continue;
        selection.push_back(u.id);
        ++added;
    }
    if (!selection.empty()) selected_building = 0;
    return added;
}

// A plain box returns the size of the new selection, an additive one only the number of units it
// added. A plain box that catches nothing empties the selection.
size_t RtsSelectionSet::select_in_marquee(const MarqueeBox& box, const Mat4& vp, float vw, float vh,
                                          const std::vector<SelectableUnitView>& units, bool additive) {
    std::vector<uint16_t> hits;
    if (!units.empty() && vw > 1.0f && vh > 1.0f) {
        // A drag may run in any direction, so the corners are sorted first.
        const float lx = std::min(box.x0, box.x1), hx = std::max(box.x0, box.x1);
        const float ly = std::min(box.y0, box.y1), hy = std::max(box.y0, box.y1);
        auto inside = [&](const Vec3& p) {
            float sx = 0, sy = 0;
            return project_to_window(vp, p, vw, vh, sx, sy) && sx >= lx && sx <= hx && sy >= ly && sy <= hy;
        };
        for (const SelectableUnitView& u : units) {
            if (u.id == 0) continue;
            // One of the two points inside is enough, so a unit whose feet lie outside the box is
            // still caught.
            if (inside(u.position + Vec3{0, kRsBaseLift_m, 0}) || inside(u.position + Vec3{0, kRsTopLift * u.height, 0}))
                hits.push_back(u.id);
        }
    }
    size_t result = 0;
    if (!additive) {
        selection = hits;
        result = selection.size();
    } else {
        for (uint16_t id : hits) {
            if (is_selected(id)) continue;
            selection.push_back(id);
            ++result;
        }
    }
    if (!selection.empty()) selected_building = 0;
    return result;
}

// Replaces the group with a copy, so an empty selection empties it. An index past the last group
// is ignored.
void RtsSelectionSet::assign_control_group(size_t group) {
    if (group < kControlGroups) groups[group] = selection;
}

RecallResult RtsSelectionSet::recall_control_group(size_t group, double now,
                                                   const std::vector<SelectableUnitView>& units, double window) {
    RecallResult r;
    if (group >= kControlGroups) return r;
    std::vector<uint16_t> kept;
    Vec3 sum{};
    for (uint16_t id : groups[group]) {
        const auto it = std::find_if(units.begin(), units.end(), [&](const SelectableUnitView& u) { return u.id == id; });
        if (it == units.end()) continue;
        kept.push_back(id);
        sum = sum + it->position;
    }
    // Ids not found in units leave the group for good, so units must be the full current list. The
    // write comes before the empty check, and an emptied group leaves the selection untouched.
    groups[group] = kept;
    if (kept.empty()) return r;
    selection = kept;
    selected_building = 0;
    r.recalled = true;
    r.centroid = sum * (1.0f / static_cast<float>(kept.size()));
    if (now >= 0.0 && last_group == static_cast<int32_t>(group) && now - last_group_time <= window) {
        // Resetting the last group makes a third quick tap count as a first one again.
        r.double_tap = true;
        last_group = -1;
        last_group_time = -10.0;
    } else {
        last_group = static_cast<int32_t>(group);
        last_group_time = now;
    }
    return r;
}

}  // namespace tw::rts
