/*
 * Checks the ocean wave sampler and the weather evaluator in two ways: against values worked out
 * in the test, and against tables of exact float bits. Waves are sampled from place, time, wind
 * and strength alone, while weather also goes through a WeatherTracker that the caller owns and
 * each call updates. The tracker carries wetness, flash and which thunder slot was announced, so a
 * test that shares one tracker depends on the order of its calls. With TW_PRINT_GOLDEN set, the
 * two golden tests print their tables instead of comparing them.
 */
#include "shared/world/ocean_waves.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include "support/same_bits.h"

namespace tw {
namespace {

using ::tw::testing::bits;
// Only the presence of the variable counts: an empty value or "0" switches printing on as well.
bool print_golden() { return std::getenv("TW_PRINT_GOLDEN") != nullptr; }

// Zero height here does not mean a level surface. The waves cross zero at this point, where their
// slope is steepest, so the expected normal still leans.
TEST(OceanWaves, FlatAtTheOriginAtTimeZero) {
    // The third wind has a vertical part of 2, which must not matter: the expected heading below
    // uses x and z only.
    for (const Vec3 wind : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{-3, 2, 5}}) {
        const OceanWaveSample w = sample_ocean_wave(0, 0, 0, wind, 1.0f);
        EXPECT_EQ(w.height, 0.0f);
        EXPECT_EQ(w.jacobian, 1.0f);
        EXPECT_EQ(w.foam, 0.0f);
        EXPECT_EQ(w.displacement.y, 0.0f);
        // Normal (-By, 1, -Ty) normalised.
        const float wl = hypot_f(wind.x, wind.z);
        // Below 0.0001 of horizontal wind the heading falls back to -pi/4, which also avoids
        // dividing by a zero length.
        const float th = wl <= 0.0001f ? -kPi / 4 : atan2_f(wind.z / wl, wind.x / wl);
        // One column per wave: heading offset from the wind in radians, wavelength, and amplitude
        // at strength 1. The three arrays are read with the same index, so they must stay in step.
        const float offs[5] = {0, 0.54f, -0.82f, 0.31f, -1.18f};
        const float lens[5] = {42, 25, 15.5f, 9.2f, 5.4f};
        const float amps[5] = {0.46f, 0.26f, 0.15f, 0.08f, 0.04f};
        float by = 0, ty = 0;
        for (int i = 0; i < 5; ++i) {
            // Wave number from wavelength: 6.2831855 / 42 is about 0.1496, and times the amplitude
            // 0.46 the first wave adds a slope of about 0.069 along its heading.
            const float k = 6.2831855f / lens[i];
            by += k * (1.0f * amps[i]) * cos_f(th + offs[i]);
            ty += k * (1.0f * amps[i]) * sin_f(th + offs[i]);
        }
        // The 1 is the y part of the unnormalised normal, so the length is at least 1 and the
        // divisions below cannot hit zero.
        const float l = std::sqrt(by * by + 1 + ty * ty);
        EXPECT_NEAR(w.normal.x, -by / l, 1e-6f);
        EXPECT_NEAR(w.normal.y, 1 / l, 1e-6f);
        EXPECT_NEAR(w.normal.z, -ty / l, 1e-6f);
    }
}

TEST(OceanWaves, WindHeadingAndScaleClamp) {
    // No wind runs towards -pi/4: same as a wind along (1, 0, -1).
    const OceanWaveSample calm = sample_ocean_wave(3.5f, -7.25f, 2.0f, Vec3{}, 1.0f);
    // This wind has length sqrt(2), not 1, so the match also shows that the heading counts and the
    // wind's speed does not. The comparison has a tolerance because one heading is a constant and
    // the other comes from atan2.
    const OceanWaveSample diag = sample_ocean_wave(3.5f, -7.25f, 2.0f, Vec3{1, 0, -1}, 1.0f);
    EXPECT_NEAR(calm.height, diag.height, 1e-6f);
    // Strength 10 and 100 both scale by 1.55; -10 and -100 by 0.45.
    EXPECT_EQ(bits(sample_ocean_wave(5, 9, 3, {1, 0, 0}, 10).height),
              bits(sample_ocean_wave(5, 9, 3, {1, 0, 0}, 100).height));
    EXPECT_EQ(bits(sample_ocean_wave(5, 9, 3, {1, 0, 0}, -10).height),
              bits(sample_ocean_wave(5, 9, 3, {1, 0, 0}, -100).height));
    const float hi = sample_ocean_wave(5, 9, 3, {1, 0, 0}, 10).height;
    const float lo = sample_ocean_wave(5, 9, 3, {1, 0, 0}, -10).height;
    // The ratio holds because strength scales the amplitudes and leaves the phases alone: at one
    // place and time the height is proportional to the scale, so hi / lo is 1.55 / 0.45, about
    // 3.44.
    EXPECT_NEAR(hi / lo, 1.55f / 0.45f, 1e-3f);
    // A normal is unit with y >= 0, foam in [0, 1], everywhere and in any wind.
    for (int i = 0; i < 400; ++i) {
        // Place and time move together, reaching about x = 547, z = -363 and t = 84 at i = 399, so
        // the samples do not repeat one phase.
        const OceanWaveSample w = sample_ocean_wave(i * 1.37f, i * -0.91f, i * 0.21f, {1, 0, 2}, 3.0f);
        EXPECT_NEAR(length(w.normal), 1.0f, 1e-5f);
        EXPECT_GE(w.normal.y, 0.0f);
        EXPECT_GE(w.foam, 0.0f);
        EXPECT_LE(w.foam, 1.0f);
    }
}

TEST(OceanWaves, Golden) {
    struct In { float x, z, t; Vec3 wind; float strength; };
    const In ins[] = {
        {0, 0, 1, {1, 0, 0}, 1},       {12.5f, -3, 4.25f, {0, 0, 1}, 2},  {-140, 77, 33, {-1, 0, 0.3f}, 0.5f},
        {1000, 2500, 600, {0.2f, 0, -1}, 3}, {7, 7, 7, {}, 0},          {-3.3f, 0.4f, 123.5f, {5, 0, 5}, -1}, {57.4f, 24.6f, 1, {1, 0, 0}, 10},
    };
    // One row per entry of ins, in the same order. Only the last input gives foam, so it is the
    // one row that guards the foam formula with a non-zero value.
    const uint32_t golden[][9] = {
        {0xBF5C2A11u, 0x3D4318B3u, 0x3F7F73B5u, 0xBD378C9Au, 0x3D773F10u, 0x3D4B8814u, 0x00000000u, 0x00000000u, 0x3F98721Cu},
        {0x3E9BA537u, 0xBD941C5Du, 0x3F7F2A0Cu, 0x3D1306C8u, 0x3E3B1F0Au, 0x3E2F1473u, 0x00000000u, 0x00000000u, 0x3F7C827Au},
        {0x3EC9BD83u, 0xBDD4839Cu, 0x3F7DBC91u, 0xBDA95869u, 0x3EF57855u, 0x3DEF73FCu, 0x00000000u, 0x00000000u, 0x3F695C0Fu},
        {0xBF245870u, 0xBD9F0842u, 0x3F7EA963u, 0x3D87D37Du, 0x3D67C07Fu, 0x3D64B715u, 0x00000000u, 0x00000000u, 0x3F860F42u},
        {0xBDB584B4u, 0x3D90BF0Du, 0x3F7E8213u, 0xBDA6B600u, 0xBEE6F469u, 0x3EB1ED1Fu, 0x00000000u, 0x00000000u, 0x3F7BDA65u},
        {0x3E4FB1A5u, 0xBCEA806Cu, 0x3F7F8640u, 0xBD5C4C35u, 0x3E4A26C6u, 0x3ED8A476u, 0x00000000u, 0x00000000u, 0x3F6F033Bu},
        {0x3FA19888u, 0xBDA56728u, 0x3F7ECC47u, 0x3D5A85DFu, 0x3E927F2Eu, 0xBD9533F5u, 0x00000000u, 0x3EE0B4D3u, 0x3F4D6274u},
    };
    for (size_t i = 0; i < std::size(ins); ++i) {
        const In& c = ins[i];
        const OceanWaveSample w = sample_ocean_wave(c.x, c.z, c.t, c.wind, c.strength);
        // The column order of the golden rows: displacement is stored x, z, y, not x, y, z.
        // Changing the order here means printing the table again.
        const uint32_t got[9] = {bits(w.height), bits(w.normal.x), bits(w.normal.y), bits(w.normal.z),
                                 bits(w.displacement.x), bits(w.displacement.z), bits(w.displacement.y),
                                 bits(w.foam), bits(w.jacobian)};
        // Printing comes before the size check below, so a newly added input can be printed before
        // it has a golden row. Nothing is compared in this mode, so a pass with the variable set
        // proves nothing.
        if (print_golden()) {
            std::printf("        {");
            for (int k = 0; k < 9; ++k) std::printf("0x%08Xu%s", got[k], k < 8 ? ", " : "},\n");
            continue;
        }
        // Stops the test before it reads past the table when ins has more entries than golden.
        ASSERT_LT(i, std::size(golden));
        for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], golden[i][k]) << i << " " << k;
    }
}

