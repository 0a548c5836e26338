/*
 * Adds the geometry of one trap to a mesh batch, from the trap's state, its timer and the clock.
 * add_trap drops traps with unusable positions, turns a broken timer or clock into 0, builds the
 * frame T from position and yaw, and picks one builder by kind. Builders with a moving part add
 * the fixed parts in T, hand the moving frame to scope.place and then add the moving pieces. The
 * chute boulder takes another path: it copies a rock that is generated once and kept, and places
 * it in the world without T.
 */
#include "client/mesh/underground/trap_meshes.h"

#include "client/mesh/batch/object_frame_scope.h"
#include "client/shapes/masonry_stones.h"
#include "client/shapes/proc_rock.h"
#include "shared/base/float_math.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/spline.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace trap_detail {

using procgen::MasonryStoneKind;

// The palette every trap shares.
constexpr Vec3 kStone{0.34f, 0.33f, 0.36f};
constexpr Vec3 kWood{0.34f, 0.22f, 0.13f};
constexpr Vec3 kIron{0.22f, 0.23f, 0.26f};
constexpr Vec3 kPlateStone{0.46f, 0.43f, 0.38f};
constexpr Vec3 kSteel{0.5f, 0.54f, 0.6f};
constexpr float kStoneMaterial = 44.0f;

constexpr uint8_t kArmedState = 0;
constexpr Vec3 kXAxis{1.0f, 0.0f, 0.0f}, kYAxis{0.0f, 1.0f, 0.0f}, kZAxis{0.0f, 0.0f, 1.0f};

// One masonry stone of a trap: its place in the trap frame, half extents,
// tint, seed = factor x id + offset.
struct TrapStone {
    Vec3 at;
    uint32_t seed_offset;
};

// A tube in some frame: ends, radii, colour, sides, material.
struct TrapTube {
    Vec3 a, b;
    float r0, r1;
    Vec3 colour;
    int sides;
    float material;
};

struct TrapBox {
    Vec3 at, half;
    Vec3 colour;
    float material;
};

Transform at(const Transform& frame, const Vec3& p) { return frame * Transform{p, Quat{}}; }

void box(MeshBatch& b, const Transform& frame, const TrapBox& x, bool unlit = false) {
    b.add_box(at(frame, x.at), x.half, x.colour, unlit, x.material);
}

void tube(MeshBatch& b, const Transform& frame, const TrapTube& t) {
    b.add_local_tube(frame, t.a, t.b, t.r0, t.r1, t.colour, t.sides, t.material, 0.0f, true);
}

template <size_t N>
void stones(MeshBatch& b, const Transform& T, const TrapStone (&list)[N], MasonryStoneKind kind, const Vec3& size,
            const Vec3& tint, uint32_t seed_factor, uint16_t id, float moss) {
    // The seed depends on the trap id and the stone's offset alone, so a stone keeps its look from
    // one build to the next while its neighbours differ: with factor 7, trap 2 gives its kerb
    // stones 14, 15, 24 and 25.
    for (const TrapStone& s : list)
        b.add_masonry_stone(kind, at(T, s.at), size, tint, seed_factor * id + s.seed_offset, moss, kStoneMaterial);
}

// Infinity and NaN become 0 so that they cannot reach the sines and rotations that place the
// parts.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Rolling boulder: the cradle, its lid and, armed or rolling, the boulder.
constexpr float kCradlePostX_m = 0.88f;
constexpr float kBoulderRest_m = 2.2f;
constexpr float kBoulderSpin_rad_per_s = 6.5f;
constexpr Vec3 kBoulderColour{0.4f, 0.38f, 0.36f};
constexpr Vec3 kEyeColour{0.92f, 0.22f, 0.16f};

