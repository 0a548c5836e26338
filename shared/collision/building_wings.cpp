/*
 * Turns a building spec into rectangular wings and derives from them the geometry that must agree
 * wherever the building is used. Resolving comes first: it clamps the spec, places the wings and
 * settles roofs and the stair, and the door choice, wall spans, stair and chimney helpers then
 * work on its result. The part-centre function runs that chain itself, working in local
 * coordinates and applying yaw and origin last. Nothing is kept between calls, so equal specs give
 * equal results.
 */
#include "shared/collision/building_wings.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {

namespace {

constexpr float kDegToRad = 0.017453292f;

// The ridge follows x only when the wing is clearly wider than deep; half sizes 3.0 by 2.6 give 0,
// since 1.18 * 2.6 is 3.07.
uint8_t ridge_rule(float half_x, float half_z) { return half_x > 1.18f * half_z ? 1 : 0; }

ResolvedBuildingWing wing_at(float cx, float cz, float hx, float hz, uint8_t storeys, uint8_t doors) {
    ResolvedBuildingWing w;
    w.center_x = cx;
    w.center_z = cz;
    w.half_x = hx;
    w.half_z = hz;
    w.storeys = storeys;
    w.door_mask = doors;
    w.ridge_along_x = ridge_rule(hx, hz);
    return w;
}

uint8_t style_roof(uint8_t style) {
    switch (style) {
        case 4: return 2;
        case 7: return 3;
        case 8:
        case 9: return 5;
        case 11: return 6;
        default: return 1;
    }
}

float clamped_jetty(float j) { return std::clamp(j, 0.0f, 0.42f); }

// Clamps to 12-42 degrees before converting, so an unset pitch of 0 still gives a sloping roof.
float roof_pitch_rad(const BuildingSpec& spec) {
    const float deg = spec.roof_pitch_deg < 12.0f ? 12.0f : std::min(spec.roof_pitch_deg, 42.0f);
    return deg * kDegToRad;
}

}  // namespace

