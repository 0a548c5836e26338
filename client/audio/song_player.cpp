#include "client/audio/song_player.h"

#include "client/audio/voice_math.h"
#include "shared/base/float_math.h"
#include "shared/base/math.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zr::audio {

namespace {

using tw::cos_f;
using tw::kPi;
using tw::kTwoPi;
using tw::exp_f;
using tw::sin_f;

constexpr float kSilentResidue = 0.000001f;
constexpr float kAudibleLevel = 0.005f;
constexpr float kDownbeatGain = 0.88f, kOffbeatGain = 0.76f, kMaxNoteGain = 1.15f;
constexpr float kMinNoteHold_s = 0.05f;
constexpr float kMinRelease_s = 0.015f;
constexpr float kMinAttack_s = 0.003f;
constexpr float kNyquistShare = 0.38f;  // the highest oscillator frequency, as a share of the rate
constexpr float kModalDecayScale[kPatchPartials] = {1.0f, 1.55f, 2.1f, 2.65f};
constexpr float kBreathAirNoise = 0.02f;  // at or above: the plucked engine's breath form
constexpr float kOutputHighPass_hz = 18.0f;

namespace vm = tw::voice_math;

// The per-sample sines, decays and filter shapes use the sound's own fast
// forms (voice_math.h): the player runs 32 voices every output frame.

// tan x for 0 <= x < pi/2.
[[gnu::always_inline]] inline float vm_tan(float x) { return vm::sin_rad(x) / vm::cos_rad(x); }


// Advances a phase by `hz` and keeps its fractional part.
double advance(double& phase, float hz, float dt) {
    phase += static_cast<double>(hz) * dt;
    phase -= std::floor(phase);
    return phase;
}

float sin_turns(double phase) { return vm::sin_cycles(static_cast<float>(phase)); }

uint32_t xorshift(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

float noise_of(uint32_t x) { return (static_cast<float>(x & 0xFFFFu) - 32768.0f) / 32768.0f; }

// A one-pole low-pass; its coefficient is worked out again only when the
// cutoff changes.
[[gnu::always_inline]] inline float one_pole(OnePole& f, float in, float cutoff_hz, float dt) {
    if (cutoff_hz != f.cutoff_hz) {
        f.cutoff_hz = cutoff_hz;
        f.coef = 1.0f - vm::exp_fast(-kTwoPi * cutoff_hz * dt);
    }
    f.state += f.coef * (in - f.state);
    return f.state;
}

float lerp(float a, float b, float t) { return a + t * (b - a); }

// ---- A note's frames in a run ----
//
// Between two grid steps a voice's patch, pitch and gain stay as they are (only
// the song's brightness moves, frame by frame), so a voice renders its frames
// as a run: the clock and the residue first, then for the note's own frames the
// shapes, the noise, each phase and filter as a short serial loop, and the
// engine's sum as one loop with no branch on the engine per frame. Every value
// is the same expression of the same inputs as frame by frame, so a run gives
// the bits of single frames.

// The inputs of a note's frames: time, attack and release shapes, pitch,
// brightness and noise.
struct NoteRun {
    int m = 0;  // frames
    float t0[kSongBlockFrames], A[kSongBlockFrames], Rl[kSongBlockFrames];
    float f[kSongBlockFrames], B[kSongBlockFrames], w[kSongBlockFrames];
    float U = 0.0f;  // the top frequency
};

// K phases of a voice over a run: phase k advanced by step[k][i] at frame i
// (the frequency times dt, as `advance` forms it), its fraction kept and
// written out as a float. The chains are independent, so one loop overlaps
// them. A step of 0 leaves a phase as it is (a phase is always in 0..1).
template <int K>
struct PhaseRun {
    double* phase[K];
    double step[K][kSongBlockFrames];
    float out[K][kSongBlockFrames];
    // Phase k's steps at hz[i] each frame.
    void steps(int k, const float* hz, float dt, int m) {
        for (int i = 0; i < m; ++i) step[k][i] = static_cast<double>(hz[i]) * dt;
    }
    void steps(int k, float hz, float dt, int m) { std::fill(step[k], step[k] + m, static_cast<double>(hz) * dt); }
};

template <int K>
TW_VOICE_RUN_WIDE void advance_phases(PhaseRun<K>& p, int m) {
    double ph[K];
    for (int k = 0; k < K; ++k) ph[k] = *p.phase[k];
    for (int i = 0; i < m; ++i) {
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k) {
            ph[k] += p.step[k][i];
            ph[k] -= std::floor(ph[k]);
            p.out[k][i] = static_cast<float>(ph[k]);
        }
    }
    for (int k = 0; k < K; ++k) *p.phase[k] = ph[k];
}

// A one-pole low-pass over in[i] at the cutoff cutoff_of(i).
template <class Cutoff>
void one_pole_run(OnePole& f, const float* in, Cutoff cutoff_of, float dt, float* out, int m) {
    for (int i = 0; i < m; ++i) out[i] = one_pole(f, in[i], cutoff_of(i), dt);
}

// tanh x, held at +-1 past +-9, without a library call (every build gives the
// same bits) and without a branch, for the vector loops.
[[gnu::always_inline]] inline float tanh_run(float x) {
    const float e = vm::exp_fast(2.0f * x);
    const float r = (e - 1.0f) / (e + 1.0f);
    return x > 9.0f ? 1.0f : (x < -9.0f ? -1.0f : r);
}

// The player's output soft clip 0.92 tanh(0.92 y) over a run.
TW_VOICE_RUN_WIDE void soft_clip_run(const float* y, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = 0.92f * tanh_run(0.92f * y[i]);
}

// band_limited_saw without a branch, for the vector loops.
[[gnu::always_inline]] inline float saw_run(float x, float hz, float rate) {
    const float d = std::clamp(hz / std::max(rate, 8000.0f), 0.00001f, 0.48f);
    const float u0 = x / d;
    const float u1 = (x - 1.0f) / d;
    const float c = x < d ? 2.0f * u0 - u0 * u0 - 1.0f : (x > 1.0f - d ? u1 * u1 + 2.0f * u1 + 1.0f : 0.0f);
    return 2.0f * x - 1.0f - c;
}

// 1. The shapes, pitch and brightness of each frame.
TW_VOICE_RUN_WIDE void note_shapes(const VoicePatchInstance& v, const float* brightness_hz, float rate, NoteRun& r) {
    const VoicePatch& patch = v.patch;
    const float rel = std::max(patch.release_s, kMinRelease_s);
    const float attack_s = std::max(patch.attack_s, kMinAttack_s);
    const float U = kNyquistShare * rate;
    const bool vibrato = patch.vibrato_depth > 0.0f, swept = patch.pitch_sweep != 0.0f;
    const float hold = v.hold, freq = v.freq, depth = patch.vibrato_depth, vibrato_hz = patch.vibrato_hz;
    const float pitch_sweep = patch.pitch_sweep;
    r.U = U;
    const int m = r.m;
    for (int i = 0; i < m; ++i) {
        const float t0 = r.t0[i];
        // Past the attack and before the release both shapes are exactly 1.
        r.A[i] = t0 >= attack_s ? 1.0f : 0.5f - 0.5f * vm::cos_rad(kPi * std::clamp(t0 / attack_s, 0.0f, 1.0f));
        const float K = t0 > hold ? std::clamp(1.0f - (t0 - hold) / rel, 0.0f, 1.0f) : 1.0f;
        r.Rl[i] = K == 1.0f ? 1.0f : 0.5f - 0.5f * vm::cos_rad(kPi * K);
        const float V = vibrato ? 1.0f + depth * vm::sin_rad(kTwoPi * vibrato_hz * t0) : 1.0f;
        // Without a sweep the factor is exactly 1.
        const float sweep = swept ? 1.0f + pitch_sweep * vm::exp_fast(-26.0f * t0) : 1.0f;
        r.f[i] = std::min(V * freq * sweep, U);
        r.B[i] = std::min(std::max(brightness_hz[i], 120.0f), U);
    }
}

// 2. The modal resonator: the partials below the top frequency, the click and
// the filtered noise.
TW_VOICE_RUN_WIDE void modal_partial(const NoteRun& r, float g, float decay, float scale, const float* ph,
                                     const float* on, float* partials) {
    const int m = r.m;
    for (int i = 0; i < m; ++i) {
        const float term = g * vm::sin_cycles(ph[i]) * vm::exp_fast(-decay * r.t0[i] * scale);
        partials[i] += on[i] != 0.0f ? term : 0.0f;
    }
}

TW_VOICE_RUN_WIDE void modal_sum(const NoteRun& r, const VoicePatch& patch, const float* partials, const float* n,
                                 const float* click_phase, float* e) {
    const int m = r.m;
    const float click = patch.transient_click;
    for (int i = 0; i < m; ++i) {
        const float t0 = r.t0[i];
        e[i] = r.Rl[i] * r.A[i] *
               (0.78f * partials[i] + click * vm::exp_fast(-115.0f * t0) * (0.12f * n[i] + 0.16f * vm::sin_cycles(click_phase[i])));
    }
}

void note_modal(VoicePatchInstance& v, const NoteRun& r, float dt, float* e) {
    const VoicePatch& patch = v.patch;
    const int m = r.m;
    // The partials' phases and the click's: a partial at or over the top
    // frequency is left out and its phase holds; a silent partial never moves.
    PhaseRun<kPatchPartials + 1> run;
    float on[kPatchPartials][kSongBlockFrames], hz[kSongBlockFrames];
    for (int k = 0; k < kPatchPartials; ++k) {
        run.phase[k] = &v.partial_phase[k];
        const bool heard = patch.partial_gains[k] > 0.001f;
        for (int i = 0; i < m; ++i) {
            const float pf = patch.partial_ratios[k] * r.f[i];
            on[k][i] = heard && pf < r.U ? 1.0f : 0.0f;
            run.step[k][i] = on[k][i] != 0.0f ? static_cast<double>(pf) * dt : 0.0;
        }
    }
    run.phase[kPatchPartials] = &v.osc_phase[0];
    for (int i = 0; i < m; ++i) hz[i] = std::min(2.35f * r.f[i], r.U);
    run.steps(kPatchPartials, hz, dt, m);
    advance_phases(run, m);
    float partials[kSongBlockFrames];
    std::fill(partials, partials + m, 0.0f);
    for (int k = 0; k < kPatchPartials; ++k) {
        if (patch.partial_gains[k] <= 0.001f) continue;
        modal_partial(r, patch.partial_gains[k], patch.decay_rate, kModalDecayScale[k], run.out[k], on[k], partials);
    }
    float n[kSongBlockFrames];
    one_pole_run(v.noise_lp[0], r.w, [&](int i) { return std::min(std::max(0.45f * r.B[i], 320.0f), r.U); }, dt, n, m);
    modal_sum(r, patch, partials, n, run.out[kPatchPartials], e);
}

// 3. The plucked waveguide's breath form: two partials (and the sub) over a
// band of noise.
TW_VOICE_RUN_WIDE void breath_sum(const NoteRun& r, const VoicePatch& patch, bool sub, const float* ph0,
                                  const float* ph1, const float* ph2, const float* band, float* e) {
    const int m = r.m;
    const float sub_mix = patch.sub_mix, air = patch.air_noise, click = patch.transient_click, decay = patch.decay_rate;
    for (int i = 0; i < m; ++i) {
        const float t0 = r.t0[i];
        float tone = 0.66f * vm::sin_cycles(ph0[i]) + 0.19f * vm::sin_cycles(ph1[i]);
        if (sub) tone += 0.26f * sub_mix * vm::sin_cycles(ph2[i]);
        e[i] = r.Rl[i] * r.A[i] *
               (tone + (std::min(0.08f * air, 0.025f) +
                        vm::exp_fast(-32.0f * t0) * (0.14f * click + 0.08f)) * band[i]) *
               vm::exp_fast(-0.1f * decay * t0);
    }
}

void note_breath(VoicePatchInstance& v, const NoteRun& r, float dt, float* e) {
    const VoicePatch& patch = v.patch;
    const int m = r.m;
    const bool sub = patch.sub_mix > 0.005f;
    PhaseRun<3> run;
    run.phase[0] = &v.osc_phase[0];
    run.phase[1] = &v.osc_phase[1];
    run.phase[2] = &v.osc_phase[2];
    float hz[kSongBlockFrames], low1[kSongBlockFrames], low2[kSongBlockFrames];
    for (int i = 0; i < m; ++i) hz[i] = std::min(2.0f * r.f[i], r.U);
    run.steps(0, r.f, dt, m);
    run.steps(1, hz, dt, m);
    run.steps(2, sub ? 0.5f * v.freq : 0.0f, dt, m);
    advance_phases(run, m);
    auto fc = [&](int i) { return std::min(std::clamp(0.75f * r.B[i], 600.0f, 2200.0f), r.U); };
    one_pole_run(v.noise_lp[0], r.w, fc, dt, low1, m);
    one_pole_run(v.noise_lp[1], low1, fc, dt, low2, m);
    for (int i = 0; i < m; ++i) low2[i] = low1[i] - low2[i];  // the band
    breath_sum(r, patch, sub, run.out[0], run.out[1], run.out[2], low2, e);
}

// 4. The plucked string: its buffer, filled from the noise at the note's first
// frame, fed back through a two-point average.
void note_string(VoicePatchInstance& v, const NoteRun& r, float* e) {
    const int m = r.m;
    for (int i = 0; i < m; ++i) {
        const float y = v.buffer[v.buffer_pos];
        const float k = std::clamp(0.491f + 0.008f * std::min(r.B[i] / 5200.0f, 1.0f), 0.475f, 0.4992f);
        v.buffer[v.buffer_pos] = k * (y + v.buffer_prev);
        v.buffer_prev = y;
        v.buffer_pos = (v.buffer_pos + 1) % v.buffer_len;
        e[i] = r.Rl[i] * r.A[i] * y * 1.15f;
    }
}

void fill_string(VoicePatchInstance& v, float B, float rate) {
    v.buffer_len = std::clamp(static_cast<int32_t>(std::lround(rate / std::max(v.freq, 55.0f))), kPluckBufferMin,
                              kPluckBufferMax);
    const float z = std::clamp(B / 7500.0f, 0.12f, 0.55f);
    float s = 0.0f, sum = 0.0f;
    for (int32_t j = 0; j < v.buffer_len; ++j) {
        s += z * (noise_of(xorshift(v.seed)) - s);
        v.buffer[j] = 0.55f * sin_f(kPi * static_cast<float>(j) / static_cast<float>(v.buffer_len)) + 0.45f * s;
        sum += v.buffer[j];
    }
    const float mean = sum / static_cast<float>(v.buffer_len);
    for (int32_t j = 0; j < v.buffer_len; ++j) v.buffer[j] -= mean;
    v.buffer_ready = true;
}

// 5. The dual oscillator through a resonant state-variable filter: the two
// saws (and the sub), the filter's coefficients, the filter's serial steps,
// then the saturated output.
struct SvfCoefficients {
    float a1[kSongBlockFrames], a2[kSongBlockFrames], a3[kSongBlockFrames];
};

TW_VOICE_RUN_WIDE void dual_source(const NoteRun& r, const VoicePatchInstance& v, bool sub, float dt, float rate,
                                   const float* ph0, const float* ph1, const float* ph2, const float* f1,
                                   const float* f2, float* o, SvfCoefficients& c) {
    const VoicePatch& patch = v.patch;
    const float kq = 1.0f / std::clamp(patch.resonance_q, 0.55f, 4.5f);
    const float sub_mix = patch.sub_mix, decay = patch.decay_rate, U = r.U;
    const int m = r.m;
    for (int i = 0; i < m; ++i) o[i] = 0.46f * (saw_run(ph0[i], f1[i], rate) + saw_run(ph1[i], f2[i], rate));
    if (sub) {
        for (int i = 0; i < m; ++i) o[i] = o[i] * (1.0f - 0.36f * sub_mix) + 0.52f * sub_mix * vm::sin_cycles(ph2[i]);
    }
    for (int i = 0; i < m; ++i) {
        const float cut = r.B[i] * (0.38f + 0.85f * vm::exp_fast(-0.35f * decay * r.t0[i]));
        const float g = vm_tan(kPi * (cut < 95.0f ? 95.0f : std::min(cut, U)) * dt);
        const float a1 = 1.0f / (1.0f + g * (g + kq)), a2 = g * a1, a3 = g * a2;
        c.a1[i] = a1;
        c.a2[i] = a2;
        c.a3[i] = a3;
    }
}

TW_VOICE_RUN_WIDE void dual_sum(const NoteRun& r, const VoicePatch& patch, const float* low, float* e) {
    const int m = r.m;
    const float decay = patch.decay_rate;
    for (int i = 0; i < m; ++i) {
        e[i] = r.Rl[i] * r.A[i] * 0.82f * tanh_run(1.15f * low[i]) * vm::exp_fast(-0.18f * decay * r.t0[i]);
    }
}

void note_dual(VoicePatchInstance& v, const NoteRun& r, float dt, float rate, float* e) {
    const int m = r.m;
    const bool sub = v.patch.sub_mix > 0.005f;
    const float C = v.detune_ratio;
    float f1[kSongBlockFrames], f2[kSongBlockFrames], fs[kSongBlockFrames], o[kSongBlockFrames];
    for (int i = 0; i < m; ++i) {
        f1[i] = std::min(r.f[i] / C, r.U);
        f2[i] = std::min(r.f[i] * C, r.U);
        fs[i] = sub ? 0.5f * r.f[i] : 0.0f;
    }
    PhaseRun<3> run;
    run.phase[0] = &v.osc_phase[0];
    run.phase[1] = &v.osc_phase[1];
    run.phase[2] = &v.osc_phase[2];
    run.steps(0, f1, dt, m);
    run.steps(1, f2, dt, m);
    run.steps(2, fs, dt, m);
    advance_phases(run, m);
    SvfCoefficients c;
    dual_source(r, v, sub, dt, rate, run.out[0], run.out[1], run.out[2], f1, f2, o, c);
    float s0 = v.svf[0], s1 = v.svf[1];
    for (int i = 0; i < m; ++i) {
        const float high = o[i] - s1;
        const float band = c.a1[i] * s0 + c.a2[i] * high;
        const float low = s1 + c.a2[i] * s0 + c.a3[i] * high;
        s0 = 2.0f * band - s0;
        s1 = 2.0f * low - s1;
        o[i] = low;
    }
    v.svf[0] = s0;
    v.svf[1] = s1;
    dual_sum(r, v.patch, o, e);
}

// 6. Noise percussion: a body tone and filtered noise, each with its decay.
TW_VOICE_RUN_WIDE void percussion_sum(const NoteRun& r, const VoicePatch& patch, const float* ph, const float* n,
                                      float* e) {
    const int m = r.m;
    const float decay = patch.decay_rate, click = patch.transient_click, air = patch.air_noise;
    for (int i = 0; i < m; ++i) {
        const float t0 = r.t0[i];
        const float body = vm::sin_cycles(ph[i]);
        e[i] = r.Rl[i] * r.A[i] *
               (0.72f * body * vm::exp_fast(-decay * t0) +
                vm::exp_fast(-1.6f * decay * t0) * n[i] *
                    std::min(0.55f * click + 0.35f * air, 0.45f));
    }
}

void note_percussion(VoicePatchInstance& v, const NoteRun& r, float dt, float* e) {
    PhaseRun<1> run;
    run.phase[0] = &v.osc_phase[0];
    run.steps(0, r.f, dt, r.m);
    advance_phases(run, r.m);
    const float* ph = run.out[0];
    float n[kSongBlockFrames];
    one_pole_run(v.noise_lp[0], r.w, [&](int i) { return r.B[i] < 180.0f ? 180.0f : std::min(r.B[i], r.U); }, dt, n, r.m);
    percussion_sum(r, v.patch, ph, n, e);
}

}  // namespace