// Every call passes dt 0, so no time passes for the wetness and the shared tracker does not affect
// the fields checked here.
TEST(Weather, ForcedModesAndCycleTable) {
    WeatherTracker tr;
    const WeatherSample storm = evaluate_weather_state(10, WeatherMode::Storm, 0, tr);
    EXPECT_EQ(storm.phase, 3);
    EXPECT_EQ(storm.intensity, 1.0f);
    EXPECT_EQ(storm.sky_cover, 0.92f);
    EXPECT_EQ(storm.wind_scale, 1.5f);
    const WeatherSample showers = evaluate_weather_state(10, WeatherMode::Showers, 0, tr);
    EXPECT_EQ(showers.phase, 2);
    EXPECT_EQ(showers.intensity, 0.28f);
    const WeatherSample clear = evaluate_weather_state(10, WeatherMode::Clear, 0, tr);
    EXPECT_EQ(clear.phase, 1);
    EXPECT_EQ(clear.wind_scale, 0.85f);
    // An unknown mode value cycles.
    const WeatherSample odd = evaluate_weather_state(100, static_cast<WeatherMode>(9), 0, tr);
    EXPECT_EQ(odd.phase, 3);
    const WeatherSample at100 = evaluate_weather_state(100, WeatherMode::Cycle, 0, tr);
    EXPECT_EQ(at100.phase, 3);
    // At 100 s the storm is 5 s into a 12 s ramp from 0.45 to 1, which gives about 0.679.
    EXPECT_FLOAT_EQ(at100.intensity, 0.45f + 0.55f * 5.0f / 12.0f);
    const WeatherSample at145 = evaluate_weather_state(145, WeatherMode::Cycle, 0, tr);
    EXPECT_EQ(at145.phase, 2);
    EXPECT_FLOAT_EQ(at145.intensity, 0.15f);
    EXPECT_EQ(evaluate_weather_state(150 + 30, WeatherMode::Cycle, 0, tr).phase, 1);  // wraps at 150 s
    // Clamped, not wrapped: wrapping -5 would land on 145 s, in the showers after the storm,
    // instead of at the start of the cycle.
    EXPECT_EQ(evaluate_weather_state(-5, WeatherMode::Cycle, 0, tr).sky_cover, 0.25f);  // t < 0 reads 0
    EXPECT_EQ(evaluate_weather_state(std::nan(""), WeatherMode::Cycle, 0, tr).sky_cover, 0.25f);
    EXPECT_EQ(evaluate_weather_state(60, WeatherMode::Cycle, 0, tr).intensity, 0.15f);
    // Uncapped, the ramp would give 0.45 + 0.55 * 15 / 12 = 1.1375 here.
    EXPECT_EQ(evaluate_weather_state(110, WeatherMode::Cycle, 0, tr).intensity, 1.0f);  // capped
}

