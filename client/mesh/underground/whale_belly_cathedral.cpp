// The whale-belly hall (see whale_belly_cathedral.h). Local space is the
// region's world space: x across the hall, y up, z along it, the blowhole
// end at z = -24, the mouth at z = +30.
#include "client/mesh/underground/whale_belly_cathedral.h"

#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/sea/ship_fittings.h"
#include "client/render/fx_batch.h"
#include "shared/base/float_math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/protocol/snapshot_flora_creatures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tw {

namespace whale_hall_detail {

// Builds the inside of the whale hall as triangles in a mesh batch: shell, ribs, fangs, two
// wrecks, torches, blowhole and acid. The entry point at the end first turns the network state, or
// the local clock when there is none, into one set of clocks, then runs the helpers in turn. Only
// the blowhole and acid helpers read those clocks; ribs and torches animate from the raw time, and
// fangs and wrecks stand still. The small formulas for pulse, acid height and eruption radius are
// kept apart from the drawing, so pieces that must move together call the same one. Fire plumes
// and eruption sheets go to the separate effect batch and are left out when it is null.
constexpr Vec3 kBone{0.84f, 0.79f, 0.68f};
constexpr Vec3 kTimber{0.34f, 0.22f, 0.13f};
constexpr Vec3 kFang{0.66f, 0.6f, 0.46f};
constexpr Vec3 kFlame{1.0f, 0.62f, 0.2f};
constexpr Vec3 kNodule{0.22f, 0.94f, 0.82f};
constexpr float kGlowMaterial = 1.0f;
constexpr float kSlosh_rad = 0.05585054f;  // 3.2 degrees
// The level runs from kAcidLow_m up by kAcidRise_m, so the mean surface moves between -1.65 and
// 1.85 before ripples and tilt.
constexpr float kAcidRise_m = 3.5f, kAcidLow_m = -1.65f, kRipple_m = 0.11f, kTiltGain = 0.42f;
constexpr float kPulseGain = 0.08f, kPulseRate = 18.0f, kPulseDecay = 6.0f;
// Floor of the eruption's growth share, so a burst that has just begun already shows a column.
constexpr float kEruptionMin = 0.25f;

constexpr int kRibCount = 9, kRibSegments = 12;
// Nine ribs at this pitch stand from z = -25 to z = -25 + 8 * 6.1 = 23.8.
constexpr float kRibStart_m = -25.0f, kRibPitch_m = 6.1f, kSpineY_m = 19.6f;
constexpr int kFangHalfCount = 7;
constexpr int kAcidStrips = 34, kAcidColumns = 20;
// Slightly wider than the ribs: the broadest rib foot reaches 13.4 + 0.68 = 14.08 from the centre
// line, so the sheet's side edges stay behind it.
constexpr float kAcidHalfZ_m = 32.4f, kAcidHalfX_m = 14.2f;
constexpr int kDebrisCount = 14;

Transform hall_at(const Vec3& p) { return Transform{p, Quat{}}; }

void hall_tube(MeshBatch& b, const Transform& f, const Vec3& p, const Vec3& q, float r0, float r1, const Vec3& c, int sides,
          float material) {
    b.add_local_tube(f, p, q, r0, r1, c, sides, material, 0.0f, true);
}

void hall_glow_box(MeshBatch& b, const Vec3& p, const Vec3& half, const Vec3& c) {
    b.add_box(hall_at(p), half, c, true, kGlowMaterial);
}

// Step 2: vertebrae, spine, ribs and their glowing nodules.
void add_ribs(MeshBatch& b, float time) {
    for (int i = 0; i < kRibCount; ++i) {
        const float z = kRibPitch_m * static_cast<float>(i) + kRibStart_m;
        b.add_local_ellipsoid(Transform{}, {0.0f, kSpineY_m, z}, {1.35f, 0.95f, 1.45f}, kBone, 5, 10, -0.94f);
        // Each vertebra is joined to the next one, so the last has no spine piece after it.
        if (i < kRibCount - 1)
            hall_tube(b, Transform{}, {0.0f, kSpineY_m, z}, {0.0f, kSpineY_m, z + kRibPitch_m}, 0.78f, 0.78f, kBone * 0.94f,
                 8, -0.92f);
        // Ribs narrow with the square of their distance from the hall's middle. At z = -25, q is
        // 0.78 and g about 0.915, which cuts the half width from 13.4 to about 12.3.
        const float q = std::fabs(z) / 32.0f;
        const float g = 1.0f - 0.14f * q * q;
        const float w = 13.4f * g;
        for (const float side : {-1.0f, 1.0f}) {
            // Centre line of one rib: m = 0 is the foot at y = -2.2 on the wall and m = 1 the top
            // at x = 0, y = 19.4, just under the spine's centre, so both sides meet inside the
            // vertebra. The z term bows the rib by up to 0.65 halfway and vanishes at both ends.
            const auto point = [&](float m) {
                return Vec3{side * w * cos_f(m * kPi / 2.0f), 21.6f * sin_f(m * kPi / 2.0f) - 2.2f,
                            z + 0.65f * sin_f(m * kPi)};
            };
            for (int j = 1; j <= kRibSegments; ++j) {
                const float m0 = static_cast<float>(j - 1) / kRibSegments, m = static_cast<float>(j) / kRibSegments;
                // The start radius is the end radius of the segment before, so the taper from 0.68
                // to 0.44 has no steps.
                hall_tube(b, Transform{}, point(m0), point(m), 0.68f - 0.24f * (m - 1.0f / kRibSegments), 0.68f - 0.24f * m,
                     kBone, 9, -0.94f);
            }
            // Odd ribs alone carry nodules. The i % 3 term staggers their heights: ribs 1, 3, 5
            // and 7 get 8.2, 6.8, 9.6 and 8.2. Their x lies inward of the rib's centre line at
            // those heights, and the same g keeps them in step with the narrowing.
            if (i % 2 == 1) {
                const Vec3 n{side * 9.8f * g, 6.8f + 1.4f * static_cast<float>(i % 3), z + 0.35f};
                // Brightness swings between 0.6 and 1.0; adding the rib index and the side to the
                // phase keeps the nodules from pulsing in unison.
                const float k = 0.8f + 0.2f * sin_f(2.8f * time + static_cast<float>(i) + side);
                b.add_local_ellipsoid(Transform{}, n, {0.46f, 0.38f, 0.46f}, kNodule * k, 4, 8, 0.98f);
                hall_glow_box(b, n, {0.26f, 0.26f, 0.26f}, kNodule * (1.25f * k));
            }
        }
    }
}

// Step 3: the fangs at the mouth and the glowing slats behind every third.
void add_fangs(MeshBatch& b) {
    for (int i = -kFangHalfCount; i <= kFangHalfCount; ++i) {
        // Fifteen fangs hang from x = -11.55 to 11.55. Tips lean inward by 8 % and end higher
        // towards the sides, from y = 1.7 in the middle to 6.95 at the outermost, which leaves an
        // arched lower edge.
        const float x = 1.65f * static_cast<float>(i);
        hall_tube(b, Transform{}, {x, 18.2f, 30.6f}, {0.92f * x, 1.7f + 0.75f * static_cast<float>(std::abs(i)), 29.8f},
             0.28f, 0.1f, kFang, 6, -0.9f);
        // The remainder is also 0 for -6 and -3, so the slats fall at i = -6, -3, 0, 3 and 6. The
        // x shift sets each near the middle of the gap between two fangs, where it shows.
        if (i % 3 == 0) hall_glow_box(b, {x + 0.75f, 9.5f, 31.6f}, {0.18f, 5.5f, 0.08f}, {0.16f, 0.58f, 0.68f});
    }
}

struct WreckSection {
    Vec3 centre;
    float half_beam, half_length, roll;
    bool crows_nest;
};

// One wrecked section in its frame: keel, frames, gunwales and wales, mast,
// yard and tattered sail, and the crow's nest when it has one.
void add_wreck_section(MeshBatch& b, const WreckSection& w) {
    const float B = w.half_beam, H = w.half_length;
    // The roll is applied first, about the wreck's own long axis, and the small yaw after it.
    // Everything below is given in this frame, so the whole section heels as one piece.
    const Transform F{w.centre, Quat::from_axis_angle({0, 1, 0}, 0.08f) * Quat::from_axis_angle({0, 0, 1}, w.roll)};
    hall_tube(b, F, {0.0f, -1.65f, -0.92f * H}, {0.0f, -1.58f, 0.92f * H}, 0.2f, 0.18f, kTimber * 0.78f, 6, 4.92f);
    for (const float s : {-1.0f, 1.0f}) {
        for (int i = -3; i <= 3; ++i) {
            const float v = static_cast<float>(i) / 3.0f;
            // Frames draw in towards both ends by 16 % of the half beam: with B = 4.8, o is 4.8
            // amidships and about 4.03 at i = -3 and 3.
            const float o = B * (1.0f - 0.16f * v * v), z = 0.88f * H * v;
            // The knee ends the lower timber and starts the upper one; both calls must use the
            // same point or the frame comes apart.
            const Vec3 knee{s * 0.78f * o, -0.85f, z};
            hall_tube(b, F, {s * 0.18f, -1.55f, z}, knee, 0.16f, 0.14f, kTimber * 0.84f, 6, 4.92f);
            hall_tube(b, F, knee, {s * (o + 0.32f), 0.68f, z}, 0.14f, 0.11f, kTimber * 0.92f, 6, 4.92f);
        }
    }
    for (const float s : {-1.0f, 1.0f}) {
        hall_tube(b, F, {s * (B + 0.22f), 0.46f, -0.92f * H}, {s * (B + 0.22f), 0.46f, 0.92f * H}, 0.13f, 0.13f,
             kTimber * 1.08f, 6, 4.94f);
        hall_tube(b, F, {s * 0.88f * B, -0.45f, -0.86f * H}, {s * 0.88f * B, -0.45f, 0.86f * H}, 0.1f, 0.1f,
             kTimber * 0.86f, 6, 4.9f);
    }
    hall_tube(b, F, {0.0f, -0.2f, -0.4f}, {0.0f, 8.2f, -0.4f}, 0.28f, 0.18f, kTimber * 1.12f, 9, 4.95f);
    // The yard's frame sits on the mast's axis at y = 6.6 with a slight fixed tilt. The sail is
    // built in the same frame, so it hangs askew with the yard.
    const Transform Y = F * Transform{{0.0f, 6.6f, -0.4f}, Quat{0.003594f, 0.089807f, 0.039827f, 0.995156f}};
    hall_tube(b, Y, {-3.4f, 0.0f, 0.0f}, {3.4f, 0.0f, 0.0f}, 0.11f, 0.09f, kTimber * 1.1f, 7, 4.94f);
    SailShape sail;
    sail.half_width = 3.1f, sail.head_y = -0.1f, sail.drop = 2.85f, sail.foot_rise = 0.45f, sail.belly = -0.28f;
    sail.colour = {0.52f, 0.46f, 0.36f}, sail.unlit = false, sail.material = 308.92f, sail.tattered = true;
    add_catenary_billowed_sail(b, Y, sail);
    if (w.crows_nest)
        hall_tube(b, F * hall_at({0.0f, 1.65f, -0.8f}), {0.0f, -0.55f, 0.0f}, {0.0f, 0.55f, 0.0f}, 1.35f, 1.35f, kTimber * 1.05f,
             12, 4.94f);
}

// Step 6: a pole, a flame block and, with an effect batch, a plume per torch.
void add_torches(MeshBatch& b, const ProcgenLayout& layout, float time) {
    // Gives each torch's plume a different number, following the order of the layout's torch
    // points.
    int n = 0;
    for (const Vec3& t : layout.torch_points) {
        hall_tube(b, Transform{}, t, t + Vec3{0.0f, 1.95f, 0.0f}, 0.07f, 0.06f, kTimber, 6, 4.94f);
        hall_glow_box(b, t + Vec3{0.0f, 1.98f, 0.0f}, {0.16f, 0.22f, 0.16f}, kFlame);
        if (b.fx_batch != nullptr)
            b.fx_batch->add_blackbody_fire_plume(t + Vec3{0.0f, 1.92f, 0.0f}, b.fx_right, b.fx_up, 0.42f, time, n + 31,
                                                 0.0f, false);
        ++n;
    }
}

// Steps 7-10: the uvula, the blowhole shaft, the valve braziers and the eruption.
void add_blowhole_end(MeshBatch& b, const WhaleBellyClocks& c, float time) {
    // One beat value swells both the uvula's lower end and its bulb, so they throb together.
    const float P = whale_belly_pulse(c.beat);
    // The tip sways in x and z at different rates and so doesn't retrace one line. The tube's end
    // and the bulb both use dx and zu, which keeps them attached.
    const float dx = 0.14f * sin_f(2.1f * time), zu = -24.2f + 0.12f * cos_f(1.7f * time);
    hall_tube(b, Transform{}, {0.0f, 16.8f, -24.2f}, {dx, 12.25f, zu}, 0.75f, 0.42f * P, {0.68f, 0.22f, 0.28f}, 8, 42.94f);
    b.add_local_ellipsoid(Transform{}, {dx, 12.25f, zu}, Vec3{0.56f, 0.72f, 0.56f} * P, {0.82f, 0.28f, 0.32f}, 5, 9,
                          42.96f);
    hall_tube(b, hall_at(kWhaleBellyBlowholeShaftPos), {0.0f, -0.55f, 0.0f}, {0.0f, 0.55f, 0.0f}, 2.8f, 2.8f, kBone * 0.9f, 14, -0.92f);
    hall_glow_box(b, {0.0f, 19.65f, -24.2f}, {2.1f, 0.12f, 2.1f}, {0.55f, 0.78f, 0.92f});
    for (const float x : {-1.95f, 1.95f}) {
        hall_tube(b, hall_at({x, 10.82f, -24.2f}), {0.0f, -0.42f, 0.0f}, {0.0f, 0.42f, 0.0f}, 0.36f, 0.36f, kTimber * 0.92f, 10,
             4.94f);
        hall_tube(b, hall_at({x, 10.98f, -24.2f}), {0.0f, -0.04f, 0.0f}, {0.0f, 0.04f, 0.0f}, 0.38f, 0.38f,
             {0.24f, 0.26f, 0.3f}, 10, 2.95f);
        // The stands and bowls are drawn regardless; only the fire depends on the brazier flag and
        // an effect batch.
        if (c.braziers && b.fx_batch != nullptr)
            b.fx_batch->add_blackbody_fire_plume({x, 11.22f, -24.2f}, b.fx_right, b.fx_up, 0.85f, time, 77, 0.0f, true);
    }
    if (!c.erupting) return;
    // Share of the eruption that has passed, rising from 0.25 to 1 as the countdown runs out. The
    // radius function uses the same expression, so the water column and the sheets widen together.
    const float s = clampf(1.0f - c.countdown / kWhaleEruption_s, kEruptionMin, 1.0f);
    hall_tube(b, hall_at({0.0f, 9.5f, -24.2f}), {0.0f, -9.8f, 0.0f}, {0.0f, 9.8f, 0.0f}, whale_belly_eruption_radius(c.countdown),
         whale_belly_eruption_radius(c.countdown), {0.68f, 0.92f, 0.96f}, 12, 6.96f);
    if (b.fx_batch == nullptr) return;
    for (int i = 0; i < 8; ++i) {
        // Trims both ends of the range by a small amount that differs between sheets, at most
        // 0.0075 (i = 5), so the eight are not identical.
        const float e = 0.01f * std::fmod(static_cast<float>(i), 0.85f);
        b.fx_batch->add_quad_uv_range({0.0f, 2.2f * static_cast<float>(i) + 2.0f, -24.2f}, b.fx_right * (1.6f * s + 1.8f),
                                      b.fx_up * 2.2f, 4.0f + e, 5.0f - e, {0.82f, 0.95f, 1.0f}, 0.62f);
    }
}

// Steps 11-12: the acid grid, one colour per cell, and the floating debris.
void add_acid(MeshBatch& b, const WhaleBellyClocks& c, float time) {
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const float dz = 2.0f * kAcidHalfZ_m / kAcidStrips, dx = 2.0f * kAcidHalfX_m / kAcidColumns;
    for (int r = 0; r < kAcidStrips; ++r) {
        const float z0 = -kAcidHalfZ_m + dz * static_cast<float>(r), z1 = z0 + dz;
        for (int col = 0; col < kAcidColumns; ++col) {
            const float x0 = -kAcidHalfX_m + dx * static_cast<float>(col), x1 = x0 + dx;
            // Taken from the cell's low corner only, so each cell has one flat colour. Q stays
            // between 0.24 and 0.66.
            const float Q = 0.24f + 0.42f * (0.5f + 0.5f * sin_f(3.2f * time + 0.65f * z0 + 0.85f * x0));
            const Vec3 k{0.11f + 0.47f * Q, 0.36f + 0.58f * Q, 0.09f + 0.15f * Q};
            // Corner heights depend on position alone, so neighbouring cells agree along their
            // shared edge and the sheet shows no gaps. The normals stay straight up even where the
            // surface tilts or ripples.
            const Vec3 p00{x0, whale_belly_acid_y(c.tide, time, x0, z0), z0};
            const Vec3 p01{x0, whale_belly_acid_y(c.tide, time, x0, z1), z1};
            const Vec3 p11{x1, whale_belly_acid_y(c.tide, time, x1, z1), z1};
            const Vec3 p10{x1, whale_belly_acid_y(c.tide, time, x1, z0), z0};
            b.push_tri_n(p00, up, k, p01, up, k, p11, up, k, 0.82f);
            b.push_tri_n(p00, up, k, p11, up, k, p10, up, k, 0.82f);
        }
    }
    for (int j = 0; j < kDebrisCount; ++j) {
        // Multiplying by 7 modulo 13 scatters x without a random source: j = 0, 1, 2 give -8.5,
        // 1.44 and -7.08. The thirteen columns are used once each before j = 13 returns to the
        // first, at another z.
        const float x = static_cast<float>((7 * j) % 13) * 1.42f - 8.5f, z = 3.1f * static_cast<float>(j) - 18.0f;
        // Height comes from the surface function at the piece's own centre, so debris rides the
        // tide, ripples and tilt; its underside is 0.02 above the acid there.
        hall_glow_box(b, {x, whale_belly_acid_y(c.tide, time, x, z) + 0.1f, z}, {0.22f, 0.08f, 0.22f},
                 {0.56f, 0.98f, 0.28f});
    }
}

}  // namespace whale_hall_detail

