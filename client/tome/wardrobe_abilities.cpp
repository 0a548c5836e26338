/*
 * Draws two panels of the inventory: a grid of ability and tool tiles to drag onto the action bar,
 * and the wardrobe of crowns, mantle and bling. The grid changes nothing but the caller's drag
 * state, which it fills when a tile is pressed. The wardrobe reads the worn loadout from the
 * warrior's record anew each frame, and a click sends an EquipActionMsg through the callbacks
 * instead of changing that record. A row therefore shows its new state once the record or the
 * unlock masks passed in have changed.
 */
#include "client/tome/wardrobe_abilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/audio/sound_engine.h"
#include "client/hud/pill_style.h"
#include "client/hud/tile_painter.h"
#include "shared/items/action_slots.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::inv {

namespace {

constexpr ActionSlotSpec ability(uint8_t n) { return ActionSlotSpec{kActionAbility, n, 0, 0, 0}; }
constexpr ActionSlotSpec tool(uint8_t n) { return ActionSlotSpec{kActionTool, n, 0, 0, 0}; }
// The Grappling Hook as an explicit weapon slot, with its built-in definition.
constexpr uint8_t kGrapplingHookWeapon = 22;
constexpr uint16_t kGrapplingHookDefId = 0xF04C;
// Sits among the tools in the grid, with a Tool drag origin, yet its action is a weapon slot:
// kPickExplicit goes with a fixed weapon and definition id.
constexpr ActionSlotSpec kGrappleSlot{kActionWeapon, kPickExplicit, kGrapplingHookWeapon, 0, kGrapplingHookDefId};
constexpr DragOriginKind A = DragOriginKind::Ability, T = DragOriginKind::Tool;

// The grid: tiles per row, spacing, and the label strip along a tile's foot.
constexpr float kGridSpacing_px = 6.0f, kGridCellGuess_px = 64.0f;
constexpr int kGridColumnsMin = 4, kGridColumnsMax = 7;
// Ids are a base plus the tile's index here, and a base plus the choice value or piece id in the
// wardrobe, so the ranges must not run into each other.
constexpr int kAbilityIdBase = 5100;
constexpr float kStripInset_px = 2.0f, kStripTop_px = 14.0f, kStripRounding = 2.0f;
constexpr float kLabelInset_px = 4.0f, kLabelTop_px = 13.5f, kLabelScale = 0.68f;
constexpr ImU32 kStripColour = 0xE00E0A0A, kLabelColour = 0xF5F8F0EC;

// The wardrobe: its scroll region, row heights and ImGui ids.
constexpr float kWardrobeHeight_px = 344.0f;
constexpr float kChoiceRowTouch_px = 38.0f, kChoiceRow_px = 27.0f;
constexpr float kBlingRowTouch_px = 36.0f, kBlingRow_px = 26.0f;
constexpr float kClearRowTouch_px = 34.0f, kClearRow_px = 24.0f;
constexpr int kCrownIdBase = 1900, kMantleIdBase = 1950;
constexpr float kRimRounding = 4.0f;

const ImVec4 kTitleColour{0.88f, 0.91f, 0.96f, 1.0f};
const ImVec4 kGoldLine{0.95f, 0.8f, 0.38f, 1.0f};
const ImVec4 kBlingTitle{0.95f, 0.82f, 0.42f, 1.0f};
// The face of a locked bling row.
const ImVec4 kLockedFace{0.086f, 0.086f, 0.114f, 0.98f}, kLockedHover{0.165f, 0.169f, 0.22f, 1.0f},
    kLockedActive{0.882f, 0.176f, 0.224f, 1.0f}, kLockedText{0.612f, 0.627f, 0.671f, 1.0f};

constexpr const char* kActivePrefix = "[ACTIVE] ";
// An unlockable choice: its name and, while locked, what unlocks it.
struct Crown {
    const char* name;
    const char* lock_reason;
};
// Entry v - 1 describes crown value v, the number that is sent, so reordering the rows would put
// names on the wrong crowns.
constexpr Crown kCrowns[kCrownLast] = {
    {"Reveler's Paper Cone (I)", "Invite 1 Risen Friend"},
    {"Gilded Fool's Bell-Cone (II)", "Invite 3 Risen Friends"},
    {"Velvet Herald's Plumed Spire (III)", "Invite 7 Risen Friends"},
    {"Necro-Archon's Coven Crown (IV)", "Invite 13 Risen Friends"},
};
constexpr Crown kShroud{"Founder's Grim Reaper Shroud", "Founder Supporter Pack"};  // mantle 1

// The id bases of the sections lie 100 apart and a row's id is its base plus the piece id, so
// piece ids have to stay below 100 to keep the ranges separate.
struct BlingSection {
    BlingCategory category;
    const char* title;
    const char* hint;
    int id_base;
};
constexpr BlingSection kBlingSections[kBlingCategoryCount] = {
    {BlingCategory::Necklace, "Necklaces \u2014 Stackable Chains, Torcs & Medallions:",
     "Wear multiple at once \u2014 chains auto-stagger down your collarbones & ribs.", 2000},
    {BlingCategory::Bracelet, "Bracelets \u2014 Stackable Cuffs, Bangles & Serpent Coils:",
     "Wear multiple at once across your wrists, forearms & upper humerus bones.", 2100},
    {BlingCategory::Gem, "Gems \u2014 Grillz, Socketed Eye Gems, Brow, Rings & Heartstone:",
     "Combine Gold & Diamond Grillz, Eye Gems (wear both for mismatched eyes!), Rings & Brow.", 2200},
};

// One frame of the wardrobe: what is worn and where requests go.
struct Wardrobe {
    // Copied once per frame, so every control of that frame starts from the same loadout; the
    // callbacks are held by reference and must outlive the draw call.
    VanityChoice worn;
    const RpgInventoryCallbacks& cb;
    bool touch;
};

// The callback may be unset, in which case nothing is sent; the interface sound depends on the
// sound engine alone and plays either way.
void send_wardrobe_request(const Wardrobe& w, const EquipActionMsg& m) {
    if (w.cb.on_equip_action) w.cb.on_equip_action(m);
    if (w.cb.sfx != nullptr) w.cb.sfx->trigger_ui_inventory_sfx(false, false);
}

// The whole loadout with one choice changed.
template <class F>
void send_choice(const Wardrobe& w, F change) {
    // A vanity request carries crown, mantle, bling and flags together, so the change is made on a
    // copy of what is worn. Sending the one changed field with defaults in the others would ask to
    // take the rest off.
    VanityChoice v = w.worn;
    change(v);
    send_wardrobe_request(w, vanity_request(v));
}

// A full-width pill of one exclusive choice; true when clicked while enabled.
bool choice_button(const char* text, int id, bool active, bool enabled, float height) {
    ImGui::PushID(id);
    ImGui::BeginDisabled(!enabled);
    ui::push_tab_or_pill_style(active, false);
    const bool clicked = ImGui::Button(text, ImVec2(-1.0f, height));
    // The rim goes around ImGui's last item, so this call must follow the button before anything
    // else is submitted.
    ui::draw_last_item_selected_rim(active, kRimRounding);
    ui::pop_tab_or_pill_style();
    ImGui::EndDisabled();
    ImGui::PopID();
    return clicked && enabled;
}

void section_break() {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
}

// An unlockable choice's text: its name, with the prefix while worn, or the
// locked label with what unlocks it.
void choice_label(char* text, size_t bytes, const char* name, const char* lock_reason, bool unlocked, bool active) {
    // Being locked outranks being worn: a worn choice that is not unlocked reads [LOCKED] without
    // the prefix, although its button is still drawn as active. Text that does not fit in the
    // buffer is cut off, and stays terminated.
    if (unlocked)
        std::snprintf(text, bytes, "%s%s", active ? kActivePrefix : "", name);
    else
        std::snprintf(text, bytes, "[LOCKED] %s  (%s)", name, lock_reason);
}

// One exclusive section: a title, the always-enabled "none" button (value 0)
// and the unlockable choices 1..count, choice v unlocked when `unlocked(v)`.
// The value picked this frame, or -1.
template <class Unlocked>
int draw_choice_rows(const Wardrobe& w, const char* title, const char* none_text, int id_base, uint8_t current,
                     const Crown* choices, uint8_t count, Unlocked unlocked) {
    const float h = w.touch ? kChoiceRowTouch_px : kChoiceRow_px;
    char text[128];
    ImGui::TextColored(kTitleColour, "%s", title);
    int picked = -1;
    std::snprintf(text, sizeof text, "%s%s", current == 0 ? kActivePrefix : "", none_text);
    // Value 0 needs no unlock, so whatever is worn can always be taken off.
    if (choice_button(text, id_base, current == 0, true, h)) picked = 0;
    // Values start at 1 because 0 means none, hence the v - 1 into the table. With current = 2 and
    // count = 4, row 2 is drawn active and a click on row 3 returns 3. Clicking the active row
    // returns its value too, which sends the same loadout again.
    for (uint8_t v = 1; v <= count; ++v) {
        const Crown& c = choices[v - 1];
        const bool open = unlocked(v), active = current == v;
        choice_label(text, sizeof text, c.name, c.lock_reason, open, active);
        if (choice_button(text, id_base + v, active, open, h)) picked = v;
    }
    return picked;
}

// 3. The crowns.
void draw_crowns(const Wardrobe& w) {
    // The unlock bits count from the first crown: kCrownFirst tests bit 0, the next crown bit 1,
    // and so on.
    const int c = draw_choice_rows(w, "Crown / Topper (Friend Referral Milestones):", "Bare Skull / Combat Helm Only",
                                   kCrownIdBase, w.worn.crown, kCrowns, kCrownLast,
                                   [&](uint8_t v) { return (w.cb.vanity_unlocks >> (v - kCrownFirst) & 1u) != 0; });
    // Zero is a real pick that removes the crown; only -1 means that no row was clicked.
    if (c >= 0) send_choice(w, [c](VanityChoice& v) { v.crown = static_cast<uint8_t>(c); });
}

// 5. The mantle.
void draw_mantle(const Wardrobe& w) {
    // A single shroud is passed as a table of one, so the test ignores the value it is given and
    // looks at the one shroud bit in the same unlock mask the crowns use.
    const int m = draw_choice_rows(w, "Mantle / Shroud (Worn Over Your Armour):", "No Mantle", kMantleIdBase,
                                   w.worn.mantle, &kShroud, 1,
                                   [&](uint8_t) { return (w.cb.vanity_unlocks & kVanityShroudUnlockBit) != 0; });
    if (m >= 0) send_choice(w, [m](VanityChoice& v) { v.mantle = static_cast<uint8_t>(m); });
    ImGui::TextDisabled("Open-front shroud leaves chest & limb steel 100%% visible in PvP.");
}

// The bling rows of one category.
void draw_bling_category_rows(const Wardrobe& w, BlingCategory category, const char* title, const char* hint,
                              int id_base) {
    section_break();
    ImGui::TextColored(kBlingTitle, "%s", title);
    ImGui::TextDisabled("%s", hint);
    const float h = w.touch ? kBlingRowTouch_px : kBlingRow_px;
    char text[160];
    // Walks the whole catalog for each section and skips the other categories, so rows appear in
    // catalog order and a piece of a category without a section would not be listed.
    for (const BlingPiece& piece : kBlingCatalog) {
        if (piece.category != category) continue;
        // One bit stands for the piece in both masks: in bling_unlocks it means owned, in
        // bling_mask worn. An owned piece gets a toggle, any other a purchase button.
        const uint32_t bit = bling_bit(piece.id);
        ImGui::PushID(id_base + piece.id);
        if ((w.cb.bling_unlocks & bit) != 0) {
            const bool worn = (w.worn.bling_mask & bit) != 0;
            std::snprintf(text, sizeof text, "%s %s  [%s]", worn ? "[ON]" : "[  ]", piece.name, piece.placement);
            ui::push_tab_or_pill_style(worn, false);
            // Pieces stack, so a click flips this bit and keeps the others: with mask 0101 and bit
            // 0100 the piece is worn and the request asks for 0001; with mask 0001 it asks for
            // 0101.
            if (ImGui::Button(text, ImVec2(-1.0f, h)))
                send_choice(w, [&](VanityChoice& v) { v.bling_mask = worn ? v.bling_mask & ~bit : v.bling_mask | bit; });
            ui::draw_last_item_selected_rim(worn, kRimRounding);
            ui::pop_tab_or_pill_style();
        } else {
            // Gold equal to the price is enough. This test only greys the button and holds back
            // the request; no gold is deducted here.
            const bool affordable = w.cb.gold >= piece.price;
            ImGui::BeginDisabled(!affordable);
            ImGui::PushStyleColor(ImGuiCol_Button, kLockedFace);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kLockedHover);
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, kLockedActive);
            ImGui::PushStyleColor(ImGuiCol_Text, kLockedText);
            std::snprintf(text, sizeof text, "Unlock %s  [%s]  \u2014  %u Gold", piece.name, piece.placement,
                          static_cast<unsigned>(piece.price));
            // Buying does not put the piece on: the request names the piece alone, and the row
            // becomes a toggle once bling_unlocks holds its bit.
            if (ImGui::Button(text, ImVec2(-1.0f, h)) && affordable) send_wardrobe_request(w, bling_unlock_request(piece.id));
            // The pop count has to equal the four colours pushed above; a change to either side
            // must be matched in the other, or ImGui's style stack is left unbalanced.
            ImGui::PopStyleColor(ui::kPillStyleColours);
            ImGui::EndDisabled();
        }
        ImGui::PopID();
    }
}

}  // namespace

