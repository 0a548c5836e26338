/*
 * Paints one square of the trade window and reports whether it was clicked this frame. Each call
 * works out a TradeTileLook from the item and the state of the trade, then hands it to the
 * inventory's tile painter, or draws a plain square when there is no atlas texture. The badge and
 * the tooltip come last, so they lie over either picture. Nothing is kept between frames and the
 * offer itself is not changed here: the caller acts on the returned click.
 */
#include "client/tome/trade_tile.h"

#include "client/tome/bag_filters.h"
#include "client/tome/item_description.h"
#include "shared/items/item_identity.h"

namespace tw::inv {
namespace {

// The category alone decides whether a slot is empty; the count and the other fields are not
// looked at.
bool filled(const InventoryItem& item) { return item.category != kItemCategoryEmpty; }

// Called for a hovered tile that is filled or clickable, so the empty branch always has a click to
// explain; an empty tile that cannot be clicked shows no tooltip.
void tile_tooltip(const InventoryItem& item, bool clickable, bool preview) {
    ImGui::BeginTooltip();
    if (filled(item)) {
        const InspectedItemTelemetry d = describe_item_for_turntable(item);
        ImGui::TextColored(trade_tile_title_colour(d.rarity), "%s", d.title.c_str());
        if (preview)
            ImGui::TextColored(ImVec4(0.58f, 0.82f, 0.98f, 1.0f), "Inspect Preview Only \u2014 Ownership Never Transfers");
        ImGui::TextDisabled("%s  |  %.2f kg  |  Est. %u Gold", d.type_line.c_str(), static_cast<double>(d.weight_kg),
                            static_cast<unsigned>(item_gold_value(item)));
        if (clickable) ImGui::TextDisabled(preview ? "Click to change preview item" : "Click to remove from trade");
    } else {
        ImGui::TextUnformatted(preview ? "Click to show an item for Inspect Preview (not traded)"
                                       : "Click to add an unlocked Bag/Vault item");
    }
    ImGui::EndTooltip();
}

}  // namespace

ImVec4 trade_tile_title_colour(ItemRarity tier) {
    switch (tier) {
    case 1: return ImVec4(0.62f, 0.82f, 0.98f, 1.0f);
    case 2: return ImVec4(0.33f, 0.92f, 0.63f, 1.0f);
    case 3: return ImVec4(0.46f, 0.82f, 0.96f, 1.0f);
    case 4: return ImVec4(0.95f, 0.76f, 0.35f, 1.0f);
    case 5: return ImVec4(0.80f, 0.58f, 0.99f, 1.0f);
    case 6: return ImVec4(0.92f, 0.32f, 0.28f, 1.0f);
    default: return ImVec4(0.86f, 0.89f, 0.93f, 1.0f);
    }
}

TradeTileLook trade_slot_tile_look(const InventoryItem& item, const char* empty_label, bool preview,
                                   bool safe_ground) {
    TradeTileLook t;
    const bool full = filled(item);
    t.tile.filled = full;
    t.tile.tile = full ? icon_tile_for_inventory_item(item) : kIconTileFallback;
    t.tile.tier = full ? rarity_for_inventory_item(item) : 0;
    t.tile.empty_label = full ? nullptr : empty_label;
    // Masked before it is narrowed, so bits of the field outside kItemCountMask never show up as a
    // larger stack.
    t.tile.stack_count = static_cast<uint8_t>(item.count & kItemCountMask);
    t.tile.unbanked = full && !preview && !safe_ground;
    t.preview_badge = full && preview;
    return t;
}

bool draw_trade_slot_tile(ImTextureID atlas, bool safe_ground, const char* id, float size, const InventoryItem& item,
                          const char* empty_label, bool clickable, bool preview) {
    // 1. The square: a button only when it may be clicked.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 q(p.x + size, p.y + size);
    bool clicked = false;
    // Dummy takes the same space as the button, so the layout does not shift when a tile stops
    // being clickable, and it leaves a last item for the hover test below.
    if (clickable) clicked = ImGui::InvisibleButton(id, ImVec2(size, size));
    else ImGui::Dummy(ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    // 2-4. The tile, through the inventory's painter while the atlas is ready.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    TradeTileLook look = trade_slot_tile_look(item, empty_label, preview, safe_ground);
    look.tile.hovered = hovered;
    if (atlas != nullptr) {
        paint_rpg_tile_visual(dl, atlas, p, q, look.tile);
    } else {
        dl->AddRectFilled(p, q, 0xF01E1616, kPlainTileRounding);
        dl->AddRect(p, q, 0xDC6E605A, kPlainTileRounding, 0, 1.0f);
        // Without the atlas a filled tile shows no icon or stack count, just the square; its
        // tooltip still names the item.
        if (!filled(item) && empty_label != nullptr && empty_label[0] != '\0')
            dl->AddText(ImVec2(p.x + kPlainLabelX, p.y + kPlainLabelY), 0xDCA89C96, empty_label);
    }
    // 5. The preview slot's badge.
    if (look.preview_badge) {
        dl->AddRectFilled(ImVec2(p.x + 2, p.y + 2), ImVec2(q.x - 2, p.y + 15), 0xE8362218, kBadgeRounding);
        dl->AddText(ImGui::GetFont(), kPreviewBadgeFontShare * ImGui::GetFontSize(), ImVec2(p.x + 5, p.y + 2.5f),
                    0xFFFFCE94, "PREVIEW ONLY");
    }
    // 6-7. The tooltip.
    if (hovered && (filled(item) || clickable)) tile_tooltip(item, clickable, preview);
    return clicked && clickable;
}

}  // namespace tw::inv