TEST(Weather, TrackerRisesAndFallsAtItsRates) {
    WeatherTracker tr;
    WeatherSample s = evaluate_weather_state(0, WeatherMode::Storm, 0.1f, tr);
    EXPECT_FLOAT_EQ(s.wetness, 0.032f);  // target 1, 0.32 per second
    // The sample reports the wetness after this call's step, not the value the tracker held before
    // it.
    EXPECT_EQ(s.wetness, tr.wetness);
    // A clamped step covers 0.32 * 0.25 = 0.08 of the gap left to the target, so wetness goes from
    // 0.032 to about 0.109. Unclamped, a factor of 3.2 would shoot past 1.
    evaluate_weather_state(0, WeatherMode::Storm, 10.0f, tr);  // dt clamped to 0.25
    EXPECT_FLOAT_EQ(tr.wetness, 0.032f + (1 - 0.032f) * 0.08f);
    WeatherTracker wet;
    wet.wetness = 1.0f;
    wet.flash = 1.0f;
    s = evaluate_weather_state(0, WeatherMode::Clear, 0.25f, wet);
    // Drying is slower than wetting: 0.12 per second against 0.32, so a quarter second takes off
    // 0.03.
    EXPECT_FLOAT_EQ(s.wetness, 1.0f - 0.03f);
    EXPECT_FLOAT_EQ(s.flash, 1.0f - 3.1f * 0.25f);
    evaluate_weather_state(0, WeatherMode::Clear, std::nanf(""), wet);  // NaN dt does nothing
    EXPECT_FLOAT_EQ(wet.wetness, 0.97f);
}

