#pragma once
// The moving sea surface (five directional Gerstner waves scaled by the wind)
// and the region's weather: a 150-second cycle or a forced mode, smoothed in a
// caller-owned tracker, with lightning and thunder hashed per 7.5 s slot.
#include <array>
#include <cstdint>

#include "shared/base/math.h"

namespace tw {

// The wave surface at one plan point.
struct OceanWaveSample {
    float height = 0.0f;    // vertical displacement of the surface, metres
    Vec3 normal{0.0f, 1.0f, 0.0f};  // unit; y never negative
    Vec3 displacement{};    // horizontal Gerstner displacement (x, 0, z)
    float foam = 0.0f;      // whitecap amount 0..1
    float jacobian = 1.0f;  // unnormalised normal y: 1 on a flat sea, smaller where the surface folds
};

// The waves summed at every point.
constexpr int kOceanWaveRows = 5;

// One wave's terms for one time and wind, everything a sample computes
// before it reads the plan point.
struct OceanWaveRowTerms {
    float dx = 0.0f, dz = 0.0f;  // travel direction in the plan
    float k = 0.0f;              // wave number, radians per metre
    float omega_t = 0.0f;        // angular frequency times the time, radians
    float a = 0.0f;              // amplitude after the wind's scale, metres
    float qa_dx = 0.0f, qa_dz = 0.0f;                          // displacement gains
    float qwa_dx_dx = 0.0f, qwa_dx_dz = 0.0f, qwa_dz_dz = 0.0f; // tangent gains on the sine
    float wa_dx = 0.0f, wa_dz = 0.0f;                          // tangent gains on the cosine
    float crest_gain = 0.0f;                                   // the crest sum's weight
};

// The whole surface at one time and wind: built once, sampled at many points
// with the same bits as the single-point call.
struct OceanWaveField {
    std::array<OceanWaveRowTerms, kOceanWaveRows> rows{};
};
OceanWaveField ocean_wave_field(float time, const Vec3& wind, float wind_strength);
OceanWaveSample sample_ocean_wave(const OceanWaveField& field, float x, float z);

// wind: its plan direction is read (zero means heading -pi/4); wind_strength
// scales the amplitudes by clamp(0.62 + 0.38 s, 0.45, 1.55). time in seconds.
OceanWaveSample sample_ocean_wave(float x, float z, float time, const Vec3& wind, float wind_strength);

// Chosen by the region; any other value behaves as Cycle.
enum class WeatherMode : uint8_t {
    Cycle = 0,    // automatic 150-second cycle
    Clear = 1,
    Showers = 2,
    Storm = 3,
};

// Smoothing state, one per region on the server and one in the client.
// A new tracker (all zero) starts dry and dark.
struct WeatherTracker {
    float wetness = 0.0f;            // smoothed precipitation 0..1
    float flash = 0.0f;              // current lightning brightness, >= 0
    uint32_t last_thunder_slot = 0;  // 7.5 s slot whose thunder was last announced
};

struct WeatherSample {
    int32_t phase = 1;             // 1 clear, 2 showers, 3 storm
    float intensity = 0.0f;        // precipitation 0..1
    float sky_cover = 0.0f;        // 0..1
    float wind_scale = 1.0f;       // factor on the wind strength
    float wetness = 0.0f;          // tracker copy after this call
    float flash = 0.0f;            // tracker copy after this call
    bool thunder = false;          // true in the one call that announces a clap
    float thunder_lag = 1.2f;      // 0 in a call that announces thunder
    float thunder_bearing = 0.0f;  // radians in [-pi, pi]; the clap sounds at (sin, cos) * 14 m, 10 m up
    float thunder_volume = 0.0f;
};

// The wetness lines of building fires (the region's fire step): at or above
// the first an unforced part will not catch; at or above the second every
// building fire goes out.
inline constexpr float kBuildingFireRefuseWetness = 0.55f;
inline constexpr float kBuildingFireRainOut = 0.6f;

// time_s: the region's tick count / 60 (negative and non-finite read 0);
// dt seconds since the last call (clamped to [0, 0.25]). Writes only tracker.
WeatherSample evaluate_weather_state(double time_s, WeatherMode mode, float dt, WeatherTracker& tracker);

}  // namespace tw
