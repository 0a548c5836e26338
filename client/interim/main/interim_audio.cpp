// Interim sound engine (see interim_audio.h).
#include "client/interim/main/interim_audio.h"

#include "client/main/asset_sync.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {
// The finite test comes first because clamp would hand NaN back unchanged. Infinity also becomes
// 0, not 1, so a broken value mutes instead of playing at full volume.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
constexpr float kSilentHissStrength = 0.03f;
}  // namespace

void SfxEngine::trigger_event_3d(uint8_t, const SpatialAudioParams&, float, float) { ++event_sounds_asked; }
void SfxEngine::trigger_rope_friction_hiss_3d(float strength, const SpatialAudioParams&) {
    if (strength > kSilentHissStrength) ++hiss_sounds_asked;
}

void SfxEngine::set_sfx_volume(float v) { sfx_volume = unit(v); }
void SfxEngine::set_music_volume(float v) { music_volume = unit(v); }
void SfxEngine::set_voice_volume(float v) { voice_volume = unit(v); }
bool SfxEngine::init() {
    initialized = true;
    return true;
}
// The song is stored only after the last check, so each refusal leaves the previous one untouched.
// Only the outermost braces are looked at here; the text between them is not parsed.
bool SfxEngine::apply_hotloaded_music_json(const std::string& bytes, const std::string& sha256_hex) {
    // Checked before anything reads it: size and digest, then its outer form.
    if (!song_matches_digest(bytes, sha256_hex)) return false;
    const size_t first = bytes.find_first_not_of(" \t\r\n");
    const size_t last = bytes.find_last_not_of(" \t\r\n");
    if (first == std::string::npos || bytes[first] != '{' || bytes[last] != '}') return false;
    active_song = bytes;
    return true;
}
namespace {
// The name of the first device flagged default, else of the first device.
std::string default_capture_name(const std::vector<AudioInputDeviceInfo>& devices) {
    for (const AudioInputDeviceInfo& d : devices) {
        if (d.is_default) return d.name;
    }
    return devices.empty() ? std::string() : devices.front().name;
}
}  // namespace

std::vector<AudioInputDeviceInfo> SfxEngine::refresh_capture_devices() {
    // An empty std::function throws when called, so a missing lister counts as no devices.
    std::vector<AudioInputDeviceInfo> listed = list_capture_devices ? list_capture_devices()
                                                                    : std::vector<AudioInputDeviceInfo>{};
    capture_device_records = listed;
    // An index beyond the new list stays stored; only the shown name falls back to the default
    // device's. Index 3 with two devices listed does this.
    const bool valid = capture_device_index >= 0 && static_cast<size_t>(capture_device_index) < listed.size();
    capture_device_name = valid ? listed[static_cast<size_t>(capture_device_index)].name : default_capture_name(listed);
    return listed;
}

void SfxEngine::select_capture_device(int index) {
    if (index < 0) index = -1;
    if (index == capture_device_index) return;
    // Read before the device is replaced, so that a running capture can be started again at the
    // end.
    const bool was_active = voice.active();
    // The index refers to the records of the last refresh. When it has no record there, the maker
    // receives an empty name.
    const bool valid = index >= 0 && static_cast<size_t>(index) < capture_device_records.size();
    const std::string name = valid ? capture_device_records[static_cast<size_t>(index)].name : std::string();
    // A new device: the old one closes, and one that refused is tried again.
    voice.set_device(make_capture_device ? make_capture_device(name) : nullptr);
    capture_device_index = index;
    capture_device_name = valid ? name : default_capture_name(capture_device_records);
    if (was_active) voice.set_active(true);
}

void SfxEngine::shutdown() {
    voice.set_active(false);
    initialized = false;
}

}  // namespace tw
