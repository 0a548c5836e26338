// Microphone capture for voice chat and voice notes: a capture device (the
// default SDL recording device, or a test's fake) read into a ring of 8 kHz
// mono samples, which the voice code drains raw (voice notes) or pops as
// G.711 mu-law frames of 20 to 30 ms (voice chat; a near-silent frame is
// consumed and not sent).
//
// Without a microphone (no audio driver, no recording device, or the device
// refuses the format) opening fails once with one "[voice] ..." line on
// stderr, and capture stays off until another device is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tw {

// One recording device as the system lists it.
struct AudioInputDeviceInfo {
    std::string name;
    bool is_default = false;
};

}  // namespace tw

namespace tw::audio {

inline constexpr int kVoiceSampleRate = 8000;
inline constexpr size_t kCaptureRingSamples = 4096;   // about 0.5 s; older samples give way
inline constexpr size_t kVoiceFrameMinSamples = 160;  // 20 ms
inline constexpr size_t kVoiceFrameMaxSamples = 240;  // 30 ms
inline constexpr float kVoiceSilenceRms = 0.008f;
inline constexpr size_t kCaptureReadChunk = 1024;

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // Starts recording; false (with a reason in `why`) when it cannot.
    virtual bool open(std::string& why) = 0;
    virtual void close() = 0;
    // Moves up to `max` recorded samples (8 kHz mono, -1..1) into `out`.
    virtual size_t read(float* out, size_t max) = 0;
};

inline constexpr int kMaxListedCaptureDevices = 64;
inline constexpr size_t kMaxCaptureDeviceName = 255;  // bytes

// A recording device through SDL's audio subsystem: the one of that name,
// or the system's default for an empty name.
std::unique_ptr<CaptureDevice> make_sdl_capture_device(const std::string& name = std::string());
// SDL's recording devices in its order, at most 64, names cut to 255 bytes;
// the one that SDL names the system default is flagged. Empty without audio.
std::vector<AudioInputDeviceInfo> list_sdl_capture_devices();

// G.711 mu-law of one sample in -1..1 (clamped; NaN reads 0), taken to
// 16 bits rounded to nearest.
uint8_t mulaw_encode(float sample);

class VoiceCapture {
public:
    // nullptr: the SDL device, made on first use.
    void set_device(std::unique_ptr<CaptureDevice> device);
    // Opens or closes the device; a refused open is not tried again (and
    // logged once) until set_device.
    void set_active(bool on);
    bool active() const { return active_; }
    bool refused() const { return refused_; }
    const std::string& refusal() const { return refusal_; }
    // `out` becomes the next samples waiting, at most `max`, each within
    // -1..1; their count (0 for a `max` of 0, which leaves the ring alone).
    size_t drain_pcm(std::vector<float>& out, size_t max);
    // With at least 160 samples waiting, takes up to 240 of them; unless
    // they are near silence, `out` becomes their mu-law bytes and the answer
    // is true. False when too few wait or the frame was silent (its samples
    // are gone either way), so a caller pops until false.
    bool pop_frame(std::vector<uint8_t>& out);
    size_t buffered() const { return ring_.size(); }

private:
    void pull();
    std::unique_ptr<CaptureDevice> device_;
    bool active_ = false;
    bool refused_ = false;
    std::string refusal_;
    std::deque<float> ring_;
};

}  // namespace tw::audio
