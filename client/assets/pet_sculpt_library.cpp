/*
 * Builds the meshes of six pets and a cobweb from hand-written tables of positions, sizes, colours
 * and occlusion values. Two helpers do most of the geometry: one turns a list of elliptical stops
 * into a capped tube, the other turns a base and a tip into a four-sided spike, and both feed
 * rings of points to a SculptBuilder. Each recipe owns its own builder, adds the parts one after
 * another, and finishes with finalize, which returns the mesh. The builder's group number is the
 * state the parts share, and it moves on as tubes and prisms are added. The library runs the
 * recipes once, inside the initialisation of a function-local static, and hands out a const
 * reference from then on.
 */
#include "client/assets/pet_sculpt_library.h"

#include "client/assets/armor_sculpt_kit.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tw::procgen {
namespace pet_sculpt_detail {
// Raised at the start of a build rather than at its end, so a build that threw and was tried again
// by a later caller would count twice.
std::atomic<int> g_library_builds{0};
}  // namespace pet_sculpt_detail

using detail_armor::make_ring_point;
using detail_armor::RingPoint;
using detail_armor::SculptBuilder;
using detail_pet::add_lofted_body;
using detail_pet::add_tapered_prism;
using detail_pet::TubeStop;

namespace detail_pet {

namespace {

// The direction a lofted body runs through stop i: from the previous stop to
// the next (one-sided at the ends), (0, 0, -1) where the stops coincide.
Vec3 stop_tangent(const std::vector<TubeStop>& stops, size_t i) {
    // Needs at least one stop, since size() - 1 wraps round on an empty list; add_lofted_body has
    // already turned away lists shorter than two.
    const size_t last = stops.size() - 1;
    const Vec3& from = stops[i == 0 ? 0 : i - 1].centre;
    const Vec3& to = stops[i == last ? last : i + 1].centre;
    const Vec3 t = to - from;
    // The limit is on the squared length, so 1e-8 stands for 0.0001 m. An inner stop compares its
    // two neighbours, not itself, so a tube that doubles straight back on itself lands here too.
    if (length_sq(t) < 1e-8f) return {0.0f, 0.0f, -1.0f};
    return normalize_or_zero(t);
}

}  // namespace

void add_lofted_body(SculptBuilder& builder, const std::vector<TubeStop>& stops, int sides, ArmorSculptMat mat,
                     uint8_t wind_flex, bool new_group) {
    // Tested before the group moves on, so a rejected tube leaves the builder untouched. Three
    // sides is the smallest ring that builds, and the compact mouse's tail uses exactly that.
    if (sides <= 2 || stops.size() < 2) return;
    // The cast keeps the number in eight bits, so 255 is followed by 0. Parts stay apart only
    // while a sculpt opens fewer than 256 groups; the cobweb, for one, opens twelve.
    if (new_group) builder.group = static_cast<uint8_t>(builder.group + 1);

    // 1. One ring a stop, across the tangent; its +v side (up for a
    //    horizontal tube) is the lighter one.
    std::vector<std::vector<RingPoint>> rings(stops.size());
    for (size_t i = 0; i < stops.size(); ++i) {
        const TubeStop& stop = stops[i];
        const Vec3 t = stop_tangent(stops, i);
        // A reference parallel to the tangent would give a zero cross product and collapse the
        // ring, so within about 23 degrees of vertical the z axis takes over. Neighbouring rings
        // must still agree on u, or the skin twists between them. The parrot's body crosses the
        // limit between its second and third stops, and both references give u = +x there.
        const Vec3 ref = std::fabs(t.y) > 0.92f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{0.0f, 1.0f, 0.0f};
        const Vec3 u = normalize_or_zero(cross(t, ref));
        const Vec3 v = normalize_or_zero(cross(u, t));
        rings[i].reserve(static_cast<size_t>(sides));
        for (int k = 0; k < sides; ++k) {
            // Point 0 lies on +u and the angle turns towards +v. With 8 sides, point 2 is the +v
            // extreme (s = 1) and point 6 the -v extreme (s = -1). Dividing by sides rather than
            // sides - 1 keeps the last point from doubling the first.
            const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(sides);
            float s = 0.0f;
            float c = 1.0f;
            sincos_f(a, s, c);
            const Vec3 pos = stop.centre + u * c * stop.radii.x + v * s * stop.radii.y;
            // The factor runs from 1.0 on the +v side down to 0.6 opposite. The spider's waist,
            // with ao 0.34, gets 0.34 at the top and 0.204 underneath; the floor of 0.16 takes
            // effect only for stops whose ao is below about 0.27.
            const float ao = clampf(stop.ao * (0.8f + 0.2f * s), 0.16f, 1.0f);
            rings[i].push_back(make_ring_point(pos, stop.color * (0.9f + 0.1f * s), ao, mat, wind_flex));
        }
    }

    // 2. Skin each ring to the next.
    for (size_t i = 0; i + 1 < stops.size(); ++i)
        builder.loft_rings(rings[i], rings[i + 1], stops[i].centre, stops[i + 1].centre, true);

    // 3. Close both ends with fans bulging past the end stops.
    const TubeStop& first = stops.front();
    const TubeStop& last = stops.back();
    // Points outwards, away from the second stop. If the two stops coincide it is zero and the cap
    // point falls back onto the ring's centre. The cap reaches out by 0.35 of radii.z, so the
    // spider's 0.020 gives 0.007 m; radii.z of the inner stops is never read.
    const Vec3 d0 = normalize_or_zero(first.centre - stops[1].centre);
    const Vec3 d1 = normalize_or_zero(last.centre - stops[stops.size() - 2].centre);
    const RingPoint start_cap = make_ring_point(first.centre + d0 * 0.35f * first.radii.z, first.color * 0.88f,
                                           std::max(first.ao * 0.72f, 0.18f), mat, wind_flex);
    // The two ends are shaded differently: the first cap is darkened (ao times 0.72, colour times
    // 0.88) while the last keeps its colour and gains a little ao. Stop order therefore matters,
    // and the recipes list bodies from rear to head and tails from root to tip. Reversing a list
    // would move the dark end to the face or the tail tip.
    const RingPoint end_cap = make_ring_point(last.centre + d1 * 0.35f * last.radii.z, last.color,
                                         std::min(last.ao * 1.02f, 1.0f), mat, wind_flex);
    builder.cap_ring_fan(rings.front(), start_cap, d0, true);
    builder.cap_ring_fan(rings.back(), end_cap, d1, true);
}

// Makes the solid from two fans over one shared ring of four points, one fan closing on the tip
// and the other on a point just behind the base. There are no rings in between, so a limb that has
// to bend needs a lofted body instead.
void add_tapered_prism(SculptBuilder& builder, const Vec3& base, const Vec3& tip, const Vec3& up, float half_width,
                       float half_depth, const Vec3& color, const Vec3& tip_color, float ao, float tip_ao,
                       ArmorSculptMat mat, uint8_t wind_flex) {
    builder.group = static_cast<uint8_t>(builder.group + 1);
    Vec3 axis = tip - base;
    // The limit is again on a squared length, here 0.00001 m: a shorter axis has no dependable
    // direction to build the sides from.
    if (length_sq(axis) < 1e-10f) return;
    axis = normalize_or_zero(axis);

    // The width side is `up` with its part along the axis taken out; an up
    // along the axis falls back to a fixed side.
    Vec3 side_w = up - axis * dot(up, axis);
    if (length_sq(side_w) < 1e-8f) {
        // The chosen world axis is one the prism does not run along, so the cross product below
        // cannot vanish. A vertical prism takes x; one within 0.9 of horizontal in its y component
        // takes y. A zero `up` ends here as well.
        const Vec3 w = std::fabs(axis.y) > 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
        side_w = cross(axis, w);
    }
    side_w = normalize_or_zero(side_w);
    // Follows from side_w and the axis, so the sign of `up` decides which edge is +side_d. For a
    // beak running towards -z with `up` = +x, side_d points upwards, which puts the darker -side_d
    // edge of the ring underneath.
    const Vec3 side_d = normalize_or_zero(cross(side_w, axis));

    // The points go round the base in order: +w, +d, -w, -d. Swapping two of them would make the
    // outline cross itself. The 1.08 gain has no upper clamp here, so a base ao should stay at or
    // below about 0.92; the highest one used, the whiskers' 0.70, gives 0.756.
    const std::vector<RingPoint> ring = {
        make_ring_point(base + side_w * half_width, color, ao, mat, wind_flex),
        make_ring_point(base + side_d * half_depth, color, ao * 1.08f, mat, wind_flex),
        make_ring_point(base - side_w * half_width, color, ao, mat, wind_flex),
        make_ring_point(base - side_d * half_depth, color * 0.86f, ao * 0.78f, mat, wind_flex),
    };
    builder.cap_ring_fan(ring, make_ring_point(tip, tip_color, tip_ao, mat, wind_flex), axis, true);
    // Closes the same ring from behind, which is why the direction is negated. The point sits 0.15
    // of half_width behind the base, 0.0027 m for a cat's ear of half width 0.018.
    builder.cap_ring_fan(ring, make_ring_point(base - axis * 0.15f * half_width, color * 0.75f, ao * 0.65f, mat, wind_flex),
                         -axis, true);
}

}  // namespace detail_pet

