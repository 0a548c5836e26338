/*
 * Draws the chat in the lower left corner in one of two presentations, chosen anew each frame: an
 * ImGui window with tabs, scrolling and clickable text, or a passive overlay painted straight into
 * a draw list. Focus, the pointer and the time since last_activity give a fade alpha, which drives
 * both the choice and the opacity. Both presentations read the caller's logs through the same log
 * choice and channel filter. The chosen tab, the world membership and the wake time live in
 * ChatState, and clicks on names or items leave as ChatRequests. The input box is only painted;
 * its text comes from the caller.
 */
#include "client/windows/chat_window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "client/hud/chat_item_links.h"
#include "shared/protocol/social_messages.h"

namespace tw::chat {
namespace {

// The channel number is the row index, so the order here must follow the channel values. A row may
// have a null line label only if line_prefix returns early for its channel, because a std::string
// cannot be built from a null pointer.
constexpr ChannelStyle kChannels[] = {
    {"[Say]", "[Say]", 0.92f, 0.94f, 0.97f},
    {"[Yell]", "[Yell]", 0.95f, 0.34f, 0.30f},
    {"[Crew]", "[Crew]", 0.42f, 0.78f, 0.98f},
    {"[Raid]", "[Raid]", 0.98f, 0.58f, 0.24f},
    {"[Guild]", "[Guild]", 0.33f, 0.92f, 0.63f},
    {"[1. Isle]", "[1. Isle]", 0.92f, 0.84f, 0.64f},
    {"[2. Trade]", "[2. Trade]", 0.94f, 0.74f, 0.36f},
    {"[4. World]", "[4. World]", 0.82f, 0.86f, 0.92f},
    {"[Whisper]", "[Whisper]", 0.92f, 0.52f, 0.94f},
    {nullptr, "[Roll]", 0.96f, 0.86f, 0.38f},
    {"[Familiar]", "[Familiar]", 0.38f, 0.95f, 0.72f},
    {nullptr, "[System]", 0.72f, 0.78f, 0.86f},
    {"[Quartermaster]", "[Quartermaster]", 0.88f, 0.82f, 0.68f},
    {"[Chat]", "[Chat]", 0.72f, 0.78f, 0.86f},  // 13 and above
};
constexpr size_t kChannelRows = sizeof kChannels / sizeof kChannels[0];

constexpr uint8_t ch(ChatChannel c) { return static_cast<uint8_t>(c); }

// Interactive geometry.
constexpr float kListHeight_px = 150.0f;
constexpr float kBackdropTop_px = 26.0f, kBackdropBottom_px = 184.0f, kBackdropRounding_px = 5.0f;
constexpr float kInputTop_px = 188.0f, kInputBottom_px = 214.0f, kInputText_px = 193.0f;
constexpr float kHelpTop_px = 166.0f, kHelpBottom_px = 186.0f, kHelpText_px = 169.0f;
// Passive overlay geometry.
constexpr float kPillTop_px = 3.0f, kPillBottom_px = 24.0f, kPillLabel_px = 5.0f, kPillPad_px = 12.0f;
constexpr float kPillGap_px = 4.0f;
constexpr float kOverlayPenStart_px = 178.0f, kOverlayTopLimit_px = 30.0f, kOverlayLineGap_px = 3.0f;
constexpr float kOverlayTextX_px = 24.0f, kOverlayWrapInset_px = 18.0f;
// Fade thresholds of the sleeping chat.
constexpr float kShowAlpha = 0.05f, kBackdropAlpha = 0.01f, kEveryLineAlpha = 0.02f, kFullLineAlpha = 0.1f;

const char* const kTabLabels[] = {"General", "Combat", "Crew/Guild"};

// The alpha is on a 0 to 255 scale and is rounded down after clamping: 225 * 0.5 = 112.5 gives
// 112.
ImU32 rgba(int r, int g, int b, float a255) {
    return IM_COL32(r, g, b, static_cast<int>(std::floor(std::clamp(a255, 0.0f, 255.0f))));
}

// Both branches push exactly two colours, which tab_button pops again; a third push here needs the
// count there changed too.
void push_tab_style(bool selected) {
    if (selected) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.16f, 0.20f, 0.27f, 0.92f));
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.79f, 0.25f, 0.22f, 0.95f));
    } else {
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.05f, 0.06f, 0.08f, 0.72f));
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.29f, 0.33f, 0.40f, 0.70f));
    }
}

