/*
 * Appends the geometry of three kinds of object to a mesh batch: a flat round slick, a wooden
 * strut with its deck beam, and a grapple rope ending in a hook. Each drawing function reads a
 * state record and emits at once, keeping nothing between calls. A slick is stored relative to a
 * carrier, so carrier_frame has to place it first; the strut and grapple positions are used as
 * they come. Slick and strut are drawn inside an ObjectFrameScope, which gives the batch the
 * part's own frame and hands the caller's back at the end.
 */
#include "client/mesh/action_rigging.h"

#include "shared/base/float_math.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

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

constexpr uint8_t kGrappleFirstDrawnPhase = 3, kGrappleBrightFrom = 4, kGrappleBrightTo = 7, kGrappleReturnFrom = 6;
constexpr Vec3 kGrappleBright{0.86f, 0.75f, 0.54f}, kGrappleDull{0.80f, 0.68f, 0.48f};
// Compared with a squared length, so it stands for a step of 1 mm.
constexpr float kGrappleMinStepSq = 0.000001f;
constexpr int kGrappleThinSteps = 24;
constexpr float kGrappleThin_m = 0.032f, kGrappleThick_m = 0.035f, kGrappleTaper = 0.96f;
constexpr int kGrappleSides = 8;
constexpr float kGrappleRopeMaterial = 38.96f, kGrappleHookSize = 1.18f;
constexpr int kHookFromNode = 25, kHookNode = kGrappleNodeCount - 1;
constexpr Quat kHookTilt{0.0f, 0.0f, 0.1741f, 0.9847f};

// Draws with the object frame set to the part's placement, restoring the
// batch's own on the way out.
struct ObjectFrameScope {
    MeshBatch& b;
    uint8_t active;
    Transform frame;
    ObjectFrameScope(MeshBatch& batch, const Transform& placement)
        : b(batch), active(batch.object_frame_active), frame(batch.object_frame) {
        // The initialisers have already saved the batch's flag and frame, so both can be
        // overwritten here. The stored frame is the inverse placement, which takes placed points
        // back into the part's own space.
        b.object_frame_active = 1;
        b.object_frame = placement.inverse();
    }
    ~ObjectFrameScope() {
        b.object_frame_active = active;
        b.object_frame = frame;
    }
};

}  // namespace

// Carrier 0 means no carrier and succeeds with the identity. An id not in the list also leaves the
// identity but returns false, so callers must test the result or the object would land near the
// origin.
bool carrier_frame(uint64_t carrier, const std::vector<ShipState>& ships, Transform& out) {
    out = Transform{};
    if (carrier == 0) return true;
    for (const ShipState& s : ships)
        if (s.ship_id == carrier) {
            out = ship_world_transform(s);
            return true;
        }
    return false;
}

void add_surface_slick(MeshBatch& b, const SurfaceSlickNet& slick, const std::vector<ShipState>& ships, float time) {
    Transform carrier;
    if (!carrier_frame(slick.carrier_id, ships, carrier)) return;
    // The lift is added before the carrier transform, so it follows the carrier's up axis and the
    // slick stays on a tilted deck.
    const Transform at{carrier.transform_point(slick.center + Vec3{0.0f, kSlickLift_m, 0.0f}), carrier.rot};
    Vec3 colour = kDarkSlickColour;
    float half = kDarkHalf_m, material = kDarkMaterial;
    // Pale is tested first, so a pale slick keeps its look even when ignited is set.
    if (slick.kind == kSlickPale) {
        colour = kPaleSlickColour, half = kPaleHalf_m, material = kPaleMaterial;
    } else if (slick.ignited != 0) {
        // The factor swings between 0.64 and 1.0, about once every 0.57 seconds.
        colour = kBurningSlickColour * (0.82f + 0.18f * sin_f(11.0f * time));
        half = kBurningHalf_m, material = kBurningMaterial;
    }
    const ObjectFrameScope scope(b, at);
    b.add_local_tube(at, {0.0f, -half, 0.0f}, {0.0f, half, 0.0f}, slick.radius, slick.radius, colour, kSlickSides,
                     material, 0.0f, true);
}

