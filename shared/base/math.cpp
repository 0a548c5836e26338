#include "shared/base/math.h"

namespace tw {

Quat Quat::from_axis_angle(const Vec3& axis, float angle) {
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    Vec3 u{};
    if (len > 1e-6f) u = Vec3{axis.x / len, axis.y / len, axis.z / len};
    float s, c;
    sincos_f(angle * 0.5f, s, c);
    return {s * u.x, s * u.y, s * u.z, c};
}

Quat Quat::from_yaw_pitch_roll(float yaw, float pitch, float roll) {
    const float hy = yaw * 0.5f;
    const float hp = pitch * 0.5f;
    const float hr = roll * 0.5f;
    float sy, cy, sp, cp, sr, cr;
    sincos_f(hy, sy, cy);
    sincos_f(hp, sp, cp);
    sincos_f(hr, sr, cr);
    const Quat ry{0.0f, sy, 0.0f, cy};
    const Quat rx{sp, 0.0f, 0.0f, cp};
    const Quat rz{0.0f, 0.0f, sr, cr};
    // Full products on purpose: see the header.
    return quat_mul(quat_mul(ry, rx), rz);
}

Transform Transform::operator*(const Transform& b) const {
    Transform out;
    out.pos = pos + rot.rotate(b.pos);
    const Quat q = quat_mul(rot, b.rot);
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // NaN fails the comparison too and falls back to the identity.
    if (len > 1e-6f) {
        out.rot = Quat{q.x / len, q.y / len, q.z / len, q.w / len};
    } else {
        out.rot = Quat{};
    }
    return out;
}

Transform Transform::inverse() const {
    Transform out;
    out.rot = rot.conjugate();
    out.pos = -(out.rot.rotate(pos));
    return out;
}

float wrap_angle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    // IEEE remainder: quotient rounded to nearest, ties to even.
    float r = std::remainder(a, kTwoPi);
    if (r > kPi) r -= kTwoPi;
    if (r < -kPi) r += kTwoPi;
    return r;
}

}  // namespace tw
