// Interim: the sound engine's volume, lifetime and trigger calls, until the
// audio subsystem exists. No playback device is opened (the microphone is),
// so the triggers play nothing, as the engine does before it starts; they
// are counted so that tests and QA can see which sounds were asked for.
#pragma once

#include "client/interim/world/interim_world_audio.h"
#include "client/platform/audio_capture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // The positioned sound of a combat event kind, and the rope's friction
    // hiss (silent at a strength of 0.03 or less).
    void trigger_event_3d(uint8_t kind, const SpatialAudioParams& params, float volume, float pitch);
    void trigger_rope_friction_hiss_3d(float strength, const SpatialAudioParams& params);
    uint64_t event_sounds_asked = 0;  // trigger_event_3d calls
    uint64_t hiss_sounds_asked = 0;   // audible hiss requests

    // The microphone (client/platform/audio_capture.h).
    audio::VoiceCapture voice;
    void set_voice_capture_active(bool on) { voice.set_active(on); }
    bool drain_captured_pcm_8khz(std::vector<float>& out, size_t max) { return voice.drain_pcm(out, max); }
    bool pop_captured_voice_frame(std::vector<uint8_t>& out) { return voice.pop_frame(out); }

    // The recording devices. The list is taken again at every refresh; the
    // chosen index (-1: the system default) picks the device that the next
    // capture opens.
    std::vector<AudioInputDeviceInfo> refresh_capture_devices();
    // Negative indexes mean the system default. A running capture moves to
    // the new device; a device that refused before is tried again.
    void select_capture_device(int index);
    std::string active_capture_device_name() const { return capture_device_name; }
    int capture_device_index = -1;
    std::vector<AudioInputDeviceInfo> capture_device_records;
    std::string capture_device_name;
    // How devices are listed and made (SDL's; a test hands in its own).
    std::function<std::vector<AudioInputDeviceInfo>()> list_capture_devices = audio::list_sdl_capture_devices;
    std::function<std::unique_ptr<audio::CaptureDevice>(const std::string& name)> make_capture_device =
        audio::make_sdl_capture_device;
};

}  // namespace tw
