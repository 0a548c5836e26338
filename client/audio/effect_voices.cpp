// The effect voice recipes (see effect_voices.h). Every recipe is a closed
// form of the voice's time, so a voice sounds the same whenever it starts.
//
// A run of frames is rendered in four passes: (1) the clock and the noise,
// frame by frame as the record steps them; (2) the noise memory the recipe
// reads (a differentiated or leaky noise, or the rumble's filter), (3) the
// phase accumulator where the recipe has one, both short serial chains; and
// (4) the recipe itself, a pure function of the frame's time, noise, memory
// and phase with no branch on the type, which the compiler turns into vector
// code. A run of one frame goes through the same steps, so runs of any
// length give the same bits.
#include "client/audio/effect_voices.h"

#include "client/audio/voice_math.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstddef>

namespace tw {
namespace {

using voice_math::cos_rad;
using voice_math::exp_fast;
using voice_math::floor_whole;
using voice_math::sin_cycles;
using voice_math::sin_rad;
using voice_math::trunc_whole;

// What a recipe keeps between frames besides the phase.
enum class NoiseMemory : uint8_t {
    None,
    Leaky,         // hn: n - previous n + 0.82 x the last hn
    Differenced,   // dn: n - previous n
    RumbleFilter,  // the voice's filter state stepped toward the noise (type 26)
};

// The voice's fixed values for a run. The variant flags are factors, so that
// the recipes hold no branch on them (a factor of 1 or a term times 0 leaves
// the sum as it was).
struct VoiceFixed {
    float p, T;
    float step_p;     // the footstep's pitch: p x 0.94 for a lower step, else p x 1.06
    float clink;      // 1 for a metal-armoured walker's footstep, else 0
    float soft_gain;  // 0.72 for a soft footstep, else 1
};

// One frame's inputs: time, noise, noise memory, phase (cycles, 0..1).
struct FrameIn {
    float t, n, m, ph;
};

// The notation of the recipes: S(f) a sine of frequency f at time t (also a
// glide, f a function of t), E(k) a decay, env the half-sine envelope.
[[gnu::always_inline]] inline float S(float f, float t) { return sin_cycles(f * t); }
[[gnu::always_inline]] inline float E(float k, float t) { return exp_fast(-k * t); }
[[gnu::always_inline]] inline float E(float k, float t, float tau) { return exp_fast(-k * (t - tau)); }
[[gnu::always_inline]] inline float env_of(float t, float T, float min_duration = 0.0f) {
    return sin_rad(kPi * clampf(t / std::max(T, min_duration), 0.0f, 1.0f));
}
// sin(2pi k phase).
[[gnu::always_inline]] inline float H(float phase, float k) { return sin_cycles(k * phase); }
// A band-limited sawtooth of frequency f at time t.
[[gnu::always_inline]] inline float saw(float f, float t) {
    const float tf = t * f;
    const float x = tf - floor_whole(tf);
    const float d = clampf(f / kAudioRate_hz, 0.00001f, 0.48f);
    const float u0 = x / d;
    const float u1 = (x - 1.0f) / d;
    const float c = x < d ? 2.0f * u0 - u0 * u0 - 1.0f : (x > 1.0f - d ? u1 * u1 + 2.0f * u1 + 1.0f : 0.0f);
    return 2.0f * x - 1.0f - c;
}
[[gnu::always_inline]] inline float nsaw(float y) { return 2.0f * (y - trunc_whole(y)) - 1.0f; }
// fmod(t, m) for t >= 0.
[[gnu::always_inline]] inline float mod_of(float t, float m) { return t - m * floor_whole(t / m); }

// Strikes k = 0..count-1 at k x spacing seconds of frequency (base + step k) p,
// each from its own start.
[[gnu::always_inline]] inline float strikes(float t, float p, int count, float spacing, float base, float step,
                                            float amp, float decay) {
    float sum = 0.0f;
#pragma GCC unroll 8
    for (int k = 0; k < count; ++k) {
        const float tau = spacing * static_cast<float>(k);
        const float f = (base + step * static_cast<float>(k)) * p;
        const float strike = amp * sin_cycles((t - tau) * f) * E(decay, t, tau);
        sum += t >= tau ? strike : 0.0f;
    }
    return sum;
}

// A recipe without memory or phase; the others override what they use.
struct Plain {
    static constexpr NoiseMemory kMemory = NoiseMemory::None;
    static constexpr bool kPhase = false;
    static constexpr bool kWrapNegative = false;  // the reduced phase is kept in 0..1
    static float rate(const VoiceFixed&, float) { return 0.0f; }
};
struct Silent : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed&, const FrameIn&) { return 0.0f; }
};

