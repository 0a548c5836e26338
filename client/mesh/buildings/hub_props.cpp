// Props of the hub, the sea and the generated levels (see hub_props.h).
#include "client/mesh/buildings/hub_props.h"

#include "client/mesh/batch/bevel_blocks.h"
#include "shared/base/float_math.h"
#include "shared/collision/karst_cavern.h"
#include "shared/collision/procgen_volumes.h"

#include <array>
#include <cmath>

namespace tw {
namespace hub_props_detail {

Transform at(const Vec3& p, const Quat& q = Quat{}) { return Transform{p, q}; }
// Quaternions are x, y, z, w, so the half angle goes into y and w: a quarter turn gives about (0,
// 0.707, 0, 0.707), already unit length.
Quat about_y(float a) { return Quat{0.0f, sin_f(0.5f * a), 0.0f, cos_f(0.5f * a)}; }

// Chair.

// Armour stand.
constexpr Vec3 kPlinthStone{0.34f, 0.33f, 0.36f};
constexpr Vec3 kStandWood{0.26f, 0.17f, 0.11f};
constexpr LoadoutId kStandLoadout = 1;
constexpr uint8_t kStandTint = 100;

// Lighthouse.
constexpr Vec3 kLhStone{0.31f, 0.32f, 0.36f};
constexpr Vec3 kLhPale{0.48f, 0.49f, 0.54f};
constexpr Vec3 kLhDark{0.18f, 0.19f, 0.22f};
constexpr Vec3 kLhShaft{0.4f, 0.41f, 0.45f};
constexpr Vec3 kLhWindow{0.18f, 0.88f, 0.52f};
constexpr Vec3 kLhSpire{0.2f, 0.38f, 0.34f};
// The height is shared by the eight sections: 1.3 each before the gap is taken off. The last one
// ends at 11.375, just inside the gallery disc, whose underside is at 11.34.
constexpr float kShaftBottom = 1.0f, kShaftHeight = 10.4f, kShaftGap = 0.025f;
constexpr float kShaftR0 = 2.05f, kShaftTaper = 0.63f;
constexpr int kRailPosts = 8;
constexpr int kLhSeed = 991;

// War table: the legs' corners in emission order.
constexpr Vec3 kTableDark{0.25f, 0.16f, 0.1f};
constexpr float kLegSigns[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};

// Whether a self-contained dynamic piece is kept: not in the static or
// building rebuild unless the caller opened a dynamic scope.
bool dynamic_piece_kept(const MeshBatch& b) {
    const auto m = static_cast<MeshFilterMode>(b.filter_mode);
    return !((m == MeshFilterMode::StaticOnly || m == MeshFilterMode::DestructibleOnly) && b.dynamic_scope_depth == 0);
}

}  // namespace hub_props_detail

// Stays within 0.72 to 1.0, so as a colour factor it only dims.
float lighthouse_flicker(float time) { return 0.86f + 0.14f * sin_f(3.8f * time); }
float war_table_pulse(float time) { return 0.84f + 0.16f * sin_f(3.8f * time); }

// The position is the point on the floor. Only the crossbar and the armour turn with the yaw; the
// round plinth and pole are placed without it.
void MeshBatch::add_armory_stand_prop(const Vec3& position, float yaw, uint8_t armour_kind) {
    namespace d = hub_props_detail;
    add_local_tube(d::at(position + Vec3{0.0f, 0.14f, 0.0f}), {0.0f, -0.14f, 0.0f}, {0.0f, 0.14f, 0.0f}, 0.44f, 0.44f,
                   d::kPlinthStone, 12, 44.94f, 0.0f, true);
    add_local_tube(d::at(position + Vec3{0.0f, 0.98f, 0.0f}), {0.0f, -0.84f, 0.0f}, {0.0f, 0.84f, 0.0f}, 0.065f,
                   0.065f, d::kStandWood, 8, 4.94f, 0.0f, true);
    // Offsets multiplied after F are in the stand's own frame. At a yaw of pi, the piece at x
    // -0.24 lands at +0.24 from the pole.
    const Transform F = d::at(position, d::about_y(yaw));
    add_box(F * d::at({0.0f, 1.38f, 0.0f}), {0.32f, 0.035f, 0.045f}, d::kStandWood, false, 4.94f);
    struct Piece {
        BoneId bone;
        Vec3 local;
    };
    constexpr Piece kPieces[4] = {{BoneId::Spine, {0.0f, 1.24f, 0.0f}},
                                  {BoneId::UpperArmL, {-0.24f, 1.44f, 0.0f}},
                                  {BoneId::UpperArmR, {0.24f, 1.44f, 0.0f}},
                                  {BoneId::Skull, {0.0f, 1.68f, 0.0f}}};
    for (const Piece& p : kPieces) add_bone_armor(F * d::at(p.local), p.bone, armour_kind, d::kStandLoadout, d::kStandTint);
}

// The scale applies to offsets and sizes alike, while the base is added unscaled. The rough
// foundation block reaches 1.6 s below the base and ends flush with it. Time affects nothing but
// the fire.
void MeshBatch::add_soul_fire_lighthouse(const Vec3& base, float time, float s) {
    namespace d = hub_props_detail;
    // Adds the base but does not scale, so callers pass lengths already multiplied by s.
    const auto tube = [&](const Vec3& centre, float half, float r0, float r1, const Vec3& c, int sides, float mat) {
        add_local_tube(d::at(base + centre), {0.0f, -half, 0.0f}, {0.0f, half, 0.0f}, r0, r1, c, sides, mat, 0.0f, true);
    };
    add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, d::at(base + Vec3{0.0f, -0.8f * s, 0.0f}),
                      {3.6f * s, 0.8f * s, 3.6f * s}, d::kLhStone, d::kLhSeed, 0.48f, 26.0f);
    tube({0.0f, 0.55f * s, 0.0f}, 0.55f * s, 2.65f * s, 2.65f * s, d::kLhStone * 1.08f, 16, 44.94f);
    constexpr float n = static_cast<float>(kLighthouseSections);
    for (int i = 0; i < kLighthouseSections; ++i) {
        const float fi = static_cast<float>(i);
        // At scale 1, section 3 runs from y 4.9 to 6.175 and narrows from about 1.814 to 1.735.
        // The next section starts at that same 1.735, so the taper carries on across the gap.
        const float y0 = s * d::kShaftBottom + d::kShaftHeight * s * fi / n;
        const float y1 = s * d::kShaftBottom + d::kShaftHeight * s * (fi + 1.0f) / n - d::kShaftGap * s;
        const float r0 = d::kShaftR0 * s - d::kShaftTaper * s * fi / n;
        const float r1 = d::kShaftR0 * s - d::kShaftTaper * s * (fi + 1.0f) / n;
        const Vec3 colour = i % 2 == 1 ? d::kLhShaft * 0.95f : d::kLhShaft;
        add_local_tube(d::at(base), {0.0f, y0, 0.0f}, {0.0f, y1, 0.0f}, r0, r1, colour, 16, 44.9f + 0.07f * fi / n, 0.0f,
                       true);
        // Centred on the section's top edge and reaching 0.055 s either way, the collar hides the
        // 0.025 s gap above it.
        if (i == 3 || i == 6) tube({0.0f, y1, 0.0f}, 0.055f * s, r1 + 0.07f * s, r1 + 0.07f * s, d::kLhPale * 1.06f, 16, 44.95f);
        if (i == 2 || i == 5)
            add_box(d::at(base + Vec3{0.0f, 0.5f * (y0 + y1), -(0.5f * (r0 + r1) + 0.02f * s)}),
                    {0.14f * s, 0.34f * s, 0.04f * s}, d::kLhWindow, true, kGlowMaterial);
    }
    if (s >= kLighthouseLadderMinScale)
        add_climbable_ladder(base + Vec3{0.85f * s, 1.1f * s, -1.92f * s}, base + Vec3{0.62f * s, 11.35f * s, -1.36f * s},
                             {0.0f, 0.0f, -1.0f}, 0.52f * s, true);
    tube({0.0f, 11.6f * s, 0.0f}, 0.26f * s, 2.15f * s, 2.15f * s, d::kLhPale, 16, 44.96f);
    for (int k = 0; k < d::kRailPosts; ++k) {
        const float th = kPi / 4.0f * static_cast<float>(k);
        // Turning by -th points the box's x axis outwards at angle th, so each post faces the
        // centre. The ring at 1.95 s lies inside the disc's 2.15 s edge.
        add_box(d::at(base + Vec3{1.95f * s * cos_f(th), 12.2f * s, 1.95f * s * sin_f(th)}, d::about_y(-th)),
                {0.06f * s, 0.42f * s, 0.06f * s}, d::kLhDark, false, 2.9f);
    }
    // Must be tested before the depth is raised: inside the new scope the depth is never zero, and
    // the fire would pass in every mode.
    if (d::dynamic_piece_kept(*this)) {
        ++dynamic_scope_depth;
        if (fx_batch != nullptr) {
            fx_batch->add_blackbody_fire_plume(base + Vec3{0.0f, 12.1f * s, 0.0f}, fx_right, fx_up, 2.65f * s, time,
                                               d::kLhSeed, 1.0f, true);
        } else {
            const float w = lighthouse_flicker(time);
            add_box(d::at(base + Vec3{0.0f, 13.0f * s, 0.0f}, d::about_y(0.7f * time)), Vec3{0.92f, 0.92f, 0.92f} * s,
                    Vec3{0.18f, 1.0f, 0.54f} * w, true, kGlowMaterial);
            add_box(d::at(base + Vec3{0.0f, 13.5f * s, 0.0f}, d::about_y(-1.3f * time)), Vec3{0.58f, 1.45f, 0.58f} * s,
                    Vec3{0.08f, 0.62f, 0.34f} * w, true, kGlowMaterial);
        }
        --dynamic_scope_depth;
    }
    // Emitted after the scope closes, so the spire belongs with the fixed masonry. The inner flame
    // box reaches 14.95 s, but the cone is still wide enough there to enclose its top.
    add_local_tube(d::at(base), {0.0f, 14.3f * s, 0.0f}, {0.0f, 16.0f * s, 0.0f}, 1.85f * s, 0.12f * s, d::kLhSpire, 10,
                   2.95f, 0.0f, true);
}

