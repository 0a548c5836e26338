/*
 * Splits the sea into work that depends on time and wind, done once per field, and work that
 * depends on the plan point, done per sample; the single-point overload chains the two. The
 * weather half takes base values from the forced mode or the clock, eases the tracker's wetness
 * towards them, and lets the flash decay before a strike may raise it again. Strikes and claps are
 * hashed from the time slot, so equal times give the same schedule and the tracker alone carries
 * history from call to call.
 */
#include "shared/world/ocean_waves.h"

#include <array>
#include <cmath>

#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

struct WaveRow {
    float direction_offset_rad;
    float wavelength_m;
    float amplitude_m;
    float steepness;
};

constexpr WaveRow kWaves[kOceanWaveRows] = {
    {0.0f, 42.0f, 0.46f, 0.34f},
    {0.54f, 25.0f, 0.26f, 0.30f},
    {-0.82f, 15.5f, 0.15f, 0.26f},
    {0.31f, 9.2f, 0.08f, 0.22f},
    {-1.18f, 5.4f, 0.04f, 0.18f},
};


struct WeatherBase {
    int32_t phase;
    float intensity;
    float sky_cover;
    float wind_scale;
};

// Base values of the automatic cycle at e seconds into it.
WeatherBase cycle_base(double e) {
    if (e < 60.0) {
        return {1, 0.0f, 0.25f + 0.12f * static_cast<float>(e / 60.0), 0.92f};
    }
    if (e < 95.0) {
        const float f = static_cast<float>((e - 60.0) / 35.0);
        return {2, 0.15f + 0.25f * f, 0.42f + 0.34f * f, 1.15f + 0.22f * f};
    }
    if (e < 135.0) {
        // The storm builds over 12 s and then holds: at e = 101, g is 0.5 and the intensity 0.725,
        // and from e = 107 it is capped at 1.
        const float g = static_cast<float>((e - 95.0) / 12.0);
        const float i = 0.45f + 0.55f * g;
        return {3, i < 1.0f ? i : 1.0f, 0.88f, 1.48f};
    }
    const float f = static_cast<float>((e - 135.0) / 15.0);
    return {2, 0.45f * (1.0f - f), 0.85f - 0.55f * f, 1.35f - 0.35f * f};
}

}  // namespace

OceanWaveField ocean_wave_field(float time, const Vec3& wind, float wind_strength) {
    const float wl = hypot_f(wind.x, wind.z);
    const float heading = wl <= 0.0001f ? atan2_f(-0.70710677f, 0.70710677f)
                                        : atan2_f(wind.z / wl, wind.x / wl);
    // Strength 1 gives scale 1, the table's own amplitudes. The floor keeps the scale above zero,
    // which the division by wa below relies on.
    const float scale = clampf(0.62f + 0.38f * wind_strength, 0.45f, 1.55f);
    OceanWaveField f;
    for (int i = 0; i < kOceanWaveRows; ++i) {
        const WaveRow& w = kWaves[i];
        OceanWaveRowTerms& r = f.rows[static_cast<size_t>(i)];
        const float phi = heading + w.direction_offset_rad;
        float dx, dz;
        sincos_f(phi, dz, dx);
        const float k = 6.2831855f / w.wavelength_m;
        // Deep-water dispersion, so longer waves travel faster: the 42 m row has k = 0.1496 and
        // omega = 1.21 rad/s, about 8.1 m/s.
        const float omega = std::sqrt(9.81f * k);
        const float a = scale * w.amplitude_m;
        const float wa = k * a;
        // Makes q * wa equal steepness / 5 whatever the wind, so wind raises the waves without
        // folding them further. The 5 matches the row count; the steepnesses sum to 1.30, which
        // bounds the summed tangent gains by 0.26.
        const float q = w.steepness / (5.0f * wa);
        // Each product is grouped left to right as the per-point sums read it.
        r.dx = dx;
        r.dz = dz;
        r.k = k;
        r.omega_t = omega * time;
        r.a = a;
        r.qa_dx = q * a * dx;
        r.qa_dz = q * a * dz;
        r.qwa_dx_dx = q * wa * dx * dx;
        r.qwa_dx_dz = q * wa * dx * dz;
        r.qwa_dz_dz = q * wa * dz * dz;
        r.wa_dx = wa * dx;
        r.wa_dz = wa * dz;
        // Uses the table amplitude, not the scaled one. The five amplitudes sum to 0.99, so the
        // crest sum stays within 0..1 at any wind.
        r.crest_gain = w.amplitude_m / 0.99f;
    }
    return f;
}