void add_rolling_boulder(MeshBatch& b, const TrapNet& t, const Transform& T, float time, ObjectFrameScope& scope) {
    for (const float x : {-kCradlePostX_m, kCradlePostX_m}) {
        box(b, T, {{x, 2.25f, 0.0f}, {0.11f, 0.85f, 0.85f}, kWood, 4.92f});
        box(b, T, {{x, 1.85f, 0.0f}, {0.13f, 0.06f, 0.88f}, kIron, 2.94f});
    }
    b.add_masonry_stone(MasonryStoneKind::RoughBlock, at(T, {0.0f, 3.05f, 0.0f}), {0.95f, 0.12f, 0.95f}, kStone,
                        static_cast<uint32_t>(t.id) + 3u, 0.0f, kStoneMaterial);
    const bool rolling = trap_boulder_rolling(t);
    if (!rolling && t.state != kArmedState) return;  // a spent cradle stands empty
    // The cradle is already in the batch at this point, so a rolling boulder with a broken
    // position leaves the cradle standing alone.
    if (rolling && !finite3(trap_boulder_pos(t))) return;
    // Armed, the rock rests 2.2 m above the trap's origin; rolling, it takes its own world
    // position, not one relative to T.
    const Vec3 pos = rolling ? trap_boulder_pos(t) : t.pos + Vec3{0.0f, kBoulderRest_m, 0.0f};
    // Spin follows the clock and not the trap timer: 6.5 rad/s is one turn in about 0.97 s.
    const float spin = rolling ? kBoulderSpin_rad_per_s * time : 0.0f;
    // With T.rot on the left the spin axis turns with the yaw, so the boulder rolls about the
    // trap's own x axis.
    const Transform B{pos, T.rot * Quat::from_axis_angle(kXAxis, spin)};
    // The boulder's frame goes to the scope before its pieces are added, and T is handed back
    // after them.
    scope.place(B);
    b.add_masonry_stone(MasonryStoneKind::Crag, B, {0.84f, 0.84f, 0.84f}, kBoulderColour,
                        11u * t.id + 5u, 0.14f, 26.0f);
    for (const float x : {-0.26f, 0.26f})
        b.add_local_ellipsoid(B, {x, 0.2f, -0.74f}, {0.09f, 0.09f, 0.06f}, kEyeColour, 4, 6, 26.95f);
    scope.place(T);
}

// Hinged trapdoor over a 3 x 3 spike pit; the door turns about its hinge.
constexpr TrapStone kKerbStones[] = {{{-1.1f, 0.06f, -0.58f}, 0},
                                     {{-1.1f, 0.06f, 0.58f}, 1},
                                     {{1.1f, 0.06f, -0.58f}, 10},
                                     {{1.1f, 0.06f, 0.58f}, 11}};
constexpr float kSpikeRow_m[] = {-0.52f, 0.0f, 0.52f};
constexpr float kPlankX_m[] = {-0.72f, -0.24f, 0.24f, 0.72f};
constexpr Vec3 kPlankColours[] = {{0.3196f, 0.2068f, 0.1222f}, {0.3366f, 0.2178f, 0.1287f}};
constexpr Vec3 kHinge{0.0f, 0.02f, -0.98f};
constexpr float kDoorOpen_rad_per_unit = -1.25f;

void add_hinged_trapdoor(MeshBatch& b, const TrapNet& t, const Transform& T, float timer, ObjectFrameScope& scope) {
    stones(b, T, kKerbStones, MasonryStoneKind::RoughBlock, {0.13f, 0.06f, 0.57f}, kStone, 7u, t.id, 0.08f);
    for (const float x : kSpikeRow_m)
        for (const float z : kSpikeRow_m) {
            tube(b, T, {{x, -1.62f, z}, {x, -1.50f, z}, 0.115f, 0.115f, {0.2924f, 0.2838f, 0.3096f}, 8, 44.85f});
            tube(b, T, {{x, -1.52f, z}, {x, -1.0f, z}, 0.072f, 0.044f, kIron, 8, 2.92f});
            tube(b, T, {{x, -1.0f, z}, {x, -0.58f, z}, 0.044f, 0.005f, kSteel, 8, 2.98f});
        }
    // Reads from right to left: move the hinge to the origin, turn, move it back. Points on the
    // hinge line stay put whatever the angle. A timer of 1 turns the door by -1.25 rad, about 72
    // degrees; the timer is not limited here.
    const Transform D = T * Transform{kHinge, Quat{}} *
                        Transform{{}, Quat::from_axis_angle(kXAxis, kDoorOpen_rad_per_unit * timer)} *
                        Transform{-kHinge, Quat{}};
    scope.place(D);
    for (size_t i = 0; i < std::size(kPlankX_m); ++i)
        box(b, D, {{kPlankX_m[i], 0.02f, 0.0f}, {0.225f, 0.052f, 0.96f}, kPlankColours[i % 2], 4.93f});
    for (const float z : {-0.74f, 0.74f}) box(b, D, {{0.0f, 0.072f, z}, {0.95f, 0.012f, 0.045f}, kIron, 2.95f});
    // Armed, a stone plate stands up to y = 0.14 on the door; in other states a thinner iron one
    // reaches 0.115.
    if (t.state == kArmedState)
        box(b, D, {{0.0f, 0.095f, 0.0f}, {0.34f, 0.045f, 0.34f}, kPlateStone, 44.94f});
    else
        box(b, D, {{0.0f, 0.095f, 0.0f}, {0.34f, 0.02f, 0.34f}, kIron, 2.94f});
}

