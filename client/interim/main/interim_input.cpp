// Interim input services (see interim_input.h).
#include "client/interim/main/interim_input.h"

#include "client/main/chat_line.h"
#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "client/main/feed.h"
#include "client/platform/app.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tw::input {

std::filesystem::path tarnwick_user_dir() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / ".tarnwick";
    std::error_code ec;
    return std::filesystem::current_path(ec) / ".tarnwick";
}

std::filesystem::path default_keybindings_path() { return tarnwick_user_dir() / "keybindings.json"; }

bool load_keymap_from_file(Keymap&, const std::filesystem::path& path) {
    std::ifstream in(path);
    return static_cast<bool>(in);
}

}  // namespace tw::input

namespace tw {

void set_mouse_lock(bool lock) {
    ClientApp& a = g_app;
    if (lock && (a.world_map_open || a.account_auth_open)) lock = false;
    if (lock && !a.mouse_locked) {
        a.mouse_swallow_frames = kMouseSwallowFrames;
        a.mouse_swallow_until_release = a.mouse_buttons_down != 0;
    }
    a.mouse_locked = lock;
    if (!a.qa_act_drive) app::lock_mouse(lock);
}

void open_command_tome(int tab) {
    ClientApp& a = g_app;
    a.tome_open = true;
    a.tome_tab = std::clamp(tab, 0, 4);
    a.chat_focused = false;
    set_mouse_lock(false);
    a.mouse_swallow_frames = kMouseSwallowFrames;
    a.mouse_swallow_until_release = a.mouse_buttons_down != 0;
}

void set_chat_focus(bool focus, const char* prefill) {
    ClientApp& a = g_app;
    a.chat_focused = focus;
    a.last_chat_activity = a.client_clock;
    if (focus) {
        a.sprint_held = false;
        a.alt_held = false;
        copy_cut(a.chat_line, sizeof a.chat_line, prefill != nullptr ? prefill : "");
    } else {
        a.chat_history_cursor = -1;
    }
}

void submit_chat_input() {
    ClientApp& a = g_app;
    if (a.chat_line[0] != '\0') {
        a.chat_history.emplace_back(a.chat_line);
        if (a.chat_history.size() > kChatHistoryCap) a.chat_history.erase(a.chat_history.begin());
    }
    a.chat_line[0] = '\0';
    a.chat_history_cursor = -1;
}

void close_command_tome(bool relock) {
    ClientApp& a = g_app;
    a.tome_open = false;
    a.mouse_swallow_frames = kMouseSwallowFrames;
    a.mouse_swallow_until_release = a.mouse_buttons_down != 0;
    if (relock && a.session.welcomed && !any_gameplay_modal_open(a) && !a.touch_preview[1]) set_mouse_lock(true);
}

}  // namespace tw