bool tab_button(const char* label, bool selected) {
    push_tab_style(selected);
    const bool pressed = ImGui::SmallButton(label);
    ImGui::PopStyleColor(2);
    return pressed;
}

// Only the combat tab has a log of its own; the others read the general log and differ by
// tab_shows_channel. The static empty log gives a missing one something to refer to that outlives
// the call.
const std::deque<ChatLineEntry>& active_log(const ChatView& v, int tab) {
    static const std::deque<ChatLineEntry> kNone;
    const std::deque<ChatLineEntry>* log = tab == kTabCombat ? v.combat : v.general;
    return log != nullptr ? *log : kNone;
}

// Interactive steps 5-9: the lines of the active tab, oldest first. Each
// line is laid out as runs (the prefix's pieces, then the text's pieces and
// links) that wrap at the list's width, so that a long line stays inside
// the window; the prefix's runs open the context popup, a link's run the
// item tooltip.
void draw_interactive_lines(const ChatView& v, const ChatState& s, ChatRequests& out) {
    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize();
    BubbleLayout layout;
    measure_runs_with_font(layout, font, font_size);
    layout.line_height = ImGui::GetTextLineHeight();
    layout.wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    layout.cut_long_words = true;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool list_hovered = ImGui::IsWindowHovered();
    int shown = 0;
    for (const ChatLineEntry& e : active_log(v, s.tab)) {
        if (!tab_shows_channel(s.tab, e.channel, true)) continue;
        ImGui::PushID(shown++);
        const ImU32 colour = ImGui::ColorConvertFloat4ToU32(line_colour(e));
        layout.restart();
        layout_plain_text(layout, line_prefix(e));
        // The prefix is laid out first, so runs below this index belong to it and those from it on
        // to the message. The click handling further down relies on that split.
        const size_t prefix_runs = layout.runs.size();
        layout_bubble_line(layout, e.text);
        const ImVec2 o = ImGui::GetCursorScreenPos();
        for (size_t i = 0; i < layout.runs.size(); ++i) {
            const BubbleRun& r = layout.runs[i];
            const ImVec2 lo(o.x + r.x, o.y + r.y), hi(lo.x + r.width, lo.y + r.height);
            const ImU32 c = r.is_item_link ? ImGui::ColorConvertFloat4ToU32(
                                                 ImVec4(r.color[0], r.color[1], r.color[2], r.color[3]))
                                           : colour;
            dl->AddText(font, font_size, lo, c, r.text.c_str(), r.text.c_str() + r.text.size());
            // Text added to a draw list is not an ImGui item, so each run's rectangle is tested by
            // hand, and only while the list itself is hovered.
            if (!list_hovered || !ImGui::IsMouseHoveringRect(lo, hi)) continue;
            if (i < prefix_runs &&
                (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right))) {
                out.open_context = true;
                out.context_player_id = e.sender_player_id;
                out.context_name = e.sender_name;
            } else if (r.is_item_link && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                out.open_tooltip = true;
                out.tooltip_def_id = r.item_def_id;
                out.tooltip_seed = r.item_seed;
            }
        }
        // The line's place in the list; an empty line still takes its row.
        const float height = layout.runs.empty() ? layout.line_height : layout.runs.back().y + layout.line_height;
        // Painting does not move the layout cursor. The dummy reserves the room, which places the
        // next line and gives the list its scroll range. With the last run at y = 32 and a line
        // height of 16, the line takes 48 px.
        ImGui::Dummy(ImVec2(std::max(layout.widest, 1.0f), height));
        ImGui::PopID();
    }
    // Follows new lines only when the view is already near the end, so a reader who has scrolled
    // up is not pulled back down.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - kStickToBottom_px) ImGui::SetScrollHereY(1.0f);
}