// Pendulum scythe: a beam, axle and hub, and the swinging chain, rod and
// curved blade.
constexpr TrapStone kBeamStones[] = {{{-1.36f, 3.06f, 0.0f}, 0}, {{0.0f, 3.06f, 0.0f}, 1}, {{1.36f, 3.06f, 0.0f}, 2}};
constexpr Vec3 kPivot{0.0f, 2.93f, 0.0f};
constexpr float kSwingAmplitude_rad = 0.92f;
constexpr Vec3 kBladeSteel{0.28f, 0.3f, 0.34f}, kBladeEdge{0.66f, 0.7f, 0.76f}, kRivetBrass{0.76f, 0.58f, 0.24f};
constexpr int kChainLinks = 4, kBladeSegments = 8;

// Lower and upper outline of the blade, for u from -1 to 1 across its width. Both rise toward the
// tips, the lower one faster, so the outline is 0.26 deep in the middle and 0.18 at the ends.
float blade_lower(float u) { return 0.24f * u * u - 1.76f; }
float blade_upper(float u) { return 0.16f * u * u - 1.5f; }

void add_scythe_blade(MeshBatch& b, const Transform& S) {
    for (int i = 0; i < kBladeSegments; ++i) {
        // Dividing by 4 spans -1 to 1 for eight segments. If kBladeSegments changes, this divisor
        // has to become half the new count.
        const float u0 = static_cast<float>(i) / 4.0f - 1.0f, u1 = static_cast<float>(i + 1) / 4.0f - 1.0f;
        const float um = (u0 + u1) / 2.0f;
        const float x0 = 0.82f * u0, x1 = 0.82f * u1;
        const Quat turn = Quat::from_axis_angle(kZAxis, atan2_f(blade_lower(u1) - blade_lower(u0), x1 - x0));
        // Slightly more than half the segment's width, so neighbouring boxes overlap by about 8 mm
        // and no gap opens where the slope changes.
        const float half_len = 0.52f * (x1 - x0);
        const Vec3 body{(x0 + x1) / 2.0f, (blade_upper(u0) + blade_lower(u0)) / 2.0f + 0.04f, 0.0f};
        b.add_box(S * Transform{body, turn}, {half_len, 0.085f * (1.0f - 0.35f * um * um), 0.024f}, kBladeSteel, false,
                  2.95f);
        const Vec3 edge{(x0 + x1) / 2.0f, (blade_lower(u0) + blade_lower(u1)) / 2.0f, 0.0f};
        b.add_box(S * Transform{edge, turn}, {half_len, 0.036f, 0.008f}, kBladeEdge, false, 2.99f);
    }
}

