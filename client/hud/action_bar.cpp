// The action bar (see action_bar.h).
#include "client/hud/action_bar.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"

namespace tw::hud {
namespace {

// Weapons the default hotbar names.
constexpr WeaponKind kArmingSword = 0, kZweihander = 1, kCryptMaul = 2, kOssuaryDagger = 3, kSkirmishShortbow = 13,
                     kHeavyYewWarbow = 14, kBalearicBoneSling = 15, kWarSpear = 16, kHalberd = 17, kBoardingAxe = 18,
                     kGrapplingHook = 22, kJoustingLance = 23;
// Built-in definition ids of the default weapons: from 0xF001 below weapon 7, from 0xF036 + 7 after.
constexpr WeaponKind kFirstLateWeapon = 7;
// Each base already allows for the weapon number, which is added whole: weapon 6 gives 0xF007,
// weapon 7 gives 0xF03D.
constexpr uint16_t kEarlyWeaponDefBase = 0xF001, kLateWeaponDefBase = 0xF036;

// The minimum wins for insets below 4: an inset of 2 still puts the baseline 14 px above the
// display's bottom.
constexpr float kBaseInsetPad_px = 10.0f, kBaseMin_px = 14.0f;
// The half row is half of kActionBarRowWidth_px (434), which centres the whole row, buttons
// included. Change both together.
constexpr float kHalfRow_px = 217.0f, kWideLeftMin_px = 73.0f, kNarrowLeftMin_px = 12.0f;
constexpr float kSlotTop_px = 36.0f;          // slots stand this far above the baseline
// With slots 32 px high that start 36 px above the baseline, the panel shows 4 px above and below
// them. Its right edge is the row's 434 px plus the same 5 px of padding as on the left.
constexpr float kPanelTop_px = 40.0f, kPanelPadLeft_px = 5.0f, kPanelRight_px = 439.0f;
constexpr float kButtonGap_px = 6.0f;         // between slot 9 and the hearth
constexpr float kRounding = 3.5f, kPanelRounding = 5.0f;
constexpr float kKeyFontShare = 0.68f;
constexpr size_t kKeyLabelMax = 11;
constexpr float kCornerWrap_px = 64.0f;
// These are offsets from the slot's corner and leave a square icon of 26 x 26 px (3 to 29 across,
// 4 to 30 down).
constexpr float kIconTileInset_px = 3.0f, kIconTop_px = 4.0f, kIconBottom_px = 30.0f, kIconRight_px = 29.0f;
constexpr float kAtlasW_px = 768.0f, kAtlasH_px = 1344.0f, kTile_px = 96.0f;
constexpr int kAtlasColumns = 8;
// Keeps consumable tiles within 53 to 68, just short of the bag's tile 69.
constexpr uint8_t kConsumableKindMask = 15;

constexpr ImU32 kPanelFill = IM_COL32(10, 10, 14, 236);
constexpr ImU32 kPanelOutline = IM_COL32(225, 45, 57, 155);
constexpr ImU32 kBoxFill = IM_COL32(10, 10, 14, 244);
constexpr ImU32 kSelectedFill = IM_COL32(26, 12, 16, 248);
constexpr ImU32 kDropOutline = IM_COL32(84, 238, 164, 255);
constexpr ImU32 kSelectedRed = IM_COL32(225, 45, 57, 255);
constexpr ImU32 kEmptyOutline = IM_COL32(48, 52, 64, 150);
constexpr ImU32 kItemOutline = IM_COL32(118, 42, 52, 195);
constexpr ImU32 kBadgeFill = IM_COL32(10, 10, 14, 210);
constexpr ImU32 kKeySelected = IM_COL32(255, 110, 118, 255);
constexpr ImU32 kKeyIdle = IM_COL32(196, 202, 214, 230);
constexpr ImU32 kFlaskTint = IM_COL32(255, 212, 118, 255);
constexpr ImU32 kButtonKey = IM_COL32(210, 216, 228, 235);
constexpr ImU32 kCornerText = IM_COL32(252, 206, 88, 255);
constexpr ImU32 kHearthCooling = IM_COL32(225, 45, 57, 225), kHearthReady = IM_COL32(84, 215, 150, 195);
constexpr ImU32 kBagFull = IM_COL32(246, 198, 82, 245), kBagEmpty = IM_COL32(88, 98, 116, 185);
constexpr ImU32 kSupportOpenFill = IM_COL32(28, 12, 16, 248);
constexpr ImU32 kAntLit = IM_COL32(248, 250, 255, 255), kAntIdle = IM_COL32(218, 224, 236, 242),
                kAntUnread = IM_COL32(252, 212, 118, 255);
constexpr ImU32 kAntLegsOpen = IM_COL32(242, 68, 80, 255), kAntLegsIdle = IM_COL32(178, 188, 206, 225);
constexpr ImU32 kSupportUnreadOutline = IM_COL32(246, 198, 82, 245);
constexpr ImU32 kSupportHoverOutline = IM_COL32(225, 45, 57, 220);
constexpr ImU32 kTipFill = IM_COL32(10, 10, 14, 238), kTipOutline = IM_COL32(225, 45, 57, 180),
                kTipText = IM_COL32(242, 242, 245, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);

// Builds a single weapon whose definition id follows from its kind. The sum is computed as an int,
// hence the cast back to 16 bits.
InventoryItem default_weapon(WeaponKind w) {
    InventoryItem it;
    it.category = kItemWeapon;
    it.subtype = w;
    it.targetBone = 0;
    it.count = 1;
    it.itemDefId = static_cast<uint16_t>(w < kFirstLateWeapon ? kEarlyWeaponDefBase + w : kLateWeaponDefBase + w);
    return it;
}

// All four edges count as inside. Neighbouring slots still can't both match, because the pitch
// leaves 4 px between them.
bool inside(ImVec2 p, ImVec2 a, ImVec2 b) { return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y; }

void draw_key(ImDrawList* dl, float font_size, ImVec2 at, ImU32 col, const std::string& key) {
    const std::string cut = key.substr(0, kKeyLabelMax);
    dl->AddText(ImGui::GetFont(), font_size * kKeyFontShare, at, col, cut.c_str());
}

// Measures the text first so that it can be aligned to the slot's bottom right corner: text 12 px
// wide in a slot at x = 100 starts at 117.5.
void draw_corner_text(ImDrawList* dl, float font_size, float x, float y, const char* text) {
    const ImVec2 sz = ImGui::GetFont()->CalcTextSizeA(font_size, FLT_MAX, kCornerWrap_px, text);
    dl->AddText(ImVec2(x + kActionBarSlot_px - sz.x - 2.5f, y + kActionBarSlot_px - sz.y - 1.5f), kCornerText, text);
}

void draw_tile(ImDrawList* dl, ImTextureID atlas, int tile, float x, float y, ImU32 tint) {
    // Without an atlas only the icon is left out; boxes, outlines and key badges are drawn by the
    // callers regardless.
    if (atlas == nullptr) return;
    const TileUv uv = icon_tile_uv(tile);
    dl->AddImage(atlas, ImVec2(x + kIconTileInset_px, y + kIconTop_px), ImVec2(x + kIconRight_px, y + kIconBottom_px),
                 uv.uv0, uv.uv1, tint);
}

// One 32 x 32 icon button at x; x moves on by a pitch.
void draw_icon_button(ImDrawList* dl, const ActionBarInputs& in, float& x, float y, int tile, const std::string& key,
                      ImU32 outline, const char* corner) {
    const ImVec2 a(x, y), b(x + kActionBarSlot_px, y + kActionBarSlot_px);
    dl->AddRectFilled(a, b, kBoxFill, kRounding);
    draw_tile(dl, in.icon_atlas, tile, x, y, kWhite);
    dl->AddRect(a, b, outline, kRounding, 0, 1.2f);
    draw_key(dl, in.font_size, ImVec2(x + 3.0f, y + 1.5f), kButtonKey, key);
    if (corner != nullptr && corner[0] != '\0') draw_corner_text(dl, in.font_size, x, y, corner);
    x += kActionBarPitch_px;
}

// Draws the button and also handles its click, unlike the hearth and bag buttons, which are only
// drawn. The tooltip goes to the foreground list so that it lies over whatever the background list
// holds.
void draw_support_button(ImDrawList* bg, ImDrawList* fg, const ActionBarInputs& in, float& x, float y,
                         ActionBarOutputs& out) {
    const ImVec2 a(x, y), b(x + kActionBarSlot_px, y + kActionBarSlot_px);
    // A locked mouse or a running drag switches hovering off, and with it the tooltip and the
    // click.
    const bool hovered = !in.mouse_locked && !in.dragging && inside(in.mouse, a, b);
    const bool open = in.support_open;
    const bool unread = in.support_unread != 0;
    bg->AddRectFilled(a, b, open ? kSupportOpenFill : kBoxFill, kRounding);
    if (in.support_icon != nullptr) {
        // Hover outranks unread here, but the outline below ranks unread above hover. With unread
        // messages under the mouse, the emblem is therefore lit while the outline keeps the unread
        // colour.
        const ImU32 body = hovered || open ? kAntLit : unread ? kAntUnread : kAntIdle;
        in.support_icon(bg, ImVec2(x + 16.0f, y + 18.5f), 10.2f, body, open ? kAntLegsOpen : kAntLegsIdle);
    }
    const ImU32 outline = open     ? kSelectedRed
                          : unread ? kSupportUnreadOutline
                          : hovered ? kSupportHoverOutline
                                    : kBagEmpty;
    bg->AddRect(a, b, outline, kRounding, 0, hovered || open || unread ? 1.8f : 1.2f);
    if (!in.support_key.empty()) draw_key(bg, in.font_size, ImVec2(x + 3.0f, y + 1.5f), kButtonKey, in.support_key);
    if (unread) {
        char count[16];
        // Sixteen bytes hold the longest 32-bit count, ten digits and the terminator.
        std::snprintf(count, sizeof count, "%u", in.support_unread);
        draw_corner_text(bg, in.font_size, x, y, count);
    }
    // The click is read inside this test, so it is reported only when there is a foreground list
    // for the tooltip.
    if (hovered && fg != nullptr) {
        fg->AddRectFilled(ImVec2(x - 16.0f, y - 26.0f), ImVec2(x + 178.0f, y - 5.0f), kTipFill, 4.0f);
        fg->AddRect(ImVec2(x - 16.0f, y - 26.0f), ImVec2(x + 178.0f, y - 5.0f), kTipOutline, 4.0f, 0, 1.0f);
        fg->AddText(ImVec2(x - 10.0f, y - 23.0f), kTipText, "Support (Bug / Suggestion)");
        if (in.left_clicked) out.toggle_support = true;
    }
    x += kActionBarPitch_px;
}

}  // namespace

// Other HUD sections place themselves from this result, so a change here moves them as well. A
// 1280 x 720 display without inset gives cx 640, base 706 and x0 423.
ActionBarGeometry action_bar_geometry(float width, float height, float bottom_inset) {
    ActionBarGeometry g;
    g.cx = width / 2.0f;
    const float inset = std::max(bottom_inset, 0.0f);  // a NaN inset reads as 0
    g.base = height - std::max(inset + kBaseInsetPad_px, kBaseMin_px);
    // The left limit matters only on small displays: at width 540 the centred row would start at
    // 53 and is moved to 73, at width 400 it would start at -17 and is moved to 12.
    g.x0 = std::max(g.cx - kHalfRow_px, width >= kActionBarWideMin_px ? kWideLeftMin_px : kNarrowLeftMin_px);
    return g;
}

// The main weapon takes slot 1, and each later weapon slot has a substitute for the case that its
// usual weapon is the main one, so the main weapon never appears twice.
std::array<InventoryItem, kHotbarSlotCount> default_hotbar(WeaponKind m, WeaponKind s) {
    // Nothing below fills index 8, so slot 9 keeps its value-initialised item.
    std::array<InventoryItem, kHotbarSlotCount> bar{};
    bar[0] = default_weapon(m);
    bar[1] = default_weapon(m == kJoustingLance ? kHalberd : kJoustingLance);
    // The sidearm counts only if its kind is valid and differs from the main weapon. With dagger
    // as both (3 and 3), the first test fails and the slot gets the arming sword.
    bar[2] = default_weapon(s < kWeaponKindCount && s != m ? s : m == kOssuaryDagger ? kArmingSword : kOssuaryDagger);
    bar[3] = default_weapon(m == kGrapplingHook ? kZweihander : kGrapplingHook);
    bar[4] = default_weapon(m == kSkirmishShortbow ? kWarSpear : kSkirmishShortbow);
    bar[5] = default_weapon(m == kBalearicBoneSling ? kBoardingAxe : kBalearicBoneSling);
    // The flask is no weapon, so default_weapon() can't build it. Its subtype 8 later selects
    // atlas tile 53 + 8 = 61.
    bar[6].category = kItemConsumable;
    bar[6].subtype = kConsumableSkullPitch;
    bar[6].count = 1;
    bar[6].itemDefId = kSkullPitchFlaskDefId;
    bar[7] = default_weapon(m == kHeavyYewWarbow ? kCryptMaul : kHeavyYewWarbow);
    return bar;
}

std::array<InventoryItem, kHotbarSlotCount> effective_hotbar(const std::array<InventoryItem, kHotbarSlotCount>* snap,
                                                             WeaponKind m, WeaponKind s) {
    // The choice is all or nothing: one set entry is enough to take the snapshot whole, and its
    // empty slots are not filled from the defaults.
    if (snap != nullptr &&
        std::any_of(snap->begin(), snap->end(), [](const InventoryItem& it) { return it.category != kItemEmpty; }))
        return *snap;
    return default_hotbar(m, s);
}

// Adding 9 before the division rounds up: 1 and 10 tenths give 1, 11 gives 2, 255 gives 26. Only 0
// gives 0, so a running cooldown never reads as zero seconds.
unsigned hearth_cooldown_seconds(uint8_t tenths) { return (static_cast<unsigned>(tenths) + 9u) / 10u; }

std::array<std::string, kHotbarSlotCount> hotbar_key_labels(const input::Keymap& keymap) {
    std::array<std::string, kHotbarSlotCount> keys;
    // Relies on the nine hotbar actions having consecutive ids from HotbarSlot1 on; an action
    // inserted between them would shift the badges.
    for (size_t k = 0; k < kHotbarSlotCount; ++k)
        keys[k] = keymap.short_glyph(
            static_cast<input::GameActionId>(static_cast<size_t>(input::GameActionId::HotbarSlot1) + k));
    return keys;
}

TileUv icon_tile_uv(int tile) {
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again: -1 becomes 111, and 112 becomes 0.
    const int t = ((tile % kIconAtlasTiles) + kIconAtlasTiles) % kIconAtlasTiles;
    const float col = static_cast<float>(t % kAtlasColumns), row = static_cast<float>(t / kAtlasColumns);
    // The half texel keeps linear filtering from mixing in the neighbouring tile. Tile 69 is
    // column 5, row 8, and covers texels 480.5 to 575.5 across and 768.5 to 863.5 down.
    return TileUv{ImVec2((kTile_px * col + 0.5f) / kAtlasW_px, (kTile_px * row + 0.5f) / kAtlasH_px),
                  ImVec2((kTile_px * col + 95.5f) / kAtlasW_px, (kTile_px * row + 95.5f) / kAtlasH_px)};
}

// An item alone makes the slot count as filled, whatever the two flags say. The result decides
// whether the slot can be highlighted, show an icon or take a click.
bool hotbar_slot_empty(const InventoryItem& item, bool class_action, bool has_custom_classes) {
    return item.category == kItemEmpty && (!class_action || !has_custom_classes);
}

// Draws from left to right with one running x and fills in the outputs on the way. A null
// background list returns before any output is touched, so the values of the previous call then
// remain.
void draw_action_bar(ImDrawList* bg, ImDrawList* fg, const ActionBarInputs& in, ActionBarOutputs& out) {
    if (bg == nullptr) return;
    const ActionBarGeometry g = action_bar_geometry(in.width, in.height, in.bottom_inset);
    // 1. The panel.
    bg->AddRectFilled(ImVec2(g.x0 - kPanelPadLeft_px, g.base - kPanelTop_px), ImVec2(g.x0 + kPanelRight_px, g.base),
                      kPanelFill, kPanelRounding);
    bg->AddRect(ImVec2(g.x0 - kPanelPadLeft_px, g.base - kPanelTop_px), ImVec2(g.x0 + kPanelRight_px, g.base),
                kPanelOutline, kPanelRounding, 0, 1.2f);
    out.drawn = true;
    // Requests are cleared on each drawn frame before the clicks are read, so a click is reported
    // for one frame. select_slot is not reset and has meaning only while select_pending is true.
    out.select_pending = false;
    out.toggle_support = false;

    // 2-3. The slots.
    float x = g.x0;
    const float y = g.base - kSlotTop_px;
    // Keeps the index in range for any byte: 9 selects slot 1, 12 selects slot 4.
    const size_t selected = in.selected_slot % kHotbarSlotCount;
    for (size_t k = 0; k < kHotbarSlotCount; ++k, x += kActionBarPitch_px) {
        const ImVec2 a(x, y), b(x + kActionBarSlot_px, y + kActionBarSlot_px);
        // Rectangles are published for empty slots too, since a dragged item may land there.
        out.slot_rects[k] = SlotRect{a, b};
        if (k == 0) out.slot1_rect = out.slot_rects[k];
        if (k == 2) out.slot3_rect = out.slot_rects[k];
        const InventoryItem& item = in.items[k];
        const bool empty = hotbar_slot_empty(item, in.class_action[k], in.has_custom_classes);
        // An empty slot is never highlighted, and with sheathed weapons no slot is.
        const bool is_selected = k == selected && !empty && !in.weapons_sheathed;
        const bool drop = in.dragging && in.drop_target[k];
        bg->AddRectFilled(a, b, is_selected ? kSelectedFill : kBoxFill, kRounding);
        if (!empty) {
            // A usable class action hides the item held in the same slot.
            if (in.class_action[k] && in.has_custom_classes) {
                draw_tile(bg, in.icon_atlas, in.class_action_tile[k], x, y, kWhite);
            } else if (item.category == kItemConsumable) {
                const bool lit = item.subtype == kConsumableSkullPitch && in.skull_fire;
                draw_tile(bg, in.icon_atlas, kTileConsumableBase + (item.subtype & kConsumableKindMask), x, y,
                          lit ? kFlaskTint : kWhite);
            } else if (item.category == kItemWeapon) {
                // The remainder keeps an out-of-range subtype inside the weapon tiles, which start
                // at tile 0.
                draw_tile(bg, in.icon_atlas, item.subtype % kWeaponKindCount, x, y, kWhite);
            } else {
                draw_tile(bg, in.icon_atlas, 0, x, y, kWhite);
            }
        }
        // Exactly one outline is drawn. The drop mark outranks the selection, which still shows
        // through its fill and the bar at the slot's top.
        if (drop) bg->AddRect(a, b, kDropOutline, kRounding, 0, 2.1f);
        else if (is_selected) bg->AddRect(a, b, kSelectedRed, kRounding, 0, 2.1f);
        else bg->AddRect(a, b, empty ? kEmptyOutline : kItemOutline, kRounding, 0, 1.1f);
        if (is_selected) bg->AddRectFilled(ImVec2(x + 6.0f, y + 1.0f), ImVec2(x + 26.0f, y + 3.0f), kSelectedRed, 1.0f);
        bg->AddRectFilled(ImVec2(x + 1.5f, y + 1.5f), ImVec2(x + 11.5f, y + 11.5f), kBadgeFill, 2.0f);
        draw_key(bg, in.font_size, ImVec2(x + 3.0f, y + 1.5f), is_selected ? kKeySelected : kKeyIdle, in.slot_keys[k]);
        // Clicks during a drag are ignored, so dropping an item does not also select a slot. The
        // slot already selected still raises a request.
        if (!empty && !in.dragging && in.left_clicked && inside(in.mouse, a, b)) {
            out.select_pending = true;
            out.select_slot = static_cast<uint8_t>(k);
        }
    }
    // 4-6. The hearth and bag buttons.
    x += kButtonGap_px;
    char corner[24] = "";
    // At zero the text stays empty and no number is drawn; 45 tenths show as "5s".
    if (in.hearth_cooldown_tenths != 0)
        std::snprintf(corner, sizeof corner, "%us", hearth_cooldown_seconds(in.hearth_cooldown_tenths));
    draw_icon_button(bg, in, x, y, kTileHearth, in.hearth_key,
                     in.hearth_cooldown_tenths != 0 ? kHearthCooling : kHearthReady, corner);
    // The buffer is shared, so without this an empty bag would show the hearth's seconds.
    corner[0] = '\0';
    if (in.bag_count != 0) std::snprintf(corner, sizeof corner, "%zu", in.bag_count);
    // The call before moved x on by a pitch. The hearth stands at x0 + 330, the bag at x0 + 366
    // and the support button at x0 + 402, which ends at the row's 434 px.
    draw_icon_button(bg, in, x, y, kTileBag, in.bag_key, in.bag_count != 0 ? kBagFull : kBagEmpty, corner);
    // 7. The support button.
    draw_support_button(bg, fg, in, x, y, out);
}

bool skull_fire_burning(const CombatantState& c) {
    constexpr int kSkullBone = 2;
    const uint8_t phase = cf::phase_u8(c);
    // The shift binds tighter than the mask, so this reads bit 2 alone: a mask of 4 means the
    // skull is gone, a mask of 3 does not.
    const bool head_gone = (cf::severed_mask(c) >> kSkullBone & 1u) != 0;
    // All the conditions must hold together; a lost skull puts the fire out only for lineages
    // without the outliving flame.
    return c.blazing_skull_s != 0 && phase != combat_phase::kShattered && phase != combat_phase::kDowned &&
           phase != combat_phase::kReassembling &&
           (lineage_traits(pose_fields::race(c)).flame_outlives_skull || !head_gone);
}

}  // namespace tw::hud
