// Interim: the sound engine's volume and lifetime calls, until the audio
// subsystem exists. No device is opened.
#pragma once

namespace tw {

struct SfxEngine {
    bool initialized = false;
    float sfx_volume = 0.7f, music_volume = 0.52f, voice_volume = 0.85f;

    void set_sfx_volume(float v);    // clamped to 0..1
    void set_music_volume(float v);
    void set_voice_volume(float v);
    bool init();
    void shutdown();
};

}  // namespace tw
