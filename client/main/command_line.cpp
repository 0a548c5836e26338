// The command line (see command_line.h).
#include "client/main/command_line.h"

#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/platform/atomic_file.h"
#include "shared/base/utf8_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Every option the client knows, in the order the usage text lists them.
// A value option takes its value after "=" in the same argument, or as the
// next argument whatever it looks like ("--name --solo" names the player
// "--solo").
struct OptionSpec {
    // The name carries its leading dashes and is matched whole, so --port is found but --por is
    // not.
    const char* name;
    const char* value;  // the value's placeholder in the usage text; nullptr for a flag
    const char* help;
};

// Parsing and the usage text both read this table: an option missing here is refused as unknown,
// and a null value field makes it a flag. What an option does lives apart, in apply_number,
// apply_value or apply_flag. A new entry needs a branch there too, since those chains end without
// an error for a name they do not handle.
constexpr OptionSpec kOptions[] = {
    {"--host", "HOST",
     "connect to this game server (the lobby is skipped); the connection goes to HOST, but the connect "
     "panel's host text comes from the player file when it holds one (the player file wins for that text)"},
    {"--port", "PORT", "the game server's port, 1..65535"},
    {"--solo", nullptr,
     "play on a local server on 127.0.0.1, started when nothing holds the port; a server already there is "
     "joined, and the feed says this session did not start it"},
    {"--no-autoserver", nullptr, "never start a local server"},
    {"--name", "NAME",
     "the player's name (19 characters at most); a name in the player file replaces it (the player file wins)"},
    {"--crew", "CODE", "join this crew (15 characters at most)"},
    {"--world-id", "ID", "the world whose assets are synced"},
    {"--asset-cache-dir", "DIR", "the folder of verified cached assets"},
    {"--title", "TEXT", "the window title"},
    {"--window", "WxH", "the window size in points, each side 160..7680"},
    {"--target-fps", "N", "cap the frame rate (clamped to 5..240)"},
    {"--gfx-tier", "N",
     "graphics tier for this run only: 0 Low, 1 Balanced, 2 High (clamped to 0..2); over a gfx_tier the "
     "files hold (the command line wins), which stays saved"},
    {"--auto-fps-governor", nullptr,
     "let the frame-rate governor lower and restore the tier (this run only); over a gfx_autofps=0 the files "
     "hold (the command line wins), which stays saved"},
    {"--3p", nullptr, "third-person camera"},
    {"--qa-hud", nullptr, "show the QA heads-up display"},
    {"--qa-inspector", nullptr, "open the QA inspector"},
    {"--agent-mcp", "PORT", "serve the agent endpoint on this loopback port, 1..65535"},
    {"--qa-mcp", "PORT", "the same as --agent-mcp"},
    {"--pocket-crypt", nullptr, "companion mode without a game server"},
    {"--vesk-url", "URL", "the backend's base URL for companion mode"},
    {"--auth-ticket", "TICKET", "not accepted: pass the ticket in TW_AUTH_TICKET or TW_AUTH_TICKET_FILE"},
    {"--mobile-touch-preview", nullptr,
     "preview the touch controls at tier 1 with the governor on and technicolor off (the command line wins "
     "over the files' gfx_tier, gfx_autofps and gfx_technicolor for this run)"},
    {"--vr-stereo-preview", nullptr, "preview VR with the in-process mock runtime"},
    {"--openxr", nullptr, "start an OpenXR session"},
    {"--no-openxr", nullptr, "no OpenXR session"},
    {"--no-world", nullptr, "keep the lobby's plain background instead of the world"},
    {"--exit-after-frames", "N", "leave after N frames (0 runs until the window closes)"},
    {"--screenshot", "FILE", "write the last frame to FILE (with --exit-after-frames)"},
    {"--script", "walk|idle|none", "scripted controls from the welcome on"},
    {"--script-seconds", "N", "length of the scripted run, 1..3600 seconds"},
    {"--capture-at", "T[,T...]", "world captures at up to 8 rising times, 0..3600 s after the welcome"},
    {"--test-slow-frame-ms", "MS", "tests only: the first frame after the welcome sleeps this long, 0..60000"},
    {"--capture-meshes", nullptr, "tests only: each world capture also writes the triangles of its warriors, projectiles and barriers"},
    {"--help", nullptr, "print this text and leave"},
};

// The help text and the refusal for --capture-at spell out 8 and 3600 themselves, so a change to
// either constant must be made there as well.
constexpr size_t kMaxCaptures = 8;
constexpr double kMaxCaptureTime_s = 3600.0;