// A row's position is what a drag reports as source_index, and it is unrelated to the number in
// the row's action: the first row has index 0 but carries ability 12. Moving rows changes the
// indices, not the actions.
const AbilityTile kAbilityTiles[kAbilityTileCount] = {
    {83, 3, "HalfSwd", "Stance: Half-Sword & Mordhau", "Toggle Half-Sword plate-needle thrusts & Mordhau pommel strikes.", A, ability(12)},
    {84, 4, "Brace", "Stance: Plant Spear-Brace", "Plant Spear/Halberd butt into deck or stone to impale chargers.", A, ability(13)},
    {85, 0, "Broad", "Arrow: Broadhead", "Select Broadhead bodkin arrows immediately without cycling [R].", A, ability(4)},
    {86, 3, "Blunt", "Arrow: Blunt Hammer-Tip", "Select Blunt Hammer-Tip arrows to crack skulls & plate.", A, ability(5)},
    {87, 4, "FireArr", "Arrow: Pitch Fire-Arrow", "Select Pitch Fire-Arrows (ignite near any brazier or Blazing Skull).", A, ability(6)},
    {88, 3, "Lead", "Sling: Cast-Lead Glandes", "Select high-velocity cast-lead sling bullets.", A, ability(7)},
    {89, 0, "Stone", "Sling: Skip Field Stone", "Select skipping field stones.", A, ability(8)},
    {90, 4, "OilBulb", "Sling: Clay Pitch Bulb", "Select shatter-slick clay oil bulbs.", A, ability(9)},
    {15, 2, "Plane", "Sling: Cycle Spin Plane", "Cycle Overhead / Sidearm / Underhand sling spin plane.", A, ability(11)},
    {73, 4, "Earth", "Attune: Earth", "Attune spell focus directly to Earth.", A, ability(0)},
    {74, 1, "Wind", "Attune: Wind", "Attune spell focus directly to Wind.", A, ability(1)},
    {75, 6, "Fire", "Attune: Fire", "Attune spell focus directly to Fire.", A, ability(2)},
    {76, 5, "Aether", "Attune: Aether", "Attune spell focus directly to Aether.", A, ability(3)},
    {76, 2, "Cast 1", "Cast: Primary / Bone-Ward", "Trigger Primary Spell / Bone-Ward cast directly from hotkey.", A, ability(14)},
    {73, 5, "Cast 2", "Cast: Secondary / Earth Pillar", "Trigger Secondary Spell / Earth Pillar / Rib-Mend directly.", A, ability(15)},
    {92, 0, "Follow", "Squad: Follow Me!", "Order hired mercenaries: Follow Me!", A, ability(16)},
    {92, 4, "Choke", "Squad: Hold Choke!", "Order hired mercenaries: Hold Doorway Choke!", A, ability(17)},
    {92, 6, "Focus", "Squad: Focus Target!", "Order hired mercenaries: Focus My Target!", A, ability(18)},
    {92, 2, "MendMe", "Squad: Mend / Graft Me!", "Order hired menders: Wire & Graft My Bones!", A, ability(19)},
    {70, 4, "Grapple", "3-Prong Iron Grappling Hook", "Equip 16m boarding & parkour grapple directly from hotkey.", T, kGrappleSlot},
    {61, 4, "PitchOil", "Ignite Blazing Skull (180s)", "Rub lamp-oil & jaw-spark 16m hands-free head-fire.", T, tool(kToolLampOil)},
    {53, 2, "RibMend", "Bone-Dust Rib-Wiring", "Channel 2.5s skeletal self-mend using belt Bone-Dust.", T, tool(kToolRibMend)},
    {91, 1, "Bucket", "Douse With Seawater Bucket", "Extinguish deck, sail, or self flames immediately.", T, tool(kToolSeawaterBucket)},
};