// ---- Types 0..7: strikes, sweeps and drones ----
struct Whoosh : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float env = env_of(f.t, k.T);
        return env * (0.25f * S((180.0f + 260.0f * env) * k.p, f.t) + 0.55f * f.n) * 0.45f;
    }
};
struct Chime : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p;
        return 0.45f * E(9, t) * S(1046.0f * p, t) + 0.35f * E(13, t) * S(1682.0f * p, t) +
               0.28f * E(19, t) * S(2635.0f * p, t) + 0.16f * E(28, t) * S(3890.0f * p, t) + 0.9f * E(90, t) * f.n;
    }
};
struct ThudSweep : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p;
        return 0.65f * E(22, t) * S((260.0f - 400.0f * t) * p, t) + 0.35f * E(16, t) * S(690.0f * p, t) +
               0.5f * E(70, t) * f.n;
    }
};
struct Tick : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return 0.45f * E(24, f.t) * S(1420.0f * k.p, f.t) + 0.55f * E(32, f.t) * f.n;
    }
};
struct Impact : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p;
        return 0.7f * E(28, t) * S(150.0f - 320.0f * t, t) + 0.55f * E(38, t) * S(485.0f * p, t) +
               0.35f * E(46, t) * S(790.0f * p, t) + 0.45f * E(60, t) * f.n;
    }
};
struct Shatter : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return strikes(f.t, k.p, 6, 0.055f, 420.0f, 115.0f, 0.38f, 42.0f) + 0.3f * E(22, f.t) * f.n;
    }
};
struct Drone : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        return env_of(t, k.T) * (0.65f + 0.35f * S(19, t)) *
               (0.28f * f.n + 0.35f * saw((310.0f + 90.0f * sin_rad(9.0f * t)) * k.p, t)) * 0.65f;
    }
};
struct Groan : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        const float psi = kTwoPi * t * (245.0f + 22.0f * sin_rad(14.0f * t)) * k.p;
        return std::min(t / 0.045f, 1.0f) * E(4.2f, t) *
               (0.38f * (sin_rad(psi) + 0.55f * sin_rad(1.5f * psi) + 0.32f * sin_rad(2.02f * psi)) +
                0.22f * E(12, t) * f.n);
    }
};

// ---- Type 8: footsteps, one recipe per surface ----
struct StepBase : Plain {
    static constexpr NoiseMemory kMemory = NoiseMemory::Leaky;
    [[gnu::always_inline]] static float pitch(const VoiceFixed& k) { return k.step_p; }
    // A metal-armoured walker's clink, and the soft step's 0.72.
    [[gnu::always_inline]] static float finish(const VoiceFixed& k, float t, float fp, float out) {
        const float clink = 0.085f * E(115, t) * (0.55f * S(1920.0f * fp, t) + 0.45f * S(2860.0f * fp, t));
        return (out + k.clink * clink) * k.soft_gain;
    }
};
struct StepWater : StepBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, fp = pitch(k);
        return finish(k, t, fp, 0.42f * E(22, t) * f.m + 0.2f * E(36, t) * S((240.0f + 1800.0f * t) * fp, t));
    }
};
struct StepWood : StepBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, fp = pitch(k);
        return finish(k, t, fp,
                      0.44f * E(32, t) * S((132.0f - 420.0f * t) * fp, t) + 0.22f * E(48, t) * S(265.0f * fp, t) +
                          0.16f * E(72, t) * f.m);
    }
};
struct StepEarth : StepBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, fp = pitch(k);
        const float base = 0.34f * E(48, t) * f.m + 0.24f * E(58, t) * S(76.0f * fp, t);
        const float late = 0.2f * E(65, t, 0.022f) * f.m;
        return finish(k, t, fp, t > 0.022f ? base + late : base);
    }
};
struct StepStone : StepBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, fp = pitch(k);
        constexpr float tau = 0.026f;
        const float base = 0.38f * E(46, t) * S((108.0f - 340.0f * t) * fp, t) + 0.28f * E(78, t) * f.m;
        const float late = 0.16f * E(95, t, tau) * f.m + 0.22f * E(62, t, tau) * sin_cycles((t - tau) * 155.0f * fp);
        return finish(k, t, fp, t > tau ? base + late : base);
    }
};

// ---- Type 9: ambient tells (env without a minimum) ----
struct TellChirrup : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float g = std::max(S(13.5f, f.t), 0.0f);
        return env_of(f.t, k.T) * (0.4f * g * S(245.0f * k.p, f.t) + 0.16f * g * f.n) * 0.65f;
    }
};
struct TellBuzz : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        return env_of(t, k.T) *
               (0.25f * S((1140.0f + 120.0f * sin_rad(8.0f * t)) * k.p, t) + (0.55f + 0.45f * S(14, t)) * 0.34f * f.n) *
               0.58f;
    }
};
struct TellCreak : Plain {
    static constexpr NoiseMemory kMemory = NoiseMemory::Differenced;
    static constexpr bool kPhase = true;
    [[gnu::always_inline]] static float rate(const VoiceFixed& k, float t) { return (112.0f + 14.0f * sin_rad(4.2f * t)) * k.p; }
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return env_of(f.t, k.T) * ((0.34f + 0.16f * sin_rad(17.0f * f.t)) * f.m + 0.28f * H(f.ph, 1)) * 0.52f;
    }
};
struct TellWind : Plain {
    static constexpr bool kPhase = true;
    [[gnu::always_inline]] static float rate(const VoiceFixed& k, float t) { return (360.0f + 120.0f * sin_rad(3.4f * t)) * k.p; }
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return env_of(f.t, k.T) * (0.34f * f.n + 0.2f * H(f.ph, 1)) * 0.58f;
    }
};
struct TellCrackle : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return env_of(f.t, k.T) * (0.18f * S(92.0f * k.p, f.t) + f.n * (std::fabs(f.n) > 0.86f ? 0.95f : 0.14f)) * 0.65f;
    }
};
struct TellHum : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p;
        return (0.65f + 0.35f * S(6.5f, t)) * env_of(t, k.T) *
               (0.42f * S(112.0f * p, t) + 0.26f * S(168.0f * p, t) + 0.1f * f.n) * 0.62f;
    }
};

