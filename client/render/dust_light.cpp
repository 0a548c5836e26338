/*
 * Sums the frame's lights at one point, once for the colour of a dust puff and once for the glow a
 * mote sends to the eye. Both loops share the same falloff and height-slab factor, and skip lights
 * out of reach before taking a square root. Nothing is kept here between calls.
 */
#include "client/render/dust_light.h"

#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kDustLightScale = 0.55f;
constexpr float kMoteReachFraction = 0.62f;
constexpr float kMoteReachMax_m = 9.5f;
constexpr float kMoteHiddenWithin_m = 0.85f;
constexpr float kSunMinSky = 0.12f;

// The light's windowed inverse-square falloff at distance d of reach r.
float falloff(float d, float r, float intensity, float soft) {
    // The negated tests also turn a NaN distance, reach or intensity into zero light.
    if (!(d < r) || !(r > 0.0001f) || !(intensity > 0.0f)) return 0.0f;
    const float q = d / r;
    const float w = std::clamp(1.0f - q * q * q * q, 0.0f, 1.0f);
    const float s = std::max(soft, kMinSoftRadius);
    return w * w * intensity / (d * d + s * s);
}

// Henyey-Greenstein with g = 0.66.
float hg(float c) {
    const float k = std::max(1.4356f - 1.32f * std::clamp(c, -1.0f, 1.0f), 0.05f);
    return 0.5644f / (4.0f * kPi * std::pow(k, 1.5f));
}

}  // namespace

Vec3 sample_local_dust_illumination(const Vec3& p, const LightManager& lm, float sky, const Vec3& base) {
    Vec3 out = base * (0.88f * sky + 0.12f);
    for (const DynamicLight& l : lm.lights()) {
        const float d2 = length_sq(p - l.position);
        if (d2 >= l.radius * l.radius) continue;
        const float f = falloff(std::sqrt(d2), l.radius, l.intensity, l.soft_radius);
        out += l.color * (f * light_slab_factor(l, p.y) * kDustLightScale);
    }
    // The ceiling can bite without lights: kDustBaseColour under full sky has blue 0.62, which
    // comes out as 0.58.
    return {std::clamp(out.x, 0.025f, 0.58f), std::clamp(out.y, 0.025f, 0.58f), std::clamp(out.z, 0.03f, 0.58f)};
}

Vec3 evaluate_mie_mote_radiance(const Vec3& mote, const Vec3& eye, const LightManager& lm, float sky,
                                const Vec3& sun_dir, const Vec3& sun_colour) {
    const float L = length(mote - eye);
    // Fades in over one metre: 0 at 0.85 m, half at 1.35 m, full from 1.85 m.
    const float fade = smoothstep(0.0f, 1.0f, std::clamp(L - kMoteHiddenWithin_m, 0.0f, 1.0f));
    if (fade <= 0.001f) return {};
    const Vec3 v = (mote - eye) / std::max(L, 0.001f);
    Vec3 sum;
    for (const DynamicLight& l : lm.lights()) {
        // Motes answer to a shorter reach than dust: radius 12 gives 7.44 m, radius 42 is cut from
        // 26.04 to 9.5 m.
        const float r = std::min(kMoteReachFraction * l.radius, kMoteReachMax_m);
        const Vec3 to = mote - l.position;
        const float d2 = length_sq(to);
        if (d2 >= r * r) continue;
        // The floor keeps d at 0.01 or more, so the division for c stays finite when a mote sits
        // on the light.
        const float d = std::sqrt(std::max(d2, 0.0001f));
        const float f = falloff(d, r, l.intensity, l.soft_radius);
        const float c = dot(v, to) / d;
        sum += l.color * (f * light_slab_factor(l, mote.y) * (2.15f * hg(c) + 0.42f) * 0.88f);
    }
    if (sky > kSunMinSky) sum += sun_colour * ((1.65f * hg(-dot(sun_dir, v)) + 0.25f) * sky * 0.18f);
    return sum * fade;
}

}  // namespace tw
