#pragma once
// The HUD's rows of the own warrior: the header banners, the interaction
// prompts with the weapon tip, the carried materials, the death panel and
// the skull-fire glow, the read-outs at the bottom (body doll, vitals, action
// bar) and the touch controls.
#include <array>
#include <cstdint>
#include <functional>

#include "client/hud/action_bar.h"
#include "client/hud/hud_frame.h"
#include "client/hud/hud_feed.h"

namespace tw {

struct HotbarSelectRequest;
struct MobileTouchController;
struct WeaponHintBanner;

namespace hud {

struct HudFrame;

// What the rows read of the application, what the action bar publishes for
// the input code's next frame, and the shell's opening of the support desk.
struct WarriorRowsRefs {
    HudFeedApp feed;  // the own warrior's reads: session, key map, safe area, clock
    const MobileTouchController& touch;
    const WeaponHintBanner& weapon_hint;
    float& sheathe_hint_s;  // seconds the sheathe hint has left
    bool& action_bar_drawn;
    std::array<SlotRect, kHotbarSlotCount>& hotbar_slot_rects;
    SlotRect& hotbar_slot1_rect;
    SlotRect& hotbar_slot3_rect;
    HotbarSelectRequest& hotbar_select_request;
    ImTextureID icon_atlas = nullptr;  // null until the atlas is ready
    bool touch_preview = false;        // the touch interface
    bool rts_view = false;
    HudBox chat_box{};  // where the chat window stands; empty when it cannot show
    uint32_t support_unread = 0;
    bool support_open = false;  // either support panel, or one asked to open
    SupportIconFn support_icon = nullptr;
    std::function<void()> toggle_support;
    // The drag the HUD runs (the tome's `hud_dragging`): whether one is
    // running, and for each bar slot whether its payload may land there (the
    // tome's drop rules, which the shell applies).
    bool hud_dragging = false;
    std::array<bool, kHotbarSlotCount> drop_targets{};
    size_t qa_spoils_count = 0;  // the occupied entries of the QA debug spoils while they are staged
};

// Row 11's action bar as the rows read it for the own warrior `c`: the
// snapshot's hotbar (else the default bar), the class actions with the icon
// each shows for the selected class, the drag's drop targets and the bag
// count with the staged QA spoils. Mouse and font come from the open UI frame.
ActionBarInputs action_bar_inputs(const WarriorRowsRefs& r, const CombatantState& c, float width, float height);

// Row 10: the header banners.
void draw_header_row(const WarriorRowsRefs& r, const HudFrame& f);
// Row 11: the interaction prompts, the weapon tip, the carried materials
// (outside the command view), the death panel and the skull-fire glow, then
// the read-outs; dt is the frame's step for the sheathe hint.
void draw_prompts_and_readouts(const WarriorRowsRefs& r, const HudFrame& f, float dt);
// Row 12: the touch controls.
void draw_touch_controls(const WarriorRowsRefs& r, float width, float height);

}  // namespace hud
}  // namespace tw
