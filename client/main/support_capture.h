// The diagnostic snapshot that opening the support desk takes: where the
// player is, what the client runs at and how the connection fares, so that
// a report describes the moment the player asked for help.
#pragma once

#include <cstdint>
#include <string>

#include "client/windows/support_desk.h"

namespace tw {

struct ClientApp;

inline constexpr double kSupportMinFrameS = 0.0005;
inline constexpr size_t kSupportRecentEvents = 20;

// The platform and graphics backend this client was built for, as a report
// names them ("Linux-OpenGL" here, "macOS-Metal" on the Metal build).
const char* support_platform_name();

// The desk's screenshot fits this box; failed read-backs before the desk
// opens without one.
inline constexpr int kSupportShotMaxWidth = 640, kSupportShotMaxHeight = 360;
inline constexpr int32_t kSupportShotRetries = 3;

// The moment's snapshot: the session, the view, the frame, the player and
// the network, with the build's own platform name and version; the QA
// layer (when the program has one) adds the ground probe and the audit,
// render and dual-network JSON texts.
support::SupportDiagnosticSnapshot capture_support_diagnostics(const ClientApp& a);

// The frame's step for a desk that asked to open, after the interface is
// drawn: `rgba` is the frame read back (width x height, rows top first),
// null when the read-back failed. A picture is shrunk to fit 640 x 360 and
// kept as PNG, and the desk opens; a failed read-back is tried again next
// frame, and after the fourth failure the desk opens without a picture.
void support_screenshot_step(ClientApp& a, const uint8_t* rgba, int width, int height);
// Reads the window's frame back and runs the step.
void capture_support_screenshot(ClientApp& a, int width, int height);
// Opens the desk: the open flag, a fresh confirmation and status line, the
// microphones listed, the other large windows closed, the pointer freed, and
// a guest session started when one is needed.
void open_support_desk(ClientApp& a);

// The four values every support desk call takes: the configured backend
// (empty when none is), the world id, the account ticket and the player's
// name.
support::SupportCaller support_caller(const ClientApp& a);

}  // namespace tw