// With a state, its values win and `time` is ignored. Without one, only tide and beat are derived,
// from the local clock, and the other fields keep their defaults.
WhaleBellyClocks whale_belly_clocks(const WhaleBellyStateNet* state, float time) {
    WhaleBellyClocks c;
    if (state != nullptr) {
        // Hostile phases read as the start of their cycle.
        c.tide = std::isfinite(state->breath_phase) ? clampf(state->breath_phase, 0.0f, 1.0f) : 0.0f;
        c.beat = std::isfinite(state->pulse_phase) ? clampf(state->pulse_phase, 0.0f, 1.0f) : 0.0f;
        c.erupting = state->uvula_reacting != 0;
        // An unusable timer counts as the full duration, which draws the eruption at its
        // narrowest. Finite values pass unclamped; the eruption formulas do the clamping.
        c.countdown = std::isfinite(state->reaction_timer) ? state->reaction_timer : kWhaleEruption_s;
        c.braziers = state->delve_byte_b != 0;
        return c;
    }
    const float t = std::isfinite(time) ? std::max(time, 0.0f) : 0.0f;
    // A negative or non-finite time has already become 0, so the remainder is a fraction of one
    // cycle; the cap holds it to the range the state path gives.
    c.tide = std::min(std::fmod(t, kWhaleTideCycle_s) / kWhaleTideCycle_s, 1.0f);
    c.beat = std::min(std::fmod(t, kWhaleBeatCycle_s) / kWhaleBeatCycle_s, 1.0f);
    return c;
}

