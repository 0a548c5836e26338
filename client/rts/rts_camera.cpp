/*
 * Pans and blends an overhead camera, and turns window points into world rays. The rig keeps its
 * focus and blend between calls: step_controls moves the focus while the rig is active, and
 * step_and_blend_pose mixes the overhead pose with the warrior camera. That second step has to go
 * on running after active is cleared, or the glide back stops midway. The matrix, ray and yaw
 * helpers keep no state; the inverse from invert_mat4 is what the ray function expects, once the
 * call has returned true.
 */
#include "client/rts/rts_camera.h"

#include <algorithm>
#include <cmath>

namespace tw::rts {

namespace {

constexpr float kRcPi = 3.14159265358979f;
constexpr float kRcTwoPi = 6.28318530717959f;

// Accepts the bounds in either order, since std::clamp is undefined when the low bound exceeds the
// high one.
float rc_clamp_pair(float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

}  // namespace

float RtsCameraRig::clamp_x(float x) const { return rc_clamp_pair(x, min_x, max_x); }
float RtsCameraRig::clamp_z(float z) const { return rc_clamp_pair(z, min_z, max_z); }
float RtsCameraRig::clamped_height() const { return rc_clamp_pair(height, min_height, max_height); }

void RtsCameraRig::step_controls(float dt, float move_x, float move_y, float mx, float my, float vw, float vh,
                                 bool edge_scroll) {
    // A NaN dt is refused too. While the rig is inactive the focus stays put, so the glide back
    // starts from where the panning ended.
    if (!(dt > 0.0f) || !active) return;
    float h = std::clamp(move_x, -1.0f, 1.0f), v = std::clamp(move_y, -1.0f, 1.0f);
    const float m = edge_margin;
    // The view must be wider and taller than four margins so that opposite edge bands cannot
    // overlap, and a pointer outside the window doesn't scroll.
    if (edge_scroll && m > 0.5f && vw > 4.0f * m && vh > 4.0f * m && mx >= 0.0f && mx <= vw && my >= 0.0f && my <= vh) {
        // The push grows from 0 at the band's inner side to 1 at the window's edge: with a margin
        // of 22, mx = 11 adds -0.5 to whatever the keys ask for.
        if (mx < m) h -= (m - mx) / m;
        if (mx > vw - m) h += (mx - (vw - m)) / m;
        if (my < m) v += (m - my) / m;
        if (my > vh - m) v -= (my - (vh - m)) / m;
    }
    // Capped after keys and edges are summed, so diagonals are no faster. Shorter vectors keep
    // their length and pan slower.
    const float len = std::sqrt(h * h + v * v);
    if (len > 1.0f) {
        h /= len;
        v /= len;
    }
    if (len > 0.0001f) {
        // Panning speeds up with height: 26 m/s at height 26, 52 at height 52, and at 14 the
        // factor 0.54 is raised to 0.65, giving 16.9.
        const float speed = pan_speed * std::clamp(height / kRigHeightDefault, kRigPanFactorMin, kRigPanFactorMax) * dt;
        const float c = std::cos(yaw), s = std::sin(yaw);
        // Turns the input by the yaw so that up on screen moves away from the eye: -z at yaw 0, -x
        // at a quarter turn.
        focus.x += (h * c - v * s) * speed;
        focus.z += (-v * c - h * s) * speed;
    }
    // Runs even without input, so bounds that were changed pull the focus back inside.
    focus.x = clamp_x(focus.x);
    focus.z = clamp_z(focus.z);
}

void RtsCameraRig::step_and_blend_pose(float dt, const Vec3& warrior_eye, const Vec3& warrior_target, Vec3& out_eye,
                                       Vec3& out_target) {
    // A dt that isn't positive freezes the glide. With a blend time of 0.45 s, a 0.045 s frame
    // moves it by 0.1.
    const float step = dt > 0.0f ? dt / std::max(blend_time, kRigMinBlendTimeS) : 0.0f;
    blend = active ? std::min(blend + step, 1.0f) : std::max(blend - step, 0.0f);
    if (blend <= 0.00001f) {
        out_eye = warrior_eye;
        out_target = warrior_target;
        return;
    }
    // Height is used as the distance from the focus along the view. At 26 and 55 degrees the eye
    // is about 21.3 m up and 14.9 m back.
    const float d = clamped_height();
    const float th = std::clamp(pitch, kRigPitchMin, kRigPitchMax);
    const float r = d * std::cos(th);
    const Vec3 eye{focus.x + r * std::sin(yaw), focus.y + d * std::sin(th), focus.z + r * std::cos(yaw)};
    // Eases both ends of the glide, so 0.25 becomes about 0.16. The stored blend stays linear,
    // which lets the glide reverse midway without a jump.
    const float t = blend * blend * (3.0f - 2.0f * blend);
    out_eye = warrior_eye + (eye - warrior_eye) * t;
    out_target = warrior_target + (focus - warrior_target) * t;
}

// Only x and z are bounded; y is stored as given.
void RtsCameraRig::jump_to_xz(float x, float z, float y) { focus = {clamp_x(x), y, clamp_z(z)}; }

// An inactive box is never a drag, so ask before clearing active. At a threshold of 6, a move of
// (4, 5) is 6.4 long and counts, while (4, 4) is 5.7 and doesn't.
bool MarqueeBox::is_drag(float threshold) const {
    if (!active) return false;
    const float dx = x1 - x0, dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy) >= threshold;
}

// Builds the transposed cofactors, then divides by the determinant. The results stay in a local
// array until the end, so mat and out may be the same matrix, and out is unchanged on failure.
bool invert_mat4(const Mat4& mat, Mat4& out) {
    const auto& m = mat.m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Reuses four cofactors already computed instead of expanding the determinant again.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    for (int i = 0; i < 16; ++i) out.m[static_cast<size_t>(i)] = inv[i] / det;
    return true;
}

// Each early return hands back the default ray, which points straight down with valid false, so
// check valid before using it.
ScreenRay unproject_screen_ray_inv_vp(float x, float y, float vw, float vh, const Mat4& inv, bool zero_to_one) {
    ScreenRay ray;
    if (!(vw > 1.0f) || !(vh > 1.0f)) return ray;
    const float nx = x / vw * 2.0f - 1.0f, ny = 1.0f - y / vh * 2.0f;
    // Takes a depth to a world point through the inverse, with the translation in elements 12 to
    // 14. A w near zero means a point at infinity and fails.
    auto point = [&](float z, Vec3& out) {
        const auto& m = inv.m;
        const float px = m[0] * nx + m[4] * ny + m[8] * z + m[12];
        const float py = m[1] * nx + m[5] * ny + m[9] * z + m[13];
        const float pz = m[2] * nx + m[6] * ny + m[10] * z + m[14];
        const float pw = m[3] * nx + m[7] * ny + m[11] * z + m[15];
        if (!std::isfinite(pw) || std::fabs(pw) < 1e-7f) return false;
        out = {px / pw, py / pw, pz / pw};
        return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
    };
    Vec3 near_p, mid_p;
    // The near plane is at depth 0 or -1 depending on the convention. Depth 0.5 lies beyond it in
    // both, so one second point serves either.
    if (!point(zero_to_one ? 0.0f : -1.0f, near_p) || !point(0.5f, mid_p)) return ray;
    const Vec3 d = mid_p - near_p;
    const float len = length(d);
    if (!(len >= 1e-6f)) return ray;
    ray.origin = near_p;
    ray.direction = d * (1.0f / len);
    ray.valid = true;
    return ray;
}

float rotate_placement_yaw_step(float yaw, bool fine) {
    const float step = fine ? kRcPi / 4.0f : kRcPi / 2.0f;
    // Adds a step, then snaps to the grid, so an odd angle lines up at once: a coarse turn from
    // 0.3 gives 1.57, and from 1.0 gives 3.14.
    float r = step * std::round((yaw + step) / step);
    if (!std::isfinite(r)) return 0.0f;
    // Brings the angle within half a turn of zero: a coarse step from pi reaches 3pi/2, which
    // becomes -pi/2.
    r = std::remainder(r, kRcTwoPi);
    if (r > kRcPi) r -= kRcTwoPi;
    if (r < -kRcPi) r += kRcTwoPi;
    return r;
}

}  // namespace tw::rts
