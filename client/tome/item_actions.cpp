/*
 * Draws the action buttons under the turntable for the item held in RpgInventoryUiState and turns
 * presses into callback calls; the inventory itself is never written here. draw_item_actions takes
 * the item's title once and hands it down to the lock, split and trade row, then come bind or
 * cleanse, and in touch mode the larger buttons. The request builders read only the selection
 * fields, so those must describe the selected item before a press. The rest is arithmetic and
 * drawing for the stat bars, which share no state with the buttons.
 */
#include "client/tome/item_actions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "client/audio/sound_engine.h"
#include "client/hud/pill_style.h"
#include "client/tome/item_description.h"
#include "shared/character/equipment.h"
#include "shared/items/item_identity.h"

namespace tw::inv {

namespace {

// How many places each lock mask covers, one bit per place. An index at or past the limit reads as
// unlocked.
constexpr unsigned kVaultLockBits = 64, kIntakeLockBits = 10, kBackpackLockBits = 12;
constexpr uint16_t kUntradableDefA = 0xF058, kUntradableDefB = 0xF066;
constexpr int kSplitMax = 127;
constexpr float kButtonHeight = 26.0f, kTouchBindHeight = 38.0f, kTouchButtonHeight = 44.0f, kTouchMinWidth = 84.0f;
constexpr int kSalvageCycle = 9, kSalvageDefault = 5;
// Share = base + step * v with v from 0 to 8, so the sum runs from 0.40 to 0.46 and stays inside
// the two clamp bounds.
constexpr float kSalvageBase = 0.4f, kSalvageStep = 0.0075f, kSalvageLow = 0.40f, kSalvageHigh = 0.55f;
const ImVec4 kSplitTitle{0.95f, 0.8f, 0.38f, 1.0f};
const ImVec4 kBindFace{0.882f, 0.176f, 0.224f, 1.0f}, kBindHover{0.949f, 0.267f, 0.314f, 1.0f},
    kBindText{0.949f, 0.949f, 0.961f, 1.0f};
constexpr const char* kSplitPopup = "##inline_stack_splitter_popup";

// The stat bars: colours of the selected box and of the equipped box, and
// how each value fills its bar.
constexpr uint32_t kBarBack = 0xFA1D1616, kBarFrame = 0xFF362B2A, kBarText = 0xFFF5F2F2;
constexpr float kBarRadius = 3.0f, kBarTextScale = 0.76f, kBarTextInset = 5.0f, kBarTextDrop = 1.0f;
constexpr uint32_t kReachColour[2] = {0xD2ABA09C, 0xD294867E};
constexpr uint32_t kTimingColour = 0xEB261C94;
constexpr uint32_t kDamageColour[2] = {0xFF392DE1, 0xE63E36B6};
constexpr uint32_t kAetherColour[2] = {0xD7ABA09C, 0xD294867E};
constexpr float kReachFill = 0.5f;
constexpr float kTimingFull_s = 1.75f, kTimingLow = 0.15f, kMillisPerSecond = 1000.0f;
constexpr float kDamageFull = 80.0f, kWardFull = 95.0f;
constexpr float kAetherSpan = 24.0f, kAetherMid = 0.5f, kAetherLow = 0.1f;

// Unused trailing arguments are harmless: printf formats ignore extras, so one helper serves
// one-value and three-value bars. Text beyond 63 characters is cut, not overrun.
std::string bar_text(const char* format, float a, float b = 0.0f, float c = 0.0f) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The limit test must come first, because shifting a 64-bit mask by 64 or more is undefined.
bool bit_of(uint64_t mask, unsigned i, unsigned limit) { return i < limit && (mask >> i & 1u) != 0; }

// One request as a batch of one, its sound following the selected item.
void send_one(const RpgInventoryUiState& ui, const RpgInventoryCallbacks& cb, const EquipActionMsg& m) {
    if (cb.on_equip_action) cb.on_equip_action(m);
    if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(item_sounds_metallic(ui.selected_item), false);
}

// Has to run on each frame the popup is up, since ImGui closes a popup that is no longer
// submitted. It works from the split_ fields and not from the selection.
void draw_split_popup(RpgInventoryUiState& ui, const RpgInventoryCallbacks& cb) {
    if (!ImGui::BeginPopup(kSplitPopup)) return;
    ImGui::TextColored(kSplitTitle, "Split %s (1..%u)", ui.split_name.c_str(), static_cast<unsigned>(ui.split_count) - 1);
    ImGui::SetNextItemWidth(160.0f);
    // The upper bound is count - 1, so one item stays behind; the max with 2 keeps the range valid
    // (1 to 1) when the count is 0 or 1.
    ImGui::SliderInt("##split_qty_slider", &ui.split_quantity, 1, std::max<int>(ui.split_count, 2) - 1, "%d");
    // The slider also accepts typed values outside its range (Ctrl+click), so the quantity is
    // bounded here before it is narrowed to a byte.
    const int q = std::clamp(ui.split_quantity, 0, kSplitMax);
    const int count = ui.split_count & kItemCountMask;
    // Confirm needs a quantity above zero and below the stack's count: a stack of 7 can give away
    // 1 to 6. The raw quantity is tested for zero and below.
    ImGui::BeginDisabled(!(count > 1 && count > q && ui.split_quantity > 0));
    if (ImGui::Button("Confirm Split", ImVec2(112, kButtonHeight))) {
        if (cb.on_split_stack) cb.on_split_stack(ui.split_store, ui.split_index, static_cast<uint8_t>(q));
        ui.split_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(68, kButtonHeight))) {
        ui.split_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Lock, split and trade, for a selection whose place has a lock.
void draw_lock_split_trade(RpgInventoryUiState& ui, const RpgInventoryCallbacks& cb, const std::string& name) {
    const DragOriginKind origin = static_cast<DragOriginKind>(ui.sel_origin);
    uint8_t store = 0;
    // Origins without a lock store, such as worn equipment, get none of this row, and the split
    // popup is not submitted for them either.
    if (!lock_store_of(origin, store)) return;
    // Read once before the button, so the label and the split and trade buttons agree for the
    // whole frame even when the lock is toggled in it.
    const bool locked = place_locked(cb, origin, ui.sel_index);
    const InventoryItem& it = ui.selected_item;
    ImGui::Spacing();
    if (ImGui::Button(locked ? "Unlock Item" : "Lock Item", ImVec2(96, kButtonHeight)) && cb.on_toggle_lock)
        cb.on_toggle_lock(store, ui.sel_index);
    if (!locked) {
        const uint8_t count = it.count & kItemCountMask;
        // A stack of one cannot be split. From 2 upwards the half taken below is at least 1, so
        // the popup opens with a valid quantity.
        if (it.category == kItemCategoryReagent && count >= 2) {
            ImGui::SameLine();
            if (ImGui::Button("Split Stack", ImVec2(92, kButtonHeight))) {
                // The stack's place, count and name are copied, so the popup keeps describing this
                // stack. The quantity starts at half, rounded down: 7 starts at 3 and leaves 4.
                ui.split_open = 1;
                ui.split_store = store;
                ui.split_index = ui.sel_index;
                ui.split_count = count;
                ui.split_quantity = count / 2;
                ui.split_name = name;
                // Opened at the same ImGui ID level at which draw_split_popup begins it; inside
                // another ID scope the two names would not match.
                ImGui::OpenPopup(kSplitPopup);
            }
        }
        // Offering needs an open trade, an item whose definition is not one of the two excluded
        // ones, and a callback. Unlike the lock button, this one is not drawn at all without its
        // callback.
        if (cb.trade_open == 1 && it.category != kItemCategoryEmpty && it.itemDefId != kUntradableDefA &&
            it.itemDefId != kUntradableDefB && cb.on_offer_trade) {
            ImGui::SameLine();
            if (ImGui::Button("Offer Trade", ImVec2(94, kButtonHeight))) cb.on_offer_trade(store, ui.sel_index, 0);
        }
    }
    draw_split_popup(ui, cb);
}

void draw_bind_or_cleanse(RpgInventoryUiState& ui, const CombatantState& warrior, bool safe,
                          const RpgInventoryCallbacks& cb) {
    ImGui::Spacing();
    const float h = ui.touch_mode == 1 ? kTouchBindHeight : kButtonHeight;
    const bool ready = warrior.phase == CombatPhase::Ready;
    const uint8_t cat = ui.selected_item.category;
    // Only unbound gear can be bound; empty selections and reagents get no button.
    if (ui.sel_bound == 0 && cat != kItemCategoryEmpty && cat != kItemCategoryReagent) {
        ImGui::PushStyleColor(ImGuiCol_Button, kBindFace);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kBindHover);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, kBindHover);
        ImGui::PushStyleColor(ImGuiCol_Text, kBindText);
        ImGui::BeginDisabled(!ready);
        if (ImGui::Button("[Bind to Ossuary] (Permanent)", ImVec2(-1.0f, h)) && ready) {
            send_one(ui, cb, bind_to_ossuary_request(ui));
            // Set at once, without waiting for an answer, so the bind button is gone on the next
            // frame and a second press cannot repeat the request.
            ui.sel_bound = 1;
        }
        ImGui::EndDisabled();
        // Must pop exactly the four colours pushed above, or ImGui's colour stack goes out of
        // balance.
        ImGui::PopStyleColor(ui::kPillStyleColours);
    } else if (ui.sel_bound == 1 && ui.sel_one_of_one == 1) {
        // Cleansing needs the ready phase, safe ground, at least one aether and room in custody
        // store 0 for this item. The room test reads the local copy of that store.
        const bool enabled =
            ready && safe && cb.aether_count != 0 && cleanse_room(ui.custody[0], ui.selected_item);
        ImGui::BeginDisabled(!enabled);
        ui::push_tab_or_pill_style(enabled, false);
        if (ImGui::Button("Cleanse 1-of-1 Mythic (1 Aether -> Bag)", ImVec2(-1.0f, h)) && enabled) {
            send_one(ui, cb, cleanse_mythic_request(ui));
            ui.sel_bound = 0;
        }
        ui::pop_tab_or_pill_style();
        ImGui::EndDisabled();
    }
}

void draw_touch_actions(RpgInventoryUiState& ui, const CombatantState& warrior, bool safe,
                        const RpgInventoryCallbacks& cb, const std::string& name) {
    ImGui::Spacing();
    std::vector<EquipActionMsg> msgs;
    const bool counts = ui.tap.origin != DragOriginKind::None && ui.tap.item.category != kItemCategoryEmpty;
    // With nothing tapped the builder is not called and msgs stays empty. Otherwise its result
    // decides whether the button is enabled, and msgs holds what a press sends.
    const bool ok = counts && build_right_click_action(ui.tap, safe, warrior.phase, msgs);
    ImGui::BeginDisabled(!ok);
    const char* label = counts && ui.tap.origin == DragOriginKind::Equipped ? "1-Tap Unequip to Vault"
                                                                             : "1-Tap Equip / Swap Selected";
    if (ImGui::Button(label, ImVec2(-1.0f, kTouchButtonHeight)) && ok) {
        // One tap may need several requests; they go out in the order they were built, with a
        // single sound after the batch.
        for (const EquipActionMsg& m : msgs)
            if (cb.on_equip_action) cb.on_equip_action(m);
        if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(item_sounds_metallic(ui.tap.item), false);
        // Forgetting the tap disables the button until another item is tapped, so a double press
        // does not send the batch twice.
        ui.tap = DragPayload{};
    }
    ImGui::EndDisabled();
    // Two buttons share the row with an 8 pixel gap: 300 pixels give 146 each. Below 176 pixels
    // the minimum of 84 takes over.
    const float w = std::max((ImGui::GetContentRegionAvail().x - 8.0f) * 0.5f, kTouchMinWidth);
    const int pct = salvage_percent(ui.selected_item.itemSeed);
    char text[48];
    std::snprintf(text, sizeof text, "Altar Salvage (%d%%)", pct);
    if (ImGui::Button(text, ImVec2(w, kTouchButtonHeight))) {
        // This button and the next only write the status line and play a sound; neither sends a
        // request.
        ui.status_line = "Soul Altar: " + name + " -> " + std::to_string(pct) + "% Reagent Yield (Visit Harbor/Crypt Altar)";
        if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(false, false);
    }
    ImGui::SameLine(0, 8);
    if (ImGui::Button("Exchange Order", ImVec2(w, kTouchButtonHeight))) {
        ui.status_line = "Island Exchange: Queued Order Book quote for " + name + " (Harbor Stall)";
        if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(true, false);
    }
    // The text goes through "%s" because it can contain a per cent sign, which would be read as a
    // format directive if passed directly.
    if (!ui.status_line.empty()) ImGui::TextColored(kSplitTitle, "%s", ui.status_line.c_str());
}

}  // namespace