float song_note_hz(int32_t midi) {
    const float f = midi < 12 ? 440.0f * tw::pow_f(2.0f, -4.75f)
                              : 440.0f * tw::pow_f(2.0f, static_cast<float>(std::min(midi, 120) - 69) / 12.0f);
    return std::clamp(f, kNoteFreqMin_hz, kNoteFreqMax_hz);
}

int VoicePatchInstance::render(float dt, float rate, const float* brightness_hz, float* out, int frames) {
    const int n = std::clamp(frames, 0, kSongBlockFrames);
    // 1. The residue of a stolen note fades first; the note's own frames run
    // until its release is over. The voice sounds while it plays or its
    // residue lasts.
    const float fade = vm::exp_fast(-dt / kVoiceDeclickTau_s);
    const float end = hold + std::max(patch.release_s, kMinRelease_s);
    NoteRun r;
    int p = 0;
    // The clock and residue as locals: `out` could otherwise be taken for them.
    float clock = t, residue_left = declick;
    bool playing = active;
    for (; p < n; ++p) {
        const bool residue = std::fabs(residue_left) > kSilentResidue;
        if (!playing && !residue) break;
        out[p] = 0.0f;
        if (residue) {
            out[p] = residue_left;
            residue_left *= fade;
        } else {
            residue_left = 0.0f;
        }
        if (playing) {
            const float t0 = clock;
            clock += dt;
            if (t0 >= end) {
                playing = false;
            } else {
                r.t0[r.m++] = t0;
            }
        }
    }
    t = clock;
    declick = residue_left;
    active = playing;
    if (r.m > 0) {
        // 2. Shapes, noise (the string fills its buffer after the first
        // frame's noise), then the engine.
        note_shapes(*this, brightness_hz, rate, r);
        r.w[0] = noise_of(xorshift(seed));
        const auto engine = static_cast<PatchEngine>(patch.engine);
        const bool breath = patch.air_noise >= kBreathAirNoise;
        if (engine == PatchEngine::PluckedWaveguide && !breath && !buffer_ready) fill_string(*this, r.B[0], rate);
        for (int i = 1; i < r.m; ++i) r.w[i] = noise_of(xorshift(seed));
        float e[kSongBlockFrames];
        switch (engine) {
            case PatchEngine::ModalResonator: note_modal(*this, r, dt, e); break;
            case PatchEngine::PluckedWaveguide:
                if (breath) {
                    note_breath(*this, r, dt, e);
                } else {
                    note_string(*this, r, e);
                }
                break;
            case PatchEngine::DualOscFilter: note_dual(*this, r, dt, rate, e); break;
            case PatchEngine::NoisePercussion: note_percussion(*this, r, dt, e); break;
            default: std::fill(e, e + r.m, 0.0f); break;  // an engine this build does not know is silent
        }
        for (int i = 0; i < r.m; ++i) out[i] += e[i] * gain;
    }
    if (p > 0) {
        last_out = out[p - 1];
        patch.brightness_hz = brightness_hz[p - 1];
    }
    return p;
}