void add_weak_strut(MeshBatch& b, const WeakStrutNet& strut) {
    const Transform base{strut.position, Quat{}};
    const float half_h = strut.post_half_extents.y, half_span = strut.deck_half_extents.x;
    const ObjectFrameScope scope(b, base);
    if (strut.shattered != 0) {
        b.add_child_box(base, {-0.45f, 0.1f - half_h, 0.2f}, {0.75f, 0.08f, 0.16f}, kDarkWood,
                        Quat{0.0f, 0.1741f, 0.0f, 0.9847f}, kPlankMaterial);
        b.add_child_box(base, {0.4f, 0.12f - half_h, -0.25f}, {0.7f, 0.08f, 0.18f}, kLightWood,
                        Quat{0.0f, -0.2231f, 0.0f, 0.9748f}, kPlankMaterial);
        return;
    }
    for (float side : {-kPostAt, kPostAt})
        b.add_child_box(base, {side * half_span, 0.0f, 0.0f}, {0.13f, half_h, 0.13f}, kDarkWood, Quat{}, kPostMaterial);
    // The brace runs diagonally, from low on the -x post to high on the +x post.
    b.add_local_tube(base, {-kPostAt * half_span, -0.8f * half_h, 0.0f}, {kPostAt * half_span, 0.8f * half_h, 0.0f}, 0.07f,
                     0.07f, kLightWood, kBraceSides, kPostMaterial, 0.0f, true);
    const Transform beam{strut.body_position, Quat{}};
    // The beam has its own position, so the frame is switched while the scope is still open. The
    // scope's destructor restores the caller's frame, not the posts' one.
    b.object_frame = beam.inverse();
    b.add_box(beam, strut.deck_half_extents, kLightWood, false, kBeamMaterial);
}

void add_verlet_grapple(MeshBatch& b, const martial::VerletGrappleNet& grapple, const std::vector<ShipState>& ships) {
    (void)ships;
    if (grapple.phase < kGrappleFirstDrawnPhase) return;
    const bool bright = grapple.phase >= kGrappleBrightFrom && grapple.phase <= kGrappleBrightTo;
    const Vec3 colour = bright ? kGrappleBright : kGrappleDull;
    Vec3 from = grapple.nodes[0];
    for (int step = 0; step + 1 < kGrappleNodeCount; ++step) {
        const Vec3 to = grapple.nodes[step + 1];
        // A skipped step leaves `from` where it was, so short steps add up: with nodes 0.6 mm
        // apart in a line, the first is skipped and the second draws one 1.2 mm piece. The negated
        // test also skips a NaN length.
        if (!(length_sq(to - from) > kGrappleMinStepSq)) continue;  // the next step starts from this node
        const float r = step < kGrappleThinSteps ? kGrappleThin_m : kGrappleThick_m;
        b.add_local_tube(Transform{}, from, to, r, r * kGrappleTaper, colour, kGrappleSides, kGrappleRopeMaterial, 0.0f,
                         true);
        from = to;
    }
    Vec3 dir = normalize_or_zero(grapple.nodes[kHookNode] - grapple.nodes[kHookFromNode]);
    if (grapple.phase >= kGrappleReturnFrom) dir = -dir;
    // Coinciding nodes give no direction, so the hook points up instead.
    if (length_sq(dir) == 0.0f) dir = {0.0f, 1.0f, 0.0f};
    // Yaw 0 faces -Z: a direction of (0, 0, -1) gives zero yaw and pitch. The clamp stops the
    // pitch at about 78.5 degrees either way.
    const float yaw = atan2_f(-dir.x, -dir.z), pitch = asin_f(clampf(dir.y, -0.98f, 0.98f));
    const Quat rot = Quat::from_yaw_pitch_roll(yaw, pitch, 0.0f) * kHookTilt;
    b.add_grappling_hook_head(Transform{grapple.nodes[kHookNode], rot}, kGrappleHookSize);
}

}  // namespace tw
