// The renderer's geometric core (see render_math.h).
#include "client/render/render_math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// A length of 1e-6 or less, or NaN, fails the comparison and gives the zero vector, so a
// degenerate direction turns into zeros instead of a division by nearly nothing.
Vec3 unit_or_zero(const Vec3& v) {
    const float len = length(v);
    return len > 1e-6f ? v / len : Vec3{};
}

}  // namespace

float round_half_away(float v) { return std::round(v); }

Mat4 Mat4::identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Mat4 Mat4::look_at(const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3 f = unit_or_zero(target - eye);
    const Vec3 s = unit_or_zero(cross(f, up));
    // s and f are unit and perpendicular, so u is unit already; if s came out zero, u is zero too.
    const Vec3 u = cross(s, f);
    Mat4 r;
    r.m[0] = s.x; r.m[4] = s.y; r.m[8] = s.z;
    r.m[1] = u.x; r.m[5] = u.y; r.m[9] = u.z;
    r.m[2] = -f.x; r.m[6] = -f.y; r.m[10] = -f.z;
    r.m[12] = -dot(s, eye);
    r.m[13] = -dot(u, eye);
    r.m[14] = dot(f, eye);
    r.m[15] = 1.0f;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float acc = 0.0f;
            for (int k = 0; k < 4; ++k) acc += m[static_cast<size_t>(4 * k + row)] * o.m[static_cast<size_t>(4 * c + k)];
            r.m[static_cast<size_t>(4 * c + row)] = acc;
        }
    return r;
}

std::array<float, 4> transform_point(const Mat4& a, const Vec3& p) {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        out[static_cast<size_t>(row)] = a[row] * p.x + a[4 + row] * p.y + a[8 + row] * p.z + a[12 + row];
    return out;
}

// View space looks down -Z, so a point at distance d has z = -d. With zero_to_one its depth
// becomes (d - n) / (f - n), running from 0 to 1; otherwise (2d - f - n) / (f - n), from -1 to 1.
// Neither h nor f - n may be zero.
Mat4 ortho_shadow_projection(float h, float n, float f, bool zero_to_one) {
    Mat4 r;
    r.m[0] = 1.0f / h;
    r.m[5] = 1.0f / h;
    r.m[15] = 1.0f;
    if (zero_to_one) {
        r.m[10] = -1.0f / (f - n);
        r.m[14] = -n / (f - n);
    } else {
        r.m[10] = -2.0f / (f - n);
        r.m[14] = -(f + n) / (f - n);
    }
    return r;
}

Mat4 perspective(float fov_y, float aspect, float n, float f, bool zero_to_one) {
    Mat4 r;
    const float t = 1.0f / std::tan(fov_y * 0.5f);
    r.m[0] = t / aspect;
    r.m[5] = t;
    r.m[11] = -1.0f;
    if (zero_to_one) {
        r.m[10] = f / (n - f);
        r.m[14] = n * f / (n - f);
    } else {
        r.m[10] = (f + n) / (n - f);
        r.m[14] = 2.0f * f * n / (n - f);
    }
    return r;
}

// Splits p along light, r and v, rounds the two parts across the light to whole texels and adds
// the three up again, which needs light to be a unit vector. With half_extent 5.5 and tile_size
// 512 a texel is 11 / 512 = 0.0215 m.
Vec3 snap_shadow_center(const Vec3& p, const Vec3& light, float half_extent, int tile_size) {
    // For the sun these axes equal the side and up axes that look_at derives in
    // compute_csm_shadows; if they differed, the steps would not line up with the map's texels.
    const Vec3 ref_up = std::fabs(light.y) > 0.95f ? Vec3{0.0f, 0.0f, -1.0f} : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 r = unit_or_zero(cross(ref_up, light));
    const Vec3 v = unit_or_zero(cross(light, r));
    const float texel = 2.0f * half_extent / static_cast<float>(tile_size < 2 ? 1 : tile_size);
    const float a = round_half_away(dot(r, p) / texel) * texel;
    const float b = round_half_away(dot(v, p) / texel) * texel;
    return light * dot(light, p) + r * a + v * b;
}

