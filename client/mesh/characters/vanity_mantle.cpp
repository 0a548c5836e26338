// The mantle shroud: a ragged two-sided cloth of hood, cape with five back
// strips, shoulder pads and a split skirt, each panel placed in its bone's
// frame. The chest and limbs stay open.
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/characters/vanity_cosmetics.h"
#include "shared/items/armor_slots.h"
#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/protocol/combatant_fields.h"
#include "client/mesh/characters/skeleton_body.h"

#include <cmath>

namespace tw {

namespace {

// Builds a hanging cloth garment out of two-sided panels and writes it into a mesh batch. The
// entry point at the end picks the parts from bone visibility, worn armor and view mode, then
// hood, cape, pad and skirt hand corner points in bone space to Cloth::panel, which does the
// transforming, shading and pushing. Each panel is tagged still or fluttering, and the mask held
// by Cloth lets one builder run for either group. When the batch takes pieces, the still group
// goes there and the fluttering group stays as triangles; otherwise a single run emits both.
constexpr Vec3 kShroudDark{0.075f, 0.075f, 0.095f};
constexpr Vec3 kShroudMid{0.115f, 0.112f, 0.14f};
constexpr Vec3 kShroudLight{0.22f, 0.19f, 0.25f};
// Compared with the length of a cross product, so it bounds an area and not an edge length.
constexpr float kDegenerateNormal = 1e-5f;
constexpr int kCapeStrips = 5;
// A two-sided panel: two triangles a side.
constexpr size_t kShroudPanelVertices = 12;

constexpr int kShroudPelvis = static_cast<int>(BoneId::Pelvis);
constexpr int kShroudRibcage = static_cast<int>(BoneId::Spine);
constexpr int kShroudSkull = static_cast<int>(BoneId::Skull);
constexpr int kShroudShieldArm = static_cast<int>(BoneId::UpperArmL);
constexpr int kShroudSwordArm = static_cast<int>(BoneId::UpperArmR);

bool wears_armor(const CombatantState& s, int bone) {
    return effective_bone_armor(s, static_cast<uint8_t>(bone)) != kArmorBareBone;
}

// Flipping x also reverses the winding, so callers swap the corners within each colour pair to
// keep the front side outward: the hood's (b, a, e, c) becomes (a, b, c, mirror(e)), where a, b
// and c lie on x = 0 and need no flip.
Vec3 mirror(const Vec3& p) { return {-p.x, p.y, p.z}; }

// The panels a pass emits: the still ones move rigidly with their bone;
// the fluttering ones sway in the wind from where they hang in the world.
enum ShroudPanels : uint8_t { kShroudStillPanels = 1, kShroudFlutterPanels = 2, kShroudAllPanels = 3 };

// Holds the batch by reference and must not outlive it. The scale multiplies corner offsets only;
// the position of the bone frame is taken as given.
struct Cloth {
    MeshBatch& b;
    float scale;
    uint8_t panels = kShroudAllPanels;
    // One two-sided panel; p2 = p3 makes it a triangle.
    void panel(const Transform& f, const Vec3& q0, const Vec3& q1, const Vec3& q2, const Vec3& q3, const Vec3& ca,
               const Vec3& cb, bool flutter) {
        if ((panels & (flutter ? kShroudFlutterPanels : kShroudStillPanels)) == 0) return;
        const Vec3 p0 = f.transform_point(q0 * scale);
        const Vec3 p1 = f.transform_point(q1 * scale);
        const Vec3 p2 = f.transform_point(q2 * scale);
        const Vec3 p3 = f.transform_point(q3 * scale);
        // One normal serves the whole panel, even when its four corners are not in a plane. Taking
        // p3 rather than p2 makes no difference for a triangle, where the two are equal. If the
        // edges collapse, world up stands in, which avoids dividing by a length near zero.
        const Vec3 c = cross(p1 - p0, p3 - p0);
        const float len = length(c);
        const Vec3 n = len > kDegenerateNormal ? c * (1.0f / len) : Vec3{0.0f, 1.0f, 0.0f};
        const float m = flutter ? kShroudFlutterMaterial : kShroudStillMaterial;
        const Vec3 bn = n * -1.0f;
        const Vec3 ba = ca * kShroudBackShade;
        const Vec3 bb = cb * kShroudBackShade;
        // The four triangles as push_tri_n would give them (world positions
        // as local ones), pushed after one reserve, then the bounds over them
        // in order.
        if (!b.filter_accepts()) return;
        // Taken before the pushes, because the bounds call below covers the vertices from this
        // index on.
        const size_t first = b.vertices.size();
        b.reserve_more(kShroudPanelVertices);
        const auto tri = [this, m](const Vec3& normal, const Vec3& v0, const Vec3& c0, const Vec3& v1, const Vec3& c1,
                                   const Vec3& v2, const Vec3& c2) {
            b.vertices.push_back(make_gpu_vertex(v0, normal, c0, m, v0));
            b.vertices.push_back(make_gpu_vertex(v1, normal, c1, m, v1));
            b.vertices.push_back(make_gpu_vertex(v2, normal, c2, m, v2));
        };
        tri(n, p0, ca, p1, ca, p2, cb);
        tri(n, p0, ca, p2, cb, p3, cb);
        // The back repeats the corners in reverse winding with the negated normal. For a triangle
        // the second half of each side has no area but is still pushed, so a panel stays at twelve
        // vertices.
        tri(bn, p1, ba, p0, ba, p3, bb);
        tri(bn, p1, ba, p3, bb, p2, bb);
        b.grow_open_bounds(first);
    }
};

void hood(Cloth& cl, const Transform& f, float m, float time) {
    const Vec3 a{0.0f, 0.092f * m, -0.158f * m};
    const Vec3 b{0.0f, 0.136f * m, -0.015f * m};
    const Vec3 c{0.0f, 0.105f * m, 0.125f * m};
    // The one point here that depends on time. It may be used by fluttering panels only, since the
    // key of the still piece carries no time. Both halves share it unmirrored, so they stay joined
    // as it sways. Its height, like that of fp and g, ignores m: a hood widened over a helmet does
    // not hang lower.
    const Vec3 tip{0.012f * sin_f(3.2f * time), -0.085f, 0.215f * m};
    const Vec3 e{-0.098f * m, 0.048f * m, -0.112f * m};
    const Vec3 fp{-0.112f * m, -0.095f, -0.045f * m};
    const Vec3 g{-0.106f * m, -0.105f, 0.11f * m};
    const Vec3 D = kShroudDark, M = kShroudMid, L = kShroudLight;
    cl.panel(f, b, a, e, c, M, D, false);
    cl.panel(f, c, e, fp, g, D, D, false);
    cl.panel(f, c, g, tip, tip, D, L, true);
    cl.panel(f, a, b, c, mirror(e), M, D, false);
    cl.panel(f, mirror(e), c, mirror(g), mirror(fp), D, D, false);
    cl.panel(f, mirror(g), c, tip, tip, D, L, true);
}

void cape(Cloth& cl, const Transform& f, bool armored, float gait) {
    const float c = armored ? 0.265f : 0.238f;
    const float b = armored ? 0.148f : 0.122f;
    // Gait sway reaches the cape only through w, and w only the fluttering strips. The two still
    // panels therefore depend on nothing but the armored flag and the scale, which are what their
    // piece key holds.
    const float w = 0.025f * sin_f(gait);
    const Vec3 n{-0.105f, 0.205f, -0.085f};
    const Vec3 s{-c, 0.188f, -0.025f};
    const Vec3 k{-0.135f, -0.02f, -0.112f};
    const Vec3 r{-c, 0.178f, b};
    const Vec3 fl{-c - 0.02f, -0.18f, b + 0.02f};
    const Vec3 D = kShroudDark, M = kShroudMid, L = kShroudLight;
    cl.panel(f, n, s, k, k, L, D, false);
    cl.panel(f, s, r, fl, k, M, D, true);
    cl.panel(f, mirror(s), mirror(n), mirror(k), mirror(k), L, D, false);
    cl.panel(f, mirror(r), mirror(s), mirror(k), mirror(fl), M, D, true);
    float d = b + 0.085f;
    for (int i = 1; i <= kCapeStrips; ++i) {
        // The strip's left and right edges as shares of the half width: strip 1 spans -1 to -0.6,
        // strip 3 spans -0.2 to 0.2. The divisor has to equal kCapeStrips for the strips to cover
        // the whole back.
        const float u[2] = {2.0f * static_cast<float>(i - 1) / 5.0f - 1.0f, 2.0f * static_cast<float>(i) / 5.0f - 1.0f};
        // The depth adds up across the strips and is not reset. Without armor it starts at 0.207
        // and runs 0.227, 0.237, 0.237, 0.247, 0.267.
        d += 0.025f * std::fabs((u[0] + u[1]) * 0.5f);
        Vec3 t[2];
        Vec3 l[2];
        for (int j = 0; j < 2; ++j) {
            t[j] = {c * u[j], 0.185f, b - 0.015f * (1.0f - u[j] * u[j])};
            // This x lies 55% of the way from the top edge to the flared bottom at w + 1.32 * c *
            // u, so it takes 0.55 of the sway while the top stays pinned.
            l[j] = {c * u[j] + 0.55f * (w + 1.32f * c * u[j] - c * u[j]), -0.26f, 0.92f * d};
        }
        // The strip ends in a point under the middle of its flared bottom edge. Odd strips hang to
        // -0.88 and even ones to -0.78, which gives the ragged hem.
        const Vec3 h{w + 0.66f * c * (u[0] + u[1]), i % 2 == 1 ? -0.88f : -0.78f, d + 0.03f};
        cl.panel(f, t[0], t[1], l[1], l[0], M, D, true);
        cl.panel(f, l[0], l[1], h, h, D, L * 0.65f, true);
    }
}

void pad(Cloth& cl, const Transform& f, float side, bool armored) {
    const float k = armored ? 0.068f : 0.052f;
    cl.panel(f, {side * k, 0.11f, -k}, {side * k, 0.11f, k}, {side * (k + 0.032f), -0.14f, k + 0.045f},
             {side * (k + 0.02f), -0.11f, -0.5f * k}, kShroudMid, kShroudDark, true);
}

void skirt(Cloth& cl, const Transform& f) {
    const Vec3 hem = kShroudLight * 0.7f;
    cl.panel(f, {-0.145f, 0.025f, -0.055f}, {-0.14f, 0.025f, 0.095f}, {-0.185f, -0.46f, 0.125f},
             {-0.175f, -0.38f, -0.035f}, kShroudDark, hem, true);
    // The other side with the corners swapped inside each pair, as for mirrored panels. The hem is
    // lower at the back (-0.46) than at the front (-0.38).
    cl.panel(f, {0.14f, 0.025f, 0.095f}, {0.145f, 0.025f, -0.055f}, {0.175f, -0.38f, -0.035f},
             {0.185f, -0.46f, 0.125f}, kShroudDark, hem, true);
}

}  // namespace

void MeshBatch::add_vanity_mantle_shroud(const SkeletonPose& pose, const CombatantState& state, uint8_t mantle_id,
                                         bool first_person, bool hide_head_gear, float body_scale, float time) {
    if (mantle_id != kMantleShroud) return;
    // With a piece batch the still panels of the hood and of the cape are a
    // piece each in their bone's frame, the fluttering ones triangles.
    const bool pieces = piece_instance_batch != nullptr;
    // With pieces this cloth drops the still panels, which still_panels supplies instead; without
    // pieces it emits everything and still_panels returns at once. Either way a panel appears
    // once.
    Cloth cl{*this, body_scale, pieces ? kShroudFlutterPanels : kShroudAllPanels};
    const auto still_panels = [&](StillPieceFamily family, uint32_t word, const Transform& frame, auto&& build) {
        if (!pieces) return;
        // The key must name everything that shapes the still panels: the family, the caller's word
        // and the body scale that Cloth bakes into the corners.
        add_still_piece(still_piece_key(family, {word, float_key_bits(body_scale)}), frame, kUntintedGlowGain,
                        [&](const Transform& at, float) {
                            Cloth still{*this, body_scale, kShroudStillPanels};
                            build(still, at);
                        });
    };
    auto visible = [&](int bone) { return pose.bone_visible[bone] != 0; };
    // 1-2. Which parts, and the lowered torso frames of the first-person view.
    const bool torso_view = first_person && first_person_torso != 0;
    Transform ribcage = pose.bones[kShroudRibcage];
    Transform pelvis = pose.bones[kShroudPelvis];
    if (torso_view) {
        float sy = 0.0f;
        float cy = 1.0f;
        sincos_f(state.yaw, sy, cy);
        const Vec3 shift = Vec3{kFirstPersonTorsoForward_m * sy, -kFirstPersonTorsoDrop_m, kFirstPersonTorsoForward_m * cy} *
                           body_scale;
        ribcage.pos = ribcage.pos + shift;
        pelvis.pos = pelvis.pos + shift;
    }
    // In first person without a torso only the skirt is drawn. With a torso the hood alone is left
    // out, and cape and skirt use the shifted frames.
    if (first_person && !torso_view) {
        if (visible(kShroudPelvis)) skirt(cl, pelvis);
        return;
    }
    // 3. Hood.
    if (!first_person && visible(kShroudSkull)) {
        const float m = wears_armor(state, kShroudSkull) && !hide_head_gear ? kShroudHoodOverHelmet : 1.0f;
        still_panels(StillPieceFamily::MantleHood, float_key_bits(m), pose.bones[kShroudSkull],
                     [&](Cloth& still, const Transform& at) { hood(still, at, m, time); });
        hood(cl, pose.bones[kShroudSkull], m, time);
    }
    // 4. Cape.
    if (visible(kShroudRibcage)) {
        const bool armored = wears_armor(state, kShroudRibcage);
        still_panels(StillPieceFamily::MantleCape, armored ? 1u : 0u, ribcage,
                     [&](Cloth& still, const Transform& at) { cape(still, at, armored, cf::gait_phase(state)); });
        cape(cl, ribcage, armored, cf::gait_phase(state));
    }
    // 5. Shoulder pads.
    if (visible(kShroudShieldArm))
        pad(cl, pose.bones[kShroudShieldArm], -1.0f, wears_armor(state, kShroudShieldArm));
    if (visible(kShroudSwordArm)) pad(cl, pose.bones[kShroudSwordArm], 1.0f, wears_armor(state, kShroudSwordArm));
    // 6. Skirt.
    if (visible(kShroudPelvis)) skirt(cl, pelvis);
}

}  // namespace tw
