/*
 * Chooses the music for the current game situation and renders it as stereo frames. A target of
 * mode, combat level and presence is computed without touching shared state, then stored in
 * MusicState under the audio lock. Rendering eases a smoothed pair toward that target on each
 * output frame, and the pair drives either the loaded song or the two procedural layers. A
 * downloaded document is checked and parsed first, with no MusicState involved, and its result is
 * applied under the lock afterwards.
 */
#include "client/audio/music_score.h"

#include "shared/base/float_math.h"
#include "shared/base/math.h"
#include "shared/base/sha256.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tw::audio {

namespace {

constexpr float kDt = 1.0f / kMusicRate_hz;
// A layer at or below this level is skipped entirely, so its phases and clocks stand still until
// it is heard again.
constexpr float kAudibleLayer = 0.005f;
constexpr int kScoreSteps = 16;
constexpr float kBellPeriod_s = 2.8f;

// Arena ids 3..11: crypt cells, personal crypts and the dungeons are caves;
// the open ocean and biome islands are voyages; island ruins explore.
constexpr uint8_t kFirstModeArena = static_cast<uint8_t>(ArenaId::EmptyCryptCell);
// Indexed by arena id minus kFirstModeArena, so the order must follow the ids: id 10 reads entry 7
// and explores.
constexpr MusicMode kArenaModes[] = {
    MusicMode::Cave, MusicMode::Cave, MusicMode::Cave,   MusicMode::Cave,   MusicMode::Cave,
    MusicMode::Cave, MusicMode::Voyage, MusicMode::Explore, MusicMode::Voyage,
};

constexpr float kBrassChord[4][3] = {
    {146.83f, 174.61f, 220.0f},
    {155.56f, 207.65f, 233.08f},
    {146.83f, 174.61f, 207.65f},
    {130.81f, 164.81f, 220.0f},
};
constexpr float kBossXyloHz[kScoreSteps] = {587.33f, 698.46f, 783.99f, 830.61f, 880.0f,  783.99f, 698.46f, 659.25f,
                                            587.33f, 659.25f, 698.46f, 880.0f,  830.61f, 698.46f, 659.25f, 523.25f};
// Bit k stands for step k in both masks. 0xAA66 leaves kicks on steps 0, 3, 4, 7, 8, 10, 12 and
// 14, of which 0x1111 accents 0, 4, 8 and 12.
constexpr uint32_t kKickRestMask = 0xAA66u;    // steps without a kick
constexpr uint32_t kKickAccentMask = 0x1111u;  // the accented kicks

float turns_sin(double phase) { return sin_f(static_cast<float>(kTwoPi * phase)); }

// Phases are kept in cycles and wrapped into 0..1, so precision does not fade over a long session
// and a change of frequency never makes the wave jump.
double advance_score_phase(double& phase, float hz) {
    phase += static_cast<double>(hz) * kDt;
    phase -= std::floor(phase);
    return phase;
}

// Step 1 to 5 of the explore layer.
void explore_layer(MusicState& m, float level, float& left, float& right) {
    const float K = m.mode == MusicMode::Voyage ? m.tuning.sea_drone_hz : m.tuning.explore_drone_hz;
    const float lfo = turns_sin(advance_score_phase(m.lfo_phase, 0.11f));
    const float d1 = turns_sin(advance_score_phase(m.drone_phase[0], 2.0f * K));
    const float d2 = turns_sin(advance_score_phase(m.drone_phase[1], 3.0f * K));
    // One-pole low-pass coefficient, worked out per frame because a music document can change the
    // cutoff. At 360 Hz it is about 0.954, so the filter moves some 4.6% of the way to its input
    // each frame.
    const float a = exp_f(-kTwoPi * m.tuning.explore_cutoff_hz * kDt);
    m.drone_lp += (1.0f - a) * (0.12f * d1 + d2 * (0.08f + 0.06f * (0.5f + 0.5f * lfo)) - m.drone_lp);
    m.bell_clock += kDt;
    const float u = static_cast<float>(std::fmod(m.bell_clock, static_cast<double>(kBellPeriod_s)));
    // Picks which of the four bells is ringing. With bell_clock at 7 s, 7 / 2.8 floors to 2, so
    // bell 2 sounds and u is 1.4 s into its ring.
    const int i = static_cast<int>(static_cast<int64_t>(std::floor(m.bell_clock / kBellPeriod_s)) % 4);
    // The bell's phase comes from u, so each strike starts at zero, and the 3 ms ramp keeps the
    // onset from clicking.
    const float b = 0.11f * exp_f(-2.6f * u) * std::min(u / 0.003f, 1.0f) * sin_f(kTwoPi * m.tuning.bell_hz[i] * u);
    // Fixed pan per bell, as the right channel's share: 0.5 for bell 0, about 0.85 for bell 1 and
    // about 0.18 for bell 3.
    const float w = 0.5f + 0.35f * sin_f(1.7f * static_cast<float>(i));
    left += (0.055f * m.drone_lp + (1.0f - w) * b) * level;
    right += (0.055f * m.drone_lp + w * b) * level;
}

// Step 1 to 6 of the combat layer.
void combat_layer(MusicState& m, float c, float level, float& left, float& right) {
    const float target = std::clamp(m.tuning.base_bpm + c * (m.tuning.boss_bpm - m.tuning.base_bpm), 30.0f, 260.0f);
    m.tempo += std::min(m.tempo_rate * kDt, 1.0f) * (target - m.tempo);
    // Steps per second, two to a beat: 120 BPM gives 4.
    const float r = m.tempo / 60.0f * 2.0f;
    // The clock accumulates instead of being computed from elapsed time, so a gliding tempo
    // changes its speed without moving the current position.
    m.step_clock = std::fmod(m.step_clock + static_cast<double>(r) * kDt, static_cast<double>(kScoreSteps));
    const int s = static_cast<int>(std::floor(m.step_clock));
    const uint32_t k = static_cast<uint32_t>(s) & 15u;
    // Seconds since the current step began. The kick and xylophone envelopes both run from it, so
    // they restart on every step.
    const float u = static_cast<float>(m.step_clock - std::floor(m.step_clock)) / std::max(r, 0.0001f);
    float kick = 0.0f;
    if ((kKickRestMask >> k & 1u) == 0) {
        const bool accent = (kKickAccentMask >> k & 1u) != 0;
        // The kick's frequency factor starts at 1.45 and falls quickly to 1, which gives the drum
        // its downward sweep.
        const float f = (accent ? 73.42f : 55.0f) * (1.0f + 0.45f * exp_f(-28.0f * u));
        kick = (accent ? 0.32f : 0.22f) * exp_f(-10.5f * u) * std::min(u / 0.003f, 1.0f) * sin_f(kTwoPi * f * u);
    }
    // Each chord holds for four steps: step 9 selects row 2.
    const float* chord = kBrassChord[(s >> 2) & 3];
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j) {
        // One accumulator per note also serves its second and third harmonics, since whole
        // multiples of a wrapped phase stay continuous. The phases run on across chord changes.
        const double ph = advance_score_phase(m.brass_phase[j], chord[j]);
        sum += 0.52f * turns_sin(ph) + 0.3f * turns_sin(2.0 * ph) + 0.16f * turns_sin(3.0 * ph);
    }
    m.brass_lp += (1.0f - exp_f(-kTwoPi * m.tuning.brass_cutoff_hz * kDt)) * (sum - m.brass_lp);
    // Seconds since the chord struck, at every fourth step. A step clock of 9.5 at 4 steps per
    // second gives 1.5 / 4 = 0.375 s.
    const float v = static_cast<float>(std::fmod(m.step_clock, 4.0)) / std::max(r, 0.25f);
    const float brass = brass_envelope(v) * m.brass_lp;
    const float f = kBossXyloHz[k];
    const float x = 0.11f * exp_f(-24.0f * u) * std::min(u / 0.0025f, 1.0f) *
                    (0.65f * sin_f(kTwoPi * f * u) + 0.25f * sin_f(kTwoPi * 2.75f * f * u));
    left += (1.1f * x + kick + 0.92f * brass) * level;
    right += (0.85f * x + kick + 1.08f * brass) * level;
}

}  // namespace