float VoicePatchInstance::sample(float dt, float rate) {
    float out = 0.0f;
    const float brightness = patch.brightness_hz;
    if (render(dt, rate, &brightness, &out, 1) == 0) {
        declick = 0.0f;
        last_out = 0.0f;
    }
    return out;
}

void SongPlayer::load_spec(SongSpec&& s) {
    spec = std::move(s);
    loaded = !spec.states.empty() && spec.category != kVoicePatchCategory;
    auto index_of = [&](const std::string& name) -> int32_t {
        for (size_t i = 0; i < spec.states.size(); ++i) {
            if (spec.states[i].name == name) return static_cast<int32_t>(i);
        }
        return -1;
    };
    state_index = std::max(index_of(spec.default_state), 0);
    if (!spec.intensity_target_state.empty()) {
        target_index = std::max(index_of(spec.intensity_target_state), 0);
    } else {
        target_index = static_cast<int32_t>(spec.states.size()) - 1;
    }
    last_step = -1;
    if (!spec.states.empty()) {
        const SongStateMix& cur = spec.states[static_cast<size_t>(state_index)];
        step_clock = 0.0;
        tempo_s = std::clamp(cur.bpm, kSongTempoMin, kSongTempoMax);
        brightness_s = cur.brightness_scale;
        reverb_wet_s = cur.reverb_wet;
    }
}

