// Crowns and hats: four builds from tubes, ellipsoids and boxes in a tilted
// hat frame on the skull. Radii at crown level scale with S (1.12 over a
// helmet); tips and small ornaments keep their size.
#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/vanity_cosmetics.h"
#include "shared/base/float_math.h"

#include <algorithm>

namespace tw {

namespace {

// The materials divide by motion as well as by look: the sway cloth is used for the pompom, plume
// and ribbons, and the plain cloth for parts that keep still.
constexpr float kHatClothMaterial = 8.9f;
constexpr float kHatMetalMaterial = 2.94f;
constexpr float kHatSwayClothMaterial = 308.88f;
constexpr float kHatGemMaterial = 0.0f;

constexpr Vec3 kHatRed{0.78f, 0.17f, 0.2f};
constexpr Vec3 kHatCream{0.9f, 0.85f, 0.72f};
constexpr Vec3 kHatBellGold{0.8f, 0.63f, 0.25f};
constexpr Vec3 kHatCheckCream{0.91f, 0.87f, 0.77f};
constexpr Vec3 kHatCheckRed{0.74f, 0.13f, 0.18f};
constexpr Vec3 kHatSilver{0.8f, 0.83f, 0.88f};
constexpr Vec3 kHatPurple{0.52f, 0.09f, 0.16f};
constexpr Vec3 kHatRibGold{0.86f, 0.7f, 0.28f};
constexpr Vec3 kHatCrownGold{0.92f, 0.74f, 0.26f};
constexpr Vec3 kHatCyan{0.42f, 0.92f, 0.98f};
constexpr Vec3 kHatGemRed{0.88f, 0.16f, 0.22f};
constexpr Vec3 kHatCapDark{0.1f, 0.09f, 0.13f};
constexpr Vec3 kHatGoldStrap{0.78f, 0.64f, 0.26f};
constexpr Vec3 kHatLeatherStrap{0.56f, 0.48f, 0.36f};

constexpr float kHatDegToRad = kPi / 180.0f;

// The share t is not clamped; the callers pass 0 to 1, and anything outside would carry the radius
// past its end values.
float hat_lerp(float a, float b, float t) { return a + (b - a) * t; }

// The parts a build emits: the still ones, which move rigidly with the
// hat frame, and the ones that move on the clock.
enum HatParts : uint8_t { kHatStillParts = 1, kHatMovingParts = 2, kHatAllParts = 3 };

// Built by brace initialisation in emit_hat, so the order of batch, frame, scale and parts
// matters. S widens what sits at crown level; a build applies it itself, as the helpers below do
// not.
struct HatFrame {
    MeshBatch& b;
    Transform f;
    float S;
    uint8_t parts = kHatAllParts;
    bool still() const { return (parts & kHatStillParts) != 0; }
    bool moving() const { return (parts & kHatMovingParts) != 0; }
    void tube(const Vec3& a, const Vec3& e, float r0, float r1, const Vec3& col, int segs, float mat) {
        b.add_local_tube(f, a, e, r0, r1, col, segs, mat, 0.0f, true);
    }
    void ell(const Vec3& c, const Vec3& r, const Vec3& col, int rings, int segs, float mat) {
        b.add_local_ellipsoid(f, c, r, col, rings, segs, mat);
    }
    void box(const Vec3& at, const Quat& rot, const Vec3& half, const Vec3& col, bool glow, float mat) {
        b.add_box(f * Transform{at, rot}, half, col, glow, mat);
    }
    // A moving part that is rigid itself (an ornament that bobs, swings or
    // spins as a whole): with `pieces`, one still piece placed where the
    // clock puts it; else its triangles as ell and box draw them.
    bool pieces = false;
    // The key holds size, colour, detail and material but not the centre c. The centre moves with
    // the clock and goes into the placement instead, so the same key serves at every moment.
    // Anything that alters the ellipsoid's shape or look must join the key.
    void moving_ell(const Vec3& c, const Vec3& r, const Vec3& col, int rings, int segs, float mat) {
        if (!pieces) return ell(c, r, col, rings, segs, mat);
        const uint64_t key = still_piece_key(StillPieceFamily::HatMoving,
                                             {float_key_bits(r.x), float_key_bits(r.y),
                                              float_key_bits(r.z), float_key_bits(col.x), float_key_bits(col.y),
                                              float_key_bits(col.z), static_cast<uint32_t>(rings),
                                              static_cast<uint32_t>(segs), float_key_bits(mat)});
        // Built about the origin, since the frame handed to the callback already contains the
        // offset c.
        b.add_still_piece(key, f * Transform{c, Quat{}}, kUntintedGlowGain, [&](const Transform& at, float) {
            b.add_local_ellipsoid(at, {}, r, col, rings, segs, mat);
        });
    }
    void moving_box(const Vec3& at, const Quat& rot, const Vec3& half, const Vec3& col, bool glow, float mat) {
        if (!pieces) return box(at, rot, half, col, glow, mat);
        b.add_still_box(f * Transform{at, rot}, half, col, glow, mat);
    }
};

// Id 1: a striped paper cone with a bobbing pompom.
void paper_cone(HatFrame& h, float time) {
    // Four steps of 0.05375 make up the height of 0.215, so the last stripe ends exactly at the
    // tip.
    constexpr float kStep = 0.05375f;
    constexpr float kHeight = 0.215f;
    const Vec3 stripes[4] = {kHatRed, kHatCream, kHatRed, kHatCream};
    for (int i = 0; i < 4 && h.still(); ++i) {
        const float y0 = kStep * static_cast<float>(i);
        const float y1 = kStep * static_cast<float>(i + 1);
        // Both ends of a stripe take their radius from the same line, so neighbours meet without a
        // ledge. With S = 1 the first stripe narrows from 0.068 to 0.05325, where the second
        // begins.
        h.tube({0.0f, y0, 0.0f}, {0.0f, y1, 0.0f}, hat_lerp(0.068f * h.S, 0.009f, y0 / kHeight),
               hat_lerp(0.068f * h.S, 0.009f, y1 / kHeight), stripes[i], 10, kHatClothMaterial);
    }
    if (!h.moving()) return;
    // The pompom's underside is at 0.231 - 0.021 = 0.21, a little below the cone's tip at 0.215,
    // so no gap opens. It sways 0.006 to either side.
    h.moving_ell({0.006f * sin_f(5.5f * time), 0.231f, 0.0f}, {0.022f, 0.021f, 0.022f}, {0.93f, 0.88f, 0.74f}, 5, 8,
          kHatSwayClothMaterial);
}

// Id 2: gold band with checks, a leaning striped cone and a swinging bell.
void bell_cone(HatFrame& h, float time) {
    const float r = 0.075f * h.S;
    if (h.still()) {
    h.tube({0.0f, -0.004f, 0.0f}, {0.0f, 0.018f, 0.0f}, 1.07f * r, 1.03f * r, kHatBellGold, 12, kHatMetalMaterial);
    for (int k = 0; k < 8; ++k) {
        const float a = 45.0f * kHatDegToRad * static_cast<float>(k);
        // The checks are centred at 1.14 r, outside the band's 1.07 r, so they stand out from the
        // metal. Eight steps of 45 degrees close the circle, and the even count keeps the two
        // colours alternating all the way round.
        h.box({1.14f * r * cos_f(a), 0.004f, 1.14f * r * sin_f(a)}, yaw_turn(a), {0.018f, 0.006f, 0.024f},
              k % 2 == 0 ? kHatCheckCream : kHatCheckRed, false, kHatClothMaterial);
    }
    const Vec3 stripes[5] = {kHatRed, kHatCream, kHatRed, kHatCream, kHatRed};
    // The lean grows with the square of u, so the cone leaves the band upright and bends toward
    // its tip. At u = 1 it reaches (0.018, 0.245, 0.01), the very point the bell's stem starts
    // from; change one and the other must follow.
    auto at = [](float u) { return Vec3{0.018f * u * u, 0.245f * u, 0.01f * u * u}; };
    for (int i = 0; i < 5; ++i) {
        const float u0 = 0.2f * static_cast<float>(i);
        const float u1 = 0.2f * static_cast<float>(i + 1);
        h.tube(at(u0), at(u1), hat_lerp(r, 0.01f, u0), hat_lerp(r, 0.01f, u1), stripes[i], 12, kHatClothMaterial);
    }
    }
    if (!h.moving()) return;
    // An x position between 0.036 and 0.052, shared by the stem's lower end and the bell so that
    // they swing together.
    const float swing = 0.044f + 0.008f * sin_f(6.5f * time);
    // The stem changes length and direction as it swings, so it is drawn as triangles. The bell
    // moves as a whole and can be a still piece.
    h.tube({0.018f, 0.245f, 0.01f}, {swing, 0.227f, 0.02f}, 0.01f, 0.006f, kHatBellGold, 8, kHatMetalMaterial);
    h.moving_ell({swing, 0.213f, 0.02f}, {0.017f, 0.018f, 0.017f}, kHatBellGold, 5, 8, kHatMetalMaterial);
}

// One plume segment: its end relative to the plume's root x, the share of
// the sway it takes, its radii and colour.
struct HatPlumeSegment {
    // Here y and z are positions in the hat frame, not offsets, and they do not grow over a
    // helmet.
    float dx, sway, y, z, r0, r1;
    Vec3 colour;
};
// The sway share rises from 0.2 to 1, so the plume bends instead of sliding: with w at 0.012 the
// first joint moves 0.0024 and the tip the full 0.012.
constexpr HatPlumeSegment kHatPlume[5] = {
    {-0.017804f, 0.2f, 0.0782f, -0.0086f, 0.0122f, 0.015f, {0.951f, 0.9093f, 0.7896f}},
    {-0.033068f, 0.4f, 0.1148f, 0.0016f, 0.0104f, 0.012f, {0.942f, 0.8886f, 0.7392f}},
    {-0.043614f, 0.6f, 0.1478f, 0.0186f, 0.0086f, 0.009f, {0.933f, 0.8679f, 0.6888f}},
    {-0.047938f, 0.8f, 0.1772f, 0.0424f, 0.0068f, 0.006f, {0.924f, 0.8472f, 0.6384f}},
    {-0.045422f, 1.0f, 0.203f, 0.073f, 0.005f, 0.003f, {0.915f, 0.8265f, 0.588f}},
};

// Id 3: silver coronet, purple spire with gold ribs, a plume and ribbons.
void plumed_spire(HatFrame& h, float time) {
    const float r = 0.08f * h.S;
    if (h.still()) {
    h.tube({0.0f, -0.004f, 0.0f}, {0.0f, 0.026f, 0.0f}, 1.08f * r, 1.04f * r, kHatSilver, 14, kHatMetalMaterial);
    for (int k = 0; k < 6; ++k) {
        const float a = 60.0f * kHatDegToRad * static_cast<float>(k);
        const float x = 1.06f * r * cos_f(a);
        const float z = 1.06f * r * sin_f(a);
        h.tube({x, 0.024f, z}, {x, 0.056f, z}, 0.01f, 0.002f, kHatSilver, 5, kHatMetalMaterial);
    }
    h.tube({0.0f, 0.016f, 0.0f}, {0.0f, 0.285f, 0.0f}, r, 0.011f, kHatPurple, 14, kHatClothMaterial);
    for (float deg : {20.0f, 110.0f, 200.0f, 290.0f}) {
        const float a = deg * kHatDegToRad;
        const float c = cos_f(a);
        const float s = sin_f(a);
        // The ribs start just outside the spire's base at 1.01 r and run in to 0.012 near its tip.
        // A rib on the surface itself would be half buried.
        h.tube({1.01f * r * c, 0.02f, 1.01f * r * s}, {0.012f * c, 0.279f, 0.012f * s}, 0.0055f, 0.0035f, kHatRibGold, 5,
               kHatMetalMaterial);
    }
    }
    if (h.moving()) {
    const float w = 0.012f * sin_f(4.8f * time);
    // This is 0.92 of the coronet radius r, so the plume's root stays inside the band when a
    // helmet widens it.
    const float root = -0.0736f * h.S;
    Vec3 from{root, 0.038f, -0.012f};
    for (const HatPlumeSegment& p : kHatPlume) {
        const Vec3 to{root + p.dx + p.sway * w, p.y, p.z};
        h.tube(from, to, p.r0, p.r1, p.colour, 6, kHatSwayClothMaterial);
        // The next segment starts where this one ended, sway included, which keeps the plume in
        // one piece.
        from = to;
    }
    // The ribbons' upper ends stay fixed near the spire's tip; the lower ends take the sway, both
    // in the same direction.
    h.tube({-0.012f, 0.275f, 0.01f}, {-0.038f + w, 0.14f, 0.078f}, 0.007f, 0.004f, {0.82f, 0.16f, 0.22f}, 4,
           kHatSwayClothMaterial);
    h.tube({0.012f, 0.275f, 0.01f}, {0.038f + w, 0.14f, 0.078f}, 0.007f, 0.004f, {0.88f, 0.72f, 0.28f}, 4,
           kHatSwayClothMaterial);
    }
    // The finial stands after the moving parts, so it needs its own test to stay out of the moving
    // pass.
    if (h.still()) h.ell({0.0f, 0.299f, 0.0f}, {0.016f, 0.022f, 0.016f}, kHatRibGold, 5, 8, kHatMetalMaterial);
}

// Id 4 and above: gold crown with points and gems, a dark cap with ribs, and
// a spinning gem with three orbiting motes.
void coven_crown(HatFrame& h, float time) {
    const float r = 0.085f * h.S;
    if (h.still()) {
    h.tube({0.0f, -0.006f, 0.0f}, {0.0f, 0.034f, 0.0f}, 1.12f * r, 1.07f * r, kHatCrownGold, 16, kHatMetalMaterial);
    for (int k = 0; k < 6; ++k) {
        const float a = 60.0f * kHatDegToRad * static_cast<float>(k);
        const float c = cos_f(a);
        const float s = sin_f(a);
        const Vec3 base{1.09f * r * c, 0.03f, 1.09f * r * s};
        // The points lean outward by 0.008 and alternate between tall and short, 0.098 and 0.076.
        const Vec3 tip{base.x + 0.008f * c, k % 2 == 0 ? 0.098f : 0.076f, base.z + 0.008f * s};
        h.tube(base, tip, 0.012f, 0.0025f, kHatCrownGold, 5, kHatMetalMaterial);
    }
    for (int k = 0; k < 6; ++k) {
        const float a = 60.0f * kHatDegToRad * static_cast<float>(k);
        // The gems share the angles of the points, so the cyan ones sit under the tall points and
        // the red ones under the short.
        h.ell({1.13f * r * cos_f(a), 0.016f, 1.13f * r * sin_f(a)}, {0.009f, 0.011f, 0.009f},
              k % 2 == 0 ? kHatCyan : kHatGemRed, 4, 6, kHatGemMaterial);
    }
    h.tube({0.0f, 0.02f, 0.0f}, {0.0f, 0.1876f, 0.0f}, r, 0.46f * r, kHatCapDark, 14, kHatClothMaterial);
    // The collar hides the joint in the cap: it starts 0.0067 below the top of the lower part, and
    // the upper part starts 0.0067 below the collar's own top.
    h.tube({0.0f, 0.1809f, 0.0f}, {0.0f, 0.201f, 0.0f}, 0.56f * r, 0.5f * r, kHatCrownGold, 14, kHatMetalMaterial);
    h.tube({0.0f, 0.1943f, 0.0f}, {0.0f, 0.335f, 0.0f}, 0.44f * r, 0.009f, kHatCapDark, 12, kHatClothMaterial);
    constexpr float kRibTwist = 48.7f * kHatDegToRad;
    for (int k = 0; k < 6; ++k) {
        const float a = 60.0f * kHatDegToRad * static_cast<float>(k);
        // A rib's upper end is turned 48.7 degrees on from its foot, so the straight tubes slant
        // round the cap and suggest a twist.
        h.tube({1.01f * r * cos_f(a), 0.028f, 1.01f * r * sin_f(a)},
               {0.012f * cos_f(a + kRibTwist), 0.327f, 0.012f * sin_f(a + kRibTwist)}, 0.0055f, 0.003f, kHatCrownGold, 5,
               kHatMetalMaterial);
    }
    }
    if (!h.moving()) return;
    // The floating gem: tilted 20 degrees, then spun about +Y.
    h.moving_box({0.0f, 0.361f, 0.0f}, yaw_turn(1.8f * time) * pitch_turn(20.0f * kHatDegToRad), {0.015f, 0.024f, 0.015f}, kHatCyan,
          true, kGlowMaterial);
    for (int k = 0; k < 3; ++k) {
        const float fk = static_cast<float>(k);
        // The motes circle at radii from 0.048 to 0.064, a third of a turn apart. Adding fk inside
        // the sines puts them out of step, so they do not breathe and bob as one.
        const float rho = 0.056f + 0.008f * sin_f(4.0f * time + fk);
        const float theta = 3.1f * time + 2.0f * kPi * fk / 3.0f;
        h.moving_box({rho * cos_f(theta), 0.357f + 0.016f * cos_f(2.7f * time + 2.1f * fk), rho * sin_f(theta)}, Quat{},
              {0.0075f, 0.0075f, 0.0075f}, k == 0 ? kHatCrownGold : kHatCyan, true, kGlowMaterial);
    }
}

// One hat's parts in frame f; with `pieces`, its rigid moving ornaments as
// still pieces.
void emit_hat(MeshBatch& b, const Transform& f, uint8_t crown_id, bool over_helmet, float time, uint8_t parts,
              bool pieces = false) {
    HatFrame h{b, f, over_helmet ? kHatOverHelmetScale : 1.0f, parts};
    h.pieces = pieces;
    // Chin straps, gold under the grander hats.
    const Vec3 strap = crown_id > kCrownBellCone ? kHatGoldStrap : kHatLeatherStrap;
    // The straps count as still parts and are drawn before the switch, so every hat has them.
    for (float side : {-1.0f, 1.0f})
        if (h.still()) h.tube({side * 0.064f * h.S, 0.004f, -0.01f}, {side * 0.056f * h.S, -0.058f, -0.018f}, 0.0045f, 0.0038f, strap,
               4, kHatClothMaterial);
    switch (crown_id) {
        case kCrownPaperCone: paper_cone(h, time); break;
        case kCrownBellCone: bell_cone(h, time); break;
        case kCrownPlumedSpire: plumed_spire(h, time); break;
        // Id 0 would land here as well and draw a crown, so the caller has to turn it away first.
        default: coven_crown(h, time); break;
    }
}

}  // namespace

void MeshBatch::add_vanity_crown_hat(const Transform& skull, uint8_t crown_id, bool over_helmet, float time) {
    if (crown_id == kCrownNone) return;
    // The tilt applies within the skull's frame, so the hat follows the head. Over a helmet it
    // sits 0.028 higher.
    const Transform hat = skull * Transform{over_helmet ? kHatOverHelmetOffset_m : kHatOffset_m, kHatTilt};
    if (piece_instance_batch == nullptr) {
        emit_hat(*this, hat, crown_id, over_helmet, time, kHatAllParts);
        return;
    }
    // The still parts as one piece, the moving ones as triangles.
    const uint32_t id = std::min<uint32_t>(crown_id, kCrownCovenCrown);
    // The clock is passed along but the still parts do not read it, and the key leaves it out. A
    // still part that used the time would need a different key at every moment.
    add_still_piece(still_piece_key(StillPieceFamily::HatStill, {id, over_helmet ? 1u : 0u}), hat, kUntintedGlowGain,
                    [&](const Transform& at, float) { emit_hat(*this, at, crown_id, over_helmet, time, kHatStillParts); });
    emit_hat(*this, hat, crown_id, over_helmet, time, kHatMovingParts, true);
}

}  // namespace tw
