// The effect voice recipes (see effect_voices.h). Every recipe is a closed
// form of the voice's time, so a voice sounds the same whenever it starts.
#include "client/audio/effect_voices.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

namespace tw {
namespace {

// The recipes run 40 voices x 48,000 frames a second, several sines and
// decays each: they read the sine and 2^x from tables with linear
// interpolation (errors below 1e-6 of full scale and 1e-7 relative), as
// accurate as single-precision arguments of a few seconds allow.
constexpr int kSineTableSize = 4096;  // one cycle
constexpr int kExp2TableSize = 1024;  // 2^f for f in 0..1
constexpr float kInvTwoPi = 0.15915494f;
constexpr float kLog2e = 1.44269504f;

struct VoiceTables {
    float sine[kSineTableSize + 1];
    float exp2[kExp2TableSize + 1];
    VoiceTables() {
        for (int i = 0; i <= kSineTableSize; ++i)
            sine[i] = sin_f(static_cast<float>(static_cast<double>(i) * (6.283185307179586 / kSineTableSize)));
        for (int i = 0; i <= kExp2TableSize; ++i)
            exp2[i] = exp_f(static_cast<float>(static_cast<double>(i) / kExp2TableSize * 0.6931471805599453));
    }
};
const VoiceTables kVoiceTables;

// floor(x) without a library call: exact, by truncation, below 2^31 in
// magnitude (beyond 2^23 every float is already whole).
[[gnu::always_inline]] inline float floor_fast(float x) {
    if (!(std::fabs(x) < 2147483648.0f)) return std::floor(x);
    const float i = static_cast<float>(static_cast<int32_t>(x));
    return i > x ? i - 1.0f : i;
}

// sin(2pi * c) of a phase in cycles.
[[gnu::always_inline]] inline float sin_cycles(float c) {
    const float x = (c - floor_fast(c)) * kSineTableSize;
    const int i = std::min(static_cast<int>(x), kSineTableSize - 1);
    const float f = x - static_cast<float>(i);
    return kVoiceTables.sine[i] + (kVoiceTables.sine[i + 1] - kVoiceTables.sine[i]) * f;
}
[[gnu::always_inline]] inline float vsin(float radians) { return sin_cycles(radians * kInvTwoPi); }
[[gnu::always_inline]] inline float vcos(float radians) { return sin_cycles(radians * kInvTwoPi + 0.25f); }
// e^x; 0 below 2^-126, and arguments past 2^127 are held there.
[[gnu::always_inline]] inline float vexp(float x) {
    if (!(x == x)) return x;
    const float y = clampf(x * kLog2e, -126.0f, 127.0f);
    if (x * kLog2e < -126.0f) return 0.0f;
    const float whole = floor_fast(y);
    const float t = (y - whole) * kExp2TableSize;
    const int i = std::min(static_cast<int>(t), kExp2TableSize - 1);
    const float frac = kVoiceTables.exp2[i] + (kVoiceTables.exp2[i + 1] - kVoiceTables.exp2[i]) * (t - static_cast<float>(i));
    const uint32_t bits = static_cast<uint32_t>(static_cast<int>(whole) + 127) << 23;
    return frac * std::bit_cast<float>(bits);
}


// The notation of the recipes: S(f) a sine of frequency f at time t, E(k) a
// decay, env the voice's half-sine envelope over its duration.
struct Ctx {
    SfxVoice& v;
    float t, n, p, T;
    [[gnu::always_inline]] float S(float f) const { return sin_cycles(f * t); }
    // A glide: sin(2pi * t * f(t)).
    [[gnu::always_inline]] float G(float f_of_t) const { return sin_cycles(t * f_of_t); }
    [[gnu::always_inline]] float E(float k) const { return vexp(-k * t); }
    [[gnu::always_inline]] float E(float k, float tau) const { return vexp(-k * (t - tau)); }
    [[gnu::always_inline]] float env(float min_duration = 0.0f) const {
        return vsin(kPi * clampf(t / std::max(T, min_duration), 0.0f, 1.0f));
    }
    // The phase accumulator advanced by f/48000 and reduced to its fraction.
    float phi(float f, bool wrap_negative = false) {
        v.phase += static_cast<double>(f) / kAudioRate_hz;
        v.phase -= std::trunc(v.phase);
        if (wrap_negative && v.phase < 0.0) v.phase += 1.0;
        return static_cast<float>(v.phase);
    }
    // sin(2pi * k * phase).
    [[gnu::always_inline]] static float H(float phase, float k) { return sin_cycles(k * phase); }
    // A band-limited sawtooth.
    float saw(float f) const {
        const float tf = t * f;
        const float x = tf - std::floor(tf);
        const float d = clampf(f / kAudioRate_hz, 0.00001f, 0.48f);
        float c = 0.0f;
        if (x < d) {
            const float u = x / d;
            c = 2.0f * u - u * u - 1.0f;
        } else if (x > 1.0f - d) {
            const float u = (x - 1.0f) / d;
            c = u * u + 2.0f * u + 1.0f;
        }
        return 2.0f * x - 1.0f - c;
    }
    // A leaky differentiated noise; updates the noise memories.
    float hn() {
        const float h = n - v.prev_noise + 0.82f * v.noise_lp;
        v.prev_noise = n;
        v.noise_lp = h;
        return h;
    }
    float dn() {
        const float d = n - v.prev_noise;
        v.prev_noise = n;
        return d;
    }
};

float nsaw(float y) { return 2.0f * (y - std::trunc(y)) - 1.0f; }

float footstep(Ctx& c) {
    const float f = c.p * (c.v.lower_pitch ? 0.94f : 1.06f);
    const float h = c.hn();
    const float t = c.t;
    float out = 0.0f;
    switch (c.v.surface) {
    case FootstepSurface::Water:
        out = 0.42f * c.E(22) * h + 0.2f * c.E(36) * c.G((240.0f + 1800.0f * t) * f);
        break;
    case FootstepSurface::Wood:
        out = 0.44f * c.E(32) * c.G((132.0f - 420.0f * t) * f) + 0.22f * c.E(48) * c.S(265.0f * f) +
              0.16f * c.E(72) * h;
        break;
    case FootstepSurface::Earth:
        out = 0.34f * c.E(48) * h + 0.24f * c.E(58) * c.S(76.0f * f);
        if (t > 0.022f) out += 0.2f * c.E(65, 0.022f) * h;
        break;
    default: {
        out = 0.38f * c.E(46) * c.G((108.0f - 340.0f * t) * f) + 0.28f * c.E(78) * h;
        constexpr float tau = 0.026f;
        if (t > tau) out += 0.16f * c.E(95, tau) * h + 0.22f * c.E(62, tau) * sin_cycles((t - tau) * 155.0f * f);
        break;
    }
    }
    if (c.v.heavy == ArmorWeightClass::Heavy) out += 0.085f * c.E(115) * (0.55f * c.S(1920.0f * f) + 0.45f * c.S(2860.0f * f));
    if (c.v.soft) out *= 0.72f;
    return out;
}

float ambient_tell(Ctx& c) {
    const float t = c.t, p = c.p, n = c.n;
    const float env = c.env();
    switch (c.v.tell) {
    case AmbientTellKind::Buzz:
        return env * (0.25f * c.G((1140.0f + 120.0f * vsin(8.0f * t)) * p) + (0.55f + 0.45f * c.S(14)) * 0.34f * n) *
               0.58f;
    case AmbientTellKind::Creak: {
        const float ph = c.phi((112.0f + 14.0f * vsin(4.2f * t)) * p);
        return env * ((0.34f + 0.16f * vsin(17.0f * t)) * c.dn() + 0.28f * Ctx::H(ph, 1)) * 0.52f;
    }
    case AmbientTellKind::Wind: {
        const float ph = c.phi((360.0f + 120.0f * vsin(3.4f * t)) * p);
        return env * (0.34f * n + 0.2f * Ctx::H(ph, 1)) * 0.58f;
    }
    case AmbientTellKind::Crackle:
        return env * (0.18f * c.S(92.0f * p) + n * (std::fabs(n) > 0.86f ? 0.95f : 0.14f)) * 0.65f;
    case AmbientTellKind::Hum:
        return (0.65f + 0.35f * c.S(6.5f)) * env * (0.42f * c.S(112.0f * p) + 0.26f * c.S(168.0f * p) + 0.1f * n) * 0.62f;
    default: {
        const float g = std::max(c.S(13.5f), 0.0f);
        return env * (0.4f * g * c.S(245.0f * p) + 0.16f * g * n) * 0.65f;
    }
    }
}

// Strikes k = 0..count-1 at k * spacing seconds of frequency (base + step*k)*p.
[[gnu::always_inline]] inline float strikes(const Ctx& c, int count, float spacing, float base, float step, float amp, float decay) {
    float sum = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float tau = spacing * static_cast<float>(k);
        if (c.t < tau) break;
        const float f = (base + step * static_cast<float>(k)) * c.p;
        sum += amp * sin_cycles((c.t - tau) * f) * c.E(decay, tau);
    }
    return sum;
}

float nautical(Ctx& c) {
    const float t = c.t, p = c.p, n = c.n;
    switch (c.v.nautical) {
    case NauticalSfxKind::Rigging:
        return 0.55f * c.E(22) * n + 0.35f * c.E(16) * c.G((145.0f - 240.0f * t) * p);
    case NauticalSfxKind::Anchor:
        return strikes(c, 5, 0.068f, 880.0f, 95.0f, 0.32f, 34.0f) + 0.16f * c.E(10) * n;
    case NauticalSfxKind::Groan:
        return c.env() *
               (0.42f * c.G((118.0f + 26.0f * vsin(12.0f * t)) * p) +
                0.22f * std::max(vsin(26.0f * t), 0.0f) * c.S(290.0f * p) + 0.06f * n) *
               0.65f;
    default:
        return 0.45f * c.E(14) * c.G((94.0f - 180.0f * t) * p) + 0.32f * c.E(11) * n;
    }
}

float shanty_note(Ctx& c) {
    const float f = std::max(c.p, 40.0f);
    const float t = c.t, n = c.n;
    const float ph = kTwoPi * f * t;
    const float C = clampf(t / std::max(c.T, 0.01f), 0.0f, 1.0f);
    switch (c.v.instrument) {
    case ShantyInstrument::RibcageXylophone:
        return c.E(15) * std::min(t / 0.004f, 1.0f) *
               (0.62f * vsin(ph) + 0.24f * c.E(24) * vsin(2.756f * ph) + 0.1f * c.E(40) * vsin(5.404f * ph) +
                0.18f * c.E(95) * n) *
               0.85f;
    case ShantyInstrument::SkullWarDrum:
        if (!c.v.drum_note || f < 120.0f) return 0.72f * c.E(11) * vsin(ph * (1.0f + 0.55f * c.E(26))) + 0.24f * c.E(42) * n;
        return c.E(36) * (0.45f * vsin(ph) + 0.3f * vsin(2.65f * ph) + 0.25f * n);
    case ShantyInstrument::HurdyGurdy:
        return vsin(kPi * C) * (0.86f + 0.14f * c.S(12)) *
               (0.34f * vsin(ph) + 0.2f * vsin(2.0f * ph) + 0.1f * vsin(3.0f * ph) + 0.18f * c.saw(73.42f) +
                0.14f * c.saw(110.0f)) *
               0.65f;
    case ShantyInstrument::BoneFlute: {
        const float w = 1.0f + 0.009f * c.S(5.2f);
        return std::min((1.0f - C) / 0.22f, 1.0f) * std::min(t / 0.032f, 1.0f) *
               (0.56f * vsin(w * ph) + 0.15f * vsin(2.0f * w * ph) + 0.045f * n + 0.18f * c.E(24) * n) * 0.78f;
    }
    default:
        return 0.0f;
    }
}

float rattle_emote(Ctx& c) {
    const float t = c.t, p = c.p, n = c.n;
    float g = 0.0f, k = 0.0f;
    switch (c.v.rattle) {
    case RattleEmoteKind::Help: {
        const float f = (420.0f + 240.0f * t) * p;
        const float gate = (t < 0.22f || (t > 0.26f && t < 0.54f)) ? 1.0f : 0.15f;
        g = gate * (0.25f * c.S(1.48f * f) + 0.42f * nsaw(t * f) + 0.22f * n);
        k = 0.72f;
        break;
    }
    case RattleEmoteKind::BoardersPort: {
        const float ph = kTwoPi * 146.83f * p * t;
        const float gate = (t < 0.24f || t > 0.3f) ? 1.0f : 0.1f;
        g = gate * (0.48f * vsin(ph) + 0.32f * vsin(1.5f * ph) + 0.14f * n);
        k = 0.8f;
        break;
    }
    case RattleEmoteKind::BoardersStarboard: {
        const float ph = kTwoPi * 196.0f * p * t;
        g = 0.46f * vsin(ph) + 0.28f * vsin(2.0f * ph) + 0.22f * std::max(c.S(16), 0.0f) * n;
        k = 0.8f;
        break;
    }
    case RattleEmoteKind::HoldTheBridge:
        g = 0.5f * c.E(14) * c.S(620.0f * p) + 0.38f * nsaw(210.0f * p * t) + 0.18f * n;
        k = 0.78f;
        break;
    case RattleEmoteKind::NeedBoneMender: {
        const float ph = kTwoPi * t * (295.0f - 145.0f * t) * p;
        g = (0.65f + 0.35f * c.S(24)) * (0.42f * vsin(ph) + 0.18f * vsin(2.5f * ph) + 0.15f * n);
        k = 0.72f;
        break;
    }
    default: {
        const float cc = std::max(c.S(21), 0.0f);
        g = cc * (0.36f * c.S(880.0f * p) + 0.42f * nsaw(t * (360.0f + 130.0f * vsin(14.0f * t)) * p) + 0.24f * n);
        k = 0.78f;
        break;
    }
    }
    return vsin(kPi * clampf(t / std::max(c.T, 0.05f), 0.0f, 1.0f)) * g * k;
}

// Types 0..7.
template <VoiceType kType>
[[gnu::always_inline]] inline float strike_voices(Ctx& c) {
    const float t = c.t, p = c.p, n = c.n;
    switch (kType) {
    case VoiceType::Whoosh: {
        const float env = c.env();
        return env * (0.25f * c.S((180.0f + 260.0f * env) * p) + 0.55f * n) * 0.45f;
    }
    case VoiceType::Chime:
        return 0.45f * c.E(9) * c.S(1046.0f * p) + 0.35f * c.E(13) * c.S(1682.0f * p) +
               0.28f * c.E(19) * c.S(2635.0f * p) + 0.16f * c.E(28) * c.S(3890.0f * p) + 0.9f * c.E(90) * n;
    case VoiceType::ThudSweep:
        return 0.65f * c.E(22) * c.G((260.0f - 400.0f * t) * p) + 0.35f * c.E(16) * c.S(690.0f * p) +
               0.5f * c.E(70) * n;
    case VoiceType::Tick:
        return 0.45f * c.E(24) * c.S(1420.0f * p) + 0.55f * c.E(32) * n;
    case VoiceType::Impact:
        return 0.7f * c.E(28) * c.G(150.0f - 320.0f * t) + 0.55f * c.E(38) * c.S(485.0f * p) +
               0.35f * c.E(46) * c.S(790.0f * p) + 0.45f * c.E(60) * n;
    case VoiceType::Shatter:
        return strikes(c, 6, 0.055f, 420.0f, 115.0f, 0.38f, 42.0f) + 0.3f * c.E(22) * n;
    case VoiceType::Drone:
        return c.env() * (0.65f + 0.35f * c.S(19)) * (0.28f * n + 0.35f * c.saw((310.0f + 90.0f * vsin(9.0f * t)) * p)) *
               0.65f;
    default: {  // Groan
        const float psi = kTwoPi * t * (245.0f + 22.0f * vsin(14.0f * t)) * p;
        return std::min(t / 0.045f, 1.0f) * c.E(4.2f) *
               (0.38f * (vsin(psi) + 0.55f * vsin(1.5f * psi) + 0.32f * vsin(2.02f * psi)) + 0.22f * c.E(12) * n);
    }
    }
}

// Types 11..16 and 19..26.
template <VoiceType kType>
[[gnu::always_inline]] inline float creature_and_world_voices(Ctx& c) {
    const float t = c.t, p = c.p, n = c.n, T = c.T;
    switch (kType) {
    case VoiceType::Thunder:
        return 0.55f * c.E(14) * n + c.E(1.15f) * (0.65f + 0.35f * vsin(7.8f * t) * vcos(4.1f * t)) *
                                         (0.42f * c.G((46.0f + 12.0f * vsin(3.5f * t)) * p) + 0.28f * c.S(74.0f * p) +
                                          0.62f * n);
    case VoiceType::Roar:
        return c.E(4.5f) * std::min(t / 0.012f, 1.0f) *
               (0.3f * c.G((115.0f + 38.0f * vsin(18.0f * t)) * p) + 0.52f * c.E(7.5f) * n +
                (std::fabs(n) > 0.86f ? 0.72f * n : 0.0f));
    case VoiceType::Crash: {
        const float d = c.dn();
        return c.E(3.8f) * std::min(t / 0.008f, 1.0f) *
               (0.38f * c.E(22) * c.G((180.0f - 240.0f * t) * p) + 0.65f * c.E(10) * n + 0.42f * c.E(4.2f) * d);
    }
    case VoiceType::CrowCaw: {
        const float e1 = t < 0.2f ? vsin(kPi * t / 0.2f) : 0.0f;
        const float e2 = (t >= 0.24f && t < 0.48f) ? vsin(kPi * (t - 0.24f) / 0.24f) : 0.0f;
        const float f = (560.0f - 110.0f * std::fmod(t, 0.24f)) * p;
        return std::max(e1, e2) * (0.55f + 0.45f * c.S(68)) * (0.18f * n + 0.45f * c.S(1.92f * f) + 0.48f * c.saw(f)) *
               0.72f;
    }
    case VoiceType::SeagullCry: {
        const float psi = kTwoPi * t * (1380.0f + 260.0f * vsin(7.5f * t) - 520.0f * t) * p;
        return c.E(2.2f) * c.env() * (0.52f * vsin(psi) + 0.35f * vsin(2.04f * psi) + 0.08f * n);
    }
    case VoiceType::BatSqueak:
        return 0.48f * c.E(2.8f) * std::max(c.S(16), 0.0f) *
                   c.G(std::max((2650.0f - 14000.0f * std::fmod(t, 0.062f)) * p, 900.0f)) +
               0.24f * c.E(3.5f) * (0.5f + 0.5f * c.S(22)) * n;
    case VoiceType::Bark: {
        const float psi = kTwoPi * t * 112.0f * p * (1.0f + 0.32f * c.E(36));
        return c.E(11.5f) * (0.52f * vsin(psi) + 0.45f * vsin(2.01f * psi) + 0.22f * c.E(22) * vsin(3.04f * psi) +
                             0.48f * c.E(28) * n);
    }
    case VoiceType::Snap: {
        const float d = c.dn();
        float click = 0.0f;
        if (t < 0.0042f) {
            const float u = t / 0.0042f;
            click = 1.25f * (1.0f - 2.0f * u) * vexp(-1.35f * u);
        }
        const float v = 0.28f * c.E(14) * n + 0.55f * c.E(75) * c.G((2400.0f - 18000.0f * t) * p) + click +
                        0.88f * c.E(58) * d;
        return clampf(v, -1.35f, 1.35f);
    }
    case VoiceType::Chirp: {
        const float C = clampf(t / std::max(T, 0.08f), 0.0f, 1.0f);
        const float k = vexp(10.5f * (C - 0.44f));
        const float ph = c.phi((940.0f + 1210.0f / (k + 1.0f)) * p);
        return vsin(kPi * C) * (0.18f * n + 0.62f * Ctx::H(ph, 1) + 0.22f * Ctx::H(ph, 2));
    }
    case VoiceType::HornDrone: {
        const float C = clampf(t / std::max(T, 0.2f), 0.0f, 1.0f);
        const float ph = c.phi(0.5f * std::max((46.0f + 6.0f * vsin(1.8f * t) - 8.0f * C) * p, 0.0f), true);
        return vsin(kPi * C) * (0.62f * Ctx::H(ph, 2) + 0.24f * Ctx::H(ph, 3) + 0.14f * Ctx::H(ph, 4) +
                                 (0.1f + 0.06f * vsin(9.0f * t)) * n);
    }
    case VoiceType::Bellow: {
        float a = 0.0f, b = 0.0f;
        if (t < 0.28f) {
            const float ph = c.phi((1.0f + 0.35f * c.E(18)) * 42.0f * p);
            a = 0.82f * c.E(9.5f) * Ctx::H(ph, 1);
        } else if (t >= 0.32f && t < 0.68f) {
            constexpr float tau = 0.32f;
            const float ph = c.phi((1.0f + 0.3f * c.E(22, tau)) * 52.0f * p);
            b = 0.68f * c.E(11, tau) * Ctx::H(ph, 1);
        }
        return a + b + 0.06f * c.E(8) * n;
    }
    case VoiceType::WhaleSong: {
        const float C = clampf(t / std::max(T, 0.4f), 0.0f, 1.0f);
        const float e = vsin(kPi * C);
        const float ph =
            c.phi(0.5f * p * ((0.45f + 0.55f * vcos(1.45f * kPi * C)) * 88.0f + 54.0f + 1.8f * vsin(5.2f * t)));
        return pow_f(std::max(e, 0.0f), 0.85f) *
               (0.025f * e * n + 0.38f * Ctx::H(ph, 1) + 0.56f * Ctx::H(ph, 2) + (0.22f + 0.1f * e) * Ctx::H(ph, 4) +
                0.08f * (1.0f - C) * Ctx::H(ph, 6));
    }
    case VoiceType::RopeHiss: {
        const float d = c.dn();
        return c.env(0.04f) * (0.62f + 0.38f * c.S(54.0f * p)) * (0.24f * n + 0.42f * d);
    }
    case VoiceType::Rumble: {
        const float C = clampf(t / std::max(T, 0.25f), 0.0f, 1.0f);
        c.v.lp = 0.18f * n + 0.82f * c.v.lp;
        const float r = c.v.lp;
        const float ph = c.phi(0.5f * std::max((36.0f + 14.0f * C + 2.2f * vsin(4.5f * t)) * p, 0.0f), true);
        return (1.0f - 0.85f * C * C) * vsin(0.5f * kPi * std::min(4.2f * C, 1.0f)) * (0.72f + 0.28f * c.S(5.8f)) *
               (0.34f * r + 0.66f * Ctx::H(ph, 2) + 0.28f * Ctx::H(ph, 3) + 0.16f * Ctx::H(ph, 4));
    }
    default:
        return 0.0f;
    }
}

}  // namespace

