#pragma once
// Shared vector algebra of client and server. Every operation is a fixed
// sequence of single-precision operations with no fused multiply-add, so both
// programs reach the same bits from the same inputs.
#include <cmath>
#include <type_traits>

#include "shared/base/float_math.h"

namespace tw {

// Metres, right-handed, y up. Height queries take the plan position (x, z).
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    // Unit vector, or zero for a vector of length 1e-6 or less (normalize_or_zero).
    Vec3 normalized() const;
};

constexpr Vec3 operator*(float s, const Vec3& v) { return {v.x * s, v.y * s, v.z * s}; }
constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(const Vec3& v) { return std::sqrt(dot(v, v)); }
constexpr float length_sq(const Vec3& v) { return dot(v, v); }
// Every component finite (no NaN, no infinity).
inline bool finite3(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Unit vector, or zero for a vector of length 1e-6 or less.
inline Vec3 normalize_or_zero(const Vec3& v) {
    const float len = length(v);
    return len > 1e-6f ? v / len : Vec3{};
}
inline Vec3 Vec3::normalized() const { return normalize_or_zero(*this); }

// Half of an angle with the half's sine and cosine: the factor a rotation
// about one axis is built from. Rotations that share an angle compute these
// once. The default is the zero angle (+0, +0, 1), which is what half_angle
// gives for +0.
struct HalfAngle {
    float half = 0.0f;
    float s = 0.0f;
    float c = 1.0f;
};
inline HalfAngle half_angle(float angle) {
    HalfAngle h;
    h.half = angle * 0.5f;
    sincos_f(h.half, h.s, h.c);
    return h;
}
// half_angle(a) and half_angle(b), bit for bit, side by side.
inline void half_angle_pair(float a, float b, HalfAngle& ha, HalfAngle& hb) {
    ha.half = a * 0.5f;
    hb.half = b * 0.5f;
    sincos_pair_f(ha.half, hb.half, ha.s, ha.c, hb.s, hb.c);
}

// Rotation quaternion, vector part first. The identity is (0, 0, 0, 1).
// Nothing but normalized() and Transform composition normalises.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;

    // result = (v + w t) + (u x t) with t = 2 (u x v); no normalisation, so a
    // non-unit quaternion also scales.
    constexpr Vec3 rotate(const Vec3& v) const {
        Vec3 t{y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
        t = Vec3{t.x * 2.0f, t.y * 2.0f, t.z * 2.0f};
        const Vec3 a{v.x + w * t.x, v.y + w * t.y, v.z + w * t.z};
        const Vec3 c{y * t.z - z * t.y, z * t.x - x * t.z, x * t.y - y * t.x};
        return {a.x + c.x, a.y + c.y, a.z + c.z};
    }

    // A zero-length axis (1e-6 or less) gives (0, 0, 0, cos(angle/2)).
    static Quat from_axis_angle(const Vec3& axis, float angle);

    // Ry(yaw) x Rx(pitch) x Rz(roll), each factor from its half angle. The
    // bits are those of the full products with their zero terms (0 x value)
    // kept, so a non-finite angle makes every component NaN instead of
    // leaving some untouched.
    static Quat from_yaw_pitch_roll(float yaw, float pitch, float roll);
    // The same rotation from the three half angles (from_yaw_pitch_roll is
    // this with half_angle of each), bit for bit.
    static Quat from_half_angles(const HalfAngle& yaw, const HalfAngle& pitch, const HalfAngle& roll);

    // Hamilton product this x o (o applied first), not normalised.
    constexpr Quat operator*(const Quat& o) const;

    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }

    // Unit length; a length of 1e-6 or less (or NaN) gives the identity.
    Quat normalized() const;
};

// a * b rounded on its own, never fused into the add or subtract that takes
// it. Sums whose lanes alternate between adding and subtracting products
// (the quaternion products) invite a vectorizer to use one fused
// add/subtract instruction, which GCC does even with contraction off; the
// empty statement hands the rounded product over in a register the compiler
// cannot see into. Scalar code is unchanged.
constexpr float kept_product(float a, float b) {
    float p = a * b;
    if (!std::is_constant_evaluated()) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        asm("" : "+x"(p));
#elif defined(__GNUC__) && defined(__aarch64__)
        asm("" : "+w"(p));
#endif
    }
    return p;
}

// Hamilton product p * r (r applied first), not normalised.
constexpr Quat quat_mul(const Quat& p, const Quat& r) {
    const auto m = kept_product;
    return {m(p.w, r.x) + m(p.x, r.w) + m(p.y, r.z) - m(p.z, r.y),
            m(p.w, r.y) - m(p.x, r.z) + m(p.y, r.w) + m(p.z, r.x),
            m(p.w, r.z) + m(p.x, r.y) - m(p.y, r.x) + m(p.z, r.w),
            m(p.w, r.w) - m(p.x, r.x) - m(p.y, r.y) - m(p.z, r.z)};
}

constexpr Quat Quat::operator*(const Quat& o) const { return quat_mul(*this, o); }

// A rigid transform: maps a local point p to pos + rot.rotate(p).
struct Transform {
    Vec3 pos{};
    Quat rot{};

    // Parent on the left, child on the right: b is applied first. The
    // rotation is renormalised; a degenerate product becomes the identity.
    Transform operator*(const Transform& b) const;
    // Conjugate rotation (not normalised) and the position turned back.
    Transform inverse() const;
    constexpr Vec3 transform_point(const Vec3& p) const { return pos + rot.rotate(p); }
    constexpr Vec3 transform_vector(const Vec3& v) const { return rot.rotate(v); }
    constexpr bool operator==(const Transform&) const = default;
};

// The float clamp of the shared core: v when lo < v < hi, hi when v >= hi,
// and lo otherwise. The NaN rule: a NaN never leaves a clamp, it gives lo
// (as does -0 against lo = +0). lo <= hi.
constexpr float clampf(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
// clampf(t, 0, 1): NaN gives 0.
constexpr float clamp01(float t) { return clampf(t, 0.0f, 1.0f); }

constexpr float kPi = 3.1415927f;       // bits 0x40490FDB
constexpr float kTwoPi = 6.2831855f;    // bits 0x40C90FDB

// Wraps radians into [-pi, pi]; both ends occur. Non-finite input gives 0.
float wrap_angle(float a);

}  // namespace tw