// Counts how many 64-pixel cells fit, a cell being a tile and its gap. One gap is added to the
// width because the last tile of a row has none after it. At width 400, 406 / 64 gives 6 columns;
// at 200 the result 3 is raised to 4, and at 800 the result 12 is lowered to 7.
int abilities_grid_columns(float width) {
    const float c = std::floor((width + kGridSpacing_px) / kGridCellGuess_px);
    if (!(c >= kGridColumnsMin)) return kGridColumnsMin;  // also a NaN width
    // The upper bound is tested while the value is still a float, so a huge width is never cast to
    // int.
    return c > kGridColumnsMax ? kGridColumnsMax : static_cast<int>(c);
}

// Shares out what the gaps leave over: at width 400 with 6 columns, (400 - 30) / 6 gives 61 after
// rounding down. Rounding down keeps the row from growing wider than the region. The column count
// must not be zero, which abilities_grid_columns ensures.
float abilities_tile_side(float width, int columns) {
    return std::floor((width - kGridSpacing_px * static_cast<float>(columns - 1)) / static_cast<float>(columns));
}

// Gathers from the record the same four fields that vanity_request sends, giving send_choice a
// full loadout to start from.
VanityChoice vanity_of(const CombatantState& w) {
    VanityChoice v;
    v.crown = cf::crown_wire_id(w);
    v.mantle = cf::mantle_wire_id(w);
    v.bling_mask = cf::bling_mask(w);
    v.flags = cf::hide_helm_when_safe(w);
    return v;
}

