// The client's one sound engine: it opens the playback device (48 kHz stereo
// float through SDL's audio), mixes up to 40 synthesised effect voices with
// the remote voices, the microphone preview and the music, and starts voices
// from what happened in the game (a combat event, a footstep, a ship noise, a
// shanty note). Every positioned trigger takes the spatial parameters of
// spatial_audio.h. Without a playback device the engine says so once, stays
// silent and every trigger does nothing.
#pragma once

#include "client/audio/effect_voices.h"
#include "client/audio/spatial_audio.h"
#include "client/motion/motion_state.h"
#include "client/platform/audio_capture.h"
#include "shared/base/ids.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr float kDefaultMasterVolume = 0.8f;
inline constexpr float kDefaultSfxVolume = 0.7f;
inline constexpr float kDefaultMusicVolume = 0.52f;
inline constexpr float kDefaultVoiceVolume = 0.85f;
// At or below this spatial gain a positioned sound starts no voice.
inline constexpr float kInaudibleSpatialGain = 0.002f;

struct SfxEngine {
    bool initialised = false;           // the playback device runs
    bool capture_init_attempted = false;
    bool capture_opened = false;
    bool capture_active = false;
    int32_t capture_device_index = -1;  // -1: the system default
    uint32_t hotload_count = 0;         // accepted music hot-loads
    float master_volume = kDefaultMasterVolume;
    float sfx_volume = kDefaultSfxVolume;
    float music_volume = kDefaultMusicVolume;
    float voice_volume = kDefaultVoiceVolume;

    SfxEngine() = default;
    SfxEngine(const SfxEngine&) = delete;
    SfxEngine& operator=(const SfxEngine&) = delete;
    ~SfxEngine() { shutdown(); }

    // Opens the playback device; true at once when already running. False
    // (with one "[audio] ..." line, once per process) without a device.
    bool init();
    // Test runs: each voice start prints "[audio] voice <type> starts at
    // frame <n> level <g>", n the index of its first frame in the device
    // stream and g its gain times its spatial gain.
    void report_voice_starts_for_test(bool on);
    // Closes the devices; safe to call twice.
    void shutdown();

    // Clamped to 0..1 (a non-finite value reads 0), stored, and copied into
    // the mixer.
    void set_master_volume(float v);
    void set_sfx_volume(float v);
    void set_music_volume(float v);
    void set_voice_volume(float v);
    void pump_web_audio() {}  // nothing on this platform

    // Sound-effect triggers. `a` scales the gains and `b` the pitches.
    void trigger_event_3d(uint8_t kind, const SpatialAudioParams& spatial, float a, float b);
    void trigger_event(uint8_t kind, float a, float b);
    void trigger_nautical_3d(NauticalSfxKind kind, const SpatialAudioParams& spatial, float gain, float pitch);
    void trigger_footstep_3d(FootstepSurface surface, ArmorWeightClass heavy, bool lower_pitch, bool soft,
                             const SpatialAudioParams& spatial, float gain);
    void trigger_footstep(float gain);
    void trigger_ambient_tell(AmbientTellKind kind, const SpatialAudioParams& spatial, float gain, float pitch);
    void trigger_thunder_3d(const SpatialAudioParams& spatial, float strength);
    void trigger_crow_caw_3d(const SpatialAudioParams& spatial, float gain, float pitch);
    void trigger_seagull_cry_3d(const SpatialAudioParams& spatial, float gain, float pitch);
    void trigger_bat_squeak_3d(const SpatialAudioParams& spatial, float gain, float pitch);
    void trigger_shanty_note_3d(ShantyInstrument instrument, int32_t step, const SpatialAudioParams& spatial,
                                float gain);
    void trigger_rattle_emote_3d(RattleEmoteKind kind, const SpatialAudioParams& spatial, float gain, float pitch);
    void trigger_whale_song_3d(const SpatialAudioParams& spatial, float gain, float pitch);
    void trigger_rope_friction_hiss_3d(float strength, const SpatialAudioParams& spatial);
    void trigger_cavern_boulder_rumble_3d(const SpatialAudioParams& spatial, float strength);
    void trigger_mine_collapse_rumble_3d(const SpatialAudioParams& spatial, float strength);
    // A locomotion event's sound reads its kind, its limb's bit 0 (clear:
    // the lower-pitched foot), its surface class and its strength and slide
    // speed.
    void trigger_kinetic_motion_event_3d(const motion::KineticEvent& event, ArmorWeightClass heavy, bool soft,
                                         const SpatialAudioParams& spatial);
    void trigger_ui_inventory_sfx(bool metallic, bool alt);