// The whole table, wood included, is emitted inside a dynamic scope. An early return added here
// would leave the depth raised for whatever is emitted next.
void MeshBatch::add_rts_war_table_prop(const Vec3& p, float time) {
    namespace d = hub_props_detail;
    ++dynamic_scope_depth;
    const auto box = [&](const Vec3& off, const Vec3& half, const Vec3& c, float mat) {
        add_box(d::at(p + off), half, c, false, mat);
    };
    for (const auto& sg : d::kLegSigns)
        box({0.74f * sg[0], 0.44f, 0.46f * sg[1]}, {0.06f, 0.44f, 0.06f}, d::kTableDark, 4.92f);
    box({0.0f, 0.24f, 0.0f}, {0.72f, 0.04f, 0.06f}, d::kTableDark, 4.9f);
    box({0.0f, 0.9f, 0.0f}, {0.88f, 0.055f, 0.58f}, {0.34f, 0.23f, 0.14f}, 4.96f);
    box({0.0f, 0.905f, 0.0f}, {0.9f, 0.035f, 0.6f}, {0.2f, 0.22f, 0.25f}, 2.9f);
    // Each layer starts slightly below the top of the one under it and ends above it, so no two
    // top faces share a plane: slab top 0.955, chart 0.953 to 0.977, patch 0.970 to 0.986.
    box({-0.04f, 0.965f, 0.0f}, {0.64f, 0.012f, 0.42f}, {0.78f, 0.71f, 0.54f}, 8.96f);
    box({-0.04f, 0.978f, 0.02f}, {0.36f, 0.008f, 0.24f}, {0.18f, 0.34f, 0.42f}, 8.94f);
    box({-0.18f, 1.05f, -0.06f}, {0.065f, 0.075f, 0.065f}, {0.52f, 0.5f, 0.46f}, 44.95f);
    const float k = war_table_pulse(time);
    add_local_tube(d::at(p + Vec3{0.16f, 1.04f, 0.08f}), {0.0f, -0.065f, 0.0f}, {0.0f, 0.065f, 0.0f}, 0.045f, 0.045f,
                   Vec3{0.22f, 0.78f, 0.42f} * k, 8, 2.95f, 0.0f, true);
    add_local_tube(d::at(p + Vec3{0.68f, 1.04f, -0.38f}), {0.0f, -0.09f, 0.0f}, {0.0f, 0.09f, 0.0f}, 0.065f, 0.065f,
                   Vec3{0.96f, 0.74f, 0.28f} * k, 8, 2.96f, 0.0f, true);
    --dynamic_scope_depth;
}

