// The client's command line and window description.
#pragma once

#include "client/platform/app.h"
#include "client/platform/text_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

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
// Ports on the command line ("--port", "--agent-mcp"): a whole number in this range.
constexpr int64_t kMinCliPort = 1;
constexpr int64_t kMaxCliPort = 65535;
// The most bytes of an argument a refusal or warning line shows.
constexpr size_t kShownArgumentBytes = 48;

// What the command line decided beyond the application object.
struct CommandLineResult {
    bool help = false;                  // "--help" or "-h": print the usage text and leave
    std::string refusal;                // the first refusal; empty when the line is accepted
    std::vector<std::string> warnings;  // one "[client] ..." line per value clamped or option set aside
};

// Records the arguments, takes the session ticket from the environment
// (TW_AUTH_TICKET, else the file named by TW_AUTH_TICKET_FILE), and applies
// the options left to right. An unknown option, a bare argument, a value
// option without its value and a malformed or out-of-range value are
// refused (the first refusal is kept; the program then leaves without a
// window); values with a documented clamp are clamped with a warning. The
// ticket is never taken from the command line: "--auth-ticket" is set aside
// with a warning and its value skipped.
CommandLineResult apply_command_line(ClientApp& a, int argc, const char* const* argv);

// The usage text "--help" prints (lines ending in "\n").
const char* client_usage_text();

// Prints the warnings, then the refusal as "[client] FATAL: ..." or the usage
// text. Returns true when the program should leave now, with `exit_code`.
bool report_command_line(const CommandLineResult& r, int& exit_code);

// The window and its four callbacks, from the state the options left.
app::Desc make_app_desc(const ClientApp& a);

// atoi's reading (leading blanks, a sign, digits; 0 without digits), without
// its overflow: the result is clamped to the int32 range.
int32_t parse_int_prefix(const char* s, bool* had_digits = nullptr);

// A whole decimal number and nothing else (an optional sign, then digits);
// false for "", "12abc", "nine" or " 5". Saturates at the int64 range.
bool parse_whole_int(const std::string& s, int64_t& out);

// Outside text as a log line may show it: quoted, printable ASCII only
// (anything else becomes '?'), cut to `max_bytes` with "..." after.
std::string quote_for_log(const std::string& v, size_t max_bytes = kShownArgumentBytes);

// The account ticket, as "--auth-ticket" gives it (cut to 1023 bytes; never logged).
void set_auth_ticket(ClientApp& a, const std::string& ticket);

}  // namespace tw