    // The music: once a frame the arena, a combat intensity (0..1), forced
    // combat and ducking set where the music goes; `region_tag` is not read.
    void update_music_state(ArenaId arena, float intensity, bool forced_combat, uint32_t region_tag, bool duck);
    // A downloaded music document of 1..65536 bytes whose SHA-256 is the
    // expected digest (any letter case; an empty digest is not checked)
    // retunes the procedural score and, when it is a song, becomes the song
    // in force. Refused (false, the reason in `error` when given) with
    // nothing changed otherwise. May be called from a worker thread.
    bool apply_hotloaded_music_json(const uint8_t* bytes, size_t length, std::string_view expected_sha256_hex,
                                    std::string* error = nullptr);
    // The built-in tuning back and no song: the procedural score plays.
    void reset_hotloaded_music();
    bool has_hotloaded_song_spec();

    // Remote voice chat: decoded 8 kHz samples of one speaker, placed in 3D.
    // Nothing while the engine is silent or the speaker inaudible.
    void push_remote_voice_3d(uint64_t speaker_id, const float* samples, size_t count, const SpatialAudioParams& spatial);
    // A recorded note played back at 8 kHz, quiet notes raised up to 7 times.
    void play_voice_preview_8khz(const float* samples, size_t count);
    void stop_voice_preview();
    bool is_voice_preview_playing();

    // The microphone (client/platform/audio_capture.h).
    audio::VoiceCapture voice;
    // Switches the microphone on or off; the engine's capture flags follow
    // (on, tried, opened at least once).
    void set_voice_capture_active(bool on);
    size_t drain_captured_pcm_8khz(std::vector<float>& out, size_t max) { return voice.drain_pcm(out, max); }
    bool pop_captured_voice_frame(std::vector<uint8_t>& out) { return voice.pop_frame(out); }

    // The recording devices. The list is taken again at every refresh; the
    // chosen index (-1: the system default) picks the device that the next
    // capture opens.
    std::vector<AudioInputDeviceInfo> refresh_capture_devices();
    // Negative indexes mean the system default. A running capture moves to
    // the new device; a device that refused before is tried again.
    void select_capture_device(int index);
    std::string active_capture_device_name() const { return capture_device_name; }
    std::vector<AudioInputDeviceInfo> capture_device_records;
    std::string capture_device_name;
    // The device the capture opens was chosen by this name; empty for the
    // system default, whose name the system does not give.
    std::string opened_device_name;
    // How devices are listed and made (SDL's; a test hands in its own).
    std::function<std::vector<AudioInputDeviceInfo>()> list_capture_devices = audio::list_sdl_capture_devices;
    std::function<std::unique_ptr<audio::CaptureDevice>(const std::string& name)> make_capture_device =
        audio::make_sdl_capture_device;
    // Initialised without a device: the mixer runs only when someone renders
    // it (audio::mix_locked), and shutdown has no device to close.
    bool offline = false;
};

// The note a shanty instrument plays on a step of its 32-step pattern: false
// on a rest. `factor` scales the trigger's gain; `drum_note` marks the drum.
bool sample_shanty_note_event(ShantyInstrument instrument, int32_t step, float& hz, float& factor, bool& drum_note);

}  // namespace tw