void add_pendulum_scythe(MeshBatch& b, const TrapNet& t, const Transform& T, float timer, ObjectFrameScope& scope) {
    stones(b, T, kBeamStones, MasonryStoneKind::RoughBlock, {0.67f, 0.16f, 0.22f}, kStone, 5u, t.id, 0.06f);
    box(b, T, {kPivot, {1.65f, 0.045f, 0.08f}, kIron, 2.92f});
    // The tube is built along y, so a quarter turn about x lays the hub along z, the axis the
    // scythe swings about.
    tube(b, T * Transform{kPivot, Quat::from_axis_angle(kXAxis, kPi / 2.0f)},
         {{0.0f, -0.12f, 0.0f}, {0.0f, 0.12f, 0.0f}, 0.16f, 0.16f, {0.253f, 0.2645f, 0.299f}, 10, 2.95f});
    // timer is the phase of the swing: at 0 the scythe hangs straight, at pi / 2 it reaches 0.92
    // rad, about 53 degrees. The state is not consulted, so the timer alone decides the angle.
    const Transform S = T * Transform{kPivot, Quat::from_axis_angle(kZAxis, kSwingAmplitude_rad * sin_f(timer))};
    scope.place(S);
    for (int i = 0; i < kChainLinks; ++i) {
        // Every other link swaps its wide and thin sides, as in a real chain. Links are 0.136 high
        // and 0.12 apart, so they overlap.
        const Vec3 half = i % 2 == 0 ? Vec3{0.042f, 0.068f, 0.02f} : Vec3{0.02f, 0.068f, 0.042f};
        box(b, S, {{0.0f, -0.10f - 0.12f * static_cast<float>(i), 0.0f}, half, kIron, 2.94f});
    }
    tube(b, S, {{0.0f, -0.54f, 0.0f}, {0.0f, -1.52f, 0.0f}, 0.052f, 0.044f, kIron, 8, 2.95f});
    box(b, S, {{0.0f, -1.48f, 0.0f}, {0.14f, 0.095f, 0.058f}, kBladeSteel, 2.96f});
    for (const float x : {-0.09f, 0.0f, 0.09f})
        for (const float z : {0.058f, -0.058f})
            b.add_local_ellipsoid(S, {x, -1.48f, z}, {0.018f, 0.018f, 0.012f}, kRivetBrass, 3, 6, 2.98f);
    add_scythe_blade(b, S);
}

// Wall bumper: a spiked ram driven out of the wall on two rods.
constexpr TrapStone kWallStones[] = {{{0.0f, 0.42f, -0.25f}, 0}, {{0.0f, 1.27f, -0.25f}, 1}};
constexpr float kRamArmed_m = 0.05f, kRamRest_m = 0.15f, kRamStroke_m = 0.95f;
constexpr float kRamHeight_m = 0.85f;
constexpr float kRamSpikeX_m[] = {-0.56f, -0.28f, 0.0f, 0.28f, 0.56f};

// How far the ram stands out along the trap's z. Once sprung it goes out and back in half a sine:
// 0.15 at timer 0, 1.10 at 0.5 and 0.15 again at 1, where the clamp holds it. Armed, it sits
// deeper, at 0.05.
float bumper_reach(const TrapNet& t, float timer) {
    if (t.state == kArmedState) return kRamArmed_m;
    if (timer < 0.0f) return kRamRest_m;
    return kRamRest_m + kRamStroke_m * sin_f(kPi * std::min(timer, 1.0f));
}

void add_wall_bumper(MeshBatch& b, const TrapNet& t, const Transform& T, float timer, ObjectFrameScope& scope) {
    stones(b, T, kWallStones, MasonryStoneKind::RoughBlock, {0.92f, 0.42f, 0.18f}, kStone, 9u, t.id, 0.08f);
    for (const float x : {-0.72f, 0.72f}) {
        box(b, T, {{x, 1.15f, -0.08f}, {0.045f, 0.32f, 0.04f}, {0.06f, 0.06f, 0.08f}, 44.3f});
        tube(b, T, {{x, 0.52f, -0.14f}, {x, 0.52f, -0.02f}, 0.055f, 0.042f, {0.64f, 0.48f, 0.22f}, 8, 2.95f});
    }
    const float o = bumper_reach(t, timer);
    const Transform ram = at(T, {0.0f, kRamHeight_m, o});
    // The scope gets the ram's frame, but the rods, board and strap are still given in T with o
    // worked into their coordinates, while the spikes use ram. Passing ram to a part that already
    // contains o would move it twice.
    scope.place(ram);
    for (const float x : {-0.45f, 0.45f})
        tube(b, T, {{x, kRamHeight_m, -0.12f}, {x, kRamHeight_m, o}, 0.078f, 0.072f, kIron, 8, 2.94f});
    box(b, T, {{0.0f, kRamHeight_m, o}, {0.82f, 0.62f, 0.12f}, kWood, 4.95f});
    box(b, T, {{0.0f, kRamHeight_m, o + 0.125f}, {0.74f, 0.11f, 0.032f}, kIron, 2.96f});
    for (const float x : kRamSpikeX_m)
        tube(b, ram, {{x, 0.0f, 0.14f}, {x, 0.0f, 0.28f}, 0.042f, 0.006f, {0.52f, 0.56f, 0.62f}, 6, 2.98f});
}