void draw_interactive(const hud::HudFrame& f, const ChatView& v, ChatState& s, ChatRequests& out, float w, float y0) {
    ImGui::SetNextWindowPos(ImVec2(kLeft_px, y0), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(w, kHeight_px), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 3.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##chat_window", nullptr, flags)) {
        for (int t = kTabGeneral; t <= kTabCrewGuild; ++t) {
            if (tab_button(kTabLabels[t], s.tab == t)) {
                s.tab = t;
                // Choosing a tab counts as activity and restarts the fade.
                s.last_activity = f.clock_s;
            }
            ImGui::SameLine();
        }
        // Until the world channel is joined its place is taken by "+", which joins it and opens
        // its tab in one click.
        if (s.world_joined) {
            if (tab_button("World", s.tab == kTabWorld)) {
                s.tab = kTabWorld;
                s.last_activity = f.clock_s;
            }
        } else if (tab_button("+", false)) {
            s.world_joined = true;
            s.tab = kTabWorld;
            s.last_activity = f.clock_s;
        }
        ImGui::NewLine();
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
        if (ImGui::BeginChild("##chat_lines", ImVec2(w - 12.0f, kListHeight_px), false,
                              ImGuiWindowFlags_NoBackground))
            draw_interactive_lines(v, s, out);
        // EndChild, like End below, is called whatever the begin call returned, and the style pops
        // match the pushes made before it.
        ImGui::EndChild();
        ImGui::PopStyleColor();
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
}

// Passive steps 1-4: the pills, then the newest lines bottom up.
void draw_passive(ImDrawList* dl, const hud::HudFrame& f, const ChatView& v, const ChatState& s, float a, float w,
                  float y0) {
    // These pills are paint only and take no clicks; the interactive window draws real buttons
    // instead.
    if (a > kShowAlpha) {
        float x = kLeft_px;
        for (int t = 0; t < 4; ++t) {
            const char* label = t < 3 ? kTabLabels[t] : (s.world_joined ? "World" : "+");
            const float pw = ImGui::CalcTextSize(label).x + kPillPad_px;
            const bool selected = t < 3 && s.tab == t;
            dl->AddRectFilled(ImVec2(x, y0 + kPillTop_px), ImVec2(x + pw, y0 + kPillBottom_px),
                              selected ? rgba(46, 26, 28, 225 * a) : rgba(16, 20, 28, 225 * a), 4.0f);
            dl->AddRect(ImVec2(x, y0 + kPillTop_px), ImVec2(x + pw, y0 + kPillBottom_px),
                        selected ? rgba(201, 64, 56, 225 * a) : rgba(74, 85, 101, 225 * a), 4.0f, 0, 1.0f);
            dl->AddText(ImVec2(x + 6.0f, y0 + kPillLabel_px), rgba(220, 227, 236, 225 * a), label);
            x += pw + kPillGap_px;
        }
    }
    const std::deque<ChatLineEntry>& log = active_log(v, s.tab);
    const float wrap = w - kOverlayWrapInset_px;
    // The pen starts 178 px below the window's top and climbs by each line's height plus a gap.
    // With 16 px lines the first lands at 159 and the next at 140; the seventh, at 45, is the last
    // above the limit of 30.
    float y = y0 + kOverlayPenStart_px;
    size_t taken = 0;
    for (auto it = log.rbegin(); it != log.rend() && taken < kOverlayLines; ++it) {
        const ChatLineEntry& e = *it;
        // Once the window has faded, lines past their life are passed over and take none of the
        // kOverlayLines places.
        if (a <= kEveryLineAlpha && f.clock_s - e.time > kLineLifeS) continue;
        if (!tab_shows_channel(s.tab, e.channel, false)) continue;
        ++taken;
        // Awake, a line shows in full. Asleep, it fades by its own age: with half of kFadeS left
        // to live it gets 0.5, painted below with an alpha of 126 out of 255.
        const float line_a =
            a > kFullLineAlpha
                ? 1.0f
                : std::clamp(static_cast<float>(e.time - f.clock_s + kLineLifeS) / kFadeS, 0.0f, 1.0f);
        if (line_a <= 0.01f) continue;
        const std::string text = composed_line(e);
        // Measured with the same wrap width as the drawing below, or wrapped lines would overlap.
        const float h = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap).y;
        y -= h + kOverlayLineGap_px;
        if (y < y0 + kOverlayTopLimit_px) break;
        ImFont* font = ImGui::GetFont();
        const float size = ImGui::GetFontSize();
        // The shadow goes first, one pixel right and down, so that the coloured text lies over it.
        dl->AddText(font, size, ImVec2(kOverlayTextX_px + 1.0f, y + 1.0f), rgba(0, 0, 0, 225 * line_a),
                    text.c_str(), nullptr, wrap);
        const ImVec4 c = line_colour(e);
        dl->AddText(font, size, ImVec2(kOverlayTextX_px, y),
                    ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, std::floor(252.0f * line_a) / 255.0f)),
                    text.c_str(), nullptr, wrap);
    }
}

