/*
 * Builds the four right-limb meshes of an armour kind, each entry point filling a fresh
 * SculptBuilder, switching on the kind and closing with finish. Most pieces are rings stacked
 * along y and lofted in pairs, with slabs added for discs, plates and straps; the gothic foot
 * stacks its rings along z instead. The builder's group counter is the state the helpers share, so
 * the order of emission decides which group a loft or slab falls in. A battered piece keeps the
 * same rows but ends sooner, and drops its slabs. A kind without a case reaches finish with
 * nothing emitted.
 */
#include "client/assets/armor_limb_sculpts.h"

#include "client/assets/armor_sculpt_kit.h"
#include "shared/base/float_math.h"
#include "shared/items/armor_slots.h"

namespace tw::procgen {
namespace {

using namespace detail_armor;
using namespace detail_armor::palette;

// Linen limb shades, darker down the limb.
constexpr Vec3 kSleeveDark{0.11f, 0.13f, 0.22f};
constexpr Vec3 kForearmDark{0.09f, 0.11f, 0.19f};
constexpr Vec3 kShinDark{0.09f, 0.11f, 0.18f};
// The iron shoulder's own brass and the gothic gauntlet's own steel.
constexpr Vec3 kShoulderBrass{0.72f, 0.56f, 0.25f};
constexpr Vec3 kGauntletSteel{0.59f, 0.62f, 0.68f};

// Moves the builder on to the next group number. Call it before the loft it is meant to set apart:
// nothing steps the number back, so later slabs and lofts stay in that group until the next call.
// The cast makes the count wrap from 255 to 0.
void new_group(SculptBuilder& b) { b.group = static_cast<uint8_t>(b.group + 1); }

// Two rings lofted bottom to top: the shape of most limb pieces.
void sleeve(SculptBuilder& b, const RingShape& shape, const RingRow& lower, const RingRow& upper) {
    // Both rings take the same shape, which keeps their segment count, arc and closed flag equal;
    // loft reads that flag from the lower ring alone.
    loft(b, make_ring(lower, shape), make_ring(upper, shape));
}

// Rings lofted one to the next, the first `lofts` joints of the chain only.
void ring_chain(SculptBuilder& b, const RingShape& shape, std::initializer_list<RingRow> rows, size_t lofts) {
    std::vector<Ring> rings;
    for (const RingRow& row : rows) rings.push_back(make_ring(row, shape));
    // Neighbouring lofts share a ring, so the chain has no gaps. Three rows with lofts = 1 join
    // rings 0 and 1 only; lofts = 2 adds the joint from 1 to 2, and a larger limit changes
    // nothing. The bound is written as i + 1 because size() - 1 would wrap round for an empty
    // list.
    for (size_t i = 0; i + 1 < rings.size() && i < lofts; ++i) loft(b, rings[i], rings[i + 1]);
}

// ---- Shoulder pieces ----

// Pauldron lames cover the outer side of the arm, -81 to 171 degrees.
constexpr float kPauldronA0 = -1.41372f;
// With the start angle this spans 252 degrees and leaves 108 uncovered, so iron's nine segments
// average 28 degrees each and gothic's ten average 25.2.
constexpr float kPauldronA1 = 2.98451f;

// A laminated pauldron: lame i is one loft from its lower ring to its upper
// ring in a group of its own; s = 1 - shrink i scales radii and centre.
struct PauldronLames {
    int count;
    // Taken off once per lame above the lowest, so it has to stay below 1 / (count - 1), or the
    // top lame's scale falls to zero or turns negative.
    float shrink;
    int segments;
    // In both tables height is 0.010 more than y_step, so a lame's top rises past the bottom edge
    // of the next one. With height below y_step, bare bands would open between the lames.
    float y0, y_step, height;
    float lower_rx, lower_rz, lower_cx, upper_rx, upper_rz, upper_cx;
    int lobes;
    float lower_ripple, upper_ripple;
    float lower_ao, upper_ao;
    // first_hi replaces lower_hi on lame 0 alone, which gives the gothic pauldron a single gold
    // rim at its bottom edge. Iron sets the two equal and shows no such rim.
    Vec3 first_hi, lower_hi, lower_lo, upper_hi, upper_lo;
};

// Designated initialisers must follow the declaration order of PauldronLames, so moving a field
// there means moving it in both tables too.
constexpr PauldronLames kIronPauldron{
    .count = 3, .shrink = 0.12f, .segments = 9, .y0 = -0.150f, .y_step = 0.052f, .height = 0.062f,
    .lower_rx = 0.086f, .lower_rz = 0.084f, .lower_cx = 0.020f, .upper_rx = 0.076f, .upper_rz = 0.074f,
    .upper_cx = 0.016f, .lobes = 4, .lower_ripple = 0.005f, .upper_ripple = 0.004f, .lower_ao = 0.94f,
    .upper_ao = 0.72f, .first_hi = kIronSteelLight, .lower_hi = kIronSteelLight, .lower_lo = kIronSteelDark,
    .upper_hi = kShoulderBrass, .upper_lo = kIronSteelDark * 0.8f};
// Traced for the top lame, i = 3: s = 1 - 0.33 = 0.67, the lower ring sits at y = -0.155 + 0.144 =
// -0.011 with rx 0.088 * 0.67 = 0.059, and the upper ring at y = 0.047. That covers the start of
// the collar at y = 0.02.
constexpr PauldronLames kGothicPauldron{
    .count = 4, .shrink = 0.11f, .segments = 10, .y0 = -0.155f, .y_step = 0.048f, .height = 0.058f,
    .lower_rx = 0.088f, .lower_rz = 0.086f, .lower_cx = 0.022f, .upper_rx = 0.078f, .upper_rz = 0.076f,
    .upper_cx = 0.018f, .lobes = 6, .lower_ripple = 0.004f, .upper_ripple = 0.004f, .lower_ao = 0.96f,
    .upper_ao = 0.72f, .first_hi = kGothicGold, .lower_hi = kGothicSteelLight, .lower_lo = kGothicSteelDark,
    .upper_hi = kGothicSteelLight, .upper_lo = kGothicSteelDark * 0.85f};
// A battered pauldron keeps its first two lames.
constexpr int kBatteredPauldronLames = 2;

void pauldron_lames(SculptBuilder& b, const PauldronLames& p, bool battered) {
    const RingShape arc = open_arc(p.segments, kPauldronA0, kPauldronA1);
    // The battered count replaces p.count and is not clamped to it, so a table needs at least two
    // lames for the battered form to be a subset of the whole one.
    const int lames = battered ? kBatteredPauldronLames : p.count;
    for (int i = 0; i < lames; ++i) {
        new_group(b);
        // Radii and the x centre shrink by the same factor, so a lame draws in toward the bone's
        // axis and not just about its own centre. For iron at i = 2, s = 0.76 and the outermost x
        // of the lower ring goes from 0.020 + 0.086 = 0.106 to 0.081, before ripple.
        const float s = 1.0f - p.shrink * static_cast<float>(i);
        const float y = p.y0 + p.y_step * static_cast<float>(i);
        sleeve(b, arc,
               {.y = y, .rx = p.lower_rx * s, .rz_neg = p.lower_rz * s, .rz_pos = p.lower_rz * s, .cx = p.lower_cx * s,
                .lobes = p.lobes, .ripple = p.lower_ripple, .ao = p.lower_ao, .hi = i == 0 ? p.first_hi : p.lower_hi,
                .lo = p.lower_lo},
               {.y = y + p.height, .rx = p.upper_rx * s, .rz_neg = p.upper_rz * s, .rz_pos = p.upper_rz * s,
                .cx = p.upper_cx * s, .lobes = p.lobes, .ripple = p.upper_ripple, .ao = p.upper_ao, .hi = p.upper_hi,
                .lo = p.upper_lo});
    }
}

void iron_pauldron(SculptBuilder& b, bool battered) {
    pauldron_lames(b, kIronPauldron, battered);
    if (battered) return;
    // The spike, pointing out and down.
    new_group(b);
    constexpr RingShape kSpike = full_ring(6);
    // The spike's base has no cap. Its ring reaches x = 0.075 + 0.022 = 0.097, while the lowest
    // lame's surface at that height is near 0.098 before ripple, so the open end starts inside the
    // plate. Moving the base outward would expose it.
    const Ring base = make_ring({.y = -0.115f, .rx = 0.022f, .rz_neg = 0.022f, .rz_pos = 0.022f, .cx = 0.075f,
                                 .ao = 0.86f, .hi = kShoulderBrass, .lo = kIronSteelDark},
                                kSpike);
    const Ring tip = make_ring({.y = -0.155f, .rx = 0.012f, .rz_neg = 0.012f, .rz_pos = 0.012f, .cx = 0.125f,
                                .ao = 0.96f, .hi = kShoulderBrass, .lo = kIronSteelLight},
                               kSpike);
    loft(b, base, tip);
    // The fan's centre lies beyond the tip ring, so the cap forms a point and not a flat end. Its
    // normal has unit length and roughly follows the step from base centre to tip centre, (0.05,
    // -0.04).
    cap(b, tip, {0.158f, -0.178f, 0.0f}, kShoulderBrass, 1.0f, {0.8f, -0.6f, 0.0f});
}

void gothic_pauldron(SculptBuilder& b, bool battered) {
    pauldron_lames(b, kGothicPauldron, battered);
    if (battered) return;
    // Neither this slab nor the rondel opens a group, so both stay in the last lame's group; the
    // collar is the next to get its own.
    add_slab(b, {.pos = {0.012f, -0.175f, 0.0f}, .rot = rot_z(0.18f), .lower = {0.008f, 0.042f, 0.068f},
                 .upper = {0.004f, 0.036f, 0.054f}, .face = kGothicGold, .edge = kGothicSteelLight, .ao = 0.96f});  // rolled edge
    // A quarter turn about x lays the slab's thin y axis along z, so the plate stands upright like
    // a disc. The knee pieces use the same turn.
    add_slab(b, {.pos = {0.042f, -0.078f, 0.074f}, .rot = rot_x(kSculptHalfPi), .lower = {0.042f, 0.009f, 0.042f},
                 .upper = {0.020f, 0.016f, 0.020f}, .face = kGothicGold, .edge = kGothicSteelDark, .ao = 0.94f});  // rondel
    new_group(b);
    sleeve(b, full_ring(10),
           {.y = 0.02f, .rx = 0.052f, .rz_neg = 0.052f, .rz_pos = 0.052f, .ao = 0.86f, .hi = kGothicSteelLight,
            .lo = kGothicSteelDark},
           {.y = 0.125f, .rx = 0.045f, .rz_neg = 0.045f, .rz_pos = 0.045f, .ao = 0.92f, .hi = kGothicGold,
            .lo = kGothicSteelDark});  // collar
}

// Bronze has one lame, kept in both states, so battering costs it only the straps. Its rows are
// written out here, without pauldron_lames, and everything stays in one group.
void bronze_shoulder(SculptBuilder& b, bool battered) {
    const RingShape arc = open_arc(9, kPauldronA0, kPauldronA1);
    sleeve(b, arc,
           {.y = -0.148f, .rx = 0.078f, .rz_neg = 0.076f, .rz_pos = 0.076f, .cx = 0.02f, .lobes = 4, .ripple = 0.003f,
            .ao = 0.96f, .hi = kBronzeBright, .lo = kBronzeDark},
           {.y = -0.068f, .rx = 0.072f, .rz_neg = 0.070f, .rz_pos = 0.070f, .cx = 0.016f, .lobes = 4,
            .ripple = 0.003f, .ao = 0.80f, .hi = kBronzeBright, .lo = kBronzeDark});
    if (battered) return;
    // Three leather straps hanging from the lame.
    for (const float phi : {-0.48f, 0.0f, 0.48f}) {
        float s, c;
        sincos_f(phi, s, c);
        // The straps stand on a circle of radius 0.056 round the bone. At phi = 0.48 the position
        // is x = 0.050, z = 0.026, and turning by -phi points the slab's thin x axis outward along
        // that same radius. With +phi the outer two straps would be twisted off the circle.
        add_slab(b, {.pos = {0.056f * c, -0.028f, 0.056f * s}, .rot = rot_y(-phi), .lower = {0.007f, 0.038f, 0.016f},
                     .upper = {0.005f, 0.034f, 0.013f}, .face = kBronzeLeather, .edge = kBronzeBright, .ao = 0.86f,
                     .mat = kSoft});
    }
}

// ---- Gauntlets ----

void gothic_gauntlet(SculptBuilder& b, bool battered) {
    constexpr RingShape kShape = full_ring(10);
    const Ring r1 = make_ring({.y = -0.132f, .rx = 0.050f, .rz_neg = 0.048f, .rz_pos = 0.052f, .lobes = 6,
                               .ripple = 0.003f, .ao = 0.88f, .hi = kGothicGold, .lo = kGothicSteelDark},
                              kShape);
    // This ring ends the first band and starts the second, so the two meet without a gap. r3 is
    // shared in the same way between the second band and the cuff.
    const Ring r2 = make_ring({.y = -0.025f, .rx = 0.045f, .rz_neg = 0.044f, .rz_pos = 0.045f, .lobes = 6,
                               .ripple = 0.003f, .ao = 0.94f, .hi = kGauntletSteel, .lo = kGothicSteelDark},
                              kShape);
    loft(b, r1, r2);
    // The battered form therefore stops at y = -0.025. The slabs further down sit mostly past the
    // wrist and would hang free without the bands and cuff.
    if (battered) return;  // only the first band
    const Ring r3 = make_ring({.y = 0.058f, .rx = 0.036f, .rz_neg = 0.035f, .rz_pos = 0.036f, .lobes = 6,
                               .ripple = 0.002f, .ao = 0.78f, .hi = kGothicGold, .lo = kGothicSteelDark},
                              kShape);
    loft(b, r2, r3);
    // The step comes after the wrist loft and before the cuff, which widens from rx 0.036 to 0.054
    // in its own group. The three slabs that follow remain in that group.
    new_group(b);
    const Ring r4 = make_ring({.y = 0.104f, .rx = 0.054f, .rz_neg = 0.048f, .rz_pos = 0.050f, .lobes = 6,
                               .ripple = 0.004f, .ao = 0.96f, .hi = kGauntletSteel, .lo = kGothicSteelDark},
                              kShape);
    loft(b, r3, r4);  // the flared cuff
    add_slab(b, {.pos = {0.0f, 0.128f, 0.014f}, .lower = {0.044f, 0.022f, 0.024f}, .upper = {0.040f, 0.018f, 0.020f},
                 .face = kGauntletSteel, .edge = kGothicGold, .ao = 0.96f});  // hand plate
    add_slab(b, {.pos = {0.0f, 0.158f, 0.016f}, .rot = rot_x(-0.28f), .lower = {0.038f, 0.018f, 0.020f},
                 .upper = {0.030f, 0.014f, 0.014f}, .face = kGothicGold, .edge = kGothicSteelDark, .ao = 0.92f});  // knuckle guard
    // The wing sits on the outer side alone, so the gauntlet is not symmetric in x and the left
    // arm needs a mirrored mesh, not a plain copy.
    add_slab(b, {.pos = {0.048f, -0.128f, -0.018f}, .rot = rot_y(0.35f), .lower = {0.012f, 0.042f, 0.038f},
                 .upper = {0.006f, 0.032f, 0.028f}, .face = kGothicGold, .edge = kGauntletSteel, .ao = 0.94f});  // elbow wing
}

// ---- Sabatons ----

// The gothic sabaton's laminated foot: five lames front to back along z.
struct FootLame {
    // z places the lame along the foot and y is its centre along the bone. The half sizes run in x
    // and y, and half_height is further scaled point by point in foot_lame_ring.
    float z, y, half_width, half_height;
    bool gold;
};
// z has to rise from entry to entry, since gothic_foot lofts each lame to the next. The width
// peaks at the second lame, 0.044, and narrows to 0.018 at the last.
constexpr FootLame kLames[5] = {
    {-0.042f, 0.166f, 0.042f, 0.026f, false}, {0.015f, 0.168f, 0.044f, 0.028f, true},
    {0.072f, 0.172f, 0.041f, 0.025f, false},  {0.128f, 0.176f, 0.033f, 0.020f, true},
    {0.178f, 0.180f, 0.018f, 0.013f, false},
};
// Keep this even: foot_lame_ring splits the halves at kLamePoints / 2, which is the point at angle
// pi only for an even count.
constexpr int kLamePoints = 8;

// One lame's ring in the plane of its z. The upper half (sin a >= 0) is
// flattened; the lower half runs deeper on the inner side (cos a < 0.2),
// lit and in the light steel unless the lame is gold.
std::vector<RingPoint> foot_lame_ring(const FootLame& lame) {
    std::vector<RingPoint> ring(kLamePoints);
    for (int k = 0; k < kLamePoints; ++k) {
        const float a = kSculptTwoPi * static_cast<float>(k) / static_cast<float>(kLamePoints);
        float s, c;
        sincos_f(a, s, c);
        // The halves are taken from k, not from the float sine: at k = 4 the
        // float angle lies a hair past pi and its sine a hair below zero.
        const bool lower = k > kLamePoints / 2;
        // With eight points, k = 0 to 4 take 0.55, k = 5 and 6 take 1.22, and k = 7, where c is
        // about 0.71, takes 1.0. For the first lame k = 2 lands at y = 0.166 + 0.55 * 0.026 =
        // 0.180 and k = 6 at 0.166 - 1.22 * 0.026 = 0.134, which just reaches the shin's last ring
        // at 0.135.
        const float f = !lower ? 0.55f : (c < 0.2f ? 1.22f : 1.0f);
        // Gold lames keep one colour all round, but the ao below still differs between their
        // halves.
        const Vec3 color = lame.gold ? kGothicGold : (lower ? kGothicSteelLight : kGothicSteelDark);
        ring[static_cast<size_t>(k)] = make_ring_point({lame.half_width * c, lame.y + f * lame.half_height * s, lame.z},
                                                       color, lower ? 0.96f : 0.65f);
    }
    return ring;
}

// These rings lie in planes of constant z, while make_ring lays its rings at constant y, so the
// points and centres are made by hand and passed straight to the builder. Five lames give four
// lofts, each in its own group. The first cap stays in the group the shin left, and the toe cap
// shares the last loft's.
void gothic_foot(SculptBuilder& b) {
    std::vector<RingPoint> prev = foot_lame_ring(kLames[0]);
    b.cap_ring_fan(prev, make_ring_point({0.0f, 0.166f, -0.058f}, kGothicSteelDark, 0.72f), {0.0f, 0.0f, -1.0f}, true);
    for (size_t i = 1; i < std::size(kLames); ++i) {
        new_group(b);
        std::vector<RingPoint> next = foot_lame_ring(kLames[i]);
        b.loft_rings(prev, next, {0.0f, kLames[i - 1].y, kLames[i - 1].z}, {0.0f, kLames[i].y, kLames[i].z}, true);
        // The move must follow the loft, which still reads next. It saves building each ring
        // twice, and after the loop prev holds the last lame's ring for the toe cap.
        prev = std::move(next);
    }
    b.cap_ring_fan(prev, make_ring_point({0.0f, 0.176f, 0.218f}, kGothicGold, 0.98f), {0.0f, 0.0f, 1.0f}, true);  // the toe
}

}  // namespace

ArmorSculptMesh build_shoulder_right_sculpt(BoneArmorKind kind, bool battered) {
    SculptBuilder b;
    switch (kind) {
        case kArmorLinenVestment:
            // Only the upper row sets flex, so the sway class applies to that ring and the lower
            // one keeps 0. Battering lowers the upper ring from y = 0.135 to 0.02, cutting the
            // length from 0.280 to 0.165 while its radius and gold shade stay the same.
            sleeve(b, full_ring(10),
                   {.y = -0.145f, .rx = 0.072f, .rz_neg = 0.072f, .rz_pos = 0.072f, .cx = 0.01f, .lobes = 5,
                    .ripple = 0.005f, .ao = 0.94f, .hi = kLinenClothLight, .lo = kSleeveDark, .mat = kSoft},
                   {.y = battered ? 0.02f : 0.135f, .rx = 0.066f, .rz_neg = 0.066f, .rz_pos = 0.066f, .lobes = 5, .ripple = 0.006f, .ao = 0.78f, .hi = kLinenGold, .lo = kSleeveDark, .mat = kSoft,
                    .flex = kCloth});
            break;
        case kArmorIronPlate: iron_pauldron(b, battered); break;
        case kArmorBronze: bronze_shoulder(b, battered); break;
        case kArmorGothicKnightPlate: gothic_pauldron(b, battered); break;
        default: break;
    }
    return finish(b);
}

ArmorSculptMesh build_gauntlet_right_sculpt(BoneArmorKind kind, bool battered) {
    SculptBuilder b;
    switch (kind) {
        case kArmorLinenVestment:
            sleeve(b, full_ring(8),
                   {.y = -0.12f, .rx = 0.046f, .rz_neg = 0.046f, .rz_pos = 0.046f, .lobes = 4, .ripple = 0.003f,
                    .ao = 0.88f, .hi = {0.18f, 0.22f, 0.36f}, .lo = kForearmDark, .mat = kSoft},
                   {.y = battered ? 0.02f : 0.122f, .rx = 0.056f, .rz_neg = 0.056f, .rz_pos = 0.056f, .lobes = 5,
                    .ripple = 0.005f, .ao = 0.82f, .hi = kLinenGold, .lo = kForearmDark, .mat = kSoft,
                    .flex = kCloth});
            break;
        case kArmorIronPlate:
            sleeve(b, full_ring(8),
                   {.y = -0.125f, .rx = 0.046f, .rz_neg = 0.045f, .rz_pos = 0.046f, .lobes = 4, .ripple = 0.004f,
                    .ao = 0.88f, .hi = kIronSteelLight, .lo = kIronSteelDark},
                   {.y = battered ? 0.01f : 0.095f, .rx = 0.040f, .rz_neg = 0.039f, .rz_pos = 0.040f, .lobes = 4,
                    .ripple = 0.004f, .ao = 0.92f, .hi = kIronBrass, .lo = kIronSteelDark});
            // The hand plate is centred at y = 0.136, beyond the whole tube's end at 0.095. A
            // battered tube ends at 0.01, so the plate would float clear of it.
            if (!battered) {
                add_slab(b, {.pos = {0.0f, 0.136f, 0.014f}, .lower = {0.042f, 0.028f, 0.022f},
                             .upper = {0.036f, 0.022f, 0.016f}, .face = kIronSteelLight, .edge = kIronBrass,
                             .ao = 0.92f});  // back of the hand
            }
            break;
        case kArmorBronze:
            // A vambrace open on the inner side, -45 to 225 degrees.
            sleeve(b, open_arc(9, -0.785398f, 3.92699f),
                   {.y = -0.105f, .rx = 0.044f, .rz_neg = 0.044f, .rz_pos = 0.032f, .cz = 0.006f, .lobes = 4,
                    .ripple = 0.003f, .ao = 0.92f, .hi = kBronzeBright, .lo = kBronzeDark},
                   {.y = battered ? 0.01f : 0.092f, .rx = 0.037f, .rz_neg = 0.038f, .rz_pos = 0.028f, .cz = 0.006f,
                    .lobes = 4, .ripple = 0.003f, .ao = 0.94f, .hi = kBronzeBright, .lo = kBronzeDark});
            break;
        case kArmorGothicKnightPlate: gothic_gauntlet(b, battered); break;
        default: break;
    }
    return finish(b);
}

ArmorSculptMesh build_cuisse_right_sculpt(BoneArmorKind kind, bool battered) {
    SculptBuilder b;
    switch (kind) {
        case kArmorLinenVestment:
            sleeve(b, full_ring(9),
                   {.y = -0.165f, .rx = 0.072f, .rz_neg = 0.072f, .rz_pos = 0.074f, .lobes = 5, .ripple = 0.006f,
                    .ao = 0.88f, .hi = {0.20f, 0.25f, 0.40f}, .lo = kForearmDark, .mat = kSoft},
                   {.y = battered ? 0.02f : 0.155f, .rx = 0.086f, .rz_neg = 0.084f, .rz_pos = 0.088f, .lobes = 5,
                    .ripple = 0.009f, .ao = 0.74f, .hi = kLinenGold, .lo = kForearmDark, .mat = kSoft,
                    .flex = kCloth});
            break;
        case kArmorIronPlate:
            // The arc runs from -27 to 207 degrees, which covers 234 degrees and leaves 126 open.
            sleeve(b, open_arc(9, -0.471239f, 3.61283f),
                   {.y = -0.145f, .rx = 0.062f, .rz_neg = 0.048f, .rz_pos = 0.066f, .cz = 0.008f, .lobes = 4,
                    .ripple = 0.004f, .ao = 0.88f, .hi = kIronSteelLight, .lo = kIronSteelDark},
                   {.y = battered ? 0.01f : 0.130f, .rx = 0.052f, .rz_neg = 0.042f, .rz_pos = 0.056f, .cz = 0.008f,
                    .lobes = 4, .ripple = 0.004f, .ao = 0.92f, .hi = kIronBrass, .lo = kIronSteelDark});
            if (!battered) {
                add_slab(b, {.pos = {0.0f, 0.164f, 0.044f}, .rot = rot_x(kSculptHalfPi),
                             .lower = {0.044f, 0.012f, 0.044f}, .upper = {0.018f, 0.024f, 0.018f},
                             .face = kIronSteelLight, .edge = kIronBrass, .ao = 0.94f});  // knee disc
            }
            break;
        case kArmorBronze:
            // A leather garter band; the knee disc is metal.
            sleeve(b, full_ring(8),
                   {.y = -0.045f, .rx = 0.052f, .rz_neg = 0.052f, .rz_pos = 0.052f, .ao = 0.86f,
                    .hi = kBronzeLeather, .lo = kBronzeDark, .mat = kSoft},
                   {.y = -0.010f, .rx = 0.050f, .rz_neg = 0.050f, .rz_pos = 0.050f, .ao = 0.90f, .hi = kBronzeBright,
                    .lo = kBronzeLeather, .mat = kSoft});
            if (!battered) {
                add_slab(b, {.pos = {0.0f, 0.162f, 0.042f}, .rot = rot_x(kSculptHalfPi),
                             .lower = {0.038f, 0.010f, 0.040f}, .upper = {0.018f, 0.020f, 0.018f},
                             .face = kBronzeBright, .edge = kBronzeDark, .ao = 0.95f});
            }
            break;
        case kArmorGothicKnightPlate:
            // Battering here drops the second loft and does not lower the top ring, so the
            // remaining part keeps its exact taper and ends at y = 0.010 instead of 0.135.
            ring_chain(b, full_ring(10),
                       {
                           {.y = -0.155f, .rx = 0.068f, .rz_neg = 0.060f, .rz_pos = 0.070f, .cx = 0.005f, .cz = 0.004f, .lobes = 6, .ripple = 0.004f, .ao = 0.88f, .hi = kGothicGold, .lo = kGothicSteelDark},
                           {.y = 0.010f, .rx = 0.062f, .rz_neg = 0.056f, .rz_pos = 0.064f, .cx = 0.004f, .cz = 0.004f, .lobes = 6, .ripple = 0.004f, .ao = 0.94f, .hi = kGothicSteelLight, .lo = kGothicSteelDark},
                           {.y = 0.135f, .rx = 0.054f, .rz_neg = 0.050f, .rz_pos = 0.056f, .cx = 0.002f, .cz = 0.004f, .lobes = 6, .ripple = 0.003f, .ao = 0.92f, .hi = kGothicSteelLight, .lo = kGothicSteelDark},
                       },
                       battered ? 1 : 2);
            if (!battered) {
                add_slab(b, {.pos = {0.0f, 0.168f, 0.048f}, .rot = rot_x(kSculptHalfPi),
                             .lower = {0.048f, 0.014f, 0.048f}, .upper = {0.022f, 0.026f, 0.024f},
                             .face = kGothicGold, .edge = kGothicSteelLight, .ao = 0.96f});  // knee cop
                add_slab(b, {.pos = {0.054f, 0.164f, 0.012f}, .rot = rot_y(-0.42f), .lower = {0.010f, 0.044f, 0.036f},
                             .upper = {0.005f, 0.034f, 0.026f}, .face = kGothicSteelLight, .edge = kGothicGold,
                             .ao = 0.92f});  // knee wing
            }
            break;
        default: break;
    }
    return finish(b);
}

ArmorSculptMesh build_sabaton_right_sculpt(BoneArmorKind kind, bool battered) {
    SculptBuilder b;
    switch (kind) {
        case kArmorLinenVestment:
            // Neither row sets flex, unlike the other linen limb pieces, so the shin wrap stays in
            // class 0.
            sleeve(b, full_ring(8),
                   {.y = -0.150f, .rx = 0.048f, .rz_neg = 0.048f, .rz_pos = 0.048f, .lobes = 4, .ripple = 0.003f,
                    .ao = 0.88f, .hi = {0.17f, 0.21f, 0.34f}, .lo = kShinDark, .mat = kSoft},
                   {.y = battered ? 0.02f : 0.140f, .rx = 0.040f, .rz_neg = 0.040f, .rz_pos = 0.040f, .lobes = 4,
                    .ripple = 0.003f, .ao = 0.84f, .hi = kLinenGold, .lo = kShinDark, .mat = kSoft});
            if (!battered) {
                add_slab(b, {.pos = {0.0f, 0.172f, 0.065f}, .lower = {0.036f, 0.020f, 0.088f},
                             .upper = {0.024f, 0.015f, 0.078f}, .face = kShinDark, .edge = kLinenGold, .ao = 0.86f,
                             .mat = kSoft});  // foot wrap
            }
            break;
        case kArmorIronPlate:
            // The rings are deeper toward +z (0.056) than toward -z (0.036); +z is also the side
            // to which the foot plate extends.
            sleeve(b, full_ring(9),
                   {.y = -0.155f, .rx = 0.050f, .rz_neg = 0.036f, .rz_pos = 0.056f, .cz = 0.008f, .lobes = 4,
                    .ripple = 0.004f, .ao = 0.88f, .hi = kIronSteelLight, .lo = kIronSteelDark},
                   {.y = battered ? 0.01f : 0.135f, .rx = 0.040f, .rz_neg = 0.034f, .rz_pos = 0.044f, .cz = 0.008f,
                    .lobes = 4, .ripple = 0.003f, .ao = 0.90f, .hi = kIronBrass, .lo = kIronSteelDark});
            if (!battered) {
                add_slab(b, {.pos = {0.0f, 0.172f, 0.068f}, .lower = {0.040f, 0.022f, 0.092f},
                             .upper = {0.032f, 0.018f, 0.082f}, .face = kIronSteelLight, .edge = kIronBrass,
                             .ao = 0.90f});  // foot plate
            }
            break;
        case kArmorBronze:
            // A greave open at the back of the calf, -21.6 to 201.6 degrees.
            ring_chain(b, open_arc(9, -0.376991f, 3.51858f),
                       {
                           {.y = -0.155f, .rx = 0.048f, .rz_neg = 0.022f, .rz_pos = 0.056f, .cz = 0.01f, .lobes = 4, .ripple = 0.003f, .ao = 0.94f, .hi = kBronzeBright, .lo = kBronzeDark},
                           {.y = -0.025f, .rx = 0.046f, .rz_neg = 0.020f, .rz_pos = 0.054f, .cz = 0.01f, .lobes = 4, .ripple = 0.004f, .ao = 0.96f, .hi = kBronzeBright, .lo = kBronzeDark},
                           {.y = battered ? 0.02f : 0.132f, .rx = 0.036f, .rz_neg = 0.018f, .rz_pos = 0.042f, .cz = 0.01f, .lobes = 4, .ripple = 0.003f, .ao = 0.90f, .hi = kBronzeBright, .lo = kBronzeDark},
                       },
                       battered ? 1 : 2);
            if (!battered) {
                add_slab(b, {.pos = {0.0f, 0.175f, 0.062f}, .lower = {0.036f, 0.014f, 0.088f},
                             .upper = {0.032f, 0.010f, 0.080f}, .face = kBronzeLeather, .edge = kBronzeBright,
                             .ao = 0.88f, .mat = kSoft});  // sandal
            }
            break;
        case kArmorGothicKnightPlate:
            ring_chain(b, full_ring(10),
                       {
                           {.y = -0.162f, .rx = 0.052f, .rz_neg = 0.048f, .rz_pos = 0.058f, .cz = 0.004f, .lobes = 6, .ripple = 0.003f, .ao = 0.88f, .hi = kGothicGold, .lo = kGothicSteelDark},
                           {.y = -0.035f, .rx = 0.050f, .rz_neg = 0.052f, .rz_pos = 0.054f, .cz = 0.004f, .lobes = 6, .ripple = 0.004f, .ao = 0.94f, .hi = kGothicSteelLight, .lo = kGothicSteelDark},
                           {.y = 0.135f, .rx = 0.040f, .rz_neg = 0.040f, .rz_pos = 0.044f, .cz = 0.006f, .lobes = 6, .ripple = 0.003f, .ao = 0.84f, .hi = kGothicGold, .lo = kGothicSteelDark},
                       },
                       battered ? 1 : 2);
            // The foot starts where the full shin ends, at y = 0.135. A battered shin stops at y =
            // -0.035, so a foot there would be detached.
            if (!battered) gothic_foot(b);
            break;
        default: break;
    }
    return finish(b);
}

}  // namespace tw::procgen
