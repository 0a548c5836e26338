#pragma once
// The chat line's focus and submission: a submitted line is parsed for
// slash commands and sent as a chat message (or shown as a local error
// line), and the tactical callout request.
#include <cstdint>

namespace tw {

struct ClientApp;

// Gives the chat line focus (releasing held input, writing the prefill cut
// to 239 bytes) or takes it away (clearing the history cursor); stamps the
// chat activity.
void set_chat_focus(bool focus, const char* prefill);
// Sends the current line (see chat_commands.h) and clears it.
void submit_chat_input();
// Stores a callout request for the next input (a focus callout names the
// enemy in front) and leaves callout mode.
void trigger_tactical_callout(ClientApp& a, uint8_t kind);

}  // namespace tw