CsmShadowSet compute_csm_shadows(ArenaId arena, const Vec3& focus, int tile_size, bool zero_to_one) {
    CsmShadowSet out;
    const bool ocean = arena == ArenaId::OpenOcean;
    out.near_half_extent = ocean ? kNearCascadeHalfExtentOcean_m : kNearCascadeHalfExtent_m;
    out.far_half_extent = ocean ? kFarCascadeHalfExtentOcean_m
                          : (arena == ArenaId::BiomeIsland || arena == ArenaId::GraveyardHub) ? kFarCascadeHalfExtentWide_m
                                                                                            : kFarCascadeHalfExtent_m;
    out.sun_dir = kSunDirection;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3 nc = snap_shadow_center(focus, kSunDirection, out.near_half_extent, tile_size);
    const Vec3 fc = snap_shadow_center(focus, kSunDirection, out.far_half_extent, tile_size);
    // The eye stands 64 m towards the sun and sees depths 1 to 140 m, so the map reaches from 63 m
    // before the centre to 76 m behind it.
    out.near_vp = ortho_shadow_projection(out.near_half_extent, kCascadeNear_m, kNearCascadeFar_m, zero_to_one) *
                  Mat4::look_at(nc + kSunDirection * kNearCascadeEyeDistance_m, nc, up);
    out.far_vp = ortho_shadow_projection(out.far_half_extent, kCascadeNear_m, kFarCascadeFar_m, zero_to_one) *
                 Mat4::look_at(fc + kSunDirection * kFarCascadeEyeDistance_m, fc, up);
    return out;
}

TorchCubeVps compute_torch_cube_vps(const Vec3& light, float range, bool zero_to_one) {
    const float n = kTorchNear_m;
    // Keeps the far plane at 2 m or more, so n - f stays clear of zero even with a range of 0.
    const float f = std::max(range, kTorchMinFar_m);
    Mat4 proj;
    proj.m[0] = 1.0f / std::tan(kPi / 4.0f);
    proj.m[5] = proj.m[0];
    proj.m[11] = -1.0f;
    if (zero_to_one) {
        proj.m[10] = f / (n - f);
        proj.m[14] = (f * n) / (n - f);
    } else {
        proj.m[10] = (f + n) / (n - f);
        proj.m[14] = (2.0f * f * n) / (n - f);
    }
    static constexpr Vec3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The Y faces need a Z up vector: (0, 1, 0) would be parallel to their axis and look_at would
    // leave zero rows.
    static constexpr Vec3 kUps[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    TorchCubeVps out;
    for (size_t k = 0; k < 6; ++k) out.faces[k] = proj * Mat4::look_at(light, light + kAxes[k], kUps[k]);
    return out;
}

Mat4 compute_sky_occlusion_vp(const Vec3& focus, bool zero_to_one) {
    // Doubling, rounding and halving snaps to 0.5 m: 3.3 gives 6.6, then 7, then 3.5.
    const Vec3 s{round_half_away(2.0f * focus.x) / 2.0f, round_half_away(2.0f * focus.y) / 2.0f,
                 round_half_away(2.0f * focus.z) / 2.0f};
    const Mat4 view = Mat4::look_at(s + Vec3{0.0f, kSkyOcclusionHeight_m, 0.0f}, s, Vec3{0.0f, 0.0f, -1.0f});
    return ortho_shadow_projection(kSkyOcclusionHalfExtent_m, 1.0f, kSkyOcclusionFar_m, zero_to_one) * view;
}

bool sphere_intersects_frustum_mvp(const Vec3& c, float radius, const Mat4& vp, bool zero_to_one, bool test_near) {
    if (!(radius > 0.0f)) return true;
    const float rr = radius + kFrustumMargin_m;
    struct Plane { float x, y, z, w; };
    const auto row = [&](int i) { return Plane{vp[i], vp[4 + i], vp[8 + i], vp[12 + i]}; };
    const auto add = [](Plane a, Plane b, float s) { return Plane{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w}; };
    const Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A clip coordinate is a row of vp applied to the point, so -w <= x becomes (r3 + r0) applied
    // to the point >= 0, and the others follow likewise. The near plane comes last so that a count
    // of 5 leaves it out.
    Plane planes[6] = {add(r3, r0, 1.0f), add(r3, r0, -1.0f), add(r3, r1, 1.0f),
                       add(r3, r1, -1.0f), add(r3, r2, -1.0f), zero_to_one ? r2 : add(r3, r2, 1.0f)};
    const int count = test_near ? 6 : 5;
    for (int i = 0; i < count; ++i) {
        const Plane& p = planes[i];
        const float nn = p.x * p.x + p.y * p.y + p.z * p.z;
        if (nn <= 1e-12f) continue;
        const float s = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
        // s is the distance times the normal's length, so comparing squares saves a root and a
        // division. With radius 1, rr is 3; for nn = 4, s = -7 rejects (49 > 36) and s = -5 keeps
        // (25 < 36).
        if (s < 0.0f && s * s > rr * rr * nn) return false;
    }
    return true;
}

}  // namespace tw
