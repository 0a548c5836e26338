/*
 * Builds the mesh of one flying projectile from its record and its age. Heading, yaw and pitch are
 * derived once from the velocity and joined with the position in a Flight, whose frames place
 * nearly every piece: forward is local -z, so the tail and anything trailing lie toward +z. The
 * trail goes into the batch first, then the halo, then the body chosen by kind, with arrows and
 * cannon shot handed to helpers of their own. Nothing is kept between calls: the motion comes from
 * multiplying the age by fixed rates. The result speaks for the body alone, so a trail may already
 * be in the batch when it is false.
 */
#include "client/mesh/characters/martial_projectile_mesh.h"

#include "client/mesh/characters/blazing_skull_mesh.h"
#include "client/mesh/batch/glow_triangles.h"
#include "client/mesh/characters/martial_weapon_mesh.h"
#include "client/mesh/characters/projectile_meshes.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw::vfx {

namespace {

using procgen::MasonryStoneKind;

// Earth is singled out because its shard is a solid body with a glowing tail, while a shard of
// another element is itself the glowing piece.
constexpr uint8_t kElementEarth = 0;

constexpr float kProjBoneMaterial = -0.92f;
constexpr float kShardMaterial = 32.92f;
constexpr float kClayMaterial = 44.9f;
constexpr float kIronMaterial = 2.9f;
constexpr float kStoneBand = 32.0f;  // the rock material band
const Vec3 kBoneColour{0.88f, 0.84f, 0.74f};

// The projectile's flight: position, direction, heading and climb.
struct Flight {
    Vec3 pos;
    Vec3 dir;
    float yaw, pitch;
    // Rolls the flight frame about its own axis by s radians. Callers pass a rate times the age,
    // so 9.0f * age is nine radians per unit of age, and pieces given different rates slide past
    // one another.
    Transform spin(float s) const { return {pos, Quat::from_yaw_pitch_roll(yaw, pitch, s)}; }
    Transform frame() const { return spin(0.0f); }
    // A frame turned like `f`, centred `back` metres behind the projectile.
    Transform behind(const Transform& f, float back) const { return {pos - dir * back, f.rot}; }
};

// The true passed to add_box marks the piece as glowing; solid_box passes false. The material can
// be overridden, which the glowing shard uses to keep the shard material.
void glow_box(MeshBatch& b, const Transform& f, const Vec3& half, const Vec3& colour, float material = kGlowMaterial) {
    b.add_box(f, half, colour, true, material);
}
void solid_box(MeshBatch& b, const Transform& f, const Vec3& half, const Vec3& colour, float material) {
    b.add_box(f, half, colour, false, material);
}

// 1. The trail: up to three ghost boxes and a streak.
constexpr int kGhostBoxes = 3;
// Distances behind the projectile, paired by index with the widths below: the farther back a ghost
// sits, the narrower it is. Both arrays must keep kGhostBoxes entries in the same order.
constexpr std::array<float, kGhostBoxes> kGhostBack = {0.22f, 0.50f, 0.78f};
constexpr std::array<float, kGhostBoxes> kGhostWidth = {1.35f, 1.13f, 0.91f};
constexpr float kGhostMinHalf_m = 0.1f, kGhostMaxHalf_m = 0.58f;

// The tier sets both the number of ghosts and the growth g. Tier 1 gives one ghost and g = 1.28;
// tier 3 gives three and g = 1.84; from tier 5 on, g stays at 2.2. The caller skips tier 0, which
// would otherwise still draw the streak.
void trail(MeshBatch& b, const Flight& fl, const ProjectileNet& p, float age, const Vec3& E) {
    const int t = p.tier;
    const float g = std::min(1.0f + 0.28f * static_cast<float>(t), 2.2f);
    for (int k = 0; k < kGhostBoxes && k < t; ++k) {
        // The clamp keeps tiny shots visible and large ones from filling the view. Size 0.2 at
        // tier 1 gives 0.2 * 1.35 * 1.28 = 0.35 for the first ghost; size 0.3 at tier 3 would give
        // 0.75 and is cut to 0.58.
        const float w = clampf(p.size * kGhostWidth[k] * g, kGhostMinHalf_m, kGhostMaxHalf_m);
        // Adding k to the roll turns each ghost one radian past the one before it, so the squares
        // do not line up into a single box.
        glow_box(b, fl.behind(fl.spin(14.0f * age + static_cast<float>(k)), kGhostBack[k]), {w, w, 0.025f},
                 {1.25f, 1.15f, 0.55f});
    }
    // Centre and half length both scale with g, so the streak runs from 0.03g to 0.87g behind the
    // projectile: it lengthens backward and never reaches past the body's centre. Its colour is
    // the element glow moved 55% of the way to pale yellow, then brightened.
    glow_box(b, fl.behind(fl.spin(9.0f * age), 0.45f * g), {0.045f, 0.045f, 0.42f * g},
             (E + (Vec3{1.0f, 0.92f, 0.44f} - E) * 0.55f) * 1.25f);
}

// Kinds 12-14: arrows flying head first, tail toward +z of the flight frame.
void arrow(MeshBatch& b, const Flight& fl, const ProjectileNet& p, float age) {
    const Transform F = fl.frame();
    const bool long_arrow = (p.flags & kProjFlagLongArrow) != 0;
    const bool burning = (p.flags & kProjFlagBurning) != 0;
    // Half the shaft length, and the reference for every other part: the tail is at +h and the
    // head end at -h, so fletching, glint and head follow when the long arrow changes h from 0.46
    // to 0.56.
    const float h = long_arrow ? 0.56f : 0.46f;
    const Vec3 S = long_arrow ? Vec3{0.76f, 0.60f, 0.34f} : Vec3{0.84f, 0.72f, 0.46f};
    b.add_local_tube(F, {0, 0, h}, {0, 0, -h}, 0.019f, 0.016f, S, 6, 4.94f, 0.0f, true);
    // The bone nock overlaps the shaft's end by 0.018 and is slightly thicker, so the shaft's end
    // disc stays hidden inside it.
    b.add_local_tube(F, {0, 0, h + 0.022f}, {0, 0, h - 0.018f}, 0.023f, 0.02f, {0.98f, 0.96f, 0.90f}, 6, kProjBoneMaterial,
                     0.0f, true);
    b.add_local_tube(F, {0, 0, h - 0.145f}, {0, 0, h - 0.165f}, 0.021f, 0.021f, {0.78f, 0.58f, 0.22f}, 6, 2.94f, 0.0f,
                     true);
    // Fletching, each pair crossed at +-45 degrees about the flight axis.
    const Transform plus = fl.spin(kPi / 4.0f), minus = fl.spin(-kPi / 4.0f);
    const Vec3 pale{0.98f, 0.96f, 0.90f}, red{0.92f, 0.16f, 0.14f};
    // Two sets of vanes share this loop: long ones along the shaft, from h - 0.173 to h + 0.003,
    // and short, taller ones at the very tail. Each set is drawn once per diagonal, pale on one
    // and red on the other, which makes the roll readable.
    for (const auto& [back, half] : {std::pair{h - 0.085f, Vec3{0.0055f, 0.052f, 0.088f}},
                                     std::pair{h + 0.005f, Vec3{0.0045f, 0.064f, 0.026f}}}) {
        solid_box(b, fl.behind(plus, back), half, pale, 8.94f);
        solid_box(b, fl.behind(minus, back), half, red, 8.94f);
    }
    // The glint grows with speed.
    const float q = clampf(length(p.vel) / 38.0f, 0.25f, 1.35f);
    // q is 1 at speed 38 and is held between 0.25 and 1.35. The test drops the glint below speed
    // 11.4 (0.3 * 38), so a slow arrow shows none.
    if (q > 0.3f) {
        const Vec3 C = burning ? Vec3{1.0f, 0.56f, 0.18f} : Vec3{0.84f, 0.88f, 0.94f};
        // The half length is also added to the centre, which pins the front end 0.04 behind the
        // tail. At q = 1 the longer streak covers h + 0.04 to h + 1.0; more speed only extends it
        // backward.
        glow_box(b, fl.behind(plus, h + 0.48f * q + 0.04f), {0.004f, 0.024f, 0.48f * q}, C * 0.72f);
        glow_box(b, fl.behind(minus, h + 0.312f * q + 0.04f), {0.02f, 0.004f, 0.312f * q}, C * 0.52f);
    }
    // The head.
    const Vec3 steel{0.72f, 0.76f, 0.84f};
    constexpr float kHeadMaterial = 2.96f;
    if (p.kind == kProjBroadheadArrow) {
        b.add_local_tube(F, {0, 0, 0.032f - h}, {0, 0, -0.088f - h}, 0.02f, 0.003f, steel, 4, kHeadMaterial, 0.0f, true);
        // A negative distance moves the frame forward: this flat blade is centred 0.02 beyond the
        // shaft's end and gives the slim point its broad outline.
        solid_box(b, fl.behind(F, -(h + 0.02f)), {0.032f, 0.0055f, 0.056f}, steel, kHeadMaterial);
    } else if (p.kind == kProjBodkinArrow) {
        b.add_local_tube(F, {0, 0, 0.03f - h}, {0, 0, -0.044f - h}, 0.018f, 0.036f, steel, 6, kHeadMaterial, 0.0f, true);
    } else {
        // Reached by the pitch arrow alone, since the dispatcher sends just three kinds here. The
        // dark wad sits on the shaft behind a steel point that starts exactly where the wad ends.
        b.add_local_tube(F, {0, 0, 0.09f - h}, {0, 0, 0.02f - h}, 0.022f, 0.026f, {0.16f, 0.12f, 0.09f}, 6, 42.9f, 0.0f,
                         true);
        b.add_local_tube(F, {0, 0, 0.02f - h}, {0, 0, -0.068f - h}, 0.02f, 0.004f, steel, 4, kHeadMaterial, 0.0f, true);
        if (burning) {
            // Five tongues trailing behind the pitch head, swaying sideways.
            const Vec3 C = F.transform_vector({1, 0, 0}), V = F.transform_vector({0, 1, 0});
            // The flames start inside the wad, which spans h - 0.09 to h - 0.02 ahead of the
            // centre, so their base edges are not seen floating beside the arrow.
            const Vec3 R = fl.pos + fl.dir * (h - 0.045f);
            for (int i = 0; i < 5; ++i) {
                // 1.26 is close to a fifth of a full turn, which spreads the five tongues evenly
                // over one sway cycle and keeps them from moving together.
                const float th = 18.0f * age + 1.26f * static_cast<float>(i);
                float st, ct;
                sincos_f(th, st, ct);
                const float c = 0.022f * ct;
                const float L = i == 0 ? 0.38f : 0.28f;
                const float y = 0.026f + 0.018f * std::fabs(st);
                // The width direction alternates between two crossing diagonals, so the flame
                // keeps some breadth when seen from the side as well as from above.
                const Vec3 w = normalize_or_zero(C * 0.65f + V * (i % 2 == 0 ? 0.75f : -0.75f));
                const Vec3 base = R + C * (0.4f * c);
                // The sideways shift grows from 0.4c at the base to 1.4c here and 1.8c at the tip:
                // the root stays on the wad while the end swings.
                const Vec3 mid = R + C * (1.4f * c) - fl.dir * (0.48f * L) + V * (0.5f * y);
                const Vec3 tip = R + C * (1.8f * c) - fl.dir * L + V * y;
                const Vec3 cb = i == 0 ? Vec3{1.0f, 0.94f, 0.66f} : Vec3{1.0f, 0.8f, 0.32f};
                const Vec3 cm{1.0f, 0.52f, 0.12f}, cp{0.88f, 0.2f, 0.03f};
                const Vec3 bl = base - w * 0.02f, br = base + w * 0.02f, ml = mid - w * 0.01f, mr = mid + w * 0.01f;
                // Two triangles fill the strip from base to middle and a third closes it to the
                // tip. Shared corners carry the same colours in each triangle, so the gradient
                // shows no seam.
                push_glow_tri_both(b, bl, cb, br, cb, mr, cm);
                push_glow_tri_both(b, bl, cb, mr, cm, ml, cm);
                push_glow_tri_both(b, ml, cm, mr, cm, tip, cp);
            }
        }
    }
    if ((p.flags & kProjFlagSplinter) != 0) {
        // Skewed from the shaft by fixed yaw and pitch offsets and a roll of 0.3 radians (sin 0.15
        // = 0.149438). No age enters here, so the splinter keeps its place on the arrow. It
        // applies to whichever arrow kind carries the flag.
        const Quat rot = Quat::from_yaw_pitch_roll(fl.yaw + 0.8f, fl.pitch + 0.4f, 0.0f) *
                         Quat{0.0f, 0.0f, 0.149438f, 0.988771f};
        solid_box(b, {fl.pos + fl.dir * 0.12f, rot}, {0.055f, 0.18f, 0.055f}, kBoneColour, kProjBoneMaterial);
    }
}

// Kinds 19-21: cannon shot.
const Vec3 kIron{0.18f, 0.19f, 0.22f};

void cannon_shot(MeshBatch& b, const Flight& fl, const ProjectileNet& p, float age) {
    const Transform s9 = fl.spin(9.0f * age);
    if (p.kind == kProjRoundShot) {
        const float m = std::max(p.size, 0.13f);
        const Transform tumble{fl.pos, Quat::from_yaw_pitch_roll(fl.yaw + 5.0f * age, fl.pitch + 7.0f * age, 4.0f * age)};
        solid_box(b, tumble, Vec3{1, 1, 1} * (0.92f * m), kIron, kIronMaterial);
        // A second, smaller cube turned 45 degrees about the first one's diagonal. Its corners
        // reach 0.78m * 1.73 = 1.35m, past the outer faces at 0.92m, which breaks up the cube into
        // something closer to a ball.
        solid_box(b, {fl.pos, tumble.rot * Quat{0.220943f, 0.220943f, 0.220943f, 0.923879f}}, Vec3{1, 1, 1} * (0.78f * m),
                  {0.26f, 0.27f, 0.31f}, kIronMaterial);
        solid_box(b, fl.behind(s9, 0.42f), {0.065f, 0.065f, 0.4f}, {0.28f, 0.27f, 0.26f}, 14.88f);
        glow_box(b, fl.behind(s9, 0.22f), {0.042f, 0.042f, 0.18f}, {1.15f, 0.598f, 0.161f});
    } else if (p.kind == kProjBarShot) {
        // The bar lies across the flight along local x, so this roll makes the two weights circle
        // the flight axis. The joining tube ends at 0.18, inside weights that begin at 0.105, and
        // leaves no gap.
        const Transform s16 = fl.spin(16.0f * age);
        for (const float x : {-0.2f, 0.2f})
            solid_box(b, {s16.transform_point({x, 0, 0}), s16.rot}, {0.095f, 0.095f, 0.095f}, kIron, kIronMaterial);
        b.add_local_tube(s16, {-0.18f, 0, 0}, {0.18f, 0, 0}, 0.022f, 0.022f, {0.42f, 0.44f, 0.48f}, 5, 2.92f, 0.0f, true);
        glow_box(b, fl.behind(s9, 0.36f), {0.18f, 0.04f, 0.32f}, {0.72f, 0.74f, 0.78f});
    } else {
        // The remaining kind here is the heated shot. The body tumbles freely, while its glow and
        // flames use the rolling flight frame and therefore keep trailing straight behind.
        const Transform tumble{fl.pos, Quat::from_yaw_pitch_roll(fl.yaw + 6.0f * age, fl.pitch + 9.0f * age, 0.0f)};
        solid_box(b, tumble, {0.13f, 0.14f, 0.13f}, {0.46f, 0.24f, 0.12f}, kClayMaterial);
        glow_box(b, fl.behind(s9, 0.2f), {0.12f, 0.12f, 0.24f}, {1.25f, 0.65f, 0.175f});
        const Vec3 X9 = s9.transform_vector({1, 0, 0}), Y9 = s9.transform_vector({0, 1, 0});
        for (int i = 0; i < 4; ++i) {
            float st, ct;
            sincos_f(16.0f * age + 1.57f * static_cast<float>(i), st, ct);
            // The offset places the four tongues a quarter turn apart (1.57 radians). Half of it
            // is used at the base and 1.8 times at the tip, so the flames open from 0.03 to 0.108
            // off the axis as they trail.
            const Vec3 O = (X9 * ct + Y9 * st) * 0.06f;
            const Vec3 base = fl.pos + O * 0.5f;
            const Vec3 W = X9 * 0.06f + Y9 * (i % 2 == 0 ? 0.06f : -0.06f);
            const Vec3 tip = fl.pos - fl.dir * 0.58f + O * 1.8f;
            push_glow_tri_both(b, base - W, {1.0f, 0.9f, 0.45f}, base + W, {1.0f, 0.7f, 0.22f}, tip,
                               {0.92f, 0.22f, 0.04f});
        }
    }
}

}  // namespace

