// The feed and the shell helpers (see feed.h).
#include "client/main/feed.h"

#include "client/main/client_app.h"
#include "client/main/input_routing.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tw {
namespace {

// Chooses the backend base URL from an option and two environment variables, and holds small
// helpers for the feed, the open windows and the tome. Each configured URL goes through candidate,
// which applies backend_url_allowed and remembers refusals in g_refused_sources. A refused source
// falls through to the next one, and the local fallback is added only in
// resolve_support_api_base_url.
enum UrlSource : unsigned { kSourceOption = 1u, kSourceVeskEnv = 2u, kSourceApiEnv = 4u };
std::atomic<unsigned> g_refused_sources{0};

bool candidate(const std::string& url, UrlSource source, const char* name) {
    // An unset source is passed over silently and leaves its warning bit clear.
    if (url.empty()) return false;
    if (backend_url_allowed(url)) return true;
    // fetch_or returns the bits from before the call, so only the first refusal of a source
    // prints, even when two threads resolve at once.
    if ((g_refused_sources.fetch_or(source) & source) == 0) {
        std::fprintf(stderr, "[warn] %s is not used: the backend URL must be https unless it is loopback\n", name);
    }
    return false;
}

// Unset and empty variables both come back as an empty string, which candidate skips.
std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

void push_feed(ClientApp& a, const std::string& text, ImVec4 colour) { hud::push_feed_entry(a.feed, text, colour); }

void age_feed(ClientApp& a, float dt) { hud::age_feed_entries(a.feed, dt); }

bool support_desk_open(const ClientApp& a) {
    // Asked for and waiting the one frame for its picture, the desk is open:
    // the key that opened it has been answered.
    return a.support_modal_open || a.support_second_window_open || a.support.open_requested;
}

bool any_gameplay_modal_open(const ClientApp& a) {
    return a.tome_open || a.account_auth_open || a.combat_manual_open || a.world_map_open || support_desk_open(a) ||
           a.merchant_open || a.stratum_lift_open || a.sea_registrar_open ||
           a.auction_house.open || a.tuner_open || (a.qa_inspector_open && !a.qa_inspector_passthrough) ||
           a.report_window_open || a.quest_log_open || a.quest_dialog_open ||
           corpse_container_open(a) || trade_window_open(a);
}

void toggle_command_tome_tab(int tab) {
    ClientApp& a = g_app;
    // Before the welcome a repeated toggle opens the tab again instead of closing the tome.
    if (a.tome_open && a.tome_tab == tab && a.session.welcomed) {
        close_command_tome(true);
    } else {
        open_command_tome(tab);
    }
}

bool backend_url_allowed(const std::string& url) {
    for (char c : url) {
        // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return false;
    }
    std::string rest;
    bool https = false;
    if (url.rfind("https://", 0) == 0) {
        https = true;
        rest = url.substr(8);
    } else if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else {
        return false;
    }
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // Were "@" let through, "localhost:1@other" would be cut at its colon below and pass as
    // loopback.
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    if (https) return true;
    std::string host = authority;
    // An IPv6 host holds colons itself, so it is cut at the bracket: "[::1]:8080" gives the tail
    // ":8080" and the host "[::1]".
    if (host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) return false;
        const std::string tail = host.substr(close + 1);
        if (!tail.empty() && tail.front() != ':') return false;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::string configured_backend_base_url(const ClientApp& a) {
    if (candidate(a.vesk_url, kSourceOption, "--vesk-url")) return a.vesk_url;
    const std::string vesk = env_text("TW_VESK_URL");
    if (candidate(vesk, kSourceVeskEnv, "TW_VESK_URL")) return vesk;
    const std::string api = env_text("TW_API_URL");
    if (candidate(api, kSourceApiEnv, "TW_API_URL")) return api;
    if (a.server_host.find(kPublicGameDomain) != std::string::npos) return kPublicSiteBaseUrl;
    return std::string();
}

std::string resolve_support_api_base_url(const ClientApp& a) {
    std::string url = configured_backend_base_url(a);
    return url.empty() ? std::string(kLocalBackendBaseUrl) : url;
}

}  // namespace tw
