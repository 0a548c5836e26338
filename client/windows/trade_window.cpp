/*
 * Draws the trade invite banner and the trade window from the latest sync and appends the player's
 * clicks to the caller's list as action messages. Offers, locks and confirmations are read from
 * the sync, so a click shows its result only once a newer sync arrives. The caller's TradeUiState
 * carries the typed gold, the local countdown and the picker from frame to frame. Within a frame
 * both sides are drawn first, then the buttons, and a cancel is appended last.
 */
#include "client/windows/trade_window.h"

#include <algorithm>
#include <cstdio>

#include "client/hud/pill_style.h"
#include "client/windows/item_labels.h"
#include "shared/items/item_identity.h"

namespace tw::trade {
namespace {

const ImVec4 kGoldText(0.98f, 0.82f, 0.34f, 1.0f);
const ImVec4 kSafeGreen(0.34f, 0.94f, 0.64f, 1.0f);
const ImVec4 kWarm(0.98f, 0.78f, 0.3f, 1.0f);
const ImVec4 kOpenText(0.88f, 0.91f, 0.96f, 1.0f);
constexpr float kTileGap_px = 8.0f;
constexpr int kTilesPerRow = 3;
// The bases are 100 apart and each inspect tile takes the id just after its side's offer slots, so
// ids stay distinct while a side has at most 99 offer slots.
constexpr int kOwnTileIds = 6100, kPartnerTileIds = 6200;
// Only the upper side is tested against this, so a negative delta is green too.
constexpr float kMassDeltaCalm_kg = 0.05f;
// The 1.5 s is fixed text and does not follow the sync's cooldown; at 60 ticks a second it equals
// 90 review ticks.
constexpr const char* kConfirmTip = "Both players must Lock Offer and wait for the 1.5s review cooldown.";

// Copies the session and revision of the sync on screen, tying the action to the offers the player
// saw. Accept, Decline and Cancel are built without this helper and leave the revision at its
// default.
TradeActionMsg trade_action(TradeActionKind kind, const TradeSyncMsg& s) {
    TradeActionMsg m;
    m.action = kind;
    m.session_id = s.session_id;
    m.revision = s.revision;
    return m;
}

bool filled(const InventoryItem& item) { return item.category != kItemCategoryEmpty; }

// One item tile through the view's painter; without one a plain button
// naming the item. True when clicked (never for a tile that is not clickable).
bool item_tile(const TradeView& v, int id, const char* widget, const InventoryItem& item, const char* empty_label,
               bool clickable, bool preview) {
    // The loops pass the same widget text for each tile, so the pushed id is what keeps ImGui from
    // treating them as one widget.
    ImGui::PushID(id);
    bool pressed = false;
    if (v.draw_slot_tile != nullptr) {
        pressed = v.draw_slot_tile(v.icon_atlas, v.sync != nullptr && v.sync->safe_ground, widget, kTradeTile_px, item,
                                   empty_label, clickable, preview);
    } else {
        const std::string label = (filled(item) ? format_inventory_item_label(item) : std::string(empty_label)) + widget;
        ImGui::BeginDisabled(!clickable);
        pressed = ImGui::Button(label.c_str(), ImVec2(kTradeTile_px, kTradeTile_px));
        ImGui::EndDisabled();
    }
    ImGui::PopID();
    // Masks the painter's answer, so a partner tile reports no click whatever the painter returns.
    return pressed && clickable;
}

// Must run at the same ImGui id level as the BeginPopup in draw_picker, because the popup name is
// hashed with the id stack. Callers therefore open it after item_tile has popped its id and inside
// the same table. The split restarts at 0 so the last pick's value does not carry over.
void open_picker(TradeUiState& ui, uint8_t slot, bool inspect) {
    ui.picker_slot = slot;
    ui.picker_for_inspect = inspect;
    ui.reagent_split = 0;
    ui.picker_open = true;
    ImGui::OpenPopup("##trade_item_picker");
}

// The picker's rows of one frame: the trade they offer into, the picker's
// state, the actions they send, and whether any row was listed.
struct PickRows {
    const TradeSyncMsg& sync;
    TradeUiState& ui;
    std::vector<TradeActionMsg>& out;
    bool listed_any = false;
};

// One place of a store as a picker row: nothing for an empty, locked or
// untradable item; a click offers it (or shows it in the inspect preview)
// and closes the picker.
void draw_trade_pick_row(PickRows& rows, uint8_t store, uint16_t index, const char* store_name,
                         const InventoryItem& item, bool locked) {
    if (!picker_lists(item, locked)) return;
    rows.listed_any = true;
    const std::string row = trade_pick_row_text(store_name, index, item);
    // Place and store share one integer so that equal places of two stores get different ids: with
    // a store code of 1, index 5 gives 5 | 4096 = 4101. The two parts stay apart while the index
    // is below 4096.
    ImGui::PushID(static_cast<int>(index | (static_cast<unsigned>(store) << kPickRowStoreShift)));
    const bool clicked = ImGui::Selectable(row.c_str());
    ImGui::PopID();
    if (!clicked) return;
    TradeUiState& ui = rows.ui;
    TradeActionMsg m = trade_action(ui.picker_for_inspect ? TradeActionKind::Preview : TradeActionKind::Offer, rows.sync);
    m.store = store;
    m.store_slot = index;
    // A preview names only the source place; the offer slot and count keep their defaults because
    // the item enters no offer slot.
    if (!ui.picker_for_inspect) {
        m.offer_slot = ui.picker_slot;
        m.count = offer_split(item, ui.reagent_split);
    }
    rows.out.push_back(m);
    ui.picker_open = false;
    ImGui::CloseCurrentPopup();
}

// One store's places into the picker.
void picker_store(PickRows& rows, const char* name, TradeStore store, const InventoryItem* items, size_t n,
                  uint64_t lock_mask, size_t lockable) {
    for (size_t i = 0; i < n; ++i) {
        // The bound is tested before the shift, since shifting a 64-bit mask by 64 or more is
        // undefined. Places from lockable upward have no bit and count as unlocked, such as vault
        // index 64.
        const bool locked = i < lockable && ((lock_mask >> i) & 1u) != 0;
        draw_trade_pick_row(rows, static_cast<uint8_t>(store), static_cast<uint16_t>(i), name, items[i], locked);
    }
}

void draw_picker(const TradeView& v, TradeUiState& ui, std::vector<TradeActionMsg>& out) {
    // BeginPopup also returns false after a click outside has closed the popup, so this keeps
    // picker_open in step with ImGui. EndPopup must not be called on this path.
    if (!ImGui::BeginPopup("##trade_item_picker")) {
        ui.picker_open = false;
        return;
    }
    const TradeSyncMsg& s = *v.sync;
    if (ui.picker_for_inspect) ImGui::TextColored(kGoldText, "Pick Item to Inspect (Preview Only)");
    else ImGui::TextColored(kGoldText, "Pick Unlocked Item for Trade Slot #%u", static_cast<unsigned>(ui.picker_slot) + 1);
    if (!ui.picker_for_inspect) {
        ImGui::SetNextItemWidth(180.0f);
        ImGui::SliderInt("Reagent Split (0=All)", &ui.reagent_split, 0, kReagentSplitMax, "%d");
    }
    if (ImGui::BeginChild("##trade_pick_list", ImVec2(330.0f, 220.0f), true)) {
        PickRows rows{s, ui, out};
        if (v.intake != nullptr)
            picker_store(rows, "Unbanked", TradeStore::Intake, v.intake, kIntakePlaces, s.intake_locked_mask,
                         kIntakePlaces);
        if (v.pack != nullptr)
            picker_store(rows, "Pack", TradeStore::Pack, v.pack, kPackPlaces, s.pack_locked_mask, kPackPlaces);
        if (v.vault != nullptr)
            picker_store(rows, "Vault", TradeStore::Vault, v.vault->data(), v.vault->size(), s.vault_locked_mask,
                         kLockableVaultPlaces);
        if (!rows.listed_any) ImGui::TextDisabled("No unlocked tradable items available.");
    }
    // Unlike EndPopup, EndChild is due even when BeginChild returned false.
    ImGui::EndChild();
    ImGui::EndPopup();
}

// Steps 5-7: the two sides.
void draw_sides(const TradeView& v, TradeUiState& ui, std::vector<TradeActionMsg>& out) {
    const TradeSyncMsg& s = *v.sync;
    if (!ImGui::BeginTable("##trade_sides_tbl", 2, ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_BordersInnerV))
        return;
    ImGui::TableSetupColumn("Your Offer");
    ImGui::TableSetupColumn("Partner Offer");
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextColored(s.my_locked ? kSafeGreen : kOpenText, "Your Offer %s", s.my_locked ? "[LOCKED]" : "[OPEN]");
    for (int i = 0; i < kTradeOfferSlots; ++i) {
        if (i % kTilesPerRow != 0) ImGui::SameLine(0.0f, kTileGap_px);
        if (!item_tile(v, kOwnTileIds + i, "##self_tslot", s.my_offer[i], "Offer", true, false)) continue;
        // The synced slot decides what the click means: a filled one is taken back, an empty one
        // opens the picker for that slot.
        if (filled(s.my_offer[i])) {
            TradeActionMsg m = trade_action(TradeActionKind::Remove, s);
            m.offer_slot = static_cast<uint8_t>(i);
            out.push_back(m);
        } else {
            open_picker(ui, static_cast<uint8_t>(i), false);
        }
    }
    ImGui::Spacing();
    ImGui::TextDisabled("Inspect Preview (Never Traded):");
    if (item_tile(v, kOwnTileIds + kTradeOfferSlots, "##self_inspect_slot", s.my_preview, "Inspect", true, true))
        open_picker(ui, 0, true);
    ImGui::SameLine(0.0f, 10.0f);
    ImGui::BeginGroup();
    ImGui::TextColored(kGoldText, "Gold (Max %u):", static_cast<unsigned>(v.own_gold));
    ImGui::SetNextItemWidth(116.0f);
    ImGui::InputInt("##trade_gold_inp", &ui.gold_entry, 10, 100);
    // Clamped on each frame and not just on sending, so an entry of 500 drops to 300 as soon as
    // the player's gold does, and the unsigned cast below never sees a negative value.
    ui.gold_entry = clamp_trade_gold(ui.gold_entry, v.own_gold);
    ImGui::SameLine();
    if (ImGui::Button("Set Gold", ImVec2(84.0f, 0.0f))) {
        TradeActionMsg m = trade_action(TradeActionKind::Gold, s);
        m.gold = static_cast<uint32_t>(ui.gold_entry);
        out.push_back(m);
    }
    ImGui::EndGroup();
    // Drawn after both places that may open the picker, so it can appear in the same frame, and
    // still inside the table at whose id level it was opened.
    draw_picker(v, ui, out);

    ImGui::TableSetColumnIndex(1);
    const char* partner = s.partner_name.empty() ? "Partner" : s.partner_name.c_str();
    ImGui::TextColored(s.partner_locked ? kSafeGreen : kOpenText, "%s's Offer %s", partner,
                       s.partner_locked ? "[LOCKED]" : "[OPEN]");
    for (int i = 0; i < kTradeOfferSlots; ++i) {
        if (i % kTilesPerRow != 0) ImGui::SameLine(0.0f, kTileGap_px);
        item_tile(v, kPartnerTileIds + i, "##part_tslot", s.partner_offer[i], "Empty", false, false);
    }
    ImGui::Spacing();
    ImGui::TextDisabled("Partner Inspect Preview (Never Traded):");
    item_tile(v, kPartnerTileIds + kTradeOfferSlots, "##part_inspect_slot", s.partner_preview, "None", false, true);
    ImGui::SameLine(0.0f, 10.0f);
    ImGui::BeginGroup();
    ImGui::TextColored(kGoldText, "Partner Gold: %u", static_cast<unsigned>(s.partner_gold));
    if (s.partner_confirmed) ImGui::TextColored(kSafeGreen, "Partner Confirmed!");
    else if (s.partner_locked) ImGui::TextColored(ImVec4(0.78f, 0.88f, 0.98f, 1.0f), "Partner Locked Offer");
    ImGui::EndGroup();
    ImGui::EndTable();
}

// Steps 9-11: lock, confirm and cancel; true when "Cancel Trade" was pressed.
bool draw_buttons(const TradeSyncMsg& s, std::vector<TradeActionMsg>& out) {
    if (ImGui::Button(s.my_locked ? "Unlock Offer" : "Lock Offer", ImVec2(130.0f, 36.0f)))
        out.push_back(trade_action(s.my_locked ? TradeActionKind::Unlock : TradeActionKind::Lock, s));
    ImGui::SameLine();
    // Evaluated once so that the style, the disabled state and the tooltip agree within the frame.
    const bool enabled = confirm_enabled(s);
    ui::push_tab_or_pill_style(enabled, true);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(s.my_confirmed ? "Confirmed..." : "Confirm Trade", ImVec2(156.0f, 36.0f)))
        out.push_back(trade_action(TradeActionKind::Confirm, s));
    ImGui::EndDisabled();
    ui::pop_tab_or_pill_style();
    // The hover test refers to the last submitted item, so it has to stay between Confirm and
    // Cancel. ImGui reports no hover on a disabled item without this flag, and the tip shows only
    // while Confirm is disabled.
    if (!enabled && !s.my_confirmed && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", kConfirmTip);
    ImGui::SameLine();
    return ImGui::Button("Cancel Trade", ImVec2(126.0f, 36.0f));
}

}  // namespace

int32_t clamp_trade_gold(int64_t entry, uint32_t own_gold) {
    // Compared in 64 bits because own_gold can exceed the int32 range: with 3,000,000,000 owned
    // the cap is 2,000,000,000, which fits the result. An entry of -5 becomes 0.
    const int64_t cap = std::min<int64_t>(own_gold, kGoldEntryCap);
    return static_cast<int32_t>(std::clamp<int64_t>(entry, 0, cap));
}

std::string cooldown_line(uint16_t review_ticks, float countdown_s) {
    // Takes the larger of the synced ticks and the local countdown: 90 ticks are 1.5 s, so a
    // countdown of 1.2 still reads 1.5s, while 1.8 reads 1.8s. Zero ticks give no line whatever
    // the countdown holds, matching confirm_enabled, which looks at the ticks alone.
    const float c = std::max(static_cast<float>(review_ticks) / kTicksPerSecond, countdown_s);
    if (review_ticks == 0 || !(c > 0.01f)) return {};
    char buf[80];
    std::snprintf(buf, sizeof buf, "Anti-Scam Review Cooldown: %.1fs before Confirm", c);
    return buf;
}

bool confirm_enabled(const TradeSyncMsg& s) {
    return s.my_locked && s.partner_locked && s.review_cooldown == 0 && !s.my_confirmed;
}

uint8_t offer_split(const InventoryItem& item, int32_t split) {
    // The stack is the count byte's low seven bits; the top bit is a flag.
    const int32_t count = item.count & kItemCountMask;
    const bool reagent = item.category == kItemCategoryReagent;
    // A split of 10 from 30 reagents gives 10, a split of 10 from exactly 10 gives 0, and a split
    // of 60 from 80 is held to 50.
    if (!reagent || split <= 0 || count <= split) return 0;
    return static_cast<uint8_t>(std::min(split, kReagentSplitMax));
}

std::string trade_pick_row_text(const char* store_name, uint16_t index, const InventoryItem& item) {
    const unsigned count = item.count & kItemCountMask;
    char suffix[16] = "";
    if (count >= 2) std::snprintf(suffix, sizeof suffix, " (x%u)", count);
    char row[kPickRowMax + 1];
    // Places are shown counting from 1, so index 2 of the pack with five items reads "[Pack #3]
    // label (x5)". snprintf cuts the row at the buffer's end, so an overlong label costs the count
    // suffix first.
    std::snprintf(row, sizeof row, "[%s #%u] %s%s", store_name, static_cast<unsigned>(index) + 1,
                  format_inventory_item_label(item).c_str(), suffix);
    return row;
}

bool picker_lists(const InventoryItem& item, bool locked) {
    return filled(item) && !locked && trade_item_def_allowed(resolve_intrinsic_item_def_id(item));
}

void draw_trade_invite_banner(const hud::HudFrame& f, const TradeView& v, std::vector<TradeActionMsg>& out) {
    if (!v.welcomed || v.tome_open || !v.received || v.sync == nullptr) return;
    const TradeSyncMsg& s = *v.sync;
    if (!s.incoming_invite || s.trade_open) return;
    ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, kBannerTop_px), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(kBannerWidth_px, 0.0f), ImGuiCond_Always);
    if (ImGui::Begin("##trade_invite_banner", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextColored(kGoldText, "Proximity Trade Invite");
        ImGui::TextWrapped("%s wants to trade with you (must stay within 4.0 m).",
                           s.partner_name.empty() ? "Nearby Warrior" : s.partner_name.c_str());
        ui::push_tab_or_pill_style(true, true);
        const bool accept = ImGui::Button("Accept Trade", ImVec2(142.0f, 32.0f));
        ui::pop_tab_or_pill_style();
        ImGui::SameLine();
        const bool decline = ImGui::Button("Decline", ImVec2(100.0f, 32.0f));
        // The answer names the invite by session and partner id; no revision is filled in.
        if (accept || decline) {
            TradeActionMsg m;
            m.action = accept ? TradeActionKind::Accept : TradeActionKind::Decline;
            m.session_id = s.session_id;
            m.partner_id = s.partner_id;
            out.push_back(m);
        }
    }
    // ImGui needs End after Begin whatever Begin returned.
    ImGui::End();
}