// Returns a pointer into the static table, valid for the whole run, or nullptr for a name no entry
// has.
const OptionSpec* find_option(const std::string& name) {
    for (const OptionSpec& o : kOptions) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

// Text into a fixed field, cut where a whole character ends: half of one
// would show as a broken glyph (over the warrior, for a name) and travel in
// the hello.
void copy_whole_characters(char* dst, size_t cap, const std::string& v) {
    // With a capacity of 0, cap - 1 would wrap round to the largest size_t and the cut would limit
    // nothing.
    if (cap == 0) return;
    copy_cut(dst, cap, utf8_cut(v, cap - 1));
}

// One pass over the line: the application object, and what is refused or
// warned about.
struct LineContext {
    // Both are references, so the const methods below can still change the application and the
    // result. The context must not outlive the apply_command_line call that owns the result.
    ClientApp& a;
    CommandLineResult& r;

    // Keeps the first refusal and drops later ones. The pass goes on after it, so warnings from
    // the rest of the line are still collected.
    void refuse(const std::string& why) const {
        if (r.refusal.empty()) r.refusal = why;
    }
    void warn(const std::string& line) const { r.warnings.push_back("[client] " + line); }
    // A whole number lo..hi, or a refusal naming the option and the range.
    bool whole_in(const std::string& opt, const std::string& v, int64_t lo, int64_t hi, int64_t& out) const {
        // The parse writes out before the range is checked, so out may hold a number beyond the
        // range when this returns false. Callers use it only on true.
        if (parse_whole_int(v, out) && out >= lo && out <= hi) return true;
        refuse(opt + " takes a whole number " + std::to_string(lo) + ".." + std::to_string(hi) + ", not " +
               quote_for_log(v));
        return false;
    }
    // A whole number clamped to lo..hi with a warning; a malformed one is refused.
    bool whole_clamped(const std::string& opt, const std::string& v, int64_t lo, int64_t hi, int64_t& out) const {
        if (!parse_whole_int(v, out)) {
            refuse(opt + " takes a whole number, not " + quote_for_log(v));
            return false;
        }
        // For --target-fps 500 with the range 5..240, c becomes 240, which differs from 500, so
        // the warning is added and 240 is handed back. A value already in range passes without a
        // warning.
        const int64_t c = std::clamp(out, lo, hi);
        if (c != out)
            warn(opt + " " + quote_for_log(v) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi) +
                 "; " + std::to_string(c) + " is used");
        out = c;
        return true;
    }
    // Text cut to the buffer's capacity on a character boundary, with a
    // warning when it was cut.
    void text_cut(const std::string& opt, char* dst, size_t cap, const std::string& v) const {
        copy_whole_characters(dst, cap, v);
        // The warning quotes dst after the copy, so it shows the text that was kept, not the text
        // that was typed.
        if (v.size() > cap - 1)
            warn(opt + " keeps its first " + std::to_string(cap - 1) + " characters: " + quote_for_log(dst));
    }
};

// Up to 8 rising times in seconds, comma-separated, each 0..3600.
bool parse_capture_times(const std::string& v, std::vector<double>& out) {
    // Times gather in a local list and reach out only when the whole text is good, so a refused
    // list leaves the earlier times as they were.
    std::vector<double> times;
    size_t at = 0;
    // The test is <= so that a trailing comma gives one more, empty part, which is refused. "6,7"
    // yields "6" with at moving to 2, then "7" with at moving to 4, past the size of 3, and the
    // loop ends. "6," comes round again at 2, equal to its size, and fails. An empty text fails
    // the same way.
    while (at <= v.size()) {
        // When no comma is left, find gives npos, and the minimum turns that into the end of the
        // text.
        const size_t comma = std::min(v.find(',', at), v.size());
        const std::string part = v.substr(at, comma - at);
        char* end = nullptr;
        // strtod stops at the first character it cannot use, so end must reach the end of the part
        // or "6s" would pass as 6. The range test is written as a negated "inside" so that NaN,
        // which fails every comparison, is refused too. Equal times are refused along with falling
        // ones, and a ninth time is refused before it is added.
        const double t = std::strtod(part.c_str(), &end);
        if (part.empty() || end != part.c_str() + part.size() || !(t >= 0.0 && t <= kMaxCaptureTime_s) ||
            (!times.empty() && t <= times.back()) || times.size() == kMaxCaptures)
            return false;
        times.push_back(t);
        at = comma + 1;
    }
    out = std::move(times);
    return true;
}

