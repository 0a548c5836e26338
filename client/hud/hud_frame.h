#pragma once
// The HUD frame: what every HUD section shares. Once per frame, after the
// world is built and the UI frame has begun, the composer fixes the display
// size, the two draw lists, the cursor state at the frame's start, the HUD
// arena and clock, then runs the sections in a fixed order of rows; a few
// gates switch whole groups of rows off. World points reach the screen
// through one projection rule. The HUD keeps no state between frames: what
// it remembers lives in the application object.
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/platform/imgui_compat.h"
#include "client/render/render_math.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

namespace tw::hud {

struct ScreenPoint {
    float x = 0.0f, y = 0.0f;
};

// A screen rectangle in pixels, (x0, y0) its top left.
struct HudBox {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
// Whether two boxes share more than their edges.
bool boxes_cross(const HudBox& a, const HudBox& b);

// The boxes of the HUD's fixed panels (the right-hand column, the chat),
// which the labels over heads must not run under. The labels are drawn
// first, beneath those panels, so they read the boxes the panels noted in
// the frame before; the panels sit still from one frame to the next.
// Lives in the application object; `begin_frame` turns the page.
struct HudPanelBoxes {
    std::vector<HudBox> previous;  // noted during the last frame
    std::vector<HudBox> drawn;     // noted so far in this frame
    std::vector<HudBox> labels;    // the name tags placed so far in this frame (the tags' pass clears it)
    void begin_frame();
    void note(const HudBox& b) { drawn.push_back(b); }
    // Whether `b` crosses a panel of the last frame.
    bool under_panel(const HudBox& b) const;
};

// What the frame set-up computes once and every section reads.
struct HudFrame {
    float width = 0.0f, height = 0.0f;  // display size in pixels
    ImDrawList* bg = nullptr;           // beneath every UI window of the frame
    ImDrawList* fg = nullptr;           // above every UI window of the frame
    bool captured_at_start = false;     // the cursor was captured when the frame began
    ArenaId arena = ArenaId::TempleCourtyard;
    double clock_s = 0.0;               // the client clock; every pulse and blink reads it
    HudPanelBoxes* panels = nullptr;    // where the fixed panels note their boxes; none in a bare frame
    void note_panel(const HudBox& b) const {
        if (panels != nullptr) panels->note(b);
    }
};

// While one lives, a list fills its shapes without their soft outer edge:
// a filled polygon of n corners is then n - 2 triangles instead of 3n - 2.
// For small marks drawn by the hundred (the map's ground and warrior dots,
// the health bars over heads), whose edge is a fraction of a pixel while
// the renderer sets every triangle up on its own.
class PlainFill {
public:
    explicit PlainFill(ImDrawList* list) : list_(list), flags_(list->Flags) {
        list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    }
    ~PlainFill() { list_->Flags = flags_; }
    PlainFill(const PlainFill&) = delete;
    PlainFill& operator=(const PlainFill&) = delete;

private:
    ImDrawList* list_;
    ImDrawListFlags flags_;
};

// The display size: the UI's own, or while it has none yet (a side not
// above 1 px) the window's divided by the DPI scale, a scale below 1 (or
// not finite) read as 1.
ImVec2 hud_display_size(ImVec2 ui_display, float window_w, float window_h, float dpi_scale);

// The HUD arena: the current arena when welcomed, else the selected one
// clamped to 0-2.
ArenaId hud_arena(bool welcomed, ArenaId current, int32_t selected);

// Fetches the draw lists of the current UI frame and fills the record.
HudFrame begin_hud_frame(ImVec2 display, bool mouse_captured, ArenaId arena, double clock_s);

// World to screen: points closer than this clip w, or farther out than this
// normalised coordinate, are not shown.
inline constexpr float kHudBehindW = 0.1f;
inline constexpr float kHudEdgeNdc = 1.2f;

// A world point through the view-projection (column major, element (r, c)
// at 4c + r) to pixels; false with `out` untouched when it is not shown
// (also for a non-finite point or result).
bool project_world_to_screen(const Mat4& view_projection, const Vec3& p, float width, float height, ScreenPoint& out);

// The rows of the frame, in the order they run.
enum class HudRow : uint8_t {
    PocketScreen = 1,
    RtsOverlay,
    WorldLabels,
    StereoPreview,
    Reticle,
    QaOverlays,
    EventFeed,
    Minimap,
    StatusAndTabs,
    TopBanners,
    PromptsAndReadouts,
    TouchHud,
    Chat,
    UpdateBanner,
    ItemTooltip,
    PlayerPopup,
    CommandTome,
    MapModal,
    CombatManual,
    Tuner,
    QaInspector,
    AccountAltar,
    TestingArmory,
    LiftModal,
    RegistrarAuction,
    StewardView,
    QuestShareBanner,
    QuestCard,
    QuestLog,
    LootRoll,
    TradeInvite,
    CorpseLoot,
    TradeWindow,
};
inline constexpr int kHudRowCount = 33;
inline constexpr float kHudRightColumnMinWidth = 520.0f;  // minimap, status line, tabs and tracker

// What the frame's gates read.
struct HudGates {
    bool pocket_mode = false;
    bool has_snapshot = false;
    bool tome_open = false;
    bool vr_stereo = false;           // either stereo flag (headset view or preview)
    bool has_local_combatant = false;
    bool rts_overlay_arena = false;   // arena 13 or 14, or 2 with a local or sandbox server
    bool rts_command_view_active = false;
    bool touch_preview = false;
    bool touch_blocked = false;       // the altar panel, merchant, lift, registrar or auction is open
    float width = 0.0f;
};

// The rows that run this frame (bit n - 1 for row n). Each section still
// applies its own condition.
class HudRows {
public:
    bool has(HudRow r) const { return bits_.test(static_cast<size_t>(r) - 1); }
    void set(HudRow r) { bits_.set(static_cast<size_t>(r) - 1); }

private:
    std::bitset<kHudRowCount> bits_;
};
HudRows hud_rows(const HudGates& g);
// Runs the frame's rows: `draw` for each row in `rows`, in row order; the
// pocket screen ends the frame.
void run_hud_rows(const HudRows& rows, const std::function<void(HudRow)>& draw);

// The stereo preview frame (row 4): vignette bands that thicken with the
// comfort strength, a lens ring on each half and the divider.
void draw_stereo_preview_frame(ImDrawList* bg, float width, float height, float comfort_strength,
                               bool decap_stabilized);

// The HUD's one-line centred banner on BG: a box as wide as the text plus
// 26 px centred on the display's middle, from y to y + height, filled and
// outlined (rounding 5, line 1.3 px), the text centred in it. Packed colours.
void draw_centered_banner(const HudFrame& f, float y, const char* text, ImU32 fill, ImU32 border, ImU32 text_colour,
                          float height);

// An 8-bit alpha from a 0-255 scale times a fraction, truncated toward zero
// as the HUD's alphas are; clamped to 0-255 (a non-finite product gives 0).
uint8_t hud_alpha(float scale_255, float fraction);

}  // namespace tw::hud