// ---- Type 10: nautical ----
struct ShipCreak : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        return 0.45f * E(14, t) * S((94.0f - 180.0f * t) * k.p, t) + 0.32f * E(11, t) * f.n;
    }
};
struct ShipRigging : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        return 0.55f * E(22, t) * f.n + 0.35f * E(16, t) * S((145.0f - 240.0f * t) * k.p, t);
    }
};
struct ShipAnchor : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return strikes(f.t, k.p, 5, 0.068f, 880.0f, 95.0f, 0.32f, 34.0f) + 0.16f * E(10, f.t) * f.n;
    }
};
struct ShipGroan : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p;
        return env_of(t, k.T) *
               (0.42f * S((118.0f + 26.0f * sin_rad(12.0f * t)) * p, t) +
                0.22f * std::max(sin_rad(26.0f * t), 0.0f) * S(290.0f * p, t) + 0.06f * f.n) *
               0.65f;
    }
};

// ---- Types 11..16: weather and creatures ----
struct Thunder : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p, n = f.n;
        return 0.55f * E(14, t) * n + E(1.15f, t) * (0.65f + 0.35f * sin_rad(7.8f * t) * cos_rad(4.1f * t)) *
                                          (0.42f * S((46.0f + 12.0f * sin_rad(3.5f * t)) * p, t) +
                                           0.28f * S(74.0f * p, t) + 0.62f * n);
    }
};
struct Roar : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, n = f.n;
        return E(4.5f, t) * std::min(t / 0.012f, 1.0f) *
               (0.3f * S((115.0f + 38.0f * sin_rad(18.0f * t)) * k.p, t) + 0.52f * E(7.5f, t) * n +
                (std::fabs(n) > 0.86f ? 0.72f * n : 0.0f));
    }
};
struct Crash : Plain {
    static constexpr NoiseMemory kMemory = NoiseMemory::Differenced;
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        return E(3.8f, t) * std::min(t / 0.008f, 1.0f) *
               (0.38f * E(22, t) * S((180.0f - 240.0f * t) * k.p, t) + 0.65f * E(10, t) * f.n +
                0.42f * E(4.2f, t) * f.m);
    }
};
struct CrowCaw : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, n = f.n;
        const float s1 = sin_rad(kPi * t / 0.2f);
        const float s2 = sin_rad(kPi * (t - 0.24f) / 0.24f);
        const float e1 = t < 0.2f ? s1 : 0.0f;
        const float e2 = (t >= 0.24f && t < 0.48f) ? s2 : 0.0f;
        const float fr = (560.0f - 110.0f * mod_of(t, 0.24f)) * k.p;
        return std::max(e1, e2) * (0.55f + 0.45f * S(68, t)) * (0.18f * n + 0.45f * S(1.92f * fr, t) + 0.48f * saw(fr, t)) *
               0.72f;
    }
};
struct SeagullCry : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        const float psi = kTwoPi * t * (1380.0f + 260.0f * sin_rad(7.5f * t) - 520.0f * t) * k.p;
        return E(2.2f, t) * env_of(t, k.T) * (0.52f * sin_rad(psi) + 0.35f * sin_rad(2.04f * psi) + 0.08f * f.n);
    }
};
struct BatSqueak : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        return 0.48f * E(2.8f, t) * std::max(S(16, t), 0.0f) *
                   S(std::max((2650.0f - 14000.0f * mod_of(t, 0.062f)) * k.p, 900.0f), t) +
               0.24f * E(3.5f, t) * (0.5f + 0.5f * S(22, t)) * f.n;
    }
};

// ---- Type 17: shanty notes (p is the note's frequency) ----
struct NoteBase : Plain {
    [[gnu::always_inline]] static float hz(const VoiceFixed& k) { return std::max(k.p, 40.0f); }
};
struct NoteXylophone : NoteBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * hz(k) * t;
        return E(15, t) * std::min(t / 0.004f, 1.0f) *
               (0.62f * sin_rad(ph) + 0.24f * E(24, t) * sin_rad(2.756f * ph) + 0.1f * E(40, t) * sin_rad(5.404f * ph) +
                0.18f * E(95, t) * f.n) *
               0.85f;
    }
};
// The war-drum: a pitch-dropping thump, or (a drum note at 120 Hz or above) a skin hit.
struct NoteDrumThump : NoteBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * hz(k) * t;
        return 0.72f * E(11, t) * sin_rad(ph * (1.0f + 0.55f * E(26, t))) + 0.24f * E(42, t) * f.n;
    }
};
struct NoteDrumSkin : NoteBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * hz(k) * t;
        return E(36, t) * (0.45f * sin_rad(ph) + 0.3f * sin_rad(2.65f * ph) + 0.25f * f.n);
    }
};
constexpr float kDrumSkinMin_hz = 120.0f;
struct NoteHurdyGurdy : NoteBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * hz(k) * t;
        const float C = clampf(t / std::max(k.T, 0.01f), 0.0f, 1.0f);
        return sin_rad(kPi * C) * (0.86f + 0.14f * S(12, t)) *
               (0.34f * sin_rad(ph) + 0.2f * sin_rad(2.0f * ph) + 0.1f * sin_rad(3.0f * ph) + 0.18f * saw(73.42f, t) +
                0.14f * saw(110.0f, t)) *
               0.65f;
    }
};
struct NoteFlute : NoteBase {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * hz(k) * t;
        const float C = clampf(t / std::max(k.T, 0.01f), 0.0f, 1.0f);
        const float w = 1.0f + 0.009f * S(5.2f, t);
        return std::min((1.0f - C) / 0.22f, 1.0f) * std::min(t / 0.032f, 1.0f) *
               (0.56f * sin_rad(w * ph) + 0.15f * sin_rad(2.0f * w * ph) + 0.045f * f.n + 0.18f * E(24, t) * f.n) * 0.78f;
    }
};

