/*
 * Records microphone sound through SDL and hands it to the voice code as raw samples or mu-law
 * frames. VoiceCapture owns one CaptureDevice and opens it in set_active; drain_pcm and pop_frame
 * first call pull, which moves whatever the device has into the ring, and then take samples from
 * the ring's front. Nothing here runs on a thread of its own, so the ring fills only when a caller
 * asks for sound. The SDL device and the device listing stop the audio subsystem only if they
 * started it, which leaves other users of SDL audio undisturbed.
 */
#include "client/platform/audio_capture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tw::audio {

namespace {

// 256 frames at 8000 Hz are 32 ms of sound.
constexpr int kCaptureBufferFrames = 256;
// SDL's driver that plays nowhere (taken when SDL_AUDIODRIVER names it): its
// "recording device" only ever gives silence, so it counts as no microphone.
constexpr const char* kSilentCaptureDriver = "dummy";

// SDL reports no driver until audio is initialised, so this is asked after sdl_audio_up has
// succeeded.
bool on_silent_driver() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr && std::strcmp(driver, kSilentCaptureDriver) == 0;
}
constexpr int kMulawBias = 132;
// 32635 + 132 = 32767, so a biased magnitude still fits in 15 bits and bit 14 is the highest that
// mulaw_encode has to test.
constexpr int kMulawClip = 32635;  // the largest magnitude before the bias

// Starts SDL's audio subsystem when nothing else has; true when it runs.
// `started` tells whether this call started it (and so must stop it).
bool sdl_audio_up(bool& started, std::string* why) {
    started = false;
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why != nullptr) *why = std::string("SDL audio is unavailable (") + SDL_GetError() + ")";
        return false;
    }
    started = true;
    return true;
}

// A device name within the cap, never ending inside a UTF-8 character.
std::string capped_device_name(const char* name) {
    std::string out(name);
    if (out.size() <= kMaxCaptureDeviceName) return out;
    // out[n] is the first byte to be dropped. If it is a continuation byte (10xxxxxx), the cut
    // would split a character, so n moves back to that character's first byte: a two-byte
    // character at 254 and 255 gives n = 254 and goes as a whole.
    size_t n = kMaxCaptureDeviceName;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
    out.resize(n);
    return out;
}

// An id_ of 0 means closed. Both open and close may be repeated without effect, and a failed open
// gives back the audio subsystem if it had started it.
class SdlCaptureDevice : public CaptureDevice {
public:
    explicit SdlCaptureDevice(std::string name) : name_(std::move(name)) {}
    ~SdlCaptureDevice() override { close(); }

    bool open(std::string& why) override {
        if (id_ != 0) return true;
        if (!sdl_audio_up(started_audio_, &why)) return false;
        if (on_silent_driver()) {
            why = "no recording device (SDL's silent audio driver records nothing)";
            release_audio();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = kVoiceSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = kCaptureBufferFrames;
        SDL_AudioSpec have{};
        // The null callback in `want` makes SDL queue the recording for read() to fetch. Allowing
        // no changes (the last 0) makes SDL convert to the wanted format itself, so `have` needs
        // no look.
        id_ = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 1, &want, &have, 0);
        if (id_ == 0) {
            why = std::string("no recording device could be opened (") + SDL_GetError() + ")";
            release_audio();
            return false;
        }
        // SDL opens devices paused; recording starts here.
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }

    void close() override {
        if (id_ != 0) {
            SDL_CloseAudioDevice(id_);
            id_ = 0;
        }
        // Comes after the device is closed, because the device depends on the subsystem.
        release_audio();
    }

    size_t read(float* out, size_t max) override {
        if (id_ == 0 || max == 0) return 0;
        // SDL counts bytes, so 1024 samples are asked for as 4096. The call does not wait: it
        // returns what is queued, which may be nothing.
        const Uint32 got = SDL_DequeueAudio(id_, out, static_cast<Uint32>(max * sizeof(float)));
        return got / sizeof(float);
    }

private:
    void release_audio() {
        if (started_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        started_audio_ = false;
    }
    std::string name_;  // empty: the system default
    SDL_AudioDeviceID id_ = 0;
    bool started_audio_ = false;
};

}  // namespace

std::unique_ptr<CaptureDevice> make_sdl_capture_device(const std::string& name) {
    return std::make_unique<SdlCaptureDevice>(name);
}

