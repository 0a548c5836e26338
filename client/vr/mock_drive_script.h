// The mock runtime's driven input for headset-free runs: a small text file
// (named by TW_MOCK_XR_SCRIPT) that moves the head and sets the hands from
// a given frame on. Each line is one step, applied when the runtime waits
// for that frame (frames count from 0 at the session's first wait):
//
//   head <frame> <px> <py> <pz> <qx> <qy> <qz> <qw>
//   hand <frame> <left|right|both> <valid 0|1> <px> <py> <pz> <qx> <qy> <qz> <qw>
//        <lvx> <lvy> <lvz> <avx> <avy> <avz> <trigger> <grip> <stick x> <stick y>
//        <primary 0|1> <secondary 0|1> <thumb click 0|1>
//
// (a hand step is one line). Blank lines and lines starting with '#' are
// skipped. The file comes from outside the runtime: its size and step count
// are capped, every number must be finite and in range, and one bad line
// refuses the whole script (no step of it is applied).
#pragma once

#include "client/render/stereo_frame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::vr {

inline constexpr size_t kMaxDriveScriptBytes = 64 * 1024;
inline constexpr size_t kMaxDriveScriptSteps = 256;
inline constexpr uint32_t kMaxDriveScriptFrame = 1000000;
inline constexpr float kMaxDrivePosition_m = 1000.0f;     // |coordinate| of a head or hand
inline constexpr float kMaxDriveSpeed = 1000.0f;          // |component| of a velocity, m/s or rad/s

enum class DriveTarget : uint8_t { Head = 0, Hand = 1 };

struct MockDriveStep {
    uint32_t frame = 0;                 // applied from this waited frame on
    DriveTarget target = DriveTarget::Head;
    VrHand hand = VrHand::Right;        // a hand step's hand (Both sets the two)
    Vec3 head_position{};               // a head step's pose (the orientation as given)
    Quat head_orientation{};
    VrControllerSample sample;          // a hand step's sample
};

// The steps of a script in file order; false with the reason (naming the
// line) and `out` untouched on any refusal.
bool parse_mock_drive_script(std::string_view text, std::vector<MockDriveStep>& out, std::string* why);

}  // namespace tw::vr