// Clamps the spec before laying anything out, so zero storeys become one and tiny footprints still
// give usable wings. Wings of the built-in layouts overlap slightly where they meet, and wing 0 is
// the main one that part slots refer to.
ResolvedBuildingWings resolve_building_wings_fixed(const BuildingSpec& spec) {
    const float W = std::max(spec.half_width, 1.25f);
    const float D = std::max(spec.half_depth, 1.25f);
    const uint8_t S = static_cast<uint8_t>(std::clamp<int>(spec.storeys == 0 ? 1 : spec.storeys, 1, 3));
    const uint8_t F = spec.open_front;
    // An open front replaces the front door, so the door bit is set only when the front is closed.
    const uint8_t front = F == 0 ? 1 : 0;
    const uint8_t back = spec.back_door ? 2 : 0;
    const uint8_t layout = spec.wing_layout;

    uint8_t R;
    // An explicit roof style wins in both branches; this condition only changes the fallback, from
    // the style's own roof to 7. Layout 5 falls back to 5 either way.
    if (spec.condition == 2 || spec.style == 12 || spec.style == 14) {
        R = spec.roof_style != 0 ? spec.roof_style : (layout == 5 ? 5 : 7);
    } else {
        R = spec.roof_style;
        if (R == 0) R = layout == 5 ? 5 : style_roof(spec.style);
    }

    ResolvedBuildingWings out;
    ResolvedBuildingWing* w = out.wings;
    auto single = [&]() {
        w[0] = wing_at(0, 0, std::max(W, 1.1f), std::max(D, 1.1f), S, front | back);
        w[0].open_front = F;
        out.count = 1;
    };

    // Index of the wing that gets its own roof below; -1 matches no wing.
    int layout4_wing_b = -1;
    switch (layout) {
        case 1: {
            // The main wing's back face stays at D, and the front wing reaches 0.36 into it so no
            // gap opens. With D = 5, G is 3.3 and the main wing spans z -1.6 to 5; H is 1.45, so
            // the front wing spans -4.14 to -1.24.
            const float G = std::max(0.66f * D, 1.65f);
            w[0] = wing_at(0, D - G, std::max(W, 1.1f), std::max(G, 1.1f), S, back);
            w[0].ridge_along_x = 1;
            const float H = std::max(0.58f * (D - G) + 0.45f, 1.45f);
            const float bx = std::max(0.48f * W, 1.45f);
            w[1] = wing_at(W - bx, (D - G) - G - H + 0.36f, std::max(bx, 1.1f), std::max(H, 1.1f),
                           S - 1 >= 2 ? static_cast<uint8_t>(S - 1) : 1, front);
            w[1].open_front = F;
            out.count = 2;
            break;
        }
        case 2: {
            const float G = std::max(0.62f * D, 1.65f);
            w[0] = wing_at(0, D - G, std::max(W, 1.1f), std::max(G, 1.1f), S, back);
            w[0].ridge_along_x = 1;
            const float H = std::max(0.58f * (D - G) + 0.45f, 1.45f);
            w[1] = wing_at(0, (D - G) - G - H + 0.36f, std::max(0.5f * W, 1.55f), H, 1, front);
            w[1].open_front = F;
            out.count = 2;
            break;
        }
        case 3: {
            const float G = std::max(0.56f * D, 1.65f);
            const float A = D - G;
            w[0] = wing_at(0, A, std::max(W, 1.1f), std::max(G, 1.1f), S, front | back);
            w[0].open_front = F;
            w[0].ridge_along_x = 1;
            // The side wings end flush with the main wing at -W and W and carry no doors; the
            // entrance stays on the main wing between them. With W = 5, K is 1.6 and the gap runs
            // from -1.8 to 1.8.
            const float K = std::max(0.32f * W, 1.25f);
            const float H = std::max(0.58f * A + 0.42f, 1.4f);
            const float z = A - G - H + 0.36f;
            w[1] = wing_at(-(W - K), z, std::max(K, 1.1f), std::max(H, 1.1f), 1, 0);
            w[2] = wing_at(W - K, z, std::max(K, 1.1f), std::max(H, 1.1f), 1, 0);
            out.count = 3;
            break;
        }
        case 4: {
            const float px = std::max(0.6f * W, 1.85f);
            const float pz = std::max(0.96f * D, 3.15f);
            w[0] = wing_at(px - W, 0, std::max(px, 1.1f), std::max(pz, 1.1f), S == 3 ? 3 : 2, back);
            w[0].ridge_along_x = 0;
            const float qx = std::max(0.46f * W, 1.35f);
            const float qz = std::max(0.58f * D, 1.45f);
            // Starts 0.34 inside the main wing's right face and shares its front line at -pz. With
            // W = 5 the main wing spans x -5 to 1 and this one 0.66 to 5.26.
            w[1] = wing_at(qx + 2.0f * px - W - 0.34f, qz - pz, std::max(qx, 1.1f), std::max(qz, 1.1f), 1, front);
            w[1].open_front = F;
            w[1].ridge_along_x = 1;
            out.count = 2;
            layout4_wing_b = 1;
            break;
        }
        case 5: {
            w[0] = wing_at(0, 0, std::max(W, 3.2f), std::max(D, 2.2f), S == 3 ? 3 : 2, 0);
            w[0].gate_passage = 1;
            w[0].ridge_along_x = 1;
            out.count = 1;
            break;
        }
        case 6: {
            // Listed wings beyond the array size are dropped, and an empty list falls back to the
            // single block.
            const int n = std::min<int>(spec.wing_count, kBuildingMaxWings);
            if (n == 0) {
                single();
                break;
            }
            for (int i = 0; i < n; ++i) {
                const BuildingWingSpec& ws = spec.wings[i];
                // A wing with no storey count of its own inherits the building's.
                const uint8_t st = std::min<uint8_t>(ws.storeys != 0 ? ws.storeys : S, 3);
                w[i] = wing_at(ws.center_x, ws.center_z, std::max(ws.half_x, 1.1f), std::max(ws.half_z, 1.1f),
                               st, ws.door_mask);
                w[i].open_front = ws.open_front;
                w[i].gate_passage = ws.gate_passage;
                if (ws.ridge_given) w[i].ridge_along_x = ws.ridge_along_x;
            }
            out.count = static_cast<uint8_t>(n);
            break;
        }
        default:
            single();
            break;
    }

    for (int i = 0; i < out.count; ++i) {
        if (i == layout4_wing_b) {
            w[i].roof_style = R == 5 ? 4 : 1;
        } else {
            w[i].roof_style = R;
        }
    }
    // At most one wing gets the stair: the first that is not a gate passage and has an upper
    // storey or roof style 5. Roof styles must already be set here.
    for (int i = 0; i < out.count; ++i) {
        if (!w[i].gate_passage && (w[i].storeys >= 2 || w[i].roof_style == 5)) {
            w[i].has_stair = 1;
            break;
        }
    }
    return out;
}

