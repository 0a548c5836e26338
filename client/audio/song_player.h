// The adaptive song player: steps every stem's note grid at the current
// state's tempo (moved toward the intensity target state by the combat
// blend), starts a synthesiser voice for each note, renders the voices from
// their patches, adds the song's drone, pans, reverberates and soft-clips.
// The mixer owns one player, tells it the state name and pulls the stereo
// frames of each chunk with every frame's intensity pair, always under the
// audio lock; a run of frames gives the bits of one frame at a time.
// All memory is fixed once the player exists; playing allocates nothing.
#pragma once

#include "client/audio/song_spec.h"

#include <cstdint>
#include <string_view>

namespace zr::audio {

inline constexpr int kSongVoices = 32;
inline constexpr int kPluckBufferMax = 2046;
inline constexpr int kPluckBufferMin = 16;
inline constexpr int kSongReverbLine1 = 1609, kSongReverbLine2 = 1787;
inline constexpr float kSongTempoMin = 30.0f, kSongTempoMax = 260.0f;
inline constexpr float kNoteFreqMin_hz = 24.0f, kNoteFreqMax_hz = 10000.0f;
inline constexpr float kVoiceDeclickTau_s = 0.005f;
inline constexpr std::string_view kBossStateName = "boss";
inline constexpr int kSongBlockFrames = 256;  // frames a voice or the player renders in one pass

// A one-pole low-pass state with the coefficient of its last cutoff.
struct OnePole {
    float state = 0.0f;
    float cutoff_hz = -1.0f;  // none yet
    float coef = 0.0f;
};

// One sounding note.
struct VoicePatchInstance {
    bool active = false;
    VoicePatch patch{};
    float freq = 440.0f;  // Hz
    float gain = 0.0f;
    float hold = 0.0f;    // seconds the note is held before its release
    float t = 0.0f;       // seconds since the note started
    double osc_phase[3] = {0, 0, 0};   // main, second, sub (0..1)
    double partial_phase[kPatchPartials] = {0, 0, 0, 0};
    OnePole noise_lp[2];               // noise low-pass states
    float svf[2] = {0, 0};             // state-variable filter states
    float last_out = 0.0f;
    float declick = 0.0f;  // residue of a stolen note, decaying with kVoiceDeclickTau_s
    uint32_t seed = 0x12345678u;       // xorshift noise state
    float buffer[kPluckBufferMax] = {};  // the plucked string
    int32_t buffer_pos = 0;
    int32_t buffer_len = 128;
    float buffer_prev = 0.0f;
    bool buffer_ready = false;
    float base_brightness = 3400.0f;  // Hz, the stem patch's brightness
    float pan = 0.0f;
    float send = 0.0f;
    float pan_gain[2] = {0.0f, 0.0f};  // the equal-power pair of `pan`, set with it
    float detune_ratio = 1.0f;         // 2^(detune cents / 1200) of the patch, set with it

    // One output sample at `rate` samples per second (dt = 1/rate), at the
    // patch's brightness.
    float sample(float dt, float rate);
    // Up to kSongBlockFrames output samples in a row, frame i at brightness
    // `brightness_hz[i]`, the same bits as one sample at a time; stops at the
    // first frame at which the note has ended and no residue is left, and
    // returns the frames written.
    int render(float dt, float rate, const float* brightness_hz, float* out, int frames);
};

// One block's sums: the dry pair and the reverb send of every frame.
struct SongBlock {
    float dry[2][kSongBlockFrames];
    float send[kSongBlockFrames];
};

struct SongPlayer {
    SongSpec spec;
    bool loaded = false;
    int32_t state_index = 0;
    int32_t target_index = -1;  // the intensity target state; -1 none
    int32_t last_step = -1;
    float intensity[2] = {0.0f, 1.0f};  // blend toward the target 0..1, presence 0..1
    float presence_s = 1.0f, brightness_s = 1.0f, reverb_wet_s = 0.26f;
    double drone_phase[3] = {0, 0, 0};  // root, fifth, tremolo
    float drone_lp = 0.0f;
    float dc_left[2] = {0, 0}, dc_right[2] = {0, 0};  // output high-pass: previous in, previous out
    uint32_t rng = 0x9E3779B9u;
    double step_clock = 0.0;  // steps
    float tempo_s = 96.0f;    // BPM
    float tempo_rate = 2.5f;  // per second
    VoicePatchInstance voices[kSongVoices];
    float reverb_line1[kSongReverbLine1] = {};
    float reverb_line2[kSongReverbLine2] = {};
    int32_t reverb_i1 = 0, reverb_i2 = 0;
    float reverb_damp[2] = {0, 0};
    float reverb_damping = 0.36f;
    float reverb_feedback = 0.0f;

    // Takes the spec; a spec without states or of the patch-sheet category
    // never plays. Sounding voices go on.
    void load_spec(SongSpec&& s);
    // The state of that name; else the last state for "boss"; else the
    // default state; else the first.
    void set_state(std::string_view name);
    // One stereo frame at the blend and presence of `intensity`.
    void sample_stereo(float dt, float rate, float& left, float& right);
    // `frames` stereo frames, frame i at blend `blend[i]` and presence
    // `presence[i]` (each 0..1); the same bits as frame by frame. `intensity`
    // ends at the last frame's pair.
    void render(float dt, float rate, const float* blend, const float* presence, float* left, float* right,
                int frames);
    // Starts the notes of grid step `step`; `target` may be null.
    void trigger_step(int32_t step, float step_seconds, const SongStateMix& current, const SongStateMix* target,
                      float blend);
    // The first free voice; with all busy, the quietest (lowest index on a tie).
    VoicePatchInstance& alloc_voice();
    // Up to kSongBlockFrames frames (see render).
    void render_block(float dt, float rate, const float* blend, const float* presence, float* left, float* right,
                      int n);
    // The voices' frames from..to-1 of the block, added to its sums;
    // `brightness` is the song's smoothed brightness factor of each frame.
    void render_voices(float dt, float rate, const float* brightness, int from, int to, SongBlock& b);
    // Every voice silent at once, no residue.
    void silence_voices();
};

// The frequency of a note: MIDI m above 120 plays as 120, below 12 at
// 440 x 2^-4.75, and the result is held within 24..10,000 Hz.
float song_note_hz(int32_t midi);

}  // namespace zr::audio
