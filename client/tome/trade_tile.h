#pragma once
// The trade window's offer tile as the inventory paints its items: the icon
// and rarity rim of a filled offer, the empty tile's label, the stack count,
// UNBANKED on an offer while the trade settles into the unbanked intake,
// the inspect preview slot's "PREVIEW ONLY" badge, and the tooltips. A
// plain dark square while the icon atlas is not ready.
#include <cstdint>

#include "client/platform/imgui_compat.h"
#include "client/hud/tile_painter.h"
#include "shared/protocol/records.h"

namespace tw::inv {

struct TradeTileLook {
    TileLook tile;
    bool preview_badge = false;  // "PREVIEW ONLY"
};
// A filled item: its icon, rarity and stack count, UNBANKED unless it sits in
// the preview slot or the trade settles on safe ground. An empty one: the
// fallback tile, tier 0, the empty label.
TradeTileLook trade_slot_tile_look(const InventoryItem& item, const char* empty_label, bool preview, bool safe_ground);

// The tooltip title's colour by rarity tier (tiers 1-6; any other pale grey).
ImVec4 trade_tile_title_colour(ItemRarity tier);

inline constexpr float kPlainTileRounding = 4.0f, kPlainLabelX = 6.0f, kPlainLabelY = 27.2f;
inline constexpr float kBadgeRounding = 2.5f, kPreviewBadgeFontShare = 0.72f;

// One offer tile at the cursor, `size` square (a button only when
// clickable); true when clicked this frame. Matches trade::TradeTilePainter.
bool draw_trade_slot_tile(ImTextureID atlas, bool safe_ground, const char* id, float size, const InventoryItem& item,
                          const char* empty_label, bool clickable, bool preview);

}  // namespace tw::inv