// TW_AUTH_TICKET, else the first line of the file TW_AUTH_TICKET_FILE names.
void ticket_from_environment(ClientApp& a) {
    // A variable that is set but empty counts as unset here, so the file is still tried.
    const char* env = std::getenv("TW_AUTH_TICKET");
    if (env != nullptr && env[0] != '\0') {
        set_auth_ticket(a, env);
        a.auth_ticket_from_environment = true;
        return;
    }
    const char* file = std::getenv("TW_AUTH_TICKET_FILE");
    if (file == nullptr || file[0] == '\0') return;
    std::string text;
    // The two bytes beyond the longest ticket leave room for a line end of \r\n after a ticket of
    // full length.
    if (!platform_io::read_file_bounded(file, kMaxTicketBytes + 2, text, nullptr)) {
        std::fprintf(stderr, "[warn] TW_AUTH_TICKET_FILE cannot be read; no session ticket\n");
        return;
    }
    // Without a line end find_first_of gives npos and the whole text is kept. The length is
    // checked only after this cut, so the line end does not count towards it. An empty first line
    // sets no ticket and prints no warning.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.size() > kMaxTicketBytes) {
        std::fprintf(stderr, "[warn] TW_AUTH_TICKET_FILE holds an over-long ticket; no session ticket\n");
        return;
    }
    if (!text.empty()) {
        set_auth_ticket(a, text);
        a.auth_ticket_from_environment = true;
    }
}

// The tier is written to the settings, the governor and the applied tier together, with the render
// scale that belongs to it, so that they agree from the start. The governor is replaced by a fresh
// one first, which drops any state it held. cli_gfx_tier records separately that the tier came
// from the command line.
void apply_gfx_tier(ClientApp& a, int n) {
    const int t = std::clamp(n, 0, kMaxCliGfxTier);
    a.cli_gfx_tier = t;
    a.graphics.gfx_tier = t;
    a.fps_governor = AutoFpsGovernor{};
    a.fps_governor.tier = static_cast<uint8_t>(t);
    a.applied_gfx_tier = static_cast<uint8_t>(t);
    a.render_scale = render_scale_for_tier(t);
}

// The options whose value is a number.
bool apply_number(const LineContext& c, const std::string& opt, const std::string& v) {
    ClientApp& a = c.a;
    int64_t n = 0;
    if (opt == "--port") {
        if (c.whole_in(opt, v, kMinCliPort, kMaxCliPort, n)) a.server_port = static_cast<uint16_t>(n);
    } else if (opt == "--agent-mcp" || opt == "--qa-mcp") {
        if (c.whole_in(opt, v, kMinCliPort, kMaxCliPort, n)) a.mcp_port = static_cast<uint16_t>(n);
    } else if (opt == "--target-fps") {
        if (c.whole_clamped(opt, v, kMinTargetFps, kMaxTargetFps, n)) a.target_fps = static_cast<int32_t>(n);
    } else if (opt == "--gfx-tier") {
        if (c.whole_clamped(opt, v, 0, kMaxCliGfxTier, n)) apply_gfx_tier(a, static_cast<int>(n));
    } else if (opt == "--exit-after-frames") {
        // The upper bound is the type's own maximum, so in practice only negative or malformed
        // counts are refused.
        if (c.whole_in(opt, v, 0, std::numeric_limits<int64_t>::max(), n)) a.exit_after_frames = static_cast<uint64_t>(n);
    } else if (opt == "--script-seconds") {
        if (c.whole_in(opt, v, kMinScriptSeconds, kMaxScriptSeconds, n)) a.script_seconds = static_cast<int32_t>(n);
    } else if (opt == "--test-slow-frame-ms") {
        if (c.whole_in(opt, v, 0, kMaxTestSlowFrame_ms, n)) a.test_slow_frame_ms = static_cast<int32_t>(n);
    } else {
        return false;
    }
    return true;
}

