/*
 * Turns ropes, slicks, struts and thrown grapples from snapshot records into tubes and boxes of a
 * batch. Ropes and slicks first resolve their carrier through carrier_frame, so those on a deck
 * follow their ship and are skipped when it is not listed. add_action_rope then chooses between a
 * swing rope, drawn alone, and a line with its payload, with a winch post added for fire pots on
 * land. The post's foot comes from rope_floor_query_point, so the floor_height handed in has to
 * belong to that same point. Ropes, slicks and struts set an object frame before adding geometry;
 * grapple nodes are used as world positions directly.
 */
#include "client/mesh/characters/action_rigging.h"

#include "client/mesh/batch/object_frame_scope.h"

#include "shared/base/float_math.h"
#include "client/render/fx_batch.h"
#include "shared/scene/sea_islands.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace rigging_detail {

// Lift of the disc's centre, not of its underside: the pale disc, 0.022 m half thick, clears the
// surface by 3 mm, the dark one by 7 mm, and the burning one dips 3 mm below it.
constexpr float kSlickLift_m = 0.025f;
constexpr int kSlickSides = 12;
constexpr uint8_t kSlickPale = 1;
constexpr Vec3 kPaleSlickColour{0.66f, 0.86f, 0.96f}, kBurningSlickColour{0.96f, 0.4f, 0.1f},
    kDarkSlickColour{0.10f, 0.09f, 0.12f};
constexpr float kPaleHalf_m = 0.022f, kBurningHalf_m = 0.028f, kDarkHalf_m = 0.018f;
constexpr float kPaleMaterial = 0.98f, kBurningMaterial = 1.0f, kDarkMaterial = 8.96f;

constexpr Vec3 kLightWood{0.42f, 0.28f, 0.16f}, kDarkWood{0.30f, 0.21f, 0.13f};
constexpr float kPlankMaterial = 4.9f, kPostMaterial = 4.92f, kBeamMaterial = 4.95f;
constexpr float kPostAt = 0.65f;
constexpr int kBraceSides = 5;

// Phases overlap on purpose of the tests below: phase 3 is drawn dull, 4 to 7 bright, 8 and later
// dull again, and from 6 on the hook is also turned round.
constexpr uint8_t kGrappleFirstDrawnPhase = 3, kGrappleBrightFrom = 4, kGrappleBrightTo = 7, kGrappleReturnFrom = 6;
constexpr Vec3 kGrappleBright{0.86f, 0.75f, 0.54f}, kGrappleDull{0.80f, 0.68f, 0.48f};
// Squared length, so the shortest span drawn is 1 mm.
constexpr float kGrappleMinStepSq = 0.000001f;
constexpr int kGrappleThinSteps = 24;
constexpr float kGrappleThin_m = 0.032f, kGrappleThick_m = 0.035f, kGrappleTaper = 0.96f;
constexpr int kGrappleSides = 8;
constexpr float kGrappleRopeMaterial = 38.96f, kGrappleHookSize = 1.18f;
// The hook's direction is taken from node 25 to the last node, so the node count must stay above
// 25.
constexpr int kHookFromNode = 25, kHookNode = kGrappleNodeCount - 1;
// Quaternions here are x, y, z, w; this one is a turn of about 20 degrees about z.
constexpr Quat kHookTilt{0.0f, 0.0f, 0.1741f, 0.9847f};