namespace {

// The beam's frame: the axis d, the side s and the up u across it.
struct BeamFrame {
    Vec3 d{}, s{}, u{};
};

// A vector too short to normalise becomes zero, which avoids dividing by almost nothing.
Vec3 beam_unit_or_zero(const Vec3& v) {
    const float n = length(v);
    return n > kCrystalBeamMinAxis ? v * (1.0f / n) : Vec3{};
}

BeamFrame beam_frame(const Vec3& d) {
    // The reference must not be nearly parallel to d, or the cross product vanishes. For a level
    // beam along x, s comes out as -z and u as +y, so u points up.
    const Vec3 r = std::fabs(d.y) > kCrystalBeamVerticalDy ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
    BeamFrame f;
    f.d = d;
    f.s = beam_unit_or_zero(cross(r, d));
    f.u = beam_unit_or_zero(cross(d, f.s));
    return f;
}

// One beam's shaft, tip and base: six sides between two hexagonal rings.
void beam_facets(MeshBatch& b, const std::array<Vec3, 6>& r0, const std::array<Vec3, 6>& r1, const Vec3& c0,
                 const Vec3& tip, const Vec3& d, const Vec3& c1, const Vec3& c2) {
    const Vec3 side_colour = c1 + (c2 - c1) * 0.22f, tip_colour = (c1 + (c2 - c1) * 0.38f) * 1.25f;
    for (int k = 0; k < 6; ++k) {
        const int k1 = (k + 1) % 6;
        Vec3 n = cross(r0[k1] - r0[k], r1[k1] - r0[k]);
        // Skips the tip and base triangles of this side too, not just its two shaft triangles.
        if (dot(n, n) < kCrystalBeamDegenerate) continue;
        n = n * (1.0f / length(n));
        // The vector from the base centre to the middle of the edge points outwards, so it settles
        // the normal's sign.
        if (dot(n, (r0[k] + r0[k1]) * 0.5f - c0) < 0.0f) n = -n;
        const Vec3 sc = side_colour * (k % 2 == 0 ? 1.22f : 1.076f);
        b.push_tri(r0[k], r0[k1], r1[k1], n, sc, kCrystalBeamMaterial);
        b.push_tri(r0[k], r1[k1], r1[k], n, sc, kCrystalBeamMaterial);
        Vec3 nt = cross(r1[k1] - r1[k], tip - r1[k]);
        if (dot(nt, nt) >= kCrystalBeamDegenerate) {
            nt = nt * (1.0f / length(nt));
            if (dot(nt, d) < 0.0f) nt = -nt;
            b.push_tri(r1[k], r1[k1], tip, nt, tip_colour, kCrystalBeamMaterial);
        }
        b.push_tri(c0, r0[k1], r0[k], -d, c1 * 0.78f, kCrystalBeamMaterial);
    }
}

}  // namespace