OceanWaveSample sample_ocean_wave(const OceanWaveField& f, float x, float z) {
    float height = 0.0f;
    float disp_x = 0.0f;
    float disp_z = 0.0f;
    float bx = 1.0f;
    float by = 0.0f;
    float bz = 0.0f;
    float ty = 0.0f;
    float tz = 1.0f;
    float crest = 0.0f;
    // The five phases' sines in pairs (bit for bit the single calls), the
    // sums then in row order.
    std::array<float, kOceanWaveRows> s{}, c{};
    const auto phase = [&](int i) {
        const OceanWaveRowTerms& r = f.rows[static_cast<size_t>(i)];
        return r.k * (r.dx * x + r.dz * z) - r.omega_t;
    };
    // These three calls cover exactly rows 0 to 4. A further row would keep sine and cosine at 0
    // and add nothing to the sums.
    sincos_pair_f(phase(0), phase(1), s[0], c[0], s[1], c[1]);
    sincos_pair_f(phase(2), phase(3), s[2], c[2], s[3], c[3]);
    sincos_f(phase(4), s[4], c[4]);
    for (int i = 0; i < kOceanWaveRows; ++i) {
        const OceanWaveRowTerms& r = f.rows[static_cast<size_t>(i)];
        const float si = s[static_cast<size_t>(i)], ci = c[static_cast<size_t>(i)];
        height += r.a * si;
        disp_x += r.qa_dx * ci;
        disp_z += r.qa_dz * ci;
        bx -= r.qwa_dx_dx * si;
        by += r.wa_dx * ci;
        bz -= r.qwa_dx_dz * si;
        tz -= r.qwa_dz_dz * si;
        ty += r.wa_dz * ci;
        crest += r.crest_gain * (si > 0.0f ? si : 0.0f);
    }
    OceanWaveSample out;
    out.height = height;
    out.displacement = Vec3{disp_x, 0.0f, disp_z};
    // Tangent along z is (bz, ty, tz) (its x equals bz); normal = T x B.
    Vec3 n{bz * ty - tz * by, tz * bx - bz * bz, bz * by - ty * bx};
    // Must be read before n is normalised. With this table it stays at or above about 0.74.
    out.jacobian = n.y;
    const float nl = length(n);
    if (nl <= 0.00001f) {
        n = Vec3{0.0f, 1.0f, 0.0f};
    } else {
        n = n / nl;
        if (n.y < 0.0f) n = -n;
    }
    out.normal = n;
    // Foam comes from high crests and from compressed surface. Crest 0.8 with jacobian 0.80 gives
    // 0.62 * 0.559 + 0.68 * 0.095, about 0.41.
    out.foam = clampf(0.62f * clamp01((crest - 0.54f) * 2.15f) + 0.68f * clamp01((0.86f - out.jacobian) * 1.58f),
                      0.0f, 1.0f);
    return out;
}

OceanWaveSample sample_ocean_wave(float x, float z, float time, const Vec3& wind, float wind_strength) {
    return sample_ocean_wave(ocean_wave_field(time, wind, wind_strength), x, z);
}

