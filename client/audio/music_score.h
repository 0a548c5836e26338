// Music that follows where the player is and how hard the fight is. The
// client frame sets a target (mode, combat level, presence) once per frame;
// every output frame the mixer smooths toward it and plays either the loaded
// song (through the song player) or, without one, a built-in procedural
// score of drone, bells, kick, brass and xylophone. A downloaded music
// document can replace the song and retune the procedural score after its
// size and SHA-256 digest check out.
#pragma once

#include "client/audio/song_player.h"
#include "shared/base/ids.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::audio {

enum class MusicMode : uint8_t { Explore = 0, Cave = 1, Voyage = 2, Boss = 3 };

inline constexpr float kCombatModeIntensity = 0.45f;  // at or above: the boss mode
inline constexpr float kForcedCombatLevel = 0.55f;
inline constexpr float kFullPresence = 1.0f, kDuckedPresence = 0.25f;
// Per output frame: how far the smoothed pair moves toward its target
// (combat level about 0.56 s, presence about 0.22 s at 48 kHz).
inline constexpr float kMusicSmoothCombat = 0.0000375f;
inline constexpr float kMusicSmoothPresence = 0.00009375f;
inline constexpr float kSongMusicGain = 0.85f;
inline constexpr float kScoreMusicGain = 0.68f;
inline constexpr float kMusicRate_hz = 48000.0f;

// The procedural score's tuning, which a music document may change.
struct MusicTuning {
    float explore_drone_hz = 73.42f;
    float sea_drone_hz = 82.41f;
    float explore_cutoff_hz = 360.0f;
    float brass_cutoff_hz = 1150.0f;
    float base_bpm = 82.0f;
    float boss_bpm = 136.0f;
    float bell_hz[4] = {587.33f, 659.25f, 523.25f, 440.0f};
};

// The music control block, the procedural score's state and the song
// player; lives in the mixer state, touched only under the audio lock.
struct MusicState {
    MusicMode mode = MusicMode::Explore;
    float target[2] = {0.0f, 1.0f};  // combat level 0..1, presence
    float smooth[2] = {0.0f, 1.0f};
    MusicTuning tuning;
    float drone_lp = 0.0f, brass_lp = 0.0f;
    double drone_phase[2] = {0, 0};
    double lfo_phase = 0.0;
    double bell_clock = 0.0;  // seconds
    double step_clock = 0.0;  // steps, 0..16
    float tempo = 96.0f;      // BPM
    float tempo_rate = 2.5f;  // per second
    double brass_phase[3] = {0, 0, 0};
    zr::audio::SongPlayer song;
};

// What the client frame asks for.
struct MusicTarget {
    MusicMode mode = MusicMode::Explore;
    float combat = 0.0f;    // 0..1
    float presence = 1.0f;  // 1, or 0.25 while ducked
};
MusicTarget music_target_for(ArenaId arena, float intensity, bool forced_combat, bool duck);
void set_music_target_locked(MusicState& m, const MusicTarget& t);

// The state name the song player gets for a mode.
std::string_view music_state_name(MusicMode mode);

// The combat layer's brass chord, v seconds after the chord struck: a 25 ms
// rise to 0.14, then a decay of e^(-3.8 v).
float brass_envelope(float v);

// One output frame of music at 48 kHz, scaled by the music volume. The
// caller calls it only while the music and master volumes are audible, so
// the smoothing holds still while they are not.
void music_frame_locked(MusicState& m, float music_volume, float& left, float& right);
// `frames` output frames of music in a row: the same bits as frame by frame.
void music_block_locked(MusicState& m, float music_volume, float* left, float* right, size_t frames);
// The procedural score alone, one output frame, unscaled.
void procedural_music_frame(MusicState& m, float& left, float& right);

// Start of a run: the score's step clock at 0 and its tempo at the base.
void reset_score_clock_locked(MusicState& m);

// A downloaded music document that passed its checks, parsed outside the lock.
struct HotloadedMusic {
    std::string_view text;
    bool is_song = false;
    zr::audio::SongSpec spec;
};
inline constexpr size_t kMaxMusicDocumentBytes = 65536;
// Steps 1 to 4 of a hot-load: the size, the digest (when one is expected;
// letters of any case), a "{" somewhere, and the song parse with the studio
// patches. False with the reason in `error` (when given).
bool check_hotloaded_music(const uint8_t* bytes, size_t length, std::string_view expected_sha256_hex,
                           HotloadedMusic& out, std::string* error);
// The tuning keys of the score read from the raw text; a key that is absent
// or holds no finite number leaves its value.
void apply_music_tuning_keys(std::string_view text, MusicTuning& tuning);
// Under the lock: the tuning keys, then the song when it is one.
void apply_hotloaded_music_locked(MusicState& m, HotloadedMusic&& music);
// Under the lock: the built-in tuning back, no song (the procedural score
// plays), every song voice silent.
void reset_hotloaded_music_locked(MusicState& m);

}  // namespace tw::audio