float brass_envelope(float v) {
    // The decay already runs during the rise, so the peak is about 0.127, reached at 25 ms.
    return 0.14f * exp_f(-3.8f * v) * std::min(v / 0.025f, 1.0f);
}

MusicTarget music_target_for(ArenaId arena, float intensity, bool forced_combat, bool duck) {
    MusicTarget t;
    // A NaN would pass through clamp and then stay in the smoothed levels for good, so non-finite
    // intensity counts as 0.
    const float x = std::isfinite(intensity) ? std::clamp(intensity, 0.0f, 1.0f) : 0.0f;
    const uint8_t a = static_cast<uint8_t>(arena);
    // Combat takes precedence over the arena. Arenas outside the table keep the default explore
    // mode.
    if (x >= kCombatModeIntensity || forced_combat) {
        t.mode = MusicMode::Boss;
    } else if (a >= kFirstModeArena && a - kFirstModeArena < static_cast<int>(std::size(kArenaModes))) {
        t.mode = kArenaModes[a - kFirstModeArena];
    }
    // Unforced intensity is rescaled so that combat music starts above 0.2: 0.6 gives 0.5. Forced
    // combat uses the intensity as it is, but at least 0.55.
    const float d = forced_combat ? std::max(x, kForcedCombatLevel) : std::max((x - 0.2f) / 0.8f, 0.0f);
    t.combat = std::clamp(d, 0.0f, 1.0f);
    t.presence = duck ? kDuckedPresence : kFullPresence;
    return t;
}

