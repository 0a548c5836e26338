// The corner read-outs (see corner_readouts.h).
#include "client/hud/corner_readouts.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "client/input/hud_glyphs.h"
#include "shared/quests/quest_catalog.h"

namespace tw::hud {
namespace {

constexpr float kFeedX = 18.0f, kFeedLineGap = 4.0f;
constexpr float kFeedShadowAlpha = 210.0f;
constexpr float kRightMargin = 16.0f;

constexpr float kStatusGap = 6.0f, kStatusHeight = 22.0f, kStatusPadX = 9.0f, kStatusRounding = 5.0f;
// A frame time at or below 0.1 ms is treated as not yet measured, which also keeps zero out of the
// division.
constexpr float kMinFrameMs = 0.1f, kFallbackFps = 60.0f;

constexpr float kTabGap = 4.0f, kTabHeight = 19.0f, kTabPadX = 7.0f, kTabRounding = 4.0f, kTabSpacing = 6.0f;

// The card width is 22% of the display width, held to this range: 1000 px gives 220, while 1280 px
// would give 281.6 and is held to 276.
constexpr float kTrackerShare = 0.22f, kTrackerMinWidth = 196.0f, kTrackerMaxWidth = 276.0f;
constexpr float kTrackerGap = 10.0f, kTrackerBottomReserve = 144.0f, kTrackerMinCard = 42.0f;
constexpr float kCardPadX = 9.0f, kCardTitleY = 5.0f, kCardObjectiveY = 22.0f, kCardExtra = 32.0f;
constexpr float kCardMinHeight = 40.0f, kCardSpacing = 6.0f, kCardRounding = 5.0f, kCardLine = 1.1f;
constexpr size_t kCardTitleMax = 127;

struct Place {
    ArenaId arena;
    const char* name;
};
// An arena without an entry here is shown under kDefaultPlace, so a new arena needs a row only if
// it should read differently.
constexpr Place kPlaces[] = {
    {ArenaId::EmptyCryptCell, "Crypt Cell"},    {ArenaId::PersonalCrypt, "Personal Crypt"},
    {ArenaId::DungeonEarth, "Crypt Stratum"},   {ArenaId::DungeonWind, "Crypt Stratum"},
    {ArenaId::DungeonFire, "Crypt Stratum"},    {ArenaId::DungeonAether, "Crypt Stratum"},
    {ArenaId::OpenOcean, "Archipelago Sea"},    {ArenaId::BiomeIsland, "Outer Isle"},
    {ArenaId::RaidSanctum, "Raid Sanctum"},     {ArenaId::GuildFortress, "Guild Fortress"},
    {ArenaId::PersonalIsland, "Deed Island"},   {ArenaId::WhaleBelly, "Leviathan Belly"},
};
constexpr const char* kDefaultPlace = "Graveyard Isle";

// The colour's own alpha is ignored; the fade alone sets how opaque the line is.
ImU32 feed_channel_colour(const ImVec4& c, float fade) {
    return IM_COL32(hud_alpha(255.0f, c.x), hud_alpha(255.0f, c.y), hud_alpha(255.0f, c.z), hud_alpha(255.0f, fade));
}

// A tab box at (right - width, top); returns its left edge.
float draw_tab(const HudFrame& f, const std::string& text, float right, float top, ImU32 border, ImU32 text_colour) {
    const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
    const float left = right - (ts.x + 2.0f * kTabPadX);
    f.bg->AddRectFilled(ImVec2(left, top), ImVec2(right, top + kTabHeight), IM_COL32(12, 15, 20, 185), kTabRounding);
    f.bg->AddRect(ImVec2(left, top), ImVec2(right, top + kTabHeight), border, kTabRounding, 0, 1.0f);
    f.bg->AddText(ImVec2(left + kTabPadX, top + (kTabHeight - ts.y) / 2.0f), text_colour, text.c_str());
    f.note_panel(HudBox{left, top, right, top + kTabHeight});
    return left;
}

// The result points into sync.goals, so it is valid only while that list stays unchanged. Null
// means the id has no goal.
const QuestGoalNet* goal_of(const QuestSyncMsg& sync, uint32_t id) {
    for (const QuestGoalNet& g : sync.goals)
        if (g.id == id) return &g;
    return nullptr;
}

}  // namespace

// Each line starts with the same life. Together with insertion at the front, this keeps the
// shortest life at the back, which age_feed_entries relies on. A fourth line pushes out the oldest
// even if it has time left.
void push_feed_entry(std::deque<FeedEntry>& feed, std::string text, ImVec4 colour) {
    feed.push_front(FeedEntry{std::move(text), colour, kFeedLineLife_s});
    while (feed.size() > static_cast<size_t>(kMaxFeedLines)) feed.pop_back();
}

void age_feed_entries(std::deque<FeedEntry>& feed, float dt) {
    for (FeedEntry& e : feed) e.life -= dt;
    while (!feed.empty() && !(feed.back().life > 0.0f)) feed.pop_back();
}

// A width of 1000 px gives 360; 700 px is raised to 300 and 1920 px is held to 560.
float feed_wrap_width(float width) {
    return std::clamp(kFeedWrapShare * width, kFeedWrapMin_px, kFeedWrapMax_px);
}

// Works from the boxes of the previous frame, as this frame's later panels are not drawn yet. Null
// panels leave the plain width.
float feed_wrap_width(float width, const HudPanelBoxes* panels, float top) {
    float wrap = feed_wrap_width(width);
    if (panels == nullptr) return wrap;
    for (const HudBox& b : panels->previous) {
        // Only boxes that overlap the band below the feed's top and start right of the feed's left
        // edge count. The negated comparisons also skip a box whose tested coordinates are not
        // numbers.
        if (!(b.y0 < top + kFeedBannerZone_px) || !(b.y1 > top) || !(b.x0 > kFeedX)) continue;
        // A box starting at 400 cuts a wrap of 560 to 400 - 8 - 18 = 374. One starting at 150
        // would leave 124 and is held at the floor of 160.
        if (b.x0 < kFeedX + wrap) wrap = std::max(b.x0 - kFeedBannerGap_px - kFeedX, kFeedWrapFloor_px);
    }
    return wrap;
}

float draw_event_feed(const HudFrame& f, const std::deque<FeedEntry>& feed, float y) {
    if (f.bg == nullptr) return y;
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const float wrap = feed_wrap_width(f.width, f.panels, y);
    for (const FeedEntry& e : feed) {
        // Stays at 1 until the last 1.1 s, then falls evenly: 0.55 s left gives 0.5.
        const float fade = std::clamp(e.life / kFeedFade_s, 0.0f, 1.0f);
        const char* text = e.text.c_str();
        // The shadow goes first, one pixel down and right, so that the coloured text lies over it.
        f.bg->AddText(font, size, ImVec2(kFeedX + 1.0f, y + 1.0f),
                      IM_COL32(0, 0, 0, hud_alpha(kFeedShadowAlpha, fade)), text, nullptr, wrap);
        f.bg->AddText(font, size, ImVec2(kFeedX, y), feed_channel_colour(e.colour, fade), text, nullptr, wrap);
        // Measured with the same wrap as it was drawn, so a line that takes two rows pushes the
        // next one down by both.
        y += ImGui::CalcTextSize(text, nullptr, false, wrap).y + kFeedLineGap;
    }
    return y;
}

const char* location_name(ArenaId arena) {
    for (const Place& p : kPlaces)
        if (p.arena == arena) return p.name;
    return kDefaultPlace;
}

// A frame time of 16.7 ms reads as 60 FPS. The crew part appears from two members on, and text
// beyond kStatusLineMax is cut.
std::string status_line_text(const StatusInputs& in) {
    const float fps = in.frame_ms > kMinFrameMs ? 1000.0f / in.frame_ms : kFallbackFps;
    char line[kStatusLineMax + 1];
    if (in.crew_members >= kCrewShownFrom) {
        std::snprintf(line, sizeof line, "%s   |   %.0f FPS   |   %u ms   |   Crew %zu/4", location_name(in.arena),
                      static_cast<double>(fps), in.ping_ms, in.crew_members);
    } else {
        std::snprintf(line, sizeof line, "%s   |   %.0f FPS   |   %u ms", location_name(in.arena),
                      static_cast<double>(fps), in.ping_ms);
    }
    return line;
}

float draw_status_line(const HudFrame& f, const StatusInputs& in, float minimap_bottom) {
    const float top = minimap_bottom + kStatusGap;
    // The bottom is returned even when nothing can be drawn, so whatever is stacked below keeps
    // its position.
    if (f.bg == nullptr) return top + kStatusHeight;
    const std::string text = status_line_text(in);
    const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
    const float right = f.width - kRightMargin, left = right - (ts.x + 2.0f * kStatusPadX);
    f.bg->AddRectFilled(ImVec2(left, top), ImVec2(right, top + kStatusHeight), IM_COL32(12, 15, 20, 205),
                        kStatusRounding);
    f.bg->AddRect(ImVec2(left, top), ImVec2(right, top + kStatusHeight), IM_COL32(74, 85, 101, 185), kStatusRounding,
                  0, 1.0f);
    f.bg->AddText(ImVec2(left + kStatusPadX, top + (kStatusHeight - ts.y) / 2.0f), IM_COL32(180, 190, 204, 235),
                  text.c_str());
    f.note_panel(HudBox{left, top, right, top + kStatusHeight});
    return top + kStatusHeight;
}

float draw_corner_tabs(const HudFrame& f, const CornerTabInputs& in, float status_bottom) {
    const float top = status_bottom + kTabGap;
    if (f.bg == nullptr || in.keymap == nullptr) return top + kTabHeight;
    const ImU32 idle = IM_COL32(74, 85, 101, 150);
    const bool controls_lit = in.combat_manual_open || (in.tome_open && in.tome_tab == kTomeTabControls);
    // Controls is drawn first because its left edge, known only after its text is measured,
    // decides where Quests ends.
    const float controls_left =
        draw_tab(f, in.keymap->bracketed_glyph(input::GameActionId::CombatManual) + " Controls", f.width - kRightMargin,
                 top, controls_lit ? IM_COL32(84, 235, 160, 225) : idle, IM_COL32(168, 184, 204, 225));
    draw_tab(f, in.keymap->bracketed_glyph(input::GameActionId::OpenQuestLog) + " Quests", controls_left - kTabSpacing,
             top, in.quest_log_open ? IM_COL32(252, 206, 68, 235) : idle, IM_COL32(236, 220, 168, 230));
    return top + kTabHeight;
}

// Stacks cards downwards from the tabs until the pins or the room run out. Nothing is drawn before
// a sync has arrived or on a display too low for it.
void draw_quest_tracker(const HudFrame& f, bool sync_received, const QuestSyncMsg& sync, const input::Keymap& keymap,
                        float tabs_bottom) {
    if (f.bg == nullptr || !sync_received || sync.pinned.empty() || !(f.height > kTrackerMinHeight)) return;
    const float width = std::clamp(kTrackerShare * f.width, kTrackerMinWidth, kTrackerMaxWidth);
    const float left = f.width - width - kRightMargin;
    const float wrap = width - 2.0f * kCardPadX;
    const float limit = f.height - kTrackerBottomReserve;
    float top = tabs_bottom + kTrackerGap;
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const size_t n = std::min(sync.pinned.size(), kTrackerMaxPinned);
    for (size_t i = 0; i < n && top + kTrackerMinCard <= limit; ++i) {
        const uint32_t id = sync.pinned[i];
        const QuestGoalNet* goal = goal_of(sync, id);
        const QuestDef* def = QuestCatalog::find(id);
        if (goal == nullptr || def == nullptr) continue;  // skipped, yet counted among the five
        const char* step = quest_step_short_description(id, goal->step, goal->status);
        // The step text may be null and must become an empty string first. Key glyphs are filled
        // in before measuring, since they change the text's length and so its wrapping.
        const std::string objective = input::apply_dynamic_hud_glyphs(step != nullptr ? step : "", keymap);
        // The extra 32 covers the title row above the objective, which starts 22 down, and leaves
        // 10 below it. An objective 26 high gives a card of 58.
        const float h = std::max(ImGui::CalcTextSize(objective.c_str(), nullptr, false, wrap).y + kCardExtra,
                                 kCardMinHeight);
        // Stops here instead of trying the next pin, so a shorter later card cannot take the place
        // of an earlier one. A card is drawn whole or not at all.
        if (top + h > limit) return;
        const bool ready = goal->status == kGoalStatusReadyToTurnIn;
        const ImVec2 a(left, top), b(left + width, top + h);
        f.bg->AddRectFilled(a, b, IM_COL32(10, 12, 17, 198), kCardRounding);
        f.note_panel(HudBox{a.x, a.y, b.x, b.y});
        f.bg->AddRect(a, b, ready ? IM_COL32(252, 206, 68, 225) : IM_COL32(74, 85, 101, 165), kCardRounding, 0,
                      kCardLine);
        char title[kCardTitleMax + 1];
        // The prefix counts towards the 127 characters, and a longer title is cut. A null or empty
        // title reads "Quest".
        std::snprintf(title, sizeof title, "%s%s", ready ? "[?] " : "[!] ",
                      def->title != nullptr && def->title[0] != '\0' ? def->title : "Quest");
        f.bg->AddText(ImVec2(left + kCardPadX, top + kCardTitleY),
                      ready ? IM_COL32(255, 218, 92, 255) : IM_COL32(242, 242, 245, 248), title);
        f.bg->AddText(font, size, ImVec2(left + kCardPadX, top + kCardObjectiveY),
                      ready ? IM_COL32(180, 248, 206, 240) : IM_COL32(174, 186, 202, 232), objective.c_str(), nullptr,
                      wrap);
        top += h + kCardSpacing;
    }
}

}  // namespace tw::hud