// Drop portcullis: jambs, lintel and winch, and the gate on its chains.
constexpr TrapStone kJambStones[] = {{{-1.45f, 0.55f, 0.0f}, 0}, {{-1.45f, 1.65f, 0.0f}, 1},
                                     {{-1.45f, 2.75f, 0.0f}, 2}, {{1.45f, 0.55f, 0.0f}, 6},
                                     {{1.45f, 1.65f, 0.0f}, 7},  {{1.45f, 2.75f, 0.0f}, 8}};
// These stones share factor 13 with the jambs, so their offsets start at 20 to keep the seeds
// within one gate distinct.
constexpr TrapStone kLintelStones[] = {{{-0.88f, 3.35f, 0.0f}, 20}, {{0.88f, 3.35f, 0.0f}, 21}};
constexpr float kGateUp_m = 2.55f, kGateDrop_m = 1.4f;
constexpr float kWinchY_m = 3.16f, kChainAboveGate_m = 1.05f;
constexpr int kGateBars = 7;

// Height of the gate's centre: 2.55 when up, falling evenly to 1.15 at timer 1, with 1.85 at 0.5.
// The bar tips reach 1.14 below the centre, so they stop 0.01 above the trap's origin; a longer
// drop would push them through it.
float portcullis_centre(const TrapNet& t, float timer) {
    if (t.state == kArmedState || timer < 0.0f) return kGateUp_m;
    return kGateUp_m - kGateDrop_m * std::min(timer, 1.0f);
}

void add_drop_portcullis(MeshBatch& b, const TrapNet& t, const Transform& T, float timer, ObjectFrameScope& scope) {
    stones(b, T, kJambStones, MasonryStoneKind::RoughBlock, {0.28f, 0.54f, 0.34f}, kStone, 13u, t.id, 0.1f);
    stones(b, T, kLintelStones, MasonryStoneKind::DressedBlock, {0.87f, 0.24f, 0.38f}, {0.3604f, 0.3498f, 0.3816f},
           13u, t.id, 0.08f);
    tube(b, T, {{-0.65f, kWinchY_m, 0.0f}, {0.65f, kWinchY_m, 0.0f}, 0.11f, 0.11f, {0.306f, 0.198f, 0.117f}, 8, 4.92f});
    const float g = portcullis_centre(t, timer);
    const Transform gate = at(T, {0.0f, g, 0.0f});
    scope.place(gate);
    box(b, T, {{0.0f, g + 0.98f, 0.0f}, {1.18f, 0.12f, 0.14f}, {0.2376f, 0.2484f, 0.2808f}, 2.95f});
    box(b, T, {{0.0f, g - 0.7f, 0.0f}, {1.16f, 0.065f, 0.075f}, kIron, 2.95f});
    for (int i = 0; i < kGateBars; ++i) {
        // Seven bars spaced 0.34 apart run from -1.02 to 1.02; another count needs a new start
        // value to stay centred.
        const float x = -1.02f + 0.34f * static_cast<float>(i);
        tube(b, gate, {{x, 1.02f, 0.0f}, {x, -0.88f, 0.0f}, 0.044f, 0.04f, kIron, 8, 2.94f});
        tube(b, gate, {{x, -0.88f, 0.0f}, {x, -1.14f, 0.0f}, 0.046f, 0.006f, kSteel, 6, 2.98f});
    }
    // Chains run from the fixed winch to a point that moves with the gate, so their length follows
    // g.
    for (const float x : {-0.52f, 0.52f})
        tube(b, T, {{x, kWinchY_m, 0.0f}, {x, g + kChainAboveGate_m, 0.0f}, 0.032f, 0.032f, kIron, 6, 2.94f});
}