// Only the target moves here. The mode takes effect on the next rendered frame, while the levels
// glide to their new values.
void set_music_target_locked(MusicState& m, const MusicTarget& t) {
    m.mode = t.mode;
    m.target[0] = t.combat;
    m.target[1] = t.presence;
}

std::string_view music_state_name(MusicMode mode) {
    switch (mode) {
        case MusicMode::Cave: return "cave";
        case MusicMode::Voyage: return "voyage";
        case MusicMode::Boss: return zr::audio::kBossStateName;
        default: return "explore";
    }
}

void procedural_music_frame(MusicState& m, float& left, float& right) {
    left = right = 0.0f;
    const float c = m.smooth[0], q = m.smooth[1];
    // Combat thins the explore layer but does not remove it: at full combat 28% remains. With c =
    // 0.5 and full presence the layers play at 0.64 and 0.5.
    const float explore = (1.0f - 0.72f * c) * q;
    if (explore > kAudibleLayer) explore_layer(m, explore, left, right);
    const float combat = c * q;
    if (combat > kAudibleLayer) combat_layer(m, c, combat, left, right);
}

void music_frame_locked(MusicState& m, float music_volume, float& left, float& right) {
    // Smoothing comes before the choice of song or score, so both follow the same levels and a
    // switch between them does not restart the glide.
    m.smooth[0] += (m.target[0] - m.smooth[0]) * kMusicSmoothCombat;
    m.smooth[1] += (m.target[1] - m.smooth[1]) * kMusicSmoothPresence;
    if (m.song.loaded) {
        m.song.set_state(music_state_name(m.mode));
        m.song.intensity[0] = std::clamp(m.smooth[0], 0.0f, 1.0f);
        m.song.intensity[1] = std::clamp(m.smooth[1], 0.0f, 1.0f);
        m.song.sample_stereo(kDt, kMusicRate_hz, left, right);
        left *= music_volume * kSongMusicGain;
        right *= music_volume * kSongMusicGain;
        return;
    }
    procedural_music_frame(m, left, right);
    left *= music_volume * kScoreMusicGain;
    right *= music_volume * kScoreMusicGain;
}

void music_block_locked(MusicState& m, float music_volume, float* left, float* right, size_t frames) {
    if (!m.song.loaded) {
        for (size_t i = 0; i < frames; ++i) music_frame_locked(m, music_volume, left[i], right[i]);
        return;
    }
    // The song renders its frames in runs, each frame at its own smoothed pair.
    for (size_t done = 0; done < frames; done += zr::audio::kSongBlockFrames) {
        const size_t n = std::min(frames - done, static_cast<size_t>(zr::audio::kSongBlockFrames));
        float blend[zr::audio::kSongBlockFrames], presence[zr::audio::kSongBlockFrames];
        for (size_t i = 0; i < n; ++i) {
            // Must stay identical to the smoothing in music_frame_locked, or block and
            // single-frame rendering would drift apart.
            m.smooth[0] += (m.target[0] - m.smooth[0]) * kMusicSmoothCombat;
            m.smooth[1] += (m.target[1] - m.smooth[1]) * kMusicSmoothPresence;
            blend[i] = std::clamp(m.smooth[0], 0.0f, 1.0f);
            presence[i] = std::clamp(m.smooth[1], 0.0f, 1.0f);
        }
        // The mode cannot change while the lock is held, so setting the state once per run is
        // enough.
        m.song.set_state(music_state_name(m.mode));
        m.song.render(kDt, kMusicRate_hz, blend, presence, left + done, right + done, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) {
            left[done + i] *= music_volume * kSongMusicGain;
            right[done + i] *= music_volume * kSongMusicGain;
        }
    }
}

