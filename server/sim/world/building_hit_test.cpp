// The part slot a world point strikes: chimney, doorway, second wing, main
// roof, upper floor or stair, else the nearest wall face of the main wing.
#include "server/sim/world/building_hit_test.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/collision/building_wings.h"

namespace tw::procgen {

namespace {

constexpr float kMinStoreyHeight_m = 3.15f;
constexpr float kUpperStoreyBelow_m = 0.05f;

struct LocalPoint {
    float x, y, z;
};

// Signed distance of the point to a wing's box (the excesses' length
// outside, the largest excess inside).
float wing_box_distance(const ResolvedBuildingWing& w, const LocalPoint& p, float grow, float top) {
    // Negative while the point lies within the wing on that axis: 3 m from the centre of a wing
    // with half_x 4 and no growth gives -1.
    const float ex = std::fabs(p.x - w.center_x) - (w.half_x + grow);
    const float ez = std::fabs(p.z - w.center_z) - (w.half_z + grow);
    const float ey = std::max(-p.y, p.y - top);
    const float ox = std::max(ex, 0.0f), oy = std::max(ey, 0.0f), oz = std::max(ez, 0.0f);
    return std::sqrt(ox * ox + oy * oy + oz * oz) + std::min(std::max(ex, std::max(ey, ez)), 0.0f);
}

// The doorway is a box around the chosen door, with some slack on every side. A negative side
// means there is no door to hit.
bool hits_doorway(const BuildingSpec& spec, const ResolvedBuildingWings& ws, const LocalPoint& p, float h, float t) {
    const MainDoorChoice d = choose_main_door(ws);
    if (d.side < 0) return false;
    const ResolvedBuildingWing& w = ws.wings[d.wing];
    float along = 0.0f, across = 0.0f;
    // Sides 0 to 3 are the -z, +z, -x and +x walls. along runs beside the wall from the wing's
    // centre, across is the distance from the wall's plane.
    switch (d.side) {
        case 0: along = std::fabs(p.x - w.center_x); across = std::fabs(p.z - (w.center_z - w.half_z)); break;
        case 1: along = std::fabs(p.x - w.center_x); across = std::fabs(p.z - (w.center_z + w.half_z)); break;
        case 2: along = std::fabs(p.z - w.center_z); across = std::fabs(p.x - (w.center_x - w.half_x)); break;
        default: along = std::fabs(p.z - w.center_z); across = std::fabs(p.x - (w.center_x + w.half_x)); break;
    }
    // Doors under 2.18 all reach up to 2.33. Taller ones are capped 0.42 below the storey height:
    // with h at 3.15, a door of 2.5 gives 2.65 and one of 3 gives 2.88.
    const float top = spec.door_height < 2.18f ? 2.33f : std::min(h - 0.42f, spec.door_height) + 0.15f;
    return along <= std::max(spec.door_half_width, 0.72f) + 0.12f && across <= t + 0.42f && p.y >= -0.25f &&
           p.y <= top;
}

bool hits_stair(const ResolvedBuildingWing& a, const LocalPoint& p, float h, float t) {
    if (a.has_stair == 0) return false;
    const building_detail::WingStair st = building_detail::compute_wing_stair(a, h, 0, t);
    if (st.valid == 0) return false;
    const float cross = st.along_x ? std::fabs(p.z - st.center_z) : std::fabs(p.x - st.center_x);
    const float run = st.along_x ? p.x : p.z;
    // The run may go either way along its axis, so its ends are sorted before the slack is added.
    const float lo = std::min(st.run_begin, st.run_end) - 0.2f, hi = std::max(st.run_begin, st.run_end) + 0.2f;
    return cross <= st.half_width + 0.25f && run >= lo && run <= hi && p.y >= 0.15f && p.y <= h + 0.35f;
}

}  // namespace

bool building_style_has_iron_door(uint8_t style) {
    constexpr uint8_t kIronDoorStyleA = 6, kIronDoorStyleB = 9;
    // Styles repeat every 15, so 21 counts as 6 and has an iron door.
    const uint8_t s = static_cast<uint8_t>(style % 15);
    return s == kIronDoorStyleA || s == kIronDoorStyleB;
}

uint8_t building_door_material_code(const BuildingSpec& spec) {
    return building_style_has_iron_door(spec.style) ? kUnburntDoorCode : 0;
}

uint8_t building_roof_material_code(const BuildingSpec& spec) {
    const ResolvedBuildingWings ws = resolve_building_wings_fixed(spec);
    return ws.count >= 1 ? ws.wings[0].roof_style : 0;
}

// The first test that matches wins, so the order decides where volumes overlap: the chimney comes
// before the roof it rises through, and the doorway before the wall around it. Only a point that
// is not finite gives -1; a plan without wings gives 0.
int hit_test_building_part_slot(const BuildingSpec& spec, const Vec3& point, const Vec3& origin, float yaw) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return -1;
    // 1.
    const ResolvedBuildingWings ws = resolve_building_wings_fixed(spec);
    if (ws.count == 0) return 0;
    const ResolvedBuildingWing& a = ws.wings[0];
    // 2. Into the building frame.
    float sy = 0.0f, cy = 1.0f;
    sincos_f(yaw, sy, cy);
    const float dx = point.x - origin.x, dz = point.z - origin.z;
    // Undoes the building's yaw: after a quarter turn, a point towards world +x lies towards local
    // +z.
    const LocalPoint p{dx * cy - dz * sy, point.y - origin.y, dz * cy + dx * sy};
    const float h = std::max(spec.storey_height, kMinStoreyHeight_m);
    const float t = std::clamp(spec.wall_half_thickness, 0.18f, 0.45f);
    const float e = std::clamp(spec.jetty, 0.0f, 0.42f);
    const bool upper = p.y >= h - kUpperStoreyBelow_m;
    const float main_top = h * static_cast<float>(a.storeys);
    // 3. The chimney, where the plan has one.
    if (spec.chimneys > 0 && a.gate_passage == 0 && p.y >= main_top - 0.15f) {
        float chimney_top = 0.0f;
        const Vec3 c = building_detail::compute_primary_chimney_local(spec, a, h, t, chimney_top);
        if (p.y <= chimney_top + 0.85f && std::fabs(p.x - c.x) <= 0.68f && std::fabs(p.z - c.z) <= 0.68f) return 15;
    }
    // 4. The doorway.
    if (hits_doorway(spec, ws, p, h, t)) return 4;
    // 5. A second wing.
    if (ws.count >= 2) {
        int best = 0;
        float best_d = 0.0f;
        for (int i = 0; i < ws.count; ++i) {
            const ResolvedBuildingWing& w = ws.wings[i];
            // Only the upper storeys jut out, so a point low down or a wing of one storey gets no
            // growth.
            const float grow = upper && w.storeys > 1 ? e : 0.0f;
            const float d = wing_box_distance(w, p, grow, h * static_cast<float>(w.storeys) + 1.15f);
            // The first wing sets the mark, and a later one must be closer by more than 0.08. At a
            // shared wall the main wing therefore wins: 0.10 against 0.05 stays with it, 0.10
            // against 0.01 does not.
            if (i == 0) best_d = d;
            else if (d < best_d - 0.08f) {
                best = i;
                best_d = d;
            }
        }
        if (best != 0) {
            const ResolvedBuildingWing& w = ws.wings[best];
            if (p.y >= h * static_cast<float>(w.storeys) - 0.12f) return 14;
            // Slot 12 covers both the -x and -z faces of the wing, slot 13 both the +x and +z
            // ones, and a tie goes to 12. All wings after the first share slots 12 to 14.
            const float near_minus = std::min(std::fabs(p.x - (w.center_x - w.half_x)), std::fabs(p.z - (w.center_z - w.half_z)));
            const float near_plus = std::min(std::fabs(p.x - (w.center_x + w.half_x)), std::fabs(p.z - (w.center_z + w.half_z)));
            return near_minus <= near_plus ? 12 : 13;
        }
    }
    // 6. The main roof.
    if (p.y >= main_top - 0.12f) {
        // The roof is split along its ridge; a point exactly on the ridge line goes to 11.
        const bool negative = a.ridge_along_x ? p.z < a.center_z : p.x < a.center_x;
        return negative ? 10 : 11;
    }
    // 7. Inside the walls: the upper floor or the stair.
    const float inset = t + 0.38f;
    if (std::fabs(p.x - a.center_x) < a.half_x - inset && std::fabs(p.z - a.center_z) < a.half_z - inset) {
        if (std::fabs(p.y - h) <= 0.48f) return 9;
        if (hits_stair(a, p, h, t)) return 9;
    }
    // 8. The nearest face of the main wing.
    const bool upper_wall = upper && a.storeys > 1;
    const float o = upper_wall ? e : 0.0f;
    // The order -z, +z, -x, +x matches wall slots 0 to 3, and the upper walls follow it as 5 to 8:
    // the upper -x face is 2 + 5 = 7. The jetty moves the upper faces outwards.
    const float faces[4] = {std::fabs(p.z - (a.center_z - a.half_z - o)), std::fabs(p.z - (a.center_z + a.half_z + o)),
                            std::fabs(p.x - (a.center_x - a.half_x - o)), std::fabs(p.x - (a.center_x + a.half_x + o))};
    int face = 0;
    for (int i = 1; i < 4; ++i)
        if (faces[i] < faces[face]) face = i;
    return upper_wall ? face + 5 : face;
}

}  // namespace tw::procgen