bool add_martial_projectile_vfx(MeshBatch& batch, const ProjectileNet& p, float age) {
    // Direction and angles come from the same heading, so pieces shifted along dir and pieces
    // turned by yaw and pitch stay in line.
    const FlightHeading h = flight_heading(p.vel);
    const Flight fl{p.pos, h.dir, h.yaw, h.pitch};
    const Vec3 E = martial_element_glow(p.element);
    // 1. The trail.
    if (p.kind != kProjNoTrailKind && p.tier > 0) trail(batch, fl, p, age, E);
    // 2. The halo of the sling and skull shots.
    if (p.kind >= kProjLeadGlans && p.kind <= kProjSkullShot && (p.flags & kProjFlagHalo) != 0) {
        // The kind test above is a range, 15 to 18, so it depends on the sling and skull shots
        // staying consecutive in the enum. The halo is a thin square across the flight with a fine
        // streak behind it.
        glow_box(batch, fl.behind(fl.spin(18.0f * age), 0.18f), {0.22f, 0.22f, 0.022f}, {1.175f, 1.2f, 1.25f});
        glow_box(batch, fl.behind(fl.spin(9.0f * age), 0.48f), {0.03f, 0.03f, 0.42f}, {0.86f, 0.9f, 1.0f});
    }
    // 3. The projectile by kind.
    const Transform s9 = fl.spin(9.0f * age);
    switch (p.kind) {
        case kProjElementBlade: {
            // The blade's proportions scale with the clamped size: at the upper limit of 0.38 it
            // reaches 0.63 to either side. It holds level in the flight frame; only the echo
            // behind it rolls.
            const float l = clampf(p.size, 0.12f, 0.38f);
            glow_box(batch, fl.frame(), {1.65f * l, 0.42f * l, 0.85f * l}, E * 1.22f);
            glow_box(batch, fl.behind(s9, 0.34f), {0.55f * l, 0.28f * l, 0.36f}, E * 0.95f);
            return true;
        }
        case kProjBlazingSkull: {
            // A rocking motion of at most 0.25 radians, about 14 degrees, instead of a full roll,
            // so the face stays upright. Skull and flames must share this frame or the fire would
            // slide off the bone.
            const Transform rocked = fl.spin(0.25f * sin_f(12.0f * age));
            batch.add_skull(rocked, {1.25f, 0.48f, 0.12f}, true, {1.85f, 1.48f, 0.72f});
            constexpr uint8_t kFullHeat = 127;
            constexpr uint32_t kThrownSkullSeed = 77;
            emit_ghost_rider_blazing_skull_mesh(batch, rocked, nullptr, p.vel, kFullHeat, 1.05f, age, kThrownSkullSeed);
            glow_box(batch, fl.behind(s9, 0.38f), {0.13f, 0.13f, 0.34f}, {1.0f, 0.32f, 0.08f});
            return true;
        }
        case kProjShard:
            if (p.element == kElementEarth) {
                solid_box(batch, s9, {0.065f, 0.065f, 0.34f}, {0.76f, 0.58f, 0.32f}, kShardMaterial);
                glow_box(batch, fl.behind(s9, 0.22f), {0.045f, 0.045f, 0.2f}, E);
            } else {
                glow_box(batch, s9, {0.065f, 0.065f, 0.34f}, E * 1.25f, kShardMaterial);
            }
            return true;
        case kProjBoneDart:
            solid_box(batch, s9, {0.055f, 0.055f, 0.28f}, {0.88f, 0.84f, 0.75f}, kProjBoneMaterial);
            glow_box(batch, fl.behind(s9, 0.18f), {0.085f, 0.085f, 0.24f}, E * 1.15f);
            return true;
        case kProjLance: {
            const float o = clampf(p.size, 0.12f, 0.36f);
            glow_box(batch, s9, {0.75f * o, 0.75f * o, 2.2f * o}, E * 1.3f);
            // A flat square through the lance's middle, rolling at 16 against the shaft's 9 and
            // starting about 45 degrees off, so the two keep crossing.
            glow_box(batch, fl.spin(16.0f * age + 0.78f), {1.25f * o, 1.25f * o, 0.03f}, {0.95f, 0.96f, 1.0f});
            return true;
        }
        case kProjBoneBolt: {
            // Built from world axes without yaw or pitch: the bone tumbles the same way whatever
            // its heading, and only the glow around it follows the flight. The constant adds a
            // tilt of 0.4 radians.
            const Quat tumble = Quat::from_axis_angle({0, 1, 0}, 14.0f * age) *
                                Quat::from_axis_angle({1, 0, 0}, 9.0f * age) * Quat{0.0f, 0.0f, 0.198669f, 0.980067f};
            solid_box(batch, {p.pos, tumble}, {0.065f, 0.2f, 0.065f}, {0.88f, 0.85f, 0.76f}, kProjBoneMaterial);
            glow_box(batch, s9, {0.16f, 0.16f, 0.28f}, {0.264f, 1.176f, 0.816f});
            return true;
        }
        case kProjGust: {
            const Transform rocked = fl.spin(0.15f * sin_f(8.0f * age));
            glow_box(batch, rocked, {0.82f, 0.045f, 0.22f}, {0.25f, 1.225f, 0.825f});
            // Side wings centred at 0.55 with half width 0.28 begin at 0.27 and end at 0.83, so
            // they overlap the core and just cover its ends at 0.82.
            for (const float x : {-0.55f, 0.55f})
                glow_box(batch, {rocked.transform_point({x, 0, 0}), rocked.rot}, {0.28f, 0.035f, 0.26f},
                         {0.19f, 0.931f, 0.627f});
            return true;
        }
        case kProjBroadheadArrow:
        case kProjBodkinArrow:
        case kProjPitchArrow: arrow(batch, fl, p, age); return true;
        case kProjLeadGlans:
            // The halo flag also makes the bullet itself glow, not just the square and streak
            // drawn earlier.
            batch.add_box(fl.frame(), {0.036f, 0.036f, 0.082f}, {0.62f, 0.66f, 0.72f}, (p.flags & kProjFlagHalo) != 0,
                          2.95f);
            return true;
        case kProjRiverStone:
            // The record's id is passed instead of anything tied to the age, so the stone is
            // requested with the same number while it flies.
            batch.add_masonry_stone(MasonryStoneKind::Cobble, s9, {0.068f, 0.058f, 0.072f}, {0.48f, 0.45f, 0.40f},
                                    static_cast<uint32_t>(p.id), 0.0f, kStoneBand);
            return true;
        case kProjClayBulb:
            solid_box(batch, s9, {0.085f, 0.085f, 0.1f}, {0.72f, 0.36f, 0.18f}, kClayMaterial);
            glow_box(batch, fl.behind(s9, 0.18f), {0.045f, 0.045f, 0.16f}, {0.96f, 0.56f, 0.16f});
            return true;
        case kProjSkullShot:
            // The rocking goes into the pitch before the roll is applied, so this skull nods and
            // spins at once, unlike the blazing one.
            batch.add_skull({p.pos, Quat::from_yaw_pitch_roll(fl.yaw, fl.pitch + 0.25f * sin_f(24.0f * age), 8.0f * age)},
                            kBoneColour, false, {0.98f, 0.44f, 0.10f});
            return true;
        case kProjRoundShot:
        case kProjBarShot:
        case kProjHeatedShot: cannon_shot(batch, fl, p, age); return true;
        // Kinds below 5 or above 21 have no body here. Except for kind 4, they may have received a
        // trail already, so a caller drawing the body itself should not add another.
        default: return false;
    }
}

}  // namespace tw::vfx