WeatherSample evaluate_weather_state(double time_s, WeatherMode mode, float dt, WeatherTracker& tracker) {
    const double t = (std::isfinite(time_s) && time_s > 0.0) ? time_s : 0.0;
    WeatherBase base;
    switch (mode) {
        case WeatherMode::Storm: base = {3, 1.0f, 0.92f, 1.5f}; break;
        case WeatherMode::Showers: base = {2, 0.28f, 0.62f, 1.32f}; break;
        case WeatherMode::Clear: base = {1, 0.0f, 0.24f, 0.85f}; break;
        default: base = cycle_base(std::fmod(t, 150.0)); break;
    }

    // Full wetness is targeted from intensity 0.87 upwards. Forced showers settle at 0.322, below
    // both building fire thresholds.
    const float target = clampf(base.intensity * 1.15f, 0.0f, 1.0f);
    const float d = clampf(dt, 0.0f, 0.25f);
    // Ground wets faster than it dries. At the largest dt, 0.25 s, a call closes 8% of the gap
    // when wetting and 3% when drying.
    const float rate = target > tracker.wetness ? 0.32f : 0.12f;
    const float step = d * rate;
    tracker.wetness += (target - tracker.wetness) * (step < 1.0f ? step : 1.0f);
    tracker.wetness = clampf(tracker.wetness, 0.0f, 1.0f);
    // Decay runs before the strike test, so a flash raised in this call is reported undimmed.
    const float decayed = tracker.flash - 3.1f * d;
    tracker.flash = decayed > 0.0f ? decayed : 0.0f;

    WeatherSample out;
    out.phase = base.phase;
    out.intensity = base.intensity;
    out.sky_cover = base.sky_cover;
    out.wind_scale = base.wind_scale;

    if (base.intensity >= 0.55f) {
        // 7.5 s slots; the slot number wraps in 32 bits (after about 1000 years).
        const uint32_t l = static_cast<uint32_t>(std::fmod(std::trunc(t / 7.5), 4294967296.0));
        const uint64_t m = static_cast<uint64_t>(l) * detail::kXxPrime1;
        const uint32_t r = static_cast<uint32_t>(detail::splitmix64_mix(m ^ 0x8866B3694EE66A27ull));
        // Remainders 0 to 6 pass, so about seven slots in ten have a strike.
        if (r % 10u <= 6u) {
            const uint64_t q = detail::splitmix64_mix(m ^ 0x319F3EBA597AFC50ull);
            // The strike falls 0.35 to 4.6 s into the slot and the clap 0.6 to 2.2 s after it.
            // Even the latest clap window closes by 7.15 s, inside the 7.5 s slot, so looking at
            // the current slot is enough. Longer delays would break that.
            const double strike = 7.5 * static_cast<double>(l) + static_cast<double>(q & 0xFFu) / 255.0 * 4.25 + 0.35;
            const double clap = strike + static_cast<double>((r >> 8) & 0xFFu) / 255.0 * 1.6 + 0.6;
            const double since_strike = t - strike;
            if (since_strike >= 0.0 && since_strike < 0.36) {
                // Reaches zero after about 0.357 s, just before the 0.36 s window ends, hence the
                // clamp below.
                const double fade = 1.0 - 2.8 * since_strike;
                const float f = static_cast<float>((static_cast<double>(r & 0xFFu) / 255.0 * 0.22 + 0.78) *
                                                   (fade > 0.0 ? fade : 0.0));
                if (f > tracker.flash) tracker.flash = f;
            }
            const double since_clap = t - clap;
            // The window spans several calls at a normal tick rate; the stored slot number keeps
            // the clap from being announced again. Calls spaced wider than 0.35 s can step over
            // it.
            if (since_clap >= 0.0 && since_clap < 0.35 && l != tracker.last_thunder_slot) {
                tracker.last_thunder_slot = l;
                out.thunder = true;
                out.thunder_lag = 0.0f;
                out.thunder_bearing = static_cast<float>(
                    (static_cast<double>((r >> 16) & 0xFFu) / 255.0 * 2.0 - 1.0) * 3.14159265358979323846);
                // The intensity gate above makes this 0.856 at the least and 1 in a full storm.
                out.thunder_volume = 0.68f + 0.32f * base.intensity;
            }
        }
    }
    out.wetness = tracker.wetness;
    out.flash = tracker.flash;
    return out;
}

}  // namespace tw
