// The engine's music operations: the frame's music target, the mixer's music
// frame, the built-in song at start, and the downloaded song's hot-load.
#include "client/audio/audio_mixer.h"
#include "client/audio/music_score.h"
#include "client/audio/sound_engine.h"

#include <mutex>
#include <utility>

namespace tw {

namespace audio {

void mix_music_block_locked(AudioState& st, float* left, float* right, size_t frames) {
    music_block_locked(st.music_state, st.music, left, right, frames);
}

void prepare_music_locked(AudioState& st, zr::audio::SongSpec&& builtin, bool builtin_parsed) {
    reset_score_clock_locked(st.music_state);
    if (builtin_parsed && !st.music_state.song.loaded) st.music_state.song.load_spec(std::move(builtin));
}

}  // namespace audio

void SfxEngine::update_music_state(ArenaId arena, float intensity, bool forced_combat, uint32_t region_tag, bool duck) {
    (void)region_tag;  // the frame passes it; the music does not depend on it
    if (!initialised) return;
    const audio::MusicTarget target = audio::music_target_for(arena, intensity, forced_combat, duck);
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    audio::set_music_target_locked(st.music_state, target);
}

bool SfxEngine::apply_hotloaded_music_json(const uint8_t* bytes, size_t length, std::string_view expected_sha256_hex,
                                           std::string* error) {
    // The digest check and the parse run before the lock is taken.
    audio::HotloadedMusic music;
    if (!audio::check_hotloaded_music(bytes, length, expected_sha256_hex, music, error)) return false;
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    audio::apply_hotloaded_music_locked(st.music_state, std::move(music));
    ++hotload_count;
    return true;
}

void SfxEngine::reset_hotloaded_music() {
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    audio::reset_hotloaded_music_locked(st.music_state);
}

bool SfxEngine::has_hotloaded_song_spec() {
    audio::AudioState& st = audio::audio_state();
    std::lock_guard<std::mutex> lock(st.lock);
    return st.music_state.song.loaded;
}

}  // namespace tw