// ---- Type 18: rattle emotes; the kind's core g times its factor under a half-sine ----
[[gnu::always_inline]] inline float rattle_shape(const VoiceFixed& k, float t, float g, float factor) {
    return sin_rad(kPi * clampf(t / std::max(k.T, 0.05f), 0.0f, 1.0f)) * g * factor;
}
struct RattleHelp : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, fr = (420.0f + 240.0f * t) * k.p;
        const float gate = (t < 0.22f || (t > 0.26f && t < 0.54f)) ? 1.0f : 0.15f;
        return rattle_shape(k, t, gate * (0.25f * S(1.48f * fr, t) + 0.42f * nsaw(t * fr) + 0.22f * f.n), 0.72f);
    }
};
struct RattlePort : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * 146.83f * k.p * t;
        const float gate = (t < 0.24f || t > 0.3f) ? 1.0f : 0.1f;
        return rattle_shape(k, t, gate * (0.48f * sin_rad(ph) + 0.32f * sin_rad(1.5f * ph) + 0.14f * f.n), 0.8f);
    }
};
struct RattleStarboard : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * 196.0f * k.p * t;
        return rattle_shape(k, t, 0.46f * sin_rad(ph) + 0.28f * sin_rad(2.0f * ph) + 0.22f * std::max(S(16, t), 0.0f) * f.n,
                            0.8f);
    }
};
struct RattleBridge : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p;
        return rattle_shape(k, t, 0.5f * E(14, t) * S(620.0f * p, t) + 0.38f * nsaw(210.0f * p * t) + 0.18f * f.n, 0.78f);
    }
};
struct RattleMender : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, ph = kTwoPi * t * (295.0f - 145.0f * t) * k.p;
        return rattle_shape(
            k, t, (0.65f + 0.35f * S(24, t)) * (0.42f * sin_rad(ph) + 0.18f * sin_rad(2.5f * ph) + 0.15f * f.n), 0.72f);
    }
};
struct RattleOther : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t, p = k.p;
        const float c = std::max(S(21, t), 0.0f);
        return rattle_shape(
            k, t, c * (0.36f * S(880.0f * p, t) + 0.42f * nsaw(t * (360.0f + 130.0f * sin_rad(14.0f * t)) * p) + 0.24f * f.n),
            0.78f);
    }
};

