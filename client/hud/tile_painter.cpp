/*
 * Paints a tile from back to front into the caller's draw list, where later shapes cover earlier
 * ones, so the order of calls is the layering. paint_rpg_tile_visual lays the background, then
 * either hands a filled tile to paint_filled or draws a faint icon and label for an empty slot,
 * and finishes with the outline. paint_filled passes the rarity border colour back through a
 * reference, since the outline has to wait until the contents are down. Packed colours read
 * 0xAABBGGRR, alpha first and red last.
 */
#include "client/hud/tile_painter.h"

#include <algorithm>
#include <cstdio>

namespace tw::inv {

namespace {

constexpr float kAtlasWidth = 768.0f, kAtlasHeight = 1344.0f, kCell = 96.0f;
// The column count must stay a power of two, because icon_tile_uv masks with it. 8 columns by 14
// rows make the 112 tiles.
constexpr int kTileAtlasColumns = 8, kAtlasTiles = 112;
// Rim colours by index without their alpha byte (0x00BBGGRR).
constexpr ImU32 kRimRgb[6] = {0xF5C694, 0x9EE44C, 0xF2C466, 0x54BCEC, 0xFA88C4, 0x4048E0};
constexpr ImU32 kRimGrey = 0x947E70;
constexpr uint8_t kGlowAlpha = 0x2A, kBorderAlpha = 0xCD;
constexpr int kUnbankedRim = 3;
constexpr float kBadgeMinWidth = 54.0f;
constexpr ImU32 kTextLight = 0xFFF5F2F2, kBadgeGold = 0xFF62D4FC;

// Replaces any alpha already present: 0xFF54BCEC with 0x2A becomes 0x2A54BCEC. The cast comes
// before the shift because a promoted signed int would overflow for alphas from 0x80 up.
ImU32 tile_with_alpha(ImU32 rgb, uint8_t a) { return (rgb & 0x00FFFFFFu) | (static_cast<ImU32>(a) << 24); }

void image(ImDrawList* d, ImTextureID tex, IconTileId tile, ImVec2 a, ImVec2 b, ImU32 tint) {
    draw_3d_icon_tile_quad(d, tex, tile, a, b, tint);
}

void badge_font_text(ImDrawList* d, float size, ImVec2 at, ImU32 c, const char* text) {
    d->AddText(ImGui::GetFont(), size, at, c, text);
}

void paint_filled(ImDrawList* d, ImTextureID tex, ImVec2 mn, ImVec2 mx, const TileLook& t, ImU32& border) {
    const float w = mx.x - mn.x;
    // Tier 1 takes rim 0, while tier 0 gives -1 and so falls to grey. Unbanked loot shows rim 3
    // whatever its tier.
    const int rim = t.unbanked ? kUnbankedRim : static_cast<int>(t.tier) - 1;
    const ImU32 glow = rarity_rim_colour(rim, kGlowAlpha);
    // The glow fades in from mid-height. Its upper corners keep the same hue at zero alpha, so the
    // blend changes in strength only.
    d->AddRectFilledMultiColor(ImVec2(mn.x + 2, (mn.y + mx.y) * 0.5f), ImVec2(mx.x - 2, mx.y - 2),
                               tile_with_alpha(glow, 0), tile_with_alpha(glow, 0), glow, glow);
    // The margin is 6 percent of the width but at least 3 pixels: 5.76 on a 96-pixel tile, 3 on a
    // 40-pixel one.
    const float inset = std::max(0.06f * w, 3.0f);
    image(d, tex, t.tile, ImVec2(mn.x + inset, mn.y + inset), ImVec2(mx.x - inset, mx.y - inset),
          t.dimmed ? 0xC3B9ACA5u : 0xFFFFFFFFu);
    const float badge_font = std::min(0.78f * ImGui::GetFontSize(), 11.5f);
    // Unbanked outranks carried. Below 54 pixels its strip shrinks to a corner disc without text,
    // whereas a carried badge is dropped.
    if (t.unbanked) {
        if (w >= kBadgeMinWidth) {
            d->AddRectFilled(ImVec2(mn.x + 2, mn.y + 2), ImVec2(mx.x - 2, mn.y + 16), 0xE80A1A24, 2.5f);
            image(d, tex, kIconTileFallback, ImVec2(mn.x + 2, mn.y + 1), ImVec2(mn.x + 16, mn.y + 15), 0xFFFFFFFF);
            badge_font_text(d, badge_font, ImVec2(mn.x + 17, mn.y + 3), kBadgeGold, "UNBANKED");
        } else {
            d->AddCircleFilled(ImVec2(mx.x - 8, mn.y + 8), 6.5f, 0xF00A1E2A);
            image(d, tex, kIconTileFallback, ImVec2(mx.x - 14, mn.y + 2), ImVec2(mx.x - 2, mn.y + 14), 0xFFFFFFFF);
        }
    } else if (t.carried && w >= kBadgeMinWidth) {
        d->AddRectFilled(ImVec2(mn.x + 2, mn.y + 2), ImVec2(mx.x - 2, mn.y + 16), 0xEE1D1616, 2.5f);
        badge_font_text(d, badge_font, ImVec2(mn.x + 6, mn.y + 3), kTextLight, "CARRIED");
    }
    if (t.stack_count >= 2) {
        char text[8];
        std::snprintf(text, sizeof text, "x%u", static_cast<unsigned>(t.stack_count));
        const ImVec2 ts = ImGui::CalcTextSize(text);
        d->AddRectFilled(ImVec2(mx.x - ts.x - 7, mx.y - ts.y - 3), ImVec2(mx.x - 2, mx.y - 2), 0xE80E0A0A, 2.5f);
        d->AddText(ImVec2(mx.x - ts.x - 4.5f, mx.y - ts.y - 2), kTextLight, text);
    }
    if (t.locked) {
        d->AddRectFilled(ImVec2(mx.x - 36, mn.y + 2), ImVec2(mx.x - 2, mn.y + 14), 0xF00C2634, 2.5f);
        badge_font_text(d, 0.68f * ImGui::GetFontSize(), ImVec2(mx.x - 33.5f, mn.y + 2.5f), kBadgeGold, "LOCK");
    }
    border = rarity_rim_colour(rim, kBorderAlpha);
}

}  // namespace

void icon_tile_uv(IconTileId tile, ImVec2& uv0, ImVec2& uv1) {
    // Tile 19 is column 3, row 2, so u runs from 288.5 to 383.5 over 768. Ids from 112 wrap: 120
    // lands on tile 8. The half-texel inset keeps texture filtering from pulling in the
    // neighbouring cell.
    const int col = tile & (kTileAtlasColumns - 1), row = (tile % kAtlasTiles) / kTileAtlasColumns;
    uv0 = ImVec2((kCell * col + 0.5f) / kAtlasWidth, (kCell * row + 0.5f) / kAtlasHeight);
    uv1 = ImVec2((kCell * col + 95.5f) / kAtlasWidth, (kCell * row + 95.5f) / kAtlasHeight);
}

void draw_3d_icon_tile_quad(ImDrawList* d, ImTextureID tex, IconTileId tile, ImVec2 mn, ImVec2 mx, ImU32 colour) {
    if (d == nullptr || tex == nullptr) return;
    ImVec2 uv0, uv1;
    icon_tile_uv(tile, uv0, uv1);
    d->AddImage(tex, mn, mx, uv0, uv1, colour);
}

ImU32 rarity_rim_colour(int index, uint8_t alpha) {
    return tile_with_alpha(index >= 0 && index < 6 ? kRimRgb[index] : kRimGrey, alpha);
}

void paint_rpg_tile_visual(ImDrawList* d, ImTextureID tex, ImVec2 mn, ImVec2 mx, const TileLook& t) {
    if (d == nullptr) return;
    // 1. Background.
    if (t.filled)
        d->AddRectFilledMultiColor(mn, mx, 0xF8201818, 0xF8201818, 0xFC161010, 0xFC161010);
    else
        d->AddRectFilledMultiColor(mn, mx, 0xEC191212, 0xEC191212, 0xF2110C0C, 0xF2110C0C);
    // 2-3. Contents and border colour.
    ImU32 border = 0xB9362B2A;
    float border_w = 1.1f;
    if (t.filled) {
        paint_filled(d, tex, mn, mx, t, border);
        border_w = 1.5f;
    } else if (t.empty_label != nullptr && t.empty_label[0] != '\0') {
        image(d, tex, t.tile, ImVec2(mn.x + 7, mn.y + 5), ImVec2(mx.x - 7, mx.y - 11), 0x2EABA09C);
        const ImVec2 ts = ImGui::CalcTextSize(t.empty_label);
        d->AddText(ImVec2((mn.x + mx.x - ts.x) * 0.5f, mx.y - 3 - ts.y), 0xC3ABA09C, t.empty_label);
    }
    // 4. Outline.
    if (t.drop_target) {
        // Exactly one outline is chosen, with drop target before selection before hover before the
        // plain border. The selection rings further down are separate, so a selected drop target
        // gets both.
        d->AddRect(ImVec2(mn.x - 2, mn.y - 2), ImVec2(mx.x + 2, mx.y + 2), 0x73392DE1, 5.0f, 0, 2.0f);
        d->AddRect(mn, mx, t.hovered ? kTextLight : 0xFF392DE1, 4.0f, 0, t.hovered ? 2.6f : 2.1f);
    } else if (t.selected) {
        d->AddRect(mn, mx, 0xFF392DE1, 4.0f, 0, 1.8f);
    } else if (t.hovered) {
        d->AddRect(mn, mx, 0xF55044F2, 4.0f, 0, border_w + 0.4f);
    } else {
        d->AddRect(mn, mx, border, 4.0f, 0, border_w);
    }
    // 5. Selected.
    if (t.selected) {
        d->AddRect(ImVec2(mn.x - 0.5f, mn.y - 0.5f), ImVec2(mx.x + 0.5f, mx.y + 0.5f), 0xE1F5F2F2, 4.0f, 0, 1.5f);
        d->AddRect(ImVec2(mn.x + 1, mn.y + 1), ImVec2(mx.x - 1, mx.y - 1), 0x8C827AFF, 3.0f, 0, 1.0f);
    }
}

}  // namespace tw::inv