float whale_belly_pulse(float beat) {
    using namespace whale_hall_detail;
    // A decaying wobble around 1: it peaks near 1.05 at beat 0.07, dips to about 0.98 at 0.24 and
    // has all but died out at 1, so the wrap to the next beat doesn't jump.
    return 1.0f + kPulseGain * sin_f(kPulseRate * beat) * exp_f(-kPulseDecay * beat);
}

float whale_belly_acid_level(float tide) {
    using namespace whale_hall_detail;
    // Tide 0 and 1 both give the low level of -1.65 and 0.5 gives the high of 1.85, so the cycle
    // closes smoothly.
    return (0.5f - 0.5f * cos_f(kTwoPi * tide)) * kAcidRise_m + kAcidLow_m;
}

float whale_belly_acid_y(float tide, float time, float x, float z) {
    using namespace whale_hall_detail;
    const float a = kTwoPi * tide;
    // The slosh leans the surface across the hall once per tide, slightly out of step with the
    // level. At x = 14.2 the tilt reaches about 0.42 * 0.0558 * 14.2 = 0.33 m, down on one side
    // and up on the other.
    const float E = sin_f(kSlosh_rad * cos_f(a + 0.65f));
    return whale_belly_acid_level(tide) + kRipple_m * cos_f(0.29f * z - 1.8f * time) +
           kRipple_m * sin_f(2.2f * time + 0.38f * x) - kTiltGain * E * x;
}

