// The preference files (see prefs.h).
#include "client/main/prefs.h"

#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "client/platform/atomic_file.h"
#include "shared/base/utf8_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace tw {
namespace {

constexpr size_t kMaxLineBytes = 4096;
constexpr size_t kQuotedValueBytes = 24;

// How a setting's text becomes its value.
enum class Read : uint8_t {
    Bool,       // integer, not 0 means true
    Tier4,      // n < 1 gives 0, 1 gives 1, 2 gives 2, larger gives 3
    Level3,     // n < 1 gives 0, 1 gives 1, larger gives 2
    IntClamp,   // integer clamped to lo..hi
    FloatClamp, // float clamped to lo..hi
};

struct Setting {
    const char* key;  // ends in "="
    Read read;
    float lo, hi;
    bool is_float;
    double (*get)(const ClientApp&);
    void (*set)(ClientApp&, double);
};

#define TW_FIELD(expr, type) \
    [](const ClientApp& a) { return static_cast<double>(a.expr); }, \
    [](ClientApp& a, double v) { a.expr = static_cast<type>(v); }

// The player file's account lines, after its settings: the altar's bound
// flag and its ticket, written together or not at all (a flag kept without
// its ticket would make the next press of the bind button unbind).
constexpr const char* kAccountBoundKey = "account_bound=";
constexpr const char* kAuthTicketKey = "auth_ticket=";
constexpr size_t kTierSetting = 0;  // "gfx_tier=", the first row

const Setting kSettings[kSettingCount] = {
    // Naming the tier is the player's choice of it (see `gfx_tier_chosen`).
    {"gfx_tier=", Read::Tier4, 0, 3, false, [](const ClientApp& a) { return static_cast<double>(a.chosen_graphics.gfx_tier); },
     [](ClientApp& a, double v) {
         a.chosen_graphics.gfx_tier = static_cast<int32_t>(v);
         a.gfx_tier_chosen = true;
     }},
    {"gfx_autofps=", Read::Bool, 0, 1, false, TW_FIELD(chosen_graphics.gfx_autofps, bool)},
    {"gfx_technicolor=", Read::Bool, 0, 1, false, TW_FIELD(chosen_graphics.technicolor, bool)},
    {"radial_sound=", Read::Level3, 0, 2, false, TW_FIELD(radial_sound, uint8_t)},
    {"sfx_vol=", Read::FloatClamp, 0, 1, true, TW_FIELD(sfx_volume, float)},
    {"music_vol=", Read::FloatClamp, 0, 1, true, TW_FIELD(music_volume, float)},
    {"voice_vol=", Read::FloatClamp, 0, 1, true, TW_FIELD(session.voice.volume, float)},
    {"voice_mode=", Read::IntClamp, 0, 2, false, TW_FIELD(voice_mode, uint8_t)},
    {"voice_crew_only=", Read::Bool, 0, 1, false, TW_FIELD(session.voice.crew_only, bool)},
    {"speech_bubbles=", Read::Bool, 0, 1, false, TW_FIELD(speech_bubbles, bool)},
    {"auto_loot=", Read::Bool, 0, 1, false, TW_FIELD(auto_loot, bool)},
    {"gyro_mode=", Read::Level3, 0, 2, false, TW_FIELD(gyro_mode, uint8_t)},
    {"gyro_sens=", Read::FloatClamp, 0.2f, 3.0f, true, TW_FIELD(gyro_sensitivity, float)},
    {"haptics=", Read::Bool, 0, 1, false, TW_FIELD(haptics, int32_t)},
    {"mm_shape=", Read::Level3, 0, 2, false, TW_FIELD(minimap.minimap_shape, uint8_t)},
    {"mm_radius=", Read::FloatClamp, 44.0f, 116.0f, true, TW_FIELD(minimap.minimap_radius, float)},
    {"mm_alpha=", Read::FloatClamp, 0.15f, 1.0f, true, TW_FIELD(minimap.minimap_alpha, float)},
    {"mm_zoom=", Read::FloatClamp, 0.5f, 2.2f, true, TW_FIELD(minimap.minimap_zoom, float)},
    {"mm_north=", Read::Bool, 0, 1, false, TW_FIELD(minimap.minimap_north_up, bool)},
};

#undef TW_FIELD

// The value text as a log line may show it: short, printable.
std::string quoted(const std::string& v) {
    std::string out;
    for (char c : v.substr(0, kQuotedValueBytes)) out += (c >= 0x20 && c < 0x7F && c != '"') ? c : '?';
    if (v.size() > kQuotedValueBytes) out += "...";
    return "\"" + out + "\"";
}

std::string format_value(double v, bool is_float) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    if (is_float) os << static_cast<float>(v);
    else os << static_cast<long long>(v);
    return os.str();
}