// On false the output `store` is left untouched, so callers must check the result before using it.
bool lock_store_of(DragOriginKind origin, uint8_t& store) {
    switch (origin) {
        case DragOriginKind::Intake: store = kStoreIntake; return true;
        case DragOriginKind::Backpack: store = kStoreBackpack; return true;
        case DragOriginKind::Vault: store = kStoreVault; return true;
        default: return false;
    }
}

bool place_locked(const RpgInventoryCallbacks& cb, DragOriginKind origin, uint16_t index) {
    switch (origin) {
        case DragOriginKind::Vault: return bit_of(cb.vault_locks, index, kVaultLockBits);
        case DragOriginKind::Intake: return bit_of(cb.intake_locks, index, kIntakeLockBits);
        case DragOriginKind::Backpack: return bit_of(cb.backpack_locks, index, kBackpackLockBits);
        default: return false;
    }
}

// The value is taken modulo 9, and zero counts as 5. So 9 gives 0.40 and 40%, 8 gives 0.46 and
// 46%, and 0 gives 0.4375, which rounds to 44%.
int salvage_percent(uint16_t special) {
    const int v = special != 0 ? special % kSalvageCycle : kSalvageDefault;
    const float share = std::clamp(kSalvageBase + kSalvageStep * static_cast<float>(v), kSalvageLow, kSalvageHigh);
    return static_cast<int>(std::lround(100.0f * share));
}

