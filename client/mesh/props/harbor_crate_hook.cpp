#include "client/mesh/props/harbor_crate_hook.h"

#include "client/mesh/batch/mesh_pieces.h"

#include <algorithm>

namespace tw {

namespace {

// Crate: member thickness per unit of the smallest half extent, the body's
// shrink and shade, the brace's reach and the brackets' size.
constexpr float kCrateMemberPerHalf = 0.16f;
constexpr float kCrateBodyShrink = 0.92f;
constexpr float kCrateBodyShade = 0.88f;
constexpr float kCrateMemberShade = 1.08f;
constexpr float kCrateBraceShade = 1.026f;
constexpr float kCrateBraceReach = 0.78f;
constexpr float kCrateBraceInset = 0.65f;
constexpr float kCrateBraceRadius = 0.72f;
constexpr int kCrateBraceSegments = 4;
constexpr float kCrateBracketPerMember = 1.15f;
constexpr float kCrateBracketInset = 0.75f;
constexpr Vec3 kCrateBracketColour{0.25f, 0.27f, 0.30f};
constexpr float kCrateBodyOcclusion = 0.88f;
constexpr float kCrateMemberOcclusion = 0.94f;
constexpr float kCrateBraceOcclusion = 0.92f;
constexpr float kCrateBracketOcclusion = 0.95f;
constexpr float kSides[2] = {-1.0f, 1.0f};

// Hook head, per unit of its size x.
constexpr Vec3 kHookDarkIron{0.19f, 0.20f, 0.23f};
constexpr Vec3 kHookIron{0.34f, 0.36f, 0.40f};
constexpr Vec3 kHookRope{0.82f, 0.72f, 0.54f};
constexpr float kHookIronMaterial = 2.96f;
constexpr float kHookLashingMaterial = 38.94f;  // the rope-strand class
constexpr Quat kQuarterTurnX{0.707107f, 0.0f, 0.0f, 0.707107f};
// The tines' directions in the frame's xy plane, in drawing order.
constexpr float kTineDirs[3][2] = {{1.0f, 0.0f}, {-0.5f, 0.866025f}, {-0.5f, -0.866025f}};

}  // namespace

namespace procgen {

template <class Batch>
void emit_harbor_crate(Batch& batch, const Transform& frame, const Vec3& h, const Vec3& c,
                       const BuildingMatCodes& codes, bool corner_brackets) {
    const float wood = codes.code[kMatCodeTimber];
    const float metal = codes.code[kMatCodeMetal];
    // 1-2. The body, and members that thin with the crate's smallest extent.
    batch.add_box(frame, h * kCrateBodyShrink, c * kCrateBodyShade, false, wood + kCrateBodyOcclusion);
    const float b = kCrateMemberPerHalf * std::min({h.x, h.y, h.z});
    const Vec3 member_colour = c * kCrateMemberShade;
    const float member_material = wood + kCrateMemberOcclusion;
    // 3. Per side: two posts, four edges and a brace across the z face.
    for (const float s : kSides) {
        for (const float z : {-(h.z - b), h.z - b})
            batch.add_child_box(frame, {s * (h.x - b), 0.0f, z}, {b, h.y, b}, member_colour, Quat{}, member_material);
        for (const float t : kSides) {
            batch.add_child_box(frame, {0.0f, t * (h.y - b), s * (h.z - b)}, {h.x, b, b}, member_colour, Quat{},
                                member_material);
            batch.add_child_box(frame, {s * (h.x - b), t * (h.y - b), 0.0f}, {b, b, h.z - b}, member_colour, Quat{},
                                member_material);
        }
        const float z = s * (h.z - kCrateBraceInset * b);
        batch.add_local_tube(frame, {-kCrateBraceReach * h.x, -kCrateBraceReach * h.y, z},
                             {kCrateBraceReach * h.x, kCrateBraceReach * h.y, z}, kCrateBraceRadius * b,
                             kCrateBraceRadius * b, c * kCrateBraceShade, kCrateBraceSegments,
                             wood + kCrateBraceOcclusion, 0.0f, true);
    }
    // 4. Iron corner brackets.
    if (!corner_brackets) return;
    const float e = kCrateBracketPerMember * b;
    const float d = kCrateBracketInset * e;
    for (const float s : kSides)
        for (const float t : kSides)
            for (const float z : {-(h.z - d), h.z - d})
                batch.add_child_box(frame, {s * (h.x - d), t * (h.y - d), z}, {e, e, e}, kCrateBracketColour, Quat{},
                                    metal + kCrateBracketOcclusion);
}

template void emit_harbor_crate<MeshBatch>(MeshBatch&, const Transform&, const Vec3&, const Vec3&,
                                           const BuildingMatCodes&, bool);

}  // namespace procgen

void MeshBatch::add_grappling_hook_head(const Transform& p, float x) {
    // Local positions in the hook's own frame, so its material stays on it.
    const ScopedObjectFrame object(*this, p);
    add_local_tube(p, {0.0f, 0.0f, 0.12f * x}, {0.0f, 0.0f, -0.18f * x}, 0.022f * x, 0.018f * x, kHookDarkIron, 6,
                   kHookIronMaterial, 0.0f, true);
    const Transform lashing = p * Transform{{0.0f, 0.0f, 0.12f * x}, kQuarterTurnX};
    add_local_tube(lashing, {0.0f, -0.02f * x, 0.0f}, {0.0f, 0.02f * x, 0.0f}, 0.036f * x, 0.036f * x, kHookRope, 8,
                   kHookLashingMaterial, 0.0f, true);
    // Tines leave the shank's foot outward and bend back up to the lashing.
    for (const auto& u : kTineDirs) {
        const Vec3 knee{0.13f * x * u[0], 0.13f * x * u[1], -0.13f * x};
        const Vec3 tip{0.16f * x * u[0], 0.16f * x * u[1], -0.03f * x};
        add_local_tube(p, {0.0f, 0.0f, -0.17f * x}, knee, 0.018f * x, 0.015f * x, kHookDarkIron, 5, kHookIronMaterial,
                       0.0f, true);
        add_local_tube(p, knee, tip, 0.015f * x, 0.006f * x, kHookIron, 5, kHookIronMaterial, 0.0f, true);
    }
}

}  // namespace tw