// ---- Types 19..26 ----
struct Bark : Plain {
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        const float psi = kTwoPi * t * 112.0f * k.p * (1.0f + 0.32f * E(36, t));
        return E(11.5f, t) * (0.52f * sin_rad(psi) + 0.45f * sin_rad(2.01f * psi) + 0.22f * E(22, t) * sin_rad(3.04f * psi) +
                              0.48f * E(28, t) * f.n);
    }
};
struct Snap : Plain {
    static constexpr NoiseMemory kMemory = NoiseMemory::Differenced;
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float t = f.t;
        const float u = t / 0.0042f;
        const float click = t < 0.0042f ? 1.25f * (1.0f - 2.0f * u) * exp_fast(-1.35f * u) : 0.0f;
        const float v = 0.28f * E(14, t) * f.n + 0.55f * E(75, t) * S((2400.0f - 18000.0f * t) * k.p, t) + click +
                        0.88f * E(58, t) * f.m;
        return clampf(v, -1.35f, 1.35f);
    }
};
struct Chirp : Plain {
    static constexpr bool kPhase = true;
    [[gnu::always_inline]] static float progress(const VoiceFixed& k, float t) { return clampf(t / std::max(k.T, 0.08f), 0.0f, 1.0f); }
    [[gnu::always_inline]] static float rate(const VoiceFixed& k, float t) {
        const float b = exp_fast(10.5f * (progress(k, t) - 0.44f));
        return (940.0f + 1210.0f / (b + 1.0f)) * k.p;
    }
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return sin_rad(kPi * progress(k, f.t)) * (0.18f * f.n + 0.62f * H(f.ph, 1) + 0.22f * H(f.ph, 2));
    }
};
struct HornDrone : Plain {
    static constexpr bool kPhase = true;
    static constexpr bool kWrapNegative = true;
    [[gnu::always_inline]] static float progress(const VoiceFixed& k, float t) { return clampf(t / std::max(k.T, 0.2f), 0.0f, 1.0f); }
    [[gnu::always_inline]] static float rate(const VoiceFixed& k, float t) {
        return 0.5f * std::max((46.0f + 6.0f * sin_rad(1.8f * t) - 8.0f * progress(k, t)) * k.p, 0.0f);
    }
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return sin_rad(kPi * progress(k, f.t)) * (0.62f * H(f.ph, 2) + 0.24f * H(f.ph, 3) + 0.14f * H(f.ph, 4) +
                                                  (0.1f + 0.06f * sin_rad(9.0f * f.t)) * f.n);
    }
};
// Two calls sharing the phase; the phase holds between and after them.
struct Bellow : Plain {
    static constexpr bool kPhase = true;
    static constexpr float kTau = 0.32f;
    [[gnu::always_inline]] static bool first(float t) { return t < 0.28f; }
    [[gnu::always_inline]] static bool second(float t) { return t >= kTau && t < 0.68f; }
    [[gnu::always_inline]] static float rate(const VoiceFixed& k, float t) {
        const float a = (1.0f + 0.35f * E(18, t)) * 42.0f * k.p;
        const float b = (1.0f + 0.3f * E(22, t, kTau)) * 52.0f * k.p;
        return first(t) ? a : (second(t) ? b : 0.0f);
    }
    [[gnu::always_inline]] static float out(const VoiceFixed&, const FrameIn& f) {
        const float t = f.t;
        const float a = 0.82f * E(9.5f, t) * H(f.ph, 1);
        const float b = 0.68f * E(11, t, kTau) * H(f.ph, 1);
        return (first(t) ? a : 0.0f) + (!first(t) && second(t) ? b : 0.0f) + 0.06f * E(8, t) * f.n;
    }
};
struct WhaleSong : Plain {
    static constexpr bool kPhase = true;
    [[gnu::always_inline]] static float progress(const VoiceFixed& k, float t) { return clampf(t / std::max(k.T, 0.4f), 0.0f, 1.0f); }
    [[gnu::always_inline]] static float rate(const VoiceFixed& k, float t) {
        const float C = progress(k, t);
        return 0.5f * k.p * ((0.45f + 0.55f * cos_rad(1.45f * kPi * C)) * 88.0f + 54.0f + 1.8f * sin_rad(5.2f * t));
    }
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        const float C = progress(k, f.t);
        const float e = sin_rad(kPi * C);
        return voice_math::pow_pos(e, 0.85f) *
               (0.025f * e * f.n + 0.38f * H(f.ph, 1) + 0.56f * H(f.ph, 2) + (0.22f + 0.1f * e) * H(f.ph, 4) +
                0.08f * (1.0f - C) * H(f.ph, 6));
    }
};
struct RopeHiss : Plain {
    static constexpr NoiseMemory kMemory = NoiseMemory::Differenced;
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return env_of(f.t, k.T, 0.04f) * (0.62f + 0.38f * S(54.0f * k.p, f.t)) * (0.24f * f.n + 0.42f * f.m);
    }
};
struct Rumble : Plain {
    static constexpr NoiseMemory kMemory = NoiseMemory::RumbleFilter;
    static constexpr bool kPhase = true;
    static constexpr bool kWrapNegative = true;
    [[gnu::always_inline]] static float progress(const VoiceFixed& k, float t) { return clampf(t / std::max(k.T, 0.25f), 0.0f, 1.0f); }
    [[gnu::always_inline]] static float rate(const VoiceFixed& k, float t) {
        return 0.5f * std::max((36.0f + 14.0f * progress(k, t) + 2.2f * sin_rad(4.5f * t)) * k.p, 0.0f);
    }
    // The swell and its wobble, and the harmonics: the parts of a frame that
    // do not read the filtered noise.
    [[gnu::always_inline]] static float swell(const VoiceFixed& k, float t) {
        const float C = progress(k, t);
        return (1.0f - 0.85f * C * C) * sin_rad(0.5f * kPi * std::min(4.2f * C, 1.0f)) * (0.72f + 0.28f * S(5.8f, t));
    }
    [[gnu::always_inline]] static float harmonics(float ph) { return 0.66f * H(ph, 2) + 0.28f * H(ph, 3) + 0.16f * H(ph, 4); }
    [[gnu::always_inline]] static float mix(float swell_value, float rumble_noise, float harmonics_value) {
        return swell_value * (0.34f * rumble_noise + harmonics_value);
    }
    [[gnu::always_inline]] static float out(const VoiceFixed& k, const FrameIn& f) {
        return mix(swell(k, f.t), f.m, harmonics(f.ph));
    }
};

