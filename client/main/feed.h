// The on-screen event feed and the shell's small helpers: the modal test,
// the tome tab toggle and the backend base URL.
#pragma once

#include "client/platform/imgui_compat.h"

#include <string>

namespace tw {

struct ClientApp;

// Adds a line at the front; the feed keeps the three newest.
void push_feed(ClientApp& a, const std::string& text, ImVec4 colour);
// Ages every line by dt and drops expired lines from the back.
void age_feed(ClientApp& a, float dt);

// True while any window that owns the input is open.
// The support desk is open, or asked for and waiting the frame for its picture.
bool support_desk_open(const ClientApp& a);
bool any_gameplay_modal_open(const ClientApp& a);

// Closes the tome when it is open on `tab` and a session is welcomed,
// otherwise opens it on `tab`.
void toggle_command_tome_tab(int tab);

// A backend base URL the client may send its session ticket to: https, or
// plain http to a loopback host (127.0.0.1, localhost or [::1]); never with
// user information ("@") in the authority, nor with control characters.
bool backend_url_allowed(const std::string& url);

// The backend base URL, first match wins: "--vesk-url", TW_VESK_URL,
// TW_API_URL, the public site when the game host is on the public domain,
// else the local backend. A source whose URL is not allowed is skipped
// with one "[warn]" line per source and run.
std::string resolve_support_api_base_url(const ClientApp& a);
// The same without the local fallback: empty when no backend is configured
// and the game host is not on the public domain.
std::string configured_backend_base_url(const ClientApp& a);

}  // namespace tw