void reset_score_clock_locked(MusicState& m) {
    m.step_clock = 0.0;
    // Takes the built-in 82 BPM, not a retuned base_bpm. The combat layer then glides from there
    // to its tuned target.
    m.tempo = MusicTuning{}.base_bpm;
}

// Reads no shared state, so it can run without the lock. out.text is a view into bytes, which must
// stay alive until the result has been applied.
bool check_hotloaded_music(const uint8_t* bytes, size_t length, std::string_view expected_sha256_hex,
                           HotloadedMusic& out, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error != nullptr) *error = why;
        return false;
    };
    // 1. Size.
    if (bytes == nullptr || length == 0 || length > kMaxMusicDocumentBytes) {
        return refuse("empty or oversized music payload");
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes), length);
    // 2. The digest, letters of either case.
    if (!expected_sha256_hex.empty()) {
        std::string want(expected_sha256_hex);
        for (char& ch : want) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The length is compared first, so a digest of the wrong size is refused without hashing
        // the payload.
        if (want.size() != kSha256HexChars || want != sha256_hex(bytes, length)) {
            return refuse("sha256 mismatch on music JSON");
        }
    }
    // 3 and 4. Something object-like, then the song parse.
    if (text.find('{') == std::string_view::npos) return refuse("expected JSON object");
    out.text = text;
    // A failed parse, a voice patch or a song without stems is not refused: is_song stays false
    // and the document can still supply tuning keys.
    out.is_song = zr::audio::parse_song_spec_json(text, out.spec, zr::audio::kTarnWickStudioPatches) &&
                  out.spec.category != zr::audio::kVoicePatchCategory && !out.spec.stems.empty();
    return true;
}

namespace {

// Maps a quoted key to the MusicTuning member it sets and the range its value is clamped to. The
// quotes keep a key from matching inside a longer name.
struct TuningKey {
    const char* key;
    float MusicTuning::*field;
    float lo, hi;
};
constexpr TuningKey kTuningKeys[] = {
    {"\"exploreDroneHz\"", &MusicTuning::explore_drone_hz, 32.0f, 440.0f},
    {"\"seaDroneHz\"", &MusicTuning::sea_drone_hz, 32.0f, 440.0f},
    {"\"exploreCutoffHz\"", &MusicTuning::explore_cutoff_hz, 120.0f, 4000.0f},
    {"\"brassCutoffHz\"", &MusicTuning::brass_cutoff_hz, 240.0f, 8000.0f},
    {"\"baseBpm\"", &MusicTuning::base_bpm, 48.0f, 180.0f},
    {"\"bossBpm\"", &MusicTuning::boss_bpm, 72.0f, 220.0f},
};
constexpr size_t kTuningNumberChars = 32;

}  // namespace

// A plain text search, not a JSON walk: the first occurrence of a key counts, at whatever depth it
// is nested.
void apply_music_tuning_keys(std::string_view text, MusicTuning& tuning) {
    for (const TuningKey& k : kTuningKeys) {
        const size_t at = text.find(k.key);
        if (at == std::string_view::npos) continue;
        size_t p = text.find(':', at + std::strlen(k.key));
        if (p == std::string_view::npos) continue;
        ++p;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
        char buf[kTuningNumberChars + 1];
        // The view need not end in a zero byte, which strtof needs, so a bounded piece is copied
        // out and terminated. At the end of the text n is 0 and the key is skipped.
        const size_t n = std::min(kTuningNumberChars, text.size() - p);
        std::memcpy(buf, text.data() + p, n);
        buf[n] = '\0';
        char* stop = nullptr;
        const float v = std::strtof(buf, &stop);
        // strtof also accepts words such as inf and nan, hence the finite check.
        if (stop == buf || !std::isfinite(v)) continue;
        // Out-of-range values are pulled in, not dropped: a baseBpm of 300 becomes 180.
        tuning.*k.field = std::clamp(v, k.lo, k.hi);
    }
}

// Keys are laid over the current tuning, so values from an earlier document persist unless
// replaced. A document that is not a song leaves the current song playing.
void apply_hotloaded_music_locked(MusicState& m, HotloadedMusic&& music) {
    apply_music_tuning_keys(music.text, m.tuning);
    if (music.is_song) m.song.load_spec(std::move(music.spec));
}

// The score's phases, clocks and smoothed levels are left alone, so it resumes where it last
// stopped.
void reset_hotloaded_music_locked(MusicState& m) {
    m.tuning = MusicTuning{};
    m.song.loaded = false;
    m.song.last_step = -1;
    m.song.silence_voices();
}

}  // namespace tw::audio