// Ropes.
constexpr Vec3 kHemp{0.82f, 0.72f, 0.54f}, kIron{0.24f, 0.25f, 0.28f}, kWood{0.36f, 0.24f, 0.14f};
constexpr float kDarkWoodShade = 0.84f;
constexpr uint8_t kPayloadFirePot = 0, kPayloadCrate = 1, kPayloadSwing = 4;
// load_counter doubles as a code on swing ropes: values from 1000 up mean that the rope ends in a
// grappling hook.
constexpr uint16_t kHookCodeFrom = 1000;
// A turn of about 81 degrees about x, applied after the carrier's rotation.
constexpr Quat kSwingHookTilt{0.6494f, 0.0f, 0.0f, 0.7604f};
constexpr float kSwingHookScale = 1.1f, kStillSwing = 0.0001f;
constexpr int kSlackSegments = 6, kRopeSides = 8, kTimberSides = 5;
constexpr float kTimberBraceMaterial = 4.92f;
constexpr Vec3 kCoalColour{1.0f, 0.48f, 0.14f};
constexpr float kRopePatternPerMetre = 6.6314554f;
constexpr float kMinPendulum_m = 1.5f;
// A floor height at or below the first value counts as missing; the second is the lowest foot that
// the estimate used instead may give.
constexpr float kMissingFloor_m = -25.0f, kLowestPostFoot_m = -2.2f;
constexpr Vec3 kHubTowerRopeAnchor{18.8f, 0.0f, 4.0f};
constexpr float kHubTowerRopeReach_m = 2.0f;
constexpr Vec3 kHubTowerRopeFloor{24.85f, 9.5f, 4.0f};
constexpr Vec3 kHubTowerWinch{24.85f, 10.38f, 4.0f};
constexpr float kHubTowerBeamX = 24.73f;
constexpr Vec3 kHubFrameAnchor{2.8f, 0.0f, 0.0f};
constexpr float kHubFrameReach_m = 1.5f, kHubFrameX = 7.62f;
constexpr float kRopeFloorDungeon_m = 1.55f, kRopeFloorIsland_m = 3.9f, kRopeFloorDefault_m = 2.2f;
constexpr float kRaidRopeWestX_m = -0.5f;
constexpr float kWinchAbove_m = 0.88f;

bool dungeon_arena(ArenaId a) {
    return a == ArenaId::DungeonEarth || a == ArenaId::DungeonWind || a == ArenaId::DungeonFire ||
           a == ArenaId::DungeonAether;
}

// Horizontal distance only, compared as squares; a point exactly at the reach is outside, and
// height plays no part.
bool near_xz(const Vec3& a, const Vec3& c, float reach) {
    const float dx = a.x - c.x, dz = a.z - c.z;
    return dx * dx + dz * dz < reach * reach;
}

}  // namespace rigging_detail

bool carrier_frame(uint64_t carrier, const std::vector<ShipState>& ships, Transform& out) {
    using namespace rigging_detail;
    // Reset first, so the caller holds the identity rather than an old frame when the ship is not
    // found. The return value still has to be checked before drawing.
    out = Transform{};
    if (carrier == 0) return true;
    for (const ShipState& s : ships)
        if (s.ship_id == carrier) {
            out = ship_world_transform(s);
            return true;
        }
    return false;
}

Vec3 rope_floor_query_point(ArenaId arena, const Vec3& a) {
    using namespace rigging_detail;
    // The tower rope's post has a fixed x and z, whatever the exact anchor within 2 m; only the
    // height follows the anchor.
    if (arena == ArenaId::GraveyardHub && near_xz(a, kHubTowerRopeAnchor, kHubTowerRopeReach_m))
        return {kHubTowerRopeFloor.x, a.y, kHubTowerRopeFloor.z};
    // Example: an anchor at (10, 6, 3) in an arena without its own rule gives (12.2, 6, 3). In the
    // raid arena an anchor at x = -4 moves the other way, to -6.2.
    float dx = kRopeFloorDefault_m;
    if (dungeon_arena(arena)) dx = kRopeFloorDungeon_m;
    else if (arena == ArenaId::BiomeIsland) dx = kRopeFloorIsland_m;
    else if (arena == ArenaId::RaidSanctum && a.x < kRaidRopeWestX_m) dx = -kRopeFloorDefault_m;
    return {a.x + dx, a.y, a.z};
}