// Reuses the general fields of the equip message: the crown travels in choice, the mantle in
// source_slot and the flags in store. The 32-bit bling mask is split over two 16-bit fields, low
// half in index and high half in item_def_id, so 0x00050003 is sent as 0x0003 and 0x0005. The
// receiver has to join them in the same order.
EquipActionMsg vanity_request(const VanityChoice& v) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::SetVanity);
    m.choice = v.crown;
    m.source_slot = v.mantle;
    m.store = v.flags;
    m.index = static_cast<uint16_t>(v.bling_mask & 0xFFFFu);
    m.item_def_id = static_cast<uint16_t>(v.bling_mask >> 16);
    return m;
}

EquipActionMsg bling_unlock_request(uint8_t id) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::BuyWardrobePiece);
    // Here choice holds a bling piece id, while in a SetVanity message it holds the crown; the
    // action decides how it is read.
    m.choice = id;
    return m;
}

// Only starts a drag. The payload, the start position and the dragging state belong to the caller
// and must persist across frames, since moving and dropping are not handled in this function.
void draw_abilities_grid(DragPayload& drag, ImVec2& drag_start, uint8_t& dragging, ImTextureID atlas, float height) {
    ImGui::TextColored(kTitleColour, "Drag Stance, Ammo, Element, Tool or Callout Icon -> [1-9] Action Bar:");
    ImGui::BeginChild("##abilities_icon_grid", ImVec2(0, height), true);
    // Measured inside the child window, so its padding and any scroll bar are already taken off
    // before the columns are worked out.
    const float width = ImGui::GetContentRegionAvail().x;
    const int cols = abilities_grid_columns(width);
    const float t = abilities_tile_side(width, cols);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (size_t j = 0; j < kAbilityTileCount; ++j) {
        const AbilityTile& a = kAbilityTiles[j];
        // Stays on the line except at the start of a row: with 6 columns, tiles 0, 6, 12 and so on
        // begin a new one.
        if (j % static_cast<size_t>(cols) != 0) ImGui::SameLine(0, kGridSpacing_px);
        // All tiles share one button name, so the pushed index is what tells them apart for ImGui.
        ImGui::PushID(kAbilityIdBase + static_cast<int>(j));
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::InvisibleButton("##ab_tile", ImVec2(t, t));
        // The flag lets a tile report hovering while another item is held down, so the highlight
        // follows the pointer during a press or drag.
        const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
        TileLook look;
        look.filled = true;
        look.tile = a.tile;
        look.tier = a.rarity;
        look.hovered = hovered;
        paint_rpg_tile_visual(dl, atlas, p, ImVec2(p.x + t, p.y + t), look);
        dl->AddRectFilled(ImVec2(p.x + kStripInset_px, p.y + t - kStripTop_px),
                          ImVec2(p.x + t - kStripInset_px, p.y + t - kStripInset_px), kStripColour, kStripRounding);
        dl->AddText(ImGui::GetFont(), kLabelScale * ImGui::GetFontSize(),
                    ImVec2(p.x + kLabelInset_px, p.y + t - kLabelTop_px), kLabelColour, a.label);
        // Activation is reported only in the frame the press begins, so holding the button does
        // not restart the drag. The mouse test leaves out activation by keyboard or gamepad, which
        // has no pointer position to drag from.
        if (ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            // Cleared first so that nothing from an earlier drag, perhaps of a bag item, stays in
            // fields that are not set below.
            drag = DragPayload{};
            drag.origin = a.origin;
            drag.source_slot = kAbilityDragSourceSlot;
            drag.source_index = static_cast<uint16_t>(j);
            drag.action = a.action;
            drag_start = ImGui::GetIO().MousePos;
            dragging = 0;  // pending until the mouse moves past the threshold
        }
        // The tooltip is held back once a drag is under way; a press that is still pending keeps
        // it.
        if (hovered && dragging == 0)
            ImGui::SetTooltip("%s\n%s\nDrag onto any [1-9] Action Slot below!", a.name, a.tooltip);
        ImGui::PopID();
    }
    // ImGui requires EndChild after every BeginChild, whatever BeginChild returned, so there is no
    // early return in between.
    ImGui::EndChild();
}