std::vector<AudioInputDeviceInfo> list_sdl_capture_devices() {
    std::vector<AudioInputDeviceInfo> out;
    bool started = false;
    if (!sdl_audio_up(started, nullptr)) return out;
    if (on_silent_driver()) {
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return out;
    }
    std::string default_name;
#if SDL_VERSION_ATLEAST(2, 24, 0)
    char* name = nullptr;
    SDL_AudioSpec spec{};
    // Capped in the same way as the listed names, or a long default name would match none of them
    // below.
    if (SDL_GetDefaultAudioInfo(&name, &spec, 1) == 0 && name != nullptr) default_name = capped_device_name(name);
    SDL_free(name);
#endif
    // SDL may answer -1 when it cannot count the devices; the loop then does not run.
    const int count = std::min(SDL_GetNumAudioDevices(1), kMaxListedCaptureDevices);
    for (int i = 0; i < count; ++i) {
        const char* n = SDL_GetAudioDeviceName(i, 1);
        if (n == nullptr) continue;
        AudioInputDeviceInfo d;
        d.name = capped_device_name(n);
        // The match is by name, so two devices that share the default's name are both flagged.
        d.is_default = !default_name.empty() && d.name == default_name;
        out.push_back(std::move(d));
    }
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return out;
}

// The result is the inverted byte of sign, 3-bit exponent and 4-bit mantissa. For 0.5, v is 16384
// and pcm 16516; bit 14 is set, so the exponent stays 7, the mantissa is 0 and the byte is 0x8F.
// For -0.5 it is 0x0F, and for 0 it is 0xFF.
uint8_t mulaw_encode(float sample) {
    const int v = std::isfinite(sample) ? static_cast<int>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)) : 0;
    const uint8_t sign = v < 0 ? 0x80 : 0x00;
    const int pcm = std::min(std::abs(v), kMulawClip) + kMulawBias;
    int exponent = 7;
    // The bias keeps pcm at 132 or more, so a set bit is found at bit 7 (exponent 0) at the
    // latest.
    for (int mask = 0x4000; (pcm & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (pcm >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// Forgets an earlier refusal, so the new device gets its own try. Capture is off afterwards, even
// if it was on, until set_active(true) is called.
void VoiceCapture::set_device(std::unique_ptr<CaptureDevice> device) {
    if (device_ && active_) device_->close();
    device_ = std::move(device);
    active_ = false;
    refused_ = false;
    refusal_.clear();
    ring_.clear();
}

void VoiceCapture::set_active(bool on) {
    if (on == active_) return;
    if (!on) {
        if (device_) device_->close();
        active_ = false;
        ring_.clear();
        return;
    }
    if (refused_) return;
    if (!device_) device_ = make_sdl_capture_device();
    std::string why;
    if (!device_->open(why)) {
        refused_ = true;
        refusal_ = why;
        std::fprintf(stderr, "[voice] microphone capture is off: %s\n", why.c_str());
        return;
    }
    active_ = true;
}

// Reads until the device gives less than a full chunk, which means it has no more for now. The
// ring is trimmed only after that, so it may briefly exceed its limit.
void VoiceCapture::pull() {
    if (!active_ || !device_) return;
    float chunk[kCaptureReadChunk];
    for (;;) {
        const size_t n = device_->read(chunk, kCaptureReadChunk);
        // A NaN or infinity would spoil the loudness sum of a whole frame in pop_frame.
        for (size_t i = 0; i < n; ++i) ring_.push_back(std::isfinite(chunk[i]) ? chunk[i] : 0.0f);
        if (n < kCaptureReadChunk) break;
    }
    if (ring_.size() > kCaptureRingSamples) {
        // The oldest samples go first: with 5000 waiting, 904 are dropped from the front.
        ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(ring_.size() - kCaptureRingSamples));
    }
}

size_t VoiceCapture::drain_pcm(std::vector<float>& out, size_t max) {
    out.clear();
    if (max == 0) return 0;
    pull();
    const size_t n = std::min(max, ring_.size());
    out.resize(n);
    // The ring keeps samples as the device gave them, so the range is enforced on the way out; on
    // the other path mulaw_encode clamps.
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(ring_[i], -1.0f, 1.0f);
    ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

// With 500 samples waiting, successive loud frames take 240 and 240, and the last 20 stay for a
// later call. For a silent frame `out` is left as it was.
bool VoiceCapture::pop_frame(std::vector<uint8_t>& out) {
    pull();
    if (ring_.size() < kVoiceFrameMinSamples) return false;
    const size_t n = std::min(ring_.size(), kVoiceFrameMaxSamples);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(ring_[i]) * ring_[i];
    // Root mean square against full scale: a frame steady at 0.01 is sent, one at 0.005 is not. n
    // is at least 160 here, so the division is defined.
    const bool silent = std::sqrt(sum / static_cast<double>(n)) < kVoiceSilenceRms;
    if (!silent) {
        out.resize(n);
        for (size_t i = 0; i < n; ++i) out[i] = mulaw_encode(ring_[i]);
    }
    ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(n));
    return !silent;
}

}  // namespace tw::audio