namespace rigging_detail {

// A rope tube in world space from a to b.
void rope_tube(MeshBatch& b, const Vec3& a, const Vec3& c, float r0, float r1, const Vec3& colour, float material,
               float pattern = 0.0f) {
    b.add_local_tube(Transform{}, a, c, r0, r1, colour, kRopeSides, material, pattern, true);
}

// A timber brace in world space from a to b: five-sided, as hewn wood.
void timber_brace(MeshBatch& b, const Vec3& a, const Vec3& c, float r0, float r1, const Vec3& colour) {
    b.add_local_tube(Transform{}, a, c, r0, r1, colour, kTimberSides, kTimberBraceMaterial, 0.0f, true);
}

// Swing rope: a hooked slack line, or the pendulum with its handle.
void swing_rope(MeshBatch& b, const ActionRopeNet& r, const Transform& carrier, const Vec3& a, const Vec3& t) {
    // A hooked rope at rest is drawn as a slack line and returns. One that moves keeps its hook
    // head and falls through to the pendulum below.
    if (r.load_counter >= kHookCodeFrom) {
        b.add_grappling_hook_head(Transform{a + Vec3{0.0f, 0.05f, 0.0f}, carrier.rot * kSwingHookTilt}, kSwingHookScale);
        if (std::fabs(r.swing_angle) <= kStillSwing && std::fabs(r.swing_rate) <= kStillSwing) {
            // The spare length sets the sag. The curve amp * u * (1 - u) peaks at amp / 4, so the
            // factor 4 makes the sag equal to slack: length 6 over a gap of 5 gives slack 0.6, amp
            // 2.4 and a sag of 0.6 m midway. The sag stops growing at 1.35 m, and a taut rope
            // keeps 0.06 m.
            const float slack = (r.length - length(t - a)) * 0.42f + 0.18f;
            const float amp = slack < 0.06f ? 0.24f : 4.0f * std::min(slack, 1.35f);
            float pattern = 0.0f;
            Vec3 prev = a;
            for (int i = 1; i <= kSlackSegments; ++i) {
                const float u = static_cast<float>(i) / kSlackSegments;
                const Vec3 next = a + (t - a) * u - Vec3{0.0f, amp * u * (1.0f - u), 0.0f};
                rope_tube(b, prev, next, 0.024f, 0.02304f, kHemp, 38.95f, pattern);
                // Carries the drawn length forward, so each segment takes up the pattern where the
                // last one ended.
                pattern += kRopePatternPerMetre * length(next - prev);
                prev = next;
            }
            return;
        }
    }
    // A very short or zero length would put the handle on the anchor, hence the minimum of 1.5 m.
    const float l = std::max(r.length, kMinPendulum_m);
    float st, ct, sp, cp;
    sincos_f(r.swing_angle, st, ct);
    sincos_f(r.swing_yaw, sp, cp);
    // The swing is worked out in the carrier's frame and then transformed, so it tilts with the
    // ship. Angle 0 hangs straight down; length 4, angle 0.5 and yaw 0 give the offset (0, -3.51,
    // -1.92).
    const Vec3 bob = carrier.transform_point(r.anchor + Vec3{-sp * st * l, -ct * l, -cp * st * l});
    rope_tube(b, a, bob, 0.042f, 0.036f, kHemp, 38.94f);
    b.add_box(Transform{bob, carrier.rot}, {0.14f, 0.14f, 0.14f}, {0.76f, 0.56f, 0.22f}, false, 2.95f);
}

// The hub's fixed A-frame over the gate rope.
void hub_a_frame(MeshBatch& b, float y) {
    const Vec3 dark = kWood * kDarkWoodShade;
    // Half the leg height, used as both centre and half extent, so the legs stand on world height
    // 0: y = 5 gives 2.59 and a top at 5.18.
    const float j = (y + 0.18f) / 2.0f;
    for (float side : {-1.0f, 1.0f}) {
        b.add_box(Transform{{kHubFrameX, j, side * 1.58f}, Quat{}}, {0.13f, j, 0.13f}, dark, false, 4.94f);
        timber_brace(b, {kHubFrameX, y - 0.85f, side * 1.3904f}, {kHubFrameX, y + 0.06f, side * 0.395f}, 0.075f,
                     0.075f, kWood);
    }
    b.add_box(Transform{{kHubFrameX, y + 0.12f, 0.0f}, Quat{}}, {0.15f, 0.13f, 1.76f}, kWood, false, 4.94f);
}

// Steps 1-7 of a land fire-pot rope: the post, beam, brace, pulley, winch
// and the rope from the winch.
void winch_post(MeshBatch& b, const ActionRopeNet& r, const Vec3& a, ArenaId arena, float floor_height) {
    const Vec3 dark = kWood * kDarkWoodShade;
    // Three points settle the whole rig: where the post stands, where the rope is wound, and where
    // it bends over the beam.
    Vec3 foot, winch, beam_end;
    if (arena == ArenaId::GraveyardHub && near_xz(a, kHubTowerRopeAnchor, kHubTowerRopeReach_m)) {
        foot = kHubTowerRopeFloor;
        winch = kHubTowerWinch;
        beam_end = {kHubTowerBeamX, a.y, kHubTowerRopeFloor.z};
    } else {
        const Vec3 q = rope_floor_query_point(arena, a);
        // Without a floor the foot is set 1.4 m below the rope's full length: anchor height 6 and
        // length 4 give 0.6. The lower bound keeps long ropes from sinking the post further than
        // -2.2.
        const float floor = floor_height > kMissingFloor_m ? floor_height : std::max(a.y - (r.length + 1.4f), kLowestPostFoot_m);
        foot = {q.x, floor, q.z};
        winch = foot + Vec3{0.0f, kWinchAbove_m, 0.0f};
        beam_end = {foot.x, a.y, foot.z};
    }
    // Near this anchor the A-frame takes the place of the single post; beam, brace, pulley and
    // winch are still added below.
    if (arena == ArenaId::GraveyardHub && near_xz(a, kHubFrameAnchor, kHubFrameReach_m)) {
        hub_a_frame(b, a.y);
    } else {
        // The post stands on the far side of the winch from the anchor, so the rope does not run
        // through it: winch x 12.2 and anchor x 10 put it at 12.48.
        const float away = winch.x >= a.x ? 0.28f : -0.28f;
        // Half the post's height, since boxes take half extents: foot 1 and anchor 5 give 2.08 and
        // a top at 5.16. The post is at least 1.2 m tall, even when the anchor lies below the
        // foot.
        const float p = std::max(a.y + 0.16f - foot.y, 1.2f) / 2.0f;
        b.add_box(Transform{{winch.x + away, foot.y + p, winch.z}, Quat{}}, {0.14f, p, 0.14f}, dark, false, 4.94f);
    }
    // The beam is a box without rotation, so it lies along x only. It reaches 0.18 m past both
    // ends: a span of 2.2 m gives a half length of 1.28.
    const float dx = a.x - beam_end.x;
    b.add_box(Transform{(beam_end + a) * 0.5f + Vec3{0.0f, 0.08f, 0.0f}, Quat{}},
              {std::max(std::fabs(dx) / 2.0f + 0.18f, 0.4f), 0.11f, 0.12f}, kWood, false, 4.95f);
    // Runs from 1.05 m below the beam's end up to 38 % of the way towards the anchor.
    timber_brace(b, beam_end - Vec3{0.0f, 1.05f, 0.0f}, beam_end + (a - beam_end) * 0.38f + Vec3{0.0f, 0.04f, 0.0f},
                 0.085f, 0.08f, dark);
    const Vec3 pulley = a + Vec3{0.0f, 0.04f, 0.0f};
    b.add_local_tube(Transform{pulley, Quat{}}, {0.0f, -0.08f, 0.0f}, {0.0f, 0.08f, 0.0f}, 0.13f, 0.13f, kIron, kRopeSides,
                     2.94f, 0.0f, true);
    b.add_local_tube(Transform{foot, Quat{}}, {}, {0.0f, 1.18f, 0.0f}, 0.115f, 0.115f, kWood, kRopeSides, 4.94f, 0.0f, true);
    for (float h : {0.22f, 1.06f})
        b.add_local_tube(Transform{foot, Quat{}}, {0.0f, h - 0.035f, 0.0f}, {0.0f, h + 0.035f, 0.0f}, 0.126f, 0.126f, kIron,
                         kRopeSides, 2.95f, 0.0f, true);
    b.add_box(Transform{winch, Quat{}}, {0.06f, 0.045f, 0.26f}, kIron * 1.12f, false, 2.96f);
    b.add_local_tube(Transform{winch, Quat{}}, {0.0f, -0.075f, 0.0f}, {0.0f, 0.075f, 0.0f}, 0.14f, 0.14f, kHemp * 0.94f,
                     kRopeSides, 38.94f, 0.0f, true);
    // A released rope leaves a short loose tail at the winch. Otherwise the rope goes up to the
    // beam's end and along to the anchor, where the hanging line begins.
    if (r.released != 0) {
        rope_tube(b, winch, winch + Vec3{-0.18f, -0.42f, 0.08f}, 0.03f, 0.024f, kHemp * 0.85f, 38.9f);
    } else {
        rope_tube(b, winch, beam_end, 0.034f, 0.03f, kHemp, 38.94f);
        rope_tube(b, beam_end, a, 0.032f, 0.03f, kHemp, 38.94f);
    }
}

// Step 4: the payload at the tie point.
void payload(MeshBatch& b, const ActionRopeNet& r, const Transform& at, float time) {
    const Vec3 h = r.payload_half_extents;
    if (r.kind == kPayloadCrate) {
        b.add_box(at, h, kWood, false, 4.95f);
        // The band is 4 % wider than the crate, so that it shows outside the wood instead of being
        // buried in it.
        b.add_box(at, {1.04f * h.x, 0.08f, 1.04f * h.z}, kHemp, false, 8.92f);
    } else if (r.kind == kPayloadFirePot) {
        b.add_local_tube(at, {0.0f, -0.85f * h.y, 0.0f}, {0.0f, 0.85f * h.y, 0.0f}, h.x, h.x, kIron, kRopeSides, 2.95f, 0.0f,
                         true);
        // Flickers between 0.64 and 1; the rope's id shifts the phase, so pots side by side do not
        // pulse together.
        const float k = 0.82f + 0.18f * sin_f(7.5f * time + static_cast<float>(r.id));
        // The coals glow: no normals, the glow material.
        b.add_box(at * Transform{{0.0f, 0.55f * h.y, 0.0f}, Quat{}}, {0.72f * h.x, 0.12f, 0.72f * h.z},
                  kCoalColour * k, true, kGlowMaterial);
        // The plume needs an effects batch; without one the pot still shows its glowing coals.
        if (b.fx_batch != nullptr)
            b.fx_batch->add_blackbody_fire_plume(at.pos + Vec3{0.0f, 0.55f * h.y, 0.0f}, b.fx_right, b.fx_up, 0.95f, time,
                                                 static_cast<int>(r.id) + 301, 0.0f, true);
    } else {
        b.add_box(at, h, kWood, false, 4.92f);
    }
}

}  // namespace rigging_detail