void SongPlayer::set_state(std::string_view name) {
    if (!loaded) return;
    const int32_t n = static_cast<int32_t>(spec.states.size());
    for (int32_t i = 0; i < n; ++i) {
        if (spec.states[static_cast<size_t>(i)].name == name) {
            state_index = i;
            return;
        }
    }
    if (name == kBossStateName && n > 0) {
        state_index = n - 1;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (spec.states[static_cast<size_t>(i)].name == spec.default_state) {
            state_index = i;
            return;
        }
    }
    state_index = 0;
}

VoicePatchInstance& SongPlayer::alloc_voice() {
    for (VoicePatchInstance& v : voices) {
        if (!v.active) return v;
    }
    int best = 0;
    for (int i = 1; i < kSongVoices; ++i) {
        if (std::fabs(voices[i].last_out) < std::fabs(voices[best].last_out)) best = i;
    }
    return voices[best];
}

void SongPlayer::silence_voices() {
    for (VoicePatchInstance& v : voices) {
        v.active = false;
        v.declick = 0.0f;
    }
}

void SongPlayer::trigger_step(int32_t step, float step_seconds, const SongStateMix& current,
                              const SongStateMix* target, float blend) {
    const int32_t u = std::max(spec.steps_per_bar, 4);
    const int32_t bars = std::max(spec.bar_count, 1);
    const int32_t b = (step / u) % bars;
    const int32_t p = step % u;
    const bool any_solo = std::any_of(spec.stems.begin(), spec.stems.end(), [](const SongStemSpec& s) { return s.solo; });
    for (size_t i = 0; i < spec.stems.size() && i < static_cast<size_t>(kStemLevelSlots); ++i) {
        const SongStemSpec& stem = spec.stems[i];
        if (stem.mute || (any_solo && !stem.solo)) continue;
        float level = current.stem_levels[i];
        if (target != nullptr) level = lerp(level, target->stem_levels[i], blend);
        if (level <= kAudibleLevel || stem.gain <= kAudibleLevel || stem.bars.empty()) continue;
        const std::vector<SongNoteTuple>& bar = stem.bars[static_cast<size_t>(b) % stem.bars.size()];
        for (const SongNoteTuple& note : bar) {
            if (note.step != p) continue;
            // 1 to 3. A voice, the seed generator, the pitch; a stolen note's
            // last sample carries on as residue.
            VoicePatchInstance& v = alloc_voice();
            rng = rng * 1664525u + 1013904223u;
            const float hz = song_note_hz(12 * stem.octave_offset + note.midi);
            if (v.active) v.declick += v.last_out;
            // 4 to 6. The stem's patch and placement, the note's hold and gain, a fresh start.
            v.patch = stem.patch;
            v.base_brightness = stem.patch.brightness_hz;
            v.pan = stem.pan;
            const float theta = (0.85f * v.pan + 1.0f) * kPi / 4.0f;
            v.pan_gain[0] = cos_f(theta);
            v.pan_gain[1] = sin_f(theta);
            v.detune_ratio = tw::pow_f(2.0f, v.patch.detune_cents / 1200.0f);
            v.send = stem.reverb_send;
            v.active = true;
            v.freq = hz;
            v.hold = std::max(static_cast<float>(note.length) * step_seconds * 0.92f, kMinNoteHold_s);
            v.gain = std::min(level * stem.gain * ((p & 3) == 0 ? kDownbeatGain : kOffbeatGain), kMaxNoteGain);
            v.t = 0.0f;
            std::fill(std::begin(v.osc_phase), std::end(v.osc_phase), 0.0);
            std::fill(std::begin(v.partial_phase), std::end(v.partial_phase), 0.0);
            v.noise_lp[0] = v.noise_lp[1] = OnePole{};
            v.svf[0] = v.svf[1] = 0.0f;
            v.seed = rng != 0 ? rng : 0x12345678u;
            v.buffer_ready = false;
            v.buffer_pos = 0;
            v.buffer_prev = 0.0f;
        }
    }
}

