// The diagnostic snapshot that opening the support desk takes: where the
// player is, what the client runs at and how the connection fares, so that
// a report describes the moment the player asked for help.
#pragma once

#include <cstdint>
#include <string>

#include "client/main/support_desk.h"

namespace tw {

struct ClientApp;

inline constexpr const char* kSupportPlatform = "macOS-Metal";
inline constexpr const char* kSupportClientVersion = "0.2.0";
inline constexpr double kSupportMinFrameS = 0.0005;
inline constexpr size_t kSupportRecentEvents = 20;

// "YYYY-MM-DDTHH:MM:SSZ" of a Unix time; "HH:MM:SS" of a session clock.
std::string utc_iso8601(int64_t unix_s);
std::string session_timecode(double seconds);
// Yaw in degrees within [0, 360).
float yaw_degrees_0_360(float yaw_rad);

// The desk's screenshot fits this box; failed read-backs before the desk
// opens without one.
inline constexpr int kSupportShotMaxWidth = 640, kSupportShotMaxHeight = 360;
inline constexpr int32_t kSupportShotRetries = 3;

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