// Draws one rope with everything attached to it. anchor and tie_off are carrier coordinates, which
// are world coordinates when carrier_id is 0.
void add_action_rope(MeshBatch& b, const ActionRopeNet& rope, const std::vector<ShipState>& ships, float time,
                     ArenaId arena, float floor_height) {
    using namespace rigging_detail;
    Transform carrier;
    if (!carrier_frame(rope.carrier_id, ships, carrier)) return;
    const Vec3 a = carrier.transform_point(rope.anchor), t = carrier.transform_point(rope.tie_off);
    // Has to be set before any geometry below is added, as vertices take their local position from
    // the frame current at that moment.
    const ObjectFrameScope scope(b, Transform{a, carrier.rot});
    // A released swing rope does not stop here: it goes on as a cut stub with a plain wooden box
    // as payload.
    if (rope.kind == kPayloadSwing && rope.released == 0) {
        swing_rope(b, rope, carrier, a, t);
        return;
    }
    // Only land ropes get a post, because its foot stands on the floor and would not follow a
    // ship.
    if (rope.carrier_id == 0 && rope.kind == kPayloadFirePot) winch_post(b, rope, a, arena, floor_height);
    // Once released, 0.55 m of rope is left hanging straight down in world space, while the
    // payload is still drawn at the tie point.
    if (rope.released != 0)
        rope_tube(b, a, a - Vec3{0.0f, 0.55f, 0.0f}, 0.032f, 0.028f, kHemp, 38.92f);
    else if (rope.kind == kPayloadFirePot)
        rope_tube(b, a, t, 0.036f, 0.032f, kIron, 2.94f);
    else
        rope_tube(b, a, t, 0.036f, 0.032f, kHemp, 38.94f);
    payload(b, rope, Transform{t, carrier.rot}, time);
}