// A closed front door on any wing beats other doors on earlier wings, hence two passes. If wing 0
// has only a back door and wing 1 a front door, the result is wing 1, side 0. With no door the
// wing index is still 0, so callers can index the array before testing the side.
MainDoorChoice choose_main_door(const ResolvedBuildingWings& wings) {
    for (int i = 0; i < wings.count; ++i) {
        const ResolvedBuildingWing& w = wings.wings[i];
        if (!w.gate_passage && !w.open_front && (w.door_mask & 1)) return {i, 0};
    }
    for (int i = 0; i < wings.count; ++i) {
        const ResolvedBuildingWing& w = wings.wings[i];
        if (w.gate_passage) continue;
        if ((w.door_mask & 1) && !w.open_front) return {i, 0};
        if (w.door_mask & 2) return {i, 1};
        if (w.door_mask & 4) return {i, 2};
        if (w.door_mask & 8) return {i, 3};
    }
    return {0, -1};
}

namespace building_detail {

// Runs the flight along the longer inner side, except that an open-front wing at least 4.5 deep
// inside keeps it along z. Wings too small return with valid at 0 and the other fields at their
// defaults, so check valid first.
WingStair compute_wing_stair(const ResolvedBuildingWing& wing, float H, uint8_t storey, float t) {
    WingStair s;
    const float Lx = 2.0f * (wing.half_x - t);
    const float Lz = 2.0f * (wing.half_z - t);
    const bool along_x = Lz < Lx && (Lz < 4.5f || !wing.open_front);
    const float L = along_x ? Lx : Lz;
    const float C = along_x ? Lz : Lx;
    if (L < 2.55f || C < 1.85f) return s;

    s.valid = 1;
    s.along_x = along_x ? 1 : 0;
    s.half_width = std::clamp(0.16f * C, 0.5f, 0.66f);
    // The preferred slope is about 29.5 degrees; a short room caps the run and makes the flight
    // steeper. With H = 3.15 the ideal run is 5.57, but an inner length of 5.64 allows only 4.6,
    // giving about 34 degrees.
    const float r = std::min(H / tan_f(0.51487213f), std::max(L - 1.04f, 1.85f));
    s.base_y = static_cast<float>(storey) * H;
    s.top_y = static_cast<float>(storey + 1) * H;
    s.angle = atan2_f(H, r);
    s.slope_length = hypot_f(r, H);

    // Hugs one long wall, alternating sides by storey.
    const bool even = (storey % 2) == 0;
    if (along_x) {
        const float off = wing.half_z - t - s.half_width - 0.08f;
        s.center_x = wing.center_x;
        s.center_z = wing.center_z + (even ? off : -off);
        s.run_begin = wing.center_x - r / 2.0f;
        s.run_end = wing.center_x + r / 2.0f;
        // The well begins 14% into the run, where the flight has climbed only 0.14 H, leaving 0.86
        // H of headroom under the closed floor before it.
        s.well_min_x = s.run_begin + 0.14f * r;
        s.well_max_x = s.run_end + 0.04f;
        s.well_min_z = s.center_z - s.half_width - 0.06f;
        s.well_max_z = s.center_z + s.half_width + 0.06f;
    } else {
        const float off = wing.half_x - t - s.half_width - 0.08f;
        s.center_x = wing.center_x + (even ? -off : off);
        s.center_z = wing.center_z;
        s.run_begin = wing.center_z - r / 2.0f;
        s.run_end = wing.center_z + r / 2.0f;
        s.well_min_z = s.run_begin + 0.14f * r;
        s.well_max_z = s.run_end + 0.04f;
        s.well_min_x = s.center_x - s.half_width - 0.06f;
        s.well_max_x = s.center_x + s.half_width + 0.06f;
    }
    return s;
}

std::vector<Span1D> subtract_span(const std::vector<Span1D>& spans, float a, float b) {
    if (b <= a + 0.0001f) return spans;
    std::vector<Span1D> out;
    out.reserve(spans.size() + 1);
    for (const Span1D& s : spans) {
        if (b <= s.begin + 0.0001f || a >= s.end - 0.0001f) {
            out.push_back(s);
            continue;
        }
        if (a > s.begin + 0.06f) out.push_back({s.begin, a});
        if (b < s.end - 0.06f) out.push_back({b, s.end});
    }
    return out;
}

namespace {
float side_line(const ResolvedBuildingWing& w, int side) {
    switch (side) {
        case 0: return w.center_z - w.half_z;
        case 1: return w.center_z + w.half_z;
        case 2: return w.center_x - w.half_x;
        default: return w.center_x + w.half_x;
    }
}
}  // namespace

// Starts from the whole side and cuts out each other wing that reaches this storey and straddles
// the wall line, widened by margin. A one-storey neighbour therefore hides nothing on storey 1,
// where the full wall returns.
std::vector<Span1D> exposed_edge_spans(const ResolvedBuildingWings& wings, int wing_index, uint8_t storey,
                                       int side, float margin) {
    const ResolvedBuildingWing& w = wings.wings[wing_index];
    const bool along_x = side == 0 || side == 1;
    std::vector<Span1D> spans;
    spans.reserve(4);
    spans.push_back(along_x ? Span1D{w.center_x - w.half_x, w.center_x + w.half_x}
                            : Span1D{w.center_z - w.half_z, w.center_z + w.half_z});
    const float e = side_line(w, side);
    for (int o = 0; o < wings.count; ++o) {
        if (o == wing_index) continue;
        const ResolvedBuildingWing& other = wings.wings[o];
        if (other.storeys <= storey) continue;
        const float cross_c = along_x ? other.center_z : other.center_x;
        const float cross_h = (along_x ? other.half_z : other.half_x) + margin;
        if (e < cross_c - cross_h || e > cross_c + cross_h) continue;
        // A later wing flush on the same side leaves the wall to the earlier one.
        if (o > wing_index && std::fabs(side_line(other, side) - e) <= 0.08f) continue;
        const float c = along_x ? other.center_x : other.center_z;
        const float h = along_x ? other.half_x : other.half_z;
        // The cut is 0.12 shorter at each end, so the wall runs a little into the neighbour
        // instead of stopping short of it.
        spans = subtract_span(spans, c - h + 0.12f, c + h - 0.12f);
    }
    return spans;
}

Vec3 compute_primary_chimney_local(const BuildingSpec& spec, const ResolvedBuildingWing& wing, float H,
                                   float t, float& top_y) {
    const float j = wing.storeys >= 2 ? clamped_jetty(spec.jetty) : 0.0f;
    const float pitch = roof_pitch_rad(spec);
    // Half the roof's span across the ridge, including jetty and a 0.44 overhang; the steeper the
    // pitch or the wider this span, the higher the stack must start.
    const float B = (wing.ridge_along_x ? wing.half_z : wing.half_x) + j + 0.44f;
    const float h = static_cast<float>(wing.storeys) * H - 0.08f +
                    tan_f(pitch) * B * (wing.roof_style == 3 ? 1.16f : 1.0f);
    top_y = h + 1.05f;
    const float y = h + 0.55f;
    const bool style26 = spec.style == 2 || spec.style == 6;
    // A ground-storey flight along x hugs the back wall, where the corner stack would stand, so
    // the stack moves to the right end near mid-depth. A flight along z hugs the left wall and
    // leaves the right corner free.
    if (wing.has_stair && !style26) {
        const WingStair st = compute_wing_stair(wing, H, 0, t);
        if (st.valid && st.along_x) {
            return {wing.center_x + wing.half_x + j - 0.56f, y, wing.center_z - 0.42f};
        }
    }
    const float s = style26 ? -1.0f : 1.0f;
    return {wing.center_x + s * (wing.half_x - 0.68f), y, wing.center_z + wing.half_z - 0.68f};
}

}  // namespace building_detail

