// The mixer and the score back to silence between tests and benchmark runs,
// and a sound engine that runs the mixer without a device.
#pragma once

#include "client/audio/audio_mixer.h"
#include "client/audio/music_score.h"
#include "client/audio/sound_engine.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace tw::audio {

// No song, no presence and the score at its start, so the mixer plays no
// music until a target asks for it.
inline void silence_music_for_test(MusicState& m) {
    reset_hotloaded_music_locked(m);
    m.mode = MusicMode::Explore;
    m.target[0] = m.target[1] = m.smooth[0] = m.smooth[1] = 0.0f;
    m.drone_lp = m.brass_lp = 0.0f;
    m.drone_phase[0] = m.drone_phase[1] = m.lfo_phase = m.bell_clock = 0.0;
    m.brass_phase[0] = m.brass_phase[1] = m.brass_phase[2] = 0.0;
    reset_score_clock_locked(m);
}

// Every voice, stream, preview, reverb and residue back to silence (volumes
// and the seed generator too, and the music silent until a target asks for it).
inline void reset_mixer_for_test(AudioState& st) {
    for (SfxVoice& v : st.voices) v = SfxVoice{};
    for (RemoteVoiceSlot& s : st.remote_voices) s = RemoteVoiceSlot{};
    st.declick[0] = st.declick[1] = 0.0f;
    st.capture_read = st.capture_write = st.capture_count = 0;
    st.preview_samples.clear();
    st.preview_pos = 0;
    st.preview_frac = 0.0f;
    st.preview_gain = 1.0f;
    st.preview_active = false;
    silence_music_for_test(st.music_state);
    st.master = 0.8f;
    st.sfx = 0.7f;
    st.music = 0.52f;
    st.voice = 0.85f;
    st.rng = 0x9E3779B9u;
    std::fill(std::begin(st.reverb_line1), std::end(st.reverb_line1), 0.0f);
    std::fill(std::begin(st.reverb_line2), std::end(st.reverb_line2), 0.0f);
    st.reverb_i1 = st.reverb_i2 = 0;
    st.reverb_hp = 0.0f;
    st.reverb_damp[0] = st.reverb_damp[1] = 0.0f;
}

}  // namespace tw::audio

namespace tw {

// Runs the mixer without a device, for tests that render it offline
// (audio::mix_locked); the triggers then start voices as with a device.
inline void init_offline_for_test(SfxEngine& e) {
    if (e.initialised) return;
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> hold(st.lock);
    st.master = e.master_volume;
    st.sfx = e.sfx_volume;
    st.music = e.music_volume;
    st.voice = e.voice_volume;
    e.initialised = true;
    e.offline = true;
}

}  // namespace tw