void add_surface_slick(MeshBatch& b, const SurfaceSlickNet& slick, const std::vector<ShipState>& ships, float time) {
    using namespace rigging_detail;
    Transform carrier;
    if (!carrier_frame(slick.carrier_id, ships, carrier)) return;
    // The lift is added before the transform, so on a tilted deck it follows the deck's up
    // direction.
    const Transform at{carrier.transform_point(slick.center + Vec3{0.0f, kSlickLift_m, 0.0f}), carrier.rot};
    Vec3 colour = kDarkSlickColour;
    float half = kDarkHalf_m, material = kDarkMaterial;
    // The pale kind is tested first, so it keeps its look even with ignited set.
    if (slick.kind == kSlickPale) {
        colour = kPaleSlickColour, half = kPaleHalf_m, material = kPaleMaterial;
    } else if (slick.ignited != 0) {
        // The colour pulses between 0.64 and 1 of its full value.
        colour = kBurningSlickColour * (0.82f + 0.18f * sin_f(11.0f * time));
        half = kBurningHalf_m, material = kBurningMaterial;
    }
    const ObjectFrameScope scope(b, at);
    b.add_local_tube(at, {0.0f, -half, 0.0f}, {0.0f, half, 0.0f}, slick.radius, slick.radius, colour, kSlickSides,
                     material, 0.0f, true);
}

