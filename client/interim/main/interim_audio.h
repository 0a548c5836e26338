// Interim: the sound engine's volume and lifetime calls, until the audio
// subsystem exists. No device is opened.
#pragma once

#include <string>

namespace tw {

struct SfxEngine {
    bool initialized = false;
    float sfx_volume = 0.7f, music_volume = 0.52f, voice_volume = 0.85f;

    void set_sfx_volume(float v);    // clamped to 0..1
    void set_music_volume(float v);
    void set_voice_volume(float v);
    bool init();
    // Interim: no song player yet. A song of 1..65536 bytes whose SHA-256 is
    // the given digest and that is one JSON object is kept as the song in
    // force; anything else is refused (false) and the old song stays.
    bool apply_hotloaded_music_json(const std::string& bytes, const std::string& sha256_hex);
    std::string active_song;
    void shutdown();
};

}  // namespace tw