void SongPlayer::sample_stereo(float dt, float rate, float& left, float& right) {
    const float blend = intensity[0], presence = intensity[1];
    render(dt, rate, &blend, &presence, &left, &right, 1);
}

void SongPlayer::render(float dt, float rate, const float* blend, const float* presence, float* left, float* right,
                        int frames) {
    for (int done = 0; done < frames; done += kSongBlockFrames) {
        const int n = std::min(frames - done, kSongBlockFrames);
        render_block(dt, rate, blend + done, presence + done, left + done, right + done, n);
    }
}

void SongPlayer::render_voices(float dt, float rate, const float* brightness, int from, int to, SongBlock& b) {
    const int n = to - from;
    if (n <= 0) return;
    float bright[kSongBlockFrames], y[kSongBlockFrames];
    for (VoicePatchInstance& v : voices) {
        if (!v.active && std::fabs(v.declick) <= kSilentResidue) continue;
        for (int i = 0; i < n; ++i) bright[i] = std::clamp(v.base_brightness * brightness[from + i], 120.0f, 14000.0f);
        const int p = v.render(dt, rate, bright, y, n);
        // Panned by equal power, added in voice order.
        for (int i = 0; i < p; ++i) {
            b.dry[0][from + i] += y[i] * v.pan_gain[0];
            b.dry[1][from + i] += y[i] * v.pan_gain[1];
            b.send[from + i] += y[i] * v.send;
        }
    }
}

