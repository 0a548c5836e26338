// Interim input services (see interim_input.h).
#include "client/interim/main/interim_input.h"

#include "client/main/chat_line.h"
#include "client/main/client_app.h"
#include "client/main/command_line.h"

namespace tw {

void set_chat_focus(bool focus, const char* prefill) {
    ClientApp& a = g_app;
    a.chat_focused = focus;
    a.last_chat_activity = a.client_clock;
    if (focus) {
        // Held sprint and alt are dropped on focus so that neither stays on while the player
        // types.
        a.sprint_held = false;
        a.alt_held = false;
        // A null prefill empties the line instead of keeping the old text.
        copy_cut(a.chat_line, sizeof a.chat_line, prefill != nullptr ? prefill : "");
    } else {
        a.chat_history_cursor = -1;
    }
}

void submit_chat_input() {
    ClientApp& a = g_app;
    if (a.chat_line[0] != '\0') {
        a.chat_history.emplace_back(a.chat_line);
        // Beyond the cap the oldest entry goes, so the newest is always at the back. Empty lines
        // never enter.
        if (a.chat_history.size() > kChatHistoryCap) a.chat_history.erase(a.chat_history.begin());
    }
    a.chat_line[0] = '\0';
    a.chat_history_cursor = -1;
}

}  // namespace tw
