#pragma once
// The HUD's two corner read-outs. Top left, the event feed: up to three short
// coloured lines, newest on top, that fade out over their last 1.1 s. Top
// right under the minimap: the status line (place, frame rate, ping, crew),
// the Controls and Quests tabs showing their keys, and the pinned quest
// tracker. All on BG.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "client/hud/hud_frame.h"
#include "client/input/keymap.h"
#include "shared/protocol/quest_messages.h"

namespace tw {

inline constexpr int kMaxFeedLines = 3;
inline constexpr float kFeedLineLife_s = 4.0f;

// One player-facing notice line.
struct FeedEntry {
    std::string text;
    ImVec4 colour;                 // red, green, blue, alpha as floats
    float life = kFeedLineLife_s;  // seconds left on screen
};

namespace hud {

inline constexpr float kFeedFade_s = 1.1f;
inline constexpr float kFeedTopWithoutQa = 16.0f;

// Puts a line in front; the feed keeps the three newest.
void push_feed_entry(std::deque<FeedEntry>& feed, std::string text, ImVec4 colour);
// Ages every line by dt and drops expired lines from the old end.
void age_feed_entries(std::deque<FeedEntry>& feed, float dt);
// A feed line wraps at this share of the display's width, held to a range,
// which keeps it clear of the right-hand column; and short of a centred
// banner near the top (the quest header, a hint) that the last frame drew
// to its right, though never below the floor.
inline constexpr float kFeedWrapShare = 0.36f, kFeedWrapMin_px = 300.0f, kFeedWrapMax_px = 560.0f;
inline constexpr float kFeedBannerZone_px = 200.0f;  // below the feed's top: where banners narrow it
inline constexpr float kFeedBannerGap_px = 8.0f, kFeedWrapFloor_px = 160.0f;
float feed_wrap_width(float width);
float feed_wrap_width(float width, const HudPanelBoxes* panels, float top);
// Draws the feed from y down, each line wrapped; returns the y below the last line.
float draw_event_feed(const HudFrame& f, const std::deque<FeedEntry>& feed, float y);

// The place by HUD arena.
const char* location_name(ArenaId arena);

inline constexpr size_t kStatusLineMax = 111;
inline constexpr size_t kCrewShownFrom = 2;  // a crew of one (the player alone) is not shown
struct StatusInputs {
    ArenaId arena = ArenaId::TempleCourtyard;
    float frame_ms = 0.0f;       // smoothed frame time
    uint32_t ping_ms = 0;        // the server's round trip, 0 without a connection
    size_t crew_members = 0;     // of the snapshot's crew list; 0 without a snapshot
};
std::string status_line_text(const StatusInputs& in);
// Draws the status box under the minimap's bottom; returns the box's bottom.
float draw_status_line(const HudFrame& f, const StatusInputs& in, float minimap_bottom);

// The Controls and Quests tabs (drawn boxes, not buttons: their keys do
// the work). Returns the tabs' bottom.
inline constexpr int kTomeTabControls = 0;
struct CornerTabInputs {
    const input::Keymap* keymap = nullptr;
    bool combat_manual_open = false;
    bool tome_open = false;
    int tome_tab = 0;
    bool quest_log_open = false;
};
float draw_corner_tabs(const HudFrame& f, const CornerTabInputs& in, float status_bottom);

// The pinned quest tracker: up to five cards of the pinned ids in order.
inline constexpr size_t kTrackerMaxPinned = 5;
inline constexpr float kTrackerMinHeight = 360.0f;
void draw_quest_tracker(const HudFrame& f, bool sync_received, const QuestSyncMsg& sync, const input::Keymap& keymap,
                        float tabs_bottom);

}  // namespace hud
}  // namespace tw