bool cleanse_room(const std::vector<InventoryItem>& store, const InventoryItem& item) {
    size_t items = 0;
    float mass = 0.0f;
    for (const InventoryItem& it : store) {
        // Empty entries take up neither a slot nor mass.
        if (it.category == kItemCategoryEmpty) continue;
        ++items;
        mass += item_weight_kg(it);
    }
    // Both limits are inclusive and count the incoming item: 23 stored items leave room for one
    // more, 24 do not. The small excess in the mass limit lets a total of 48 kg pass despite float
    // rounding.
    return items + 1 <= kCleanseStoreSlots && mass + item_weight_kg(item) <= kCleanseStoreMass_kg;
}

EquipActionMsg bind_to_ossuary_request(const RpgInventoryUiState& ui) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::BindToOssuary);
    // For this action the message fields carry other things than their names say: `choice` is the
    // custody store, `store` the one-of-one flag and `index` the place within that custody store.
    m.choice = ui.sel_store;
    m.store = ui.sel_one_of_one;
    m.index = ui.sel_store_index;
    m.item_def_id = resolve_intrinsic_item_def_id(ui.selected_item);
    return m;
}

EquipActionMsg cleanse_mythic_request(const RpgInventoryUiState& ui) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::CleanseBoundMythic);
    // Here the index is the place in the ossuary, not in a custody store as in the bind request.
    m.index = ui.sel_ossuary_index;
    m.item_def_id = resolve_intrinsic_item_def_id(ui.selected_item);
    return m;
}