// Boiling tar grate: a stone rim, an iron grate, four brass heads spitting
// embers while armed, and the tar glowing under it.
constexpr TrapBox kTarRim[] = {{{-0.98f, 0.06f, 0.0f}, {0.1f, 0.06f, 1.08f}, kStone, 44.9f},
                               {{0.0f, 0.06f, -0.98f}, {0.88f, 0.06f, 0.1f}, kStone, 44.9f},
                               {{0.98f, 0.06f, 0.0f}, {0.1f, 0.06f, 1.08f}, kStone, 44.9f},
                               {{0.0f, 0.06f, 0.98f}, {0.88f, 0.06f, 0.1f}, kStone, 44.9f}};
constexpr int kGrateBars = 7;
constexpr float kHeadCorner_m = 0.92f;
constexpr Vec3 kBrass{0.66f, 0.48f, 0.2f}, kHornBrass{0.726f, 0.528f, 0.22f}, kSnoutBrass{0.6072f, 0.4416f, 0.184f};
constexpr Vec3 kEmber{1.0f, 0.48f, 0.12f};
constexpr Vec3 kHotTar{0.96f, 0.42f, 0.12f}, kColdTar{0.12f, 0.08f, 0.06f};
constexpr float kTarGlowBase = 0.72f, kTarGlowSwing = 0.28f, kTarGlow_rad_per_s = 6.0f;

void add_brass_head(MeshBatch& b, const TrapNet& t, const Transform& T, float x, float z) {
    // Turns the head's +z, along which the snout points, toward the middle of the grate: at (0.92,
    // 0.92) the angle is -135 degrees.
    const Transform H = T * Transform{{x, 0.18f, z}, Quat::from_axis_angle(kYAxis, atan2_f(-x, -z))};
    b.add_local_ellipsoid(H, {0.0f, 0.04f, 0.0f}, {0.11f, 0.1f, 0.13f}, kBrass, 4, 7, 2.96f);
    for (const float side : {-1.0f, 1.0f})
        tube(b, H, {{0.06f * side, 0.1f, -0.02f}, {0.11f * side, 0.2f, -0.1f}, 0.022f, 0.006f, kHornBrass, 5, 2.96f});
    tube(b, H, {{0.0f, 0.02f, 0.06f}, {0.0f, -0.01f, 0.24f}, 0.068f, 0.052f, kSnoutBrass, 7, 2.95f});
    if (t.state == kArmedState) box(b, H, {{0.0f, -0.01f, 0.25f}, {0.036f, 0.036f, 0.025f}, kEmber, 1.0f}, true);
}

void add_boiling_tar_grate(MeshBatch& b, const TrapNet& t, const Transform& T, float time) {
    for (const TrapBox& r : kTarRim) box(b, T, r);
    for (int i = 0; i < kGrateBars; ++i) {
        box(b, T, {{-0.78f + 0.26f * static_cast<float>(i), 0.075f, 0.0f}, {0.032f, 0.025f, 0.9f}, kIron, 2.95f});
        // Cross bars come with i = 1, 3 and 5, which puts them at z = -0.52, 0 and 0.52.
        if (i % 2 == 1)
            box(b, T, {{0.0f, 0.072f, 0.26f * static_cast<float>(i - 3)}, {0.9f, 0.02f, 0.028f},
                       {0.2024f, 0.2116f, 0.2392f}, 2.94f});
    }
    for (const float x : {-kHeadCorner_m, kHeadCorner_m})
        for (const float z : {-kHeadCorner_m, kHeadCorner_m}) add_brass_head(b, t, T, x, z);
    const bool armed = t.state == kArmedState;
    // Armed tar pulses between 0.44 and 1.0 of its hot colour about once a second and is drawn
    // unlit, so it seems to glow by itself. In other states it is a steady dark colour and lit.
    const Vec3 tar = armed ? kHotTar * (kTarGlowBase + kTarGlowSwing * sin_f(kTarGlow_rad_per_s * time)) : kColdTar;
    box(b, T, {{0.0f, 0.045f, 0.0f}, {0.78f, 0.018f, 0.78f}, tar, 42.85f}, armed);
}

// The chute boulder: one rock, generated once, spanning 2.8 m per axis.
constexpr uint64_t kChuteRockSeed = 0x174BCDE1ull;
constexpr float kChuteSpan_m = 2.8f, kChuteFlatExtent_m = 0.001f;
constexpr float kChuteSampleAt_m = 15.0f;