// Takes the options that have a value, the numeric ones first. opt is the table's own spelling, so
// --name=Ann and --name Ann arrive here alike.
void apply_value(const LineContext& c, const std::string& opt, const std::string& v) {
    ClientApp& a = c.a;
    if (apply_number(c, opt, v)) return;
    if (opt == "--host") {
        a.server_host = v;
        // The panel's text is a fixed field and may be cut, while server_host, which the
        // connection uses, keeps the full name.
        copy_whole_characters(a.host_input, sizeof a.host_input, v);
        a.tome_open = false;
        // The server named is the one played on: a silent host is retried,
        // never replaced by a local one. Only --solo (before or after) starts one.
        if (!a.solo) a.auto_server = false;
    } else if (opt == "--name") {
        c.text_cut(opt, a.player_name, sizeof a.player_name, v);
    } else if (opt == "--crew") {
        c.text_cut(opt, a.crew_code, sizeof a.crew_code, v);
        a.crew_code_given = true;
    } else if (opt == "--title") {
        a.window_title = v;
    } else if (opt == "--asset-cache-dir") {
        a.asset_cache_dir = v;
    } else if (opt == "--world-id") {
        a.world_id = v;
    } else if (opt == "--vesk-url") {
        a.vesk_url = v;
    } else if (opt == "--auth-ticket") {
        // A ticket on the command line shows in the process list and would be
        // replayed on relaunch; it is never taken from here.
        c.warn("--auth-ticket is not accepted; pass the session ticket in TW_AUTH_TICKET or TW_AUTH_TICKET_FILE");
    } else if (opt == "--screenshot") {
        a.screenshot_path = v;
    } else if (opt == "--script") {
        if (!parse_control_script(v, a.control_script))
            c.refuse("--script takes walk, idle or none, not " + quote_for_log(v));
    } else if (opt == "--window") {
        // The fields can be passed directly because parse_window_size writes them only when both
        // sides are good. A refused value leaves the earlier size in place.
        if (!parse_window_size(v, a.window_width_pt, a.window_height_pt))
            c.refuse("--window takes WxH, each " + std::to_string(kMinWindowSide_pt) + ".." +
                     std::to_string(kMaxWindowSide_pt) + ", not " + quote_for_log(v));
    } else if (opt == "--capture-at") {
        if (!parse_capture_times(v, a.capture_at_s))
            c.refuse("--capture-at takes up to 8 rising seconds 0..3600 after the welcome (e.g. 6,7), not " +
                     quote_for_log(v));
    }
}

// Flags act in the order they stand on the line, so for two that set the same field the later one
// wins: --openxr --no-openxr ends with no session requested, the reverse order with one.
void apply_flag(const LineContext& c, const std::string& opt) {
    ClientApp& a = c.a;
    if (opt == "--solo") {
        // This replaces the address of an earlier --host. A --host after --solo replaces the
        // loopback address in turn, but leaves auto_server on because solo is already set.
        a.server_host = kLoopbackHost;
        a.auto_server = true;
        a.solo = true;
        a.tome_open = false;
    } else if (opt == "--qa-hud") {
        a.qa_overlay.qa_hud = true;
    } else if (opt == "--qa-inspector") {
        a.qa_inspector_open = true;
        a.qa_inspector_passthrough = false;
    } else if (opt == "--auto-fps-governor") {
        a.cli_auto_fps = true;
        a.graphics.gfx_autofps = true;
    } else if (opt == "--capture-meshes") {
        a.capture_meshes = true;
    } else if (opt == "--no-autoserver") {
        a.auto_server = false;
    } else if (opt == "--no-world") {
        // Runs that measure the network on a software renderer keep the
        // lobby's plain background instead of the world.
        a.world_drawing_off = true;
    } else if (opt == "--pocket-crypt") {
        // pocket_mode must be set before the window is described, since make_app_desc picks the
        // swap interval from it. start_pocket_mode sets the same pace values again at start-up.
        a.pocket_mode = true;
        a.pocket_fps = 30;
        a.pocket_swap_interval = 2;
        a.pocket_zero_enet_cpu = true;
        a.auto_server = false;
        a.tome_open = false;
    } else if (opt == "--3p") {
        a.third_person = true;
    } else if (opt == "--mobile-touch-preview") {
        a.touch_preview = {true, true};
        // Assigning the whole struct also discards what earlier options wrote into it. The
        // governor, applied tier and render scale are then set to match tier 1.
        a.graphics = GraphicsSettings{1, true, false, false};
        a.fps_governor = AutoFpsGovernor{};
        a.fps_governor.tier = 1;
        a.third_person = true;
        a.applied_gfx_tier = 1;
        a.render_scale = 1.0f;
    } else if (opt == "--vr-stereo-preview") {
        a.vr_stereo_preview = true;
        a.third_person = false;
        a.graphics.vr = true;
    } else if (opt == "--openxr") {
        a.openxr_requested = true;
        a.third_person = false;
        a.graphics.vr = true;
    } else if (opt == "--no-openxr") {
        a.openxr_requested = false;
        a.graphics.vr = false;
    } else if (opt == "--help") {
        c.r.help = true;
    }
}

