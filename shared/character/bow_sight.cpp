/*
 * Turns a stance, an aim and a draw time into one set of bow points, keeping no state between
 * calls. The aim is settled first, its right, up and forward axes are taken from it, and the
 * points are laid out along those axes at body scale.
 */
#include "shared/character/bow_sight.h"

#include <algorithm>

namespace tw::martial {

namespace {

constexpr float kTremorYawRad = 0.023561945f;    // 1.35 degrees
constexpr float kTremorPitchRad = 0.019198623f;  // 1.1 degrees

}  // namespace

BowSightFrame compute_bow_sight_frame(const Vec3& pos, float yaw, float pitch, float body_scale, bool warbow,
                                      float draw_time, bool tremor, float clock) {
    BowSightFrame out;
    const float full = warbow ? kWarbowFullDrawS : kShortbowFullDrawS;
    out.draw_fraction = std::clamp(draw_time / full, 0.0f, 1.0f);
    // A scale of 0.1 or less falls back to 1, while 0.2 is raised to 0.5.
    float s = body_scale > 0.1f ? body_scale : 1.0f;
    s = std::clamp(s, 0.5f, 3.0f);
    out.arrow_length = (warbow ? 0.92f : 0.76f) * s;
    if (tremor) {
        yaw = yaw + sin_f(clock * 17.5f) * kTremorYawRad;
        pitch = pitch + cos_f(clock * 21.0f + 0.6f) * kTremorPitchRad;
    }
    out.aim_rotation = Quat::from_axis_angle({0, 1, 0}, yaw) * Quat::from_axis_angle({1, 0, 0}, pitch);
    const Vec3 R = out.aim_rotation.rotate({1, 0, 0});
    const Vec3 U = out.aim_rotation.rotate({0, 1, 0});
    const Vec3 F = out.aim_rotation.rotate({0, 0, -1});
    out.aim_forward = F;
    out.anchor = pos + Vec3{0.0f, 1.54f * s, 0.0f} + R * (0.095f * s) + U * (0.014f * s) + F * (0.08f * s);
    // The nock comes back towards the cheek as the string is drawn.
    const float d0 = (warbow ? 0.50f : 0.49f) * s;
    const float d1 = (warbow ? 0.28f : 0.30f) * s;
    const float d = d0 + (d1 - d0) * out.draw_fraction;
    out.nock = out.anchor + R * (0.022f * s) - U * (0.036f * s) + F * d;
    // The arrow points at a spot 18 m times s ahead of the anchor, not along F, so its path from
    // the offset nock converges on the aim line.
    const Vec3 toward = out.anchor + F * (18.0f * s) - out.nock;
    out.tip = out.nock + normalize_or_zero(toward) * out.arrow_length;
    out.grip = out.anchor + F * (0.68f * s) - R * (0.092f * s) - U * (0.052f * s);
    return out;
}

}  // namespace tw::martial