// Input box, both presentations.
void draw_input(ImDrawList* dl, const hud::HudFrame& f, const ChatView& v, float a, float w, float y0) {
    const ImVec2 lo(kLeft_px, y0 + kInputTop_px), hi(kLeft_px + w, y0 + kInputBottom_px);
    // Unfocused, the box fades with the window and shows the hint. Focused, it ignores the alpha
    // and uses fixed colours.
    if (!v.focused) {
        dl->AddRectFilled(lo, hi, rgba(12, 15, 20, 155 * a), 4.0f);
        dl->AddRect(lo, hi, rgba(74, 85, 101, 155 * a), 4.0f, 0, 1.0f);
        dl->AddText(ImVec2(kOverlayTextX_px, y0 + kInputText_px), rgba(138, 150, 168, 210 * a), kInputHint);
        return;
    }
    dl->AddRectFilled(lo, hi, IM_COL32(12, 15, 20, 242), 4.0f);
    dl->AddRect(lo, hi, IM_COL32(201, 64, 56, 245), 4.0f, 0, 1.6f);
    const std::string line = input_line_text(v.input_channel, v.input_text, f.clock_s);
    dl->AddText(ImVec2(kOverlayTextX_px, y0 + kInputText_px), IM_COL32(220, 227, 236, 255), line.c_str());
    // The help strip spans 166 to 186 px, just above the input box at 188, and covers the foot of
    // the backdrop.
    if (slash_help_shown(v.input_text)) {
        dl->AddRectFilled(ImVec2(kLeft_px, y0 + kHelpTop_px), ImVec2(kLeft_px + w, y0 + kHelpBottom_px),
                          IM_COL32(12, 15, 20, 235), 4.0f);
        dl->AddText(ImVec2(22.0f, y0 + kHelpText_px), IM_COL32(148, 162, 184, 245), kSlashHelp);
    }
}

}  // namespace

// Numbers past the table share its last row: 13 and 200 both give "[Chat]".
const ChannelStyle& channel_style(uint8_t channel) { return kChannels[std::min<size_t>(channel, kChannelRows - 1)]; }

bool chat_shown(float W, float H, bool tome_open, bool vr_stereo, bool touch_preview, bool focused) {
    // Written as a negated test so that a NaN size is refused as well.
    if (!(W >= kMinDisplayW_px && H >= kMinDisplayH_px)) return false;
    if (tome_open || vr_stereo || touch_preview) return focused;
    return true;
}

// The first term rules on wide displays, the second on narrow ones: 1920 px gives min(420, 764) =
// 420, 1280 gives min(409.6, 444) = 409.6, and 800 gives min(256, 220) = 220.
float chat_width(float W) { return std::min(std::clamp(0.32f * W, 240.0f, 420.0f), std::max(0.5f * W - 196.0f, 220.0f)); }

// Must stay the same rectangle as the one draw_chat_window computes. It depends on the display
// size alone, and a display that is too small gives a default box.
hud::HudBox chat_panel_box(float W, float H) {
    if (!(W >= kMinDisplayW_px && H >= kMinDisplayH_px)) return hud::HudBox{};
    const float y0 = H - kTopFromBottom_px;
    return hud::HudBox{kLeft_px, y0, kLeft_px + chat_width(W), y0 + kHeight_px};
}

float chat_fade_alpha(bool focused, bool hovered, double client_time, double last_activity) {
    if (focused || hovered) return 1.0f;
    const double d = client_time - last_activity;
    if (d >= kAwakeS) return 0.0f;
    // Stays at 1 until kFadeS before the end of the waking time, then falls evenly to 0. A last
    // activity later than the clock also clamps to 1.
    return std::clamp(static_cast<float>((kAwakeS - d) / kFadeS), 0.0f, 1.0f);
}

bool tab_shows_channel(int tab, uint8_t channel, bool interactive) {
    if (tab == kTabCrewGuild)
        return channel == ch(ChatChannel::Crew) || channel == ch(ChatChannel::Raid) ||
               channel == ch(ChatChannel::Guild) || channel == ch(ChatChannel::Whisper) ||
               channel == ch(ChatChannel::System);
    // The world filter holds only in the interactive window; the passive overlay shows the whole
    // general log under this tab.
    if (tab == kTabWorld && interactive)
        return channel == ch(ChatChannel::Isle) || channel == ch(ChatChannel::Trade) ||
               channel == ch(ChatChannel::World) || channel == ch(ChatChannel::System);
    return true;
}