TEST(Weather, ThunderOncePerSlotAndNeverInLightRain) {
    // Two minutes at 60 ticks per second for each mode, each with a fresh tracker. Flash must stay
    // exactly 0, since no thunder sets it off.
    for (WeatherMode m : {WeatherMode::Clear, WeatherMode::Showers}) {
        WeatherTracker tr;
        for (int tick = 0; tick < 60 * 120; ++tick) {
            const WeatherSample s = evaluate_weather_state(tick / 60.0, m, 1.0f / 60, tr);
            ASSERT_FALSE(s.thunder);
            ASSERT_EQ(s.flash, 0.0f);
        }
    }
    // A storm: every announcing call is the only one of its slot, and a
    // second call at the same time announces nothing.
    WeatherTracker tr;
    std::vector<uint32_t> slots;
    // 150 s at 60 ticks per second covers 20 slots of 7.5 s, numbered 0 to 19.
    for (int tick = 0; tick < 60 * 150; ++tick) {
        const double t = tick / 60.0;
        const WeatherSample s = evaluate_weather_state(t, WeatherMode::Storm, 1.0f / 60, tr);
        if (!s.thunder) {
            EXPECT_EQ(s.thunder_lag, 1.2f);
            continue;
        }
        EXPECT_EQ(s.thunder_lag, 0.0f);
        EXPECT_GE(s.thunder_bearing, -kPi);
        EXPECT_LE(s.thunder_bearing, kPi);
        EXPECT_EQ(s.thunder_volume, 1.0f);
        const uint32_t slot = static_cast<uint32_t>(t / 7.5);
        // Comparing with the last slot alone is enough: time only rises in this loop, so an
        // earlier slot cannot come back.
        if (!slots.empty()) {
            EXPECT_NE(slots.back(), slot);
        }
        slots.push_back(slot);
        // The tracker remembers that this slot was announced, so asking again at the same time
        // stays silent. With dt 0 the extra call does not advance the storm.
        EXPECT_FALSE(evaluate_weather_state(t, WeatherMode::Storm, 0, tr).thunder);
    }
    EXPECT_GT(slots.size(), 5u);
    // Fewer than 20 means that some slots pass without thunder.
    EXPECT_LT(slots.size(), 20u);
}