namespace {

constexpr ArmorSculptMat kHard = ArmorSculptMat::Hard;
using detail_armor::kSoft;
// A part has a single flex value: the helpers write it to the ring points and cap points alike, so
// the root of a swaying strand carries the same value as its tip.
constexpr uint8_t kRigid = 0;

// Paired features: the x signs in the order the pair is built.
constexpr float kLeftThenRight[2] = {-1.0f, 1.0f};
constexpr float kRightThenLeft[2] = {1.0f, -1.0f};

// A prism as the recipes write it; `mirror` takes the right-hand (+x) form
// to the side whose x sign is given.
struct Prism {
    Vec3 base;
    Vec3 tip;
    // Only a direction hint: the part along the axis is removed and the rest is normalised, so it
    // need be neither perpendicular to the prism nor of unit length.
    Vec3 up;
    float half_width;
    float half_depth;
    Vec3 color;
    Vec3 tip_color;
    float ao;
    float tip_ao;
    // Recipes fill this struct by position and may leave off the last two fields. One that sets
    // wind_flex has to spell out mat first, as the whiskers do even though theirs is the default.
    ArmorSculptMat mat = kSoft;
    uint8_t wind_flex = kRigid;
};

// Works on a copy, and leaves `up` alone on purpose of shading: the outline is the same for either
// sign, but negating an `up` of +x would swap the bright and dark edges. As it stands, both of the
// cat's front legs have their darker edge at the back.
Prism mirror(Prism p, float side) {
    p.base.x *= side;
    p.tip.x *= side;
    return p;
}

void add_prism(SculptBuilder& b, const Prism& p) {
    add_tapered_prism(b, p.base, p.tip, p.up, p.half_width, p.half_depth, p.color, p.tip_color, p.ao, p.tip_ao,
                      p.mat, p.wind_flex);
}

// A slab turned by Ry(yaw) Rx(pitch) Rz(roll).
struct Slab {
    Vec3 pos;
    float yaw;
    float pitch;
    float roll;
    // In each recipe `upper` is smaller than `lower` on all three axes, so the slabs narrow from
    // one face to the other.
    Vec3 lower;
    Vec3 upper;
    Vec3 face;
    Vec3 edge;
    float ao;
    ArmorSculptMat mat = kSoft;
};

// A slab is always rigid, as there is no flex field to set. A part that has to sway must be a
// prism or a lofted body.
void add_slab(SculptBuilder& b, const Slab& s) {
    b.add_faceted_plate(s.pos, Quat::from_yaw_pitch_roll(s.yaw, s.pitch, s.roll), s.lower, s.upper, s.face, s.edge,
                        s.ao, s.mat, kRigid);
}

// A pair of eyes, the +x eye first: hard, unturned, fully lit slabs whose
// edge is the face colour darkened to 0.85.
void add_eye_pair(SculptBuilder& b, const Vec3& right_eye, const Vec3& lower, const Vec3& upper, const Vec3& color) {
    // The slabs are unturned, so changing the sign of x is enough to mirror them.
    for (float side : kRightThenLeft) {
        add_slab(b, {{side * right_eye.x, right_eye.y, right_eye.z}, 0.0f, 0.0f, 0.0f, lower, upper, color,
                     color * 0.85f, 1.0f, kHard});
    }
}

// Eye slab sizes shared by several pets.
constexpr Vec3 kSmallEyeLower{0.0045f, 0.0045f, 0.004f};
// The lower size times 0.72 in x and y and 0.85 in z: 0.0045 gives 0.00324 and 0.004 gives 0.0034.
// The eye sizes written out for the rat, the cat and the raven keep the same ratios, so a resized
// eye should change both vectors together.
constexpr Vec3 kSmallEyeUpper{0.00324f, 0.00324f, 0.0034f};

ArmorSculptMesh build_tomb_spider(bool compact) {
    constexpr Vec3 kRedBrown{0.34f, 0.22f, 0.12f};
    constexpr Vec3 kBone{0.84f, 0.80f, 0.68f};
    constexpr Vec3 kChitin{0.13f, 0.12f, 0.15f};
    SculptBuilder b;
    // Runs from the rear at z = 0.088 to the head at z = -0.056. The waist comes from one narrow
    // stop, 0.013 wide between neighbours of 0.040 and 0.030, with its ao dropped to 0.34 so that
    // the pinch also reads as shadow.
    add_lofted_body(b,
                    {{{0.0f, 0.036f, 0.088f}, {0.022f, 0.018f, 0.020f}, kRedBrown, 0.78f},
                     {{0.0f, 0.048f, 0.056f}, {0.046f, 0.038f, 0.036f}, kBone, 0.95f},
                     {{0.0f, 0.044f, 0.020f}, {0.040f, 0.032f, 0.030f}, kChitin, 0.86f},
                     {{0.0f, 0.030f, -0.002f}, {0.013f, 0.011f, 0.012f}, kChitin, 0.34f},  // the waist
                     {{0.0f, 0.036f, -0.026f}, {0.030f, 0.024f, 0.026f}, kChitin, 0.90f},
                     {{0.0f, 0.032f, -0.056f}, {0.022f, 0.018f, 0.020f}, kRedBrown, 0.92f}},
                    compact ? 5 : 8, kHard, kRigid, true);

    // Four pairs of legs from the hips forward, hip to knee to foot.
    struct LegPair { float hip_z, knee_x, knee_y, knee_z, foot_x, foot_z; };
    // The x values are distances from the middle and take their sign from `side` in the loop.
    // Knees at y 0.072 to 0.084 stand above both the hips at 0.030 and the feet at 0.002, which
    // gives the legs their arch.
    constexpr LegPair kLegs[4] = {{-0.044f, 0.05332f, 0.072f, -0.056f, 0.086f, -0.068f},
                                  {-0.030f, 0.06076f, 0.084f, -0.028f, 0.098f, -0.026f},
                                  {-0.016f, 0.06076f, 0.084f, 0.0f, 0.098f, 0.016f},
                                  {-0.002f, 0.05332f, 0.072f, 0.028f, 0.086f, 0.058f}};
    for (const LegPair& leg : kLegs) {
        for (float side : kLeftThenRight) {
            const Vec3 foot{side * leg.foot_x, 0.002f, leg.foot_z};
            if (compact) {
                // The compact leg goes straight from hip to foot without a knee. Its base sits at
                // y 0.048 instead of the tube's 0.030, while the foot is the same point, so both
                // forms stand on the same footprint.
                add_tapered_prism(b, {side * 0.022f, 0.048f, leg.hip_z}, foot, {0.0f, 0.0f, 1.0f}, 0.008f, 0.012f,
                                  kRedBrown, kChitin, 0.40f, 0.92f, kHard, kRigid);
                continue;
            }
            add_lofted_body(b,
                            {{{side * 0.022f, 0.030f, leg.hip_z}, {0.0075f, 0.0075f, 0.007f}, kChitin, 0.36f},
                             {{side * leg.knee_x, leg.knee_y, leg.knee_z}, {0.0065f, 0.0065f, 0.006f}, kRedBrown, 0.96f},
                             {foot, {0.0028f, 0.0028f, 0.003f}, kChitin, 0.70f}},
                            4, kHard, kRigid, true);
        }
    }
    for (float side : kLeftThenRight) {
        add_prism(b, mirror({{0.014f, 0.028f, -0.056f}, {0.024f, 0.042f, -0.084f}, {1.0f, 0.0f, 0.0f}, 0.006f,
                             0.006f, kRedBrown, kBone, 0.42f, 0.96f, kHard},
                            side));
    }
    if (!compact) add_eye_pair(b, {0.009f, 0.039f, -0.06f}, kSmallEyeLower, kSmallEyeUpper, {0.26f, 0.96f, 0.56f});
    return b.finalize(kTombSpiderCreaseCos);
}

ArmorSculptMesh build_crypt_mouse(bool compact) {
    constexpr Vec3 kGrey{0.62f, 0.60f, 0.58f};
    constexpr Vec3 kPale{0.82f, 0.79f, 0.74f};
    constexpr Vec3 kPink{0.72f, 0.52f, 0.54f};
    constexpr Vec3 kWhisker{0.92f, 0.90f, 0.84f};
    SculptBuilder b;
    add_lofted_body(b,
                    {{{0.0f, 0.026f, 0.052f}, {0.024f, 0.022f, 0.022f}, kGrey, 0.80f},
                     {{0.0f, 0.036f, 0.018f}, {0.036f, 0.034f, 0.034f}, kGrey, 0.94f},
                     {{0.0f, 0.032f, -0.016f}, {0.025f, 0.024f, 0.024f}, kPale, 0.52f},
                     {{0.0f, 0.036f, -0.042f}, {0.026f, 0.024f, 0.026f}, kGrey, 0.92f},
                     {{0.0f, 0.026f, -0.076f}, {0.009f, 0.008f, 0.010f}, kPink, 0.96f}},
                    compact ? 5 : 8, kSoft, kRigid, true);
    // Ears splayed outwards: the left ear turns by +0.35 yaw and -0.28 roll.
    for (float side : kLeftThenRight) {
        add_slab(b, {{side * 0.026f, 0.058f, -0.03f}, -side * 0.35f, 0.18f, side * 0.28f, {0.018f, 0.020f, 0.005f},
                     {0.013f, 0.015f, 0.003f}, kGrey, kPink, 0.48f});
    }
    // The tail's root ring lies inside the body, at the z of the body's first stop, and its start
    // cap points further in, so the join is covered. The middle stop swings to +x and the tip to
    // -x, which makes the S-bend.
    add_lofted_body(b,
                    {{{0.0f, 0.02f, 0.052f}, {0.006f, 0.006f, 0.006f}, kPink, 0.55f},
                     {{0.012f, 0.024f, 0.088f}, {0.004f, 0.004f, 0.004f}, kPink, 0.85f},
                     {{-0.006f, 0.032f, 0.122f}, {0.002f, 0.002f, 0.002f}, kPink, 0.95f}},
                    compact ? 3 : 5, kSoft, kRigid, true);
    // Three whisker pairs fanning down to up; the compact mouse keeps two.
    constexpr float kWhiskerTipYZ[3][2] = {{0.020f, -0.086f}, {0.027f, -0.09f}, {0.034f, -0.094f}};
    // The rows are taken from the start of the table, so it is the highest pair that the compact
    // mouse loses; reordering the rows would change which one goes.
    const int pairs = compact ? 2 : 3;
    for (int i = 0; i < pairs; ++i) {
        for (float side : kLeftThenRight) {
            add_prism(b, mirror({{0.008f, 0.026f, -0.07f}, {0.046f, kWhiskerTipYZ[i][0], kWhiskerTipYZ[i][1]},
                                 {0.0f, 1.0f, 0.0f}, 0.0018f, 0.0016f, kWhisker, kWhisker, 0.70f, 0.98f, kSoft,
                                 kSculptSwayStrand},
                                side));
        }
    }
    if (!compact) add_eye_pair(b, {0.014f, 0.041f, -0.054f}, kSmallEyeLower, kSmallEyeUpper, {0.96f, 0.68f, 0.18f});
    return b.finalize(kSculptCreaseCos);
}

ArmorSculptMesh build_wharf_rat(bool compact) {
    constexpr Vec3 kDark{0.28f, 0.25f, 0.23f};
    constexpr Vec3 kBrown{0.42f, 0.31f, 0.24f};
    constexpr Vec3 kPink{0.56f, 0.44f, 0.42f};
    // The left ear droops to 0.76 of the right's height.
    constexpr float kRightEarTipY = 0.088f;
    // The ratio is taken on the tip's y, measured from the ground: 0.76 * 0.088 = 0.06688. With
    // the ear's root at y 0.062, the right ear rises 0.026 but the left only 0.00488, so it lies
    // almost flat to the side.
    constexpr float kLeftEarTipY = 0.06688f;
    SculptBuilder b;
    add_lofted_body(b,
                    {{{0.0f, 0.038f, 0.092f}, {0.032f, 0.030f, 0.028f}, kDark, 0.76f},
                     {{0.0f, 0.058f, 0.040f}, {0.044f, 0.046f, 0.040f}, kBrown, 0.94f},
                     {{0.0f, 0.048f, -0.015f}, {0.034f, 0.034f, 0.032f}, kDark, 0.48f},
                     {{0.0f, 0.046f, -0.058f}, {0.030f, 0.026f, 0.030f}, kDark, 0.90f},
                     {{0.0f, 0.034f, -0.106f}, {0.011f, 0.010f, 0.012f}, kPink, 0.95f}},
                    compact ? 5 : 8, kSoft, kRigid, true);
    for (float side : kLeftThenRight) {
        const float ear_tip_y = side < 0.0f ? kLeftEarTipY : kRightEarTipY;
        add_prism(b, mirror({{0.024f, 0.062f, -0.046f}, {0.038f, ear_tip_y, -0.038f}, {0.0f, 0.0f, 1.0f}, 0.014f,
                             0.006f, kDark, kPink, 0.42f, 0.94f},
                            side));
        add_prism(b, mirror({{0.028f, 0.026f, -0.028f}, {0.032f, 0.002f, -0.05f}, {1.0f, 0.0f, 0.0f}, 0.010f, 0.010f,
                             kDark, kPink, 0.36f, 0.82f},
                            side));
        add_prism(b, mirror({{0.032f, 0.030f, 0.055f}, {0.036f, 0.002f, 0.032f}, {1.0f, 0.0f, 0.0f}, 0.013f, 0.012f,
                             kDark, kPink, 0.36f, 0.82f},
                            side));
    }
    if (!compact) {
        constexpr Vec3 kTooth{0.94f, 0.90f, 0.76f};
        add_prism(b, {{0.0f, 0.028f, -0.098f}, {0.0f, 0.016f, -0.104f}, {1.0f, 0.0f, 0.0f}, 0.006f, 0.003f, kTooth,
                      kTooth, 0.65f, 0.98f, kHard});
        add_eye_pair(b, {0.018f, 0.052f, -0.072f}, {0.005f, 0.005f, 0.004f}, {0.0036f, 0.0036f, 0.0034f},
                     {0.98f, 0.74f, 0.16f});
    }
    add_lofted_body(b,
                    {{{0.0f, 0.03f, 0.092f}, {0.010f, 0.010f, 0.010f}, kPink, 0.50f},
                     {{0.016f, 0.022f, 0.155f}, {0.006f, 0.006f, 0.006f}, kPink, 0.84f},
                     {{-0.01f, 0.034f, 0.218f}, {0.003f, 0.003f, 0.003f}, kPink, 0.96f}},
                    compact ? 4 : 6, kSoft, kRigid, true);
    return b.finalize(kSculptCreaseCos);
}

// The cat's colours.
constexpr Vec3 kCatBlack{0.11f, 0.12f, 0.16f};
constexpr Vec3 kCatSlate{0.24f, 0.26f, 0.32f};
constexpr Vec3 kCatBone{0.88f, 0.86f, 0.80f};
constexpr Vec3 kCatPink{0.48f, 0.34f, 0.40f};

void add_cat_eyes(SculptBuilder& b, const Vec3& right_eye) {
    add_eye_pair(b, right_eye, {0.0085f, 0.007f, 0.006f}, {0.00612f, 0.00504f, 0.0051f}, {0.18f, 0.98f, 0.58f});
}

// Standing, or Arched: the back raised and the tail bristled.
ArmorSculptMesh build_standing_cat(bool compact, bool arched) {
    SculptBuilder b;
    // Arching lifts only the two middle stops, by 0.048 and 0.024. Head, neck, rump, ears and legs
    // keep their places, so a change to any of those shows in both poses.
    add_lofted_body(b,
                    {{{0.0f, 0.118f, 0.135f}, {0.040f, 0.044f, 0.038f}, kCatBlack, 0.82f},
                     {{0.0f, arched ? 0.18f : 0.132f, 0.045f}, {0.048f, 0.054f, 0.046f}, kCatSlate, 0.92f},
                     {{0.0f, arched ? 0.15f : 0.126f, -0.048f}, {0.046f, 0.050f, 0.044f}, kCatBone, 0.88f},
                     {{0.0f, 0.148f, -0.092f}, {0.032f, 0.032f, 0.032f}, kCatBlack, 0.50f},    // the neck
                     {{0.0f, 0.176f, -0.132f}, {0.046f, 0.042f, 0.044f}, kCatBlack, 0.95f},    // the head
                     {{0.0f, 0.162f, -0.168f}, {0.022f, 0.018f, 0.020f}, kCatBone, 0.96f}},   // the muzzle
                    compact ? 5 : 9, kSoft, kRigid, true);
    for (float side : kLeftThenRight) {
        add_prism(b, mirror({{0.028f, 0.208f, -0.126f}, {0.044f, 0.256f, -0.122f}, {0.0f, 0.0f, 1.0f}, 0.018f,
                             0.011f, kCatBlack, kCatPink, 0.44f, 0.98f},
                            side));
        add_prism(b, mirror({{0.032f, 0.105f, -0.058f}, {0.03f, 0.002f, -0.068f}, {1.0f, 0.0f, 0.0f}, 0.018f,
                             0.018f, kCatBlack, kCatBone, 0.38f, 0.90f},
                            side));
        add_prism(b, mirror({{0.035f, 0.112f, 0.105f}, {0.034f, 0.002f, 0.118f}, {1.0f, 0.0f, 0.0f}, 0.021f,
                             0.020f, kCatBlack, kCatBone, 0.38f, 0.90f},
                            side));
    }
    // The bristled tail is 1.55 times as thick across; its end caps keep
    // their bulge.
    add_lofted_body(b,
                    {{{0.0f, 0.132f, 0.138f}, arched ? Vec3{0.02325f, 0.02325f, 0.015f} : Vec3{0.015f, 0.015f, 0.015f},
                      kCatBlack, 0.56f},
                     {{0.0f, 0.215f, 0.182f}, arched ? Vec3{0.0217f, 0.0217f, 0.014f} : Vec3{0.014f, 0.014f, 0.014f},
                      kCatSlate, 0.90f},
                     {{0.012f, 0.278f, 0.165f},
                      arched ? Vec3{0.01705f, 0.01705f, 0.011f} : Vec3{0.011f, 0.011f, 0.011f}, kCatBone, 0.98f}},
                    compact ? 4 : 6, kSoft, kSculptSwayStrand, true);
    if (!compact) add_cat_eyes(b, {0.021f, 0.18f, -0.164f});
    return b.finalize(kSculptCreaseCos);
}

// Lying curled, the tail wrapped round the front.
ArmorSculptMesh build_curled_cat() {
    SculptBuilder b;
    // Five stops trace an open loop, from the left front round the back to the right front; the
    // head and the tail are laid over the gap. This pose reaches below y = 0: the second stop,
    // centred at y 0.010 with a half height of 0.042, goes down to about -0.032.
    add_lofted_body(b,
                    {{{-0.058f, 0.002f, -0.042f}, {0.032f, 0.028f, 0.030f}, kCatBlack, 0.62f},
                     {{-0.072f, 0.010f, 0.032f}, {0.048f, 0.042f, 0.044f}, kCatBlack, 0.82f},
                     {{0.0f, 0.016f, 0.056f}, {0.054f, 0.046f, 0.048f}, kCatSlate, 0.88f},
                     {{0.068f, 0.010f, 0.018f}, {0.048f, 0.042f, 0.044f}, kCatBlack, 0.84f},
                     {{0.026f, 0.024f, -0.046f}, {0.038f, 0.034f, 0.036f}, kCatBone, 0.72f}},
                    8, kSoft, kRigid, true);
    add_lofted_body(b,
                    {{{0.0f, 0.036f, -0.04f}, {0.036f, 0.034f, 0.034f}, kCatBlack, 0.56f},
                     {{0.0f, 0.048f, -0.076f}, {0.044f, 0.040f, 0.040f}, kCatBlack, 0.94f},
                     {{0.0f, 0.038f, -0.108f}, {0.022f, 0.018f, 0.020f}, kCatBone, 0.96f}},
                    8, kSoft, kRigid, true);
    for (float side : kLeftThenRight) {
        add_prism(b, mirror({{0.028f, 0.078f, -0.072f}, {0.042f, 0.122f, -0.068f}, {0.0f, 0.0f, 1.0f}, 0.018f,
                             0.010f, kCatBlack, kCatPink, 0.44f, 0.98f},
                            side));
        add_slab(b, {{side * 0.026f, -0.008f, -0.086f}, 0.0f, 0.0f, 0.0f, {0.016f, 0.010f, 0.020f},
                     {0.013f, 0.008f, 0.016f}, kCatBone, kCatSlate, 0.82f});
    }
    // Crosses the front from left to right, close against the body, and is rigid, whereas the
    // standing cat's tail carries the sway value.
    add_lofted_body(b,
                    {{{-0.056f, -0.006f, -0.046f}, {0.016f, 0.014f, 0.015f}, kCatBlack, 0.58f},
                     {{-0.012f, -0.014f, -0.092f}, {0.014f, 0.013f, 0.014f}, kCatSlate, 0.88f},
                     {{0.048f, -0.01f, -0.086f}, {0.011f, 0.011f, 0.011f}, kCatBone, 0.96f}},
                    6, kSoft, kRigid, true);
    add_cat_eyes(b, {0.02f, 0.054f, -0.104f});
    return b.finalize(kSculptCreaseCos);
}

ArmorSculptMesh build_ribcage_cat(bool compact, PetSculptPose pose) {
    if (compact) return build_standing_cat(true, false);  // the same compact cat in every pose
    switch (pose) {
        case PetSculptPose::Curled: return build_curled_cat();
        case PetSculptPose::Arched: return build_standing_cat(false, true);
        // Leaving the switch instead of returning here sends a value outside the three named poses
        // to the standing cat as well.
        case PetSculptPose::Standing: break;
    }
    return build_standing_cat(false, false);
}

// A bird's wing: a slab along the flank and, in full detail, a feather tip.
struct Wing {
    Slab slab;  // right-hand wing; yaw and roll flip for the left
    // Also in the right-hand form; mirror flips its x, so it needs no angles of its own.
    Prism tip;
};

void add_bird_side(SculptBuilder& b, const Wing& wing, const Prism& foot, float side, bool compact) {
    Slab slab = wing.slab;
    slab.pos.x *= side;
    // A mirror image across x = 0 reverses turns about y and z but keeps those about x, so pitch
    // is left alone. The parrot's wing, with yaw 0.1, pitch 0.34 and roll -0.14, becomes -0.1,
    // 0.34 and 0.14 on the left.
    slab.yaw *= side;
    slab.roll *= side;
    add_slab(b, slab);
    if (!compact) add_prism(b, mirror(wing.tip, side));
    add_prism(b, mirror(foot, side));
}

ArmorSculptMesh build_pirate_parrot(bool compact) {
    constexpr Vec3 kRed{0.82f, 0.18f, 0.16f};
    constexpr Vec3 kYellow{0.92f, 0.74f, 0.22f};
    constexpr Vec3 kTeal{0.14f, 0.58f, 0.62f};
    constexpr Vec3 kHorn{0.92f, 0.88f, 0.74f};
    constexpr Vec3 kDark{0.10f, 0.10f, 0.12f};
    constexpr Vec3 kAcross{1.0f, 0.0f, 0.0f};
    SculptBuilder b;
    add_lofted_body(b,
                    {{{0.0f, 0.032f, 0.042f}, {0.028f, 0.028f, 0.028f}, kRed, 0.72f},
                     {{0.0f, 0.088f, 0.008f}, {0.046f, 0.052f, 0.044f}, kRed, 0.94f},
                     {{0.0f, 0.142f, -0.014f}, {0.034f, 0.036f, 0.034f}, kYellow, 0.62f},
                     {{0.0f, 0.178f, -0.024f}, {0.036f, 0.036f, 0.038f}, kRed, 0.96f}},
                    compact ? 5 : 8, kSoft, kRigid, true);
    add_prism(b, {{0.0f, 0.176f, -0.052f}, {0.0f, 0.152f, -0.094f}, kAcross, 0.018f, 0.020f, kHorn, kHorn * 0.82f,
                  0.48f, 0.98f, kHard});
    add_prism(b, {{0.0f, 0.158f, -0.048f}, {0.0f, 0.15f, -0.074f}, kAcross, 0.013f, 0.010f, kDark, kDark, 0.40f, 0.86f,
                  kHard});
    add_prism(b, {{0.0f, 0.204f, -0.02f}, {0.0f, 0.242f, 0.016f}, kAcross, 0.024f, 0.010f, kDark, kYellow, 0.52f,
                  0.98f, kSoft, kSculptSwayStrand});
    // The right-hand wing turns by +0.1 yaw and -0.14 roll.
    const Wing wing{{{0.046f, 0.092f, 0.016f}, 0.1f, 0.34f, -0.14f, {0.012f, 0.048f, 0.026f}, {0.008f, 0.036f, 0.018f},
                     kTeal, kYellow, 0.56f},
                    {{0.044f, 0.062f, 0.032f}, {0.032f, 0.022f, 0.088f}, {0.0f, 1.0f, 0.0f}, 0.008f, 0.016f, kTeal,
                     kRed, 0.46f, 0.95f}};
    const Prism foot{{0.022f, 0.03f, 0.004f}, {0.024f, 0.0f, -0.022f}, kAcross, 0.010f, 0.008f, kHorn * 0.7f, kDark,
                     0.36f, 0.88f};
    for (float side : kLeftThenRight) add_bird_side(b, wing, foot, side, compact);
    // The tail tip hangs to y = -0.048, below the feet at y = 0, so the lowest point of this mesh
    // is not where the bird stands.
    add_prism(b, {{0.0f, 0.036f, 0.048f}, {0.0f, -0.048f, 0.168f}, kAcross, 0.020f, 0.007f, kRed, kTeal, 0.48f, 0.96f,
                  kSoft, kSculptSwayStrand});
    // The two sides differ in size, colour, ao and material, so add_eye_pair, which mirrors a
    // single eye, does not fit here.
    if (!compact) {
        // A bright left eye and a patch over the right.
        add_slab(b, {{-0.03f, 0.182f, -0.038f}, 0.0f, 0.0f, 0.0f, {0.006f, 0.006f, 0.005f}, {0.005f, 0.005f, 0.004f},
                     kYellow, kHorn, 1.0f, kHard});
        add_slab(b, {{0.031f, 0.182f, -0.038f}, 0.0f, 0.0f, 0.0f, {0.009f, 0.008f, 0.006f}, {0.007f, 0.007f, 0.005f},
                     kDark, kDark, 0.65f});
    }
    return b.finalize(kSculptCreaseCos);
}

ArmorSculptMesh build_graveyard_raven(bool compact) {
    constexpr Vec3 kBlack{0.09f, 0.10f, 0.14f};
    constexpr Vec3 kBlueBlack{0.16f, 0.19f, 0.28f};
    constexpr Vec3 kGrey{0.22f, 0.24f, 0.28f};
    constexpr Vec3 kAcross{1.0f, 0.0f, 0.0f};
    SculptBuilder b;
    add_lofted_body(b,
                    {{{0.0f, 0.042f, 0.068f}, {0.030f, 0.028f, 0.030f}, kBlack, 0.74f},
                     {{0.0f, 0.088f, 0.012f}, {0.048f, 0.048f, 0.046f}, kBlueBlack, 0.94f},
                     {{0.0f, 0.132f, -0.032f}, {0.038f, 0.040f, 0.038f}, kBlack, 0.52f},
                     {{0.0f, 0.162f, -0.056f}, {0.034f, 0.032f, 0.038f}, kBlueBlack, 0.95f}},
                    compact ? 5 : 8, kSoft, kRigid, true);
    add_prism(b, {{0.0f, 0.158f, -0.082f}, {0.0f, 0.144f, -0.146f}, kAcross, 0.016f, 0.017f, kGrey, kBlack, 0.46f,
                  0.98f, kHard});
    if (!compact) {
        // Throat hackles fanning out to 1.375 times their root's x.
        constexpr float kHackleRootTipX[3][2] = {{-0.016f, -0.022f}, {0.0f, 0.0f}, {0.016f, 0.022f}};
        for (const auto& x : kHackleRootTipX) {
            add_prism(b, {{x[0], 0.118f, -0.052f}, {x[1], 0.094f, -0.076f}, kAcross, 0.009f, 0.006f, kBlack,
                          kBlueBlack, 0.42f, 0.92f});
        }
    }
    const Wing wing{{{0.048f, 0.092f, 0.022f}, 0.08f, 0.42f, -0.12f, {0.012f, 0.052f, 0.028f}, {0.008f, 0.038f, 0.020f},
                     kBlueBlack, kBlack, 0.54f},
                    {{0.044f, 0.068f, 0.046f}, {0.024f, 0.038f, 0.124f}, {0.0f, 1.0f, 0.0f}, 0.008f, 0.018f,
                     kBlueBlack, kBlack, 0.46f, 0.96f}};
    const Prism foot{{0.024f, 0.038f, 0.006f}, {0.026f, 0.0f, -0.026f}, kAcross, 0.010f, 0.009f, kGrey, kBlack, 0.36f,
                     0.88f};
    for (float side : kLeftThenRight) add_bird_side(b, wing, foot, side, compact);
    add_prism(b, {{0.0f, 0.046f, 0.072f}, {0.0f, 0.016f, 0.168f}, kAcross, 0.034f, 0.008f, kBlack, kBlueBlack, 0.48f,
                  0.96f, kSoft, kSculptSwayStrand});
    if (!compact) {
        add_eye_pair(b, {0.026f, 0.166f, -0.07f}, {0.0055f, 0.0055f, 0.0045f}, {0.00396f, 0.00396f, 0.003825f},
                     {0.68f, 0.42f, 0.98f});
    }
    return b.finalize(kSculptCreaseCos);
}

// Must not reach PetSculptLibrary::instance(), directly or through a recipe: it runs while that
// function's static is being initialised, and entering the initialisation again on the same thread
// is undefined behaviour.
PetSculptLibrary build_library() {
    // Relaxed order is enough because the number guards no other data; the finished library is
    // made visible to other threads by the static's own initialisation.
    pet_sculpt_detail::g_library_builds.fetch_add(1, std::memory_order_relaxed);
    PetSculptLibrary lib;
    for (uint8_t s = 0; s < kPetSpeciesCount; ++s) {
        lib.compact[s] = build_pet_species_sculpt(s, true, PetSculptPose::Standing);
        // Every species fills all its pose slots, though only the cat's differ; the others store
        // the same sculpt in each. This costs some memory but lets a reader index by species and
        // pose without a special case.
        for (int p = 0; p < kPetSculptPoseCount; ++p)
            lib.posed[s][p] = build_pet_species_sculpt(s, false, static_cast<PetSculptPose>(p));
    }
    lib.rib_cobweb = build_rib_cobweb_mesh();
    return lib;
}

}  // namespace