float next_voice_noise(uint32_t& seed) {
    uint32_t x = seed;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    seed = x;
    return (static_cast<float>(x & 0xFFFFu) - 32768.0f) / 32768.0f;
}

namespace {

// The recipe of one type, chosen when the code is compiled.
template <VoiceType kType>
[[gnu::always_inline]] inline float recipe(Ctx& c) {
    if constexpr (kType <= VoiceType::Groan) return strike_voices<kType>(c);
    else if constexpr (kType == VoiceType::Footstep) return footstep(c);
    else if constexpr (kType == VoiceType::AmbientTell) return ambient_tell(c);
    else if constexpr (kType == VoiceType::Nautical) return nautical(c);
    else if constexpr (kType == VoiceType::ShantyNote) return shanty_note(c);
    else if constexpr (kType == VoiceType::RattleEmote) return rattle_emote(c);
    else return creature_and_world_voices<kType>(c);
}

template <VoiceType kType>
float sample_of_type(SfxVoice& v, float t0, float n) {
    Ctx c{v, t0, n, v.pitch, v.duration};
    return recipe<kType>(c);
}

// A run of one voice's frames: the type is looked up once, not per frame.
template <VoiceType kType>
size_t render_of_type(SfxVoice& v, float* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        const float t0 = v.t;
        v.t += kAudioDt_s;
        if (t0 >= v.duration) {
            v.active = false;
            out[i] = 0.0f;
            return i + 1;
        }
        const float n = next_voice_noise(v.seed);
        Ctx c{v, t0, n, v.pitch, v.duration};
        out[i] = recipe<kType>(c) * v.gain;
    }
    return frames;
}