Vec3 building_part_world_center(const BuildingSpec& spec, uint8_t slot, const Vec3& origin, float yaw) {
    const ResolvedBuildingWings ws = resolve_building_wings_fixed(spec);
    const ResolvedBuildingWing A = ws.count >= 1 ? ws.wings[0] : ResolvedBuildingWing{};
    // With a single wing the second-wing slots fall back to the first, so they still yield a point
    // on the building.
    const ResolvedBuildingWing B = ws.count >= 2 ? ws.wings[1] : A;
    const float E = std::max(spec.storey_height, 3.15f);
    const float j = clamped_jetty(spec.jetty);
    const float t = std::clamp(spec.wall_half_thickness, 0.18f, 0.45f);
    if (slot >= 16) slot = 0;

    float x = 0.0f, y = 0.0f, z = 0.0f;
    switch (slot) {
        case 0:
            // Moves the wall's point off the door at the wall's middle, so the two slots stay
            // apart; with half_x 3 it shifts 1.74 to the left.
            x = ((A.door_mask & 1) && !A.open_front) ? A.center_x - 0.58f * A.half_x : A.center_x;
            z = A.center_z - A.half_z;
            y = E / 2.0f;
            break;
        case 1:
            x = (A.door_mask & 2) ? A.center_x - 0.58f * A.half_x : A.center_x;
            z = A.center_z + A.half_z;
            y = E / 2.0f;
            break;
        case 2:
        case 3:
            x = slot == 2 ? A.center_x - A.half_x : A.center_x + A.half_x;
            z = A.center_z;
            y = E / 2.0f;
            break;
        case 4: {
            const MainDoorChoice d = choose_main_door(ws);
            const ResolvedBuildingWing& dw = ws.wings[d.wing];
            switch (d.side) {
                case 1: x = dw.center_x; z = dw.center_z + dw.half_z; break;
                case 2: x = dw.center_x - dw.half_x; z = dw.center_z; break;
                case 3: x = dw.center_x + dw.half_x; z = dw.center_z; break;
                case 0: x = dw.center_x; z = dw.center_z - dw.half_z; break;
                default: x = A.center_x; z = A.center_z - A.half_z; break;
            }
            // Half the door's height, for doors of at least 2.18 and at most 0.42 below the storey
            // height: 2.4 gives 1.2.
            y = spec.door_height < 2.18f ? 1.09f : std::min(E - 0.42f, spec.door_height) / 2.0f;
            break;
        }
        case 5:
            x = A.center_x - 0.52f * A.half_x;
            z = A.center_z - A.half_z - j;
            y = 1.5f * E;
            break;
        case 6:
            x = A.center_x;
            z = A.center_z + A.half_z + j;
            y = 1.5f * E;
            break;
        case 7:
        case 8:
            x = slot == 7 ? A.center_x - (A.half_x + j) : A.center_x + (A.half_x + j);
            z = A.center_z;
            y = 1.5f * E;
            break;
        case 9:
            x = A.center_x;
            z = A.center_z;
            y = E;
            break;
        case 10:
        case 11: {
            const float jj = A.storeys >= 2 ? j : 0.0f;
            const float Bp = (A.ridge_along_x ? A.half_z : A.half_x) + jj + 0.44f;
            const float C = (slot == 10 ? -0.52f : 0.52f) * Bp;
            const float o = -0.35f * ((A.ridge_along_x ? A.half_x : A.half_z) + jj);
            if (A.ridge_along_x) {
                x = A.center_x + o;
                z = A.center_z + C;
            } else {
                x = A.center_x + C;
                z = A.center_z + o;
            }
            // A point 0.52 of the way from ridge to eave has 0.48 of the rise left, so this height
            // matches the offset above.
            y = E * static_cast<float>(A.storeys) + tan_f(roof_pitch_rad(spec)) * Bp * 0.48f;
            break;
        }
        case 12:
        case 13:
            x = slot == 12 ? B.center_x - B.half_x : B.center_x + B.half_x;
            z = B.center_z;
            y = E / 2.0f;
            break;
        case 14:
            x = B.center_x;
            z = B.center_z;
            y = E * static_cast<float>(B.storeys) + 0.55f;
            break;
        default: {  // 15: the main chimney
            float top = 0.0f;
            const Vec3 c = building_detail::compute_primary_chimney_local(spec, A, E, t, top);
            x = c.x;
            z = c.z;
            y = top - 0.25f;
            break;
        }
    }
    // Yaw turns the point about the vertical axis only, so y needs just the origin added. At a
    // quarter turn the local front, -z, faces world -x.
    float cy, sy;
    sincos_f(yaw, sy, cy);
    return {origin.x + (cy * x + sy * z), origin.y + y, origin.z + (-sy * x + cy * z)};
}

}  // namespace tw::procgen