// One argument at `i` (and its value, which moves `i` on).
void apply_argument(const LineContext& c, int argc, const char* const* argv, int& i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    // The name ends at the first "=", so --title=a=b gives the name --title and the value a=b.
    // With no "=" eq is npos and substr keeps the whole argument.
    const std::string name = arg == "-h" ? "--help" : arg.substr(0, eq);
    // A single dash is accepted only for -h. Anything else that does not start with two dashes
    // skips the lookup and is refused below, as an unknown option if it starts with a dash and
    // otherwise as an unexpected argument.
    const OptionSpec* o = arg.rfind("--", 0) == 0 || arg == "-h" ? find_option(name) : nullptr;
    if (o == nullptr) {
        c.refuse((arg.empty() || arg[0] != '-' ? "unexpected argument " : "unknown option ") + quote_for_log(arg) +
                 " (--help lists the options)");
        return;
    }
    if (o->value == nullptr) {
        if (eq != std::string::npos) c.refuse(std::string(o->name) + " takes no value, not " + quote_for_log(arg));
        else apply_flag(c, o->name);
        return;
    }
    if (eq != std::string::npos) {
        // An empty value after "=" is passed on as it is: --crew= gives an empty code, while
        // --port= is refused by the number parser.
        apply_value(c, o->name, arg.substr(eq + 1));
    } else if (i + 1 < argc && argv[i + 1] != nullptr) {
        apply_value(c, o->name, argv[++i]);
    } else {
        c.refuse("option " + quote_for_log(arg) + " needs a value (" + o->value + ")");
    }
}

}  // namespace

// Reads leading white space, one optional sign and the digits that follow, and ignores the rest:
// "42abc" gives 42. A null pointer or text without digits gives 0, and only had_digits tells that
// from a real 0.
int32_t parse_int_prefix(const char* s, bool* had_digits) {
    if (had_digits != nullptr) *had_digits = false;
    if (s == nullptr) return 0;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long v = 0;
    bool any = false;
    while (*s >= '0' && *s <= '9') {
        any = true;
        // Once v has passed the int range, further digits are skipped, so the long long cannot
        // overflow however long the text is. For "99999999999" v stops at 9999999999 and the final
        // clamp makes it INT_MAX. Negating before the clamp lets -2147483648 come out exactly.
        if (v < static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*s - '0');
        ++s;
    }
    if (had_digits != nullptr) *had_digits = any;
    if (negative) v = -v;
    return static_cast<int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Stricter than parse_int_prefix: after one optional sign every character must be a digit, so
// spaces, "12a", a lone sign and empty text all return false. out is written only on success.
bool parse_whole_int(const std::string& s, int64_t& out) {
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i >= s.size()) return false;
    const bool negative = s[0] == '-';
    // The largest v still below the limit, times ten plus nine, fits in int64_t. From the limit
    // on, digits are checked but no longer added, so an over-long number still parses and stays
    // huge, which the callers' range checks then deal with.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10 - 10;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        if (v < kLimit) v = v * 10 + (s[i] - '0');
    }
    out = negative ? -v : v;
    return true;
}

// Makes foreign text fit for one log line: control characters, bytes outside ASCII and the
// apostrophe each become "?", so the text can neither break the line nor close its own quotes.
// "a'b" comes out as 'a?b'. The limit counts input bytes, and "..." marks a cut.
std::string quote_for_log(const std::string& v, size_t max_bytes) {
    std::string out = "'";
    for (char ch : v.substr(0, max_bytes)) out += (ch >= 0x20 && ch < 0x7F && ch != '\'') ? ch : '?';
    if (v.size() > max_bytes) out += "...";
    return out + "'";
}

// Applies the environment's ticket, then the arguments from left to right. Options that were
// applied stay in the application object even when another is refused, so the caller must look at
// the result, which report_command_line does, before going on.
CommandLineResult apply_command_line(ClientApp& a, int argc, const char* const* argv) {
    CommandLineResult r;
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
        // init_cb uses this path when it starts the local server, and configure_updater passes the
        // stored arguments, program name included, as those for a relaunch.
        a.exe_path = argv[0];
        a.args.clear();
        for (int i = 0; i < argc; ++i) {
            if (argv[i] != nullptr) a.args.emplace_back(argv[i]);
        }
    }
    ticket_from_environment(a);
    const LineContext c{a, r};
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        if (argv[i] != nullptr) apply_argument(c, argc, argv, i);
    }
    // Settles the VR flags after the whole line is read, whatever the order was. --openxr --3p
    // would otherwise leave the third-person camera on, and --vr-stereo-preview --no-openxr would
    // leave graphics.vr off.
    if (a.vr_stereo_preview || a.openxr_requested) {
        a.third_person = false;
        a.graphics.vr = true;
    }
    return r;
}