using SampleFn = float (*)(SfxVoice&, float, float);
using RenderFn = size_t (*)(SfxVoice&, float*, size_t);

struct TypeTables {
    SampleFn sample[kVoiceTypeCount];
    RenderFn render[kVoiceTypeCount];
};

template <size_t... kI>
constexpr TypeTables make_type_tables(std::index_sequence<kI...>) {
    return TypeTables{{&sample_of_type<static_cast<VoiceType>(kI)>...},
                      {&render_of_type<static_cast<VoiceType>(kI)>...}};
}
constexpr TypeTables kTypeTables = make_type_tables(std::make_index_sequence<kVoiceTypeCount>{});

}  // namespace

float effect_voice_sample(SfxVoice& v, float t0, float n) {
    const uint8_t type = static_cast<uint8_t>(v.type);
    return type < kVoiceTypeCount ? kTypeTables.sample[type](v, t0, n) : 0.0f;
}

size_t render_effect_voice(SfxVoice& v, float* out, size_t frames) {
    const uint8_t type = static_cast<uint8_t>(v.type);
    if (type < kVoiceTypeCount) return kTypeTables.render[type](v, out, frames);
    // A type outside the table sounds silent but still runs its course.
    for (size_t i = 0; i < frames; ++i) {
        const float t0 = v.t;
        v.t += kAudioDt_s;
        out[i] = 0.0f;
        if (t0 >= v.duration) {
            v.active = false;
            return i + 1;
        }
        next_voice_noise(v.seed);
    }
    return frames;
}

}  // namespace tw
