/*
 * Builds the armour meshes for skull, jaw, chest and pelvis, one public builder per body part,
 * each switching on armour kind and a battered flag. A builder picks an intact or broken ring
 * shape, and a helper then turns table rows into rings, lofts them into a shell and adds slabs for
 * details such as straps and guards. The geometry collects in a local SculptBuilder, which finish
 * turns into the returned mesh, so nothing carries over between calls. In the coordinates used
 * here, y is up, -z is the front and -x is the left. Battered pieces lose part of the shell and
 * some or all of their slabs.
 */
#include "client/assets/armor_head_torso_sculpts.h"

#include "client/assets/armor_sculpt_kit.h"
#include "shared/base/float_math.h"
#include "shared/items/armor_slots.h"

namespace tw::procgen {
namespace {

using namespace detail_armor;
using namespace detail_armor::palette;
// The direction handed to cap for crowns that close straight upwards. The linen hood passes its
// own backward-leaning direction instead, to go with its apex.
constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

// Battered helmets lose the front arc from 225 to 333 degrees; battered
// chest and pelvis pieces lose it from 219.6 to 342 degrees.
constexpr RingShape kHelmetShape = full_ring(16);
// Angles are in radians. The start is negative so that the arc runs upwards through 0, 90 and 180
// degrees, round the back: -0.471239 is -27 degrees, the same place as 333, and 3.92699 is 225,
// which leaves 252 degrees of shell. A start written as 333 degrees would be larger than the end.
constexpr RingShape kHelmetBattered = open_arc(10, -0.471239f, 3.92699f);
// The intact chest uses a higher count than the helmet and pelvis, 20 against 16, and the battered
// chest likewise uses 12 against their 10.
constexpr RingShape kChestShape = full_ring(20);
// From -18 to 219.6 degrees, so 237.6 degrees of shell remain and the gap is 122.4 degrees wide.
constexpr RingShape kChestBattered = open_arc(12, -0.314159f, 3.83274f);
constexpr RingShape kPelvisShape = full_ring(16);
// Uses the same two angles as the battered chest so that the gaps in both pieces line up. Change
// the angles in both places together.
constexpr RingShape kPelvisBattered = open_arc(10, -0.314159f, 3.83274f);

// Lofts each ring to the next.
void loft_chain(SculptBuilder& b, const std::vector<Ring>& rings) {
    // Joins n rings with n - 1 lofts, in row order. Testing i + 1 against the size, rather than i
    // against size() - 1, keeps an empty list from wrapping round to a huge unsigned bound, so
    // zero or one ring adds nothing.
    for (size_t i = 0; i + 1 < rings.size(); ++i) loft(b, rings[i], rings[i + 1]);
}

// Makes one ring per row and keeps the row order, which callers rely on when they pick rings by
// index. All rows share one shape, so the rings of a shell have the same arc and count when they
// are lofted together. Rows use designated initialisers: fields must follow the declaration order
// of RingRow, and those left out take its defaults.
std::vector<Ring> make_rings(std::initializer_list<RingRow> rows, const RingShape& shape) {
    std::vector<Ring> rings;
    rings.reserve(rows.size());
    for (const RingRow& row : rows) rings.push_back(make_ring(row, shape));
    return rings;
}

// Adds the slabs in list order, for the helmets that have several fixed details.
void add_slabs(SculptBuilder& b, std::initializer_list<SlabRow> slabs) {
    for (const SlabRow& s : slabs) add_slab(b, s);
}

// ---- Helmets ----

void linen_hood(SculptBuilder& b, const RingShape& shape, bool slabs) {
    // The two colours are shared by all the rings, so a change of tint here reaches the whole
    // hood; lo also colours the cap and the edge of the brow slab.
    const Vec3 hi{0.23f, 0.28f, 0.45f};
    const Vec3 lo{0.11f, 0.13f, 0.23f};
    const auto rings = make_rings(
        {
            {.y = -0.092f, .rx = 0.158f, .rz_neg = 0.132f, .rz_pos = 0.168f, .cz = 0.024f, .lobes = 6, .ripple = 0.008f, .ao = 0.68f, .hi = hi, .lo = lo, .mat = kSoft, .flex = kCloth},
            {.y = -0.015f, .rx = 0.142f, .rz_neg = 0.148f, .rz_pos = 0.156f, .cz = 0.012f, .lobes = 6, .ripple = 0.006f, .ao = 0.86f, .hi = hi, .lo = lo, .mat = kSoft},
            {.y = 0.078f, .rx = 0.132f, .rz_neg = 0.156f, .rz_pos = 0.154f, .cz = 0.004f, .lobes = 5, .ripple = 0.005f, .ao = 0.95f, .hi = hi, .lo = lo, .mat = kSoft},
            {.y = 0.145f, .rx = 0.056f, .rz_neg = 0.072f, .rz_pos = 0.112f, .cz = 0.038f, .ao = 0.98f, .hi = hi, .lo = lo, .mat = kSoft, .flex = kCloth},
        },
        shape);
    // The rows run from the neck up, so the chain climbs to rings[3], which the cap then closes.
    // That index is written by hand, as it is in the other helmets: a row added at the top must
    // move it too, or the cap lands on an inner ring.
    loft_chain(b, rings);
    // The hood's point falls back.
    cap(b, rings[3], {0.0f, 0.176f, 0.078f}, lo, 0.96f, {0.0f, 0.85f, 0.52f}, kSoft, kCloth);
    // The shell and cap are finished by this point, so a battered helmet keeps them, built on the
    // open arc, and loses only the slabs below. The same early return is used in the other
    // helmets.
    if (!slabs) return;
    add_slab(b, {.pos = {0.0f, 0.088f, -0.142f}, .rot = rot_x(0.25f), .lower = {0.116f, 0.014f, 0.024f},
                 .upper = {0.104f, 0.010f, 0.018f}, .face = kLinenGold, .edge = lo, .ao = 0.92f, .mat = kSoft});
}

// The rows here are not in height order, so loft_chain would join the wrong pairs and the three
// lofts are written out. The brim band, rings[1], is the shared seam: the wall below, the brim and
// the crown all meet there.
void iron_kettle_helm(SculptBuilder& b, const RingShape& shape, bool slabs) {
    const Vec3 dark{0.25f, 0.27f, 0.31f};
    const Vec3 brass{0.70f, 0.54f, 0.24f};
    const auto rings = make_rings(
        {
            {.y = 0.012f, .rx = 0.172f, .rz_neg = 0.174f, .rz_pos = 0.18f, .cz = 0.008f, .lobes = 8, .ripple = 0.003f, .ao = 0.78f, .hi = kIronSteelLight, .lo = dark},  // brim edge
            {.y = 0.038f, .rx = 0.136f, .rz_neg = 0.138f, .rz_pos = 0.142f, .cz = 0.008f, .ao = 0.88f, .hi = brass, .lo = dark},  // brim band
            {.y = 0.108f, .rx = 0.112f, .rz_neg = 0.116f, .rz_pos = 0.118f, .cz = 0.008f, .lobes = 8, .ripple = 0.004f, .ao = 0.96f, .hi = kIronSteelLight, .lo = dark},  // crown
            {.y = -0.062f, .rx = 0.126f, .rz_neg = 0.108f, .rz_pos = 0.142f, .cz = 0.018f, .ao = 0.72f, .hi = dark, .lo = {0.20f, 0.216f, 0.248f}},  // lower rim
        },
        shape);
    // The wall under the brim, from the lower rim at y -0.062 up to the band at 0.038. It passes
    // inside the brim edge, which is wider at 0.172 against 0.126 for the rim.
    loft(b, rings[3], rings[1]);
    // As with the other lofts, the lower ring comes first: the edge at y 0.012, then the band at
    // 0.038. The brim therefore slopes down and outwards.
    loft(b, rings[0], rings[1]);  // the sloping brim
    loft(b, rings[1], rings[2]);
    cap(b, rings[2], {0.0f, 0.152f, 0.008f}, brass, 1.0f, kUp);
    if (!slabs) return;
    add_slab(b, {.pos = {0.0f, -0.022f, -0.132f}, .lower = {0.018f, 0.044f, 0.014f}, .upper = {0.012f, 0.040f, 0.010f},
                 .face = brass, .edge = dark, .ao = 0.92f});  // nasal bar
}

void bronze_crested_helm(SculptBuilder& b, const RingShape& shape, bool slabs) {
    const Vec3 dark{0.48f, 0.33f, 0.14f};
    const auto rings = make_rings(
        {
            {.y = -0.045f, .rx = 0.126f, .rz_neg = 0.118f, .rz_pos = 0.144f, .cz = 0.016f, .ao = 0.80f, .hi = kBronzeBright, .lo = dark},
            {.y = 0.032f, .rx = 0.132f, .rz_neg = 0.138f, .rz_pos = 0.142f, .cz = 0.012f, .lobes = 6, .ripple = 0.003f, .ao = 0.94f, .hi = kBronzeBright, .lo = dark},
            {.y = 0.102f, .rx = 0.106f, .rz_neg = 0.115f, .rz_pos = 0.118f, .cz = 0.010f, .lobes = 6, .ripple = 0.003f, .ao = 0.98f, .hi = kBronzeBright, .lo = dark},
        },
        shape);
    // Three rings give two lofts. The widest ring is the middle one, so the shell narrows both
    // towards the crown and towards the neck.
    loft_chain(b, rings);
    cap(b, rings[2], {0.0f, 0.138f, 0.01f}, kBronzeBright, 1.0f, kUp);
    if (!slabs) return;
    // Both cheek guards share these extents. The right one is the left one mirrored in x: its x
    // position and its turn about y change sign, while the tilt about x stays the same. Edit the
    // two rows together to keep them symmetrical.
    const Vec3 cheek_lower{0.016f, 0.048f, 0.046f};
    const Vec3 cheek_upper{0.012f, 0.038f, 0.034f};
    add_slabs(b, {
        {.pos = {0.0f, -0.012f, -0.136f}, .lower = {0.014f, 0.046f, 0.014f}, .upper = {0.010f, 0.042f, 0.010f}, .face = kBronzeBright, .edge = dark, .ao = 0.94f},  // nasal
        {.pos = {-0.088f, -0.058f, -0.095f}, .rot = rot_y(0.32f) * rot_x(0.15f), .lower = cheek_lower, .upper = cheek_upper, .face = kBronzeBright, .edge = dark, .ao = 0.88f},  // left cheek guard
        {.pos = {0.088f, -0.058f, -0.095f}, .rot = rot_y(-0.32f) * rot_x(0.15f), .lower = cheek_lower, .upper = cheek_upper, .face = kBronzeBright, .edge = dark, .ao = 0.88f},  // right cheek guard
        {.pos = {0.0f, 0.155f, 0.012f}, .lower = {0.014f, 0.022f, 0.118f}, .upper = {0.010f, 0.018f, 0.106f}, .face = dark, .edge = kBronzeBright, .ao = 0.90f},  // crest holder
        {.pos = {0.0f, 0.205f, 0.018f}, .lower = {0.022f, 0.044f, 0.148f}, .upper = {0.014f, 0.038f, 0.132f}, .face = kBronzeCrest, .edge = kBronzeCrestShadow, .ao = 0.95f, .mat = kSoft, .flex = kCloth},  // crest
    });
}

void gothic_armet(SculptBuilder& b, const RingShape& shape, bool slabs) {
    const Vec3 dark{0.34f, 0.37f, 0.43f};
    const Vec3 gold{0.78f, 0.62f, 0.27f};
    const auto rings = make_rings(
        {
            {.y = -0.075f, .rx = 0.128f, .rz_neg = 0.118f, .rz_pos = 0.168f, .cz = 0.018f, .lobes = 8, .ripple = 0.004f, .ao = 0.72f, .hi = kGothicSteelLight, .lo = dark},
            {.y = -0.020f, .rx = 0.138f, .rz_neg = 0.142f, .rz_pos = 0.156f, .cz = 0.010f, .lobes = 8, .ripple = 0.005f, .ao = 0.90f, .hi = kGothicSteelLight, .lo = dark},
            {.y = 0.045f, .rx = 0.140f, .rz_neg = 0.150f, .rz_pos = 0.150f, .cz = 0.006f, .lobes = 8, .ripple = 0.006f, .ao = 0.96f, .hi = kGothicSteelLight, .lo = dark},
            {.y = 0.108f, .rx = 0.116f, .rz_neg = 0.126f, .rz_pos = 0.128f, .cz = 0.006f, .lobes = 8, .ripple = 0.005f, .ao = 0.98f, .hi = kGothicSteelLight, .lo = dark},
            {.y = 0.148f, .rx = 0.062f, .rz_neg = 0.074f, .rz_pos = 0.076f, .cz = 0.006f, .ao = 1.0f, .hi = gold, .lo = kGothicSteelLight},
        },
        shape);
    // Five rings give four lofts, ending at the small gold ring, rings[4], that the cap closes.
    loft_chain(b, rings);
    cap(b, rings[4], {0.0f, 0.168f, 0.006f}, gold, 1.0f, kUp);
    if (!slabs) return;
    // The eye slit is not a hole in the shell. It is a slab of its own whose face and edge share
    // one colour, with an ao of 0.22 where the other slabs have 0.78 or more, so that it reads as
    // a dark gap. It is centred further forward than the visor, at z -0.162 against -0.148, and
    // should move with it.
    add_slabs(b, {
        {.pos = {0.0f, 0.118f, 0.005f}, .lower = {0.013f, 0.052f, 0.138f}, .upper = {0.006f, 0.058f, 0.126f}, .face = gold, .edge = kGothicSteelLight, .ao = 0.98f},  // comb
        {.pos = {0.0f, -0.016f, -0.148f}, .rot = rot_x(0.24f), .lower = {0.098f, 0.044f, 0.028f}, .upper = {0.032f, 0.030f, 0.054f}, .face = kGothicSteelLight, .edge = gold, .ao = 0.92f},  // visor
        {.pos = {0.0f, 0.022f, -0.162f}, .lower = {0.086f, 0.010f, 0.014f}, .upper = {0.078f, 0.007f, 0.016f}, .face = kGothicVisorSlit, .edge = kGothicVisorSlit, .ao = 0.22f},  // eye slit
        {.pos = {0.0f, -0.088f, 0.155f}, .rot = rot_x(-0.42f), .lower = {0.108f, 0.028f, 0.042f}, .upper = {0.096f, 0.022f, 0.036f}, .face = dark, .edge = gold, .ao = 0.78f},  // neck guard
    });
}

// ---- Chest pieces ----

void linen_tunic(SculptBuilder& b, const RingShape& shape, bool slabs) {
    const auto rings = make_rings(
        {
            {.y = -0.195f, .rx = 0.194f, .rz_neg = 0.132f, .rz_pos = 0.130f, .lobes = 8, .ripple = 0.009f, .ao = 0.72f, .hi = kLinenClothLight, .lo = kLinenClothDark, .mat = kSoft, .flex = kCloth},
            {.y = -0.02f, .rx = 0.212f, .rz_neg = 0.142f, .rz_pos = 0.134f, .lobes = 8, .ripple = 0.007f, .ao = 0.88f, .hi = kLinenClothLight, .lo = kLinenClothDark, .mat = kSoft},
            {.y = 0.168f, .rx = 0.216f, .rz_neg = 0.138f, .rz_pos = 0.134f, .lobes = 6, .ripple = 0.005f, .ao = 0.95f, .hi = kLinenClothLight, .lo = kLinenClothDark, .mat = kSoft},
            {.y = 0.205f, .rx = 0.145f, .rz_neg = 0.112f, .rz_pos = 0.116f, .ao = 0.94f, .hi = kLinenGold, .lo = kLinenClothDark, .mat = kSoft},  // collar
        },
        shape);
    loft_chain(b, rings);  // an open tube: no caps
    if (!slabs) return;
    // Two equal gold bands down the front, either side of the middle. They use kCloth flex like
    // the hem ring, whereas the three rings above the hem leave flex at its default.
    for (const float x : {-0.062f, 0.062f}) {
        add_slab(b, {.pos = {x, 0.005f, -0.144f}, .lower = {0.022f, 0.188f, 0.009f}, .upper = {0.016f, 0.182f, 0.012f},
                     .face = kLinenGold, .edge = kLinenClothDark, .ao = 0.94f, .mat = kSoft, .flex = kCloth});
    }
}

void iron_breastplate(SculptBuilder& b, const RingShape& shape, bool slabs) {
    // Four overlapping lames, each its own smoothing group so the overlaps
    // stay sharp; the middle two bulge most.
    constexpr int kLames = 4;
    // Works from the bottom lame to the top one. Lames start 0.082 apart but are 0.09 tall, so
    // each overlaps the next by 0.008: the first spans y -0.155 to -0.065 and the second starts at
    // -0.073.
    for (int i = 0; i < kLames; ++i) {
        // The step comes before the lofts, so even the first lame leaves the group the builder
        // started with. The cast is needed because the sum is an int; past 255 the group would
        // wrap to 0.
        b.group = static_cast<uint8_t>(b.group + 1);
        // The bulge factor, a sine sampled evenly about its peak: i = 0 and 3 give about 0.43, i =
        // 1 and 2 about 0.93. The bottom rx is then about 0.198 for the outer lames and 0.216 for
        // the middle two. The 0.6 and 4.2 are tied to four lames; with another count the curve is
        // no longer symmetrical.
        const float c = sin_f(kSculptPi * (static_cast<float>(i) + 0.6f) / 4.2f);
        const float y0 = -0.155f + 0.082f * static_cast<float>(i);
        const Ring bottom = make_ring({.y = y0, .rx = 0.182f + 0.036f * c, .rz_neg = 0.121f + 0.024f * c,
                                       .rz_pos = 0.117f + 0.016f * c, .lobes = 8, .ripple = 0.004f, .ao = 0.66f,
                                       .hi = kIronSteelDark, .lo = kIronSteelDark * 0.78f},
                                      shape);
        // The top ring is wider than the bottom one by 0.011 in x and 0.010 in z, so every lame
        // flares upwards. Only the last lame gets a brass upper edge, which forms the neckline.
        const Ring top = make_ring({.y = y0 + 0.09f, .rx = 0.193f + 0.036f * c, .rz_neg = 0.131f + 0.024f * c,
                                    .rz_pos = 0.127f + 0.016f * c, .lobes = 8, .ripple = 0.004f, .ao = 0.94f,
                                    .hi = i == kLames - 1 ? kIronBrass : kIronSteelLight, .lo = kIronSteelDark},
                                   shape);
        loft(b, bottom, top);
    }
    if (!slabs) return;
    add_slab(b, {.pos = {0.0f, 0.025f, -0.148f}, .lower = {0.030f, 0.145f, 0.014f}, .upper = {0.018f, 0.135f, 0.020f},
                 .face = kIronBrass, .edge = kIronSteelDark, .ao = 0.94f});  // ridge
    // The straps sit at y 0.185, just above the top edge of the last lame at 0.181. A change to
    // the lame count or spacing has to move them as well.
    for (const float x : {-0.145f, 0.145f}) {
        add_slab(b, {.pos = {x, 0.185f, 0.0f}, .lower = {0.032f, 0.016f, 0.095f}, .upper = {0.026f, 0.012f, 0.085f},
                     .face = kIronStrap, .edge = kIronBrass, .ao = 0.86f, .mat = kSoft});  // shoulder straps
    }
}

// Takes the battered flag itself, not the opposite slabs flag of the other chest helpers, and
// needs no ring shape because there is no shell to break.
void bronze_harness(SculptBuilder& b, bool battered) {
    // No shell: four crossed leather straps, front and back, and three discs.
    const Vec3 strap_lower{0.168f, 0.022f, 0.012f};
    const Vec3 strap_upper{0.160f, 0.018f, 0.010f};
    // Two depths times two opposite turns give the four straps, an X in front and an X behind.
    // They are added whether the harness is battered or not.
    for (const float z : {-0.122f, 0.12f}) {
        for (const float turn : {-0.6f, 0.6f}) {
            add_slab(b, {.pos = {0.0f, 0.055f, z}, .rot = rot_z(turn), .lower = strap_lower, .upper = strap_upper,
                         .face = kBronzeLeather, .edge = kBronzeDark, .ao = 0.88f, .mat = kSoft});
        }
    }
    // The front and back discs are turned a quarter turn in opposite directions, so their narrower
    // upper faces point away from each other.
    const SlabRow front_disc{.pos = {-0.078f, 0.092f, -0.128f}, .rot = rot_x(-kSculptHalfPi),
                             .lower = {0.064f, 0.012f, 0.060f}, .upper = {0.032f, 0.022f, 0.030f},
                             .face = kBronzeBright, .edge = kBronzeDark, .ao = 0.96f};
    add_slab(b, front_disc);
    // A battered harness loses only the right front disc. The right disc is a copy with x negated,
    // which is enough for a mirror image because the disc is turned about x alone.
    if (!battered) {
        SlabRow right = front_disc;
        right.pos.x = 0.078f;
        add_slab(b, right);
    }
    add_slab(b, {.pos = {0.0f, 0.055f, 0.126f}, .rot = rot_x(kSculptHalfPi), .lower = {0.052f, 0.012f, 0.052f},
                 .upper = {0.024f, 0.020f, 0.024f}, .face = kBronzeBright, .edge = kBronzeDark, .ao = 0.94f});
}

void gothic_cuirass(SculptBuilder& b, const RingShape& shape, bool slabs) {
    const Vec3 l = kGothicSteelLight;
    const Vec3 d = kGothicSteelDark;
    const auto rings = make_rings(
        {
            {.y = -0.246f, .rx = 0.212f, .rz_neg = 0.148f, .rz_pos = 0.142f, .cz = 0.004f, .lobes = 10, .ripple = 0.005f, .ao = 0.70f, .hi = kGothicGold, .lo = d},
            {.y = -0.192f, .rx = 0.196f, .rz_neg = 0.136f, .rz_pos = 0.132f, .cz = 0.004f, .lobes = 10, .ripple = 0.005f, .ao = 0.76f, .hi = l, .lo = d},
            {.y = -0.132f, .rx = 0.176f, .rz_neg = 0.124f, .rz_pos = 0.122f, .cz = 0.004f, .lobes = 10, .ripple = 0.004f, .ao = 0.80f, .hi = kGothicGold, .lo = d},
            {.y = -0.035f, .rx = 0.214f, .rz_neg = 0.148f, .rz_pos = 0.134f, .cz = -0.004f, .lobes = 10, .ripple = 0.007f, .ao = 0.92f, .hi = l, .lo = d},
            {.y = 0.075f, .rx = 0.228f, .rz_neg = 0.156f, .rz_pos = 0.138f, .cz = -0.006f, .lobes = 10, .ripple = 0.008f, .ao = 0.98f, .hi = l, .lo = d},
            {.y = 0.162f, .rx = 0.196f, .rz_neg = 0.134f, .rz_pos = 0.128f, .cz = 0.002f, .lobes = 8, .ripple = 0.005f, .ao = 0.95f, .hi = l, .lo = d},
            {.y = 0.202f, .rx = 0.142f, .rz_neg = 0.108f, .rz_pos = 0.112f, .cz = 0.004f, .ao = 0.96f, .hi = kGothicGold, .lo = l},
        },
        shape);
    // Both ends stay open, as in the tunic. The rows shape a waist: rx narrows from 0.212 at the
    // hem to 0.176 at y -0.132, then widens to 0.228 at the chest before closing in to the neck.
    loft_chain(b, rings);
    if (!slabs) return;
    add_slab(b, {.pos = {0.0f, 0.032f, -0.158f}, .lower = {0.026f, 0.135f, 0.018f}, .upper = {0.008f, 0.125f, 0.028f},
                 .face = kGothicGold, .edge = l, .ao = 0.98f});  // ridge
    // Multiplying by side mirrors each pair. Positions in x take side and turns about z take
    // -side, so the left fauld edge sits at x -0.068 turned by +0.44 and the right one at 0.068
    // turned by -0.44.
    for (const float side : {-1.0f, 1.0f}) {  // left (-x) first
        add_slab(b, {.pos = {side * 0.068f, -0.042f, -0.146f}, .rot = rot_z(-side * 0.44f),
                     .lower = {0.068f, 0.018f, 0.014f}, .upper = {0.058f, 0.012f, 0.018f}, .face = kGothicGold,
                     .edge = d, .ao = 0.90f});  // fauld edge
        add_slab(b, {.pos = {side * 0.158f, 0.188f, -0.01f}, .rot = rot_z(-side * 0.18f),
                     .lower = {0.034f, 0.018f, 0.098f}, .upper = {0.028f, 0.014f, 0.088f}, .face = kGothicStrap,
                     .edge = kGothicGold, .ao = 0.88f, .mat = kSoft});  // shoulder strap
    }
}

// ---- Pelvis guards ----

void linen_kilt(SculptBuilder& b, const RingShape& shape, bool battered) {
    const auto rings = make_rings(
        {
            {.y = -0.145f, .rx = 0.192f, .rz_neg = 0.138f, .rz_pos = 0.138f, .lobes = 7, .ripple = 0.010f, .ao = 0.70f, .hi = {0.21f, 0.26f, 0.42f}, .lo = kLinenClothDark, .mat = kSoft, .flex = kCloth},
            {.y = 0.055f, .rx = 0.168f, .rz_neg = 0.118f, .rz_pos = 0.118f, .lobes = 7, .ripple = 0.005f, .ao = 0.92f, .hi = kLinenGold, .lo = kLinenClothDark, .mat = kSoft},
        },
        shape);
    loft_chain(b, rings);
    // The pelvis helpers take battered, where most helmet and chest helpers take slabs, its
    // opposite. Passing the wrong one compiles without complaint, since both are bool.
    if (battered) return;
    add_slab(b, {.pos = {0.0f, -0.055f, -0.132f}, .lower = {0.048f, 0.138f, 0.009f}, .upper = {0.036f, 0.130f, 0.012f},
                 .face = kLinenGold, .edge = kLinenClothDark, .ao = 0.94f, .mat = kSoft, .flex = kCloth});  // front panel
}

void iron_fauld(SculptBuilder& b, const RingShape& shape, bool battered) {
    const auto rings = make_rings(
        {
            {.y = -0.055f, .rx = 0.176f, .rz_neg = 0.122f, .rz_pos = 0.118f, .lobes = 6, .ripple = 0.004f, .ao = 0.78f, .hi = kIronSteelLight, .lo = kIronSteelDark},
            {.y = 0.052f, .rx = 0.168f, .rz_neg = 0.116f, .rz_pos = 0.114f, .lobes = 6, .ripple = 0.004f, .ao = 0.92f, .hi = kIronBrass, .lo = kIronSteelDark},
        },
        shape);
    loft_chain(b, rings);
    // Front tassets, left first; a battered fauld keeps only the left.
    for (const float x : {-0.092f, 0.092f}) {
        // The break ends the loop rather than skipping one side, so it depends on the negative x
        // coming first. With the list reversed, a battered fauld would lose both tassets.
        if (battered && x > 0.0f) break;
        add_slab(b, {.pos = {x, -0.098f, -0.118f}, .lower = {0.058f, 0.055f, 0.012f}, .upper = {0.048f, 0.046f, 0.016f},
                     .face = kIronSteelLight, .edge = kIronBrass, .ao = 0.90f});
    }
}

void bronze_belt_and_kilt(SculptBuilder& b, const RingShape& shape, bool battered) {
    const auto rings = make_rings(
        {
            {.y = -0.005f, .rx = 0.168f, .rz_neg = 0.116f, .rz_pos = 0.114f, .ao = 0.90f, .hi = kBronzeBright, .lo = kBronzeDark},
            {.y = 0.045f, .rx = 0.164f, .rz_neg = 0.112f, .rz_pos = 0.110f, .ao = 0.94f, .hi = kBronzeBright, .lo = kBronzeLeather},
        },
        shape);
    loft_chain(b, rings);
    // Ten leather strips round the belt, 36 degrees apart; a battered kilt
    // keeps the back half (strips 0 to 5).
    constexpr int kStrips = 10;
    // Strip 0 is at the +x side, strip 5 at the -x side and strips 1 to 4 behind, where the sine
    // is positive. The strips dropped, at 216 to 324 degrees, cover the gap in the belt, though
    // the one at 216 hangs just beside it.
    constexpr int kBatteredStrips = 6;
    constexpr float kStripStep = kSculptTwoPi / kStrips;
    for (int i = 0; i < (battered ? kBatteredStrips : kStrips); ++i) {
        // For i = 3 the angle is 108 degrees, which puts the strip at about x -0.052, z 0.112, on
        // an ellipse that matches the belt's 0.168 half width.
        const float theta = kStripStep * static_cast<float>(i);
        float s, c;
        sincos_f(theta, s, c);
        // The turn keeps the broad side of the strip along the belt and its thin side facing
        // outwards. At 90 degrees, straight behind, the turn is 0 and the width already runs along
        // x; at 0 degrees it is a quarter turn and the width runs along z.
        add_slab(b, {.pos = {0.168f * c, -0.068f, 0.118f * s}, .rot = rot_y(kSculptHalfPi - theta),
                     .lower = {0.022f, 0.062f, 0.008f}, .upper = {0.018f, 0.056f, 0.011f}, .face = kBronzeLeather,
                     .edge = kBronzeBright, .ao = 0.88f, .mat = kSoft, .flex = kCloth});
    }
}

void gothic_tassets(SculptBuilder& b, const RingShape& shape, bool battered) {
    // Three overlapping bands, each lofted from its lower ring up to its
    // upper ring in a group of its own.
    struct Band { float y_upper, y_lower, r_upper[3], r_lower[3]; Vec3 hi_upper; };
    // Bands run from top to bottom, and each radius triple is rx, rz_neg, rz_pos. Each band starts
    // 0.008 above the end of the one before (0.026 against 0.018) and a little outside it (rx
    // 0.184 against 0.180), so the lower bands lap over the upper ones. Keep both margins when
    // changing a row, or gaps or crossing surfaces appear.
    const Band bands[3] = {
        {0.068f, 0.018f, {0.172f, 0.118f, 0.116f}, {0.180f, 0.124f, 0.122f}, kGothicGold},
        {0.026f, -0.024f, {0.184f, 0.130f, 0.128f}, {0.192f, 0.136f, 0.134f}, kGothicSteelLight},
        {-0.016f, -0.066f, {0.196f, 0.142f, 0.140f}, {0.204f, 0.148f, 0.146f}, kGothicSteelLight},
    };
    for (const Band& band : bands) {
        // A new group for each band, as with the lames of the breastplate, keeps the overlaps from
        // being smoothed into one surface.
        b.group = static_cast<uint8_t>(b.group + 1);
        const Ring upper = make_ring({.y = band.y_upper, .rx = band.r_upper[0], .rz_neg = band.r_upper[1],
                                      .rz_pos = band.r_upper[2], .lobes = 8, .ripple = 0.004f, .ao = 0.92f,
                                      .hi = band.hi_upper, .lo = kGothicSteelDark},
                                     shape);
        const Ring lower = make_ring({.y = band.y_lower, .rx = band.r_lower[0], .rz_neg = band.r_lower[1],
                                      .rz_pos = band.r_lower[2], .lobes = 8, .ripple = 0.005f, .ao = 0.72f,
                                      .hi = kGothicSteelLight, .lo = kGothicSteelDark * 0.82f},
                                     shape);
        loft(b, lower, upper);
    }
    // Two tassets, left first; a battered guard keeps only the left.
    for (const float side : {-1.0f, 1.0f}) {
        // This break also relies on the left side coming first. In the slab below, the turns about
        // y and z change sign with side while the one about x does not, which makes the right
        // tasset a mirror image of the left.
        if (battered && side > 0.0f) break;
        add_slab(b, {.pos = {side * 0.095f, -0.105f, -0.122f},
                     .rot = rot_y(-side * 0.16f) * rot_x(0.16f) * rot_z(side * 0.12f),
                     .lower = {0.062f, 0.062f, 0.012f}, .upper = {0.044f, 0.052f, 0.018f}, .face = kGothicSteelLight,
                     .edge = kGothicGold, .ao = 0.94f});
    }
}

}  // namespace

// Battered helmets get the open shape and no slabs; both follow from the one flag. The reference
// binds straight to one of two namespace constants, so nothing is copied and it cannot dangle. A
// kind without a case adds no geometry and still goes through finish.
ArmorSculptMesh build_skull_sculpt(BoneArmorKind kind, bool battered) {
    SculptBuilder b;
    const RingShape& shape = battered ? kHelmetBattered : kHelmetShape;
    const bool slabs = !battered;
    switch (kind) {
        case kArmorLinenVestment: linen_hood(b, shape, slabs); break;
        case kArmorIronPlate: iron_kettle_helm(b, shape, slabs); break;
        case kArmorBronze: bronze_crested_helm(b, shape, slabs); break;
        case kArmorGothicKnightPlate: gothic_armet(b, shape, slabs); break;
        default: break;
    }
    return finish(b);
}

// A battered jaw piece is dropped whole: it returns a default mesh before a builder exists. Bronze
// and kinds without a case take the other way out, through finish with nothing added.
ArmorSculptMesh build_jaw_sculpt(BoneArmorKind kind, bool battered) {
    if (battered) return {};
    SculptBuilder b;
    switch (kind) {
        case kArmorLinenVestment: {
            const Vec3 face{0.14f, 0.17f, 0.28f};
            // The edge colour is worked out from the face, three quarters as bright here: 0.14,
            // 0.17, 0.28 becomes 0.105, 0.1275, 0.21. A new face colour therefore carries its edge
            // along.
            add_slab(b, {.pos = {0.0f, -0.016f, -0.07f}, .lower = {0.078f, 0.034f, 0.024f},
                         .upper = {0.066f, 0.028f, 0.018f}, .face = face, .edge = face * 0.75f, .ao = 0.82f,
                         .mat = kSoft});
            break;
        }
        case kArmorIronPlate: {
            const Vec3 face{0.44f, 0.46f, 0.50f};
            add_slab(b, {.pos = {0.0f, -0.012f, -0.074f}, .lower = {0.082f, 0.032f, 0.022f},
                         .upper = {0.068f, 0.026f, 0.018f}, .face = face, .edge = face * 0.72f, .ao = 0.86f});
            break;
        }
        case kArmorGothicKnightPlate: {
            // A bevor: two open rings over the front arc (194.4 to 345.6 degrees).
            constexpr RingShape kBevor = open_arc(8, 3.39292f, 6.03186f);
            const Vec3 gold{0.78f, 0.62f, 0.27f};
            const Vec3 steel{0.55f, 0.58f, 0.64f};
            // The lower ring is gold fading to dark steel and the upper one steel with gold, so
            // the trim swaps ends between them. Both must use kBevor, so that the two arcs start
            // and end at the same angles.
            const Ring r1 = make_ring({.y = -0.046f, .rx = 0.082f, .rz_neg = 0.088f, .rz_pos = 0.042f, .cz = -0.018f,
                                       .lobes = 4, .ripple = 0.004f, .ao = 0.76f, .hi = gold, .lo = steel * 0.7f},
                                      kBevor);
            const Ring r2 = make_ring({.y = 0.016f, .rx = 0.096f, .rz_neg = 0.106f, .rz_pos = 0.048f, .cz = -0.018f,
                                       .lobes = 4, .ripple = 0.005f, .ao = 0.94f, .hi = steel, .lo = gold},
                                      kBevor);
            loft(b, r1, r2);
            break;
        }
        default: break;  // bronze helmets have cheek guards instead
    }
    return finish(b);
}

// Three kinds get the ring shape and the slabs flag; bronze gets battered directly because it has
// no shell. Keep that difference in mind when adding a kind.
ArmorSculptMesh build_chest_sculpt(BoneArmorKind kind, bool battered) {
    SculptBuilder b;
    const RingShape& shape = battered ? kChestBattered : kChestShape;
    const bool slabs = !battered;
    switch (kind) {
        case kArmorLinenVestment: linen_tunic(b, shape, slabs); break;
        case kArmorIronPlate: iron_breastplate(b, shape, slabs); break;
        case kArmorBronze: bronze_harness(b, battered); break;
        case kArmorGothicKnightPlate: gothic_cuirass(b, shape, slabs); break;
        default: break;
    }
    return finish(b);
}

// Passes battered on unchanged, since the helpers differ in what they drop: the linen panel, the
// right tasset of the iron and gothic guards, or the front strips of the bronze kilt. The open
// shape breaks the shell in all four.
ArmorSculptMesh build_pelvis_sculpt(BoneArmorKind kind, bool battered) {
    SculptBuilder b;
    const RingShape& shape = battered ? kPelvisBattered : kPelvisShape;
    switch (kind) {
        case kArmorLinenVestment: linen_kilt(b, shape, battered); break;
        case kArmorIronPlate: iron_fauld(b, shape, battered); break;
        case kArmorBronze: bronze_belt_and_kilt(b, shape, battered); break;
        case kArmorGothicKnightPlate: gothic_tassets(b, shape, battered); break;
        default: break;
    }
    return finish(b);
}

}  // namespace tw::procgen