const char* client_usage_text() {
    // The text is built on the first call and kept in a static, so the returned pointer stays
    // valid after the function ends.
    static const std::string text = [] {
        std::string t = "usage: tarnwick_client [options]\n"
                        "Without --host or --solo the lobby opens and waits for the player's choice.\n"
                        "A value follows its option as the next argument or after '='.\n\n";
        for (const OptionSpec& o : kOptions) {
            std::string left = std::string("  ") + o.name + (o.value != nullptr ? std::string(" ") + o.value : "");
            // Pads the left column to 32 characters so that the help texts line up: "  --host
            // HOST" has 13 and gets 19 spaces. A longer entry still gets one space before its
            // help.
            left.resize(std::max<size_t>(left.size() + 1, 32), ' ');
            t += left + o.help + "\n";
        }
        t += "\nThe preference files are read after the command line: the player file ~/.tarnwick_player.cfg "
             "(the name, the host text, then the settings), then the settings file ~/.tarnwick/settings.cfg, "
             "which wins over the player file. Where an option and a file set the same thing, the file wins "
             "(--name, the host text of --host), except the graphics options --gfx-tier, --auto-fps-governor "
             "and --mobile-touch-preview, where the command line wins for that run.\n";
        t += "\nThe session ticket comes from TW_AUTH_TICKET, or the first line of the file TW_AUTH_TICKET_FILE "
             "names.\n";
        return t;
    }();
    return text.c_str();
}

// Returns true when the program should leave, with the exit code set, and leaves exit_code alone
// otherwise. Warnings are printed in either case. A refusal is looked at before help, so --help
// beside a bad option ends with code 1 and no usage text.
bool report_command_line(const CommandLineResult& r, int& exit_code) {
    for (const std::string& w : r.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!r.refusal.empty()) {
        std::fprintf(stderr, "[client] FATAL: %s\n", r.refusal.c_str());
        exit_code = 1;
        return true;
    }
    if (r.help) {
        std::fputs(client_usage_text(), stdout);
        exit_code = 0;
        return true;
    }
    return false;
}

bool parse_window_size(const std::string& v, int& w, int& h) {
    // Splits at the first lower-case x: "1280x720" gives "1280" and "720". In "1280x720x2" the
    // second part keeps an x and fails the digits-only test.
    const size_t x = v.find('x');
    if (x == std::string::npos) return false;
    const std::string a = v.substr(0, x), b = v.substr(x + 1);
    const auto side = [](const std::string& t, int& out) {
        // Five digits at most keep atoi within int, and the digits-only test rules out signs and
        // spaces, which atoi itself would accept.
        if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::atoi(t.c_str());
        return out >= kMinWindowSide_pt && out <= kMaxWindowSide_pt;
    };
    int ww = 0, hh = 0;
    if (!side(a, ww) || !side(b, hh)) return false;
    w = ww;
    h = hh;
    return true;
}

// Copies the size, title and pace out of the application object, so it has to run after
// apply_command_line for those options to take effect.
app::Desc make_app_desc(const ClientApp& a) {
    app::Desc d;
    d.init_cb = init_cb;
    d.frame_cb = frame_cb;
    d.cleanup_cb = cleanup_cb;
    d.display_lost_cb = display_lost_cb;
    d.event_cb = event_cb;
    d.width = a.window_width_pt;
    d.height = a.window_height_pt;
    d.sample_count = 1;
    // Companion mode presents on every second display refresh, which is 30 frames a second on a 60
    // Hz display, in step with its pocket_fps of 30.
    d.swap_interval = a.pocket_mode ? 2 : 1;
    d.high_dpi = true;
    d.window_title = a.window_title;
    return d;
}

// Keeps the ticket twice: whole in pocket_auth_ticket, and cut to the fixed field in auth_ticket.
// An empty ticket clears the given flag.
void set_auth_ticket(ClientApp& a, const std::string& ticket) {
    a.pocket_auth_ticket = ticket;
    copy_cut(a.auth_ticket, sizeof a.auth_ticket, ticket);
    a.auth_ticket_given = !ticket.empty();
}

}  // namespace tw
