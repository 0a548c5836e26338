// The diagnostic snapshot that opening the support desk takes: where the
// player is, what the client runs at and how the connection fares, so that
// a report describes the moment the player asked for help.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "client/audio/sound_engine.h"
#include "client/hud/corner_readouts.h"
#include "client/session/session.h"
#include "client/windows/support_desk.h"

namespace tw {

inline constexpr double kSupportMinFrameS = 0.0005;
inline constexpr size_t kSupportRecentEvents = 20;

// The platform and graphics backend this client was built for, as a report
// names them ("Linux-OpenGL" here, "macOS-Metal" on the Metal build).
const char* support_platform_name();

// The desk's screenshot fits this box; failed read-backs before the desk
// opens without one.
inline constexpr int kSupportShotMaxWidth = 640, kSupportShotMaxHeight = 360;
inline constexpr int32_t kSupportShotRetries = 3;

// What the snapshot reads of the client: its session and its feed, and the
// values of the view and the account beside them.
struct SupportCaptureInputs {
    const ClientSession& session;
    const std::deque<FeedEntry>& feed;  // newest line first
    double client_clock = 0.0;
    std::string_view world_id;
    std::string_view auth_ticket;  // the stored ticket, never logged
    bool pocket_mode = false, third_person = false, vr_active = false;
    uint8_t graphics_tier = 0;
    // The QA layer's part, when the program has one.
    void (*fill_qa)(support::SupportDiagnosticSnapshot& d) = nullptr;
};

// The moment's snapshot: the session, the view, the frame, the player and
// the network, with the build's own platform name and version; the QA
// layer (when the program has one) adds the ground probe and the audit,
// render and dual-network JSON texts.
support::SupportDiagnosticSnapshot capture_support_diagnostics(const SupportCaptureInputs& in);

// The frame's step for a desk that asked to open, after the interface is
// drawn: `rgba` is the frame read back (width x height, rows top first),
// null when the read-back failed. A picture is shrunk to fit 640 x 360 and
// kept as PNG, and the desk opens (open_desk); a failed read-back is tried
// again next frame, and after the fourth failure the desk opens without a
// picture.
void support_screenshot_step(support::SupportUiState& desk, const uint8_t* rgba, int width, int height,
                             const std::function<void()>& open_desk);
// Reads the window's frame back and runs the step.
void capture_support_screenshot(support::SupportUiState& desk, int width, int height,
                                const std::function<void()>& open_desk);
// Opens the desk: a fresh confirmation and status line, no voice note, the
// microphones listed, then give_way (the shell's part: the open flag, the other large
// windows closed, the pointer freed), and a guest session started when one
// is needed.
void open_support_desk(support::SupportUiState& desk, SfxEngine& sfx, const support::SupportCaller& caller,
                       const std::function<void()>& give_way);

}  // namespace tw
