// The gnarled tree and the scattered world props (see mesh_batch.h).
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/batch/mesh_pieces.h"

#include "shared/base/float_math.h"

#include <cmath>

namespace tw {

using procgen::MasonryStoneKind;

namespace {

constexpr Vec3 kTreeUp{0.0f, 1.0f, 0.0f};
// The golden angle turns trees, leaves and kit phases apart.
constexpr float kTreeYawStep = 2.39996f;
constexpr float kTreeKitPhaseStep = 0.7f;

constexpr Vec3 kDarkBark{0.21f, 0.16f, 0.12f}, kLightBark{0.27f, 0.21f, 0.16f}, kLeafBase{0.09f, 0.14f, 0.10f};
constexpr float kRootInnerMaterial = 4.82f, kRootOuterMaterial = 4.72f, kBranchMaterial = 104.92f;
constexpr float kLeafFrontMaterial = 212.9f, kLeafBackMaterial = 212.68f, kLeafBackTipMaterial = 212.72f;

constexpr int kRoots = 5;
constexpr float kRootHeading0 = 0.28f, kRootFootY_m = -0.08f;

constexpr int kTrunkSegments = 5;
constexpr Vec3 kTrunkPoint[kTrunkSegments + 1] = {{0.0f, 0.0f, 0.0f},     {-0.18f, 1.15f, 0.10f}, {-0.26f, 2.35f, -0.08f},
                                                  {0.12f, 3.60f, -0.14f}, {0.46f, 4.65f, 0.06f},  {0.82f, 5.45f, 0.02f}};
// One radius per trunk point, not per segment: segment i tapers from entry i to entry i + 1, so
// neighbouring segments meet at the same thickness.
constexpr float kTrunkRadius[kTrunkSegments + 1] = {0.56f, 0.43f, 0.33f, 0.25f, 0.18f, 0.11f};
constexpr float kTrunkMaterial[kTrunkSegments] = {104.86f, 104.88f, 104.90f, 104.92f, 104.94f};
constexpr int kDarkTrunkSegments = 2;  // the lower segments are dark bark, thicker-sided

constexpr int kBranches = 5;
// The last two angles have cosines of about -0.70 and -0.55, which makes them the back branches.
constexpr float kBranchAngle[kBranches] = {0.18f, -0.58f, 0.76f, 2.35f, -2.15f};
constexpr float kBackBranchBelow = -0.15f;  // a branch whose cosine is at most this is short and steep
constexpr int kLeavesPerBranch = 9, kLeavesOnMid = 3;

// Kits of the tree route.
constexpr WorldKitId kDeadTreeKit = WorldKitId::TreeGnarledDeadwood;
constexpr WorldKitId kPineKit = WorldKitId::TreeHighlandPine, kOakKit = WorldKitId::TreeCragOak;

// Stone fallbacks: tint factor and clamp, and the variant base's weights.
constexpr float kStoneTint = 0.34f, kStoneTintMin = 0.1f, kStoneTintMax = 0.65f;
constexpr float kVariantX = 13.7f, kVariantZ = 31.3f, kVariantSeed = 19.0f;
constexpr float kTreeSeedFactor = 17.0f;
// The differing offsets give a dead and a leafy tree with the same variation different headings.
constexpr int kDeadTreeSeedOffset = 11, kLeafyTreeSeedOffset = 1;
constexpr Vec3 kFernColour{0.18f, 0.30f, 0.15f};

// a then b, without renormalising the rotation.
Transform compose_unnormalised(const Transform& a, const Transform& b) { return {a.pos + a.rot.rotate(b.pos), a.rot * b.rot}; }

// One double-sided leaf card at b along d, length a and half width w, in
// the tree frame t.
void add_leaf_card(MeshBatch& batch, const Transform& t, const Vec3& b, const Vec3& d, float a, float w,
                   const Vec3& colour) {
    const Vec3 f = normalize_or_zero(d);
    // The card's sideways direction is horizontal. When f is almost vertical its horizontal part
    // is too short to give a direction, so the x axis stands in.
    const Vec3 g = f.x * f.x + f.z * f.z < 1e-5f ? Vec3{1.0f, 0.0f, 0.0f} : normalize_or_zero({f.z, 0.0f, -f.x});
    const Vec3 u = normalize_or_zero(cross(f, g));
    const Vec3 B = t.transform_point(b);
    // The card is folded: the middle point K is offset 0.16 of the length along u and the two
    // sides only 0.04, while the tip bends 0.1 the other way.
    const Vec3 K = t.transform_point(b + f * (0.46f * a) + u * (0.16f * a));
    const Vec3 Lp = t.transform_point(b + f * (0.42f * a) + u * (0.04f * a) - g * w);
    const Vec3 Rp = t.transform_point(b + f * (0.42f * a) + u * (0.04f * a) + g * w);
    const Vec3 Tp = t.transform_point(b + f * a - u * (0.1f * a));
    // The cross products follow the winding of the front triangles, and the outer triangles reuse
    // these normals, so each half of the leaf shades as one face.
    const Vec3 n1 = normalize_or_zero(cross(K - B, Lp - B)), n2 = normalize_or_zero(cross(Rp - B, K - B));
    batch.push_tri(B, K, Lp, n1, colour, kLeafFrontMaterial);
    batch.push_tri(B, Rp, K, n2, colour, kLeafFrontMaterial);
    batch.push_tri(Lp, K, Tp, n1, colour * 1.12f, kLeafFrontMaterial);
    batch.push_tri(K, Rp, Tp, n2, colour * 1.12f, kLeafFrontMaterial);
    // The same four triangles again with two corners swapped and the normal negated, so the back
    // faces the other way, in a darker colour.
    batch.push_tri(B, Lp, K, -n1, colour * 0.78f, kLeafBackMaterial);
    batch.push_tri(B, K, Rp, -n2, colour * 0.78f, kLeafBackMaterial);
    batch.push_tri(Lp, Tp, K, -n1, colour * 0.84f, kLeafBackTipMaterial);
    batch.push_tri(K, Tp, Rp, -n2, colour * 0.84f, kLeafBackTipMaterial);
}

}  // namespace

// The seed sets only the heading, plus the kit and phase on the kit route; without kits, every
// tree has the same skeleton.
void MeshBatch::add_gnarled_tree(const Vec3& position, float scale, int seed, bool leafy) {
    const float s = scale;
    // Successive seeds turn the tree by about 137.5 degrees, so neighbours with consecutive seeds
    // do not look aligned.
    const Quat yaw = Quat::from_axis_angle(kTreeUp, static_cast<float>(seed) * kTreeYawStep);
    // Kit route.
    if (kits().loaded == 1) {
        if (!filter_accepts()) return;
        // The remainder truncates, so a negative seed off a multiple of 3 is a pine too.
        const WorldKitId kit = !leafy ? kDeadTreeKit : seed % 3 != 0 ? kPineKit : kOakKit;
        const float phase = static_cast<float>(seed) * kTreeKitPhaseStep;
        // The phase goes to the instanced form alone; the mesh call takes none.
        if (instance_batch != nullptr)
            instance_batch->add_instance(kit, position, yaw, {s, s, s}, {1.0f, 1.0f, 1.0f}, phase);
        else
            add_sculpted_kit_mesh(kit, Transform{position, yaw}, {s, s, s}, {1.0f, 1.0f, 1.0f}, false);
        return;
    }
    // This frame carries no scale, so the local lengths below are multiplied by s one by one.
    const Transform t{position, yaw};
    // 1: the object frame is the tree's, so the sway reads heights in it.
    const ScopedObjectFrame frame(*this, t);
    // 2: roots.
    for (int i = 0; i < kRoots; ++i) {
        const float th = kRootHeading0 + kTwoPi * static_cast<float>(i) / static_cast<float>(kRoots);
        const float c = cos_f(th), n = sin_f(th);
        const Vec3 a{0.26f * s * c, 0.76f * s, 0.26f * s * n}, b{0.68f * s * c, 0.34f * s, 0.68f * s * n};
        // The foot's depth is not scaled: it ends 0.08 m below the tree's origin at any size,
        // while its distance from the trunk grows with s.
        const Vec3 foot{1.28f * s * c, kRootFootY_m, 1.28f * s * n};
        add_local_tube(t, a, b, 0.24f * s, 0.15f * s, kDarkBark, 6, kRootInnerMaterial, 0.0f, true);
        // Starts at b with the radius the inner tube ended on, so the two join without a step.
        add_local_tube(t, b, foot, 0.15f * s, 0.045f * s, kDarkBark, 5, kRootOuterMaterial, 0.0f, true);
    }
    // 3: trunk.
    Vec3 p[kTrunkSegments + 1];
    // The scaled points are kept because the branches start from them too.
    for (int i = 0; i <= kTrunkSegments; ++i) p[i] = kTrunkPoint[i] * s;
    for (int i = 0; i < kTrunkSegments; ++i) {
        const bool dark = i < kDarkTrunkSegments;
        add_local_tube(t, p[i], p[i + 1], kTrunkRadius[i] * s, kTrunkRadius[i + 1] * s, dark ? kDarkBark : kLightBark,
                       dark ? 8 : 7, kTrunkMaterial[i], 0.0f, true);
    }
    // 4-5: branches, each followed by its leaves.
    for (int j = 0; j < kBranches; ++j) {
        // Integer division spreads the five branches over trunk points 2, 2, 3, 3 and 4.
        const Vec3 q = p[2 + 3 * j / 5];
        const float c = cos_f(kBranchAngle[j]), n = sin_f(kBranchAngle[j]);
        const bool forward = c > kBackBranchBelow;
        // Back branches are 1.55 long and rise 1.05, the others are 2.55 long and rise 0.88, all
        // times s.
        const float len = (forward ? 2.55f : 1.55f) * s, lift = (forward ? 0.88f : 1.05f) * s;
        const Vec3 m = q + Vec3{(0.52f * c + 0.14f) * len, 0.58f * s, 0.52f * n * len};
        // The added 0.24 shifts each branch towards +x, the way the trunk's top leans.
        const Vec3 e = q + Vec3{(c + 0.24f) * len, lift, n * len};
        add_local_tube(t, q, m, 0.16f * s, 0.095f * s, kLightBark, 6, kBranchMaterial, 0.0f, true);
        add_local_tube(t, m, e, 0.095f * s, 0.038f * s, kDarkBark, 5, kBranchMaterial, 0.0f, true);
        // A bare tree gets the same branches and merely skips the leaves.
        if (!leafy) continue;
        for (int k = 0; k < kLeavesPerBranch; ++k) {
            const float kf = static_cast<float>(k);
            // The golden-angle step spreads the leaves round their anchor, and 0.7 per branch
            // keeps the clusters from matching.
            const float phi = 0.7f * static_cast<float>(j) + kTreeYawStep * kf;
            const float cp = cos_f(phi), sp = sin_f(phi);
            // The first three leaves sit at the branch's bend and the other six at its end.
            const Vec3& anchor = k < kLeavesOnMid ? m : e;
            const Vec3 base = anchor + Vec3{0.24f * s * cp, (-0.078f + 0.0325f * kf) * s, 0.24f * s * sp};
            const Vec3 dir{0.85f * cp + 0.35f, 0.12f + 0.03f * kf, 0.85f * sp};
            // Later leaves are shorter and lighter: from k = 0 to 8 the length falls from 0.92 to
            // 0.74 and the colour factor rises from 0.92 to 1.2.
            add_leaf_card(*this, t, base, dir, (0.92f - 0.0225f * kf) * s, 0.34f * s,
                          kLeafBase * (0.92f + 0.035f * kf));
        }
    }
}

void MeshBatch::emit_placed_world_prop(const PlacedWorldProp& prop) {
    // Kit route.
    if (kits().loaded == 1) {
        if (!filter_accepts()) return;
        if (instance_batch != nullptr)
            instance_batch->add_instance(prop.kind, prop.pos, prop.rot, prop.scale, prop.tint, prop.variation);
        else
            add_sculpted_kit_mesh(prop.kind, Transform{prop.pos, prop.rot}, prop.scale, prop.tint, false);
        return;
    }
    const float sx = prop.scale.x, sy = prop.scale.y, sz = prop.scale.z;
    const Transform placed{prop.pos, prop.rot};
    // A tint of 1 gives 0.34; a tint of 2 would give 0.68 and is held at 0.65, and a tint of 0
    // still gives 0.1.
    const Vec3 c{clampf(kStoneTint * prop.tint.x, kStoneTintMin, kStoneTintMax),
                 clampf(kStoneTint * prop.tint.y, kStoneTintMin, kStoneTintMax),
                 clampf(kStoneTint * prop.tint.z, kStoneTintMin, kStoneTintMax)};
    // Taken from position and variation, so a prop keeps its look between builds. Each stone adds
    // its own offset so that the pieces of one prop get different variants.
    const uint32_t v = truncate_to_u32(kVariantX * prop.pos.x + kVariantZ * prop.pos.z + kVariantSeed * prop.variation);
    // The tree's seed stays an int whatever the record holds.
    const int tree_seed = static_cast<int>(truncate_to_u32(kTreeSeedFactor * prop.variation) % 0x7FFFFFF0u);
    // The offset and turn are in the prop's frame, which holds no scale, so callers multiply
    // offsets and half sizes by the record's scale themselves.
    const auto stone = [&](MasonryStoneKind kind, const Vec3& offset, const Vec3& half, const Vec3& tint,
                           uint32_t variant, float moss, float band, const Quat& turn = Quat{}) {
        add_masonry_stone(kind, compose_unnormalised(placed, Transform{offset, turn}), half, tint, variant, moss, band);
    };
    switch (prop.kind) {
        case WorldKitId::TreeGnarledDeadwood:
            // The modulo leaves 16 values of headroom below the int limit, so adding 11 cannot
            // overflow. The tree takes sy as its one scale and its heading from the seed, not from
            // the record's rotation.
            add_gnarled_tree(prop.pos, sy, tree_seed + kDeadTreeSeedOffset, false);
            return;
        case WorldKitId::TreeHighlandPine:
        case WorldKitId::TreeCragOak:
            add_gnarled_tree(prop.pos, sy, tree_seed + kLeafyTreeSeedOffset, true);
            return;
        case WorldKitId::RockMonolith:
        case WorldKitId::RockSeaStack:
        case WorldKitId::RockStalagmite:
            // Centre height equals half height, so the stone stands on the prop's origin and is
            // 3.3 tall at scale 1.
            stone(MasonryStoneKind::Crag, {0.0f, 1.65f * sy, 0.0f}, {0.66f * sx, 1.65f * sy, 0.6f * sz}, c, v + 31,
                  0.38f, 26.0f);
            return;
        case WorldKitId::FernShrubClump:
            // The ellipsoid's underside is 0.04 below the origin at scale 1, so the clump does not
            // hover.
            add_local_ellipsoid(placed, {0.0f, 0.14f * sy, 0.0f}, {0.52f * sx, 0.18f * sy, 0.52f * sz}, kFernColour, 3,
                                6, kLeafFrontMaterial);
            return;
        case WorldKitId::TombstoneGothic:
        case WorldKitId::TombstoneCross:
            stone(MasonryStoneKind::RoughBlock, {0.0f, 0.08f * sy, 0.0f}, {0.4f * sx, 0.08f * sy, 0.18f * sz},
                  c * 0.85f, v + 1, 0.44f, 0.0f);
            // The slab spans 0.12 to 1.0 in height and the base stone 0 to 0.16, so they overlap
            // and show no gap.
            stone(MasonryStoneKind::DressedBlock, {0.0f, 0.56f * sy, 0.0f}, {0.3f * sx, 0.44f * sy, 0.1f * sz}, c,
                  v + 2, 0.36f, 44.0f);
            return;
        case WorldKitId::RuinedArch: {
            // Two pillars 2.6 high; k picks the side and also the variant.
            for (const uint32_t k : {0u, 1u})
                stone(MasonryStoneKind::RoughBlock, {(k == 0 ? -1.45f : 1.45f) * sx, 1.3f * sy, 0.0f},
                      {0.38f * sx, 1.3f * sy, 0.38f * sz}, c, v + 3 + k, 0.46f, 0.0f);
            struct Voussoir {
                float x, y, turn;
            };
            // Five blocks rising to the middle. Those on the left turn by a positive angle and
            // those on the right by a negative one, so their tops lean outwards; before turning,
            // the outer blocks reach down to 2.42, into the pillars' tops.
            constexpr Voussoir kVoussoirs[5] = {
                {-1.32f, 2.84f, 0.32f}, {-0.66f, 3.02f, 0.16f}, {0.0f, 3.08f, 0.0f}, {0.66f, 3.02f, -0.16f},
                {1.32f, 2.84f, -0.32f}};
            for (uint32_t i = 0; i < 5; ++i) {
                const Voussoir& w = kVoussoirs[i];
                const Quat turn = w.turn == 0.0f ? Quat{} : Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, w.turn);
                // Variant offsets 10 to 14 stay clear of the pillars' 3 and 4.
                stone(MasonryStoneKind::DressedBlock, {w.x * sx, w.y * sy, 0.0f}, {0.42f * sx, 0.42f * sy, 0.39f * sz},
                      c * 1.06f, v + 10 + i, 0.5f, 44.0f, turn);
            }
            return;
        }
        case WorldKitId::RockStrataSlab:
            stone(MasonryStoneKind::RoughBlock, {0.0f, 0.28f * sy, 0.0f}, {1.25f * sx, 0.28f * sy, 1.05f * sz}, c,
                  v + 21, 0.48f, 30.0f);
            // The upper stone starts at 0.42, sunk 0.14 into the slab below, and is shifted
            // slightly so that the stack looks uneven.
            stone(MasonryStoneKind::Crag, {0.12f * sx, 0.68f * sy, -0.08f * sz}, {0.92f * sx, 0.26f * sy, 0.78f * sz},
                  c * 1.08f, v + 22, 0.52f, 30.0f);
            return;
        default:
            // Any kind without a case of its own becomes one boulder, its base 0.1 below the
            // origin at scale 1.
            stone(MasonryStoneKind::Crag, {0.0f, 0.72f * sy, 0.0f}, {1.08f * sx, 0.82f * sy, 0.96f * sz}, c, v + 41,
                  0.52f, 28.0f);
            return;
    }
}

}  // namespace tw