// The value of a setting's text, or false when the text holds no number or
// a float that is not finite. A number outside the setting's range is
// brought into it, and `clamped` says so.
bool parse_setting(const Setting& s, const std::string& text, double& out, std::string& why, bool& clamped) {
    clamped = false;
    if (s.read == Read::FloatClamp) {
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        const float f = std::strtof(begin, &end);
        if (end == begin) {
            why = "holds no number";
            return false;
        }
        if (!std::isfinite(f)) {
            why = "is not a finite number";
            return false;
        }
        out = std::clamp(f, s.lo, s.hi);
        clamped = f < s.lo || f > s.hi;
        return true;
    }
    bool digits = false;
    const int32_t n = parse_int_prefix(text.c_str(), &digits);
    if (!digits) {
        why = "holds no number";
        return false;
    }
    switch (s.read) {
        case Read::Bool: out = n != 0 ? 1 : 0; break;
        case Read::Tier4: out = n < 1 ? 0 : n == 1 ? 1 : n == 2 ? 2 : 3; break;
        case Read::Level3: out = n < 1 ? 0 : n == 1 ? 1 : 2; break;
        case Read::IntClamp: out = std::clamp<double>(n, s.lo, s.hi); break;
        case Read::FloatClamp: break;
    }
    clamped = n < s.lo || n > s.hi;
    return true;
}

void warn(std::vector<std::string>* warnings, const std::string& line) {
    if (warnings != nullptr) warnings->push_back(line);
}

void print_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
}

// Set when a preference file was found not to be text but could not be
// moved aside: the saves then leave it as it is.
bool g_keep_player_file = false;
bool g_keep_settings_file = false;

// Text as we write it: UTF-8 without control bytes other than tab and the
// line ends. Anything else (a crash's garbage, another program's file) is
// not ours to read or to write over.
bool is_prefs_text(const std::string& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\n' && b != '\r' && b != '\t') || b == 0x7F) return false;
    }
    return utf8_valid(text);
}

bool read_file(const std::filesystem::path& path, const std::string& label, std::string& text,
               std::vector<std::string>& warnings, bool& keep) {
    bool truncated = false;
    keep = false;
    if (!platform_io::read_file_bounded(path, kMaxPrefsFileBytes, text, &truncated)) return false;
    if (!is_prefs_text(text)) {
        std::filesystem::path aside = path;
        aside += ".bad";
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            keep = true;
            warnings.push_back("[warn] " + label + " is not a text file and could not be set aside (" + ec.message() +
                               "); the defaults are used and it is not saved over");
        } else {
            warnings.push_back("[warn] " + label + " is not a text file: set aside as " + aside.filename().string() +
                               "; the defaults are used");
        }
        text.clear();
        return false;
    }
    if (truncated) {
        warnings.push_back("[warn] " + label + ": only its first " + std::to_string(kMaxPrefsFileBytes) +
                           " bytes are read");
        text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    }
    return true;
}

// A header line as the reader takes it back: whole UTF-8 characters and no
// control bytes (a line break inside the name would end its line early and
// shift every line after it). A name typed on the command line may hold
// either.
std::string prefs_header_text(const char* buf, size_t cap) {
    std::string t(buf, strnlen(buf, cap));
    utf8_scrub_in_place(t);
    t.erase(std::remove_if(t.begin(), t.end(),
                           [](char c) {
                               const auto b = static_cast<unsigned char>(c);
                               return b < 0x20 || b == 0x7F;
                           }),
            t.end());
    return t;
}

