// Small bone and crystal props of the crypts and islands: the pedestal
// skull, the bone pile and the ossuary geode node. They keep no state.
#include "client/mesh/underground/ossuary_props.h"

#include "client/mesh/batch/mesh_pieces.h"
#include "shared/base/float_math.h"

namespace tw {
namespace {

// Assembles bone and crystal props from masonry stones, tubes, ellipsoids and boxes and appends
// them to the batch it is called on. Parts are laid out in the prop's own frame: placed_in carries
// an offset and turn into the caller's frame, while the tube and ellipsoid calls take that frame
// directly. The bone pile ends by calling the pedestal skull, which picks a sculpted or a
// procedural head from what the batch holds at that moment. The geode leaves its crystals to a
// helper.
constexpr Vec3 kOssuaryUp{0.0f, 1.0f, 0.0f};
constexpr float kBoneMaterial = -0.9f;
constexpr float kBoneKnobMaterial = -0.84f;
constexpr float kRibMaterial = -0.88f;
constexpr float kCrystalMaterial = 2.98f;
constexpr float kCrystalPointMaterial = 2.99f;
constexpr float kRockBand = 28.0f;

// The offset is read in the parent's axes, so a part follows when the whole prop is turned or
// tilted.
Transform placed_in(const Transform& parent, const Vec3& at, const Quat& rot = Quat{}) {
    return parent * Transform{at, rot};
}

// Step 2 of the geode: one ring stone.
struct RingStone {
    uint32_t seed_add;
    Vec3 at;
    Quat rot;
    Vec3 tint;
};
// The stones sit 0.38 from the node's axis and a third of a turn apart, starting at 0.28 rad.
// Their seed offsets 10 to 12 stay clear of the base stone's seed + 1.
constexpr RingStone kGeodeRing[] = {
    {10, {0.365201f, 0.28f, 0.105015f}, {-0.119218f, 0.133446f, 0.266961f, 0.946948f}, {0.2208f, 0.2112f, 0.24f}},
    {11, {-0.273546f, 0.28f, 0.263766f}, {0.119218f, 0.886804f, -0.266961f, 0.357907f}, {0.2323f, 0.2222f, 0.2525f}},
    {12, {-0.0916546f, 0.28f, -0.368781f}, {-0.119218f, 0.753358f, 0.266961f, -0.589042f}, {0.2438f, 0.2332f, 0.265f}},
};

// Step 5 of the geode: seven crystals, one upright in the middle and six
// leaning out around it.
void add_geode_crystals(MeshBatch& b, const Transform& f, const Vec3& crystal_colour) {
    const Vec3 even_base{0.58f, 0.28f, 0.88f}, odd_base{0.90f, 0.86f, 0.78f};
    const Vec3 even = even_base + (crystal_colour - even_base) * 0.55f;
    const Vec3 odd = odd_base + (crystal_colour - odd_base) * 0.3f;
    for (int i = 0; i < kGeodeCrystals; ++i) {
        const bool centre = i == 0;
        // Crystals 1 to 6 stand 60 degrees apart, and the remainders of i vary them without a
        // random source. For i = 1: radius 0.19, tilt 0.36, height 0.56, thickness 0.074; for i =
        // 2: 0.15, 0.44, 0.47 and 0.062.
        const float e = centre ? 0.0f : 0.18f + static_cast<float>(i - 1) * (kPi / 3.0f);
        const float r = centre ? 0.0f : 0.15f + 0.04f * static_cast<float>(i % 2);
        const float t = centre ? 0.06f : 0.28f + 0.08f * static_cast<float>(i % 3);
        const float h = centre ? 0.62f : 0.38f + 0.09f * static_cast<float>((2 * i) % 3);
        const float rho = centre ? 0.095f : 0.062f + 0.012f * static_cast<float>(i % 2);
        const Vec3 c = i % 2 == 0 ? even : odd;
        const float se = sin_f(e), ce = cos_f(e);
        // The right-hand factor acts first: the crystal spins about its own axis, then tilts.
        // Swapped, the spin would swing the tilt round to another side.
        const Quat lean = Quat::from_axis_angle({-se, 0.0f, ce}, t) * Quat::from_axis_angle(kOssuaryUp, 1.3f * e);
        const Transform k = placed_in(f, {r * ce, 0.18f, r * se}, lean);
        b.add_local_tube(k, {}, {0.0f, h, 0.0f}, rho, 0.88f * rho, c, 6, kCrystalMaterial, 0.0f, true);
        // The point starts at the shaft's end with the shaft's end radius, so the two meet without
        // a step. The middle crystal's point adds 1.65 * 0.095, about 0.16, to its 0.62 shaft.
        b.add_local_tube(k, {0.0f, h, 0.0f}, {0.0f, h + 1.65f * rho, 0.0f}, 0.88f * rho, 0.003f,
                         c + (Vec3{1.0f, 0.98f, 1.0f} - c) * 0.35f, 6, kCrystalPointMaterial, 0.0f, true);
    }
}

}  // namespace

void MeshBatch::add_pedestal_skull(const Transform& frame, const Vec3& tint, bool glowing_eyes, const Vec3& eye_colour,
                                   bool with_jaw) {
    // The room is tested once, before the skull, and covers the jaw as well. The comparison is
    // strict: with a budget of 10000, 6399 vertices still get the sculpted skull and 6400 get the
    // procedural one.
    if (skeletons().loaded && sculpted_bones > 0 && vertices.size() + kSculptedSkullHeadroom < vertex_budget) {
        add_sculpted_glb_bone(frame, BoneId::Skull, tint, glowing_eyes, eye_colour, true, 1.0f, false);
        if (with_jaw)
            add_sculpted_glb_bone(placed_in(frame, {0.0f, -0.078f, -0.012f}), BoneId::Jaw, tint * 0.96f, false, eye_colour,
                                  true, 1.0f, false);
        return;
    }
    // Needs its name: an unnamed object would end on this line, before the skull and the jaw are
    // added.
    const ScopedObjectFrame local(*this, frame);
    add_skull(frame, tint, glowing_eyes, eye_colour);
    if (with_jaw) add_jaw(placed_in(frame, {0.0f, -0.082f, -0.008f}), tint * 0.96f);
}

void MeshBatch::add_bone_pile(const Vec3& position, int variant) {
    const Vec3 bone{0.76f, 0.70f, 0.58f};
    const float v = static_cast<float>(variant);
    const Transform p{position, Quat::from_axis_angle(kOssuaryUp, 1.9f * v)};
    const Vec3 cobbles[3] = {{0.210174f, 0.055f, 0.0531936f}, {-0.160732f, 0.055f, 0.122905f},
                             {-0.0506666f, 0.055f, -0.175161f}};
    for (uint32_t i = 0; i < 3; ++i)
        add_masonry_stone(procgen::MasonryStoneKind::Cobble, placed_in(p, cobbles[i]), {0.26f, 0.075f, 0.22f},
                          {0.26f, 0.24f, 0.22f}, static_cast<uint32_t>(3 * variant) + 860u + i, 0.42f, 0.0f);
    for (int i = 0; i < kBonePileBones; ++i) {
        // Five steps of 1.25 rad make 6.25, just short of a full turn, so the bones spread nearly
        // evenly. The far end lies across the pile, half a radian past opposite, so the bones
        // cross near the middle. For variant 0 the first bone runs from (0.34, 0.07, 0) to about
        // (-0.25, 0.12, -0.12).
        const float e = 0.4f * v + 1.25f * static_cast<float>(i);
        const Vec3 a{0.34f * cos_f(e), 0.07f + 0.04f * static_cast<float>(i % 2), 0.3f * sin_f(e)};
        const Vec3 z{-0.28f * cos_f(e + 0.5f), 0.12f + 0.03f * static_cast<float>(i < 3 ? i : i - 3),
                     -0.26f * sin_f(e + 0.5f)};
        add_local_tube(p, a, z, 0.028f, 0.024f, bone, 6, kBoneMaterial, 0.0f, true);
        // The knobs are wider than the tube's ends (0.036 over 0.028, 0.034 over 0.024) and so
        // cover them.
        add_local_ellipsoid(p, a, {0.036f, 0.032f, 0.036f}, bone * 0.94f, 3, 5, kBoneKnobMaterial);
        add_local_ellipsoid(p, z, {0.034f, 0.03f, 0.034f}, bone * 0.94f, 3, 5, kBoneKnobMaterial);
    }
    const Quat skull_turn = Quat::from_axis_angle(kOssuaryUp, 0.5f * v) * Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, -0.22f) *
                            Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 0.16f);
    // Comes last, so the cobbles and bones already count against the vertex room that decides
    // which skull is drawn.
    add_pedestal_skull(placed_in(p, {0.12f, 0.17f, -0.06f}, skull_turn), bone * 1.04f, false, {0.98f, 0.44f, 0.10f}, true);
}