void draw_item_actions(RpgInventoryUiState& ui, const CombatantState& warrior, bool on_safe_ground,
                       const RpgInventoryCallbacks& cb) {
    // One title serves both the splitter's heading and the status lines, so they name the item
    // alike.
    const std::string name = describe_item_for_turntable(ui.selected_item).title;
    draw_lock_split_trade(ui, cb, name);
    draw_bind_or_cleanse(ui, warrior, on_safe_ground, cb);
    if (ui.touch_mode == 1) draw_touch_actions(ui, warrior, on_safe_ground, cb, name);
}

std::vector<ItemStatBar> item_stat_bars(const InspectedItemTelemetry& d, InfoBox box) {
    const int k = box == InfoBox::Selected ? 0 : 1;
    std::vector<ItemStatBar> bars;
    // Weapon stats win when both flags are set; with neither, the list stays empty. Fractions may
    // exceed 1 here, as draw_stat_bar limits them.
    if (d.weapon_stats != 0) {
        // The bar is full at 2 m: a reach of 1.2 m fills 0.6.
        bars.push_back({"Reach", bar_text("%.2f m", d.reach_m), d.reach_m * kReachFill, kReachColour[k]});
        if (box == InfoBox::Selected) {
            const float total = d.windup_s + d.release_s + d.recovery_s;
            // Quicker weapons fill more: a total of 1.05 s gives 0.70, 0.75 s or less a full bar,
            // and 1.6 s or more the floor of 0.15.
            bars.push_back({"Wind/Rel/Rec",
                            bar_text("%.0f / %.0f / %.0f ms", d.windup_s * kMillisPerSecond,
                                     d.release_s * kMillisPerSecond, d.recovery_s * kMillisPerSecond),
                            std::clamp(kTimingFull_s - total, kTimingLow, 1.0f), kTimingColour});
        }
        // The text lists all three damages but the fill follows the largest, against 80: 40 / 60 /
        // 30 fills 0.75.
        bars.push_back({"Slash/Ovh/Stab", bar_text("%.0f / %.0f / %.0f", d.slash, d.overhead, d.stab),
                        std::max({d.slash, d.overhead, d.stab}) / kDamageFull, kDamageColour[k]});
    } else if (d.ward_stats != 0) {
        bars.push_back({"Physical Ward", bar_text("%.0f%%", d.ward_pct), d.ward_pct / kWardFull, kDamageColour[k]});
        // Zero flow sits at the middle, so penalties and bonuses read to either side: -6% fills
        // 0.25, +12% fills the bar, and -9.6% or lower stays at 0.1.
        bars.push_back({"Aether Flow", bar_text("%+.0f%%", d.aether_pct),
                        std::clamp(d.aether_pct / kAetherSpan + kAetherMid, kAetherLow, 1.0f), kAetherColour[k]});
    }
    return bars;
}

