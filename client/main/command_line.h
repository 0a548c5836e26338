// The client's command line and window description.
#pragma once

#include "client/platform/app.h"

#include <string>

namespace tw {

struct ClientApp;

constexpr int kWindowWidth_pt = 1360;
constexpr int kWindowHeight_pt = 820;
// "--window WxH": the window's size in points, each 160..7680.
constexpr int kMinWindowSide_pt = 160;
constexpr int kMaxWindowSide_pt = 7680;
// Reads "WxH" within those limits; false leaves w and h alone.
bool parse_window_size(const std::string& v, int& w, int& h);
constexpr int kMinTargetFps = 5;
constexpr int kMaxTargetFps = 240;
constexpr int kMaxCliGfxTier = 2;
constexpr size_t kMaxTicketBytes = 1023;

// Records the arguments, takes the session ticket from the environment
// (TW_AUTH_TICKET, else the file named by TW_AUTH_TICKET_FILE), and applies
// the options left to right. The ticket is never taken from the command
// line: "--auth-ticket" is refused with a "[warn]" line and its value skipped.
void apply_command_line(ClientApp& a, int argc, const char* const* argv);

// The window and its four callbacks, from the state the options left.
app::Desc make_app_desc(const ClientApp& a);

// atoi's reading (leading blanks, a sign, digits; 0 without digits), without
// its overflow: the result is clamped to the int32 range.
int32_t parse_int_prefix(const char* s, bool* had_digits = nullptr);

// Copies at most cap - 1 bytes of `text` into a terminated buffer.
void copy_cut(char* dst, size_t cap, const std::string& text);

// The account ticket, as "--auth-ticket" gives it (cut to 1023 bytes; never logged).
void set_auth_ticket(ClientApp& a, const std::string& ticket);

}  // namespace tw
