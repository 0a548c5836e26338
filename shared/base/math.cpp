#include "shared/base/math.h"

#include <bit>
#include <cstdint>

namespace tw {

Quat Quat::from_axis_angle(const Vec3& axis, float angle) {
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    Vec3 u{};
    if (len > 1e-6f) u = Vec3{axis.x / len, axis.y / len, axis.z / len};
    float s, c;
    sincos_f(angle * 0.5f, s, c);
    return {s * u.x, s * u.y, s * u.z, c};
}

namespace {

// |x| in [2^-24, 2^8]. The sine and cosine of such a float are at least 4e-9
// in magnitude, so no product of three of them comes near underflow.
bool moderate_angle(float x) {
    const uint32_t a = std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu;
    return a - 0x33800000u <= 0x43800000u - 0x33800000u;
}

}  // namespace

Quat Quat::from_yaw_pitch_roll(float yaw, float pitch, float roll) {
    HalfAngle y;
    HalfAngle p;
    half_angle_pair(yaw, pitch, y, p);
    return from_half_angles(y, p, half_angle(roll));
}

Quat Quat::from_half_angles(const HalfAngle& yaw, const HalfAngle& pitch, const HalfAngle& roll) {
    const float hy = yaw.half;
    const float hp = pitch.half;
    const float hr = roll.half;
    const float sy = yaw.s, cy = yaw.c, sp = pitch.s, cp = pitch.c, sr = roll.s, cr = roll.c;
    if (moderate_angle(hy) && moderate_angle(hp) && (hr == 0.0f || moderate_angle(hr))) {
        // The full products below with their zero terms dropped. Every term
        // kept is non-zero here, and adding a signed zero to a non-zero value
        // (or to the +0 of an exact cancellation) leaves it unchanged, so the
        // bits are the full products' bits. A zero roll has sine +-0 and
        // cosine 1, which leave the first product as it is.
        const Quat q{cy * sp, sy * cp, -(sy * sp), cy * cp};
        if (hr == 0.0f) return q;
        const auto m = kept_product;
        return {m(q.x, cr) + m(q.y, sr), m(q.y, cr) - m(q.x, sr), m(q.w, sr) + m(q.z, cr), m(q.w, cr) - m(q.z, sr)};
    }
    const Quat ry{0.0f, sy, 0.0f, cy};
    const Quat rx{sp, 0.0f, 0.0f, cp};
    const Quat rz{0.0f, 0.0f, sr, cr};
    // Full products on purpose: see the header.
    return quat_mul(quat_mul(ry, rx), rz);
}

Quat Quat::normalized() const {
    const float len = std::sqrt(x * x + y * y + z * z + w * w);
    // NaN fails the comparison too and falls back to the identity.
    if (len > 1e-6f) return Quat{x / len, y / len, z / len, w / len};
    return Quat{};
}

Transform Transform::operator*(const Transform& b) const {
    Transform out;
    out.pos = pos + rot.rotate(b.pos);
    out.rot = quat_mul(rot, b.rot).normalized();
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