float whale_belly_eruption_radius(float countdown) {
    using namespace whale_hall_detail;
    // Runs from about 1.19 at the full countdown to 2.2 at zero; countdowns outside that span are
    // held to these ends.
    return 1.35f * clampf(1.0f - countdown / kWhaleEruption_s, kEruptionMin, 1.0f) + 0.85f;
}

// Positions are world positions, with no offset applied. The layout supplies just the torch
// points; a null state is allowed and falls back to the clock.
void MeshBatch::add_whale_belly_cathedral(const ProcgenLayout& layout, const WhaleBellyStateNet* state, float time) {
    using namespace whale_hall_detail;
    const WhaleBellyClocks c = whale_belly_clocks(state, time);
    // Step 1: the hall shell from the shared asset, when the filter lets it through.
    if (filter_accepts()) add_landmark_mesh_asset(whale_belly_tri_mesh(), {});
    add_ribs(*this, time);
    add_fangs(*this);
    add_wreck_section(*this, {kWhaleBellyWreckADeckCenter, 4.8f, 5.8f, 0.11f, false});
    add_wreck_section(*this, {kWhaleBellyCrowsNestCenter, 4.4f, 4.4f, -0.09f, true});
    for (const WhaleBellyGrappleSpan& g : kWhaleBellyGrappleSpans) hall_tube(*this, Transform{}, g.a, g.b, 0.22f, 0.2f, kTimber * 1.18f, 8, 4.95f);
    add_torches(*this, layout, time);
    add_blowhole_end(*this, c, time);
    add_acid(*this, c, time);
}

}  // namespace tw