// The recipe of the voice's type and variant, handed to `f` as a value of its type.
template <class F>
decltype(auto) with_recipe(const SfxVoice& v, F&& f) {
    switch (v.type) {
    case VoiceType::Whoosh: return f(Whoosh{});
    case VoiceType::Chime: return f(Chime{});
    case VoiceType::ThudSweep: return f(ThudSweep{});
    case VoiceType::Tick: return f(Tick{});
    case VoiceType::Impact: return f(Impact{});
    case VoiceType::Shatter: return f(Shatter{});
    case VoiceType::Drone: return f(Drone{});
    case VoiceType::Groan: return f(Groan{});
    case VoiceType::Footstep:
        switch (v.surface) {
        case FootstepSurface::Water: return f(StepWater{});
        case FootstepSurface::Wood: return f(StepWood{});
        case FootstepSurface::Earth: return f(StepEarth{});
        default: return f(StepStone{});
        }
    case VoiceType::AmbientTell:
        switch (v.tell) {
        case AmbientTellKind::Buzz: return f(TellBuzz{});
        case AmbientTellKind::Creak: return f(TellCreak{});
        case AmbientTellKind::Wind: return f(TellWind{});
        case AmbientTellKind::Crackle: return f(TellCrackle{});
        case AmbientTellKind::Hum: return f(TellHum{});
        default: return f(TellChirrup{});
        }
    case VoiceType::Nautical:
        switch (v.nautical) {
        case NauticalSfxKind::Rigging: return f(ShipRigging{});
        case NauticalSfxKind::Anchor: return f(ShipAnchor{});
        case NauticalSfxKind::Groan: return f(ShipGroan{});
        default: return f(ShipCreak{});
        }
    case VoiceType::Thunder: return f(Thunder{});
    case VoiceType::Roar: return f(Roar{});
    case VoiceType::Crash: return f(Crash{});
    case VoiceType::CrowCaw: return f(CrowCaw{});
    case VoiceType::SeagullCry: return f(SeagullCry{});
    case VoiceType::BatSqueak: return f(BatSqueak{});
    case VoiceType::ShantyNote:
        switch (v.instrument) {
        case ShantyInstrument::RibcageXylophone: return f(NoteXylophone{});
        case ShantyInstrument::SkullWarDrum:
            if (v.drum_note && std::max(v.pitch, 40.0f) >= kDrumSkinMin_hz) return f(NoteDrumSkin{});
            return f(NoteDrumThump{});
        case ShantyInstrument::HurdyGurdy: return f(NoteHurdyGurdy{});
        case ShantyInstrument::BoneFlute: return f(NoteFlute{});
        default: return f(Silent{});
        }
    case VoiceType::RattleEmote:
        switch (v.rattle) {
        case RattleEmoteKind::Help: return f(RattleHelp{});
        case RattleEmoteKind::BoardersPort: return f(RattlePort{});
        case RattleEmoteKind::BoardersStarboard: return f(RattleStarboard{});
        case RattleEmoteKind::HoldTheBridge: return f(RattleBridge{});
        case RattleEmoteKind::NeedBoneMender: return f(RattleMender{});
        default: return f(RattleOther{});
        }
    case VoiceType::Bark: return f(Bark{});
    case VoiceType::Snap: return f(Snap{});
    case VoiceType::Chirp: return f(Chirp{});
    case VoiceType::HornDrone: return f(HornDrone{});
    case VoiceType::Bellow: return f(Bellow{});
    case VoiceType::WhaleSong: return f(WhaleSong{});
    case VoiceType::RopeHiss: return f(RopeHiss{});
    case VoiceType::Rumble: return f(Rumble{});
    default: return f(Silent{});  // a type outside 0..26 sounds silent but runs its course
    }
}

VoiceFixed fixed_of(const SfxVoice& v) {
    return VoiceFixed{v.pitch, v.duration, v.pitch * (v.lower_pitch ? 0.94f : 1.06f),
                      v.heavy == ArmorWeightClass::Heavy ? 1.0f : 0.0f, v.soft ? 0.72f : 1.0f};
}

// One frame of the recipe's noise memory.
template <NoiseMemory kMemory>
[[gnu::always_inline]] inline float step_memory(SfxVoice& v, float n) {
    if constexpr (kMemory == NoiseMemory::Leaky) {
        const float h = n - v.prev_noise + 0.82f * v.noise_lp;
        v.prev_noise = n;
        v.noise_lp = h;
        return h;
    } else if constexpr (kMemory == NoiseMemory::Differenced) {
        const float d = n - v.prev_noise;
        v.prev_noise = n;
        return d;
    } else if constexpr (kMemory == NoiseMemory::RumbleFilter) {
        v.lp = 0.18f * n + 0.82f * v.lp;  // the output filter state doubles as the rumble noise
        return v.lp;
    } else {
        return 0.0f;
    }
}

// One frame of the phase accumulator: advanced by rate/48000, reduced to its
// fraction (and lifted into 0..1 where the recipe asks).
// trunc(x), by comparisons where |x| < 2 (a phase after one step).
[[gnu::always_inline]] inline double whole_part(double x) {
    if (std::fabs(x) < 2.0) [[likely]] {
        return x >= 1.0 ? 1.0 : (x <= -1.0 ? -1.0 : std::copysign(0.0, x));
    }
    return std::trunc(x);
}
[[gnu::always_inline]] inline double phase_step(float rate_hz) { return static_cast<double>(rate_hz) / kAudioRate_hz; }
[[gnu::always_inline]] inline float advance_phase(double& phase, double step, bool wrap_negative) {
    phase += step;
    phase -= whole_part(phase);
    if (wrap_negative && phase < 0.0) phase += 1.0;
    return static_cast<float>(phase);
}

// The phase over a run: rates[i] in, the phase of each frame out. The steps
// come first (frame by frame independent), then the serial accumulation.
[[gnu::always_inline]] inline void phase_run(SfxVoice& v, float* rates, size_t count, bool wrap_negative) {
    double step[kRunFrames];
    for (size_t i = 0; i < count; ++i) step[i] = phase_step(rates[i]);
    double phase = v.phase;
    for (size_t i = 0; i < count; ++i) rates[i] = advance_phase(phase, step[i], wrap_negative);
    v.phase = phase;
}