void SongPlayer::render_block(float dt, float rate, const float* blend, const float* presence, float* left,
                              float* right, int n) {
    for (int i = 0; i < n; ++i) left[i] = right[i] = 0.0f;
    if (!loaded || spec.states.empty() || n <= 0) return;
    SongBlock b;
    float brightness[kSongBlockFrames], presence_at[kSongBlockFrames], wet_at[kSongBlockFrames];
    const int32_t count = static_cast<int32_t>(spec.states.size());
    const int32_t cur_index = std::clamp(state_index, 0, count - 1);
    const SongStateMix& cur = spec.states[static_cast<size_t>(cur_index)];
    const bool blended = target_index >= 0 && target_index < count && target_index != cur_index;
    const SongStateMix* tgt = blended ? &spec.states[static_cast<size_t>(target_index)] : nullptr;
    const int32_t u = std::max(spec.steps_per_bar, 4);
    const double quarter = static_cast<double>(u) / 4.0;
    const double cycle = static_cast<double>(std::max(spec.bar_count * u, 1));
    int from = 0;  // the first frame whose voices are still to render
    for (int i = 0; i < n; ++i) {
        // 1. The current state, moved toward the target state by the blend.
        const float c = tgt != nullptr ? blend[i] : 0.0f;
        const float bpm = tgt != nullptr ? lerp(cur.bpm, tgt->bpm, c) : cur.bpm;
        const float bright = tgt != nullptr ? lerp(cur.brightness_scale, tgt->brightness_scale, c) : cur.brightness_scale;
        const float wet = tgt != nullptr ? lerp(cur.reverb_wet, tgt->reverb_wet, c) : cur.reverb_wet;
        // 2. Smoothing.
        reverb_wet_s += std::min(3.5f * dt, 1.0f) * (wet - reverb_wet_s);
        presence_s += std::min(4.5f * dt, 1.0f) * (presence[i] - presence_s);
        brightness_s += std::min(4.0f * dt, 1.0f) * (bright - brightness_s);
        tempo_s += std::min(tempo_rate * dt, 1.0f) * (std::clamp(bpm, kSongTempoMin, kSongTempoMax) - tempo_s);
        brightness[i] = brightness_s;
        presence_at[i] = presence_s;
        wet_at[i] = reverb_wet_s;
        // 3. The grid, four beats a bar: the voices render up to this frame
        // before a new step starts its notes.
        step_clock += quarter * (tempo_s / 60.0) * dt;
        // fmod leaves a clock within 0..cycle as it is.
        if (!(step_clock >= 0.0 && step_clock < cycle)) step_clock = std::fmod(step_clock, cycle);
        const int32_t s = static_cast<int32_t>(std::floor(step_clock));
        if (s != last_step) {
            render_voices(dt, rate, brightness, from, i, b);
            from = i;
            last_step = s;
            trigger_step(s, static_cast<float>(60.0 / std::max(tempo_s, 40.0f) / quarter), cur, tgt, c);
        }
        // 4. The drone.
        b.dry[0][i] = b.dry[1][i] = b.send[i] = 0.0f;
        if (spec.drone_enabled) {
            const float g = tgt != nullptr ? lerp(cur.drone_gain_scale, tgt->drone_gain_scale, c) : cur.drone_gain_scale;
            if (g > kAudibleLevel) {
                const float root = sin_turns(advance(drone_phase[0], spec.drone_root_hz, dt));
                const float fifth = sin_turns(advance(drone_phase[1], 1.5f * spec.drone_root_hz, dt));
                const float trem = sin_turns(advance(drone_phase[2], std::max(spec.drone_lfo_hz, 0.03f), dt));
                const float a = vm::exp_fast(-kTwoPi * std::clamp(spec.drone_cutoff_hz, 90.0f, 2400.0f) * dt);
                drone_lp += (1.0f - a) * (0.42f * root + fifth * spec.drone_fifth_mix * 0.34f * (0.65f + 0.35f * (0.5f + 0.5f * trem)) - drone_lp);
                const float d = g * spec.drone_gain * drone_lp * 0.28f;
                b.dry[0][i] += d;
                b.dry[1][i] += d;
                b.send[i] += 0.22f * d;
            }
        }
    }
    // 5. The voices.
    render_voices(dt, rate, brightness, from, n, b);
    // 6. The reverb; 7. presence, a high-pass against drift and a soft clip.
    const float R = 1.0f - kTwoPi * kOutputHighPass_hz / std::max(rate, 8000.0f);
    // The running states as locals while the outputs are written.
    float dc[2][2] = {{dc_left[0], dc_left[1]}, {dc_right[0], dc_right[1]}};
    float damp[2] = {reverb_damp[0], reverb_damp[1]};
    float feedback = reverb_feedback;
    int32_t i1 = reverb_i1, i2 = reverb_i2;
    const float damping = reverb_damping;
    for (int i = 0; i < n; ++i) {
        feedback = std::min(0.4f * wet_at[i] + 0.28f, 0.68f);
        damp[0] += (reverb_line1[i1] - damp[0]) * damping;
        damp[1] += (reverb_line2[i2] - damp[1]) * damping;
        reverb_line1[i1] = std::clamp(0.45f * b.send[i] + feedback * damp[0], -1.0f, 1.0f);
        reverb_line2[i2] = std::clamp(0.45f * b.send[i] + feedback * damp[1], -1.0f, 1.0f);
        i1 = (i1 + 1) % kSongReverbLine1;
        i2 = (i2 + 1) % kSongReverbLine2;
        for (int ch = 0; ch < 2; ++ch) {
            const float x = presence_at[i] * (0.54f * b.dry[ch][i] + wet_at[i] * damp[ch]);
            const float y = x - dc[ch][0] + R * dc[ch][1];
            dc[ch][0] = x;
            dc[ch][1] = y;
            b.dry[ch][i] = y;  // the high-passed frame, soft-clipped below
        }
    }
    soft_clip_run(b.dry[0], left, n);
    soft_clip_run(b.dry[1], right, n);
    dc_left[0] = dc[0][0];
    dc_left[1] = dc[0][1];
    dc_right[0] = dc[1][0];
    dc_right[1] = dc[1][1];
    reverb_damp[0] = damp[0];
    reverb_damp[1] = damp[1];
    reverb_feedback = feedback;
    reverb_i1 = i1;
    reverb_i2 = i2;
    intensity[0] = blend[n - 1];
    intensity[1] = presence[n - 1];
}

}  // namespace zr::audio