void draw_trade_window(const hud::HudFrame& f, const TradeView& v, TradeUiState& ui, float dt_s,
                       std::vector<TradeActionMsg>& out) {
    if (!v.welcomed || v.tome_open || !v.received || v.sync == nullptr || !v.sync->trade_open) return;
    const TradeSyncMsg& s = *v.sync;
    // Runs down only on frames that draw the window and stops at 0.
    if (ui.review_countdown_s > 0.0f) ui.review_countdown_s = std::max(0.0f, ui.review_countdown_s - dt_s);
    ImGui::SetNextWindowPos(ImVec2(f.width * 0.5f, f.height * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kWindowWidth_px, 0.0f), ImGuiCond_Always);
    // ImGui takes the window id from the part after ###, so a changed partner name alters the
    // title without making a new window.
    const std::string title =
        "Trade with " + (s.partner_name.empty() ? std::string("Warrior") : s.partner_name) + "  [ESC]###trade_window_322";
    bool open = true;
    bool cancel = false;
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        if (s.safe_ground) ImGui::TextColored(kSafeGreen, "SAFE GROUND  |  Destination: Vault (Banked)");
        else ImGui::TextColored(kWarm, "FIELD / DELVE  |  Destination: UNBANKED Intake");
        ImGui::SameLine(345.0f);
        ImGui::TextColored(s.mass_delta_kg <= kMassDeltaCalm_kg ? kSafeGreen : ImVec4(0.96f, 0.54f, 0.4f, 1.0f),
                           "Mass Delta: %+.2f kg", s.mass_delta_kg);
        const std::string cooldown = cooldown_line(s.review_cooldown, ui.review_countdown_s);
        if (!cooldown.empty()) ImGui::TextColored(kWarm, "%s", cooldown.c_str());
        else
            ImGui::TextDisabled("Revision #%u  |  Click empty slot to offer, filled slot to remove",
                                static_cast<unsigned>(s.revision));
        ImGui::Separator();
        draw_sides(v, ui, out);
        // Passed through "%s" so a percent sign in the text is not read as a format.
        if (!s.status_text.empty()) ImGui::TextColored(kGoldText, "%s", s.status_text.c_str());
        ImGui::Separator();
        cancel = draw_buttons(s, out);
    }
    ImGui::End();
    // The Cancel button and the title bar's close box meet here, so a frame sends at most one
    // cancel.
    if (cancel || !open) {
        TradeActionMsg m;
        m.action = TradeActionKind::Cancel;
        m.session_id = s.session_id;
        out.push_back(m);
    }
}

}  // namespace tw::trade