// The title with the gold stands outside the scroll region and stays visible, while everything
// below it scrolls within a fixed height. `touch` only makes the rows taller.
void draw_vanity_wardrobe(const CombatantState& warrior, const RpgInventoryCallbacks& cb, bool touch) {
    const Wardrobe w{vanity_of(warrior), cb, touch};
    ImGui::TextColored(kGoldLine, "Vanity Wardrobe & Skeleton Bling (0.0 kg  |  Gold: %u)", cb.gold);
    ImGui::BeginChild("##wardrobe_scroll_region", ImVec2(0, kWardrobeHeight_px), true);
    draw_crowns(w);
    section_break();
    draw_mantle(w);
    for (const BlingSection& s : kBlingSections) draw_bling_category_rows(w, s.category, s.title, s.hint, s.id_base);
    // Offered only while some bling is worn. It clears the mask and leaves crown, mantle and flags
    // as they are.
    if (w.worn.bling_mask != 0) {
        ImGui::Spacing();
        if (ImGui::Button("Clear All Equipped Bling", ImVec2(-1.0f, touch ? kClearRowTouch_px : kClearRow_px)))
            send_choice(w, [](VanityChoice& v) { v.bling_mask = 0; });
    }
    section_break();
    // The checkbox edits this local copy. It is filled again from the record next frame, so the
    // tick shows what the record holds and not the last click.
    bool hide = (w.worn.flags & kVanityHideHelmBit) != 0;
    if (ImGui::Checkbox("Hide Combat Helm While Safe / Sheathed [X] (Shows Grillz, Eye Gems & Hats)", &hide))
        send_choice(w, [hide](VanityChoice& v) {
            // Clears the helm bit and then sets it again if wanted, which keeps the other flag
            // bits.
            v.flags = static_cast<uint8_t>((v.flags & ~kVanityHideHelmBit) | (hide ? kVanityHideHelmBit : 0));
        });
    // Unlike the controls above, this one writes straight through the pointer and sends no
    // request.
    if (cb.pvp_hide_enemy_vanity != nullptr)
        ImGui::Checkbox("PvP Readability: Hide Enemy Vanity Cosmetics (Local)", cb.pvp_hide_enemy_vanity);
    ImGui::EndChild();
}

}  // namespace tw::inv
