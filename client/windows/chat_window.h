#pragma once
// The chat window in the lower-left corner: the chat log in four tabs
// (General, Combat, Crew/Guild, World), clickable sender names and item
// links, and the input line with its channel prompt, blinking caret and
// slash-command help. Two presentations: an interactive window while the
// cursor is free and the chat is awake, and a passive overlay on a draw list
// that shows only the newest lines and fades them out. Typing and sending
// belong to the input layer; the window keeps no state of its own.
#include <cstdint>
#include <deque>
#include <string>

#include "client/hud/hud_frame.h"
#include "client/session/chat_log.h"

namespace tw::chat {

// The label before a line (nullptr: no prefix), the input prompt and the
// channel colour, by channel byte; 13 and above share the last row.
struct ChannelStyle {
    const char* line_label;
    const char* prompt;
    float r, g, b;
};
const ChannelStyle& channel_style(uint8_t channel);

enum ChatTab : int { kTabGeneral = 0, kTabCombat = 1, kTabCrewGuild = 2, kTabWorld = 3 };

// Geometry and timing, in pixels and seconds.
inline constexpr float kMinDisplayW_px = 460.0f, kMinDisplayH_px = 320.0f;
inline constexpr float kLeft_px = 16.0f;
inline constexpr float kHeight_px = 216.0f;
inline constexpr float kTopFromBottom_px = 230.0f;
inline constexpr float kAwakeS = 6.0f;      // after the last activity the chat is asleep
inline constexpr float kFadeS = 1.2f;       // the last stretch of the awake time, and of a line's life
inline constexpr float kLineLifeS = 8.0f;   // how long a line shows in the sleeping overlay
inline constexpr size_t kOverlayLines = 7;
inline constexpr double kCaretPeriodS = 0.9, kCaretOnS = 0.45;
inline constexpr size_t kInputLineChars = 319;
inline constexpr float kStickToBottom_px = 8.0f;

bool chat_shown(float W, float H, bool tome_open, bool vr_stereo, bool touch_preview, bool focused);
float chat_width(float W);
// The window's whole box (216 high, 14 above the bottom, 16 from the left),
// or an empty box on a display too small for the chat.
hud::HudBox chat_panel_box(float W, float H);
// 1 while focused or hovered; else full for 4.8 s after the last activity,
// then fading to 0 over 1.2 s.
float chat_fade_alpha(bool focused, bool hovered, double client_time, double last_activity);
// Whether a tab lists a line of this channel: Crew/Guild shows crew, raid,
// guild, whisper and system lines in both presentations; World shows isle,
// trade, world and system lines in the interactive window only.
bool tab_shows_channel(int tab, uint8_t channel, bool interactive);
// The sender prefix ("[Say] <TAG> [Ann]: "), empty when the line has none:
// a custom colour, no sender name, or a roll or system line.
std::string line_prefix(const ChatLineEntry& e);
ImVec4 line_colour(const ChatLineEntry& e);
// The line as the overlay shows it: prefix, then the text with every link
// written as "[" + its item's name + "]".
std::string composed_line(const ChatLineEntry& e);
// The help box shows while the input begins with "/" and holds no blank yet.
bool slash_help_shown(const char* input);
// "%s %s%s": the prompt, the text and the caret while it blinks on.
std::string input_line_text(uint8_t channel, const char* input, double client_time);

inline constexpr const char* kInputHint = "[Enter] Chat   |   [/] Command   |   [Alt] Cursor";
inline constexpr const char* kSlashHelp =
    "/s Say  |  /y Yell  |  /p Crew  |  /g Guild  |  /1 Isle  |  /2 Trade  |  /w Name  |  /roll  |  /rattle  |  /cat";

// What the window reads from the application object.
struct ChatView {
    const std::deque<ChatLineEntry>* general = nullptr;
    const std::deque<ChatLineEntry>* combat = nullptr;
    bool focused = false;         // the chat input is open
    uint8_t input_channel = 0;
    const char* input_text = "";  // the 240-byte input buffer
    bool tome_open = false;
    bool vr_stereo = false;
    bool touch_preview = false;
};

// What the window keeps in the application object between frames.
struct ChatState {
    int tab = kTabGeneral;
    bool world_joined = false;
    double last_activity = 0.0;
};

// What a click this frame asks of the popup and the tooltip.
struct ChatRequests {
    bool open_context = false;
    uint64_t context_player_id = 0;
    std::string context_name;
    bool open_tooltip = false;
    uint16_t tooltip_def_id = 0, tooltip_seed = 0;
};

// Which presentation ran, for the tests; nothing when not shown.
enum class ChatMode : uint8_t { Hidden, Interactive, Passive };

ChatMode draw_chat_window(const hud::HudFrame& f, const ChatView& v, ChatState& s, ChatRequests& out);

}  // namespace tw::chat
