// A recording device whose samples a test hands in; it can be told to refuse
// opening.
#pragma once

#include "client/platform/audio_capture.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>

namespace tw::audio {

// Stands in for a microphone without hardware: a test fills pending or sets refuse directly, and
// read() drains the queue in order while the device is open.
class FakeCaptureDevice : public CaptureDevice {
public:
    std::deque<float> pending;
    bool refuse = false;
    // Refused attempts count in opens too, whereas closes counts only a close of an open device,
    // so closing twice adds one.
    int opens = 0, closes = 0;
    bool is_open = false;

    bool open(std::string& why) override {
        ++opens;
        if (refuse) {
            why = "the test device refuses";
            return false;
        }
        is_open = true;
        return true;
    }

    void close() override {
        if (is_open) ++closes;
        is_open = false;
    }

    size_t read(float* out, size_t max) override {
        if (!is_open) return 0;
        // A short read is normal: with 3 samples pending and max 5, it returns 3 and leaves the
        // rest of out unwritten.
        const size_t n = std::min(max, pending.size());
        std::copy_n(pending.begin(), n, out);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
};

}  // namespace tw::audio
