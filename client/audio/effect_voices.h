// The synthesised effect voices: every sound effect is one or more voices, and
// a voice's type selects a closed-form recipe of its elapsed time, pitch,
// per-voice noise and a few variant bytes. The mixer evaluates the recipe once
// per output frame at 48 kHz.
#pragma once

#include "client/audio/spatial_audio.h"
#include "shared/protocol/social_messages.h"

#include <cstddef>
#include <cstdint>

namespace tw {

inline constexpr int kAudioRate_hz = 48000;
inline constexpr float kAudioDt_s = 1.0f / 48000.0f;

// Voice types 0..26; the numbers are what the trigger tables key on.
enum class VoiceType : uint8_t {
    Whoosh = 0,
    Chime = 1,
    ThudSweep = 2,
    Tick = 3,
    Impact = 4,
    Shatter = 5,
    Drone = 6,
    Groan = 7,
    Footstep = 8,
    AmbientTell = 9,
    Nautical = 10,
    Thunder = 11,
    Roar = 12,
    Crash = 13,
    CrowCaw = 14,
    SeagullCry = 15,
    BatSqueak = 16,
    ShantyNote = 17,
    RattleEmote = 18,
    Bark = 19,
    Snap = 20,
    Chirp = 21,
    HornDrone = 22,
    Bellow = 23,
    WhaleSong = 24,
    RopeHiss = 25,
    Rumble = 26,
};
inline constexpr uint8_t kVoiceTypeCount = 27;

// Footsteps, ambient tells and nautical sounds are the ones a full pool gives
// up first for another of their kind.
constexpr bool is_ambient_voice_type(VoiceType t) {
    return t == VoiceType::Footstep || t == VoiceType::AmbientTell || t == VoiceType::Nautical;
}

enum class AmbientTellKind : uint8_t { Chirrup = 0, Buzz = 1, Creak = 2, Wind = 3, Crackle = 4, Hum = 5 };
enum class NauticalSfxKind : uint8_t { Creak = 0, Rigging = 1, Anchor = 2, Groan = 3 };

inline constexpr uint32_t kVoiceRingSize = 32;  // per-ear delay line, a power of two
inline constexpr float kDefaultVoicePitch = 1.0f;

// One synthesised effect voice; the values are those of a never-used record.
struct SfxVoice {
    bool active = false;
    VoiceType type = VoiceType::Footstep;
    float t = 0.0f;           // seconds since start
    float duration = 0.2f;    // seconds
    float gain = 0.5f;
    float pitch = 1.0f;       // multiplier of the base frequencies; Hz for shanty notes
    uint32_t seed = 0x12345678u;  // the voice's noise generator state
    SpatialAudioParams spatial{};
    FootstepSurface surface = FootstepSurface::Stone;
    ArmorWeightClass heavy = ArmorWeightClass::Light;
    AmbientTellKind tell = AmbientTellKind::Chirrup;
    NauticalSfxKind nautical = NauticalSfxKind::Creak;
    ShantyInstrument instrument = ShantyInstrument::None;
    RattleEmoteKind rattle = RattleEmoteKind::Help;
    bool drum_note = false;
    bool lower_pitch = false;
    bool soft = false;
    float lp = 0.0f;          // the voice's low-pass state
    float prev_noise = 0.0f;
    float noise_lp = 0.0f;
    double phase = 0.0;       // phase accumulator, cycles
    float last_out[2] = {0.0f, 0.0f};
    float ring[kVoiceRingSize] = {};
    uint32_t ring_pos = 0;    // 0..31
};

inline constexpr size_t kRunFrames = 256;  // frames a voice renders per pass
inline constexpr int kVoiceClockGroup = 8;  // voices whose clocks are taken together

// A voice's clock and noise for one run, taken ahead (take_voice_clocks):
// the time and noise of each of `count` frames; `ended` when the frame after
// them ends the voice.
struct VoiceClockRun {
    float t[kRunFrames];
    float n[kRunFrames];
    size_t count = 0;
    bool ended = false;
};

// Up to `frames` of the voice's output in a row, each frame its noise step
// and recipe x gain, its clock advanced by 1/48000 s. A voice whose time has
// reached its duration yields 0 for that frame and goes inactive: the run
// stops there and the count returned includes that frame. The mixer renders
// a rumble with render_rumble_through_lowpass instead. With `taken`, one run
// of at most kRunFrames from that clock and noise, already stepped. A type
// outside 0..26 sounds silent for its duration.
size_t render_effect_voice(SfxVoice& v, float* out, size_t frames, const VoiceClockRun* taken = nullptr);

// Takes the clock and noise of up to kRunFrames frames for up to
// kVoiceClockGroup voices at once (each as render_effect_voice would step it),
// so that their serial chains overlap.
void take_voice_clocks(SfxVoice* const* voices, VoiceClockRun* runs, int count, size_t frames);

// A rumble (type 26) through the voice's low-pass lp <- a lp + (1 - a) x:
// its recipe steps the same filter state toward the noise, so the two
// alternate frame by frame. Writes up to `frames` low-passed values, ends the
// voice as render_effect_voice does and returns the count written.
size_t render_rumble_through_lowpass(SfxVoice& v, float a, float* lp, size_t frames,
                                     const VoiceClockRun* taken = nullptr);

// The voice's noise step: advances the xorshift state and returns
// ((state & 0xFFFF) - 32768) / 32768.
float next_voice_noise(uint32_t& seed);

}  // namespace tw
