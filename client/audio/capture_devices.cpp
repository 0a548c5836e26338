// The engine's recording-device list and choice (see sound_engine.h).
#include "client/audio/sound_engine.h"

namespace tw {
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
    std::vector<AudioInputDeviceInfo> listed = list_capture_devices ? list_capture_devices()
                                                                    : std::vector<AudioInputDeviceInfo>{};
    capture_device_records = listed;
    const bool valid = capture_device_index >= 0 && static_cast<size_t>(capture_device_index) < listed.size();
    // The device recording now keeps its name, wherever the new list puts it.
    if (voice.active() && !opened_device_name.empty()) capture_device_name = opened_device_name;
    else capture_device_name = valid ? listed[static_cast<size_t>(capture_device_index)].name : default_capture_name(listed);
    return listed;
}

void SfxEngine::set_voice_capture_active(bool on) {
    voice.set_active(on);
    capture_active = on;
    if (!on) return;
    capture_init_attempted = true;
    capture_opened = capture_opened || voice.active();
    if (voice.active() && !opened_device_name.empty()) capture_device_name = opened_device_name;
}

void SfxEngine::select_capture_device(int index) {
    if (index < 0) index = -1;
    if (index == capture_device_index) return;
    // A capture wanted on stays wanted, even one whose device refused.
    const bool was_active = capture_active || voice.active();
    const bool valid = index >= 0 && static_cast<size_t>(index) < capture_device_records.size();
    const std::string name = valid ? capture_device_records[static_cast<size_t>(index)].name : std::string();
    // A new device: the old one closes, and one that refused is tried again.
    voice.set_device(make_capture_device ? make_capture_device(name) : nullptr);
    opened_device_name = name;
    capture_init_attempted = false;
    capture_active = false;
    capture_device_index = index;
    capture_device_name = valid ? name : default_capture_name(capture_device_records);
    if (was_active) set_voice_capture_active(true);
}

}  // namespace tw