void MeshBatch::add_ossuary_geode_node(const Transform& frame, const Vec3& crystal_colour, float glow, uint32_t seed) {
    constexpr auto kCrag = procgen::MasonryStoneKind::Crag;
    add_masonry_stone(kCrag, placed_in(frame, {0.0f, 0.12f, 0.0f}), {0.58f, 0.16f, 0.54f}, {0.207f, 0.198f, 0.225f},
                      seed + 1, 0.48f, kRockBand);
    for (const RingStone& s : kGeodeRing)
        add_masonry_stone(kCrag, placed_in(frame, s.at, s.rot), {0.34f, 0.30f, 0.22f}, s.tint, seed + s.seed_add, 0.44f,
                          kRockBand);
    add_local_ellipsoid(frame, {0.0f, 0.2f, 0.0f}, {0.38f, 0.12f, 0.36f}, {0.11f, 0.08f, 0.15f}, 4, 8, 32.3f);
    const Vec3 rib{0.82f, 0.76f, 0.64f};
    add_local_tube(frame, {0.248774f, 0.22f, 0.218124f}, {0.0394212f, 0.36f, 0.17563f}, 0.026f, 0.018f, rib, 6,
                   kRibMaterial, 0.0f, true);
    // The first rib turned half round the vertical axis: x and z change sign, the heights stay.
    // Change both together to keep the pair matched.
    add_local_tube(frame, {-0.248774f, 0.22f, -0.218124f}, {-0.0394212f, 0.36f, -0.17563f}, 0.026f, 0.018f, rib, 6,
                   kRibMaterial, 0.0f, true);
    add_geode_crystals(*this, frame, crystal_colour);
    // Here alone the glow strength is used. At 0 the box is still added, but black.
    add_box(placed_in(frame, {0.0f, 0.38f, 0.0f}, {0.136616f, 0.187409f, 0.0481637f, 0.971542f}), {0.075f, 0.16f, 0.075f},
            crystal_colour * (0.92f * glow), true, kGlowMaterial);
}

}  // namespace tw