// Up to kRunFrames of one voice (see render_effect_voice), in the two builds of
// TW_VOICE_RUN_WIDE (the tests compare long runs with runs of one frame).
// The noise generator's step and the noise value of a state.
[[gnu::always_inline]] inline uint32_t xorshift_step(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
[[gnu::always_inline]] inline float noise_of_state(uint32_t x) {
    return (static_cast<float>(x & 0xFFFFu) - 32768.0f) / 32768.0f;
}

// The clock and the noise of up to `frames` frames, up to the frame at which
// the voice ends (`ended`: that frame came, and is not counted).
[[gnu::always_inline]] inline size_t clock_and_noise(SfxVoice& v, float* t, float* n, size_t frames, bool& ended) {
    size_t count = 0;
    ended = false;
    while (count < frames) {
        const float t0 = v.t;
        v.t += kAudioDt_s;
        if (t0 >= v.duration) {
            ended = true;
            break;
        }
        t[count] = t0;
        n[count] = next_voice_noise(v.seed);
        ++count;
    }
    return count;
}

// A run's clock and noise: taken ahead, or stepped now into t_own and n_own.
struct RunClock {
    const float* t;
    const float* n;
    size_t count;
    bool ended;
};
[[gnu::always_inline]] inline RunClock run_clock(SfxVoice& v, float* t_own, float* n_own, size_t frames,
                                                 const VoiceClockRun* taken) {
    if (taken != nullptr) return RunClock{taken->t, taken->n, std::min(taken->count, frames), taken->ended};
    bool ended = false;
    const size_t count = clock_and_noise(v, t_own, n_own, frames, ended);
    return RunClock{t_own, n_own, count, ended};
}

template <class R>
TW_VOICE_RUN_WIDE size_t render_run(SfxVoice& v, float* out, size_t frames, const VoiceClockRun* taken) {
    float t_own[kRunFrames], n_own[kRunFrames], m[kRunFrames], ph[kRunFrames];
    // 1. The clock and the noise, up to the frame at which the voice ends
    // (or as taken ahead).
    const auto [t, n, count, ended] = run_clock(v, t_own, n_own, frames, taken);
    const VoiceFixed k = fixed_of(v);
    const float gain = v.gain;
    // 2. The noise memory; 3. the phase (its rates first, then the accumulation).
    if constexpr (R::kMemory != NoiseMemory::None) {
        for (size_t i = 0; i < count; ++i) m[i] = step_memory<R::kMemory>(v, n[i]);
    }
    if constexpr (R::kPhase) {
        for (size_t i = 0; i < count; ++i) ph[i] = R::rate(k, t[i]);
        phase_run(v, ph, count, R::kWrapNegative);
    }
    // 4. The recipe, frame by frame independent.
    for (size_t i = 0; i < count; ++i) {
        const FrameIn f{t[i], n[i], R::kMemory != NoiseMemory::None ? m[i] : 0.0f, R::kPhase ? ph[i] : 0.0f};
        out[i] = R::out(k, f) * gain;
    }
    if (!ended) return count;
    v.active = false;
    out[count] = 0.0f;
    return count + 1;
}

// Up to kRunFrames of a rumble through the voice's low-pass (see
// render_rumble_through_lowpass): the swell and the harmonics of each frame
// first, then frame by frame the rumble noise, the sample and the low-pass,
// which share the voice's filter state.
TW_VOICE_RUN_WIDE size_t rumble_run(SfxVoice& v, float a, float* lp, size_t frames, const VoiceClockRun* taken) {
    float t_own[kRunFrames], n_own[kRunFrames], swell[kRunFrames], harmonics[kRunFrames];
    const auto [t, n, count, ended] = run_clock(v, t_own, n_own, frames, taken);
    const VoiceFixed k = fixed_of(v);
    for (size_t i = 0; i < count; ++i) harmonics[i] = Rumble::rate(k, t[i]);
    phase_run(v, harmonics, count, Rumble::kWrapNegative);
    for (size_t i = 0; i < count; ++i) {
        swell[i] = Rumble::swell(k, t[i]);
        harmonics[i] = Rumble::harmonics(harmonics[i]);
    }
    const float keep = 1.0f - a, gain = v.gain;
    float y = v.lp;
    for (size_t i = 0; i < count; ++i) {
        const float r = 0.18f * n[i] + 0.82f * y;  // the recipe's step of the filter state
        const float x = Rumble::mix(swell[i], r, harmonics[i]) * gain;
        y = a * r + keep * x;
        lp[i] = y;
    }
    if (ended) {
        // The ending frame's sample is 0; it still passes the low-pass.
        y = a * y + keep * 0.0f;
        lp[count] = y;
    }
    v.lp = y;
    if (!ended) return count;
    v.active = false;
    return count + 1;
}

// Up to `frames` of a voice in runs of `run(out, count, taken)`: one run from
// a taken clock, else runs until the voice ends.
template <class Run>
size_t in_runs(const SfxVoice& v, float* out, size_t frames, const VoiceClockRun* taken, Run run) {
    if (taken != nullptr) return run(out, std::min(frames, kRunFrames), taken);
    size_t done = 0;
    while (done < frames) {
        const size_t want = std::min(kRunFrames, frames - done);
        const size_t got = run(out + done, want, nullptr);
        done += got;
        if (got < want || !v.active) break;
    }
    return done;
}

}  // namespace

size_t render_rumble_through_lowpass(SfxVoice& v, float a, float* lp, size_t frames, const VoiceClockRun* taken) {
    return in_runs(v, lp, frames, taken,
                   [&](float* out, size_t n, const VoiceClockRun* c) { return rumble_run(v, a, out, n, c); });
}

// Eight lanes of a group's clocks or noise states as one vector.
using ClockLanes = float __attribute__((vector_size(32)));
using NoiseLanes = uint32_t __attribute__((vector_size(32)));
using LaneOrder = int32_t __attribute__((vector_size(32)));
static_assert(kVoiceClockGroup == 8, "a group's lanes fill one eight-wide vector");

// Rows of eight lanes become lanes of eight rows: r[j][k] moves to r[k][j].
template <class V>
[[gnu::always_inline]] inline void transpose_lanes(V (&r)[8]) {
#if defined(__clang__) || !defined(__GNUC__)
    // Element by element where GCC's two-vector shuffle is not at hand.
    V t[8];
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) t[k][j] = r[j][k];
    }
    for (int k = 0; k < 8; ++k) r[k] = t[k];
