/*
 * Finds the highest surface under a point that a body at height y can stand on: ground floor,
 * stair, upper floor or flat roof deck. The point is turned into the building's frame and tested
 * against each resolved wing. The best height and the ceiling over it are updated together as
 * higher surfaces turn up, and the ceiling is handed out at the end.
 */
#include "shared/collision/building_support.h"

#include <algorithm>
#include <cmath>

#include "shared/collision/building_wings.h"

namespace tw::procgen {

float sample_building_support_floor_y(const BuildingSpec& spec, float x, float y, float z, float* ceiling) {
    if (spec.style == 5 || spec.style == 11) return kNoBuildingFloor;
    const float dx = x - spec.origin.x;
    const float dz = z - spec.origin.z;
    // A cheap circle test before the wings are resolved: half sizes of 3 and 4 give a radius of 5
    // + 1.8 = 6.8.
    if (hypot_f(dx, dz) > hypot_f(spec.half_width, spec.half_depth) + 1.8f) return kNoBuildingFloor;

    float cy, sy;
    sincos_f(spec.yaw, sy, cy);
    // Undoes the building's yaw; at 90 degrees a world offset of (1, 0) becomes local (0, 1).
    const float lx = dx * cy - dz * sy;
    const float lz = dz * cy + dx * sy;
    const float H = std::max(spec.storey_height, 3.15f);
    const float t = std::clamp(spec.wall_half_thickness, 0.18f, 0.45f);
    const bool ruin = spec.condition == 2 || spec.style == 12 || spec.style == 14;
    const uint8_t P = spec.damage.build_progress;
    const bool floors_alive = building_part_level(spec.damage.part_levels, kPartFloors) > 0;
    const float base = spec.origin.y;
    const float jetty = std::clamp(spec.jetty, 0.0f, 0.42f);

    float best = kNoBuildingFloor;
    // 1e9 stands for open sky.
    float roof = 1e9f;
    const ResolvedBuildingWings ws = resolve_building_wings_fixed(spec);
    for (int i = 0; i < ws.count; ++i) {
        const ResolvedBuildingWing& w = ws.wings[i];
        const float m = w.storeys >= 2 ? jetty : 0.0f;
        const float ax = std::fabs(lx - w.center_x);
        const float az = std::fabs(lz - w.center_z);
        // The 0.35 margin is wider than those of the ground and upper floor tests below, so it
        // drops no point they would accept.
        if (ax > w.half_x + m + 0.35f || az > w.half_z + m + 0.35f) continue;

        if (ax <= w.half_x + 0.15f && az <= w.half_z + 0.15f) {
            const float g = base;
            // A floor slightly above y still counts, as a step up. All wings share this height, so
            // the first one holding the point sets the ground ceiling.
            if (g <= y + 0.75f && g > best) {
                best = g;
                if (!ruin && !(w.storeys == 1 && w.roof_style == 7)) roof = g + (w.gate_passage ? 3.15f : H);
            }
        }

        const bool no_upper = (spec.condition == 0 && P == 255) || P <= 140 || !floors_alive || w.gate_passage;
        if (no_upper) {
            // A gate passage has no floors in between, only its top deck: two storeys of 3.15 put
            // it 6.3 above the base.
            if (w.gate_passage && w.storeys >= 2 && P > 140 && floors_alive) {
                const float T = base + H * static_cast<float>(w.storeys);
                if (T <= y + 0.65f && T > best) {
                    best = T;
                    roof = 1e9f;
                }
            }
            continue;
        }

        for (uint8_t k = 0; k < w.storeys; ++k) {
            // The level above: an upper floor, or the roof deck of a flat roof.
            // A stair only leads to a level that exists, as the solver builds it.
            const int L = k + 1;
            float mm;
            if (L < w.storeys) {
                mm = jetty;
            } else if (w.roof_style == 5 && !ruin) {
                mm = 0.0f;
            } else {
                break;
            }
            building_detail::WingStair st{};
            if (w.has_stair && spec.interior_stairs == 1) {
                st = building_detail::compute_wing_stair(w, H, k, t);
                if (st.valid) {
                    const float across = st.along_x ? lz - st.center_z : lx - st.center_x;
                    const float v = st.along_x ? lx : lz;
                    if (std::fabs(across) <= st.half_width + 0.05f && v >= st.run_begin - 0.18f &&
                        v <= st.run_end + 0.18f) {
                        // The clamp holds the 0.18 overrun at either end to the foot or top
                        // height, and the 0.2 floor avoids dividing by zero. A run from 2 to 6
                        // with v = 3 gives f = 0.25, a quarter of the rise.
                        const float f = std::clamp((v - st.run_begin) / std::max(st.run_end - st.run_begin, 0.2f),
                                                   0.0f, 1.0f);
                        const float h = base + st.base_y + (st.top_y - st.base_y) * f;
                        if (h <= y + 0.85f && h > best) {
                            best = h;
                            roof = base + H * static_cast<float>(k + 2);
                        }
                    }
                }
            }
            if (std::fabs(lx - w.center_x) <= w.half_x + mm && std::fabs(lz - w.center_z) <= w.half_z + mm) {
                // The upper floor is open over the stairwell. Without this, a climber within 0.65
                // of the next level would be lifted onto it from the middle of the stair.
                const bool in_well = st.valid && lx > st.well_min_x && lx < st.well_max_x && lz > st.well_min_z &&
                                     lz < st.well_max_z;
                if (!in_well) {
                    const float F = base + H * static_cast<float>(L);
                    if (F <= y + 0.65f && F > best) {
                        best = F;
                        roof = L == w.storeys ? 1e9f : F + H;
                    }
                }
            }
        }
    }
    // The ceiling is only ever lowered, so the caller must set it beforehand. It is left alone
    // when no floor was found or the sky is open.
    if (ceiling != nullptr && best > -1e8f && roof < 1e8f) *ceiling = std::min(*ceiling, roof);
    return best;
}

}  // namespace tw::procgen
