#pragma once
// One inventory tile: background, rarity glow and rim, the icon from the item
// icon atlas, the unbanked, carried, stack and lock badges, and the outline
// of a drop target, a selection or a hover. Draws only into the given list.
#include <cstdint>

#include "client/platform/imgui_compat.h"
#include "shared/items/item_identity.h"

namespace tw::inv {

// The atlas cell of a tile, half a texel inside it (8 columns by 14 rows of 96 pixels).
void icon_tile_uv(IconTileId tile, ImVec2& uv0, ImVec2& uv1);
// One atlas tile as one textured rectangle of the list, tinted by `colour`;
// nothing while the atlas is not ready (a null texture).
void draw_3d_icon_tile_quad(ImDrawList* list, ImTextureID texture, IconTileId tile, ImVec2 min, ImVec2 max,
                            ImU32 colour);

struct TileLook {
    bool filled = false;
    IconTileId tile = kIconTileFallback;
    ItemRarity tier = 0;
    const char* empty_label = nullptr;
    uint8_t stack_count = 0;
    bool unbanked = false, selected = false, hovered = false, drop_target = false, dimmed = false, carried = false,
         locked = false;
};

// The rim colour of a rim index (0-5), grey for any other, with the given alpha byte.
ImU32 rarity_rim_colour(int index, uint8_t alpha);

// `texture` may be null while the atlas is not ready: the icon is left out.
void paint_rpg_tile_visual(ImDrawList* list, ImTextureID texture, ImVec2 min, ImVec2 max, const TileLook& look);

}  // namespace tw::inv
