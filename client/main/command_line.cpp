// The command line (see command_line.h).
#include "client/main/command_line.h"

#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/platform/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Value options: the value follows "=" in the same argument, or is the next
// argument (skipped afterwards); at the end of the line the option is ignored.
struct ValueOption {
    const char* name;
    bool accepts_equals;
};

constexpr ValueOption kValueOptions[] = {
    {"--host", false},          {"--agent-mcp", true},   {"--qa-mcp", true},     {"--target-fps", true},
    {"--gfx-tier", true},       {"--port", false},       {"--name", false},      {"--crew", false},
    {"--title", false},         {"--asset-cache-dir", false}, {"--world-id", false}, {"--vesk-url", true},
    {"--auth-ticket", true},    {"--exit-after-frames", true}, {"--screenshot", true},
    {"--script", true},         {"--script-seconds", true}, {"--capture-at", true},
    {"--window", true},         {"--test-slow-frame-ms", true},
};

// Up to 8 rising times in seconds, comma-separated, each 0..3600.
bool parse_capture_times(const std::string& v, std::vector<double>& out) {
    constexpr size_t kMaxCaptures = 8;
    constexpr double kMaxCaptureTime_s = 3600.0;
    std::vector<double> times;
    size_t at = 0;
    while (at <= v.size()) {
        const size_t comma = std::min(v.find(',', at), v.size());
        const std::string part = v.substr(at, comma - at);
        char* end = nullptr;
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
    const char* env = std::getenv("TW_AUTH_TICKET");
    if (env != nullptr && env[0] != '\0') {
        set_auth_ticket(a, env);
        return;
    }
    const char* file = std::getenv("TW_AUTH_TICKET_FILE");
    if (file == nullptr || file[0] == '\0') return;
    std::string text;
    if (!platform_io::read_file_bounded(file, kMaxTicketBytes + 2, text, nullptr)) {
        std::fprintf(stderr, "[warn] TW_AUTH_TICKET_FILE cannot be read; no session ticket\n");
        return;
    }
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.size() > kMaxTicketBytes) {
        std::fprintf(stderr, "[warn] TW_AUTH_TICKET_FILE holds an over-long ticket; no session ticket\n");
        return;
    }
    if (!text.empty()) set_auth_ticket(a, text);
}

void apply_gfx_tier(ClientApp& a, int n) {
    const int t = std::clamp(n, 0, kMaxCliGfxTier);
    a.cli_gfx_tier = t;
    a.graphics.gfx_tier = t;
    a.fps_governor = AutoFpsGovernor{};
    a.fps_governor.tier = t;
    a.applied_gfx_tier = static_cast<uint8_t>(t);
    a.render_scale = render_scale_for_tier(t);
}

void apply_value(ClientApp& a, const std::string& opt, const std::string& v) {
    const int n = parse_int_prefix(v.c_str());
    if (opt == "--host") {
        a.server_host = v;
        copy_cut(a.host_input, sizeof a.host_input, v);
        a.tome_open = false;
        // The server named is the one played on: a silent host is retried,
        // never replaced by a local one. Only --solo (before or after) starts one.
        if (!a.solo) a.auto_server = false;
    } else if (opt == "--agent-mcp" || opt == "--qa-mcp") {
        a.mcp_port = static_cast<uint16_t>(n);
    } else if (opt == "--target-fps") {
        a.target_fps = std::clamp(n, kMinTargetFps, kMaxTargetFps);
    } else if (opt == "--gfx-tier") {
        apply_gfx_tier(a, n);
    } else if (opt == "--port") {
        a.server_port = static_cast<uint16_t>(n);
    } else if (opt == "--name") {
        copy_cut(a.player_name, sizeof a.player_name, v);
    } else if (opt == "--crew") {
        copy_cut(a.crew_code, sizeof a.crew_code, v);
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
        std::fprintf(stderr, "[warn] --auth-ticket is not accepted; pass the session ticket in TW_AUTH_TICKET "
                             "or TW_AUTH_TICKET_FILE\n");
    } else if (opt == "--exit-after-frames") {
        a.exit_after_frames = static_cast<uint64_t>(std::max(n, 0));
    } else if (opt == "--screenshot") {
        a.screenshot_path = v;
    } else if (opt == "--script") {
        if (!parse_control_script(v, a.control_script))
            std::fprintf(stderr, "[warn] --script takes walk, idle or none; the player's controls stay\n");
    } else if (opt == "--window") {
        if (!parse_window_size(v, a.window_width_pt, a.window_height_pt))
            std::fprintf(stderr, "[warn] --window takes WxH, each %d..%d; the window keeps its size\n",
                         kMinWindowSide_pt, kMaxWindowSide_pt);
    } else if (opt == "--capture-at") {
        if (!parse_capture_times(v, a.capture_at_s))
            std::fprintf(stderr, "[warn] --capture-at takes up to 8 rising seconds after the welcome, e.g. 6,7\n");
    } else if (opt == "--script-seconds") {
        a.script_seconds = std::clamp(n, kMinScriptSeconds, kMaxScriptSeconds);
    } else if (opt == "--test-slow-frame-ms") {
        a.test_slow_frame_ms = std::clamp(n, 0, kMaxTestSlowFrame_ms);
    }
}