void MeshBatch::add_giant_hexagonal_crystal_beam(const procgen::GiantCrystalBeam& beam, float time) {
    const Vec3 A = beam.start, B = beam.end;
    const float L = length(B - A);
    // Written as a negation so that a NaN length is rejected as well; past this line, dividing by
    // L is sound.
    if (!(L >= kCrystalBeamMinLength_m)) return;
    const bool span = beam.walkable != 0;
    const BeamFrame f = beam_frame((B - A) * (1.0f / L));
    const float R = beam.radius, G = 0.52f * R, H = (span ? 0.36f : 0.48f) * R;
    // A walkable beam is lowered along u by its own half height plus 0.004, which puts the base
    // ring's top corner just below the line from start to end.
    const Vec3 shift = span ? f.u * -(0.36f * R + 0.004f) : Vec3{};
    const float reach = span ? 0.96f : 0.84f, ring1_scale = span ? 0.98f : 0.88f;
    const Vec3 c0 = A + shift, c1 = c0 + f.d * (L * reach), tip = B + shift;
    std::array<Vec3, 6> r0{}, r1{};
    for (int k = 0; k < 6; ++k) {
        // Starting at 30 degrees puts corners at the top and bottom (90 and 270 degrees) and flat
        // faces at the two sides, 0.866 G out.
        const float th = kPi / 6.0f + kPi / 3.0f * static_cast<float>(k);
        const Vec3 off = f.s * (G * cos_f(th)) + f.u * (H * sin_f(th));
        r0[k] = c0 + off;
        r1[k] = c1 + off * ring1_scale;
    }
    beam_facets(*this, r0, r1, c0, tip, f.d, beam.core_color, beam.glow_color);
    const float q = crystal_beam_pulse(time, A.x);
    // The glow boxes' half sizes are therefore given as side, up, along. The order s, u, d is
    // right-handed, as a rotation needs.
    const Quat rot = procgen::karst_detail::quat_from_basis(f.s, f.u, f.d);
    // This is the middle of the shaft without its point: for a walkable beam of length 10 the
    // shaft is 9.6 long and the middle lies at 4.8.
    const Vec3 m = c0 + f.d * (0.5f * L * reach);
    const Vec3& c2 = beam.glow_color;
    const auto glow = [&](const Vec3& centre, const Vec3& half, float k) {
        add_box(Transform{centre, rot}, half, c2 * (k * q), true, kGlowMaterial);
    };
    if (span) {
        glow(m - f.u * (0.52f * H), {0.72f * G, 0.08f, 0.46f * L}, 1.15f);
        for (const float side : {-1.0f, 1.0f})
            glow(m + f.s * (side * 0.94f * G) - f.u * (0.12f * H), {0.05f, 0.36f * H, 0.46f * L}, 1.12f);
    } else {
        glow(m, {0.42f * G, 0.42f * H, 0.43f * L}, 1.28f);
        // The strips sit at 0.86 G, almost on the flat side faces, so their outer part shows
        // through the crystal.
        for (const float side : {-1.0f, 1.0f}) glow(m + f.s * (side * 0.86f * G), {0.045f, 0.3f * H, 0.4f * L}, 1.05f);
    }
}

float crystal_beam_pulse(float time, float start_x) { return 0.88f + 0.12f * sin_f(2.4f * time + 0.13f * start_x); }

}  // namespace tw