// A ticket the player file may hold: printable text (no control bytes, which
// would end or split its line) that fits the ticket's buffer.
bool storable_ticket(const std::string& t) {
    if (t.empty() || t.size() >= kAuthTicketBytes) return false;
    return std::none_of(t.begin(), t.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// The account lines of the player file: the bound flag and the ticket,
// taken together when both are whole and no ticket came from the
// environment (the operator's ticket wins over the file's).
void apply_account_lines(ClientApp& a, const std::string& bound, const std::string& ticket,
                         const std::string& file_label, std::vector<std::string>* warnings) {
    if (bound != "1" || !storable_ticket(ticket)) {
        warn(warnings, "[warn] " + file_label + ": the account lines are not whole; the name stays unbound");
        return;
    }
    if (a.auth_ticket[0] != '\0') return;
    copy_cut(a.auth_ticket, sizeof a.auth_ticket, ticket);
    a.account_bound = true;
    a.auth_ticket_given = true;
    a.auth_ticket_from_environment = false;
}

}  // namespace

std::filesystem::path prefs_file_path() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        std::error_code ec;
        return std::filesystem::current_path(ec) / ".tarnwick_player.cfg";
    }
    return std::filesystem::path(home) / ".tarnwick_player.cfg";
}

std::filesystem::path settings_cfg_path() { return input::tarnwick_user_dir() / "settings.cfg"; }

void read_prefs_text(ClientApp& a, const std::string& text, bool with_header, const std::string& file_label,
                     std::vector<std::string>* warnings) {
    size_t at = 0;
    int line_no = 0;
    const auto next_line = [&](std::string& line) {
        if (at >= text.size()) return false;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        line = text.substr(at, std::min(end - at, kMaxLineBytes));
        at = end + 1;
        ++line_no;
        return true;
    };
    std::string line, bound_value, ticket_value;
    bool ticket_line = false;
    if (with_header) {
        // Cut on a character boundary: half a character would make the next
        // save a file this reader refuses as not text.
        if (next_line(line) && !line.empty())
            copy_cut(a.player_name, sizeof a.player_name, utf8_cut(line, sizeof a.player_name - 1));
        if (next_line(line) && !line.empty()) {
            if (line == kPreviousPublicGameHost) line = kPublicGameHost;
            copy_cut(a.host_input, sizeof a.host_input, utf8_cut(line, sizeof a.host_input - 1));
        }
    }
    while (next_line(line)) {
        if (with_header && line.rfind(kAccountBoundKey, 0) == 0) {
            bound_value = line.substr(std::strlen(kAccountBoundKey));
            continue;
        }
        if (with_header && line.rfind(kAuthTicketKey, 0) == 0) {
            ticket_value = line.substr(std::strlen(kAuthTicketKey));
            ticket_line = true;
            continue;
        }
        for (const Setting& s : kSettings) {
            const std::string key = s.key;
            if (line.compare(0, key.size(), key) != 0) continue;
            const std::string value = line.substr(key.size());
            double v = 0;
            std::string why;
            bool clamped = false;
            if (parse_setting(s, value, v, why, clamped)) {
                s.set(a, v);
                if (clamped) {
                    warn(warnings, "[warn] " + file_label + " line " + std::to_string(line_no) + ": '" + key +
                                       "' is outside " + format_value(s.lo, s.is_float) + ".." +
                                       format_value(s.hi, s.is_float) + " (" + quoted(value) + "); it becomes " +
                                       format_value(s.get(a), s.is_float));
                }
            } else {
                warn(warnings, "[warn] " + file_label + " line " + std::to_string(line_no) + ": '" + key + "' " + why +
                                   " (" + quoted(value) + "); it stays " + format_value(s.get(a), s.is_float));
            }
            break;
        }
    }
    if (ticket_line) apply_account_lines(a, bound_value, ticket_value, file_label, warnings);
}