#else
    const LaneOrder lo32 = {0, 8, 1, 9, 4, 12, 5, 13}, hi32 = {2, 10, 3, 11, 6, 14, 7, 15};
    const LaneOrder lo64 = {0, 1, 8, 9, 4, 5, 12, 13}, hi64 = {2, 3, 10, 11, 6, 7, 14, 15};
    const LaneOrder lo128 = {0, 1, 2, 3, 8, 9, 10, 11}, hi128 = {4, 5, 6, 7, 12, 13, 14, 15};
    V t[8], u[8];
    for (int j = 0; j < 8; j += 2) {
        t[j] = __builtin_shuffle(r[j], r[j + 1], lo32);
        t[j + 1] = __builtin_shuffle(r[j], r[j + 1], hi32);
    }
    for (int j = 0; j < 8; j += 4) {
        u[j] = __builtin_shuffle(t[j], t[j + 2], lo64);
        u[j + 1] = __builtin_shuffle(t[j], t[j + 2], hi64);
        u[j + 2] = __builtin_shuffle(t[j + 1], t[j + 3], lo64);
        u[j + 3] = __builtin_shuffle(t[j + 1], t[j + 3], hi64);
    }
    for (int c = 0; c < 4; ++c) {
        r[c] = __builtin_shuffle(u[c], u[c + 4], lo128);
        r[c + 4] = __builtin_shuffle(u[c], u[c + 4], hi128);
    }
#endif
}

TW_VOICE_RUN_WIDE void take_voice_clocks(SfxVoice* const* voices, VoiceClockRun* runs, int count, size_t frames) {
    constexpr int kLanes = kVoiceClockGroup;
    const int group = std::clamp(count, 0, kLanes);
    const size_t n = std::min(frames, kRunFrames);
    // 1. Every lane's clock and noise for all n frames, the lanes side by side
    // (a lane without a voice steps zeros): each voice's clock and noise is a
    // serial chain of its own, so one loop runs the group's chains together.
    // No lane stops here; where each voice ends is found afterwards.
    alignas(32) float t[kLanes];
    alignas(32) uint32_t seed[kLanes];
    alignas(32) float times[kRunFrames + 1][kLanes];  // each frame's time; row n the time after
    alignas(32) uint32_t states[kRunFrames][kLanes];  // each frame's noise state
    for (int k = 0; k < kLanes; ++k) {
        t[k] = k < group ? voices[k]->t : 0.0f;
        seed[k] = k < group ? voices[k]->seed : 0u;
    }
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < kLanes; ++k) {
            times[i][k] = t[k];
            t[k] += kAudioDt_s;
            seed[k] = xorshift_step(seed[k]);
            states[i][k] = seed[k];
        }
    }
    for (int k = 0; k < kLanes; ++k) times[n][k] = t[k];
    // 2. A voice takes the frames before the first whose time has reached its
    // duration (times never fall, so that frame is found by halving); the
    // ending frame still steps its clock but not its noise.
    size_t taken[kLanes] = {};
    size_t longest = 0;
    for (int k = 0; k < group; ++k) {
        const float duration = voices[k]->duration;
        size_t lo = 0, hi = n;  // the first ending frame lies in lo..hi (hi: none)
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (times[mid][k] >= duration) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        taken[k] = lo;
        longest = std::max(longest, lo);
        VoiceClockRun& run = runs[k];
        run.count = lo;
        run.ended = lo < n;
        voices[k]->t = times[std::min(lo + 1, n)][k];
        if (lo > 0) voices[k]->seed = states[lo - 1][k];
    }
    // 3. Each voice's times and noise, eight frames of all lanes at a time
    // turned into eight frames of each lane (the rows past n made whole with zeros).
    const size_t whole = (longest + kLanes - 1) / kLanes * kLanes;
    for (size_t i = n; i < whole; ++i) {
        for (int k = 0; k < kLanes; ++k) {
            if (i > n) times[i][k] = 0.0f;
            states[i][k] = 0u;
        }
    }
    for (size_t i0 = 0; i0 < longest; i0 += kLanes) {
        ClockLanes t_rows[kLanes];
        NoiseLanes s_rows[kLanes];
        std::memcpy(t_rows, times[i0], sizeof t_rows);
        std::memcpy(s_rows, states[i0], sizeof s_rows);
        transpose_lanes(t_rows);
        transpose_lanes(s_rows);
        for (int k = 0; k < group; ++k) {
            if (i0 >= taken[k]) continue;
            // noise_of_state, lane by lane.
            const NoiseLanes low = s_rows[k] & 0xFFFFu;
            const ClockLanes noise = (__builtin_convertvector(low, ClockLanes) - 32768.0f) / 32768.0f;
            std::memcpy(&runs[k].t[i0], &t_rows[k], sizeof t_rows[k]);
            std::memcpy(&runs[k].n[i0], &noise, sizeof noise);
        }
    }
}

float next_voice_noise(uint32_t& seed) {
    seed = xorshift_step(seed);
    return noise_of_state(seed);
}

size_t render_effect_voice(SfxVoice& v, float* out, size_t frames, const VoiceClockRun* taken) {
    return with_recipe(v, [&](auto recipe) {
        return in_runs(v, out, frames, taken, [&](float* o, size_t n, const VoiceClockRun* c) {
            return render_run<decltype(recipe)>(v, o, n, c);
        });
    });
}

}  // namespace tw
