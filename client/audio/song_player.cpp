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
float vm_tan(float x) { return vm::sin_rad(x) / vm::cos_rad(x); }

// Bounded without a library call, so every build gives the same bits.
[[gnu::always_inline]] inline float tanh_f(float x) {
    if (x > 9.0f) return 1.0f;
    if (x < -9.0f) return -1.0f;
    const float e = vm::exp_fast(2.0f * x);
    return (e - 1.0f) / (e + 1.0f);
}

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
float one_pole(OnePole& f, float in, float cutoff_hz, float dt) {
    if (cutoff_hz != f.cutoff_hz) {
        f.cutoff_hz = cutoff_hz;
        f.coef = 1.0f - vm::exp_fast(-kTwoPi * cutoff_hz * dt);
    }
    f.state += f.coef * (in - f.state);
    return f.state;
}

// A sawtooth with its step smoothed over `d` of a cycle on each side.
float band_limited_saw(double phase, float hz, float rate) {
    const float x = static_cast<float>(phase);
    const float d = std::clamp(hz / std::max(rate, 8000.0f), 0.00001f, 0.48f);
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

float lerp(float a, float b, float t) { return a + t * (b - a); }

}  // namespace

float song_note_hz(int32_t midi) {
    const float f = midi < 12 ? 440.0f * tw::pow_f(2.0f, -4.75f)
                              : 440.0f * tw::pow_f(2.0f, static_cast<float>(std::min(midi, 120) - 69) / 12.0f);
    return std::clamp(f, kNoteFreqMin_hz, kNoteFreqMax_hz);
}