void add_weak_strut(MeshBatch& b, const WeakStrutNet& strut) {
    using namespace rigging_detail;
    const Transform base{strut.position, Quat{}};
    // The post's half extents give the scaffold's half span (x) and half
    // height (y); the deck the posts carry is the top beam.
    const float half_span = strut.post_half_extents.x, half_h = strut.post_half_extents.y;
    const ObjectFrameScope scope(b, base);
    // Broken struts show only two planks near the post's bottom: with half_h 2 they lie at -1.9
    // and -1.88, turned about 20 and -26 degrees around y so that they look fallen.
    if (strut.shattered != 0) {
        b.add_child_box(base, {-0.45f, 0.1f - half_h, 0.2f}, {0.75f, 0.08f, 0.16f}, kDarkWood,
                        Quat{0.0f, 0.1741f, 0.0f, 0.9847f}, kPlankMaterial);
        b.add_child_box(base, {0.4f, 0.12f - half_h, -0.25f}, {0.7f, 0.08f, 0.18f}, kLightWood,
                        Quat{0.0f, -0.2231f, 0.0f, 0.9748f}, kPlankMaterial);
        return;
    }
    // The posts stand at 65 % of the half span: a half span of 2 puts them at -1.3 and 1.3.
    for (float side : {-kPostAt, kPostAt})
        b.add_child_box(base, {side * half_span, 0.0f, 0.0f}, {0.13f, half_h, 0.13f}, kDarkWood, Quat{}, kPostMaterial);
    b.add_local_tube(base, {-kPostAt * half_span, -0.8f * half_h, 0.0f}, {kPostAt * half_span, 0.8f * half_h, 0.0f}, 0.07f,
                     0.07f, kLightWood, kBraceSides, kPostMaterial, 0.0f, true);
    const Transform beam{strut.body_position, Quat{}};
    // The beam has its own position, so the object frame is replaced by the beam's. It holds the
    // world-to-object transform, hence the inverse, and must change only after the posts and brace
    // are added.
    b.object_frame = beam.inverse();
    b.add_box(beam, strut.deck_half_extents, kLightWood, false, kBeamMaterial);
}

// Chains tubes through the nodes and then sets the hook on the last one, from the same record and
// with no carrier transform.
void add_verlet_grapple(MeshBatch& b, const martial::VerletGrappleNet& grapple, const std::vector<ShipState>& ships) {
    using namespace rigging_detail;
    (void)ships;
    if (grapple.phase < kGrappleFirstDrawnPhase) return;
    const bool bright = grapple.phase >= kGrappleBrightFrom && grapple.phase <= kGrappleBrightTo;
    const Vec3 colour = bright ? kGrappleBright : kGrappleDull;
    Vec3 from = grapple.nodes[0];
    for (int step = 0; step + 1 < kGrappleNodeCount; ++step) {
        const Vec3 to = grapple.nodes[step + 1];
        // from moves only when a tube is drawn, so spans of 1 mm or less are bridged by the next
        // longer one and leave no gap. The negated test also skips a NaN node.
        if (!(length_sq(to - from) > kGrappleMinStepSq)) continue;  // the next step starts from this node
        const float r = step < kGrappleThinSteps ? kGrappleThin_m : kGrappleThick_m;
        b.add_local_tube(Transform{}, from, to, r, r * kGrappleTaper, colour, kGrappleSides, kGrappleRopeMaterial, 0.0f,
                         true);
        from = to;
    }
    Vec3 dir = normalize_or_zero(grapple.nodes[kHookNode] - grapple.nodes[kHookFromNode]);
    // From phase 6 the hook points back along the rope instead of away from it.
    if (grapple.phase >= kGrappleReturnFrom) dir = -dir;
    // Nodes that coincide give no direction; straight up stands in, so the angles below have
    // something to work with.
    if (length_sq(dir) == 0.0f) dir = {0.0f, 1.0f, 0.0f};
    // The hook looks along -z: direction (0, 0, -1) gives yaw 0 and pitch 0. The clamp holds the
    // pitch within about 78.5 degrees, short of the vertical.
    const float yaw = atan2_f(-dir.x, -dir.z), pitch = asin_f(clampf(dir.y, -0.98f, 0.98f));
    const Quat rot = Quat::from_yaw_pitch_roll(yaw, pitch, 0.0f) * kHookTilt;
    b.add_grappling_hook_head(Transform{grapple.nodes[kHookNode], rot}, kGrappleHookSize);
}

}  // namespace tw
