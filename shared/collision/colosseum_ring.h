/*
 * Emits an elliptical arena ring one bay at a time into whatever emitter the caller passes.
 * emit_colosseum_ring_bay is the entry: it derives the bay's angles, kind flags and frame once in
 * a RingBay, then hands that to the ground, seating, storey and ramp steps in turn. These
 * functions keep no state between calls, so a bay learns about its neighbours by asking storeys_of
 * and has_gallery_floor for v - 1 and v + 1, and closes its own end where there is nothing to
 * join. The caller passes v from 0 to 47.
 */
#pragma once
// The colosseum's oval ring of 48 bays: podium, parapet, walkway, nine seat
// rows, five vomitoria, three arcaded storeys with galleries and balustrades,
// the attic with its masts, four spiral ramps and the two gate openings.
#include <algorithm>
#include <cmath>

#include "shared/collision/colosseum_primitives.h"

namespace tw::procgen::colosseum_detail {

inline constexpr int kBays = 48;
inline constexpr float kBayStep = 0.1308997f;  // 7.5 degrees

// Two runs of three bays, half a turn apart. Like the tests below it compares v as given, without
// wrapping, so -1 isn't taken for bay 47 here.
inline bool is_gate_bay(int v) { return v == 47 || v == 0 || v == 1 || v == 23 || v == 24 || v == 25; }
inline bool is_open_side_bay(int v) { return v >= 9 && v <= 15; }
inline bool is_vomitorium_bay(int v) { return v == 4 || v == 20 || v == 28 || v == 36 || v == 44; }
inline bool is_after_vomitorium(int v) { return v == 5 || v == 21 || v == 29 || v == 37 || v == 45; }
inline bool is_before_vomitorium(int v) { return v == 3 || v == 19 || v == 27 || v == 35 || v == 43; }
// Going up in angle, bays 2 and 26 follow a gate and need their start closed; bays 22 and 46
// precede one and need their end closed.
inline bool ring_start_cap(int v) { return v == 2 || v == 26; }
inline bool ring_end_cap(int v) { return v == 22 || v == 46; }

// The C++ remainder keeps the sign of the dividend, so -1 % 48 is -1; adding 48 and reducing again
// gives 47. That lets bay 0 ask about bay -1 and bay 47 about bay 48.
inline int bay_mod(int v) { return ((v % kBays) + kBays) % kBays; }

// The wall steps down 3, 2, 1 over bays 6 to 8, is absent on the open side and climbs 1, 2, 3 over
// bays 16 to 18. Neighbours there differ by one storey, which leaves an exposed end on the taller
// bay.
inline int storeys_of(int v) {
    v = bay_mod(v);
    if (v >= 9 && v <= 15) return 0;
    switch (v) {
        case 6: return 3;
        case 7: return 2;
        case 8: return 1;
        case 16: return 1;
        case 17: return 2;
        case 18: return 3;
        default: return 4;
    }
}

// Gallery floor at level j >= 1 of bay u; the ramps replace a few.
inline bool has_gallery_floor(int u, int j) {
    u = bay_mod(u);
    // The floor of level j belongs to storey j, so bay 7 with two storeys has a floor at level 1
    // but none at level 2.
    if (j >= storeys_of(u)) return false;
    // Level 1 stays open above the lower ramps and level 2 above the upper ones, since a floor
    // there would block the climb. These bay numbers must agree with the calls in
    // emit_ring_bay_ramps.
    if (j == 1 && (u == 30 || u == 31 || u == 41 || u == 42)) return false;
    if (j == 2 && (u == 33 || u == 34 || u == 38 || u == 39)) return false;
    return true;
}

// One half of a spiral ramp through bays first_bay and first_bay + 1.
template <class Emit>
void emit_ring_ramp(Emit& emit, int v, float ths, float the, int first_bay, float low, float high, bool rising) {
    // Share of the climb already done where this bay begins: none in the first bay, half in the
    // second. Other bays return without emitting, so the function may be called for any bay.
    float m0 = 0.0f;
    if (v == first_bay) {
        m0 = 0.0f;
    } else if (v == first_bay + 1) {
        m0 = 0.5f;
    } else {
        return;
    }
    const float delta = high - low;
    // Four sloped pieces per bay, each an eighth of the whole climb. For the ramp from 6.44 to
    // 11.6 rising from bay 30, bay 30 ends at share 0.5, height 9.02, and bay 31 starts at the
    // same share and height, so the halves meet without a step.
    for (int e = 0; e < 4; ++e) {
        const float a0 = ths + static_cast<float>(e) * 0.25f * (the - ths);
        const float a1 = ths + static_cast<float>(e + 1) * 0.25f * (the - ths);
        const float u0 = m0 + static_cast<float>(e) * 0.125f;
        const float u1 = m0 + static_cast<float>(e + 1) * 0.125f;
        const float h0 = rising ? low + delta * u0 : low + delta * (1.0f - u0);
        const float h1 = rising ? low + delta * u1 : low + delta * (1.0f - u1);
        const Vec3 i0t = ellipse_point(33.06f, 21.26f, a0, h0);
        const Vec3 i1t = ellipse_point(33.06f, 21.26f, a1, h1);
        const Vec3 o0t = ellipse_point(34.82f, 23.02f, a0, h0);
        const Vec3 o1t = ellipse_point(34.82f, 23.02f, a1, h1);
        const Vec3 i0b = ellipse_point(33.06f, 21.26f, a0, h0 - 0.35f);
        const Vec3 i1b = ellipse_point(33.06f, 21.26f, a1, h1 - 0.35f);
        const Vec3 o0b = ellipse_point(34.82f, 23.02f, a0, h0 - 0.35f);
        const Vec3 o1b = ellipse_point(34.82f, 23.02f, a1, h1 - 0.35f);
        // Top, underside, inner side and outer side of a slab 0.35 thick. The cross-sections at
        // its ends get no face, as the next piece begins on the same edge.
        emit_quad(emit, i0t, i1t, o1t, o0t, tint(kMarble, 0.94f), kMatStone, true);
        emit_quad(emit, o0b, o1b, i1b, i0b, kDarkStone, kMatDark, true);
        emit_quad(emit, i1b, i1t, i0t, i0b, kDarkStone, kMatDark, true);
        emit_quad(emit, o0b, o0t, o1t, o1b, kDarkStone, kMatDark, true);
    }
}

// One bay: its angles, its kind and its frame (local x along the chord, z
// towards the arena).
struct RingBay {
    int v = 0;
    // Untrimmed bay limits, half a step either side of v * kBayStep. Storeys and ramps use these.
    float ths = 0.0f;
    float the = 0.0f;
    // Limits for the ground and seating bands. They equal ths and the except in the four bays
    // beside the gates.
    float t0 = 0.0f;
    float t1 = 0.0f;
    bool gate = false;
    bool open_side = false;
    bool vom = false;
    bool after_vom = false;
    bool before_vom = false;
    bool sc = false;
    bool ec = false;
    // Length of the chord between the bay's two limits on the 36.0 by 24.2 ellipse; the storey
    // boxes take their width from it.
    float G = 0.0f;
    Quat q_bay{};
    float mid = 0.0f;
};

inline RingBay make_ring_bay(int v) {
    RingBay b;
    b.v = v;
    const float ths = (static_cast<float>(v) - 0.5f) * kBayStep;
    const float the = (static_cast<float>(v) + 0.5f) * kBayStep;
    float t0 = ths;
    float t1 = the;
    // The bands beside a gate are pulled back by about 0.068 radians, a little over half a bay,
    // which widens the opening. Bay 2 would start at 0.196 and starts at 0.264 instead; bay 22
    // would end at 2.945 and ends at 2.877.
    if (v == 2) t0 = 0.26441738f;
    if (v == 26) t0 = 3.4060102f;
    if (v == 22) t1 = 2.8771753f;
    if (v == 46) t1 = 6.0187683f;
    b.ths = ths;
    b.the = the;
    b.t0 = t0;
    b.t1 = t1;
    b.gate = is_gate_bay(v);
    b.open_side = is_open_side_bay(v);
    b.vom = is_vomitorium_bay(v);
    b.after_vom = is_after_vomitorium(v);
    b.before_vom = is_before_vomitorium(v);
    b.sc = ring_start_cap(v);
    b.ec = ring_end_cap(v);

    const Vec3 pa = ellipse_point(36.0f, 24.2f, ths, 0.0f);
    const Vec3 pb = ellipse_point(36.0f, 24.2f, the, 0.0f);
    const float dx = pb.x - pa.x;
    const float dz = pb.z - pa.z;
    // The lower bound keeps the divisions below away from zero.
    const float G = std::max(std::sqrt(dx * dx + dz * dz), 0.5f);
    // A yaw of psi about y carries local +x to (cos psi, 0, -sin psi), so the negated dz is what
    // lays +x along the chord from ths to the. The quaternion then takes half the angle.
    const float psi = atan2_f(-dz / G, dx / G);
    b.G = G;
    b.q_bay = Quat{0.0f, sin_f(psi / 2.0f), 0.0f, cos_f(psi / 2.0f)};
    // Taken from the untrimmed limits, so the storey boxes stay centred on the bay even where t0
    // or t1 was moved.
    b.mid = (ths + the) / 2.0f;
    return b;
}

// 1. Ground level.
template <class Emit>
void emit_ring_bay_ground(Emit& emit, const RingBay& b) {
    const int v = b.v;
    const float t0 = b.t0;
    const float t1 = b.t1;
    const bool gate = b.gate;
    const bool open_side = b.open_side;
    const bool vom = b.vom;
    const bool sc = b.sc;
    const bool ec = b.ec;
    if (!gate && !open_side) {
        // A vomitorium bay leaves out this inner mass so that its passage stays open, but still
        // gets the outer band below.
        if (!vom) {
            emit_ring_band(emit, 32.6f, 20.8f, 36.0f, 24.2f, t0, t1, 4.0f, 6.4f, kDarkStone, kMatDark, true,
                             RingBandFlags{sc, ec, false, true});
        }
        // Starts at 36.01, just clear of the 36.0 face of the band above, so the two surfaces
        // don't coincide. Bays 16 and 8 close the ends that face the open side.
        emit_ring_band(emit, 36.01f, 24.21f, 36.56f, 24.76f, t0, t1, 4.0f, 6.26f, tint(kStone, 0.92f),
                         kMatStone, true, RingBandFlags{sc || v == 16, ec || v == 8, false, true});
    }
}

// 2. Podium, walkway and seating (an open-side bay stops after the walkway).
template <class Emit>
void emit_ring_bay_seating(Emit& emit, const RingBay& b) {
    const int v = b.v;
    const float t0 = b.t0;
    const float t1 = b.t1;
    const bool gate = b.gate;
    const bool open_side = b.open_side;
    const bool vom = b.vom;
    const bool after_vom = b.after_vom;
    const bool before_vom = b.before_vom;
    const bool sc = b.sc;
    const bool ec = b.ec;
    if (!gate) {
        // The podium tops out at 5.79, a hundredth below the underside of the walkway slab, so no
        // two faces share a plane.
        emit_ring_band(emit, 24.0f, 14.0f, 24.85f, 14.85f, t0, t1, 2.35f, 5.79f, kDarkStone, kMatDark, true,
                         RingBandFlags{sc, ec, false, true});
        // The parapet breaks at each vomitorium and at bay 12, the middle of the open side. Its
        // ends are therefore closed in the bays on either side of a break, for example 11 and 13.
        if (!vom && v != 12) {
            emit_ring_band(emit, 24.04f, 14.04f, 24.52f, 14.52f, t0, t1, 6.42f, 6.98f, kStone, kMatStone, false,
                             RingBandFlags{sc || v == 13 || after_vom, ec || v == 11 || before_vom, false, true});
        }
        // An open-side bay keeps the podium and parapet emitted so far and gets neither the slab
        // at 5.8 to 6.4 nor any seat row.
        if (open_side) return;
        if (vom) {
            // One slab runs the full depth from 24.0 to 36.0 and is the floor of the passage. An
            // ordinary bay's slab stops at 26.2, where seat row 0 begins.
            emit_ring_band(emit, 24.0f, 14.0f, 36.0f, 24.2f, t0, t1, 5.8f, 6.4f, kStone, kMatStone, true,
                             RingBandFlags{false, false, false, true});
            emit_brazier(emit, ellipse_point(24.75f, 14.75f, t0 + 0.018325958f, 6.4f));
        } else {
            emit_ring_band(emit, 24.0f, 14.0f, 26.2f, 16.0f, t0, t1, 5.8f, 6.4f, kStone, kMatStone, true,
                             RingBandFlags{sc || v == 16, ec || v == 8, false, false});
        }
        // Over a vomitorium only rows 7 and 8 are built, and they bridge the passage.
        for (int j = vom ? 7 : 0; j <= 8; ++j) {
            const float kj = static_cast<float>(j), kk = static_cast<float>(j + 1);
            // Each row rises 0.4, from 6.8 for row 0 to 10.0 for row 8. A depth of 0.44 makes a
            // row reach 0.04 below the top of the row in front, which leaves no slit between them.
            const float top = 6.4f + 0.4f * static_cast<float>(j + 1);
            float bottom = top - 0.44f;
            // Above a passage both rows end at 9.52 to keep headroom. Elsewhere row 0 reaches down
            // into the walkway slab and row 8 down to 6.35, which makes it the back wall of the
            // seating.
            if (vom) {
                bottom = 9.52f;
            } else if (j == 0) {
                bottom = 5.95f;
            } else if (j == 8) {
                bottom = 6.35f;
            }
            const Vec3 color = (j == 0 || j == 3 || j == 6) ? tint(kMarble, 0.94f) : kMarble;
            // The 6.4 by 4.8 depth of the seating is split into nine equal steps. Rows 0 to 6 are
            // closed next to a vomitorium because that bay lacks them, while rows 7 and 8 run on
            // across it.
            emit_ring_band(emit, 26.2f + 6.4f * kj / 9.0f, 16.0f + 4.8f * kj / 9.0f, 26.2f + 6.4f * kk / 9.0f,
                             16.0f + 4.8f * kk / 9.0f, t0, t1, bottom, top, color, kMatStone, true,
                             RingBandFlags{sc || v == 16 || (j <= 6 && after_vom), ec || v == 8 || (j <= 6 && before_vom),
                                         vom, j == 8});
        }
        if (vom) {
            // The lintel over the passage mouth fills the depth of the missing rows 5 and 6: 26.2
            // + 6.4 * 5 / 9 is 29.7556 and 26.2 + 6.4 * 7 / 9 is 31.1778. Its top of 9.6 matches
            // row 7.
            emit_ring_band(emit, 29.755554f, 18.666666f, 31.177776f, 19.733334f, t0, t1, 9.28f, 9.6f,
                             tint(kStone, 0.94f), kMatStone, true, RingBandFlags{true, true, true, true});
        }
    }
    if (open_side) return;
}

// The awning strip beside an attic mast: from the inner ring up to the
// mast's top, red and cream by turns, lit on both faces; drawn, never
// collided with.
template <class Emit>
void emit_canvas_strip(Emit& emit, int v, float ths, float the) {
    const Vec3 p0 = ellipse_point(30.0f, 18.6f, ths, 26.75f), p1 = ellipse_point(30.0f, 18.6f, the, 26.75f);
    const Vec3 p2 = ellipse_point(35.15f, 23.35f, ths, 28.35f), p3 = ellipse_point(35.15f, 23.35f, the, 28.35f);
    // Strips exist on even bays only, so v is halved before the parity test; v % 2 would give them
    // all one colour. Bays 0, 2 and 4 come out red, cream, red.
    const Vec3 colour = (v / 2) % 2 == 0 ? kRedCanvas : kCreamCanvas;
    emit_tri(emit, p0, p1, p3, colour, kMatCanvas, false);
    emit_tri(emit, p0, p3, p2, colour, kMatCanvas, false);
    // The same four corners in the opposite winding, slightly darker, form the second face.
    emit_tri(emit, p2, p3, p1, tint(colour, 0.85f), kMatCanvas, false);
    emit_tri(emit, p2, p1, p0, tint(colour, 0.85f), kMatCanvas, false);
}

// 3. Storeys.
template <class Emit>
void emit_ring_bay_storeys(Emit& emit, const RingBay& b) {
    const int v = b.v;
    const float ths = b.ths;
    const float the = b.the;
    const bool gate = b.gate;
    const bool vom = b.vom;
    const bool after_vom = b.after_vom;
    const float G = b.G;
    const Quat q_bay = b.q_bay;
    auto M = [&](float rx, float rz, float y) { return ellipse_point(rx, rz, b.mid, y); };
    auto bay_box = [&](const Vec3& c, const Vec3& half, const Vec3& color, float mat, bool collide) {
        emit_box(emit, Transform{c, q_bay}, half, color, mat, collide);
    };
    const int n_storeys = storeys_of(v);
    for (int j = 0; j < n_storeys; ++j) {
        // Storey bases lie at 6.4, 11.6, 16.8 and 22.0. The attic is 5.9 high instead of 5.2 and
        // so ends at 27.9.
        const float P = 6.4f + 5.2f * static_cast<float>(j);
        const float H = j == 3 ? 5.9f : 5.2f;
        const float R = P + H;
        bool to_cornice = false;
        if (j >= 1 && has_gallery_floor(v, j)) {
            // The neighbour tests wrap, so bays 0 and 47 see each other. An end is closed where
            // the next bay has no floor at this level, including at a hole left for a ramp: bay 29
            // closes its end at level 1.
            emit_ring_band(emit, 32.6f, 20.8f, 35.85f, 24.05f, ths, the, P - 0.42f, P,
                             j == 3 ? kTerracotta : tint(kStone, 0.92f), kMatStone, true,
                             RingBandFlags{!has_gallery_floor(v - 1, j), !has_gallery_floor(v + 1, j), true, true});
            if (j <= 2) {
                const Vec3 mb = tint(kMarble, 0.9f);
                auto A = [&](float th, float y) { return ellipse_point(32.62f, 20.82f, th, y); };
                auto B = [&](float th, float y) { return ellipse_point(32.98f, 21.18f, th, y); };
                const float yb = P + 0.02f;
                const float yt = P + 0.92f;
                // These three rail faces are drawn without collision. What stops a walker is the
                // single upright sheet of two triangles below, from the floor to 0.95 above it.
                emit_quad(emit, A(ths, yt), A(the, yt), B(the, yt), B(ths, yt), mb, kMatStone, false);
                emit_quad(emit, B(ths, yb), B(ths, yt), B(the, yt), B(the, yb), tint(kMarble, 0.846f), kMatStone,
                          false);
                emit_quad(emit, A(the, yb), A(the, yt), A(ths, yt), A(ths, yb), tint(kMarble, 0.81f), kMatStone,
                          false);
                emit_tri(emit, B(ths, P), B(ths, P + 0.95f), B(the, P + 0.95f), mb, kMatStone, true);
                emit_tri(emit, B(ths, P), B(the, P + 0.95f), B(the, P), mb, kMatStone, true);
            }
        }
        // At ground storey a gate gets no pillar and no spandrel, just one beam across the bay
        // from 10.56 to 11.6, which leaves the way below it clear. The cornice is still added
        // further down.
        if (j == 0 && gate) {
            bay_box(M(35.45f, 23.65f, R - 0.52f), Vec3{G / 2.0f, 0.52f, 0.55f}, tint(kStone, 1.04f), kMatStone,
                    true);
            to_cornice = true;
        } else {
            const bool attic = j == 3;
            // Only the pillar at the bay's start angle is placed, so two adjoining bays don't both
            // emit one at their common limit.
            bay_box(ellipse_point(35.45f, 23.65f, ths, attic ? P + 2.95f : P + 2.6f),
                    attic ? Vec3{0.6f, 2.95f, 0.5f} : Vec3{0.48f, 2.6f, 0.54f},
                    tint(kStone, 0.98f - 0.03f * static_cast<float>(j)), kMatStone, true);
        }
        if (j == 3) {
            bay_box(M(35.45f, 23.65f, 24.95f), Vec3{G / 2.0f, 2.95f, 0.48f}, tint(kStone, 0.96f), kMatStone,
                    true);
            bay_box(M(35.45f, 23.65f, R - 0.24f), Vec3{G / 2.0f + 0.06f, 0.24f, 0.72f}, kMarble, kMatStone,
                    false);
            if (v % 2 == 0) {
                bay_box(M(35.2f, 23.4f, 26.2f), Vec3{0.11f, 3.6f, 0.11f}, kWoodDark, kMatMast, false);
                emit_canvas_strip(emit, v, ths, the);
            }
        } else {
            if (!to_cornice) {
                // An inner pillar at the start angle would stand in a passage mouth or in the path
                // of a ramp. The ranges reach one bay past each ramp pair, to 32 and 35 for
                // instance, because the pillar there would stand at the end of the ramp in the bay
                // before.
                const bool no_inner = vom || after_vom || (v >= 30 && v <= 35) || (v >= 38 && v <= 43);
                if (!no_inner) {
                    bay_box(ellipse_point(33.06f, 21.26f, ths, P + 2.6f), Vec3{0.38f, 2.6f, 0.42f},
                            kDarkStone, kMatDark, true);
                }
                // The spandrel fills from 3.65 m above the storey's base to its top.
                const float spandrel_lo = P + 3.65f, spandrel_hi = P + H;
                bay_box(M(35.45f, 23.65f, (spandrel_lo + spandrel_hi) / 2.0f), Vec3{G / 2.0f, (H - 3.65f) / 2.0f, 0.52f},
                        kStone, kMatStone, true);
                // Opposite tilts of 0.62 radians about local z; sin 0.31 is 0.30506.
                const Quat qz_minus{0.0f, 0.0f, -0.30505863f, 0.95233357f};
                const Quat qz_plus{0.0f, 0.0f, 0.30505863f, 0.95233357f};
                const Vec3 m = M(35.45f, 23.65f, P + 3.35f);
                const Vec3 off_s = q_bay.rotate(Vec3{-0.28f * G, 0.0f, 0.0f});
                const Vec3 off_e = q_bay.rotate(Vec3{0.28f * G, 0.0f, 0.0f});
                const Vec3 hh{0.24f * G, 0.42f, 0.46f};
                // The tilt is the right-hand factor, so it acts in the bay's own frame before the
                // yaw. With the factors swapped the box would lean about the world z axis instead.
                emit_box(emit, Transform{Vec3{m.x + off_s.x, m.y, m.z + off_s.z}, quat_mul(q_bay, qz_minus)}, hh,
                         tint(kStone, 0.95f), kMatStone, true);
                emit_box(emit, Transform{Vec3{m.x + off_e.x, m.y, m.z + off_e.z}, quat_mul(q_bay, qz_plus)}, hh,
                         tint(kStone, 0.95f), kMatStone, true);
            }
            bay_box(M(35.45f, 23.65f, R - 0.16f), Vec3{G / 2.0f + 0.05f, 0.16f, 0.68f}, kMarble, kMatStone,
                    false);
        }
        auto I = [&](float th, float y) { return ellipse_point(32.6f, 20.8f, th, y); };
        auto O = [&](float th, float y) { return ellipse_point(35.85f, 24.05f, th, y); };
        // Closes the cross-section where the neighbour is lower. Bay 17 has two storeys and bay 16
        // one, so bay 17 walls off its start at j = 1 only.
        if (j >= storeys_of(v - 1)) {
            emit_tri(emit, I(ths, P), I(ths, R), O(ths, R), kTerracotta, kMatDark, true);
            emit_tri(emit, I(ths, P), O(ths, R), O(ths, P), kTerracotta, kMatDark, true);
        }
        if (j >= storeys_of(v + 1)) {
            emit_tri(emit, O(the, P), O(the, R), I(the, R), kTerracotta, kMatDark, true);
            emit_tri(emit, O(the, P), I(the, R), I(the, P), kTerracotta, kMatDark, true);
        }
    }
}

// 4. Ramps.
template <class Emit>
void emit_ring_bay_ramps(Emit& emit, const RingBay& b) {
    const int v = b.v;
    const float ths = b.ths;
    const float the = b.the;
    // At most one of these calls emits, as the bay pairs don't overlap. The upper ends, 11.6 and
    // 16.8, equal the floors of levels 1 and 2, so changing the storey height means changing them
    // too. The falling pair mirrors the rising pair about bay 36.
    emit_ring_ramp(emit, v, ths, the, 30, 6.44f, 11.6f, true);
    emit_ring_ramp(emit, v, ths, the, 33, 11.64f, 16.8f, true);
    emit_ring_ramp(emit, v, ths, the, 41, 6.44f, 11.6f, false);
    emit_ring_ramp(emit, v, ths, the, 38, 11.64f, 16.8f, false);
}

template <class Emit>
void emit_colosseum_ring_bay(Emit& emit, int v) {
    const RingBay b = make_ring_bay(v);
    emit_ring_bay_ground(emit, b);
    emit_ring_bay_seating(emit, b);
    if (b.open_side) return;
    emit_ring_bay_storeys(emit, b);
    emit_ring_bay_ramps(emit, b);
}

}  // namespace tw::procgen::colosseum_detail