float VoicePatchInstance::sample(float dt, float rate) {
    // 1. The residue of a stolen note fades first.
    float out = 0.0f;
    if (std::fabs(declick) > kSilentResidue) {
        out = declick;
        declick *= vm::exp_fast(-dt / kVoiceDeclickTau_s);
    } else {
        declick = 0.0f;
    }
    if (active) {
        const float t0 = t;
        t += dt;
        const float rel = std::max(patch.release_s, kMinRelease_s);
        if (t0 >= hold + rel) {
            active = false;
        } else {
            // 2. Noise, attack and release shapes.
            const float w = noise_of(xorshift(seed));
            // Past the attack and before the release both shapes are exactly 1.
            const float attack_s = std::max(patch.attack_s, kMinAttack_s);
            const float A = t0 >= attack_s ? 1.0f : 0.5f - 0.5f * vm::cos_rad(kPi * std::clamp(t0 / attack_s, 0.0f, 1.0f));
            const float K = t0 > hold ? std::clamp(1.0f - (t0 - hold) / rel, 0.0f, 1.0f) : 1.0f;
            const float Rl = K == 1.0f ? 1.0f : 0.5f - 0.5f * vm::cos_rad(kPi * K);
            // 3. Pitch and brightness below the top frequency.
            const float U = kNyquistShare * rate;
            const float V = patch.vibrato_depth > 0.0f ? 1.0f + patch.vibrato_depth * vm::sin_rad(kTwoPi * patch.vibrato_hz * t0) : 1.0f;
            // Without a sweep the factor is exactly 1.
            const float sweep = patch.pitch_sweep != 0.0f ? 1.0f + patch.pitch_sweep * vm::exp_fast(-26.0f * t0) : 1.0f;
            const float f = std::min(V * freq * sweep, U);
            const float B = std::min(std::max(patch.brightness_hz, 120.0f), U);
            float e = 0.0f;
            switch (static_cast<PatchEngine>(patch.engine)) {
                case PatchEngine::ModalResonator: {
                    float partials = 0.0f;
                    for (int k = 0; k < kPatchPartials; ++k) {
                        const float pf = patch.partial_ratios[k] * f;
                        if (patch.partial_gains[k] <= 0.001f || pf >= U) continue;
                        partials += patch.partial_gains[k] * sin_turns(advance(partial_phase[k], pf, dt)) *
                                    vm::exp_fast(-patch.decay_rate * t0 * kModalDecayScale[k]);
                    }
                    const float n = one_pole(noise_lp[0], w, std::min(std::max(0.45f * B, 320.0f), U), dt);
                    const float click = sin_turns(advance(osc_phase[0], std::min(2.35f * f, U), dt));
                    e = Rl * A * (0.78f * partials + patch.transient_click * vm::exp_fast(-115.0f * t0) * (0.12f * n + 0.16f * click));
                    break;
                }
                case PatchEngine::PluckedWaveguide:
                    if (patch.air_noise >= kBreathAirNoise) {
                        float tone = 0.66f * sin_turns(advance(osc_phase[0], f, dt)) +
                                     0.19f * sin_turns(advance(osc_phase[1], std::min(2.0f * f, U), dt));
                        if (patch.sub_mix > 0.005f) tone += 0.26f * patch.sub_mix * sin_turns(advance(osc_phase[2], 0.5f * freq, dt));
                        const float fc = std::min(std::clamp(0.75f * B, 600.0f, 2200.0f), U);
                        const float low1 = one_pole(noise_lp[0], w, fc, dt);
                        const float low2 = one_pole(noise_lp[1], low1, fc, dt);
                        const float band = low1 - low2;
                        e = Rl * A *
                            (tone + (std::min(0.08f * patch.air_noise, 0.025f) +
                                     vm::exp_fast(-32.0f * t0) * (0.14f * patch.transient_click + 0.08f)) * band) *
                            vm::exp_fast(-0.1f * patch.decay_rate * t0);
                    } else {
                        if (!buffer_ready) {
                            buffer_len = std::clamp(static_cast<int32_t>(std::lround(rate / std::max(freq, 55.0f))),
                                                    kPluckBufferMin, kPluckBufferMax);
                            const float z = std::clamp(B / 7500.0f, 0.12f, 0.55f);
                            float s = 0.0f, sum = 0.0f;
                            for (int32_t j = 0; j < buffer_len; ++j) {
                                s += z * (noise_of(xorshift(seed)) - s);
                                buffer[j] = 0.55f * sin_f(kPi * static_cast<float>(j) / static_cast<float>(buffer_len)) + 0.45f * s;
                                sum += buffer[j];
                            }
                            const float mean = sum / static_cast<float>(buffer_len);
                            for (int32_t j = 0; j < buffer_len; ++j) buffer[j] -= mean;
                            buffer_ready = true;
                        }
                        const float y = buffer[buffer_pos];
                        const float k = std::clamp(0.491f + 0.008f * std::min(B / 5200.0f, 1.0f), 0.475f, 0.4992f);
                        buffer[buffer_pos] = k * (y + buffer_prev);
                        buffer_prev = y;
                        buffer_pos = (buffer_pos + 1) % buffer_len;
                        e = Rl * A * y * 1.15f;
                    }
                    break;
                case PatchEngine::DualOscFilter: {
                    const float C = detune_ratio;
                    const float f1 = std::min(f / C, U), f2 = std::min(f * C, U);
                    float o = 0.46f * (band_limited_saw(advance(osc_phase[0], f1, dt), f1, rate) +
                                       band_limited_saw(advance(osc_phase[1], f2, dt), f2, rate));
                    if (patch.sub_mix > 0.005f) {
                        o = o * (1.0f - 0.36f * patch.sub_mix) + 0.52f * patch.sub_mix * sin_turns(advance(osc_phase[2], 0.5f * f, dt));
                    }
                    const float c = B * (0.38f + 0.85f * vm::exp_fast(-0.35f * patch.decay_rate * t0));
                    const float g = vm_tan(kPi * (c < 95.0f ? 95.0f : std::min(c, U)) * dt);
                    const float kq = 1.0f / std::clamp(patch.resonance_q, 0.55f, 4.5f);
                    const float a1 = 1.0f / (1.0f + g * (g + kq)), a2 = g * a1, a3 = g * a2;
                    const float high = o - svf[1];
                    const float band = a1 * svf[0] + a2 * high;
                    const float low = svf[1] + a2 * svf[0] + a3 * high;
                    svf[0] = 2.0f * band - svf[0];
                    svf[1] = 2.0f * low - svf[1];
                    e = Rl * A * 0.82f * tanh_f(1.15f * low) * vm::exp_fast(-0.18f * patch.decay_rate * t0);
                    break;
                }
                case PatchEngine::NoisePercussion: {
                    const float body = sin_turns(advance(osc_phase[0], f, dt));
                    const float n = one_pole(noise_lp[0], w, B < 180.0f ? 180.0f : std::min(B, U), dt);
                    e = Rl * A * (0.72f * body * vm::exp_fast(-patch.decay_rate * t0) +
                                  vm::exp_fast(-1.6f * patch.decay_rate * t0) * n *
                                      std::min(0.55f * patch.transient_click + 0.35f * patch.air_noise, 0.45f));
                    break;
                }
                default: break;  // an engine this build does not know is silent
            }
            out += e * gain;
        }
    }
    last_out = out;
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
    left = right = 0.0f;
    if (!loaded || spec.states.empty()) return;
    // 1. The current state, moved toward the target state by the blend.
    const int32_t n = static_cast<int32_t>(spec.states.size());
    const int32_t cur_index = std::clamp(state_index, 0, n - 1);
    const SongStateMix& cur = spec.states[static_cast<size_t>(cur_index)];
    const SongStateMix* tgt = nullptr;
    float c = 0.0f;
    if (target_index >= 0 && target_index < n && target_index != cur_index) {
        tgt = &spec.states[static_cast<size_t>(target_index)];
        c = intensity[0];
    }
    const float bpm = tgt != nullptr ? lerp(cur.bpm, tgt->bpm, c) : cur.bpm;
    const float brightness = tgt != nullptr ? lerp(cur.brightness_scale, tgt->brightness_scale, c) : cur.brightness_scale;
    const float wet = tgt != nullptr ? lerp(cur.reverb_wet, tgt->reverb_wet, c) : cur.reverb_wet;
    // 2. Smoothing.
    reverb_wet_s += std::min(3.5f * dt, 1.0f) * (wet - reverb_wet_s);
    presence_s += std::min(4.5f * dt, 1.0f) * (intensity[1] - presence_s);
    brightness_s += std::min(4.0f * dt, 1.0f) * (brightness - brightness_s);
    tempo_s += std::min(tempo_rate * dt, 1.0f) * (std::clamp(bpm, kSongTempoMin, kSongTempoMax) - tempo_s);
    // 3. The grid: four beats a bar.
    const int32_t u = std::max(spec.steps_per_bar, 4);
    const double quarter = static_cast<double>(u) / 4.0;
    step_clock += quarter * (tempo_s / 60.0) * dt;
    step_clock = std::fmod(step_clock, static_cast<double>(std::max(spec.bar_count * u, 1)));
    const int32_t s = static_cast<int32_t>(std::floor(step_clock));
    if (s != last_step) {
        last_step = s;
        trigger_step(s, static_cast<float>(60.0 / std::max(tempo_s, 40.0f) / quarter), cur, tgt, c);
    }
    float dry[2] = {0.0f, 0.0f};
    float send = 0.0f;
    // 4. The drone.
    if (spec.drone_enabled) {
        const float g = tgt != nullptr ? lerp(cur.drone_gain_scale, tgt->drone_gain_scale, c) : cur.drone_gain_scale;
        if (g > kAudibleLevel) {
            const float root = sin_turns(advance(drone_phase[0], spec.drone_root_hz, dt));
            const float fifth = sin_turns(advance(drone_phase[1], 1.5f * spec.drone_root_hz, dt));
            const float trem = sin_turns(advance(drone_phase[2], std::max(spec.drone_lfo_hz, 0.03f), dt));
            const float a = vm::exp_fast(-kTwoPi * std::clamp(spec.drone_cutoff_hz, 90.0f, 2400.0f) * dt);
            drone_lp += (1.0f - a) * (0.42f * root + fifth * spec.drone_fifth_mix * 0.34f * (0.65f + 0.35f * (0.5f + 0.5f * trem)) - drone_lp);
            const float d = g * spec.drone_gain * drone_lp * 0.28f;
            dry[0] += d;
            dry[1] += d;
            send += 0.22f * d;
        }
    }
    // 5. The voices, panned by equal power.
    for (VoicePatchInstance& v : voices) {
        if (!v.active && std::fabs(v.declick) <= kSilentResidue) continue;
        v.patch.brightness_hz = std::clamp(v.base_brightness * brightness_s, 120.0f, 14000.0f);
        const float y = v.sample(dt, rate);
        dry[0] += y * v.pan_gain[0];
        dry[1] += y * v.pan_gain[1];
        send += y * v.send;
    }
    // 6. The reverb.
    reverb_feedback = std::min(0.4f * reverb_wet_s + 0.28f, 0.68f);
    reverb_damp[0] += (reverb_line1[reverb_i1] - reverb_damp[0]) * reverb_damping;
    reverb_damp[1] += (reverb_line2[reverb_i2] - reverb_damp[1]) * reverb_damping;
    reverb_line1[reverb_i1] = std::clamp(0.45f * send + reverb_feedback * reverb_damp[0], -1.0f, 1.0f);
    reverb_line2[reverb_i2] = std::clamp(0.45f * send + reverb_feedback * reverb_damp[1], -1.0f, 1.0f);
    reverb_i1 = (reverb_i1 + 1) % kSongReverbLine1;
    reverb_i2 = (reverb_i2 + 1) % kSongReverbLine2;
    // 7. Presence, a high-pass against drift and a soft clip.
    const float R = 1.0f - kTwoPi * kOutputHighPass_hz / std::max(rate, 8000.0f);
    float* dc[2] = {dc_left, dc_right};
    float out[2];
    for (int ch = 0; ch < 2; ++ch) {
        const float x = presence_s * (0.54f * dry[ch] + reverb_wet_s * reverb_damp[ch]);
        const float y = x - dc[ch][0] + R * dc[ch][1];
        dc[ch][0] = x;
        dc[ch][1] = y;
        out[ch] = 0.92f * tanh_f(0.92f * y);
    }
    left = out[0];
    right = out[1];
}

}  // namespace zr::audio
