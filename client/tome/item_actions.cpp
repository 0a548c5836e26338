#include "client/tome/item_actions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/audio/sound_engine.h"
#include "client/hud/pill_style.h"
#include "client/tome/item_description.h"
#include "shared/character/equipment.h"
#include "shared/items/item_identity.h"

namespace tw::inv {

namespace {

constexpr unsigned kVaultLockBits = 64, kIntakeLockBits = 10, kBackpackLockBits = 12;
constexpr uint16_t kUntradableDefA = 0xF058, kUntradableDefB = 0xF066;
constexpr int kSplitMax = 127;
constexpr float kButtonHeight = 26.0f, kTouchBindHeight = 38.0f, kTouchButtonHeight = 44.0f, kTouchMinWidth = 84.0f;
constexpr int kSalvageCycle = 9, kSalvageDefault = 5;
constexpr float kSalvageBase = 0.4f, kSalvageStep = 0.0075f, kSalvageLow = 0.40f, kSalvageHigh = 0.55f;
const ImVec4 kSplitTitle{0.95f, 0.8f, 0.38f, 1.0f};
const ImVec4 kBindFace{0.882f, 0.176f, 0.224f, 1.0f}, kBindHover{0.949f, 0.267f, 0.314f, 1.0f},
    kBindText{0.949f, 0.949f, 0.961f, 1.0f};
constexpr const char* kSplitPopup = "##inline_stack_splitter_popup";

bool bit_of(uint64_t mask, unsigned i, unsigned limit) { return i < limit && (mask >> i & 1u) != 0; }

// One request as a batch of one, its sound following the selected item.
void send_one(const RpgInventoryUiState& ui, const RpgInventoryCallbacks& cb, const EquipActionMsg& m) {
    if (cb.on_equip_action) cb.on_equip_action(m);
    if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(item_sounds_metallic(ui.selected_item), false);
}

void draw_split_popup(RpgInventoryUiState& ui, const RpgInventoryCallbacks& cb) {
    if (!ImGui::BeginPopup(kSplitPopup)) return;
    ImGui::TextColored(kSplitTitle, "Split %s (1..%u)", ui.split_name.c_str(), static_cast<unsigned>(ui.split_count) - 1);
    ImGui::SetNextItemWidth(160.0f);
    ImGui::SliderInt("##split_qty_slider", &ui.split_quantity, 1, std::max<int>(ui.split_count, 2) - 1, "%d");
    const int q = std::clamp(ui.split_quantity, 0, kSplitMax);
    const int count = ui.split_count & kItemCountMask;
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
    if (!lock_store_of(origin, store)) return;
    const bool locked = place_locked(cb, origin, ui.sel_index);
    const InventoryItem& it = ui.selected_item;
    ImGui::Spacing();
    if (ImGui::Button(locked ? "Unlock Item" : "Lock Item", ImVec2(96, kButtonHeight)) && cb.on_toggle_lock)
        cb.on_toggle_lock(store, ui.sel_index);
    if (!locked) {
        const uint8_t count = it.count & kItemCountMask;
        if (it.category == kItemCategoryReagent && count >= 2) {
            ImGui::SameLine();
            if (ImGui::Button("Split Stack", ImVec2(92, kButtonHeight))) {
                ui.split_open = 1;
                ui.split_store = store;
                ui.split_index = ui.sel_index;
                ui.split_count = count;
                ui.split_quantity = count / 2;
                ui.split_name = name;
                ImGui::OpenPopup(kSplitPopup);
            }
        }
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
    if (ui.sel_bound == 0 && cat != kItemCategoryEmpty && cat != kItemCategoryReagent) {
        ImGui::PushStyleColor(ImGuiCol_Button, kBindFace);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kBindHover);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, kBindHover);
        ImGui::PushStyleColor(ImGuiCol_Text, kBindText);
        ImGui::BeginDisabled(!ready);
        if (ImGui::Button("[Bind to Ossuary] (Permanent)", ImVec2(-1.0f, h)) && ready) {
            send_one(ui, cb, bind_to_ossuary_request(ui));
            ui.sel_bound = 1;
        }
        ImGui::EndDisabled();
        ImGui::PopStyleColor(ui::kPillStyleColours);
    } else if (ui.sel_bound == 1 && ui.sel_one_of_one == 1) {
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
    const bool ok = counts && build_right_click_action(ui.tap, safe, warrior.phase, msgs);
    ImGui::BeginDisabled(!ok);
    const char* label = counts && ui.tap.origin == DragOriginKind::Equipped ? "1-Tap Unequip to Vault"
                                                                             : "1-Tap Equip / Swap Selected";
    if (ImGui::Button(label, ImVec2(-1.0f, kTouchButtonHeight)) && ok) {
        for (const EquipActionMsg& m : msgs)
            if (cb.on_equip_action) cb.on_equip_action(m);
        if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(item_sounds_metallic(ui.tap.item), false);
        ui.tap = DragPayload{};
    }
    ImGui::EndDisabled();
    const float w = std::max((ImGui::GetContentRegionAvail().x - 8.0f) * 0.5f, kTouchMinWidth);
    const int pct = salvage_percent(ui.selected_item.itemSeed);
    char text[48];
    std::snprintf(text, sizeof text, "Altar Salvage (%d%%)", pct);
    if (ImGui::Button(text, ImVec2(w, kTouchButtonHeight))) {
        ui.status_line = "Soul Altar: " + name + " -> " + std::to_string(pct) + "% Reagent Yield (Visit Harbor/Crypt Altar)";
        if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(false, false);
    }
    ImGui::SameLine(0, 8);
    if (ImGui::Button("Exchange Order", ImVec2(w, kTouchButtonHeight))) {
        ui.status_line = "Island Exchange: Queued Order Book quote for " + name + " (Harbor Stall)";
        if (cb.sfx != nullptr) cb.sfx->trigger_ui_inventory_sfx(true, false);
    }
    if (!ui.status_line.empty()) ImGui::TextColored(kSplitTitle, "%s", ui.status_line.c_str());
}

}  // namespace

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

int salvage_percent(uint16_t special) {
    const int v = special != 0 ? special % kSalvageCycle : kSalvageDefault;
    const float share = std::clamp(kSalvageBase + kSalvageStep * static_cast<float>(v), kSalvageLow, kSalvageHigh);
    return static_cast<int>(std::lround(100.0f * share));
}

bool cleanse_room(const std::vector<InventoryItem>& store, const InventoryItem& item) {
    size_t items = 0;
    float mass = 0.0f;
    for (const InventoryItem& it : store) {
        if (it.category == kItemCategoryEmpty) continue;
        ++items;
        mass += item_weight_kg(it);
    }
    return items + 1 <= kCleanseStoreSlots && mass + item_weight_kg(item) <= kCleanseStoreMass_kg;
}

EquipActionMsg bind_to_ossuary_request(const RpgInventoryUiState& ui) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::BindToOssuary);
    m.choice = ui.sel_store;
    m.store = ui.sel_one_of_one;
    m.index = ui.sel_store_index;
    m.item_def_id = resolve_intrinsic_item_def_id(ui.selected_item);
    return m;
}

EquipActionMsg cleanse_mythic_request(const RpgInventoryUiState& ui) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::CleanseBoundMythic);
    m.index = ui.sel_ossuary_index;
    m.item_def_id = resolve_intrinsic_item_def_id(ui.selected_item);
    return m;
}

void draw_item_actions(RpgInventoryUiState& ui, const CombatantState& warrior, bool on_safe_ground,
                       const RpgInventoryCallbacks& cb) {
    const std::string name = describe_item_for_turntable(ui.selected_item).title;
    draw_lock_split_trade(ui, cb, name);
    draw_bind_or_cleanse(ui, warrior, on_safe_ground, cb);
    if (ui.touch_mode == 1) draw_touch_actions(ui, warrior, on_safe_ground, cb, name);
}

}  // namespace tw::inv