// An empty prefix also means that no part of the line opens the context popup. An outgoing whisper
// with the tag Ash and the name Mira reads "[Whisper] To <Ash> [Mira]: ".
std::string line_prefix(const ChatLineEntry& e) {
    if (e.has_custom_color || e.sender_name.empty()) return {};
    if (e.channel == ch(ChatChannel::Roll) || e.channel == ch(ChatChannel::System)) return {};
    std::string p = channel_style(e.channel).line_label;
    p += " ";
    if (e.outgoing_whisper) p += "To ";
    if (!e.sender_tag.empty()) p += "<" + e.sender_tag + "> ";
    p += "[" + e.sender_name + "]: ";
    return p;
}

// A custom colour brings its own alpha, which the interactive list uses; the passive overlay takes
// only red, green and blue and sets the alpha from the line's fade.
ImVec4 line_colour(const ChatLineEntry& e) {
    if (e.has_custom_color) return ImVec4(e.custom_color[0], e.custom_color[1], e.custom_color[2], e.custom_color[3]);
    const ChannelStyle& c = channel_style(e.channel);
    return ImVec4(c.r, c.g, c.b, 1.0f);
}

// Flattens a line for the passive overlay, where links cannot be clicked: an item link becomes its
// name in square brackets.
std::string composed_line(const ChatLineEntry& e) {
    std::string out = line_prefix(e);
    for (const ChatTextSpan& span : parse_chat_item_spans(e.text))
        out += span.is_item_link ? "[" + describe_item_def_link(span.item_def_id, span.item_seed).name + "]" : span.text;
    return out;
}

// True only while the command word is being typed: "/" and "/abc" show the help, and the first
// space, as in "/abc d", hides it.
bool slash_help_shown(const char* input) {
    if (input == nullptr || input[0] != '/') return false;
    for (const char* p = input; *p != '\0'; ++p)
        if (*p == ' ') return false;
    return true;
}

std::string input_line_text(uint8_t channel, const char* input, double client_time) {
    const bool caret = std::fmod(client_time, kCaretPeriodS) < kCaretOnS;
    char buf[kInputLineChars + 1];
    // A null input prints as empty. The result is cut to kInputLineChars bytes, so long input
    // cannot run past the buffer.
    std::snprintf(buf, sizeof buf, "%s %s%s", channel_style(channel).prompt, input == nullptr ? "" : input,
                  caret ? "|" : "");
    return buf;
}

ChatMode draw_chat_window(const hud::HudFrame& f, const ChatView& v, ChatState& s, ChatRequests& out) {
    const float W = f.width, H = f.height;
    if (!chat_shown(W, H, v.tome_open, v.vr_stereo, v.touch_preview, v.focused)) return ChatMode::Hidden;
    const float w = chat_width(W);
    const float y0 = H - kTopFromBottom_px;
    ImDrawList* dl = v.tome_open ? f.fg : f.bg;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Tested against the same rectangle that is reported as the panel, not through ImGui, because
    // in the passive presentation there is no window to ask.
    const bool hovered = !f.captured_at_start && mouse.x >= kLeft_px && mouse.x <= kLeft_px + w && mouse.y >= y0 &&
                         mouse.y <= y0 + kHeight_px;
    const float a = chat_fade_alpha(v.focused, hovered, f.clock_s, s.last_activity);
    // The whole window, awake or asleep: it wakes on every new line, and the
    // labels over heads should not come and go with it.
    f.note_panel(hud::HudBox{kLeft_px, y0, kLeft_px + w, y0 + kHeight_px});
    // Hovering lifts the alpha to 1 at once, so a sleeping chat turns interactive in the same
    // frame. A capture at the frame's start keeps it passive even with focus.
    const bool interactive = !f.captured_at_start && (v.focused || a > kShowAlpha || hovered);
    // The interactive window has a fully transparent background, so this is the backdrop for both
    // presentations and is painted before either.
    if (a > kBackdropAlpha) {
        const ImVec2 lo(kLeft_px, y0 + kBackdropTop_px), hi(kLeft_px + w, y0 + kBackdropBottom_px);
        dl->AddRectFilled(lo, hi, rgba(12, 15, 20, 166 * a), kBackdropRounding_px);
        dl->AddRect(lo, hi, rgba(74, 85, 101, 215 * a), kBackdropRounding_px, 0, 1.2f);
    }
    if (interactive) draw_interactive(f, v, s, out, w, y0);
    else draw_passive(dl, f, v, s, a, w, y0);
    if (v.focused || a > kShowAlpha) draw_input(dl, f, v, a, w, y0);
    return interactive ? ChatMode::Interactive : ChatMode::Passive;
}

}  // namespace tw::chat