std::string format_prefs(const ClientApp& a, bool with_header) {
    std::string out;
    if (with_header) {
        out += prefs_header_text(a.player_name, sizeof a.player_name);
        out += "\n";
        out += prefs_header_text(a.host_input, sizeof a.host_input);
        out += "\n";
    }
    for (const Setting& s : kSettings) {
        // A tier the player never chose is not written: the next start decides it again.
        if (&s == &kSettings[kTierSetting] && !a.gfx_tier_chosen) continue;
        out += s.key;
        out += format_value(s.get(a), s.is_float);
        out += "\n";
    }
    const std::string ticket(a.auth_ticket, strnlen(a.auth_ticket, sizeof a.auth_ticket));
    if (with_header && a.account_bound && !a.auth_ticket_from_environment && storable_ticket(ticket)) {
        out += kAccountBoundKey;
        out += "1\n";
        out += kAuthTicketKey;
        out += ticket;
        out += "\n";
    }
    return out;
}

void load_player_prefs(ClientApp& a) {
    std::vector<std::string> warnings;
    std::string text;
    if (read_file(prefs_file_path(), ".tarnwick_player.cfg", text, warnings, g_keep_player_file))
        read_prefs_text(a, text, true, ".tarnwick_player.cfg", &warnings);
    if (read_file(settings_cfg_path(), "settings.cfg", text, warnings, g_keep_settings_file))
        read_prefs_text(a, text, false, "settings.cfg", &warnings);
    print_warnings(warnings);
}

StartGraphics decide_start_graphics(const ClientApp& a, bool software_renderer) {
    StartGraphics g;
    GraphicsSettings& s = g.settings;
    s = a.chosen_graphics;
    s.vr = a.graphics.vr;
    s.quality_cap = a.graphics.quality_cap;
    if (a.touch_preview[1]) s = GraphicsSettings{1, true, false, false};
    if (a.cli_gfx_tier >= 0) s.gfx_tier = a.cli_gfx_tier;
    if (a.cli_auto_fps) s.gfx_autofps = true;
    if (a.vr_stereo_preview || a.openxr_requested) s.vr = true;
    g.governor_tier = s.gfx_tier;
    // A software renderer draws the higher tiers at a few frames a second:
    // without a tier the player chose, start at the lowest and let the
    // governor climb toward the chosen (or default) tier while frames keep up.
    const bool tier_given = a.cli_gfx_tier >= 0 || a.gfx_tier_chosen || a.touch_preview[1];
    if (software_renderer && !tier_given) {
        g.governor_tier = kLowestGfxTier;
        s.gfx_autofps = true;
        g.software_start = true;
    }
    return g;
}

StartGraphics load_preferences_then_options(ClientApp& a, bool software_renderer) {
    load_player_prefs(a);
    const StartGraphics g = decide_start_graphics(a, software_renderer);
    a.graphics = g.settings;
    if (a.vr_stereo_preview || a.openxr_requested) a.third_person = false;
    return g;
}

void save_player_prefs(ClientApp& a) {
    std::string error;
    const std::string player = format_prefs(a, true);
    // The player file may hold the altar's ticket: only its owner reads it.
    if (!g_keep_player_file && !platform_io::write_file_atomic(prefs_file_path(), player.data(), player.size(),
                                                               platform_io::kSecretFileMode, &error)) {
        std::fprintf(stderr, "[warn] the player file could not be saved: %s\n", error.c_str());
    }
    const std::filesystem::path settings = settings_cfg_path();
    if (settings.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(settings.parent_path(), ec);
        if (!ec) std::filesystem::permissions(settings.parent_path(), std::filesystem::perms::owner_all, ec);
    }
    const std::string body = format_prefs(a, false);
    if (!g_keep_settings_file && !platform_io::write_file_atomic(settings, body.data(), body.size(), platform_io::kPlainFileMode, &error)) {
        std::fprintf(stderr, "[warn] settings.cfg could not be saved: %s\n", error.c_str());
    }
}

}  // namespace tw