void apply_flag(ClientApp& a, const std::string& opt) {
    if (opt == "--solo") {
        a.server_host = kLoopbackHost;
        a.auto_server = true;
        a.solo = true;
        a.tome_open = false;
    } else if (opt == "--qa-hud") {
        a.qa_hud = true;
    } else if (opt == "--qa-inspector") {
        a.qa_inspector_open = true;
        a.qa_inspector_passthrough = false;
    } else if (opt == "--auto-fps-governor") {
        a.cli_auto_fps = true;
        a.graphics.gfx_autofps = true;
    } else if (opt == "--no-autoserver") {
        a.auto_server = false;
    } else if (opt == "--no-world") {
        // Runs that measure the network on a software renderer keep the
        // lobby's plain background instead of the world.
        a.world_drawing_off = true;
    } else if (opt == "--pocket-crypt") {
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
    }
}

}  // namespace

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
        if (v < static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*s - '0');
        ++s;
    }
    if (had_digits != nullptr) *had_digits = any;
    if (negative) v = -v;
    return static_cast<int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

void copy_cut(char* dst, size_t cap, const std::string& text) {
    if (cap == 0) return;
    const size_t n = std::min(text.size(), cap - 1);
    std::memcpy(dst, text.data(), n);
    std::memset(dst + n, 0, cap - n);
}

void apply_command_line(ClientApp& a, int argc, const char* const* argv) {
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
        a.exe_path = argv[0];
        a.args.clear();
        for (int i = 0; i < argc; ++i) {
            if (argv[i] != nullptr) a.args.emplace_back(argv[i]);
        }
    }
    ticket_from_environment(a);
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string arg = argv[i];
        bool handled = false;
        for (const ValueOption& o : kValueOptions) {
            const size_t len = std::strlen(o.name);
            if (arg == o.name) {
                if (i + 1 < argc && argv[i + 1] != nullptr) apply_value(a, o.name, argv[++i]);
                handled = true;
                break;
            }
            if (o.accepts_equals && arg.size() > len && arg.compare(0, len, o.name) == 0 && arg[len] == '=') {
                apply_value(a, o.name, arg.substr(len + 1));
                handled = true;
                break;
            }
        }
        if (!handled) apply_flag(a, arg);
    }
    if (a.vr_stereo_preview || a.openxr_requested) {
        a.third_person = false;
        a.graphics.vr = true;
    }
}

bool parse_window_size(const std::string& v, int& w, int& h) {
    const size_t x = v.find('x');
    if (x == std::string::npos) return false;
    const std::string a = v.substr(0, x), b = v.substr(x + 1);
    const auto side = [](const std::string& t, int& out) {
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

app::Desc make_app_desc(const ClientApp& a) {
    app::Desc d;
    d.init_cb = init_cb;
    d.frame_cb = frame_cb;
    d.cleanup_cb = cleanup_cb;
    d.event_cb = event_cb;
    d.width = a.window_width_pt;
    d.height = a.window_height_pt;
    d.sample_count = 1;
    d.swap_interval = a.pocket_mode ? 2 : 1;
    d.high_dpi = true;
    d.window_title = a.window_title;
    return d;
}

void set_auth_ticket(ClientApp& a, const std::string& ticket) {
    a.pocket_auth_ticket = ticket;
    copy_cut(a.auth_ticket, sizeof a.auth_ticket, ticket);
    a.auth_ticket_given = !ticket.empty();
}

}  // namespace tw