void draw_stat_bar(ImDrawList* dl, const char* label, const char* value, float fraction, uint32_t colour) {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    const ImVec2 q(p.x + w, p.y + kStatBarHeight);
    // A NaN fill draws as the smallest.
    const float fill = fraction >= kStatBarMinFill ? std::min(fraction, 1.0f) : kStatBarMinFill;
    // A draw list paints in call order, so background, fill, frame and text must follow in this
    // sequence.
    dl->AddRectFilled(p, q, kBarBack, kBarRadius);
    dl->AddRectFilled(p, ImVec2(p.x + w * fill, q.y), colour, kBarRadius);
    dl->AddRect(p, q, kBarFrame, kBarRadius, 0, 1.0f);
    ImFont* font = ImGui::GetFont();
    const float size = kBarTextScale * ImGui::GetFontSize();
    dl->AddText(font, size, ImVec2(p.x + kBarTextInset, p.y + kBarTextDrop), kBarText, label);
    // Measured at the reduced size it is drawn in; the width at the normal font size would push
    // the value too far left.
    const float vw = font->CalcTextSizeA(size, FLT_MAX, 0.0f, value).x;
    dl->AddText(font, size, ImVec2(p.x + w - vw - kBarTextInset, p.y + kBarTextDrop), kBarText, value);
    // Draw-list calls do not move the layout cursor. This reserves the bar's space, without which
    // the next item would land on top of it.
    ImGui::Dummy(ImVec2(w, kStatBarHeight));
}

float selected_box_height(bool compared, float available) {
    // A 400 pixel column gives 232; at 300 the share is only 174, so the minimum of 185 applies.
    return compared ? std::max(kSelectedBoxShare * available, kSelectedBoxMin) : available;
}

}  // namespace tw::inv