TEST(Weather, GoldenCycle) {
    // One whole cycle at 2.5 s steps, then a storm minute at 1/60 s (thunder only).
    WeatherTracker tr;
    std::vector<uint32_t> got;
    // The end is inclusive, so the last sample falls on 150 s and shows the wrap to phase 1. Time
    // moves 2.5 s per row but dt only 0.25, so wetness lags far behind a real run. It also builds
    // on every earlier row: adding or dropping a row changes all the wetness values after it.
    for (int i = 0; i <= 60; ++i) {
        const WeatherSample s = evaluate_weather_state(i * 2.5, WeatherMode::Cycle, 0.25f, tr);
        for (uint32_t v : {static_cast<uint32_t>(s.phase), bits(s.intensity), bits(s.sky_cover), bits(s.wind_scale),
                           bits(s.wetness), bits(s.flash)}) {
            got.push_back(v);
        }
    }
    // A fresh tracker, so that the wetness and thunder slot left by the cycle cannot leak into the
    // storm.
    WeatherTracker storm;
    for (int tick = 0; tick < 3600; ++tick) {
        const WeatherSample s = evaluate_weather_state(200.0 + tick / 60.0, WeatherMode::Storm, 1.0f / 60, storm);
        if (s.thunder) {
            got.push_back(static_cast<uint32_t>(tick));
            got.push_back(bits(s.thunder_bearing));
            got.push_back(bits(s.flash));
        }
    }
    // First 61 rows of six. The phase column reads 1 up to 57.5 s, 2 from 60 s, 3 from 95 s, 2
    // from 135 s and 1 again at 150 s. Then one triple per thunder: tick, bearing, flash. The
    // ticks 0x595, 0x6D3 and 0x894 are 1429, 1747 and 2196, or about 223.8, 229.1 and 236.6 s,
    // which fall in slots 29, 30 and 31.
    const std::vector<uint32_t> golden = {
        0x00000001u, 0x00000000u, 0x3E800000u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E828F5Cu, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E851EB8u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E87AE14u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E8A3D71u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E8CCCCDu, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E8F5C29u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E91EB85u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E947AE1u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E970A3Du, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E99999Au, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E9C28F6u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E9EB852u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EA147AEu, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EA3D70Au, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EA66666u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EA8F5C2u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EAB851Eu, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EAE147Bu, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EB0A3D7u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EB33333u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EB5C28Fu, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EB851ECu, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3EBAE148u, 0x3F6B851Fu, 0x00000000u, 0x00000000u,
        0x00000002u, 0x3E19999Au, 0x3ED70A3Du, 0x3F933333u, 0x3C621965u, 0x00000000u,
        0x00000002u, 0x3E2BE2BFu, 0x3EE3796Au, 0x3F953620u, 0x3CE68376u, 0x00000000u,
        0x00000002u, 0x3E3E2BE3u, 0x3EEFE898u, 0x3F97390Du, 0x3D3004F1u, 0x00000000u,
        0x00000002u, 0x3E507508u, 0x3EFC57C5u, 0x3F993BFAu, 0x3D6EA666u, 0x00000000u,
        0x00000002u, 0x3E62BE2Cu, 0x3F046379u, 0x3F9B3EE7u, 0x3D977FEBu, 0x00000000u,
        0x00000002u, 0x3E750751u, 0x3F0A9B10u, 0x3F9D41D4u, 0x3DB87708u, 0x00000000u,
        0x00000002u, 0x3E83A83Bu, 0x3F10D2A6u, 0x3F9F44C1u, 0x3DDA2858u, 0x00000000u,
        0x00000002u, 0x3E8CCCCDu, 0x3F170A3Du, 0x3FA147AEu, 0x3DFC84F6u, 0x00000000u,
        0x00000002u, 0x3E95F160u, 0x3F1D41D4u, 0x3FA34A9Bu, 0x3E0FBF97u, 0x00000000u,
        0x00000002u, 0x3E9F15F2u, 0x3F23796Au, 0x3FA54D88u, 0x3E218532u, 0x00000000u,
        0x00000002u, 0x3EA83A84u, 0x3F29B102u, 0x3FA75075u, 0x3E338D80u, 0x00000000u,
        0x00000002u, 0x3EB15F16u, 0x3F2FE898u, 0x3FA95362u, 0x3E45D32Au, 0x00000000u,
        0x00000002u, 0x3EBA83A8u, 0x3F36202Eu, 0x3FAB564Fu, 0x3E585148u, 0x00000000u,
        0x00000002u, 0x3EC3A83Au, 0x3F3C57C5u, 0x3FAD593Cu, 0x3E6B0355u, 0x00000000u,
        0x00000003u, 0x3EE66666u, 0x3F6147AEu, 0x3FBD70A4u, 0x3E814D83u, 0x00000000u,
        0x00000003u, 0x3F108888u, 0x3F6147AEu, 0x3FBD70A4u, 0x3E918D7Du, 0x00000000u,
        0x00000003u, 0x3F2DDDDEu, 0x3F6147AEu, 0x3FBD70A4u, 0x3EA5E662u, 0x00000000u,
        0x00000003u, 0x3F4B3333u, 0x3F6147AEu, 0x3FBD70A4u, 0x3EBE0449u, 0x00000000u,
        0x00000003u, 0x3F688888u, 0x3F6147AEu, 0x3FBD70A4u, 0x3ED7C681u, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3EEF792Fu, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F02A344u, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F0CAAAFu, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F15E4B5u, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F1E61C5u, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F2630FDu, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F2D6045u, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F33FC68u, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F3A112Cu, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F3FA966u, 0x00000000u,
        0x00000003u, 0x3F800000u, 0x3F6147AEu, 0x3FBD70A4u, 0x3F44CF0Cu, 0x00000000u,
        0x00000002u, 0x3EE66666u, 0x3F59999Au, 0x3FACCCCDu, 0x3F42E100u, 0x00000000u,
        0x00000002u, 0x3EBFFFFFu, 0x3F422222u, 0x3FA55556u, 0x3F405834u, 0x00000000u,
        0x00000002u, 0x3E999999u, 0x3F2AAAABu, 0x3F9DDDDEu, 0x3F3D394Bu, 0x00000000u,
        0x00000002u, 0x3E666666u, 0x3F133334u, 0x3F966667u, 0x3F3988C7u, 0x00000000u,
        0x00000002u, 0x3E199999u, 0x3EF77778u, 0x3F8EEEEFu, 0x3F354B06u, 0x00000000u,
        0x00000002u, 0x3D99999Bu, 0x3EC88889u, 0x3F877778u, 0x3F308444u, 0x00000000u,
        0x00000001u, 0x00000000u, 0x3E800000u, 0x3F6B851Fu, 0x3F2B389Eu, 0x00000000u,
        0x00000595u, 0xC00D2339u, 0x00000000u, 0x000006D3u, 0xBF7F7788u, 0x00000000u,
        0x00000894u, 0xC0394AD9u, 0x00000000u,
    };
    if (print_golden()) {
        // Six values to a line matches the layout above. The cycle part fills whole lines, so the
        // thunder triples follow two to a line.
        for (size_t i = 0; i < got.size(); ++i) std::printf("0x%08Xu,%s", got[i], i % 6 == 5 ? "\n" : " ");
        std::printf("\n");
        return;
    }
    // Comparing whole vectors also checks their length, so one thunder more or less fails even if
    // the others agree.
    EXPECT_EQ(got, golden);
}

}  // namespace
}  // namespace tw
