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

support::SupportDiagnosticSnapshot capture_support_diagnostics(const ClientApp& a);

// The four values every support desk call takes: the configured backend
// (empty when none is), the world id, the account ticket and the player's
// name.
support::SupportCaller support_caller(const ClientApp& a);

}  // namespace tw