// A fixed recipe that, with the fixed seed, describes one rock for all chute boulders. The radius
// here does not set the drawn size, because build_chute_boulder rescales the result.
procgen::ProcRockSpec chute_rock_spec() {
    procgen::ProcRockSpec s;
    s.species = static_cast<procgen::ProcRockSpecies>(1);
    s.base_shape = 0;
    s.radius = 1.4f;
    s.detail = 2;
    s.rings = 24;
    s.segments = 24;
    s.height_scale = 0.96f;
    s.stretch = {1.0f, 0.98f, 1.0f};
    s.centre = {0.0f, 0.12f, 0.0f};
    const float kit[procgen::kProcRockKitValues] = {0.604f, 0.584f, 0.565f, 0.9f, 0.02f, 0.65f, 0.0f};
    std::copy(std::begin(kit), std::end(kit), s.kit_values);
    s.crease_angle_deg = 24.5f;
    s.seat_on_ground = 0;
    s.sink_fraction = 0.0f;
    s.scrape = {9, 0.58f, 0.22f, 0.42f, 0.28f};
    s.noise_frequency = 1.8f;
    s.noise_offset = {0.4f, 1.2f, 0.7f};
    s.octaves = 5;
    s.lacunarity = 2.1f;
    s.gain = 0.48f;
    s.noise_amplitude = 0.26f;
    s.detail_amplitude = 0.03f;
    s.strata_amplitude = 0.0f;
    s.undercut_amplitude = 0.0f;
    s.ridged = 1;
    s.thermal_enabled = 1;
    s.thermal_iterations = 10;
    s.thermal_talus = 0.035f;
    s.thermal_rate = 0.3f;
    s.hydraulic_enabled = 1;
    s.hydraulic_droplets = 90;
    s.hydraulic_max_steps = 22;
    s.hydraulic_erode_rate = 0.2f;
    s.hydraulic_deposit_rate = 0.1f;
    s.hydraulic_inertia = 0.35f;
    s.edge_wear_enabled = 1;
    s.edge_wear_strength = 0.05f;
    s.pebble_enabled = 0;
    s.pebble_iterations = 10;
    s.pebble_strength = 0.14f;
    s.pebble_roundness = 0.45f;
    return s;
}

// Unrolls the indexed rock into plain triangles with three vertices each, centred on its bounds so
// that it later turns about its middle.
std::vector<GpuVertex> build_chute_boulder() {
    const procgen::ProcRockMesh rock = procgen::generate_proc_rock(chute_rock_spec(), kChuteRockSeed);
    const Vec3 c = (rock.bounds_min + rock.bounds_max) * 0.5f;
    const Vec3 extent = rock.bounds_max - rock.bounds_min;
    // Each axis is stretched on its own: an extent of 2.0 gets a factor of 1.4. A nearly flat axis
    // keeps factor 1, since dividing by its extent would blow up.
    auto scale_for = [](float e) { return e > kChuteFlatExtent_m ? kChuteSpan_m / e : 1.0f; };
    const Vec3 k{scale_for(extent.x), scale_for(extent.y), scale_for(extent.z)};
    std::vector<GpuVertex> out;
    const size_t whole = rock.indices.size() / 3 * 3;  // a trailing partial triangle is dropped
    out.reserve(whole);
    for (size_t i = 0; i < whole; ++i) {
        const uint32_t at_index = rock.indices[i];
        if (at_index >= rock.vertices.size()) return {};  // a broken rock draws nothing
        const procgen::ProcRockVertex& v = rock.vertices[at_index];
        const Vec3 p = v.position - c;
        const Vec3 q{p.x * k.x, p.y * k.y, p.z * k.z};
        const float s = 0.72f * v.edge;
        GpuVertex g{};
        // local_pos keeps the unrotated place on the rock. add_chute_boulder rewrites pos and
        // normal but leaves this alone, so it stays fixed to the stone while the stone turns.
        g.pos[0] = g.local_pos[0] = q.x;
        g.pos[1] = g.local_pos[1] = q.y;
        g.pos[2] = g.local_pos[2] = q.z;
        g.normal[0] = v.normal.x;
        g.normal[1] = v.normal.y;
        g.normal[2] = v.normal.z;
        g.col[0] = 0.44f + 0.18f * s;
        g.col[1] = 0.42f + 0.16f * s;
        g.col[2] = 0.40f + 0.12f * s;
        g.col[3] = 26.0f + clampf(v.ao, 0.34f, 1.0f);
        out.push_back(g);
    }
    return out;
}

