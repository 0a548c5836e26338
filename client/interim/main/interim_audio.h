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
    // Interim: no song player yet; a cached song is never applied (false).
    bool apply_hotloaded_music_json(const std::string& bytes, const std::string& sha256_hex);
    void shutdown();
};

}  // namespace tw