ArmorSculptMesh build_pet_species_sculpt(PetSpecies species, bool compact, PetSculptPose pose) {
    switch (species) {
        case kPetTombSpider: return build_tomb_spider(compact);
        case kPetCryptMouse: return build_crypt_mouse(compact);
        case kPetWharfRat: return build_wharf_rat(compact);
        case kPetPirateParrot: return build_pirate_parrot(compact);
        case kPetGraveyardRaven: return build_graveyard_raven(compact);
        default: return build_ribcage_cat(compact, pose);
    }
}

ArmorSculptMesh build_rib_cobweb_mesh() {
    constexpr Vec3 kWeb{0.86f, 0.90f, 0.92f};
    constexpr Vec3 kHub{0.038f, 0.045f, -0.096f};
    // Listed in order round the hub, because the spiral joins each strand to the next in the
    // table; a swapped pair would make it cross itself. For the third anchor the crossing point is
    // hub + 0.58 * (0.094, -0.013, 0.041), about (0.0925, 0.0375, -0.0722).
    constexpr Vec3 kAnchors[6] = {{-0.065f, 0.115f, -0.092f}, {0.115f, 0.118f, -0.072f}, {0.132f, 0.032f, -0.055f},
                                  {0.095f, -0.042f, -0.082f}, {-0.015f, -0.038f, -0.098f}, {-0.078f, 0.035f, -0.09f}};
    // The spiral crosses each radial strand at 0.58 of its length.
    const auto spiral_point = [&](int i) { return kHub + (kAnchors[i % 6] - kHub) * 0.58f; };
    SculptBuilder b;
    for (int i = 0; i < 6; ++i) {
        add_tapered_prism(b, kHub, kAnchors[i], {0.0f, 0.0f, 1.0f}, 0.0028f, 0.0022f, kWeb * 0.85f, kWeb, 0.55f, 0.96f,
                          kSoft, kSculptSwayStrand);
        // In the last pass i + 1 is 6, which the remainder in spiral_point turns back to anchor 0,
        // closing the ring. Each piece narrows to a point where the next one starts at full width.
        add_tapered_prism(b, spiral_point(i), spiral_point(i + 1), {0.0f, 1.0f, 0.0f}, 0.0022f, 0.002f, kWeb * 0.88f,
                          kWeb, 0.62f, 0.94f, kSoft, kSculptSwayStrand);
    }
    return b.finalize(kSculptCreaseCos);
}

const PetSculptLibrary& PetSculptLibrary::instance() {
    static const PetSculptLibrary library = build_library();
    return library;
}

}  // namespace tw::procgen