// The axis the chute boulder rolls about: the tunnel's side at the cradle.
Vec3 chute_roll_axis() {
    // Taken at one fixed place on the tunnel, so the axis does not swing round as the boulder
    // follows the bends. Swapping x and z with one sign changed gives a level vector at right
    // angles to the tunnel's direction.
    const procgen::SplineFrame3D f = procgen::forest_spiral_tunnel_spline().sample_at_s(kChuteSampleAt_m);
    const Vec3 h = f.flat_forward;
    return normalize_or_zero(Vec3{-h.z, 0.0f, h.x});
}

void add_chute_boulder(MeshBatch& b, const TrapNet& t, float timer) {
    const std::vector<GpuVertex>& cache = chute_boulder_vertices();
    const bool rolling = trap_boulder_rolling(t);
    if ((!rolling && t.state != kArmedState) || cache.empty()) return;
    if (rolling && !finite3(trap_boulder_pos(t))) return;
    // Both are world positions; the trap's own pos and yaw do not place this boulder. The armed
    // one is the cradle that spiral_tunnel_field hollows out of the rock.
    const Vec3 P = rolling ? trap_boulder_pos(t) : procgen::spiral_boulder_cradle_world_pos();
    // The timer serves directly as the turned angle in radians.
    const Quat R = Quat::from_axis_angle(chute_roll_axis(), timer);
    // Declared before the first push_back and alive until the function returns, so it spans the
    // vertices added below.
    const MeshBatch::ScopedShadowRange range(b, false, false);
    b.vertices.reserve(b.vertices.size() + cache.size());
    for (const GpuVertex& v : cache) {
        GpuVertex out = v;
        const Vec3 p = R.rotate(Vec3{v.pos[0], v.pos[1], v.pos[2]}) + P;
        const Vec3 n = R.rotate(Vec3{v.normal[0], v.normal[1], v.normal[2]});
        out.pos[0] = p.x;
        out.pos[1] = p.y;
        out.pos[2] = p.z;
        out.normal[0] = n.x;
        out.normal[1] = n.y;
        out.normal[2] = n.z;
        b.vertices.push_back(out);
    }
}

}  // namespace trap_detail

// Built on first use, and the language runs that first build once even when several threads arrive
// together. An empty result is kept too, so a failed rock is not tried again. The returned
// reference stays valid until the program exits.
const std::vector<GpuVertex>& chute_boulder_vertices() {
    static const std::vector<GpuVertex> cache = trap_detail::build_chute_boulder();
    return cache;
}

void add_trap(MeshBatch& b, const TrapNet& trap, float time) {
    using namespace trap_detail;
    if (!finite3(trap.pos) || !std::isfinite(trap.yaw)) return;
    const float timer = finite_or_zero(trap_timer(trap));
    const float clock = finite_or_zero(time);
    // Handled before T and the scope exist, because these vertices are written in world space and
    // bring their own local_pos.
    if (trap.kind == static_cast<uint8_t>(TrapMeshKind::ChuteBoulder)) {
        add_chute_boulder(b, trap, timer);
        return;
    }
    const Transform T{trap.pos, Quat::from_axis_angle(kYAxis, trap.yaw)};
    ObjectFrameScope scope(b, T);
    switch (static_cast<TrapMeshKind>(trap.kind)) {
        case TrapMeshKind::RollingBoulder: add_rolling_boulder(b, trap, T, clock, scope); break;
        case TrapMeshKind::HingedTrapdoor: add_hinged_trapdoor(b, trap, T, timer, scope); break;
        case TrapMeshKind::PendulumScythe: add_pendulum_scythe(b, trap, T, timer, scope); break;
        case TrapMeshKind::WallBumper: add_wall_bumper(b, trap, T, timer, scope); break;
        case TrapMeshKind::DropPortcullis: add_drop_portcullis(b, trap, T, timer, scope); break;
        // A kind without a case above lands here, unknown values included. The grate has no moving
        // part, so it takes no scope.
        default: add_boiling_tar_grate(b, trap, T, clock); break;
    }
}

}  // namespace tw
